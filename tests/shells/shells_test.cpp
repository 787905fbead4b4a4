// Shells through whole runs, against published or closed-form answers and
// against other models of the same structure: a hyperbolic paraboloid
// that carries its load as a membrane on warped elements, a moment about a
// plate's normal and a beam joined in the plate's plane, and flat shells
// loaded in their plane against the plain membranes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/model.h"
#include "model/groupproperties.h"
#include "solver/static/loadshares.h"
#include "support/files.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using dyntest::Model;

const int kShellTypes[] = {6, 8, 9, 10, 11};

class Shells : public dyntest::Stages {
 protected:
  void SetUp() override {
    Stages::SetUp();
    // The plate table of type 11.
    fs::copy_file(fs::path(FEA_DATA_DIR) / "PLAT.ELM", app / "PLAT.ELM");
  }
  // A static run of `m` in the analysis type `anatype` (with rotations
  // unless told); its displacements are read back.
  bool statics(const Model& m, int anatype = 3) {
    if (!run(m, anatype, "0,0," + std::to_string(anatype) + ",0,1,1,0,0")) return false;
    // ".RVP": the node count and the analysis type, then per load case a
    // line of the freedoms of each node and "END".
    std::string text = dyntest::readFile(file(".RVP"));
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    int nodes = 0, type = 0;
    in >> nodes >> type;
    ndof = type == 3 ? 6 : 2;
    u.assign(m.loadcases.size(), {});
    for (auto& lc : u) {
      lc.resize(static_cast<std::size_t>(nodes * ndof));
      for (double& v : lc) in >> v;
      std::string end;
      in >> end;
    }
    return true;
  }
  // Freedom d (1..ndof) of `node` in load case lc of the last run.
  double at(int node, int d, int lc = 1) const {
    return u[static_cast<std::size_t>(lc - 1)][static_cast<std::size_t>((node - 1) * ndof + d - 1)];
  }
  // The tip of the plain membrane (type 5) of the cantilever of
  // heldcantilever, flat, under the shear `shear`.
  double membranetip(double shear);
  // The translation of `node` along the unit vector `dir` in load case lc.
  double along(int node, const std::array<double, 3>& dir, int lc = 1) const {
    return at(node, 1, lc) * dir[0] + at(node, 2, lc) * dir[1] + at(node, 3, lc) * dir[2];
  }
  std::vector<std::vector<double>> u;
  int ndof = 6;
  // Whether the run said a warning containing `what`.
  bool warned(const std::string& what) const {
    return std::any_of(rec.messages.begin(), rec.messages.end(), [&](const std::string& s) {
      return s.find("WARNING") != std::string::npos && s.find(what) != std::string::npos;
    });
  }
};

dyntest::Group plate(double t, double nu = 0.3) { return dyntest::plateGroup(210000, nu, 7.85e-9, t); }

// An open cylinder (R 300, length 600, t 3, E 3e6, nu 0.3) of n x n/2
// shells of `type`, under an inner pressure of 1 as element loads, held
// only against its rigid motions; every inner node slid along the surface
// by up to `slide` of its element in each direction. Its radial
// displacement is p R^2 / (E t) = 0.01 everywhere.
Model openCylinder(int type, int n, double slide) {
  const double radius = 300, length = 600, pi = std::numbers::pi;
  const int na = n / 2;
  Model m;
  for (int i = 0; i <= na; ++i)
    for (int j = 0; j < n; ++j) {
      double x = length * i / na, phi = 2 * pi * j / n;
      const bool held = 2 * i == na && (j == 0 || j == n / 4 || j == n / 2);
      if (i > 0 && i < na && !held) {
        x += slide * std::sin(2.3 * i + 1.7 * j) * length / na;
        phi += slide * std::cos(1.9 * i - 2.9 * j) * 2 * pi / n;
      }
      m.node(x, radius * std::cos(phi), radius * std::sin(phi));
    }
  const auto id = [&](int i, int j) { return i * n + j % n + 1; };
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < n; ++j) {
      // Around first, then along: the normal points outward.
      m.elements.push_back({type, {id(i, j), id(i, j + 1), id(i + 1, j + 1), id(i + 1, j)}, 1});
      m.loadcases[0].elementloads.push_back({static_cast<int>(m.elements.size()), 3, 1.0});
    }
  m.groups = {dyntest::plateGroup(3e6, 0.3, 0, 3)};
  // Held along the surface at three nodes of the middle ring: against its
  // rigid motions only.
  m.fix(id(na / 2, 0), {1, 3});
  m.fix(id(na / 2, n / 4), {1, 2});
  m.fix(id(na / 2, n / 2), {1, 3});
  return m;
}

// A cantilever plate `length` x `depth` in the X-Y plane of nx x ny
// elements of `type`, its edge x = 0 held in the freedoms `held`; node
// (i, j) is j * (nx + 1) + i + 1. `moved`: every inner node moved by up to
// a fifth of its element in each direction.
Model cantilever(int type, int nx, int ny, std::initializer_list<int> held, bool moved = false) {
  const double length = 1000, depth = 200;
  Model m;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      double x = length * i / nx, y = depth * j / ny;
      if (moved && i > 0 && i < nx && j > 0 && j < ny) {
        x += 0.2 * std::sin(2.3 * i + 1.7 * j) * length / nx;
        y += 0.2 * std::cos(1.9 * i - 2.9 * j) * depth / ny;
      }
      const int n = m.node(x, y, 0);
      if (i == 0) m.fix(n, held);
    }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int n1 = j * (nx + 1) + i + 1;
      m.elements.push_back({type, {n1, n1 + 1, n1 + nx + 2, n1 + nx + 1}, 1});
    }
  m.groups = {plate(10)};
  return m;
}

}  // namespace

TEST_F(Shells, AThinShellWhoseResultHangsOnTheSharingOfItsPressureIsWarnedOf) {
  // A thin cylinder of flat elements carries a pressure by its membrane
  // only where the corners' shares of it balance the membrane's forces
  // over the angles between the elements; on uneven elements they do not
  // quite, and what is left bends the shell: the radial displacement
  // ranges far about its membrane value. The run says so. Even elements,
  // and a flat plate under pressure on uneven ones, are not warned of.
  const char* kWarning = "SHARED EQUALLY";
  for (int type : {8, 9}) {
    for (double slide : {0.0, 0.1}) {
      SCOPED_TRACE("cylinder of type " + std::to_string(type) + ", slid by " + std::to_string(slide));
      const Model m = openCylinder(type, 16, slide);
      ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
      double low = 1e30, high = -1e30;
      for (std::size_t k = 0; k < m.nodes.size(); ++k) {
        const auto& p = m.nodes[k];
        const int node = static_cast<int>(k) + 1;
        const double radial = (at(node, 2) * p[1] + at(node, 3) * p[2]) / std::hypot(p[1], p[2]) / 0.01;
        low = std::min(low, radial);
        high = std::max(high, radial);
      }
      std::printf("open cylinder, type %d, slid by %.0f %%: %.3f .. %.3f%s\n", type, 100 * slide, low, high,
                  warned(kWarning) ? ", warned" : "");
      if (slide == 0) {
        EXPECT_NEAR(low, 0.98, 0.01);
        EXPECT_NEAR(high, 0.98, 0.01);
        EXPECT_FALSE(warned(kWarning));
      } else {
        EXPECT_TRUE(warned(kWarning));
      }
    }
    SCOPED_TRACE("flat plate of type " + std::to_string(type));
    Model plate = cantilever(type, 10, 4, {1, 2, 3, 4, 5, 6}, true);
    for (int e = 1; e <= static_cast<int>(plate.elements.size()); ++e)
      plate.loadcases[0].elementloads.push_back({e, 3, -0.01});
    ASSERT_TRUE(statics(plate)) << (rec.messages.empty() ? "" : rec.messages.back());
    EXPECT_FALSE(warned(kWarning));
  }
}

TEST_F(Shells, EqualSharesOfRectanglesAndParallelogramsAreNotSolvedFor) {
  // The check of how a pressure is shared solves its changes again only
  // where an element's corners share it unequally beyond the round-off of
  // their coordinates (in the single precision the main program keeps):
  // not on rectangles, nor on parallelograms whose coordinates are rounded
  // far from the origin (where that round-off is a thousandth of an
  // element's size), but on trapezoids and on nodes moved by 1e-5 of an
  // element. The displacements the run writes are its own solution's,
  // whatever the check does, and none of these plates is warned of.
  struct Case {
    const char* name;
    double lean, taper, moved, offset;
    bool solved;
  };
  const Case cases[] = {
      {"rectangles", 0, 0, 0, 0, false},
      {"parallelograms far from the origin", 0.5, 0, 0, 1e5, false},
      {"trapezoids", 0, 0.1, 0, 0, true},
      {"nodes moved by 1e-5 of an element", 0, 0, 1e-5, 0, true},
  };
  const int n = 8;
  const double h = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const bool inner = i > 0 && i < n && j > 0 && j < n;
        const double x = h * i * (1 + c.taper * j / n) + c.lean * h * j +
                         (inner ? c.moved * h * std::sin(2.3 * i + 1.7 * j) : 0);
        const float fx = static_cast<float>(c.offset + x), fy = static_cast<float>(c.offset + h * j);
        const int node = m.node(fx, fy, 0);
        m.fix(node, {1, 2, 6});
        if (i == 0 || j == 0 || i == n || j == n) m.fix(node, {3});
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int a = j * (n + 1) + i + 1;
        m.elements.push_back({9, {a, a + 1, a + n + 2, a + n + 1}, 1});
        m.loadcases[0].elementloads.push_back({static_cast<int>(m.elements.size()), 3, -0.01});
      }
    m.groups = {plate(10)};
    ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
    EXPECT_FALSE(warned("SHARED EQUALLY"));
    solver::statics::ElementLoadBlocks records(1);
    for (const auto& l : m.loadcases[0].elementloads)
      records[0].push_back({l.node, l.code, static_cast<float>(l.value)});
    solver::Table2<double> change;
    EXPECT_EQ(solver::statics::loadsharechanges(rs, records, change), c.solved);
    EXPECT_EQ(change.empty(), !c.solved);
  }
}

TEST_F(Shells, AWarpedHyperbolicParaboloidCarriesItsLoadAsTheShellDoes) {
  // z = 0.001 x y over 1000 x 1000, t 10, the edges held along X, Y and Z,
  // 0.001 per plan area along -Z as nodal loads: the centre moves down by
  // 0.000330 (CalculiX, S8R shells 48 x 48). S4 shells on the same nodes
  // are 86, 32, 6.4 and 1.9 % off on 4, 6, 8 and 16 elements a side.
  // Every run is as close (or within 10 %) with the right sign, or warns:
  // of elements warped too far (the offsets of their corners of 1.6, 0.69
  // and 0.39 thicknesses on 4, 6 and 8 elements a side), or of thick-plate
  // elements too thin for their size.
  const double want = -0.000330, k = 0.001, side = 1000, q = 0.001;
  struct Mesh {
    int n;
    double s4;
  };
  for (int type : kShellTypes)
    for (const Mesh mesh : {Mesh{4, 0.86}, Mesh{6, 0.32}, Mesh{8, 0.064}, Mesh{16, 0.019}}) {
      const int n = mesh.n;
      SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(n) + " x " + std::to_string(n));
      Model m;
      const double h = side / n;
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          const double x = -side / 2 + h * i, y = -side / 2 + h * j;
          const int node = m.node(x, y, k * x * y);
          if (i == 0 || j == 0 || i == n || j == n) m.fix(node, {1, 2, 3});
          else m.loadcases[0].entries.push_back({node, 3, -q * h * h});
        }
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const int n1 = j * (n + 1) + i + 1;
          m.elements.push_back({type, {n1, n1 + 1, n1 + n + 2, n1 + n + 1}, 1});
        }
      m.groups = {plate(10)};
      ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
      const double got = at((n / 2) * (n + 1) + n / 2 + 1, 3);
      const bool close = got < 0 && std::fabs(got / want - 1) <= std::max(0.1, mesh.s4);
      std::printf("hypar, type %d, %d x %d: %+.1f %%%s\n", type, n, n, 100 * (got / want - 1),
                  warned("WARPED TOO FAR") || warned("TYPE 6") ? ", warned" : "");
      EXPECT_TRUE(close || warned("WARPED TOO FAR") || (type == 6 && warned("TYPE 6")))
          << got << " against " << want;
      // The meshes these elements carry are not warned of.
      if (n == 16 && type != 6) {
        EXPECT_FALSE(warned("WARPED TOO FAR"));
      }
    }
}

TEST_F(Shells, AMomentAboutAPlatesNormalBendsItAsTheSameMomentInItsPlane) {
  // A plate 1000 x 200 x 10 clamped along one short edge, a moment of 1e6
  // about its normal at the middle of the other: as the same moment made of
  // two forces at that edge's corners, and (types 9 and 10, whose membranes
  // bend exactly in their plane; those of 6, 8 and 11 are some 10 % too
  // stiff on two elements across) as beam theory, M L^2 / (2 E I) at the
  // tip (0.357). With the rotation about the normal held by nothing the
  // plate did not bend: the node turned by 1e6 rad.
  const double moment = 1e6, inertia = 10 * 200.0 * 200 * 200 / 12, theory = moment * 1e6 / (2 * 210000 * inertia);
  for (int type : kShellTypes) {
    SCOPED_TRACE("type " + std::to_string(type));
    Model m = cantilever(type, 10, 2, {1, 2, 3, 4, 5, 6});
    const int middle = 2 * 11, lower = 11, upper = 33;
    m.loadcases[0].entries = {{middle, 6, moment}};
    m.loadcases.push_back({});
    m.loadcases[1].entries = {{lower, 1, moment / 200}, {upper, 1, -moment / 200}};
    ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
    const double turned = at(middle, 2, 1), couple = at(middle, 2, 2);
    EXPECT_NEAR(turned, couple, 0.02 * couple);
    if (type == 9 || type == 10) {
      EXPECT_NEAR(turned, theory, 0.02 * theory);
    }
    EXPECT_LT(std::fabs(at(middle, 6, 1)), 0.01);
  }
}

TEST_F(Shells, ABeamJoinedInAPlatesPlaneIsHeldAsByTheMembrane) {
  // The same plate, a beam 500 long joined at the middle of its free edge
  // and going on in its plane (I 1e5 about the plate's normal), a moment
  // of 1e6 about the normal at the beam's end: that end turns as when the
  // beam is joined to the plate's whole edge by a stiff beam along it,
  // M (Lb / (E Ib) + L / (E I)) = 0.0245. The joint is a point of the plate
  // and a little softer (some 10 % more rotation on these elements); with
  // the rotation about the normal held by nothing the beam turned by 1e6
  // rad.
  const double moment = 1e6;
  for (int type : kShellTypes) {
    SCOPED_TRACE("type " + std::to_string(type));
    double joined[2] = {0, 0};
    for (bool stiffedge : {false, true}) {
      Model m = cantilever(type, 10, 2, {1, 2, 3, 4, 5, 6});
      m.groups.push_back(dyntest::lineGroup(210000, 2400, 7.85e-9, 1e5));
      m.groups.push_back(dyntest::lineGroup(210000, 2.4e6, 7.85e-9, 1e11));
      const int end = m.node(1500, 100, 0);
      m.elements.push_back({7, {22, end}, 2});
      if (stiffedge) m.elements.insert(m.elements.end(), {{7, {11, 22}, 3}, {7, {22, 33}, 3}});
      m.loadcases[0].entries = {{end, 6, moment}};
      ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
      joined[stiffedge] = at(end, 6);
    }
    const double theory = moment * (500 / (210000 * 1e5) + 1000 / (210000 * 10 * 200.0 * 200 * 200 / 12));
    EXPECT_NEAR(joined[1], theory, 0.01 * theory);
    std::printf("beam joined in the plane, type %d: %.4f at a point, %.4f along the edge\n", type, joined[0],
                joined[1]);
    EXPECT_GT(joined[0], joined[1]);
    EXPECT_LT(joined[0], 1.15 * joined[1]);
  }
}

TEST_F(Shells, FlatShellsInTheirPlaneAreThePlainMembrane) {
  // The plate as a membrane cantilever under three load cases: a shear of
  // 1000 spread over its free edge, the same force at the middle node of
  // that edge, and 0.005 per area along Y on every element. Each shell
  // moves as its membrane alone (type 4 for types 6, 8 and 11, type 5 for
  // 9 and 10), on rectangles and with every inner node moved, whether the
  // rotations about the normal are free, held along the clamped edge or
  // held at every node (as models made for elements that give that
  // rotation no stiffness of its own hold it): where nothing but the
  // shells acts on a node's rotations, the rotation about the normal holds
  // nothing of the membrane. (Tied to the membrane's own rotation at every
  // node, held everywhere they had held the plate in its plane, its tip
  // moving 3 % as far, and free they had made the point load 1.8 to 3.2 %
  // stiffer.)
  struct Mesh {
    int nx, ny;
    bool moved;
  };
  enum class Rz { Free, HeldAtTheEdge, HeldEverywhere };
  for (const Mesh mesh : {Mesh{10, 2, false}, Mesh{20, 4, true}}) {
    const int tip = (mesh.ny / 2) * (mesh.nx + 1) + mesh.nx + 1;
    const auto load = [&](Model& m) {
      m.loadcases.resize(3);
      for (int j = 0; j <= mesh.ny; ++j)
        m.loadcases[0].entries.push_back(
            {(j + 1) * (mesh.nx + 1), 2, 1000.0 / mesh.ny * (j == 0 || j == mesh.ny ? 0.5 : 1.0)});
      m.loadcases[1].entries.push_back({tip, 2, 1000.0});
      for (int e = 1; e <= static_cast<int>(m.elements.size()); ++e) m.loadcases[2].elementloads.push_back({e, 2, 0.005});
    };
    std::array<std::array<double, 3>, 2> membrane{};
    for (int type : {4, 5}) {
      Model m = cantilever(type, mesh.nx, mesh.ny, {1, 2}, mesh.moved);
      load(m);
      ASSERT_TRUE(statics(m, 1)) << (rec.messages.empty() ? "" : rec.messages.back());
      for (int lc = 1; lc <= 3; ++lc) membrane[static_cast<std::size_t>(type - 4)][lc - 1] = at(tip, 2, lc);
    }
    for (int type : kShellTypes)
      for (Rz rz : {Rz::Free, Rz::HeldAtTheEdge, Rz::HeldEverywhere}) {
        SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(mesh.nx) +
                     (mesh.moved ? " moved" : "") +
                     (rz == Rz::Free ? "" : rz == Rz::HeldAtTheEdge ? ", RZ held at the edge" : ", RZ held"));
        Model m = rz == Rz::Free ? cantilever(type, mesh.nx, mesh.ny, {1, 2, 3, 4, 5}, mesh.moved)
                                 : cantilever(type, mesh.nx, mesh.ny, {1, 2, 3, 4, 5, 6}, mesh.moved);
        if (rz == Rz::HeldEverywhere)
          for (int n = 1; n <= static_cast<int>(m.nodes.size()); ++n)
            if ((n - 1) % (mesh.nx + 1) != 0) m.fix(n, {6});
        load(m);
        ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
        for (int lc = 1; lc <= 3; ++lc) {
          const double want = membrane[type == 9 || type == 10 ? 1 : 0][static_cast<std::size_t>(lc - 1)];
          EXPECT_NEAR(at(tip, 2, lc), want, 1e-4 * std::fabs(want)) << "load case " << lc;
        }
      }
  }
}

TEST_F(Shells, TheInPlaneModesOfFlatShellsAreThoseOfThePlainMembrane) {
  // The cantilever plate with its out-of-plane freedoms held at every
  // node: its modes are those of its membrane (type 4 for types 6, 8 and
  // 11, type 5 for 9 and 10), with the rotations about the normal free or
  // held at every node, and held with moments about an axis in the plane
  // in a static load case. (Tied to the membrane's own rotation at every
  // node they had risen by up to 3 %; held, far more; held with those
  // moments, the first 4.5 times.)
  const int nx = 12, ny = 4, modes = 4;
  auto periods = [&](const Model& m, int anatype) {
    EXPECT_TRUE(run(m, anatype)) << (rec.messages.empty() ? "" : rec.messages.back());
    return dyntest::readModes(file(".EIG"), anatype == 3 ? 6 : 2).period;
  };
  std::array<std::vector<double>, 2> membrane;
  for (int type : {4, 5}) {
    Model m = cantilever(type, nx, ny, {1, 2}, true);
    m.groups = {dyntest::plateGroup(210000, 0.3, 7.85e-9, 10)};
    membrane[static_cast<std::size_t>(type - 4)] = periods(m, 1);
    ASSERT_GE(membrane[static_cast<std::size_t>(type - 4)].size(), static_cast<std::size_t>(modes));
  }
  for (int type : kShellTypes)
    for (int variant = 0; variant < 3; ++variant) {
      // RZ free, held, and held with moments about X at every node in a
      // static load case (which act on nothing of the membrane).
      const bool held = variant > 0, moments = variant == 2;
      SCOPED_TRACE("type " + std::to_string(type) + (held ? ", RZ held" : "") + (moments ? ", moments" : ""));
      Model m = cantilever(type, nx, ny, {1, 2, 3, 4, 5, 6}, true);
      m.groups = {dyntest::plateGroup(210000, 0.3, 7.85e-9, 10)};
      for (int n = 1; n <= static_cast<int>(m.nodes.size()); ++n) {
        if ((n - 1) % (nx + 1) == 0) continue;  // clamped
        m.fix(n, {3, 4, 5});
        if (held) m.fix(n, {6});
        if (moments) m.loadcases[0].entries.push_back({n, 4, 10.0});
      }
      const std::vector<double> got = periods(m, 3);
      const std::vector<double>& want = membrane[type == 9 || type == 10 ? 1 : 0];
      ASSERT_GE(got.size(), static_cast<std::size_t>(modes));
      for (int k = 0; k < modes; ++k)
        EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)],
                    1e-4 * want[static_cast<std::size_t>(k)])
            << "mode " << k + 1;
    }
}

}  // namespace shelltest

namespace shelltest {

TEST_F(Shells, AStripTwistedByADegreeTurnsAboutItsNormalAsLittleAsItBends) {
  // A steel strip 1200 x 110 x 32 of 12 x 2 shells, twisted by 1 degree
  // over its length (neighbouring shells meet at some 0.05 degrees),
  // clamped, 1000 along Z at its tip. Each node's rotation about Z is
  // that of the strip in its plane, far below its bending slope; where
  // shells meet at so slight an angle, the rotation about one's normal is
  // the others' bending rotation by next to nothing, and it had wandered
  // to 2.5 times the bending slope at the corners of the tip.
  for (int type : kShellTypes) {
    SCOPED_TRACE("type " + std::to_string(type));
    const int nx = 12, ny = 2;
    const double length = 1200, width = 110, twist = std::numbers::pi / 180;
    Model m;
    for (int i = 0; i <= nx; ++i)
      for (int j = 0; j <= ny; ++j) {
        const double x = length * i / nx, s = width * (j - ny / 2.0) / ny, a = twist * x / length;
        const int n = m.node(x, s * std::cos(a), s * std::sin(a));
        if (i == 0) m.fix(n, {1, 2, 3, 4, 5, 6});
      }
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        const int n1 = i * (ny + 1) + j + 1;
        m.elements.push_back({type, {n1, n1 + ny + 1, n1 + ny + 2, n1 + 1}, 1});
      }
    m.groups = {dyntest::plateGroup(210000, 0.3, 7.85e-9, 32)};
    for (int j = 0; j <= ny; ++j) m.loadcases[0].entries.push_back({nx * (ny + 1) + j + 1, 3, 1000.0 / (ny + 1)});
    ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
    double slope = 0, turn = 0;
    for (int n = 1; n <= (nx + 1) * (ny + 1); ++n) {
      slope = std::max(slope, std::fabs(at(n, 5)));
      turn = std::max(turn, std::fabs(at(n, 6)));
    }
    EXPECT_GT(slope, 0.01);
    EXPECT_LT(turn, 0.02 * slope);
  }
}

}  // namespace shelltest

namespace shelltest {
namespace {

using dyntest::Placement;
using dyntest::V3;

// Turned by `angle` about the unit axis a, then moved by `shift`.
Placement placed(V3 a, double angle, V3 shift) {
  const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  for (double& v : a) v /= l;
  const double c = std::cos(angle), s = std::sin(angle);
  Placement p{{}, shift};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.r[i][j] = (i == j ? c : 0.0) + (1 - c) * a[i] * a[j];
  p.r[0][1] -= s * a[2];
  p.r[1][0] += s * a[2];
  p.r[0][2] += s * a[1];
  p.r[2][0] -= s * a[1];
  p.r[1][2] -= s * a[0];
  p.r[2][1] += s * a[0];
  return p;
}

const Placement kPlacements[] = {placed({0, 0, 1}, 0.0, {0, 0, 0}), placed({0, 0, 1}, std::numbers::pi / 6, {300, -50, 0}),
                                 placed({1, 2, 3}, 0.7, {1e4, -2e4, 3e4})};
const char* const kPlacementNames[] = {"along the axes", "turned 30 degrees about Z", "turned about (1, 2, 3)"};

// The cantilever 1000 x 200 of 20 x 4 type-9 shells `t` thick, clamped
// along x = 0, folded along its middle by `fold` degrees (each half of its
// depth tilted by half of it) and placed by p; the freedoms `holds` of
// every other node held (every rotation: the habit for a plate loaded in
// its plane, where the element gives the rotation about its normal no
// stiffness). Node (i, j) is j * 21 + i + 1; the fold runs along nodes
// 43..63. Load case 1: a shear of `shear` over the free edge, along the
// plate's y axis.
constexpr int kNx = 20, kNy = 4, kTip = 63, kFoldNode = 44;

// A shear of `shear` over the free edge x = 1000 of such a cantilever,
// along `along`, in load case 1.
void tipshear(Model& m, double shear, const V3& along) {
  for (int j = 0; j <= kNy; ++j)
    for (int a = 0; a < 3; ++a)
      if (along[a] != 0)
        m.loadcases[0].entries.push_back(
            {(j + 1) * (kNx + 1), a + 1, shear / kNy * (j == 0 || j == kNy ? 0.5 : 1.0) * along[a]});
}

Model heldcantilever(const Placement& p, double fold = 0.0, double t = 10.0, double shear = 1e4,
                     std::initializer_list<int> holds = {4, 5, 6}) {
  const double half = fold * std::numbers::pi / 360;
  Model m;
  for (int j = 0; j <= kNy; ++j)
    for (int i = 0; i <= kNx; ++i) {
      const double y = 200.0 * j / kNy - 100.0;
      const V3 at = p.turn({1000.0 * i / kNx, y * std::cos(half), std::fabs(y) * std::sin(half)});
      const int n = m.node(at[0] + p.shift[0], at[1] + p.shift[1], at[2] + p.shift[2]);
      if (i == 0)
        m.fix(n, {1, 2, 3, 4, 5, 6});
      else
        m.fix(n, holds);
    }
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) {
      const int n1 = j * (kNx + 1) + i + 1;
      m.elements.push_back({9, {n1, n1 + 1, n1 + kNx + 2, n1 + kNx + 1}, 1});
    }
  m.groups = {plate(t)};
  tipshear(m, shear, p.turn({0, 1, 0}));
  return m;
}

// The share a run's warning of a hold of the rotation about a shell's
// normal estimates that the hold stiffens the model by ("BY AN ESTIMATED
// 24 %": 0.24), or -1 where no run warns so.
double estimated(const std::vector<std::string>& messages) {
  const std::string key = "BY AN ESTIMATED ";
  for (const std::string& s : messages)
    if (const std::size_t at = s.find(key); s.find("WARNING") != std::string::npos && at != std::string::npos)
      return std::stod(s.substr(at + key.size())) / 100;
  return -1;
}

// The equation solver of derbin named in the environment while it lives.
struct SolverNamed {
  explicit SolverNamed(const char* name) { setenv("DERBIN_SOLVER", name, 1); }
  ~SolverNamed() { unsetenv("DERBIN_SOLVER"); }
  SolverNamed(const SolverNamed&) = delete;
  SolverNamed& operator=(const SolverNamed&) = delete;
};

// A quarter of the Scordelis-Lo roof (radius 25, length 50, 80 degrees,
// t 0.25, E 4.32e8, nu 0, a weight of 90 per area along -Z as nodal
// loads) of n x n type-9 shells: the end x = 0 on a diaphragm (Y and Z
// held), the middle x = 25 and the crown y = 0 lines of symmetry; with
// `rz` the rotation about Z held at every other node too. The middle of
// the free edge, node (n + 1)^2, moves down by 0.3024.
Model quarterroof(int n, bool rz) {
  const double radius = 25, half = 25, opening = 40 * std::numbers::pi / 180;
  Model m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double phi = opening * j / n;
      const int node = m.node(half * i / n, radius * std::sin(phi), radius * std::cos(phi));
      if (i == 0) m.fix(node, {2, 3});
      if (i == n) m.fix(node, {1, 5, 6});
      if (j == 0) m.fix(node, {2, 4, 6});
      if (rz && i != n && j != 0) m.fix(node, {6});
    }
  const double share = 90 * (half / n) * (radius * opening / n) / 4;
  std::vector<double> load(m.nodes.size(), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int n1 = j * (n + 1) + i + 1;
      m.elements.push_back({9, {n1, n1 + 1, n1 + n + 2, n1 + n + 1}, 1});
      for (int c : {n1, n1 + 1, n1 + n + 2, n1 + n + 1}) load[static_cast<std::size_t>(c - 1)] -= share;
    }
  for (std::size_t k = 0; k < load.size(); ++k) m.loadcases[0].entries.push_back({static_cast<int>(k) + 1, 3, load[k]});
  m.groups = {dyntest::plateGroup(4.32e8, 0.0, 0, 0.25)};
  return m;
}

double Shells::membranetip(double shear) {
  Model m = cantilever(5, kNx, kNy, {1, 2});
  tipshear(m, shear, {0, 1, 0});
  EXPECT_TRUE(statics(m, 1)) << (rec.messages.empty() ? "" : rec.messages.back());
  return at(kTip, 2);
}

}  // namespace

TEST_F(Shells, MomentsSpringsAndRotaryMassesOffTheNormalLeaveAHeldMembraneAlone) {
  // The held cantilever under a shear of 1e4, in three placements, with in
  // a second load case (or in the model) something that acts on the
  // rotations about an axis in the plate's plane, or about its normal
  // where the constraints hold it: load case 1 moves the tip as the plain
  // membrane's (2.437) to 0.1 %. Another load case's moments had changed
  // it: tied to the membrane wherever they acted, whatever their axis, 0.93
  // of the membrane's with a moment about X at one node, 0.77 at the tip
  // nodes (or a spring or a rotary mass there), 0.031 with 10 about X at
  // every node.
  const double membrane = membranetip(1e4);
  enum class What { Nothing, MomentAtOneNode, MomentsAtTheTip, NormalMomentsAtTheTip, Springs, RotaryMasses, MomentsEverywhere };
  const std::pair<What, const char*> variants[] = {
      {What::Nothing, "nothing"},
      {What::MomentAtOneNode, "a moment about x at node 32"},
      {What::MomentsAtTheTip, "moments about x at the tip"},
      {What::NormalMomentsAtTheTip, "moments about the normal at the tip, held there"},
      {What::Springs, "springs on the rotation about x at the tip"},
      {What::RotaryMasses, "rotary masses about x at the tip"},
      {What::MomentsEverywhere, "moments of 10 about x at every node"}};
  for (std::size_t k = 0; k < std::size(kPlacements); ++k)
    for (const auto& [what, name] : variants) {
      const Placement& p = kPlacements[k];
      const V3 x = p.turn({1, 0, 0}), normal = p.turn({0, 0, 1});
      // A rotary mass is given about the global axes: about X where X lies
      // in the plate's plane.
      if (what == What::RotaryMasses && normal[0] != 0.0) continue;
      SCOPED_TRACE(std::string(kPlacementNames[k]) + ", " + name);
      Model m = heldcantilever(p);
      m.loadcases.push_back({});
      std::vector<dyntest::Entry>& second = m.loadcases[1].entries;
      const auto moment = [&](int node, const V3& axis, double value) {
        for (int a = 0; a < 3; ++a)
          if (axis[a] != 0) second.push_back({node, 4 + a, value * axis[a]});
      };
      std::vector<int> tip;
      for (int j = 0; j <= kNy; ++j) tip.push_back((j + 1) * (kNx + 1));
      switch (what) {
        case What::Nothing: break;
        case What::MomentAtOneNode: moment(32, x, 1e5); break;
        case What::MomentsAtTheTip:
          for (int n : tip) moment(n, x, 1e5);
          break;
        case What::NormalMomentsAtTheTip:
          for (int n : tip) moment(n, normal, 1e5);
          break;
        case What::Springs: {
          dyntest::Group spring;
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) spring.spring[3 + i][3 + j] = 1e8 * x[i] * x[j];
          m.groups.push_back(spring);
          for (int n : tip) m.elements.push_back({16, {n}, 2});
          break;
        }
        case What::RotaryMasses:
          m.loadcases[1].type = 1;
          m.loadcases[1].param[0] = 9810;
          for (int n : tip) second.push_back({n, 4, 1.0});
          break;
        case What::MomentsEverywhere:
          for (int n = 1; n <= static_cast<int>(m.nodes.size()); ++n)
            if ((n - 1) % (kNx + 1) != 0) moment(n, x, 10.0);
          break;
      }
      ASSERT_TRUE(statics(m)) << (rec.messages.empty() ? "" : rec.messages.back());
      EXPECT_NEAR(along(kTip, p.turn({0, 1, 0})), membrane, 1e-3 * membrane);
      for (const std::string& s : rec.messages) EXPECT_EQ(s.find("NORMAL"), std::string::npos) << s;
    }
}

TEST_F(Shells, AFoldOfAFewDegreesWithItsRotationsHeldMovesAsThePlainElement) {
  // The held cantilever folded along its axis, under a shear of 1000, in
  // two placements: up to a few degrees its tip moves as the flat plate's
  // membrane (0.2437, the fold free about Z moves so up to 3 degrees), to
  // 1 %, and nothing is said. (The shells at the fold had tied the
  // rotation about their normals to their membranes, the more the further
  // they turned: the tip moved 0.2413 at 0.1 degrees, 0.190 at 0.3, 0.102
  // at 1, with nothing said.) A true fold, or a plate so thick that its
  // bending holds it where it is held at a slight one, is warned of by
  // its fold nodes: there the rotation about one half's normal is in part
  // the bending rotation of the other, and holding it holds the plate in
  // its plane through its bending.
  const double membrane = membranetip(1e3);
  struct Fold {
    double degrees, t;
    bool warned;
  };
  const std::string said = "THE ROTATION ABOUT A SHELL'S NORMAL IS HELD AT 20 NODES, THE FIRST NODE " +
                           std::to_string(kFoldNode) + ", WHERE SHELLS MEET AT AN ANGLE";
  for (std::size_t k : {std::size_t{0}, std::size_t{2}})
    for (const Fold f : {Fold{0.1, 10, false}, Fold{0.3, 10, false}, Fold{1, 10, false}, Fold{3, 10, false},
                         Fold{30, 10, true}, Fold{90, 10, true}, Fold{1, 100, true}}) {
      SCOPED_TRACE(std::string(kPlacementNames[k]) + ", folded by " + std::to_string(f.degrees) + " degrees, " +
                   std::to_string(f.t) + " thick");
      ASSERT_TRUE(statics(heldcantilever(kPlacements[k], f.degrees, f.t, 1e3)))
          << (rec.messages.empty() ? "" : rec.messages.back());
      if (!f.warned) {
        EXPECT_NEAR(along(kTip, kPlacements[k].turn({0, 1, 0})), membrane, 0.01 * membrane);
        for (const std::string& s : rec.messages) EXPECT_EQ(s.find("NORMAL"), std::string::npos) << s;
      } else {
        EXPECT_TRUE(warned(said)) << (rec.messages.empty() ? "" : rec.messages.back());
      }
    }
}

TEST_F(Shells, AFoldHeldAboutZMovesAsWhenFreeAboutZAtEveryAngle) {
  // The held cantilever folded by 10 to 13 degrees, held along Z and about
  // Z at every free node, under a shear of 1000: its tip moves as that of
  // the fold free about Z (0.2456 to 0.2469), to 1 % (1.05 % at 13
  // degrees), in both solvers, with no jump, and every run warns that the
  // hold stiffens the fold (by an estimated 4 to 7 %), naming its nodes.
  // Once each half lay more than 5.7 degrees out of the X-Y plane (a fold
  // of 11.5 degrees) the shells had tied the rotation about their normals
  // to their membranes and the hold had held the membranes through it:
  // 0.2441 at 11.4 degrees, warned, and 0.1153 at 11.6, with nothing said.
  const std::string said = "THE ROTATION ABOUT A SHELL'S NORMAL IS HELD AT 20 NODES, THE FIRST NODE " +
                           std::to_string(kFoldNode) + ", WHERE SHELLS MEET AT AN ANGLE";
  const Placement& axes = kPlacements[0];
  for (const char* solver : {"band", "sparse"}) {
    const SolverNamed named(solver);
    for (const double degrees : {10.0, 11.0, 11.4, 11.6, 12.0, 13.0}) {
      SCOPED_TRACE(std::string(solver) + ", folded by " + std::to_string(degrees) + " degrees");
      ASSERT_TRUE(statics(heldcantilever(axes, degrees, 10, 1e3, {3})));
      const double free = along(kTip, {0, 1, 0});
      ASSERT_TRUE(statics(heldcantilever(axes, degrees, 10, 1e3, {3, 6})));
      EXPECT_NEAR(along(kTip, {0, 1, 0}), free, 0.015 * free);
      EXPECT_TRUE(warned(said)) << (rec.messages.empty() ? "" : rec.messages.back());
    }
  }
}

TEST_F(Shells, ATiltedPlateHeldAlongZAndInEveryRotationIsWarnedOfByHowMuch) {
  // The held cantilever 40 thick tilted by 3 degrees about its axis, held
  // along Z and in every rotation at every free node, under a shear of
  // 1000: the hold along Z moves the plate across its plane as it moves in
  // it, and with the rotation about Z held too the rotations held hold the
  // bending that follows; its tip moves 0.0495 against 0.0611 with that
  // rotation free, 23 % stiffer. The run warns, naming every free node,
  // by an estimated 24 % (it had said nothing); freed about Z, or flat, it
  // says nothing.
  const Placement tilted = placed({1, 0, 0}, 3 * std::numbers::pi / 180, {0, 0, 0});
  const V3 width = tilted.turn({0, 1, 0});
  ASSERT_TRUE(statics(heldcantilever(tilted, 0, 40, 1e3, {3, 4, 5})));
  const double free = along(kTip, width);
  EXPECT_LT(estimated(rec.messages), 0);
  ASSERT_TRUE(statics(heldcantilever(tilted, 0, 40, 1e3, {3, 4, 5, 6})));
  const double stiffer = free / along(kTip, width) - 1;
  EXPECT_GT(stiffer, 0.2);
  EXPECT_TRUE(warned("THE ROTATION ABOUT A SHELL'S NORMAL IS HELD AT 100 NODES, THE FIRST NODE 2,"));
  EXPECT_NEAR(estimated(rec.messages), stiffer, 0.25 * stiffer);
  ASSERT_TRUE(statics(heldcantilever(kPlacements[0], 0, 40, 1e3, {3, 4, 5, 6})));
  EXPECT_LT(estimated(rec.messages), 0);
}

TEST_F(Shells, ACurvedRoofHeldAboutZMovesAsWhenFreeAboutZ) {
  // The quarter roof with the rotation about Z held at every node moves as
  // with it free, to 1 %, or the run warns. Each shell's normal lies up to
  // 40 degrees from Z, and the shells had tied the rotation about their
  // normals to their membranes, so that the hold held the membranes
  // through it: 0.72 of the free roof's deflection on 4 x 4 shells, 0.30
  // on 8 x 8, with nothing said.
  for (const int n : {4, 8}) {
    SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n));
    const int edge = (n + 1) * (n + 1);
    ASSERT_TRUE(statics(quarterroof(n, false)));
    const double free = at(edge, 3);
    EXPECT_NEAR(free, -0.3024, 0.06 * 0.3024);
    ASSERT_TRUE(statics(quarterroof(n, true)));
    if (!warned("THE ROTATION ABOUT A SHELL'S NORMAL IS HELD")) {
      EXPECT_NEAR(at(edge, 3), free, 0.01 * std::fabs(free));
    }
  }
}

TEST_F(Shells, AMomentJustOffAPlatesPlaneTurnsItAboutTheNormalByItsPartAboutIt) {
  // A plate 1000 x 200 x 10 of 10 x 2 type-9 shells clamped along one
  // short edge, tilted about Y by 0.01 to 1 degree, a moment of 1e5 about X
  // at the middle of the free edge: it turns that node about the plate's
  // normal in proportion to its part about the normal, the sine of the
  // tilt, to 10 %. Below a part of 1e-3 (0.057 degrees) the node had
  // turned about the normal by the stabiliser alone, 0.0115 rad at 0.05
  // degrees against 3.3e-7 at 0.0573.
  const double degree = std::numbers::pi / 180;
  const int middle = 22;
  double perpart = 0;
  for (const double tilt : {1.0, 0.1, 0.06, 0.05, 0.03, 0.01}) {
    SCOPED_TRACE("tilted by " + std::to_string(tilt) + " degrees");
    const double c = std::cos(tilt * degree), s = std::sin(tilt * degree);
    Model m = cantilever(9, 10, 2, {1, 2, 3, 4, 5, 6});
    for (auto& p : m.nodes) p = {c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2]};
    m.loadcases[0].entries = {{middle, 4, 1e5}};
    ASSERT_TRUE(statics(m));
    const double aboutnormal = at(middle, 4) * s + at(middle, 6) * c;
    if (perpart == 0) perpart = aboutnormal / s;
    EXPECT_NEAR(aboutnormal / s, perpart, 0.1 * std::fabs(perpart));
  }
}

TEST_F(Shells, AFrequencyRunWarnsOfAHoldThatStiffensAFold) {
  // The held cantilever folded by 12 degrees, held along Z and about Z at
  // every free node: its first mode is that of the fold free about Z
  // (161.7 Hz) to 1 %, and the frequency run warns of the hold as the
  // static run does. It had been 228.2 Hz, with nothing said; frequency
  // runs never warned of such holds.
  std::vector<double> periods[2];
  for (const bool held : {false, true}) {
    Model m = heldcantilever(kPlacements[0], 12, 10, 1e3, {3});
    if (held)
      for (int n = 1; n <= static_cast<int>(m.nodes.size()); ++n)
        if ((n - 1) % (kNx + 1) != 0) m.fix(n, {6});
    ASSERT_TRUE(run(m, 3, "1,1,3,0,1,0,0,0")) << (rec.messages.empty() ? "" : rec.messages.back());
    periods[held] = dyntest::readModes(file(".EIG"), 6).period;
    ASSERT_FALSE(periods[held].empty());
    EXPECT_EQ(warned("THE ROTATION ABOUT A SHELL'S NORMAL IS HELD"), held);
  }
  EXPECT_NEAR(periods[1][0], periods[0][0], 0.01 * periods[0][0]);
}

}  // namespace shelltest
