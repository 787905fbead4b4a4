// The motions the stiffness matrix does not hold: mechanisms and negative stiffness, found and named.
#include "solver/static/equilibrium.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "model/localaxes.h"
#include "solver/core/elementtypes.h"
#include "solver/core/shared.h"
#include "solver/elements/records.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/smalleigen.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"
#include "model/analysistypes.h"

namespace solver::statics {

namespace {

// How far the four-node elements take each node (1..nnodes) from where it
// lies, the most over the elements it is a corner of
// (elements::cornersdeparture); 0 for a node of no such element.
std::vector<double> takennodes(const RunState& rs, int nnodes) {
  std::vector<double> off(static_cast<std::size_t>(std::max(nnodes, 0)) + 1, 0.0);
  const bool rotations = model::freedomsof(rs.anatype).allrotations();
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    const ElementType& type = elementtype(rs.elements(el, 0));
    if (type.family != Family::Quad) continue;
    std::array<int, 4> node;
    std::array<Vec3, 4> p;
    bool inside = true;
    for (int c = 0; c < 4 && inside; ++c) {
      node[c] = rs.elements(el, c + 1);
      inside = node[c] >= 1 && node[c] <= nnodes && node[c] < rs.xyz.rows;
      if (inside) p[c] = {rs.xyz(node[c], 1), rs.xyz(node[c], 2), rs.xyz(node[c], 3)};
    }
    GeomRecord r;
    if (!inside || elements::quadrecord(rs.elements(el, 0), node, p, 0, r) != elements::AxisFailure::None) continue;
    const std::array<double, 4> d = elements::cornersdeparture(type, rotations, r, p);
    for (int c = 0; c < 4; ++c) off[node[c]] = std::max(off[node[c]], d[c]);
  }
  return off;
}

// The free freedoms of x (equations 0..k.n): the held ones 0.
std::vector<double> freepart(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x) {
  std::vector<double> free(x, x + k.n + 1);
  for (int e = 1; e <= k.n; ++e)
    if (isheld(held, e)) free[e] = 0.0;
  return free;
}

#ifdef FEA_FMA_LANES
// |x|.|K| |x| as strainenergy sums it, over the columns j0 .. j1 - 1 whose
// values are vals (sparse::ValueBlocks), added to bound: the products of
// four terms at a time on the lanes of a register and added to the sum one
// by one, in order: the same bits (no fused multiply-add here to join
// them).
__attribute__((target("avx2"))) void magnitudelanes(const sparse::SparseMatrix& k, int j0, int j1, const double* vals,
                                                    const double* free, double& bound) {
  for (int j = j0; j < j1; ++j) {
    const int* rows = k.rows(j);
    const int first = k.colptr[j], end = k.colptr[j + 1];
    const double* const values = vals + (first - k.colptr[j0]);
    const __m256d xj = _mm256_set1_pd(free[j + 1]);
    const __m128i diagonal = _mm_set1_epi32(j);
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    int p = first;
    for (; p + 4 <= end; p += 4) {
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + (p - first)));
      const __m256d xi = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), free + 1, r, all, 8);
      const __m256d times = _mm256_blendv_pd(_mm256_set1_pd(2.0), _mm256_set1_pd(1.0),
                                             _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(r, diagonal))));
      const __m256d m = _mm256_andnot_pd(_mm256_set1_pd(-0.0),
                                         _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(values + (p - first)), xi), xj));
      alignas(32) double t[4];
      _mm256_store_pd(t, _mm256_mul_pd(times, m));
      bound += t[0];
      bound += t[1];
      bound += t[2];
      bound += t[3];
    }
    for (; p < end; ++p) {
      const int i = rows[p - first] + 1;
      bound += (i == j + 1 ? 1.0 : 2.0) * std::fabs(values[p - first] * free[i] * free[j + 1]);
    }
  }
}
#endif

// The strain energy x.K x of a motion x whose held freedoms are 0 (in
// doubled precision) and the sum of the magnitudes of its products,
// |x|.|K| |x|.
struct StrainEnergy {
  double energy = 0.0, bound = 0.0;
  // The share of its strain energy that the motion keeps (energyratio).
  double ratio() const { return bound > 0.0 ? std::fabs(energy) / bound : 0.0; }
};
StrainEnergy strainenergy(const sparse::SparseMatrix& k, const std::vector<double>& free) {
  StrainEnergy out;
#ifdef FEA_FMA_LANES
  const bool lanes = __builtin_cpu_supports("avx2");
#endif
  // The magnitudes in the product's pass over the values.
  auto magnitudes = [&](int j0, int j1, const double* vals) {
#ifdef FEA_FMA_LANES
    if (lanes) {
      magnitudelanes(k, j0, j1, vals, free.data(), out.bound);
      return;
    }
#endif
    for (int j = j0; j < j1; ++j) {
      const int* rows = k.rows(j);
      const int first = k.colptr[j];
      const double* values = vals + (first - k.colptr[j0]);
      for (int p = first; p < k.colptr[j + 1]; ++p) {
        const int i = rows[p - first] + 1;
        out.bound += (i == j + 1 ? 1.0 : 2.0) * std::fabs(values[p - first] * free[i] * free[j + 1]);
      }
    }
  };
  std::vector<Doubled> y;
  productdoubled(k, free.data(), 1, 0, y, magnitudes);
  Doubled energy;
  for (int e = 1; e <= k.n; ++e) {
    energy.addproduct(free[e], y[e].hi);
    energy.addproduct(free[e], y[e].lo);
  }
  out.energy = energy.hi + energy.lo;
  return out;
}

}  // namespace

double energyratio(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x) {
  return strainenergy(k, freepart(k, held, x)).ratio();
}

// energyratioabove: the energy e and the magnitudes b summed in plain
// precision, a column's terms and then the columns. Each term meets at
// most N = nnz + n + 3 roundings on its way, so that e and b lie within
// gamma = N eps of b of their exact values, and any sum of them within
// 2 gamma (products that underflow add their own spacing at most, N of
// them); the doubled sums' ratio then lies above
// ((1 - gamma) e / b - 2 gamma) / (1 + 2 gamma).
bool energyratioabove(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x, double limit) {
  const std::vector<double> free = freepart(k, held, x);
  const double terms = static_cast<double>(k.nnz()) + k.n + 3.0;
  double e = 0.0, b = 0.0;
  for (sparse::ValueBlocks blk(k); blk.next();)
    for (int j = blk.j0; j < blk.j1; ++j) {
      const int* rows = k.rows(j);
      const int first = k.colptr[j], last = k.colptr[j + 1] - 1;
      const double* values = blk.values + (first - k.colptr[blk.j0]);
      const double xj = free[static_cast<std::size_t>(j) + 1];
      double s = 0.0, m = 0.0;
      for (int p = first; p < last; ++p) {
        const double t = values[p - first] * free[static_cast<std::size_t>(rows[p - first]) + 1];
        s += t;
        m += std::fabs(t);
      }
      const double d = last >= first ? values[last - first] * xj : 0.0;
      e += xj * (2.0 * s + d);
      b += std::fabs(xj) * (2.0 * m + std::fabs(d));
    }
  if (!std::isfinite(e) || !(b > 0.0) || !std::isfinite(b)) return false;
  const double gamma = terms * std::numeric_limits<double>::epsilon() +
                       terms * std::numeric_limits<double>::denorm_min() / b;
  if (!(gamma < 0.25)) return false;
  return ((1.0 - gamma) * std::fabs(e) / b - 2.0 * gamma) / (1.0 + 2.0 * gamma) > limit;
}

bool heldbyroundoff(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                    const std::vector<double>& original, const double* x) {
  const std::vector<double> free = freepart(k, held, x);
  const StrainEnergy strain = strainenergy(k, free);
  const double ratio = strain.ratio();
  if (!(ratio <= kRigidEnergy)) return false;
  if (ratio <= kHeldByNothing) return true;
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  if (at.ndof <= at.translations) return true;
  // The work of the round-off against the strain energy. An element holds
  // the rigid motions of its corners as it takes them, which may lie a
  // little off the nodes (a plate written with 15 digits far from the
  // origin, some 1e-12 of its elements' size off their planes): the force
  // that gives a rigid motion of the nodes is taken as round-off, as it
  // does next to no work on it.
  const std::vector<double> taken = takennodes(rs, k.n / at.ndof);
  const std::vector<double> s = forcesofroundoff(rs, k, held, original, free.data(), 1, free.size(), &taken);
  // A node none of whose rotations has stiffness (a joint of bars alone)
  // is a pin: its elements turn each on its own, not with a rigid motion of
  // the node, which roundoffforces takes for a translation. Its rows are
  // judged as in the analysis types without rotations, by their energy
  // alone: they count their whole force.
  const int ndof = at.ndof;
  std::vector<double> whole;
  auto pin = [&](int node) {
    bool rotations = false;
    for (int d = 1; d <= ndof; ++d) {
      if (at.freedom[static_cast<std::size_t>(d - 1)] <= 3) continue;
      const int e = (node - 1) * ndof + d;
      if (e >= static_cast<int>(held.size()) || held[e] != 2) return false;
      rotations = true;
    }
    return rotations;
  };
  Doubled work;
  for (int e = 1; e <= k.n; ++e) {
    if (free[e] == 0.0) continue;
    if (!pin((e - 1) / ndof + 1)) {
      work.addproduct(free[e], s[e]);
      continue;
    }
    if (whole.empty()) {
      whole.assign(free.size(), 0.0);
      product(k, free.data(), whole.data());
    }
    work.addproduct(free[e], whole[e]);
  }
  return std::fabs(work.hi + work.lo) >= 0.5 * std::fabs(strain.energy);
}

namespace {

// The lowest motions of k against the diagonal d (|K_ee| on the free
// equations, 0 on the held ones) by inverse iteration of a block of p
// vectors (equations 1..k.n of vector c at c * (k.n + 1)), each step
// y = solve(D x) followed by the Rayleigh-Ritz step with k and D: x = Y Q,
// the projected problem's eigenvectors, D-orthonormal, their values mu
// ascending; directions lost to round-off are made new. The block starts
// from `seed` (its first vector, when given) and pseudo-random vectors.
// `steps` steps, or fewer when `enough(mu, r)` says so after one. Returns
// r, the vectors of x that hold motions; -1 when a solution failed.
struct LowestMotions {
  std::vector<double> x, mu;
  int r = 0;
};
LowestMotions lowestmotions(const sparse::SparseMatrix& k, const std::vector<char>& held, const std::vector<double>& d,
                            int p, int steps, const std::function<bool(double*, int, std::size_t)>& solve,
                            const std::vector<double>& seed = {},
                            const std::function<bool(const std::vector<double>&, int)>& enough = {}) {
  LowestMotions out;
  const int n = k.n;
  const std::size_t ld = static_cast<std::size_t>(n) + 1;
  Random random;
  std::vector<double>& x = out.x;
  std::vector<double> y, ky(ld * p), a, b, q;
  x.assign(ld * p, 0.0);
  for (int c = 0; c < p; ++c)
    for (int e = 1; e <= n; ++e) {
      const double r = random.next();
      if (d[e] > 0.0) x[c * ld + e] = r / std::sqrt(d[e]);
    }
  if (seed.size() == ld) std::copy(seed.begin(), seed.end(), x.begin());
  for (int step = 0; step < steps; ++step) {
    y.assign(ld * p, 0.0);
    for (int c = 0; c < p; ++c)
      for (int e = 1; e <= n; ++e) y[c * ld + e] = d[e] * x[c * ld + e];
    if (!solve(y.data(), p, ld)) {
      out.r = -1;
      return out;
    }
    for (int c = 0; c < p; ++c)
      for (int e = 1; e <= n; ++e)
        if (isheld(held, e)) y[c * ld + e] = 0.0;
    product(k, y.data(), ky.data(), p, ld);
    a.assign(static_cast<std::size_t>(p) * p, 0.0);
    b.assign(static_cast<std::size_t>(p) * p, 0.0);
    for (int i = 0; i < p; ++i)
      for (int j = i; j < p; ++j) {
        double sa = 0.0, sb = 0.0;
        for (int e = 1; e <= n; ++e) {
          sa += y[i * ld + e] * ky[j * ld + e];
          sb += y[i * ld + e] * d[e] * y[j * ld + e];
        }
        a[i * p + j] = a[j * p + i] = sa;
        b[i * p + j] = b[j * p + i] = sb;
      }
    out.r = smalleigen(p, a, b, out.mu, q);
    const int r = out.r;
    std::fill(x.begin(), x.end(), 0.0);
    for (int c = 0; c < r; ++c)
      for (int i = 0; i < p; ++i) {
        const double w = q[static_cast<std::size_t>(i) * r + c];
        for (int e = 1; e <= n; ++e) x[c * ld + e] += w * y[i * ld + e];
      }
    if (enough && enough(out.mu, r)) break;
    // Directions lost to round-off: new ones.
    for (int c = r; c < p; ++c)
      for (int e = 1; e <= n; ++e) {
        const double v = random.next();
        if (d[e] > 0.0) x[c * ld + e] = v / std::sqrt(d[e]);
      }
  }
  return out;
}

}  // namespace

Unheld unheldmotion(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                    const std::vector<double>& original, const sparse::Factorization& f, const SolveOptions& opt,
                    const LoadSet* loads) {
  const std::size_t size = static_cast<std::size_t>(k.n) + 1;
  std::vector<double> y(size, 0.0);
  Random random;
  bool any = false;
  for (int e = 1; e <= k.n; ++e) {
    const double r = random.next();
    if (isheld(held, e)) continue;
    y[e] = r * std::sqrt(std::fabs(k.diag(e)));
    any = true;
  }
  Unheld out;
  if (!any) return out;
  SolveOptions quiet = opt;
  quiet.showProgress = false;
  // One step of inverse iteration: y = f^-1 (D y), y scaled to a largest
  // term of 1 first; the first with the loads.
  auto step = [&](bool scale, const LoadSet* with) {
    double top = 0.0;
    for (int e = 1; e <= k.n; ++e) {
      if (scale) y[e] *= std::fabs(k.diag(e));
      top = std::max(top, std::fabs(y[e]));
    }
    for (int e = 1; e <= k.n; ++e) y[e] = isheld(held, e) || !(top > 0.0) ? 0.0 : y[e] / top;
    try {
      if (with && with->ncases > 0) {
        // The loads, then y, in one block of vectors.
        const int nc = with->ncases;
        std::vector<double> block(size * (static_cast<std::size_t>(nc) + 1), 0.0);
        for (int c = 0; c < nc; ++c)
          std::copy(with->v + c * with->cstride, with->v + c * with->cstride + size, block.begin() + c * size);
        std::copy(y.begin(), y.end(), block.begin() + nc * size);
        f.solve({block.data(), nc + 1, size}, opt);
        for (int c = 0; c < nc; ++c)
          std::copy(block.begin() + c * size, block.begin() + (c + 1) * size, with->v + c * with->cstride);
        std::copy(block.begin() + nc * size, block.end(), y.begin());
        out.loadssolved = true;
      } else {
        f.solve({y.data(), 1, size}, quiet);
      }
    } catch (const StageError&) {
      return false;
    }
    for (int e = 1; e <= k.n; ++e)
      if (isheld(held, e)) y[e] = 0.0;
    return true;
  };
  out.found = true;
  if (!step(false, loads)) return out;
  out.found = false;
  // A motion that plainly keeps more energy than round-off leaves ends
  // the test without the doubled sums.
  if (energyratioabove(k, held, y.data(), kRigidEnergy) || !(energyratio(k, held, y.data()) <= kRigidEnergy))
    return out;
  out.found = true;
  if (!step(true, nullptr)) return out;
  if (heldbyroundoff(rs, k, held, original, y.data())) {
    out.motion = std::move(y);
    return out;
  }
  out.found = false;
  return out;
}

namespace {

// The free diagonals of k raised by `by` of d (|K_ee| on the free
// equations, 0 on the held ones) for the life of the object; raise() sets
// another share; the matrix's own diagonals come back at the end.
class Raised {
 public:
  Raised(sparse::SparseMatrix& k, const std::vector<double>& d, double by) : k_(k), d_(d), own_(d.size()) {
    for (int e = 1; e <= k_.n; ++e) own_[e] = k_.diag(e);
    raise(by);
  }
  ~Raised() { raise(0.0); }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;
  void raise(double by) const {
    for (int e = 1; e <= k_.n; ++e) k_.diag(e) = by == 0.0 ? own_[e] : own_[e] + by * d_[e];
  }

 private:
  sparse::SparseMatrix& k_;
  const std::vector<double>& d_;
  std::vector<double> own_;
};

// The diagonal d of the free equations of k (|K_ee|, 0 on the held ones)
// and their count.
int freediagonal(const sparse::SparseMatrix& k, const std::vector<char>& held, std::vector<double>& d) {
  d.assign(static_cast<std::size_t>(k.n) + 1, 0.0);
  int nfree = 0;
  for (int e = 1; e <= k.n; ++e)
    if (!isheld(held, e)) {
      d[e] = std::fabs(k.diag(e));
      ++nfree;
    }
  return nfree;
}

}  // namespace

namespace {

// The freedoms to name for the motions of `basis` (vectors of d.size()
// entries one after the other, held freedoms 0), as findmechanism names
// them: the highest-numbered freedom that moves in their span, then the
// highest-numbered that moves in the motions of the span that keep it
// still (a span of its own, whatever its basis), and so on until none is
// left. Each freedom's largest displacement over the unit motions of a
// span, D-orthonormal (d the free diagonal), is the same in every basis of
// it, whatever the solver's round-off picks; a freedom moves beyond kMoves
// of the largest of its kind (translations, the first `translations` of
// each node's `ndof`; rotations), and beyond kTrace of the largest of all
// where each is weighed by the root of its diagonal (a root of energy, one
// measure for translations and rotations in any units). The solves leave
// the motions a trace of the elastic ones, some 1e-7 in that measure,
// which a kind the motion does not move (the turns of a beam that slides
// along its axis) has alone, and which passes kMoves of it.
std::vector<int> spannedfreedoms(std::vector<double> basis, const std::vector<double>& d,
                                 const std::vector<char>& held, int ndof, int translations) {
  constexpr double kMoves = 1e-6;
  constexpr double kTrace = 1e-5;
  const std::size_t ld = d.size();
  const int n = static_cast<int>(ld) - 1;
  auto rotation = [&](int e) { return (e - 1) % ndof >= translations; };
  auto dot = [&](const double* a, const double* b) {
    double s = 0.0;
    for (int e = 1; e <= n; ++e) s += a[e] * d[e] * b[e];
    return s;
  };
  std::vector<int> out;
  int count = ld > 0 ? static_cast<int>(basis.size() / ld) : 0;
  std::vector<double> moves(ld);
  while (count > 0) {
    // D-orthonormal (modified Gram-Schmidt); a vector that vanishes against
    // the others is left out.
    int kept = 0;
    for (int c = 0; c < count; ++c) {
      double* v = basis.data() + c * ld;
      const double before = std::sqrt(std::fabs(dot(v, v)));
      for (int q = 0; q < kept; ++q) {
        const double* u = basis.data() + q * ld;
        const double w = dot(u, v);
        for (int e = 1; e <= n; ++e) v[e] -= w * u[e];
      }
      const double norm = std::sqrt(std::fabs(dot(v, v)));
      if (!(norm > 1e-8 * before)) continue;
      double* to = basis.data() + kept * ld;
      for (int e = 1; e <= n; ++e) to[e] = v[e] / norm;
      ++kept;
    }
    count = kept;
    if (count == 0) break;
    std::fill(moves.begin(), moves.end(), 0.0);
    for (int c = 0; c < count; ++c)
      for (int e = 1; e <= n; ++e) moves[e] += basis[c * ld + e] * basis[c * ld + e];
    double largest[2] = {0.0, 0.0};
    double weighed = 0.0;
    for (int e = 1; e <= n; ++e)
      if (!isheld(held, e)) {
        largest[rotation(e)] = std::max(largest[rotation(e)], moves[e]);
        weighed = std::max(weighed, d[e] * moves[e]);
      }
    int named = 0;
    for (int e = n; e >= 1 && named == 0; --e)
      if (!isheld(held, e) && moves[e] > kMoves * kMoves * largest[rotation(e)] &&
          d[e] * moves[e] > kTrace * kTrace * weighed)
        named = e;
    if (named == 0) break;
    out.push_back(named);
    // The motions that keep it still: each less its share of the one that
    // moves it most.
    int pivot = 0;
    for (int c = 1; c < count; ++c)
      if (std::fabs(basis[c * ld + named]) > std::fabs(basis[pivot * ld + named])) pivot = c;
    const double* p = basis.data() + pivot * ld;
    for (int c = 0; c < count; ++c) {
      if (c == pivot) continue;
      double* v = basis.data() + c * ld;
      const double f = v[named] / p[named];
      for (int e = 1; e <= n; ++e) v[e] -= f * p[e];
      v[named] = 0.0;
    }
    std::copy(basis.begin() + static_cast<std::ptrdiff_t>((count - 1) * ld), basis.begin() + static_cast<std::ptrdiff_t>(count * ld),
              basis.begin() + static_cast<std::ptrdiff_t>(pivot * ld));
    --count;
  }
  return out;
}

}  // namespace

Mechanism findmechanism(const RunState& rs, sparse::SparseMatrix& k, const std::vector<char>& held,
                        const std::vector<double>& original, const SolveOptions& opt, sparse::Method method,
                        const std::vector<double>& seed) {
  Mechanism out;
  const int n = k.n;
  const std::size_t ld = static_cast<std::size_t>(n) + 1;
  std::vector<double> d;
  const int nfree = freediagonal(k, held, d);
  const int p = std::min(kMechanismBlock, nfree);
  if (p == 0) return out;
  SolveOptions quiet = opt;
  quiet.showProgress = false;
  // The factor of k with its free diagonals raised.
  constexpr int kSteps = 3;
  sparse::Factorization g;
  {
    const Raised raised(k, d, kRegularise);
    g.analyse(k, held, method, static_cast<double>(p) * kSteps);
    try {
      g.factor(quiet);
    } catch (const StageError&) {
      return out;
    }
  }
  // Inverse iteration of a block, each step followed by the Rayleigh-Ritz
  // step with k and the diagonal.
  LowestMotions lowest = lowestmotions(k, held, d, p, kSteps, quietsolve(g, opt), seed);
  if (lowest.r < 0) return out;
  const int r = lowest.r;
  const std::vector<double>& x = lowest.x;
  out.sought = true;
  // The motions held by round-off alone, lowest first: the motion given
  // counts too, a combination of them all, which the Rayleigh-Ritz step
  // may leave beyond the test (it gives motions held by nothing, those of
  // an exact matrix, at the round-off of its largest values).
  for (int c = 0; c < r && heldbyroundoff(rs, k, held, original, x.data() + c * ld); ++c) ++out.motions;
  const bool seeded = seed.size() == ld && heldbyroundoff(rs, k, held, original, seed.data());
  if (seeded) out.motions = std::max(out.motions, 1);
  // The freedoms named (spannedfreedoms) from the motions the matrix keeps
  // no more energy for than round-off (energyratio), those found among
  // them, or from the motion given alone where the block holds none: a
  // hold of them all would hold every motion of that span (a plate held
  // along Z at three corners moves in its plane: DX, DY and RZ of a node).
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = std::max(at.ndof, 1);
  int spanned = 0;
  while (spanned < r && energyratio(k, held, x.data() + spanned * ld) <= kRigidEnergy) ++spanned;
  std::vector<double> basis;
  if (spanned > 0)
    basis.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(spanned * ld));
  else if (seeded)
    basis = seed;
  out.freedoms = spannedfreedoms(basis, d, held, ndof, at.translations);
  if (!out.freedoms.empty()) out.weakest = out.freedoms.front();
  if (out.motions > 0) out.equation = out.weakest;
  // The motions named, for the words of a refusal.
  if (spanned > 0) {
    out.span = std::move(lowest.x);
    out.span.resize(static_cast<std::size_t>(spanned) * ld);
    out.spanned = spanned;
  } else if (seeded) {
    out.span = seed;
    out.spanned = 1;
  }
  return out;
}

std::string freedomsnamed(const SolveOptions& opt, const std::vector<int>& eqs) {
  // By node, in the order they were named; at each node in the order of
  // its freedoms.
  const int ndof = std::max(1, opt.ndof);
  std::vector<int> nodes;
  for (int eq : eqs)
    if (const int node = (eq - 1) / ndof + 1; std::find(nodes.begin(), nodes.end(), node) == nodes.end())
      nodes.push_back(node);
  std::string text;
  for (int node : nodes) {
    std::vector<int> at;
    for (int eq : eqs)
      if ((eq - 1) / ndof + 1 == node) at.push_back((eq - 1) % ndof + 1);
    std::sort(at.begin(), at.end());
    text += (text.empty() ? "NODE " : "; NODE ") + std::to_string(node) + ", ";
    for (std::size_t i = 0; i < at.size(); ++i)
      text += std::string(i == 0 ? "" : i + 1 == at.size() ? " AND " : ", ") + freedomName(opt.anatype, at[i]);
  }
  return text;
}

StageError mechanismerror(const SolveOptions& opt, const std::vector<int>& eqs) {
  return StageError(err::kDivisionByZero, kLineElimination, "MECHANISM AT " + freedomsnamed(opt, eqs));
}

std::string notheldtext(bool modes, bool several) {
  const std::string along = several ? " NOT HELD AGAINST RIGID MOTIONS ALONG THESE FREEDOMS"
                                    : " NOT HELD AGAINST A RIGID MOTION ALONG THIS FREEDOM";
  return modes ? ": A PART WITHOUT MASS IS" + along
               : ": THE STRUCTURE, OR A PART OF IT, IS" + along + " (A SUPPORT OR A CONNECTION IS MISSING)";
}

namespace {

// The properties a beam bends or twists against: Ixx, Iyy, Izz.
constexpr model::GroupProperty kSection[3] = {model::kIxx, model::kIyy, model::kIzz};

// The groups of beams named for want of stiffness: per group, which of
// kSection are 0 and the beams named.
struct Sectionless {
  bool zero[3] = {false, false, false};
  std::vector<int> beams;
};

// Which properties of kSection of group g are 0, of those the analysis
// type uses (Izz alone in a plane frame, none without rotations).
void zerosection(const RunState& rs, int g, bool zero[3]) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  for (int p = 0; p < 3; ++p)
    zero[p] = at.rotations() && (at.allrotations() || p == 2) && g >= 1 && g < rs.groupprop.rows &&
              !(rs.groupprop(g, kSection[p]) > 0.0);
}

// The words that name the groups (rows of `groups` by group number) and
// say what to do; empty when none has a beam.
std::string sectionlesswords(const std::vector<Sectionless>& groups) {
  std::string text;
  int count = 0;
  for (std::size_t g = 1; g < groups.size(); ++g) {
    const Sectionless& s = groups[g];
    if (s.beams.empty()) continue;
    std::string what;
    const bool inertia = s.zero[1] || s.zero[2];
    if (s.zero[1] && s.zero[2]) what = "MOMENTS OF INERTIA IYY AND IZZ";
    else if (inertia) what = std::string("A MOMENT OF INERTIA ") + (s.zero[1] ? "IYY" : "IZZ");
    if (s.zero[0]) what += std::string(inertia ? " AND " : "") + "A TORSION CONSTANT IXX";
    const std::size_t n = s.beams.size();
    const std::string beams = n <= 4 ? std::string(n == 1 ? "ELEMENT " : "ELEMENTS ") + andlist(s.beams)
                                     : std::to_string(n) + " BEAMS, THE FIRST ELEMENT " + std::to_string(s.beams.front());
    text += std::string(count++ == 0 ? "" : "; ") + "GROUP " + std::to_string(g) + " (" + beams + ") HAS " + what +
            " OF 0";
  }
  if (text.empty()) return {};
  return text + (count == 1 ? "; GIVE THE GROUP" : "; GIVE EACH GROUP") + " THE VALUES OF ITS SECTION";
}

// Calls f(element, group, a, b) for every beam of the model whose nodes
// and group lie in it, a and b its nodes.
template <class F>
void eachbeam(const RunState& rs, F f) {
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    if (!elementtype(rs.elements(el, 0)).beam()) continue;
    const int a = rs.elements(el, 1), b = rs.elements(el, 2);
    const int g = el < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(el)] : 0;
    if (a >= 1 && a <= nnodes && b >= 1 && b <= nnodes && a != b && g >= 1 && g < rs.groupprop.rows) f(el, g, a, b);
  }
}

}  // namespace

std::string sectionlesstext(const RunState& rs, const Mechanism& m) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof, t = at.translations;
  if (m.spanned <= 0 || !at.rotations()) return {};
  const std::size_t ld = m.span.size() / static_cast<std::size_t>(m.spanned);
  if (static_cast<long long>(std::min(rs.nnodes, rs.xyz.rows - 1)) * ndof >= static_cast<long long>(ld)) return {};
  std::vector<Sectionless> groups(static_cast<std::size_t>(std::max(rs.groupprop.rows, 0)));
  eachbeam(rs, [&](int el, int g, int a, int b) {
    bool zero[3];
    zerosection(rs, g, zero);
    if (!zero[0] && !zero[1] && !zero[2]) return;
    model::Axis d{0.0, 0.0, 0.0};
    for (int c = 0; c < t; ++c) d[static_cast<std::size_t>(c)] = rs.xyz(b, c + 1) - rs.xyz(a, c + 1);
    const double length = std::hypot(d[0], d[1], d[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return;
    for (double& c : d) c /= length;
    // The section axes: rotations about y bend against Iyy, about z
    // against Izz (a plane frame's RZ, against Izz).
    model::Axis y{0.0, 0.0, 0.0}, z{0.0, 0.0, 1.0};
    if (at.allrotations()) {
      model::linesectionaxes(d, y, z);
      model::turnsection(std::numbers::pi * rs.groupprop(g, model::kSectionRotation) / 180.0, y, z);
    }
    auto along = [](const model::Axis& v, const model::Axis& w) { return v[0] * w[0] + v[1] * w[1] + v[2] * w[2]; };
    bool needs[3] = {false, false, false};
    for (int c = 0; c < m.spanned; ++c) {
      const double* x = m.span.data() + static_cast<std::size_t>(c) * ld;
      model::Axis u[2] = {}, turn[2] = {};
      double scale = 0.0;
      for (int e = 0; e < 2; ++e) {
        const int base = ((e == 0 ? a : b) - 1) * ndof;
        for (int q = 0; q < t; ++q) u[e][static_cast<std::size_t>(q)] = x[base + q + 1];
        if (at.allrotations())
          for (int q = 0; q < 3; ++q) turn[e][static_cast<std::size_t>(q)] = x[base + at.nodefreedom(model::RX + q)];
        else
          turn[e][2] = x[base + at.nodefreedom(model::RZ)];
        scale = std::max({scale, std::hypot(u[e][0], u[e][1], u[e][2]) / length,
                          std::hypot(turn[e][0], turn[e][1], turn[e][2])});
      }
      if (!(scale > 0.0)) continue;
      // The turn of the chord, and what the ends turn against it and
      // against each other.
      const model::Axis du{u[1][0] - u[0][0], u[1][1] - u[0][1], u[1][2] - u[0][2]};
      const model::Axis chord{(d[1] * du[2] - d[2] * du[1]) / length, (d[2] * du[0] - d[0] * du[2]) / length,
                              (d[0] * du[1] - d[1] * du[0]) / length};
      const model::Axis twist{turn[1][0] - turn[0][0], turn[1][1] - turn[0][1], turn[1][2] - turn[0][2]};
      const double limit = kSectionless * scale;
      if (at.allrotations() && std::fabs(along(twist, d)) > limit) needs[0] = true;
      for (int e = 0; e < 2; ++e) {
        const model::Axis bend{turn[e][0] - chord[0], turn[e][1] - chord[1], turn[e][2] - chord[2]};
        if (at.allrotations() && std::fabs(along(bend, y)) > limit) needs[1] = true;
        if (std::fabs(along(bend, z)) > limit) needs[2] = true;
      }
    }
    // Named with every property of 0 of its section, where it needs one.
    if ((needs[0] && zero[0]) || (needs[1] && zero[1]) || (needs[2] && zero[2])) {
      Sectionless& s = groups[static_cast<std::size_t>(g)];
      std::copy(zero, zero + 3, s.zero);
      s.beams.push_back(el);
    }
  });
  const std::string words = sectionlesswords(groups);
  return words.empty() ? words
                       : ": THE MOTION THAT NOTHING HOLDS BENDS OR TWISTS BEAMS WHOSE GROUP GIVES THEM NO STIFFNESS "
                         "AGAINST IT: " + words;
}

std::string sectionlessnodetext(const RunState& rs, int eq) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  if (!at.rotations() || eq < 1) return {};
  const int node = (eq - 1) / at.ndof + 1;
  const bool rotation = (eq - 1) % at.ndof >= at.translations;
  std::vector<Sectionless> groups(static_cast<std::size_t>(std::max(rs.groupprop.rows, 0)));
  eachbeam(rs, [&](int el, int g, int a, int b) {
    if (a != node && b != node) return;
    bool zero[3];
    zerosection(rs, g, zero);
    // A translation across a beam is held by its bending alone.
    if (!zero[1] && !zero[2] && (rotation ? !zero[0] : true)) return;
    Sectionless& s = groups[static_cast<std::size_t>(g)];
    std::copy(zero, zero + 3, s.zero);
    s.beams.push_back(el);
  });
  const std::string words = sectionlesswords(groups);
  return words.empty() ? words : ": THE BEAMS THERE HAVE NO STIFFNESS FOR IT: " + words;
}

std::string roundedholdtext(const RunState& rs, const sparse::SparseMatrix& k, const Mechanism& m, bool modes) {
  if (m.spanned <= 0) return {};
  const std::size_t ld = m.span.size() / static_cast<std::size_t>(m.spanned);
  std::vector<double> forces(m.span.size(), 0.0);
  const SpringHold hold = springroundingforces(rs, m.span.data(), m.spanned, ld, forces.data());
  if (hold.group <= 0 || !hold.taken) return {};
  // Against what the structure holds the node with along that direction
  // elsewhere (its diagonal there): a rounding that would not move the
  // results there by kStateAbove is no hold the data lost (a spring meant
  // along one turned direction, 0 across it).
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int base = (hold.node - 1) * at.ndof, first = hold.rotation ? at.translations : 0;
  double own = 0.0;
  for (int a = 0; a < at.ndof; ++a)
    for (int b = 0; b < at.ndof; ++b) {
      const int fa = at.freedom[static_cast<std::size_t>(a)], fb = at.freedom[static_cast<std::size_t>(b)];
      if ((fa > 3) != hold.rotation || (fb > 3) != hold.rotation || a < first || b < first) continue;
      const long long pos = k.find(base + std::min(a, b) + 1, base + std::max(a, b) + 1);
      if (pos >= 0) own += hold.v[(fa - 1) % 3] * k.values[static_cast<std::size_t>(pos)] * hold.v[(fb - 1) % 3];
    }
  if (!(hold.rounding > kStateAbove * std::fabs(own))) return {};
  return notheldtext(modes, m.freedoms.size() > 1) + "; ONLY THE ROUNDING OF A SPRING'S VALUES COULD HOLD IT: " +
         springholdtext(hold);
}

bool pivotlosttocontrast(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                         const Mechanism& m) {
  return m.sought && m.motions == 0 && translationrange(rs, k, held).ratio(k) > 1.0 / kRigidEnergy;
}

bool motionlosttocontrast(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held) {
  // Springs to the ground set no scale: a support by a stiff spring does
  // not hide a missing one.
  std::vector<char> skip = groundspringfreedoms(rs, std::max(rs.ndof, 1), k.n);
  skip.resize(static_cast<std::size_t>(k.n) + 1, 0);
  for (int e = 1; e <= k.n; ++e)
    if (isheld(held, e)) skip[static_cast<std::size_t>(e)] = 1;
  return translationrange(rs, k, skip).ratio(k) > kMotionContrast;
}

StageError lostpivoterror(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                          bool modes, bool motion) {
  const std::string what = modes ? "MODES" : "RESULTS";
  const std::string why =
      motion ? "ITS STIFFNESS MATRIX HOLDS A MOTION BY NO MORE THAN THE ROUND-OFF OF ITS STIFFEST TERMS, AND AT SUCH A "
               "RATIO OF STIFFNESSES A PART THAT ONLY THE SOFT PARTS HOLD CANNOT BE TOLD FROM ONE THAT NOTHING HOLDS (A "
               "MISSING SUPPORT OR CONNECTION)"
             : "THE FACTOR OF ITS STIFFNESS MATRIX LOSES A PIVOT TO ROUND-OFF, AND NO MOTION WAS FOUND THAT NOTHING HOLDS";
  const std::string text = "THE MODEL IS TOO BADLY CONDITIONED FOR ITS " + what + " TO BE TRUSTED: " + why + "; " +
                           stiffnessratio(rs, k, held) + ". NO " + what + " WERE WRITTEN";
  return StageError(err::kDivisionByZero, kLineElimination, text, {text});
}

bool factorholding(const RunState& rs, sparse::SparseMatrix& k, const std::vector<char>& held,
                   const std::vector<double>& original, sparse::Factorization& f, const SolveOptions& opt,
                   bool modes, const LoadSet* loads, int compactndof) {
  std::optional<StageError> zeropivot;
  try {
    f.factor(opt);
  } catch (const StageError& e) {
    if (e.errnum != err::kDivisionByZero) throw;
    zeropivot = e;
  }
  // The test and the solutions after it read the rows through rows(): kept
  // by node (if the factorisation did not keep them so already), they
  // stand smaller beside the factor.
  if (!zeropivot && compactndof > 0) k.compactrows(compactndof);
  Unheld unheld;
  if (!zeropivot) unheld = unheldmotion(rs, k, held, original, f, opt, loads);
  if (!zeropivot && !unheld) return unheld.loadssolved;
  if (compactndof > 0) k.expandrows();
  // A refusal says why in words alone, as the check's refusals do.
  // Beams that bend without the stiffness to do so are named in place of
  // a missing support.
  const auto told = [&](const StageError& e, const std::string& why, std::size_t named) {
    const std::string text = std::string(e.what()) + (why.empty() ? notheldtext(modes, named > 1) : why);
    return StageError(e.errnum, e.line, text, {text});
  };
  f.release();
  const Mechanism m = findmechanism(rs, k, held, original, opt, rs.solver, unheld.motion);
  if (m.motions > 0) {
    // Beyond the contrast that round-off can resolve, a part held only by
    // the soft parts keeps no more energy than a mechanism.
    if (motionlosttocontrast(rs, k, held)) throw lostpivoterror(rs, k, held, modes, true);
    const std::string sectionless = sectionlesstext(rs, m);
    throw told(mechanismerror(opt, m.freedoms), sectionless.empty() ? roundedholdtext(rs, k, m, modes) : sectionless,
               m.freedoms.size());
  }
  if (zeropivot) {
    if (pivotlosttocontrast(rs, k, held, m)) throw lostpivoterror(rs, k, held, modes);
    // The motion of a zero pivot is named as a mechanism's, where the
    // block found one of so little energy, not where the solver's order of
    // elimination met it.
    throw told(m.weakest > 0 ? mechanismerror(opt, m.freedoms) : *zeropivot,
               m.weakest > 0 ? sectionlesstext(rs, m) : std::string(), m.freedoms.size());
  }
  f.factor(opt);
  return false;
}

int negativemotion(sparse::SparseMatrix& k, const std::vector<char>& held, const SolveOptions& opt,
                   sparse::Method method, int negatives, std::vector<double>* motion) {
  if (motion) motion->clear();
  const int n = k.n;
  const std::size_t ld = static_cast<std::size_t>(n) + 1;
  std::vector<double> d;
  const int nfree = freediagonal(k, held, d);
  const int sought = std::min(negatives, kNegativeBlock - kMechanismBlock / 2);
  const int p = std::min(nfree, std::max(kMechanismBlock, sought + kMechanismBlock / 2));
  if (p <= 0 || sought <= 0) return 0;
  SolveOptions quiet = opt;
  quiet.showProgress = false;
  sparse::Factorization g;
  try {
    // The least shift of the diagonal, a power of 10^(1/4) of it (up to
    // kNegativeShifts), that makes k positive definite, by bisection of its
    // exponent on the negative pivots of k + shift D: its eigenvalues below
    // 0 become its lowest, at least twice as far below the others.
    const Raised raised(k, d, 0.0);
    g.analyse(k, held, method, static_cast<double>(p) * kNegativeSteps);
    auto positive = [&](int quarter) {
      raised.raise(std::pow(10.0, 0.25 * quarter));
      try {
        return g.negativepivots(quiet) == 0;
      } catch (const StageError&) {
        return false;  // a pivot of round-off: at an eigenvalue
      }
    };
    int lo = 4 * kNegativeShifts[0], hi = 4 * kNegativeShifts[1];
    if (!positive(hi)) return 0;
    if (positive(lo)) hi = lo;
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      (positive(mid) ? hi : lo) = mid;
    }
    raised.raise(std::pow(10.0, 0.25 * hi));
    g.factor(quiet);
  } catch (const StageError&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;  // no room beside the factor in hand: nothing named
  }
  // Inverse iteration with the shifted factor, the Rayleigh-Ritz step with
  // k itself: the motions of negative stiffness, lowest first.
  const LowestMotions lowest = lowestmotions(k, held, d, p, kNegativeSteps, quietsolve(g, opt), {},
                                             [&](const std::vector<double>& mu, int r) {
                                               int found = 0;
                                               for (int c = 0; c < r && mu[c] < 0.0; ++c) ++found;
                                               return found >= sought;
                                             });
  // The share of each free freedom in the motions of negative stiffness
  // found, D-orthonormal: the diagonal of their projector, whatever basis
  // of them the solver's round-off picks.
  std::vector<double> share(ld, 0.0);
  bool any = false;
  for (int c = 0; c < lowest.r && lowest.mu[c] < 0.0; ++c) {
    const double* x = lowest.x.data() + c * ld;
    if (!(energyratio(k, held, x) > kRigidEnergy)) continue;  // negative by round-off only
    if (motion && !any) motion->assign(x, x + ld);
    any = true;
    for (int e = 1; e <= n; ++e) share[e] += d[e] * x[e] * x[e];
  }
  if (!any) return 0;
  // The largest, and of shares alike to round-off (a model's symmetry) the
  // highest-numbered.
  int eq = 0;
  for (int e = n; e >= 1; --e)
    if (!isheld(held, e) && (eq == 0 || share[e] > (1.0 + kAlike) * share[eq])) eq = e;
  return eq;
}

std::string notpositivetext(const SolveOptions& opt, int negatives, int eq) {
  const int ndof = std::max(1, opt.ndof);
  const bool one = negatives == 1;
  std::string text = "THE STIFFNESS MATRIX IS NOT POSITIVE DEFINITE: ITS FACTOR HAS " + std::to_string(negatives) +
                     (one ? " NEGATIVE PIVOT" : " NEGATIVE PIVOTS");
  if (eq > 0)
    text += (one ? ", A MOTION OF NEGATIVE STIFFNESS THAT MOVES NODE " : ", MOTIONS OF NEGATIVE STIFFNESS THAT MOVE NODE ") +
            std::to_string((eq - 1) / ndof + 1) + ", " + freedomName(opt.anatype, (eq - 1) % ndof + 1) + " MOST";
  return text;
}

std::string undecidedpush(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<double>& x) {
  if (x.size() != static_cast<std::size_t>(k.n) + 1) return {};
  std::vector<double> kx(x.size(), 0.0), forces(x.size(), 0.0);
  product(k, x.data(), kx.data());
  const SpringHold hold = springroundingforces(rs, x.data(), 1, x.size(), forces.data());
  if (hold.group <= 0) return {};
  Doubled energy, work;
  for (int e = 1; e <= k.n; ++e) {
    energy.addproduct(x[e], kx[e]);
    work.addproduct(x[e], forces[e]);
  }
  if (!(energy.hi + energy.lo < 0.0) || !(work.hi + work.lo >= -(energy.hi + energy.lo))) return {};
  return "A STIFFNESS OF THE ROUNDING OF THE SPRINGS' VALUES WOULD HOLD ITS MOTION OF NEGATIVE STIFFNESS, SO "
         "WHETHER THE STRUCTURE STANDS RESTS ON DIGITS THE MODEL DOES NOT GIVE: " + springholdtext(hold);
}

std::string unstablestructure(RunState& rs, sparse::SparseMatrix& k, const std::vector<char>& held,
                              const SolveOptions& opt, int negatives) {
  if (negatives <= 0) return {};
  std::vector<double> lowest;
  const int eq = negativemotion(k, held, opt, rs.solver, negatives, &lowest);
  const std::string cause = negativespringtext(rs);
  const std::string notpositive = notpositivetext(opt, negatives, eq);
  if (const std::string undecided = undecidedpush(rs, k, lowest); !undecided.empty()) {
    const std::string text = "THE DATA CANNOT DECIDE THE RESULTS: " + notpositive + "; " + undecided +
                             ". NO RESULTS WERE WRITTEN";
    throw StageError(err::kInvalidValue, kLineElimination, text, {text});
  }
  if (eq > 0 && !cause.empty()) {
    const std::string text = notpositive +
                             ": THE STRUCTURE IS UNSTABLE, AND NO DISPLACEMENTS HOLD IT IN EQUILIBRIUM UNDER ITS "
                             "LOADS; " + cause + ". NO RESULTS WERE WRITTEN";
    throw StageError(err::kInvalidValue, kLineElimination, text, {text});
  }
  return "WARNING: " + notpositive + ", SO THE DISPLACEMENTS MAY BE FAR FROM THOSE OF THE STRUCTURE MEANT" +
         (cause.empty() ? "" : "; " + cause);
}

}  // namespace solver::statics
