// The sparse matrix and its factorisation against the band solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bandsystems.h"
#include "solver/static/bandsolver.h"
#include "solver/static/equilibrium.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/threads.h"
#include "solver/core/band.h"
#include "solver/core/bigalloc.h"
#include "support/folders.h"

using namespace solver;
using namespace solver::sparse;
using namespace bandtest;
namespace fs = std::filesystem;

namespace {

// Largest difference of two sets of load vectors, relative to the largest
// value of each load case.
double relativedifference(const Band& a, const Band& b) {
  double worst = 0.0;
  for (int q = 0; q < a.ncases; ++q) {
    double scale = 0.0, diff = 0.0;
    for (int e = 1; e <= a.n; ++e) {
      scale = std::max(scale, std::fabs(a.loads[q * (a.n + 1) + e]));
      diff = std::max(diff, std::fabs(a.loads[q * (a.n + 1) + e] - b.loads[q * (a.n + 1) + e]));
    }
    worst = std::max(worst, scale > 0 ? diff / scale : diff);
  }
  return worst;
}

// Solves `b` by `method` from its sparse form, in place; `vectors` as the
// factorisation is told to expect.
void solvesparse(Band& b, Method method, const statics::SolveOptions& opt = {},
                 const std::vector<char>& held = {}, double vectors = 1.0) {
  const SparseMatrix a = fromband(b.a.data(), b.stride(), b.n);
  Factorization f;
  f.analyse(a, held, method, vectors);
  f.factor(opt);
  f.solve(b.ls(), opt);
}

TEST(SparseSolver, AgreesWithTheBandSolverOnItsSystems) {
  std::vector<NamedBand> cases = smallSystems();
  cases.push_back({"random profile 40 x 3", randomBand(40, 3, 3, 7)});
  cases.push_back({"random profile 150 x 30", randomBand(150, 30, 2, 9)});
  cases.push_back({"random profile 33 x 40", randomBand(33, 40, 5, 11)});
  for (const NamedBand& c : cases) {
    SCOPED_TRACE(c.name);
    Band band = c.band, sparse = c.band, automatic = c.band;
    statics::solveBand(band.sys(), band.ls());
    solvesparse(sparse, Method::Sparse);
    solvesparse(automatic, Method::Automatic);
    EXPECT_LE(relativedifference(band, sparse), 1e-12);
    // Small systems go to the band solver, which gives today's numbers.
    EXPECT_EQ(automatic.loads, band.loads);
  }
}

TEST(SparseSolver, PenaltiesAndIndefiniteMatricesAsTheBandSolverTakesThem) {
  // A chain of five springs with equation 1 held by a penalty diagonal and
  // a prescribed value in load case 1; then the same chain with a negative
  // spring to ground, which the band solver's elimination takes as it
  // comes.
  for (double ground : {0.0, -0.8}) {
    SCOPED_TRACE(ground);
    Band b(5, 2, 2);
    for (int i = 1; i <= 5; ++i) b.set(i, i, i < 5 ? 2.0 : 1.0);
    for (int i = 1; i < 5; ++i) b.set(i, i + 1, -1.0);
    b.set(3, 3, 2.0 + ground);
    b.set(1, 1, 1e30);
    b.load(0, 1) = 0.01 * 1e30;
    b.load(0, 5) = 1.0;
    b.load(1, 4) = -2.0;
    Band band = b, sparse = b;
    statics::solveBand(band.sys(), band.ls());
    solvesparse(sparse, Method::Sparse);
    EXPECT_LE(relativedifference(band, sparse), 1e-12);
    // The held freedom taken out in closed form, for one solution and for
    // the many of the modes (whose couplings with held freedoms are listed
    // once): it moves by its coupling as in the band solution.
    for (double vectors : {1.0, 600.0}) {
      SCOPED_TRACE(vectors);
      Band held = b;
      solvesparse(held, Method::Sparse, {}, {0, 1, 0, 0, 0, 0}, vectors);
      EXPECT_LE(relativedifference(band, held), 1e-12);
      EXPECT_NEAR(held.load(0, 1), 0.01, 1e-15);
      EXPECT_NE(held.load(1, 1), 0.0);
      EXPECT_NEAR(held.load(1, 1), band.load(1, 1), 1e-40);
    }
  }
}

TEST(SparseSolver, MechanismNamesTheNodeAndFreedomThatMove) {
  // Equations 1 and 2 (node 1, DX and DY) joined by a spring of 49 and
  // held by nothing else: a mechanism, named by its last freedom as the
  // band solver names it. A spring to ground of 1e-9 of it is a weak
  // support, not a mechanism. Equation 9 (node 3, DZ) joined to nothing
  // and given no penalty is a zero pivot.
  struct Case {
    const char* name;
    double ground;
    bool loose9;
    const char* expected;  // nullptr: solved
  };
  const Case cases[] = {{"free pair", 0.0, false, "MECHANISM AT NODE 1, DY"},
                        {"weakly held pair", 49e-9, false, nullptr},
                        {"zero diagonal", 49e-9, true, "MECHANISM AT NODE 3, DZ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Band b(9, 2, 1);
    for (int i = 1; i <= 9; ++i) b.set(i, i, 2.0);
    b.set(1, 1, 49.0);
    b.set(1, 2, -49.0);
    b.set(2, 2, 49.0 + c.ground);
    if (c.loose9) b.at(9, 1) = 0.0;
    b.load(0, 1) = 1.0;
    statics::SolveOptions opt;
    opt.anatype = 0;
    opt.ndof = 3;
    if (c.expected) {
      try {
        solvesparse(b, Method::Sparse, opt);
        ADD_FAILURE() << "no error";
      } catch (const StageError& e) {
        EXPECT_STREQ(e.what(), c.expected);
        EXPECT_EQ(e.errnum, err::kDivisionByZero);
      }
    } else {
      solvesparse(b, Method::Sparse, opt);
      EXPECT_NEAR(b.load(0, 2), 1.0 / c.ground, 1e-6 / c.ground);
    }
  }
}

// A square grid of nside x nside nodes joined by four-node cells, with
// `ndof` freedoms per node.
Connectivity grid(int nside) {
  Connectivity c;
  for (int j = 0; j + 1 < nside; ++j)
    for (int i = 0; i + 1 < nside; ++i) {
      const int n1 = j * nside + i + 1;
      c.add({n1, n1 + 1, n1 + nside + 1, n1 + nside});
    }
  return c;
}

// The pattern of `c` with diagonally dominant values: every coupling -1,
// the diagonals 200.
SparseMatrix dominant(int nnodes, int ndof, const Connectivity& c) {
  SparseMatrix a = pattern(nnodes, ndof, c);
  for (int j = 0; j < a.n; ++j)
    for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
      if (a.rowind[p] != j) a.values[p] = -1.0;
  for (int e = 1; e <= a.n; ++e) a.diag(e) = 200.0;
  return a;
}

// Every coupling of `a` a value of its own (so that one put in another's
// place shows).
void ownvalues(SparseMatrix& a) {
  for (std::size_t p = 0; p < a.values.size(); ++p)
    if (a.values[p] < 0.0) a.values[p] = -1.0 - 1e-6 * static_cast<double>(p);
}

// Equations first, first + every, ... of `a` held by a penalty on their
// diagonals: the held flags (empty for every == 0).
std::vector<char> holdevery(SparseMatrix& a, int first, int every) {
  std::vector<char> held;
  if (every <= 0) return held;
  held.assign(static_cast<std::size_t>(a.n) + 1, 0);
  for (int e = first; e <= a.n; e += every) {
    held[e] = 1;
    a.diag(e) = 1e30;
  }
  return held;
}

TEST(Factorization, NegativePivotsCountTheEigenvaluesBelowTheShift) {
  // A square grid of 40 x 40 nodes of one freedom with the five-point
  // couplings (4 on the diagonal, -1 to the four neighbours; the diagonal
  // neighbours of the cell pattern stay 0), held at the edge: eigenvalues
  // 4 - 2 cos(i pi / 41) - 2 cos(j pi / 41), some of them twice. K - sigma I
  // has as many negative pivots as eigenvalues below sigma, also in the
  // sparse method's own order of elimination, on supernodes wider than a
  // panel of its factorisation. A node in no element, held by a penalty,
  // counts as no eigenvalue. A count takes the place of K's factor: a
  // solve refuses to use it, and the next factor gives K's back.
  const int side = 40, held = side * side + 1;
  const SparseMatrix k = [&] {
    SparseMatrix a = pattern(held, 1, grid(side));
    for (int e = 1; e < held; ++e) {
      const int i = (e - 1) % side, j = (e - 1) / side;
      if (i + 1 < side) a.values[a.find(e, e + 1)] = -1.0;
      if (j + 1 < side) a.values[a.find(e, e + side)] = -1.0;
    }
    return a;
  }();
  std::vector<double> lambda;
  for (int i = 1; i <= side; ++i)
    for (int j = 1; j <= side; ++j)
      lambda.push_back(4 - 2 * std::cos(i * std::numbers::pi / (side + 1)) - 2 * std::cos(j * std::numbers::pi / (side + 1)));
  std::sort(lambda.begin(), lambda.end());
  auto shifted = [&](SparseMatrix& a, double sigma) {
    for (int e = 1; e < held; ++e) a.diag(e) = 4.0 - sigma;
    a.diag(held) = 1e30;
  };
  std::vector<char> heldmask(static_cast<std::size_t>(held) + 1, 0);
  heldmask[held] = 1;
  for (Method method : {Method::Band, Method::Sparse}) {
    SCOPED_TRACE(method == Method::Band ? "band" : "sparse");
    SparseMatrix a = k;
    shifted(a, 0.0);
    Factorization f;
    f.analyse(a, heldmask, method);
    f.factor({});
    std::vector<double> want(static_cast<std::size_t>(a.n) + 1, 1.0);
    f.solve({want.data(), 1, want.size()}, {});
    // Shifts between eigenvalues (at least 1e-3 from the nearest), from
    // below the first to above the last, none a simple fraction: 2, for
    // one, is an eigenvalue of every three nodes in a row, and elimination
    // without pivoting meets a zero pivot wherever a leading block of its
    // order is singular.
    for (double sigma : {0.0137, 0.57, 1.0731, 2.0313, 3.3107, 4.1329, 5.5347, 7.0711, 7.9311}) {
      SCOPED_TRACE(sigma);
      shifted(a, sigma);
      const long below = std::lower_bound(lambda.begin(), lambda.end(), sigma) - lambda.begin();
      EXPECT_EQ(f.negativepivots({}), below);
    }
    shifted(a, 0.0);
    std::vector<double> x(static_cast<std::size_t>(a.n) + 1, 1.0);
    EXPECT_FALSE(f.factored());
    EXPECT_THROW(f.solve({x.data(), 1, x.size()}, {}), StageError);
    f.factor({});
    f.solve({x.data(), 1, x.size()}, {});
    EXPECT_EQ(x, want);
  }
}

TEST(Factorization, ZeroPivotsOfTheOrderOfEliminationAreCountedAgainWithPivoting) {
  // A chain of n equal masses m on n + 1 springs k, its ends held: the
  // eigenvalues are 2 k / m (1 - cos(j pi / (n + 1))), j = 1..n. At the
  // shift 2 k / m every diagonal of K - sigma M is 0, so that elimination
  // without pivoting meets a zero pivot first in any order. For n even the
  // shift is no eigenvalue: the count is n / 2, by pivoting. For n odd it
  // is one (the matrix is singular): refused as at an eigenvalue by the
  // sparse method, which sets the held freedoms apart exactly (the band
  // eliminates the penalty, which leaves a pivot of -k^2 / P, not 0). The
  // support is a freedom held by a penalty, coupled to the first mass.
  const double k = 3.0e4, m = 2.5e-3, sigma = 2 * k / m;
  for (int n : {6, 7, 40, 41}) {
    Connectivity chain;
    for (int e = 1; e <= n; ++e) chain.add({e, e + 1});
    SparseMatrix a = pattern(n + 1, 1, chain);
    a.diag(1) = 1e30;
    a.values[a.find(1, 2)] = -k;
    for (int e = 2; e <= n + 1; ++e) {
      a.diag(e) = 2 * k - sigma * m;
      if (e <= n) a.values[a.find(e, e + 1)] = -k;
    }
    std::vector<char> held(static_cast<std::size_t>(n) + 2, 0);
    held[1] = 1;
    for (Method method : {Method::Band, Method::Sparse}) {
      if (n % 2 != 0 && method == Method::Band) continue;
      SCOPED_TRACE(std::to_string(n) + (method == Method::Band ? " band" : " sparse"));
      Factorization f;
      f.analyse(a, held, method);
      if (n % 2 == 0) {
        EXPECT_EQ(f.negativepivots({}), n / 2);
      } else {
        try {
          f.negativepivots({});
          ADD_FAILURE() << "a singular matrix counted";
        } catch (const StageError& e) {
          EXPECT_EQ(e.errnum, err::kDivisionByZero);
        }
      }
    }
  }
}

TEST(SparseSolver, ResultsDoNotDependOnTheThreadCount) {
  // A square of 50 x 50 nodes with six freedoms each: supernodes of some
  // hundreds of columns, whose dense blocks a threaded BLAS would share
  // out, rounding differently for each count of threads.
  const SparseMatrix a = dominant(2500, 6, grid(50));
  std::vector<double> first;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    threads::limitlibrarythreads(threads);
    statics::SolveOptions opt;
    opt.threads = threads;
    Factorization f;
    f.analyse(a, {}, Method::Sparse);
    f.factor(opt);
    std::vector<double> x(2 * (static_cast<std::size_t>(a.n) + 1));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.01 * static_cast<double>(i));
    f.solve({x.data(), 2, static_cast<std::size_t>(a.n) + 1}, opt);
    if (first.empty())
      first = x;
    else
      EXPECT_EQ(0, std::memcmp(first.data(), x.data(), x.size() * sizeof(double)));
  }
}

TEST(SparseSolver, HeldFreedomsAnywhereInTheColumnsOfANodeSolveAsTheBandSolverDoes) {
  // The free freedoms' matrix is built a node (a run of columns that
  // begin alike) at a time: held freedoms at the first, middle and last
  // columns of nodes, whole nodes held at either end, every other freedom
  // held, and a matrix whose columns do not begin alike, each solved by
  // the sparse method as by the band solver.
  struct Case {
    const char* name;
    bool bynode;        // the pattern of elements, or a random profile
    std::vector<int> held;  // equations held
  };
  std::vector<Case> cases = {{"none held", true, {}},
                             {"first, middle and last of nodes", true, {1, 9, 18, 40, 41, 42, 100, 864}},
                             {"whole nodes at either end", true, {1, 2, 3, 4, 5, 6, 859, 860, 861, 862, 863, 864}},
                             {"every other", true, {}},
                             {"profile", false, {2, 3, 50, 149, 150}}};
  for (int e = 2; e <= 864; e += 2) cases[3].held.push_back(e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseMatrix a;
    if (c.bynode) {
      a = dominant(144, 6, grid(12));
      ownvalues(a);
    } else {
      const Band b = randomBand(150, 12, 1, 5);
      a = fromband(b.a.data(), b.stride(), b.n);
    }
    std::vector<char> held(static_cast<std::size_t>(a.n) + 1, 0);
    for (int e : c.held) {
      held[static_cast<std::size_t>(e)] = 1;
      a.diag(e) = 1e30;
    }
    const std::size_t size = static_cast<std::size_t>(a.n) + 1;
    std::vector<double> x(2 * size);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.05 * static_cast<double>(i));
    for (int e : c.held) x[size + static_cast<std::size_t>(e)] = 0.01 * 1e30;  // a prescribed motion
    std::vector<double> y = x;
    Factorization band, sparse;
    band.analyse(a, held, Method::Band);
    band.factor({});
    band.solve({x.data(), 2, size}, {});
    sparse.analyse(a, held, Method::Sparse);
    ASSERT_FALSE(sparse.band());
    sparse.factor({});
    sparse.solve({y.data(), 2, size}, {});
    for (int q = 0; q < 2; ++q) {
      double scale = 0.0, diff = 0.0;
      for (std::size_t e = 1; e < size; ++e) {
        scale = std::max(scale, std::fabs(x[q * size + e]));
        diff = std::max(diff, std::fabs(x[q * size + e] - y[q * size + e]));
      }
      EXPECT_LE(diff, 1e-12 * scale) << "load case " << q;
    }
  }
}

TEST(SparseSolver, FreedomsOfANodeAnalysedTogetherOrEachAloneGiveTheSameFactor) {
  // The analysis finds the factor's tree and column counts on the groups
  // of freedoms that share all of their couplings (a node's). The same
  // free freedoms' matrix, once with each node's freedoms in one run of
  // columns and once parted by a held equation coupled with nothing (each
  // freedom then a group of its own), must give the same ordering and
  // factor: the same estimate and the same displacements to the last bit.
  // Nodes of one to six freedoms on a grid of four-node cells; some
  // freedoms coupled alone to a far node (a spring of one freedom, which
  // parts its node's freedoms), some held.
  constexpr int kSide = 12, kNodes = kSide * kSide;
  struct Case {
    const char* name;
    int springevery;        // a spring from every so many nodes (0: none)
    int holdevery;          // every so many free freedoms held (0: none)
  };
  const Case cases[] = {{"nodes of every size", 0, 0},
                        {"single couplings", 3, 0},
                        {"single couplings and held freedoms", 4, 7},
                        {"every third held", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Built {
      Band band{1, 1, 1};
      std::vector<char> held;
      std::vector<int> eq;  // the model's freedom -> equation
    };
    // `parted`: an equation coupled with nothing after each node's first
    // freedom, held.
    auto build = [&](bool parted) {
      std::vector<std::vector<int>> of(kNodes);  // node -> its equations
      std::vector<int> eq;
      int e = 1;
      for (int k = 0; k < kNodes; ++k)
        for (int d = 0; d <= k % 6; ++d) {
          of[static_cast<std::size_t>(k)].push_back(e);
          eq.push_back(e++);
          if (parted && d == 0) ++e;
        }
      Built m;
      const int n = e - 1;
      m.band = Band(n, n, 2);
      m.held.assign(static_cast<std::size_t>(n) + 1, 0);
      m.eq = eq;
      // The values by the model's freedoms, the same in both.
      std::vector<int> freedom(static_cast<std::size_t>(n) + 1, 0);
      for (std::size_t f = 0; f < eq.size(); ++f) freedom[static_cast<std::size_t>(eq[f])] = static_cast<int>(f);
      auto couple = [&](int i, int j, double v) { m.band.set(std::min(i, j), std::max(i, j), v); };
      auto eqsof = [&](int k) { return of[static_cast<std::size_t>(k)]; };
      for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
          const int cell[4] = {y * kSide + x, y * kSide + x + 1, (y + 1) * kSide + x, (y + 1) * kSide + x + 1};
          for (int p : cell)
            for (int q : cell)
              for (int i : eqsof(p))
                for (int j : eqsof(q))
                  if (i < j) {
                    const int fi = freedom[static_cast<std::size_t>(i)], fj = freedom[static_cast<std::size_t>(j)];
                    couple(i, j, -1.0 - 1e-3 * ((fi * 7 + fj * 13) % 17));
                  }
        }
      if (c.springevery > 0)
        for (int k = 0; k + 2 * kSide + 5 < kNodes; k += c.springevery)
          couple(eqsof(k).back(), eqsof(k + 2 * kSide + 5).front(), -0.5);
      for (int i = 1; i <= n; ++i) m.band.set(i, i, 400.0 + freedom[static_cast<std::size_t>(i)] % 7);
      std::vector<char> used(static_cast<std::size_t>(n) + 1, 0);
      for (int i : eq) used[static_cast<std::size_t>(i)] = 1;
      for (int i = 1; i <= n; ++i)
        if (!used[static_cast<std::size_t>(i)]) {
          m.held[static_cast<std::size_t>(i)] = 1;
          m.band.set(i, i, 1e30);
        }
      if (c.holdevery > 0)
        for (std::size_t f = 0; f < eq.size(); f += static_cast<std::size_t>(c.holdevery)) {
          m.held[static_cast<std::size_t>(eq[f])] = 1;
          m.band.set(eq[f], eq[f], 1e30);
        }
      for (std::size_t f = 0; f < eq.size(); ++f) {
        m.band.load(0, eq[f]) = std::cos(0.05 * static_cast<double>(f));
        m.band.load(1, eq[f]) = m.held[static_cast<std::size_t>(eq[f])] ? 0.01 * 1e30 : std::sin(0.1 * static_cast<double>(f));
      }
      return m;
    };
    Built together = build(false), alone = build(true);
    const SparseMatrix a = fromband(together.band.a.data(), together.band.stride(), together.band.n);
    const SparseMatrix b = fromband(alone.band.a.data(), alone.band.stride(), alone.band.n);
    Factorization fa, fb;
    fa.analyse(a, together.held, Method::Sparse);
    fb.analyse(b, alone.held, Method::Sparse);
    ASSERT_FALSE(fa.band());
    ASSERT_FALSE(fb.band());
    EXPECT_EQ(fa.estimate().sparsework, fb.estimate().sparsework);
    EXPECT_EQ(fa.estimate().sparsebytes, fb.estimate().sparsebytes);
    fa.factor({});
    fb.factor({});
    fa.solve(together.band.ls(), {});
    fb.solve(alone.band.ls(), {});
    for (int q = 0; q < 2; ++q)
      for (std::size_t f = 0; f < together.eq.size(); ++f)
        ASSERT_EQ(together.band.load(q, together.eq[f]), alone.band.load(q, alone.eq[f])) << "freedom " << f;
  }
}

TEST(SparseSolver, OneFactorizationServesMatricesOfOtherPatternsAndValues) {
  // One object analysed again and again (the gap iteration's use): a
  // matrix of other held freedoms has another pattern and gets an analysis
  // of its own, one with the same pattern and other values keeps it; each
  // solution is the one a fresh object gives, to the last bit.
  const SparseMatrix base = dominant(400, 6, grid(20));
  auto heldset = [&](int every) {
    std::vector<char> held(static_cast<std::size_t>(base.n) + 1, 0);
    for (int e = 1; e <= base.n; e += every) held[e] = 1;
    return held;
  };
  struct Step {
    int every;      // every how many equations one is held (0: none)
    double scale;   // of the off-diagonal values
  };
  const Step steps[] = {{0, 1.0}, {7, 1.0}, {7, 2.0}, {3, 1.0}, {0, 0.5}};
  Factorization reused;
  std::vector<SparseMatrix> kept;  // each step's matrix lives until its solve
  kept.reserve(std::size(steps));
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.every) + " x " + std::to_string(st.scale));
    SparseMatrix a = base;
    for (double& v : a.values)
      if (v < 0.0) v *= st.scale;
    const std::vector<char> held = st.every ? heldset(st.every) : std::vector<char>{};
    for (int e = 1; e <= a.n; ++e)
      if (!held.empty() && held[e]) a.diag(e) = 1e20;
    kept.push_back(a);
    std::vector<double> x(2 * (static_cast<std::size_t>(a.n) + 1)), y;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.03 * static_cast<double>(i));
    y = x;
    reused.analyse(kept.back(), held, Method::Sparse);
    reused.factor({});
    reused.solve({x.data(), 2, static_cast<std::size_t>(a.n) + 1}, {});
    Factorization fresh;
    fresh.analyse(kept.back(), held, Method::Sparse);
    fresh.factor({});
    fresh.solve({y.data(), 2, static_cast<std::size_t>(a.n) + 1}, {});
    EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(double)));
  }
}

// The values of `a` as its passes read them (sparse::ValueBlocks), in
// memory or away in their file.
std::vector<double> valuesasread(const SparseMatrix& a) {
  std::vector<double> v;
  for (ValueBlocks b(a); b.next();) v.insert(v.end(), b.values, b.values + (a.colptr[b.j1] - a.colptr[b.j0]));
  return v;
}

bool samebits(const std::vector<double>& a, const BigVector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(SparseSolver, ValuesLentToTheFactorisationComeBackUnchanged) {
  // Every value of the matrix its own (so that one put back in another's
  // place shows), with no, few and many held freedoms, given back from the
  // free freedoms' matrix or kept in the matrix file that holds them (the
  // penalties of the held freedoms not), read by blocks by node or column
  // by column: the matrix lent to the factorisation reads the same to the
  // last bit afterwards, its solution is the one of a factorisation that
  // was not lent it, a second factorisation of the same object (analysed
  // anew) solves alike, and the values are whole again once the factor is
  // released. Kept in the file, the ordered copy of the larger matrix spans
  // many huge pages, which go back while the factorisation passes them.
  const fs::path dir = testfolders::freshFolder("lent");
  const std::string mat = (dir / "m.MAT").string();
  for (int side : {15, 60})
    for (bool fromfile : {false, true})
      for (int every : {0, 11, 2}) {
        if (side > 15 && (!fromfile || every == 11)) continue;
        const int bynode = fromfile && every != 2 ? 6 : 0;
        SCOPED_TRACE(std::string(fromfile ? "kept in the file, " : "given back, ") + std::to_string(every) +
                     ", side " + std::to_string(side) + (bynode ? ", by node" : ""));
        const int nnodes = side * side;
        SparseMatrix a = dominant(nnodes, 6, grid(side));
        ownvalues(a);
        writeSparseFile(mat, a, nnodes, 6);
        const std::vector<char> held = holdevery(a, 1, every);
        for (std::size_t e = 1; e < held.size(); ++e)
          if (held[e]) a.diag(static_cast<int>(e)) *= 1e12;
        const SparseMatrix copy = a;
        const std::size_t size = static_cast<std::size_t>(a.n) + 1;
        std::vector<double> x(2 * size);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.07 * static_cast<double>(i));
        std::vector<double> y = x, z = x;
        Factorization lent;
        lent.analyse(a, held, Method::Sparse);
        MatrixReader reader = fromfile ? matrixreader(mat, a, nnodes, 6) : MatrixReader{};
        ASSERT_EQ(static_cast<bool>(reader), fromfile);
        lent.lendvalues(a, reader, bynode);
        lent.factor({});
        EXPECT_EQ(a.values.empty(), fromfile);
        EXPECT_TRUE(samebits(valuesasread(a), copy.values));
        for (int e = 1; e <= a.n; ++e) ASSERT_EQ(a.diag(e), copy.diag(e));
        lent.solve({x.data(), 2, size}, {});
        Factorization plain;
        plain.analyse(copy, held, Method::Sparse);
        plain.factor({});
        plain.solve({y.data(), 2, size}, {});
        EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(double)));
        lent.factor({});
        EXPECT_TRUE(samebits(valuesasread(a), copy.values));
        lent.solve({z.data(), 2, size}, {});
        EXPECT_EQ(0, std::memcmp(z.data(), y.data(), z.size() * sizeof(double)));
        lent.release();
        a.expandrows();
        EXPECT_FALSE(a.away);
        EXPECT_TRUE(samebits(std::vector<double>(a.values.begin(), a.values.end()), copy.values));
        EXPECT_TRUE(a.rowind == copy.rowind);
      }
}

TEST(SparseSolver, ValuesLeftInTheirFileOutliveTheFactor) {
  // Released leaving them away, the values stay in their file, also once
  // the factorisation is gone: read by blocks they are the matrix's, its
  // changed diagonals included, and its products are those of the matrix
  // in memory, bit for bit.
  const fs::path dir = testfolders::freshFolder("leftaway");
  const std::string mat = (dir / "m.MAT").string();
  const int nnodes = 40 * 40;
  SparseMatrix a = dominant(nnodes, 6, grid(40));
  ownvalues(a);
  writeSparseFile(mat, a, nnodes, 6);
  a.diag(9) *= 1e12;
  const SparseMatrix copy = a;
  {
    Factorization f;
    f.analyse(a, {}, Method::Sparse);
    f.lendvalues(a, matrixreader(mat, a, nnodes, 6), 6);
    f.factor({});
    ASSERT_TRUE(a.away);
    f.releaseaway();
  }
  a.expandrows();
  ASSERT_TRUE(a.away);
  EXPECT_TRUE(a.values.empty());
  EXPECT_TRUE(samebits(valuesasread(a), copy.values));
  const std::size_t size = static_cast<std::size_t>(a.n) + 1;
  std::vector<double> x(2 * size), away(2 * size), inmemory(2 * size);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.11 * static_cast<double>(i));
  solver::statics::product(a, x.data(), away.data(), 2, size);
  solver::statics::product(copy, x.data(), inmemory.data(), 2, size);
  EXPECT_EQ(0, std::memcmp(away.data(), inmemory.data(), away.size() * sizeof(double)));
}

TEST(SparseSolver, ValuesKeptInTheirFileAreReadAsTheMatrixHeldThem) {
  // Kept in their file while the factor stands, the values are read by
  // blocks of whole nodes with the diagonals the matrix has now (a diagonal
  // changed meanwhile reads changed); a file changed in place afterwards,
  // or cut, is refused at the first pass that reads the changed block, and
  // brought back whole the values are then not numbers.
  const fs::path dir = testfolders::freshFolder("away");
  const std::string mat = (dir / "m.MAT").string();
  const int nnodes = 60 * 60;
  const SparseMatrix base = dominant(nnodes, 6, grid(60));
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"unchanged", [] {}},
      {"the last coupling changed", [&] {  // the last value is a diagonal
         std::fstream f(mat, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(-16, std::ios::end);
         const double v = 12345.0;
         f.write(reinterpret_cast<const char*>(&v), sizeof v);
       }},
      {"a diagonal changed", [&] {  // the first column's: the diagonals are kept in memory
         std::fstream f(mat, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(8 + 8 + 16 + 4 * (base.n + 1) + 4 * base.nnz());
         const double v = 12345.0;
         f.write(reinterpret_cast<const char*>(&v), sizeof v);
       }},
      {"cut", [&] { fs::resize_file(mat, fs::file_size(mat) - 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseMatrix a = base;
    writeSparseFile(mat, a, nnodes, 6);
    Factorization f;
    f.analyse(a, {}, Method::Sparse);
    f.lendvalues(a, matrixreader(mat, a, nnodes, 6), 6);
    f.factor({});
    ASSERT_TRUE(a.away);
    const std::vector<int>& blocks = a.away->blocks;
    EXPECT_GT(blocks.size(), 3u);
    for (int j : blocks) EXPECT_EQ(j % 6, 0);
    a.diag(7) += 1.0;
    SparseMatrix want = base;
    want.diag(7) += 1.0;
    EXPECT_TRUE(samebits(valuesasread(a), want.values));
    c.change();
    const bool changed = std::string(c.name) != "unchanged" && std::string(c.name) != "a diagonal changed";
    try {
      const std::vector<double> v = valuesasread(a);
      EXPECT_FALSE(changed) << "values of another matrix read";
      EXPECT_TRUE(samebits(v, want.values));
    } catch (const StageError& e) {
      EXPECT_TRUE(changed);
      EXPECT_EQ(e.errnum, err::kFileAccess);
    }
    if (!changed) continue;
    try {
      bringback(a);
      ADD_FAILURE() << "values of another matrix brought back";
    } catch (const StageError& e) {
      EXPECT_EQ(e.errnum, err::kFileAccess);
    }
    EXPECT_FALSE(a.away);
    ASSERT_EQ(a.values.size(), base.values.size());
    EXPECT_TRUE(std::all_of(a.values.begin(), a.values.end(), [](double v) { return std::isnan(v); }));
  }
}

TEST(SparseSolver, RowsAreReadBackOnlyFromTheMatrixFileAsItWasWritten) {
  // The file is opened when the values are lent: one put in its place
  // since, or its name removed, leaves what is read as it was; the file
  // written again in place with one row index changed is refused as the
  // row indices are read back after the factorisation (no rows of another
  // matrix come back unnoticed). A file of other counts gives no reader.
  const fs::path dir = testfolders::freshFolder("lent");
  const std::string mat = (dir / "m.MAT").string();
  const SparseMatrix base = dominant(225, 6, grid(15));
  SparseMatrix other = base;
  other.values[7] += 1e-9;
  struct Case {
    const char* name;
    std::function<void()> change;
    bool readback;
  };
  const Case cases[] = {
        {"unchanged", [] {}, true},
        {"another put in its place", [&] {
         writeSparseFile((dir / "new.MAT").string(), other, 225, 6);
         fs::rename(dir / "new.MAT", mat);
         }, true},
        {"its name removed", [&] { fs::remove(mat); }, true},
        {"written again in place, one row index changed", [&] {
         std::fstream f(mat, std::ios::in | std::ios::out | std::ios::binary);
         // past the mark, the counts and colptr: the sixth row index
         f.seekp(8 + 8 + 16 + 4 * (base.n + 1) + 4 * 5);
         const std::int32_t row = -7;
         f.write(reinterpret_cast<const char*>(&row), sizeof row);
         }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseMatrix a = base;
    writeSparseFile(mat, a, 225, 6);
    Factorization f;
    f.analyse(a, {}, Method::Sparse);
    f.lendvalues(a, matrixreader(mat, a, 225, 6));
    c.change();
    if (c.readback) {
        f.factor({});
        EXPECT_TRUE(samebits(valuesasread(a), base.values));
        EXPECT_TRUE(a.rowind == base.rowind);
        continue;
      }
    try {
      f.factor({});
      ADD_FAILURE() << "rows of another matrix read back";
    } catch (const StageError& e) {
      EXPECT_EQ(e.errnum, err::kFileAccess);
    }
    ASSERT_EQ(a.values.size(), base.values.size());
    EXPECT_TRUE(std::all_of(a.values.begin(), a.values.end(), [](double v) { return std::isnan(v); }));
    // The pattern stays one the solver can walk.
    ASSERT_EQ(a.rowind.size(), base.rowind.size());
    for (int j = 0; j < a.n; ++j) EXPECT_EQ(a.rowind[a.diagpos(j + 1)], j);
  }
  writeSparseFile(mat, base, 225, 6);
  EXPECT_FALSE(matrixreader(mat, base, 225, 3));  // other freedoms per node
  EXPECT_FALSE(matrixreader(mat, dominant(100, 6, grid(10)), 100, 6));
  EXPECT_FALSE(matrixreader((dir / "none.MAT").string(), base, 225, 6));
}

// Threads of this process.
int threadsnow() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/task")) {
    (void)e;
    ++n;
  }
  return n;
}

// Stops the BLAS's own threads, then factors a matrix whose supernodes are
// large enough for the libraries' threaded loops; exits 0 when the process
// has no more threads than before, after each step.
void factorwithoutlibrarythreads() {
  const int before = threadsnow();
  threads::stopidlelibrarythreads();
  const int stopped = threadsnow();
  if (stopped > before) std::exit(1);
  const SparseMatrix a = dominant(2500, 6, grid(50));
  Factorization f;
  f.analyse(a, {}, Method::Sparse);
  f.factor({});
  std::vector<double> x(static_cast<std::size_t>(a.n) + 1, 1.0);
  f.solve({x.data(), 1, x.size()}, {});
  std::exit(threadsnow() > stopped ? 2 : 0);
}

TEST(Threads, TheLibrariesStartNoThreadsOfTheirOwn) {
  // In a process of its own: its threads are counted from its start. The
  // BLAS starts a thread per core when it is loaded; they go, and the
  // factorisation (one BLAS thread, the libraries' OpenMP loops on this
  // thread) starts none that would spin idle on a busy machine.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(factorwithoutlibrarythreads(), ::testing::ExitedWithCode(0), "");
}

TEST(Threads, FreeCoresCountWorkThatStartedJustNow) {
  // Twice as many busy threads as cores, started a moment ago: the
  // one-minute load average has hardly moved, the cores are taken all the
  // same.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  if (cores < 2) GTEST_SKIP() << "one core";
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::vector<std::thread> busy;
  for (int t = 0; t < 2 * cores; ++t)
    busy.emplace_back([&] {
      ++started;
      volatile double x = 1.0;
      while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001;
    });
  while (started.load() < 2 * cores) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int free = threads::freecores();
  stop = true;
  for (std::thread& t : busy) t.join();
  EXPECT_EQ(free, 1);
}

TEST(BigBlocks, FreedBlocksAreTakenAgainWithTheirBytesAsAsked) {
  // The stages free and take large arrays in turn: a freed block is taken
  // again by the next large block it holds, in front, what lies beyond it
  // staying kept; zeroed where zeros are asked for; grown with its bytes;
  // and a block that no kept one holds takes every kept one into its
  // front, trim gives every kept one back.
  namespace big = solver::bigalloc;
  constexpr std::size_t mb = std::size_t{1} << 20;
  big::trim();
  auto* a = static_cast<unsigned char*>(big::allocate(9 * mb));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % big::kHugePage, 0u);
  std::memset(a, 0x5a, 9 * mb);
  big::release(a);
  EXPECT_EQ(big::kept(), 10 * mb);
  auto* z = static_cast<unsigned char*>(big::allocatezero(5 * mb, 1));
  EXPECT_EQ(z, a);
  EXPECT_EQ(big::kept(), 4 * mb);
  EXPECT_TRUE(std::all_of(z, z + 5 * mb, [](unsigned char c) { return c == 0; }));
  z[0] = 7;
  z[5 * mb - 1] = 9;
  auto* grown = static_cast<unsigned char*>(big::reallocate(z, 12 * mb));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 7);
  EXPECT_EQ(grown[5 * mb - 1], 9);
  auto* small = static_cast<unsigned char*>(big::allocate(100));
  small[99] = 3;
  auto* large = static_cast<unsigned char*>(big::reallocate(small, 6 * mb));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large, z);  // the block that z's growth freed
  EXPECT_EQ(large[99], 3);
  big::release(large);
  EXPECT_EQ(big::kept(), 6 * mb);
  void* larger = big::allocate(20 * mb);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(big::kept(), 0u);
  big::release(larger);
  big::release(grown);
  EXPECT_EQ(big::kept(), 32 * mb);
  big::trim();
  EXPECT_EQ(big::kept(), 0u);
  big::release(nullptr);
}

TEST(BigBlocks, ALargerBlockTakesThePagesOfTheKeptOnesWithoutFreshOnes) {
  // A block that no kept one holds is mapped afresh with the kept blocks'
  // pages moved into its front: its front holds what they held (a fresh
  // page would hold zeros), every byte beyond it is 0, and the kept blocks
  // are gone. Asked for zeros, it has zeros throughout.
  namespace big = solver::bigalloc;
  constexpr std::size_t mb = std::size_t{1} << 20;
  auto keep = [&](std::size_t six, std::size_t ten) {
    auto* a = static_cast<unsigned char*>(big::allocate(six));
    auto* b = static_cast<unsigned char*>(big::allocate(ten));
    ASSERT_TRUE(a && b);
    std::memset(a, 0x5a, six);
    std::memset(b, 0xa5, ten);
    big::release(a);
    big::release(b);
    ASSERT_EQ(big::kept(), 16 * mb);
  };
  big::trim();
  keep(6 * mb, 10 * mb);
  auto* c = static_cast<unsigned char*>(big::allocate(20 * mb));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(big::kept(), 0u);
  EXPECT_EQ(std::count(c, c + 16 * mb, 0x5a), static_cast<long>(6 * mb));
  EXPECT_EQ(std::count(c, c + 16 * mb, 0xa5), static_cast<long>(10 * mb));
  EXPECT_TRUE(std::all_of(c + 16 * mb, c + 20 * mb, [](unsigned char x) { return x == 0; }));
  big::release(c);
  big::trim();
  keep(6 * mb, 10 * mb);
  auto* z = static_cast<unsigned char*>(big::allocatezero(20 * mb, 1));
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(std::all_of(z, z + 20 * mb, [](unsigned char x) { return x == 0; }));
  big::release(z);
  big::trim();
}

TEST(BigBlocks, AStageThatDefersTrimsKeepsTheBytesItTakesNext) {
  // Within a Deferred, trim gives back all but the front it keeps, which
  // the next block of that size takes as it is (its bytes still there: no
  // fresh page); the rest goes back as the outermost one ends, and only
  // when a trim was asked for. An inner one keeps its front beside the
  // outer one's, and the outer one's alone once it ends.
  namespace big = solver::bigalloc;
  constexpr std::size_t mb = std::size_t{1} << 20;
  auto take = [&](std::size_t bytes) {
    auto* p = static_cast<unsigned char*>(big::allocate(bytes));
    EXPECT_NE(p, nullptr);
    if (p) std::memset(p, 0x5a, bytes);
    return p;
  };
  auto freed = [&](std::size_t bytes) {
    unsigned char* p = take(bytes);
    big::release(p);
    return p;
  };
  big::trim();
  {
    const big::Deferred stage(5 * mb);
    unsigned char* factor = take(20 * mb);
    big::release(take(8 * mb));
    big::release(factor);
    EXPECT_EQ(big::kept(), 28 * mb);
    big::trim();
    EXPECT_EQ(big::kept(), 6 * mb);  // the largest block's front, whole huge pages
    auto* values = static_cast<unsigned char*>(big::allocate(5 * mb));
    EXPECT_EQ(values, factor);
    EXPECT_EQ(values[5 * mb - 1], 0x5a);
    big::release(values);
    {
      const big::Deferred inner(9 * mb);
      freed(16 * mb);
      big::trim();
      EXPECT_EQ(big::kept(), 14 * mb);
    }
    EXPECT_EQ(big::kept(), 6 * mb);
  }
  EXPECT_EQ(big::kept(), 0u);
  {
    const big::Deferred untrimmed(0);
    freed(6 * mb);
  }
  EXPECT_EQ(big::kept(), 6 * mb);  // no trim asked for: kept as ever
  big::trim();
  EXPECT_EQ(big::kept(), 0u);
}

TEST(BigBlocks, ZerosAreZerosWhateverTheBlockHeldBefore) {
  // assignzeros takes a fresh block's zero pages as they are, but a block
  // taken again (or the vector's own room) holds what was there; resize
  // outside resizeunset still makes zeros.
  namespace big = solver::bigalloc;
  constexpr std::size_t n = (std::size_t{6} << 20) / sizeof(double);
  big::trim();
  auto dirty = [] {
    BigVector<double> d(n, 7.5);
  };
  auto allzero = [](const BigVector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0 && !std::signbit(x); });
  };
  BigVector<double> fresh;
  big::assignzeros(fresh, n);
  EXPECT_TRUE(allzero(fresh));
  fresh = {};
  dirty();  // leaves its block kept, full of 7.5
  BigVector<double> again;
  big::assignzeros(again, n);
  EXPECT_TRUE(allzero(again));
  std::fill(again.begin(), again.end(), -1.0);
  big::assignzeros(again, n / 2);  // its own room held -1
  EXPECT_TRUE(allzero(again));
  again = {};
  dirty();
  BigVector<double> unset;
  big::resizeunset(unset, n);
  std::fill(unset.begin(), unset.end(), 2.0);
  unset = {};
  dirty();
  BigVector<double> plain;
  plain.resize(n);
  EXPECT_TRUE(allzero(plain));
  big::trim();
}

TEST(SparseMatrix, PatternHoldsEveryCouplingOfTheElementsAndEveryDiagonal) {
  // Two bars 1-2 and 2-3 with two freedoms per node, and node 4 in no
  // element.
  Connectivity c;
  c.add({1, 2});
  c.add({3, 2});
  SparseMatrix a = pattern(4, 2, c);
  ASSERT_EQ(a.n, 8);
  for (int e = 1; e <= 8; ++e) EXPECT_EQ(a.rowind[a.diagpos(e)], e - 1) << e;
  auto node = [](int eq) { return (eq - 1) / 2 + 1; };
  for (int i = 1; i <= 8; ++i)
    for (int j = i; j <= 8; ++j) {
      const int p = node(i), q = node(j);
      const bool joined = p == q || (std::min(p, q) == 1 && std::max(p, q) == 2) ||
                          (std::min(p, q) == 2 && std::max(p, q) == 3);
      EXPECT_EQ(a.find(i, j) >= 0, joined) << i << " " << j;
    }
  EXPECT_TRUE(addentry(a, 4, 1, 2.5));
  EXPECT_TRUE(addentry(a, 1, 4, 0.5));
  EXPECT_EQ(a.values[a.find(1, 4)], 3.0);
  EXPECT_FALSE(addentry(a, 1, 5, 1.0));
  Connectivity outside;
  outside.add({1, 5});
  EXPECT_THROW(pattern(4, 2, outside), std::out_of_range);
}

TEST(SparseMatrix, RowsKeptByNodeReadAsTheColumnsHeldThem) {
  // The pattern of elements, its values each its own, some freedoms held:
  // kept by node, every column's rows, every position found and a
  // solution (which reads the held freedoms' couplings through the rows)
  // are those of the matrix as it was, and its row indices come back the
  // same. A matrix whose columns do not begin with their node's last one,
  // or of another number of freedoms per node, stays as it is.
  SparseMatrix a = dominant(225, 6, grid(15));
  ownvalues(a);
  const std::vector<char> held = holdevery(a, 3, 7);
  const SparseMatrix plain = a;
  const std::size_t size = static_cast<std::size_t>(a.n) + 1;
  std::vector<double> x(2 * size);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.07 * static_cast<double>(i));
  std::vector<double> y = x;
  Factorization f;
  f.analyse(a, held, Method::Sparse);
  f.factor({});
  f.solve({x.data(), 2, size}, {});

  ASSERT_TRUE(a.compactrows(6));
  EXPECT_TRUE(a.rowind.empty());
  EXPECT_EQ(a.nnz(), plain.nnz());
  EXPECT_LT(a.bytes(), plain.bytes() - plain.rowind.size() * sizeof(int) / 2);
  for (int j = 0; j < a.n; ++j)
    ASSERT_TRUE(std::equal(a.rows(j), a.rows(j) + (a.colptr[j + 1] - a.colptr[j]),
                           plain.rowind.begin() + plain.colptr[j]))
        << j;
  for (int i = 1; i <= a.n; i += 5)
    for (int j = i; j <= a.n; j += 13) ASSERT_EQ(a.find(i, j), plain.find(i, j)) << i << " " << j;
  f.solve({y.data(), 2, size}, {});
  EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(double)));
  EXPECT_FALSE(a.compactrows(6));  // kept by node already
  a.expandrows();
  EXPECT_EQ(a.rowind, plain.rowind);
  EXPECT_TRUE(a.noderows.empty());

  SparseMatrix other = plain;
  EXPECT_FALSE(other.compactrows(5));
  const int c = other.colptr[6 * 20 + 2];  // node 21, its third freedom
  other.rowind[c] += 1;                     // no longer the start of its last column
  EXPECT_FALSE(other.compactrows(6));
  EXPECT_EQ(other.rowind.size(), plain.rowind.size());
}

TEST(SparseMatrix, DoubledProductOfVectorsTogetherIsThatOfEachAlone) {
  // K x in doubled precision for 1 to 6 vectors in one call (two of them
  // side by side where the processor has fused multiply-add), against each
  // vector alone, to the last bit; the matrix's rows kept by node too.
  SparseMatrix a = dominant(225, 6, grid(15));
  ownvalues(a);
  const std::size_t size = static_cast<std::size_t>(a.n) + 1;
  std::vector<double> x(6 * size);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.37 * static_cast<double>(i)) * (1.0 + i % 7);
  for (bool bynode : {false, true}) {
    if (bynode) {
      ASSERT_TRUE(a.compactrows(6));
    }
    std::vector<double> alone(x.size());
    for (int c = 0; c < 6; ++c) solver::statics::product(a, x.data() + c * size, alone.data() + c * size, 1, size);
    for (int nv = 1; nv <= 6; ++nv) {
      std::vector<double> together(nv * size);
      solver::statics::product(a, x.data(), together.data(), nv, size);
      for (int c = 0; c < nv; ++c) {
        EXPECT_EQ(0, std::memcmp(together.data() + c * size + 1, alone.data() + c * size + 1,
                                 (size - 1) * sizeof(double)))
            << nv << " vectors, vector " << c << (bynode ? ", rows by node" : "");
      }
    }
  }
}

TEST(SparseMatrix, ProductAndBandFormMatchTheDenseMatrix) {
  const Band b = randomBand(60, 9, 2, 3);
  const SparseMatrix a = fromband(b.a.data(), b.stride(), b.n);
  const std::vector<double> d = b.dense();
  std::vector<double> y(b.loads.size(), 7.0);
  multiply(a, b.loads.data(), y.data(), b.ncases, b.n + 1);
  for (int q = 0; q < b.ncases; ++q)
    for (int i = 1; i <= b.n; ++i) {
      double s = 0.0;
      for (int j = 1; j <= b.n; ++j) s += d[(i - 1) * b.n + j - 1] * b.loads[q * (b.n + 1) + j];
      EXPECT_NEAR(y[q * (b.n + 1) + i], s, 1e-12 * (1 + std::fabs(s)));
    }
  std::size_t stride = 0;
  const auto band = toband(a, stride);
  for (int i = 1; i <= b.n; ++i)
    for (std::size_t c = 1; c < stride; ++c)
      EXPECT_EQ(band[i * stride + c], c < b.stride() ? b.a[i * b.stride() + c] : 0.0) << i << " " << c;
}

TEST(SparseFile, WrittenAndReadBackExactlyAndDamageRefused) {
  const fs::path models = testfolders::freshFolder("sparse");
  SparseMatrix a = pattern(9, 3, grid(3));
  for (std::size_t p = 0; p < a.nnz(); ++p) a.values[p] = 1.0 / (1.0 + p);
  const std::string path = (models / "m.MAT").string();
  writeSparseFile(path, a, 9, 3);
  EXPECT_TRUE(isSparseFile(path));
  const SparseMatrix b = readSparseFile(path, 9, 3);
  EXPECT_EQ(b.colptr, a.colptr);
  EXPECT_EQ(b.rowind, a.rowind);
  EXPECT_EQ(b.values, a.values);
  EXPECT_THROW(readSparseFile(path, 10, 3), std::runtime_error);
  EXPECT_THROW(readSparseFile(path, 9, 6), std::runtime_error);
  // A short file, and a row index out of order.
  const std::uintmax_t size = fs::file_size(path);
  fs::resize_file(path, size - 8);
  EXPECT_THROW(readSparseFile(path, 9, 3), std::runtime_error);
  SparseMatrix bad = a;
  const int c = bad.colptr[10];  // column of node 4, DX: nodes 1 to 4
  std::swap(bad.rowind[c], bad.rowind[c + 1]);
  writeSparseFile(path, bad, 9, 3);
  EXPECT_THROW(readSparseFile(path, 9, 3), std::runtime_error);
}

TEST(SparseFile, BandLayoutOfEarlierRunsIsReadIntoTheSparseMatrix) {
  // Nine nodes of two freedoms: equations 1..18, rows 0..20 of the band
  // array, columns 0..6 (a half band of 4 plus the freedoms).
  const fs::path models = testfolders::freshFolder("sparse");
  const std::string path = (models / "m.MAT").string();
  Band b = randomBand(18, 4, 1, 5);
  solver::BandMatrix k;
  k.resize(20, 6);
  for (int i = 1; i <= 18; ++i)
    for (int c = 0; c < static_cast<int>(b.stride()); ++c) k.at(i, c) = b.at(i, c);
  solver::writeMatrixFile(path, k);
  const SparseMatrix a = readmatrixfile(path, 9, 2, 6);
  const SparseMatrix want = fromband(b.a.data(), b.stride(), b.n);
  EXPECT_EQ(a.colptr, want.colptr);
  EXPECT_EQ(a.rowind, want.rowind);
  EXPECT_EQ(a.values, want.values);
  // Bounds of another model are refused.
  EXPECT_THROW(readmatrixfile(path, 9, 2, 5), std::runtime_error);
  EXPECT_THROW(readmatrixfile(path, 10, 2, 6), std::runtime_error);
  // The sparse layout is recognised by its mark.
  writeSparseFile(path, want, 9, 2);
  EXPECT_EQ(readmatrixfile(path, 9, 2, 6).values, want.values);
}

TEST(SparseSolver, ChoosesTheBandForNarrowModelsAndSparseForWideOnes) {
  // A strip of 400 x 2 nodes has a narrow band; a square of 40 x 40 nodes
  // with six freedoms each a band of some 250 columns, whose elimination
  // fills what the ordering keeps empty.
  struct Case {
    const char* name;
    int nnodes;
    Connectivity c;
    bool sparse;
  };
  Connectivity strip;
  for (int i = 1; i < 400; ++i) strip.add({2 * i - 1, 2 * i + 1, 2 * i + 2, 2 * i});
  std::vector<Case> cases;
  cases.push_back({"strip", 800, strip, false});
  cases.push_back({"square", 1600, grid(40), true});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SparseMatrix a = dominant(c.nnodes, 6, c.c);
    Factorization f;
    f.analyse(a, {});
    f.factor({});
    EXPECT_EQ(!f.band(), c.sparse) << f.description();
    EXPECT_EQ(f.estimate().sparse, c.sparse);
    // Both give the same answer.
    std::vector<double> x(static_cast<std::size_t>(a.n) + 1, 1.0), y = x;
    f.solve({x.data(), 1, x.size()}, {});
    Factorization other;
    other.analyse(a, {}, c.sparse ? Method::Band : Method::Sparse);
    other.factor({});
    other.solve({y.data(), 1, y.size()}, {});
    for (int e = 1; e <= a.n; ++e) ASSERT_NEAR(x[e], y[e], 1e-12 * std::fabs(y[e])) << e;
  }
}

}  // namespace
