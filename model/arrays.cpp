#include "model/arrays.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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
#undef FEA_MAPPED_TABLES
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef FEA_MAPPED_TABLES
#endif
#endif

namespace model::detail {

namespace {

#ifdef FEA_MAPPED_TABLES
// Blocks from this size up are mapped from the system page by page, which
// it hands out zero-filled when they are first touched; smaller ones come
// from the heap, zero-filled by calloc.
constexpr std::size_t kMapped = 256 * 1024;

std::size_t pages(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
#endif

}  // namespace

void* zeroedstorage(std::size_t bytes) {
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

void releasestorage(void* p, std::size_t bytes) noexcept {
  if (!p) return;
#ifdef FEA_MAPPED_TABLES
  if (bytes >= kMapped) {
    ::munmap(p, pages(bytes));
    return;
  }
#endif
  std::free(p);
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
