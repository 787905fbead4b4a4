// The gap iteration on a bar pushed or pulled toward a support through a gap:
// both regimes against hand results, load cases, the pass limit and errors.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "fixture.h"
#include "solver/core/band.h"
#include "solver/static/gap.h"

using namespace gaptest;

namespace {

// Analysis type 1 (DX, DY). Node 1 fixed; bar 1-2 of stiffness
// k1 = 1000 * 10 / 1000 = 10; gap 2-3 of stiffness k2 = 200 * 50 / 100 = 100
// and clearance g; node 3 fixed (the support). One load case per entry of
// `P`, each a force along X at node 2 (toward the support when positive).
constexpr double k1 = 10, k2 = 100;

Model barAndGap(double g, std::vector<double> P) {
  Model m;
  m.anatype = 1;
  m.nodes = {{0, 0, 0}, {1000, 0, 0}, {1100, 0, 0}};
  m.elements = {{1, {1, 2}, 1}, {14, {2, 3}, 2}};
  m.groups = {barGroup(1000, 10), gapGroup(200, 50, g)};
  m.constraints = {"1,1,0", "1,2,0", "2,2,0", "3,1,0", "3,2,0"};
  for (double p : P) m.loads.push_back({"2,1," + pio::fieldDouble(p)});
  return m;
}

class GapIteration : public GapFolder {
 protected:
  // Runs the iteration; the X displacement of node 2 per load case.
  std::vector<double> solve(const Model& m, int passlimit = solver::statics::kGapPassLimit) {
    prepare(m);
    converged = solver::statics::nonlinear(rs, rep, passlimit);
    std::vector<double> u;
    for (const auto& b : readRvp(file(".RVP"), 3, 2)) u.push_back(b[2]);
    return u;
  }
  bool converged = false;
};

TEST_F(GapIteration, BarPushedTowardASupportThroughAGap) {
  struct Case {
    const char* name;
    double g, P;
    bool closed;
  };
  const Case cases[] = {
      {"P/k1 below the clearance: the gap stays open", 2, 10, false},
      {"P/k1 beyond the clearance: the gap closes", 2, 50, true},
      {"pulled apart", 2, -30, false},
      {"clearance 0 under compression acts as a bar", 0, 50, true},
      {"clearance 0 pulled apart", 0, -30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::vector<double> u = solve(barAndGap(c.g, {c.P}));
    ASSERT_EQ(u.size(), 1u);
    EXPECT_TRUE(converged);
    EXPECT_LE(rs.iter, 3);
    const double want = c.closed ? (c.P + k2 * c.g) / (k1 + k2) : c.P / k1;
    EXPECT_NEAR(u[0], want, 1e-12 * std::fabs(want));
    // The force the gap carries is what the bar does not: k2 (u - g) when
    // closed, nothing when open.
    const double gapforce = c.P - k1 * u[0];
    EXPECT_NEAR(gapforce, c.closed ? k2 * (u[0] - c.g) : 0.0, 1e-9 * std::fabs(c.P));
    // Record 1 is the bar, record 2 the gap.
    EXPECT_EQ(rs.elemstate[1], 1.0);
    EXPECT_EQ(rs.elemstate[2], c.closed ? 1.0 : 0.0);
    EXPECT_TRUE(rep.messages.empty());
    EXPECT_TRUE(rep.errors.empty());
    TearDown();
  }
}

TEST_F(GapIteration, AGapThatAloneHoldsItsNodeStaysClosedWhereverTheModelIsTurned) {
  // A post 1-2 loaded along its axis and a gap 3-2 of clearance 0 across
  // it, which alone holds node 2 across the post. The load leaves the gap
  // untouched: its approach is 0 along the axes and the round-off of the
  // displacements turned, either side. It stays closed in every placement;
  // turned, it had opened on a negative round-off and left node 2 a
  // mechanism (7 of these 18 turns refused).
  const double EA = 1000.0 * 10.0, L = 2000.0, P = 1000.0;
  for (int k = 0; k < 18; ++k) {
    const double a = k * 10.0 * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    SCOPED_TRACE("turned by " + std::to_string(10 * k) + " degrees");
    auto turned = [&](double x, double y) { return std::array<double, 3>{c * x - s * y, s * x + c * y, 0.0}; };
    Model m;
    m.anatype = 1;
    m.nodes = {turned(0, 0), turned(0, L), turned(-1000, L)};
    m.elements = {{1, {1, 2}, 1}, {14, {3, 2}, 2}};
    m.groups = {barGroup(1000, 10), gapGroup(1000, 10, 0)};
    m.constraints = {"1,1,0", "1,2,0", "3,1,0", "3,2,0"};
    const std::array<double, 3> f = turned(0, -P);
    m.loads = {{"2,1," + pio::fieldDouble(f[0]), "2,2," + pio::fieldDouble(f[1])}};
    SetUp();
    prepare(m);
    bool converged = false;
    EXPECT_NO_THROW(converged = solver::statics::nonlinear(rs, rep));
    EXPECT_TRUE(rep.errors.empty());
    EXPECT_EQ(rs.elemstate[2], 1.0);
    if (!converged) {
      ADD_FAILURE() << "the iteration did not end as a solution";
      TearDown();
      continue;
    }
    const auto blocks = readRvp(file(".RVP"), 3, 2);
    ASSERT_EQ(blocks.size(), 1u);
    // The post shortens by P L / EA; node 2 moves along it alone.
    const std::array<double, 3> want = turned(0, -P * L / EA);
    const double u = P * L / EA;
    EXPECT_NEAR(blocks[0][2], want[0], 1e-12 * u);
    EXPECT_NEAR(blocks[0][3], want[1], 1e-12 * u);
    TearDown();
  }
}

TEST_F(GapIteration, MatrixFileOfAnEarlierRunInTheBandLayout) {
  // A run without the stiffness stage takes ".MAT" as an earlier run wrote
  // it: the band layout holds no coupling for the gap's nodes, which the
  // gap stiffness needs all the same.
  const double g = 2, P = 50;
  prepare(barAndGap(g, {P}));
  std::size_t stride = 0;
  const auto band = solver::sparse::toband(rs.kmatrix, stride);
  solver::BandMatrix k;
  k.resize(rs.neq, rs.bandwidth);
  ASSERT_LE(stride, static_cast<std::size_t>(rs.bandwidth) + 1);
  for (int i = 1; i <= rs.kmatrix.n; ++i)
    for (std::size_t c = 0; c < stride; ++c) k.at(i, static_cast<int>(c)) = band[i * stride + c];
  solver::writeMatrixFile(file(".MAT").string(), k);
  rs.kmatrix = solver::sparse::SparseMatrix();

  EXPECT_TRUE(solver::statics::nonlinear(rs, rep));
  EXPECT_TRUE(rep.errors.empty());
  const auto blocks = readRvp(file(".RVP"), 3, 2);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_NEAR(blocks[0][2], (P + k2 * g) / (k1 + k2), 1e-12);
}

TEST_F(GapIteration, StiffnessMatrixCouplingNodesNoElementJoinsIsRefused) {
  // Each column of the matrix is taken into the pattern of the elements in
  // one walk down it. A coupling the elements do not make (nodes 1 and 3:
  // the bar joins 1-2, the gap 2-3) is named, though its value is 0, on
  // either side of the diagonal.
  struct Case {
    const char* name;
    int row, col;  // equations of the extra entry
    std::string named;
  };
  const Case cases[] = {
      {"above the diagonal, before the rows the elements join", 1, 5, "couples equations 1 and 5"},
      {"below the diagonal, past the column's last row", 5, 1, "couples equations 5 and 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    prepare(barAndGap(2, {50}));
    const solver::sparse::SparseMatrix& a = rs.kmatrix;
    ASSERT_EQ(a.n, 6);
    solver::sparse::SparseMatrix b;
    b.n = a.n;
    b.colptr.push_back(0);
    for (int j = 0; j < a.n; ++j) {
      const int* rows = a.rows(j);
      const int len = a.colptr[j + 1] - a.colptr[j];
      bool added = false;
      for (int q = 0; q <= len; ++q) {
        const int r = q < len ? rows[q] : a.n;
        if (!added && j == c.col - 1 && c.row - 1 < r) {
          b.rowind.push_back(c.row - 1);
          b.values.push_back(0.0);
          added = true;
        }
        if (q < len) {
          b.rowind.push_back(r);
          b.values.push_back(a.values[static_cast<std::size_t>(a.colptr[j] + q)]);
        }
      }
      b.colptr.push_back(static_cast<int>(b.rowind.size()));
    }
    rs.kmatrix = std::move(b);
    try {
      solver::statics::nonlinear(rs, rep);
      ADD_FAILURE() << "the iteration took the matrix";
    } catch (const solver::StageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(file(".RVP")));
    TearDown();
  }
}

TEST_F(GapIteration, LoadCasesFollowTheStatesOfTheFirst) {
  // The gap closes or opens by load case 1; load case 2 is solved with it.
  struct Case {
    const char* name;
    double P1, P2;
    bool closed;
  };
  const Case cases[] = {
      {"closed by case 1, case 2 pulls", 50, -30, true},
      {"open by case 1, case 2 pushes far", 10, 50, false},
  };
  const double g = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::vector<double> u = solve(barAndGap(g, {c.P1, c.P2}));
    ASSERT_EQ(u.size(), 2u);
    EXPECT_TRUE(converged);
    for (int lc = 0; lc < 2; ++lc) {
      const double P = lc == 0 ? c.P1 : c.P2;
      const double want = c.closed ? (P + k2 * g) / (k1 + k2) : P / k1;
      EXPECT_NEAR(u[lc], want, 1e-12 * std::fabs(want)) << "load case " << lc + 1;
    }
    EXPECT_EQ(rs.elemstate[2], c.closed ? 1.0 : 0.0);
    TearDown();
  }
}

TEST_F(GapIteration, PassLimitIsReportedAndFailsTheRun) {
  // The open case needs three passes: all closed, then open, then the pass
  // that confirms it. With one pass allowed after the first it stops early.
  const std::vector<double> u = solve(barAndGap(2, {10}), 1);
  EXPECT_FALSE(converged);
  EXPECT_EQ(rs.iter, 2);
  EXPECT_TRUE(solver::endedfailed(rs, solver::FailedEnd::GapPasses));
  EXPECT_EQ(rep.messages, std::vector<std::string>{"Maximum number of itteration exceeded"});
  ASSERT_FALSE(rep.steps.empty());
  EXPECT_EQ(rep.steps.back(), "Maximum number of itteration exceeded");
  // The last pass's displacements stand for the later stages.
  ASSERT_EQ(u.size(), 1u);
  EXPECT_NEAR(u[0], 1.0, 1e-12);
}

TEST_F(GapIteration, ConvergedRunIsNotMarkedFailed) {
  solve(barAndGap(2, {10}), 2);
  EXPECT_TRUE(converged);
  EXPECT_EQ(rs.iter, 2);
  EXPECT_FALSE(solver::endedfailed(rs));
  // Each of the three passes: the gap stage, then the static stage.
  const auto from = std::find(rep.banners.begin(), rep.banners.end(), "Non-Linear 1.0");
  ASSERT_NE(from, rep.banners.end());
  EXPECT_EQ(std::vector<std::string>(from, rep.banners.end()),
            (std::vector<std::string>{"Non-Linear 1.0", "Gap", "Sys 2.4", "Gap", "Sys 2.4", "Gap", "Sys 2.4"}));
}

TEST_F(GapIteration, FailedPassStopsTheRunWithoutDisplacements) {
  struct Case {
    const char* name;
    std::string removed;  // model file taken away before the iteration
    int errnum;
  };
  const Case cases[] = {
      {"no stored matrix", ".MAT", 53},
      {"no load cases", ".lcd", 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    prepare(barAndGap(2, {50}));
    writeFile(file(".RVP"), "old");
    fs::remove(file(c.removed));
    // The matrix comes from ".MAT" only when this run did not assemble it.
    if (c.removed == ".MAT") rs.kmatrix = solver::sparse::SparseMatrix();
    EXPECT_THROW(solver::statics::nonlinear(rs, rep), solver::StageError);
    ASSERT_FALSE(rep.errors.empty());
    EXPECT_EQ(rep.errors.back(), std::make_pair(c.errnum, solver::statics::gapline::kIterPasses));
    ASSERT_FALSE(rep.messages.empty());
    EXPECT_EQ(rep.messages.back(), "CALCULATION STOPPED");
    EXPECT_FALSE(fs::exists(file(".RVP")));
    TearDown();
  }
}

}  // namespace
