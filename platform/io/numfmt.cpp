#include "platform/io/numfmt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pio {

constexpr std::array<char, 40000> kFourDigits = [] {
  std::array<char, 40000> t{};
  for (int i = 0; i < 10000; ++i) {
    t[static_cast<std::size_t>(4 * i)] = static_cast<char>('0' + i / 1000);
    t[static_cast<std::size_t>(4 * i + 1)] = static_cast<char>('0' + i / 100 % 10);
    t[static_cast<std::size_t>(4 * i + 2)] = static_cast<char>('0' + i / 10 % 10);
    t[static_cast<std::size_t>(4 * i + 3)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

namespace {

// ---- exact decimal digits ---------------------------------------------------
//
// The digits of |v| rounded to `digits` significant digits are those of
// the whole number nearest to q = |v| x 10^s, s = digits - 1 - exp10, for
// the exp10 that puts q in [10^(digits-1), 10^digits). |v| = f x 2^e
// exactly, and 10^s is held to 128 bits, so that q comes out of one
// product of integers to about 2^-70 of a unit. That decides the rounding
// unless q lies within that of a half: then, and for more digits than
// the table serves, the digits come from the library's exact conversion,
// which rounds a half to even. Both give the same digits for every value.

using Wide = unsigned __int128;

// 10^s lies in [c, c + 1.001) x 2^exp2, c = hi:lo, 2^127 <= c < 2^128.
struct Power10 {
  std::uint64_t hi = 0, lo = 0;
  int exp2 = 0;
};
constexpr int kPowerMin = -330, kPowerMax = 350;
constexpr int kFastDigits = 17;

// A natural number of any size, least significant word first.
using Big = std::vector<std::uint32_t>;

int bitlength(const Big& x) {
  for (std::size_t w = x.size(); w-- > 0;)
    if (x[w] != 0) return static_cast<int>(32 * w) + std::bit_width(x[w]);
  return 0;
}

// The 128 bits of x from its highest bit down (x > 0), zeros beyond its
// lowest: x = c x 2^(bitlength - 128) + (what lies below), c as hi:lo.
void top128(const Big& x, std::uint64_t& hi, std::uint64_t& lo) {
  const int n = bitlength(x);
  hi = lo = 0;
  for (int i = 0; i < 128; ++i) {
    const int bit = n - 1 - i;
    const bool one = bit >= 0 && ((x[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1u);
    if (i < 64) hi = (hi << 1) | (one ? 1u : 0u);
    else lo = (lo << 1) | (one ? 1u : 0u);
  }
}

// The table of 10^s, s = kPowerMin .. kPowerMax, made once by exact integer
// arithmetic: 10^s itself for s >= 0, the whole part of 2^K / 10^-s below.
const std::vector<Power10>& powers10() {
  static const std::vector<Power10> table = [] {
    std::vector<Power10> t(static_cast<std::size_t>(kPowerMax - kPowerMin + 1));
    Big x{1};
    for (int s = 0; s <= kPowerMax; ++s) {
      Power10& p = t[static_cast<std::size_t>(s - kPowerMin)];
      top128(x, p.hi, p.lo);
      p.exp2 = bitlength(x) - 128;
      std::uint64_t carry = 0;
      for (std::uint32_t& w : x) {
        const std::uint64_t v = std::uint64_t{w} * 10 + carry;
        w = static_cast<std::uint32_t>(v);
        carry = v >> 32;
      }
      if (carry) x.push_back(static_cast<std::uint32_t>(carry));
    }
    constexpr int kShift = 1500;  // 2^1500 / 10^330 still has 400 bits
    Big y(kShift / 32 + 1, 0);
    y.back() = std::uint32_t{1} << (kShift % 32);
    for (int s = -1; s >= kPowerMin; --s) {
      std::uint64_t rem = 0;
      for (std::size_t w = y.size(); w-- > 0;) {
        const std::uint64_t v = (rem << 32) | y[w];
        y[w] = static_cast<std::uint32_t>(v / 10);
        rem = v % 10;
      }
      Power10& p = t[static_cast<std::size_t>(s - kPowerMin)];
      top128(y, p.hi, p.lo);
      p.exp2 = bitlength(y) - 128 - kShift;
    }
    return t;
  }();
  return table;
}

constexpr std::uint64_t kTens[] = {1ull,
                                   10ull,
                                   100ull,
                                   1000ull,
                                   10000ull,
                                   100000ull,
                                   1000000ull,
                                   10000000ull,
                                   100000000ull,
                                   1000000000ull,
                                   10000000000ull,
                                   100000000000ull,
                                   1000000000000ull,
                                   10000000000000ull,
                                   100000000000000ull,
                                   1000000000000000ull,
                                   10000000000000000ull,
                                   100000000000000000ull};



// The `digits` (1 .. kFastDigits) significant digits of |v| (finite, not
// 0) as a whole number `m` and the decimal exponent of its first digit;
// false when the product cannot tell the rounding.
[[gnu::always_inline]] inline bool fastdigits(double v, int digits, std::uint64_t& m, int& exp10) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t f = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  if (f == 0 || biased == 0x7ff) return false;
  // A first guess of the exponent, within one either way.
  const int log2 = e + std::bit_width(f) - 1;
  exp10 = (log2 * 78913) >> 18;  // floor(log2 x 0.30103), the shift rounding down
  const std::vector<Power10>& table = powers10();
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63, kDoubt = 1u << 8;
  for (int tries = 0; tries < 3; ++tries) {
    const int s = digits - 1 - exp10;
    if (s < kPowerMin || s > kPowerMax) return false;
    const Power10& p = table[static_cast<std::size_t>(s - kPowerMin)];
    // f c = top:low, 192 bits (top the upper 128).
    const Wide a = static_cast<Wide>(f) * p.lo, b = static_cast<Wide>(f) * p.hi;
    const std::uint64_t low = static_cast<std::uint64_t>(a);
    const Wide top = b + static_cast<std::uint64_t>(a >> 64);
    // q = f c 2^-shift: its whole part (64 bits at most) and the 64 bits
    // after the point, x = q 2^64.
    const int shift = -(e + p.exp2);
    if (shift < 64 || shift >= 192) return false;
    // f c >= 2^127: top is not 0.
    const std::uint64_t tophigh = static_cast<std::uint64_t>(top >> 64);
    const int bitsinall = 64 + (tophigh ? 64 + std::bit_width(tophigh) : std::bit_width(static_cast<std::uint64_t>(top)));
    if (bitsinall > shift + 64) return false;  // a whole part beyond 64 bits: not the exponent guessed
    const int t = shift - 64;
    const Wide x = t >= 64 ? top >> (t - 64) : (top << (64 - t)) | (low >> t);
    const std::uint64_t whole = static_cast<std::uint64_t>(x >> 64), after = static_cast<std::uint64_t>(x);
    if (whole >= kTens[digits]) {
      ++exp10;
      continue;
    }
    if (whole < kTens[digits - 1]) {
      if (whole == kTens[digits - 1] - 1 && after >= ~std::uint64_t{0} - kDoubt) return false;
      --exp10;
      continue;
    }
    if (after >= kHalf - kDoubt && after <= kHalf + kDoubt) return false;
    m = whole + (after > kHalf ? 1 : 0);
    if (m == kTens[digits]) {
      m = kTens[digits - 1];
      ++exp10;
    }
    return true;
  }
  return false;
}

// The `digits` decimal digits of m (at most 24, leading zeros included)
// ending at `end`: eight at a time from the last, four at a time within
// them, so the bytes before end - digits, up to a multiple of eight, are
// written too.
inline void rightdigits(std::uint64_t m, int digits, char* end) {
  for (char* e = end; e > end - digits; e -= 8) {
    const std::uint32_t x = static_cast<std::uint32_t>(m % 100000000);
    m /= 100000000;
    std::memcpy(e - 8, &kFourDigits[4 * (x / 10000)], 4);
    std::memcpy(e - 4, &kFourDigits[4 * (x % 10000)], 4);
  }
}

// Mantissa digits and decimal exponent of |v| rounded to `digits`
// significant digits: v = d.ddd x 10^exp. Returns the number of mantissa
// digits written to `mant` (at most 40).
int decompose(double v, int digits, char* mant, int& exp10) {
  std::uint64_t m = 0;
  if (digits >= 1 && digits <= kFastDigits && fastdigits(v, digits, m, exp10)) {
    char text[24];
    rightdigits(m, digits, text + 24);
    std::memcpy(mant, text + 24 - digits, static_cast<std::size_t>(digits));
    return digits;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                           digits - 1);
  int n = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') mant[n++] = *p;
  exp10 = 0;
  if (p < res.ptr) {
    ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; p < res.ptr; ++p) exp10 = exp10 * 10 + (*p - '0');
    if (neg) exp10 = -exp10;
  }
  return n;
}

void decompose(double v, int digits, std::string& mant, int& exp10) {
  char m[64];
  int n = decompose(v, digits, m, exp10);
  mant.assign(m, n);
}

std::string exponentText(int exp10, int minDigits, bool plusSign) {
  std::string d = std::to_string(std::abs(exp10));
  while (static_cast<int>(d.size()) < minDigits) d.insert(d.begin(), '0');
  std::string sign = exp10 < 0 ? "-" : (plusSign ? "+" : "");
  return sign + d;
}

}  // namespace


namespace {

// The room of the buffers the layout reads its digits from and writes the
// text into: a copy of a fixed block of kBlock bytes, which may run past
// the digits and the text, is cheaper than one of their own length.
constexpr std::size_t kBlock = 24;

// Copies `count` digits from `from` (kBlock bytes readable) to `to`: a
// whole block where it fits before `end`, always when `kFew` says that the
// form has no more digits than the product gives (the text then ends well
// before `end`).
template <bool kFew>
[[gnu::always_inline]] inline void putdigits(char* to, const char* from, int count, const char* end) {
  if (kFew || (count <= static_cast<int>(kBlock) && to + kBlock <= end))
    std::memcpy(to, from, kBlock);
  else
    std::memcpy(to, from, static_cast<std::size_t>(count));
}

// The general form of a number that is not 0: its sign, its `n`
// significant digits at `d` (the first and the last not 0; kBlock bytes
// readable from each) and the decimal exponent of its first digit, for a
// form of `digits` significant digits. Writes into `out` (room for
// kMaxNumberChars) and returns the length. `kFew`: `digits` is at most
// kFastDigits.
template <bool kFew>
[[gnu::always_inline]] inline std::size_t layout(char* out, bool negative, const char* d, int n, int exp10,
                                                 int digits, bool leadingZero) {
  const char* const end = out + kMaxNumberChars;
  std::size_t k = 0;
  if (negative) out[k++] = '-';
  if (exp10 < -4 || exp10 >= digits) {
    out[k++] = d[0];
    if (n > 1) {
      out[k++] = '.';
      putdigits<kFew>(out + k, d + 1, n - 1, end);
      k += static_cast<std::size_t>(n - 1);
    }
    out[k++] = 'E';
    out[k++] = exp10 < 0 ? '-' : '+';
    const int e = exp10 < 0 ? -exp10 : exp10;
    if (e < 100) {
      std::memcpy(out + k, &kFourDigits[4 * e + 2], 2);
      k += 2;
    } else {
      std::memcpy(out + k, &kFourDigits[4 * e + 1], 3);
      k += 3;
    }
  } else if (exp10 >= 0) {
    const int whole = exp10 + 1;  // digits before the point, <= digits
    if (n > whole) {
      putdigits<kFew>(out + k, d, whole, end);
      k += static_cast<std::size_t>(whole);
      out[k++] = '.';
      putdigits<kFew>(out + k, d + whole, n - whole, end);
      k += static_cast<std::size_t>(n - whole);
    } else {
      putdigits<kFew>(out + k, d, n, end);
      for (int i = n; i < whole; ++i) out[k + static_cast<std::size_t>(i)] = '0';
      k += static_cast<std::size_t>(whole);
    }
  } else {
    if (leadingZero) out[k++] = '0';
    out[k++] = '.';
    std::memset(out + k, '0', 4);
    k += static_cast<std::size_t>(-exp10 - 1);
    putdigits<kFew>(out + k, d, n, end);
    k += static_cast<std::size_t>(n);
  }
  return k;
}

// generalChars of every value whose digits the product does not give.
[[gnu::noinline]] std::size_t generalexact(char* out, double v, int digits, bool leadingZero) {
  auto put = [&](const char* t) {
    const std::size_t n = std::strlen(t);
    std::memcpy(out, t, n);
    return n;
  };
  if (std::isnan(v)) return put("NaN");
  if (std::isinf(v)) return put(v < 0 ? "-Inf" : "Inf");
  if (v == 0.0) return put("0");
  char mant[64 + kBlock] = {};
  int exp10 = 0;
  int n = decompose(v, digits, mant, exp10);
  while (n > 1 && mant[n - 1] == '0') --n;
  return layout<false>(out, v < 0, mant, n, exp10, digits, leadingZero);
}

}  // namespace

std::size_t generalChars(char* out, double v, int digits, bool leadingZero) {
  std::uint64_t m = 0;
  int exp10 = 0;
  if (!std::isfinite(v) || v == 0.0 || digits < 1 || digits > kFastDigits || !fastdigits(v, digits, m, exp10))
    return generalexact(out, v, digits, leadingZero);
  // The digits end at text + kBlock, a block after them stays readable.
  char text[2 * kBlock] = {};
  rightdigits(m, digits, text + kBlock);
  const char* d = text + kBlock - digits;
  int n = digits;
  while (d[n - 1] == '0') --n;  // the first digit is not 0
  return layout<true>(out, v < 0, d, n, exp10, digits, leadingZero);
}

double lastdigithalf(double v) {
  if (!std::isfinite(v) || v == 0.0) return 0.0;
  // The fewest digits that read back as v: d.ddd...e<exp10>.
  char text[48];
  const char* end = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific).ptr;
  const char* e = std::find(static_cast<const char*>(text), end, 'e');
  const long mantissa = e - text;
  const int digits = static_cast<int>(mantissa > 1 ? mantissa - 1 : mantissa);
  const char* from = e + 1 < end && e[1] == '+' ? e + 2 : e + 1;
  int exp10 = 0;
  std::from_chars(from, end, exp10);
  return 0.5 * std::pow(10.0, exp10 - digits + 1);
}

std::string generalNumber(double v, int digits, bool leadingZero) {
  char buf[kMaxNumberChars];
  return std::string(buf, generalChars(buf, v, digits, leadingZero));
}

std::string fieldDouble(double v) { return generalNumber(v, 15); }
std::string fieldSingle(float v) { return generalNumber(static_cast<double>(v), 7); }

std::string strNumber(double v, int digits) {
  std::string s = generalNumber(v, digits, false);
  return (v >= 0.0 || std::isnan(v)) ? " " + s : s;
}

std::string scientific(double v, int digits) {
  if (!std::isfinite(v)) return generalNumber(v, 15);
  digits = std::clamp(digits, 1, 17);
  char mant[64];
  int exp10 = 0;
  if (v == 0.0) {
    std::memset(mant, '0', static_cast<std::size_t>(digits));
  } else {
    decompose(v, digits, mant, exp10);
  }
  std::string out = v < 0.0 ? "-" : "";
  out += mant[0];
  if (digits > 1) {
    out += '.';
    out.append(mant + 1, static_cast<std::size_t>(digits - 1));
  }
  out += 'E';
  out += exponentText(exp10, 2, true);
  return out;
}

std::string formatPattern(double v, std::string_view pattern) {
  if (!std::isfinite(v)) return generalNumber(v, 15);
  std::size_t epos = std::string_view::npos;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if ((pattern[i] == 'E' || pattern[i] == 'e') && (pattern[i + 1] == '+' || pattern[i + 1] == '-')) {
      epos = i;
      break;
    }
  }
  std::string_view mantPat = pattern.substr(0, epos);
  std::size_t dot = mantPat.find('.');
  std::string_view intPat = mantPat.substr(0, dot);
  std::string_view fracPat = dot == std::string_view::npos ? std::string_view{} : mantPat.substr(dot + 1);
  int intZeros = 0, fracZeros = 0, fracTotal = 0;
  for (char c : intPat)
    if (c == '0') ++intZeros;
  for (char c : fracPat) {
    if (c == '0') ++fracZeros, ++fracTotal;
    else if (c == '#') ++fracTotal;
  }
  bool hasPoint = dot != std::string_view::npos;

  auto fraction = [&](std::string frac) {
    while (static_cast<int>(frac.size()) > fracZeros && frac.back() == '0') frac.pop_back();
    return frac;
  };

  if (epos != std::string_view::npos) {
    std::string_view expPat = pattern.substr(epos + 1);
    bool plusSign = expPat[0] == '+';
    int expZeros = 0;
    for (char c : expPat.substr(1))
      if (c == '0') ++expZeros;
    std::string mant;
    int exp10 = 0;
    if (v == 0.0) {
      mant = std::string(fracTotal + 1, '0');
    } else {
      decompose(v, fracTotal + 1, mant, exp10);
    }
    std::string out = (v < 0.0) ? "-" : "";
    out += mant[0];
    std::string frac = fraction(mant.substr(1));
    if (hasPoint) out += "." + frac;
    out += std::string(1, pattern[epos]) + exponentText(exp10, std::max(expZeros, 1), plusSign);
    return out;
  }

  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", fracTotal, std::fabs(v));
  std::string s(buf);
  std::size_t p = s.find('.');
  std::string intDigits = s.substr(0, p);
  std::string frac = p == std::string::npos ? std::string{} : s.substr(p + 1);
  bool zero = intDigits.find_first_not_of('0') == std::string::npos &&
              frac.find_first_not_of('0') == std::string::npos;
  intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
  while (static_cast<int>(intDigits.size()) < intZeros) intDigits.insert(intDigits.begin(), '0');
  std::string out = (v < 0.0 && !zero) ? "-" : "";
  out += intDigits;
  if (hasPoint) out += "." + fraction(frac);
  return out;
}

PrintLine& PrintLine::item(std::string_view text, bool comma) {
  line_ += text;
  if (comma) zone();
  return *this;
}

PrintLine& PrintLine::number(double v, bool comma, int digits) {
  return item(strNumber(v, digits) + " ", comma);
}

PrintLine& PrintLine::zone() {
  std::size_t next = (line_.size() / kZone + 1) * kZone;
  line_.append(next - line_.size(), ' ');
  return *this;
}

}  // namespace pio
