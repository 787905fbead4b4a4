#include "platform/io/numfmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pio {

namespace {

// Mantissa digits and decimal exponent of |v| rounded to `digits`
// significant digits: v = d.ddd x 10^exp.
void decompose(double v, int digits, std::string& mant, int& exp10) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", digits - 1, std::fabs(v));
  std::string s(buf);
  std::size_t e = s.find('E');
  mant.clear();
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') mant += s[i];
  exp10 = std::atoi(s.c_str() + e + 1);
}

std::string exponentText(int exp10, int minDigits, bool plusSign) {
  std::string d = std::to_string(std::abs(exp10));
  while (static_cast<int>(d.size()) < minDigits) d.insert(d.begin(), '0');
  std::string sign = exp10 < 0 ? "-" : (plusSign ? "+" : "");
  return sign + d;
}

}  // namespace

std::string generalNumber(double v, int digits, bool leadingZero) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  if (v == 0.0) return "0";
  std::string mant;
  int exp10 = 0;
  decompose(v, digits, mant, exp10);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  std::string out = v < 0 ? "-" : "";
  if (exp10 < -4 || exp10 >= digits) {
    out += mant[0];
    if (mant.size() > 1) out += "." + mant.substr(1);
    out += "E" + exponentText(exp10, 2, true);
    return out;
  }
  if (exp10 >= 0) {
    std::string intPart = mant.substr(0, std::min<std::size_t>(mant.size(), exp10 + 1));
    while (static_cast<int>(intPart.size()) < exp10 + 1) intPart += '0';
    out += intPart;
    if (mant.size() > static_cast<std::size_t>(exp10 + 1)) out += "." + mant.substr(exp10 + 1);
  } else {
    if (leadingZero) out += "0";
    out += "." + std::string(-exp10 - 1, '0') + mant;
  }
  return out;
}

std::string fieldDouble(double v) { return generalNumber(v, 15); }
std::string fieldSingle(float v) { return generalNumber(static_cast<double>(v), 7); }

std::string strNumber(double v, int digits) {
  std::string s = generalNumber(v, digits, false);
  return (v >= 0.0 || std::isnan(v)) ? " " + s : s;
}

std::string scientific(double v) { return formatPattern(v, "0.00E+00"); }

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
