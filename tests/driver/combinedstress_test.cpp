// The combined stress of a line element, as derbin writes it into each
// ".LES" record and as calvorn's reader shows it for a combination of load
// cases, against the figures worked by hand on a cantilever beam loaded
// across both of its axes, pulled and twisted: every term of the rule
// carries a part of its own.
#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "model/analysedtables.h"
#include "platform/io/numfmt.h"
#include "post/postfixture.h"
#include "post/resultreaders.h"
#include "solver/driver/driver.h"
#include "stress/stressfixture.h"
#include "support/modelfiles.h"

namespace drivertest {
namespace {

// A beam of length L along X, clamped at node 1, of area A and the
// section moduli Wxx (torsion), Wyy and Wzz (E 210000, nu 0.3; Ixx 2e6,
// Iyy 4e6, Izz 1e6). Load case 1 at its tip: Vy = 1000 along Y, Vz = 2000
// along Z and a pull N = 3000; load case 2 a torque T = 1.5e6 about X.
//
// By hand, load case 1, at the root (end 1) and the tip (end 2):
//   Sx  = N / A       = 3000 / 100      = 30 at both ends
//   Sxy = Vy / A      = 1000 / 100      = 10 (the shear of the bending about z)
//   Sxz = Vz / A      = 2000 / 100      = 20
//   Sbz = Vy L / Wzz  = 1e6 / 2e4       = 50 at the root, 0 at the tip
//   Sby = Vz L / Wyy  = 2e6 / 3e4       = 66.667 at the root, 0 at the tip
// The combined stress, at the extreme fibre where the axial stress and both
// bending stresses add, with the shears by the von Mises rule:
//   SC = sqrt((|Sx| + |Sby| + |Sbz|)^2 + 3 (|Sxy| + |Stz|)^2
//             + 3 (|Sxz| + |Sty|)^2 + 3 (|Syz| + |Stx|)^2)
//   root: sqrt(146.667^2 + 3 x 10^2 + 3 x 20^2) = sqrt(23011.1) = 151.694
//   tip:  sqrt(30^2 + 3 x 10^2 + 3 x 20^2)      = sqrt(2400)    = 48.990
// Load case 2: Stx = T / Wxx = 1.5e6 / 1e5 = 15 at both ends,
//   SC = sqrt(3 x 15^2) = 25.981.
// The combination of both, whose combined stress is that of the summed
// components (not the sum of the two combined stresses, 177.675 and
// 74.971):
//   root: sqrt(146.667^2 + 300 + 1200 + 3 x 15^2) = sqrt(23686.1) = 153.903
//   tip:  sqrt(30^2 + 300 + 1200 + 675)            = sqrt(3075)    = 55.453
constexpr double L = 1000, A = 100, Wxx = 1e5, Wyy = 3e4, Wzz = 2e4;
constexpr double Vy = 1000, Vz = 2000, N = 3000, T = 1.5e6;

struct Ends {
  double root, tip;
};
double fibre(double normal, double sxy, double sxz, double stx) {
  return std::sqrt(normal * normal + 3 * sxy * sxy + 3 * sxz * sxz + 3 * stx * stx);
}
const double kSx = N / A, kSxy = Vy / A, kSxz = Vz / A, kSbz = Vy * L / Wzz, kSby = Vz * L / Wyy, kStx = T / Wxx;
const Ends kLoadCase1{fibre(kSx + kSby + kSbz, kSxy, kSxz, 0), fibre(kSx, kSxy, kSxz, 0)};
const Ends kLoadCase2{fibre(0, 0, 0, kStx), fibre(0, 0, 0, kStx)};
const Ends kBoth{fibre(kSx + kSby + kSbz, kSxy, kSxz, kStx), fibre(kSx, kSxy, kSxz, kStx)};

class LineCombinedStress : public Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    const std::string base = this->base("beam");
    testmodel::writeTek(base, {{0, 0, 0}, {L, 0, 0}}, {{7, {1, 2}, 1}});
    testmodel::writeMlt(base, {{"G", {210000, 0.3, 0, A, 0, 0, 2e6, Wxx, 4e6, Wyy, 1e6, Wzz}}});
    testmodel::writeVpl(base, testmodel::clamp(1, {1, 2, 3, 4, 5, 6}));
    auto load = [](int code, double v) { return "2," + std::to_string(code) + "," + pio::fieldDouble(v); };
    testmodel::writeNodalLoadCases(base, {{load(2, Vy), load(3, Vz), load(1, N)}, {load(4, T)}});
    writeCtr(base, "0,0,3,0,1,1,1,0");
    solver::RunState rs;
    Recorder rec;
    ASSERT_EQ(solver::runbatch(rs, appDir(), rec), 0);
  }
};

TEST_F(LineCombinedStress, FileAndReaderGiveTheHandFigures) {
  // derbin's records: component 13 of each end, with the components it
  // is made of.
  const std::vector<stresstest::Block> blocks = stresstest::readBlocks(base("beam") + ".LES");
  ASSERT_EQ(blocks.size(), 2u);
  const Ends* want[2] = {&kLoadCase1, &kLoadCase2};
  for (std::size_t lc = 0; lc < 2; ++lc) {
    SCOPED_TRACE("load case " + std::to_string(lc + 1));
    ASSERT_EQ(blocks[lc].size(), 2u);
    const std::vector<double> root(blocks[lc][0].begin() + 4, blocks[lc][0].end()), tip = blocks[lc][1];
    ASSERT_EQ(root.size(), 13u);
    ASSERT_EQ(tip.size(), 13u);
    EXPECT_NEAR(root[12], want[lc]->root, 1e-9 * want[lc]->root);
    EXPECT_NEAR(tip[12], want[lc]->tip, 1e-9 * want[lc]->tip);
    if (lc == 0) {
      for (const auto& [component, value] :
           std::vector<std::pair<int, double>>{{0, kSx}, {3, kSxy}, {4, kSxz}, {7, kSby}, {8, kSbz}})
        EXPECT_NEAR(std::fabs(root[static_cast<std::size_t>(component)]), value, 1e-9 * value) << component + 1;
    } else {
      EXPECT_NEAR(std::fabs(root[9]), kStx, 1e-9 * kStx);
    }
  }

  // calvorn's reader of the same file: each load case alone gives the
  // file's figure, both together that of their summed components.
  model::Document d;
  posttest::smallmodel(d);
  d.model.elements(0, 0) = 1;
  model::tablesasfiles(d.model, base("beam"));
  struct Case {
    const char* name;
    std::vector<float> factors;  // of load cases 1 and 2 (entry 0 unused)
    Ends want;
  } cases[] = {
      {"load case 1", {0, 1, 0}, kLoadCase1},
      {"load case 2", {0, 0, 1}, kLoadCase2},
      {"both", {0, 1, 1}, kBoth},
  };
  for (const Case& c : cases) {
    const post::ReadStatus s = post::readstresses(d, base("beam"), ".LES", c.factors);
    ASSERT_TRUE(s.ok()) << c.name << ": " << s.detail;
    EXPECT_NEAR(d.results.elemresults(13, 1, 1), c.want.root, 1e-6 * c.want.root) << c.name;
    EXPECT_NEAR(d.results.elemresults(13, 1, 2), c.want.tip, 1e-6 * c.want.tip) << c.name;
  }
}

}  // namespace
}  // namespace drivertest
