#pragma once
// For the files of the sparse factorisation alone (sparsesolver.cpp and
// the four beside it): the state of a Factorization and the steps each
// file builds.
//
// - sparsesolver.cpp: the choice of method, the public calls, the solution;
// - sparsereduce.cpp: the free freedoms' matrix, its pattern for the
//   analysis and its ordered copy for the factorisation;
// - sparsefactor.cpp: the library's supernodal Cholesky factorisation (the
//   live factor: every solution uses it), its pivots and mechanisms;
// - sparselend.cpp: the caller's values lent to the factorisation, given
//   back, or kept in their file while the factor stands;
// - pivotcount.cpp: the count of negative pivots of an indefinite matrix,
//   an LDL' factorisation of its own in the place of the library's factor
//   (no solution uses it).
#include <cholmod.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/digest.h"
#include "solver/core/shared.h"
#include "solver/static/sparsesolver.h"

namespace solver::sparse {

// "NODE 12, DZ" for equation eq.
std::string nodeAndFreedom(const statics::SolveOptions& o, int eq);

// Throws the StageError of a mechanism at equation eq.
[[noreturn]] void mechanism(const statics::SolveOptions& o, int eq);

// A pivot within this many machine epsilons of its diagonal, n the
// equations, is doubtful: it may be 0 but for the round-off.
inline double doubtfulroundoff(int n) {
  return std::max<double>(n, statics::kMechanismEpsilons) * std::numeric_limits<double>::epsilon();
}

// A pivot below 0 beyond doubt: further from 0 than `soft` (doubtfulroundoff)
// of its diagonal.
inline bool negativepivot(double pivot, double diagonal, double soft) {
  return pivot < 0.0 && !(std::fabs(pivot) <= std::fabs(diagonal) * soft);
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
  // The values of the couplings of free with held freedoms, in the order
  // of eachcoupling, while the lent matrix's values are away (sendaway):
  // the solutions take them from here.
  std::vector<double> coupled;
  // The pivots of the last factorisation that are negative beyond doubt.
  int negatives = 0;

  Impl();
  ~Impl();
  void freefactor();
  void freesolvework();
  void release();
  void check(const char* what) const;

  // The free freedoms' matrix and its ordered copy (sparsereduce.cpp).
  // The free and held freedoms of `a`; with `many` solutions to come, the
  // list of the couplings of free and held freedoms too. The analysis in
  // hand is kept when the free freedoms' pattern is the one it was made
  // for, and s then takes the values of `a`.
  void reduce(const SparseMatrix& a, const std::vector<char>& held, bool many);
  // The diagonals of the held freedoms, from `a`.
  void penalties(const SparseMatrix& a);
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
  SparseMatrix natural(const SparseMatrix& a, bool values) const;
  // Whether the rows of column j - 1 of `a` begin column j, as they begin
  // every later column of a node's freedoms (the pattern of elements).
  static bool extendsprevious(const SparseMatrix& a, int j);
  // The pattern of the free freedoms' matrix (natural without values). A
  // column that begins with the rows of the column before takes their
  // reduced indices as that column has them; only its further rows are
  // looked up.
  SparseMatrix naturalpattern(const SparseMatrix& a) const;
  // The free freedoms in groups that share all of their couplings, as the
  // free freedoms of a node do. A group's freedoms follow one another in
  // the reduced numbering: group h holds the reduced indices start[h] ..
  // start[h + 1] - 1, `of` gives each one's group, and `adj` lists the
  // groups coupled with group h, ascending: adj[adjp[h] .. adjp[h + 1]).
  struct Groups {
    std::vector<int> start{0}, of, adjp, adj;
    // Whether the groups and their couplings give every coupling of the
    // free freedoms' matrix: its upper triangle's entries, diagonals
    // included, counted in the matrix and as the groups imply them.
    bool exact = false;
    int count() const { return static_cast<int>(start.size()) - 1; }
    int size(int h) const { return start[static_cast<std::size_t>(h) + 1] - start[static_cast<std::size_t>(h)]; }
  };
  // The groups of the free freedoms of `a` and their couplings: the
  // freedoms of a run of columns each of which holds the rows of the one
  // before and its own diagonal, split where another column holds only
  // some of them, so that every column holds each group whole or not at
  // all; the couplings read from the first column of each group.
  Groups freegroups(const SparseMatrix& a) const;
  // The pattern of the free freedoms' matrix as the groups give it: both
  // triangles without the diagonal, rows ascending, with room for another
  // half of its entries and one per column beyond them (the library's
  // input to AMD). Only where the groups are exact.
  static SparseMatrix grouppattern(const Groups& g);
  // The lower triangle of P R P^T for the ordering `perm` (factor column ->
  // reduced index), with the values of `a`, rows ascending in each column:
  // the couplings gathered by their rows first, then handed to their
  // columns row by row, so that each column takes its rows in order.
  // `upper`, when given, receives the pattern of the upper triangle that
  // this passes through (the rows of the lower one, in any order within a
  // column), which the supernodal analysis reads.
  SparseMatrix permutedlower(const SparseMatrix& a, const int* perm, std::vector<int>& inverse,
                             SparseMatrix* upper = nullptr) const;
  // Position in s of the coupling of the free freedoms ri and rj, or -1.
  long long slot(int ri, int rj) const;
  // s takes the values of `a`, whose free freedoms must have s's pattern:
  // false (s then partly overwritten) when they have not.
  bool refresh(const SparseMatrix& a);
  // Room in s for the values of `a` when they are lent, to give them back
  // in (pages untouched until then), s's own values kept.
  void makeroom(const SparseMatrix& a);
  // s takes the values of the whole matrix, unless it holds them already
  // (the values did not change since it took them).
  void takevalues();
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

  // The library's factorisation, whose factor the solutions use (sparsefactor.cpp).
  // CHOLMOD's view of `m`: its upper triangle (stype 1) or lower triangle
  // (stype -1); without values, its pattern only.
  static cholmod_sparse view(const SparseMatrix& m, int stype);
  bool samepattern() const { return L && analysed; }
  void analyse(const SparseMatrix& a);
  // The symbolic factor of the free freedoms of `a` for the ordering
  // `order` (position -> reduced index), as the library's analysis makes
  // it with its postorder: L's ordering and column counts, c.fl and c.lnz,
  // and the elimination tree `parent` of the final order. Found on the
  // groups of freedoms that share their couplings: the freedoms of a group
  // that follow one another in `order` are eliminated alike, so that the
  // tree and the counts of those blocks give the freedoms'. False when the
  // library fails.
  bool analyseorder(const Groups& groups, const int* order, std::vector<int>& parent);
  // AMD's ordering of the free freedoms (position -> reduced index) as the
  // library's default analysis finds it, on the pattern the groups give;
  // c.fl, c.lnz and c.anz as the library's routine leaves them.
  bool amdorder(const Groups& groups, int* order);
  // The pivot of factor column k (in the factor's order).
  double pivot(int k) const;
  // The first pivot (in factor order) that is zero, not finite or within
  // kMechanismEpsilons machine epsilons of its diagonal, or -1; `doubtful`
  // receives the first within n epsilons (as the band solver tells them
  // apart), or -1.
  int singularcolumn(int& doubtful) const;
  // The diagonal of the free freedom of reduced index k.
  double freediag(int k) const { return whole->diag(freeeq[k]); }
  // The highest-numbered equation that moves in the mechanism whose pivot
  // vanished at factor column k: the null vector L^-T e_k, back in the
  // model's numbering.
  int mechanismequation(int k);
  void factorsparse(const statics::SolveOptions& opt);
  // The negative pivots of an LDL' factor beyond doubt (beyond n machine
  // epsilons of their diagonals, as singularcolumn tells them apart).
  void countnegatives();

  // The values lent to the factorisation, given back or kept in their file
  // (sparselend.cpp).
  // Takes the values of the lent matrix for the factorisation. Given back
  // from s, those of the held freedoms' rows and columns are kept in
  // `heldvalues` (in the matrix's order: s holds all others) and `moved` is
  // made ready for giveback, which then allocates nothing. With a reader,
  // the values go to their file (sendaway: the matrix keeps its diagonals,
  // and `coupled` the couplings of free with held freedoms), and the row
  // indices too unless they are kept by node (`rowhash` receives their
  // hash): the file holds both. False when nothing was taken.
  bool borrow(std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved, std::uint64_t& rowhash);
  // A hash of an array's bytes (row indices or values).
  template <class T>
  static std::uint64_t contenthashof(const BigVector<T>& v) {
    return pio::contenthash(std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
  }
  // Puts the held freedoms' values `heldvalues` into their places of the
  // lent matrix's values `v`, in the matrix's order: all of their rows and
  // columns.
  void restoreheld(BigVector<double>& v, const std::vector<double>& heldvalues) const;
  // After a factorisation of values sent to their file: s is given up (a
  // later factorisation analyses again), and the lent matrix's row indices
  // are read back unless it keeps them by node. Row indices that differ in
  // any bit from those taken (hash `rowhash`; the file changed since it
  // was written) leave every row index naming its column's diagonal and
  // the values not numbers, and throw StageError.
  void rowsback(std::uint64_t rowhash);
  // Values in their file come back whole (bringback), when they are away.
  void valuesback();
  // Gives the lent matrix its values back, built in s's own storage: each
  // value of s moves to its place in the lent matrix (s's row indices
  // become those places) along the cycles of that permutation, then the
  // held freedoms' values fill the places left. s is given up; a later
  // factorisation analyses again.
  void giveback(const std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved);

  // The count of negative pivots by an LDL' factorisation of its own
  // (pivotcount.cpp).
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
  int supernodalnegatives(const statics::SolveOptions& opt);
  // The same count by a symmetric indefinite factorisation with pivoting
  // (LAPACK's Bunch-Kaufman, on the matrix dense), for a matrix on whose
  // order of elimination the count without pivoting meets a pivot of
  // round-off: a leading block of that order is singular, where the matrix
  // need not be. Over the free freedoms, or over every equation of the
  // band (`band`). Throws as a mechanism where the matrix is singular with
  // pivoting too (the shift on an eigenvalue); -1 where there is no such
  // routine or the matrix is too large to take dense.
  int pivotingnegatives(const statics::SolveOptions& opt, bool band);
};

}  // namespace solver::sparse
