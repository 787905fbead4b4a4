// Element routines of the stiffness stage, checked on their global
// stiffness terms in the band matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include "support.h"

using namespace stifftest;

namespace {

struct Term {
  int node1, dof1, node2, dof2;
  double value;
};

void expectTerms(const Bench& b, const std::vector<Term>& terms, double tol = 1e-12) {
  for (const Term& t : terms)
    EXPECT_NEAR(b.K(b.eq(t.node1, t.dof1), b.eq(t.node2, t.dof2)), t.value, tol)
        << "node " << t.node1 << " dof " << t.dof1 << " with node " << t.node2 << " dof " << t.dof2;
}

// Global K times a displacement vector (equations from 1).
std::vector<double> times(const Bench& b, const std::vector<double>& u) {
  const int n = b.neqUsed();
  const auto a = fullMatrix(b.k, n);
  std::vector<double> f(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) f[i] += a[i * n + j] * u[j];
  return f;
}

using Vec3 = std::array<double, 3>;
Vec3 sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 unit(Vec3 a) {
  const double l = std::sqrt(dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

// The triangle record the geometry stage writes for corners pa, pb, pc.
void triRecord(Bench& b, int type, std::array<int, 3> nodes, Vec3 pa, Vec3 pb, Vec3 pc, int group) {
  const Vec3 c = {(pa[0] + pb[0] + pc[0]) / 3, (pa[1] + pb[1] + pc[1]) / 3, (pa[2] + pb[2] + pc[2]) / 3};
  const Vec3 x = unit(sub(pb, pa));
  const Vec3 v = unit(sub(pc, pa));
  const Vec3 n = unit(cross(x, v));
  const Vec3 y = unit(cross(n, x));
  const double xa = dot(sub(pa, c), x), xb = dot(sub(pb, c), x), xc = dot(sub(pc, c), x);
  const double ya = dot(sub(pa, c), y), yb = dot(sub(pb, c), y), yc = dot(sub(pc, c), y);
  const double area = std::fabs(xa * (yb - yc) - xb * (ya - yc) + xc * (ya - yb)) / 2;
  b.record({double(type), double(nodes[0]), double(nodes[1]), double(nodes[2]), xa - xb, xa - xc,
            xb - xc, ya - yb, ya - yc, yb - yc, x[0], x[1], x[2], y[0], y[1], y[2], area,
            double(group), c[0], c[1], c[2]});
}

// A line record between two points.
void lineRecord(Bench& b, int type, int n1, int n2, Vec3 p1, Vec3 p2, int group) {
  const Vec3 d = sub(p2, p1);
  const double L = std::sqrt(dot(d, d));
  const Vec3 c = L == 0 ? Vec3{0, 0, 0} : Vec3{d[0] / L, d[1] / L, d[2] / L};
  b.record({double(type), double(n1), double(n2), c[0], c[1], c[2], L, double(group),
            (p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2});
}

}  // namespace

// ---- shared steps ------------------------------------------------------------------

TEST(SharedSteps, AssemblyRowsAndColumns) {
  // Bars along X in analysis type 0 (3 freedoms per node), E A / L = 1.
  Bench b(0, 4);
  b.prop(1, 1, 1.0);
  b.prop(1, 4, 1.0);
  // Node numbers decreasing: node 3 to node 1, equations 7 and 1.
  lineRecord(b, 1, 3, 1, {1, 0, 0}, {0, 0, 0}, 1);
  EXPECT_EQ(b.K(1, 7), -1.0);
  EXPECT_EQ(b.K(7, 1), -1.0);
  EXPECT_EQ(b.K(1, 1), 1.0);
  EXPECT_EQ(b.K(7, 7), 1.0);
  // A second element on the same pair adds up, and so does one on node 1
  // with node 2.
  lineRecord(b, 1, 1, 3, {0, 0, 0}, {1, 0, 0}, 1);
  lineRecord(b, 1, 1, 2, {0, 0, 0}, {1, 0, 0}, 1);
  EXPECT_EQ(b.K(1, 7), -2.0);
  EXPECT_EQ(b.K(1, 4), -1.0);
  EXPECT_EQ(b.K(1, 1), 3.0);
  // Node 4 received nothing.
  for (int j = 1; j <= b.neqUsed(); ++j) EXPECT_EQ(b.K(b.eq(4, 1), j), 0.0);
}

// Every term of the element matrix lands on its own place of a sparse
// pattern, whatever the order of the element's freedoms: nodes in
// descending and mixed order, a node's freedoms not in a row, an equation
// twice (its terms add up; where it meets itself off the element's
// diagonal, the term and its mirror both land on the matrix's diagonal).
TEST(SharedSteps, AssemblyFindsEveryTermInASparsePattern) {
  const int nnodes = 9, ndof = 3;
  solver::sparse::Connectivity conn;
  conn.add({1, 2, 5, 4});
  conn.add({2, 3, 6, 5});
  conn.add({5, 6, 9, 8});
  conn.add({4, 5, 8, 7});
  struct Case {
    const char* what;
    int nodes;             // the element's nodes
    std::vector<int> eqs;  // equation of each element freedom
  };
  auto eq = [&](int n, int d) { return (n - 1) * ndof + d; };
  const std::vector<Case> cases = {
      {"nodes descending", 3, {eq(9, 1), eq(9, 2), eq(9, 3), eq(6, 1), eq(6, 2), eq(6, 3), eq(5, 1), eq(5, 2), eq(5, 3)}},
      {"nodes mixed", 3, {eq(5, 1), eq(5, 2), eq(5, 3), eq(1, 1), eq(1, 2), eq(1, 3), eq(4, 1), eq(4, 2), eq(4, 3)}},
      {"nodes of a quad", 4,
       {eq(2, 1), eq(2, 2), eq(2, 3), eq(3, 1), eq(3, 2), eq(3, 3), eq(6, 1), eq(6, 2), eq(6, 3), eq(5, 1), eq(5, 2),
        eq(5, 3)}},
      {"freedoms not in a row", 2, {eq(2, 3), eq(5, 1), eq(2, 1), eq(5, 3), eq(2, 2), eq(5, 2)}},
      {"an equation twice", 2, {eq(8, 1), eq(8, 2), eq(8, 2), eq(9, 1), eq(9, 2), eq(9, 1)}},
      {"a node twice", 3, {eq(5, 1), eq(5, 2), eq(5, 3), eq(6, 1), eq(6, 2), eq(6, 3), eq(5, 1), eq(5, 2), eq(5, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    solver::sparse::SparseMatrix k = solver::sparse::pattern(nnodes, ndof, conn);
    ElementWork w;
    w.kmatrix = &k;
    w.nelnodes = c.nodes;
    w.neldof = static_cast<int>(c.eqs.size());
    std::map<std::pair<int, int>, double> expected;
    for (int r = 1; r <= w.neldof; ++r) {
      w.eleq[r] = c.eqs[r - 1];
      for (int col = r; col <= w.neldof; ++col) {
        w.ke(r, col) = 100.0 * r + col;
        const int i = std::min(c.eqs[r - 1], c.eqs[col - 1]), j = std::max(c.eqs[r - 1], c.eqs[col - 1]);
        expected[{i, j}] += (i == j && r != col ? 2.0 : 1.0) * (100.0 * r + col);
      }
    }
    assemble(w, k, w);
    for (int j = 1; j <= k.n; ++j)
      for (int p = k.colptr[j - 1]; p < k.colptr[j]; ++p) {
        const int i = k.rowind[p] + 1;
        const auto e = expected.find({i, j});
        EXPECT_EQ(k.values[p], e == expected.end() ? 0.0 : e->second) << i << ", " << j;
      }
  }
}

// The element matrix in global freedoms is, term for term, the sum over
// the local freedoms p, then q, of (tmat(q, p) dmat(i, q)) dmat(j, p),
// bit for bit: on directions mostly 0 (a flat shell in the x-y plane), on
// turned ones, on a spring's own axes, and where a value is infinite or a
// product overflows (a zero direction then makes a NaN).
TEST(SharedSteps, GlobalFreedomsTakeEveryTermOfTheirSum) {
  struct Case {
    const char* what;
    int ndof, nlocdof, nodes;
    std::array<std::array<double, 3>, 2> axes;  // local x and y (the normal their product)
    double scale;                               // of the local matrix
    double special;                             // put at tmat(2, 5) when not 0
  };
  const double c = std::cos(0.7), s = std::sin(0.7);
  const std::vector<Case> cases = {
      {"shell in the x-y plane", 6, 3, 4, {{{1, 0, 0}, {0, 1, 0}}}, 1.0, 0.0},
      {"shell turned in space", 6, 3, 4, {{{c, s, 0}, {-s * c, c * c, s}}}, 1.0, 0.0},
      {"membrane in the x-z plane", 3, 2, 4, {{{1, 0, 0}, {0, 0, 1}}}, 1e5, 0.0},
      {"infinite term, flat shell", 6, 3, 4, {{{1, 0, 0}, {0, 1, 0}}}, 1.0, HUGE_VAL},
      {"not a number, turned shell", 6, 3, 4, {{{c, s, 0}, {-s * c, c * c, s}}}, 1.0, std::nan("")},
      {"products that overflow", 6, 3, 4, {{{1, 0, 0}, {0, 1, 0}}}, 1e308, 0.0},
      {"spring on its own axes", 6, 6, 1, {{{1, 0, 0}, {0, 1, 0}}}, 3.0, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ElementWork w;
    w.nelnodes = k.nodes;
    w.nlocdof = k.nlocdof;
    const int nl = k.nodes * k.nlocdof;
    for (int i = 1; i <= nl; ++i)
      for (int j = i; j <= nl; ++j) w.tmat(i, j) = w.tmat(j, i) = k.scale * (i == j ? 4.0 + i : std::sin(i * 1.7 + j) * ((i + j) % 3));
    if (k.special != 0.0) w.tmat(2, 5) = w.tmat(5, 2) = k.special;
    cleardirs(w);
    const auto& x = k.axes[0];
    const auto& y = k.axes[1];
    const std::array<double, 3> n = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    if (k.nlocdof == 6) {
      for (int i = 1; i <= 6; ++i) w.dmat(i, i) = 1.0;
    } else {
      for (int i = 1; i <= 3 && i <= k.ndof; ++i) {
        w.dmat(i, 1) = x[i - 1];
        w.dmat(i, 2) = y[i - 1];
        if (k.nlocdof == 3) w.dmat(i + 3, 3) = n[i - 1];
      }
    }
    localtoglobal(w, k.ndof);
    const int nd = k.ndof, m = k.nlocdof;
    for (int a = 1; a <= k.nodes; ++a)
      for (int b = a; b <= k.nodes; ++b)
        for (int i = 1; i <= nd; ++i)
          for (int j = 1; j <= nd; ++j) {
            double sum = 0.0;
            for (int p = 1; p <= m; ++p)
              for (int q = 1; q <= m; ++q)
                sum += w.tmat((a - 1) * m + q, (b - 1) * m + p) * w.dmat(i, q) * w.dmat(j, p);
            const double got = w.ke((a - 1) * nd + i, (b - 1) * nd + j);
            if (std::isnan(sum))
              EXPECT_TRUE(std::isnan(got)) << a << " " << b << " " << i << " " << j;
            else
              EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(sum))
                  << a << " " << b << " " << i << " " << j << ": " << got << " against " << sum;
          }
    // Added to another matrix (a shell's parts): each value as ke's added
    // to it, -0 among them made +0 as the addition makes it.
    Dense<24> sum;
    for (int r = 0; r <= 24; ++r)
      for (int col = 0; col <= 24; ++col) sum.v[r][col] = (r + col) % 3 == 0 ? -0.0 : r * 0.25 - col;
    const Dense<24> before = sum;
    localtoglobal(w, k.ndof, sum, true);
    for (int a = 1; a <= k.nodes; ++a)
      for (int b = a; b <= k.nodes; ++b)
        for (int i = 1; i <= nd; ++i)
          for (int j = 1; j <= nd; ++j) {
            const int r = (a - 1) * nd + i, col = (b - 1) * nd + j;
            const double want = before(r, col) + w.ke(r, col);
            if (std::isnan(want))
              EXPECT_TRUE(std::isnan(sum(r, col)));
            else
              EXPECT_EQ(std::bit_cast<std::uint64_t>(sum(r, col)), std::bit_cast<std::uint64_t>(want)) << r << " " << col;
          }
  }
}

TEST(SharedSteps, GroupProperties) {
  Bench b(0, 2, 2);
  b.prop(1, 1, 10.0);
  b.prop(1, 4, 2.0);
  b.prop(2, 1, 5.0);
  lineRecord(b, 1, 1, 2, {0, 0, 0}, {1, 0, 0}, 1);
  EXPECT_EQ(b.w->elprop[model::kModulus], 10.0);
  EXPECT_EQ(b.w->lastgroup, 1);
  // Copied only when the group changes: a property changed in the table
  // after the fetch is not seen by the next element of the same group.
  b.prop(1, 4, 100.0);
  lineRecord(b, 1, 1, 2, {0, 0, 0}, {1, 0, 0}, 1);
  EXPECT_EQ(b.K(1, 1), 40.0);  // two bars of 10 * 2 / 1
  lineRecord(b, 1, 1, 2, {0, 0, 0}, {1, 0, 0}, 2);
  EXPECT_EQ(b.w->elprop[model::kModulus], 5.0);
  EXPECT_EQ(b.w->elprop[model::kArea], 0.0);
}

TEST(SharedSteps, BadIndicesStopTheStage) {
  struct Case {
    const char* what;
    std::vector<double> record;
  };
  const std::vector<Case> cases = {
      {"node beyond the model", {1, 1, 3, 1, 0, 0, 1, 1, 0, 0, 0}},
      {"node 0", {1, 0, 2, 1, 0, 0, 1, 1, 0, 0, 0}},
      {"group beyond the table", {1, 1, 2, 1, 0, 0, 1, 2, 0, 0, 0}},
      // It names no group: its twelve properties of 0 would make a bar of
      // no stiffness, a spring of no matrix.
      {"group 0", {1, 1, 2, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"spring of group 0", {16, 1, 0, 0, 0, 0}},
      {"negative group", {1, 1, 2, 1, 0, 0, 1, -1, 0, 0, 0}},
      {"node not a whole number", {1, 1.5, 2, 1, 0, 0, 1, 1, 0, 0, 0}},
      {"unknown type code", {99, 1, 2, 1, 0, 0, 1, 1, 0, 0, 0}},
      {"type code 15 has no record", {15, 1, 2, 1, 0, 0, 1, 1, 0, 0, 0}},
      {"spring node beyond the model", {16, 5, 1, 0, 0, 0}},
      {"gap node beyond the model", {14, 1, 9, 1, 0, 0, 1, 1, 0, 0, 0}},
      {"record cut short", {7, 1, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    Bench b(3, 2);
    b.prop(1, 1, 1.0);
    EXPECT_THROW(b.record(c.record), StageError) << c.what;
  }
}

TEST(SharedSteps, CouplingOutsideThePatternStops) {
  Bench b(1, 3);
  solver::sparse::Connectivity pairs;  // nodes 1 and 3 never meet
  pairs.add({1, 2});
  pairs.add({2, 3});
  b.k = solver::sparse::pattern(3, 2, pairs);
  b.prop(1, 1, 1.0);
  b.prop(1, 4, 1.0);
  EXPECT_THROW(lineRecord(b, 1, 1, 3, {0, 0, 0}, {1, 0, 0}, 1), StageError);
}

TEST(SharedSteps, NonFiniteStiffnessStops) {
  // A torsion part with nu = -1 has G = E / 0.
  Bench b(3, 2);
  b.prop(1, 1, 1.0);
  b.prop(1, 2, -1.0);
  b.prop(1, 7, 1.0);
  try {
    lineRecord(b, 7, 1, 2, {0, 0, 0}, {1, 0, 0}, 1);
    FAIL() << "no error";
  } catch (const StageError& e) {
    EXPECT_EQ(e.errnum, err::kOverflow);
  }
}

// ---- line and spring elements ----------------------------------------------------

TEST(LineElements, BarThreeFourFive) {
  // (0,0,0) to (3,4,0), E = 10, A = 2: k = 4.
  Bench b(0, 2);
  b.prop(1, 1, 10.0);
  b.prop(1, 4, 2.0);
  lineRecord(b, 1, 1, 2, {0, 0, 0}, {3, 4, 0}, 1);
  expectTerms(b, {{1, 1, 1, 1, 1.44}, {1, 1, 1, 2, 1.92}, {1, 2, 1, 2, 2.56},
                  {2, 1, 2, 1, 1.44}, {2, 1, 2, 2, 1.92}, {2, 2, 2, 2, 2.56},
                  {1, 1, 2, 1, -1.44}, {1, 1, 2, 2, -1.92}, {1, 2, 2, 1, -1.92},
                  {1, 2, 2, 2, -2.56}, {1, 3, 1, 3, 0.0}, {1, 1, 1, 3, 0.0},
                  {1, 3, 2, 3, 0.0}});
}

TEST(LineElements, ZeroLengthOrZeroPropertiesAddZeros) {
  struct Case {
    double E, A;
    Vec3 p2;
  };
  for (const Case& c : {Case{10, 2, {0, 0, 0}}, Case{0, 2, {1, 0, 0}}, Case{10, 0, {1, 0, 0}}}) {
    Bench b(0, 2);
    b.prop(1, 1, c.E);
    b.prop(1, 4, c.A);
    lineRecord(b, 1, 1, 2, {0, 0, 0}, c.p2, 1);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) EXPECT_EQ(b.K(i, j), 0.0);
  }
}

TEST(LineElements, TwoDimensionalAnalysesUseThePlaneComponents) {
  // Analysis type 1: only cx and cy; type 2: the third freedom is RZ and
  // takes cz, which is 0 in the plane.
  for (int anatype : {1, 2}) {
    Bench b(anatype, 2);
    b.prop(1, 1, 10.0);
    b.prop(1, 4, 2.0);
    lineRecord(b, 1, 1, 2, {0, 0, 0}, {3, 4, 0}, 1);
    expectTerms(b, {{1, 1, 1, 1, 1.44}, {1, 1, 2, 2, -1.92}, {1, 2, 1, 2, 2.56}});
    if (anatype == 2) expectTerms(b, {{1, 3, 1, 3, 0.0}, {1, 1, 1, 3, 0.0}});
  }
}

TEST(SpringElement, GroupMatrixByAnalysisType) {
  // Analysis type 2: freedoms X, Y, RZ take rows and columns 1, 2, 6.
  {
    Bench b(2, 2);
    auto& g = b.groups;
    g.groupmatrix(1, 1, 1) = 1;
    g.groupmatrix(1, 2, 2) = 2;
    g.groupmatrix(1, 3, 3) = 3;  // DZ: not a freedom here
    g.groupmatrix(1, 6, 6) = 6;
    g.groupmatrix(1, 1, 6) = 16;
    g.groupmatrix(1, 6, 2) = 62;  // below the diagonal only
    g.groupmatrix(1, 3, 6) = 36;  // DZ: not a freedom here
    b.record({16, 2, 1, 0, 0, 0});
    expectTerms(b, {{2, 1, 2, 1, 1}, {2, 2, 2, 2, 2}, {2, 3, 2, 3, 6}, {2, 1, 2, 3, 16},
                    {2, 2, 2, 3, 62}, {2, 1, 2, 2, 0}, {1, 1, 1, 1, 0}});
  }
  // Analysis types 0 and 1: the first three and two.
  for (int anatype : {0, 1}) {
    Bench b(anatype, 1);
    for (int i = 1; i <= 6; ++i) b.groups.groupmatrix(1, i, i) = float(i);
    b.record({16, 1, 1, 0, 0, 0});
    for (int d = 1; d <= b.w->ndof; ++d) EXPECT_EQ(b.K(d, d), d);
  }
}

TEST(SpringElement, CouplingsAreReadFromEitherTriangle) {
  // Analysis type 3, all six freedoms: the couplings DX-DY and RX-RZ
  // written above the diagonal, below it, or on both sides. The matrix is
  // symmetric, so the stiffness is the same whichever side holds them;
  // two different values on the two sides cannot both hold, and the
  // element is refused by its record and node.
  // Couplings that are round-off of the stiffnesses they couple (a matrix
  // turned in space, written by another program) are no coupling to
  // refuse, whatever their signs.
  struct Case {
    const char* name;
    float xyAbove, xyBelow, xzAbove, xzBelow;
    bool refused;
    double xy = 500, xz = -30;  // the couplings the matrix takes
  };
  const Case cases[] = {
      {"above the diagonal", 500, 0, -30, 0, false},
      {"below the diagonal", 0, 500, 0, -30, false},
      {"each on another side", 500, 0, 0, -30, false},
      {"both sides alike", 500, 500, -30, -30, false},
      {"both sides unequal", 500, 400, -30, -30, true},
      {"round-off on both sides", -1.35e-15f, 1.0127e-13f, 2e-12f, -3e-13f, false, -1.35e-15f, 2e-12f},
      {"a small coupling unequal", 0.05f, 0.02f, -30, -30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(3, 2);
    auto& g = b.groups;
    for (int i = 1; i <= 6; ++i) g.groupmatrix(1, i, i) = float(1000 * i);
    g.groupmatrix(1, 1, 2) = c.xyAbove;
    g.groupmatrix(1, 2, 1) = c.xyBelow;
    g.groupmatrix(1, 4, 6) = c.xzAbove;
    g.groupmatrix(1, 6, 4) = c.xzBelow;
    if (c.refused) {
      try {
        b.record({16, 2, 1, 0, 0, 0});
        ADD_FAILURE() << "not refused";
      } catch (const StageError& e) {
        std::ostringstream want;
        want << "element record 1 (the spring at node 2): THE SPRING MATRIX OF GROUP 1 COUPLES DX AND DY BY "
             << c.xyAbove << " ABOVE ITS DIAGONAL AND BY " << c.xyBelow
             << " BELOW IT: A SPRING MATRIX IS SYMMETRIC; GIVE EACH COUPLING ON ONE SIDE, OR THE SAME VALUE ON BOTH";
        EXPECT_EQ(std::string(e.what()), want.str());
      }
      for (double v : b.k.values) EXPECT_EQ(v, 0.0);
      continue;
    }
    b.record({16, 2, 1, 0, 0, 0});
    expectTerms(b, {{2, 1, 2, 1, 1000}, {2, 6, 2, 6, 6000}, {2, 1, 2, 2, c.xy}, {2, 4, 2, 6, c.xz},
                    {2, 1, 2, 3, 0}, {1, 1, 1, 1, 0}});
  }
}

TEST(GapElement, LeavesALineAndNoStiffness) {
  Bench b(0, 3);
  b.prop(1, 4, 0.25);
  lineRecord(b, 14, 1, 2, {0, 0, 0}, {3, 4, 0}, 1);
  lineRecord(b, 14, 3, 2, {0, 0, 0}, {0, 0, 2}, 1);
  EXPECT_EQ(b.w->ngaprecords, 2);
  EXPECT_EQ(b.w->gaptext, "1,2,0.6,0.8,0,5,0.25\r\n3,2,0,0,1,2,0.25\r\n");
  for (double v : b.k.values) EXPECT_EQ(v, 0.0);
}

// ---- three-node plane elements -------------------------------------------------------

TEST(Triangles, RightTriangleTerm) {
  Bench b(1, 3);
  b.prop(1, 1, 1.0);
  b.prop(1, 4, 1.0);
  triRecord(b, 2, {1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
  EXPECT_NEAR(b.K(1, 1), 0.75, 1e-15);
}

TEST(Triangles, CornerOrderDoesNotChangeTheStiffness) {
  const Vec3 p1 = {0.3, -0.2, 0.1}, p2 = {2.1, 0.4, 0.5}, p3 = {0.7, 1.9, -0.4};
  Bench b1(0, 3), b2(0, 3);
  for (Bench* b : {&b1, &b2}) {
    b->prop(1, 1, 200.0);
    b->prop(1, 2, 0.3);
    b->prop(1, 4, 0.1);
  }
  triRecord(b1, 2, {1, 2, 3}, p1, p2, p3, 1);
  triRecord(b2, 2, {1, 3, 2}, p1, p3, p2, 1);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= 9; ++j) EXPECT_NEAR(b1.K(i, j), b2.K(i, j), 1e-12) << i << "," << j;
}

TEST(Triangles, RigidModesAndUniformStretch) {
  // A triangle tilted in space (analysis type 3): translations and a
  // rotation in its plane give no forces; the rotations get nothing.
  const Vec3 p[3] = {{0, 0, 0}, {2, 0, 1}, {0.5, 1.5, 0.25}};
  const double E = 3.0, nu = 0.25, t = 0.2;
  Bench b(3, 3);
  b.prop(1, 1, E);
  b.prop(1, 2, nu);
  b.prop(1, 4, t);
  triRecord(b, 2, {1, 2, 3}, p[0], p[1], p[2], 1);
  const Vec3 n = unit(cross(sub(p[1], p[0]), sub(p[2], p[0])));
  const Vec3 xa = unit(sub(p[1], p[0]));
  const Vec3 ya = cross(n, xa);
  const int neq = b.neqUsed();
  auto check = [&](auto disp, const char* what) {
    std::vector<double> u(neq, 0.0);
    for (int a = 0; a < 3; ++a) {
      const Vec3 d = disp(p[a]);
      for (int k = 0; k < 3; ++k) u[b.eq(a + 1, k + 1) - 1] = d[k];
    }
    const auto f = times(b, u);
    for (double v : f) EXPECT_NEAR(v, 0.0, 1e-12) << what;
  };
  check([](Vec3) { return Vec3{1, -2, 0.5}; }, "translation");
  check([&](Vec3 q) { return cross(n, q); }, "rotation about the normal");
  for (int a = 1; a <= 3; ++a)
    for (int d = 4; d <= 6; ++d) EXPECT_EQ(b.K(b.eq(a, d), b.eq(a, d)), 0.0);
  // Uniform stretch along the local x axis: u = x_local * xa. The resultant
  // on the nodes is zero and the energy is t * A * E / (1 - nu^2) / 2.
  std::vector<double> u(neq, 0.0);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) u[b.eq(a + 1, k + 1) - 1] = dot(p[a], xa) * xa[k];
  const auto f = times(b, u);
  double energy = 0.0;
  for (int i = 0; i < neq; ++i) energy += 0.5 * u[i] * f[i];
  const double area = std::sqrt(dot(cross(sub(p[1], p[0]), sub(p[2], p[0])),
                                    cross(sub(p[1], p[0]), sub(p[2], p[0])))) / 2;
  EXPECT_NEAR(energy, t * area * E / (1 - nu * nu) / 2, 1e-12);
  (void)ya;
}

TEST(Triangles, FourTriangleQuadIsTheMeanOfBothSplittings) {
  const Vec3 p[5] = {{}, {0, 0, 0}, {2, 0, 0}, {2, 1.5, 0}, {0, 1, 0}};
  auto setup = [](Bench& b) {
    b.prop(1, 1, 7.0);
    b.prop(1, 2, 0.2);
    b.prop(1, 4, 0.5);
  };
  Bench quad(1, 4), tri(1, 4);
  setup(quad);
  setup(tri);
  const std::array<std::array<int, 3>, 4> triples = {{{1, 2, 3}, {1, 3, 4}, {1, 2, 4}, {2, 3, 4}}};
  for (auto t : triples) triRecord(quad, 13, t, p[t[0]], p[t[1]], p[t[2]], 1);
  for (auto t : triples) triRecord(tri, 2, t, p[t[0]], p[t[1]], p[t[2]], 1);
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 8; ++j) EXPECT_NEAR(quad.K(i, j), 0.5 * tri.K(i, j), 1e-12);
}

TEST(Triangles, TypeThreeIsTypeTwoWithOneNotice) {
  Bench b2(1, 4), b3(1, 4);
  for (Bench* b : {&b2, &b3}) {
    b->prop(1, 1, 1.0);
    b->prop(1, 2, 0.3);
    b->prop(1, 4, 1.0);
  }
  for (int type : {2, 3}) {
    Bench& b = type == 2 ? b2 : b3;
    triRecord(b, type, {1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    triRecord(b, type, {2, 4, 3}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1);
  }
  EXPECT_EQ(b2.k.values, b3.k.values);
  ASSERT_EQ(b3.rep.messages.size(), 1u);
  EXPECT_EQ(b3.rep.messages[0], "TRIMS ELEMENT IS NOT SUPPORTED");
  EXPECT_TRUE(b2.rep.messages.empty());
}

TEST(Triangles, DegenerateCases) {
  // Type 2 with zero area: nothing added, no error. Type 13 with zero area
  // and nu = 1 for any type: division by zero stops the stage.
  auto zeroArea = [](int type) {
    Bench b(1, 3);
    b.prop(1, 1, 1.0);
    b.prop(1, 4, 1.0);
    b.record({double(type), 1, 2, 3, -1, -2, -1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0});
    return b.K(1, 1);
  };
  EXPECT_EQ(zeroArea(2), 0.0);
  EXPECT_EQ(zeroArea(3), 0.0);
  EXPECT_THROW(zeroArea(13), StageError);
  for (int type : {2, 13}) {
    Bench b(1, 3);
    b.prop(1, 1, 1.0);
    b.prop(1, 2, 1.0);
    b.prop(1, 4, 1.0);
    try {
      triRecord(b, type, {1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
      ADD_FAILURE() << "no error for type " << type;
    } catch (const StageError& e) {
      EXPECT_EQ(e.errnum, err::kDivisionByZero);
    }
  }
}

// ---- beam and type 17 ----------------------------------------------------------------

TEST(Beam, PlaneFrameBendingTerms) {
  // Length 2, E = 1, I zz = 1: k = 1/8; analysis type 2 couples uy and rz.
  Bench b(2, 2);
  b.prop(1, 1, 1.0);
  b.prop(1, 11, 1.0);
  b.prop(1, 9, 5.0);  // I yy, J, section rotation: not used in type 2
  b.prop(1, 7, 5.0);
  b.prop(1, 6, 30.0);
  lineRecord(b, 7, 1, 2, {0, 0, 0}, {2, 0, 0}, 1);
  expectTerms(b, {{1, 2, 1, 2, 1.5}, {1, 2, 1, 3, 1.5}, {1, 3, 1, 3, 2.0}, {1, 2, 2, 2, -1.5},
                  {1, 2, 2, 3, 1.5}, {1, 3, 2, 2, -1.5}, {1, 3, 2, 3, 1.0}, {2, 3, 2, 3, 2.0},
                  {1, 1, 1, 1, 0.0}, {1, 1, 1, 2, 0.0}});
}

TEST(Beam, LocalAxesAndSectionRotation) {
  struct Case {
    const char* what;
    Vec3 p2;
    double rotation;
    // Lateral stiffness 12 E I / L^3 expected on the global translations.
    double kx, ky, kz;
  };
  // E = 1, L = 1, I zz = 1, I yy = 2, A = 0, J = 0.
  const Case cases[] = {
      {"along X", {1, 0, 0}, 0, 0, 12, 24},
      {"along X, section turned 90 degrees", {1, 0, 0}, 90, 0, 24, 12},
      {"pointing up: y0 = Y, z0 = -X", {0, 0, 1}, 0, 24, 12, 0},
      {"pointing down: y0 = Y, z0 = +X", {0, 0, -1}, 0, 24, 12, 0},
  };
  for (const Case& c : cases) {
    Bench b(3, 2);
    b.prop(1, 1, 1.0);
    b.prop(1, 11, 1.0);
    b.prop(1, 9, 2.0);
    b.prop(1, 6, c.rotation);
    lineRecord(b, 7, 1, 2, {0, 0, 0}, c.p2, 1);
    EXPECT_NEAR(b.K(1, 1), c.kx, 1e-12) << c.what;
    EXPECT_NEAR(b.K(2, 2), c.ky, 1e-12) << c.what;
    EXPECT_NEAR(b.K(3, 3), c.kz, 1e-12) << c.what;
  }
  // Along X, unrotated: bending about local z couples uy with +rz, bending
  // about local y couples uz with -ry.
  Bench b(3, 2);
  b.prop(1, 1, 1.0);
  b.prop(1, 11, 1.0);
  b.prop(1, 9, 1.0);
  lineRecord(b, 7, 1, 2, {0, 0, 0}, {1, 0, 0}, 1);
  expectTerms(b, {{1, 2, 1, 6, 6.0}, {1, 3, 1, 5, -6.0}, {1, 2, 1, 5, 0.0}, {1, 3, 1, 6, 0.0}});
}

TEST(Beam, ZeroLengthAddsZeros) {
  Bench b(3, 2);
  for (int p = 1; p <= 12; ++p) b.prop(1, p, 1.0);
  b.prop(1, 6, 0.0);
  lineRecord(b, 7, 1, 2, {1, 1, 1}, {1, 1, 1}, 1);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(b.K(i, j), 0.0);
  EXPECT_EQ(b.w->beamcos[2], 1.0);  // y = (0, 1, 0)
  EXPECT_EQ(b.w->beamcos[7], 1.0);  // z = (0, 0, 1)
}

TEST(TensionBar, LateralAndAxialTerms) {
  // L = 3, p9 = 4 (s = 5), E = 1, A = 3, p7 = 6: ks = 0.4, kt = 2; axial 1.
  Bench b(0, 2);
  b.prop(1, 1, 1.0);
  b.prop(1, 4, 3.0);
  b.prop(1, 7, 6.0);
  b.prop(1, 9, 4.0);
  lineRecord(b, 17, 1, 2, {0, 0, 0}, {3, 0, 0}, 1);
  expectTerms(b, {{1, 1, 1, 1, 1.0}, {1, 1, 2, 1, -1.0}, {1, 2, 1, 2, 2.4}, {1, 2, 2, 2, -2.4},
                  {2, 2, 2, 2, 2.4}, {1, 3, 1, 3, 0.0}, {1, 1, 1, 2, 0.0}});
  // p7 = p9 = 0: a plain bar; p9 much larger than L: ks tends to E A / L.
  Bench plain(0, 2), wide(0, 2);
  for (Bench* x : {&plain, &wide}) {
    x->prop(1, 1, 1.0);
    x->prop(1, 4, 3.0);
  }
  wide.prop(1, 9, 1e9);
  lineRecord(plain, 17, 1, 2, {0, 0, 0}, {3, 0, 0}, 1);
  lineRecord(wide, 17, 1, 2, {0, 0, 0}, {3, 0, 0}, 1);
  EXPECT_EQ(plain.K(2, 2), 0.0);
  EXPECT_NEAR(wide.K(2, 2), 1.0, 1e-8);
  // Analysis type 1: the lateral term acts along the in-plane normal.
  Bench plane(1, 2);
  plane.prop(1, 7, 5.0);
  lineRecord(plane, 17, 1, 2, {0, 0, 0}, {3, 4, 0}, 1);
  // kt = 1 along (0.8, -0.6).
  expectTerms(plane, {{1, 1, 1, 1, 0.64}, {1, 1, 1, 2, -0.48}, {1, 2, 1, 2, 0.36}});
}

TEST(TensionBar, LateralDirectionIsPerpendicularOutOfPlane) {
  // A member leaving the X-Y plane: stretching it along its axis meets only
  // the axial stiffness; the lateral term (kt = 1) acts horizontally.
  struct Case {
    Vec3 p2;
    Vec3 lateral;
  };
  const Case cases[] = {{{0.6, 0, 0.8}, {0, -1, 0}},   // (cy, -cx, 0) normalised
                        {{3, 4, 12}, {0.8, -0.6, 0}},
                        {{0, 0, 2}, {1, 0, 0}},        // vertical: global X
                        {{0, 0, -2}, {1, 0, 0}}};
  for (const Case& c : cases) {
    Bench b(3, 2);
    const double L = std::sqrt(dot(c.p2, c.p2));
    b.prop(1, 1, 2.0);
    b.prop(1, 4, 1.5);
    b.prop(1, 7, L);  // kt = p7 / L = 1
    lineRecord(b, 17, 1, 2, {0, 0, 0}, c.p2, 1);
    const Vec3 axis = unit(c.p2);
    std::vector<double> u(12, 0.0);
    for (int k = 0; k < 3; ++k) u[6 + k] = axis[k];
    auto f = times(b, u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[6 + k], 2.0 * 1.5 / L * axis[k], 1e-12);
    std::fill(u.begin(), u.end(), 0.0);
    for (int k = 0; k < 3; ++k) u[6 + k] = c.lateral[k];
    f = times(b, u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[6 + k], c.lateral[k], 1e-12);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(f[6 + k], 0.0);  // never on rotations
  }
}
