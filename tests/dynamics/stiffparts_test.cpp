// Modes of structures free or held at a point with a part far stiffer or
// far lighter than the rest, by derbin in both solvers, against a dense
// solution of the run's own matrices (densemodes.h); and the mode of a
// structure that only a spring far softer than the rest holds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "densemodes.h"
#include "model.h"
#include "support/derbin_run.h"
#include "support/folders.h"

namespace dyntest {
namespace {

// The square steel plate of 8 x 8 type-9 shells (500 x 500 x 5) with a
// stiffener of a 50 x 50 section `ratio` times stiffer than steel along its
// edge x = 500 (nodes 9, 18, .. 81).
Model stiffenedPlate(double ratio) {
  Model md = squarePlate(8);
  Group stiffener = lineGroup(210000 * ratio, 2500, 7.85e-9, 520833.333333333);
  stiffener.prop[7] = 878750;
  md.groups.push_back(stiffener);
  for (int j = 1; j <= 8; ++j) md.elements.push_back({7, {9 * j, 9 * (j + 1)}, 2});
  return md;
}

// The plate with its first column of elements 1 mm wide, the others 71.3.
Model sliverPlate() {
  Model md = squarePlate(8);
  for (int j = 0; j <= 8; ++j)
    for (int i = 1; i <= 8; ++i) md.nodes[static_cast<std::size_t>(j * 9 + i)][0] = 1 + 499.0 * (i - 1) / 7;
  return md;
}

// The plate whose last row of elements has `share` of the density.
Model lightRowPlate(double share) {
  Model md = squarePlate(8);
  md.groups.push_back(plateGroup(210000, 0.3, 7.85e-9 * share, 5));
  for (int e = 56; e < 64; ++e) md.elements[static_cast<std::size_t>(e)].group = 2;
  return md;
}

// A space frame of 2 x 2 bays of 3000 and one storey of 3000, each member
// of two beams, two of its top beams `ratio` times stiffer than the rest
// (links): 51 nodes.
Model linkedFrame(double ratio) {
  Model md;
  auto beam = [](double e) {
    Group g = lineGroup(e, 5000, 7.85e-9, 1e7);
    g.prop[7] = 2e7;
    g.prop[11] = 1.5e7;
    return g;
  };
  md.groups = {beam(210000), beam(210000 * ratio)};
  auto at = [](int i, int j, int k) { return k * 9 + j * 3 + i + 1; };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) md.node(3000.0 * i, 3000.0 * j, 3000.0 * k);
  auto member = [&](int a, int b, int group) {
    const auto& pa = md.nodes[static_cast<std::size_t>(a - 1)];
    const auto& pb = md.nodes[static_cast<std::size_t>(b - 1)];
    const int mid = md.node(0.5 * (pa[0] + pb[0]), 0.5 * (pa[1] + pb[1]), 0.5 * (pa[2] + pb[2]));
    md.elements.push_back({7, {a, mid}, group});
    md.elements.push_back({7, {mid, b}, group});
  };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const bool link = k == 1 && ((i == 0 && j == 0) || (i == 1 && j == 2));
        if (i < 2) member(at(i, j, k), at(i + 1, j, k), link ? 2 : 1);
        if (j < 2) member(at(i, j, k), at(i, j + 1, k), 1);
        if (k < 1) member(at(i, j, k), at(i, j, k + 1), 1);
      }
  return md;
}

// The model turned in space (30 degrees about Z, then 20 about X) and in
// N and m where it was in N and mm: the same structure.
Model turnedInMetres(const Model& mm) {
  constexpr double unit = 1e-3, a = 30 * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
  const double turn[3][3] = {{std::cos(a), -std::sin(a), 0},
                             {std::cos(b) * std::sin(a), std::cos(b) * std::cos(a), -std::sin(b)},
                             {std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b)}};
  Model m = mm;
  for (auto& p : m.nodes) {
    const std::array<double, 3> q = p;
    for (int i = 0; i < 3; ++i) p[i] = unit * (turn[i][0] * q[0] + turn[i][1] * q[1] + turn[i][2] * q[2]);
  }
  for (Group& g : m.groups) {
    g.prop[1] /= unit * unit;
    g.prop[3] /= unit * unit * unit * unit;
    const bool line = g.prop[7] != 0 || g.prop[9] != 0;
    g.prop[4] *= line ? unit * unit : unit;
    for (int k : {7, 9, 11}) g.prop[k] *= unit * unit * unit * unit;
    for (int k : {8, 10, 12}) g.prop[k] *= unit * unit * unit;
  }
  return m;
}

class StiffOrLightParts : public drivertest::Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    testfolders::installDerbin(app);
  }
  // Ten modes of `m` (space frame) by `method`: the run's messages, and
  // the modes written.
  Modes solve(const Model& m, const char* method, std::string& err) {
    for (const auto& f : fs::directory_iterator(models)) fs::remove(f.path());
    m.write(models / "m");
    writeCtr(base("m"), "1,1,3,0,1,0,0,0");
    const derbinrun::Outcome run = derbinrun::run(app, 60000, {{"DERBIN_SOLVER", method}});
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.status(), 0) << run.err;
    err = run.err;
    return fs::exists(models / "m.EIG") ? readModes(models / "m.EIG", 6) : Modes{};
  }
  struct Case {
    const char* name;
    Model model;
    int rigid;
  };
  // Each case by both solvers: its rigid modes named, its modes those of
  // a dense solution of the run's matrices. The band solver's periods of
  // each case.
  std::vector<std::vector<double>> asdense(const std::vector<Case>& cases) {
    std::vector<std::vector<double>> periods;
    for (const Case& c : cases) {
      std::vector<double> dense;
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(std::string(c.name) + ", " + method);
        std::string err;
        const Modes modes = solve(c.model, method, err);
        EXPECT_NE(err.find("NOTHING HOLDS THE STRUCTURE AGAINST " + std::to_string(c.rigid) + " RIGID MOTIONS"),
                  std::string::npos)
            << err;
        if (dense.empty()) dense = denseEigenvalues(models / "m", 6);
        // The stored matrix holds its rigid motions by round-off: some 1e-5
        // of the first elastic mode here.
        expectModesAsDense(modes, dense, c.rigid, 1e-4, 1e-7);
        if (std::string(method) == "band") periods.push_back(modes.period);
      }
    }
    return periods;
  }
};

// Each was refused before ("MODE 2 ... 1.7E-01", "MODES NOT CONVERGED
// AFTER 300 ITERATIONS"): the shift below the rigid modes was taken from
// the largest ratio of stiffness to mass on the diagonal, which a stiff or
// a light part puts far above the elastic modes. Two suites, run side by
// side.
TEST_F(StiffOrLightParts, ModesOfAFreeStructureAreThoseOfADenseSolution) {
  asdense({
      // 6 rigid, then 65.145, 91.866, 115.016 Hz.
      {"a column of elements 1 mm wide", sliverPlate(), 6},
      {"last row of elements 1e-6 as dense", lightRowPlate(1e-6), 6},
      {"space frame with two links 1e6 times stiffer", linkedFrame(1e6), 6},
  });
}

class StiffPartHeldAtACorner : public StiffOrLightParts {};

TEST_F(StiffPartHeldAtACorner, ModesAreThoseOfADenseSolutionInOtherUnitsAndTurnedToo) {
  Model cornerheld = stiffenedPlate(1e6);
  cornerheld.fix(1, {1, 2, 3});
  const std::vector<std::vector<double>> periods = asdense({
      // 3 rigid, then 27.3258, 68.3536, 92.9431 Hz.
      {"stiffener 1e6 times stiffer, held at a corner", cornerheld, 3},
      // The same in other units and turned.
      {"the first, turned, in metres", turnedInMetres(cornerheld), 3},
  });
  // To the round-off that the stiffener magnifies (estimated 1e-6 in mode
  // 4) and the single precision of the turned nodes.
  ASSERT_EQ(periods.size(), 2u);
  for (int j = 0; j < 10; ++j) EXPECT_NEAR(periods.back()[j], periods.front()[j], 1e-5 * periods.front()[j]) << j + 1;
}

// A suite of its own, run beside the one above.
class NearlyRigidModes : public StiffOrLightParts {};

TEST_F(NearlyRigidModes, AModeThatOnlyASpringFarSofterThanTheRestHoldsIsWrittenWithAWarning) {
  // The plate on a spring of 1000 at its corner node 1, and a spring along
  // Z of `k` at the far corner: the plate turns freely about the diagonal
  // through both and about Z, and the spring alone holds its turn about
  // the other diagonal, by a stiffness not much above the round-off of the
  // plate from 1e-8 down (the mode's frequency has an estimated error of
  // 2e-3 to 0.14). Every mode was refused for it; its neighbours are not
  // disturbed: written, and it with a warning. From 1e-11 it is a rigid
  // mode; at 1e-7 an elastic one. The modes above it are those of a dense
  // solution of the run's matrices at 1e-9, and the same at every k.
  struct Case {
    double k;
    int rigid;
    bool nearly;  // mode 3 written with the warning
  };
  const Case cases[] = {{1e-9, 2, true}, {1e-7, 2, false}, {1e-8, 2, true}, {1e-10, 2, true}, {1e-11, 3, false}};
  std::vector<double> dense;
  for (const Case& c : cases) {
    Model md = squarePlate(8);
    Group corner, far;
    for (int d = 0; d < 3; ++d) corner.spring[d][d] = 1000;
    far.spring[2][2] = c.k;
    md.groups.push_back(corner);
    md.groups.push_back(far);
    md.elements.push_back({16, {1}, 2});
    md.elements.push_back({16, {81}, 3});
    for (const char* method : {"band", "sparse"}) {
      char name[32];
      std::snprintf(name, sizeof name, "%g, %s", c.k, method);
      SCOPED_TRACE(name);
      std::string err;
      const Modes modes = solve(md, method, err);
      EXPECT_NE(err.find("NOTHING HOLDS THE STRUCTURE AGAINST " + std::to_string(c.rigid) + " RIGID MOTIONS"),
                std::string::npos)
          << err;
      EXPECT_EQ(err.find("WARNING: MODE 3 IS NEARLY A RIGID-BODY MODE: NEXT TO NOTHING HOLDS THE STRUCTURE AGAINST IT") !=
                    std::string::npos,
                c.nearly)
          << err;
      if (dense.empty()) dense = denseEigenvalues(models / "m", 6);
      ASSERT_EQ(modes.period.size(), 10u);
      for (int j = 0; j < c.rigid; ++j) EXPECT_EQ(modes.period[j], 0.0) << "mode " << j + 1;
      // The mode the spring holds, far below the elastic modes.
      if (c.rigid == 2) {
        ASSERT_GT(modes.period[2], 0.0);
        EXPECT_GT(modes.period[2], 1e3 * modes.period[3]);
      }
      for (int j = 3; j < 10; ++j) {
        const double omega = 2 * std::numbers::pi / modes.period[j];
        EXPECT_NEAR(omega * omega, dense[j], 1e-8 * dense[j]) << "mode " << j + 1;
      }
    }
  }
}

}  // namespace
}  // namespace dyntest
