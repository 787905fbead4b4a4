// The inner loops of the triple product and of the inversion of the
// element matrices (dense.h), four entries at a time. Each entry is
// computed by the same operations in the same order as one at a time, so
// every build gives the same bits; the
// functions are built for the processors with wider vectors as well, never
// fusing a product with the sum it feeds (fp-contract=off), and the loader
// picks the build the processor has.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "solver/elements/dense.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(FEA_NO_CLONES)
#define FEA_DENSE_CLONES __attribute__((target_clones("arch=haswell", "default"), optimize("fp-contract=off")))
// A part of such a function, made in each of its builds with the same
// options (so that it may be inlined there).
#define FEA_DENSE_PART __attribute__((always_inline, optimize("fp-contract=off"))) inline
#else
#define FEA_DENSE_CLONES
#define FEA_DENSE_PART inline
#endif

namespace solver::elements::detail {

namespace {

typedef double Quad __attribute__((vector_size(32)));
typedef std::int64_t Quad64 __attribute__((vector_size(32)));

// Loads and stores of four entries that may lie anywhere (a vector is
// passed by reference: its passing by value differs between the builds).
#define LOAD4(q, p) std::memcpy(&(q), (p), sizeof(Quad))
#define STORE4(p, q) std::memcpy((p), &(q), sizeof(Quad))
// q := |q|, entry by entry, as std::fabs (the sign bit cleared).
#define ABS4(q)                                     \
  do {                                              \
    Quad64 bits_;                                   \
    std::memcpy(&bits_, &(q), sizeof(Quad));        \
    bits_ &= INT64_MAX;                             \
    std::memcpy(&(q), &bits_, sizeof(Quad));        \
  } while (0)

}  // namespace

FEA_DENSE_CLONES
void tripleproduct12(int n, int m, const double* a, int sa, const double* b, int sb, double* c, int sc) {
  // bt[l][k] = b(k, l), at[k][j] = a(j, k), 0-based; the entries beyond m
  // and n are 0 and give values no output takes.
  double bt[12][12] = {}, at[12][12] = {};
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l) bt[l][k] = b[(k + 1) * sb + l + 1];
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < m; ++k) at[k][j] = a[(j + 1) * sa + k + 1];
  // Twelve entries of each sum at a time; the entries beyond m and n take
  // the zeros.
  for (int i = 1; i <= n; ++i) {
    const double* ai = a + i * sa;
    Quad w0 = {}, w1 = {}, w2 = {};
    for (int l = 0; l < m; ++l) {
      const double x = ai[l + 1];
      Quad y0, y1, y2;
      LOAD4(y0, &bt[l][0]);
      LOAD4(y1, &bt[l][4]);
      LOAD4(y2, &bt[l][8]);
      w0 += x * y0;
      w1 += x * y1;
      w2 += x * y2;
    }
    double wvec[12];
    STORE4(wvec, w0);
    STORE4(wvec + 4, w1);
    STORE4(wvec + 8, w2);
    Quad s0 = {}, s1 = {}, s2 = {};
    for (int k = 0; k < m; ++k) {
      Quad y0, y1, y2;
      LOAD4(y0, &at[k][0]);
      LOAD4(y1, &at[k][4]);
      LOAD4(y2, &at[k][8]);
      s0 += y0 * wvec[k];
      s1 += y1 * wvec[k];
      s2 += y2 * wvec[k];
    }
    double sum[12];
    STORE4(sum, s0);
    STORE4(sum + 4, s1);
    STORE4(sum + 8, s2);
    double* ci = c + i * sc;
    for (int j = 0; j < n; ++j) ci[j + 1] += sum[j];
  }
}

// The inversion on an order N and row strides SA, SI known to the
// compiler (0: nrt, sart, sirt as given), built into each build of
// invertmatrix12 (below) as part of it.
template <int N, int SA, int SI>
FEA_DENSE_PART void invertfixed(int nrt, double* a, int sart, double* ainv, int sirt) {
  const int n = N ? N : nrt, sa = SA ? SA : sart, si = SI ? SI : sirt;
  // Columns 1 .. nq four at a time (a switch on nq for the loops of the
  // elimination, with no loop to run), nq + 1 .. n one at a time.
  const int nq = n / 4 * 4;
  int rowexp[13] = {}, colexp[13] = {};
  // The row scales. Of finite entries the largest is the same taken in
  // any order; a row with an infinity or a NaN takes its entries in order.
  for (int i = 1; i <= n; ++i) {
    const double* ai = a + i * sa;
    Quad most = {}, sure = {};  // sure: x - x of each entry, 0 while all are finite
    for (int k = 1; k <= nq; k += 4) {
      Quad x;
      LOAD4(x, ai + k);
      ABS4(x);
      sure += x - x;
      most = most < x ? x : most;
    }
    double big = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
    double surely = (sure[0] + sure[1]) + (sure[2] + sure[3]);
    for (int k = nq + 1; k <= n; ++k) {
      const double x = std::fabs(ai[k]);
      surely += x - x;
      big = std::max(big, x);
    }
    if (!(surely == 0.0)) {
      big = 0.0;
      for (int j = 1; j <= n; ++j)
        if (!(std::fabs(ai[j]) <= big)) big = std::fabs(ai[j]);  // also takes a NaN
    }
    if (!std::isfinite(big)) throw StageError(err::kOverflow, kLabelDense, "CALCULATION STOPPED");
    if (big > 0.0) rowexp[i] = frexpexponent(big);
  }
  // The column scales: the largest entry of each column over the rows in
  // order, each row's entries scaled by its power of two.
  double colbig[16] = {};
  for (int i = 1; i <= n; ++i) {
    const double* ai = a + i * sa;
    const int e = -rowexp[i];
    if (e >= -1022 && e <= 1023) {
      const double scale = timespow2(1.0, e);
      for (int k = 1; k <= nq; k += 4) {
        Quad x, big;
        LOAD4(x, ai + k);
        ABS4(x);
        x = x * scale;
        LOAD4(big, colbig + k - 1);
        big = big < x ? x : big;
        STORE4(colbig + k - 1, big);
      }
      for (int k = nq + 1; k <= n; ++k) colbig[k - 1] = std::max(colbig[k - 1], std::fabs(ai[k]) * scale);
    } else {
      for (int k = 1; k <= n; ++k) colbig[k - 1] = std::max(colbig[k - 1], timespow2(std::fabs(ai[k]), e));
    }
  }
  int colmin = 0, colmax = 0;
  for (int j = 1; j <= n; ++j) {
    if (colbig[j - 1] > 0.0) colexp[j] = frexpexponent(colbig[j - 1]);
    colmin = std::min(colmin, colexp[j]);
    colmax = std::max(colmax, colexp[j]);
  }
  // The largest row sum of the scaled matrix, the scale of "zero": the
  // scaled entries of a row four at a time (the powers of two built from
  // their exponents where all of them are normal numbers), summed in order.
  std::int64_t bias[16] = {};  // 1023 - colexp[j], the biased exponent of 2^-colexp[j]
  for (int j = 1; j <= n; ++j) bias[j - 1] = 1023 - colexp[j];
  double norm = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double* ai = a + i * sa;
    double scaled[16];
    if (-rowexp[i] - colmax >= -1022 && -rowexp[i] - colmin <= 1023) {
      const std::int64_t er = -rowexp[i];
      for (int k = 1; k <= nq; k += 4) {
        Quad x, p;
        Quad64 b;
        LOAD4(x, ai + k);
        ABS4(x);
        LOAD4(b, bias + k - 1);
        b = (b + er) << 52;
        std::memcpy(&p, &b, sizeof(Quad));
        x = x * p;
        STORE4(scaled + k - 1, x);
      }
      for (int k = nq + 1; k <= n; ++k) scaled[k - 1] = timespow2(std::fabs(ai[k]), -rowexp[i] - colexp[k]);
    } else {
      for (int k = 1; k <= n; ++k) scaled[k - 1] = timespow2(std::fabs(ai[k]), -rowexp[i] - colexp[k]);
    }
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += scaled[k];
    norm = std::max(norm, s);
  }
  const double tiny = norm * n * std::numeric_limits<double>::epsilon();
  for (int i = 1; i <= n; ++i) {
    double* ii = ainv + i * si;
    for (int k = 1; k <= n; ++k) ii[k] = 0.0;
    ii[i] = 1.0;
  }
  double* a0 = a;
  double* i0 = ainv;
  for (int c = 1; c <= n; ++c) {
    int p = c;
    double big = std::fabs(a[c * sa + c]);
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(a[r * sa + c]) > big) {
        big = std::fabs(a[r * sa + c]);
        p = r;
      }
    const double pivot = a[p * sa + c];
    // The rows not yet eliminated keep the scales of the rows they were.
    if (pivot == 0.0 || timespow2(std::fabs(pivot), -rowexp[p] - colexp[c]) <= tiny)
      throw StageError(err::kDivisionByZero, kLabelDense, "CALCULATION STOPPED");
    std::swap(rowexp[c], rowexp[p]);
    double* ac = a + c * sa;
    double* ic = ainv + c * si;
    if (p != c) {
      // Row c to row 0, row p to row c, row 0 to row p.
      double* ap = a + p * sa;
      double* ip = ainv + p * si;
#define SWAP4(k)                     \
  {                                  \
    Quad x, y;                       \
    LOAD4(x, ac + (k));              \
    LOAD4(y, ap + (k));              \
    STORE4(a0 + (k), x);             \
    STORE4(ac + (k), y);             \
    STORE4(ap + (k), x);             \
    LOAD4(x, ic + (k));              \
    LOAD4(y, ip + (k));              \
    STORE4(i0 + (k), x);             \
    STORE4(ic + (k), y);             \
    STORE4(ip + (k), x);             \
  }
      switch (nq) {
        case 12: SWAP4(9) [[fallthrough]];
        case 8: SWAP4(5) [[fallthrough]];
        case 4: SWAP4(1) [[fallthrough]];
        default: break;
      }
#undef SWAP4
      for (int k = nq + 1; k <= n; ++k) {
        a0[k] = ac[k], ac[k] = ap[k], ap[k] = a0[k];
        i0[k] = ic[k], ic[k] = ip[k], ip[k] = i0[k];
      }
    }
    // x - x is 0 for every finite entry of the pivot row, NaN otherwise.
    Quad sure = {};
    for (int k = 1; k <= nq; k += 4) {
      Quad x, y;
      LOAD4(x, ac + k);
      LOAD4(y, ic + k);
      sure += (x - x) + (y - y);
    }
    double surely = (sure[0] + sure[1]) + (sure[2] + sure[3]);
    for (int k = nq + 1; k <= n; ++k) surely += (ac[k] - ac[k]) + (ic[k] - ic[k]);
    const bool finiterow = surely == 0.0;
    for (int r = 1; r <= n; ++r) {
      if (r == c) continue;
      double* ar = a + r * sa;
      double* ir = ainv + r * si;
      if (finiterow && ar[c] == 0.0) continue;
      const double factor = ar[c] / pivot;
      if (finiterow && factor == 0.0) continue;
#define ELIMINATE4(k)                \
  {                                  \
    Quad x, y;                       \
    LOAD4(x, ar + (k));              \
    LOAD4(y, ac + (k));              \
    x = x - factor * y;              \
    STORE4(ar + (k), x);             \
    LOAD4(x, ir + (k));              \
    LOAD4(y, ic + (k));              \
    x = x - factor * y;              \
    STORE4(ir + (k), x);             \
  }
      switch (nq) {
        case 12: ELIMINATE4(9) [[fallthrough]];
        case 8: ELIMINATE4(5) [[fallthrough]];
        case 4: ELIMINATE4(1) [[fallthrough]];
        default: break;
      }
#undef ELIMINATE4
      for (int k = nq + 1; k <= n; ++k) {
        ar[k] -= factor * ac[k];
        ir[k] -= factor * ic[k];
      }
    }
#define DIVIDE4(k)                   \
  {                                  \
    Quad x;                          \
    LOAD4(x, ac + (k));              \
    x = x / pivot;                   \
    STORE4(ac + (k), x);             \
    LOAD4(x, ic + (k));              \
    x = x / pivot;                   \
    STORE4(ic + (k), x);             \
  }
    switch (nq) {
      case 12: DIVIDE4(9) [[fallthrough]];
      case 8: DIVIDE4(5) [[fallthrough]];
      case 4: DIVIDE4(1) [[fallthrough]];
      default: break;
    }
#undef DIVIDE4
    for (int k = nq + 1; k <= n; ++k) {
      ac[k] /= pivot;
      ic[k] /= pivot;
    }
  }
}

FEA_DENSE_CLONES
void invertmatrix12(int n, double* a, int sa, double* ainv, int si) {
  // The orders of the element routines on their 12 x 12 work matrices.
  if (sa == 13 && si == 13) switch (n) {
      case 12: return invertfixed<12, 13, 13>(n, a, sa, ainv, si);
      case 9: return invertfixed<9, 13, 13>(n, a, sa, ainv, si);
      case 4: return invertfixed<4, 13, 13>(n, a, sa, ainv, si);
      default: break;
    }
  invertfixed<0, 0, 0>(n, a, sa, ainv, si);
}

}  // namespace solver::elements::detail
