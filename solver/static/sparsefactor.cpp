// The library's supernodal Cholesky factorisation of the free freedoms'
// matrix, the factor that every solution uses: the analysis and its
// ordering, the factorisation (the ordered copy given back to the system
// as it passes it), and the pivots that tell a mechanism or a matrix that
// is not positive definite.
#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <amd.h>

#include "solver/core/bigalloc.h"
#include "solver/static/sparseparts.h"
#include "solver/static/threads.h"

namespace solver::sparse {

namespace {

#if defined(__linux__) && defined(__ELF__)
// The columns of the ordered copy that the supernodal factorisation has
// passed: while it runs, the pages of those columns' values and row
// indices go back to the system, so that the copy shrinks as the factor
// grows instead of standing whole beside it. The factorisation reports
// each supernode it reaches through the LAPACK routine that factors the
// supernode's diagonal block (below), whose block lies in the factor at
// px[s]; the supernodes before s, and A's columns before super[s], are
// never read again (a supernode that is not positive is factored again
// from its own columns, which are kept).
struct CopyRelease {
  const cholmod_factor* factor = nullptr;  // its values come with the factorisation
  const int* px = nullptr;     // nsuper + 1
  const int* super = nullptr;  // nsuper + 1
  int nsuper = 0;
  const int* colptr = nullptr;
  char* values = nullptr;
  char* rows = nullptr;
  std::size_t valuesgone = 0, rowsgone = 0;  // bytes given back from each start

  // The whole huge pages of [base, base + upto) beyond those given back.
  static void giveback(char* base, std::size_t upto, std::size_t& gone) {
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t end = (b + upto) / bigalloc::kHugePage * bigalloc::kHugePage;
    const std::uintptr_t from = std::max<std::uintptr_t>(
        (b + bigalloc::kHugePage - 1) / bigalloc::kHugePage * bigalloc::kHugePage, b + gone);
    if (end <= from) return;
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    gone = end - b;
  }
  void reached(const double* block) {
    const double* lx = static_cast<const double*>(factor->x);
    if (!lx || block < lx || block >= lx + factor->xsize) return;
    const int offset = static_cast<int>(block - lx);
    const int* at = std::upper_bound(px, px + nsuper + 1, offset) - 1;
    const int s = static_cast<int>(at - px);
    if (s <= 0 || s > nsuper || *at != offset) return;
    const std::size_t entries = static_cast<std::size_t>(colptr[super[s]]);
    giveback(values, entries * sizeof(double), valuesgone);
    giveback(rows, entries * sizeof(int), rowsgone);
  }
};

// Set on the thread that factors, for the length of its factorisation.
thread_local CopyRelease* releasing = nullptr;
#endif

}  // namespace

cholmod_sparse Factorization::Impl::view(const SparseMatrix& m, int stype) {
  cholmod_sparse v{};
  v.nrow = v.ncol = static_cast<std::size_t>(m.n);
  v.nzmax = m.nnz();
  v.p = const_cast<int*>(m.colptr.data());
  v.i = const_cast<int*>(m.rowind.data());
  v.x = m.values.empty() ? nullptr : const_cast<double*>(m.values.data());
  v.stype = stype;
  v.itype = CHOLMOD_INT;
  v.xtype = m.values.empty() ? CHOLMOD_PATTERN : CHOLMOD_REAL;
  v.dtype = CHOLMOD_DOUBLE;
  v.sorted = true;
  v.packed = true;
  return v;
}

bool Factorization::Impl::amdorder(const Groups& groups, int* order) {
  SparseMatrix full = grouppattern(groups);
  if (full.n != rn) return false;
  const int n = full.n;
  const int cnz = full.colptr[static_cast<std::size_t>(n)];
  std::vector<int> len(static_cast<std::size_t>(n)), work(6 * static_cast<std::size_t>(n));
  for (int e = 0; e < n; ++e) len[static_cast<std::size_t>(e)] = full.colptr[e + 1] - full.colptr[e];
  int* w = work.data();
  double control[AMD_CONTROL] = {}, info[AMD_INFO] = {};
  control[AMD_DENSE] = c.method[1].prune_dense;
  control[AMD_AGGRESSIVE] = c.method[1].aggressive;
  amd_2(n, full.colptr.data(), full.rowind.data(), len.data(), static_cast<int>(full.rowind.size()), cnz, w, w + n,
        order, w + 2 * n, w + 3 * n, w + 4 * n, w + 5 * n, control, info);
  if (info[AMD_STATUS] < AMD_OK) return false;
  c.fl = info[AMD_NDIV] + 2.0 * info[AMD_NMULTSUBS_LDL] + n;
  c.lnz = n + info[AMD_LNZ];
  c.anz = cnz / 2 + n;
  return true;
}

bool Factorization::Impl::analyseorder(const Groups& groups, const int* order, std::vector<int>& parent) {
  const int ng = groups.count();
  const int* of = groups.of.data();
  const std::vector<int>& adjp = groups.adjp;
  const std::vector<int>& adj = groups.adj;
  // The blocks: runs of the ordering within one group, in the order of
  // elimination, and each group's blocks.
  std::vector<int> blockstart{0}, blockgroup;
  for (int k = 0; k < rn; ++k) {
    const int h = of[order[k]];
    if (k > 0 && h == blockgroup.back()) continue;
    if (k > 0) blockstart.push_back(k);
    blockgroup.push_back(h);
  }
  blockstart.push_back(rn);
  const int nb = static_cast<int>(blockgroup.size());
  std::vector<int> gbp(static_cast<std::size_t>(ng) + 1, 0), gb(static_cast<std::size_t>(nb));
  for (int b = 0; b < nb; ++b) ++gbp[static_cast<std::size_t>(blockgroup[static_cast<std::size_t>(b)]) + 1];
  for (int h = 0; h < ng; ++h) gbp[static_cast<std::size_t>(h) + 1] += gbp[static_cast<std::size_t>(h)];
  {
    std::vector<int> next(gbp.begin(), gbp.end() - 1);
    for (int b = 0; b < nb; ++b) gb[static_cast<std::size_t>(next[static_cast<std::size_t>(blockgroup[static_cast<std::size_t>(b)])]++)] = b;
  }
  // f(p) for each block p coupled with block b: the blocks of its own
  // group and of the groups coupled with it.
  auto eachcoupled = [&](int b, auto&& f) {
    const int h = blockgroup[static_cast<std::size_t>(b)];
    for (int q = gbp[static_cast<std::size_t>(h)]; q < gbp[static_cast<std::size_t>(h) + 1]; ++q)
      if (gb[static_cast<std::size_t>(q)] != b) f(gb[static_cast<std::size_t>(q)]);
    for (int e = adjp[static_cast<std::size_t>(h)]; e < adjp[static_cast<std::size_t>(h) + 1]; ++e) {
      const int other = adj[static_cast<std::size_t>(e)];
      for (int q = gbp[static_cast<std::size_t>(other)]; q < gbp[static_cast<std::size_t>(other) + 1]; ++q)
        f(gb[static_cast<std::size_t>(q)]);
    }
  };
  // The elimination tree of the blocks, by the ancestors of each block
  // found so far, the paths cut short as they are walked.
  std::vector<int> up(static_cast<std::size_t>(nb), -1);
  {
    std::vector<int> ancestor(static_cast<std::size_t>(nb), -1);
    for (int k = 0; k < nb; ++k)
      eachcoupled(k, [&](int p) {
        while (p < k) {
          const int above = ancestor[static_cast<std::size_t>(p)];
          ancestor[static_cast<std::size_t>(p)] = k;
          if (above < 0) {
            up[static_cast<std::size_t>(p)] = k;
            return;
          }
          p = above;
        }
      });
  }
  // The freedoms below each block's own in its columns of the factor: the
  // freedoms of block k reach the columns of the blocks on the paths of
  // the tree from those coupled with it up to k.
  std::vector<int> below(static_cast<std::size_t>(nb), 0);
  {
    std::vector<int> mark(static_cast<std::size_t>(nb), -1);
    for (int k = 0; k < nb; ++k) {
      const int size = blockstart[static_cast<std::size_t>(k) + 1] - blockstart[static_cast<std::size_t>(k)];
      mark[static_cast<std::size_t>(k)] = k;
      eachcoupled(k, [&](int p) {
        if (p > k) return;
        for (; mark[static_cast<std::size_t>(p)] != k; p = up[static_cast<std::size_t>(p)]) {
          below[static_cast<std::size_t>(p)] += size;
          mark[static_cast<std::size_t>(p)] = k;
        }
      });
    }
  }
  // The tree and the column counts of the freedoms in `order`: a block's
  // freedoms in a chain, its last one's parent the first of the block's.
  std::vector<int> tree(static_cast<std::size_t>(rn)), count(static_cast<std::size_t>(rn));
  for (int b = 0; b < nb; ++b) {
    const int from = blockstart[static_cast<std::size_t>(b)], to = blockstart[static_cast<std::size_t>(b) + 1];
    const int above = up[static_cast<std::size_t>(b)];
    for (int k = from; k < to; ++k) {
      count[static_cast<std::size_t>(k)] = to - k + below[static_cast<std::size_t>(b)];
      tree[static_cast<std::size_t>(k)] = k + 1 < to ? k + 1 : above < 0 ? -1 : blockstart[static_cast<std::size_t>(above)];
    }
  }
  // Postordered, the subtrees of the larger counts last, as the library
  // postorders the tree of its own analysis: the same order and factor.
  L = cholmod_allocate_factor(static_cast<std::size_t>(rn), &c);
  if (!L) return false;
  int* perm = static_cast<int*>(L->Perm);
  int* colcount = static_cast<int*>(L->ColCount);
  std::vector<int> post(static_cast<std::size_t>(rn));
  if (cholmod_postorder(tree.data(), static_cast<std::size_t>(rn), count.data(), post.data(), &c) != rn)
    for (int k = 0; k < rn; ++k) post[static_cast<std::size_t>(k)] = k;
  std::vector<int> place(static_cast<std::size_t>(rn));
  for (int k = 0; k < rn; ++k) place[static_cast<std::size_t>(post[static_cast<std::size_t>(k)])] = k;
  parent.resize(static_cast<std::size_t>(rn));
  double fl = 0.0, lnz = 0.0;
  for (int k = 0; k < rn; ++k) {
    const int was = post[static_cast<std::size_t>(k)];
    perm[k] = order[was];
    colcount[k] = count[static_cast<std::size_t>(was)];
    const int above = tree[static_cast<std::size_t>(was)];
    parent[static_cast<std::size_t>(k)] = above < 0 ? -1 : place[static_cast<std::size_t>(above)];
    const double cc = colcount[k];
    lnz += cc;
    fl += cc * cc;
  }
  L->ordering = CHOLMOD_AMD;
  c.fl = fl;
  c.lnz = lnz;
  return true;
}

void Factorization::Impl::analyse(const SparseMatrix& a) {
  freefactor();
  s = SparseMatrix();
  sholds = false;
  // The ordering as the library's default chooses it: AMD, and METIS as
  // well when AMD leaves much fill, the one of fewer entries in the factor
  // kept (on shell and beam models AMD's ordering is found in a third of
  // METIS's time and factors about as fast). AMD reads the pattern the
  // groups of freedoms that share their couplings (a node's) give, and
  // the column counts and the elimination tree of each ordering are found
  // on those groups, a graph some dozens of times smaller, rather than by
  // the library's passes over the freedoms' pattern: the same orderings,
  // counts and tree as the library's own analysis.
  std::vector<int> parent;
  {
    const Groups groups = freegroups(a);
    std::vector<int> order(static_cast<std::size_t>(rn));
    const bool amd = groups.exact && amdorder(groups, order.data());
    const double amdlnz = c.lnz;
    SparseMatrix pattern;
    cholmod_sparse v{};
    auto library = [&]() {
      if (pattern.n != rn) {
        pattern = natural(a, false);
        v = view(pattern, 1);
      }
      c.supernodal = CHOLMOD_SIMPLICIAL;
      c.postorder = true;
      c.nmethods = 0;
      cholmod_factor* f = cholmod_analyze(&v, &c);
      c.supernodal = CHOLMOD_SUPERNODAL;
      const int m = c.selected >= 0 && c.selected < CHOLMOD_MAXMETHODS ? c.selected : 0;
      return std::make_pair(f, c.method[m].ordering == CHOLMOD_METIS || c.method[m].ordering == CHOLMOD_NESDIS);
    };
    if (amd && !(c.fl < 500.0 * c.lnz || c.lnz < 5.0 * c.anz)) {
      // METIS's ordering, analysed on the groups as AMD's is, kept where
      // its factor has fewer entries.
      if (pattern.n != rn) {
        pattern = natural(a, false);
        v = view(pattern, 1);
      }
      std::vector<int> metisorder(static_cast<std::size_t>(rn));
      c.current = 2;  // METIS's parameters, as the default tries it
      if (cholmod_metis(&v, nullptr, 0, false, metisorder.data(), &c) &&
          analyseorder(groups, metisorder.data(), parent)) {
        if (c.lnz < amdlnz) {
          L->ordering = CHOLMOD_METIS;
          ordering = "METIS";
        } else {
          cholmod_free_factor(&L, &c);
          parent.clear();
        }
      }
      c.status = CHOLMOD_OK;
    }
    if (!L && amd && analyseorder(groups, order.data(), parent)) ordering = "AMD";
    if (!L) {
      // The library's analysis of its own.
      parent.clear();
      auto [own, metis] = library();
      L = own;
      ordering = metis ? "METIS" : "AMD";
    }
    check("THE ANALYSIS");
  }
  // The supernodes, from the ordered matrix's upper triangle: the copy
  // built for the factorisation passes through it, which spares the
  // library two transposes of the ordered pattern of its own.
  {
    SparseMatrix upper;
    s = permutedlower(a, static_cast<const int*>(L->Perm), iperm, &upper);
    cholmod_sparse u = view(upper, 1);
    u.sorted = false;
    cholmod_sparse lower = view(s, -1);
    lower.xtype = CHOLMOD_PATTERN;
    lower.x = nullptr;
    bool tree = !parent.empty();
    if (!tree) {
      parent.resize(static_cast<std::size_t>(rn));
      tree = cholmod_etree(&u, parent.data(), &c);
    }
    if (tree) cholmod_super_symbolic2(CHOLMOD_ANALYZE_FOR_CHOLESKY, &u, &lower, parent.data(), L, &c);
    check("THE ANALYSIS");
  }
  // The analysis's workspace is larger than the factorisation's, which
  // takes its own: it would stand beside the factor.
  cholmod_free_work(&c);
  sfrom = contenthashof(a.values);
  sholds = true;
  est.sparsework = 0.5 * c.fl;
  est.sparsebytes = 8.0 * static_cast<double>(L->xsize);
  analysed = true;
}

double Factorization::Impl::pivot(int k) const {
  const double* x = static_cast<const double*>(L->x);
  if (L->is_super) {
    const int* super = static_cast<const int*>(L->super);
    const int* pi = static_cast<const int*>(L->pi);
    const int* px = static_cast<const int*>(L->px);
    // Supernode of column k: the last s with super[s] <= k.
    const int s = static_cast<int>(std::upper_bound(super, super + L->nsuper + 1, k) - super) - 1;
    const int nsrow = pi[s + 1] - pi[s];
    const int jj = k - super[s];
    const double d = x[px[s] + jj + static_cast<std::size_t>(jj) * nsrow];
    return d * d;
  }
  const int* p = static_cast<const int*>(L->p);
  const double d = x[p[k]];
  return L->is_ll ? d * d : d;
}

int Factorization::Impl::singularcolumn(int& doubtful) const {
  const double eps = std::numeric_limits<double>::epsilon();
  const double hard = statics::kMechanismEpsilons * eps;
  const double soft = doubtfulroundoff(rn);
  const int* perm = static_cast<const int*>(L->Perm);
  const std::size_t lim = std::min<std::size_t>(L->minor, static_cast<std::size_t>(rn));
  doubtful = -1;
  for (std::size_t k = 0; k < lim; ++k) {
    const double d = pivot(static_cast<int>(k));
    const double diag = std::fabs(freediag(perm[k]));
    if (d == 0.0 || !std::isfinite(d) || std::fabs(d) <= diag * hard) return static_cast<int>(k);
    if (doubtful < 0 && std::fabs(d) <= diag * soft) doubtful = static_cast<int>(k);
  }
  return lim < static_cast<std::size_t>(rn) ? static_cast<int>(lim) : -1;
}

int Factorization::Impl::mechanismequation(int k) {
  int eq = freeeq[static_cast<const int*>(L->Perm)[k]];
  cholmod_dense* b = cholmod_zeros(static_cast<std::size_t>(rn), 1, CHOLMOD_REAL, &c);
  if (!b) return eq;
  static_cast<double*>(b->x)[k] = 1.0;
  cholmod_dense* z = cholmod_solve(CHOLMOD_Lt, L, b, &c);
  cholmod_dense* zp = z ? cholmod_solve(CHOLMOD_Pt, L, z, &c) : nullptr;
  if (zp) {
    const double* v = static_cast<const double*>(zp->x);
    double big = 0.0;
    for (int e = 0; e < rn; ++e)
      if (std::isfinite(v[e])) big = std::max(big, std::fabs(v[e]));
    for (int e = rn - 1; e >= 0 && big > 0.0; --e)
      if (!std::isfinite(v[e]) || std::fabs(v[e]) > 1e-6 * big) {
        eq = freeeq[e];
        break;
      }
  }
  cholmod_free_dense(&b, &c);
  if (z) cholmod_free_dense(&z, &c);
  if (zp) cholmod_free_dense(&zp, &c);
  return eq;
}

void Factorization::Impl::factorsparse(const statics::SolveOptions& opt) {
  if (rn == 0) return;  // every freedom held
  if (!samepattern()) analyse(*whole);
  // The BLAS on one thread: its threaded routines share the dense blocks
  // out by the thread count and round differently for each count, and
  // the displacements must not depend on how busy the machine is. A
  // factor is small beside the band's, so one core does it quickly.
  threads::limitlibrarythreads(1);
  // The large blocks freed since the run started are taken by the factor
  // (bigalloc.h). The heap keeps its free pages for the blocks that come
  // after: given back, they would come again fresh, and the heap's huge
  // pages would be split into small ones.
  // s is ordered already: the supernodal factorisation reads it as it
  // stands, without a permuted copy of its own.
  {
    cholmod_sparse v = view(s, -1);
    double zero[2] = {0.0, 0.0};
    std::vector<double> heldvalues;
    std::vector<std::uint64_t> moved;
    std::uint64_t rowhash = 0;
    const bool borrowed = borrow(heldvalues, moved, rowhash);
    // Kept in their file, the values are not looked up in s again: its
    // ordering's inverse goes now rather than stand beside the factor.
    if (borrowed && readback) iperm = {};
    // Nor is the copy needed after the factorisation: the columns it has
    // passed go back as it runs.
#if defined(__linux__) && defined(__ELF__)
    CopyRelease release;
    if (borrowed && readback && L->is_super) {
      release.factor = L;
      release.px = static_cast<const int*>(L->px);
      release.super = static_cast<const int*>(L->super);
      release.nsuper = static_cast<int>(L->nsuper);
      release.colptr = s.colptr.data();
      release.values = reinterpret_cast<char*>(s.values.data());
      release.rows = reinterpret_cast<char*>(s.rowind.data());
      releasing = &release;
    }
    struct Stop {
      ~Stop() { releasing = nullptr; }
    } stop;
#endif
    cholmod_super_numeric(&v, nullptr, zero, L, &c);
    // Its dense work space, freed, would stand beside the factor.
    bigalloc::trim();
    if (borrowed && readback)
      rowsback(rowhash);
    else if (borrowed)
      giveback(heldvalues, moved);
  }
  s.values = BigVector<double>();
  if (c.status == CHOLMOD_OUT_OF_MEMORY) throw std::bad_alloc();
  if (c.status == CHOLMOD_NOT_POSDEF) {
    // A pivot that is not positive: a mechanism, or a matrix that is not
    // positive definite (a negative spring). The simplicial LDL'
    // factorisation takes negative pivots as the band solver does; its
    // pivots then tell which it is.
    freefactor();
    s = SparseMatrix();
    sholds = false;
    valuesback();
    const SparseMatrix m = natural(*whole, true);
    cholmod_sparse v = view(m, 1);
    c.supernodal = CHOLMOD_SIMPLICIAL;
    c.final_ll = false;
    L = cholmod_analyze(&v, &c);
    if (L) cholmod_factorize(&v, L, &c);
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.final_ll = true;
    check("THE FACTORISATION");
  }
  if (c.status < CHOLMOD_OK) check("THE FACTORISATION");
  // The analysis's workspace is not needed by the solutions: it would
  // stand beside the factor while the solution is checked. Nor are the
  // blocks the factorisation freed (its dense work space, the ordered
  // copy's rows): they go back rather than wait beside the factor.
  cholmod_free_work(&c);
  bigalloc::trim();
  int doubt = -1;
  const int bad = singularcolumn(doubt);
  if (bad >= 0) mechanism(opt, mechanismequation(doubt >= 0 ? doubt : bad));
  if (!L->is_ll) countnegatives();
}

void Factorization::Impl::countnegatives() {
  const double soft = doubtfulroundoff(rn);
  const int* perm = static_cast<const int*>(L->Perm);
  for (int k = 0; k < rn; ++k)
    if (negativepivot(pivot(k), freediag(perm[k]), soft)) ++negatives;
}

}  // namespace solver::sparse

#if defined(__linux__) && defined(__ELF__)
// The LAPACK Cholesky factorisation of a dense block, as the sparse
// library calls it for each supernode: the library's own, after telling
// the release of the ordered copy where the factorisation stands. The
// hidden length of `uplo` is handed on as it came.
extern "C" void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t len) {
  using Lapack = void (*)(const char*, const int*, double*, const int*, int*, std::size_t);
  static const auto lapack = reinterpret_cast<Lapack>(dlsym(RTLD_NEXT, "dpotrf_"));
  if (solver::sparse::CopyRelease* r = solver::sparse::releasing) r->reached(a);
  if (!lapack) std::abort();
  lapack(uplo, n, a, lda, info, len);
}
#endif
