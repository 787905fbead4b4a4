// The check of static solutions and of frequencies: K x in doubled precision, round-off forces, verdicts.
#include "solver/static/equilibrium.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "solver/elements/records.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"
#include "model/analysistypes.h"

namespace solver::statics {

namespace {

// The products in doubled precision are built for the processors with
// fused multiply-add as well; the loader picks the one the processor has.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(FEA_NO_CLONES)
#define FEA_FMA_CLONES __attribute__((target_clones("arch=haswell", "default")))
#else
#define FEA_FMA_CLONES
#endif

// a * b rounded on its own: never fused with the addition it feeds where
// a function is built for fused multiply-add, so that the sum rounds the
// same in every build of it.
[[gnu::always_inline]] inline double unfused(double a, double b) {
  double p = a * b;
#if defined(__x86_64__) && defined(__GNUC__)
  __asm__("" : "+x"(p));
#endif
  return p;
}

// y = K x (equations 1..k.n) in doubled precision for NV vectors: x of
// equation e and vector c at xt[e * NV + c], y at the same place of out.
// The diagonal is the last entry of each column; a column's own sum is
// gathered in registers (no later column has added to it yet), its
// couplings are scattered to the equations above it.
template <int NV>
[[gnu::always_inline]] inline void productcolumns(const sparse::SparseMatrix& k, const double* xt, Doubled* out) {
  for (int j = 0; j < k.n; ++j) {
    const double* xj = xt + static_cast<std::size_t>(j + 1) * NV;
    double gh[NV] = {}, gl[NV] = {};
    const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
    const int* rows = k.rows(j);
    for (int p = first; p < last; ++p) {
      const std::size_t i = static_cast<std::size_t>(rows[p - first] + 1) * NV;
      const double v = k.values[p];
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
        const double pd = k.values[last] * xj[c];
        twosum(gh[c], pd, s, e);
        gh[c] = s;
        gl[c] += e + std::fma(k.values[last], xj[c], -pd);
      }
      oj[c] = Doubled{gh[c], gl[c]};
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(FEA_NO_CLONES)
#define FEA_PAIRED_PRODUCT 1
// productcolumns<2> with the two vectors side by side in one register:
// the same operations on each, in the same order, so the same bits; for
// processors with fused multiply-add (fmsub(a, b, c) is fma(a, b, -c)).
__attribute__((target("avx2,fma"))) void productcolumnspaired(const sparse::SparseMatrix& k, const double* xt,
                                                              Doubled* out) {
  auto twosum2 = [](__m128d a, __m128d b, __m128d& s, __m128d& e) __attribute__((always_inline)) {
    s = _mm_add_pd(a, b);
    const __m128d bb = _mm_sub_pd(s, a);
    e = _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(s, bb)), _mm_sub_pd(b, bb));
  };
  for (int j = 0; j < k.n; ++j) {
    const __m128d xj = _mm_loadu_pd(xt + static_cast<std::size_t>(j + 1) * 2);
    __m128d gh = _mm_setzero_pd(), gl = _mm_setzero_pd();
    const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
    const int* rows = k.rows(j);
    for (int p = first; p < last; ++p) {
      const std::size_t i = static_cast<std::size_t>(rows[p - first] + 1) * 2;
      const __m128d v = _mm_set1_pd(k.values[p]);
      const __m128d xi = _mm_loadu_pd(xt + i);
      __m128d s, e;
      const __m128d pj = _mm_mul_pd(v, xi);
      twosum2(gh, pj, s, e);
      gh = s;
      gl = _mm_add_pd(gl, _mm_add_pd(e, _mm_fmsub_pd(v, xi, pj)));
      double* o = &out[i].hi;  // hi, lo of the first vector, then of the second
      const __m128d a = _mm_loadu_pd(o), b = _mm_loadu_pd(o + 2);
      __m128d hi = _mm_unpacklo_pd(a, b), lo = _mm_unpackhi_pd(a, b);
      const __m128d pi = _mm_mul_pd(v, xj);
      twosum2(hi, pi, s, e);
      hi = s;
      lo = _mm_add_pd(lo, _mm_add_pd(e, _mm_fmsub_pd(v, xj, pi)));
      _mm_storeu_pd(o, _mm_unpacklo_pd(hi, lo));
      _mm_storeu_pd(o + 2, _mm_unpackhi_pd(hi, lo));
    }
    if (last >= first) {
      __m128d s, e;
      const __m128d v = _mm_set1_pd(k.values[last]);
      const __m128d pd = _mm_mul_pd(v, xj);
      twosum2(gh, pd, s, e);
      gh = s;
      gl = _mm_add_pd(gl, _mm_add_pd(e, _mm_fmsub_pd(v, xj, pd)));
    }
    double* o = &out[static_cast<std::size_t>(j + 1) * 2].hi;
    _mm_storeu_pd(o, _mm_unpacklo_pd(gh, gl));
    _mm_storeu_pd(o + 2, _mm_unpackhi_pd(gh, gl));
  }
}
#endif

}  // namespace

// y = K x (equations 1..k.n) in doubled precision for nv vectors: x of
// vector c at x + c * stride, y of equation e and vector c at y[e * nv + c].
FEA_FMA_CLONES
void productdoubled(const sparse::SparseMatrix& k, const double* x, int nv, std::size_t stride,
                    std::vector<Doubled>& y) {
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
    switch (m) {
      case 1: productcolumns<1>(k, xt.data(), out); break;
      case 2:
#ifdef FEA_PAIRED_PRODUCT
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
          productcolumnspaired(k, xt.data(), out);
          break;
        }
#endif
        productcolumns<2>(k, xt.data(), out);
        break;
      case 3: productcolumns<3>(k, xt.data(), out); break;
      default: productcolumns<4>(k, xt.data(), out); break;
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
  for (int j = 0; j < k.n; ++j) {
    const bool hj = again[j + 1] != 0;
    const int* rows = k.rows(j);
    for (int p = k.colptr[j]; p < k.colptr[j + 1] - 1; ++p) {
      const int i = rows[p - k.colptr[j]];
      const bool hi = again[i + 1] != 0;
      if (!hi && !hj) continue;
      const double v = k.values[p];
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

// The rigid motion of a node: its translation and rotations.
struct RigidMotion {
  double t[3] = {0.0, 0.0, 0.0}, w[3] = {0.0, 0.0, 0.0};
};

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

FEA_FMA_CLONES
void productrows(const sparse::SparseMatrix& k, const std::vector<char>& rows, const double* x, double* y, int nvec,
                 std::size_t stride) {
  // Each row's sum as productcolumns takes it: its own column's terms and
  // its diagonal, then the terms of the later columns that hold the row,
  // column by column.
  auto taken = [&](int e) { return e < static_cast<int>(rows.size()) && rows[e] != 0; };
  std::vector<Doubled> sum(static_cast<std::size_t>(k.n + 1) * std::max(nvec, 0));
  for (int j = 0; j < k.n; ++j) {
    const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
    const int* colrows = k.rows(j);
    if (taken(j + 1)) {
      for (int c = 0; c < nvec; ++c) {
        const double xj = x[c * stride + j + 1];
        double gh = 0.0, gl = 0.0;
        for (int p = first; p < last; ++p) {
          const double v = k.values[p], xi = x[c * stride + colrows[p - first] + 1];
          double s, e;
          const double pj = v * xi;
          twosum(gh, pj, s, e);
          gh = s;
          gl += e + std::fma(v, xi, -pj);
        }
        if (last >= first) {
          double s, e;
          const double pd = k.values[last] * xj;
          twosum(gh, pd, s, e);
          gh = s;
          gl += e + std::fma(k.values[last], xj, -pd);
        }
        sum[static_cast<std::size_t>(j + 1) * nvec + c] = Doubled{gh, gl};
      }
    }
    for (int p = first; p < last; ++p) {
      const int i = colrows[p - first] + 1;
      if (!taken(i)) continue;
      const double v = k.values[p];
      for (int c = 0; c < nvec; ++c) {
        Doubled& r = sum[static_cast<std::size_t>(i) * nvec + c];
        const double xj = x[c * stride + j + 1];
        double s, e;
        const double pi = v * xj;
        twosum(r.hi, pi, s, e);
        r.hi = s;
        r.lo += e + std::fma(v, xj, -pi);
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

double scalednorm(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x) {
  double xn = 0.0;
  for (int e = 1; e <= k.n; ++e) {
    if (isheld(held, e)) continue;
    if (!std::isfinite(x[e])) return HUGE_VAL;
    xn = std::max(xn, std::sqrt(std::fabs(k.diag(e))) * std::fabs(x[e]));
  }
  return xn;
}

double relativecorrection(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x,
                          const double* d) {
  const double dn = scalednorm(k, held, d), xn = scalednorm(k, held, x);
  if (xn > 0.0) return dn / xn;
  return dn > 0.0 ? HUGE_VAL : 0.0;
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

namespace {

// The displacements of a solution as rigid motions of its nodes: the node
// and freedom (DX .. RZ) of each equation, the places of the nodes, and
// nvec vectors x (equation e of vector c at x[c * stride + e]).
struct RigidFrame {
  const model::AnalysisType& at;
  int ndof = 0, nnodes = 0;
  const double* x = nullptr;
  int nvec = 0;
  std::size_t stride = 0;
  std::vector<int> nodeof, freedomof;  // by equation
  std::vector<double> place;           // node n's coordinates at 3 n

  RigidFrame(const RunState& rs, const sparse::SparseMatrix& k, const double* xv, int nv, std::size_t st)
      : at(model::freedomsof(rs.anatype)), ndof(at.ndof), nnodes(ndof > 0 ? k.n / ndof : 0), x(xv), nvec(nv),
        stride(st) {
    const std::size_t size = static_cast<std::size_t>(k.n) + 1;
    nodeof.assign(size, 0);
    freedomof.assign(size, 0);
    for (int e = 1; e <= k.n; ++e) {
      nodeof[e] = (e - 1) / ndof + 1;
      freedomof[e] = at.freedom[static_cast<std::size_t>((e - 1) % ndof)];
    }
    place.assign(static_cast<std::size_t>(nnodes + 1) * 3, 0.0);
    for (int node = 1; node <= nnodes && node < rs.xyz.rows; ++node)
      for (int a = 0; a < 3; ++a) place[static_cast<std::size_t>(node) * 3 + a] = rs.xyz(node, a + 1);
  }
  // The rigid motion of node n in vector c: its own displacements,
  // rotations 0 where the analysis type has none.
  [[gnu::always_inline]] RigidMotion motionof(int n, int c) const {
    RigidMotion r;
    for (int d = 1; d <= ndof; ++d) {
      const int f = at.freedom[static_cast<std::size_t>(d - 1)];
      const double v = x[c * stride + static_cast<std::size_t>(n - 1) * ndof + d];
      if (f <= 3) r.t[f - 1] = v;
      else r.w[f - 4] = v;
    }
    return r;
  }
  // Freedom e moved with the rigid motion m of node n, in doubled
  // precision: a rotation as it is; a translation t + w x (x_e - x_n), the
  // products taken exactly.
  [[gnu::always_inline]] Doubled rigid(const RigidMotion& m, int n, int e) const {
    const int node = nodeof[static_cast<std::size_t>(e)], f = freedomof[static_cast<std::size_t>(e)];
    Doubled r;
    if (f > 3) {
      r.hi = m.w[f - 4];
      return r;
    }
    const int a = f - 1, b = a == 2 ? 0 : a + 1, c = a == 0 ? 2 : a - 1;
    r.hi = m.t[a];
    if (node != n) {
      const double* pe = place.data() + static_cast<std::size_t>(node) * 3;
      const double* pn = place.data() + static_cast<std::size_t>(n) * 3;
      r.addproduct(m.w[b], pe[c] - pn[c]);
      r.addproduct(-m.w[c], pe[b] - pn[b]);
    }
    return r;
  }
};

// What each row of K gives the rigid motions of the nodes: its force, in
// doubled precision (hi + lo), and the sum of the magnitudes of its terms,
// side by side for each equation: those of equation e and vector c at
// e * 3 * nvec + c (hi), + nvec (lo) and + 2 * nvec (the terms).
struct RowForces {
  std::vector<double> sums;
};

// The nodes that the columns of node nj couple with (those of its first
// column's rows; the node's columns couple with the same nodes, in the
// same order), each with its equations start .. end - 1 and, from `at` in
// `carried`, its rigid motion carried to the freedoms of nj and that of nj
// carried to its own freedoms: [2][ndof][hi of the nvec vectors, lo of
// them]. A last pair beyond every equation ends the list.
struct Pair {
  int start = 0, end = 0;
  std::size_t at = 0;
};
struct Couplings {
  int nj = 0;
  std::vector<Pair> pairs;
  std::vector<double> carried;
  std::vector<RigidMotion> own;  // nj's, by vector
};

// Adds the term v of a row times a freedom r moved with a rigid motion to
// the row's force (hi, lo) and to the sum of its terms' magnitudes t.
[[gnu::always_inline]] inline void addto(double& hi, double& lo, double& t, double rhi, double rlo, double v) {
  Doubled f{hi, lo};
  f.addproduct(v, rhi);
  f.lo += unfused(v, rlo);
  t += std::fabs(v * rhi);
  hi = f.hi;
  lo = f.lo;
}

// The rigid motion m of node n carried to the freedoms of node ne (d:
// their places, those of ne less those of n) as RigidFrame::rigid takes
// it: hi of freedom f at put[f * block], lo at put[f * block + nvec].
[[gnu::always_inline]] inline void carry(const RigidFrame& fr, const RigidMotion& m, bool apart, const double* d,
                                         double* put, std::size_t block, int nvec) {
  for (int f = 0; f < fr.ndof; ++f) {
    const int which = fr.at.freedom[static_cast<std::size_t>(f)];
    Doubled r;
    if (which > 3) {
      r.hi = m.w[which - 4];
    } else {
      const int a = which - 1, b = a == 2 ? 0 : a + 1, c = a == 0 ? 2 : a - 1;
      r.hi = m.t[a];
      if (apart) {
        r.addproduct(m.w[b], d[c]);
        r.addproduct(-m.w[c], d[b]);
      }
    }
    put[f * block] = r.hi;
    put[f * block + nvec] = r.lo;
  }
}

// The pairs of node nj (first column j0 + 1), room for their carried
// motions, and nj's own rigid motions; those of the nodes 1 .. nnodes in
// `motions`, node n's of vector c at n * nvec + c.
[[gnu::always_inline]] inline void pairsof(const RigidFrame& fr, const sparse::SparseMatrix& k,
                                           const std::vector<RigidMotion>& motions, int nj, Couplings& cs) {
  const int ndof = fr.ndof, nvec = fr.nvec, j0 = (nj - 1) * ndof;
  const std::size_t pairsize = static_cast<std::size_t>(4) * ndof * nvec;  // [2][ndof][2][nvec]
  cs.nj = nj;
  cs.pairs.clear();
  cs.own.assign(motions.begin() + static_cast<std::ptrdiff_t>(nj) * nvec,
                motions.begin() + static_cast<std::ptrdiff_t>(nj + 1) * nvec);
  const int* rows = k.rows(j0);
  const int length = k.colptr[j0 + 1] - k.colptr[j0];
  // Room for a pair per row at most.
  if (cs.carried.size() < static_cast<std::size_t>(length) * pairsize)
    cs.carried.resize(static_cast<std::size_t>(length) * pairsize);
  std::size_t put = 0;
  for (int p = 0; p < length; ++p) {
    const int start = (fr.nodeof[rows[p] + 1] - 1) * ndof + 1;
    if (!cs.pairs.empty() && cs.pairs.back().start == start) continue;
    cs.pairs.push_back({start, start + ndof, put});
    put += pairsize;
  }
  cs.pairs.push_back({std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0});
}

// The carried motions of pair pr of node cs.nj.
[[gnu::always_inline]] inline void carrypair(const RigidFrame& fr, const std::vector<RigidMotion>& motions,
                                             Couplings& cs, const Pair& pr) {
  const int ndof = fr.ndof, nvec = fr.nvec, nj = cs.nj, ni = fr.nodeof[pr.start];
  const std::size_t block = static_cast<std::size_t>(2) * nvec;  // a freedom's values
  double* const put = cs.carried.data() + pr.at;
  const double* const pj = fr.place.data() + static_cast<std::size_t>(nj) * 3;
  const double* const pi = fr.place.data() + static_cast<std::size_t>(ni) * 3;
  const double tonj[3] = {pj[0] - pi[0], pj[1] - pi[1], pj[2] - pi[2]};
  const double toni[3] = {pi[0] - pj[0], pi[1] - pj[1], pi[2] - pj[2]};
  for (int c = 0; c < nvec; ++c) {
    const RigidMotion m = ni <= fr.nnodes ? motions[static_cast<std::size_t>(ni) * nvec + c] : fr.motionof(ni, c);
    carry(fr, m, ni != nj, tonj, put + c, block, nvec);
  }
  for (int c = 0; c < nvec; ++c) carry(fr, cs.own[c], ni != nj, toni, put + ndof * block + c, block, nvec);
}

// Column ej (freedom dj of node cs.nj) for NV vectors (0: nvec of them).
// Each stored coupling K_ij adds to row i its value times the motion of
// i's node carried to freedom j, and to row j the same the other way
// round. Row ej takes the whole of column ej here: no later column has
// reached it yet, and no other row of the column is ej. Its force is
// gathered apart, the others' scattered.
template <int NV>
[[gnu::always_inline]] inline void roundoffcolumn(const RigidFrame& fr, const sparse::SparseMatrix& k,
                                                  const std::vector<char>& held, const std::vector<double>& original,
                                                  const Couplings& cs, int dj, RowForces& out) {
  constexpr int kGathered = NV > 0 ? NV : 1;
  const int ndof = fr.ndof, nvec = fr.nvec, nv = NV > 0 ? NV : nvec, nj = cs.nj;
  const int ej = (nj - 1) * ndof + dj + 1;
  const std::size_t block = static_cast<std::size_t>(2) * nvec, row = static_cast<std::size_t>(3) * nvec;
  double* const sums = out.sums.data();
  double* const so = sums + static_cast<std::size_t>(ej) * row;
  double gh[kGathered], gl[kGathered], gt[kGathered];
  double* oh = NV > 0 ? gh : so;
  double* ol = NV > 0 ? gl : so + nvec;
  double* ot = NV > 0 ? gt : so + 2 * nvec;
  if constexpr (NV > 0)
    for (int c = 0; c < NV; ++c) {
      gh[c] = so[c];
      gl[c] = so[NV + c];
      gt[c] = so[2 * NV + c];
    }
  const Pair* pr = cs.pairs.data();
  const int first = k.colptr[ej - 1];
  const int* rows = k.rows(ej - 1);
  for (int p = first; p < k.colptr[ej]; ++p) {
    const int ei = rows[p - first] + 1;
    const double v = ei == ej && isheld(held, ei) ? original[ei] : k.values[p];
    if (v == 0.0) continue;
    while (ei >= pr->end) ++pr;
    double* const s = sums + static_cast<std::size_t>(ei) * row;
    if (ei >= pr->start) {
      const double* ps = cs.carried.data() + pr->at + dj * block;
      const double* po = cs.carried.data() + pr->at + (ndof + ei - pr->start) * block;
      for (int c = 0; c < nv; ++c) {
        if (ei != ej) addto(s[c], s[nvec + c], s[2 * nvec + c], ps[c], ps[nvec + c], v);
        addto(oh[c], ol[c], ot[c], po[c], po[nvec + c], v);
      }
    } else {
      const int ni = fr.nodeof[ei];
      for (int c = 0; c < nv; ++c) {
        if (ei != ej) {
          const Doubled r = fr.rigid(fr.motionof(ni, c), ni, ej);
          addto(s[c], s[nvec + c], s[2 * nvec + c], r.hi, r.lo, v);
        }
        const Doubled r = fr.rigid(cs.own[c], nj, ei);
        addto(oh[c], ol[c], ot[c], r.hi, r.lo, v);
      }
    }
  }
  if constexpr (NV > 0)
    for (int c = 0; c < NV; ++c) {
      so[c] = gh[c];
      so[NV + c] = gl[c];
      so[2 * NV + c] = gt[c];
    }
}

#ifdef FEA_PAIRED_PRODUCT
#define FEA_ROUNDOFF_LANES 1
// The term v of row ei of column ej for NV vectors, ei's node not a pair
// of ej's (ei == ej: the diagonal, row ej's alone); out of the way of the
// loops of roundoffcolumnslanes.
template <int NV>
[[gnu::noinline]] void termapart(const RigidFrame& fr, const Couplings& cs, double* sums, int ei, int ej, double v) {
  constexpr std::size_t row = 3 * NV;
  const int ni = fr.nodeof[ei];
  double* const s = sums + static_cast<std::size_t>(ei) * row;
  double* const so = sums + static_cast<std::size_t>(ej) * row;
  for (int c = 0; c < NV; ++c) {
    if (ei != ej) {
      const Doubled r = fr.rigid(fr.motionof(ni, c), ni, ej);
      addto(s[c], s[NV + c], s[2 * NV + c], r.hi, r.lo, v);
    }
    const Doubled r = fr.rigid(cs.own[c], cs.nj, ei);
    addto(so[c], so[NV + c], so[2 * NV + c], r.hi, r.lo, v);
  }
}

// The sums on the lanes of registers, for processors with fused
// multiply-add: on each lane the same operations in the same order as the
// scalar sums, so the same bits (fmsub(a, b, c) is fma(a, b, -c); the
// products that feed a sum are kept from fusing with it).
#define FEA_LANES __attribute__((target("avx2,fma"), always_inline)) inline
FEA_LANES __m128d fmsubof(__m128d a, __m128d b, __m128d c) { return _mm_fmsub_pd(a, b, c); }
FEA_LANES __m256d fmsubof(__m256d a, __m256d b, __m256d c) { return _mm256_fmsub_pd(a, b, c); }
FEA_LANES __m128d magnitude(__m128d a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
FEA_LANES __m256d magnitude(__m256d a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
template <int NV>
struct LanesOf {
  using V = __m256d;
};
template <>
struct LanesOf<1> {
  using V = __m128d;
};
// addto on each lane of h, l, t.
template <class V>
FEA_LANES void addlanes(V& h, V& l, V& t, V rh, V rl, V v) {
  V p = v * rh;
  __asm__("" : "+x"(p));
  const V s = h + p, bb = s - h, e = (h - (s - bb)) + (p - bb);
  h = s;
  l = l + e;
  l = l + fmsubof(v, rh, p);
  V q = v * rl;
  __asm__("" : "+x"(q));
  l = l + q;
  t = t + magnitude(p);
}

// Adds a * b to h + l, as Doubled::addproduct, on each lane.
template <class V>
FEA_LANES void addproductlanes(V& h, V& l, V a, V b) {
  V p = a * b;
  __asm__("" : "+x"(p));
  const V s = h + p, bb = s - h, e = (h - (s - bb)) + (p - bb);
  h = s;
  l = l + e;
  l = l + fmsubof(a, b, p);
}

// carry on each lane: the motions' component m (t, then w) from motion(m),
// d the places as carry takes them; each freedom's hi and lo to put(f, h,
// l).
template <class V, class Motion, class Put>
FEA_LANES void carrylanes(const RigidFrame& fr, bool apart, const V* d, Motion motion, Put put) {
  for (int f = 0; f < fr.ndof; ++f) {
    const int which = fr.at.freedom[static_cast<std::size_t>(f)];
    V h, l = V{};
    if (which > 3) {
      h = motion(which - 1);
    } else {
      const int a = which - 1, b = a == 2 ? 0 : a + 1, c = a == 0 ? 2 : a - 1;
      h = motion(a);
      if (apart) {
        addproductlanes(h, l, motion(3 + b), d[c]);
        addproductlanes(h, l, -motion(3 + c), d[b]);
      }
    }
    put(f, h, l);
  }
}

// The columns of node cs.nj as roundoffcolumn<NV> takes them, NV = 1, 2
// or 4, the vectors' sums in the lanes of registers: for one vector the
// row's own force beside the scattered one, for two both vectors of each
// beside each other, for four in registers of their own.
template <int NV>
__attribute__((target("avx2,fma"))) void roundoffcolumnslanes(const RigidFrame& fr, const sparse::SparseMatrix& k,
                                                               const std::vector<char>& held,
                                                               const std::vector<double>& original,
                                                               const std::vector<RigidMotion>& motions,
                                                               const std::vector<double>& laned, Couplings& cs,
                                                               RowForces& out) {
  static_assert(NV == 1 || NV == 2 || NV == 4);
  using V = typename LanesOf<NV>::V;
  const int ndof = fr.ndof;
  constexpr std::size_t block = 2 * NV;
  // The carried motions, as carrypair takes them: for one vector the
  // pair's motion beside nj's, for two both vectors of each beside each
  // other, for four each of them in a register of its own.
  const int nj = cs.nj;
  const double* const pj = fr.place.data() + static_cast<std::size_t>(nj) * 3;
  const double* const mj = laned.data() + static_cast<std::size_t>(nj) * 6 * NV;
  for (std::size_t q = 0; q + 1 < cs.pairs.size(); ++q) {
    const Pair& pr = cs.pairs[q];
    const int ni = fr.nodeof[pr.start];
    if (ni > fr.nnodes) {
      carrypair(fr, motions, cs, pr);
      continue;
    }
    const bool apart = ni != nj;
    const double* const pi = fr.place.data() + static_cast<std::size_t>(ni) * 3;
    const double* const mi = laned.data() + static_cast<std::size_t>(ni) * 6 * NV;
    double* const put0 = cs.carried.data() + pr.at;
    double* const put1 = put0 + ndof * block;
    const double tonj[3] = {pj[0] - pi[0], pj[1] - pi[1], pj[2] - pi[2]};
    const double toni[3] = {pi[0] - pj[0], pi[1] - pj[1], pi[2] - pj[2]};
    if constexpr (NV == 1) {
      const __m128d d[3] = {_mm_set_pd(toni[0], tonj[0]), _mm_set_pd(toni[1], tonj[1]),
                            _mm_set_pd(toni[2], tonj[2])};
      carrylanes(fr, apart, d, [&](int m) __attribute__((always_inline, target("avx2,fma"))) {
        return _mm_set_pd(mj[m], mi[m]);
      }, [&](int f, __m128d h, __m128d l) __attribute__((always_inline, target("avx2,fma"))) {
        _mm_store_sd(put0 + f * block, h);
        _mm_store_sd(put0 + f * block + 1, l);
        _mm_storeh_pd(put1 + f * block, h);
        _mm_storeh_pd(put1 + f * block + 1, l);
      });
    } else if constexpr (NV == 2) {
      const __m256d d[3] = {_mm256_set_m128d(_mm_set1_pd(toni[0]), _mm_set1_pd(tonj[0])),
                            _mm256_set_m128d(_mm_set1_pd(toni[1]), _mm_set1_pd(tonj[1])),
                            _mm256_set_m128d(_mm_set1_pd(toni[2]), _mm_set1_pd(tonj[2]))};
      carrylanes(fr, apart, d, [&](int m) __attribute__((always_inline, target("avx2,fma"))) {
        return _mm256_set_m128d(_mm_loadu_pd(mj + 2 * m), _mm_loadu_pd(mi + 2 * m));
      }, [&](int f, __m256d h, __m256d l) __attribute__((always_inline, target("avx2,fma"))) {
        _mm_storeu_pd(put0 + f * block, _mm256_castpd256_pd128(h));
        _mm_storeu_pd(put0 + f * block + 2, _mm256_castpd256_pd128(l));
        _mm_storeu_pd(put1 + f * block, _mm256_extractf128_pd(h, 1));
        _mm_storeu_pd(put1 + f * block + 2, _mm256_extractf128_pd(l, 1));
      });
    } else {
      for (int half = 0; half < 2; ++half) {
        const double* const m0 = half == 0 ? mi : mj;
        const double* const to = half == 0 ? tonj : toni;
        double* const put = half == 0 ? put0 : put1;
        const __m256d d[3] = {_mm256_set1_pd(to[0]), _mm256_set1_pd(to[1]), _mm256_set1_pd(to[2])};
        carrylanes(fr, apart, d, [&](int m) __attribute__((always_inline, target("avx2,fma"))) {
          return _mm256_loadu_pd(m0 + 4 * m);
        }, [&](int f, __m256d h, __m256d l) __attribute__((always_inline, target("avx2,fma"))) {
          _mm256_storeu_pd(put + f * block, h);
          _mm256_storeu_pd(put + f * block + 4, l);
        });
      }
    }
  }
  constexpr std::size_t row = 3 * NV;  // an equation's sums
  double* const sums = out.sums.data();
  const double* const carried = cs.carried.data();
  const double* const values = k.values.data();
  for (int dj = 0; dj < ndof; ++dj) {
    const int ej = (nj - 1) * ndof + dj + 1;
    const int first = k.colptr[ej - 1], end = k.colptr[ej];
    if (end == first) continue;
    const int* rows = k.rows(ej - 1);
    const int lastrow = rows[end - 1 - first] + 1;
    if (lastrow > ej) {  // not a column of the upper triangle
      roundoffcolumn<NV>(fr, k, held, original, cs, dj, out);
      continue;
    }
    const int count = (lastrow == ej ? end - 1 : end) - first;  // the couplings, without the diagonal
    const double* const vals = values + first;
    double* const so = sums + static_cast<std::size_t>(ej) * row;
    // Row ej's sums: for one vector in the upper lanes, for two in the
    // upper half, for four in registers of their own.
    V h, l, t, oh, ol, ot;
    auto fill = [&]() __attribute__((always_inline, target("avx2,fma"))) {
      if constexpr (NV == 1) {
        h = _mm_loadh_pd(h, so);
        l = _mm_loadh_pd(l, so + 1);
        t = _mm_loadh_pd(t, so + 2);
      } else if constexpr (NV == 2) {
        h = _mm256_insertf128_pd(h, _mm_loadu_pd(so), 1);
        l = _mm256_insertf128_pd(l, _mm_loadu_pd(so + 2), 1);
        t = _mm256_insertf128_pd(t, _mm_loadu_pd(so + 4), 1);
      } else {
        oh = _mm256_loadu_pd(so);
        ol = _mm256_loadu_pd(so + 4);
        ot = _mm256_loadu_pd(so + 8);
      }
    };
    auto spill = [&]() __attribute__((always_inline, target("avx2,fma"))) {
      if constexpr (NV == 1) {
        _mm_storeh_pd(so, h);
        _mm_storeh_pd(so + 1, l);
        _mm_storeh_pd(so + 2, t);
      } else if constexpr (NV == 2) {
        _mm_storeu_pd(so, _mm256_extractf128_pd(h, 1));
        _mm_storeu_pd(so + 2, _mm256_extractf128_pd(l, 1));
        _mm_storeu_pd(so + 4, _mm256_extractf128_pd(t, 1));
      } else {
        _mm256_storeu_pd(so, oh);
        _mm256_storeu_pd(so + 4, ol);
        _mm256_storeu_pd(so + 8, ot);
      }
    };
    h = l = t = oh = ol = ot = V{};
    fill();
    // The term v of row ei of a node that is not a pair (ei == ej: the
    // diagonal, row ej's alone), vector by vector.
    auto apart = [&](int ei, double v) __attribute__((always_inline, target("avx2,fma"))) {
      spill();
      termapart<NV>(fr, cs, sums, ei, ej, v);
      fill();
    };
    // The node of the pair the rows reached so far lie in: its equations,
    // where its motion carried to freedom dj lies, and where that of nj
    // carried to its freedom ei lies, less ei blocks.
    const Pair* pr = cs.pairs.data();
    int start = pr->start, stop = pr->end;
    const double* ps = carried + pr->at + dj * block;
    std::ptrdiff_t po0 = static_cast<std::ptrdiff_t>(pr->at + ndof * block) - static_cast<std::ptrdiff_t>(start) * block;
    auto pairof = [&](int ei) __attribute__((always_inline, target("avx2,fma"))) {
      if (ei < stop) return;
      do ++pr;
      while (ei >= pr->end);
      start = pr->start;
      stop = pr->end;
      ps = carried + pr->at + dj * block;
      po0 = static_cast<std::ptrdiff_t>(pr->at + ndof * block) - static_cast<std::ptrdiff_t>(start) * block;
    };
    // The coupling at i of the column (not its diagonal): row ei's term
    // scattered, row ej's gathered.
    auto coupling = [&](int i) __attribute__((always_inline, target("avx2,fma"))) {
      const double v = vals[i];
      const int ei = rows[i] + 1;
      pairof(ei);
      if (ei < start) {
        apart(ei, v);
        return;
      }
      const double* const po = carried + (po0 + static_cast<std::ptrdiff_t>(ei) * block);
      double* const s = sums + static_cast<std::size_t>(ei) * row;
      if constexpr (NV == 1) {
        h = _mm_loadl_pd(h, s);
        l = _mm_loadl_pd(l, s + 1);
        t = _mm_loadl_pd(t, s + 2);
        const __m128d a = _mm_loadu_pd(ps), b = _mm_loadu_pd(po);  // hi, lo of each
        addlanes(h, l, t, _mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b), _mm_set1_pd(v));
        _mm_store_sd(s, h);
        _mm_store_sd(s + 1, l);
        _mm_store_sd(s + 2, t);
      } else if constexpr (NV == 2) {
        h = _mm256_insertf128_pd(h, _mm_loadu_pd(s), 0);
        l = _mm256_insertf128_pd(l, _mm_loadu_pd(s + 2), 0);
        t = _mm256_insertf128_pd(t, _mm_loadu_pd(s + 4), 0);
        const __m256d rh = _mm256_set_m128d(_mm_loadu_pd(po), _mm_loadu_pd(ps));
        const __m256d rl = _mm256_set_m128d(_mm_loadu_pd(po + 2), _mm_loadu_pd(ps + 2));
        addlanes(h, l, t, rh, rl, _mm256_set1_pd(v));
        _mm_storeu_pd(s, _mm256_castpd256_pd128(h));
        _mm_storeu_pd(s + 2, _mm256_castpd256_pd128(l));
        _mm_storeu_pd(s + 4, _mm256_castpd256_pd128(t));
      } else {
        const __m256d vv = _mm256_set1_pd(v);
        h = _mm256_loadu_pd(s);
        l = _mm256_loadu_pd(s + 4);
        t = _mm256_loadu_pd(s + 8);
        addlanes(h, l, t, _mm256_loadu_pd(ps), _mm256_loadu_pd(ps + 4), vv);
        _mm256_storeu_pd(s, h);
        _mm256_storeu_pd(s + 4, l);
        _mm256_storeu_pd(s + 8, t);
        addlanes(oh, ol, ot, _mm256_loadu_pd(po), _mm256_loadu_pd(po + 4), vv);
      }
    };
    // The couplings that are not zero, four at a time, in order.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      unsigned taken = static_cast<unsigned>(
          _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(vals + i), _mm256_setzero_pd(), _CMP_NEQ_UQ)));
      while (taken != 0) {
        coupling(i + __builtin_ctz(taken));
        taken &= taken - 1;
      }
    }
    for (; i < count; ++i)
      if (vals[i] != 0.0) coupling(i);
    if (count != end - first) {  // the diagonal, row ej's alone
      const double v = isheld(held, ej) ? original[ej] : vals[count];
      if (v != 0.0) {
        pairof(ej);
        if (ej < start) {
          apart(ej, v);
        } else {
          const double* const po = carried + (po0 + static_cast<std::ptrdiff_t>(ej) * block);
          if constexpr (NV == 1) {  // the lower lanes as they were
            const __m128d a = _mm_loadu_pd(po);
            addlanes(h, l, t, _mm_unpacklo_pd(a, a), _mm_unpackhi_pd(a, a), _mm_set1_pd(v));
          } else if constexpr (NV == 2) {
            addlanes(h, l, t, _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(po)),
                     _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(po + 2)), _mm256_set1_pd(v));
          } else {
            addlanes(oh, ol, ot, _mm256_loadu_pd(po), _mm256_loadu_pd(po + 4), _mm256_set1_pd(v));
          }
        }
      }
    }
    spill();
  }
}
#undef FEA_LANES
#endif

// The forces of every row of k (held diagonals `original`) on the rigid
// motion of its own node, carried to the nodes it couples with, and the
// magnitudes of their terms, column by column, a node's columns at once.
[[gnu::always_inline]] inline RowForces rigidmotionforces(const RigidFrame& fr, const sparse::SparseMatrix& k,
                                                          const std::vector<char>& held,
                                                          const std::vector<double>& original) {
  const int ndof = fr.ndof, nvec = fr.nvec;
  const std::size_t size = static_cast<std::size_t>(k.n) + 1;
  RowForces out;
  out.sums.assign(size * 3 * nvec, 0.0);
  Couplings cs;
  std::vector<RigidMotion> motions(static_cast<std::size_t>(fr.nnodes + 1) * nvec);
  for (int n = 1; n <= fr.nnodes; ++n)
    for (int c = 0; c < nvec; ++c) motions[static_cast<std::size_t>(n) * nvec + c] = fr.motionof(n, c);
#ifdef FEA_ROUNDOFF_LANES
  const bool lanes = (nvec == 1 || nvec == 2 || nvec == 4) && __builtin_cpu_supports("avx2") &&
                     __builtin_cpu_supports("fma");
  // The motions by component for them: node n's component q (t, then w)
  // of vector c at (n * 6 + q) * nvec + c.
  std::vector<double> laned;
  if (lanes) {
    laned.assign(static_cast<std::size_t>(fr.nnodes + 1) * 6 * nvec, 0.0);
    for (int n = 1; n <= fr.nnodes; ++n)
      for (int c = 0; c < nvec; ++c)
        for (int q = 0; q < 3; ++q) {
          const RigidMotion& m = motions[static_cast<std::size_t>(n) * nvec + c];
          laned[(static_cast<std::size_t>(n) * 6 + q) * nvec + c] = m.t[q];
          laned[(static_cast<std::size_t>(n) * 6 + 3 + q) * nvec + c] = m.w[q];
        }
  }
#endif
  for (int nj = 1; nj <= fr.nnodes; ++nj) {
    pairsof(fr, k, motions, nj, cs);
#ifdef FEA_ROUNDOFF_LANES
    if (lanes) {
      switch (nvec) {
        case 1: roundoffcolumnslanes<1>(fr, k, held, original, motions, laned, cs, out); break;
        case 2: roundoffcolumnslanes<2>(fr, k, held, original, motions, laned, cs, out); break;
        default: roundoffcolumnslanes<4>(fr, k, held, original, motions, laned, cs, out); break;
      }
      continue;
    }
#endif
    for (std::size_t q = 0; q + 1 < cs.pairs.size(); ++q) carrypair(fr, motions, cs, cs.pairs[q]);
    for (int dj = 0; dj < ndof; ++dj) switch (nvec) {
        case 1: roundoffcolumn<1>(fr, k, held, original, cs, dj, out); break;
        case 2: roundoffcolumn<2>(fr, k, held, original, cs, dj, out); break;
        case 3: roundoffcolumn<3>(fr, k, held, original, cs, dj, out); break;
        case 4: roundoffcolumn<4>(fr, k, held, original, cs, dj, out); break;
        default: roundoffcolumn<0>(fr, k, held, original, cs, dj, out); break;
      }
  }
  return out;
}

// A spring to the ground holds its node by its own stiffness, however
// soft: its force S u on the node's own displacements is no round-off
// and is taken off its rows, which keep what rounding it into the matrix
// lost. (A soft spring at the end of a long chain, its force well within
// the rounding of the chain's terms, would otherwise count whole.)
[[gnu::always_inline]] inline void takeoffgroundsprings(const RunState& rs, const RigidFrame& fr,
                                                        RowForces& rows) {
  const int ndof = fr.ndof, nvec = fr.nvec;
  eachgroundspring(rs, [&](int node, const elements::SpringMatrix& sm) {
    if (node > fr.nnodes) return;
    const int b = (node - 1) * ndof;
    for (int c = 0; c < nvec; ++c)
      for (int i = 1; i <= ndof && i <= sm.n; ++i)
        for (int j = 1; j <= ndof && j <= sm.n; ++j)
          if (sm.k[i][j] != 0.0) {
            double* const s = rows.sums.data() + static_cast<std::size_t>(b + i) * 3 * nvec + c;
            Doubled f{s[0], s[nvec]};
            f.addproduct(-sm.k[i][j], fr.x[c * fr.stride + b + j]);
            s[0] = f.hi;
            s[nvec] = f.lo;
          }
  });
}

// The forces that the corners as the elements take them (`taken`,
// takennodes) give, per row before the rotation: the sum over the
// translations j of |K_ej| times how far both nodes are taken.
[[gnu::always_inline]] inline std::vector<double> cornerdepartures(const RigidFrame& fr,
                                                                   const sparse::SparseMatrix& k,
                                                                   const std::vector<char>& held,
                                                                   const std::vector<double>& original,
                                                                   const std::vector<double>& t) {
  std::vector<double> departure(static_cast<std::size_t>(k.n) + 1, 0.0);
  auto of = [&](int e) {
    return static_cast<std::size_t>(fr.nodeof[e]) < t.size() ? t[fr.nodeof[e]] : 0.0;
  };
  for (int j = 1; j <= k.n; ++j) {
    const int first = k.colptr[j - 1];
    const int* rows = k.rows(j - 1);
    for (int p = first; p < k.colptr[j]; ++p) {
      const int i = rows[p - first] + 1;
      const double v = std::fabs(i == j && isheld(held, i) ? original[i] : k.values[p]) * (of(i) + of(j));
      if (v == 0.0) continue;
      if (fr.freedomof[j] <= 3) departure[i] += v;
      if (i != j && fr.freedomof[i] <= 3) departure[j] += v;
    }
  }
  return departure;
}

// Each free row's force of round-off, into s: the whole force while it
// lies within kRoundoffBeyond machine epsilons of the sum of the
// magnitudes of its terms (and, with corners taken off the nodes, what
// the node's rotation gives them), else (a part that resists the rigid
// motion) the typical round-off of its terms, one machine epsilon of that
// sum, with the force's sign.
[[gnu::always_inline]] inline void roundoffpart(const RigidFrame& fr, const std::vector<char>& held,
                                                  const RowForces& rows, const std::vector<double>& departure,
                                                  int n, double* s) {
  const double eps = std::numeric_limits<double>::epsilon();
  const int nvec = fr.nvec;
  for (int c = 0; c < nvec; ++c)
    for (int e = 1; e <= n; ++e) {
      if (isheld(held, e)) continue;
      const double* const sums = rows.sums.data() + static_cast<std::size_t>(e) * 3 * nvec + c;
      const double f = sums[0] + sums[nvec], bound = eps * sums[2 * nvec];
      double beyond = kRoundoffBeyond * bound;
      if (!departure.empty()) {
        const RigidMotion m = fr.motionof(fr.nodeof[e], c);
        beyond += std::hypot(m.w[0], m.w[1], m.w[2]) * departure[e];
      }
      s[c * fr.stride + e] = std::fabs(f) > beyond ? std::copysign(bound, f) : f;
    }
}

// roundoffforces, into s (the layout of x, zero where the forces go); with
// `taken` (takennodes), a row's force beyond the round-off of its terms is
// taken whole while it lies within what the rigid motion of its node gives
// the corners as the elements take them besides the nodes: the node's
// rotation w times, over the translations j of its row, |K_ej| times how
// far both nodes are taken.
FEA_FMA_CLONES
void forcesofroundoff(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                      const std::vector<double>& original, const double* x, int nvec, std::size_t stride,
                      const std::vector<double>* taken, double* s) {
  if (model::freedomsof(rs.anatype).ndof <= 0 || k.n <= 0 || nvec <= 0) return;
  const RigidFrame frame(rs, k, x, nvec, stride);
  RowForces rows = rigidmotionforces(frame, k, held, original);
  takeoffgroundsprings(rs, frame, rows);
  const std::vector<double> departure =
      taken ? cornerdepartures(frame, k, held, original, *taken) : std::vector<double>();
  roundoffpart(frame, held, rows, departure, k.n, s);
}

}  // namespace

std::vector<double> forcesofroundoff(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                     const std::vector<double>& original, const double* x, int nvec,
                                     std::size_t stride, const std::vector<double>* taken) {
  std::vector<double> s(static_cast<std::size_t>(std::max(nvec, 0)) * stride, 0.0);
  forcesofroundoff(rs, k, held, original, x, nvec, stride, taken, s.data());
  return s;
}

std::vector<double> roundoffforces(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                   const std::vector<double>& original, const double* x, int nvec,
                                   std::size_t stride) {
  return forcesofroundoff(rs, k, held, original, x, nvec, stride, nullptr);
}

double eigenvalueroundoff(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                          const std::vector<double>& original, double lambda, const double* phi, double massnorm) {
  const std::vector<double> s = roundoffforces(rs, k, held, original, phi, 1, static_cast<std::size_t>(k.n) + 1);
  Doubled work;
  for (int e = 1; e <= k.n; ++e) work.addproduct(phi[e], s[e]);
  const double stiffness = lambda * massnorm;
  if (!(massnorm > 0.0) || lambda == 0.0) return HUGE_VAL;
  const double err = std::fabs((work.hi + work.lo) / stiffness);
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

std::string largedisplacementwarning(const RunState& rs) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof;
  if (ndof <= 0) return {};
  const double size = modelsize(rs);
  std::string cases;
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* u = rs.loadvec.row(lc);
    // The node whose translation, or rotation, lies furthest beyond its
    // limit, each taken as a vector, whatever the axes.
    int worst = 0;
    bool turns = false;
    double beyond = 1.0, length = 0.0, axis[3] = {0.0, 0.0, 0.0};
    for (int node = 1; node <= rs.nnodes; ++node) {
      double v[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
      for (int d = 1; d <= ndof; ++d) {
        const int f = at.freedom[static_cast<std::size_t>(d - 1)];
        v[f > 3 ? 1 : 0][(f - 1) % 3] = u[(node - 1) * ndof + d];
      }
      for (int turn = 0; turn < 2; ++turn) {
        const double limit = turn ? kLargeRotation : size;
        if (!(limit > 0.0)) continue;
        const double l = std::hypot(v[turn][0], v[turn][1], v[turn][2]);
        const double r = std::isnan(l) ? HUGE_VAL : l / limit;
        if (!(r > beyond)) continue;
        worst = node;
        turns = turn == 1;
        beyond = r;
        length = l;
        std::copy(v[turn], v[turn] + 3, axis);
      }
    }
    if (worst == 0) continue;
    if (!cases.empty()) cases += "; ";
    cases += "IN LOAD CASE " + std::to_string(lc) + " NODE " + std::to_string(worst) +
             (turns ? " TURNS BY " : " MOVES BY ") + figure(length) + (turns ? " RAD" : "");
    if (std::isfinite(length) && length > 0.0)
      cases += (turns ? " ABOUT THE AXIS " : " IN THE DIRECTION ") + direction(axis, length);
    cases += turns ? std::string(" (MORE THAN 1 RAD)") : " (MORE THAN THE SIZE OF THE MODEL, " + figure(size) + ")";
  }
  if (cases.empty()) return {};
  return "WARNING: DISPLACEMENTS BEYOND LINEAR THEORY: " + cases +
         ". LINEAR THEORY DOES NOT HOLD THERE: THE MODEL IS FAR TOO SOFT THERE FOR ITS LOADS, OR A PART OF IT IS "
         "HELD BY NEXT TO NOTHING (NEARLY A MECHANISM)";
}

std::vector<double> imbalances(const RunState& rs, const Table2<double>& forcevec, const Table2<double>& applied,
                               bool prescribed) {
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
    // load case has no loads.
    auto largest = [&](const double (&along)[3], double turning) {
      double m = size > 0.0 ? turning / size : 0.0;
      for (int d = 0; d < ntrans; ++d) m = std::max(m, along[d]);
      return m;
    };
    double scale = largest(loads, loadmoments);
    if ((prescribed && lc == 1) || !(scale > 0.0)) scale = std::max(scale, largest(forces, moments));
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
    for (int c = 0; c < nc; ++c) err[c] = relativecorrection(k, held, x + c * stride, d.data() + c * stride);
  };
  // The products y = K x of a solution x, the corrections d (solved in
  // place of the residuals), every load case in one solution, and the
  // estimates.
  std::vector<Doubled> y;
  std::vector<double> d;
  auto correct = [&](const double* x, std::vector<Doubled>& prod, std::vector<double>& corr,
                     std::vector<double>& err) {
    productdoubled(k, x, nc, stride, prod);
    corr.assign(all, 0.0);
    residualfrom(prod, k.n, b, corr.data(), nc, stride);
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
  std::vector<double> both(2 * all, 0.0);
  forcesofroundoff(rs, k, held, original, u, nc, stride, nullptr, both.data() + all);
  productdoubled(k, u, nc, stride, y);
  residualfrom(y, k.n, b, both.data(), nc, stride);
  out.solution.assign(static_cast<std::size_t>(nc), HUGE_VAL);
  out.matrix.assign(static_cast<std::size_t>(nc), HUGE_VAL);
  // The run's peak of memory: the matrix's values go to their file
  // meanwhile where they can.
  SolveOptions aside = opt;
  aside.valuesaside = true;
  bool matrixdone = quietsolve(f, aside)(both.data(), 2 * nc, stride);
  // The solutions' workspace of twice the vectors: the refinement takes
  // fewer at a time, and the forces below would stand beside it.
  f.freesolvework();
  if (matrixdone)
    for (int c = 0; c < nc; ++c) {
      out.solution[c] = relativecorrection(k, held, u + c * stride, both.data() + c * stride);
      out.matrix[c] = relativecorrection(k, held, u + c * stride, both.data() + all + c * stride);
    }
  std::vector<double>().swap(both);
  if (!matrixdone || worst(out.solution) > kRefineAbove) {
    matrixdone = false;
    d.assign(all, 0.0);
    residualfrom(y, k.n, b, d.data(), nc, stride);
    estimates(u, d, out.solution);
  }
  out.first = out.solution;

  // Refinement, every load case alike (so that load cases that are sums of
  // others stay their sums): u + d is kept when its own estimate is lower.
  // Its vectors go once it ends, before the matrix's part takes its own.
  {
    std::vector<Doubled> ynext;
    std::vector<double> next, dnext, enext;
    while (out.refinements < kRefinementSteps && worst(out.solution) > kRefineAbove) {
      next.resize(all);
      for (std::size_t i = 0; i < all; ++i) next[i] = u[i] + d[i];
      correct(next.data(), ynext, dnext, enext);
      if (!(worst(enext) < worst(out.solution))) {
        out.diverged = true;
        break;
      }
      const bool slow = worst(enext) > 0.5 * worst(out.solution);
      std::copy(next.begin(), next.end(), u);
      y.swap(ynext);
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
  // constraints.
  unheld(k, held, original, u, nc, stride, y);
  out.forces.dim(nc, rs.neq);
  for (int c = 0; c < nc; ++c) {
    double* fc = out.forces.row(c + 1);
    for (int e = 1; e <= k.n; ++e) {
      const Doubled& ke = y[static_cast<std::size_t>(e) * nc + c];
      fc[e] = ke.hi + ke.lo;
    }
  }
  std::vector<Doubled>().swap(y);
  Table2<double> forcevec = out.forces;
  springreactions(rs, forcevec);
  if (heldreactions) heldreactions(forcevec);
  out.imbalance = imbalances(rs, forcevec, applied, prescribed);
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

namespace {

// The words that say where the estimate of load case lc comes from, when
// most of it is the matrix's own round-off.
std::string matrixshare(const SolutionCheck& c, int lc) {
  const std::size_t i = static_cast<std::size_t>(lc - 1);
  if (i >= c.matrix.size() || i >= c.solution.size() || !(c.matrix[i] > c.solution[i])) return {};
  return ", MOSTLY FROM THE ROUND-OFF OF THE STIFFNESS MATRIX ITSELF";
}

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
  if (errorverdict == Verdict::Warned) {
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
            ", TOO SMALL TO CHANGE THE RESULTS IN THEIR FIRST FOUR DIGITS";
  return text;
}

std::string checkrefusal(const SolutionCheck& c, const std::string& ratio) {
  if (judge(c) != Verdict::Refused) return {};
  const int lc = c.worst();
  const std::size_t i = static_cast<std::size_t>(lc - 1);
  const double error = c.error.empty() ? 0.0 : c.error[i];
  const bool lowerbound = c.diverged && i < c.solution.size() && c.solution[i] > kStateAbove;
  std::string text;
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
           ", TOO SMALL TO CHANGE THEM IN THEIR FIRST FOUR DIGITS";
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
