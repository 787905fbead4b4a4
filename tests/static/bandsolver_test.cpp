// Band solver against a dense solver with partial pivoting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/static/bandsolver.h"

using namespace solver;
using namespace solver::statics;

namespace {

// A band matrix with rows 0..n and columns 0..cols, row-major, and its
// load vectors (case c, equation e at loads[c * (n + 1) + e]).
struct Band {
  int n = 0;
  int cols = 0;
  std::vector<double> a;
  int ncases = 0;
  std::vector<double> loads;

  Band(int n_, int cols_, int ncases_)
      : n(n_), cols(cols_), a((n_ + 1) * (cols_ + 1), 0.0), ncases(ncases_),
        loads((n_ + 1) * ncases_, 0.0) {}
  std::size_t stride() const { return cols + 1; }
  double& at(int i, int c) { return a[i * stride() + c]; }
  double& load(int c, int e) { return loads[c * (n + 1) + e]; }
  // Sets the coupling of equations i <= j and lengthens row i to cover it.
  void set(int i, int j, double v) {
    const int c = j - i + 1;
    at(i, c) = v;
    if (c > at(i, 0)) at(i, 0) = c;
  }
  BandSystem sys() { return {a.data(), stride(), n}; }
  LoadSet ls() { return {loads.data(), ncases, static_cast<std::size_t>(n) + 1}; }

  // The full symmetric matrix, 0-based.
  std::vector<double> dense() const {
    std::vector<double> d(n * n, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= cols && i + c - 1 <= n; ++c) {
        const double v = a[i * stride() + c];
        const int j = i + c - 1;
        d[(i - 1) * n + (j - 1)] = v;
        d[(j - 1) * n + (i - 1)] = v;
      }
    return d;
  }
};

// Dense Gauss elimination with partial pivoting; b holds ncases right-hand
// sides of length n (case-major) and becomes the solutions.
void denseSolve(std::vector<double> m, int n, std::vector<double>& b, int ncases) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(m[r * n + k]) > std::fabs(m[p * n + k])) p = r;
    if (p != k) {
      for (int c = 0; c < n; ++c) std::swap(m[k * n + c], m[p * n + c]);
      for (int q = 0; q < ncases; ++q) std::swap(b[q * n + k], b[q * n + p]);
    }
    for (int r = k + 1; r < n; ++r) {
      const double f = m[r * n + k] / m[k * n + k];
      if (f == 0.0) continue;
      for (int c = k; c < n; ++c) m[r * n + c] -= f * m[k * n + c];
      for (int q = 0; q < ncases; ++q) b[q * n + r] -= f * b[q * n + k];
    }
  }
  for (int q = 0; q < ncases; ++q)
    for (int k = n - 1; k >= 0; --k) {
      double s = b[q * n + k];
      for (int c = k + 1; c < n; ++c) s -= m[k * n + c] * b[q * n + c];
      b[q * n + k] = s / m[k * n + k];
    }
}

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

// A random symmetric, diagonally dominant band matrix whose rows end at
// varying columns (a profile), with some zero couplings inside the band.
Band randomBand(int n, int bw, int ncases, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Band b(n, bw + 2, ncases);
  std::vector<double> rowsum(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int reach = std::min(n - i + 1, 1 + static_cast<int>(rng() % bw));
    for (int c = 2; c <= reach; ++c) {
      if (rng() % 5 == 0) continue;
      const double v = u(rng);
      b.set(i, i + c - 1, v);
      rowsum[i] += std::fabs(v);
      rowsum[i + c - 1] += std::fabs(v);
    }
  }
  for (int i = 1; i <= n; ++i) b.set(i, i, rowsum[i] + 0.5 + std::fabs(u(rng)));
  for (int q = 0; q < ncases; ++q)
    for (int e = 1; e <= n; ++e) b.load(q, e) = u(rng) * 10.0;
  return b;
}

TEST(BandSolver, SmallSystemsMatchDenseSolver) {
  struct Case {
    const char* name;
    Band band;
  };
  std::vector<Case> cases;
  {
    // Band rows (4, 1), (4, 1), (4); load (1, 2, 3).
    Band b(3, 2, 1);
    b.set(1, 1, 4); b.set(1, 2, 1);
    b.set(2, 2, 4); b.set(2, 3, 1);
    b.set(3, 3, 4);
    b.load(0, 1) = 1; b.load(0, 2) = 2; b.load(0, 3) = 3;
    cases.push_back({"three equations", b});
  }
  {
    Band b(1, 1, 2);
    b.set(1, 1, 8);
    b.load(0, 1) = 2; b.load(1, 1) = -4;
    cases.push_back({"one equation", b});
  }
  {
    // Rows 2 and 4 have the diagonal only.
    Band b(5, 3, 1);
    b.set(1, 1, 5); b.set(1, 3, 1);
    b.set(2, 2, 3);
    b.set(3, 3, 6); b.set(3, 5, -2);
    b.set(4, 4, 2);
    b.set(5, 5, 7);
    for (int e = 1; e <= 5; ++e) b.load(0, e) = e;
    cases.push_back({"diagonal-only rows", b});
  }
  {
    // Row 1 reaches equation 4; rows 2 and 3 are short and must be
    // lengthened by the elimination before their own turn.
    Band b(6, 4, 2);
    b.set(1, 1, 10); b.set(1, 2, 1); b.set(1, 3, 2); b.set(1, 4, 3);
    b.set(2, 2, 9);
    b.set(3, 3, 8); b.set(3, 4, 1);
    b.set(4, 4, 7); b.set(4, 6, 2);
    b.set(5, 5, 6);
    b.set(6, 6, 5);
    for (int e = 1; e <= 6; ++e) {
      b.load(0, e) = e;
      b.load(1, e) = (e % 2) ? -1.0 : 3.0;
    }
    cases.push_back({"fill-in", b});
  }
  for (auto& c : cases) {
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
      EXPECT_EQ(e.errnum, kErrDivisionByZero);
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
        EXPECT_EQ(e.errnum, kErrDivisionByZero);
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
