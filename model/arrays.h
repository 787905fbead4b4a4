#pragma once
// Flattened fixed-bound tables. Every dimension runs from 0 to its upper
// bound inclusive, as the model tables are described; entry 0 of the item
// dimension holds the count where a table says so.

#include <cassert>
#include <cstddef>
#include <vector>

namespace model {

template <class T>
struct Array2 {
  std::vector<T> data;
  int n0 = 0, n1 = 0;  // extents (upper bound + 1)

  void redim(int ub0, int ub1) {
    n0 = ub0 + 1;
    n1 = ub1 + 1;
    std::vector<T> fresh(static_cast<std::size_t>(n0) * static_cast<std::size_t>(n1));
    data.swap(fresh);
  }
  int ubound0() const { return n0 - 1; }
  int ubound1() const { return n1 - 1; }
  bool inbounds(long long i, long long j) const { return i >= 0 && i < n0 && j >= 0 && j < n1; }
  T& operator()(int i, int j) {
    assert(inbounds(i, j));
    return data[static_cast<std::size_t>(i) * n1 + j];
  }
  const T& operator()(int i, int j) const {
    assert(inbounds(i, j));
    return data[static_cast<std::size_t>(i) * n1 + j];
  }
};

template <class T>
struct Array3 {
  std::vector<T> data;
  int n0 = 0, n1 = 0, n2 = 0;  // extents (upper bound + 1)

  void redim(int ub0, int ub1, int ub2) {
    n0 = ub0 + 1;
    n1 = ub1 + 1;
    n2 = ub2 + 1;
    std::vector<T> fresh(static_cast<std::size_t>(n0) * static_cast<std::size_t>(n1) *
                         static_cast<std::size_t>(n2));
    data.swap(fresh);
  }
  int ubound0() const { return n0 - 1; }
  int ubound1() const { return n1 - 1; }
  int ubound2() const { return n2 - 1; }
  bool inbounds(long long i, long long j, long long k) const {
    return i >= 0 && i < n0 && j >= 0 && j < n1 && k >= 0 && k < n2;
  }
  T& operator()(int i, int j, int k) {
    assert(inbounds(i, j, k));
    return data[(static_cast<std::size_t>(i) * n1 + j) * n2 + k];
  }
  const T& operator()(int i, int j, int k) const {
    assert(inbounds(i, j, k));
    return data[(static_cast<std::size_t>(i) * n1 + j) * n2 + k];
  }
};

}  // namespace model
