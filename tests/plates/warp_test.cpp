// Shells whose corners are not in one plane, through the stiffness stage:
// rigid motions of the real corners, the units, the warning of elements
// warped too far, and curved structures against their published answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "stage_fixture.h"

using namespace platetest;

namespace {

const int kShellTypes[] = {6, 8, 9, 10, 11};

// One element 2 x 1.2 whose side 2-3 is turned by `degrees` about the
// local x axis against side 1-4, then placed in a general orientation and
// off the origin.
QuadModel warpedElement(int type, double degrees, const std::array<double, 12>& group) {
  const double c = std::cos(degrees * std::numbers::pi / 180), s = std::sin(degrees * std::numbers::pi / 180);
  const std::array<V3, 4> local = {V3{0, -0.6, 0}, V3{2, -0.6 * c, -0.6 * s}, V3{2, 0.6 * c, 0.6 * s},
                                   V3{0, 0.6, 0}};
  // Rotation about (2, -1, 2) / 3 by 50 degrees, moved by (3, -1, 2).
  const V3 a = {2.0 / 3, -1.0 / 3, 2.0 / 3};
  const double cr = std::cos(0.87), sr = std::sin(0.87);
  QuadModel m;
  for (const V3& v : local) {
    const V3 axv = cross(a, v);
    const double ad = dot(a, v);
    V3 p;
    for (int i = 0; i < 3; ++i) p[i] = v[i] * cr + axv[i] * sr + a[i] * ad * (1 - cr);
    m.nodes.push_back({p[0] + 3, p[1] - 1, p[2] + 2});
  }
  m.elems.push_back({type, {1, 2, 3, 4}, 1});
  m.groups.push_back(group);
  return m;
}

// The stiffness stage of the fixture on a model (six freedoms per node).
using Stage = std::function<GlobalMatrix(const QuadModel&, Recorder&)>;

// The displacements of a model under loads f with the freedoms `fixed`
// held.
std::vector<double> solveModel(const Stage& stage, const QuadModel& m, const std::vector<bool>& fixed,
                               const std::vector<double>& f) {
  Recorder rep;
  const GlobalMatrix k = stage(m, rep);
  std::vector<double> u(k.n, 0.0);
  solve(k, fixed, f, u);
  return u;
}

// The twisted beam: `length` x `width`, turned by `degrees` from the
// clamped root (width along Y) to the tip, nx x ny elements of `type`,
// nodes row by row across the width.
struct Beam {
  QuadModel m;
  int nx, ny;
  int tip() const { return nx * (ny + 1) + ny / 2; }  // node index (0-based) of the tip's middle
};
Beam twistedBeam(int type, int nx, int ny, double degrees, double length, double width,
                 const std::array<double, 12>& group) {
  Beam b{{}, nx, ny};
  for (int i = 0; i <= nx; ++i) {
    const double phi = degrees * std::numbers::pi / 180 * i / nx;
    for (int j = 0; j <= ny; ++j) {
      const double s = width * (double(j) / ny - 0.5);
      b.m.nodes.push_back({length * i / nx, s * std::cos(phi), s * std::sin(phi)});
    }
  }
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      const int n1 = i * (ny + 1) + j + 1;
      b.m.elems.push_back({type, {n1, n1 + ny + 1, n1 + ny + 2, n1 + 1}, 1});
    }
  b.m.groups.push_back(group);
  return b;
}

// The beam clamped at its root, `force` spread over the tip along global
// direction d (0..2).
std::vector<double> tipDisplacement(const Stage& stage, const Beam& b, int d, double force) {
  const int n = static_cast<int>(b.m.nodes.size()) * 6;
  std::vector<bool> fixed(n, false);
  std::vector<double> f(n, 0.0);
  for (int j = 0; j <= b.ny; ++j) {
    for (int k = 0; k < 6; ++k) fixed[6 * j + k] = true;
    f[6 * (b.nx * (b.ny + 1) + j) + d] = force * (j == 0 || j == b.ny ? 0.5 : 1.0) / b.ny;
  }
  const std::vector<double> u = solveModel(stage, b.m, fixed, f);
  return {u.begin() + 6 * b.tip(), u.begin() + 6 * b.tip() + 6};
}

}  // namespace

TEST_F(StageRun, RigidMotionsOfTheRealCornersOfAWarpedShell) {
  // Six rigid motions of the corners as they lie, translations and
  // rotations about axes through the origin (far off the element): no
  // force at any freedom, whatever the warp.
  for (int type : kShellTypes)
    for (double degrees : {7.5, 30.0}) {
      SCOPED_TRACE("type " + std::to_string(type) + ", side turned " + std::to_string(degrees));
      const QuadModel m = warpedElement(type, degrees, groupOf(2.1e5, 0.3, 0.1));
      Recorder rep;
      const GlobalMatrix k = run(m, 3, rep);
      double scale = 0;
      for (double v : k.a) scale = std::max(scale, std::fabs(v));
      for (int motion = 0; motion < 6; ++motion) {
        V3 t{}, w{};
        (motion < 3 ? t : w)[motion % 3] = 1;
        std::vector<double> u(k.n);
        for (int n = 0; n < 4; ++n) {
          const V3 wr = cross(w, m.nodes[n]);
          for (int d = 0; d < 3; ++d) {
            u[6 * n + d] = t[d] + wr[d];
            u[6 * n + 3 + d] = w[d];
          }
        }
        for (int i = 0; i < k.n; ++i) {
          double r = 0;
          for (int j = 0; j < k.n; ++j) r += k.at(i, j) * u[j];
          EXPECT_NEAR(r, 0.0, 1e-11 * scale) << "motion " << motion << ", freedom " << i;
        }
      }
    }
}

TEST_F(StageRun, WarpedShellsGiveTheSameResultsInAnyUnits) {
  const Stage stage = [this](const QuadModel& m, Recorder& rep) { return run(m, 3, rep); };
  // The twisted beam on 12 x 2 elements (each turned by 7.5 degrees) in
  // inches and pounds, in millimetres and newtons and in metres and
  // kilonewtons: the same tip displacement and rotation.
  struct Units {
    const char* name;
    double length, force;  // one inch, one pound in these units
  };
  const Units units[] = {{"in, lbf", 1, 1}, {"mm, N", 25.4, 4.4482216}, {"m, kN", 0.0254, 4.4482216e-3}};
  for (int type : kShellTypes) {
    SCOPED_TRACE("type " + std::to_string(type));
    std::vector<double> first;
    for (const Units& u : units) {
      SCOPED_TRACE(u.name);
      const double stress = u.force / (u.length * u.length);
      const Beam b = twistedBeam(type, 12, 2, 90, 12 * u.length, 1.1 * u.length,
                                 groupOf(29e6 * stress, 0.22, 0.32 * u.length));
      std::vector<double> tip = tipDisplacement(stage, b, 2, u.force);
      for (int d = 0; d < 3; ++d) tip[d] /= u.length;
      if (first.empty()) {
        first = tip;
        continue;
      }
      for (int d = 0; d < 6; ++d) EXPECT_NEAR(tip[d], first[d], 1e-9 * std::fabs(first[2])) << "freedom " << d;
    }
  }
}

TEST_F(StageRun, TheTwistedBeamConverges) {
  const Stage stage = [this](const QuadModel& m, Recorder& rep) { return run(m, 3, rep); };
  // The standard twisted beam: 12 x 1.1 x 0.32, E 29e6, nu 0.22, turned 90
  // degrees, a unit load at the tip across the root's plane (along the
  // tip's width, "in-plane": 5.424e-3) or along it (1.754e-3).
  // Types 6, 8 and 11, whose bilinear membranes are too stiff in bending in
  // their plane, a little further off where the root bends the strip in its
  // plane ("out-of-plane" at the tip).
  struct Mesh {
    int nx, ny;
    double within, bilinear;
  };
  for (int type : kShellTypes)
    for (const Mesh mesh : {Mesh{12, 2, 0.015, 0.09}, Mesh{24, 4, 0.01, 0.03}}) {
      const Beam b = twistedBeam(type, mesh.nx, mesh.ny, 90, 12, 1.1, groupOf(29e6, 0.22, 0.32));
      const double inplane = tipDisplacement(stage, b, 2, 1)[2];
      const double outplane = tipDisplacement(stage, b, 1, 1)[1];
      std::printf("twisted beam, type %d, %d x %d: %.4f %.4f of the reference\n", type, mesh.nx, mesh.ny,
                  inplane / 5.424e-3, outplane / 1.754e-3);
      const double within = type == 9 || type == 10 ? mesh.within : mesh.bilinear;
      EXPECT_NEAR(inplane, 5.424e-3, within * 5.424e-3) << "type " << type << ", " << mesh.nx;
      EXPECT_NEAR(outplane, 1.754e-3, within * 1.754e-3) << "type " << type << ", " << mesh.nx;
    }
}

TEST_F(StageRun, ElementsWarpedTooFarAreCountedOnce) {
  // The twisted beam on one row of elements (types 8 and 9 in turn),
  // whose opposite sides turn against each other by the twist over the
  // element's length and over its width: 4 elements 1.1 wide turned by
  // 22.5 degrees each (beyond the limit of bent shells, whatever the
  // thickness); 12 elements 1.1 wide (8.2 degrees over the width, the
  // corners 0.036 off their planes: beyond the limit of shells that carry
  // their load in their plane where that is more than a quarter of the
  // thickness); 24 elements 0.55 wide (4.1 degrees: within both, however
  // thin).
  struct Case {
    int nx;
    double width, t;
    std::vector<std::string> says;
  };
  // Beyond the limit of bent shells the results depart from the shell's,
  // by the error the twisted beam measured at that warp; within it, the
  // warning says what it measured: a shell that carries its load in its
  // plane may be off by 6 % or more, one that bends (as this one) by the
  // twisted beam's figure.
  const Case cases[] = {
      {4, 1.1, 0.32,
       {"WARNING: 4 SHELL ELEMENTS WARPED TOO FAR FOR A FLAT ELEMENT (TYPE 8: 2, TYPE 9: 2): OPPOSITE SIDES TURNED "
        "BY MORE THAN 15 DEGREES AGAINST EACH OTHER, OR BY MORE THAN 5 WITH CORNERS MORE THAN 0.25 THICKNESSES OFF "
        "THE ELEMENT'S PLANE (UP TO 22.5 DEGREES AND 0.335 THICKNESSES): A FLAT ELEMENT STANDS FOR A CURVED SURFACE "
        "ONLY WHERE IT IS NEARLY FLAT, SO THEIR RESULTS DEPART FROM THE SHELL'S, BY ABOUT 10 % WHERE THE SHELL BENDS "
        "AND BY MORE WHERE IT CARRIES ITS LOAD IN ITS PLANE; MESH THE SURFACE FINER"}},
      {12, 1.1, 0.32, {}},
      {12, 1.1, 0.032,
       {"WARNING: 12 SHELL ELEMENTS WARPED TOO FAR FOR A FLAT ELEMENT WHERE THE SHELL CARRIES ITS LOAD IN ITS PLANE "
        "(TYPE 8: 6, TYPE 9: 6): OPPOSITE SIDES TURNED BY MORE THAN 5 DEGREES AGAINST EACH OTHER WITH CORNERS MORE "
        "THAN 0.25 THICKNESSES OFF THE ELEMENT'S PLANE (UP TO 8.23 DEGREES AND 1.12 THICKNESSES): THE RESULTS OF A "
        "SHELL THAT CARRIES ITS LOAD IN ITS PLANE, AS A SHALLOW SHELL HELD ALONG ITS EDGES DOES, MAY BE OFF BY 6 % OR "
        "MORE (13 % AT 5.7 DEGREES AND 0.62 THICKNESSES), THOSE OF ONE THAT BENDS BY ABOUT 0.92 %; MESH A SURFACE "
        "THAT CARRIES ITS LOAD IN ITS PLANE FINER"}},
      {24, 0.55, 0.0032, {}},
  };
  for (const Case& c : cases) {
    Beam b = twistedBeam(9, c.nx, 1, 90, 12, c.width, groupOf(29e6, 0.22, c.t));
    for (std::size_t e = 0; e < b.m.elems.size(); e += 2) b.m.elems[e].type = 8;
    Recorder rep;
    run(b.m, 3, rep);
    EXPECT_EQ(rep.messages, c.says) << c.nx << " elements, t " << c.t;
  }
}

TEST_F(StageRun, APinchedHemisphereOnSlidNodesConverges) {
  const Stage stage = [this](const QuadModel& m, Recorder& rep) { return run(m, 3, rep); };
  // The hemisphere with an 18-degree hole: R 10, t 0.04, E 6.825e7, nu
  // 0.3, forces of 2 pulling out at (R, 0, 0) and pushing in at (0, R, 0),
  // 0.094 along each force. A quarter on n x n elements between the
  // parallels and meridians (flat elements) or with every interior node
  // slid along the sphere by up to 4 % of the element (warped elements),
  // which moves the result by some 0.5 % on 8 x 8 and 0.1 % on 16 x 16.
  const double radius = 10, top = 72 * std::numbers::pi / 180;
  for (int type : {8, 9, 10, 11})
    for (int n : {8, 16}) {
      double regular = 0;
      for (bool slid : {false, true}) {
        QuadModel m;
        for (int j = 0; j <= n; ++j)
          for (int i = 0; i <= n; ++i) {
            double lam = std::numbers::pi / 2 * i / n, phi = top * j / n;
            if (slid && i > 0 && i < n && j > 0 && j < n) {
              lam += 0.04 * std::sin(2.3 * i + 1.7 * j) * std::numbers::pi / 2 / n;
              phi += 0.04 * std::cos(1.9 * i - 2.9 * j) * top / n;
            }
            m.nodes.push_back({radius * std::cos(phi) * std::cos(lam), radius * std::cos(phi) * std::sin(lam),
                               radius * std::sin(phi)});
          }
        const auto node = [n](int i, int j) { return j * (n + 1) + i; };
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            m.elems.push_back({type, {node(i, j) + 1, node(i + 1, j) + 1, node(i + 1, j + 1) + 1, node(i, j + 1) + 1}, 1});
        m.groups.push_back(groupOf(6.825e7, 0.3, 0.04));
        const int neq = 6 * static_cast<int>(m.nodes.size());
        std::vector<bool> fixed(neq, false);
        std::vector<double> f(neq, 0.0);
        for (int j = 0; j <= n; ++j) {
          for (int d : {1, 3, 5}) fixed[6 * node(0, j) + d] = true;  // plane y = 0: uy, rx, rz
          for (int d : {0, 4, 5}) fixed[6 * node(n, j) + d] = true;  // plane x = 0: ux, ry, rz
        }
        fixed[6 * node(0, n) + 2] = true;
        // Each force lies on a plane of symmetry: the quarter takes half.
        f[6 * node(0, 0)] = 1;
        f[6 * node(n, 0) + 1] = -1;
        const double ratio = solveModel(stage, m, fixed, f)[6 * node(0, 0)] / 0.094;
        std::printf("pinched hemisphere, type %d, %d x %d, %s: %.4f of 0.094\n", type, n, n,
                    slid ? "slid nodes" : "regular", ratio);
        EXPECT_NEAR(ratio, 1, n == 8 ? 0.015 : 0.011) << "type " << type << ", " << n << (slid ? " slid" : "");
        if (!slid) regular = ratio;
        if (slid) {
          EXPECT_NEAR(ratio, regular, n == 8 ? 0.007 : 0.0015) << "type " << type << ", " << n;
        }
      }
    }
}

TEST(ShellKinks, TheAngleBetweenTheShellsAtEachNode) {
  // Three unit squares along X: the first two in the X-Y plane, the third
  // folded up by 30 degrees about their common side; a type-4 membrane
  // beside them (no bending part: not a shell). Nodes 1-8 along y = 0 and
  // y = 1 in pairs, the fold's far side 7, 8.
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  QuadModel m;
  m.nodes = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {2 + c, 0, s}, {2 + c, 1, s},
             {0, 2, 0}, {1, 2, 0}};
  m.elems = {{9, {1, 3, 4, 2}, 1}, {8, {3, 5, 6, 4}, 1}, {9, {5, 7, 8, 6}, 1}, {4, {2, 4, 10, 9}, 1}};
  m.groups = {groupOf(1, 0.3, 0.1)};
  std::string dat;
  for (const auto& e : m.elems) dat += solver::formatgeomrecord(quadRecord(m, e));
  const std::vector<double> kink = solver::stiffness::shellkinks(pio::FieldReader(dat), 4, 10);
  ASSERT_EQ(kink.size(), 11u);
  const double lone = std::numbers::pi / 2;  // a node of one shell
  const double want[] = {0, lone, lone, 0, 0, std::numbers::pi / 6, std::numbers::pi / 6, lone, lone, 0, 0};
  for (int n = 1; n <= 10; ++n) EXPECT_NEAR(kink[static_cast<std::size_t>(n)], want[n], 1e-12) << "node " << n;
}
