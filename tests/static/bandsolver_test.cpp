// Band solver against a dense solver with partial pivoting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bandsystems.h"
#include "solver/static/bandsolver.h"

using namespace solver;
using namespace solver::statics;
using namespace bandtest;

namespace {

// Solves with the band solver and the dense solver and compares, relative
// to the largest displacement of each load case.
void expectMatchesDense(Band b, int threads = 0) {
  const std::vector<double> d = b.dense();
  std::vector<double> ref(b.ncases * b.n);
  for (int q = 0; q < b.ncases; ++q)
    for (int e = 1; e <= b.n; ++e) ref[q * b.n + e - 1] = b.load(q, e);
  denseSolve(d, b.n, ref, b.ncases);

  SolveOptions opt;
  opt.threads = threads;
  solveBand(b.sys(), b.ls(), opt);
  for (int q = 0; q < b.ncases; ++q) {
    double scale = 0.0;
    for (int e = 0; e < b.n; ++e) scale = std::max(scale, std::fabs(ref[q * b.n + e]));
    for (int e = 1; e <= b.n; ++e) {
      const double want = ref[q * b.n + e - 1];
      if (scale == 0.0)
        EXPECT_EQ(b.load(q, e), 0.0) << "case " << q << " eq " << e;
      else
        EXPECT_NEAR(b.load(q, e), want, 1e-10 * scale) << "case " << q << " eq " << e;
    }
  }
}

TEST(BandSolver, SmallSystemsMatchDenseSolver) {
  const std::vector<NamedBand> cases = smallSystems();
  for (const NamedBand& c : cases) {
    SCOPED_TRACE(c.name);
    expectMatchesDense(c.band);
  }
}

TEST(BandSolver, ThreeEquationExampleValues) {
  Band b(3, 2, 1);
  b.set(1, 1, 4); b.set(1, 2, 1);
  b.set(2, 2, 4); b.set(2, 3, 1);
  b.set(3, 3, 4);
  b.load(0, 1) = 1; b.load(0, 2) = 2; b.load(0, 3) = 3;
  solveBand(b.sys(), b.ls());
  EXPECT_NEAR(b.load(0, 1), 0.178571428571, 1e-9);
  EXPECT_NEAR(b.load(0, 2), 0.285714285714, 1e-9);
  EXPECT_NEAR(b.load(0, 3), 0.678571428571, 1e-9);
  // Rows of U, unscaled: the first row is unchanged.
  EXPECT_EQ(b.at(1, 1), 4.0);
  EXPECT_EQ(b.at(1, 2), 1.0);
  EXPECT_DOUBLE_EQ(b.at(2, 1), 3.75);
}

TEST(BandSolver, RandomBandSystemsWithSeveralLoadCases) {
  struct Case {
    int n, bw, ncases;
  };
  const Case cases[] = {{40, 3, 3}, {97, 12, 4}, {150, 30, 2}, {64, 9, 1}, {33, 40, 5}};
  unsigned seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " bw=" << c.bw);
    Band b = randomBand(c.n, c.bw, c.ncases, seed++);
    expectMatchesDense(b);
  }
}

TEST(BandSolver, ZeroLoadCaseStaysExactlyZero) {
  Band b = randomBand(60, 10, 3, 11);
  for (int e = 1; e <= b.n; ++e) b.load(1, e) = 0.0;
  solveBand(b.sys(), b.ls());
  for (int e = 1; e <= b.n; ++e) {
    EXPECT_EQ(b.load(1, e), 0.0);
    EXPECT_FALSE(std::signbit(b.load(1, e)));
  }
  EXPECT_NE(b.load(0, 1), 0.0);
}

TEST(BandSolver, ResultsDoNotDependOnThreadCount) {
  const Band original = randomBand(400, 70, 3, 21);
  Band one = original;
  SolveOptions opt;
  opt.threads = 1;
  solveBand(one.sys(), one.ls(), opt);
  for (int threads : {2, 3, 4, 7}) {
    SCOPED_TRACE(threads);
    Band b = original;
    opt.threads = threads;
    solveBand(b.sys(), b.ls(), opt);
    EXPECT_EQ(0, std::memcmp(one.loads.data(), b.loads.data(), b.loads.size() * sizeof(double)));
    EXPECT_EQ(0, std::memcmp(one.a.data(), b.a.data(), b.a.size() * sizeof(double)));
  }
  expectMatchesDense(original, 4);
}

TEST(BandSolver, FactorThenSolveEqualsOnePass) {
  Band a = randomBand(120, 17, 2, 5);
  Band b = a;
  solveBand(a.sys(), a.ls());
  factorBand(b.sys());
  EXPECT_EQ(a.a, b.a);
  solveFactored(b.sys(), b.ls());
  for (int q = 0; q < 2; ++q)
    for (int e = 1; e <= a.n; ++e) EXPECT_EQ(a.load(q, e), b.load(q, e));
}

TEST(BandSolver, ZeroOrNonFinitePivotNamesNodeAndFreedom) {
  struct Case {
    const char* name;
    int anatype, ndof;
    double diag2;  // < 0: the last diagonal is zero instead
    const char* expected;
  };
  const Case cases[] = {
      {"mechanism", 0, 3, 1.0, "MECHANISM AT NODE 1, DY"},
      {"infinite", 0, 3, INFINITY, "MECHANISM AT NODE 1, DY"},
      {"type 2, third freedom", 2, 3, -1, "MECHANISM AT NODE 2, RZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Band b(6, 2, 1);
    for (int i = 1; i <= 6; ++i) b.set(i, i, 2.0);
    b.load(0, 1) = 1.0;
    if (c.diag2 >= 0) {
      // Equations 1 and 2 coupled so that equation 2's pivot becomes zero
      // (or stays infinite).
      b.set(1, 2, 1.0);
      b.at(2, 1) = std::isinf(c.diag2) ? INFINITY : 0.5;
    } else {
      b.at(6, 1) = 0.0;  // last equation: freedom 3 of node 2
    }
    try {
      SolveOptions opt;
      opt.anatype = c.anatype;
      opt.ndof = c.ndof;
      solveBand(b.sys(), b.ls(), opt);
      ADD_FAILURE() << "no error";
    } catch (const StageError& e) {
      EXPECT_STREQ(e.what(), c.expected);
      EXPECT_EQ(e.errnum, err::kDivisionByZero);
    }
  }
}

TEST(BandSolver, PivotLostToRoundOffIsAMechanism) {
  // Equations 1 and 2 joined by a spring of 49 and held by nothing else:
  // the second pivot comes out as 49 - 49 * (49 / 49) = 7e-15, not 0, and
  // solving with it would give displacements of 1e14. A spring to ground
  // of 1e-9 of it is a weak support, not a mechanism: it is solved.
  struct Case {
    const char* name;
    double ground;  // spring of equation 2 to ground
    bool mechanism;
  };
  const Case cases[] = {{"free pair", 0.0, true}, {"weakly held pair", 49e-9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Band b(6, 2, 1);
    for (int i = 1; i <= 6; ++i) b.set(i, i, 2.0);
    b.set(1, 1, 49.0);
    b.set(1, 2, -49.0);
    b.set(2, 2, 49.0 + c.ground);
    b.load(0, 1) = 1.0;
    SolveOptions opt;
    opt.anatype = 0;
    opt.ndof = 3;
    if (c.mechanism) {
      try {
        solveBand(b.sys(), b.ls(), opt);
        ADD_FAILURE() << "no error";
      } catch (const StageError& e) {
        EXPECT_STREQ(e.what(), "MECHANISM AT NODE 1, DY");
        EXPECT_EQ(e.errnum, err::kDivisionByZero);
      }
    } else {
      solveBand(b.sys(), b.ls(), opt);
      EXPECT_NEAR(b.load(0, 2), 1.0 / c.ground, 1e-6 / c.ground);
    }
  }
}

TEST(BandSolver, ZeroPivotFoundWhileThreadsWork) {
  // Equation 250 of a large band has no stiffness and no coupling: its
  // pivot is formed by whichever thread owns its block.
  Band b = randomBand(400, 70, 2, 3);
  const int z = 250;
  for (int i = std::max(1, z - 80); i < z; ++i)
    if (z - i + 1 <= b.cols) b.at(i, z - i + 1) = 0.0;
  for (int c = 1; c <= b.cols; ++c) b.at(z, c) = 0.0;
  b.at(z, 0) = 1;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Band t = b;
    SolveOptions opt;
    opt.threads = threads;
    opt.ndof = 6;
    opt.anatype = 3;
    try {
      solveBand(t.sys(), t.ls(), opt);
      ADD_FAILURE() << "no error";
    } catch (const StageError& e) {
      EXPECT_STREQ(e.what(), "MECHANISM AT NODE 42, RX");
    }
  }
}

TEST(BandSolver, RowLengthOutsideTheMatrixIsRejected) {
  const double bad[] = {-1.0, 2.5, 4.0 /* past the columns */, 3.0 /* past the last equation */};
  for (double len : bad) {
    Band b(3, 3, 1);
    for (int i = 1; i <= 3; ++i) b.set(i, i, 1.0);
    b.at(2, 0) = len;
    EXPECT_THROW(solveBand(b.sys(), b.ls()), StageError) << len;
  }
}

}  // namespace
