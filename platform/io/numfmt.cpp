#include "platform/io/numfmt.h"

#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pio {

namespace {

// Mantissa digits and decimal exponent of |v| rounded to `digits`
// significant digits: v = d.ddd x 10^exp. Returns the number of mantissa
// digits written to `mant` (at most 40).
int decompose(double v, int digits, char* mant, int& exp10) {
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

std::size_t generalChars(char* out, double v, int digits, bool leadingZero) {
  auto put = [&](const char* t) {
    std::size_t n = std::strlen(t);
    std::memcpy(out, t, n);
    return n;
  };
  if (std::isnan(v)) return put("NaN");
  if (std::isinf(v)) return put(v < 0 ? "-Inf" : "Inf");
  if (v == 0.0) return put("0");
  char mant[64];
  int exp10 = 0;
  int n = decompose(v, digits, mant, exp10);
  while (n > 1 && mant[n - 1] == '0') --n;
  std::size_t k = 0;
  if (v < 0) out[k++] = '-';
  if (exp10 < -4 || exp10 >= digits) {
    out[k++] = mant[0];
    if (n > 1) {
      out[k++] = '.';
      for (int i = 1; i < n; ++i) out[k++] = mant[i];
    }
    out[k++] = 'E';
    out[k++] = exp10 < 0 ? '-' : '+';
    int e = exp10 < 0 ? -exp10 : exp10;
    char ed[8];
    int m = 0;
    do {
      ed[m++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e > 0);
    if (m < 2) ed[m++] = '0';
    while (m > 0) out[k++] = ed[--m];
    return k;
  }
  if (exp10 >= 0) {
    for (int i = 0; i <= exp10; ++i) out[k++] = i < n ? mant[i] : '0';
    if (n > exp10 + 1) {
      out[k++] = '.';
      for (int i = exp10 + 1; i < n; ++i) out[k++] = mant[i];
    }
  } else {
    if (leadingZero) out[k++] = '0';
    out[k++] = '.';
    for (int i = 0; i < -exp10 - 1; ++i) out[k++] = '0';
    for (int i = 0; i < n; ++i) out[k++] = mant[i];
  }
  return k;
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

std::string scientific(double v) {
  if (!std::isfinite(v)) return generalNumber(v, 15);
  char mant[64];
  int exp10 = 0;
  if (v == 0.0) {
    mant[0] = mant[1] = mant[2] = '0';
  } else {
    decompose(v, 3, mant, exp10);
  }
  std::string out = v < 0.0 ? "-" : "";
  out += mant[0];
  out += '.';
  out += mant[1];
  out += mant[2];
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
