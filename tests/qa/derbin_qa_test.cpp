// derbin checked as an engineer checks a solver: small models with answers
// known in closed form, and the mistakes users make, which must end in a
// message and a failed run, never in results.
#include <cmath>
#include <functional>

#include "qafixture.h"

using namespace qatest;

namespace {

// A unit square of one four-node membrane (analysis type 1), pulled along X
// by 10 at nodes 2 and 3, held at node 1 (DX, DY) and node 4 (DX).
Model pulledSquare() {
  Model m;
  m.node(0, 0, 0);
  m.node(1, 0, 0);
  m.node(1, 1, 0);
  m.node(0, 1, 0);
  m.elements = {{4, {1, 2, 3, 4}, 1}};
  Group g;
  g.props = {1000, 0.3, 0, 1};
  m.groups = {g};
  m.fix(1, {1, 2});
  m.fix(4, {1});
  m.cases = {{{{2, 1, 10}, {3, 1, 10}}, {}}};
  return m;
}

TEST_F(DerbinRun, ModelMistakesStopTheRunWithAMessage) {
  struct Case {
    const char* name;
    std::function<void(Model&)> change;
    const char* message;  // part of the error output
  };
  const Case cases[] = {
      {"no supports", [](Model& m) { m.constraints.clear(); }, "MECHANISM AT NODE"},
      {"zero thickness", [](Model& m) { m.groups[0].props[3] = 0; },
       "group 1: thickness 0 is not positive (element record 1)"},
      {"zero modulus", [](Model& m) { m.groups[0].props[0] = 0; },
       "group 1: Young's modulus 0 is not positive (element record 1)"},
      {"loaded node without element",
       [](Model& m) {
         m.node(5, 5, 0);
         m.cases[0].loads.push_back({5, 2, 3});
       },
       "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE 5, DY (LOAD CASE 1)"},
      {"undefined group", [](Model& m) { m.elements[0].group = 2; }, "Error No. 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = pulledSquare();
    c.change(m);
    const std::string b = base(std::string(c.name).substr(0, 4) + std::to_string(&c - cases));
    EXPECT_NE(run(m, b, "0,0,1,0,1,1,1,1"), 0);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(b + ".RVP"));
    EXPECT_FALSE(fs::exists(b + ".KRT"));
  }
}

TEST_F(DerbinRun, UnloadedNodeWithoutElementIsHeldAtZero) {
  // A construction node left in the model is no mistake.
  Model m = pulledSquare();
  m.node(5, 5, 0);
  const std::string b = base("spare");
  ASSERT_EQ(run(m, b, "0,0,1,0,1,1,1,1"), 0) << err;
  const auto u = readRvp(b);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_NEAR(u[0][1][0], 20.0 / 1000, 1e-12);  // stress 20 over length 1
  EXPECT_EQ(u[0][4][0], 0.0);
  EXPECT_EQ(u[0][4][1], 0.0);
}

// Fixed-base portal of height h and span L, columns of inertia Ic, beam Ib,
// lateral force H at the top of the first column. Slope-deflection with
// k = (Ib / L) / (Ic / h) and members that do not stretch:
//   sway = H h^3 (2 + 3k) / (12 E Ic (1 + 6k)),
//   base moment H h (1 + 3k) / (2 (1 + 6k)), top of column H h 3k / (2 (1 + 6k)).
// Drawn in the X-Y plane as a plane frame (type 2) and in the X-Z plane as a
// space frame (type 3). A second load case puts a distributed load on the
// beam, the third both: the results add up.
TEST_F(DerbinRun, PortalFrameUnderLateralLoadMatchesSlopeDeflection) {
  const double E = 210000, h = 4000, L = 6000, Ic = 2e7, Ib = 6e7, Wc = 2e5, H = 10000, q = 3;
  const double k = (Ib / L) / (Ic / h);
  const double sway = H * h * h * h * (2 + 3 * k) / (12 * E * Ic * (1 + 6 * k));
  const double mbase = H * h * (1 + 3 * k) / (2 * (1 + 6 * k));
  const double mtop = H * h * 3 * k / (2 * (1 + 6 * k));
  struct Case {
    const char* name;
    int anatype;
    bool xz;  // drawn in the X-Z plane
  };
  for (const Case& c : {Case{"plane frame", 2, false}, Case{"space frame in X-Z", 3, true}}) {
    SCOPED_TRACE(c.name);
    Model m;
    auto at = [&](double x, double y) { return c.xz ? m.node(x, 0, y) : m.node(x, y, 0); };
    at(0, 0);
    at(0, h);
    at(L, h);
    at(L, 0);
    Group col, beam;
    // Areas large enough that the members do not stretch (to 1e-8).
    col.props = {E, 0.3, 0, 1e9, 0, 0, 1e9, 0, Ic, Wc, Ic, Wc};
    beam.props = {E, 0.3, 0, 1e9, 0, 0, 1e9, 0, Ib, 4e5, Ib, 4e5};
    m.groups = {col, beam};
    m.elements = {{7, {1, 2}, 1}, {7, {2, 3}, 2}, {7, {4, 3}, 1}};
    m.fix(1, {1, 2, 3, 4, 5, 6});
    m.fix(4, {1, 2, 3, 4, 5, 6});
    if (c.anatype == 3)
      for (int n : {2, 3}) m.fix(n, {2, 4, 6});  // out of the frame's plane
    const NodalLoad lateral{2, 1, H};
    // Direction 3 on the beam: local z, the plane's upward direction in
    // X-Z; direction 2 (local y) is upward in X-Y.
    const ElementLoad down{2, c.xz ? 3 : 2, -q};
    m.cases = {{{lateral}, {}}, {{}, {down}}, {{lateral}, {down}}};
    const std::string b = base(c.xz ? "xz" : "xy");
    ASSERT_EQ(run(m, b, "0,0," + std::to_string(c.anatype) + ",0,1,1,1,1"), 0) << err;

    const auto u = readRvp(b);
    ASSERT_EQ(u.size(), 3u);
    EXPECT_NEAR(u[0][1][0], sway, 1e-6 * sway);
    EXPECT_NEAR(u[0][2][0], sway, 1e-6 * sway);
    const auto les = readLes(b);
    ASSERT_EQ(les.size(), 3u);
    const int bend = c.xz ? 7 : 8;  // Sby (about local y) or Sbz
    EXPECT_NEAR(std::fabs(les[0][0][0][bend]), mbase / Wc, 1e-6 * mbase / Wc);
    EXPECT_NEAR(std::fabs(les[0][0][1][bend]), mtop / Wc, 1e-6 * mtop / Wc);

    // Reactions balance the loads: H and the beam's q L.
    const auto krt = readKrt(b);
    ASSERT_EQ(krt.size(), 3u);
    const int up = c.xz ? 2 : 1;
    EXPECT_NEAR(krt[0].at(0)[0], -H, 1e-8 * H);
    EXPECT_NEAR(krt[1].at(0)[up], q * L, 1e-8 * q * L);
    EXPECT_NEAR(krt[0].at(1)[0] + krt[0].at(4)[0], -H, 1e-8 * H);

    // Superposition: case 3 is case 1 plus case 2.
    for (std::size_t n = 0; n < u[2].size(); ++n)
      for (std::size_t d = 0; d < u[2][n].size(); ++d)
        EXPECT_NEAR(u[2][n][d], u[0][n][d] + u[1][n][d], 1e-9 * sway);
    for (int node : {0, 1, 4})
      for (std::size_t d = 0; d < krt[2].at(node).size(); ++d)
        EXPECT_NEAR(krt[2].at(node)[d], krt[0].at(node)[d] + krt[1].at(node)[d],
                    1e-8 * (H * h + q * L * L));
  }
}

// A beam clamped at both ends whose right support settles by s (load case
// 1 only): v(x) = s (3 (x/L)^2 - 2 (x/L)^3), end moments 6 E I s / L^2 and
// shears 12 E I s / L^3. Load case 2, a load at mid-span, sees the support
// where it was: deflection P L^3 / 192 E I, end moments P L / 8.
TEST_F(DerbinRun, ClampedBeamWithSettledSupport) {
  const double E = 210000, L = 6000, I = 8e7, W = 5e5, s = -12, P = 20000;
  for (int anatype : {2, 3}) {
    SCOPED_TRACE(anatype);
    Model m;
    for (int i = 0; i <= 4; ++i) m.node(i * L / 4, 0, 0);
    Group g;
    g.props = {E, 0.3, 0, 5000, 0, 0, 1e8, 0, I, W, I, W};
    m.groups = {g};
    for (int i = 1; i <= 4; ++i) m.elements.push_back({7, {i, i + 1}, 1});
    m.fix(1, {1, 2, 3, 4, 5, 6});
    m.fix(5, {1, 3, 4, 5, 6});
    m.constraints.push_back({5, 2, s});
    if (anatype == 3)
      for (int n : {2, 3, 4}) m.fix(n, {3, 4, 5});
    m.cases = {{}, {{{3, 2, -P}}, {}}};
    const std::string b = base("beam" + std::to_string(anatype));
    ASSERT_EQ(run(m, b, "0,0," + std::to_string(anatype) + ",0,1,1,1,1"), 0) << err;

    const auto u = readRvp(b);
    ASSERT_EQ(u.size(), 2u);
    for (int i = 0; i <= 4; ++i) {
      const double x = i / 4.0;
      EXPECT_NEAR(u[0][i][1], s * (3 * x * x - 2 * x * x * x), 1e-9 * std::fabs(s)) << i;
    }
    EXPECT_NEAR(u[1][2][1], -P * L * L * L / (192 * E * I), 1e-9 * P * L * L * L / (192 * E * I));
    EXPECT_NEAR(u[1][4][1], 0.0, 1e-20);

    const auto krt = readKrt(b);
    const int mz = anatype == 2 ? 2 : 5;
    EXPECT_NEAR(krt[0].at(1)[1], 12 * E * I * -s / (L * L * L), 1e-6);
    EXPECT_NEAR(krt[0].at(5)[1], -12 * E * I * -s / (L * L * L), 1e-6);
    EXPECT_NEAR(krt[0].at(1)[mz], 6 * E * I * -s / (L * L), 1e-3);
    EXPECT_NEAR(krt[1].at(1)[1], P / 2, 1e-6);
    EXPECT_NEAR(krt[1].at(1)[mz], P * L / 8, 1e-3);
    const auto les = readLes(b);
    EXPECT_NEAR(std::fabs(les[0][0][0][8]), 6 * E * I * -s / (L * L) / W, 1e-9);
  }
}

}  // namespace
