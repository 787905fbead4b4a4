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

// The share by which a run's warning of holds at shells' nodes says that
// freeing them moves the results ("FREEING THESE HOLDS MOVES THE
// DISPLACEMENTS BY 24 %" or "STIFFER THAN THE STRUCTURE'S, BY AN ESTIMATED
// 24 %": 0.24), infinite where it says freeing them leaves a mechanism, -1
// where no run warns so.
double stated(const std::vector<std::string>& messages) {
  for (const std::string& s : messages) {
    if (s.find("WARNING") == std::string::npos || s.find("SHELL") == std::string::npos) continue;
    std::size_t at = s.find("ESTIMATED ");
    if (at != std::string::npos)
      at += 10;
    else if (const std::size_t freeing = s.find("FREEING "); freeing != std::string::npos)
      at = s.find(" BY ", freeing) + 4;
    if (at == std::string::npos || at == 3) continue;
    const std::string rest = s.substr(at);
    if (rest.rfind("MORE THAN ANY FIGURE", 0) == 0) return HUGE_VAL;
    return std::stod(rest) / 100;
  }
  return -1;
}

// How many of `messages` speak of holds at shells' nodes.
int holdmessages(const std::vector<std::string>& messages) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const std::string& s) {
    return s.find("SHELLS' NORMAL") != std::string::npos || s.find("SHELL'S NORMAL") != std::string::npos;
  }));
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

namespace {

// Static runs of a model with holds of rotations at its shells' nodes and
// of the same model with those holds freed: what the run says and what
// freeing them really changes.
struct Freeing {
  double held = 0, free = 0;  // the work of the loads of load case 1 on each
  double change = 0;          // the largest move of a node over the largest translation
  double said = -1;           // stated() of the held model's run
  int messages = 0;           // holdmessages() of it
};

// A plate placed: turned and moved by p, in mm (per 1) or in metres (per
// 1000: a side of 50 mm written 0.05); `round`: its sides show the digits
// they show along the axes at the origin (turned, they show full digits).
struct Placed {
  const char* name;
  Placement p;
  double per;
  bool round = true;
};

class Holds : public Shells {
 protected:
  double work(const Model& m) const {
    double w = 0;
    for (const dyntest::Entry& e : m.loadcases[0].entries)
      if (e.code <= 3) w += e.value * at(e.node, e.code);
    return w;
  }
  Freeing freeing(const Model& held, const Model& freed) {
    Freeing f;
    EXPECT_TRUE(statics(freed)) << (rec.messages.empty() ? "" : rec.messages.back());
    const std::vector<double> v = u[0];
    f.free = work(freed);
    EXPECT_TRUE(statics(held)) << (rec.messages.empty() ? "" : rec.messages.back());
    f.held = work(held);
    f.said = stated(rec.messages);
    f.messages = holdmessages(rec.messages);
    double largest = 0, moved = 0;
    for (std::size_t n = 0; n < held.nodes.size(); ++n) {
      double d2 = 0, t2 = 0;
      for (std::size_t a = 0; a < 3; ++a) {
        const double h = u[0][n * 6 + a];
        d2 += (h - v[n * 6 + a]) * (h - v[n * 6 + a]);
        t2 += h * h;
      }
      largest = std::max(largest, std::sqrt(t2));
      moved = std::max(moved, std::sqrt(d2));
    }
    f.change = largest > 0 ? moved / largest : 0;
    return f;
  }
  // The translations (mm) and rotations of load case 1 of the last run, in
  // the plate's own axes.
  struct Motion {
    std::vector<V3> move, turn;
  };
  Motion motion(const Placed& where) const {
    Motion out;
    for (std::size_t n = 1; n <= u[0].size() / 6; ++n) {
      const int node = static_cast<int>(n);
      out.move.push_back(where.p.back({at(node, 1) * where.per, at(node, 2) * where.per, at(node, 3) * where.per}));
      out.turn.push_back(where.p.back({at(node, 4), at(node, 5), at(node, 6)}));
    }
    return out;
  }
  // The membrane's tip (type 5) on nx x ny elements under the shear of
  // heldplate, at its last node (the corner y = 100 of heldplate).
  double membraneof(int nx, int ny) {
    Model m = cantilever(5, nx, ny, {1, 2});
    for (int j = 0; j <= ny; ++j)
      m.loadcases[0].entries.push_back({(j + 1) * (nx + 1), 2, 1000.0 / ny * (j == 0 || j == ny ? 0.5 : 1.0)});
    EXPECT_TRUE(statics(m, 1)) << (rec.messages.empty() ? "" : rec.messages.back());
    return at((nx + 1) * (ny + 1), 2);
  }
  // The largest difference of a and b over the largest of a.
  static double apart(const std::vector<V3>& a, const std::vector<V3>& b) {
    double most = 0, largest = 0;
    for (std::size_t n = 0; n < a.size() && n < b.size(); ++n)
      for (int k = 0; k < 3; ++k) {
        most = std::max(most, std::fabs(a[n][k] - b[n][k]));
        largest = std::max(largest, std::fabs(a[n][k]));
      }
    return largest > 0 ? most / largest : most;
  }
  // A hold never makes the structure softer (but for the element's tie of
  // the rotation about the normal, which comes off at a hold that spans
  // part of the normal: 5e-6 of the work on a fold of a degree held about
  // X and Y), and what a run says of it is true within a factor of 2.
  // Where the holds span part of the shells' normals, it says what freeing
  // them changes from 1 % on, and nothing below (between 0.8 and 1.25 %
  // either); where they hold the slopes whole (`whole`), nothing.
  static void judge(const Freeing& f, bool whole = false) {
    EXPECT_LE(f.held, f.free * (1 + 1e-4)) << "held " << f.held << ", free " << f.free;
    if (f.said > 0) {
      EXPECT_GT(f.said, f.change / 2) << "changed by " << f.change;
      EXPECT_LT(f.said, f.change * 2) << "changed by " << f.change;
    }
    if (whole || f.change < 0.008) {
      EXPECT_LT(f.said, 0) << "changed by " << f.change;
    } else if (f.change > 0.0125) {
      EXPECT_GT(f.said, 0) << "changed by " << f.change;
    }
  }
};

// The model `m` with the freedoms `codes` no longer held at any node but
// those of `kept` (entry n - 1 for node n).
Model without(Model m, std::initializer_list<int> codes, const std::vector<char>& kept = {}) {
  std::erase_if(m.constraints, [&](const dyntest::Entry& c) {
    const bool keep = static_cast<std::size_t>(c.node - 1) < kept.size() && kept[static_cast<std::size_t>(c.node - 1)];
    return !keep && std::find(codes.begin(), codes.end(), c.code) != codes.end();
  });
  return m;
}

// The nodes x = 0 of the held cantilever (entry n - 1 for node n): clamped.
std::vector<char> clampededge() {
  std::vector<char> kept((kNx + 1) * (kNy + 1), 0);
  for (int j = 0; j <= kNy; ++j) kept[static_cast<std::size_t>(j * (kNx + 1))] = 1;
  return kept;
}

}  // namespace

TEST_F(Holds, AFoldWithItsRotationsHeldMovesAsThePlainElementUpToAFewDegrees) {
  // The held cantilever folded along its axis, every rotation held at
  // every node, under a shear of 1000, in two placements: up to a few
  // degrees its tip moves as the flat plate's membrane (0.2437) to 1 %.
  // (The shells at the fold had tied the rotation about their normals to
  // their membranes, the more the further they turned: the tip moved
  // 0.2413 at 0.1 degrees, 0.190 at 0.3, 0.102 at 1, with nothing said.)
  // The hold holds the halves' slopes, which the fold line's own motion
  // bends: freeing the rotations moves it by 0.3 % of the tip at 0.1
  // degrees and 1 % at 0.3, silent, 3.2 % at 1 degree and 9.6 % at 3,
  // warned by as much; by 20 degrees 75 %. (The measure's twelve passes
  // had said 1.3 %, 3.9 % and 35 %: the twist that the freed slopes let
  // the whole plate take spreads by an element a pass, and wants some
  // thirty.)
  const double membrane = membranetip(1e3);
  const std::vector<char> clamped = clampededge();
  for (std::size_t k : {std::size_t{0}, std::size_t{2}})
    for (const double degrees : {0.1, 0.3, 1.0, 3.0, 20.0}) {
      SCOPED_TRACE(std::string(kPlacementNames[k]) + ", folded by " + std::to_string(degrees) + " degrees");
      const Model held = heldcantilever(kPlacements[k], degrees, 10, 1e3);
      const Freeing f = freeing(held, without(held, {4, 5, 6}, clamped));
      if (degrees <= 3) {
        EXPECT_NEAR(along(kTip, kPlacements[k].turn({0, 1, 0})), membrane, 0.01 * membrane);
      }
      EXPECT_LE(f.held, f.free * (1 + 1e-6));
      if (degrees < 1) {
        EXPECT_LT(f.said, 0) << "changed by " << f.change;
      } else {
        EXPECT_GT(f.change, 0.02);
        EXPECT_GT(f.said, f.change / 2) << "changed by " << f.change;
        EXPECT_LT(f.said, f.change * 2) << "changed by " << f.change;
      }
    }
}

TEST_F(Holds, AHoldOfEveryRotationOffTheShellsAxesIsSaidByWhatFreeingThemChanges) {
  // The held cantilever with Z and every rotation held at every free node
  // (a plate loaded in its plane, as users hold it), tilted off X-Y or
  // folded, against the same with the rotations free: holding Z bends a
  // plate that does not lie in X-Y, and the held slopes stiffen it, the
  // more the finer the mesh. The run says by how much freeing the
  // rotations moves it where that is 1 % or more, as measured, and nothing
  // below: tilted by 2.3 degrees 0.87 %, silent; by 2.6 degrees 1.11 %,
  // warned. (It had been silent at any tilt: 1.5 % at 3 degrees, and a
  // fold of 12 degrees 40 thick half as stiff again as free.) Lying in
  // X-Y it holds nothing of the membrane, silent.
  const std::vector<char> clamped = clampededge();
  const double degree = std::numbers::pi / 180;
  struct Case {
    const char* name;
    Placement p;
    double fold, t;
  };
  for (const Case& c : {Case{"flat", kPlacements[0], 0, 10},
                        Case{"tilted 2.3 degrees about X", placed({1, 0, 0}, 2.3 * degree, {0, 0, 0}), 0, 10},
                        Case{"tilted 2.6 degrees about X", placed({1, 0, 0}, 2.6 * degree, {0, 0, 0}), 0, 10},
                        Case{"tilted 2.6 degrees, moved", placed({1, 0, 0}, 2.6 * degree, {1e4, -2e4, 3e4}), 0, 10},
                        Case{"tilted 3 degrees about Y", placed({0, 1, 0}, 3 * degree, {0, 0, 0}), 0, 10},
                        Case{"tilted 3 degrees about (1, 2, 0)", placed({1, 2, 0}, 3 * degree, {0, 0, 0}), 0, 10},
                        Case{"folded by 1 degree", kPlacements[0], 1, 10},
                        Case{"folded by 20 degrees", kPlacements[0], 20, 10},
                        Case{"folded by 12 degrees, 40 thick", kPlacements[0], 12, 40}}) {
    SCOPED_TRACE(c.name);
    const Model held = heldcantilever(c.p, c.fold, c.t, 1e3, {3, 4, 5, 6});
    const Freeing f = freeing(held, without(held, {4, 5, 6}, clamped));
    judge(f);
    const std::string name = c.name;
    if (name.find("2.3") != std::string::npos) {
      EXPECT_GT(f.change, 0.008);
      EXPECT_LT(f.said, 0);
    }
    if (name.find("2.6") != std::string::npos) {
      EXPECT_LT(f.change, 0.0125);
      EXPECT_GT(f.said, 0);
    }
    if (c.fold == 12) {
      EXPECT_GT(f.change, 0.5);
    }
  }
}

TEST_F(Holds, AHoldOffTheShellsNormalIsSaidByWhatFreeingItChanges) {
  // The held cantilever folded by 2a, each half's normal a from Z, with
  // rotations held at every free node, against the same with those
  // rotations free: the hold is held as it stands, and the run says by
  // how much freeing the holds that span part of the shells' normals moves
  // the displacements, as measured, where that is 1 % or more, and nothing
  // below: held along and about Z, a fold of 12 degrees moves 0.9 % less
  // than free about Z, silent, one of 13 degrees 1.06 %, warned. Held
  // about X and Y, which lie near the halves' planes, it moves as with
  // them free (the slope springs that had taken such holds made a fold of
  // a degree 3.5 times too stiff, silent).
  const std::vector<char> clamped = clampededge();
  struct Case {
    double fold, t;
    std::initializer_list<int> holds, freed;
  };
  for (const Case& c : {Case{12, 10, {3, 6}, {6}}, Case{13, 10, {3, 6}, {6}}, Case{16, 10, {3, 6}, {6}},
                        Case{1, 10, {3, 4, 5}, {4, 5}}, Case{30, 40, {3, 4, 5}, {4, 5}},
                        Case{45, 10, {3, 4, 5}, {4, 5}}, Case{90, 10, {6}, {6}}, Case{100, 10, {6}, {6}},
                        Case{120, 10, {6}, {6}}, Case{140, 10, {6}, {6}}, Case{120, 40, {6}, {6}}}) {
    SCOPED_TRACE("folded by " + std::to_string(c.fold) + " degrees, " + std::to_string(c.t) + " thick");
    const Model held = heldcantilever(kPlacements[0], c.fold, c.t, 1e3, c.holds);
    const Freeing f = freeing(held, without(held, c.freed, clamped));
    judge(f);
    if (c.fold == 12) {
      EXPECT_GT(f.change, 0.008);
      EXPECT_LT(f.said, 0);
    }
    if (c.fold == 13) {
      EXPECT_LT(f.change, 0.0125);
      EXPECT_GT(f.said, 0);
    }
    if (c.fold == 1) {
      EXPECT_LT(f.change, 1e-4);
    }
  }
}

namespace {

// The held cantilever (1000 x 200 x 10, clamped along x = 0, `holds` held
// at every other node: DZ RX RY, the habitual hold of a plate loaded in its
// plane) of nx x ny type-9 shells, folded along its axis by `fold` degrees
// and each free node's z off its place by up to `warp` (mm), placed by
// `at`; a shear of 1000 over its free edge along its y axis. Node (i, j)
// is j * (nx + 1) + i + 1.
Model heldplate(int nx, int ny, double fold, double warp, const Placed& at,
                std::initializer_list<int> holds = {3, 4, 5}) {
  const double half = fold * std::numbers::pi / 360, u = at.per;
  Model m;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const double y = 200.0 * j / ny - 100.0;
      const double z = std::fabs(y) * std::sin(half) + (i > 0 ? warp * std::sin(2.3 * i + 1.7 * j) : 0.0);
      const V3 t = at.p.turn({1000.0 * i / nx, y * std::cos(half), z});
      const int n = m.node((t[0] + at.p.shift[0]) / u, (t[1] + at.p.shift[1]) / u, (t[2] + at.p.shift[2]) / u);
      m.fix(n, i == 0 ? std::initializer_list<int>{1, 2, 3, 4, 5, 6} : holds);
    }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int n1 = j * (nx + 1) + i + 1;
      m.elements.push_back({9, {n1, n1 + 1, n1 + nx + 2, n1 + nx + 1}, 1});
    }
  m.groups = {dyntest::plateGroup(210000 * u * u, 0.3, 7.85e-9 * u * u * u, 10 / u)};
  const V3 along = at.p.turn({0, 1, 0});
  for (int j = 0; j <= ny; ++j)
    for (int a = 0; a < 3; ++a)
      if (along[a] != 0)
        m.loadcases[0].entries.push_back({(j + 1) * (nx + 1), a + 1, 1000.0 / ny * (j == 0 || j == ny ? 0.5 : 1.0) * along[a]});
  return m;
}

// Every placement reads the plate's digits alike: at the origin its sides
// are round (50, or 0.05 m), 10 km away 10000050, turned they show full
// digits.
const Placed kHeldPlacements[] = {
    {"in mm at the origin", placed({0, 0, 1}, 0.0, {0, 0, 0}), 1.0},
    {"in metres at the origin", placed({0, 0, 1}, 0.0, {0, 0, 0}), 1000},
    {"in mm 10 km away", placed({0, 0, 1}, 0.0, {1e7, -1e7, 1e7}), 1.0},
    {"in metres 10 km away", placed({0, 0, 1}, 0.0, {1e7, 1e7, -1e7}), 1000},
    {"in mm turned 30 degrees about Z, 1 km away", placed({0, 0, 1}, std::numbers::pi / 6, {1e6, 2e6, -1e6}), 1.0,
     false},
};

}  // namespace

TEST_F(Holds, AWarpWithinOrBeyondTheCornersDigitsMovesAsTheMembraneInEveryPlacement) {
  // The held plate with each free node's z off its place by up to `warp`:
  // from within the rounding its round sides give the plate's normal (50
  // known to its sixth digit: 1e-6 rad, some 5e-5 mm across an element),
  // where the hold holds the slope as it stands, to far beyond it, where
  // the hold spans part of the normal and each shell's tie comes off.
  // Throughout, the tip moves as the membrane's to 1e-4 and nothing is
  // said; in mm or metres, at the origin or 10 km away, every node moves
  // and turns as the plate in mm at the origin does, and turned in space
  // it moves alike. (The normal's slack had read the corners' distance
  // from the origin: 10 km away the plate warped by 0.1 turned otherwise
  // by 4e-2 of its largest rotation, and in metres 0.05 read as +- 0.005.)
  // Turned, its full digits give the normal to 1e-12: a warp of 1e-3 is
  // beyond it on every element, within it on a few of the round plate's,
  // and its turns about the normal, which only the element's artifice
  // holds under this hold, lie 1 % apart there.
  const double membrane = membraneof(kNx, kNy);
  for (const double warp : {0.0, 1e-5, 1e-4, 1e-3, 0.1}) {
    Motion given;
    for (const Placed& where : kHeldPlacements) {
      SCOPED_TRACE(std::string(where.name) + ", warped by " + std::to_string(warp));
      ASSERT_TRUE(statics(heldplate(kNx, kNy, 0.0, warp, where))) << (rec.messages.empty() ? "" : rec.messages.back());
      EXPECT_EQ(holdmessages(rec.messages), 0);
      const Motion now = motion(where);
      EXPECT_NEAR(now.move.back()[1], membrane, 1e-4 * membrane);
      if (&where == &kHeldPlacements[0]) {
        given = now;
        continue;
      }
      EXPECT_LT(apart(given.move, now.move), 1e-6);
      if (where.round) {
        EXPECT_LT(apart(given.turn, now.turn), 1e-6);
      }
    }
  }
}

TEST_F(Holds, AFoldHeldAboutZIsOneModelInMmInMetresAndFarAway) {
  // The held plate folded so that its halves lie 45, 50 and 60 degrees
  // from Z, RZ held at every free node: what the hold holds of the halves'
  // slopes, and what the run says of it, are the same in mm, in metres
  // with round coordinates and 10 km away. (In metres the fold had taken
  // another hold, 24, 35 and 481 % stiffer than RZ free against 0.6, 5.2
  // and 532 % in mm.)
  for (const double fold : {90.0, 100.0, 120.0}) {
    Motion given;
    double said = -1;
    for (const Placed& where : kHeldPlacements) {
      if (!where.round) continue;
      SCOPED_TRACE(std::string(where.name) + ", folded by " + std::to_string(fold));
      ASSERT_TRUE(statics(heldplate(kNx, kNy, fold, 0.0, where, {6}))) << (rec.messages.empty() ? "" : rec.messages.back());
      const Motion now = motion(where);
      if (&where == &kHeldPlacements[0]) {
        given = now;
        said = stated(rec.messages);
        continue;
      }
      EXPECT_LT(apart(given.move, now.move), 1e-6);
      EXPECT_LT(apart(given.turn, now.turn), 1e-6);
      EXPECT_NEAR(stated(rec.messages), said, 0.01 * std::fabs(said));
    }
  }
}

TEST_F(Holds, AFoldOfADegreeHeldInItsPlaneConvergesAsTheMembraneDoes) {
  // The held plate folded along its axis by a degree, its mesh halved
  // three times from 20 x 4: on each mesh its tip moves as the membrane's
  // on that mesh to 1e-3 (0.24386 to 0.24477 against 0.24384 to 0.24476),
  // and the steps between meshes shrink as the membrane's, in mm at the
  // origin, in metres 10 km away and turned. (The slope springs that had
  // taken such holds gave 0.0694, 0.0971 and 0.1365 on the first three
  // meshes.)
  const int meshes[][2] = {{20, 4}, {40, 8}, {80, 16}, {160, 32}};
  std::vector<double> membranes;
  for (const auto& mesh : meshes) membranes.push_back(membraneof(mesh[0], mesh[1]));
  for (const std::size_t pick : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) {
    const Placed& where = kHeldPlacements[pick];
    SCOPED_TRACE(where.name);
    std::vector<double> tips;
    for (std::size_t k = 0; k < std::size(meshes); ++k) {
      const int nx = meshes[k][0], ny = meshes[k][1];
      SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
      ASSERT_TRUE(statics(heldplate(nx, ny, 1.0, 0.0, where))) << (rec.messages.empty() ? "" : rec.messages.back());
      EXPECT_EQ(holdmessages(rec.messages), 0);
      tips.push_back(motion(where).move[static_cast<std::size_t>((ny + 1) * (nx + 1) - 1)][1]);
      EXPECT_NEAR(tips.back(), membranes[k], 1e-3 * membranes[k]);
    }
    for (std::size_t k = 2; k < tips.size(); ++k)
      EXPECT_LT(std::fabs(tips[k] - tips[k - 1]), 0.6 * std::fabs(tips[k - 1] - tips[k - 2]) + 1e-6 * tips[k]);
  }
}

TEST_F(Holds, WhatFreeingTheHoldsChangesIsSaidAsMeasuredOnEveryMesh) {
  // Holds whose freeing lets the whole plate take a smooth field, on
  // meshes halved from 20 x 4, against the same plate with them free:
  // every rotation held on the fold of a degree (3.20, 3.21, 3.28 %), Z
  // and every rotation on the plate tilted by 3 degrees (5.9, 24 %), RZ
  // on the fold whose halves lie 50 degrees from Z (35, 50, 63 %). What
  // the run says is what freeing them changes to a quarter. (Preconditioned
  // node by node alone, the measure reached a node an element further a
  // pass: on 80 x 16 the fold of a degree was silent.)
  const double degree = std::numbers::pi / 180;
  struct Case {
    int nx;
    double fold, tilt;
    std::initializer_list<int> holds, freed;
  };
  for (const Case& c : {Case{20, 1, 0, {4, 5, 6}, {4, 5, 6}}, Case{40, 1, 0, {4, 5, 6}, {4, 5, 6}},
                        Case{80, 1, 0, {4, 5, 6}, {4, 5, 6}}, Case{40, 0, 3, {3, 4, 5, 6}, {4, 5, 6}},
                        Case{80, 0, 3, {3, 4, 5, 6}, {4, 5, 6}}, Case{20, 100, 0, {6}, {6}}, Case{40, 100, 0, {6}, {6}},
                        Case{80, 100, 0, {6}, {6}}}) {
    const int ny = c.nx / 5;
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(ny) + ", folded by " + std::to_string(c.fold) +
                 ", tilted by " + std::to_string(c.tilt) + ", " + std::to_string(c.holds.size()) + " held");
    const Model held = heldplate(c.nx, ny, c.fold, 0.0, {"", placed({1, 0, 0}, c.tilt * degree, {0, 0, 0}), 1.0}, c.holds);
    std::vector<char> clamped(static_cast<std::size_t>((c.nx + 1) * (ny + 1)), 0);
    for (int j = 0; j <= ny; ++j) clamped[static_cast<std::size_t>(j * (c.nx + 1))] = 1;
    const Freeing f = freeing(held, without(held, c.freed, clamped));
    judge(f);
    EXPECT_GT(f.change, 0.03);
    EXPECT_NEAR(f.said, f.change, 0.25 * f.change);
  }
  // The fold on 80 x 16 elements says the same in mm and in metres, far
  // away and turned.
  for (const Placed& where : kHeldPlacements) {
    SCOPED_TRACE(where.name);
    ASSERT_TRUE(statics(heldplate(80, 16, 1.0, 0.0, where, {4, 5, 6}))) << (rec.messages.empty() ? "" : rec.messages.back());
    EXPECT_NEAR(stated(rec.messages), 0.028, 0.0015);
  }
}

namespace {

// The Scordelis-Lo roof whole (radius 25, length 50, 80 degrees, t 0.25,
// E 4.32e8, nu 0, its weight of 90 per area as nodal loads) of n x n
// type-9 shells (n even), turned by `degrees` about its axis X with its
// weight: the ends on diaphragms (Y and Z held), X held at the middle of
// the crown; with `rz` RZ held at every node. Node (i, j), i along the
// axis, j around from one free edge, is j * (n + 1) + i + 1; the middle of
// that edge moves 0.3024 along the weight.
Model turnedroof(int n, double degrees, bool rz, V3& down) {
  const double radius = 25, length = 50, opening = 80 * std::numbers::pi / 180;
  const Placement p = dyntest::turnedabout({1, 0, 0}, degrees * std::numbers::pi / 180);
  down = p.turn({0, 0, -1});
  Model m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double phi = opening * (static_cast<double>(j) / n - 0.5);
      const V3 at = p.turn({length * i / n, radius * std::sin(phi), radius * std::cos(phi)});
      const int node = m.node(at[0], at[1], at[2]);
      if (i == 0 || i == n) m.fix(node, {2, 3});
      if (2 * i == n && 2 * j == n) m.fix(node, {1});
      if (rz) m.fix(node, {6});
    }
  const double share = 90 * (length / n) * (radius * opening / n) / 4;
  std::vector<double> load(m.nodes.size(), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int n1 = j * (n + 1) + i + 1;
      m.elements.push_back({9, {n1, n1 + 1, n1 + n + 2, n1 + n + 1}, 1});
      for (int c : {n1, n1 + 1, n1 + n + 2, n1 + n + 1}) load[static_cast<std::size_t>(c - 1)] += share;
    }
  for (std::size_t k = 0; k < load.size(); ++k)
    for (int a = 0; a < 3; ++a)
      if (down[static_cast<std::size_t>(a)] != 0)
        m.loadcases[0].entries.push_back({static_cast<int>(k) + 1, a + 1, load[k] * down[static_cast<std::size_t>(a)]});
  m.groups = {dyntest::plateGroup(4.32e8, 0.0, 0, 0.25)};
  return m;
}

}  // namespace

TEST_F(Holds, ARoofTurnedAboutItsAxisChangesWithoutAStep) {
  // The roof of 8 x 8 shells with RZ held at every node, turned about its
  // axis by 0.1 degree at a time where a row of facets passes from the
  // normal's side of the held axis into the plane's (at 46.7 degrees the
  // threshold of the normal's part along Z had dropped the middle of its
  // edge from 0.990 to 0.948 of the reference, silent): the deflection
  // changes by less than 0.5 % a step, never beyond RZ free, and what the
  // runs say is what freeing RZ changes. Untouched, the hold means what
  // the same hold means on the roof turned back.
  const int n = 8, edge = n / 2 + 1;
  V3 down{};
  double last = 0;
  for (int k = 0; k <= 30; ++k) {
    const double degrees = 45 + 0.1 * k;
    SCOPED_TRACE("turned by " + std::to_string(degrees) + " degrees");
    const Model held = turnedroof(n, degrees, true, down);
    const Freeing f = freeing(held, turnedroof(n, degrees, false, down));
    // The run frees the holds that hold the facets' slopes in part, not
    // those of the facets that lie near the upright, whose RZ is their
    // bending slope: it says less than freeing RZ everywhere changes.
    EXPECT_LE(f.held, f.free * (1 + 1e-6));
    EXPECT_GT(f.said, 0.01);
    EXPECT_LT(f.said, 2 * f.change);
    EXPECT_EQ(f.messages, 1);
    const double now = along(edge, down);
    EXPECT_GT(now, 0.1);
    if (k > 0) {
      EXPECT_LT(std::fabs(now / last - 1), 5e-3) << now << " after " << last;
    }
    last = now;
  }
  // The quarter of the roof as it stands, held about Z at every node but
  // its lines of symmetry: as with RZ free to 1 % (it had been 0.72 of the
  // free roof on 4 x 4 shells and 0.30 on 8 x 8 before the hold was taken
  // off the shells' tie, silent).
  for (const int q : {4, 8, 16}) {
    SCOPED_TRACE(std::to_string(q) + " x " + std::to_string(q) + " shells, a quarter");
    const Freeing f = freeing(quarterroof(q, true), quarterroof(q, false));
    judge(f);
    EXPECT_LT(f.change, 0.01);
  }
}

namespace {

// A cantilever wall 1000 long and 200 high of 20 x 4 type-9 shells 10
// thick, in the X-Z plane leaning by `lean` degrees about X, clamped along
// x = 0, a force of 1000 across it over its free edge; with `rz` RZ held
// at every other node, its bending slope about the upright. Node (i, j)
// is j * 21 + i + 1; the middle of the free edge is 63.
Model leaningwall(double lean, bool rz, V3& across) {
  const Placement p = dyntest::turnedabout({1, 0, 0}, lean * std::numbers::pi / 180);
  across = p.turn({0, 1, 0});
  Model m;
  for (int j = 0; j <= kNy; ++j)
    for (int i = 0; i <= kNx; ++i) {
      const V3 at = p.turn({1000.0 * i / kNx, 0, 200.0 * j / kNy});
      const int node = m.node(at[0], at[1], at[2]);
      if (i == 0)
        m.fix(node, {1, 2, 3, 4, 5, 6});
      else if (rz)
        m.fix(node, {6});
    }
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) {
      const int n1 = j * (kNx + 1) + i + 1;
      m.elements.push_back({9, {n1, n1 + 1, n1 + kNx + 2, n1 + kNx + 1}, 1});
    }
  m.groups = {plate(10)};
  tipshear(m, 1e3, across);
  return m;
}

}  // namespace

TEST_F(Holds, ALeaningWallIsContinuousFromTheUprightAndSaysWhereTheArtificeHolds) {
  // RZ of an upright wall is its bending slope, and held at every node it
  // holds the wall's bending. Leaning, RZ is in part the rotation about
  // the wall's normal, which only the element's artifice holds: the tip
  // leaves the upright's 0.0536 continuously as the lean grows (0.0538 at
  // 0.01 degree, 0.071 at 0.1, 1.72 at 1, 27.9 at 5; RZ free 93.4), and
  // from 1 % the run says by how much freeing RZ moves it, as measured.
  // (The slope springs had held it at the upright's to 10 degrees,
  // silent, by a stiffness of their own.)
  V3 across{};
  ASSERT_TRUE(statics(leaningwall(0, false, across)));
  const double free = along(kTip, across);
  ASSERT_TRUE(statics(leaningwall(0, true, across)));
  const double upright = along(kTip, across);
  EXPECT_LT(upright, 0.01 * free);
  EXPECT_EQ(holdmessages(rec.messages), 0);
  double last = upright;
  for (const double lean : {0.01, 0.1, 1.0, 5.0}) {
    SCOPED_TRACE("leaning by " + std::to_string(lean) + " degrees");
    const Freeing f = freeing(leaningwall(lean, true, across), leaningwall(lean, false, across));
    const double now = along(kTip, across);
    EXPECT_GT(now, last);
    EXPECT_LT(now, free);
    if (lean == 0.01) {
      EXPECT_LT(now, 1.01 * upright);
    }
    judge(f);
    last = now;
  }
}

namespace {

// A quarter of the pinched hemisphere (radius 10, t 0.04, E 6.825e7, nu
// 0.3, open 18 degrees about its pole) of n x n type-9 shells: its planes
// of symmetry y = 0 and x = 0 held so, Z held at the equator's middle,
// forces of 1 outward along X and inward along Y at the equator; with `rz`
// RZ held at every node.
Model quarterhemisphere(int n, bool rz) {
  const double radius = 10, pi = std::numbers::pi, open = 18 * pi / 180;
  Model m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double phi = pi / 2 - (pi / 2 - open) * j / n, theta = pi / 2 * i / n;
      const int node = m.node(radius * std::sin(phi) * std::cos(theta), radius * std::sin(phi) * std::sin(theta),
                              radius * std::cos(phi));
      if (i == 0) m.fix(node, {2, 4, 6});
      if (i == n) m.fix(node, {1, 5, 6});
      if (j == 0 && 2 * i == n) m.fix(node, {3});
      if (rz) m.fix(node, {6});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int n1 = j * (n + 1) + i + 1;
      m.elements.push_back({9, {n1, n1 + 1, n1 + n + 2, n1 + n + 1}, 1});
    }
  m.loadcases[0].entries = {{1, 1, 1.0}, {n + 1, 2, -1.0}};
  m.groups = {dyntest::plateGroup(6.825e7, 0.3, 0, 0.04)};
  return m;
}

// A steep cone (radius 100 at its clamped base z = 0, 300 high, its side
// 10 degrees off the upright: the normals 80 degrees from Z) of n around
// by n/2 up type-9 shells, a force of 1000 along X at its top ring; with
// `rz` RZ held at every free node.
Model steepcone(int n, bool rz) {
  const double pi = std::numbers::pi, height = 300, slope = std::tan(10 * pi / 180);
  const int up = n / 2;
  Model m;
  for (int j = 0; j <= up; ++j)
    for (int i = 0; i < n; ++i) {
      const double z = height * j / up, r = 100 - z * slope, a = 2 * pi * i / n;
      const int node = m.node(r * std::cos(a), r * std::sin(a), z);
      if (j == 0)
        m.fix(node, {1, 2, 3, 4, 5, 6});
      else if (rz)
        m.fix(node, {6});
      if (j == up) m.loadcases[0].entries.push_back({node, 1, 1000.0 / n});
    }
  for (int j = 0; j < up; ++j)
    for (int i = 0; i < n; ++i) {
      const int n1 = j * n + i + 1, n2 = j * n + (i + 1) % n + 1;
      m.elements.push_back({9, {n1, n2, n2 + n, n1 + n}, 1});
    }
  m.groups = {plate(2)};
  return m;
}

}  // namespace

TEST_F(Holds, CurvedShellsHeldAboutZAreNeverSofterAndSaidWhereTheHoldHoldsInPart) {
  // The pinched hemisphere held about Z at every node: the hold holds the
  // bending of the facets whose normals lie off Z, a real constraint on a
  // curved shell (some 0.08 to 0.009 of RZ free on 8 to 32 shells a side
  // before, silent), and the run says by how much freeing the holds that
  // hold it only in part moves it. Its planes of symmetry alone mean what
  // they say and are silent. A steep cone held about Z at every node (the
  // normals 80 degrees from Z, where RZ is all but the bending slope) is
  // never softer than with RZ free (it had been up to 29 % softer on
  // coarse meshes, silent).
  for (const int n : {4, 8}) {
    SCOPED_TRACE(std::to_string(n) + " shells a side");
    const Freeing sphere = freeing(quarterhemisphere(n, true), quarterhemisphere(n, false));
    EXPECT_LE(sphere.held, sphere.free * (1 + 1e-6));
    EXPECT_GT(sphere.said, 0.01);
    EXPECT_LE(sphere.said, 2 * sphere.change);
    EXPECT_EQ(holdmessages(rec.messages), 1);
    ASSERT_TRUE(statics(quarterhemisphere(n, false)));
    EXPECT_EQ(holdmessages(rec.messages), 0) << rec.messages.back();
    const Freeing cone = freeing(steepcone(2 * n, true), steepcone(2 * n, false));
    EXPECT_LE(cone.held, cone.free * (1 + 1e-6));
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

TEST_F(Holds, AFrequencyRunSaysOnceWhatFreeingTheHoldsChanges) {
  // The held cantilever folded by 2a with RZ held at every free node, or
  // Z and every rotation: a frequency run says once, as a static run does,
  // by how much freeing the holds that span part of the shells' normals,
  // or every rotation held off the shells' axes, changes the frequencies,
  // true within a factor of 2 of the same model with them free (the
  // largest change of a mode's frequency, mode by mode), measured on the
  // factor of the held model, and nothing where the hold changes less than
  // 1 % (RZ at a fold of 12 degrees, 0.4 %; every rotation at a fold of 1
  // degree, 0.04 %). Every rotation held at a fold of 20 degrees raises
  // the first mode from 160 to 172 Hz, 6.9 %, and says so. Without Z held
  // the rotations hold the whole plate's bending at a fold of 1 or 3
  // degrees: its frequencies rise 19-fold, said 95 %, not a mechanism.
  const std::vector<char> clamped = clampededge();
  struct Case {
    double fold;
    std::initializer_list<int> holds, freed;
  };
  for (const Case& c : {Case{12, {6}, {6}}, Case{130, {6}, {6}}, Case{140, {6}, {6}}, Case{1, {3, 4, 5, 6}, {4, 5, 6}},
                        Case{20, {3, 4, 5, 6}, {4, 5, 6}},
                        Case{1, {4, 5, 6}, {4, 5, 6}}, Case{3, {4, 5, 6}, {4, 5, 6}}}) {
    const double fold = c.fold;
    SCOPED_TRACE("folded by " + std::to_string(fold) + " degrees, " + std::to_string(c.holds.size()) + " held");
    const Model held = heldcantilever(kPlacements[0], fold, 10, 1e3, c.holds);
    std::vector<double> periods[2];
    std::size_t said = 0;
    for (const bool hold : {false, true}) {
      ASSERT_TRUE(run(hold ? held : without(held, c.freed, clamped), 3, "1,1,3,0,1,0,0,0"))
          << (rec.messages.empty() ? "" : rec.messages.back());
      periods[hold] = dyntest::readModes(file(".EIG"), 6).period;
      ASSERT_FALSE(periods[hold].empty());
      if (hold) said = static_cast<std::size_t>(holdmessages(rec.messages));
    }
    double change = 0;
    for (std::size_t j = 0; j < std::min(periods[0].size(), periods[1].size()); ++j)
      change = std::max(change, std::fabs(periods[1][j] / periods[0][j] - 1));
    const double figure = stated(rec.messages);
    if (change > 0.0125) {
      EXPECT_EQ(said, 1u);
      EXPECT_GT(figure, change / 2) << change;
      EXPECT_LT(figure, change * 2) << change;
    } else if (change < 0.008) {
      EXPECT_EQ(said, 0u) << change;
    }
    if (fold == 12.0 || (fold == 1.0 && c.holds.size() == 4)) {
      EXPECT_LT(change, 0.008);
    }
    if (c.holds.size() == 3) {
      EXPECT_GT(change, 0.5);
    }
    if (fold == 20.0) {
      EXPECT_GT(change, 0.05);
    }
  }
}

}  // namespace shelltest

