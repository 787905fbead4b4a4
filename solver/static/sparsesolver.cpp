#include "solver/static/sparsesolver.h"

#include <cholmod.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io/digest.h"
#include "solver/core/shared.h"
#include "solver/core/bigalloc.h"
#include "solver/static/threads.h"

namespace solver::sparse {

namespace {

// Below this many multiply-adds the band solver is taken without asking
// the symbolic analysis: a few milliseconds of work.
constexpr double kSmallWork = 4e6;
// Time of the sparse factorisation against the band solver's for the same
// count of multiply-adds: the band kernel streams long rows, the supernodal
// one works on many small dense blocks.
constexpr double kSparseWorkFactor = 1.5;
// Multiply-adds of a solution per stored value of the factor, against those
// of the factorisation.
constexpr double kSolveWeight = 2.0;
// A band beyond this share of the machine's memory is never chosen while
// the sparse factor is smaller.
constexpr double kBandMemoryShare = 0.5;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string nodeAndFreedom(const statics::SolveOptions& o, int eq) {
  const int ndof = std::max(1, o.ndof);
  return "NODE " + std::to_string((eq - 1) / ndof + 1) + ", " + statics::freedomName(o.anatype, (eq - 1) % ndof + 1);
}

[[noreturn]] void mechanism(const statics::SolveOptions& o, int eq) {
  throw StageError(err::kDivisionByZero, statics::kLineElimination, "MECHANISM AT " + nodeAndFreedom(o, eq));
}

double physicalmemory() {
  const double pages = static_cast<double>(sysconf(_SC_PHYS_PAGES));
  const double size = static_cast<double>(sysconf(_SC_PAGE_SIZE));
  return pages > 0 && size > 0 ? pages * size : std::numeric_limits<double>::infinity();
}

// Multiply-adds of the band solver's elimination of `a` in its own
// numbering, and the bytes of its band: each row reaches its last coupling,
// lengthened by the fill of the rows before it that reach past it. `size`
// is the number of stored values (used row lengths).
void bandcost(const SparseMatrix& a, double& work, double& bytes, double& size) {
  std::vector<int> end(static_cast<std::size_t>(a.n), 0);
  for (int j = 0; j < a.n; ++j)
    for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p) end[a.rowind[p]] = std::max(end[a.rowind[p]], j);
  work = size = 0.0;
  int reach = -1, widest = 1;
  for (int i = 0; i < a.n; ++i) {
    int e = end[i];
    if (reach >= i) e = std::max(e, reach);
    reach = std::max(reach, e);
    const double len = e - i + 1;
    widest = std::max(widest, e - i + 1);
    work += 0.5 * len * len;
    size += len;
  }
  bytes = 8.0 * (a.n + 1.0) * (widest + 1.0);
}

// CHOLMOD's large blocks (the factor above all) as the large arrays of
// bigalloc.h.
void usebigblocks() {
  static const bool done = [] {
    SuiteSparse_config.malloc_func = bigalloc::allocate;
    SuiteSparse_config.calloc_func = bigalloc::allocatezero;
    SuiteSparse_config.realloc_func = bigalloc::reallocate;
    SuiteSparse_config.free_func = bigalloc::release;
    return true;
  }();
  (void)done;
}

// c (m x n, leading dimension ldc) -= a (m x k) b^T (b n x k), column-major:
// by the BLAS that CHOLMOD itself uses, or by plain loops where there is
// none to be found.
void subtractproduct(int m, int n, int k, const double* a, int lda, const double* b, int ldb, double* c,
                     int ldc) {
  if (m <= 0 || n <= 0 || k <= 0) return;
  using Dgemm = void (*)(const char*, const char*, const int*, const int*, const int*, const double*,
                         const double*, const int*, const double*, const int*, const double*, double*, const int*);
  static const auto dgemm = reinterpret_cast<Dgemm>(dlsym(RTLD_DEFAULT, "dgemm_"));
  if (dgemm) {
    const double minus = -1.0, one = 1.0;
    dgemm("N", "T", &m, &n, &k, &minus, a, &lda, b, &ldb, &one, c, &ldc);
    return;
  }
  for (int j = 0; j < n; ++j)
    for (int p = 0; p < k; ++p) {
      const double f = b[static_cast<std::size_t>(p) * ldb + j];
      if (f == 0.0) continue;
      const double* ap = a + static_cast<std::size_t>(p) * lda;
      double* cj = c + static_cast<std::size_t>(j) * ldc;
      for (int i = 0; i < m; ++i) cj[i] -= ap[i] * f;
    }
}

// A pivot within this many machine epsilons of its diagonal, n the
// equations, is doubtful: it may be 0 but for the round-off.
double doubtfulroundoff(int n) {
  return std::max<double>(n, statics::kMechanismEpsilons) * std::numeric_limits<double>::epsilon();
}

// A pivot below 0 beyond doubt: further from 0 than `soft` (doubtfulroundoff)
// of its diagonal.
bool negativepivot(double pivot, double diagonal, double soft) {
  return pivot < 0.0 && !(std::fabs(pivot) <= std::fabs(diagonal) * soft);
}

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

Method methodnamed(const char* value, std::string& fault) {
  fault.clear();
  if (!value || !*value) return Method::Automatic;
  const std::string s = lower(value);
  if (s == "band") return Method::Band;
  if (s == "sparse") return Method::Sparse;
  fault = "DERBIN_SOLVER is set to \"" + std::string(value) + "\", which names no equation solver of derbin: set it to " +
          kSolverNames + ", or unset it to let derbin choose. The run was refused.";
  return Method::Automatic;
}

struct Factorization::Impl {
  int n = 0;  // equations of the whole system
  bool useband = false;
  Estimate est;
  // Band method: the whole matrix in band storage, factored in place.
  BigVector<double> band;
  std::size_t stride = 0;
  // Sparse method: the free freedoms' matrix and its factor.
  const SparseMatrix* whole = nullptr;
  std::vector<int> freeeq;     // reduced index -> equation (1-based)
  // equation -> reduced index; -1 - h for the held equation heldeqs[h]
  std::vector<int> reduced;
  std::vector<int> heldeqs;    // the held equations, ascending
  std::vector<double> penalty; // the diagonals of the held equations, as heldeqs
  // Every coupling of a free with a held freedom, in the order of the whole
  // matrix: the free one's reduced index, the held one's index in heldeqs,
  // the position of the value in the whole matrix. Listed only for many
  // solutions; one solution finds them in a pass over the columns that
  // hold them.
  struct Coupling {
    int free, held, pos;
  };
  std::vector<Coupling> couplings;
  bool listed = false;         // couplings holds them
  // The columns of the whole matrix that hold a coupling of a free with a
  // held freedom: the pass of a solution over the matrix skips the others.
  std::vector<char> coupledcolumn;
  int rn = 0;                  // free freedoms
  // The free freedoms' matrix as the factorisation reads it, once the
  // analysis has ordered it: the lower triangle of P R P^T (R the matrix of
  // the free freedoms in their own order, P L's ordering), rows ascending
  // in each column. It is the only copy of the matrix beside the caller's:
  // its values are taken from the whole matrix again before each
  // factorisation, and given up after it (the factor holds them then).
  SparseMatrix s;
  std::vector<int> iperm;      // reduced index -> position in L's ordering
  // s holds the free freedoms' values of a whole matrix whose values hash
  // to sfrom (contenthashof): a factorisation of values that did not change
  // since then does not take them again.
  bool sholds = false;
  std::uint64_t sfrom = 0;
  // The analysis in L, and s, were made for the free freedoms' pattern as
  // it is.
  bool analysed = false;
  cholmod_common c{};
  cholmod_factor* L = nullptr;
  mutable cholmod_dense* X = nullptr;
  mutable cholmod_dense* Y = nullptr;
  mutable cholmod_dense* E = nullptr;
  std::string ordering;
  // The factor was overwritten by a count of negative pivots.
  bool stale = false;
  // The caller's matrix (whole) whose values the factorisation may take
  // while it runs, or null; and what reads them again from a file that
  // holds them (empty: they are given back from s).
  SparseMatrix* lent = nullptr;
  MatrixReader readback;
  // Freedoms per node by which the lent matrix's rows are kept while it is
  // factorised, read back (0: the rows are read back too).
  int rowsndof = 0;
  // After a factorisation that read the lent matrix back (valuesread): the
  // held freedoms' diagonals it kept and the hash of the values as read.
  std::vector<double> readheld;
  std::uint64_t readhash = 0;
  bool valuesread = false;
  // The values are aside (putvaluesaside) until the next solution ends;
  // the couplings of the held freedoms keep theirs in `coupled`.
  bool aside = false;
  std::vector<double> coupled;
  // The pivots of the last factorisation that are negative beyond doubt.
  int negatives = 0;

  Impl() {
    usebigblocks();
    cholmod_start(&c);
    c.print = 0;
    c.error_handler = nullptr;
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.quick_return_if_not_posdef = true;
    c.final_ll = true;
  }
  ~Impl() {
    release();
    cholmod_finish(&c);
  }
  void freefactor() {
    if (L) cholmod_free_factor(&L, &c);
    analysed = false;
    // No block as large as the factor's is taken again soon.
    bigalloc::trim();
  }
  void freesolvework() {
    if (X) cholmod_free_dense(&X, &c);
    if (Y) cholmod_free_dense(&Y, &c);
    if (E) cholmod_free_dense(&E, &c);
    // What follows takes no blocks of their size soon.
    bigalloc::trim();
  }
  void release() {
    freefactor();
    freesolvework();
    band = BigVector<double>();
    s = SparseMatrix();
    sholds = false;
    std::vector<int>().swap(iperm);
    std::vector<Coupling>().swap(couplings);
    listed = false;
    try {
      backfromaside();
    } catch (const StageError&) {  // the values not numbers then
    }
    valuesread = false;
    std::vector<double>().swap(readheld);
  }
  void check(const char* what) const {
    if (c.status == CHOLMOD_OUT_OF_MEMORY) throw std::bad_alloc();
    if (c.status == CHOLMOD_TOO_LARGE)
      throw StageError(err::kOverflow, statics::kLineElimination, "MODEL TOO LARGE FOR THE SPARSE SOLVER");
    if (c.status < CHOLMOD_OK)
      throw StageError(err::kOverflow, statics::kLineElimination,
                       std::string("SPARSE SOLVER FAILED IN ") + what + " (STATUS " + std::to_string(c.status) + ")");
  }
  // CHOLMOD's view of `m`: its upper triangle (stype 1) or lower triangle
  // (stype -1); without values, its pattern only.
  static cholmod_sparse view(const SparseMatrix& m, int stype) {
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
  // The free and held freedoms of `a`; with `many` solutions to come, the
  // list of the couplings of free and held freedoms too. The analysis in
  // hand is kept when the free freedoms' pattern is the one it was made
  // for, and s then takes the values of `a`.
  void reduce(const SparseMatrix& a, const std::vector<char>& held, bool many) {
    freeeq.clear();
    reduced.assign(static_cast<std::size_t>(a.n) + 1, -1);
    heldeqs.clear();
    for (int e = 1; e <= a.n; ++e) {
      if (static_cast<std::size_t>(e) < held.size() && held[e]) {
        reduced[e] = -1 - static_cast<int>(heldeqs.size());
        heldeqs.push_back(e);
        continue;
      }
      reduced[e] = static_cast<int>(freeeq.size());
      freeeq.push_back(e);
    }
    rn = static_cast<int>(freeeq.size());
    analysed = analysed && L && refresh(a);
    if (!analysed) {
      s = SparseMatrix();
      sholds = false;
    }
    std::vector<Coupling>().swap(couplings);
    listed = false;
    coupledcolumn.assign(static_cast<std::size_t>(a.n), 0);
    // A free column is coupled when it has a held row, a held one when it
    // has a free row; a column that begins with the rows of the column
    // before counts on from that column's held rows.
    if (!heldeqs.empty()) {
      const int* red = reduced.data() + 1;
      int heldrows = 0;
      for (int j = 0; j < a.n; ++j) {
        const int* rows = a.rows(j);
        const int length = a.colptr[j + 1] - a.colptr[j];
        int k = 0;
        if (extendsprevious(a, j))
          k = a.colptr[j] - a.colptr[j - 1];
        else
          heldrows = 0;
        for (; k < length; ++k) heldrows += red[rows[k]] < 0;
        coupledcolumn[static_cast<std::size_t>(j)] = red[j] >= 0 ? heldrows > 0 : heldrows < length;
      }
    }
    if (many) {
      std::size_t ncouplings = 0;
      eachcoupling(a, [&](int, int, int) { ++ncouplings; });
      couplings.reserve(ncouplings);
      eachcoupling(a, [&](int k, int h, int p) { couplings.push_back({k, h, p}); });
      listed = true;
    }
    penalties(a);
  }
  // The diagonals of the held freedoms, from `a`.
  void penalties(const SparseMatrix& a) {
    penalty.resize(heldeqs.size());
    for (std::size_t h = 0; h < heldeqs.size(); ++h) penalty[h] = a.diag(heldeqs[h]);
  }
  // f(free row, free column, position in a) for every coupling of two free
  // freedoms of `a` (row <= column, reduced indices), column by column.
  template <class F>
  void eachfree(const SparseMatrix& a, F&& f) const {
    const int* cp = a.colptr.data();
    const int* red = reduced.data() + 1;
    for (int j = 0; j < a.n; ++j) {
      const int rj = red[j];
      if (rj < 0) continue;
      const int* rows = a.rows(j);  // also rows kept by node
      for (int p = cp[j], end = cp[j + 1], first = cp[j]; p < end; ++p) {
        const int ri = red[rows[p - first]];
        if (ri >= 0) f(ri, rj, p);
      }
    }
  }
  // The matrix of the free freedoms of `a` in their own order, its upper
  // triangle; its pattern only without `values`.
  SparseMatrix natural(const SparseMatrix& a, bool values) const {
    if (!values) return naturalpattern(a);
    SparseMatrix m;
    m.n = rn;
    m.colptr.assign(static_cast<std::size_t>(rn) + 1, 0);
    int* cp = m.colptr.data();
    eachfree(a, [cp](int, int rj, int) { ++cp[rj + 1]; });
    for (int k = 0; k < rn; ++k) cp[k + 1] += cp[k];
    // Both written whole below, a value for each coupling counted.
    bigalloc::resizeunset(m.rowind, static_cast<std::size_t>(cp[rn]));
    int* rows = m.rowind.data();
    std::size_t q = 0;
    if (values) {
      bigalloc::resizeunset(m.values, m.rowind.size());
      double* v = m.values.data();
      const double* av = a.values.data();
      eachfree(a, [&q, rows, v, av](int ri, int, int p) {
        v[q] = av[p];
        rows[q++] = ri;
      });
    } else {
      eachfree(a, [&q, rows](int ri, int, int) { rows[q++] = ri; });
    }
    return m;
  }
  // Whether the rows of column j - 1 of `a` begin column j, as they begin
  // every later column of a node's freedoms (the pattern of elements).
  static bool extendsprevious(const SparseMatrix& a, int j) {
    if (j == 0) return false;
    const int* cp = a.colptr.data();
    const int before = cp[j] - cp[j - 1];
    if (cp[j + 1] - cp[j] < before) return false;
    const int* r = a.rows(j);
    const int* q = a.rows(j - 1);
    return r == q || std::equal(q, q + before, r);
  }
  // The pattern of the free freedoms' matrix (natural without values). A
  // column that begins with the rows of the column before takes their
  // reduced indices as that column has them; only its further rows are
  // looked up.
  SparseMatrix naturalpattern(const SparseMatrix& a) const {
    SparseMatrix m;
    m.n = rn;
    m.colptr.assign(static_cast<std::size_t>(rn) + 1, 0);
    int* cp = m.colptr.data();
    const int* acp = a.colptr.data();
    const int* red = reduced.data() + 1;
    // Free rows of column j, counted for every column so that the next may
    // begin from them.
    {
      int count = 0;
      for (int j = 0; j < a.n; ++j) {
        const int* rows = a.rows(j);
        int k = 0;
        if (extendsprevious(a, j))
          k = acp[j] - acp[j - 1];
        else
          count = 0;
        for (const int end = acp[j + 1] - acp[j]; k < end; ++k) count += red[rows[k]] >= 0;
        if (red[j] >= 0) cp[red[j] + 1] = count;
      }
    }
    for (int k = 0; k < rn; ++k) cp[k + 1] += cp[k];
    bigalloc::resizeunset(m.rowind, static_cast<std::size_t>(cp[rn]));  // written whole below
    int* out = m.rowind.data();
    bool previous = false;  // column j - 1 is free: its reduced rows are in out
    for (int j = 0; j < a.n; ++j) {
      const int rj = red[j];
      if (rj < 0) {
        previous = false;
        continue;
      }
      const int* rows = a.rows(j);
      int* to = out + cp[rj];
      int k = 0;
      if (previous && extendsprevious(a, j)) {
        const int* from = out + cp[rj - 1];
        to = std::copy(from, from + (cp[rj] - cp[rj - 1]), to);
        k = acp[j] - acp[j - 1];
      }
      for (const int end = acp[j + 1] - acp[j]; k < end; ++k) {
        const int ri = red[rows[k]];
        if (ri >= 0) *to++ = ri;
      }
      previous = true;
    }
    return m;
  }
  // The lower triangle of P R P^T for the ordering `perm` (factor column ->
  // reduced index), with the values of `a`, rows ascending in each column:
  // the couplings gathered by their rows first, then handed to their
  // columns row by row, so that each column takes its rows in order.
  SparseMatrix permutedlower(const SparseMatrix& a, const int* perm, std::vector<int>& inverse) const {
    inverse.assign(static_cast<std::size_t>(rn), 0);
    for (int k = 0; k < rn; ++k) inverse[perm[k]] = k;
    // Each equation's column in L's ordering, -1 for a held one.
    std::vector<int> placeof(static_cast<std::size_t>(a.n));
    for (int e = 0; e < a.n; ++e) {
      const int r = reduced[static_cast<std::size_t>(e) + 1];
      placeof[static_cast<std::size_t>(e)] = r < 0 ? -1 : inverse[static_cast<std::size_t>(r)];
    }
    const int* place = placeof.data();
    const int* acp = a.colptr.data();
    // a's columns a run at a time: columns each of which begins with the
    // rows of the one before (the freedoms of a node), so that every row of
    // the run is looked up once for all of its free columns. Where a row
    // lies before (or after) all of those columns in L's ordering, which is
    // the rule for a node's freedoms (kept together by the ordering), its
    // couplings with them are handed out together.
    constexpr int kRun = 32;
    struct Run {
      int m = 0;            // free columns
      int y[kRun];          // their columns in L's ordering
      int start[kRun];      // their first positions in a
      int length[kRun];     // their lengths, each the first rows of `rows`
      int low[kRun], high[kRun];  // the least and greatest of y[t..m)
      const int* rows = nullptr;
    };
    Run run;
    auto eachrun = [&](auto&& f) {
      for (int j0 = 0; j0 < a.n;) {
        int j1 = j0;
        while (j1 + 1 < a.n && j1 + 1 - j0 < kRun && extendsprevious(a, j1 + 1)) ++j1;
        run.m = 0;
        for (int j = j0; j <= j1; ++j)
          if (place[j] >= 0) {
            run.y[run.m] = place[j];
            run.start[run.m] = acp[j];
            run.length[run.m] = acp[j + 1] - acp[j];
            ++run.m;
          }
        if (run.m > 0) {
          run.rows = a.rows(j1);
          run.low[run.m - 1] = run.high[run.m - 1] = run.y[run.m - 1];
          for (int t = run.m - 2; t >= 0; --t) {
            run.low[t] = std::min(run.y[t], run.low[t + 1]);
            run.high[t] = std::max(run.y[t], run.high[t + 1]);
          }
          f(run);
        }
        j0 = j1 + 1;
      }
    };
    // f(x, t, k): the row k of the run, at x in L's ordering, and the free
    // columns t.. of the run that hold it (those longer than k).
    auto eachrow = [place](const Run& r, auto&& f) {
      int t = 0;
      for (int k = 0, end = r.length[r.m - 1]; k < end; ++k) {
        while (r.length[t] <= k) ++t;
        const int x = place[r.rows[k]];
        if (x >= 0) f(x, t, k);
      }
    };
    SparseMatrix m;
    m.n = rn;
    m.colptr.assign(static_cast<std::size_t>(rn) + 1, 0);
    std::vector<int> rowptr(static_cast<std::size_t>(rn) + 1, 0);
    int* cp = m.colptr.data();
    int* rp = rowptr.data();
    // The couplings of each column (their lesser place) and of each row
    // (their greater place).
    eachrun([&](const Run& r) {
      // Rows before all of the columns t.. of the run, or after all of
      // them, counted at t: each of those columns takes one.
      int before[kRun] = {}, after[kRun] = {};
      eachrow(r, [&](int x, int t, int) {
        const int count = r.m - t;
        if (x < r.low[t]) {
          cp[x + 1] += count;
          ++before[t];
        } else if (x > r.high[t]) {
          rp[x + 1] += count;
          ++after[t];
        } else {
          for (int u = t; u < r.m; ++u) {
            ++cp[std::min(x, r.y[u]) + 1];
            ++rp[std::max(x, r.y[u]) + 1];
          }
        }
      });
      for (int t = 0, b = 0, e = 0; t < r.m; ++t) {
        b += before[t];
        e += after[t];
        rp[r.y[t] + 1] += b;
        cp[r.y[t] + 1] += e;
      }
    });
    for (int k = 0; k < rn; ++k) {
      cp[k + 1] += cp[k];
      rp[k + 1] += rp[k];
    }
    const std::size_t nnz = static_cast<std::size_t>(cp[rn]);
    // Each coupling by its row: its column and its place in a (in any
    // order within the row).
    // Each array below is written whole, a value for each coupling counted.
    struct Entry {
      int column, p;
    };
    BigVector<Entry> byrow;
    bigalloc::resizeunset(byrow, nnz);
    {
      std::vector<int> at(rp, rp + rn);
      int* next = at.data();
      Entry* by = byrow.data();
      eachrun([&](const Run& r) {
        eachrow(r, [&](int x, int t, int k) {
          if (x < r.low[t]) {
            for (int u = t; u < r.m; ++u) by[next[r.y[u]]++] = {x, r.start[u] + k};
          } else if (x > r.high[t]) {
            int q = next[x];
            for (int u = t; u < r.m; ++u) by[q++] = {r.y[u], r.start[u] + k};
            next[x] = q;
          } else {
            for (int u = t; u < r.m; ++u) {
              const int y = r.y[u];
              by[next[std::max(x, y)]++] = {std::min(x, y), r.start[u] + k};
            }
          }
        });
      });
    }
    bigalloc::resizeunset(m.rowind, nnz);
    // Room for all of a's values, should they be lent to come back in it
    // (the pages beyond these values untouched until then).
    m.values.reserve(a.nnz());
    bigalloc::resizeunset(m.values, nnz);
    std::vector<int> at(cp, cp + rn);
    int* next = at.data();
    int* rows = m.rowind.data();
    double* values = m.values.data();
    const double* av = a.values.data();
    const Entry* by = byrow.data();
    for (int row = 0; row < rn; ++row)
      for (int t = rp[row], end = rp[row + 1]; t < end; ++t) {
        const auto [column, p] = by[t];
        const int q = next[column]++;
        rows[q] = row;
        values[q] = av[p];
      }
    return m;
  }
  // Position in s of the coupling of the free freedoms ri and rj, or -1.
  long long slot(int ri, int rj) const {
    const int x = iperm[ri], y = iperm[rj];
    const int c = std::min(x, y), row = std::max(x, y);
    const auto b = s.rowind.begin() + s.colptr[c], e = s.rowind.begin() + s.colptr[c + 1];
    const auto it = std::lower_bound(b, e, row);
    return it != e && *it == row ? it - s.rowind.begin() : -1;
  }
  // s takes the values of `a`, whose free freedoms must have s's pattern:
  // false (s then partly overwritten) when they have not.
  bool refresh(const SparseMatrix& a) {
    sholds = false;
    if (s.n != rn || s.colptr.size() != static_cast<std::size_t>(rn) + 1) return false;
    makeroom(a);
    s.values.resize(s.rowind.size());
    bool same = true;
    std::size_t count = 0;
    eachfree(a, [&](int ri, int rj, int p) {
      if (!same) return;
      const long long q = slot(ri, rj);
      if (q < 0) {
        same = false;
        return;
      }
      s.values[static_cast<std::size_t>(q)] = a.values[p];
      ++count;
    });
    sholds = same && count == s.nnz();
    if (sholds) sfrom = contenthashof(a.values);
    return sholds;
  }
  // Room in s for the values of `a` when they are lent, to give them back
  // in (pages untouched until then), s's own values kept.
  void makeroom(const SparseMatrix& a) {
    if (lent != &a || s.values.capacity() >= a.nnz()) return;
    BigVector<double> room;
    room.reserve(a.nnz());
    room.assign(s.values.begin(), s.values.end());
    s.values.swap(room);
  }
  // s takes the values of the whole matrix, unless it holds them already
  // (the values did not change since it took them).
  void takevalues() {
    if (sholds && s.values.size() == s.nnz() && contenthashof(whole->values) == sfrom) {
      makeroom(*whole);
      return;
    }
    refresh(*whole);
  }
  // f(free reduced index, held index, position in a) for every coupling of
  // a free with a held freedom, in the order of a's columns.
  template <class F>
  void eachcoupling(const SparseMatrix& a, F&& f) const {
    if (listed) {
      for (const Coupling& c : couplings) f(c.free, c.held, c.pos);
      return;
    }
    if (heldeqs.empty()) return;
    const bool flagged = coupledcolumn.size() == static_cast<std::size_t>(a.n);
    const int* red = reduced.data() + 1;
    for (int j = 0; j < a.n; ++j) {
      if (flagged && !coupledcolumn[static_cast<std::size_t>(j)]) continue;
      const int* rows = a.rows(j);
      const int first = a.colptr[j], rj = red[j];
      if (rj >= 0) {
        for (int p = first, end = a.colptr[j + 1]; p < end; ++p)
          if (const int ri = red[rows[p - first]]; ri < 0) f(rj, -1 - ri, p);
      } else {
        for (int p = first, end = a.colptr[j + 1]; p < end; ++p)
          if (const int ri = red[rows[p - first]]; ri >= 0) f(ri, -1 - rj, p);
      }
    }
  }
  // f(first reduced index, first equation, count) for each run of free
  // equations that follow one another, in order: those between the held
  // ones, whose reduced indices follow one another as well.
  template <class F>
  void eachfreerun(F&& f) const {
    int k = 0, e = 1;
    for (const int h : heldeqs) {
      if (h > e) {
        f(k, e, h - e);
        k += h - e;
      }
      e = h + 1;
    }
    if (e <= n) f(k, e, n - e + 1);
  }
  bool samepattern() const { return L && analysed; }
  void analyse(const SparseMatrix& a) {
    freefactor();
    s = SparseMatrix();
    sholds = false;
    {
      const SparseMatrix pattern = natural(a, false);
      cholmod_sparse v = view(pattern, 1);
      c.supernodal = CHOLMOD_SUPERNODAL;
      // AMD, and METIS as well when AMD leaves much fill (CHOLMOD's own
      // rule): on shell and beam models AMD's ordering is found in a third
      // of METIS's time and factors about as fast.
      c.nmethods = 0;
      c.postorder = true;
      L = cholmod_analyze(&v, &c);
      check("THE ANALYSIS");
    }
    // The analysis's workspace is larger than the factorisation's, which
    // takes its own: it would stand beside the factor.
    cholmod_free_work(&c);
    s = permutedlower(a, static_cast<const int*>(L->Perm), iperm);
    sfrom = contenthashof(a.values);
    sholds = true;
    const int m = c.selected >= 0 && c.selected < CHOLMOD_MAXMETHODS ? c.selected : 0;
    ordering = c.method[m].ordering == CHOLMOD_METIS || c.method[m].ordering == CHOLMOD_NESDIS ? "METIS" : "AMD";
    est.sparsework = 0.5 * c.fl;
    est.sparsebytes = 8.0 * static_cast<double>(L->xsize);
    analysed = true;
  }
  // The pivot of factor column k (in the factor's order).
  double pivot(int k) const {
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
  // The first pivot (in factor order) that is zero, not finite or within
  // kMechanismEpsilons machine epsilons of its diagonal, or -1; `doubtful`
  // receives the first within n epsilons (as the band solver tells them
  // apart), or -1.
  int singularcolumn(int& doubtful) const {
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
  // Takes the values of the lent matrix for the factorisation, keeping
  // those of the held freedoms' rows and columns in `heldvalues` (in the
  // matrix's order): s holds all others. Given back from s, `moved` is made
  // ready for giveback, which then allocates nothing; read back, `lenthash`
  // receives a hash of the values taken, `rowhash` one of the row indices,
  // and the row indices are taken too (the file holds them as well). A
  // matrix read back differs from its file only where its freedoms are
  // held, on their diagonals (their penalties): only those are kept then.
  // False when nothing was taken.
  bool borrow(std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved, std::uint64_t& lenthash,
              std::uint64_t& rowhash) {
    if (!lent || lent != whole || lent->values.size() != lent->nnz() || s.values.size() != s.nnz() ||
        s.values.capacity() < lent->nnz())
      return false;
    const SparseMatrix& a = *lent;
    if (readback) {
      lenthash = sholds ? sfrom : contenthashof(a.values);  // s took them as they are
      heldvalues.reserve(heldeqs.size());
      for (int j = 0; j < a.n; ++j)
        if (reduced[j + 1] < 0) heldvalues.push_back(a.diag(j + 1));
    } else {
      moved.assign((s.nnz() + 63) / 64, 0);
      heldvalues.reserve(a.nnz() - s.nnz());
      for (int j = 0; j < a.n; ++j)
        for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
          if (reduced[j + 1] < 0 || reduced[a.rowind[p] + 1] < 0) heldvalues.push_back(a.values[p]);
    }
    BigVector<double>().swap(lent->values);
    // Rows kept by node need not be read back: they stay so.
    if (readback && !(rowsndof > 0 && lent->compactrows(rowsndof))) {
      rowhash = contenthashof(a.rowind);
      BigVector<int>().swap(lent->rowind);
    }
    return true;
  }
  // A hash of an array's bytes (row indices or values).
  template <class T>
  static std::uint64_t contenthashof(const BigVector<T>& v) {
    return pio::contenthash(std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
  }
  // Puts the held freedoms' values into their places of the lent matrix's
  // values `v`, in the matrix's order: all of their rows and columns, or
  // (`diagonals`, as borrow keeps them for a read back) their diagonals.
  void restoreheld(BigVector<double>& v, const std::vector<double>& heldvalues, bool diagonals) const {
    const SparseMatrix& a = *lent;
    std::size_t h = 0;
    if (diagonals) {
      for (int j = 0; j < a.n; ++j)
        if (reduced[j + 1] < 0) v[a.diagpos(j + 1)] = heldvalues[h++];
      return;
    }
    for (int j = 0; j < a.n; ++j)
      for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
        if (reduced[j + 1] < 0 || reduced[a.rowind[p] + 1] < 0) v[static_cast<std::size_t>(p)] = heldvalues[h++];
  }
  // Gives the lent matrix its row indices and values back from the file
  // that holds them, the values read into s's own storage (s is given up: a
  // later factorisation analyses again); the held freedoms' values are put
  // back over the file's. Row indices or values that differ in any bit from
  // those taken (the file changed since it was written) leave the matrix's
  // values not numbers, every row index naming its column's diagonal, and
  // throw StageError.
  void readvaluesback(const std::vector<double>& heldvalues, std::uint64_t lenthash, std::uint64_t rowhash) {
    BigVector<double> v;
    v.swap(s.values);
    s = SparseMatrix();
    sholds = false;
    std::vector<int>().swap(iperm);
    analysed = false;
    fromfile(v, heldvalues, lenthash, &rowhash, statics::kLineElimination);
  }
  // The lent matrix's values read from the file into v's room, the held
  // freedoms' diagonals `heldvalues` put back over the file's, and, with
  // `rowhash` (their hash), its row indices unless it keeps them by node:
  // values or rows that differ in any bit from those taken (hashes
  // `valuehash`, `rowhash`) leave the values not numbers, every row index
  // naming its column's diagonal, and throw StageError at `line`.
  void fromfile(BigVector<double>& v, const std::vector<double>& heldvalues, std::uint64_t valuehash,
                const std::uint64_t* rowhash, int line) {
    SparseMatrix& a = *lent;
    const std::size_t nnz = static_cast<std::size_t>(a.colptr[static_cast<std::size_t>(a.n)]);
    BigVector<int> r;
    const bool withrows = rowhash && a.noderows.empty();
    bool read = withrows ? readback(&r, v) && r.size() == nnz && v.size() == nnz && contenthashof(r) == *rowhash
                         : readback(nullptr, v) && v.size() == nnz;
    if (read) {
      if (withrows) a.rowind.swap(r);
      restoreheld(v, heldvalues, true);
      read = contenthashof(v) == valuehash;
    }
    if (!read) {
      if (withrows && a.rowind.size() != nnz) {
        r.resize(nnz);
        for (int j = 0; j < a.n; ++j) std::fill(r.begin() + a.colptr[j], r.begin() + a.colptr[j + 1], j);
        a.rowind.swap(r);
      }
      v.assign(nnz, std::numeric_limits<double>::quiet_NaN());
      a.values.swap(v);
      valuesread = false;
      throw StageError(err::kFileAccess, line, "THE STIFFNESS MATRIX FILE CHANGED WHILE THE RUN USED IT");
    }
    a.values.swap(v);
  }
  // Values put aside without a solution since come back.
  void backfromaside() {
    if (!aside) return;
    aside = false;
    std::vector<double>().swap(coupled);
    valuesback();
  }
  // The values of the lent matrix may be given up while they are still
  // those read back after the factorisation (valuesaside).
  bool canputvaluesaside() const {
    return valuesread && lent && lent == whole && readback && lent->values.size() == lent->nnz() &&
           contenthashof(lent->values) == readhash;
  }
  void putvaluesaside() {
    BigVector<double>().swap(lent->values);
    bigalloc::trim();
  }
  // Reads the values put aside back from the file, as readvaluesback does:
  // values that differ in any bit from those put aside leave the matrix's
  // values not numbers and throw StageError.
  void valuesback() {
    BigVector<double> v;
    fromfile(v, readheld, readhash, nullptr, statics::kLineBackSubstitution);
  }
  // Gives the lent matrix its values back, built in s's own storage: each
  // value of s moves to its place in the lent matrix (s's row indices
  // become those places) along the cycles of that permutation, then the
  // held freedoms' values fill the places left. s is given up; a later
  // factorisation analyses again.
  void giveback(const std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved) {
    SparseMatrix& a = *lent;
    const std::size_t ns = s.nnz(), na = a.nnz();
    const int* perm = static_cast<const int*>(L->Perm);
    int* place = s.rowind.data();
    for (int col = 0; col < rn; ++col) {
      const int j = freeeq[perm[col]];
      for (int q = s.colptr[col]; q < s.colptr[col + 1]; ++q)
        place[q] = static_cast<int>(a.find(freeeq[perm[place[q]]], j));
    }
    BigVector<double>& v = s.values;
    v.resize(na);  // within the room refresh made
    auto ismoved = [&](std::size_t q) { return (moved[q >> 6] >> (q & 63)) & 1u; };
    auto setmoved = [&](std::size_t q) { moved[q >> 6] |= std::uint64_t{1} << (q & 63); };
    for (std::size_t q0 = 0; q0 < ns; ++q0) {
      if (ismoved(q0)) continue;
      setmoved(q0);
      double value = v[q0];
      std::size_t to = static_cast<std::size_t>(place[q0]);
      // The value at `to` is still to move when it is one of s's not yet
      // moved; otherwise the cycle is closed or ends at a held place.
      for (;;) {
        const double there = v[to];
        v[to] = value;
        if (to >= ns || ismoved(to)) break;
        setmoved(to);
        value = there;
        to = static_cast<std::size_t>(place[to]);
      }
    }
    restoreheld(v, heldvalues, false);
    a.values.swap(v);
    s = SparseMatrix();
    sholds = false;
    std::vector<int>().swap(iperm);
    analysed = false;
  }
  // The diagonal of the free freedom of reduced index k.
  double freediag(int k) const { return whole->diag(freeeq[k]); }
  // The highest-numbered equation that moves in the mechanism whose pivot
  // vanished at factor column k: the null vector L^-T e_k, back in the
  // model's numbering.
  int mechanismequation(int k) {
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
  void factorsparse(const statics::SolveOptions& opt) {
    if (rn == 0) return;  // every freedom held
    if (!samepattern()) analyse(*whole);
    // The BLAS on one thread: its threaded routines share the dense blocks
    // out by the thread count and round differently for each count, and
    // the displacements must not depend on how busy the machine is. A
    // factor is small beside the band's, so one core does it quickly.
    threads::limitlibrarythreads(1);
    // The blocks freed since the run started go back to the system before
    // the factor takes its memory, instead of standing beside it.
    malloc_trim(0);
    bigalloc::trim();
    // s is ordered already: the supernodal factorisation reads it as it
    // stands, without a permuted copy of its own.
    {
      cholmod_sparse v = view(s, -1);
      double zero[2] = {0.0, 0.0};
      std::vector<double> heldvalues;
      std::vector<std::uint64_t> moved;
      std::uint64_t lenthash = 0, rowhash = 0;
      const bool borrowed = borrow(heldvalues, moved, lenthash, rowhash);
      // Read back, the values are not looked up in s again: its ordering's
      // inverse goes now rather than stand beside the factor.
      if (borrowed && readback) iperm = {};
      // Read back, the copy is not needed after the factorisation: the
      // columns it has passed go back as it runs.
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
      valuesread = false;
      if (borrowed && readback) {
        readvaluesback(heldvalues, lenthash, rowhash);
        readheld = std::move(heldvalues);
        readhash = lenthash;
        valuesread = true;
      } else if (borrowed)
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
  // The negative pivots of an LDL' factor beyond doubt (beyond n machine
  // epsilons of their diagonals, as singularcolumn tells them apart).
  void countnegatives() {
    const double soft = doubtfulroundoff(rn);
    const int* perm = static_cast<const int*>(L->Perm);
    for (int k = 0; k < rn; ++k)
      if (negativepivot(pivot(k), freediag(perm[k]), soft)) ++negatives;
  }
  // The negative pivots of an LDL' factorisation of the free freedoms'
  // matrix as it is now, also when it is indefinite, without pivoting, in
  // the order and on the supernodes of the symbolic analysis (L's, or one
  // of its own when L is not supernodal). The factor takes the place of
  // L's values, so that a count needs no more memory than the solution;
  // L is then stale until the next factorsparse.
  //
  // Left-looking, as the supernodal Cholesky factorisation: each supernode
  // gathers its columns of the permuted matrix, takes the updates of the
  // supernodes below it that reach its columns, L_d D_d L_d1^T by one
  // matrix product each, and is factored in panels of columns.
  int supernodalnegatives(const statics::SolveOptions& opt) {
    if (rn == 0) return 0;
    cholmod_factor* sym = L;
    cholmod_factor* own = nullptr;
    // The lower triangle of the permuted matrix, column by column: s for
    // L's ordering, a matrix of its own for an analysis of its own.
    SparseMatrix ownlower;
    const SparseMatrix* lower = &s;
    if (!sym || !sym->is_super || !analysed) {
      {
        const SparseMatrix pattern = natural(*whole, false);
        cholmod_sparse v = view(pattern, 1);
        c.supernodal = CHOLMOD_SUPERNODAL;
        own = cholmod_analyze(&v, &c);
        check("THE ANALYSIS");
      }
      sym = own;
      std::vector<int> inverse;
      ownlower = permutedlower(*whole, static_cast<const int*>(own->Perm), inverse);
      lower = &ownlower;
    }
    struct Own {
      cholmod_factor*& f;
      cholmod_common& c;
      ~Own() {
        if (f) cholmod_free_factor(&f, &c);
      }
    } freeown{own, c};
    threads::limitlibrarythreads(1);
    const int n = rn;
    const int* perm = static_cast<const int*>(sym->Perm);
    const int* ap = lower->colptr.data();
    const int* ai = lower->rowind.data();
    const double* ax = lower->values.data();
    const int nsuper = static_cast<int>(sym->nsuper);
    const int* super = static_cast<const int*>(sym->super);
    const int* spi = static_cast<const int*>(sym->pi);
    const int* spx = static_cast<const int*>(sym->px);
    const int* ls = static_cast<const int*>(sym->s);
    std::unique_ptr<double[]> work;
    double* lx = sym == L && L->x ? static_cast<double*>(L->x) : nullptr;
    if (!lx) {
      work.reset(new double[sym->xsize]);
      lx = work.get();
    }
    stale = true;
    std::vector<double> d(static_cast<std::size_t>(n)), w, prod;
    std::vector<int> supermap(static_cast<std::size_t>(n)), map(static_cast<std::size_t>(n));
    std::vector<int> head(static_cast<std::size_t>(nsuper), -1), next(static_cast<std::size_t>(nsuper), -1),
        lpos(static_cast<std::size_t>(nsuper), 0);
    for (int s = 0; s < nsuper; ++s)
      for (int k = super[s]; k < super[s + 1]; ++k) supermap[k] = s;
    const double roundoff = n * std::numeric_limits<double>::epsilon();
    int negatives = 0;
    for (int s = 0; s < nsuper; ++s) {
      const int k1 = super[s], nscol = super[s + 1] - k1;
      const int psi = spi[s], nsrow = spi[s + 1] - psi;
      double* xs = lx + spx[s];
      for (int q = 0; q < nsrow; ++q) map[ls[psi + q]] = q;
      std::fill(xs, xs + static_cast<std::size_t>(nsrow) * nscol, 0.0);
      for (int k = 0; k < nscol; ++k)
        for (int q = ap[k1 + k]; q < ap[k1 + k + 1]; ++q) xs[static_cast<std::size_t>(k) * nsrow + map[ai[q]]] += ax[q];
      // Updates of the supernodes whose rows reach these columns.
      for (int sd = head[s]; sd != -1;) {
        const int sdnext = next[sd];
        const int kd1 = super[sd], ndcol = super[sd + 1] - kd1;
        const int pdi = spi[sd], pdend = spi[sd + 1], ndrow = pdend - pdi;
        const int pdi1 = pdi + lpos[sd];
        int pdi2 = pdi1;
        while (pdi2 < pdend && ls[pdi2] < k1 + nscol) ++pdi2;
        const int ndrow1 = pdi2 - pdi1, ndrow2 = pdend - pdi1;
        const double* ld = lx + spx[sd] + (pdi1 - pdi);
        w.resize(static_cast<std::size_t>(ndrow2) * ndcol);
        for (int jc = 0; jc < ndcol; ++jc)
          for (int i = 0; i < ndrow2; ++i)
            w[static_cast<std::size_t>(jc) * ndrow2 + i] = ld[static_cast<std::size_t>(jc) * ndrow + i] * d[kd1 + jc];
        prod.assign(static_cast<std::size_t>(ndrow2) * ndrow1, 0.0);
        subtractproduct(ndrow2, ndrow1, ndcol, w.data(), ndrow2, ld, ndrow, prod.data(), ndrow2);
        for (int jj = 0; jj < ndrow1; ++jj) {
          double* xc = xs + static_cast<std::size_t>(ls[pdi1 + jj] - k1) * nsrow;
          const double* pc = prod.data() + static_cast<std::size_t>(jj) * ndrow2;
          for (int ii = jj; ii < ndrow2; ++ii) xc[map[ls[pdi1 + ii]]] += pc[ii];
        }
        lpos[sd] = pdi2 - pdi;
        if (pdi2 < pdend) {
          const int t = supermap[ls[pdi2]];
          next[sd] = head[t];
          head[t] = sd;
        }
        sd = sdnext;
      }
      // The supernode's own columns, a panel at a time: each column
      // updates the panel's later columns, then the panel updates the
      // supernode's columns after it by one product.
      constexpr int kPanel = 32;
      for (int jb = 0; jb < nscol; jb += kPanel) {
        const int je = std::min(nscol, jb + kPanel);
        for (int j = jb; j < je; ++j) {
          double* xj = xs + static_cast<std::size_t>(j) * nsrow;
          const double dj = xj[j];
          const int k = k1 + j;
          if (dj == 0.0 || !std::isfinite(dj) || std::fabs(dj) <= std::fabs(freediag(perm[k])) * roundoff)
            mechanism(opt, freeeq[perm[k]]);
          d[k] = dj;
          if (dj < 0.0) ++negatives;
          for (int kk = j + 1; kk < je; ++kk) {
            const double f = xj[kk] / dj;
            double* xk = xs + static_cast<std::size_t>(kk) * nsrow;
            for (int i = kk; i < nsrow; ++i) xk[i] -= f * xj[i];
          }
          const double inv = 1.0 / dj;
          for (int i = j + 1; i < nsrow; ++i) xj[i] *= inv;
        }
        if (je < nscol) {
          const int m = nsrow - je, nb = je - jb;
          w.resize(static_cast<std::size_t>(m) * nb);
          for (int jc = 0; jc < nb; ++jc)
            for (int i = 0; i < m; ++i)
              w[static_cast<std::size_t>(jc) * m + i] =
                  xs[static_cast<std::size_t>(jb + jc) * nsrow + je + i] * d[k1 + jb + jc];
          subtractproduct(m, nscol - je, nb, w.data(), m, xs + static_cast<std::size_t>(jb) * nsrow + je, nsrow,
                          xs + static_cast<std::size_t>(je) * nsrow + je, nsrow);
        }
      }
      lpos[s] = nscol;
      if (nscol < nsrow) {
        const int t = supermap[ls[psi + nscol]];
        next[s] = head[t];
        head[t] = s;
      }
    }
    return negatives;
  }
};

Factorization::Factorization() : impl_(std::make_unique<Impl>()) {}
Factorization::~Factorization() = default;

bool Factorization::factored() const {
  const Impl& m = *impl_;
  return m.n > 0 && !m.stale && (m.useband ? !m.band.empty() : m.L != nullptr || m.rn == 0);
}
bool Factorization::band() const { return impl_->useband; }
int Factorization::equations() const { return impl_->n; }
const Estimate& Factorization::estimate() const { return impl_->est; }
void Factorization::release() { impl_->release(); }
void Factorization::freesolvework() const { impl_->freesolvework(); }
bool Factorization::putvaluesaside() const {
  Impl& m = *impl_;
  if (m.aside) return true;
  if (m.useband || m.rn <= 0 || !factored() || !m.canputvaluesaside()) return false;
  const SparseMatrix& a = *m.whole;
  m.coupled.clear();
  m.eachcoupling(a, [&](int, int, int p) { m.coupled.push_back(a.values[p]); });
  m.putvaluesaside();
  m.aside = true;
  return true;
}
int Factorization::negativepivotcount() const { return impl_->negatives; }
void Factorization::lendvalues(SparseMatrix& a, MatrixReader readback, int rowsndof) {
  impl_->lent = &a;
  impl_->readback = std::move(readback);
  impl_->rowsndof = rowsndof;
  impl_->valuesread = false;
}

std::string Factorization::description() const {
  return impl_->useband ? "band solver" : "sparse solver, " + impl_->ordering + " ordering";
}

void Factorization::analyse(const SparseMatrix& a, const std::vector<char>& held, Method method, double vectors) {
  Impl& m = *impl_;
  m.band = BigVector<double>();
  m.n = a.n;
  m.whole = &a;
  m.lent = nullptr;
  m.readback = nullptr;
  m.rowsndof = 0;
  m.valuesread = false;
  m.est = Estimate{};
  if (a.n <= 0) {
    m.useband = true;
    return;
  }
  double bandsize = 0.0;
  bandcost(a, m.est.bandwork, m.est.bandbytes, bandsize);
  bool sparse = method == Method::Sparse;
  // Many solutions with one factor: the block iteration of the modes.
  const bool many = vectors >= 100.0;
  bool done = false;  // reduced already
  if (method == Method::Automatic && m.est.bandwork > kSmallWork) {
    m.reduce(a, held, many);
    done = true;
    if (!m.samepattern() && m.rn > 0) m.analyse(a);
    const double lsize = m.L ? static_cast<double>(m.L->xsize) : 0.0;
    const double bandtime = m.est.bandwork + kSolveWeight * vectors * bandsize;
    const double sparsetime = kSparseWorkFactor * m.est.sparsework + kSolveWeight * vectors * lsize;
    sparse = sparsetime < bandtime ||
             (m.est.bandbytes > kBandMemoryShare * physicalmemory() && m.est.sparsebytes < m.est.bandbytes);
  }
  m.est.sparse = sparse;
  m.useband = !sparse;
  if (m.useband) {
    m.release();
    return;
  }
  if (!done) m.reduce(a, held, many);
  if (!m.samepattern() && m.rn > 0) m.analyse(a);
}

void Factorization::factor(const statics::SolveOptions& opt) {
  Impl& m = *impl_;
  if (m.n <= 0 || !m.whole) return;
  m.stale = false;
  m.negatives = 0;
  if (m.useband) {
    m.band = toband(*m.whole, m.stride);
    int doubtful = 0;  // kept: a mechanism is told by the stages
    statics::factorBand({m.band.data(), m.stride, m.n}, opt, &doubtful);
    // The band's diagonal holds the pivots of its LDL' factor.
    const double soft = doubtfulroundoff(m.n);
    for (int e = 1; e <= m.n; ++e)
      if (negativepivot(m.band[static_cast<std::size_t>(e) * m.stride + 1], m.whole->diag(e), soft)) ++m.negatives;
    return;
  }
  m.backfromaside();
  // The values may have changed since the analysis.
  if (m.samepattern()) m.takevalues();
  m.penalties(*m.whole);
  m.factorsparse(opt);
}

int Factorization::negativepivots(const statics::SolveOptions& opt) {
  Impl& m = *impl_;
  if (m.n <= 0 || !m.whole) return 0;
  if (m.useband) {
    m.stale = true;
    m.band = BigVector<double>();  // K's factor goes before the copy comes
    m.band = toband(*m.whole, m.stride);
    const statics::BandSystem k{m.band.data(), m.stride, m.n};
    statics::factorBand(k, opt);
    return statics::negativePivots(k);
  }
  m.backfromaside();
  if (m.samepattern()) m.takevalues();
  m.penalties(*m.whole);
  return m.supernodalnegatives(opt);
}

void Factorization::solve(const statics::LoadSet& loads, const statics::SolveOptions& opt) const {
  Impl& m = *impl_;
  // Values put aside come back once the library's work space is gone, or
  // as a failure leaves (a second failure, the file changed, leaves them
  // not numbers).
  struct Aside {
    Impl& m;
    bool pending = false;
    void back() {
      pending = false;
      m.aside = false;
      std::vector<double>().swap(m.coupled);
      m.freesolvework();
      m.valuesback();
    }
    ~Aside() {
      if (!pending) return;
      try {
        back();
      } catch (...) {
      }
    }
  } guard{m, m.aside};
  if (m.n <= 0 || loads.ncases <= 0) return;
  if (m.stale) throw StageError(err::kSubscript, statics::kLineBackSubstitution, "NO FACTORISED MATRIX");
  if (m.useband) {
    statics::solveFactored({m.band.data(), m.stride, m.n}, loads, opt);
    return;
  }
  if (!factored()) throw StageError(err::kSubscript, statics::kLineBackSubstitution, "NO FACTORISED MATRIX");
  if (opt.showProgress && opt.rep) opt.rep->step(opt.window, "Back substituting");
  // What the caller freed since goes back before the solution's work
  // space comes, rather than stand beside it in the heap.
  malloc_trim(0);
  const SparseMatrix& a = *m.whole;
  const int nc = loads.ncases;
  const std::size_t rn = static_cast<std::size_t>(m.rn);
  const bool aside = guard.pending;
  const std::vector<double>& coupled = m.coupled;
  auto load = [&](int q, int e) -> double& { return loads.v[q * loads.cstride + e]; };
  // The loads of the free freedoms are put in the room of their solution,
  // which the solution reads whole before it writes there: no third copy
  // of the vectors beside the library's own work space.
  if (rn > 0 && (!m.X || m.X->nrow != rn || m.X->ncol != static_cast<std::size_t>(nc) || m.X->d != rn ||
                 m.X->xtype != CHOLMOD_REAL)) {
    if (m.X) cholmod_free_dense(&m.X, &m.c);
    m.X = cholmod_allocate_dense(rn, static_cast<std::size_t>(nc), rn, CHOLMOD_REAL, &m.c);
    if (!m.X) {
      m.check("THE SOLUTION");
      throw std::bad_alloc();
    }
  }
  double* const rhs = rn > 0 ? static_cast<double*>(m.X->x) : nullptr;
  // Held freedoms first: u_h = b_h / P. Their couplings move to the loads
  // of the free freedoms.
  for (int q = 0; q < nc; ++q)
    m.eachfreerun([&](int k, int e, int count) {
      const double* from = &load(q, e);
      std::copy(from, from + count, rhs + q * rn + static_cast<std::size_t>(k));
    });
  const std::size_t nh = m.heldeqs.size();
  std::vector<double> uh(static_cast<std::size_t>(nc) * nh);
  for (std::size_t h = 0; h < nh; ++h) {
    const int e = m.heldeqs[h];
    for (int q = 0; q < nc; ++q) uh[q * nh + h] = load(q, e) / m.penalty[h];
  }
  std::size_t next = 0;
  m.eachcoupling(a, [&](int k, int h, int p) {
    const double v = aside ? coupled[next++] : a.values[p];
    for (int q = 0; q < nc; ++q) rhs[q * rn + k] -= v * uh[q * nh + h];
  });
  cholmod_dense b{};
  b.nrow = rn;
  b.ncol = static_cast<std::size_t>(nc);
  b.d = rn;
  b.nzmax = rn * nc;
  b.x = rhs;
  b.xtype = CHOLMOD_REAL;
  b.dtype = CHOLMOD_DOUBLE;
  if (rn > 0 && !cholmod_solve2(CHOLMOD_A, m.L, &b, nullptr, &m.X, nullptr, &m.Y, &m.E, &m.c)) {
    if (aside) {
      const int status = m.c.status;
      guard.back();
      m.c.status = status;
    }
    m.check("THE SOLUTION");
  }
  const double* x = rn > 0 ? static_cast<const double*>(m.X->x) : nullptr;
  const std::size_t xd = rn > 0 ? m.X->d : 0;
  for (int q = 0; q < nc; ++q)
    m.eachfreerun([&](int k, int e, int count) {
      const double* from = x + q * xd + static_cast<std::size_t>(k);
      double* to = &load(q, e);
      for (int t = 0; t < count; ++t) {
        const double v = from[t];
        if (!std::isfinite(v))
          throw StageError(err::kOverflow, statics::kLineBackSubstitution,
                           "DISPLACEMENT OVERFLOW AT " + nodeAndFreedom(opt, e + t));
        to[t] = v;
      }
    });
  // The held freedoms from their own rows: u_h = (b_h - K_hf u_f) / P.
  if (nh > 0) {
    std::vector<double> sum(static_cast<std::size_t>(nc) * nh, 0.0);
    next = 0;
    m.eachcoupling(a, [&](int k, int h, int p) {
      const double v = aside ? coupled[next++] : a.values[p];
      for (int q = 0; q < nc; ++q) sum[q * nh + h] += v * x[q * xd + k];
    });
    for (std::size_t h = 0; h < nh; ++h) {
      const int e = m.heldeqs[h];
      for (int q = 0; q < nc; ++q) load(q, e) = (load(q, e) - sum[q * nh + h]) / m.penalty[h];
    }
  }
  if (aside) guard.back();
  if (opt.showProgress && opt.rep) opt.rep->progress(opt.window, percentshown(100));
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
