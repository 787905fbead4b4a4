// The forces of the stiffness matrix's own round-off at a solution: what
// each row gives the rigid motion of its node, carried to the nodes it
// couples with, in doubled precision; the part of them that round-off
// explains, and the estimate of an eigenvalue's error they give.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "model/analysistypes.h"
#include "solver/elements/records.h"
#include "solver/elements/spring.h"
#include "solver/static/nodalforce.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/statics.h"

namespace solver::statics {

namespace {

// isheld, inlined in the builds for other processors too.
[[gnu::always_inline]] inline bool heldhere(const std::vector<char>& held, int e) {
  return e < static_cast<int>(held.size()) && held[e] != 0;
}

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

// The rigid motion of a node: its translation and rotations.
struct RigidMotion {
  double t[3] = {0.0, 0.0, 0.0}, w[3] = {0.0, 0.0, 0.0};
};

}  // namespace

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
  std::vector<Pair> pairs;  // the first npairs and the last one; room beyond
  std::size_t npairs = 0;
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
  cs.own.assign(motions.begin() + static_cast<std::ptrdiff_t>(nj) * nvec,
                motions.begin() + static_cast<std::ptrdiff_t>(nj + 1) * nvec);
  const int* rows = k.rows(j0);
  const int length = k.colptr[j0 + 1] - k.colptr[j0];
  // Room for a pair per row at most.
  if (cs.carried.size() < static_cast<std::size_t>(length) * pairsize)
    cs.carried.resize(static_cast<std::size_t>(length) * pairsize);
  // The rows ascend: a node's are together, and a row below `stop` (the
  // end of the last pair's, 0-based) lies in that pair.
  if (cs.pairs.size() < static_cast<std::size_t>(length) + 1) cs.pairs.resize(static_cast<std::size_t>(length) + 1);
  Pair* const pairs = cs.pairs.data();
  std::size_t put = 0, count = 0;
  for (int p = 0, stop = std::numeric_limits<int>::min(); p < length; ++p) {
    if (rows[p] < stop) continue;
    const int start = (fr.nodeof[rows[p] + 1] - 1) * ndof + 1;
    stop = start - 1 + ndof;
    pairs[count++] = {start, start + ndof, put};
    put += pairsize;
  }
  pairs[count++] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0};
  cs.npairs = count - 1;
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

// Column ej (freedom dj of node cs.nj) for NV vectors (0: nvec of them),
// its values at vals + colptr[ej - 1] - base (sparse::ValueBlocks). Each
// stored coupling K_ij adds to row i its value times the motion of i's
// node carried to freedom j, and to row j the same the other way round.
// Row ej takes the whole of column ej here: no later column has reached it
// yet, and no other row of the column is ej. Its force is gathered apart,
// the others' scattered.
template <int NV>
[[gnu::always_inline]] inline void roundoffcolumn(const RigidFrame& fr, const sparse::SparseMatrix& k,
                                                  const double* vals, int base, const std::vector<char>& held,
                                                  const std::vector<double>& original, const Couplings& cs, int dj,
                                                  RowForces& out) {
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
  const double* values = vals + (first - base);
  for (int p = first; p < k.colptr[ej]; ++p) {
    const int ei = rows[p - first] + 1;
    const double v = ei == ej && heldhere(held, ei) ? original[ei] : values[p - first];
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

#ifdef FEA_FMA_LANES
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
// Adds a * b to h + l, as Doubled::addproduct, on each lane; returns the
// rounded product a * b.
template <class V>
FEA_LANES V addproductlanes(V& h, V& l, V a, V b) {
  V p = a * b;
  __asm__("" : "+x"(p));
  const V s = h + p, bb = s - h, e = (h - (s - bb)) + (p - bb);
  h = s;
  l = l + e;
  l = l + fmsubof(a, b, p);
  return p;
}

// addto on each lane of h, l, t.
template <class V>
FEA_LANES void addlanes(V& h, V& l, V& t, V rh, V rl, V v) {
  const V p = addproductlanes(h, l, v, rh);
  V q = v * rl;
  __asm__("" : "+x"(q));
  l = l + q;
  t = t + magnitude(p);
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
                                                               const double* values, int base,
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
  for (std::size_t q = 0; q < cs.npairs; ++q) {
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
  for (int dj = 0; dj < ndof; ++dj) {
    const int ej = (nj - 1) * ndof + dj + 1;
    const int first = k.colptr[ej - 1], end = k.colptr[ej];
    if (end == first) continue;
    const int* rows = k.rows(ej - 1);
    const int lastrow = rows[end - 1 - first] + 1;
    if (lastrow > ej) {  // not a column of the upper triangle
      roundoffcolumn<NV>(fr, k, values, base, held, original, cs, dj, out);
      continue;
    }
    const int count = (lastrow == ej ? end - 1 : end) - first;  // the couplings, without the diagonal
    const double* const vals = values + (first - base);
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
    // For two vectors the motion carried to dj, hi and lo, kept in the
    // lower halves while the pair lasts.
    __m256d psh = _mm256_setzero_pd(), psl = _mm256_setzero_pd();
    auto keepps = [&]() __attribute__((always_inline, target("avx2,fma"))) {
      if constexpr (NV == 2) {
        psh = _mm256_castpd128_pd256(_mm_loadu_pd(ps));
        psl = _mm256_castpd128_pd256(_mm_loadu_pd(ps + 2));
      }
    };
    if (start != std::numeric_limits<int>::max()) keepps();
    auto pairof = [&](int ei) __attribute__((always_inline, target("avx2,fma"))) {
      if (ei < stop) return;
      do ++pr;
      while (ei >= pr->end);
      start = pr->start;
      stop = pr->end;
      ps = carried + pr->at + dj * block;
      po0 = static_cast<std::ptrdiff_t>(pr->at + ndof * block) - static_cast<std::ptrdiff_t>(start) * block;
      if (start != std::numeric_limits<int>::max()) keepps();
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
        const __m256d rh = _mm256_insertf128_pd(psh, _mm_loadu_pd(po), 1);
        const __m256d rl = _mm256_insertf128_pd(psl, _mm_loadu_pd(po + 2), 1);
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
      const double v = heldhere(held, ej) ? original[ej] : vals[count];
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
#ifdef FEA_FMA_LANES
  const bool lanes = (nvec == 1 || nvec == 2 || nvec == 4) && fmalanes();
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
  // The values by blocks of whole nodes.
  for (sparse::ValueBlocks b(k); b.next();) {
    if (b.j0 % ndof != 0 || (b.j1 % ndof != 0 && b.j1 != k.n))
      throw std::logic_error("the matrix's values are not read by whole nodes");
    const double* const values = b.values;
    const int base = k.colptr[b.j0];
    for (int nj = b.j0 / ndof + 1; nj <= std::min(b.j1 / ndof, fr.nnodes); ++nj) {
      pairsof(fr, k, motions, nj, cs);
#ifdef FEA_FMA_LANES
      if (lanes) {
        switch (nvec) {
          case 1: roundoffcolumnslanes<1>(fr, k, values, base, held, original, motions, laned, cs, out); break;
          case 2: roundoffcolumnslanes<2>(fr, k, values, base, held, original, motions, laned, cs, out); break;
          default: roundoffcolumnslanes<4>(fr, k, values, base, held, original, motions, laned, cs, out); break;
        }
        continue;
      }
#endif
      for (std::size_t q = 0; q < cs.npairs; ++q) carrypair(fr, motions, cs, cs.pairs[q]);
      for (int dj = 0; dj < ndof; ++dj) switch (nvec) {
          case 1: roundoffcolumn<1>(fr, k, values, base, held, original, cs, dj, out); break;
          case 2: roundoffcolumn<2>(fr, k, values, base, held, original, cs, dj, out); break;
          case 3: roundoffcolumn<3>(fr, k, values, base, held, original, cs, dj, out); break;
          case 4: roundoffcolumn<4>(fr, k, values, base, held, original, cs, dj, out); break;
          default: roundoffcolumn<0>(fr, k, values, base, held, original, cs, dj, out); break;
        }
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
  sparse::eachentry(k, [&](int i, int j, double value) {
    const double v = std::fabs(i == j && isheld(held, i) ? original[i] : value) * (of(i) + of(j));
    if (v == 0.0) return;
    if (fr.freedomof[j] <= 3) departure[i] += v;
    if (i != j && fr.freedomof[i] <= 3) departure[j] += v;
  });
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
  const bool corners = !departure.empty();
  for (int c = 0; c < nvec; ++c)
    for (int e = 1; e <= n; ++e) {
      if (heldhere(held, e)) continue;
      const double* const sums = rows.sums.data() + static_cast<std::size_t>(e) * 3 * nvec + c;
      const double f = sums[0] + sums[nvec], bound = eps * sums[2 * nvec];
      double beyond = kRoundoffBeyond * bound;
      if (corners) {
        const RigidMotion m = fr.motionof(fr.nodeof[e], c);
        beyond += std::hypot(m.w[0], m.w[1], m.w[2]) * departure[e];
      }
      s[c * fr.stride + e] = std::fabs(f) > beyond ? std::copysign(bound, f) : f;
    }
}


}  // namespace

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

}  // namespace solver::statics
