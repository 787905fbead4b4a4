#pragma once
// Symmetric stiffness matrix in compressed sparse storage: the upper
// triangle, column by column.
//
// Equations are numbered 1..n as everywhere in the solver; column e - 1 of
// the arrays holds equation e. Column e lists the equations i <= e it
// couples with, ascending, so its last entry is its diagonal. Every
// equation has a diagonal entry, also one that no element stiffens, so that
// the penalty of a held freedom always has its place.
//
// The pattern comes from the element connectivity before any value is
// added (a node couples all its freedoms with all freedoms of every node it
// shares an element with); the element matrices are then added straight
// into it. Storage is three flat arrays: no per-entry allocation, and the
// layout is the one the sparse factorisation reads without a copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "solver/core/bigalloc.h"

namespace solver::sparse {

// How the solution stages solve the equations: the band solver, the sparse
// one, or the cheaper of the two for each matrix (Automatic). A run takes
// it once, where it starts (RunState::solver), from DERBIN_SOLVER.
enum class Method { Automatic, Band, Sparse };

// The arrays of a large matrix (bigalloc.h).
template <class T>
using BigVector = std::vector<T, bigalloc::Allocator<T>>;

// Reads values first .. first + count - 1 of a matrix from where it keeps
// them into `to`; false when they cannot be read.
using ValueReader = std::function<bool(std::size_t first, std::size_t count, double* to)>;

// The values of a matrix kept in a file alone (sendaway), while the memory
// is wanted for a factor of them: the diagonals stay here (they are the
// ones that change: penalties, shifts), all else is read back a block of
// columns at a time, each block checked against what the matrix held.
struct ValuesAway {
  std::vector<double> diagonal;       // of equations 1..n
  std::vector<int> blocks;            // the first column of each block, n last
  std::vector<std::uint64_t> hashes;  // of each block's values, its diagonals 0
  ValueReader read;
  int line = 0;                       // the statement a failed read is reported at
  std::size_t widest = 0;             // values of the largest block
  std::vector<double> buffer;         // the block read last, from the first read on
};

struct SparseMatrix {
  int n = 0;                  // equations
  BigVector<int> colptr;      // n + 1: column e - 1 at colptr[e - 1] .. colptr[e] - 1
  BigVector<int> rowind;      // row (equation - 1) of each entry, ascending in a column
  BigVector<double> values;
  // The row indices kept by node instead (compactrows): for each node the
  // rows of its last freedom's column, which begins every column of the
  // node; rowind is empty meanwhile.
  BigVector<int> noderows;
  std::vector<int> nodestart;  // node (0-based) -> its rows in noderows
  int rowsndof = 0;            // freedoms per node of noderows
  // The values kept in their file (sendaway): `values` is empty meanwhile,
  // diag() reads the diagonals kept here, and the passes over the columns
  // read the values by blocks (eachvalueblock). A copy of the matrix shares
  // them.
  std::shared_ptr<ValuesAway> away;

  std::size_t nnz() const { return noderows.empty() ? rowind.size() : static_cast<std::size_t>(colptr[n]); }
  // The row indices of column j (0-based): those of entries colptr[j] ..
  // colptr[j + 1] - 1, in order.
  const int* rows(int j) const {
    if (noderows.empty()) return rowind.data() + colptr[j];
    return noderows.data() + nodestart[static_cast<std::size_t>(j / rowsndof)];
  }
  // Keeps the row indices by node, some `ndof` times fewer, where every
  // column of a node's `ndof` freedoms holds the first rows of the node's
  // last column, as the pattern of elements makes them; rowind is given
  // up. False, nothing changed, for any other matrix. Only code that reads
  // the rows through rows() may take the matrix until expandrows.
  bool compactrows(int ndof);
  // Gives rowind back, the same row indices, from those kept by node.
  void expandrows();
  // Position of the diagonal of equation e (1..n): the last of its column.
  std::size_t diagpos(int e) const { return static_cast<std::size_t>(colptr[e]) - 1; }
  double diag(int e) const { return away ? away->diagonal[static_cast<std::size_t>(e)] : values[diagpos(e)]; }
  double& diag(int e) { return away ? away->diagonal[static_cast<std::size_t>(e)] : values[diagpos(e)]; }
  // Position of the coupling of equations i <= j (1-based), or -1 when the
  // pattern does not hold it.
  long long find(int i, int j) const;
  // Bytes the three arrays take.
  std::size_t bytes() const;
};

// Keeps the values of `a` in the file that `read` reads them from, which
// holds them as `a` does but for the diagonals (those stay in memory):
// `a.values` is given up, and `a.away` reads them back by blocks of whole
// nodes of `unit` columns (1, or a divisor of a.n) of some hundred
// kilobytes. A block read back that differs in any bit from what `a` held
// throws StageError (err::kFileAccess) at statement `line`. Nothing is done
// for a matrix whose values are away already.
void sendaway(SparseMatrix& a, ValueReader read, int unit, int line);

// The values sent away read back whole into a.values, as a held them with
// the diagonals as they are now. Values that differ in any bit from those
// sent away (the file changed meanwhile), or that cannot be read, leave
// a.values not numbers and throw StageError (err::kFileAccess).
void bringback(SparseMatrix& a);

// The columns of a matrix in blocks, with their values, in order: the
// values in memory as one block; values away, each block as it is read
// back (whole nodes of the unit they were sent away by), valid until the
// next is read.
//
//   for (ValueBlocks b(a); b.next();)
//     ... columns b.j0 .. b.j1 - 1, the value at position p at
//         b.values[p - a.colptr[b.j0]] ...
class ValueBlocks {
 public:
  explicit ValueBlocks(const SparseMatrix& a) : a_(a) {}
  // The next block; false after the last.
  bool next();
  int j0 = 0, j1 = 0;
  const double* values = nullptr;

 private:
  const SparseMatrix& a_;
  std::size_t block_ = 0;
};

// f(j0, j1, values) for each block of ValueBlocks.
template <class F>
void eachvalueblock(const SparseMatrix& a, F&& f) {
  for (ValueBlocks b(a); b.next();) f(b.j0, b.j1, b.values);
}

// f(i, j, value) for each stored entry of the upper triangle, row i <= column
// j counted from 1, the diagonal last in its column; the values read by
// blocks as ValueBlocks reads them.
template <class F>
void eachentry(const SparseMatrix& a, F&& f) {
  for (ValueBlocks b(a); b.next();)
    for (int j = b.j0 + 1; j <= b.j1; ++j) {
      const int first = a.colptr[j - 1];
      const int* rows = a.rows(j - 1);
      const double* values = b.values + (first - a.colptr[b.j0]);
      for (int p = first; p < a.colptr[j]; ++p) f(rows[p - first] + 1, j, values[p - first]);
    }
}

// Element connectivity for the pattern: element k joins the nodes
// nodes[first[k] .. first[k + 1]); first has one entry more than there are
// elements. Node numbers count from 1.
struct Connectivity {
  std::vector<int> first{0};
  std::vector<int> nodes;

  void add(const int* n, int count) {
    nodes.insert(nodes.end(), n, n + count);
    first.push_back(static_cast<int>(nodes.size()));
  }
  void add(std::initializer_list<int> n) { add(n.begin(), static_cast<int>(n.size())); }
  int elements() const { return static_cast<int>(first.size()) - 1; }
};

// The pattern of a model of `nnodes` nodes with `ndof` freedoms each (all
// values zero). Throws std::out_of_range for a node outside 1..nnodes and
// std::length_error when the pattern has more entries than a 32-bit index
// holds.
SparseMatrix pattern(int nnodes, int ndof, const Connectivity& elements);

// Adds the coupling v of equations r and c (1-based, either order) to `a`.
// Returns false, adding nothing, when the pattern does not hold it.
bool addentry(SparseMatrix& a, int r, int c, double v);

// y = A x for `ncases` vectors: x and y hold equation e (1..n) of vector q at
// [q * stride + e]. y is overwritten.
void multiply(const SparseMatrix& a, const double* x, double* y, int ncases, std::size_t stride);

// A matrix file of the sparse layout: an 8-byte mark "KSPARSE1", then as
// little-endian values the node count and freedoms per node (32-bit), the
// equation count n and the entry count (64-bit), colptr (n + 1 32-bit
// values), rowind (32-bit) and the values (IEEE doubles). It is written
// straight from the arrays, about 12 bytes per stored coupling, against 8
// bytes for every position of a band. Replaced atomically; throws
// std::runtime_error on failure.
void writeSparseFile(const std::string& path, const SparseMatrix& a, int nnodes, int ndof);

// Whether the file at `path` starts with the sparse layout's mark.
bool isSparseFile(const std::string& path);

// Reads a file written by writeSparseFile. Throws std::runtime_error when it
// cannot be read, is damaged (an index out of order or out of range, a short
// file) or belongs to another node count or freedom count.
SparseMatrix readSparseFile(const std::string& path, int nnodes, int ndof);

// What reads a matrix's row indices (all of them) and values (any run of
// them) as a matrix file holds them; each false when they cannot be read.
struct MatrixReader {
  std::function<bool(BigVector<int>& rowind)> rows;
  ValueReader values;
  explicit operator bool() const { return rows && values; }
};

// The reader of the matrix file at `path` of the sparse layout, written for
// a matrix of a's counts (equations and entries) of a model of `nnodes`
// nodes with `ndof` freedoms. The file is opened now and read from when
// asked: a file put in its place since (a replacement by rename) is not
// what is read. Empty when the file cannot be opened, is of the band
// layout, or its header or size does not fit those counts.
MatrixReader matrixreader(const std::string& path, const SparseMatrix& a, int nnodes, int ndof);

// The stiffness matrix of a matrix file in either layout: the sparse layout
// above, or the band layout that earlier runs wrote (the band array of rows
// 0..neq = nnodes * ndof + ndof and columns 0..bandwidth, column after
// column, entry (i, m) at byte 8 * (m * (neq + 1) + i), little-endian
// doubles, no header), which is read a column at a time without holding the
// band; its couplings that are zero are left out. Throws std::runtime_error
// for a file that cannot be read, is damaged or does not fit the model.
SparseMatrix readmatrixfile(const std::string& path, int nnodes, int ndof, int bandwidth);

// The upper band of `a` in the band solver's row storage (row i at
// band[i * stride], column 0 the used length, column 1 the diagonal,
// column c the coupling with equation i + c - 1), rows 0..n; stride is set
// to the widest row plus one.
BigVector<double> toband(const SparseMatrix& a, std::size_t& stride);

// The matrix of a band array (rows 1..n of `band`, row i at i * stride),
// keeping the couplings that are not zero and every diagonal.
SparseMatrix fromband(const double* band, std::size_t stride, int n);

}  // namespace solver::sparse
