#pragma once
// Number texts of the old formats: the general decimal form, the form with
// a sign position, "scientific", digit-placeholder patterns, and lines in
// 14-column print zones. Always the C locale.
#include <array>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

namespace pio {

// General decimal form with up to `digits` significant digits: trailing
// zeros dropped, exponent form ("1.5E-05", "1E+20") for magnitudes below
// 1E-4 or from 10^digits up. `leadingZero` false writes ".5" for 0.5.
std::string generalNumber(double v, int digits, bool leadingZero = true);
// The same into `out` (room for kMaxNumberChars, all of which it may
// overwrite); returns the length.
constexpr std::size_t kMaxNumberChars = 48;
std::size_t generalChars(char* out, double v, int digits, bool leadingZero = true);

// The four digits of each whole number below 10 000, "0000" to "9999".
extern const std::array<char, 40000> kFourDigits;

// The digits of a whole number into `out` (room for 10), without sign or
// leading zeros; returns their count. The bytes after them, within the
// room, may be overwritten.
inline std::size_t wholeChars(char* out, std::uint32_t v) {
  // Whole groups of four digits, each copied from the table as four bytes;
  // the first group starts at its first significant digit. A group of
  // fewer than four leaves the bytes after it to the next (or to none).
  auto lead = [](std::uint32_t x) -> std::size_t { return x < 10 ? 1 : x < 100 ? 2 : x < 1000 ? 3 : 4; };
  if (v < 10000) {
    const std::size_t n = lead(v);
    std::memcpy(out, &kFourDigits[4 * v + 4 - n], 4);
    return n;
  }
  if (v < 100000000) {
    const std::uint32_t hi = v / 10000, lo = v % 10000;
    const std::size_t n = lead(hi);
    std::memcpy(out, &kFourDigits[4 * hi + 4 - n], 4);
    std::memcpy(out + n, &kFourDigits[4 * lo], 4);
    return n + 4;
  }
  const std::uint32_t top = v / 100000000, rest = v % 100000000;
  const std::size_t n = top < 10 ? 1 : 2;
  std::memcpy(out, &kFourDigits[4 * top + 4 - n], 4);
  std::memcpy(out + n, &kFourDigits[4 * (rest / 10000)], 4);
  std::memcpy(out + n + 4, &kFourDigits[4 * (rest % 10000)], 4);
  return n + 8;
}

// Half a unit in the last significant digit of `v` as the fewest digits
// (up to 17) that read back as `v` write it: how far the value may lie
// from the one meant when it was given with the digits it shows (1688115.2
// gives 0.05). 0 for 0 and for a value that is not finite.
double lastdigithalf(double v);

// Field text of a double (15 digits) and of a single (7 digits).
std::string fieldDouble(double v);
std::string fieldSingle(float v);

// The sign-position form: a blank before a non-negative number, no leading
// zero below one (0.5 gives " .5", -2 gives "-2"). `digits` is 15 for
// doubles and 7 for singles.
std::string strNumber(double v, int digits = 15);
inline std::string strSingle(float v) { return strNumber(v, 7); }

// "scientific": one digit, point, two decimals, E, sign, at least two
// exponent digits: 1.23E+03, -3.00E-01, 0.00E+00. With `digits`, that many
// significant digits in the same layout; 17 read back as the same double.
std::string scientific(double v, int digits = 3);

// Digit-placeholder patterns such as "##0.00E+00", "########0.00",
// "###########0", "#########.##", "########", "0.000". "0" always writes a
// digit, "#" only a significant one; an exponent part ("E+00", "E-00")
// gives one digit before the point. Values are rounded half away from 0.
std::string formatPattern(double v, std::string_view pattern);

// A line built the way a print statement with separators builds it: zones
// of 14 columns starting at columns 1, 15, 29, ...
class PrintLine {
 public:
  static constexpr int kZone = 14;
  // Writes a text item; `comma` then moves to the start of the next zone
  // (the zone after, when the item reached into it).
  PrintLine& item(std::string_view text, bool comma = false);
  // A number item: sign position, general form, one trailing blank.
  PrintLine& number(double v, bool comma = false, int digits = 15);
  // Moves to the start of the next zone.
  PrintLine& zone();
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

}  // namespace pio
