#include "solver/core/bigalloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace solver::bigalloc {

namespace {

std::size_t roundedup(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

// A large block: its first byte, the bytes mapped for it (whole huge
// pages) and the bytes asked for.
struct Block {
  char* p = nullptr;
  std::size_t size = 0, bytes = 0;
};

struct Blocks {
  std::mutex lock;
  std::vector<Block> live, kept;
  int deferring = 0;       // the Deferred that live
  std::size_t keep = 0;    // the bytes the live ones keep
  bool trimasked = false;  // a trim asked for while one lived
};

Blocks& blocks() {
  static Blocks* b = new Blocks;  // never destroyed: blocks may be freed at exit
  return *b;
}

#if defined(__linux__)

void unmap(char* p, std::size_t size) {
  if (size > 0) ::munmap(p, size);
}

// The block's pages are backed by huge pages, its last one too: a huge page
// that the block fills in part holds less than 2 MB it does not use, where
// small pages would each take a trap of their own on their first write
// (some 25 microseconds on a virtual machine, 2 MB of small pages some
// 12 ms; a huge page 0.1-5 ms).
void advise(char* p, std::size_t size) { ::madvise(p, size, MADV_HUGEPAGE); }

// A fresh mapping of `size` bytes (whole huge pages) at a huge page's
// boundary, or null.
char* mapfresh(std::size_t size) {
  const std::size_t span = size + kHugePage;
  void* m = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char* base = static_cast<char*>(m);
  char* p = reinterpret_cast<char*>(roundedup(reinterpret_cast<std::uintptr_t>(base), kHugePage));
  unmap(base, static_cast<std::size_t>(p - base));
  unmap(p + size, static_cast<std::size_t>(base + span - (p + size)));
  return p;
}

// At most this many blocks are kept.
constexpr std::size_t kKeptBlocks = 16;
// A fresh mapping holds zeros.
constexpr bool kFreshIsZero = true;

#else

// Elsewhere a large block is an aligned block of the C library, given back
// when freed.
void unmap(char* p, std::size_t) { std::free(p); }
void advise(char*, std::size_t) {}
char* mapfresh(std::size_t size) { return static_cast<char*>(std::aligned_alloc(kHugePage, size)); }
constexpr std::size_t kKeptBlocks = 0;
constexpr bool kFreshIsZero = false;

#endif

#if defined(__linux__)

// Moves the pages of kept blocks, the largest first, into the front of the
// fresh mapping at p of `size` bytes, as far as they go: the block takes
// pages that the process holds already, as they are, instead of pages that
// the kernel clears (on a virtual machine, pages given back for a while are
// taken from the host again, at some 4 s a gigabyte). A kept block that
// holds more than is needed keeps the rest. Returns the bytes moved.
std::size_t movekept(std::vector<Block>& kept, char* p, std::size_t size) {
  std::sort(kept.begin(), kept.end(), [](const Block& a, const Block& b) { return a.size > b.size; });
  std::size_t moved = 0;
  auto k = kept.begin();
  for (; k != kept.end() && moved < size; ++k) {
    const std::size_t part = std::min(k->size, size - moved);
    void* to = ::mremap(k->p, part, part, MREMAP_MAYMOVE | MREMAP_FIXED, p + moved);
    if (to == MAP_FAILED) {
      // The range may have lost its mapping: mapped afresh, it holds zeros.
      ::mmap(p + moved, size - moved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      break;
    }
    moved += part;
    if (part < k->size) {
      k->p += part;
      k->size -= part;
      break;
    }
    k->size = 0;
  }
  kept.erase(std::remove_if(kept.begin(), kept.end(), [](const Block& b) { return b.size == 0; }), kept.end());
  return moved;
}

#else

std::size_t movekept(std::vector<Block>&, char*, std::size_t) { return 0; }

#endif

// A large block of `bytes`: the front of the smallest kept block that
// holds it (what lies beyond stays kept), else a fresh mapping
// whose front takes the pages of the kept blocks, as many as it needs
// (every kept block when it needs more than they hold). `dirty` receives
// the bytes at the front that hold what earlier blocks left there; every
// byte beyond is 0.
void* take(std::size_t bytes, std::size_t& dirty) {
  const std::size_t size = roundedup(bytes, kHugePage);
  if (size < bytes) return nullptr;
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  auto best = b.kept.end();
  for (auto it = b.kept.begin(); it != b.kept.end(); ++it)
    if (it->size >= size && (best == b.kept.end() || it->size < best->size)) best = it;
  Block block;
  if (best != b.kept.end()) {
    block = *best;
    b.kept.erase(best);
    if (block.size > size) b.kept.push_back({block.p + size, block.size - size, 0});
    block.size = size;
    dirty = size;
  } else {
    block.p = mapfresh(size);
    if (!block.p) return nullptr;
    block.size = size;
    dirty = movekept(b.kept, block.p, size);
    if (!kFreshIsZero) dirty = size;
  }
  block.bytes = bytes;
  advise(block.p, block.size);
  b.live.push_back(block);
  return block.p;
}

// The live large block at p, taken off the live list when `remove`; false
// for any other p.
bool findlive(void* p, Block& found, bool remove) {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  for (auto it = b.live.begin(); it != b.live.end(); ++it)
    if (it->p == p) {
      found = *it;
      if (remove) b.live.erase(it);
      return true;
    }
  return false;
}

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes < kLarge) return std::malloc(bytes == 0 ? 1 : bytes);
  std::size_t dirty = 0;
  return take(bytes, dirty);
}

void* allocatezero(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  const std::size_t bytes = count * size;
  if (bytes < kLarge) return std::calloc(bytes == 0 ? 1 : count, bytes == 0 ? 1 : size);
  std::size_t dirty = 0;
  void* p = take(bytes, dirty);
  if (p) std::memset(p, 0, std::min(dirty, bytes));
  return p;
}

void* reallocate(void* p, std::size_t bytes) {
  if (!p) return allocate(bytes);
  if (bytes == 0) bytes = 1;
  Block old;
  if (findlive(p, old, false)) {
    void* q = allocate(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(old.bytes, bytes));
    release(p);
    return q;
  }
  if (bytes < kLarge) return std::realloc(p, bytes);
  void* q = allocate(bytes);
  if (!q) return nullptr;
#if defined(__linux__)
  const std::size_t had = ::malloc_usable_size(p);
#else
  const std::size_t had = bytes;
#endif
  std::memcpy(q, p, std::min(had, bytes));
  std::free(p);
  return q;
}

void release(void* p) {
  if (!p) return;
  Block block;
  if (!findlive(p, block, true)) {
    std::free(p);
    return;
  }
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  if (kKeptBlocks == 0) {
    unmap(block.p, block.size);
    return;
  }
  if (b.kept.size() >= kKeptBlocks) {
    unmap(b.kept.front().p, b.kept.front().size);
    b.kept.erase(b.kept.begin());
  }
  b.kept.push_back(block);
}

namespace {

// Gives back the kept pages beyond the first `keep` bytes (rounded up to
// whole huge pages), the largest blocks' fronts kept first.
void trimkept(Blocks& b, std::size_t keep) {
  std::size_t left = roundedup(keep, kHugePage);
  std::sort(b.kept.begin(), b.kept.end(), [](const Block& x, const Block& y) { return x.size > y.size; });
  for (Block& k : b.kept) {
    const std::size_t part = std::min(k.size, left);
    unmap(k.p + part, k.size - part);
    k.size = part;
    left -= part;
  }
  b.kept.erase(std::remove_if(b.kept.begin(), b.kept.end(), [](const Block& k) { return k.size == 0; }),
               b.kept.end());
}

}  // namespace

void trim() {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  if (b.deferring > 0) b.trimasked = true;
  trimkept(b, b.deferring > 0 ? b.keep : 0);
}

Deferred::Deferred(std::size_t keep) {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  outer_ = b.keep;
  b.keep = outer_ + keep;
  ++b.deferring;
}

Deferred::~Deferred() {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  b.keep = outer_;
  if (--b.deferring == 0 && !b.trimasked) return;
  if (b.deferring == 0) b.trimasked = false;
  trimkept(b, b.deferring > 0 ? b.keep : 0);
}

std::size_t kept() {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> hold(b.lock);
  std::size_t sum = 0;
  for (const Block& k : b.kept) sum += k.size;
  return sum;
}

}  // namespace solver::bigalloc
