// The check of a static solution: refinement with the factor in hand
// brings a solution that misses its equations back to them, by either
// method; the balance of the nodal forces holds moments against forces
// over the model's size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/core/sparsematrix.h"
#include "solver/static/equilibrium.h"
#include "solver/static/sparsesolver.h"

using namespace solver;

namespace {

// Three nodes along X joined by springs of 2000 (X) and 500 (Y) per length
// unit, in the plane (two freedoms per node), node 1 held by the penalty,
// the load (100, -50) at node 3.
struct Chain {
  RunState rs;
  sparse::SparseMatrix k;
  std::vector<char> held;
  std::vector<double> original;
  Table2<double> loads;

  Chain() {
    rs.anatype = 1;
    rs.ndof = 2;
    rs.nnodes = 3;
    rs.neq = 8;
    rs.nloadcases = 1;
    rs.xyz.dim(3, 3);
    for (int n = 1; n <= 3; ++n) rs.xyz(n, 1) = 1000.0 * (n - 1);
    sparse::Connectivity c;
    c.add({1, 2});
    c.add({2, 3});
    k = sparse::pattern(3, 2, c);
    for (int a = 1; a <= 2; ++a)
      for (int d = 1; d <= 2; ++d) {
        const double s = d == 1 ? 2000.0 : 500.0;
        const int i = (a - 1) * 2 + d, j = a * 2 + d;
        sparse::addentry(k, i, i, s);
        sparse::addentry(k, j, j, s);
        sparse::addentry(k, i, j, -s);
      }
    held.assign(7, 0);
    original.assign(7, 0.0);
    for (int e = 1; e <= 2; ++e) {
      held[e] = 1;
      original[e] = k.diag(e);
      k.diag(e) = 1e30;
    }
    loads.dim(1, 8);
    loads(1, 5) = 100;
    loads(1, 6) = -50;
  }
};

TEST(SolutionCheck, RefinementBringsAPerturbedSolutionBackToItsEquations) {
  for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse}) {
    SCOPED_TRACE(method == sparse::Method::Band ? "band" : "sparse");
    Chain c;
    sparse::Factorization f;
    f.analyse(c.k, c.held, method);
    statics::SolveOptions opt;
    opt.ndof = 2;
    opt.anatype = 1;
    f.factor(opt);
    c.rs.loadvec = c.loads;
    f.solve({c.rs.loadvec.row(1), 1, 9}, opt);
    // A solution off by a part in a million, as a poor factor leaves it.
    for (int e = 3; e <= 6; ++e) c.rs.loadvec(1, e) *= 1.0 + 1e-6 * e;
    const statics::SolutionCheck check =
        statics::checksolution(c.rs, c.k, c.held, c.original, f, c.loads, c.loads, opt);
    EXPECT_GE(check.refinements, 1);
    EXPECT_LT(check.residual[0], statics::kRefineAbove);
    EXPECT_LT(check.imbalance[0], 1e-12);
    const double want[] = {0, 0, 0.05, -0.1, 0.1, -0.2};  // F / k per spring
    for (int e = 1; e <= 6; ++e) EXPECT_NEAR(c.rs.loadvec(1, e), want[e - 1], 1e-14) << "freedom " << e;
    EXPECT_TRUE(statics::checkwarning(check).empty());
    EXPECT_TRUE(statics::checkrefusal(check, "").empty());
  }
}

TEST(SolutionCheck, ImbalanceWeighsMomentsOverTheModelsSize) {
  // Two nodes 1000 apart in the plane frame (X, Y, RZ).
  struct Case {
    const char* name;
    std::vector<double> forces;   // nodal forces K u, freedoms 1..6
    std::vector<double> applied;  // applied loads
    double want;
  };
  const Case cases[] = {
      {"balanced", {100, 0, 0, -100, 0, 0}, {0, 0, 0, -100, 0, 0}, 0},
      {"ten off", {100, 0, 0, -90, 0, 0}, {0, 0, 0, -100, 0, 0}, 10.0 / 290},
      // A moment alone: forces of round-off against the moment over the size.
      {"moments alone", {2e-13, 0, -1e5, -1e-13, 0, 1e5}, {0, 0, 0, 0, 0, 1e5}, 1e-13 / (3e-13 + 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState rs;
    rs.anatype = 2;
    rs.ndof = 3;
    rs.nnodes = 2;
    rs.nloadcases = 1;
    rs.xyz.dim(2, 3);
    rs.xyz(2, 1) = 1000;
    Table2<double> f, a;
    f.dim(1, 9);
    a.dim(1, 9);
    for (int e = 1; e <= 6; ++e) {
      f(1, e) = c.forces[e - 1];
      a(1, e) = c.applied[e - 1];
    }
    EXPECT_NEAR(statics::imbalances(rs, f, a)[0], c.want, 1e-6 * c.want + 1e-30);
  }
}

TEST(SolutionCheck, VerdictFromResidualAndImbalance) {
  struct Case {
    const char* name;
    std::vector<double> residual, imbalance;
    const char* warning;  // text in the warning, "" none
    const char* refusal;  // text in the refusal, "" none
  };
  const Case cases[] = {
      {"round-off", {1e-15, 2e-16}, {1e-16, 0}, "", ""},
      {"one case barely", {1e-15, 2e-5}, {1e-16, 0}, "LOAD CASE 2: RELATIVE RESIDUAL 2.0E-05", ""},
      {"reactions off", {1e-15, 1e-15}, {3e-4, 0}, "LOAD CASE 1: RELATIVE RESIDUAL 1.0E-15, REACTIONS OFF THE LOADS BY 3.0E-04", ""},
      // A matrix that holds a node to the ground without a spring element.
      {"reactions far off, equations met", {1e-15, 1e-15}, {0, 0.5}, "LOAD CASE 2", ""},
      {"one case not at all", {5e-2, 2e-5}, {1e-16, 0}, "LOAD CASE 2",
       "LOAD CASE 1 LEAVES A RELATIVE RESIDUAL OF 5.0E-02 AND REACTIONS OFF THE LOADS BY 1.0E-16; RATIO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    statics::SolutionCheck check;
    check.residual = c.residual;
    check.imbalance = c.imbalance;
    const std::string w = statics::checkwarning(check), r = statics::checkrefusal(check, "RATIO");
    if (*c.warning)
      EXPECT_NE(w.find(c.warning), std::string::npos) << w;
    else
      EXPECT_EQ(w, "");
    if (*c.refusal)
      EXPECT_NE(r.find(c.refusal), std::string::npos) << r;
    else
      EXPECT_EQ(r, "");
  }
}

}  // namespace
