#pragma once
// Flattened fixed-bound tables. Every dimension runs from 0 to its upper
// bound inclusive, as the model tables are described; entry 0 of the item
// dimension holds the count where a table says so.
//
// A table has its bounds from the start, but costs memory and time only
// for the entries that are written: its storage is taken from the system
// as pages that read as zero until they are first written, so creating,
// copying and giving back tables of a generous declaration costs what the
// model in them uses, not what the declaration allows.

#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace model {

namespace detail {
// Zero-filled storage of `bytes` bytes (std::bad_alloc when there is none),
// and its release; large blocks come from the system untouched.
void* zeroedstorage(std::size_t bytes);
void releasestorage(void* p, std::size_t bytes) noexcept;
// Copies `bytes` bytes from `from` to `to`, which holds zeros: blocks that
// are zero in `from` are not written, so that the copy costs memory only for
// what the original holds.
void copywritten(void* to, const void* from, std::size_t bytes) noexcept;
}  // namespace detail

// The allocator of the tables: zero-filled storage, on which an entry of
// a trivial type is value-initialised (to zero) without a write.
template <class T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() noexcept = default;
  template <class U>
  TableAllocator(const TableAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::zeroedstorage(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { detail::releasestorage(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    // Every table entry is constructed in storage just allocated, which
    // holds zeros: a trivial type needs nothing written.
    if constexpr (std::is_trivially_default_constructible_v<U> && std::is_arithmetic_v<U>)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U();
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TableAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using TableVector = std::vector<T, TableAllocator<T>>;

// A copy of a table's storage that costs what the table holds.
template <class T>
TableVector<T> copytable(const TableVector<T>& from) {
  if constexpr (std::is_trivially_copyable_v<T> && std::is_arithmetic_v<T>) {
    TableVector<T> to(from.size());
    detail::copywritten(to.data(), from.data(), from.size() * sizeof(T));
    return to;
  } else {
    return from;
  }
}

template <class T>
struct Array2 {
  TableVector<T> data;
  int n0 = 0, n1 = 0;  // extents (upper bound + 1)

  Array2() = default;
  Array2(const Array2& o) : data(copytable(o.data)), n0(o.n0), n1(o.n1) {}
  Array2(Array2&&) noexcept = default;
  Array2& operator=(const Array2& o) {
    if (this != &o) *this = Array2(o);
    return *this;
  }
  Array2& operator=(Array2&&) noexcept = default;

  // New bounds, every entry zero (the storage is new: nothing is written).
  void redim(int ub0, int ub1) {
    TableVector<T> fresh(static_cast<std::size_t>(ub0 + 1) * static_cast<std::size_t>(ub1 + 1));
    n0 = ub0 + 1;
    n1 = ub1 + 1;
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
  TableVector<T> data;
  int n0 = 0, n1 = 0, n2 = 0;  // extents (upper bound + 1)

  Array3() = default;
  Array3(const Array3& o) : data(copytable(o.data)), n0(o.n0), n1(o.n1), n2(o.n2) {}
  Array3(Array3&&) noexcept = default;
  Array3& operator=(const Array3& o) {
    if (this != &o) *this = Array3(o);
    return *this;
  }
  Array3& operator=(Array3&&) noexcept = default;

  // New bounds, every entry zero (the storage is new: nothing is written).
  void redim(int ub0, int ub1, int ub2) {
    TableVector<T> fresh(static_cast<std::size_t>(ub0 + 1) * static_cast<std::size_t>(ub1 + 1) *
                         static_cast<std::size_t>(ub2 + 1));
    n0 = ub0 + 1;
    n1 = ub1 + 1;
    n2 = ub2 + 1;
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
