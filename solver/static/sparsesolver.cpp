#include "solver/static/sparsesolver.h"

#include <cholmod.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "solver/core/shared.h"
#include "solver/core/bigalloc.h"
#include "solver/static/sparseparts.h"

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

}  // namespace

std::string nodeAndFreedom(const statics::SolveOptions& o, int eq) {
  const int ndof = std::max(1, o.ndof);
  return "NODE " + std::to_string((eq - 1) / ndof + 1) + ", " + statics::freedomName(o.anatype, (eq - 1) % ndof + 1);
}

[[noreturn]] void mechanism(const statics::SolveOptions& o, int eq) {
  throw StageError(err::kDivisionByZero, statics::kLineElimination, "MECHANISM AT " + nodeAndFreedom(o, eq));
}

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

Factorization::Impl::Impl() {
  usebigblocks();
  cholmod_start(&c);
  c.print = 0;
  c.error_handler = nullptr;
  c.supernodal = CHOLMOD_SUPERNODAL;
  c.quick_return_if_not_posdef = true;
  c.final_ll = true;
}

Factorization::Impl::~Impl() {
  release();
  cholmod_finish(&c);
}

void Factorization::Impl::freefactor() {
  if (L) cholmod_free_factor(&L, &c);
  analysed = false;
  // No block as large as the factor's is taken again soon.
  bigalloc::trim();
}

void Factorization::Impl::freesolvework() {
  if (X) cholmod_free_dense(&X, &c);
  if (Y) cholmod_free_dense(&Y, &c);
  if (E) cholmod_free_dense(&E, &c);
  // What follows takes no blocks of their size soon.
  bigalloc::trim();
}

void Factorization::Impl::release() {
  // The matrix's values, when they come back from their file, take pages
  // of the factor just freed instead of fresh ones; the rest goes back at
  // once.
  const bigalloc::Deferred giveback(lent && lent->away ? lent->nnz() * sizeof(double) : 0);
  freefactor();
  freesolvework();
  band = BigVector<double>();
  s = SparseMatrix();
  sholds = false;
  std::vector<int>().swap(iperm);
  std::vector<Coupling>().swap(couplings);
  listed = false;
  try {
    valuesback();
  } catch (const StageError&) {  // the values not numbers then
  }
  std::vector<double>().swap(coupled);
}

void Factorization::Impl::check(const char* what) const {
  if (c.status == CHOLMOD_OUT_OF_MEMORY) throw std::bad_alloc();
  if (c.status == CHOLMOD_TOO_LARGE)
    throw StageError(err::kOverflow, statics::kLineElimination, "MODEL TOO LARGE FOR THE SPARSE SOLVER");
  if (c.status < CHOLMOD_OK)
    throw StageError(err::kOverflow, statics::kLineElimination,
                     std::string("SPARSE SOLVER FAILED IN ") + what + " (STATUS " + std::to_string(c.status) + ")");
}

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
void Factorization::releaseaway() {
  impl_->lent = nullptr;
  impl_->readback = {};
  impl_->release();
}
void Factorization::freesolvework() const { impl_->freesolvework(); }
int Factorization::negativepivotcount() const { return impl_->negatives; }
void Factorization::lendvalues(SparseMatrix& a, MatrixReader readback, int rowsndof) {
  impl_->lent = &a;
  impl_->readback = std::move(readback);
  impl_->rowsndof = rowsndof;
}

std::string Factorization::description() const {
  return impl_->useband ? "band solver" : "sparse solver, " + impl_->ordering + " ordering";
}

void Factorization::analyse(const SparseMatrix& a, const std::vector<char>& held, Method method, double vectors) {
  Impl& m = *impl_;
  m.valuesback();
  m.band = BigVector<double>();
  m.n = a.n;
  m.whole = &a;
  m.lent = nullptr;
  m.readback = {};
  m.rowsndof = 0;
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
  m.valuesback();
  // The values may have changed since the analysis.
  if (m.samepattern()) m.takevalues();
  m.penalties(*m.whole);
  m.factorsparse(opt);
}

int Factorization::negativepivots(const statics::SolveOptions& opt) {
  Impl& m = *impl_;
  if (m.n <= 0 || !m.whole) return 0;
  // A pivot of round-off without pivoting: counted again with pivoting,
  // which tells a shift on an eigenvalue (singular again) from a singular
  // leading block of the order of elimination.
  auto pivoting = [&m, &opt](const StageError& e) {
    if (e.errnum != err::kDivisionByZero) throw;
    const int count = m.pivotingnegatives(opt, m.useband);
    if (count < 0) throw;
    return count;
  };
  if (m.useband) {
    m.stale = true;
    m.band = BigVector<double>();  // K's factor goes before the copy comes
    m.band = toband(*m.whole, m.stride);
    const statics::BandSystem k{m.band.data(), m.stride, m.n};
    try {
      statics::factorBand(k, opt);
    } catch (const StageError& e) {
      return pivoting(e);
    }
    return statics::negativePivots(k);
  }
  m.valuesback();
  if (m.samepattern()) m.takevalues();
  m.penalties(*m.whole);
  try {
    return m.supernodalnegatives(opt);
  } catch (const StageError& e) {
    return pivoting(e);
  }
}

void Factorization::solve(const statics::LoadSet& loads, const statics::SolveOptions& opt) const {
  Impl& m = *impl_;
  if (m.n <= 0 || loads.ncases <= 0) return;
  if (m.stale) throw StageError(err::kSubscript, statics::kLineBackSubstitution, "NO FACTORISED MATRIX");
  if (m.useband) {
    statics::solveFactored({m.band.data(), m.stride, m.n}, loads, opt);
    return;
  }
  if (!factored()) throw StageError(err::kSubscript, statics::kLineBackSubstitution, "NO FACTORISED MATRIX");
  if (opt.showProgress && opt.rep) opt.rep->step(opt.window, "Back substituting");
  const SparseMatrix& a = *m.whole;
  const int nc = loads.ncases;
  const std::size_t rn = static_cast<std::size_t>(m.rn);
  // Values away in their file: the couplings with the held freedoms are
  // kept apart.
  const bool aside = a.away != nullptr;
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
  if (opt.heldresults)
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
  if (rn > 0 && !cholmod_solve2(CHOLMOD_A, m.L, &b, nullptr, &m.X, nullptr, &m.Y, &m.E, &m.c))
    m.check("THE SOLUTION");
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
  if (nh > 0 && opt.heldresults) {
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
  if (opt.showProgress && opt.rep) opt.rep->progress(opt.window, percentshown(100));
}

}  // namespace solver::sparse
