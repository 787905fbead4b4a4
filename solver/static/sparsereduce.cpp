// The free freedoms' matrix: the held freedoms set apart, the pattern that
// the symbolic analysis orders, and the ordered copy that the
// factorisation reads, with its values taken again from the whole matrix.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "solver/core/bigalloc.h"
#include "solver/static/sparseparts.h"

namespace solver::sparse {

void Factorization::Impl::reduce(const SparseMatrix& a, const std::vector<char>& held, bool many) {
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

void Factorization::Impl::penalties(const SparseMatrix& a) {
  penalty.resize(heldeqs.size());
  for (std::size_t h = 0; h < heldeqs.size(); ++h) penalty[h] = a.diag(heldeqs[h]);
}

SparseMatrix Factorization::Impl::natural(const SparseMatrix& a, bool values) const {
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

bool Factorization::Impl::extendsprevious(const SparseMatrix& a, int j) {
  if (j == 0) return false;
  const int* cp = a.colptr.data();
  const int before = cp[j] - cp[j - 1];
  if (cp[j + 1] - cp[j] < before) return false;
  const int* r = a.rows(j);
  const int* q = a.rows(j - 1);
  return r == q || std::equal(q, q + before, r);
}

SparseMatrix Factorization::Impl::naturalpattern(const SparseMatrix& a) const {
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

Factorization::Impl::Groups Factorization::Impl::freegroups(const SparseMatrix& a) const {
  const int n = a.n;
  const int* cp = a.colptr.data();
  const int* red = reduced.data() + 1;
  // The run of columns of each equation (its first column): a column that
  // holds the rows of the one before, which ends with its diagonal, and
  // then its own diagonal goes on with that one's run, so that the
  // freedoms of a run are all coupled with one another.
  std::vector<int> run(static_cast<std::size_t>(n));
  std::vector<char> cut(static_cast<std::size_t>(n) + 1, 0);
  for (int j = 0; j < n; ++j) {
    const int length = cp[j + 1] - cp[j], before = j > 0 ? cp[j] - cp[j - 1] : 0;
    const bool chains = before > 0 && length == before + 1 && a.rows(j - 1)[before - 1] == j - 1 &&
                        a.rows(j)[length - 1] == j && extendsprevious(a, j);
    run[static_cast<std::size_t>(j)] = chains ? run[static_cast<std::size_t>(j - 1)] : j;
    cut[static_cast<std::size_t>(j)] = !chains;
  }
  cut[static_cast<std::size_t>(n)] = 1;
  // The columns of a run hold the same rows before it: its first column
  // tells them. Where it holds only some freedoms of an earlier run, that
  // run splits at the ends of the rows it holds. The free rows of every
  // free column counted on the way (a run's further columns add their
  // diagonals).
  double couplings = 0.0;
  for (int j = 0, freerows = 0; j < n; ++j) {
    if (run[static_cast<std::size_t>(j)] != j) {
      freerows += red[j] >= 0;
      if (red[j] >= 0) couplings += freerows;
      continue;
    }
    const int* rows = a.rows(j);
    const int length = cp[j + 1] - cp[j];
    freerows = 0;
    for (int k = 0; k < length; ++k) freerows += red[rows[k]] >= 0;
    if (red[j] >= 0) couplings += freerows;
    for (int k = 0; k < length && rows[k] < j;) {
      const int r = rows[k++];
      int e = r;
      while (k < length && rows[k] == e + 1 && run[static_cast<std::size_t>(e + 1)] == run[static_cast<std::size_t>(r)]) {
        ++e;
        ++k;
      }
      cut[static_cast<std::size_t>(r)] = 1;
      cut[static_cast<std::size_t>(e + 1)] = 1;
    }
  }
  // The groups: the free freedoms between two cuts, and the first column
  // of each.
  Groups g;
  g.of.assign(static_cast<std::size_t>(rn), -1);
  std::vector<int> column;
  int lead = 0;       // the first equation of the group in hand
  bool empty = true;  // no free freedom in it yet
  for (int j = 0; j < n; ++j) {
    if (cut[static_cast<std::size_t>(j)]) {
      lead = j;
      empty = true;
    }
    const int ri = red[j];
    if (ri < 0) continue;
    if (empty && ri > 0) g.start.push_back(ri);
    if (empty) column.push_back(lead);
    empty = false;
    g.of[static_cast<std::size_t>(ri)] = static_cast<int>(column.size()) - 1;
  }
  if (rn > 0) g.start.push_back(rn);
  const int ng = g.count();
  // The couplings: each group's rows in its first column, the groups
  // before it, ascending as the rows are; each also handed to the group
  // before, after those it has already.
  const int* of = g.of.data();
  auto each = [&](int h, auto&& f) {
    const int j = column[static_cast<std::size_t>(h)];
    const int* rows = a.rows(j);
    int last = -1;
    for (int k = 0, length = cp[j + 1] - cp[j]; k < length && rows[k] < j; ++k) {
      const int ri = red[rows[k]];
      if (ri < 0) continue;
      const int other = of[ri];
      if (other != last && other != h) f(other);
      last = other;
    }
  };
  g.adjp.assign(static_cast<std::size_t>(ng) + 1, 0);
  int* ap = g.adjp.data();
  double implied = 0.0;  // the couplings of free freedoms the groups give
  for (int h = 0; h < ng; ++h) {
    double before = 0.0;
    each(h, [&](int other) {
      ++ap[h + 1];
      ++ap[other + 1];
      before += g.size(other);
    });
    const double size = g.size(h);
    implied += size * before + 0.5 * size * (size + 1.0);
  }
  for (int h = 0; h < ng; ++h) ap[h + 1] += ap[h];
  g.adj.resize(static_cast<std::size_t>(ap[ng]));
  std::vector<int> next(g.adjp.begin(), g.adjp.end() - 1);
  int* adj = g.adj.data();
  for (int h = 0; h < ng; ++h)
    each(h, [&](int other) {
      adj[next[static_cast<std::size_t>(h)]++] = other;
      adj[next[static_cast<std::size_t>(other)]++] = h;
    });
  g.exact = implied == couplings;
  return g;
}

SparseMatrix Factorization::Impl::grouppattern(const Groups& g) {
  const int ng = g.count();
  const int n = g.start.back();
  SparseMatrix m;
  m.n = n;
  m.colptr.assign(static_cast<std::size_t>(n) + 1, 0);
  int* cp = m.colptr.data();
  const int* start = g.start.data();
  // Each freedom of group h: the freedoms of the groups coupled with it
  // and of its own, but itself, all ascending.
  long long total = 0;
  for (int h = 0; h < ng; ++h) {
    int length = g.size(h) - 1;
    for (int q = g.adjp[static_cast<std::size_t>(h)]; q < g.adjp[static_cast<std::size_t>(h) + 1]; ++q)
      length += g.size(g.adj[static_cast<std::size_t>(q)]);
    for (int e = start[h]; e < start[h + 1]; ++e) cp[e + 1] = length;
    total += static_cast<long long>(length) * g.size(h);
  }
  // Beyond the library's indices: none (its own analysis then says so).
  if (total + total / 2 + n > std::numeric_limits<int>::max()) return SparseMatrix();
  for (int e = 0; e < n; ++e) cp[e + 1] += cp[e];
  const std::size_t nz = static_cast<std::size_t>(cp[n]);
  bigalloc::resizeunset(m.rowind, nz + nz / 2 + static_cast<std::size_t>(n));  // the room unwritten
  int* out = m.rowind.data();
  for (int h = 0; h < ng; ++h) {
    const int* q0 = g.adj.data() + g.adjp[static_cast<std::size_t>(h)];
    const int* q1 = g.adj.data() + g.adjp[static_cast<std::size_t>(h) + 1];
    const int* mid = std::lower_bound(q0, q1, h);
    for (int e = start[h]; e < start[h + 1]; ++e) {
      int* to = out + cp[e];
      for (const int* q = q0; q < mid; ++q)
        for (int r = start[*q]; r < start[*q + 1]; ++r) *to++ = r;
      for (int r = start[h]; r < start[h + 1]; ++r)
        if (r != e) *to++ = r;
      for (const int* q = mid; q < q1; ++q)
        for (int r = start[*q]; r < start[*q + 1]; ++r) *to++ = r;
    }
  }
  return m;
}

SparseMatrix Factorization::Impl::permutedlower(const SparseMatrix& a, const int* perm, std::vector<int>& inverse,
                                                SparseMatrix* upper) const {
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
  // The couplings by their rows: the upper triangle's columns.
  SparseMatrix byrows;
  byrows.n = rn;
  byrows.colptr.assign(static_cast<std::size_t>(rn) + 1, 0);
  int* cp = m.colptr.data();
  int* rp = byrows.colptr.data();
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
  bigalloc::resizeunset(byrows.rowind, nnz);
  BigVector<int> byplace;
  bigalloc::resizeunset(byplace, nnz);
  {
    std::vector<int> at(rp, rp + rn);
    int* next = at.data();
    int* bycolumn = byrows.rowind.data();
    int* bywhere = byplace.data();
    auto put = [bycolumn, bywhere](int q, int column, int p) {
      bycolumn[q] = column;
      bywhere[q] = p;
    };
    eachrun([&](const Run& r) {
      eachrow(r, [&](int x, int t, int k) {
        if (x < r.low[t]) {
          for (int u = t; u < r.m; ++u) put(next[r.y[u]]++, x, r.start[u] + k);
        } else if (x > r.high[t]) {
          int q = next[x];
          for (int u = t; u < r.m; ++u) put(q++, r.y[u], r.start[u] + k);
          next[x] = q;
        } else {
          for (int u = t; u < r.m; ++u) {
            const int y = r.y[u];
            put(next[std::max(x, y)]++, std::min(x, y), r.start[u] + k);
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
  const int* bycolumn = byrows.rowind.data();
  const int* bywhere = byplace.data();
  for (int row = 0; row < rn; ++row)
    for (int t = rp[row], end = rp[row + 1]; t < end; ++t) {
      const int q = next[bycolumn[t]]++;
      rows[q] = row;
      values[q] = av[bywhere[t]];
    }
  if (upper) *upper = std::move(byrows);
  return m;
}

long long Factorization::Impl::slot(int ri, int rj) const {
  const int x = iperm[ri], y = iperm[rj];
  const int c = std::min(x, y), row = std::max(x, y);
  const auto b = s.rowind.begin() + s.colptr[c], e = s.rowind.begin() + s.colptr[c + 1];
  const auto it = std::lower_bound(b, e, row);
  return it != e && *it == row ? it - s.rowind.begin() : -1;
}

bool Factorization::Impl::refresh(const SparseMatrix& a) {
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

void Factorization::Impl::makeroom(const SparseMatrix& a) {
  if (lent != &a || s.values.capacity() >= a.nnz()) return;
  BigVector<double> room;
  room.reserve(a.nnz());
  room.assign(s.values.begin(), s.values.end());
  s.values.swap(room);
}

void Factorization::Impl::takevalues() {
  if (sholds && s.values.size() == s.nnz() && contenthashof(whole->values) == sfrom) {
    makeroom(*whole);
    return;
  }
  refresh(*whole);
}

}  // namespace solver::sparse
