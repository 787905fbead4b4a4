// The rounding of values as the files write them, read where the files are
// read: how far a node and an entry of a spring matrix may lie from the
// values meant, from the digits written and the single precision the
// tables keep.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "model/modelreaders.h"
#include "model_support.h"

namespace {

using modeltest::Folder;

double single(double x) { return model::singlerounding(x); }

TEST(Rounding, SinglePrecisionIsHalfItsSpacing) {
  EXPECT_EQ(single(0), 0.0);
  EXPECT_EQ(single(1), 0x1p-24);
  EXPECT_EQ(single(-1.5), 0x1p-24);
  EXPECT_EQ(single(1e6), 0x1p-5);     // 2^19 <= 1e6 < 2^20: a spacing of 2^-4
  EXPECT_EQ(single(1e8), 4.0);        // 2^26 <= 1e8 < 2^27: a spacing of 8
  EXPECT_EQ(single(1e-45), 0x1p-150); // below the normal range
}

TEST(Rounding, AnEntryOfASpringMatrixOnItsOwn) {
  // Each entry to its last digit where it shows six or more, else to six
  // digits (a writer that drops the zeros that end a number writes
  // 1.00000E+08 as 1E+08); to single precision besides; 0 is 0 however
  // it is written (a writer that ends every number in .0 writes 0.0).
  struct Case {
    const char* text;
    double rounding;
  };
  const Case cases[] = {{"0", 0.0},
                        {"0.0", 0.0},
                        {"0.000", 0.0},
                        {"-0.0", 0.0},
                        {"0E+00", 0.0},
                        {"5", 5e-6 + single(5)},
                        {"1000", 5e-3 + single(1000)},
                        {"1E+08", 500 + 4},
                        {"100001000", 500 + 4},
                        {"100000008", 0.5 + 4},
                        {"-327", 5e-4 + single(327)},
                        {"707106.781186547", 5e-10 + single(707106.781186547)},
                        {"7.14286E+06", 5 + single(7.14286e6)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double x = 0;
    ASSERT_TRUE(pio::parseNumber(c.text, x));
    EXPECT_NEAR(model::entryrounding(x, pio::showndigits(c.text)), c.rounding, 1e-9 * c.rounding);
  }
}

TEST(Rounding, ANodeTypedAlike) {
  // A coordinate of six or more significant digits to its last; a shorter
  // one as the node's others show (866.025, 500 is 866.025, 500.000), and
  // exact where none shows a digit behind a point or a sixth; each to
  // single precision besides. The same node in millimetres and in metres
  // alike.
  struct Case {
    const char* name;
    std::array<const char*, 3> text;
    std::array<double, 3> rounding;  // of each coordinate, the single precision added
  };
  const Case cases[] = {{"to 0.001 mm", {"866.025", "500", "0"}, {5e-4, 5e-4, 5e-4}},
                        {"to 0.1 mm, as decimals", {"813.0", "511.3", "-278.5"}, {0.05, 0.05, 0.05}},
                        {"to 0.1 mm, a coordinate whole", {"71", "70.7", "0"}, {0.05, 0.05, 0.05}},
                        {"whole numbers 1 km off", {"998000", "-2000", "-12"}, {0, 0, 0}},
                        {"the same in metres", {"998", "-2", "-0.012"}, {5e-4, 5e-4, 5e-4}},
                        {"whole numbers ending in .0", {"998.0", "-2.0", "0.0"}, {0, 0, 0}},
                        {"and a coordinate that is not", {"998.0", "-2.0", "-0.012"}, {5e-4, 5e-4, 5e-4}},
                        {"to six digits 1 km off", {"1.00087e+06", "-12.3457", "0"}, {5, 5e-5, 5e-5}},
                        {"to six digits, whole", {"866025", "0", "-500"}, {0.5, 0.5, 0.5}},
                        {"in full", {"866.0254037844386", "500", "0"}, {5e-14, 5e-14, 5e-14}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<double, 3> x{};
    std::array<pio::ShownDigits, 3> shown;
    double want = 0.0;
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(pio::parseNumber(c.text[k], x[k]));
      shown[k] = pio::showndigits(c.text[k]);
      const double r = c.rounding[k] + single(x[k]);
      want += r * r;
    }
    EXPECT_NEAR(model::noderounding(x, shown), std::sqrt(want), 1e-9 * std::sqrt(want));
  }
}

TEST(Rounding, ALineIsKnownToItsOwnDigitsWhereverItLies) {
  // The rounding of the line between two nodes as written: each component
  // of the difference to the finer last digit its ends show (to its sixth
  // where it shows fewer), no finer than what the ends' texts show, their
  // single precision left out. The same line at the origin, 10 and 30 km
  // off, and in metres, showing the same digits, is known alike.
  struct Case {
    const char* name;
    std::array<const char*, 3> a, b;
    double rounding;  // in the line's own unit
  };
  const double tenth = 2 * std::sqrt(3.0) * 0.05;  // both ends to 0.1 mm
  const Case cases[] = {
      {"to 0.1 mm", {"203.3", "127.8", "-69.6"}, {"813.0", "511.3", "-278.5"}, tenth},
      {"to 0.1 mm, 10 km off", {"10000203.3", "6000127.8", "-3000069.6"}, {"10000813.0", "6000511.3", "-3000278.5"},
       tenth},
      {"to 0.1 mm, 30 km off, in metres",
       {"30000.2033", "18000.1278", "-9000.0696"},
       {"30000.8130", "18000.5113", "-9000.2785"},
       tenth / 1000},
      {"whole numbers", {"0", "0", "0"}, {"50", "0", "0"}, 5e-5},
      {"in metres, 1 km off, its hundredths shown", {"1000", "0", "0"}, {"1000.05", "0", "0"}, std::sqrt(3.0) * 5e-3},
      {"to 1 mm, 1 km off", {"1000203", "600128", "-300070"}, {"1000813", "600511", "-300279"}, std::sqrt(3.0)},
      {"one end to 0.001 mm", {"866.025", "500", "0"}, {"0", "0", "0"}, std::sqrt(3.0) * 5e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<double, 3> a{}, b{};
    std::array<pio::ShownDigits, 3> sa, sb;
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(pio::parseNumber(c.a[k], a[k]));
      ASSERT_TRUE(pio::parseNumber(c.b[k], b[k]));
      sa[k] = pio::showndigits(c.a[k]);
      sb[k] = pio::showndigits(c.b[k]);
    }
    const double r = model::linerounding(a, b, model::shownrounding(sa), model::shownrounding(sb));
    EXPECT_NEAR(r, c.rounding, 1e-6 * c.rounding);
  }
}

TEST(Rounding, ADifferenceIsKnownToItsShareOfItself) {
  // Known to its sixth digit or finer, whatever digits its ends show and
  // wherever they lie: the bound a line's slack may read without reading
  // the digits.
  const double pairs[][2] = {{0, 50},      {1e7, 1e7 + 60},   {630.6, 813.0},  {0, 866.0254037844386},
                             {100, 160},   {1e7, 1.00001e7},  {-0.0696, 0.2033}, {999.95, 1000.05},
                             {5e6, 5e6 + 0.5}, {1, 9}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p[0]) + " to " + std::to_string(p[1]));
    const double r = model::differencerounding(p[0], p[1]);
    EXPECT_GT(r, 0.0);
    EXPECT_LE(r, model::kDifferenceShare * std::fabs(p[1] - p[0]));
  }
}

TEST(Rounding, TheReadersRecordItWithTheValues) {
  Folder f("rounding");
  f.put("m.tek", "3,1\r\n0,0,0\r\n866.025,500,0\r\n998000,-2000,-12\r\n1\r\n1,2,1\r\n");
  model::TekRules rules;
  rules.typenodes = {0, 2};
  model::TekFile tek;
  model::readtek(f.base().string() + ".tek", rules, tek);
  ASSERT_EQ(tek.rounding.size(), 4u);
  EXPECT_EQ(tek.rounding[1], 0.0);
  EXPECT_NEAR(tek.rounding[2], std::hypot(5e-4 + single(866.025), 5e-4 + single(500), 5e-4), 1e-12);
  EXPECT_NEAR(tek.rounding[3], std::hypot(single(998000), single(2000), single(12)), 1e-12);
  ASSERT_EQ(tek.shown.size(), 4u);
  EXPECT_EQ(tek.shown[1], 0.0);
  EXPECT_NEAR(tek.shown[2], std::sqrt(3.0) * 5e-4, 1e-15);
  EXPECT_EQ(tek.shown[3], 0.0);
  std::string mlt = "1\r\n\"g\"\r\n";
  for (int k = 0; k < 12; ++k) mlt += "0\r\n";
  mlt += "1000,0,0,0,0,0\r\n0,0.015,0,0,0,0\r\n0,0,1E+09,0,0,0\r\n0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n";
  f.put("m.mlt", mlt);
  model::GroupFile g;
  model::readmlt(f.base().string() + ".mlt", model::GroupRules{}, g);
  ASSERT_EQ(g.rounding.size(), 2u);
  EXPECT_NEAR(g.rounding[1][0], 5e-3 + single(1000), 1e-9);
  EXPECT_EQ(g.rounding[1][1], 0.0f);
  EXPECT_NEAR(g.rounding[1][7], 5e-8 + single(0.015), 1e-12);
  EXPECT_NEAR(g.rounding[1][14], 5e3 + single(1e9), 1e-3);
}

}  // namespace
