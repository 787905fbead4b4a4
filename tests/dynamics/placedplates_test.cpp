// A steel plate and a cylindrical panel held by the translations of one
// corner, placed in space and written with as many digits as a model file
// may hold: three rigid-body modes and the same elastic modes in every
// placement, precision and unit system, in both solvers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "densemodes.h"
#include "model.h"
#include "model/groupproperties.h"

namespace dyntest {
namespace {

// A placement: a turn by `angle` radians about `axis`, then a shift; the
// coordinates written with `digits` significant digits, in mm or in m.
struct Place {
  const char* name;
  V3 axis;
  double angle;
  V3 shift;
  int digits;
  bool metres = false;
};

constexpr int kSide = 8;

// The 500 x 500 x 5 plate of kSide x kSide type-9 shells, or the panel of
// radius 500 over 60 degrees and 500 long, nodes row by row from the
// corner held; `spring`, when not 0, a spring along Z at the far corner.
Model placed(bool panel, const Place& p, double spring = 0.0) {
  const Placement turn = turnedabout(p.axis, p.angle, p.shift);
  const double unit = p.metres ? 1e-3 : 1.0;
  Model m;
  m.groups = {p.metres ? plateGroup(2.1e11, 0.3, 7850, 0.005) : plateGroup(210000, 0.3, 7.85e-9, 5)};
  for (int j = 0; j <= kSide; ++j)
    for (int i = 0; i <= kSide; ++i) {
      const double t = (i - kSide / 2.0) * (std::numbers::pi / 3) / kSide;
      const V3 own = panel ? V3{500 * std::sin(t), 500.0 * j / kSide, 500 * (std::cos(t) - 1)}
                           : V3{500.0 * i / kSide, 500.0 * j / kSide, 0};
      const V3 at = turn.turn(own);
      double x[3];
      for (int d = 0; d < 3; ++d) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", p.digits, (at[d] + p.shift[d]) * unit);
        x[d] = std::strtod(text, nullptr);
      }
      m.node(x[0], x[1], x[2]);
    }
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const int n = j * (kSide + 1) + i + 1;
      m.elements.push_back({9, {n, n + 1, n + kSide + 2, n + kSide + 1}, 1});
    }
  m.fix(1, {1, 2, 3});
  if (spring != 0.0) {
    Group g;
    g.spring[2][2] = spring * (p.metres ? 1e3 : 1.0);
    m.groups.push_back(g);
    m.elements.push_back({16, {(kSide + 1) * (kSide + 1)}, 2});
  }
  return m;
}

class PlacedPlates : public ModeRuns {};

// Written with 10 to 15 digits, these placements lost a rigid mode to a "nearly
// rigid" one, or had every mode refused (a stiffness matrix not positive
// definite, a model too badly conditioned), in one solver or both: the
// elements hold the rigid motions of their corners as they take them
// (flat, or a rectangle, within the round-off of their size), a little
// off the nodes far from the origin.
const Place kPlaces[] = {
    {"turned 0.7 about (1, 2, 3), moved by (1e4, -2e4, 3e4)", {1, 2, 3}, 0.7, {1e4, -2e4, 3e4}, 15},
    {"the same in m", {1, 2, 3}, 0.7, {1e4, -2e4, 3e4}, 15, true},
    {"turned 3.0 about (1.05, -0.29, 2.75), moved 1.2 m", {1.048471, -0.293815, 2.745325}, 3.000223,
     {-1052.468, 121.474, 646.992}, 14},
    {"turned 1.89 about (0.62, -2.97, -1.48), moved 47 m, 12 digits", {0.619556, -2.966936, -1.484289}, 1.892669,
     {-34900.349, 22327.757, -21928.417}, 12},
    {"turned 1.77 about (-1.02, 0.78, 0.05), 10 digits", {-1.016587, 0.784154, 0.046566}, 1.773711,
     {1633.549, 2130.613, 1488.200}, 10},
};

const Place kAtOrigin{"flat at the origin", {0, 0, 1}, 0.0, {0, 0, 0}, 17};

TEST_F(PlacedPlates, ACornerHeldPlateHasThreeRigidModesWhereverItLies) {
  for (const bool panel : {false, true}) {
    SCOPED_TRACE(panel ? "cylindrical panel" : "plate");
    std::string said;
    std::vector<double> want, got;
    ASSERT_TRUE(modes(placed(panel, kAtOrigin), "sparse", said, want)) << said;
    ASSERT_EQ(want.size(), 10u);
    // The plate's known modes; the panel's of the run's own matrices.
    if (panel) {
      expectModesAsDense(readModes(file(".EIG"), 6), denseEigenvalues(models / "m", 6), 3, 1e-9, 1e-9);
    } else {
      const double hz[] = {39.42, 88.827, 92.564};
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(1 / want[3 + j], hz[j], 1e-4 * hz[j]) << "mode " << j + 4;
    }
    const std::string rigid = "NOTHING HOLDS THE STRUCTURE AGAINST 3 RIGID MOTIONS";
    EXPECT_NE(said.find(rigid), std::string::npos) << said;
    for (const Place& p : kPlaces)
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(std::string(p.name) + ", " + method + " solver");
        EXPECT_TRUE(modes(placed(panel, p), method, said, got)) << said;
        EXPECT_NE(said.find(rigid), std::string::npos) << said;
        EXPECT_EQ(said.find("NEARLY"), std::string::npos) << said;
        if (got.size() != want.size()) {
          ADD_FAILURE() << got.size() << " modes written";
          continue;
        }
        for (std::size_t j = 0; j < want.size(); ++j)
          EXPECT_NEAR(got[j], want[j], 1e-8 * want[j]) << "mode " << j + 1;
      }
  }
}

// A suite of its own, run beside the one above.
class PlacedPlateOnASpring : public PlacedPlates {};

TEST_F(PlacedPlateOnASpring, ASoftSpringHoldsItsTurnWhereverThePlateLies) {
  // A spring of 1e-6 N/mm along Z at the far corner holds the one turn of
  // the plate that moves that corner along Z: two rigid modes, then the
  // spring's mode. Away from the origin every mode was refused. The
  // spring's mode lies near the round-off of the plate's matrix (written
  // with a warning of an estimated error of 3e-4): in another placement
  // its frequency moves by some 5e-4, the others' by round-off.
  for (const Place& p : {kPlaces[0], kPlaces[1]}) {
    Place exact = p;
    exact.digits = 17;
    std::string said;
    std::vector<double> want, got;
    ASSERT_TRUE(modes(placed(false, exact, 1e-6), "sparse", said, want)) << said;
    ASSERT_EQ(want.size(), 10u);
    EXPECT_NEAR(1 / want[2], 0.002938, 1e-3 * 0.002938);
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(p.name) + ", " + method + " solver");
      EXPECT_TRUE(modes(placed(false, p, 1e-6), method, said, got)) << said;
      EXPECT_NE(said.find("NOTHING HOLDS THE STRUCTURE AGAINST 2 RIGID MOTIONS"), std::string::npos) << said;
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_NEAR(got[j], want[j], (j == 2 ? 2e-3 : 1e-8) * want[j]) << "mode " << j + 1;
    }
  }
}

}  // namespace
}  // namespace dyntest
