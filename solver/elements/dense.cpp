// The inner loops of the triple product (dense.h), four entries at a time.
// Each entry is computed by the same operations in the same order as one
// at a time, so every build gives the same bits; the
// functions are built for the processors with wider vectors as well, never
// fusing a product with the sum it feeds (fp-contract=off), and the loader
// picks the build the processor has.
#include <cmath>
#include <cstring>

#include "solver/elements/dense.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(FEA_NO_CLONES)
#define FEA_DENSE_CLONES __attribute__((target_clones("arch=haswell", "default"), optimize("fp-contract=off")))
#else
#define FEA_DENSE_CLONES
#endif

namespace solver::elements::detail {

namespace {

typedef double Quad __attribute__((vector_size(32)));

// Loads and stores of four entries that may lie anywhere (a vector is
// passed by reference: its passing by value differs between the builds).
#define LOAD4(q, p) std::memcpy(&(q), (p), sizeof(Quad))
#define STORE4(p, q) std::memcpy((p), &(q), sizeof(Quad))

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

}  // namespace solver::elements::detail
