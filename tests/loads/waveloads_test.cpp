// Wave kinematics by linear wave theory at the stations of line elements,
// and the load cases whose kind adds no load.
#include <cmath>
#include <numbers>

#include "fixture.h"
#include "solver/core/stage.h"
#include "solver/static/loadparts.h"
#include "solver/static/waveloads.h"

using namespace loadtest;
using solver::RunState;
namespace st = solver::statics;

namespace {

// One member and one wave load case with parameters H, T, Dir, Shift, WD.
RunState waveModel(std::array<double, 3> a, std::array<double, 3> b, std::array<float, 5> p) {
  // A single member of kind 7 between the two given nodes; the caller's five floats go to lcparam
  // 0..4 in the order H, T, Dir, Shift, WD.
  RunState rs = memoryModel(3, {a, b}, {{7, {1, 2}}});
  rs.lctype[1] = 7;
  for (int k = 0; k < 5; ++k) rs.lcparam(1, k) = p[k];
  return rs;
}

// Six significant digits.
void expectDigits(double got, double want) {
  // The tolerance is relative, 5e-6 of |want|, so 0.485921 may be off by about 2.4e-6. The 1e-300
  // floor keeps it above zero when want is 0.
  EXPECT_NEAR(got, want, 5e-6 * std::max(std::fabs(want), 1e-300)) << "got " << got;
}

TEST(WaveLoads, WorkedExampleToSixDigits) {
  // The member runs from x = -1 to x = 19, 20 long, in 20 deep water with H 2 and T 8. That gives
  // omega = 2π/8 = π/4, whose square 0.616850 over 9.81 is the k checked here.
  RunState rs = waveModel({-1, 0, 0}, {19, 0, 0}, {2, 8, 0, 0, 20});
  const st::Wave w = st::wavecase(rs, 1);
  expectDigits(w.omega, std::numbers::pi / 4);
  expectDigits(w.k, 0.0628797);
  expectDigits(w.amplitude, 0.485921);
  // Stations sit at segment midpoints. Station 0 is at -1 + 20 * 0.05 = 0 and station 1 at -1 + 20
  // * 0.15 = 2, so station 1's phase is k * 2 = 0.125759.
  const auto s = st::wavestations(w, rs, 1, 2);
  EXPECT_NEAR(s[0].p[0], 0.0, 1e-12);
  EXPECT_NEAR(s[1].p[0], 2.0, 1e-12);
  expectDigits(s[0].kin.u, 0.923564);
  EXPECT_NEAR(s[0].kin.du, 0.0, 1e-15);
  EXPECT_NEAR(s[0].kin.w, 0.0, 1e-15);
  expectDigits(s[0].kin.dw, 0.616850);
  expectDigits(s[1].kin.theta, 0.125759);
  expectDigits(s[1].kin.u, 0.916270);
  expectDigits(s[1].kin.du, -0.0909813);
  expectDigits(s[1].kin.w, 0.0985111);
  expectDigits(s[1].kin.dw, 0.611979);
}

TEST(WaveLoads, TenStationsAtTheSegmentMidpoints) {
  // A member from z = -20 up to z = 0, so station i lies at s = 0.05 + 0.1 i of its length.
  RunState rs = waveModel({0, 0, -20}, {0, 0, 0}, {2, 8, 0, 0, 20});
  const auto s = st::wavestations(st::wavecase(rs, 1), rs, 1, 2);
  ASSERT_EQ(s.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(s[i].s, 0.05 + 0.1 * i, 1e-15);
    EXPECT_NEAR(s[i].p[2], -20 + 20 * (0.05 + 0.1 * i), 1e-12);
    // A vertical member has one phase along its length.
    EXPECT_DOUBLE_EQ(s[i].kin.theta, s[0].kin.theta);
  }
}

TEST(WaveLoads, PhaseFollowsShiftDirectionAndDepth) {
  const std::array<double, 3> p{3, 5, -4};
  auto at = [&](std::array<float, 5> prm, std::array<double, 3> q) {
    RunState rs = waveModel({0, 0, 0}, {1, 0, 0}, prm);
    return st::wavepoint(st::wavecase(rs, 1), rs, q);
  };
  // Point p = (3, 5, -4). A Shift of 1 is a whole period and changes nothing; a Shift of 0.5 is
  // half a period and negates all four kinematic values.
  const st::WavePoint base = at({2, 8, 0, 0, 20}, p);
  const st::WavePoint whole = at({2, 8, 0, 1, 20}, p);
  const st::WavePoint half = at({2, 8, 0, 0.5f, 20}, p);
  EXPECT_NEAR(whole.u, base.u, 1e-12);
  EXPECT_NEAR(whole.dw, base.dw, 1e-12);
  EXPECT_NEAR(half.u, -base.u, 1e-12);
  EXPECT_NEAR(half.du, -base.du, 1e-12);
  EXPECT_NEAR(half.w, -base.w, 1e-12);
  EXPECT_NEAR(half.dw, -base.dw, 1e-12);
  // Dir 90: the phase depends on Y alone.
  const st::WavePoint y1 = at({2, 8, 90, 0, 20}, {0, 5, -4});
  const st::WavePoint y2 = at({2, 8, 90, 0, 20}, {7, 5, -4});
  EXPECT_NEAR(y1.theta, y2.theta, 1e-12);
  // At Dir 0, base.theta holds 3k from x = 3. At Dir 90, that term is replaced by 5k from y = 5.
  EXPECT_NEAR(y1.theta, base.theta - 3 * 0.0628797 + 5 * 0.0628797, 1e-6);
  // On the sea bed: no vertical motion, horizontal velocity A cos(theta).
  RunState rs = waveModel({0, 0, 0}, {1, 0, 0}, {2, 8, 0, 0, 20});
  const st::Wave w = st::wavecase(rs, 1);
  // With WD 20, z = -20 is the sea bed. This shows that amplitude is the bed's horizontal velocity
  // amplitude.
  const st::WavePoint bed = st::wavepoint(w, rs, {3, 0, -20});
  EXPECT_EQ(bed.w, 0.0);
  EXPECT_EQ(bed.dw, 0.0);
  EXPECT_NEAR(bed.u, w.amplitude * std::cos(bed.theta), 1e-15);
}

// Each case either adds nothing to the load vector or throws a StageError with the listed number.
TEST(WaveLoads, AddNoLoadButStopOnBadParameters) {
  struct Case {
    const char* name;
    std::vector<Element> elements;
    std::array<float, 5> param;
    int errnum;  // 0: no error
  };
  const Case cases[] = {
      {"sound wave on a member", {{7, {1, 2}}}, {2, 8, 0, 0, 20}, 0},
      {"period 0", {{7, {1, 2}}}, {2, 0, 0, 0, 20}, solver::err::kDivisionByZero},
      {"period 0 without members", {{2, {1, 2, 3}}}, {2, 0, 0, 0, 20}, solver::err::kDivisionByZero},
      {"depth 0", {{1, {1, 2}}}, {2, 8, 0, 0, 0}, solver::err::kDivisionByZero},
      {"member without length", {{14, {1, 1}}}, {2, 8, 0, 0, 20}, solver::err::kDivisionByZero},
      {"station far above the sea bed", {{7, {1, 2}}}, {2, 0.05f, 0, 0, 20}, solver::err::kOverflow},
      {"plane elements take no waves", {{2, {1, 2, 3}}, {0, {}}}, {2, 8, 0, 0, 20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState rs = memoryModel(3, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, c.elements);
    rs.lctype[1] = 7;
    for (int k = 0; k < 5; ++k) rs.lcparam(1, k) = c.param[k];
    rs.loadvec(1, 4) = 5.5;  // a nodal load of the case stays as it is
    try {
      st::waveloads(rs, 1);
      EXPECT_EQ(c.errnum, 0) << "no error";
    } catch (const solver::StageError& e) {
      EXPECT_EQ(e.errnum, c.errnum) << e.what();
    }
    // After a success or a throw, only the nodal load on equation 4 is left, and every other
    // equation is 0.
    for (int e = 1; e <= rs.neq; ++e) EXPECT_EQ(rs.loadvec(1, e), e == 4 ? 5.5 : 0.0);
  }
}

// Kinds 7, 8 and 9 are named in the notice, while 0, 1, 3 and 6 are not. The wording switches
// between the single case and the list form.
TEST(WaveLoads, NoticeNamesTheCasesWithoutForceModel) {
  struct Case {
    std::vector<int> types;
    std::string want;
  };
  const Case cases[] = {
      {{0, 3, 6}, ""},
      {{0, 7}, "Wave, wind and buoyancy forces are not calculated: load case 2 carries its nodal and "
               "element loads only"},
      {{8, 1, 9, 7}, "Wave, wind and buoyancy forces are not calculated: load cases 1, 3, 4 carry their "
                     "nodal and element loads only"},
  };
  for (const Case& c : cases) {
    RunState rs = memoryModel(0, {{0, 0, 0}}, {}, 0, static_cast<int>(c.types.size()));
    for (std::size_t i = 0; i < c.types.size(); ++i) rs.lctype[i + 1] = c.types[i];
    EXPECT_EQ(st::unloadedcasesnotice(rs), c.want);
  }
}

}  // namespace
