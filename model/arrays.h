#pragma once
// Flattened fixed-bound tables. Every dimension runs from 0 to its upper
// bound inclusive, as the model tables are described; entry 0 of the item
// dimension holds the count where a table says so.
//
// A table has its bounds from the start, but costs memory and time only
// for the entries that are written: its storage is taken from the system
// as pages that read as zero until they are first written, so creating,
// copying and giving back tables of a generous declaration costs what the
// model in them uses, not what the declaration allows. Nothing is done
// entry by entry: a table of numbers is a block of zeros, not a row of
// constructed values.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace model {

namespace detail {
// Zero-filled storage of `bytes` bytes (std::bad_alloc when there is none),
// and its release. Large blocks come from the system untouched. A block
// given back is kept, blanked (the pages of a large one returned to the
// system), for the next request of its size: every clear of the model
// creates again the tables it gives back.
void* zeroedstorage(std::size_t bytes);
void releasestorage(void* p, std::size_t bytes) noexcept;
// Copies `bytes` bytes from `from` to `to`, which holds zeros: blocks that
// are zero in `from` are not written, so that the copy costs memory only for
// what the original holds.
void copywritten(void* to, const void* from, std::size_t bytes) noexcept;
}  // namespace detail

// The storage of a table of numbers: `size()` entries in one zero-filled
// block. Copies hold every entry bit for bit; comparison is entry by entry,
// as for a std::vector.
template <class T>
class TableBuffer {
  static_assert(std::is_arithmetic_v<T>, "a table buffer holds numbers");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  TableBuffer() noexcept = default;
  // `n` entries, every one zero.
  explicit TableBuffer(std::size_t n) : p_(take(n)), n_(n) {}
  TableBuffer(const TableBuffer& o) : TableBuffer(o.n_) {
    if (n_ != 0) detail::copywritten(p_, o.p_, n_ * sizeof(T));
  }
  TableBuffer(TableBuffer&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  TableBuffer& operator=(const TableBuffer& o) {
    if (this != &o) TableBuffer(o).swap(*this);
    return *this;
  }
  TableBuffer& operator=(TableBuffer&& o) noexcept {
    TableBuffer(std::move(o)).swap(*this);
    return *this;
  }
  ~TableBuffer() {
    if (p_) detail::releasestorage(p_, n_ * sizeof(T));
  }

  void swap(TableBuffer& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
  }
  friend void swap(TableBuffer& a, TableBuffer& b) noexcept { a.swap(b); }

  std::size_t size() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }
  T* data() noexcept { return p_; }
  const T* data() const noexcept { return p_; }
  T* begin() noexcept { return p_; }
  T* end() noexcept { return p_ + n_; }
  const T* begin() const noexcept { return p_; }
  const T* end() const noexcept { return p_ + n_; }
  const T* cbegin() const noexcept { return p_; }
  const T* cend() const noexcept { return p_ + n_; }
  T& operator[](std::size_t i) {
    assert(i < n_);
    return p_[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < n_);
    return p_[i];
  }

  friend bool operator==(const TableBuffer& a, const TableBuffer& b) {
    return a.n_ == b.n_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  static T* take(std::size_t n) {
    if (n == 0) return nullptr;
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::zeroedstorage(n * sizeof(T)));
  }

  T* p_ = nullptr;
  std::size_t n_ = 0;
};

// The storage of a table: a block of zeros for numbers, a vector of
// value-initialised entries for anything else (names).
template <class T>
using TableVector = std::conditional_t<std::is_arithmetic_v<T>, TableBuffer<T>, std::vector<T>>;

template <class T>
struct Array2 {
  TableVector<T> data;
  int n0 = 0, n1 = 0;  // extents (upper bound + 1)

  Array2() = default;
  Array2(const Array2&) = default;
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
  Array3(const Array3&) = default;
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
