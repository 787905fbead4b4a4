// Dense inversion and triple product of the element routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "solver/elements/dense.h"
#include "support.h"

using namespace stifftest;

namespace {

Dense<12> fromRows(const std::vector<std::vector<double>>& rows) {
  Dense<12> m;
  m.clear();
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) m(int(i) + 1, int(j) + 1) = rows[i][j];
  return m;
}

// Pseudo-random numbers in [-1, 1) from a seed, the same on every machine.
struct Uniform {
  std::uint64_t seed;
  double operator()() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) * 0x1p-52 - 1.0;
  }
};

}  // namespace

TEST(DenseRoutines, InverseOfRegularMatrices) {
  const std::vector<std::vector<std::vector<double>>> cases = {
      {{4}},
      {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}},
      // Column 1 below a diagonal 1: 3, 5, 2 (needs exchanges).
      {{1, 2, 0, 1}, {3, 1, 1, 0}, {5, 0, 2, 1}, {2, 1, 0, 3}},
      // A zero on the diagonal that only an exchange gets past.
      {{0, 1}, {1, 0}},
      // An entry equal in size to the diagonal below it.
      {{1, 2}, {-1, 3}},
  };
  for (const auto& rows : cases) {
    const int n = int(rows.size());
    Dense<12> a = fromRows(rows), orig = a, inv;
    Dense<24> inv24;
    inv.clear();
    inv24.clear();
    invertmatrix(n, a, inv);
    Dense<12> a2 = orig;
    invertmatrix(n, a2, inv24);  // the result may live in a larger matrix
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int k = 1; k <= n; ++k) s += orig(i, k) * inv(k, j);
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << "order " << n;
        EXPECT_NEAR(a(i, j), i == j ? 1.0 : 0.0, 1e-14);
        EXPECT_EQ(inv24(i, j), inv(i, j));
      }
  }
  Dense<12> one = fromRows({{4}}), r;
  invertmatrix(1, one, r);
  EXPECT_EQ(r(1, 1), 0.25);
  // The identity comes back unchanged; entries outside 1 .. n untouched.
  Dense<12> id = fromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Dense<12> out;
  out.clear();
  out(5, 5) = 7.0;
  invertmatrix(3, id, out);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(out(i, j), i == j ? 1.0 : 0.0);
  EXPECT_EQ(out(5, 5), 7.0);
}

TEST(DenseRoutines, SingularMatrixStopsTheRun) {
  const std::vector<std::vector<std::vector<double>>> cases = {
      {{0}},
      {{0, 1}, {0, 2}},                      // first column zero
      {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},     // rank 2
      {{1, 1}, {1, 1 + 1e-17}},              // singular to working precision
  };
  for (const auto& rows : cases) {
    Dense<12> a = fromRows(rows), inv;
    try {
      invertmatrix(int(rows.size()), a, inv);
      ADD_FAILURE() << "no error for order " << rows.size();
    } catch (const StageError& e) {
      EXPECT_STREQ(e.what(), "CALCULATION STOPPED");
      EXPECT_EQ(e.errnum, err::kDivisionByZero);
    }
  }
}

TEST(DenseRoutines, TheSizeOfTheEntriesDoesNotDecideSingularity) {
  // An element's flexibility carries powers of its size: entry (i, j)
  // scaled by s^(i + j - 2). A regular matrix stays regular and a singular
  // one singular whatever s, the size of the element in the model's units.
  const std::vector<std::vector<double>> regular = {{4, 1, 0, 1}, {1, 3, 1, 0}, {0, 1, 4, 1}, {1, 0, 1, 5}};
  const std::vector<std::vector<double>> singular = {{4, 1, 0, 1}, {1, 3, 1, 0}, {0, 1, 4, 1}, {5, 4, 1, 1}};
  for (const double size : {1e-6, 1e-3, 1.0, 1e3, 1e6}) {
    SCOPED_TRACE(size);
    auto scaled = [&](const std::vector<std::vector<double>>& rows) {
      Dense<12> m = fromRows(rows);
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) m(i, j) *= std::pow(size, i + j - 2);
      return m;
    };
    Dense<12> a = scaled(regular), orig = a, inv;
    inv.clear();
    ASSERT_NO_THROW(invertmatrix(4, a, inv));
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        double s = 0.0;
        for (int k = 1; k <= 4; ++k) s += orig(i, k) * inv(k, j);
        EXPECT_NEAR(s * std::pow(size, j - i), i == j ? 1.0 : 0.0, 1e-13) << i << ", " << j;
      }
    Dense<12> b = scaled(singular);
    EXPECT_THROW(invertmatrix(4, b, inv), StageError);
  }
}

TEST(DenseRoutines, TripleProduct) {
  // a (2 x 3), b (3 x 3): c += a b^T a^T.
  Dense<12> a = fromRows({{1, 2, 0}, {0, 1, 3}});
  Dense<12> b = fromRows({{2, 1, 0}, {0, 1, 0}, {1, 0, 1}});
  Dense<12> c = fromRows({{10, 0}, {0, 10}});
  tripleproduct(2, 3, a, b, c);
  // a b^T = [[4, 2, 1], [1, 1, 3]]; (a b^T) a^T = [[8, 5], [3, 10]].
  EXPECT_EQ(c(1, 1), 18.0);
  EXPECT_EQ(c(1, 2), 5.0);
  EXPECT_EQ(c(2, 1), 3.0);
  EXPECT_EQ(c(2, 2), 20.0);

  // 12 x 9 with a symmetric b: symmetric result; twice gives twice.
  Dense<12> a12, b9, c1, c2;
  a12.clear(), b9.clear(), c1.clear(), c2.clear();
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 9; ++j) a12(i, j) = std::sin(i * 1.3 + j * 0.7);
  for (int i = 1; i <= 9; ++i)
    for (int j = i; j <= 9; ++j) b9(i, j) = b9(j, i) = 1.0 / (i + j);
  tripleproduct(12, 9, a12, b9, c1);
  tripleproduct(12, 9, a12, b9, c2);
  tripleproduct(12, 9, a12, b9, c2);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      EXPECT_NEAR(c1(i, j), c1(j, i), 1e-13);
      EXPECT_NEAR(c2(i, j), 2 * c1(i, j), 1e-13);
    }
  // n = 0 or m = 0: c unchanged.
  Dense<12> keep = c1;
  tripleproduct(0, 9, a12, b9, c1);
  tripleproduct(12, 0, a12, b9, c1);
  EXPECT_EQ(std::memcmp(&keep, &c1, sizeof keep), 0);
  // m beyond the work vector is refused.
  Dense<24> big;
  EXPECT_THROW(tripleproduct(2, 13, big, big, big), StageError);
}

// The triple product runs four entries at a time: every entry must come
// out as the one-at-a-time sums give it, bit for bit, on every n and on m
// that fill a part of the last four only, with zeros and -0 among the
// entries and on c's diagonal.
TEST(DenseRoutines, TripleProductFourAtATimeAsOneAtATime) {
  auto entry = [](int i, int j, int n) {
    if (j == 1 && i % 3 == 0) return 0.0;
    if (i == 2 && j == n) return -0.0;
    return std::sin(i * 2.1 + j * 0.37) * std::pow(2.0, (i * 7 + j) % 5) + (i == j ? 0.1 : 0.0);
  };
  for (int n = 1; n <= 12; ++n)
    for (int m = 1; m <= 12; m += (m < 4 ? 1 : 3)) {
      SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(m));
      Dense<12> x, b, c;
      for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j) {
          x(i, j) = entry(i, j, m);
          b(i, j) = entry(j, i, n) * 1e-3;
          c(i, j) = i == j ? -0.0 : 1.0 / (i + j);
        }
      Dense<12> want = c;
      for (int i = 1; i <= n; ++i) {
        double wvec[13];
        for (int k = 1; k <= m; ++k) {
          wvec[k] = 0.0;
          for (int l = 1; l <= m; ++l) wvec[k] += x(i, l) * b(k, l);
        }
        for (int j = 1; j <= n; ++j) {
          double sum = 0.0;
          for (int k = 1; k <= m; ++k) sum += x(j, k) * wvec[k];
          want(i, j) += sum;
        }
      }
      tripleproduct(n, m, x, b, c);
      for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j)
          EXPECT_EQ(std::bit_cast<std::uint64_t>(c(i, j)), std::bit_cast<std::uint64_t>(want(i, j))) << i << ", " << j;
    }
}

// The inversion of an order up to 12 runs four entries of a row at a time;
// it must give what the one-at-a-time elimination gives, bit for bit (both
// matrices whole, the exchange row and the entries beyond n included), and
// stop on the same matrices with the same error.
TEST(DenseRoutines, InverseFourAtATimeAsOneAtATime) {
  Uniform uniform{12345};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    int n;
    std::function<double(int, int)> entry;
  };
  const std::vector<Case> cases = {
      {"random", 12, [&](int, int) { return uniform(); }},
      {"random, order 9", 9, [&](int, int) { return uniform(); }},
      {"random, order 5", 5, [&](int, int) { return uniform(); }},
      {"random, order 4", 4, [&](int, int) { return uniform(); }},
      {"order 1", 1, [&](int, int) { return -3.0; }},
      {"order 0", 0, [&](int, int) { return 1.0; }},
      {"flexibility of a small element", 12,
       [&](int i, int j) { return (uniform() + (i == j ? 3.0 : 0.0)) * std::pow(1e-3, i + j - 2); }},
      {"rows and columns far apart in size", 12,
       [&](int i, int j) { return uniform() * std::ldexp(1.0, 80 * i - 500 - 37 * j); }},
      // Rows of subnormal and of near-largest entries: the scales beyond
      // the normal powers of two.
      {"subnormal and huge rows", 12,
       [&](int i, int j) {
         const double x = uniform() + (i == j ? 2.0 : 0.0);
         return i == 2 ? x * 0x1p-1060 : i == 5 ? x * 0x1p1020 : x;
       }},
      {"exchanges on every column", 12,
       [&](int i, int j) { return (i + j) % 12 == 1 ? 5.0 + uniform() : 0.1 * uniform(); }},
      // Zeros, -0 and negative pivots: the signs of zero in the inverse.
      {"sparse with -0", 12,
       [&](int i, int j) {
         if (i == j) return -2.0 - i;
         if ((i * 5 + j * 3) % 7 == 0) return uniform();
         return (i + j) % 2 ? -0.0 : 0.0;
       }},
      {"singular", 12,
       [&](int i, int j) { return i == 12 ? std::sin(1.0 * j) + std::sin(2.0 * j) : std::sin(double(i * j)); }},
      // A row of subnormal entries on the diagonal alone: its column's
      // scale is beyond the normal powers of two.
      {"a subnormal diagonal", 12,
       [&](int i, int j) {
         const double x = (i == j ? 2.0 : 0.01) * uniform();
         return i == 5 ? (j == 5 ? 3 * 0x1p-1060 : 0.0) : x;
       }},
      {"zero column", 9, [&](int, int j) { return j == 4 ? 0.0 : uniform(); }},
      {"overflow in the elimination", 12,
       [&](int i, int j) { return (i == j ? 1.5 : uniform()) * 1e308; }},
      // A NaN after an infinity hides both from the row scale: no stop at
      // the start, the NaN runs through the elimination.
      {"infinity and NaN", 12,
       [&](int i, int j) { return i == 3 && j == 2 ? inf : i == 3 && j == 5 ? nan : uniform() + (i == j ? 4 : 0); }},
      {"NaN in the last columns", 9,
       [&](int i, int j) { return i == 7 && j == 9 ? nan : uniform() + (i == j ? 4 : 0); }},
      {"infinity", 12, [&](int i, int j) { return i == 6 && j == 6 ? -inf : uniform(); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Dense<12> a, ainv;
    for (int i = 0; i <= 12; ++i)
      for (int j = 0; j <= 12; ++j) {
        a(i, j) = i >= 1 && i <= t.n && j >= 1 && j <= t.n ? t.entry(i, j) : 100.0 * i + j;
        ainv(i, j) = -100.0 * i - j;
      }
    Dense<12> a1 = a, inv1 = ainv, a2 = a, inv2 = ainv;
    int err1 = 0, err2 = 0;
    try {
      invertmatrix(t.n, a1, inv1);
    } catch (const StageError& e) {
      err1 = e.errnum;
    }
    try {
      solver::elements::detail::invertmatrixgeneric(t.n, a2, inv2);
    } catch (const StageError& e) {
      err2 = e.errnum;
    }
    EXPECT_EQ(err1, err2);
    for (int i = 0; i <= 12; ++i)
      for (int j = 0; j <= 12; ++j) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a1(i, j)), std::bit_cast<std::uint64_t>(a2(i, j))) << i << ", " << j;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(inv1(i, j)), std::bit_cast<std::uint64_t>(inv2(i, j))) << i << ", " << j;
      }
  }
}

// LAPACK's inversion (an LU factorisation with partial pivoting, then
// the inverse from its factors), the independent reference of the
// inversion above.
extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
}

namespace {

// Rows and columns 1..n of m inverted by LAPACK; false for a matrix that it
// finds singular.
bool lapackinverse(int n, const Dense<12>& m, Dense<12>& inv) {
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[static_cast<std::size_t>((j - 1) * n + i - 1)] = m(i, j);  // column major
  std::vector<int> pivots(static_cast<std::size_t>(n));
  int info = 0;
  dgetrf_(&n, &n, a.data(), &n, pivots.data(), &info);
  if (info != 0) return false;
  int lwork = 64 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgetri_(&n, a.data(), &n, pivots.data(), work.data(), &lwork, &info);
  if (info != 0) return false;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) inv(i, j) = a[static_cast<std::size_t>((j - 1) * n + i - 1)];
  return true;
}

// The largest row sum of |m| over rows and columns 1..n.
double rownorm(int n, const Dense<12>& m) {
  double most = 0.0;
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += std::fabs(m(i, j));
    most = std::max(most, s);
  }
  return most;
}

}  // namespace

// The inversion of the element routines against LAPACK's, on matrices of
// every order up to 12 of the kinds the elements give (a flexibility
// whose entries carry powers of the element's size, symmetric positive
// stiffnesses) and of those that make an elimination work (exchanges on
// every column, zeros and -0, a condition of 1e10): each entry of the
// inverse within n machine epsilons of the condition ||A|| ||X|| of
// LAPACK's, and A X = I within the round-off of its products, n machine
// epsilons of (|A| |X|)_ij. Both are read from the matrix itself: a
// matrix scaled by powers of two keeps its figures.
TEST(DenseRoutines, InverseAgreesWithLapacksAndGivesTheIdentity) {
  Uniform uniform{9876};
  const double eps = std::numeric_limits<double>::epsilon();
  struct Case {
    std::string what;
    int n;
    std::function<double(int, int)> entry;
  };
  std::vector<Case> cases;
  for (int n = 1; n <= 12; ++n) cases.push_back({"random", n, [&](int, int) { return uniform(); }});
  cases.push_back({"exchanges on every column", 12,
                   [&](int i, int j) { return (i + j) % 12 == 1 ? 5.0 + uniform() : 0.1 * uniform(); }});
  cases.push_back({"flexibility of a small element", 12,
                   [&](int i, int j) { return (uniform() + (i == j ? 3.0 : 0.0)) * std::pow(1e-3, i + j - 2); }});
  cases.push_back({"rows and columns far apart in size", 9,
                   [&](int i, int j) { return uniform() * std::ldexp(1.0, 40 * i - 200 - 17 * j); }});
  cases.push_back({"sparse with -0", 12, [&](int i, int j) {
                     if (i == j) return -2.0 - i;
                     if ((i * 5 + j * 3) % 7 == 0) return uniform();
                     return (i + j) % 2 ? -0.0 : 0.0;
                   }});
  // A stiffness: B^T B of 12 random strains over 12 freedoms plus a
  // little on the diagonal, symmetric and positive.
  std::vector<double> b(144);
  for (double& v : b) v = uniform();
  cases.push_back({"symmetric positive", 12, [&b](int i, int j) {
                     double s = i == j ? 0.05 : 0.0;
                     for (int k = 0; k < 12; ++k) s += b[k * 12 + i - 1] * b[k * 12 + j - 1];
                     return s;
                   }});
  // Nearly singular: the last row a combination of the others, 1e-10 off.
  std::vector<double> r(144);
  for (double& v : r) v = uniform();
  cases.push_back({"condition 1e10", 12, [&r](int i, int j) {
                     if (i < 12) return r[(i - 1) * 12 + j - 1];
                     double s = 1e-10 * r[11 * 12 + j - 1];
                     for (int k = 0; k < 11; ++k) s += (k % 3 - 1 + 0.25 * k) * r[k * 12 + j - 1];
                     return s;
                   }});
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what + ", order " + std::to_string(t.n));
    const int n = t.n;
    Dense<12> a, x, ref;
    a.clear();
    x.clear();
    ref.clear();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a(i, j) = t.entry(i, j);
    Dense<12> work = a;
    ASSERT_NO_THROW(invertmatrix(n, work, x));
    ASSERT_TRUE(lapackinverse(n, a, ref));
    const double condition = rownorm(n, a) * rownorm(n, ref);
    const double xnorm = rownorm(n, ref);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        EXPECT_LE(std::fabs(x(i, j) - ref(i, j)), n * eps * condition * xnorm) << "inverse " << i << ", " << j;
        double ax = 0.0, size = 0.0;
        for (int k = 1; k <= n; ++k) {
          ax += a(i, k) * x(k, j);
          size += std::fabs(a(i, k)) * std::fabs(x(k, j));
        }
        EXPECT_LE(std::fabs(ax - (i == j ? 1.0 : 0.0)), n * eps * size) << "A X " << i << ", " << j;
      }
  }
}

// The triple product against the same sums in four times the precision
// (__float128, whose 113 bits hold every product of two doubles exactly):
// each entry of c + a b^T a^T within the round-off of its sums, 2 m machine
// epsilons of the sum of the magnitudes of its terms, on every n and m up
// to 12, a of rows far apart in size, b not symmetric, c with -0 and
// entries of its own.
TEST(DenseRoutines, TripleProductAgreesWithSumsInQuadruplePrecision) {
  Uniform uniform{777};
  const double eps = std::numeric_limits<double>::epsilon();
  for (int n = 1; n <= 12; ++n)
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(m));
      Dense<12> a, b, c;
      for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j) {
          a(i, j) = uniform() * std::ldexp(1.0, 3 * i - 20);
          b(i, j) = uniform();
          c(i, j) = i == j ? -0.0 : uniform();
        }
      const Dense<12> c0 = c;
      tripleproduct(n, m, a, b, c);
      for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j) {
          if (i > n || j > n) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(c(i, j)), std::bit_cast<std::uint64_t>(c0(i, j))) << i << ", " << j;
            continue;
          }
          // c(i, j) + sum over k of a(j, k) sum over l of a(i, l) b(k, l).
          __float128 want = c0(i, j);
          double size = std::fabs(c0(i, j));
          for (int k = 1; k <= m; ++k) {
            __float128 w = 0;
            double wsize = 0.0;
            for (int l = 1; l <= m; ++l) {
              w += static_cast<__float128>(a(i, l)) * b(k, l);
              wsize += std::fabs(a(i, l) * b(k, l));
            }
            want += static_cast<__float128>(a(j, k)) * w;
            size += std::fabs(a(j, k)) * wsize;
          }
          EXPECT_LE(std::fabs(c(i, j) - static_cast<double>(want)), 2 * m * eps * size + eps * std::fabs(c(i, j)))
              << i << ", " << j;
        }
    }
}
