// A thin plate of thick-plate elements (type 6), whose rotations are held
// mostly by its transverse shear, lying flat in X-Y and turned in space:
// the same verdict and the same results either way, statics and modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"
#include "model/groupproperties.h"

namespace dyntest {
namespace {

Placement flat() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}; }

// A general rotation (about Z by 37, Y by -23, X by 61 degrees) and a shift.
Placement turned() {
  const double d = std::numbers::pi / 180;
  const double cz = std::cos(37 * d), sz = std::sin(37 * d), cy = std::cos(-23 * d), sy = std::sin(-23 * d),
               cx = std::cos(61 * d), sx = std::sin(61 * d);
  const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  double ryz[3][3] = {}, r[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) ryz[i][j] += ry[i][k] * rz[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += rx[i][k] * ryz[k][j];
  Placement p{{}, {130, -70, 45}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.r[i][j] = r[i][j];
  return p;
}

constexpr int kSide = 4;         // elements along a side
constexpr double kLength = 400;  // the square's side

// A steel square of kSide x kSide type-6 elements, each `slender` times
// longer than the plate is thick, placed by p; every translation of the
// edge nodes held (a support that does not depend on how the plate lies).
// Load case 1: a force across the plate at the node next to the centre;
// load case 2: a force in its plane there.
Model plate(double slender, const Placement& p) {
  Model m;
  Group g;
  g.prop[model::kModulus] = 210000;
  g.prop[model::kPoisson] = 0.3;
  g.prop[model::kSpecificMass] = 7.85e-9;
  g.prop[model::kThickness] = kLength / kSide / slender;
  m.groups = {g};
  for (int j = 0; j <= kSide; ++j)
    for (int i = 0; i <= kSide; ++i) {
      const V3 at = p.turn({kLength * i / kSide, kLength * j / kSide, 0});
      const int n = m.node(at[0] + p.shift[0], at[1] + p.shift[1], at[2] + p.shift[2]);
      if (i == 0 || j == 0 || i == kSide || j == kSide) m.fix(n, {1, 2, 3});
    }
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const int n1 = j * (kSide + 1) + i + 1;
      m.elements.push_back({6, {n1, n1 + 1, n1 + kSide + 2, n1 + kSide + 1}, 1});
    }
  const int loaded = (kSide / 2) * (kSide + 1) + kSide / 2;  // next to the centre, off its symmetry
  const auto load = [&](LoadCase& lc, int first, const V3& v) {
    const V3 w = p.turn(v);
    for (int d = 0; d < 3; ++d) lc.entries.push_back({loaded, first + d, w[d]});
  };
  m.loadcases.resize(2);
  load(m.loadcases[0], 1, {0, 0, -1});
  load(m.loadcases[1], 1, {100, 50, 0});
  return m;
}

// The displacement file's values of each load case, per node the
// translation and the rotation turned back into the plate's own axes.
std::vector<std::vector<std::array<V3, 2>>> displacements(const std::string& text, const Placement& p, int nodes) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  std::string word;
  in >> word >> word;  // node count, analysis type
  std::vector<std::vector<std::array<V3, 2>>> cases;
  for (int lc = 0; lc < 2; ++lc) {
    std::vector<std::array<V3, 2>> u(static_cast<std::size_t>(nodes));
    for (auto& node : u)
      for (V3& v : node) {
        in >> v[0] >> v[1] >> v[2];
        v = p.back(v);
      }
    in >> word;  // the end of the load case
    EXPECT_EQ(word, "\"END\"");
    cases.push_back(std::move(u));
  }
  return cases;
}

class TurnedPlate : public Stages {};

TEST_F(TurnedPlate, ThinThickPlateElementsGiveTheSameVerdictAndResultsAsFlat) {
  // A tie about the normal below the round-off of these elements'
  // rotations (they take some 0.26 (side / t)^2 D from their transverse
  // shear) leaves the rotations about Z without stiffness: flat, they were
  // held; turned, the static check refused the model or the frequency
  // stage found K - sigma M singular for every shift.
  const int nodes = (kSide + 1) * (kSide + 1);
  for (const double slender : {100.0, 1000.0, 5000.0, 10000.0}) {
    SCOPED_TRACE("sides " + std::to_string(slender) + " times the thickness");
    struct Outcome {
      std::vector<std::string> messages;
      std::vector<std::vector<std::array<V3, 2>>> u;
      std::vector<double> periods;
    };
    const auto solve = [&](const Placement& p) {
      Outcome o;
      EXPECT_TRUE(run(plate(slender, p), 3, "0,1,3,0,1,1,0,0")) << (rec.messages.empty() ? "" : rec.messages.back());
      o.messages = rec.messages;
      o.u = displacements(readFile(file(".RVP")), p, nodes);
      EXPECT_TRUE(runOnly("1,1,3,0,1,0,0,0")) << (rec.messages.empty() ? "" : rec.messages.back());
      o.messages.insert(o.messages.end(), rec.messages.begin(), rec.messages.end());
      o.periods = readModes(file(".EIG"), 6).period;
      return o;
    };
    const Outcome want = solve(flat());
    const Outcome got = solve(turned());
    // The same notices and warnings (the type-6 warning of thin elements):
    // no freedom held for want of stiffness in either.
    EXPECT_EQ(got.messages, want.messages);
    for (const std::string& m : want.messages) EXPECT_EQ(m.find("WITHOUT STIFFNESS"), std::string::npos) << m;
    ASSERT_EQ(got.u.size(), want.u.size());
    for (std::size_t lc = 0; lc < want.u.size(); ++lc) {
      // Translations against the largest translation, rotations against
      // the largest rotation. The rotations about the normal are tied to
      // the membrane, some (side / t)^2 times stiffer than the plate bends:
      // turned, the round-off of that tie reaches the bending freedoms, and
      // the translations agree to some (side / t)^2 machine epsilons.
      double scale[2] = {0, 0};
      for (const auto& node : want.u[lc])
        for (int k = 0; k < 2; ++k)
          for (double v : node[k]) scale[k] = std::max(scale[k], std::fabs(v));
      ASSERT_GT(scale[0], 0.0);
      const double t = std::max(1e-10, 2e-16 * slender * slender);
      const double tolerance[2][3] = {{t, t, t}, {1e-7, 1e-7, 1e-5}};
      for (int n = 0; n < nodes; ++n)
        for (int k = 0; k < 2; ++k)
          for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(got.u[lc][n][k][d], want.u[lc][n][k][d], tolerance[k][d] * scale[k])
                << "load case " << lc + 1 << ", node " << n + 1 << (k == 0 ? ", translation " : ", rotation ") << d;
    }
    ASSERT_EQ(got.periods.size(), want.periods.size());
    ASSERT_FALSE(want.periods.empty());
    for (std::size_t j = 0; j < want.periods.size(); ++j)
      EXPECT_NEAR(got.periods[j], want.periods[j], 1e-9 * want.periods[j]) << "mode " << j + 1;
  }
}

}  // namespace
}  // namespace dyntest
