#include "platform/io/digest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/io/files.h"
#include "platform/io/sha256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define PIO_SHA_INSTRUCTIONS 1
#endif

namespace pio {

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

using State = std::array<std::uint32_t, 8>;

void compress(State& h, const unsigned char* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
           std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  // One round: the new first word goes to the eighth's place, the new
  // fifth to the fourth's; the next round takes the words a place on.
  auto round = [&w](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                    std::uint32_t f, std::uint32_t g, std::uint32_t& k, int i) {
    const std::uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + kRound[i] + w[i];
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    k = t1 + t2;
  };
  for (int i = 0; i < 64; i += 8) {
    round(a, b, c, d, e, f, g, k, i);
    round(k, a, b, c, d, e, f, g, i + 1);
    round(g, k, a, b, c, d, e, f, i + 2);
    round(f, g, k, a, b, c, d, e, i + 3);
    round(e, f, g, k, a, b, c, d, i + 4);
    round(d, e, f, g, k, a, b, c, i + 5);
    round(c, d, e, f, g, k, a, b, i + 6);
    round(b, c, d, e, f, g, k, a, i + 7);
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

void compressPortable(State& h, const unsigned char* p, std::size_t blocks) {
  for (; blocks > 0; --blocks, p += 64) compress(h, p);
}

#ifdef PIO_SHA_INSTRUCTIONS
// The same rounds by the SHA instructions, four message words at a time.
// They keep the state as two halves, ABEF and CDGH (lanes from the highest
// down), and take the words of the schedule with their round constants
// added, two rounds per instruction.
__attribute__((target("sha,sse4.1"))) void compressInstructions(State& h, const unsigned char* p,
                                                                  std::size_t blocks) {
  // The message's big-endian words into the lanes' order.
  const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0])), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4])), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    __m128i w[4];  // the last sixteen words of the schedule, four to a group
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      __m128i& x = w[g % 4];
      if (g < 4) {
        x = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), bigEndian);
      } else {
        // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], t = 4g .. 4g+3.
        const __m128i& x1 = w[(g + 3) % 4];
        const __m128i& x2 = w[(g + 2) % 4];
        const __m128i& x3 = w[(g + 1) % 4];
        x = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(x, x3), _mm_alignr_epi8(x1, x2, 4)), x1);
      }
      __m128i k = _mm_add_epi32(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
      k = _mm_shuffle_epi32(k, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

using Compress = void (*)(State&, const unsigned char*, std::size_t);

Compress compressBy(sha256::Path path) {
#ifdef PIO_SHA_INSTRUCTIONS
  if (path == sha256::Path::Instructions && sha256::available(path)) return compressInstructions;
#endif
  (void)path;
  return compressPortable;
}

std::string digestHex(std::string_view data, Compress compressBlocks) {
  State h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t whole = data.size() / 64;
  compressBlocks(h, p, whole);
  const std::size_t n = data.size() - 64 * whole;
  unsigned char tail[128] = {};
  std::memcpy(tail, p + 64 * whole, n);
  tail[n] = 0x80;
  const std::size_t blocks = n + 9 <= 64 ? 1 : 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  compressBlocks(h, tail, blocks);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint32_t v : h)
    for (int s = 28; s >= 0; s -= 4) out += hex[(v >> s) & 0xf];
  return out;
}

struct Seen {
  std::uintmax_t size;
  std::filesystem::file_time_type time;
  std::string digest;
};

std::mutex seenMutex;
std::map<std::string, Seen> seenFiles;

}  // namespace

bool sha256::available(Path path) {
#ifdef PIO_SHA_INSTRUCTIONS
  if (path == Path::Instructions) {
    // CPUID leaf 7 EBX bit 29: the SHA extensions; leaf 1 ECX bit 19:
    // SSE4.1 (asked of the processor itself: not every compiler's
    // __builtin_cpu_supports knows "sha").
    static const bool has = [] {
      unsigned a = 0, b = 0, c = 0, d = 0;
      if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19))) return false;
      if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
      return (b & (1u << 29)) != 0;
    }();
    return has;
  }
#endif
  return path == Path::Portable;
}

std::string sha256::hex(std::string_view data, Path path) { return digestHex(data, compressBy(path)); }

std::string sha256hex(std::string_view data) {
  static const Compress compressBlocks = compressBy(sha256::Path::Instructions);
  return digestHex(data, compressBlocks);
}

namespace {

constexpr std::uint64_t kP1 = 0x9e3779b185ebca87, kP2 = 0xc2b2ae3d27d4eb4f, kP3 = 0x165667b19e3779f9,
                        kP4 = 0x85ebca77c2b2ae63, kP5 = 0x27d4eb2f165667c5;

std::uint64_t rotl(std::uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

// Eight bytes as a little-endian number, on every machine alike.
std::uint64_t word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

std::uint64_t mixin(std::uint64_t acc, std::uint64_t w) { return rotl(acc + w * kP2, 31) * kP1; }

}  // namespace

void ContentHash::stripe(const unsigned char* p) {
  for (int i = 0; i < 4; ++i) lane_[i] = mixin(lane_[i], word(p + 8 * i));
}

void ContentHash::add(std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  if (n == 0) return;  // an empty view may point nowhere
  total_ += n;
  if (npending_ > 0) {
    const std::size_t take = std::min(n, sizeof pending_ - npending_);
    std::memcpy(pending_ + npending_, p, take);
    npending_ += take;
    p += take;
    n -= take;
    if (npending_ < sizeof pending_) return;
    stripe(pending_);
    npending_ = 0;
  }
  // The lanes in locals while the stripes go by: stored into the object
  // after each, as the data may lie anywhere, they would take a store per
  // word. Four stripes a turn: the same lanes in the same order, less
  // looping.
  std::uint64_t l0 = lane_[0], l1 = lane_[1], l2 = lane_[2], l3 = lane_[3];
  auto stripeof = [&](const unsigned char* q) {
    l0 = mixin(l0, word(q));
    l1 = mixin(l1, word(q + 8));
    l2 = mixin(l2, word(q + 16));
    l3 = mixin(l3, word(q + 24));
  };
  for (; n >= 128; p += 128, n -= 128) {
    stripeof(p);
    stripeof(p + 32);
    stripeof(p + 64);
    stripeof(p + 96);
  }
  for (; n >= 32; p += 32, n -= 32) stripeof(p);
  lane_[0] = l0;
  lane_[1] = l1;
  lane_[2] = l2;
  lane_[3] = l3;
  std::memcpy(pending_, p, n);
  npending_ = n;
}

std::uint64_t ContentHash::value() const {
  std::uint64_t h = rotl(lane_[0], 1) + rotl(lane_[1], 7) + rotl(lane_[2], 12) + rotl(lane_[3], 18);
  for (std::uint64_t l : lane_) h = (h ^ mixin(0, l)) * kP1 + kP4;
  h += total_;
  std::size_t i = 0;
  for (; i + 8 <= npending_; i += 8) h = rotl(h ^ mixin(0, word(pending_ + i)), 27) * kP1 + kP4;
  for (; i < npending_; ++i) h = rotl(h ^ (pending_[i] * kP5), 11) * kP1;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

std::uint64_t contenthash(std::string_view data) {
  ContentHash h;
  h.add(data);
  return h.value();
}

std::string hashhex(std::uint64_t hash) {
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = hex[hash & 0xf];
  return out;
}

std::optional<std::string> filedigest(const std::filesystem::path& path, std::string* why, DigestPart part,
                                      std::size_t limit) {
  std::error_code ec;
  // The digests of a part are remembered apart from those of the whole.
  std::string key = std::filesystem::absolute(path, ec).string();
  if (part) key += '\0' + std::to_string(reinterpret_cast<std::uintptr_t>(part));
  const auto size = std::filesystem::file_size(path, ec);
  const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
  if (!ec) {
    std::lock_guard<std::mutex> lock(seenMutex);
    auto it = seenFiles.find(key);
    if (it != seenFiles.end() && it->second.size == size && it->second.time == time) return it->second.digest;
  }
  std::string data;
  if (!readRegularFile(path, data, why, nullptr, nullptr, limit)) return std::nullopt;
  std::string digest = sha256hex(part ? part(data) : std::string_view(data));
  // Only a file whose size and time did not move while it was read, and
  // whose time lies well in the past, is remembered: file times are
  // coarse, so a file written moments ago could be written again at the
  // same size and time. How coarse, its time says: a time with a part of a
  // second comes from a file system that keeps fine times, taken from the
  // kernel's clock tick (10 ms at most) or kept to 10 ms, so a tenth of a
  // second after it every later write gives a later time; a time of whole
  // seconds may be kept to whole or even seconds.
  std::error_code ec2;
  const auto size2 = std::filesystem::file_size(path, ec2);
  const auto time2 = ec2 ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec2);
  using Ticks = std::filesystem::file_time_type::duration;
  const bool fine = time2.time_since_epoch() % std::chrono::seconds(1) != Ticks::zero();
  const Ticks margin = fine ? Ticks(std::chrono::milliseconds(100)) : Ticks(std::chrono::seconds(2));
  const bool settled = time2 < std::filesystem::file_time_type::clock::now() - margin;
  if (!ec && !ec2 && size2 == size && time2 == time && data.size() == size && settled) {
    std::lock_guard<std::mutex> lock(seenMutex);
    seenFiles[key] = Seen{size, time, digest};
  }
  return digest;
}

}  // namespace pio
