// The check of static solutions and of frequencies: K x in doubled precision, round-off forces, verdicts.
#include "solver/static/equilibrium.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "solver/core/elementtypes.h"
#include "solver/elements/records.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"
#include "model/analysistypes.h"

namespace solver::statics {

namespace {

// y = K x (equations 1..k.n) in doubled precision for NV vectors: x of
// equation e and vector c at xt[e * NV + c], y at the same place of out;
// the columns j0 .. j1 - 1, whose values are vals (eachvalueblock). The
// diagonal is the last entry of each column; a column's own sum is
// gathered in registers (no later column has added to it yet), its
// couplings are scattered to the equations above it.
template <int NV>
[[gnu::always_inline]] inline void productcolumns(const sparse::SparseMatrix& k, int j0, int j1, const double* vals,
                                                  const double* xt, Doubled* out) {
  for (int j = j0; j < j1; ++j) {
    const double* xj = xt + static_cast<std::size_t>(j + 1) * NV;
    double gh[NV] = {}, gl[NV] = {};
    const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
    const int* rows = k.rows(j);
    const double* values = vals + (first - k.colptr[j0]);
    for (int p = first; p < last; ++p) {
      const std::size_t i = static_cast<std::size_t>(rows[p - first] + 1) * NV;
      const double v = values[p - first];
      for (int c = 0; c < NV; ++c) {
        double s, e;
        const double pj = v * xt[i + c];
        twosum(gh[c], pj, s, e);
        gh[c] = s;
        gl[c] += e + std::fma(v, xt[i + c], -pj);
        const double pi = v * xj[c];
        twosum(out[i + c].hi, pi, s, e);
        out[i + c].hi = s;
        out[i + c].lo += e + std::fma(v, xj[c], -pi);
      }
    }
    Doubled* oj = out + static_cast<std::size_t>(j + 1) * NV;
    for (int c = 0; c < NV; ++c) {
      if (last >= first) {
        double s, e;
        const double d = values[last - first];
        const double pd = d * xj[c];
        twosum(gh[c], pd, s, e);
        gh[c] = s;
        gl[c] += e + std::fma(d, xj[c], -pd);
      }
      oj[c] = Doubled{gh[c], gl[c]};
    }
  }
}

#ifdef FEA_FMA_LANES
// productcolumns<2> with the two vectors side by side in one register:
// the same operations on each, in the same order, so the same bits; for
// processors with fused multiply-add (fmsub(a, b, c) is fma(a, b, -c)).
__attribute__((target("avx2,fma"))) void productcolumnspaired(const sparse::SparseMatrix& k, int j0, int j1,
                                                              const double* vals, const double* xt, Doubled* out) {
  auto twosum2 = [](__m128d a, __m128d b, __m128d& s, __m128d& e) __attribute__((always_inline)) {
    s = _mm_add_pd(a, b);
    const __m128d bb = _mm_sub_pd(s, a);
    e = _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(s, bb)), _mm_sub_pd(b, bb));
  };
  for (int j = j0; j < j1; ++j) {
    const __m128d xj = _mm_loadu_pd(xt + static_cast<std::size_t>(j + 1) * 2);
    __m128d gh = _mm_setzero_pd(), gl = _mm_setzero_pd();
    const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
    const int* rows = k.rows(j);
    const double* values = vals + (first - k.colptr[j0]);
    for (int p = first; p < last; ++p) {
      const std::size_t i = static_cast<std::size_t>(rows[p - first] + 1) * 2;
      const __m128d v = _mm_set1_pd(values[p - first]);
      const __m128d xi = _mm_loadu_pd(xt + i);
      __m128d s, e;
      const __m128d pj = _mm_mul_pd(v, xi);
      twosum2(gh, pj, s, e);
      gh = s;
      gl = _mm_add_pd(gl, _mm_add_pd(e, _mm_fmsub_pd(v, xi, pj)));
      double* o = &out[i].hi;  // meanwhile both vectors' hi, then both lo
      __m128d hi = _mm_loadu_pd(o), lo = _mm_loadu_pd(o + 2);
      const __m128d pi = _mm_mul_pd(v, xj);
      twosum2(hi, pi, s, e);
      hi = s;
      lo = _mm_add_pd(lo, _mm_add_pd(e, _mm_fmsub_pd(v, xj, pi)));
      _mm_storeu_pd(o, hi);
      _mm_storeu_pd(o + 2, lo);
    }
    if (last >= first) {
      __m128d s, e;
      const __m128d v = _mm_set1_pd(values[last - first]);
      const __m128d pd = _mm_mul_pd(v, xj);
      twosum2(gh, pd, s, e);
      gh = s;
      gl = _mm_add_pd(gl, _mm_add_pd(e, _mm_fmsub_pd(v, xj, pd)));
    }
    double* o = &out[static_cast<std::size_t>(j + 1) * 2].hi;
    _mm_storeu_pd(o, gh);
    _mm_storeu_pd(o + 2, gl);
  }
}

// The sums of productcolumnspaired back in their places: hi, lo of the
// first vector, then of the second.
void unpair(int n, Doubled* out) {
  for (std::size_t e = 1; e <= static_cast<std::size_t>(n); ++e) std::swap(out[e * 2].lo, out[e * 2 + 1].hi);
}

// productcolumns<1> with the column's own sum (lane 0) beside the sum of
// the row it scatters a coupling to (lane 1): the same operations on each,
// in the same order, so the same bits.
__attribute__((target("avx2,fma"))) void productcolumnsbeside(const sparse::SparseMatrix& k, int j0, int j1,
                                                              const double* vals, const double* xt, Doubled* out) {
  double* const o = &out[0].hi;  // hi, lo of each equation
  for (int j = j0; j < j1; ++j) {
    const double xj = xt[j + 1];
    // Lane 0: the column's sums and the coupled row's x; lane 1: the
    // coupled row's sums and x of the column.
    __m128d h = _mm_setzero_pd(), l = _mm_setzero_pd(), x = _mm_set1_pd(xj);
    const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
    const int* rows = k.rows(j);
    const double* values = vals + (first - k.colptr[j0]);
    for (int p = first; p < last; ++p) {
      double* const oi = o + static_cast<std::size_t>(rows[p - first] + 1) * 2;
      const __m128d v = _mm_set1_pd(values[p - first]);
      x = _mm_loadl_pd(x, xt + rows[p - first] + 1);
      h = _mm_loadh_pd(h, oi);
      l = _mm_loadh_pd(l, oi + 1);
      const __m128d pr = _mm_mul_pd(v, x);
      const __m128d s = _mm_add_pd(h, pr), bb = _mm_sub_pd(s, h);
      const __m128d e = _mm_add_pd(_mm_sub_pd(h, _mm_sub_pd(s, bb)), _mm_sub_pd(pr, bb));
      h = s;
      l = _mm_add_pd(l, _mm_add_pd(e, _mm_fmsub_pd(v, x, pr)));
      _mm_storeh_pd(oi, h);
      _mm_storeh_pd(oi + 1, l);
    }
    if (last >= first) {  // the diagonal, lane 0 alone
      const __m128d v = _mm_set1_pd(values[last - first]), xd = _mm_set1_pd(xj);
      const __m128d pd = _mm_mul_pd(v, xd);
      const __m128d s = _mm_add_pd(h, pd), bb = _mm_sub_pd(s, h);
      const __m128d e = _mm_add_pd(_mm_sub_pd(h, _mm_sub_pd(s, bb)), _mm_sub_pd(pd, bb));
      h = s;
      l = _mm_add_pd(l, _mm_add_pd(e, _mm_fmsub_pd(v, xd, pd)));
    }
    _mm_storeu_pd(o + static_cast<std::size_t>(j + 1) * 2, _mm_unpacklo_pd(h, l));
  }
}
#endif

}  // namespace

// y = K x (equations 1..k.n) in doubled precision for nv vectors: x of
// vector c at x + c * stride, y of equation e and vector c at y[e * nv + c];
// `beside` takes each block of values in the first pass.
FEA_FMA_CLONES
void productdoubled(const sparse::SparseMatrix& k, const double* x, int nv, std::size_t stride,
                    std::vector<Doubled>& y, const BesideProduct& beside) {
  const std::size_t size = static_cast<std::size_t>(k.n) + 1;
  y.assign(size * static_cast<std::size_t>(nv), Doubled{});
  // Up to four vectors in one pass over the matrix, side by side: all of
  // them summed straight into y, more in parts of four beside it.
  std::vector<double> xt;
  std::vector<Doubled> part;
  for (int c0 = 0; c0 < nv; c0 += 4) {
    const int m = std::min(4, nv - c0);
    xt.assign(size * m, 0.0);
    for (int c = 0; c < m; ++c)
      for (std::size_t e = 1; e < size; ++e) xt[e * m + c] = x[(c0 + c) * stride + e];
    Doubled* out = y.data();
    if (m != nv) {
      part.assign(size * m, Doubled{});
      out = part.data();
    }
#ifdef FEA_FMA_LANES
    // One or two vectors on the lanes of one register, where the processor
    // has fused multiply-adds.
    if (m <= 2 && fmalanes()) {
      for (sparse::ValueBlocks b(k); b.next();) {
        if (m == 1)
          productcolumnsbeside(k, b.j0, b.j1, b.values, xt.data(), out);
        else
          productcolumnspaired(k, b.j0, b.j1, b.values, xt.data(), out);
        if (beside && c0 == 0) beside(b.j0, b.j1, b.values);
      }
      if (m == 2) unpair(k.n, out);
    } else
#endif
      for (sparse::ValueBlocks b(k); b.next();) {
        switch (m) {
          case 1: productcolumns<1>(k, b.j0, b.j1, b.values, xt.data(), out); break;
          case 2: productcolumns<2>(k, b.j0, b.j1, b.values, xt.data(), out); break;
          case 3: productcolumns<3>(k, b.j0, b.j1, b.values, xt.data(), out); break;
          default: productcolumns<4>(k, b.j0, b.j1, b.values, xt.data(), out); break;
        }
        if (beside && c0 == 0) beside(b.j0, b.j1, b.values);
      }
    if (m != nv)
      for (std::size_t e = 0; e < size; ++e)
        for (int c = 0; c < m; ++c) y[e * nv + c0 + c] = part[e * m + c];
  }
}

namespace {

// The rows of the held freedoms of y = K x (as productdoubled leaves it)
// with their own diagonals `original` in place of the penalties that k
// holds. The product with the penalty is taken off exactly; but where it
// is large against the rest of the row (a prescribed displacement, not a
// support's round-off), the round-off of the doubled sum that held it
// would drown the rest, and such rows are summed again without it.
FEA_FMA_CLONES
void unheld(const sparse::SparseMatrix& k, const std::vector<char>& held, const std::vector<double>& original,
            const double* x, int nv, std::size_t stride, std::vector<Doubled>& y) {
  const double eps = std::numeric_limits<double>::epsilon();
  std::vector<char> again(static_cast<std::size_t>(k.n) + 1, 0);
  bool any = false;
  for (int e = 1; e <= k.n; ++e) {
    if (!isheld(held, e)) continue;
    for (int c = 0; c < nv; ++c) {
      Doubled& ye = y[static_cast<std::size_t>(e) * nv + c];
      const double penalty = std::fabs(k.diag(e) * x[c * stride + e]);
      ye.addproduct(-k.diag(e), x[c * stride + e]);
      ye.addproduct(original[e], x[c * stride + e]);
      if (penalty * eps > 1e-3 * std::fabs(ye.hi + ye.lo)) again[e] = 1;
    }
    any = any || again[e];
  }
  if (!any) return;
  for (int e = 1; e <= k.n; ++e)
    if (again[e])
      for (int c = 0; c < nv; ++c) {
        Doubled& ye = y[static_cast<std::size_t>(e) * nv + c];
        ye = Doubled{};
        ye.addproduct(original[e], x[c * stride + e]);
      }
  for (sparse::ValueBlocks b(k); b.next();)
    for (int j = b.j0; j < b.j1; ++j) {
      const bool hj = again[j + 1] != 0;
      const int* rows = k.rows(j);
      const int first = k.colptr[j];
      const double* values = b.values + (first - k.colptr[b.j0]);
      for (int p = first; p < k.colptr[j + 1] - 1; ++p) {
        const int i = rows[p - first];
        const bool hi = again[i + 1] != 0;
        if (!hi && !hj) continue;
        const double v = values[p - first];
        for (int c = 0; c < nv; ++c) {
          if (hi) y[static_cast<std::size_t>(i + 1) * nv + c].addproduct(v, x[c * stride + j + 1]);
          if (hj) y[static_cast<std::size_t>(j + 1) * nv + c].addproduct(v, x[c * stride + i + 1]);
        }
      }
    }
}

// r = b - y for nv vectors (y as productdoubled leaves it).
void residualfrom(const std::vector<Doubled>& y, int n, const double* b, double* r, int nv, std::size_t stride) {
  for (int c = 0; c < nv; ++c)
    for (int e = 1; e <= n; ++e) {
      const Doubled& ye = y[static_cast<std::size_t>(e) * nv + c];
      Doubled d;
      d.add(b[c * stride + e]);
      d.add(-ye.hi);
      r[c * stride + e] = d.hi + (d.lo - ye.lo);
    }
}

}  // namespace

// A solution with the factor f, quietly; false when it overflowed.
std::function<bool(double*, int, std::size_t)> quietsolve(const sparse::Factorization& f, const SolveOptions& opt) {
  SolveOptions quiet = opt;
  quiet.showProgress = false;
  return [&f, quiet](double* y, int nv, std::size_t stride) {
    try {
      f.solve({y, nv, stride}, quiet);
    } catch (const StageError& e) {
      if (e.errnum == err::kFileAccess) throw;  // the matrix could not be read back
      return false;
    }
    return true;
  };
}

Verdict judge(double error) {
  if (!(error <= kRefuseAbove)) return Verdict::Refused;  // also not a number
  if (error > kWarnAbove) return Verdict::Warned;
  return error > kStateAbove ? Verdict::Stated : Verdict::Sound;
}

void residual(const sparse::SparseMatrix& k, const double* b, const double* x, double* r, int nvec,
              std::size_t stride) {
  std::vector<Doubled> y;
  productdoubled(k, x, nvec, stride, y);
  residualfrom(y, k.n, b, r, nvec, stride);
}

void product(const sparse::SparseMatrix& k, const double* x, double* y, int nvec, std::size_t stride) {
  std::vector<Doubled> p;
  productdoubled(k, x, nvec, stride, p);
  for (int c = 0; c < nvec; ++c)
    for (int e = 1; e <= k.n; ++e) {
      const Doubled& pe = p[static_cast<std::size_t>(e) * nvec + c];
      y[c * stride + e] = pe.hi + pe.lo;
    }
}

namespace {

#ifdef FEA_FMA_LANES
// The places q (0 <= q < count) of the rows rows[q] (0-based) that are
// taken (flags[row + 1] != 0), in order, into at; their number. Eight rows
// at a time.
__attribute__((target("avx2"))) int takenplaces(const int* rows, int count, const int* flags, int* at) {
  int n = 0, q = 0;
  for (; q + 8 <= count; q += 8) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + q));
    const __m256i f = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), flags + 1, r, _mm256_set1_epi32(-1), 4);
    unsigned taken = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(f, _mm256_setzero_si256())))) ^ 0xffu;
    while (taken != 0) {
      at[n++] = q + __builtin_ctz(taken);
      taken &= taken - 1;
    }
  }
  for (; q < count; ++q)
    if (flags[rows[q] + 1] != 0) at[n++] = q;
  return n;
}
#endif

}  // namespace

FEA_FMA_CLONES
void productrows(const sparse::SparseMatrix& k, const std::vector<char>& rows, const double* x, double* y, int nvec,
                 std::size_t stride) {
  // Each row's sum as productcolumns takes it: its own column's terms and
  // its diagonal, then the terms of the later columns that hold the row,
  // column by column.
  auto taken = [&](int e) { return e < static_cast<int>(rows.size()) && rows[e] != 0; };
  std::vector<Doubled> sum(static_cast<std::size_t>(k.n + 1) * std::max(nvec, 0));
#ifdef FEA_FMA_LANES
  // The taken rows as flags to gather, and room for a column's places.
  const bool lanes = __builtin_cpu_supports("avx2");
  std::vector<int> flags, places;
  if (lanes) {
    flags.assign(static_cast<std::size_t>(k.n) + 1, 0);
    for (int e = 1; e <= k.n; ++e) flags[e] = taken(e) ? 1 : 0;
    int longest = 0;
    for (int j = 0; j < k.n; ++j) longest = std::max(longest, k.colptr[j + 1] - k.colptr[j]);
    places.assign(static_cast<std::size_t>(longest), 0);
  }
#endif
  for (sparse::ValueBlocks b(k); b.next();) {
    for (int j = b.j0; j < b.j1; ++j) {
      const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
      const int* colrows = k.rows(j);
      const double* values = b.values + (first - k.colptr[b.j0]);
      if (taken(j + 1)) {
        for (int c = 0; c < nvec; ++c) {
          const double xj = x[c * stride + j + 1];
          double gh = 0.0, gl = 0.0;
          for (int p = first; p < last; ++p) {
            const double v = values[p - first], xi = x[c * stride + colrows[p - first] + 1];
            double s, e;
            const double pj = v * xi;
            twosum(gh, pj, s, e);
            gh = s;
            gl += e + std::fma(v, xi, -pj);
          }
          if (last >= first) {
            double s, e;
            const double d = values[last - first];
            const double pd = d * xj;
            twosum(gh, pd, s, e);
            gh = s;
            gl += e + std::fma(d, xj, -pd);
          }
          sum[static_cast<std::size_t>(j + 1) * nvec + c] = Doubled{gh, gl};
        }
      }
      // The term at p of taken row i.
      auto term = [&](int p, int i) {
        const double v = values[p - first];
        for (int c = 0; c < nvec; ++c) {
          Doubled& r = sum[static_cast<std::size_t>(i) * nvec + c];
          const double xj = x[c * stride + j + 1];
          double s, e;
          const double pi = v * xj;
          twosum(r.hi, pi, s, e);
          r.hi = s;
          r.lo += e + std::fma(v, xj, -pi);
        }
      };
#ifdef FEA_FMA_LANES
      if (lanes) {
        const int count = takenplaces(colrows, last - first, flags.data(), places.data());
        for (int q = 0; q < count; ++q) term(first + places[q], colrows[places[q]] + 1);
        continue;
      }
#endif
      for (int p = first; p < last; ++p) {
        const int i = colrows[p - first] + 1;
        if (taken(i)) term(p, i);
      }
    }
  }
  for (int e = 1; e <= k.n; ++e)
    if (taken(e))
      for (int c = 0; c < nvec; ++c) {
        const Doubled& r = sum[static_cast<std::size_t>(e) * nvec + c];
        y[c * stride + e] = r.hi + r.lo;
      }
}

// The held freedoms count with their own diagonals `original`, where
// given: a support moved by a prescribed displacement moves the model as
// much as its free freedoms do (the apex of two bars pushed down moves
// them, its other freedoms stay where they are).
double scalednorm(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x,
                  const std::vector<double>* original) {
  double xn = 0.0;
  for (int e = 1; e <= k.n; ++e) {
    double weight = k.diag(e);
    if (isheld(held, e)) {
      if (!original || static_cast<std::size_t>(e) >= original->size()) continue;
      weight = (*original)[static_cast<std::size_t>(e)];
    }
    if (!std::isfinite(x[e])) return HUGE_VAL;
    xn = std::max(xn, std::sqrt(std::fabs(weight)) * std::fabs(x[e]));
  }
  return xn;
}

namespace {

// A correction of norm dn against a solution of norm xn (scalednorm).
double correctionover(double dn, double xn) {
  if (xn > 0.0) return dn / xn;
  return dn > 0.0 ? HUGE_VAL : 0.0;
}

}  // namespace

double relativecorrection(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x,
                          const double* d, const std::vector<double>* original) {
  return correctionover(scalednorm(k, held, d, original), scalednorm(k, held, x, original));
}

double rayleighquotient(const sparse::SparseMatrix& k, const double* phi, double massnorm) {
  std::vector<Doubled> y;
  productdoubled(k, phi, 1, 0, y);
  Doubled kk;
  for (int e = 1; e <= k.n; ++e) {
    kk.addproduct(phi[e], y[e].hi);
    kk.addproduct(phi[e], y[e].lo);
  }
  return (kk.hi + kk.lo) / massnorm;
}

double eigenvalueerror(const sparse::SparseMatrix& k, double lambda, const double* phi, double massnorm) {
  if (!(massnorm > 0.0) || lambda == 0.0) return HUGE_VAL;
  const double err = std::fabs(lambda - rayleighquotient(k, phi, massnorm)) / std::fabs(lambda);
  return std::isfinite(err) ? err : HUGE_VAL;
}

double modelsize(const RunState& rs) {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int node = 1; node <= rs.nnodes && node < rs.xyz.rows; ++node)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], rs.xyz(node, k + 1));
      hi[k] = std::max(hi[k], rs.xyz(node, k + 1));
    }
  double size = 0.0;
  for (int k = 0; k < 3; ++k)
    if (hi[k] >= lo[k]) size += (hi[k] - lo[k]) * (hi[k] - lo[k]);
  return std::sqrt(size);
}

namespace {

// A direction as the messages give it: "(0.00, 0.71, -0.71)".
std::string direction(const double v[3], double length) {
  std::string text = "(";
  for (int a = 0; a < 3; ++a) {
    char buf[16];
    // Plus zero: a component that rounds to nothing is written "0.00".
    std::snprintf(buf, sizeof buf, "%.2f", v[a] / length + 0.0);
    text += (a ? ", " : "") + std::string(std::strcmp(buf, "-0.00") == 0 ? "0.00" : buf);
  }
  return text + ")";
}

}  // namespace

std::string largedisplacementwarning(const RunState& rs, const std::vector<LeftOut>& leftout) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof, t = at.translations;
  if (ndof <= 0) return {};
  const double size = modelsize(rs);
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  std::string cases;
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* u = rs.loadvec.row(lc);
    // What lies furthest beyond its limit, and what it says; of equals (the
    // beams of a bar pulled along it, to round-off) the first.
    double beyond = 1.0;
    std::string said;
    auto further = [&](double r) { return r > beyond * (1.0 + 1e3 * std::numeric_limits<double>::epsilon()); };
    // The nodes: each translation and rotation taken as a vector, whatever
    // the axes.
    for (int node = 1; node <= rs.nnodes; ++node) {
      double v[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
      for (int d = 1; d <= ndof; ++d) {
        const int f = at.freedom[static_cast<std::size_t>(d - 1)];
        v[f > 3 ? 1 : 0][(f - 1) % 3] = u[(node - 1) * ndof + d];
      }
      for (int turn = 0; turn < 2; ++turn) {
        const double limit = turn ? kLargeTurn : size;
        if (!(limit > 0.0)) continue;
        const double l = std::hypot(v[turn][0], v[turn][1], v[turn][2]);
        const double r = std::isnan(l) ? HUGE_VAL : l / limit;
        if (!further(r)) continue;
        beyond = r;
        said = "NODE " + std::to_string(node) + (turn ? " TURNS BY " : " MOVES BY ") + figure(l) + (turn ? " RAD" : "");
        if (std::isfinite(l) && l > 0.0)
          said += (turn ? " ABOUT THE AXIS " : " IN THE DIRECTION ") + direction(v[turn], l);
        said += turn ? std::string(" (MORE THAN 0.1 RAD)")
                     : " (MORE THAN THE SIZE OF THE MODEL, " + figure(size) + ")";
      }
    }
    // Two nodes of an element against each other: the ends of a line
    // element, the sides of a plane element. A gap opens as far as it is
    // pulled, a spring has one node.
    for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
      const ElementType& type = elementtype(rs.elements(e, 0));
      if (type.family == Family::None || type.groupmatrix() || type.gap()) continue;
      const int corners = std::min(type.nodes, 4);
      for (int c = 0; c < (corners == 2 ? 1 : corners); ++c) {
        const int a = rs.elements(e, c + 1), b = rs.elements(e, (c + 1) % corners + 1);
        if (a == b || a < 1 || b < 1 || a > nnodes || b > nnodes) continue;
        double distance = 0.0, moved = 0.0;
        for (int k = 0; k < 3; ++k) distance += (rs.xyz(b, k + 1) - rs.xyz(a, k + 1)) * (rs.xyz(b, k + 1) - rs.xyz(a, k + 1));
        for (int k = 0; k < t; ++k) {
          const double d = u[(b - 1) * ndof + k + 1] - u[(a - 1) * ndof + k + 1];
          moved += d * d;
        }
        distance = std::sqrt(distance);
        moved = std::sqrt(moved);
        if (!(distance > 0.0)) continue;
        const double r = std::isnan(moved) ? HUGE_VAL : moved / (kLargeTurn * distance);
        if (!further(r)) continue;
        beyond = r;
        said = "NODES " + std::to_string(a) + " AND " + std::to_string(b) + " OF ELEMENT " + std::to_string(e) +
               " MOVE BY " + figure(moved) + " AGAINST EACH OTHER, " + figure(moved / distance) +
               " OF THEIR DISTANCE (MORE THAN 0.1 OF IT)";
      }
    }
    for (const LeftOut& o : leftout) {
      if (o.loadcase != lc) continue;
      const double r = o.share / kLeftOutShare;
      if (!further(r)) continue;
      beyond = r;
      said = "THE MOTION ACROSS ELEMENT " + std::to_string(o.element) + " (NODES " + std::to_string(o.a) + " AND " +
             std::to_string(o.b) + ") CHANGES ITS FORCE BY WHAT LINEAR THEORY LEAVES OUT, " + figure(o.share) +
             " OF THE LARGEST FORCE AT ITS ENDS (MORE THAN 0.1 OF IT)";
    }
    if (said.empty()) continue;
    if (!cases.empty()) cases += "; ";
    cases += "IN LOAD CASE " + std::to_string(lc) + " " + said;
  }
  if (cases.empty()) return {};
  return "WARNING: DISPLACEMENTS BEYOND LINEAR THEORY: " + cases +
         ". LINEAR THEORY DOES NOT HOLD THERE: THE MODEL IS FAR TOO SOFT THERE FOR ITS LOADS, OR A PART OF IT IS "
         "HELD BY NEXT TO NOTHING (NEARLY A MECHANISM)";
}

SettlementForces settlementforces(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                  const std::vector<double>& original, const double* u) {
  SettlementForces out;
  out.moved = true;
  const int ndof = rs.ndof;
  const int ntrans = model::freedomsof(rs.anatype).translations;
  if (ndof <= 0) return out;
  // Row i takes the term of each moved freedom j: along its translation,
  // or as a moment.
  auto add = [&](int i, double v) {
    const int d = (i - 1) % ndof + 1;
    if (d <= ntrans) out.along[d - 1] += v;
    else out.moments += v;
  };
  // The values by blocks: after the factorisation they may be in their
  // file rather than in memory.
  sparse::eachentry(k, [&](int i, int j, double v) {
    if (i == j) {
      if (isheld(held, j)) add(j, std::fabs(original[j] * u[j]));
      return;
    }
    if (isheld(held, j)) add(i, std::fabs(v * u[j]));
    if (isheld(held, i)) add(j, std::fabs(v * u[i]));
  });
  return out;
}

std::vector<double> imbalances(const RunState& rs, const Table2<double>& forcevec, const Table2<double>& applied,
                               const SettlementForces& settlement) {
  const int ndof = rs.ndof;
  const int ntrans = model::freedomsof(rs.anatype).translations;
  // Moments count against the forces over the size of the model: a load
  // case of moments alone has forces that balance at the round-off of its
  // moments over its size.
  const double size = modelsize(rs);
  std::vector<double> out(static_cast<std::size_t>(std::max(rs.nloadcases, 0)), 0.0);
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* f = forcevec.row(lc);
    const double* a = applied.row(lc);
    // Per translation the sum of the forces, which the totals of ".KRT"
    // show beside the loads; and the magnitudes of the loads, and of the
    // nodal forces, reactions included.
    double sum[3] = {0.0, 0.0, 0.0}, loads[3] = {0.0, 0.0, 0.0}, forces[3] = {0.0, 0.0, 0.0};
    double loadmoments = 0.0, moments = 0.0;
    for (int node = 1; node <= rs.nnodes; ++node)
      for (int d = 1; d <= ndof; ++d) {
        const int e = (node - 1) * ndof + d;
        if (d <= ntrans) {
          sum[d - 1] += f[e];
          loads[d - 1] += std::fabs(a[e]);
          forces[d - 1] += std::fabs(f[e]) + std::fabs(a[e]);
        } else {
          loadmoments += std::fabs(a[e]);
          moments += std::fabs(f[e]) + std::fabs(a[e]);
        }
      }
    // The loads set the scale: reactions that stand far above them (the
    // couple at a clamped root) would hide an imbalance the totals show.
    // Supports moved by prescribed displacements (load case 1) load the
    // model through its reactions, which then set it, as they do where a
    // load case has no loads; and so do the forces their motion puts on
    // the model, each term by its own size: a structure that follows its
    // supports as a whole has reactions of round-off alone, the round-off
    // of those forces.
    auto largest = [&](const double (&along)[3], double turning) {
      double m = size > 0.0 ? turning / size : 0.0;
      for (int d = 0; d < ntrans; ++d) m = std::max(m, along[d]);
      return m;
    };
    const bool moved = settlement.moved && lc == 1;
    double scale = largest(loads, loadmoments);
    if (moved || !(scale > 0.0)) scale = std::max(scale, largest(forces, moments));
    if (moved) scale = std::max(scale, largest(settlement.along, settlement.moments));
    double worst = 0.0;
    for (int d = 0; d < ntrans; ++d) {
      if (!std::isfinite(sum[d])) worst = HUGE_VAL;
      else if (scale > 0.0) worst = std::max(worst, std::fabs(sum[d]) / scale);
    }
    out[lc - 1] = worst;
  }
  return out;
}

DiagonalRange translationrange(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held) {
  const int ndof = rs.ndof;
  const int ntrans = model::freedomsof(rs.anatype).translations;
  DiagonalRange r;
  for (int e = 1; e <= k.n; ++e) {
    if (isheld(held, e) || (e - 1) % ndof + 1 > ntrans) continue;
    const double v = k.diag(e);
    if (!(v > 0.0) || !std::isfinite(v)) continue;
    if (r.lo == 0 || v < k.diag(r.lo)) r.lo = e;
    if (r.hi == 0 || v > k.diag(r.hi)) r.hi = e;
  }
  return r;
}

std::string stiffnessratio(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held) {
  const int ndof = rs.ndof;
  const DiagonalRange range = translationrange(rs, k, held);
  const int lo = range.lo, hi = range.hi;
  if (!(range.ratio(k) > kStiffContrast)) return {};
  auto name = [&](int e) {
    return "NODE " + std::to_string((e - 1) / ndof + 1) + ", " + freedomName(rs.anatype, (e - 1) % ndof + 1);
  };
  return "VERY STIFF PARTS NEXT TO SOFT ONES: THE TRANSLATIONAL STIFFNESSES ON THE DIAGONAL OF THE MATRIX "
         "RANGE OVER A RATIO OF " +
         figure(k.diag(hi) / k.diag(lo)) + " (" + name(hi) + " AGAINST " + name(lo) + ")";
}

int SolutionCheck::worst(bool ofirst) const {
  const std::vector<double>& v = ofirst ? first : error;
  int w = 1;
  for (int lc = 2; lc <= static_cast<int>(v.size()); ++lc)
    if (!(v[lc - 1] <= v[w - 1])) w = lc;
  return w;
}

SolutionCheck checksolution(RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                            const std::vector<double>& original, const sparse::Factorization& f,
                            const Table2<double>& rhs, const Table2<double>& applied, const SolveOptions& opt,
                            bool prescribed, const std::function<void(Table2<double>& forcevec)>& heldreactions) {
  SolutionCheck out;
  const int nc = rs.nloadcases;
  const std::size_t stride = static_cast<std::size_t>(rs.loadvec.cols);
  const std::size_t all = static_cast<std::size_t>(nc) * stride;
  double* u = rs.loadvec.row(1);
  const double* b = rhs.row(1);
  // The solution with the factor of every load case in place; false when
  // it overflowed (the factor is worthless for this matrix).
  const auto solve = quietsolve(f, opt);
  // The estimates of x from the displacements d that loads put on it.
  auto estimates = [&](const double* x, std::vector<double>& d, std::vector<double>& err) {
    err.assign(static_cast<std::size_t>(nc), HUGE_VAL);
    if (!solve(d.data(), nc, stride)) return;
    for (int c = 0; c < nc; ++c) err[c] = relativecorrection(k, held, x + c * stride, d.data() + c * stride, &original);
  };
  // The products y = K x of a solution x, the corrections d (solved in
  // place of the residuals), every load case in one solution, and the
  // estimates. K x goes once its residuals are formed: it would stand
  // beside the factor and the solution's work space, the run's peak.
  std::vector<Doubled> y;
  // The nodal forces K u of the matrix without its constraints, as a sum
  // a value each, from the doubled product y of u.
  auto nodalforces = [&] {
    unheld(k, held, original, u, nc, stride, y);
    out.forces.dim(nc, rs.neq);
    for (int c = 0; c < nc; ++c) {
      double* fc = out.forces.row(c + 1);
      for (int e = 1; e <= k.n; ++e) {
        const Doubled& ke = y[static_cast<std::size_t>(e) * nc + c];
        fc[e] = ke.hi + ke.lo;
      }
    }
  };
  std::vector<double> d;
  auto correct = [&](const double* x, std::vector<double>& corr, std::vector<double>& err) {
    productdoubled(k, x, nc, stride, y);
    corr.assign(all, 0.0);
    residualfrom(y, k.n, b, corr.data(), nc, stride);
    std::vector<Doubled>().swap(y);
    estimates(x, corr, err);
  };
  auto worst = [](const std::vector<double>& v) {
    double w = 0.0;
    for (double x : v) w = std::isnan(x) ? HUGE_VAL : std::max(w, x);
    return w;
  };
  // The first corrections and the displacements that the forces of the
  // matrix's round-off at u cause, in one solution. Where the corrections
  // call for refinement they are found again alone, so that each step
  // takes the same corrections however many vectors share a solution.
  // (The round-off forces first: their scratch is gone before y comes.)
  // Zeros in one block: the forces' half beside their scratch, the
  // residuals' once K u's is gone.
  std::unique_ptr<double[], void (*)(void*)> zeros(static_cast<double*>(std::calloc(2 * all, sizeof(double))),
                                                         std::free);
  if (!zeros && all > 0) throw std::bad_alloc();
  std::span<double> both(zeros.get(), 2 * all);
  // The forces' room beside the zeros, below the passes' scratch.
  out.forces.dim(nc, rs.neq);
  forcesofroundoff(rs, k, held, original, u, nc, stride, nullptr, both.data() + all);
  productdoubled(k, u, nc, stride, y);
  residualfrom(y, k.n, b, both.data(), nc, stride);
  // The forces of this u, kept as they are (one value a freedom and load
  // case, half of y) for as long as no refinement changes u.
  nodalforces();
  std::vector<Doubled>().swap(y);
  out.solution.assign(static_cast<std::size_t>(nc), HUGE_VAL);
  out.matrix.assign(static_cast<std::size_t>(nc), HUGE_VAL);
  bool matrixdone = solve(both.data(), 2 * nc, stride);
  // The solutions' workspace of twice the vectors: the refinement takes
  // fewer at a time, and the forces below would stand beside it.
  f.freesolvework();
  if (matrixdone)
    for (int c = 0; c < nc; ++c) {
      const double un = scalednorm(k, held, u + c * stride, &original);
      out.solution[c] = correctionover(scalednorm(k, held, both.data() + c * stride, &original), un);
      out.matrix[c] = correctionover(scalednorm(k, held, both.data() + all + c * stride, &original), un);
    }
  both = {};
  zeros.reset();
  if (!matrixdone || worst(out.solution) > kRefineAbove) {
    matrixdone = false;
    // Refined, u changes and its forces are formed again at the end; they
    // would stand beside the refinement's vectors meanwhile.
    out.forces = Table2<double>();
    productdoubled(k, u, nc, stride, y);
    d.assign(all, 0.0);
    residualfrom(y, k.n, b, d.data(), nc, stride);
    std::vector<Doubled>().swap(y);
    estimates(u, d, out.solution);
  }
  out.first = out.solution;

  // Refinement, every load case alike (so that load cases that are sums of
  // others stay their sums): u + d is kept when its own estimate is lower.
  // Its vectors go once it ends, before the matrix's part takes its own.
  {
    std::vector<double> next, dnext, enext;
    while (out.refinements < kRefinementSteps && worst(out.solution) > kRefineAbove) {
      next.resize(all);
      for (std::size_t i = 0; i < all; ++i) next[i] = u[i] + d[i];
      correct(next.data(), dnext, enext);
      if (!(worst(enext) < worst(out.solution))) {
        out.diverged = true;
        break;
      }
      const bool slow = worst(enext) > 0.5 * worst(out.solution);
      std::copy(next.begin(), next.end(), u);
      d.swap(dnext);
      out.solution.swap(enext);
      ++out.refinements;
      if (slow) break;
    }
  }
  std::vector<double>().swap(d);

  // The matrix's part: the displacements that the forces of its round-off
  // cause.
  if (!matrixdone) {
    std::vector<double> moved = roundoffforces(rs, k, held, original, u, nc, stride);
    estimates(u, moved, out.matrix);
  }
  out.error.resize(static_cast<std::size_t>(nc));
  for (int c = 0; c < nc; ++c) out.error[c] = out.solution[c] + out.matrix[c];

  // The balance of the nodal forces K u of the matrix without its
  // constraints; formed again only where the refinement moved u.
  if (out.refinements > 0 || out.forces.empty()) {
    productdoubled(k, u, nc, stride, y);
    nodalforces();
    std::vector<Doubled>().swap(y);
  }
  Table2<double> forcevec = out.forces;
  springreactions(rs, forcevec);
  if (heldreactions) heldreactions(forcevec);
  out.imbalance = imbalances(rs, forcevec, applied,
                             prescribed ? settlementforces(rs, k, held, original, u) : SettlementForces{});
  return out;
}

Verdict judge(const SolutionCheck& c) {
  Verdict v = Verdict::Sound;
  for (std::size_t i = 0; i < c.error.size(); ++i) {
    Verdict vi = judge(c.error[i]);
    // A solution's part that refinement could not lower is a lower bound
    // only.
    if (c.diverged && i < c.solution.size() && c.solution[i] > kStateAbove) vi = Verdict::Refused;
    if (i < c.imbalance.size()) vi = std::max(vi, judge(c.imbalance[i]));
    v = std::max(v, vi);
  }
  return v;
}

void addspringpart(SolutionCheck& c, const std::vector<double>& springs, const std::string& words) {
  c.springs = springs;
  c.springwords = words;
  for (std::size_t i = 0; i < c.error.size() && i < springs.size(); ++i) c.error[i] += springs[i];
}

namespace {

// The part of load case lc's estimate from the rounding of the springs'
// values; 0 where not measured.
double springpart(const SolutionCheck& c, int lc) {
  const std::size_t i = static_cast<std::size_t>(lc - 1);
  return i < c.springs.size() ? c.springs[i] : 0.0;
}

// Whether most of load case lc's estimate is the rounding of the springs'
// values: the data, not the arithmetic.
bool fromsprings(const SolutionCheck& c, int lc) {
  const std::size_t i = static_cast<std::size_t>(lc - 1);
  const double springs = springpart(c, lc);
  return springs > 0.0 && !c.springwords.empty() && i < c.error.size() && springs >= 0.5 * c.error[i];
}

}  // namespace

bool fromsprings(const SolutionCheck& c) { return !c.error.empty() && fromsprings(c, c.worst()); }

namespace {

// The words that say where the estimate of load case lc comes from, when
// most of it is the matrix's own round-off or the springs' rounding.
std::string matrixshare(const SolutionCheck& c, int lc) {
  const std::size_t i = static_cast<std::size_t>(lc - 1);
  if (fromsprings(c, lc)) return ", MOSTLY FROM THE ROUNDING OF THE SPRINGS' VALUES";
  if (i >= c.matrix.size() || i >= c.solution.size() || !(c.matrix[i] > c.solution[i])) return {};
  return ", MOSTLY FROM THE ROUND-OFF OF THE STIFFNESS MATRIX ITSELF";
}

// What the estimate covers, and what it does not.
constexpr const char* kCovers =
    " (THE ESTIMATE COVERS THE ARITHMETIC AND THE ROUNDING OF THE SPRINGS' VALUES, NOT THE DIGITS OF THE MODEL'S "
    "OTHER DATA)";

}  // namespace

std::string checkwarning(const SolutionCheck& c, const std::string& ratio) {
  const Verdict verdict = judge(c);
  if (verdict != Verdict::Stated && verdict != Verdict::Warned) return {};
  // Every figure above kStateAbove, and the worst of each kind.
  std::string errors, reactions;
  int worst = 0;
  Verdict errorverdict = Verdict::Sound, imbalanceverdict = Verdict::Sound;
  for (int lc = 1; lc <= static_cast<int>(c.error.size()); ++lc) {
    if (const Verdict v = judge(c.error[lc - 1]); v != Verdict::Sound) {
      if (!errors.empty()) errors += ", ";
      errors += figure(c.error[lc - 1]) + " IN LOAD CASE " + std::to_string(lc);
      if (worst == 0 || c.error[lc - 1] > c.error[worst - 1]) worst = lc;
      errorverdict = std::max(errorverdict, v);
    }
    if (lc - 1 < static_cast<int>(c.imbalance.size())) {
      if (const Verdict v = judge(c.imbalance[lc - 1]); v != Verdict::Sound) {
        if (!reactions.empty()) reactions += ", ";
        reactions += figure(c.imbalance[lc - 1]) + " IN LOAD CASE " + std::to_string(lc);
        imbalanceverdict = std::max(imbalanceverdict, v);
      }
    }
  }
  // What can change a result as read is warned of; what cannot is stated,
  // after the warning, or alone.
  std::vector<std::string> warned, stated;
  if (errorverdict == Verdict::Warned && fromsprings(c, worst)) {
    // The data, not the arithmetic: the springs' rounding moves the
    // results as far.
    warned.push_back("THE DISPLACEMENTS MAY BE INACCURATE: THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE THEM BY " +
                     figure(springpart(c, worst)) + " IN LOAD CASE " + std::to_string(worst) + " (ABOVE " +
                     figure(kWarnAbove) + "): " + c.springwords);
  } else if (errorverdict == Verdict::Warned) {
    std::string text = "THE DISPLACEMENTS MAY BE INACCURATE: ESTIMATED RELATIVE ERROR " + errors + " (ABOVE " +
                       figure(kWarnAbove) + ")" + matrixshare(c, worst) + "; THE MODEL IS BADLY CONDITIONED";
    if (!ratio.empty()) text += ": " + ratio;
    warned.push_back(text);
  } else if (errorverdict == Verdict::Stated) {
    stated.push_back("THE DISPLACEMENTS HAVE AN ESTIMATED RELATIVE ERROR OF " + errors + matrixshare(c, worst));
  }
  if (imbalanceverdict == Verdict::Warned)
    warned.push_back("THE REACTIONS DO NOT BALANCE THE LOADS TO " + figure(kWarnAbove) + ": OFF BY " + reactions);
  else if (imbalanceverdict == Verdict::Stated)
    stated.push_back("THE REACTIONS BALANCE THE LOADS TO " + reactions);
  std::string text;
  for (const std::string& w : warned) text += (text.empty() ? "WARNING: " : "; ") + w;
  for (const std::string& s : stated) text += (text.empty() ? "" : "; ") + s;
  if (!stated.empty())
    text += (stated.size() > 1 ? ": BOTH BELOW " : ": BELOW ") + figure(kWarnAbove) +
            ", TOO SMALL TO CHANGE THE RESULTS IN THEIR FIRST FOUR DIGITS" + kCovers;
  return text;
}

std::string checkrefusal(const SolutionCheck& c, const std::string& ratio) {
  if (judge(c) != Verdict::Refused) return {};
  const int lc = c.worst();
  const std::size_t i = static_cast<std::size_t>(lc - 1);
  const double error = c.error.empty() ? 0.0 : c.error[i];
  const bool lowerbound = c.diverged && i < c.solution.size() && c.solution[i] > kStateAbove;
  std::string text;
  if (judge(error) == Verdict::Refused && fromsprings(c, lc)) {
    // The data cannot decide the results: no conditioning is at fault.
    return "THE DATA CANNOT DECIDE THE RESULTS: THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE THE DISPLACEMENTS OF "
           "LOAD CASE " + std::to_string(lc) + " BY " + figure(springpart(c, lc)) + " OF THEIR SIZE (ABOVE " +
           figure(kRefuseAbove) + "): " + c.springwords + ". NO RESULTS WERE WRITTEN";
  }
  if (judge(error) == Verdict::Refused || lowerbound) {
    text = "THE MODEL IS TOO BADLY CONDITIONED FOR ITS RESULTS TO BE TRUSTED: THE DISPLACEMENTS OF LOAD CASE " +
           std::to_string(lc) + " HAVE AN ESTIMATED RELATIVE ERROR OF " + figure(error);
    text += judge(error) == Verdict::Refused ? " (ABOVE " + figure(kRefuseAbove) + matrixshare(c, lc) + ")"
                                             : " OR MORE (REFINEMENT DOES NOT LOWER IT)";
  } else {
    // The displacements pass; the reactions do not: the matrix is out of
    // equilibrium with itself.
    int wi = 1;
    for (int k = 2; k <= static_cast<int>(c.imbalance.size()); ++k)
      if (!(c.imbalance[k - 1] <= c.imbalance[wi - 1])) wi = k;
    text = "THE RESULTS CANNOT BE TRUSTED: THE REACTIONS OF LOAD CASE " + std::to_string(wi) +
           " DO NOT BALANCE ITS LOADS: OFF BY " + figure(c.imbalance.empty() ? 0.0 : c.imbalance[wi - 1]) +
           " (ABOVE " + figure(kRefuseAbove) + "): THE STIFFNESS MATRIX IS OUT OF EQUILIBRIUM WITH ITSELF";
  }
  if (!ratio.empty()) text += "; " + ratio;
  return text + ". NO RESULTS WERE WRITTEN";
}

std::string checksummary(const SolutionCheck& c) {
  const int n = static_cast<int>(c.error.size());
  if (n == 0) return {};
  const int we = c.worst();
  int wi = 1;
  for (int lc = 2; lc <= n && lc <= static_cast<int>(c.imbalance.size()); ++lc)
    if (c.imbalance[lc - 1] > c.imbalance[wi - 1]) wi = lc;
  std::string text = "static solution: worst estimated relative error " + figure(c.error[we - 1]) + " (load case " +
                     std::to_string(we);
  if (we - 1 < static_cast<int>(c.matrix.size()))
    text += "; round-off of the matrix " + figure(c.matrix[we - 1]);
  if (springpart(c, we) > 0.0) text += "; rounding of the springs' values " + figure(springpart(c, we));
  text += "), worst imbalance of reactions and loads " + figure(c.imbalance.empty() ? 0.0 : c.imbalance[wi - 1]) +
          " (load case " + std::to_string(wi) + ")";
  if (c.refinements > 0)
    text += ", " + std::to_string(c.refinements) + " refinement step" + (c.refinements == 1 ? "" : "s") +
            " from " + figure(c.first[c.worst(true) - 1]);
  return text;
}

std::string modeverdicttext(const std::vector<double>& errors, const std::string& ratio,
                            const std::vector<double>& matrix) {
  Verdict v = Verdict::Sound;
  int worst = 0;
  for (int j = 1; j <= static_cast<int>(errors.size()); ++j) {
    v = std::max(v, judge(errors[j - 1]));
    if (worst == 0 || !(errors[j - 1] <= errors[worst - 1])) worst = j;
  }
  if (v == Verdict::Sound) return {};
  // Most of the worst estimate from the matrix's own round-off.
  const std::string share = worst - 1 < static_cast<int>(matrix.size()) && matrix[worst - 1] > 0.5 * errors[worst - 1]
                                ? ", MOSTLY FROM THE ROUND-OFF OF THE STIFFNESS MATRIX ITSELF"
                                : "";
  const std::string cause = ratio.empty() ? "" : ": " + ratio;
  if (v == Verdict::Refused)
    return "THE MODEL IS TOO BADLY CONDITIONED FOR ITS MODES TO BE TRUSTED: THE FREQUENCY OF MODE " +
           std::to_string(worst) + " HAS AN ESTIMATED RELATIVE ERROR OF " + figure(errors[worst - 1]) + " (ABOVE " +
           figure(kRefuseAbove) + share + ")" + (ratio.empty() ? "" : "; " + ratio) + ". NO MODES WERE WRITTEN";
  std::string list;
  for (int j = 1; j <= static_cast<int>(errors.size()); ++j)
    if (judge(errors[j - 1]) != Verdict::Sound) {
      if (!list.empty()) list += ", ";
      list += figure(errors[j - 1]) + " IN MODE " + std::to_string(j);
    }
  if (v == Verdict::Stated)
    return "THE FREQUENCIES HAVE AN ESTIMATED RELATIVE ERROR OF " + list + share + ": BELOW " + figure(kWarnAbove) +
           ", TOO SMALL TO CHANGE THEM IN THEIR FIRST FOUR DIGITS (THE ESTIMATE COVERS THE ARITHMETIC, NOT THE "
           "DIGITS OF THE MODEL'S DATA)";
  return "WARNING: THE FREQUENCIES MAY BE INACCURATE: ESTIMATED RELATIVE ERROR " + list + " (ABOVE " +
         figure(kWarnAbove) + ")" + share + "; THE MODEL IS BADLY CONDITIONED" + cause;
}

std::string modesummary(const std::vector<double>& errors, const std::vector<double>& matrix, int refined) {
  if (errors.empty()) return {};
  int worst = 1;
  for (int j = 2; j <= static_cast<int>(errors.size()); ++j)
    if (!(errors[j - 1] <= errors[worst - 1])) worst = j;
  std::string text = "natural modes: worst estimated relative error " + figure(errors[worst - 1]) + " (mode " +
                     std::to_string(worst);
  if (worst - 1 < static_cast<int>(matrix.size())) text += "; round-off of the matrix " + figure(matrix[worst - 1]);
  text += ")";
  if (refined > 0)
    text += ", " + std::to_string(refined) + (refined == 1 ? " frequency" : " frequencies") +
            " refined by the Rayleigh quotient";
  return text;
}

}  // namespace solver::statics
