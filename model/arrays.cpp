#include "model/arrays.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define FEA_MAPPED_TABLES 1
#endif
// Under AddressSanitizer the tables stay on its heap, where every access
// beyond a table is caught; its calloc leaves large blocks untouched too.
#if defined(__SANITIZE_ADDRESS__)
#define FEA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FEA_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef FEA_ADDRESS_SANITIZER
#undef FEA_MAPPED_TABLES
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

namespace model::detail {

namespace {

std::size_t pagesize() {
#if defined(__unix__) || defined(__APPLE__)
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
#else
  return 4096;
#endif
}

// Blocks from this size up are mapped from the system page by page, which
// it hands out zero-filled when they are first touched (where the build
// maps them); smaller ones come from the heap, zero-filled by calloc.
constexpr std::size_t kMapped = 256 * 1024;

#ifdef FEA_MAPPED_TABLES
std::size_t pages(std::size_t bytes) { return (bytes + pagesize() - 1) / pagesize() * pagesize(); }
#endif

void* systemstorage(std::size_t bytes) {
#ifdef FEA_MAPPED_TABLES
  if (bytes >= kMapped) {
    void* p = ::mmap(nullptr, pages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
#endif
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void systemrelease(void* p, std::size_t bytes) noexcept {
#ifdef FEA_MAPPED_TABLES
  if (bytes >= kMapped) {
    ::munmap(p, pages(bytes));
    return;
  }
#endif
  std::free(p);
}

// Sets `bytes` bytes from `p` to zero. The whole pages of a large block are
// given back to the system instead, which hands them out zero-filled when
// next touched: this costs what was written, not what the block holds.
void blank(void* p, std::size_t bytes) noexcept {
  auto* s = static_cast<unsigned char*>(p);
#ifdef __linux__
  if (bytes >= kMapped) {
    const std::size_t page = pagesize();
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(s);
    const std::uintptr_t first = (at + page - 1) / page * page;
    const std::uintptr_t last = (at + bytes) / page * page;
    if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
      std::memset(s, 0, first - at);
      std::memset(reinterpret_cast<unsigned char*>(last), 0, at + bytes - last);
      return;
    }
  }
#endif
  std::memset(s, 0, bytes);
}

// Blocks given back are kept, blanked, for the next request of their size:
// every clear of the model creates again the tables it gives back, and a
// block kept costs neither the heap's bookkeeping nor, under the
// sanitizers, fresh memory. Blocks from kKept bytes up are kept, at most
// kKeptBlocks of them (the tables of a few documents) and kKeptBytes bytes
// (the pages of the large ones are the system's while they are kept); the
// oldest goes first. Under
// AddressSanitizer a kept block is poisoned, so that a use of a table
// after it is gone is still caught.
constexpr std::size_t kKept = 1024;
constexpr std::size_t kKeptBlocks = 256;
constexpr std::size_t kKeptBytes = std::size_t{1} << 30;

struct Kept {
  std::mutex lock;
  struct Block {
    void* p;
    std::size_t bytes;
  };
  Block blocks[kKeptBlocks];  // oldest first
  std::size_t count = 0;
  std::size_t bytes = 0;

  void drop(std::size_t k) {
    bytes -= blocks[k].bytes;
    std::copy(blocks + k + 1, blocks + count, blocks + k);
    --count;
  }
};

// Never destroyed: tables of static objects are given back after the end
// of main.
Kept& kept() {
  static Kept* k = new Kept;
  return *k;
}

}  // namespace

void* zeroedstorage(std::size_t bytes) {
  if (bytes >= kKept) {
    Kept& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    for (std::size_t i = k.count; i-- > 0;) {
      if (k.blocks[i].bytes != bytes) continue;
      void* p = k.blocks[i].p;
      k.drop(i);
      ASAN_UNPOISON_MEMORY_REGION(p, bytes);
      return p;
    }
  }
  return systemstorage(bytes);
}

void releasestorage(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kKept || bytes > kKeptBytes) {
    systemrelease(p, bytes);
    return;
  }
  blank(p, bytes);
  ASAN_POISON_MEMORY_REGION(p, bytes);
  Kept& k = kept();
  std::lock_guard<std::mutex> hold(k.lock);
  while (k.count == kKeptBlocks || (k.count > 0 && k.bytes + bytes > kKeptBytes)) {
    const Kept::Block oldest = k.blocks[0];
    k.drop(0);
    ASAN_UNPOISON_MEMORY_REGION(oldest.p, oldest.bytes);
    systemrelease(oldest.p, oldest.bytes);
  }
  k.blocks[k.count++] = {p, bytes};
  k.bytes += bytes;
}

namespace {

// Whether `n` bytes from `s` are all zero.
bool zeros(const unsigned char* s, std::size_t n) { return n == 0 || (s[0] == 0 && std::memcmp(s, s + 1, n - 1) == 0); }

// Copies the non-zero pieces of [from, from + bytes) of at most a page each,
// pieces aligned to `page` in the source.
void copypieces(unsigned char* to, const unsigned char* from, std::size_t bytes, std::size_t page) {
  const auto start = reinterpret_cast<std::uintptr_t>(from);
  std::size_t at = 0;
  while (at < bytes) {
    const std::size_t n = std::min(bytes - at, page - (start + at) % page);
    if (!zeros(from + at, n)) std::memcpy(to + at, from + at, n);
    at += n;
  }
}

#ifdef __linux__
// The pages of [from, from + bytes) the process has never touched (neither
// in memory nor swapped out), which hold zeros: `untouched[k]` for the k-th
// page from the one `from` lies in. False when the system does not say.
bool untouchedpages(const void* from, std::size_t bytes, std::size_t page, std::vector<char>& untouched) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(from) / page;
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(from) + bytes - 1) / page;
  const std::size_t count = last - first + 1;
  // Opened for each copy: a descriptor kept open would describe the parent
  // in a child process.
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::uint64_t> entries(count);
  const std::size_t want = count * sizeof(std::uint64_t);
  std::size_t have = 0;
  while (have < want) {
    const ssize_t got = ::pread(fd, reinterpret_cast<char*>(entries.data()) + have, want - have,
                                static_cast<off_t>(first * sizeof(std::uint64_t) + have));
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (have != want) return false;
  constexpr std::uint64_t kPresent = std::uint64_t{1} << 63, kSwapped = std::uint64_t{1} << 62;
  untouched.resize(count);
  for (std::size_t k = 0; k < count; ++k) untouched[k] = (entries[k] & (kPresent | kSwapped)) == 0;
  return true;
}
#endif

}  // namespace

void copywritten(void* to, const void* from, std::size_t bytes) noexcept {
  // A page of zeros is left as the new storage has it; a page the process
  // never touched is not even read (reading it would map it).
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  constexpr std::size_t kBlock = 4096;
  if (bytes == 0) return;
#ifdef __linux__
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (bytes >= 16 * page) {
    try {
      std::vector<char> untouched;
      if (untouchedpages(from, bytes, page, untouched)) {
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(from);
        std::size_t at = 0;
        for (std::size_t k = 0; at < bytes; ++k) {
          const std::size_t n = std::min(bytes - at, page - (start + at) % page);
          if (!untouched[k]) copypieces(d + at, s + at, n, kBlock);
          at += n;
        }
        return;
      }
    } catch (const std::bad_alloc&) {
      // Every page is looked at instead.
    }
  }
#endif
  copypieces(d, s, bytes, kBlock);
}

}  // namespace model::detail
