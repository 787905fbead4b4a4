// Section properties: the calculator's rules against closed forms and the
// worked values of the families, table rows in other units, the refusals of
// impossible dimensions, the group names the calculator gives, and the
// shipped standard-section table against the program's own calculation.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "groups/sectioncalc.h"
#include "groups/sections.h"

using namespace groups;

namespace {

CalcInput manual(int family, std::array<std::string, 4> dims, int curgroup = 1, bool rename = true) {
  CalcInput in;
  in.family = family;
  in.dimtexts = std::move(dims);
  in.curgroup = curgroup;
  in.rename = rename;
  in.sectionname = "typed name";
  return in;
}

double field(const CalcOutput& out, int k) {
  EXPECT_TRUE(out.fields[k].has_value()) << "field " << k;
  return out.fields[k] ? fieldvalue(*out.fields[k]) : NAN;
}

// Field indexes of the group dialog.
enum { kArea = 3, kJ = 6, kWxx = 7, kIyy = 8, kWyy = 9, kIzz = 10, kWzz = 11 };

TEST(SectionCalc, TypedSectionsGiveTheWorkedValues) {
  struct Case {
    const char* name;
    int family;
    std::array<std::string, 4> dims;
    double A, Iyy, Wyy, Izz, Wzz, J, Wxx;
  };
  const Case cases[] = {
      {"H-Beam Metric", kHBeamMetric, {"100", "200", "10", "10"}, 3800, 22910000, 229100, 1681666.67, 33633.33,
       144400, 1291.55},
      {"L Profile US", kLProfile, {"100", "100", "10", "10"}, 1900, 1800043.86, 25240.47, 1800043.86, 25240.47,
       36100, 357.94},
      {"Prismatic Bar (tw, tf play no part)", kPrismaticBar, {"20", "40", "abc", "-3"}, 800, 106666.67, 5333.33,
       26666.67, 2666.67, 6400, 286.22},
      {"Tubular", kTubular, {"100", "5", "", ""}, 1492.257, 1688115.2, 33762.30, 1688115.2, 33762.30, 3376230.4,
       67524.61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CalcOutput out = sectioncalc(manual(c.family, c.dims));
    ASSERT_TRUE(out.refusal.empty()) << out.refusal;
    const auto near = [](double got, double want) { EXPECT_NEAR(got, want, 5e-7 * want + 0.006); };
    near(field(out, kArea), c.A);
    near(field(out, kIyy), c.Iyy);
    near(field(out, kWyy), c.Wyy);
    near(field(out, kIzz), c.Izz);
    near(field(out, kWzz), c.Wzz);
    near(field(out, kJ), c.J);
    near(field(out, kWxx), c.Wxx);
    // The other properties stay as the group dialog holds them.
    for (int k : {0, 1, 2, 4, 5}) EXPECT_FALSE(out.fields[k].has_value()) << k;
    EXPECT_EQ(out.cell0.has_value(), c.family == kTubular);
  }
}

// Second moment of a rectangle b x h about an axis parallel to b at
// distance d from its centre.
double steiner(double b, double h, double d) { return b * h * h * h / 12 + b * h * d * d; }

TEST(SectionCalc, TeeAndChannelFollowTheParallelAxisTheorem) {
  {
    SCOPED_TRACE("T Profile: flange 100 x 10 on a stem 10 x 90");
    const double A = 100 * 10 + 10 * 90, yc = (1000 * 5 + 900 * 55) / A;
    const double Iyy = steiner(100, 10, yc - 5) + steiner(10, 90, 55 - yc);
    const double Izz = 10 * std::pow(100, 3) / 12 + 90 * std::pow(10, 3) / 12;
    const CalcOutput out = sectioncalc(manual(kTProfile, {"100", "100", "10", "10"}));
    EXPECT_NEAR(field(out, kArea), A, 1e-9 * A);
    EXPECT_NEAR(field(out, kIyy), Iyy, 1e-9 * Iyy);
    EXPECT_NEAR(field(out, kWyy), Iyy / (100 - yc), 1e-9 * Iyy);
    EXPECT_NEAR(field(out, kIzz), Izz, 1e-9 * Izz);
    EXPECT_NEAR(field(out, kWzz), Izz / 50, 1e-9 * Izz);
  }
  {
    SCOPED_TRACE("C Profile: web 5 x 84 between flanges 50 x 8");
    const double A = 5 * 84 + 2 * 50 * 8, xc = (5 * 84 * 2.5 + 2 * 400 * 25) / A;
    const double Iyy = steiner(5, 84, 0) + 2 * steiner(50, 8, 46);
    const double Izz = steiner(84, 5, xc - 2.5) + 2 * steiner(8, 50, 25 - xc);
    const CalcOutput out = sectioncalc(manual(kCProfile, {"50", "100", "5", "8"}));
    EXPECT_NEAR(field(out, kArea), A, 1e-9 * A);
    EXPECT_NEAR(field(out, kIyy), Iyy, 1e-9 * Iyy);
    EXPECT_NEAR(field(out, kWyy), Iyy / 50, 1e-9 * Iyy);
    EXPECT_NEAR(field(out, kIzz), Izz, 1e-9 * Izz);
    EXPECT_NEAR(field(out, kWzz), Izz / (50 - xc), 1e-9 * Izz);
  }
}

TEST(SectionCalc, TableValuesOfTubesBoxesAndBarsAreExact) {
  const double pi = std::numbers::pi;
  {
    SCOPED_TRACE("tube 168.3 x 7.1");
    const double D = 168.3, d = 168.3 - 14.2;
    const TableProperties p = tableproperties(kTubular, {168.3, 7.1, 0, 0});
    EXPECT_NEAR(p.A, pi / 4 * (D * D - d * d), 1e-9 * p.A);
    EXPECT_NEAR(p.Iyy, pi / 64 * (std::pow(D, 4) - std::pow(d, 4)), 1e-9 * p.Iyy);
    EXPECT_DOUBLE_EQ(p.J, 2 * p.Iyy);
  }
  {
    SCOPED_TRACE("box 100 wide, 200 high, walls 10 and 20");
    const TableProperties p = tableproperties(kBoxSection, {100, 200, 10, 20});
    EXPECT_NEAR(p.A, 100 * 200 - 80 * 160, 1e-9);
    EXPECT_NEAR(p.Iyy, (100 * std::pow(200, 3) - 80 * std::pow(160, 3)) / 12, 1e-6);
    EXPECT_NEAR(p.Izz, (200 * std::pow(100, 3) - 160 * std::pow(80, 3)) / 12, 1e-6);
    // Thin-walled closed section: 4 Am^2 / sum(s / t) on the mid-line.
    EXPECT_NEAR(p.J, 4 * std::pow(90.0 * 180, 2) / (2 * 180 / 10.0 + 2 * 90 / 20.0), 1e-6 * p.J);
  }
  // Solid rectangles: J = k a b^3 with the tabulated k of a / b.
  struct Bar {
    double a, b, k;
  };
  for (const Bar& bar : {Bar{1, 1, 0.1406}, Bar{2, 1, 0.2287}, Bar{4, 1, 0.2808}, Bar{10, 1, 0.3123}}) {
    SCOPED_TRACE(bar.a);
    const TableProperties p = tableproperties(kPrismaticBar, {bar.b * 10, bar.a * 10, 0, 0});
    EXPECT_NEAR(p.J, bar.k * bar.a * std::pow(bar.b, 3) * 1e4, 2e-4 * p.J);
    EXPECT_NEAR(p.Iyy, bar.b * 10 * std::pow(bar.a * 10, 3) / 12, 1e-9 * p.Iyy);
  }
}

SectionTable onerow(const char* code, const char* unit, std::array<float, 8> values) {
  SectionTable t;
  t.resize(1);
  t.secnames(1, 1) = "ROW 1";
  t.secnames(1, 2) = code;
  t.secnames(1, 3) = unit;
  for (int c = 1; c <= 8; ++c) t.secvalues(1, c) = values[c - 1];
  return t;
}

// OK in table mode on row 1 of `t` for group `curgroup`.
CalcInput fromtable(const SectionTable& t, int family, int curgroup = 2) {
  CalcInput in;
  in.family = family;
  in.tablemode = true;
  in.table = &t;
  in.secrow = 1;
  in.rowtext = "ROW 1";
  in.curgroup = curgroup;
  return in;
}

TEST(SectionCalc, TableRowsScaleByPowersOfTheUnitFactor) {
  const SectionTable t = onerow("HM", "mm", {5380, 209800, 36920000, 13360000, 200, 190, 6.5, 10});
  CalcInput in = fromtable(t, kHBeamMetric);
  for (double s : {1.0, 0.001, 0.001 / 0.0254}) {
    SCOPED_TRACE(s);
    in.secscale = s;
    const CalcOutput out = sectioncalc(in);
    ASSERT_TRUE(out.refusal.empty());
    const double ey = 95, ez = 100, s3 = s * s * s, s4 = s3 * s;
    EXPECT_NEAR(field(out, kArea), 5380 * s * s, 1e-12 * 5380 * s * s);
    EXPECT_NEAR(field(out, kJ), 209800 * s4, 1e-12 * 209800 * s4);
    EXPECT_NEAR(field(out, kWxx), 209800 / std::hypot(ey, ez) * s3, 1e-12 * 209800 * s3);
    EXPECT_NEAR(field(out, kIyy), 36920000 * s4, 1e-12 * 36920000 * s4);
    EXPECT_NEAR(field(out, kWyy), 36920000 / ey * s3, 1e-12 * 36920000 * s3);
    EXPECT_NEAR(field(out, kWzz), 13360000 / ez * s3, 1e-12 * 13360000 * s3);
    EXPECT_EQ(out.groupname, "ROW 1");
  }
  // A tube row: the moduli from the outer diameter, the diameter into the
  // first spring cell.
  const SectionTable tube = onerow("O", "mm", {3596, 23404000, 11702000, 11702000, 168.3f, 7.1f, 0, 0});
  in.family = kTubular;
  in.table = &tube;
  in.secscale = 0.001;
  const CalcOutput out = sectioncalc(in);
  EXPECT_NEAR(field(out, kWyy), 2 * 11702000 / 168.3 * 1e-9, 1e-7 * 1.4e-4);  // quotient in single precision
  EXPECT_NEAR(fieldvalue(*out.cell0), 0.1683, 1e-8);
}

TEST(SectionCalc, ImpossibleSectionsAreRefusedAndWriteNothing) {
  struct Case {
    const char* name;
    int family;
    std::array<std::string, 4> dims;
  };
  const Case cases[] = {
      {"H without web", kHBeamUS, {"100", "200", "0", "0"}},
      {"H flanges meet", kHBeamMetric, {"100", "200", "10", "100"}},
      {"H web wider than the flanges", kHBeamMetric, {"100", "200", "120", "10"}},
      {"H height not a number", kHBeamMetric, {"100", "tall", "10", "10"}},
      {"H height zero", kHBeamMetric, {"100", "0", "10", "10"}},
      {"T flange as high as the section", kTProfile, {"100", "10", "10", "10"}},
      {"box webs fill the width", kBoxSection, {"100", "200", "50", "10"}},
      {"channel flange thickness negative", kCProfile, {"50", "100", "5", "-8"}},
      {"bar without width", kPrismaticBar, {"0", "40", "", ""}},
      {"tube wall of half the diameter", kTubular, {"100", "50", "", ""}},
      {"tube wall beyond the axis", kTubular, {"100", "100", "", ""}},
      {"tube without wall", kTubular, {"100", "0", "", ""}},
      {"infinite width", kPrismaticBar, {"1e999", "40", "", ""}},
      {"double angle typed", kDLProfile, {"4", "4", "0.5", "0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CalcOutput out = sectioncalc(manual(c.family, c.dims, 1, true));
    EXPECT_FALSE(out.refusal.empty());
    for (const auto& f : out.fields) EXPECT_FALSE(f.has_value());
    EXPECT_FALSE(out.cell0.has_value());
    EXPECT_FALSE(out.groupname.has_value());
  }
  // Overflowing properties are refused, never written as infinity.
  EXPECT_FALSE(sectioncalc(manual(kPrismaticBar, {"1e200", "1e200", "", ""})).refusal.empty());

  // Table mode: no row chosen, or a row whose dimensions make no section.
  const SectionTable t = onerow("C", "Inch", {3.37f, 0.1f, 32.6f, 1.31f, 0, 8, 0.22f, 0.39f});
  CalcInput in = fromtable(t, kCProfile);
  for (int row : {0, 1}) {
    in.secrow = row;
    const CalcOutput out = sectioncalc(in);
    EXPECT_FALSE(out.refusal.empty()) << row;
    for (const auto& f : out.fields) EXPECT_FALSE(f.has_value());
  }
}

TEST(SectionCalc, GroupNamesOfTheCalculator) {
  struct Case {
    const char* name;
    CalcInput in;
    std::optional<std::string> want;
  };
  auto tube = [](const char* od, const char* wt, int group, bool rename) {
    return manual(kTubular, {od, wt, "", ""}, group, rename);
  };
  const SectionTable t = onerow("PRI", "mm", {800, 0, 106667, 26667, 20, 40, 0, 0});
  const CalcInput table = fromtable(t, kPrismaticBar, 3), tableall = fromtable(t, kPrismaticBar, 0);
  const Case cases[] = {
      {"tube, rename off", tube("168.3", "7.1", 2, false), "T 168.3X 7.1"},
      {"tube diameter cut to two decimals", tube("12.345", "1.999", 2, true), "T 12.34X 1.99"},
      {"tube with All Groups current", tube("168.3", "7.1", 0, true), std::nullopt},
      {"typed section, rename on", manual(kHBeamMetric, {"100", "200", "10", "10"}, 2, true), "typed name"},
      {"typed section, rename off", manual(kHBeamMetric, {"100", "200", "10", "10"}, 2, false), std::nullopt},
      {"table row", table, "ROW 1"},
      {"table row with All Groups current", tableall, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sectioncalc(c.in).groupname, c.want);
  }
}

// The shipped table holds the program's own calculation of each row.
TEST(SectionCalc, ShippedTableHoldsTheCalculatedProperties) {
  std::string why;
  const auto t = readsectionsdat(std::string(FEA_DATA_DIR) + "/sections.dat", &why);
  ASSERT_TRUE(t) << why;
  ASSERT_GT(t->rows(), 0);
  std::array<int, kFamilyCount> perfamily{};
  for (int r = 1; r <= t->rows(); ++r) {
    SCOPED_TRACE(t->secnames(r, 1));
    int family = -1;
    for (int f = 0; f < kFamilyCount; ++f)
      for (const char* code : families()[f].codes)
        if (t->secnames(r, 2) == code) family = f;
    ASSERT_GE(family, 0);
    ++perfamily[family];
    EXPECT_NE(unitfactor(t->secnames(r, 3)), 1.0);  // every row names its unit
    const Dimensions d{t->secvalues(r, 5), t->secvalues(r, 6), t->secvalues(r, 7), t->secvalues(r, 8)};
    EXPECT_EQ(checkdimensions(family, d), "");
    const TableProperties p = tableproperties(family, d);
    const double want[4] = {p.A, p.J, p.Iyy, p.Izz};
    for (int c = 1; c <= 4; ++c) EXPECT_NEAR(t->secvalues(r, c), want[c - 1], 1e-6 * want[c - 1]) << c;
  }
  for (int f = 0; f < kFamilyCount; ++f) EXPECT_GE(perfamily[f], 3) << families()[f].entry;
}

}  // namespace
