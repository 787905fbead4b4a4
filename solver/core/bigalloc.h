#pragma once
// Memory for the large arrays that stay for a whole stage (the stiffness
// matrix, its factor, the band): blocks of 4 MB and more are aligned to
// 2 MB and asked to be backed by huge pages, for the whole huge pages they
// hold (a huge page at the block's end would hold memory the block does not
// use); smaller blocks come from malloc as usual.
//
// These arrays are written whole soon after they are taken. In small pages
// each 4 kB of the first write traps into the kernel: on a virtual machine
// measured at 0.27 GB/s, so that the factor's first writes took a fifth of
// a large static run; in huge pages the same writes ran at 0.6-2 GB/s. The
// resident memory is the same.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace solver::bigalloc {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kLarge = std::size_t{4} << 20;

// malloc-compatible: the block is released with std::free. Returns nullptr
// when memory runs out.
inline void* allocate(std::size_t bytes) {
  if (bytes < kLarge) return std::malloc(bytes == 0 ? 1 : bytes);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
#if defined(MADV_HUGEPAGE)
  if (p) ::madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  return p;
}

inline void* allocatezero(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  void* p = allocate(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}

inline void release(void* p) { std::free(p); }

// std::allocator for std::vector of large arrays.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = bigalloc::allocate(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { bigalloc::release(p); }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
};

}  // namespace solver::bigalloc
