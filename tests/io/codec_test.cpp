#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include <numbers>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"

using namespace pio;
namespace fs = std::filesystem;

// ---- number texts ------------------------------------------------------------

TEST(NumberText, FieldForms) {
  struct Case { double v; bool single; const char* text; };
  const Case cases[] = {
      {0.0, false, "0"},
      {5000, false, "5000"},
      {-2, false, "-2"},
      {0.5, false, "0.5"},
      {std::numbers::pi / 2, false, "1.5707963267949"},   // RX 90 in radians
      {2.71828182845905, false, "2.71828182845905"},
      {0.1, false, "0.1"},
      {1e-5, false, "1E-05"},
      {1.5e-5, false, "1.5E-05"},
      {0.0001, false, "0.0001"},
      {1e20, false, "1E+20"},
      {123456789012345.0, false, "123456789012345"},
      {1234567890123456.0, false, "1.23456789012346E+15"},
      {210000.0f, true, "210000"},
      {0.3f, true, "0.3"},
      {0.1f, true, "0.1"},
      {12345678.0f, true, "1.234568E+07"},
      {-1.25f, true, "-1.25"},
      {1e-5f, true, "1E-05"},
  };
  for (const auto& c : cases) {
    std::string got = c.single ? fieldSingle(static_cast<float>(c.v)) : fieldDouble(c.v);
    EXPECT_EQ(got, c.text) << c.v;
  }
}

TEST(NumberText, ShownDigitsAreWhatTheTextTellsOfItsPrecision) {
  // The significant digits a text shows and the unit of the last: those
  // behind a point count with their zeros, the zeros that end a whole
  // number do not (they may stand for places), an exponent scales the
  // unit; a text that is no number shows nothing.
  struct Case {
    const char* text;
    int significant;
    double unit;
    bool fraction, nonzerofraction;
  };
  const Case cases[] = {{"866.025", 6, 1e-3, true, true},      {"1.00087E+06", 6, 10, true, true},
                        {"1.00087e+06", 6, 10, true, true},    {"-2000", 1, 1000, false, false},
                        {"998000", 3, 1000, false, false},     {"866025", 6, 1, false, false},
                        {"12.50", 4, 0.01, true, true},        {"998.0", 4, 0.1, true, false},
                        {"0.000", 0, 1e-3, true, false},       {"0", 0, 0, false, false},
                        {"-0.012", 2, 1e-3, true, true},       {"0.0120", 3, 1e-4, true, true},
                        {".5", 1, 0.1, true, true},            {"1E+09", 1, 1e9, false, false},
                        {"1.5D-03", 2, 1e-4, true, true},      {" \"70.7\" ", 3, 0.1, true, true},
                        {"813.0", 4, 0.1, true, false},        {"5.", 1, 1, false, false},
                        {"+3", 1, 1, false, false},            {"abc", 0, 0, false, false},
                        {"1.5x", 0, 0, false, false},          {"", 0, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ShownDigits d = showndigits(c.text);
    EXPECT_EQ(d.significant, c.significant);
    EXPECT_NEAR(d.unit, c.unit, 1e-12 * c.unit);
    EXPECT_EQ(d.fraction, c.fraction);
    EXPECT_EQ(d.nonzerofraction, c.nonzerofraction);
  }
  // The reader gives them for the field it read, whatever its form.
  FieldReader in("866.025, 1E+06 ,\"70.70\",-2000\r\n", "t");
  const double want[] = {866.025, 1e6, 70.7, -2000};
  const ShownDigits shown[] = {{6, 1e-3, true, true}, {1, 1e6, false, false}, {4, 0.01, true, true}, {1, 1000, false, false}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::size_t start = in.fieldStart();
    EXPECT_DOUBLE_EQ(k == 1 ? in.readSingle() : in.readDouble(), want[k]);
    const ShownDigits d = in.shownSince(start);
    EXPECT_EQ(d.significant, shown[k].significant);
    EXPECT_NEAR(d.unit, shown[k].unit, 1e-12 * shown[k].unit);
    EXPECT_EQ(d.nonzerofraction, shown[k].nonzerofraction);
  }
}

TEST(NumberText, RoundTripThroughTheReader) {
  const double doubles[] = {1.0 / 3.0, -2.0 / 7.0, 6.02214076e23, 1.602e-19, 123.456, -0.0625};
  for (double d : doubles) {
    std::string t = fieldDouble(d);
    double back = 0;
    ASSERT_TRUE(parseNumber(t, back)) << t;
    EXPECT_EQ(fieldDouble(back), t);        // the value read back is the value written
    EXPECT_NEAR(back, d, std::fabs(d) * 1e-14);
  }
  const float singles[] = {1.0f / 3.0f, 210000.0f, 0.3f, -7.5e-8f, 3.4e38f};
  for (float f : singles) {
    double back = 0;
    ASSERT_TRUE(parseNumber(fieldSingle(f), back));
    // Seven digits: the text read back writes the same text again.
    EXPECT_EQ(fieldSingle(static_cast<float>(back)), fieldSingle(f));
    EXPECT_NEAR(back, f, std::fabs(f) * 1e-6);
  }
}

TEST(NumberText, SignPositionForm) {
  EXPECT_EQ(strNumber(12), " 12");
  EXPECT_EQ(strNumber(-12), "-12");
  EXPECT_EQ(strNumber(0), " 0");
  EXPECT_EQ(strNumber(0.5), " .5");
  EXPECT_EQ(strNumber(-0.25), "-.25");
  EXPECT_EQ(strNumber(1e-5), " 1E-05");
  EXPECT_EQ(strSingle(0.1f), " .1");
  EXPECT_EQ(strSingle(12345678.0f), " 1.234568E+07");
}

TEST(NumberText, Scientific) {
  struct Case { double v; const char* text; };
  const Case cases[] = {{1234.5, "1.23E+03"}, {210000, "2.10E+05"}, {-0.3, "-3.00E-01"},
                        {0, "0.00E+00"}, {-0.0, "0.00E+00"}, {9.999, "1.00E+01"},
                        {1e-123, "1.00E-123"}, {0.0123, "1.23E-02"}};
  for (const auto& c : cases) EXPECT_EQ(scientific(c.v), c.text) << c.v;
  EXPECT_EQ(scientific(0, 17), "0.0000000000000000E+00");
  EXPECT_EQ(scientific(-0.1, 17), "-1.0000000000000001E-01");
}

TEST(NumberText, Patterns) {
  struct Case { double v; const char* pattern; const char* text; };
  const Case cases[] = {
      {12.5, "########0.00", "12.50"},  {-3.456, "########0.00", "-3.46"},
      {0, "########0.00", "0.00"},      {-0.001, "########0.00", "0.00"},
      {7, "###########0", "7"},         {7.6, "###########0", "8"},
      {30, "#########.##", "30."},      {12.5, "#########.##", "12.5"},
      {0.25, "#########.##", ".25"},    {0, "########", ""},
      {12, "########", "12"},           {12.5, "0.000", "12.500"},
      {-3.25, "0.000", "-3.250"},       {210000, "##0.00E+00", "2.10E+05"},
      {0.3, "##0.00E+00", "3.00E-01"},  {0, "##0.00E+00", "0.00E+00"},
      {-5, "##0.00E+00", "-5.00E+00"},  {1.23e5, "0.00E+00", "1.23E+05"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatPattern(c.v, c.pattern), c.text) << c.v << " " << c.pattern;
}

// The digits of every form are those of the exact conversion, printf's in
// the C locale: the general form is its "%.<digits>G" (but for the texts
// of 0, -0, NaN and the infinities), "scientific" its "%.2E", an exponent
// pattern its "%.<decimals>E" with the zeros the pattern does not ask for
// dropped. Checked on the ends of the range, on values that round up a
// digit or lie on a half (which rounds to even), and on many random
// values at every count of digits.
namespace {

std::string printfGeneral(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, v);
  return buf;
}

std::string printfExponent(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", decimals, v);
  return buf;
}

// Values to try: the ends of the range, powers of ten and their
// neighbours, values just below a power of ten (whose digits round up to
// it), whole numbers and halves that lie exactly on a rounding half.
std::vector<double> hardValues() {
  std::vector<double> v = {std::numeric_limits<double>::denorm_min(),
                           2 * std::numeric_limits<double>::denorm_min(),
                           std::nextafter(std::numeric_limits<double>::min(), 0.0),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           std::nextafter(std::numeric_limits<double>::max(), 0.0),
                           1e300, 1e-300, 1e308, 1e-308, 1e-320, 4.9e-324, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3,
                           0.5, 1.5, 2.5, 0.125, 1e15, 1e16, 1e17, 1e22, 1e23, 9007199254740993.0,
                           123456789012345.0, 1234567890123456.0, 999999999999999.5, 99999999999999.95,
                           0.99999999999999994, 9.9999999999999995e-5, 9.99999999999999e22,
                           999999.95, 9999999.5, 0.000099999995, kLargestNumber};
  for (int k = -323; k <= 308; ++k) {
    const double p = std::pow(10.0, k);
    if (!(p > 0) || !std::isfinite(p)) continue;
    v.push_back(p);
    v.push_back(std::nextafter(p, 0.0));
    v.push_back(std::nextafter(p, HUGE_VAL));
    for (int m = 1; m <= 9; ++m) v.push_back(p * (1 - m * 1e-16));
    v.push_back(p * (1 - 5e-8));
    v.push_back(p * (1 - 4.9999e-8));
  }
  // Exact halves: whole numbers of up to 17 digits that end in 5, and
  // halves of whole numbers, scaled by powers of two.
  std::mt19937_64 rng(7);
  for (int d = 2; d <= 17; ++d)
    for (int i = 0; i < 40; ++i) {
      const std::uint64_t top = std::uint64_t{1} << 53;
      std::uint64_t n = rng() % (top / 10) * 10 + 5;
      while (n >= std::pow(10.0, d)) n /= 10;
      n = n / 10 * 10 + 5;
      v.push_back(static_cast<double>(n));
      v.push_back(std::ldexp(static_cast<double>(n), -static_cast<int>(rng() % 60)));
      v.push_back(std::ldexp(static_cast<double>(n), static_cast<int>(rng() % 60)));
      v.push_back(static_cast<double>(n / 10) + 0.5);
    }
  std::vector<double> out;
  for (double x : v) {
    out.push_back(x);
    out.push_back(-x);
    if (std::fabs(x) <= std::numeric_limits<float>::max()) out.push_back(static_cast<float>(x));
  }
  return out;
}

std::vector<double> randomValues(std::size_t count) {
  std::mt19937_64 rng(95);
  std::vector<double> v;
  for (std::size_t i = 0; i < count; ++i) {
    // Any bit pattern of a finite double; and values of the size results
    // have, of every digit count.
    double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) x = 1.0;
    v.push_back(x);
    const double y = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 61) - 30);
    v.push_back(rng() % 2 ? y : -y);
    v.push_back(std::round(y * 1e6) / 1e6);
  }
  return v;
}

}  // namespace

TEST(NumberText, DigitsAreThoseOfTheExactConversion) {
  struct Case { double v; const char* text; };
  const Case special[] = {{0.0, "0"}, {-0.0, "0"}, {std::nan(""), "NaN"},
                          {HUGE_VAL, "Inf"}, {-HUGE_VAL, "-Inf"}};
  for (const Case& c : special) {
    EXPECT_EQ(generalNumber(c.v, 15), c.text);
    EXPECT_EQ(generalNumber(c.v, 7), c.text);
  }
  auto check = [](double v, int digits) {
    if (v == 0.0) return;
    ASSERT_EQ(generalNumber(v, digits), printfGeneral(v, digits)) << std::hexfloat << v << " " << digits;
  };
  for (double v : hardValues())
    for (int digits = 1; digits <= 17; ++digits) check(v, digits);
  for (double v : randomValues(20000)) {
    check(v, 15);
    check(v, 7);
    if (std::fabs(v) <= std::numeric_limits<float>::max()) check(static_cast<float>(v), 7);
    check(v, 1 + static_cast<int>(std::bit_cast<std::uint64_t>(v) % 20));
    // Beyond the digits of a double, as many as the text's room holds:
    // the digits no longer fit in one copied block.
    check(v, 21 + static_cast<int>(std::bit_cast<std::uint64_t>(v) / 20 % 20));
  }
}

TEST(NumberText, ExponentFormsAreThoseOfTheExactConversion) {
  auto dropzeros = [](std::string s, std::size_t keep) {
    // "d.dddE+xx" with the decimals beyond `keep` dropped when they are 0.
    const std::size_t e = s.find('E'), point = s.find('.');
    std::size_t end = e;
    while (end > point + 1 + keep && s[end - 1] == '0') --end;
    return s.substr(0, end) + s.substr(e);
  };
  std::vector<double> values = hardValues();
  for (double v : randomValues(10000)) values.push_back(v);
  for (double v : values) {
    if (v == 0.0) continue;
    ASSERT_EQ(scientific(v), printfExponent(v, 2)) << std::hexfloat << v;
    // Seventeen digits: the exact conversion's, read back as the same double.
    ASSERT_EQ(scientific(v, 17), printfExponent(v, 16)) << std::hexfloat << v;
    ASSERT_EQ(std::strtod(scientific(v, 17).c_str(), nullptr), v) << std::hexfloat << v;
    ASSERT_EQ(formatPattern(v, "##0.00E+00"), printfExponent(v, 2)) << std::hexfloat << v;
    ASSERT_EQ(formatPattern(v, "0.0###E+00"), dropzeros(printfExponent(v, 4), 1)) << std::hexfloat << v;
  }
}

// Half a unit in the last digit a value is given with: the digits the
// shortest text that reads back as the value shows, whatever digits a
// writer added (a 15-digit field of 1688115.2 is read back as the same
// value); the last of 17 digits for a value no shorter text gives.
TEST(NumberText, HalfAUnitInTheLastDigitGiven) {
  struct Case {
    double v, half;
  };
  const Case cases[] = {{1688115.2, 0.05},   {-1688115.19, 0.005}, {79989870, 5},       {6027060, 5},
                        {7.85e-09, 5e-12},   {0.1, 0.05},          {3, 0.5},            {1e22, 5e21},
                        {1.0 / 3, 5e-17},    {0, 0},               {std::nan(""), 0},   {HUGE_VAL, 0}};
  for (const Case& c : cases) EXPECT_NEAR(lastdigithalf(c.v), c.half, 1e-9 * c.half) << c.v;
  double back = 0;
  ASSERT_TRUE(parseNumber(fieldDouble(1688115.2), back));
  EXPECT_EQ(lastdigithalf(back), lastdigithalf(1688115.2));
}

TEST(PrintZones, ItemsAndSeparators) {
  PrintLine a;
  a.number(25, true).number(3, false);  // count, then the next zone
  EXPECT_EQ(a.str(), " 25           " " 3 ");
  PrintLine b;
  b.item("12345678901234", true).item("x");  // an item filling its zone pushes to the zone after
  EXPECT_EQ(b.str().size(), 29u);
  EXPECT_EQ(b.str().substr(28), "x");
  PrintLine c;
  c.zone().item("a", true).item("b");  // a leading comma moves to the second zone
  EXPECT_EQ(c.str(), std::string(14, ' ') + "a" + std::string(13, ' ') + "b");
  PrintLine d;
  d.item("e", false).number(-1.5, false);  // semicolon: directly after
  EXPECT_EQ(d.str(), "e-1.5 ");
}

// ---- field reader --------------------------------------------------------------

TEST(FieldReader, FieldsAcrossLinesAndKinds) {
  FieldReader r("3,\"a, b\" , -1.5E-03\r\n#TRUE#,#FALSE#\r\n  42  \n\"\"\r\n7");
  EXPECT_EQ(r.readInt(), 3);
  EXPECT_EQ(r.readString(), "a, b");
  EXPECT_DOUBLE_EQ(r.readDouble(), -1.5e-3);
  EXPECT_EQ(r.line(), 2u);
  EXPECT_TRUE(r.readBool());
  EXPECT_FALSE(r.readBool());
  EXPECT_EQ(r.readInt(), 42);
  Field q = r.next();
  EXPECT_EQ(q.kind, Field::Kind::Text);
  EXPECT_TRUE(q.quoted);
  EXPECT_EQ(q.text, "");
  EXPECT_FALSE(r.atEnd());
  EXPECT_EQ(r.readInt(), 7);
  EXPECT_TRUE(r.atEnd());
}

TEST(FieldReader, EmptyFieldsAndLayoutIndependence) {
  FieldReader r("1,,2\r\n\r\n3");
  EXPECT_EQ(r.readInt(), 1);
  EXPECT_TRUE(r.next().empty());   // two commas in a row
  EXPECT_EQ(r.readInt(), 2);
  EXPECT_TRUE(r.next().empty());   // an empty line
  EXPECT_EQ(r.readInt(), 3);
  // Seven numbers on one line read like seven lines.
  FieldReader oneLine("1,2,3,4,5,6,7\r\n"), lines("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(oneLine.readInt(), i);
    EXPECT_EQ(lines.readInt(), i);
  }
  EXPECT_TRUE(oneLine.atEnd());
  EXPECT_TRUE(lines.atEnd());
}

TEST(FieldReader, NumberForms) {
  struct Case { const char* text; double v; };
  const Case cases[] = {{"5000", 5000}, {"-2", -2}, {".5", 0.5}, {"-.25", -0.25}, {"+3", 3},
                        {"1E-05", 1e-5}, {"1.5e+20", 1.5e20}, {"2D+03", 2000}, {"5.", 5}};
  for (const auto& c : cases) {
    FieldReader r(c.text);
    EXPECT_DOUBLE_EQ(r.readDouble(), c.v) << c.text;
  }
  FieldReader quoted("\"5000\"");
  EXPECT_DOUBLE_EQ(quoted.readDouble(), 5000);  // a quoted number is converted
}

TEST(FieldReader, MalformedAndTruncatedInputFailsCleanly) {
  struct Case { const char* text; int reads; };
  const Case cases[] = {
      {"", 1},                    // nothing at all
      {"1,2", 3},                 // cut after the second field
      {"1\r\n", 2},               // cut at a line end
      {"abc", 1},                 // text where a number belongs
      {"1.2.3", 1},               // not a number
      {"0x10", 1},                // no hex forms
      {"inf", 1},                 // no infinities
      {"1e999", 1},               // out of range
      {"\"open text", 1},         // quote never closed
      {"\"a\r\nb\"", 1},          // quote closed only on the next line
  };
  for (const auto& c : cases) {
    FieldReader r(c.text, "model.tek");
    EXPECT_THROW(
        {
          for (int i = 0; i < c.reads; ++i) r.readDouble();
        },
        FieldError)
        << c.text;
  }
  FieldReader notWhole("2.5");
  EXPECT_THROW(notWhole.readInt(), FieldError);
  FieldReader tooBig("3000000000");
  EXPECT_THROW(tooBig.readInt(), FieldError);
  FieldReader pos("1,2\r\nx", "frame.tek");
  pos.readInt();
  pos.readInt();
  try {
    pos.readDouble();
    FAIL();
  } catch (const FieldError& e) {
    EXPECT_EQ(e.line, 2u);
    EXPECT_NE(std::string(e.what()).find("frame.tek"), std::string::npos);
  }
}

// A record ends at its line end: a field more, a field fewer (the record
// runs into the next line) and an empty field behind a comma are damage; a
// last line without its line end is not. The element record of two lines
// may also stand on one. After the last record only blank lines may follow.
TEST(FieldReader, RecordsEndAtTheirLineEnds) {
  struct Case {
    const char* text;
    int fields;
    std::size_t lines;
    const char* fault;  // nullptr: the record is whole
    std::size_t line;   // where the fault is named
  };
  const Case cases[] = {
      {"1,2\r\n3\r\n", 2, 1, nullptr, 0},
      {"1,2", 2, 1, nullptr, 0},
      {"1,2,3\r\n", 2, 1, "the line holds more fields than node 1", 1},
      {"1,2,\r\n", 2, 1, "the line holds more fields than node 1", 1},
      {"1\r\n2\r\n", 2, 1, "node 1 has too few fields on its line", 1},
      {"1\r\n2,3\r\n", 2, 1, "node 1 has too few fields on its line", 1},
      {"7\r\n1,2\r\n", 3, 2, nullptr, 0},
      {"7,1,2\r\n", 3, 2, nullptr, 0},
      {"7\r\n1\r\n2\r\n", 3, 2, "node 1 has too few fields on its line", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FieldReader r(c.text, "m.tek");
    const std::size_t first = r.line();
    for (int i = 0; i < c.fields; ++i) r.readDouble();
    if (!c.fault) {
      EXPECT_NO_THROW(r.endRecord(first, "node 1", c.lines));
      continue;
    }
    try {
      r.endRecord(first, "node 1", c.lines);
      ADD_FAILURE() << "no fault";
    } catch (const FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("m.tek, line " + std::to_string(c.line)), std::string::npos) << e.what();
      EXPECT_EQ(e.line, c.line);
    }
  }

  FieldReader blank("1\r\n\r\n  \r\n", "m.rot");
  blank.readDouble();
  EXPECT_NO_THROW(blank.endData("the last angle"));
  FieldReader more("1\r\n\r\n  2\r\n", "m.rot");
  more.readDouble();
  try {
    more.endData("the last angle");
    ADD_FAILURE() << "no fault";
  } catch (const FieldError& e) {
    EXPECT_NE(std::string(e.what()).find("more data after the last angle (m.rot, line 3"), std::string::npos)
        << e.what();
  }
  // A record cut by the end of the file is named on its own line.
  FieldReader cut("1,2\r\n3,4\r\n", "m.vpl");
  for (int i = 0; i < 4; ++i) cut.readDouble();
  try {
    cut.readDouble();
    ADD_FAILURE() << "no fault";
  } catch (const FieldError& e) {
    EXPECT_NE(std::string(e.what()).find("unexpected end of file (m.vpl, line 2, column 4)"), std::string::npos)
        << e.what();
  }
}

TEST(FieldReader, ReadLineKeepsTheLineAsWritten) {
  FieldReader r("first, line\r\n  second\r\nlast");
  EXPECT_EQ(r.readLine(), "first, line");
  EXPECT_EQ(r.readLine(), "  second");
  EXPECT_EQ(r.readLine(), "last");
  EXPECT_TRUE(r.atEnd());
  EXPECT_THROW(r.readLine(), FieldError);
}

// ---- field writer ----------------------------------------------------------------

TEST(FieldWriter, LineLayoutAndRoundTrip) {
  FieldWriter w;
  w.integer(2).integer(1).endl();
  w.single(0.5f).single(-1.25f).num(std::numbers::pi / 2).endl();
  w.text("GR 1").flag(true).flag(false).endl();
  w.text("say \"hi\",\r\nbye").endl();
  EXPECT_EQ(w.str(),
            "2,1\r\n0.5,-1.25,1.5707963267949\r\n\"GR 1\",#TRUE#,#FALSE#\r\n\"say 'hi',  bye\"\r\n");
  FieldReader r(w.str());
  EXPECT_EQ(r.readInt(), 2);
  EXPECT_EQ(r.readInt(), 1);
  EXPECT_FLOAT_EQ(r.readSingle(), 0.5f);
  EXPECT_FLOAT_EQ(r.readSingle(), -1.25f);
  EXPECT_NEAR(r.readDouble(), std::numbers::pi / 2, 5e-15);  // written to 15 digits
  EXPECT_EQ(r.readString(), "GR 1");
  EXPECT_TRUE(r.readBool());
  EXPECT_FALSE(r.readBool());
  EXPECT_EQ(r.readString(), "say 'hi',  bye");  // the comma stays inside the text
  EXPECT_TRUE(r.atEnd());
}

// Lines far longer than the writer gathers at a time, of every kind of
// field, read back in the middle of a line and at its end: the content is
// each field's own spelling, separated by commas.
TEST(FieldWriter, LongLinesOfEveryKindOfField) {
  FieldWriter w;
  std::string expected;
  for (int line = 0; line < 3; ++line) {
    for (int i = 0; i < 400; ++i) {
      if (i > 0) expected += ',';
      const double v = (i + 1) / 7.0 * std::pow(10.0, i % 41 - 20) * (i % 3 == 0 ? -1 : 1);
      switch ((i + line) % 7) {
        case 0: w.integer(-12345LL * i); expected += std::to_string(-12345LL * i); break;
        case 1: w.num(v); expected += fieldDouble(v); break;
        case 2: w.num(0.0); expected += "0"; break;
        case 3: w.single(static_cast<float>(v)); expected += fieldSingle(static_cast<float>(v)); break;
        case 4: w.flag(i % 2 == 0); expected += i % 2 == 0 ? "#TRUE#" : "#FALSE#"; break;
        case 5: w.text("a,\"b\"" + std::to_string(i)); expected += "\"a,'b'" + std::to_string(i) + "\""; break;
        default: w.raw("x" + std::to_string(i)); expected += "x" + std::to_string(i); break;
      }
      if (i == 200) {
        EXPECT_EQ(w.str(), expected);
      }
    }
    w.endl();
    expected += "\r\n";
  }
  EXPECT_EQ(w.str(), expected);
  EXPECT_TRUE(w.sound());
  EXPECT_EQ(w.take(), expected);
}

// A record's text taken back with since() serves a second writer, as a
// field (raw) or appended behind one, wherever the record falls in what
// the writer gathers before it joins its content: records of 1 to 37
// numbers, short ones within the gathering room and long ones across it.
TEST(FieldWriter, TextSinceAMarkServesAnotherWriter) {
  FieldWriter a, asfield, appended;
  for (int rec = 0; rec < 300; ++rec) {
    const std::size_t head = a.size();
    a.integer(rec);
    const std::size_t mark = a.size();
    for (int i = 0; i <= rec % 37; ++i) a.num((rec + 1) * (i + 0.1) / 7.0);
    appended.integer(rec).append(a.since(mark)).endl();
    asfield.raw(a.since(head)).endl();
    a.endl();
  }
  EXPECT_EQ(appended.str(), a.str());
  EXPECT_EQ(asfield.str(), a.str());
}

// Whole numbers at each change of their digit count and at the ends of
// their range, and the numbers that are written without the general
// conversion (0 and -0), each spelt as the general forms spell it.
TEST(FieldWriter, WholeNumbersAndZerosAtTheirEdges) {
  const long long wholes[] = {0,         1,          9,          10,         99,
                              100,       999,        1000,       9999,       10000,
                              99999,     100000,     999999,     1000000,    9999999,
                              10000000,  99999999,   100000000,  999999999,  1000000000,
                              4294967295LL, 4294967296LL, -1,    -10,        -999999999,
                              std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
  FieldWriter w;
  std::string expected;
  for (long long v : wholes) {
    w.integer(v);
    expected += (expected.empty() ? "" : ",") + std::to_string(v);
  }
  w.endl();
  expected += "\r\n";
  const double numbers[] = {0.0,
                            -0.0,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            1e-300,
                            -1e300,
                            9.9999999999999995,
                            999999999999999.5,
                            kLargestNumber};
  bool first = true;
  for (double v : numbers) {
    w.num(v);
    expected += (first ? "" : ",") + fieldDouble(v);
    first = false;
  }
  w.endl();
  expected += "\r\n";
  EXPECT_EQ(w.str(), expected);
  EXPECT_EQ(fieldDouble(-0.0), "0");
  FieldReader r(w.str());
  for (long long v : wholes) EXPECT_EQ(r.readWholeNumber(), static_cast<double>(v)) << v;
}

// A number that no reader takes back marks the content unsound, naming its
// line; the largest of each precision is still written soundly.
TEST(FieldWriter, NumbersNoReaderTakesBackAreFaults) {
  struct Case {
    double v;
    bool single;
    bool sound;
  };
  const Case cases[] = {
      {std::numeric_limits<double>::infinity(), false, false},
      {std::nan(""), false, false},
      {std::numeric_limits<double>::max(), false, false},  // its 15 digits round beyond
      {kLargestNumber, false, true},
      {-kLargestNumber, false, true},
      {std::numeric_limits<float>::max(), true, true},
      {-std::numeric_limits<float>::infinity(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    FieldWriter w;
    w.integer(1).endl();
    if (c.single)
      w.single(static_cast<float>(c.v));
    else
      w.num(c.v);
    w.endl();
    EXPECT_EQ(w.sound(), c.sound);
    EXPECT_EQ(writableNumber(c.v, c.single), c.sound);
    if (c.sound) {
      FieldReader r(w.str());
      r.readInt();
      EXPECT_NO_THROW(c.single ? r.readSingle() : r.readDouble());
    } else {
      EXPECT_NE(w.fault().find("line 2 "), std::string::npos) << w.fault();
    }
  }
  double v = 0;
  EXPECT_FALSE(parseNumber("1.7976931348623157e308", v));  // the writer could not give it back
}

// Whole numbers, the commonest fields, read as the general decimal reading
// reads them, by parseNumber and by the reader: sign, leading zeros,
// blanks and digits beyond what a double holds exactly included.
TEST(ParseNumber, WholeNumbersReadAsDecimals) {
  struct Case {
    const char* text;
    bool number;
    double value;
  };
  const Case cases[] = {
      {"0", true, 0.0},
      {"-0", true, -0.0},
      {"+12", true, 12.0},
      {" 42\t", true, 42.0},
      {"007", true, 7.0},
      {"-123456789012345", true, -123456789012345.0},
      {"999999999999999", true, 999999999999999.0},
      {"1234567890123456", true, 1234567890123456.0},
      {"9007199254740993", true, 9007199254740992.0},
      {"123456789012345678901", true, 123456789012345678901.0},
      {"-", false, 0},
      {"+", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"--1", false, 0},
      {"+-5", true, -5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 99;
    ASSERT_EQ(parseNumber(c.text, v), c.number);
    // The reader takes the field the same way, before a separator and
    // before a line end.
    for (const char* after : {",7\r\n", "\r\n7"}) {
      FieldReader r(std::string(c.text) + after);
      if (!c.number) {
        EXPECT_THROW(r.readDouble(), FieldError);
        continue;
      }
      const double read = r.readDouble();
      EXPECT_EQ(read, c.value);
      EXPECT_EQ(std::signbit(read), std::signbit(c.value));
      EXPECT_EQ(r.readDouble(), 7.0);
    }
    if (!c.number) {
      EXPECT_EQ(v, 99);
      continue;
    }
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  }
}

// The value of a number text as the library's exact conversion gives it
// (a D exponent read as an E one, a '+' before the number dropped); false
// when it gives none for the whole text.
bool libraryValue(std::string text, double& v) {
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'E';
  const std::size_t plus = text.starts_with('+') ? 1 : 0;
  const auto res = std::from_chars(text.data() + plus, text.data() + text.size(), v, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Every number text reads to the bits the library's exact conversion
// gives, by parseNumber and by each typed read, before a separator, a line
// end or the end of the data; what is no number, or beyond the largest
// number a field holds, is refused alike.
TEST(ParseNumber, NumbersReadAsTheExactConversionReadsThem) {
  struct Case {
    const char* text;
    bool number;
  };
  const Case cases[] = {
      // zeros and the ends of the range
      {"0", true}, {"-0", true}, {"0.000", true}, {"-0.0E+00", true}, {"0E+400", true}, {"-.0e-999", true},
      {"4.94065645841247E-324", true}, {"2.2250738585072E-308", true}, {"2.2250738585072014E-308", true},
      {"1E-308", true}, {"1e-320", true}, {"1E+308", true}, {"1.79769313486231E+308", true},
      {"1.79769313486232E+308", false}, {"1.7976931348623157E+308", false}, {"1E+309", false},
      // around 2^53 and the exactly held powers of ten
      {"9007199254740991", true}, {"9007199254740992", true}, {"9007199254740993", true},
      {"9007199254740995", true}, {"-9007199254740993", true}, {"9007199254740993E-3", true},
      {"1E22", true}, {"1E23", true}, {"-1E-22", true}, {"1E-23", true}, {"9007199254740991E22", true},
      {"123456789012345E-22", true}, {"4.5E+15", true}, {"0.000000000000000000001", true},
      // as the writer writes them
      {"-0.000241090973680027", true}, {"6.48320332555272E-28", true}, {"2.981730098965E-08", true},
      {"1E-05", true}, {"-1.5E+20", true}, {"123456.789012345", true}, {"0.1", true}, {"-0.3", true},
      {"999999999999999", true}, {"1E+15", true}, {"3.14159265358979", true},
      // 17 significant digits, halves that round to even, long mantissas
      {"0.10000000000000001", true}, {"1.2345678901234567", true}, {"9.9999999999999995E-5", true},
      {"1.00000000000000011102230246251565404236316680908203125", true},
      {"1.0000000000000003330669073875469621270895004272460937", true},
      {"12345678901234567890", true}, {"1234567890123456789", true}, {"0.0000000000000000000000123456789012345678901", true},
      {"123456789012345678901234567890E-30", true}, {"1.000000000000000000000000000001", true},
      {"18446744073709551617", true}, {"-0.18446744073709551619E1", true},  // 2^64 + 1 and + 3
      // other spellings
      {"1.5D+03", true}, {"2d-2", true}, {"-7D0", true}, {"+1.5", true}, {"+0", true}, {"+-5", true},
      {"1e5", true}, {"1E+0022", true}, {"1.E5", true}, {".5E1", true}, {"5.", true}, {".5", true},
      {" 2.5", true}, {"\t-1E-05", true},
      // no numbers
      {"1e", false}, {"1E+", false}, {"1E-", false}, {".", false}, {"-.", false}, {"-", false}, {"+", false},
      {"1.5.", false}, {"1e5x", false}, {"1-2", false}, {"--1", false}, {"++1", false}, {"E5", false},
      {"0x10", false}, {"inf", false}, {"nan", false}, {"1E99999", false}, {"1 E5", false}, {"1.5D", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double expected = 0.0;
    const bool library = libraryValue(std::string(c.text).substr(std::string(c.text).find_first_not_of(" \t")), expected);
    if (c.number) {
      ASSERT_TRUE(library);
    }
    double v = 99;
    ASSERT_EQ(parseNumber(c.text, v), c.number);
    if (c.number) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(expected));
    }
    for (const char* after : {"", ",7\r\n", "\r\n7", "\n7", "\r7"}) {
      const std::string text = std::string(c.text) + after;
      FieldReader r(text);
      if (!c.number) {
        EXPECT_THROW(r.readDouble(), FieldError);
        continue;
      }
      const double read = r.readDouble();
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << after;
      if (*after) {
        EXPECT_EQ(r.readDouble(), 7.0) << after;
      }
      if (std::fabs(expected) <= std::numeric_limits<float>::max()) {
        FieldReader single(text);
        EXPECT_EQ(single.readSingle(), static_cast<float>(expected)) << after;
      }
      if (expected == std::floor(expected)) {
        FieldReader whole(text);
        EXPECT_EQ(whole.readWholeNumber(), expected) << after;
      }
    }
  }
}

// The texts the writer makes of every kind of value, at 15 and 17 digits,
// and the shortest text that reads back, read to the bits of the exact
// conversion.
TEST(ParseNumber, WrittenNumbersReadAsTheExactConversionReadsThem) {
  std::vector<double> values = hardValues();
  for (double v : randomValues(20000)) values.push_back(v);
  for (double v : values) {
    char shortest[64];
    const std::string texts[] = {generalNumber(v, 15), generalNumber(v, 17),
                                 std::string(shortest, std::to_chars(shortest, shortest + 64, v).ptr)};
    for (const std::string& text : texts) {
      double expected = 0.0;
      if (!libraryValue(text, expected) || std::fabs(expected) > kLargestNumber) continue;
      FieldReader r(text + "," + text + "\r\n");
      const double first = r.readDouble(), second = r.readDouble();
      ASSERT_EQ(std::bit_cast<std::uint64_t>(first), std::bit_cast<std::uint64_t>(expected)) << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(second), std::bit_cast<std::uint64_t>(expected)) << text;
    }
  }
}

// A field of digits alone, the commonest of the files, reads as the same
// field behind a blank does (which every reading passes over): the same
// value or the same refusal, the reader then at the same next field and
// line. Digits of every length around the ends of an int and of the
// doubles' exact whole numbers, with leading zeros, before each separator
// and before what makes the field something else.
TEST(FieldReader, DigitsAloneReadAsTheSameFieldBehindABlank) {
  const char* digits[] = {"0", "7", "12", "000000007", "999999999", "0000000007", "1000000000", "2147483647",
                          "2147483648", "4294967296", "99999999999999", "999999999999999", "000000000000015",
                          "0000000000000015", "9007199254740993", "12345678901234567890123"};
  const char* after[] = {",7\r\n", "\r\n7", "\n7", "\r7", "", " ,7", "\x1a", ".5,7", "E2,7", "x,7", "-1,7"};
  enum Read { Double, Int };
  struct Outcome {
    bool failed = false;
    double value = 0;
    std::string next;
    std::size_t line = 0;
  };
  auto read = [](const std::string& text, Read kind) {
    Outcome o;
    FieldReader r(text, "f");
    try {
      o.value = kind == Double ? r.readDouble() : r.readInt();
      o.line = r.line();
      o.next = r.atEnd() ? "" : r.readString();
    } catch (const FieldError&) {
      o.failed = true;
    }
    return o;
  };
  for (const char* d : digits)
    for (const char* a : after)
      for (Read kind : {Double, Int}) {
        const std::string text = std::string(d) + a;
        SCOPED_TRACE(text + (kind == Double ? " as a double" : " as an int"));
        const Outcome plain = read(text, kind), blank = read(" " + text, kind);
        EXPECT_EQ(plain.failed, blank.failed);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.value), std::bit_cast<std::uint64_t>(blank.value));
        EXPECT_EQ(plain.next, blank.next);
        EXPECT_EQ(plain.line, blank.line);
      }
  // And the value is the whole number the digits write.
  for (const char* d : digits) {
    double expected = 0;
    std::from_chars(d, d + std::strlen(d), expected);
    FieldReader r(std::string(d) + ",1");
    EXPECT_EQ(r.readDouble(), expected) << d;
    if (expected <= std::numeric_limits<int>::max()) {
      FieldReader i(std::string(d) + "\r\n1");
      EXPECT_EQ(i.readInt(), expected) << d;
      EXPECT_EQ(i.line(), 2u) << d;
    }
  }
}

// The typed reads take what they took and refuse what they refused, with
// the position of the field (for readDouble behind its leading blanks).
TEST(FieldReader, TypedReadsOfNumbersAndTheirErrors) {
  enum Read { Double, Single, Whole, Int };
  struct Case {
    Read read;
    const char* text;
    double value;         // when `error` is empty
    const char* error;
  };
  const Case cases[] = {
      {Int, "  2147483647", 2147483647.0, ""},
      {Int, "-2147483648", -2147483648.0, ""},
      {Int, "2E3", 2000, ""},
      {Int, "-0", 0, ""},
      {Int, "12.000", 12, ""},
      {Int, "2147483648",
       0, "the whole number 2147483648 is beyond the range -2147483648 to 2147483647 of a field (f.tek, line 2, column 3)"},
      {Int, "-2147483649", 0,
       "the whole number -2147483649 is beyond the range -2147483648 to 2147483647 of a field (f.tek, line 2, column 3)"},
      {Int, "1E10", 0,
       "the whole number 10000000000 is beyond the range -2147483648 to 2147483647 of a field (f.tek, line 2, column 3)"},
      {Int, " 2.5", 0, "a whole number was expected (f.tek, line 2, column 3)"},
      {Whole, "1E20", 1e20, ""},
      {Whole, "123456789012345678901", 123456789012345678901.0, ""},
      {Whole, "0.5", 0, "a whole number was expected (f.tek, line 2, column 3)"},
      {Single, "-3.4E38", -3.4e38, ""},
      {Single, "3.5E38", 0, "number out of range (f.tek, line 2, column 3)"},
      {Double, " x", 0, "a number was expected, found \"x\" (f.tek, line 2, column 4)"},
      {Double, "1e5x", 0, "a number was expected, found \"1e5x\" (f.tek, line 2, column 3)"},
      {Int, "1e", 0, "a number was expected, found \"1e\" (f.tek, line 2, column 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FieldReader r(std::string("1\r\n1,") + c.text + ",4", "f.tek");
    r.readInt();
    r.readInt();
    try {
      double v = 0;
      switch (c.read) {
        case Double: v = r.readDouble(); break;
        case Single: v = r.readSingle(); break;
        case Whole: v = r.readWholeNumber(); break;
        case Int: v = r.readInt(); break;
      }
      EXPECT_EQ(std::string(c.error), "");
      EXPECT_EQ(v, c.read == Single ? static_cast<float>(c.value) : c.value);
      EXPECT_EQ(r.readInt(), 4);
    } catch (const FieldError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

// ---- files ---------------------------------------------------------------------------

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pio_files_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  fs::path dir;
};

TEST_F(FilesTest, CaseInsensitiveLookup) {
  write("frame.tek", "x");
  write("Exact.DAT", "y");
  EXPECT_EQ(findFileNoCase(dir, "frame.TEK")->filename(), "frame.tek");
  EXPECT_EQ(findFileNoCase(dir, "FRAME.tek")->filename(), "frame.tek");
  EXPECT_EQ(findFileNoCase(dir, "Exact.DAT")->filename(), "Exact.DAT");
  EXPECT_FALSE(findFileNoCase(dir, "frame.vpl").has_value());
  EXPECT_FALSE(findFileNoCase(dir / "missing", "frame.tek").has_value());
  EXPECT_EQ(modelFile(dir / "frame", ".TEK").filename(), "frame.tek");
  EXPECT_EQ(modelFile(dir / "frame", ".RVP").filename(), "frame.RVP");  // new file: as asked
}

TEST_F(FilesTest, AtomicReplacement) {
  fs::path target = dir / "model.tek";
  std::string err;
  ASSERT_TRUE(atomicWrite(target, "first\r\n", &err)) << err;
  ASSERT_TRUE(atomicWrite(target, "second\r\n", &err)) << err;
  std::string content;
  ASSERT_TRUE(readWholeFile(target, content));
  EXPECT_EQ(content, "second\r\n");
  // Nothing but the target is left in the folder.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) (void)e, ++files;
  EXPECT_EQ(files, 1);

  // A folder that cannot be written: the write fails, says why, and the
  // previous file stays as it was.
  if (::geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(atomicWrite(target, "third", &err));
    EXPECT_FALSE(err.empty());
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, "second\r\n");
  }
  EXPECT_FALSE(atomicWrite(dir / "no" / "such" / "folder.tek", "x", &err));
  EXPECT_FALSE(err.empty());
}

TEST_F(FilesTest, RemoveAndProgramFolder) {
  write("old.RVP", "x");
  EXPECT_TRUE(removeIfExists(dir / "old.RVP"));
  EXPECT_FALSE(fs::exists(dir / "old.RVP"));
  EXPECT_TRUE(removeIfExists(dir / "old.RVP"));  // already gone: no error
  fs::path before = programFolder();
  EXPECT_TRUE(fs::is_directory(before));
  setProgramFolder(dir);
  EXPECT_EQ(programFolder(), dir);
  setProgramFolder({});
  EXPECT_EQ(programFolder(), before);
}
