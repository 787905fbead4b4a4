// derbin run headless the way the main program starts it, from the model
// files to the stress result files: a cantilever of beams, a bar, and a
// plate mixing type-13, type-15 and triangle elements.

#include <cmath>
#include <map>
#include <numbers>

#include "stressfixture.h"
#include "support/derbin_run.h"
#include "support/folders.h"

using namespace stresstest;

namespace {

struct Load {
  int node, dof;
  double value;
};

class Derbin : public Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    testfolders::installDerbin(app);
  }
  // Writes the constraints (every listed freedom held at 0) and the loads
  // of each load case, then runs derbin with the given control flags.
  int run(const std::string& b, const std::vector<std::pair<int, int>>& fixed,
          const std::vector<std::vector<Load>>& loads, const std::string& flags) {
    pio::FieldWriter vpl, knk, ell;
    vpl.integer(static_cast<long long>(fixed.size())).endl();
    for (const auto& [n, d] : fixed) vpl.integer(n).integer(d).num(0).endl();
    for (const auto& lc : loads) {
      knk.integer(static_cast<long long>(lc.size())).endl();
      for (const Load& l : lc) knk.integer(l.node).integer(l.dof).num(l.value).endl();
      ell.integer(0).endl();
    }
    writeFile(b + ".vpl", vpl.str());
    writeFile(b + ".knk", knk.str());
    writeFile(b + ".ell", ell.str());
    writeCtr(b, flags);
    const derbinrun::Outcome r = derbinrun::run(app);
    EXPECT_TRUE(r.finished);
    err = r.err;
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
    return r.status();
  }
  std::string err;
};

}  // namespace

TEST_F(Derbin, CantileverRootBendingStressIsLoadTimesLengthOverModulus) {
  // Four beams along X, 4000 long, fixed at node 1; load case 1 a tip load
  // along -Y (bending about local z), load case 2 along +Z (about local y).
  const double L = 4000, P = 1000, Wzz = 1.0e5, Wyy = 4.0e4, A = 5000;
  const std::string b = base("cantilever");
  ModelFiles m;
  for (int n = 0; n <= 4; ++n) m.nodes.push_back({n * L / 4, 0, 0});
  for (int e = 1; e <= 4; ++e) m.elements.push_back({7, {e, e + 1}, 1});
  Group g{210000, 0.3, A, 0};
  g.Izz = 8.0e6;
  g.Wzz = Wzz;
  g.Iyy = 2.0e6;
  g.Wyy = Wyy;
  m.groups = {g};
  m.nloadcases = 2;
  m.write(b);
  std::vector<std::pair<int, int>> fixed;
  for (int d = 1; d <= 6; ++d) fixed.push_back({1, d});
  ASSERT_EQ(run(b, fixed, {{{5, 2, -P}}, {{5, 3, P}}}, "0,0,3,0,1,1,1,1"), 0) << err;

  const auto les = readBlocks(b + ".LES");
  ASSERT_EQ(les.size(), 2u);
  ASSERT_EQ(les[0].size(), 8u);  // four records of two lines
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(les[0][2 * e][0], e + 1);
    EXPECT_EQ(les[0][2 * e][1], e + 1);
    EXPECT_EQ(les[0][2 * e][2], e + 2);
  }
  const Record& root = les[0][0];
  EXPECT_NEAR(std::fabs(root[4 + 8]), P * L / Wzz, 1e-6 * P * L / Wzz);  // Sbz at the root
  EXPECT_NEAR(std::fabs(root[4 + 3]), P / A, 1e-6 * P / A);            // Sxy
  EXPECT_NEAR(root[4 + 7], 0.0, 1e-6);                                 // no Sby
  // Moment falls linearly to 0 at the tip: end 2 of the root element 3/4.
  EXPECT_NEAR(std::fabs(les[0][1][8]), 0.75 * P * L / Wzz, 1e-6 * P * L / Wzz);
  EXPECT_NEAR(les[0][7][8], 0.0, 1e-6);
  // Load case 2: bending about local y at the root.
  EXPECT_NEAR(std::fabs(les[1][0][4 + 7]), P * L / Wyy, 1e-6 * P * L / Wyy);
  EXPECT_NEAR(les[1][0][4 + 8], 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(les[1][0][4 + 4]), P / A, 1e-6 * P / A);  // Sxz

  // No plane elements: only "END" lines in the nodal files.
  for (const auto& blk : readBlocks(b + ".NSR")) EXPECT_TRUE(blk.empty());

  // A stress-only run from the files of this run gives the same stresses.
  const std::string first = readFile(b + ".LES");
  ASSERT_EQ(run(b, fixed, {{{5, 2, -P}}, {{5, 3, P}}}, "0,0,3,0,0,0,1,1"), 0) << err;
  EXPECT_EQ(readFile(b + ".LES"), first);
}

TEST_F(Derbin, BarStressIsModulusTimesStretchOverLength) {
  const double E = 200000, A = 100, L = 2000, F = 5000;
  const std::string b = base("bar");
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {L, 0, 0}};
  m.elements = {{1, {1, 2}, 1}};
  m.groups = {{E, 0.3, A, 0}};
  m.write(b);
  ASSERT_EQ(run(b, {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}}, {{{2, 1, F}}}, "0,0,0,0,1,1,1,1"), 0)
      << err;
  // ΔL from the displacement file.
  const auto rvp = readFile(b + ".RVP");
  pio::FieldReader r(rvp);
  r.readInt();
  r.readInt();
  for (int k = 0; k < 3; ++k) r.readDouble();
  const double dL = r.readDouble();
  const auto les = readBlocks(b + ".LES");
  ASSERT_EQ(les.size(), 1u);
  ASSERT_EQ(les[0].size(), 2u);
  EXPECT_NEAR(les[0][0][4], E * dL / L, 1e-9 * F / A);
  EXPECT_NEAR(les[0][0][4], F / A, 1e-6 * F / A);
  EXPECT_NEAR(les[0][1][0], F / A, 1e-6 * F / A);
  EXPECT_NEAR(les[0][0][16], F / A, 1e-6 * F / A);  // SC = |Sx|
}

TEST_F(Derbin, MixedPlateWritesStressesUnderTheRightElements) {
  // 4 x 1 plate in plane stress: element 1 of type 13 over 0 <= x <= 2,
  // element 2 a link, elements 3 and 5 triangles over 2 <= x <= 4, element
  // 4 a link again. Tension s along X on the edge x = 4: a uniform stress
  // that every element reproduces exactly.
  const double s = 10.0;
  const std::string b = base("plate");
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {4, 0, 0}, {4, 1, 0}};
  m.elements = {{13, {1, 2, 3, 4}, 1, 0.0},
                {15, {2, 5}, 1, 0.0},
                {2, {2, 5, 6}, 1, std::numbers::pi / 2},
                {15, {3, 6}, 1, 0.0},
                {2, {2, 6, 3}, 1, 0.0}};
  m.groups = {{1000, 0.25, 1, 0}};
  m.write(b);
  ASSERT_EQ(run(b, {{1, 1}, {4, 1}, {1, 2}}, {{{5, 1, s / 2}, {6, 1, s / 2}}}, "0,0,1,0,1,1,1,1"),
            0)
      << err;
  const auto nsr = readBlocks(b + ".NSR");
  ASSERT_EQ(nsr.size(), 1u);
  const int element[] = {1, 1, 1, 1, 3, 3, 3, 5, 5, 5};
  const int node[] = {1, 2, 3, 4, 2, 5, 6, 2, 6, 3};
  const int type[] = {13, 13, 13, 13, 2, 2, 2, 2, 2, 2};
  ASSERT_EQ(nsr[0].size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const Record& r = nsr[0][i];
    EXPECT_EQ(r[0], element[i]) << i;
    EXPECT_EQ(r[1], node[i]) << i;
    EXPECT_EQ(r[3], type[i]) << i;
    EXPECT_NEAR(r[4], s, 1e-6) << i;
    EXPECT_NEAR(r[5], 0.0, 1e-6) << i;
    EXPECT_NEAR(r[7], 0.0, 1e-6) << i;
  }
  // element 3 turned by its own angle (pi/2): Sx' = 0, Sy' = s
  const auto nsl = readBlocks(b + ".NSL");
  EXPECT_NEAR(nsl[0][4][4], 0.0, 1e-6);
  EXPECT_NEAR(nsl[0][4][5], s, 1e-6);
  EXPECT_NEAR(nsl[0][7][4], 0.8 * s, 1e-6);  // element 5, angle 0, local x along side 2-6
  // Averages keep the same element numbers; the links get the group's value.
  const auto nsa = readBlocks(b + ".NSA");
  ASSERT_EQ(nsa[0].size(), 4u + 2u + 3u + 2u + 3u);
  EXPECT_EQ(nsa[0][4][0], 2);
  EXPECT_NEAR(nsa[0][4][4], s, 1e-6);
  EXPECT_EQ(nsa[0][11][0], 5);
  EXPECT_NEAR(nsa[0][11][4], s, 1e-6);
}

TEST_F(Derbin, EveryMembraneTypeTakesTheGroupsStressCondition) {
  // A unit square pulled along X by a stress s (nodal forces on the edge
  // x = 1), held at x = 0 along X and at y = 0 along Y: a uniform state
  // every membrane reproduces exactly. In plane strain ex = s (1 - nu^2) / E
  // and ey = -s nu (1 + nu) / E, in plane stress s / E and -s nu / E; the
  // stresses are s and 0 in both.
  const double E = 1000, nu = 0.3, s = 10;
  struct Case {
    const char* what;
    std::vector<Element> elements;
  };
  const Case cases[] = {
      {"type 2", {{2, {1, 2, 3}, 1}, {2, {1, 3, 4}, 1}}},
      {"type 13", {{13, {1, 2, 3, 4}, 1}}},
      {"type 4", {{4, {1, 2, 3, 4}, 1}}},
      {"type 5", {{5, {1, 2, 3, 4}, 1}}},
      {"type 12", {{12, {1, 2, 3, 4}, 1}}},
  };
  for (const Case& c : cases)
    for (double condition : {0.0, 1.0}) {
      const bool strain = condition != 0;
      SCOPED_TRACE(std::string(c.what) + (strain ? ", plane strain" : ", plane stress"));
      const std::string b = base(std::string("square") + c.what + (strain ? "e" : "s"));
      ModelFiles m;
      m.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
      m.elements = c.elements;
      m.groups = {{E, nu, 1, condition}};
      m.write(b);
      ASSERT_EQ(run(b, {{1, 1}, {1, 2}, {4, 1}, {2, 2}}, {{{2, 1, s / 2}, {3, 1, s / 2}}}, "0,0,1,0,1,1,1,1"), 0)
          << err;
      const double ex = strain ? s * (1 - nu * nu) / E : s / E;
      const double ey = strain ? -s * nu * (1 + nu) / E : -s * nu / E;
      const auto rvp = readBlocks(b + ".RVP");
      ASSERT_EQ(rvp.size(), 1u);
      ASSERT_EQ(rvp[0].size(), 5u);  // the head, then nodes 1..4
      EXPECT_NEAR(rvp[0][3][0], ex, 1e-9);
      EXPECT_NEAR(rvp[0][3][1], ey, 1e-9);
      const auto nsr = readBlocks(b + ".NSR");
      ASSERT_EQ(nsr.size(), 1u);
      for (const Record& r : nsr[0]) {
        EXPECT_NEAR(r[4], s, 1e-6) << "node " << r[1];
        EXPECT_NEAR(r[5], 0, 1e-6) << "node " << r[1];
        EXPECT_NEAR(r[7], 0, 1e-6) << "node " << r[1];
      }
    }
}

TEST_F(Derbin, MembraneStressesInElementAxesDoNotDependOnWhereTheModelLies) {
  // An irregular quad about 1.2 across, pulled along X at corners 2 and 3,
  // once near the origin and once 40 m away. The stresses in the element's
  // axes are those of the same element: the axes come from the corners'
  // differences, which the far copy holds to some 1e-12 of its size (its
  // coordinates in single precision would turn them by some 1e-3).
  const std::array<double, 3> shift{40000.0, -25000.0, 0.0};
  const std::vector<std::array<double, 3>> corners = {
      {0.1, 0.3, 0}, {1.27, 0.11, 0}, {1.43, 1.35, 0}, {0.2, 1.21, 0}};
  struct Case {
    const char* what;
    std::vector<Element> elements;
  };
  const Case cases[] = {
      {"type 2", {{2, {1, 2, 3}, 1}, {2, {1, 3, 4}, 1}}},
      {"type 4", {{4, {1, 2, 3, 4}, 1}}},
      {"type 13", {{13, {1, 2, 3, 4}, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<Record>> nsl[2];
    for (int far = 0; far < 2; ++far) {
      const std::string b = base(std::string("quad") + c.what + (far ? "far" : "near"));
      ModelFiles m;
      for (const auto& p : corners)
        m.nodes.push_back({p[0] + far * shift[0], p[1] + far * shift[1], p[2] + far * shift[2]});
      m.elements = c.elements;
      m.groups = {{1000, 0.3, 1, 0}};
      m.write(b);
      ASSERT_EQ(run(b, {{1, 1}, {1, 2}, {4, 1}}, {{{2, 1, 5.0}, {3, 1, 5.0}}}, "0,0,1,0,1,1,1,1"), 0) << err;
      nsl[far] = readBlocks(b + ".NSL");
    }
    ASSERT_EQ(nsl[0].size(), 1u);
    ASSERT_EQ(nsl[1].size(), 1u);
    ASSERT_EQ(nsl[0][0].size(), nsl[1][0].size());
    double top = 0;
    for (const Record& r : nsl[0][0])
      for (std::size_t i = 4; i < r.size(); ++i) top = std::max(top, std::fabs(r[i]));
    ASSERT_GT(top, 1.0);
    for (std::size_t k = 0; k < nsl[0][0].size(); ++k) {
      const Record &a = nsl[0][0][k], &b = nsl[1][0][k];
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << "record " << k;
      for (std::size_t i = 4; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 1e-9 * top) << "record " << k << ", field " << i;
    }
  }
}

// ---- four-node elements with a repeated node ---------------------------------------

namespace {

// A square 100 x 100 of corners 1 (0, 0), 2 (100, 0), 3 (100, 100), 4 (0,
// 100) made of two triangles, 1-2-3 and 1-3-4, as type-2 elements or as
// four-node elements of `type` with a repeated node: the same triangles in
// each of the three ways the node lists can repeat a corner.
struct Layout {
  const char* what;
  std::array<int, 4> first, second;
};
constexpr Layout kLayouts[] = {
    {"corners 3 and 4 on one node", {1, 2, 3, 3}, {1, 3, 4, 4}},
    {"corners 1 and 2 on one node", {1, 1, 2, 3}, {3, 3, 4, 1}},
    {"corners 2 and 3, 4 and 1 on one node", {1, 2, 2, 3}, {1, 3, 4, 1}},
};

ModelFiles square(const std::vector<Element>& elements, double nu) {
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  m.elements = elements;
  m.groups = {{210000, nu, 10, 0}};
  return m;
}

std::vector<Element> twoof(int type, const Layout& l) {
  return {{type, {l.first.begin(), l.first.end()}, 1}, {type, {l.second.begin(), l.second.end()}, 1}};
}

}  // namespace

TEST_F(Derbin, FourNodeElementsWithARepeatedNodeAreTheTriangleTheyAre) {
  // Held along the edge x = 0, pulled down by 1000 N along the edge x = 100.
  const std::vector<std::pair<int, int>> plane = {{1, 1}, {1, 2}, {4, 1}, {4, 2}};
  const std::vector<std::vector<Load>> shear = {{{2, 2, -500}, {3, 2, -500}}};
  // The constant-strain triangles as the reference.
  const std::string ref = base("triangles");
  square({{2, {1, 2, 3}, 1}, {2, {1, 3, 4}, 1}}, 0.3).write(ref);
  ASSERT_EQ(run(ref, plane, shear, "0,0,1,0,1,1,1,1"), 0) << err;
  const auto want = readBlocks(ref + ".RVP");
  const auto wantstress = readBlocks(ref + ".NSR");
  ASSERT_EQ(wantstress[0].size(), 6u);
  const auto wantnsa = readBlocks(ref + ".NSA");
  std::map<int, Record> wantaverage;  // by node
  for (const Record& r : wantnsa[0]) wantaverage[static_cast<int>(r[1])] = r;
  ASSERT_EQ(wantaverage.size(), 4u);
  EXPECT_NEAR(want[0][2][1], -0.00171784, 1e-8);  // node 2, uy
  EXPECT_NEAR(want[0][3][1], -0.00150352, 1e-8);  // node 3

  for (int type : {4, 5, 12})
    for (const Layout& l : kLayouts) {
      SCOPED_TRACE("type " + std::to_string(type) + ", " + l.what);
      const std::string b = base("collapsed" + std::to_string(type) + "-" + std::to_string(&l - kLayouts));
      square(twoof(type, l), 0.3).write(b);
      ASSERT_EQ(run(b, plane, shear, "0,0,1,0,1,1,1,1"), 0) << err;
      const auto got = readBlocks(b + ".RVP");
      for (int n = 2; n <= 3; ++n)
        for (int d = 0; d < 2; ++d) EXPECT_NEAR(got[0][n][d], want[0][n][d], 1e-12) << "node " << n;
      // Every corner record carries its triangle's constant stresses.
      const auto nsr = readBlocks(b + ".NSR");
      ASSERT_EQ(nsr[0].size(), 8u);
      for (int r = 0; r < 8; ++r)
        for (int k : {4, 5, 7}) EXPECT_NEAR(nsr[0][r][k], wantstress[0][r < 4 ? 0 : 3][k], 1e-6) << r;
      // and counts once in the average at the node two of its corners
      // share: every node averages as on the triangles.
      const auto nsa = readBlocks(b + ".NSA");
      ASSERT_EQ(nsa[0].size(), 8u);
      for (const Record& r : nsa[0])
        for (int k : {4, 5, 7}) EXPECT_NEAR(r[k], wantaverage[static_cast<int>(r[1])][k], 1e-6) << "node " << r[1];
    }
}

TEST_F(Derbin, ShellsWithARepeatedNodeAreTrianglesOrRefused) {
  // Shells: a pull in their plane along the edge x = 100 as on the
  // triangles (nu = 0: a constant strain that turns no part of the
  // membrane, so that the rotations about the normal held along the
  // clamped edge hold nothing of it), and a bending moment m per length
  // along that edge (the clamped edge x = 0 leaves the plate its constant
  // curvature 12 m / (E t^3)); the assumed-moment plates take a constant
  // moment exactly, as their rectangle does.
  std::vector<std::pair<int, int>> clamped;
  for (int d = 1; d <= 6; ++d) clamped.insert(clamped.end(), {{1, d}, {4, d}});
  const double m = 50;
  const std::vector<std::vector<Load>> loads = {{{2, 1, 500}, {3, 1, 500}}, {{2, 5, m * 50}, {3, 5, m * 50}}};
  const std::string ref = base("shelltriangles");
  square({{2, {1, 2, 3}, 1}, {2, {1, 3, 4}, 1}}, 0.0).write(ref);
  ASSERT_EQ(run(ref, {{1, 1}, {1, 2}, {4, 1}, {4, 2}}, {loads[0]}, "0,0,1,0,1,1,1,0"), 0) << err;
  const auto inplane = readBlocks(ref + ".RVP");
  const double kappa = 12 * m / (210000.0 * 1000);
  for (int type : {9, 10})
    for (const Layout& l : kLayouts) {
      SCOPED_TRACE("type " + std::to_string(type) + ", " + l.what);
      const std::string b = base("shell" + std::to_string(type) + "-" + std::to_string(&l - kLayouts));
      ModelFiles model = square(twoof(type, l), 0.0);
      model.nloadcases = 2;
      model.write(b);
      ASSERT_EQ(run(b, clamped, loads, "0,0,3,0,1,1,1,1"), 0) << err;
      const auto got = readBlocks(b + ".RVP");
      ASSERT_EQ(got.size(), 2u);
      for (int n = 2; n <= 3; ++n) {
        EXPECT_NEAR(got[0][n][0], inplane[0][n][0], 1e-12) << "node " << n;
        EXPECT_NEAR(got[0][n][1], inplane[0][n][1], 1e-12) << "node " << n;
        // the second block has no head line
        EXPECT_NEAR(got[1][n - 1][2], -kappa * 100 * 100 / 2, 1e-9) << "node " << n;  // w
        EXPECT_NEAR(got[1][n - 1][4], kappa * 100, 1e-11) << "node " << n;            // rotation about Y
      }
      // Bending stress 6 m / t^2 along X at every corner record, none along Y.
      const auto nsr = readBlocks(b + ".NSR");
      for (const Record& r : nsr[1]) {
        EXPECT_NEAR(std::fabs(r[11]), 6 * m / 100, 1e-6) << "node " << r[1];
        EXPECT_NEAR(r[10], 0.0, 1e-6) << "node " << r[1];
      }
    }

  // Types whose bending part has no triangle, type 13 (its triangles would
  // have no area) and a node list that repeats opposite corners are refused
  // before anything is solved, naming the element.
  struct Refusal {
    int type;
    std::array<int, 4> nodes;
    const char* text;
  };
  const Refusal refusals[] = {{6, {1, 2, 3, 3}, "make triangles of type 9 or 10"},
                              {8, {1, 1, 2, 3}, "make triangles of type 9 or 10"},
                              {11, {1, 2, 2, 3}, "make triangles of type 9 or 10"},
                              {13, {1, 2, 3, 3}, "make triangles of type 2"},
                              {4, {1, 2, 1, 3}, "repeats a node so that it has no area"}};
  for (const Refusal& f : refusals) {
    SCOPED_TRACE("type " + std::to_string(f.type));
    const std::string b = base("refused" + std::to_string(f.type));
    square({{4, {1, 3, 4, 1}, 1}, {f.type, {f.nodes.begin(), f.nodes.end()}, 1}}, 0.3).write(b);
    EXPECT_NE(run(b, clamped, {loads[0]}, "0,0,3,0,1,1,1,1"), 0);
    EXPECT_NE(err.find("element 2 (type " + std::to_string(f.type)), std::string::npos) << err;
    EXPECT_NE(err.find(f.text), std::string::npos) << err;
    for (const char* ext : {".DAT", ".RVP", ".KRT", ".LES", ".NSR"}) EXPECT_FALSE(fs::exists(b + ext)) << ext;
  }
}
