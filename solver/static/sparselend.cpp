// The caller's values lent to the factorisation while it runs, so that the
// memory does not hold them twice: given back from the ordered copy, or
// kept in the matrix file that holds them while the factor stands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "solver/core/bigalloc.h"
#include "solver/static/sparseparts.h"

namespace solver::sparse {

bool Factorization::Impl::borrow(std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved,
                                 std::uint64_t& rowhash) {
  if (!lent || lent != whole || lent->away || lent->values.size() != lent->nnz() || s.values.size() != s.nnz() ||
      s.values.capacity() < lent->nnz())
    return false;
  SparseMatrix& a = *lent;
  if (readback) {
    coupled.clear();
    eachcoupling(a, [&](int, int, int p) { coupled.push_back(a.values[p]); });
    sendaway(a, readback.values, rowsndof, statics::kLineElimination);
    // Rows kept by node need not be read back: they stay so.
    if (!(rowsndof > 0 && a.compactrows(rowsndof))) {
      rowhash = contenthashof(a.rowind);
      BigVector<int>().swap(a.rowind);
    }
    return true;
  }
  moved.assign((s.nnz() + 63) / 64, 0);
  heldvalues.reserve(a.nnz() - s.nnz());
  for (int j = 0; j < a.n; ++j)
    for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
      if (reduced[j + 1] < 0 || reduced[a.rowind[p] + 1] < 0) heldvalues.push_back(a.values[p]);
  BigVector<double>().swap(a.values);
  return true;
}

void Factorization::Impl::restoreheld(BigVector<double>& v, const std::vector<double>& heldvalues) const {
  const SparseMatrix& a = *lent;
  std::size_t h = 0;
  for (int j = 0; j < a.n; ++j)
    for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
      if (reduced[j + 1] < 0 || reduced[a.rowind[p] + 1] < 0) v[static_cast<std::size_t>(p)] = heldvalues[h++];
}

void Factorization::Impl::rowsback(std::uint64_t rowhash) {
  s = SparseMatrix();
  sholds = false;
  std::vector<int>().swap(iperm);
  analysed = false;
  SparseMatrix& a = *lent;
  if (!a.noderows.empty() || !a.rowind.empty()) return;
  const std::size_t nnz = static_cast<std::size_t>(a.colptr[static_cast<std::size_t>(a.n)]);
  BigVector<int> r;
  if (readback.rows(r) && r.size() == nnz && contenthashof(r) == rowhash) {
    a.rowind.swap(r);
    return;
  }
  r.resize(nnz);
  for (int j = 0; j < a.n; ++j) std::fill(r.begin() + a.colptr[j], r.begin() + a.colptr[j + 1], j);
  a.rowind.swap(r);
  a.away = nullptr;
  bigalloc::resizeunset(a.values, nnz);
  std::fill(a.values.begin(), a.values.end(), std::numeric_limits<double>::quiet_NaN());
  throw StageError(err::kFileAccess, statics::kLineElimination, "THE STIFFNESS MATRIX FILE CHANGED WHILE THE RUN USED IT");
}

void Factorization::Impl::valuesback() {
  if (lent && lent->away) bringback(*lent);
}

void Factorization::Impl::giveback(const std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved) {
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
  restoreheld(v, heldvalues);
  a.values.swap(v);
  s = SparseMatrix();
  sholds = false;
  std::vector<int>().swap(iperm);
  analysed = false;
}

}  // namespace solver::sparse
