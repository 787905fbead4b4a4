#pragma once
// Memory for the large arrays that stay for a whole stage (the stiffness
// matrix, its factor, the band): blocks of 4 MB and more are mapped on their
// own in whole huge pages (2 MB), aligned to them, and asked to be backed by
// huge pages, the last one too (it holds less than 2 MB that the block does
// not use); smaller blocks come from malloc as usual, whose heap derbin
// keeps in huge pages too (apps/derbin/heappages.h).
//
// These arrays are written whole soon after they are taken. In small pages
// each 4 kB of the first write traps into the kernel: on a virtual machine
// some 25 microseconds a page, so that the factor's first writes took a
// fifth of a large static run; in huge pages the same writes ran at
// 0.2-2 GB/s, and pages taken again within a second of being given back
// at some 25 GB/s.
//
// A freed large block is kept for the next large blocks, which take its
// pages instead of fresh ones that the kernel clears again (the stages free
// and take arrays of the same sizes in turn; on a virtual machine pages
// given back for a few seconds come from the host again, at some 4 s a
// gigabyte). A block that a kept one holds takes its front, and the rest
// stays kept; a larger one is mapped afresh with the pages of the kept
// blocks moved into its front, as many as it needs (mremap: the pages move
// without a copy), fresh pages only beyond them. trim gives the kept
// blocks back at once (within a Deferred, all but the front it keeps). A
// fresh page is taken only when no kept one is left, so the resident
// memory never exceeds the most that the live blocks held, each rounded
// up to whole huge pages; trim where memory of the C library's own comes
// next.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace solver::bigalloc {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kLarge = std::size_t{4} << 20;

// malloc-compatible: the block is released with release (never with
// std::free). Returns nullptr when memory runs out.
void* allocate(std::size_t bytes);
// allocate with every byte 0.
void* allocatezero(std::size_t count, std::size_t size);
// realloc-compatible: p (from allocate or null) holds `bytes` from now on,
// its first bytes as they were; nullptr, p left as it was, when memory runs
// out.
void* reallocate(void* p, std::size_t bytes);
// Frees p (null, a block of allocate or reallocate).
void release(void* p);
// Gives every kept block back to the system: where no large block will be
// taken for a while, or before the largest is.
void trim();
// The bytes of the kept blocks.
std::size_t kept();

// While one lives, trim gives back the kept pages beyond the first `keep`
// bytes (whole huge pages), which the blocks taken meanwhile take instead
// of fresh pages; the rest goes back as it ends, if a trim was asked for
// meanwhile. For a stage that frees its large blocks and at once takes a
// block of a size it knows: the block takes pages just freed, and the
// resident memory stays where fresh pages would have put it. One within
// another keeps its front beside the outer one's.
class Deferred {
 public:
  explicit Deferred(std::size_t keep);
  ~Deferred();
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;

 private:
  std::size_t outer_;  // what the Deferred around this one keeps
};

namespace detail {
// Set by resizeunset and assignzeros for the one resize they make.
inline thread_local bool leaveunset = false, takezeros = false;
}  // namespace detail

// std::allocator for std::vector of large arrays.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = detail::takezeros ? bigalloc::allocatezero(n, sizeof(T)) : bigalloc::allocate(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { bigalloc::release(p); }
  // A value made without arguments (by resize, or the count constructor)
  // is T(), unless resizeunset or assignzeros leave it as the memory holds
  // it.
  template <class U>
  void construct(U* p) {
    if (std::is_trivially_default_constructible_v<U> && detail::leaveunset) return;
    ::new (static_cast<void*>(p)) U();
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
};

// v holds n values; those beyond its size are left as the memory holds
// them, for a caller that writes every one of them at once: clearing them
// first would be a pass over the whole array for nothing.
template <class V>
void resizeunset(V& v, std::size_t n) {
  static_assert(std::is_trivially_default_constructible_v<typename V::value_type>);
  struct Scope {
    Scope() { detail::leaveunset = true; }
    ~Scope() { detail::leaveunset = false; }
  } scope;
  v.resize(n);
}

// v holds n zeros, in a fresh large block where one is mapped (whose pages
// the system gives cleared already), else cleared here.
template <class V>
void assignzeros(V& v, std::size_t n) {
  static_assert(std::is_arithmetic_v<typename V::value_type>);
  V().swap(v);
  struct Scope {
    Scope() { detail::leaveunset = detail::takezeros = true; }
    ~Scope() { detail::leaveunset = detail::takezeros = false; }
  } scope;
  v.resize(n);
}

}  // namespace solver::bigalloc
