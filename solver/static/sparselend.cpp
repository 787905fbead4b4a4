// The caller's values lent to the factorisation while it runs, so that the
// memory does not hold them twice: given back from the ordered copy, or
// read back from the matrix file that holds them; and put aside to that
// file for the largest solution of a run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "solver/core/bigalloc.h"
#include "solver/static/sparseparts.h"

namespace solver::sparse {

bool Factorization::Impl::borrow(std::vector<double>& heldvalues, std::vector<std::uint64_t>& moved,
                                 std::uint64_t& lenthash, std::uint64_t& rowhash) {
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

void Factorization::Impl::restoreheld(BigVector<double>& v, const std::vector<double>& heldvalues,
                                      bool diagonals) const {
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

void Factorization::Impl::readvaluesback(const std::vector<double>& heldvalues, std::uint64_t lenthash,
                                         std::uint64_t rowhash) {
  BigVector<double> v;
  v.swap(s.values);
  s = SparseMatrix();
  sholds = false;
  std::vector<int>().swap(iperm);
  analysed = false;
  fromfile(v, heldvalues, lenthash, &rowhash, statics::kLineElimination);
}

void Factorization::Impl::fromfile(BigVector<double>& v, const std::vector<double>& heldvalues,
                                   std::uint64_t valuehash, const std::uint64_t* rowhash, int line) {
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

void Factorization::Impl::backfromaside() {
  if (!aside) return;
  aside = false;
  std::vector<double>().swap(coupled);
  valuesback();
}

bool Factorization::Impl::canputvaluesaside() const {
  return valuesread && lent && lent == whole && readback && lent->values.size() == lent->nnz() &&
         contenthashof(lent->values) == readhash;
}

void Factorization::Impl::putvaluesaside() {
  BigVector<double>().swap(lent->values);
  bigalloc::trim();
}

void Factorization::Impl::valuesback() {
  BigVector<double> v;
  fromfile(v, readheld, readhash, nullptr, statics::kLineBackSubstitution);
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
  restoreheld(v, heldvalues, false);
  a.values.swap(v);
  s = SparseMatrix();
  sholds = false;
  std::vector<int>().swap(iperm);
  analysed = false;
}

}  // namespace solver::sparse
