// The check of a static solution: its error estimated by the correction the
// factor gives for its residual and by the forces of the matrix's own
// round-off, refinement kept only where it helps, the verdict on chains of
// slender beams and on stiff parts next to soft ones, mechanisms told
// apart from sound models that keep little stiffness, and the balance of
// the reactions with the loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "solver/core/sparsematrix.h"
#include "solver/static/equilibrium.h"
#include "solver/static/sparsesolver.h"
#include "support/folders.h"

using namespace solver;

namespace {

using statics::Verdict;

const char* name(sparse::Method m) { return m == sparse::Method::Band ? "band" : "sparse"; }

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

TEST(SolutionCheck, RefinementIsTakenWhereTheEstimateAsksAndKeptWhereItHelps) {
  // The displacements F / k of the springs.
  const double exact[] = {0, 0, 0.05, -0.1, 0.1, -0.2};
  struct Case {
    const char* name;
    double perturbation;  // of the free displacements, relative, times the freedom
    double matrix;        // the matrix checked against, times the one factorised
    int steps;            // refinement steps kept
    Verdict verdict;
  };
  const Case cases[] = {
      // The first solution is exact: nothing to refine, one solution only.
      {"exact", 0.0, 1.0, 0, Verdict::Sound},
      // Off by parts in a million, as a poor factor leaves it: refined back.
      {"off by 1e-6", 1e-6, 1.0, 1, Verdict::Sound},
      // A factor of a third of the matrix: each correction doubles the
      // error. The step is undone and the estimate is a lower bound only.
      {"factor of another matrix", 1e-6, 3.0, 0, Verdict::Refused},
  };
  for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name(method)) + ", " + c.name);
      Chain ch;
      sparse::Factorization f;
      f.analyse(ch.k, ch.held, method);
      statics::SolveOptions opt;
      opt.ndof = 2;
      opt.anatype = 1;
      f.factor(opt);
      for (double& v : ch.k.values) v *= c.matrix;
      ch.rs.loadvec.dim(1, 8);
      for (int e = 3; e <= 6; ++e) ch.rs.loadvec(1, e) = exact[e - 1] / c.matrix * (1.0 + c.perturbation * e);
      const Table2<double> given = ch.rs.loadvec;
      const statics::SolutionCheck check =
          statics::checksolution(ch.rs, ch.k, ch.held, ch.original, f, ch.loads, ch.loads, opt);
      EXPECT_EQ(check.refinements, c.steps);
      EXPECT_EQ(statics::judge(check), c.verdict);
      if (c.steps == 0) {
        // Not refined, or the step undone: the solution as it was given.
        for (int e = 1; e <= 6; ++e) EXPECT_EQ(ch.rs.loadvec(1, e), given(1, e)) << "freedom " << e;
      } else {
        EXPECT_LT(check.error[0], statics::kRefineAbove);
        EXPECT_NEAR(check.first[0], 6e-6, 1e-6);  // freedom 6, the largest, off by 6e-6
        for (int e = 1; e <= 6; ++e) EXPECT_NEAR(ch.rs.loadvec(1, e), exact[e - 1], 1e-14) << "freedom " << e;
      }
      if (c.verdict == Verdict::Refused) {
        EXPECT_NE(statics::checkrefusal(check, "").find("OR MORE (REFINEMENT DOES NOT LOWER IT)"), std::string::npos);
      }
      // The nodal forces are K u of the solution the check leaves, refined
      // or not, with the held freedoms' own diagonals: each within a few
      // units of the last place of the magnitudes of its row's terms.
      ASSERT_FALSE(check.forces.empty());
      std::vector<long double> want(7, 0.0L), size(7, 0.0L);
      sparse::eachentry(ch.k, [&](int i, int j, double v) {
        if (i == j && ch.held[i]) v = ch.original[i];
        const double ui = ch.rs.loadvec(1, i), uj = ch.rs.loadvec(1, j);
        want[i] += static_cast<long double>(v) * uj;
        size[i] += std::fabs(static_cast<long double>(v) * uj);
        if (i == j) return;
        want[j] += static_cast<long double>(v) * ui;
        size[j] += std::fabs(static_cast<long double>(v) * ui);
      });
      for (int e = 1; e <= 6; ++e)
        EXPECT_NEAR(check.forces(1, e), static_cast<double>(want[e]),
                    4.0 * std::numeric_limits<double>::epsilon() * static_cast<double>(size[e]))
            << "freedom " << e;
    }
}

// A cantilever of n plane-frame beams along X (freedoms X, Y, RZ), each
// `length` long, clamped at node 1 by the penalty and loaded by -1000
// along Y at its tip; the beams of its outer half `ratio` times stiffer.
// E 210000, area 2400 and I 720000 make the matrix of beams 1 long whole
// numbers, held exactly.
struct Cantilever {
  RunState rs;
  sparse::SparseMatrix k;
  std::vector<char> held;
  std::vector<double> original;
  Table2<double> loads;
  double tip = 0.0;  // the deflection of beam theory

  explicit Cantilever(int n, double length = 1.0, double ratio = 1.0) {
    const double E = 210000, A = 2400, I = 720000, P = 1000, L = length;
    rs.anatype = 2;
    rs.ndof = 3;
    rs.nnodes = n + 1;
    rs.neq = (n + 2) * 3;
    rs.nloadcases = 1;
    rs.xyz.dim(n + 1, 3);
    sparse::Connectivity c;
    for (int i = 1; i <= n + 1; ++i) rs.xyz(i, 1) = L * (i - 1);
    for (int i = 1; i <= n; ++i) c.add({i, i + 1});
    k = sparse::pattern(n + 1, 3, c);
    const double span = n * L;
    for (int i = 1; i <= n; ++i) {
      const double e = i > n / 2 ? E * ratio : E;
      const double a = e * A / L, b = 12 * e * I / (L * L * L), s = 6 * e * I / (L * L), d = 4 * e * I / L;
      const double ke[6][6] = {{a, 0, 0, -a, 0, 0},  {0, b, s, 0, -b, s},   {0, s, d, 0, -s, d / 2},
                               {-a, 0, 0, a, 0, 0},  {0, -b, -s, 0, b, -s}, {0, s, d / 2, 0, -s, d}};
      const int first = (i - 1) * 3;
      for (int r = 0; r < 6; ++r)
        for (int q = r; q < 6; ++q)
          if (ke[r][q] != 0.0) sparse::addentry(k, first + r + 1, first + q + 1, ke[r][q]);
      const double x0 = (i - 1) * L, x1 = i * L;
      tip += P * (std::pow(span - x0, 3) - std::pow(span - x1, 3)) / (3 * e * I);
    }
    held.assign(static_cast<std::size_t>(k.n) + 1, 0);
    original.assign(static_cast<std::size_t>(k.n) + 1, 0.0);
    for (int e = 1; e <= 3; ++e) {
      held[e] = 1;
      original[e] = k.diag(e);
      k.diag(e) = 1e30;
    }
    loads.dim(1, rs.neq);
    loads(1, n * 3 + 2) = -P;
  }

  // Factorises by `method`, solves and checks the solution.
  statics::SolutionCheck solve(sparse::Method method, sparse::Factorization& f) {
    statics::SolveOptions opt;
    opt.ndof = 3;
    opt.anatype = 2;
    f.analyse(k, held, method);
    f.factor(opt);
    rs.loadvec = loads;
    f.solve({rs.loadvec.row(1), 1, static_cast<std::size_t>(rs.loadvec.cols)}, opt);
    return statics::checksolution(rs, k, held, original, f, loads, loads, opt);
  }
  double tiperror() const { return std::fabs(-rs.loadvec(1, (rs.nnodes - 1) * 3 + 2) - tip) / tip; }
};

TEST(SolutionCheck, ChainsOfSlenderBeamsAreSolvedExactlyWithoutAlarm) {
  // Their first solutions are off by up to 9e-4 (5000 beams, band solver),
  // and the relative residual of even their exact solutions grows with
  // their length: refinement brings them to their last digits, and the
  // estimate knows it.
  for (const int n : {500, 1000, 5000})
    for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse}) {
      SCOPED_TRACE(std::to_string(n) + " beams, " + name(method));
      Cantilever c(n);
      sparse::Factorization f;
      const statics::SolutionCheck check = c.solve(method, f);
      EXPECT_EQ(statics::judge(check), Verdict::Sound);
      EXPECT_EQ(statics::checkwarning(check, ""), "");
      EXPECT_LT(check.error[0], 1e-8);
      EXPECT_LT(c.tiperror(), 1e-8);
    }
}

TEST(SolutionCheck, StiffPartsNextToSoftOnesAreJudgedByTheEstimatedError) {
  // Eight beams of 125, the outer four `ratio` times stiffer.
  struct Case {
    double ratio;
    bool refused;
    double tip;  // tolerance of the tip against beam theory
  };
  const Case cases[] = {{1, false, 1e-12}, {1e6, false, 1e-6}, {1e9, false, 1e-4}, {1e12, true, 0}};
  for (const Case& c : cases)
    for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse}) {
      SCOPED_TRACE("ratio " + std::to_string(c.ratio) + ", " + name(method));
      Cantilever m(8, 125, c.ratio);
      sparse::Factorization f;
      const statics::SolutionCheck check = m.solve(method, f);
      const Verdict v = statics::judge(check);
      const std::string ratio = statics::stiffnessratio(m.rs, m.k, m.held);
      EXPECT_EQ(ratio.empty(), c.ratio < statics::kStiffContrast) << ratio;
      if (c.refused) {
        // The results would be off by percents however exactly refinement
        // met the equations.
        EXPECT_EQ(v, Verdict::Refused);
        const std::string text = statics::checkrefusal(check, ratio);
        EXPECT_NE(text.find("TOO BADLY CONDITIONED FOR ITS RESULTS TO BE TRUSTED: THE DISPLACEMENTS OF LOAD CASE 1"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("VERY STIFF PARTS NEXT TO SOFT ONES"), std::string::npos) << text;
        continue;
      }
      // Solved; warned where, and only where, the estimate lies above the
      // limit, and the tip as near beam theory as the matrix allows.
      ASSERT_NE(v, Verdict::Refused);
      EXPECT_EQ(v == Verdict::Warned, check.error[0] > statics::kWarnAbove || check.imbalance[0] > statics::kWarnAbove);
      EXPECT_LT(m.tiperror(), c.tip);
    }
}

TEST(SolutionCheck, LoadCasesCheckedTogetherHaveTheEstimatesEachHasAlone) {
  // The tip and the middle node loaded across the beams, the outer beams
  // stiffer so that the matrix's own round-off has a share; each load case's
  // estimates, the solution's and the matrix's, as its check alone gives
  // them (to the round-off of the solutions that find them).
  const int middle = 4 * 3 + 2;
  for (const double ratio : {1e3, 1e6})
    for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse}) {
      SCOPED_TRACE("ratio " + std::to_string(ratio) + ", " + name(method));
      std::vector<statics::SolutionCheck> alone;
      for (int lc = 1; lc <= 2; ++lc) {
        Cantilever m(8, 125, ratio);
        if (lc == 2) {
          m.loads(1, 8 * 3 + 2) = 0.0;
          m.loads(1, middle) = 500.0;
        }
        sparse::Factorization f;
        alone.push_back(m.solve(method, f));
      }
      Cantilever m(8, 125, ratio);
      m.rs.nloadcases = 2;
      const Table2<double> one = m.loads;
      m.loads.dim(2, m.rs.neq);
      for (int e = 1; e <= m.rs.neq; ++e) m.loads(1, e) = one(1, e);
      m.loads(2, middle) = 500.0;
      statics::SolveOptions opt;
      opt.ndof = 3;
      opt.anatype = 2;
      sparse::Factorization f;
      f.analyse(m.k, m.held, method);
      f.factor(opt);
      m.rs.loadvec = m.loads;
      f.solve({m.rs.loadvec.row(1), 2, static_cast<std::size_t>(m.rs.loadvec.cols)}, opt);
      const statics::SolutionCheck both =
          statics::checksolution(m.rs, m.k, m.held, m.original, f, m.loads, m.loads, opt);
      ASSERT_EQ(both.solution.size(), 2u);
      ASSERT_EQ(both.matrix.size(), 2u);
      for (int lc = 0; lc < 2; ++lc) {
        SCOPED_TRACE("load case " + std::to_string(lc + 1));
        EXPECT_EQ(both.refinements, alone[lc].refinements);
        EXPECT_GT(alone[lc].matrix[0], 0.0);
        EXPECT_NEAR(both.matrix[lc], alone[lc].matrix[0], 1e-6 * alone[lc].matrix[0]);
        EXPECT_NEAR(both.solution[lc], alone[lc].solution[0], 1e-3 * alone[lc].solution[0] + 1e-17);
      }
    }
}

// The springs of Chain on a grid of side x side nodes in the XY plane, 100
// apart, each node joined to the next along X and along Y; node 1 held by
// the penalty; nc load cases of loads at scattered nodes.
struct SpringGrid {
  RunState rs;
  sparse::SparseMatrix k;
  std::vector<char> held;
  std::vector<double> original;
  Table2<double> loads;

  SpringGrid(int side, int nc) {
    const int nnodes = side * side;
    rs.anatype = 1;
    rs.ndof = 2;
    rs.nnodes = nnodes;
    rs.neq = 2 * nnodes + 2;
    rs.nloadcases = nc;
    rs.xyz.dim(nnodes, 3);
    sparse::Connectivity c;
    std::vector<std::pair<int, int>> springs;
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        const int node = j * side + i + 1;
        rs.xyz(node, 1) = 100.0 * i;
        rs.xyz(node, 2) = 100.0 * j;
        if (i + 1 < side) springs.push_back({node, node + 1});
        if (j + 1 < side) springs.push_back({node, node + side});
      }
    for (const auto& [a, b] : springs) c.add({a, b});
    k = sparse::pattern(nnodes, 2, c);
    for (const auto& [a, b] : springs)
      for (int d = 1; d <= 2; ++d) {
        const double s = d == 1 ? 2000.0 : 500.0;
        const int i = (a - 1) * 2 + d, j = (b - 1) * 2 + d;
        sparse::addentry(k, i, i, s);
        sparse::addentry(k, j, j, s);
        sparse::addentry(k, i, j, -s);
      }
    held.assign(static_cast<std::size_t>(k.n) + 1, 0);
    original.assign(static_cast<std::size_t>(k.n) + 1, 0.0);
    for (int e = 1; e <= 2; ++e) {
      held[e] = 1;
      original[e] = k.diag(e);
      k.diag(e) = 1e30;
    }
    loads.dim(nc, rs.neq);
    for (int q = 1; q <= nc; ++q)
      for (int node = 2; node <= nnodes; node += 37 * q + 11)
        loads(q, (node - 1) * 2 + 1 + (node + q) % 2) = 100.0 * q - node;
  }
};

TEST(SolutionCheck, ValuesKeptInTheirFileAreCheckedAsValuesInMemory) {
  // Lent to the factorisation with the file that holds them, the matrix's
  // values stay there while the factor stands, and the check reads them
  // a few nodes at a time: its estimates, its refinement and the nodal
  // forces are those of the same check with the values in memory, to the
  // bit, for one to five load cases (each count of vectors a pass takes
  // side by side), for a solution that is refined, and with the penalties
  // of the held freedoms (not in the file) on the diagonal.
  const std::filesystem::path dir = testfolders::freshFolder("checkaway");
  const std::string mat = (dir / "k.MAT").string();
  const struct {
    int nc;
    double perturbation;
  } cases[] = {{1, 0.0}, {2, 1e-6}, {3, 0.0}, {5, 1e-6}};
  for (const auto [nc, perturbation] : cases) {
    SCOPED_TRACE(std::to_string(nc) + " load cases, solution off by " + std::to_string(perturbation));
    auto check = [&](bool away, Table2<double>& solution) {
      SpringGrid g(120, nc);
      statics::SolveOptions opt;
      opt.ndof = 2;
      opt.anatype = 1;
      sparse::Factorization f;
      f.analyse(g.k, g.held, sparse::Method::Sparse);
      if (away) {
        sparse::writeSparseFile(mat, g.k, g.rs.nnodes, 2);
        f.lendvalues(g.k, sparse::matrixreader(mat, g.k, g.rs.nnodes, 2), 2);
      }
      f.factor(opt);
      EXPECT_EQ(g.k.away != nullptr, away);
      if (away) {
        EXPECT_GT(g.k.away->blocks.size(), 3u);
      }
      g.rs.loadvec = g.loads;
      f.solve({g.rs.loadvec.row(1), nc, static_cast<std::size_t>(g.rs.loadvec.cols)}, opt);
      for (int q = 1; q <= nc; ++q)
        for (int e = 3; e <= g.k.n; ++e) g.rs.loadvec(q, e) *= 1.0 + perturbation * (e % 7);
      const statics::SolutionCheck out =
          statics::checksolution(g.rs, g.k, g.held, g.original, f, g.loads, g.loads, opt);
      solution = g.rs.loadvec;
      return out;
    };
    Table2<double> inmemory, infile;
    const statics::SolutionCheck want = check(false, inmemory), got = check(true, infile);
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    EXPECT_EQ(want.refinements > 0, perturbation > 0.0);
    EXPECT_EQ(got.refinements, want.refinements);
    EXPECT_TRUE(same(got.error, want.error));
    EXPECT_TRUE(same(got.first, want.first));
    EXPECT_TRUE(same(got.matrix, want.matrix));
    EXPECT_TRUE(same(got.imbalance, want.imbalance));
    EXPECT_TRUE(same(got.forces.v, want.forces.v));
    EXPECT_TRUE(same(infile.v, inmemory.v));
  }
}

TEST(SolutionCheck, ChainsOfSlenderBeamsAreNoMechanismsAndPinnedOnesAre) {
  // The tip of the clamped chain of 10000 beams keeps a pivot of 1e-12 of
  // its diagonal, and the solution of a load in any direction lies within
  // the round-off of the products of a rigid motion (an energy ratio of
  // some 1e-17); but the matrix, exact, holds every bit of it. Released at
  // its root (held along X and Y, free to turn), a chain is a mechanism:
  // it turns about its root, and its tip's rotation is the highest freedom
  // that moves. (Pinned, the chain of 10000 beams is beyond telling: its
  // elastic modes are as soft as the round-off of its pivots.)
  struct Case {
    const char* name;
    int beams;
    bool turns;  // the root's rotation is free
  };
  for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse})
    for (const Case& c : {Case{"clamped", 10000, false}, Case{"clamped", 1000, false}, Case{"pinned", 1000, true}}) {
      SCOPED_TRACE(std::string(name(method)) + ", " + c.name + " " + std::to_string(c.beams));
      Cantilever m(c.beams);
      if (c.turns) {
        m.held[3] = 0;
        m.k.diag(3) = m.original[3];
      }
      sparse::Factorization f;
      statics::SolveOptions opt;
      opt.ndof = 3;
      opt.anatype = 2;
      f.analyse(m.k, m.held, method);
      bool singular = false;
      try {
        f.factor(opt);
      } catch (const StageError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("MECHANISM AT NODE ", 0), 0u) << e.what();
        singular = true;
      }
      const statics::Unheld unheld =
          singular ? statics::Unheld{} : statics::unheldmotion(m.rs, m.k, m.held, m.original, f, opt);
      EXPECT_EQ(singular || unheld.found, c.turns);
      const statics::Mechanism found =
          statics::findmechanism(m.rs, m.k, m.held, m.original, opt, method, unheld.motion);
      EXPECT_EQ(found.motions, c.turns ? 1 : 0);
      EXPECT_EQ(found.equation, c.turns ? 3 * (c.beams + 1) : 0);
    }
}

TEST(SolutionCheck, ForcesOfRoundoffAreWhatTheMatrixGivesARigidMotion) {
  // Two plane-frame beams (X, Y, RZ) of length 1 along X, EA 100 and EI 1:
  // a matrix of whole numbers, exact. Node 1 held by the penalty; nodes 2
  // and 3 moved and turned.
  struct Case {
    const char* name;
    int row, column;  // an entry changed (equations), 0 none
    double change;
    double force5, force8;  // wanted at the free freedoms DY of nodes 2 and 3
    double within;          // of them, and 0 at the others
  };
  const double delta = std::ldexp(1.0, -40);
  const Case cases[] = {
      {"exact", 0, 0, 0, 0, 0, 1e-3 * delta},
      // A coupling off by delta: each of its rows takes delta times the
      // other freedom moved with its own node, 0.3 + 0.2 (x3 - x2) and
      // 0.9 + 0.4 (x2 - x3).
      {"a coupling off", 5, 8, delta, 0.5 * delta, 0.5 * delta, 1e-3 * delta},
      // A spring to the ground is part of the model, not round-off: its
      // force on node 3 (900) is not taken, only the round-off its row may
      // have: a machine epsilon of its terms, some 1000 times 0.9.
      {"a spring to the ground", 8, 8, 1000, 0, 0, 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState rs;
    rs.anatype = 2;
    rs.ndof = 3;
    rs.nnodes = 3;
    rs.xyz.dim(3, 3);
    for (int n = 1; n <= 3; ++n) rs.xyz(n, 1) = n - 1;
    sparse::Connectivity con;
    con.add({1, 2});
    con.add({2, 3});
    sparse::SparseMatrix k = sparse::pattern(3, 3, con);
    const double ke[6][6] = {{100, 0, 0, -100, 0, 0}, {0, 12, 6, 0, -12, 6},  {0, 6, 4, 0, -6, 2},
                             {-100, 0, 0, 100, 0, 0}, {0, -12, -6, 0, 12, -6}, {0, 6, 2, 0, -6, 4}};
    for (int b = 0; b < 2; ++b)
      for (int r = 0; r < 6; ++r)
        for (int q = r; q < 6; ++q)
          if (ke[r][q] != 0.0) sparse::addentry(k, 3 * b + r + 1, 3 * b + q + 1, ke[r][q]);
    if (c.row) sparse::addentry(k, c.row, c.column, c.change);
    std::vector<char> held(10, 0);
    std::vector<double> original(10, 0.0);
    for (int e = 1; e <= 3; ++e) {
      held[e] = 1;
      original[e] = k.diag(e);
      k.diag(e) = 1e30;
    }
    const std::vector<double> u = {0, 1e-25, 0, 0, 0.1, 0.3, 0.2, 0.25, 0.9, 0.4};
    const std::vector<double> s = statics::roundoffforces(rs, k, held, original, u.data(), 1, u.size());
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(s[e], 0.0) << "held freedom " << e;
    for (int e = 4; e <= 9; ++e) {
      const double want = e == 5 ? c.force5 : e == 8 ? c.force8 : 0.0;
      EXPECT_NEAR(s[e], want, c.within) << "freedom " << e;
    }
    // The work of the forces on the mode u against its stiffness.
    const double work = c.force5 * u[5] + c.force8 * u[8];
    EXPECT_NEAR(statics::eigenvalueroundoff(rs, k, held, original, 2.0, u.data(), 3.0), work / 6.0, c.within);
  }
}

// Numbers from a seed, the same on every machine: next() in 0 .. 999,
// between(lo, hi) in [lo, hi).
struct Draws {
  unsigned seed;
  unsigned next() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 1000;
  }
  double between(double lo, double hi) { return lo + (hi - lo) * (next() + next() / 1000.0) / 1000.0; }
};

// A run of nnodes nodes in space (DX .. RZ), each coordinate drawn in
// [-size, size); with `step`, rounded to a multiple of it.
RunState spacenodes(int nnodes, double size, double step, Draws& draw) {
  RunState rs;
  rs.anatype = 3;
  rs.ndof = 6;
  rs.nnodes = nnodes;
  rs.xyz.dim(nnodes, 3);
  for (int node = 1; node <= nnodes; ++node)
    for (int a = 1; a <= 3; ++a) {
      const double x = draw.between(-size, size);
      rs.xyz(node, a) = step > 0 ? std::round(x / step) * step : x;
    }
  return rs;
}

// K, dense by rows, of elements in space (DX .. RZ) between the nodes a <
// b <= a + reach of rs: the sum of s g g^T, g the strain of an element,
// p . (u_b - u_a - w_a x (x_b - x_a)) or m . (w_b - w_a), p and m drawn in
// [-1, 1)^3 and s from 1 to 1e8, which a rigid motion leaves 0. Each
// element's nodes go to `con` where it is given.
std::vector<double> rigidfreematrix(const RunState& rs, int reach, Draws& draw, sparse::Connectivity* con = nullptr) {
  const int nnodes = rs.nnodes, ndof = 6, n = nnodes * ndof;
  std::vector<double> dense(static_cast<std::size_t>(n) * n, 0.0);
  for (int a = 1; a <= nnodes; ++a)
    for (int b = a + 1; b <= std::min(nnodes, a + reach); ++b) {
      if (con) con->add({a, b});
      for (int kind = 0; kind < 2; ++kind) {
        double g[12] = {}, d[3], v[3];
        for (int i = 0; i < 3; ++i) {
          d[i] = rs.xyz(b, i + 1) - rs.xyz(a, i + 1);
          v[i] = draw.between(-1.0, 1.0);
        }
        const int at = kind == 0 ? 0 : 3;
        for (int i = 0; i < 3; ++i) {
          g[at + i] = -v[i];
          g[6 + at + i] = v[i];
        }
        if (kind == 0)  // the rotation of a: -(d x p)
          for (int i = 0; i < 3; ++i) g[3 + i] = -(d[(i + 1) % 3] * v[(i + 2) % 3] - d[(i + 2) % 3] * v[(i + 1) % 3]);
        const double stiffness = std::pow(10.0, draw.between(0.0, 8.0));
        for (int r = 0; r < 12; ++r)
          for (int c = 0; c < 12; ++c) {
            const int er = (r < 6 ? a - 1 : b - 1) * ndof + r % 6, ec = (c < 6 ? a - 1 : b - 1) * ndof + c % 6;
            dense[static_cast<std::size_t>(er) * n + ec] += stiffness * g[r] * g[c];
          }
      }
    }
  return dense;
}

// The upper triangle of `dense` (n x n, nodes of ndof freedoms) with
// columns that keep rows of their own choosing: a coupling that is not 0
// left out one time in `dropped`, one that is 0 kept as a stored zero one
// time in three, and every other node's first column leaving out the node
// before it.
sparse::SparseMatrix chosenrows(const std::vector<double>& dense, int n, int ndof, unsigned dropped, Draws& draw) {
  sparse::SparseMatrix k;
  k.n = n;
  k.colptr.assign(n + 1, 0);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i <= j; ++i) {
      const double value = dense[static_cast<std::size_t>(i) * n + j];
      if (i != j && (value == 0.0 ? draw.next() % 3 != 0 : draw.next() % dropped == 0)) continue;
      if (j % ndof == 0 && j / ndof % 2 == 1 && i / ndof == j / ndof - 1) continue;
      k.rowind.push_back(i);
      k.values.push_back(value);
    }
    k.colptr[j + 1] = static_cast<int>(k.rowind.size());
  }
  return k;
}

// Each vector's forces of round-off are its own, bit for bit, however
// many vectors are taken with it (one, two and four side by side, three
// and five one after the other). The matrix joins nodes in space (DX ..
// RZ) by elements that a rigid motion does not strain, their terms
// spanning eight orders of size, so that the rows' forces are round-off
// and count whole; its columns keep rows of their own choosing, so that
// some rows lie in nodes the node's first column does not reach, and
// stored zeros; some diagonals are held.
TEST(SolutionCheck, ForcesOfRoundoffOfAVectorDoNotDependOnTheOthersTakenWithIt) {
  const int nnodes = 9, ndof = 6, n = nnodes * ndof;
  Draws draw{4242};
  const RunState rs = spacenodes(nnodes, 70.0, 0.0, draw);
  sparse::SparseMatrix k = chosenrows(rigidfreematrix(rs, 2, draw), n, ndof, 9, draw);
  std::vector<char> held(n + 1, 0);
  std::vector<double> original(n + 1, 0.0);
  for (int e : {1, 2, 3, 17, 40}) {
    held[e] = 1;
    original[e] = k.diag(e);
    k.diag(e) = 1e30;
  }
  const int nv = 5;
  const std::size_t stride = n + 1;
  std::vector<double> x(stride * nv, 0.0);
  for (int c = 0; c < nv; ++c)
    for (int e = 1; e <= n; ++e)
      if (draw.next() % 7 != 0) x[c * stride + e] = draw.between(-1.0, 1.0) * std::pow(10.0, draw.between(-4.0, 0.0));
  const std::vector<double> alone = statics::roundoffforces(rs, k, held, original, x.data(), nv, stride);
  for (int first = 0; first < nv; ++first)
    for (int count = 1; first + count <= nv; ++count) {
      SCOPED_TRACE(std::to_string(count) + " from " + std::to_string(first));
      const std::vector<double> s = statics::roundoffforces(rs, k, held, original, x.data() + first * stride, count, stride);
      for (int c = 0; c < count; ++c)
        for (int e = 0; e <= n; ++e) {
          const double got = s[c * stride + e], want = alone[(first + c) * stride + e];
          EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "vector " << first + c << ", " << e << ": " << got << " against " << want;
        }
    }
}

// The forces of round-off against a plain reference: each free row's
// force on the rigid motion of its node, the terms K_ej times the motion at
// freedom j (w x (x_j - x_e) for a translation, products exact in pairs),
// added by a compensated sum one row at a time in the order of the stored
// entries, and the sum of their magnitudes T. A force within 1000 machine
// epsilons of T is the force (within the round-off of doubled sums, a
// machine epsilon squared of T per term, and its own last bit); one beyond
// it, a part that resists the motion (a spring to the ground), is a machine
// epsilon of T with the force's sign. On a matrix of elements in space that
// a rigid motion does not strain, their terms spanning eight orders of
// size, some diagonals held and springs on others, as the element pattern
// stores it (its rows kept by node) and with columns that keep rows of
// their own choosing and stored zeros; for one to four vectors, each of
// the ways the sums are laid out.
TEST(SolutionCheck, ForcesOfRoundoffAreThoseOfAPlainCompensatedSum) {
  const int nnodes = 8, ndof = 6, n = nnodes * ndof;
  Draws draw{2718};
  // Places of a few binary digits, as coordinates typed to a tenth keep
  // some, so that their differences are exact.
  const RunState rs = spacenodes(nnodes, 90.0, 1.0 / 16, draw);
  // K of elements that a rigid motion does not strain, and springs to the
  // ground on some diagonals.
  sparse::Connectivity con;
  std::vector<double> dense = rigidfreematrix(rs, 3, draw, &con);
  for (int e : {8, 21, 33}) dense[static_cast<std::size_t>(e - 1) * n + e - 1] += 1e6;  // springs
  const std::vector<int> heldeqs = {1, 2, 3, 4, 5, 6, 29};
  auto holding = [&](sparse::SparseMatrix& k, std::vector<char>& held, std::vector<double>& original) {
    held.assign(n + 1, 0);
    original.assign(n + 1, 0.0);
    for (int e : heldeqs) {
      held[e] = 1;
      original[e] = k.diag(e);
      k.diag(e) = 1e30;
    }
  };
  // As the element pattern stores it, rows kept by node.
  sparse::SparseMatrix bynode = sparse::pattern(nnodes, ndof, con);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      const double value = dense[static_cast<std::size_t>(i - 1) * n + j - 1];
      if (value != 0.0) {
        ASSERT_TRUE(sparse::addentry(bynode, i, j, value));
      }
    }
  ASSERT_TRUE(bynode.compactrows(ndof));
  // Columns that keep rows of their own choosing, and stored zeros.
  sparse::SparseMatrix chosen = chosenrows(dense, n, ndof, 7, draw);
  const int nv = 4;
  const std::size_t stride = n + 1;
  std::vector<double> x(stride * nv, 0.0);
  for (int c = 0; c < nv; ++c)
    for (int e = 1; e <= n; ++e)
      if (draw.next() % 7 != 0) x[c * stride + e] = draw.between(-1.0, 1.0) * std::pow(10.0, draw.between(-4.0, 0.0));

  const double eps = std::numeric_limits<double>::epsilon();
  const int freedom[6][2] = {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};  // axis, translation
  for (sparse::SparseMatrix* k : {&bynode, &chosen}) {
    SCOPED_TRACE(k == &bynode ? "rows kept by node" : "rows of its own choosing");
    std::vector<char> held;
    std::vector<double> original;
    holding(*k, held, original);
    // The stored entries (row, column, value), the held diagonals their own.
    struct Entry {
      int i, j;
      double v;
    };
    std::vector<Entry> entries;
    for (int j = 1; j <= n; ++j) {
      const int* rows = k->rows(j - 1);
      for (int p = k->colptr[j - 1]; p < k->colptr[j]; ++p) {
        const int i = rows[p - k->colptr[j - 1]] + 1;
        entries.push_back({i, j, i == j && held[i] ? original[i] : k->values[p]});
      }
    }
    for (int nvec = 1; nvec <= nv; ++nvec) {
      SCOPED_TRACE(std::to_string(nvec) + " vectors");
      const std::vector<double> s = statics::roundoffforces(rs, *k, held, original, x.data(), nvec, stride);
      int beyond = 0, within = 0;
      for (int c = 0; c < nvec; ++c)
        for (int e = 1; e <= n; ++e) {
          if (held[e]) {
            EXPECT_EQ(s[c * stride + e], 0.0) << "held " << e;
            continue;
          }
          const int node = (e - 1) / ndof + 1;
          const double* u = x.data() + c * stride + (node - 1) * ndof;
          // The motion of e's node at freedom j, exactly as hi + lo.
          auto motion = [&](int j, double& hi, double& lo) {
            const int f = (j - 1) % ndof, other = (j - 1) / ndof + 1;
            const int a = freedom[f][0];
            hi = u[1 + f];
            lo = 0.0;
            if (!freedom[f][1] || other == node) return;
            const int b = (a + 1) % 3, cc = (a + 2) % 3;
            const double db = rs.xyz(other, b + 1) - rs.xyz(node, b + 1), dc = rs.xyz(other, cc + 1) - rs.xyz(node, cc + 1);
            for (const auto& [w, d] : {std::pair{u[4 + b], dc}, std::pair{-u[4 + cc], db}}) {
              const double p = w * d;
              // hi + lo + p + its rounding, as two sums of two.
              const double t = hi + p, bb = t - hi, err = (hi - (t - bb)) + (p - bb);
              hi = t;
              lo += err + std::fma(w, d, -p);
            }
          };
          // A compensated sum (Neumaier's) of every exact part of every term.
          double sum = 0.0, comp = 0.0, size = 0.0;
          int terms = 0;
          auto add = [&](double v) {
            const double t = sum + v;
            comp += std::fabs(sum) >= std::fabs(v) ? (sum - t) + v : (v - t) + sum;
            sum = t;
          };
          for (const Entry& en : entries) {
            if (en.v == 0.0 || (en.i != e && en.j != e)) continue;
            double hi, lo;
            motion(en.i == e ? en.j : en.i, hi, lo);
            const double p = en.v * hi;
            add(p);
            add(std::fma(en.v, hi, -p));
            add(en.v * lo);
            size += std::fabs(p);
            ++terms;
          }
          const double force = sum + comp, got = s[c * stride + e];
          if (std::fabs(force) > statics::kRoundoffBeyond * eps * size) {
            ++beyond;
            EXPECT_EQ(std::signbit(got), std::signbit(force)) << e;
            EXPECT_NEAR(std::fabs(got), eps * size, terms * eps * eps * size) << "row " << e << " beyond";
          } else {
            ++within;
            EXPECT_NEAR(got, force, 4.0 * terms * eps * eps * size + eps * std::fabs(force)) << "row " << e;
          }
        }
      // Both kinds of rows were met.
      EXPECT_GT(beyond, 0);
      EXPECT_GT(within, 0);
    }
  }
}

// K x in doubled precision is the sum of each row in one order, whatever
// the build takes it on: the row's own column's terms and its diagonal,
// then the terms of the later columns that hold it, each product exact.
// The rows of K u that the nodal forces sum again (those of the held
// freedoms) are product()'s own, bit for bit, and the strain energy ratio
// is x.K x over the sum of its terms' magnitudes in column order: on a
// matrix whose terms span sixteen orders of size and cancel, for one to
// four vectors, any rows chosen; the rows not chosen are left as they were.
TEST(SolutionCheck, ChosenRowsOfTheProductAreTheWholeProductsRows) {
  const int n = 40;
  // hi + lo += a * b: the product's rounding error added to lo with that
  // of the sum (a term of K x), or after it (the strain energy).
  struct Sum {
    double hi = 0.0, lo = 0.0;
    void add(double a, double b, bool together) {
      const double p = a * b, s = hi + p, bb = s - hi, e = (hi - (s - bb)) + (p - bb);
      hi = s;
      if (together) {
        lo += e + std::fma(a, b, -p);
      } else {
        lo += e;
        lo += std::fma(a, b, -p);
      }
    }
  };
  sparse::SparseMatrix k;
  k.n = n;
  k.colptr.assign(n + 1, 0);
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 1000;
  };
  for (int j = 0; j < n; ++j) {
    for (int i = std::max(0, j - 19); i <= j; ++i) {
      if (i != j && next() % 3 == 0) continue;
      k.rowind.push_back(i);
      const double size = std::pow(10.0, static_cast<double>(next() % 17) - 8);
      const double mantissa = 1.0 + (next() + 0.5) / 997.0 + next() / 3.0e6;
      k.values.push_back(i == j ? 1e8 * mantissa : size * (next() % 2 ? 1.0 : -1.0) * mantissa);
    }
    k.colptr[j + 1] = static_cast<int>(k.rowind.size());
  }
  for (int nv = 1; nv <= 4; ++nv) {
    SCOPED_TRACE(nv);
    const std::size_t stride = n + 1;
    std::vector<double> x(stride * nv), whole(stride * nv, 0.0), rows(stride * nv, -7.0);
    for (double& v : x)
      v = (static_cast<double>(next()) - 500.0 + next() / 7.0e3) * std::pow(10.0, static_cast<double>(next() % 9) - 4);
    std::vector<char> chosen(n + 1, 0);
    for (int e = 1; e <= n; ++e) chosen[e] = next() % 3 == 0 || e == 1 || e == n;
    statics::product(k, x.data(), whole.data(), nv, stride);
    for (int c = 0; c < nv; ++c) {
      const double* xc = x.data() + c * stride;
      std::vector<Sum> want(n + 1);
      double bound = 0.0;
      for (int j = 0; j < n; ++j)
        for (int p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
          const int i = k.rowind[p] + 1;
          want[j + 1].add(k.values[p], xc[i], true);
          if (i != j + 1) want[i].add(k.values[p], xc[j + 1], true);
          bound += (i == j + 1 ? 1.0 : 2.0) * std::fabs(k.values[p] * xc[i] * xc[j + 1]);
        }
      Sum energy;
      for (int e = 1; e <= n; ++e) {
        const double y = want[e].hi + want[e].lo;
        EXPECT_EQ(std::memcmp(&whole[c * stride + e], &y, sizeof y), 0) << e << ": " << whole[c * stride + e] << " against " << y;
        energy.add(xc[e], want[e].hi, false);
        energy.add(xc[e], want[e].lo, false);
      }
      const double ratio = statics::energyratio(k, std::vector<char>(n + 1, 0), xc), wantratio = std::fabs(energy.hi + energy.lo) / bound;
      EXPECT_EQ(std::memcmp(&ratio, &wantratio, sizeof ratio), 0) << ratio << " against " << wantratio;
    }
    statics::productrows(k, chosen, x.data(), rows.data(), nv, stride);
    for (int c = 0; c < nv; ++c)
      for (int e = 1; e <= n; ++e) {
        const double got = rows[c * stride + e];
        if (chosen[e])
          EXPECT_EQ(std::memcmp(&got, &whole[c * stride + e], sizeof got), 0) << e << ": " << got << " against " << whole[c * stride + e];
        else
          EXPECT_EQ(got, -7.0) << e;
      }
  }
}

TEST(SolutionCheck, EnergyRatioIsToldAboveALimitOnlyWhereItLiesThere) {
  // Free chains of 200 springs moved by x_i = 1 + s i: a rigid translation
  // and a stretch whose energy ratio is some s^2 / 4, from far above
  // kRigidEnergy down to nothing. The plain sums say "above" only where the
  // doubled ratio lies above the limit, and do say it where the motion
  // keeps plainly more energy than round-off. Springs of unit stiffness
  // cancel exactly; springs of tenths leave the plain sums their rounding,
  // far above the ratio of the smallest stretches.
  const int n = 201;
  auto chain = [&](bool tenths) {
    sparse::Connectivity c;
    for (int i = 1; i < n; ++i) c.add({i, i + 1});
    sparse::SparseMatrix k = sparse::pattern(n, 1, c);
    for (int i = 1; i < n; ++i) {
      const double s = tenths ? 0.1 * (i % 7 + 1) : 1.0;
      sparse::addentry(k, i, i, s);
      sparse::addentry(k, i + 1, i + 1, s);
      sparse::addentry(k, i, i + 1, -s);
    }
    return k;
  };
  const std::vector<char> held(n + 1, 0);
  enum Told { Yes, No, Either };
  struct Case {
    double stretch;
    Told plain;  // by the plain sums, against kRigidEnergy
  };
  // The ratio 2.5e-5, 2.5e-9, 1e-12 (within the plain sums' bound of the
  // limit), 2.26e-13 and 2.0e-13 (either side of it), 2.5e-17, 2.5e-21, 0.
  const Case cases[] = {{1e-2, Yes}, {1e-4, Yes}, {2e-6, Either}, {9.5e-7, Either},
                        {9e-7, No},  {1e-8, No},  {1e-10, No},    {0.0, No}};
  for (const bool tenths : {false, true}) {
    const sparse::SparseMatrix k = chain(tenths);
    for (const double limit : {statics::kRigidEnergy, 1e-9, 1e-20}) {
      for (const Case& cs : cases) {
        char trace[80];
        std::snprintf(trace, sizeof trace, "%s, limit %g, stretch %g", tenths ? "tenths" : "units", limit, cs.stretch);
        SCOPED_TRACE(trace);
        std::vector<double> x(n + 1, 0.0);
        for (int i = 1; i <= n; ++i) x[i] = 1.0 + cs.stretch * i;
        const bool above = statics::energyratioabove(k, held, x.data(), limit);
        const double ratio = statics::energyratio(k, held, x.data());
        if (above) {
          EXPECT_GT(ratio, limit);
        }
        if (limit == statics::kRigidEnergy && cs.plain != Either) {
          EXPECT_EQ(above, cs.plain == Yes) << ratio;
        }
      }
    }
  }
}

TEST(SolutionCheck, ImbalanceIsWhatTheTotalsMissTheLoadsByAgainstTheLoadsAndTheirMomentsOverTheSize) {
  // Two nodes 1000 apart in the plane frame (X, Y, RZ), node 1 held; the
  // nodal forces K u of the matrix without constraints: its reactions at
  // node 1, the loads it carries at node 2.
  struct Case {
    const char* name;
    std::vector<double> forces;   // nodal forces K u, freedoms 1..6
    std::vector<double> applied;  // applied loads
    bool prescribed;              // supports moved by prescribed displacements
    double want;
    double settlement = 0;        // the forces their motion puts on the model along X, each by its size
  };
  const Case cases[] = {
      {"balanced", {-100, 0, 0, 100, 0, 0}, {0, 0, 0, 100, 0, 0}, false, 0},
      // The reaction is ten short of the load.
      {"ten lost", {-90, 0, 0, 100, 0, 0}, {0, 0, 0, 100, 0, 0}, false, 0.1},
      // Against the direction with the largest loads, not their sum.
      {"ten lost beside larger loads", {-90, -1e4, 0, 100, 1e4, 0}, {0, 0, 0, 100, 1e4, 0}, false, 1e-3},
      // Reactions far above the loads (the couple at a clamped root) hide
      // nothing the totals show.
      {"beside a couple of reactions", {1e4, -1, 5e3, -1e4 + 1e-5, 1, 0}, {0, 0, 0, 0, 1, 0}, false, 1e-5},
      // A moment alone: forces of round-off against the moment over the
      // size.
      {"moments alone", {0, 0, -1e5, 1e-13, 0, 1e5}, {0, 0, 0, 0, 0, 1e5}, false, 1e-15},
      // Moved supports load the model through the reactions: with them.
      {"a support moved", {-100, 0, 0, 100 + 2e-3, 0, 0}, {0, 0, 0, 0, 0, 0}, true, 2e-3 / 200.002},
      {"a support moved beside a load", {-100, 0, 0, 100 + 2e-3, 0, 0}, {0, 0, 0, 1, 0, 0}, true, 2e-3 / 201.002},
      {"no loads", {-100, 0, 0, 100 + 2e-3, 0, 0}, {0, 0, 0, 0, 0, 0}, false, 2e-3 / 200.002},
      // A structure that follows its supports as a whole: reactions of
      // round-off alone, against the forces the supports' motion puts on
      // it, not against themselves.
      {"a settlement followed as a whole", {2e-10, 0, 0, 1e-10, 0, 0}, {0, 0, 0, 0, 0, 0}, true, 3e-14, 1e4},
      // A sum beyond that round-off is out of balance still.
      {"a settlement out of balance", {-100, 0, 0, 150, 0, 0}, {0, 0, 0, 0, 0, 0}, true, 5e-3, 1e4},
      // Reactions above those forces set the scale themselves.
      {"a settlement beside larger reactions", {-1e5, 0, 0, 1e5 + 2e-3, 0, 0}, {0, 0, 0, 0, 0, 0}, true,
       2e-3 / 200000.002, 1e4},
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
    statics::SettlementForces settlement;
    settlement.moved = c.prescribed;
    settlement.along[0] = c.settlement;
    EXPECT_NEAR(statics::imbalances(rs, f, a, settlement)[0], c.want, 1e-6 * c.want + 1e-30);
  }
}

TEST(SolutionCheck, VerdictFromTheEstimatesAndTheImbalance) {
  // Figures above 1e-6 are stated; only those above 1e-4, which can change
  // a result in the digits it is read to, are warned of as inaccurate.
  struct Case {
    const char* name;
    std::vector<double> solution, matrix, imbalance;  // the estimate is solution + matrix
    bool diverged;
    Verdict verdict;
    const char* warning;  // text in the warning or statement, "" none
    const char* refusal;  // text in the refusal, "" none
    // The part of the rounding of the springs' values, added to the
    // estimate with the words "SPRING" where given.
    std::vector<double> springs = {};
  };
  const std::string small = ": BELOW 1.0E-04, TOO SMALL TO CHANGE THE RESULTS IN THEIR FIRST FOUR DIGITS (THE "
                            "ESTIMATE COVERS THE ARITHMETIC AND THE ROUNDING OF THE SPRINGS' VALUES, NOT THE DIGITS "
                            "OF THE MODEL'S OTHER DATA)";
  const std::string bothsmall = ": BOTH BELOW 1.0E-04, TOO SMALL TO CHANGE THE RESULTS IN THEIR FIRST FOUR DIGITS";
  const std::string stated1 = "THE DISPLACEMENTS HAVE AN ESTIMATED RELATIVE ERROR OF 2.0E-05 IN LOAD CASE 2" + small;
  const std::string stated2 =
      "THE DISPLACEMENTS HAVE AN ESTIMATED RELATIVE ERROR OF 3.0E-05 IN LOAD CASE 1, MOSTLY FROM THE ROUND-OFF OF THE "
      "STIFFNESS MATRIX ITSELF" + small;
  // The thin twisted beam: its tips within 1.4 % of the published values.
  const std::string twisted =
      "THE DISPLACEMENTS HAVE AN ESTIMATED RELATIVE ERROR OF 4.5E-06 IN LOAD CASE 1, MOSTLY FROM THE ROUND-OFF OF THE "
      "STIFFNESS MATRIX ITSELF; THE REACTIONS BALANCE THE LOADS TO 6.5E-06 IN LOAD CASE 1" + bothsmall;
  const std::string warnedwithstated =
      "WARNING: THE DISPLACEMENTS MAY BE INACCURATE: ESTIMATED RELATIVE ERROR 2.0E-04 IN LOAD CASE 1 (ABOVE 1.0E-04); "
      "THE MODEL IS BADLY CONDITIONED: RATIO; THE REACTIONS BALANCE THE LOADS TO 5.0E-06 IN LOAD CASE 1" + small;
  const std::string reactionswarned =
      "WARNING: THE REACTIONS DO NOT BALANCE THE LOADS TO 1.0E-04: OFF BY 3.0E-04 IN LOAD CASE 1; THE DISPLACEMENTS "
      "HAVE AN ESTIMATED RELATIVE ERROR OF 5.0E-06 IN LOAD CASE 1" + small;
  const Case cases[] = {
      {"round-off", {1e-15, 2e-16}, {0, 1e-16}, {1e-16, 0}, false, Verdict::Sound, "", ""},
      {"refined to 1e-12", {1e-12, 1e-15}, {0, 0}, {1e-16, 0}, false, Verdict::Sound, "", ""},
      {"one case stated", {1e-15, 2e-5}, {0, 0}, {1e-16, 0}, false, Verdict::Stated, stated1.c_str(), ""},
      {"one case warned", {3e-6, 2e-4}, {0, 0}, {1e-16, 0}, false, Verdict::Warned,
       "WARNING: THE DISPLACEMENTS MAY BE INACCURATE: ESTIMATED RELATIVE ERROR 3.0E-06 IN LOAD CASE 1, 2.0E-04 IN "
       "LOAD CASE 2 (ABOVE 1.0E-04); THE MODEL IS BADLY CONDITIONED: RATIO",
       ""},
      // Refinement leaves the round-off of the matrix itself.
      {"the matrix's round-off stated", {1e-12}, {3e-5}, {1e-7}, false, Verdict::Stated, stated2.c_str(), ""},
      {"the matrix's round-off warned", {1e-12}, {3e-4}, {1e-7}, false, Verdict::Warned,
       "WARNING: THE DISPLACEMENTS MAY BE INACCURATE: ESTIMATED RELATIVE ERROR 3.0E-04 IN LOAD CASE 1 (ABOVE "
       "1.0E-04), MOSTLY FROM THE ROUND-OFF OF THE STIFFNESS MATRIX ITSELF; THE MODEL IS BADLY CONDITIONED: RATIO",
       ""},
      {"the parts add up beyond the limit", {6e-7}, {6e-7}, {0}, false, Verdict::Stated,
       "ESTIMATED RELATIVE ERROR OF 1.2E-06 IN LOAD CASE 1", ""},
      {"the thin twisted beam", {2e-7}, {4.3e-6}, {6.5e-6}, false, Verdict::Stated, twisted.c_str(), ""},
      {"reactions stated", {1e-15}, {0}, {6.5e-6}, false, Verdict::Stated,
       "THE REACTIONS BALANCE THE LOADS TO 6.5E-06 IN LOAD CASE 1: BELOW 1.0E-04", ""},
      {"reactions off", {1e-15, 1e-15}, {0, 0}, {3e-4, 0}, false, Verdict::Warned,
       "WARNING: THE REACTIONS DO NOT BALANCE THE LOADS TO 1.0E-04: OFF BY 3.0E-04 IN LOAD CASE 1", ""},
      {"warned with the reactions stated", {2e-4}, {0}, {5e-6}, false, Verdict::Warned, warnedwithstated.c_str(), ""},
      {"reactions warned with the estimate stated", {5e-6}, {0}, {3e-4}, false, Verdict::Warned,
       reactionswarned.c_str(), ""},
      {"one case beyond the limit", {5e-3, 2e-5}, {0, 0}, {1e-16, 0}, false, Verdict::Refused, "",
       "THE DISPLACEMENTS OF LOAD CASE 1 HAVE AN ESTIMATED RELATIVE ERROR OF 5.0E-03 (ABOVE 1.0E-03); RATIO"},
      {"the matrix's round-off beyond the limit", {1e-9, 1e-15}, {2e-2, 0}, {1e-5, 0}, false, Verdict::Refused, "",
       "THE DISPLACEMENTS OF LOAD CASE 1 HAVE AN ESTIMATED RELATIVE ERROR OF 2.0E-02 (ABOVE 1.0E-03, MOSTLY FROM THE "
       "ROUND-OFF OF THE STIFFNESS MATRIX ITSELF); RATIO. NO RESULTS WERE WRITTEN"},
      // Displacements that pass with reactions that do not: a matrix out of
      // equilibrium with itself.
      {"reactions beyond the limit", {1e-15}, {4e-4}, {2e-3}, false, Verdict::Refused, "",
       "THE RESULTS CANNOT BE TRUSTED: THE REACTIONS OF LOAD CASE 1 DO NOT BALANCE ITS LOADS: OFF BY 2.0E-03 (ABOVE "
       "1.0E-03): THE STIFFNESS MATRIX IS OUT OF EQUILIBRIUM WITH ITSELF; RATIO. NO RESULTS WERE WRITTEN"},
      {"refinement fails on a stated estimate", {2e-6}, {0}, {0}, true, Verdict::Refused, "",
       "ESTIMATED RELATIVE ERROR OF 2.0E-06 OR MORE (REFINEMENT DOES NOT LOWER IT)"},
      {"refinement fails on round-off", {2e-8}, {0}, {0}, true, Verdict::Sound, "", ""},
      // What refinement cannot lower is the matrix's, not the solution's.
      {"refinement fails beside the matrix's round-off", {2e-9}, {5e-5}, {0}, true, Verdict::Stated,
       "ESTIMATED RELATIVE ERROR OF 5.0E-05 IN LOAD CASE 1", ""},
      {"not a number", {NAN}, {0}, {0}, false, Verdict::Refused, "", "TOO BADLY CONDITIONED"},
      // The springs' rounding: the data, said in its own words where it is
      // most of the estimate, from both sides of each limit.
      {"the springs' rounding within the figures stated", {1e-12}, {1e-7}, {0}, false, Verdict::Sound, "", "", {8e-7}},
      {"the springs' rounding stated", {1e-12}, {1e-7}, {0}, false, Verdict::Stated,
       "ESTIMATED RELATIVE ERROR OF 3.1E-06 IN LOAD CASE 1, MOSTLY FROM THE ROUNDING OF THE SPRINGS' VALUES", "",
       {3e-6}},
      {"the springs' rounding warned", {1e-12}, {1e-7}, {0}, false, Verdict::Warned,
       "WARNING: THE DISPLACEMENTS MAY BE INACCURATE: THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE THEM BY 9.0E-04 "
       "IN LOAD CASE 1 (ABOVE 1.0E-04): SPRING",
       "", {9e-4}},
      {"the springs' rounding refused", {1e-12}, {1e-7}, {0}, false, Verdict::Refused, "",
       "THE DATA CANNOT DECIDE THE RESULTS: THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE THE DISPLACEMENTS OF LOAD "
       "CASE 1 BY 1.1E-03 OF THEIR SIZE (ABOVE 1.0E-03): SPRING. NO RESULTS WERE WRITTEN",
       {1.1e-3}},
      // Beside a matrix's round-off that is most of it, the words are the
      // conditioning's.
      {"the springs' rounding beside a larger round-off", {1e-12}, {2e-3}, {0}, false, Verdict::Refused, "",
       "TOO BADLY CONDITIONED", {1e-3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    statics::SolutionCheck check;
    check.solution = c.solution;
    check.matrix = c.matrix;
    for (std::size_t i = 0; i < c.solution.size(); ++i) check.error.push_back(c.solution[i] + c.matrix[i]);
    if (!c.springs.empty()) statics::addspringpart(check, c.springs, "SPRING");
    check.first = c.solution;
    check.imbalance = c.imbalance;
    check.diverged = c.diverged;
    EXPECT_EQ(statics::judge(check), c.verdict);
    const std::string w = statics::checkwarning(check, "RATIO"), r = statics::checkrefusal(check, "RATIO");
    if (*c.warning)
      EXPECT_NE(w.find(c.warning), std::string::npos) << w;
    else
      EXPECT_EQ(w, "");
    // "Badly conditioned" and "may be inaccurate" only where an estimate
    // lies above 1e-4, a warning only where a figure does.
    const double worst = *std::max_element(check.error.begin(), check.error.end());
    const bool inaccurate = c.verdict != Verdict::Refused && worst > 1e-4;
    const bool data = w.find("THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE") != std::string::npos;
    EXPECT_EQ(w.find("BADLY CONDITIONED") != std::string::npos, inaccurate && !data) << w;
    EXPECT_EQ(w.find("MAY BE INACCURATE") != std::string::npos, inaccurate) << w;
    EXPECT_EQ(w.rfind("WARNING", 0) == 0, c.verdict == Verdict::Warned) << w;
    if (*c.refusal)
      EXPECT_NE(r.find(c.refusal), std::string::npos) << r;
    else
      EXPECT_EQ(r, "");
  }
}

TEST(SolutionCheck, FrequenciesAreJudgedByTheSameLimits) {
  struct Case {
    const char* name;
    std::vector<double> errors;  // of modes 1, 2, ...
    std::vector<double> matrix;  // their parts from the round-off of the matrix
    const char* text;            // "" none
  };
  const Case cases[] = {
      {"sound", {1e-12, 3e-9}, {}, ""},
      {"one mode stated", {1e-12, 3e-6}, {},
       "THE FREQUENCIES HAVE AN ESTIMATED RELATIVE ERROR OF 3.0E-06 IN MODE 2: BELOW 1.0E-04, TOO SMALL TO CHANGE "
       "THEM IN THEIR FIRST FOUR DIGITS (THE ESTIMATE COVERS THE ARITHMETIC, NOT THE DIGITS OF THE MODEL'S DATA)"},
      {"one mode warned", {1e-12, 3e-4}, {},
       "WARNING: THE FREQUENCIES MAY BE INACCURATE: ESTIMATED RELATIVE ERROR 3.0E-04 IN MODE 2 (ABOVE 1.0E-04); "
       "THE MODEL IS BADLY CONDITIONED: RATIO"},
      {"refused", {4e-2, 3e-6}, {1e-3, 0},
       "THE MODEL IS TOO BADLY CONDITIONED FOR ITS MODES TO BE TRUSTED: THE FREQUENCY OF MODE 1 HAS AN ESTIMATED "
       "RELATIVE ERROR OF 4.0E-02 (ABOVE 1.0E-03); RATIO. NO MODES WERE WRITTEN"},
      {"refused for the matrix's round-off", {4e-2, 3e-6}, {3e-2, 0},
       "THE MODEL IS TOO BADLY CONDITIONED FOR ITS MODES TO BE TRUSTED: THE FREQUENCY OF MODE 1 HAS AN ESTIMATED "
       "RELATIVE ERROR OF 4.0E-02 (ABOVE 1.0E-03, MOSTLY FROM THE ROUND-OFF OF THE STIFFNESS MATRIX ITSELF); RATIO. "
       "NO MODES WERE WRITTEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statics::modeverdicttext(c.errors, "RATIO", c.matrix), c.text);
  }
}

TEST(SolutionCheck, EigenvalueErrorIsThatOfTheRayleighQuotientOfTheMatrix) {
  // Masses 1 and 2 on springs of 1 (ground, node 1, node 2 in a row): the
  // lower eigenvalue (5 - sqrt(17)) / 4. Its mode, given with the
  // eigenvalue off by 1e-5, shows that error; a shape off by 1e-4 moves
  // the Rayleigh quotient by only about its square.
  sparse::Connectivity c;
  c.add({1, 2});
  sparse::SparseMatrix k = sparse::pattern(2, 1, c);
  sparse::addentry(k, 1, 1, 2.0);
  sparse::addentry(k, 1, 2, -1.0);
  sparse::addentry(k, 2, 2, 1.0);
  const double lambda = (5 - std::sqrt(17.0)) / 4;
  // K phi = lambda M phi: phi2 = (2 - lambda) phi1.
  const std::vector<double> phi = {0, 1, 2 - lambda}, bent = {0, 1, (2 - lambda) * (1 + 1e-4)};
  auto massnorm = [](const std::vector<double>& v) { return v[1] * v[1] + 2 * v[2] * v[2]; };
  EXPECT_LT(statics::eigenvalueerror(k, lambda, phi.data(), massnorm(phi)), 1e-15);
  EXPECT_NEAR(statics::eigenvalueerror(k, lambda * (1 + 1e-5), phi.data(), massnorm(phi)), 1e-5, 1e-9);
  EXPECT_LT(statics::eigenvalueerror(k, lambda, bent.data(), massnorm(bent)), 1e-7);
  EXPECT_EQ(statics::eigenvalueerror(k, lambda, phi.data(), 0.0), HUGE_VAL);
}

}  // namespace
