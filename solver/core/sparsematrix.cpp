/*
 * Keeps symmetric stiffness matrices as their upper triangle, stored column by column (colptr,
 * rowind, values), with equations zero-based and each column's rows ascending and ending at its
 * diagonal. pattern builds that structure from element connectivity, addentry adds into it and
 * multiply applies it to vectors. writeSparseFile and readSparseFile keep the matrix in a
 * little-endian file headed by kMark, and matrixreader reads a file's rows or value ranges on
 * demand. compactrows keeps one row list per node. sendaway drops the values but keeps the
 * diagonals and block hashes, so that ValueBlocks and bringback can read the values back and check
 * them.
 */
#include "solver/core/sparsematrix.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <sys/types.h>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/io/digest.h"
#include "solver/core/errors.h"
#include "solver/core/files.h"

namespace solver::sparse {

namespace {

// The eight bytes that open every sparse matrix file; isSparseFile tells the two file kinds apart
// by these bytes alone.
constexpr char kMark[8] = {'K', 'S', 'P', 'A', 'R', 'S', 'E', '1'};

// Reverses the bytes of v on a big-endian host and returns v unchanged on a little-endian one;
// because reversal undoes itself, readValues uses the same call to bring file values back to host
// order.
template <class T>
T toLittle(T v) {
  if constexpr (std::endian::native == std::endian::big) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    std::reverse(b, b + sizeof(T));
    std::memcpy(&v, b, sizeof(T));
  }
  return v;
}

// The bytes of `count` values as they stand in memory.
template <class T>
std::string_view bytesof(const T* v, std::size_t count) {
  return {reinterpret_cast<const char*>(v), count * sizeof(T)};
}

// Writes `count` values of T in little-endian order, a block at a time.
// (A failed write writes nothing after it; the commit then fails.)
template <class T>
void writeValues(RunStream& f, const T* v, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    f.write(bytesof(v, count));
  } else {
    std::vector<T> buf;
    // At most 65536 values are copied and converted at a time, which keeps the extra buffer
    // bounded; the loop stops once the stream reports a failure.
    for (std::size_t i = 0; i < count && f.ok(); i += 65536) {
      const std::size_t m = std::min<std::size_t>(65536, count - i);
      buf.assign(v + i, v + i + m);
      for (T& x : buf) x = toLittle(x);
      f.write(bytesof(buf.data(), m));
    }
  }
}

template <class T>
bool readValues(std::FILE* f, T* v, std::size_t count) {
  // A short read returns false; the values are converted only after the whole count has arrived.
  if (std::fread(v, sizeof(T), count, f) != count) return false;
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i < count; ++i) v[i] = toLittle(v[i]);
  return true;
}

// A file open for reading, closed when it goes.
struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using InFile = std::unique_ptr<std::FILE, CloseFile>;

InFile openforreading(const std::string& path) {
  std::string why;
  InFile f(pio::openRegularFile(path, &why));
  if (!f) throw std::runtime_error("cannot open " + path + ": " + why);
  return f;
}

}  // namespace

// Position in rowind and values of entry (i, j), with 1-based equations given in either order,
// since only the upper triangle is stored; -1 when an index is out of range or the entry lies
// outside the pattern. Example: find(5, 3) swaps to (3, 5) and binary-searches column 4's rows for
// row 2.
long long SparseMatrix::find(int i, int j) const {
  if (i > j) std::swap(i, j);
  if (i < 1 || j > n) return -1;
  const int* b = rows(j - 1);
  const int* e = b + (colptr[j] - colptr[j - 1]);
  const int* p = std::lower_bound(b, e, i - 1);
  if (p == e || *p != i - 1) return -1;
  return colptr[j - 1] + (p - b);
}

std::size_t SparseMatrix::bytes() const {
  return colptr.size() * sizeof(int) + rowind.size() * sizeof(int) + values.size() * sizeof(double) +
         noderows.size() * sizeof(int) + nodestart.size() * sizeof(int);
}

bool SparseMatrix::compactrows(int ndof) {
  // Refuses, leaving the matrix untouched, when it is already compacted, when n is not a whole
  // number of nodes or when the arrays disagree in size.
  if (!noderows.empty() || ndof < 1 || n <= 0 || n % ndof != 0 ||
      colptr.size() != static_cast<std::size_t>(n) + 1 || rowind.size() != static_cast<std::size_t>(colptr[n]))
    return false;
  const int nodes = n / ndof;
  std::size_t total = 0;
  // First pass, changing nothing yet: within each node's ndof columns, the last column's rows must
  // begin with every other column's rows, as pattern lays them out, so every column's rows are a
  // prefix of that one list. Example, ndof 2: the rows {0, 1, 2} and {0, 1, 2, 3} keep only {0, 1,
  // 2, 3}.
  for (int b = 0; b < nodes; ++b) {
    const int last = (b + 1) * ndof - 1;
    const int* lr = rowind.data() + colptr[last];
    const int length = colptr[last + 1] - colptr[last];
    for (int j = b * ndof; j < last; ++j) {
      const int l = colptr[j + 1] - colptr[j];
      if (l > length || !std::equal(lr, lr + l, rowind.data() + colptr[j])) return false;
    }
    total += static_cast<std::size_t>(length);
  }
  BigVector<int> kept;
  kept.reserve(total);
  nodestart.assign(static_cast<std::size_t>(nodes), 0);
  // nodestart[b] is where node b's kept list begins in noderows.
  for (int b = 0; b < nodes; ++b) {
    const int last = (b + 1) * ndof - 1;
    nodestart[static_cast<std::size_t>(b)] = static_cast<int>(kept.size());
    kept.insert(kept.end(), rowind.begin() + colptr[last], rowind.begin() + colptr[last + 1]);
  }
  noderows.swap(kept);
  rowsndof = ndof;
  // The matrix is kept so to be small beside the factor: its rows' block
  // is taken by the next large block (the factor's, bigalloc.h).
  BigVector<int>().swap(rowind);
  return true;
}

void SparseMatrix::expandrows() {
  if (noderows.empty()) return;
  BigVector<int> r;
  r.reserve(static_cast<std::size_t>(colptr[n]));
  for (int j = 0; j < n; ++j) {
    const int* from = rows(j);
    r.insert(r.end(), from, from + (colptr[j + 1] - colptr[j]));
  }
  rowind.swap(r);
  BigVector<int>().swap(noderows);
  std::vector<int>().swap(nodestart);
  rowsndof = 0;
}

SparseMatrix pattern(int nnodes, int ndof, const Connectivity& elements) {
  if (nnodes < 0 || ndof < 1) throw std::out_of_range("pattern of a model without freedoms");
  const long long neq = static_cast<long long>(nnodes) * ndof;
  if (neq > std::numeric_limits<int>::max() - 1) throw std::length_error("too many equations");
  // Node pairs (a <= b) of every element, gathered per column node b by a
  // counting pass: lists[b] holds the nodes a it meets, then each node
  // itself so that every freedom has its diagonal.
  std::vector<std::int64_t> count(static_cast<std::size_t>(nnodes) + 2, 0);
  const int ne = elements.elements();
  // Calls f(a, b) for each pair of distinct nodes of an element with a < b; a node listed twice in
  // one element makes no pair with itself, and pairs met in several elements are removed later by
  // unique.
  auto forpairs = [&](auto&& f) {
    for (int k = 0; k < ne; ++k) {
      const int* nd = elements.nodes.data() + elements.first[k];
      const int m = elements.first[k + 1] - elements.first[k];
      for (int x = 0; x < m; ++x)
        for (int y = 0; y < m; ++y) {
          const int a = nd[x], b = nd[y];
          if (a < b) f(a, b);
        }
    }
  };
  // Every node is checked before any counting, so the pairs below index count, lists and fill only
  // within range.
  for (int node : elements.nodes)
    if (node < 1 || node > nnodes) throw std::out_of_range("element node " + std::to_string(node) + " outside the model");
  // count[b + 1] gathers the size of node b's list, with one extra slot for the node itself; after
  // the running sum, count[b] is where that list starts and count[nnodes + 1] is the total.
  forpairs([&](int, int b) { ++count[b + 1]; });
  for (int b = 1; b <= nnodes; ++b) ++count[b + 1];
  for (int b = 1; b <= nnodes + 1; ++b) count[b] += count[b - 1];
  std::vector<int> lists(static_cast<std::size_t>(count[nnodes + 1]));
  std::vector<std::int64_t> fill(count.begin(), count.end() - 1);
  forpairs([&](int a, int b) { lists[fill[b]++] = a; });
  for (int b = 1; b <= nnodes; ++b) lists[fill[b]++] = b;
  // Sorted and without repeats; node b's list ends with b itself.
  std::vector<std::int64_t> len(static_cast<std::size_t>(nnodes) + 1, 0);
  for (int b = 1; b <= nnodes; ++b) {
    int* lb = lists.data() + count[b];
    int* le = lists.data() + fill[b];
    std::sort(lb, le);
    // b is larger than every a stored with it, so after sorting b stands last and len[b] - 1
    // neighbours precede it.
    len[b] = std::unique(lb, le) - lb;
  }
  // Freedom d of node b couples with every freedom of the nodes before it
  // in its list and with freedoms 1..d of its own node.
  std::int64_t total = 0;
  for (int b = 1; b <= nnodes; ++b)
    total += (len[b] - 1) * ndof * ndof + static_cast<std::int64_t>(ndof) * (ndof + 1) / 2;
  if (total > std::numeric_limits<int>::max()) throw std::length_error("stiffness pattern too large");

  SparseMatrix a;
  a.n = static_cast<int>(neq);
  a.colptr.resize(static_cast<std::size_t>(a.n) + 1);
  bigalloc::resizeunset(a.rowind, static_cast<std::size_t>(total));  // written whole below
  bigalloc::assignzeros(a.values, static_cast<std::size_t>(total));
  std::size_t pos = 0;
  int col = 0;
  int* rows = a.rowind.data();
  for (int b = 1; b <= nnodes; ++b) {
    const int* lb = lists.data() + count[b];
    const int own = (b - 1) * ndof;
    // The node's first column; each further one repeats the column before
    // and adds its own diagonal.
    a.colptr[col++] = static_cast<int>(pos);
    for (std::int64_t k = 0; k + 1 < len[b]; ++k) {
      const int first = (lb[k] - 1) * ndof;
      for (int q = 0; q < ndof; ++q) rows[pos++] = first + q;
    }
    rows[pos++] = own;
    for (int d = 2; d <= ndof; ++d) {
      const std::size_t start = static_cast<std::size_t>(a.colptr[col - 1]);
      a.colptr[col++] = static_cast<int>(pos);
      // Copies the previous column's rows to the end and appends the next diagonal. Example, ndof
      // 2, node 2 with neighbour node 1: columns 2 and 3 get the rows {0, 1, 2} and {0, 1, 2, 3}.
      pos = static_cast<std::size_t>(std::copy(rows + start, rows + pos, rows + pos) - rows);
      rows[pos++] = own + d - 1;
    }
  }
  a.colptr[col] = static_cast<int>(pos);
  return a;
}

bool addentry(SparseMatrix& a, int r, int c, double v) {
  const long long p = a.find(r, c);
  if (p < 0) return false;
  a.values[static_cast<std::size_t>(p)] += v;
  return true;
}

// x and y each hold ncases vectors stride apart, with equation e of case q at offset q * stride +
// e and index 0 unused. The values are read from a.values, so they must be in memory; y is cleared
// before x is read, so the two must not overlap.
void multiply(const SparseMatrix& a, const double* x, double* y, int ncases, std::size_t stride) {
  for (int q = 0; q < ncases; ++q) {
    const double* xq = x + q * stride + 1;  // equation e at xq[e - 1]
    double* yq = y + q * stride + 1;
    std::fill(yq, yq + a.n, 0.0);
    for (int j = 0; j < a.n; ++j) {
      const int pe = a.colptr[j + 1];
      const double xj = xq[j];
      double s = 0.0;
      for (int p = a.colptr[j]; p < pe; ++p) {
        const int i = a.rowind[p];
        const double v = a.values[p];
        // Each stored off-diagonal entry acts twice, as (j, i) through s and as (i, j) straight
        // into yq[i], which gives the full symmetric product from one triangle.
        if (i == j) {
          s += v * xj;
        } else {
          s += v * xq[i];      // row j of the lower half
          yq[i] += v * xj;     // row i of the upper half
        }
      }
      yq[j] += s;
    }
  }
}

// Layout: kMark, then nnodes and ndof as 32-bit values, then n and the entry count as 64-bit
// values, then colptr (n + 1 ints), rowind (nnz ints) and values (nnz doubles), all little-endian;
// readSparseFile and matrixreader compute their offsets from this order.
void writeSparseFile(const std::string& path, const SparseMatrix& a, int nnodes, int ndof) {
  RunStream f(path);
  const std::int32_t head32[2] = {toLittle<std::int32_t>(nnodes), toLittle<std::int32_t>(ndof)};
  const std::int64_t head64[2] = {toLittle<std::int64_t>(a.n), toLittle<std::int64_t>(static_cast<std::int64_t>(a.nnz()))};
  f.write(bytesof(kMark, sizeof kMark));
  f.write(bytesof(head32, 2));
  f.write(bytesof(head64, 2));
  writeValues(f, a.colptr.data(), a.colptr.size());
  writeValues(f, a.rowind.data(), a.rowind.size());
  writeValues(f, a.values.data(), a.values.size());
  if (!f.commit()) throw std::runtime_error(f.error());
}

bool isSparseFile(const std::string& path) {
  const InFile f(pio::openRegularFile(path));
  if (!f) return false;
  char mark[sizeof kMark] = {};
  return std::fread(mark, 1, sizeof mark, f.get()) == sizeof mark && std::memcmp(mark, kMark, sizeof mark) == 0;
}

SparseMatrix readSparseFile(const std::string& path, int nnodes, int ndof) {
  const InFile file = openforreading(path);
  std::FILE* f = file.get();
  const auto damaged = [&] { return std::runtime_error("matrix file " + path + " is damaged"); };
  char mark[sizeof kMark] = {};
  std::int32_t head32[2] = {};
  std::int64_t head64[2] = {};
  if (std::fread(mark, 1, sizeof mark, f) != sizeof mark || std::memcmp(mark, kMark, sizeof mark) != 0 ||
      !readValues(f, head32, 2) || !readValues(f, head64, 2))
    throw damaged();
  const long long neq = static_cast<long long>(nnodes) * ndof;
  if (head32[0] != nnodes || head32[1] != ndof || head64[0] != neq)
    throw std::runtime_error("matrix file " + path + " does not match the model's size");
  const std::int64_t nnz = head64[1];
  // Each column holds at least its diagonal, so fewer entries than equations cannot be right, and
  // more entries than an int can index cannot be held.
  if (nnz < neq || nnz > std::numeric_limits<int>::max()) throw damaged();
  // The file must hold exactly what the header announces.
  if (fseeko(f, 0, SEEK_END) != 0) throw damaged();
  const long long size = ftello(f);
  // Example: neq 2 and nnz 3 need 32 + 4 * 3 + 12 * 3 = 80 bytes; any other size counts as damage.
  const long long want = static_cast<long long>(sizeof mark + sizeof head32 + sizeof head64) +
                         4LL * (neq + 1) + 12LL * nnz;
  if (size != want || fseeko(f, static_cast<off_t>(sizeof mark + sizeof head32 + sizeof head64), SEEK_SET) != 0)
    throw damaged();
  SparseMatrix a;
  a.n = static_cast<int>(neq);
  a.colptr.resize(static_cast<std::size_t>(neq) + 1);
  a.rowind.resize(static_cast<std::size_t>(nnz));
  a.values.resize(static_cast<std::size_t>(nnz));
  if (!readValues(f, a.colptr.data(), a.colptr.size()) || !readValues(f, a.rowind.data(), a.rowind.size()) ||
      !readValues(f, a.values.data(), a.values.size()))
    throw damaged();
  // Columns in order, rows ascending within a column and ending at the
  // diagonal: what the solver relies on.
  if (a.colptr[0] != 0 || a.colptr[a.n] != nnz) throw damaged();
  // Also proves that every colptr step is positive and within nnz, so later walks over a column
  // stay inside the arrays.
  for (int j = 0; j < a.n; ++j) {
    const int b = a.colptr[j], e = a.colptr[j + 1];
    if (e <= b || e > nnz) throw damaged();
    for (int p = b; p < e; ++p)
      if (a.rowind[p] < 0 || a.rowind[p] > j || (p > b && a.rowind[p] <= a.rowind[p - 1])) throw damaged();
    if (a.rowind[e - 1] != j) throw damaged();
  }
  return a;
}

// Returns an empty reader, without throwing, when the file is missing or when its header, counts
// or size disagree with a.
MatrixReader matrixreader(const std::string& path, const SparseMatrix& a, int nnodes, int ndof) {
  std::FILE* opened = pio::openRegularFile(path);
  if (!opened) return {};
  const std::shared_ptr<std::FILE> f(opened, CloseFile());
  char mark[sizeof kMark] = {};
  std::int32_t head32[2] = {};
  std::int64_t head64[2] = {};
  if (std::fread(mark, 1, sizeof mark, f.get()) != sizeof mark || std::memcmp(mark, kMark, sizeof mark) != 0 ||
      !readValues(f.get(), head32, 2) || !readValues(f.get(), head64, 2))
    return {};
  const long long nnz = static_cast<long long>(a.nnz());
  if (head32[0] != nnodes || head32[1] != ndof || head64[0] != a.n || head64[1] != nnz) return {};
  const long long header = static_cast<long long>(sizeof mark + sizeof head32 + sizeof head64);
  // start is where the values begin, and the rows lie in the 4 * nnz bytes before it. Example: n 2
  // and nnz 3 give 32 + 12 + 12 = 56.
  const long long start = header + 4LL * (a.n + 1LL) + 4LL * nnz;
  if (fseeko(f.get(), 0, SEEK_END) != 0 || ftello(f.get()) != start + 8LL * nnz) return {};
  MatrixReader reader;
  reader.rows = [f, start, nnz](BigVector<int>& rowind) {
    bigalloc::resizeunset(rowind, static_cast<std::size_t>(nnz));  // read whole, or not taken
    return fseeko(f.get(), static_cast<off_t>(start - 4LL * nnz), SEEK_SET) == 0 &&
           readValues(f.get(), rowind.data(), rowind.size());
  };
  // The range test is written as count <= nnz - first so that it cannot overflow; each call seeks
  // first, because both readers share one file and one position.
  reader.values = [f, start, nnz](std::size_t first, std::size_t count, double* to) {
    return first <= static_cast<std::size_t>(nnz) && count <= static_cast<std::size_t>(nnz) - first &&
           fseeko(f.get(), static_cast<off_t>(start + 8LL * static_cast<long long>(first)), SEEK_SET) == 0 &&
           readValues(f.get(), to, count);
  };
  return reader;
}

namespace {

// Values of a block of a matrix's values away: this many at most, unless a
// single unit of columns holds more. Small enough to stay in the
// processor's cache while a pass works on it.
constexpr std::size_t kAwayBlock = std::size_t{1} << 16;

// The hash of the values v of columns j0 .. j1 - 1 of `a` with their
// diagonals 0 (the diagonals in v are set to 0).
std::uint64_t blockhash(const SparseMatrix& a, int j0, int j1, double* v) {
  const int base = a.colptr[j0];
  for (int j = j0; j < j1; ++j) v[a.colptr[j + 1] - 1 - base] = 0.0;
  return pio::contenthash(bytesof(v, static_cast<std::size_t>(a.colptr[j1] - base)));
}

[[noreturn]] void changedfile(int line) {
  throw StageError(err::kFileAccess, line, "THE STIFFNESS MATRIX FILE CHANGED WHILE THE RUN USED IT");
}

}  // namespace

void sendaway(SparseMatrix& a, ValueReader read, int unit, int line) {
  if (a.away) return;
  // A unit that does not divide n falls back to single columns, so every block ends on a unit
  // boundary.
  if (unit < 1 || a.n % unit != 0) unit = 1;
  auto w = std::make_shared<ValuesAway>();
  w->read = std::move(read);
  w->line = line;
  w->diagonal.assign(static_cast<std::size_t>(a.n) + 1, 0.0);
  // The diagonals stay in memory, indexed by 1-based equation, and replace whatever a later read
  // brings in their place.
  for (int e = 1; e <= a.n; ++e) w->diagonal[static_cast<std::size_t>(e)] = a.values[a.diagpos(e)];
  std::size_t widest = 0;
  // Each block takes whole units while its values stay within kAwayBlock; the first unit is taken
  // regardless, so a unit larger than that limit makes a block of its own. Example: with unit 3,
  // columns are added three at a time until the next three would pass 65536 values.
  for (int j = 0; j < a.n;) {
    const int j0 = j;
    do j += unit;
    while (j < a.n && static_cast<std::size_t>(a.colptr[j + unit] - a.colptr[j0]) <= kAwayBlock);
    w->blocks.push_back(j0);
    widest = std::max(widest, static_cast<std::size_t>(a.colptr[j] - a.colptr[j0]));
  }
  w->blocks.push_back(a.n);
  w->widest = widest;
  std::vector<double> block(widest);
  for (std::size_t b = 0; b + 1 < w->blocks.size(); ++b) {
    const int j0 = w->blocks[b], j1 = w->blocks[b + 1];
    std::copy(a.values.begin() + a.colptr[j0], a.values.begin() + a.colptr[j1], block.begin());
    // The hashes leave the diagonals out, so a source whose diagonals differ from the held ones
    // still passes the check.
    w->hashes.push_back(blockhash(a, j0, j1, block.data()));
  }
  BigVector<double>().swap(a.values);
  a.away = std::move(w);
}

bool ValueBlocks::next() {
  // With the values in memory there is one block of all columns on the first call, and none after
  // that or when n is 0.
  if (!a_.away) {
    if (block_++ > 0 || a_.n <= 0) return false;
    j0 = 0;
    j1 = a_.n;
    values = a_.values.data();
    return true;
  }
  ValuesAway& w = *a_.away;
  if (block_ + 1 >= w.blocks.size()) return false;
  const std::size_t b = block_++;
  j0 = w.blocks[b];
  j1 = w.blocks[b + 1];
  const int base = a_.colptr[j0];
  // One buffer serves every block, so this call overwrites the previous block's values.
  if (w.buffer.size() < w.widest) w.buffer.resize(w.widest);
  double* v = w.buffer.data();
  // A missing reader, a failed read and a differing hash all end in the changed-file StageError.
  if (!w.read || !w.read(static_cast<std::size_t>(base), static_cast<std::size_t>(a_.colptr[j1] - base), v) ||
      blockhash(a_, j0, j1, v) != w.hashes[b])
    changedfile(w.line);
  // The held diagonals go back into the last slot of each column.
  for (int j = j0; j < j1; ++j) v[a_.colptr[j + 1] - 1 - base] = w.diagonal[static_cast<std::size_t>(j) + 1];
  values = v;
  return true;
}

void bringback(SparseMatrix& a) {
  if (!a.away) return;
  const std::shared_ptr<ValuesAway> w = a.away;
  BigVector<double> v;
  bigalloc::resizeunset(v, static_cast<std::size_t>(a.colptr[static_cast<std::size_t>(a.n)]));
  bool read = true;
  // A failed block leaves v partly filled; v is then set to NaN throughout, the matrix returns to
  // its in-memory form anyway, and the error is raised again.
  try {
    eachvalueblock(a, [&](int j0, int j1, const double* block) {
      std::copy(block, block + (a.colptr[j1] - a.colptr[j0]), v.begin() + a.colptr[j0]);
    });
  } catch (const StageError&) {
    read = false;
  }
  a.away = nullptr;
  if (!read) std::fill(v.begin(), v.end(), std::numeric_limits<double>::quiet_NaN());
  a.values.swap(v);
  if (!read) changedfile(w->line);
}

SparseMatrix readmatrixfile(const std::string& path, int nnodes, int ndof, int bandwidth) {
  // A file not headed by kMark is read as a band file: bandwidth + 1 columns of n + ndof + 1
  // doubles each, with column m starting at 8 * m * rows bytes and column 0 never read.
  if (isSparseFile(path)) return readSparseFile(path, nnodes, ndof);
  const long long n = static_cast<long long>(nnodes) * ndof;
  const long long rows = n + ndof + 1;  // rows 0..neq
  if (nnodes < 0 || ndof < 1 || bandwidth < 1 || n > std::numeric_limits<int>::max() - ndof)
    throw std::runtime_error("matrix file " + path + " does not match the model's size");
  const InFile file = openforreading(path);
  std::FILE* f = file.get();
  const auto misfit = [&] { return std::runtime_error("matrix file " + path + " does not match the model's size"); };
  if (fseeko(f, 0, SEEK_END) != 0) throw misfit();
  const long long size = ftello(f);
  if (size != 8LL * rows * (bandwidth + 1LL)) throw misfit();
  // Column m of the file holds the couplings of equation i with i + m - 1.
  std::vector<double> column(static_cast<std::size_t>(rows));
  auto readcolumn = [&](int m) {
    if (fseeko(f, static_cast<off_t>(8LL * m * rows), SEEK_SET) != 0 ||
        !readValues(f, column.data(), column.size()))
      throw std::runtime_error("cannot read " + path);
  };
  SparseMatrix a;
  a.n = static_cast<int>(n);
  a.colptr.assign(static_cast<std::size_t>(n) + 1, 0);
  const int widest = static_cast<int>(std::min<long long>(bandwidth, n));
  // The first pass counts entries for zero-based column i + m - 2 in its colptr slot one place
  // later; the diagonal (m = 1) is kept even when zero, and other zeros are dropped. Example: i 2,
  // m 3 couples equations 2 and 4 and is counted for column 3.
  for (int m = 1; m <= widest; ++m) {
    readcolumn(m);
    for (long long i = 1; i + m - 1 <= n; ++i)
      if (m == 1 || column[i] != 0.0) ++a.colptr[i + m - 1];
  }
  for (int j = 0; j < a.n; ++j) {
    if (a.colptr[j + 1] > std::numeric_limits<int>::max() - a.colptr[j]) throw std::length_error("matrix too large");
    a.colptr[j + 1] += a.colptr[j];
  }
  a.rowind.resize(static_cast<std::size_t>(a.colptr[a.n]));
  a.values.resize(a.rowind.size());
  // The widest coupling first: within a column the rows come out ascending
  // and the diagonal last.
  std::vector<int> next(a.colptr.begin(), a.colptr.end() - 1);
  for (int m = widest; m >= 1; --m) {
    readcolumn(m);
    for (long long i = 1; i + m - 1 <= n; ++i) {
      const double v = column[i];
      if (m != 1 && v == 0.0) continue;
      const long long j = i + m - 2;
      a.rowind[next[j]] = static_cast<int>(i - 1);
      a.values[next[j]++] = v;
    }
  }
  return a;
}

BigVector<double> toband(const SparseMatrix& a, std::size_t& stride) {
  int width = 1;
  // Rows ascend within a column, so its first row is its farthest coupling; width is the largest
  // span found, and at least 1.
  for (int j = 0; j < a.n; ++j) width = std::max(width, j - a.rowind[a.colptr[j]] + 1);
  stride = static_cast<std::size_t>(width) + 1;
  // Band row e (a 1-based equation) holds in slot c the coupling with equation e + c - 1, and in
  // slot 0 the largest c stored there; row 0 stays zero.
  BigVector<double> band((static_cast<std::size_t>(a.n) + 1) * stride, 0.0);
  for (int j = 0; j < a.n; ++j)
    for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p) {
      const int i = a.rowind[p];
      const int c = j - i + 1;
      double* row = band.data() + (static_cast<std::size_t>(i) + 1) * stride;
      row[c] = a.values[p];
      if (c > row[0]) row[0] = c;
    }
  return band;
}

// Inverse of toband: slot 0 of each row is ignored, band row 0 is never read, slots past equation
// n are skipped, and zeros off the diagonal are dropped.
SparseMatrix fromband(const double* band, std::size_t stride, int n) {
  SparseMatrix a;
  a.n = n;
  a.colptr.assign(static_cast<std::size_t>(n) + 1, 0);
  auto at = [&](int i, std::size_t c) { return band[static_cast<std::size_t>(i) * stride + c]; };
  // Count per column, then fill: entry (i, c) is the coupling of equation
  // i with equation i + c - 1.
  for (int i = 1; i <= n; ++i)
    for (std::size_t c = 1; c < stride && i + static_cast<long long>(c) - 1 <= n; ++c)
      if (c == 1 || at(i, c) != 0.0) ++a.colptr[i + c - 1];
  for (int j = 0; j < n; ++j) a.colptr[j + 1] += a.colptr[j];
  a.rowind.resize(static_cast<std::size_t>(a.colptr[n]));
  a.values.resize(a.rowind.size());
  std::vector<int> next(a.colptr.begin(), a.colptr.end() - 1);
  // Walking i upward fills each column with ascending rows, and the diagonal (c = 1) arrives last.
  for (int i = 1; i <= n; ++i)
    for (std::size_t c = 1; c < stride && i + static_cast<long long>(c) - 1 <= n; ++c) {
      const double v = at(i, c);
      if (c != 1 && v == 0.0) continue;
      const int j = i + static_cast<int>(c) - 2;  // column of equation i + c - 1
      a.rowind[next[j]] = i - 1;
      a.values[next[j]++] = v;
    }
  return a;
}

}  // namespace solver::sparse
