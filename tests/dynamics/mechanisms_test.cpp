// Mechanisms in the words of both solvers: a structure, or a part of it,
// that nothing holds is refused whatever its loads, naming the same
// freedom whichever solver factors it; a part held only through far
// stiffer parts is refused for its stiffness ratio, not as a mechanism;
// the modes of a structure free to move are written alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"
#include "support/resultfiles.h"

namespace dyntest {
namespace {

// A pin-jointed square of bars 1000 x 1000 in the X-Y plane without a
// diagonal, pinned at its two bottom nodes: it sways. Masses of 0.1 on the
// two top nodes.
Model linkage() {
  Model md;
  md.groups = {lineGroup(210000, 100, 0)};
  md.node(0, 0, 0);
  md.node(1000, 0, 0);
  md.node(1000, 1000, 0);
  md.node(0, 1000, 0);
  md.elements = {{1, {1, 4}, 1}, {1, {2, 3}, 1}, {1, {3, 4}, 1}};
  md.fix(1, {1, 2});
  md.fix(2, {1, 2});
  LoadCase masses;
  masses.type = 1;
  for (int node : {3, 4})
    for (int code : {1, 2}) masses.entries.push_back({node, code, 0.1});
  md.loadcases = {masses};
  return md;
}

// A plate of 4 x 4 shells clamped along its edge x = 0.
Model clampedPlate() {
  Model md = squarePlate(4);
  for (int j = 0; j <= 4; ++j) md.fix(j * 5 + 1, {1, 2, 3, 4, 5, 6});
  return md;
}

// A plate of m x m shells clamped along its edge x = 0 with a stiffener
// of a 50 x 50 section `ratio` times stiffer than the plate along its
// free edge, which carries 100 down at each of its nodes.
Model stiffenedPlate(int m, double ratio) {
  Model md = squarePlate(m);
  Group stiffener = lineGroup(210000 * ratio, 2500, 7.85e-9, 520833.333333333);
  stiffener.prop[7] = 878750;
  md.groups.push_back(stiffener);
  for (int j = 0; j <= m; ++j) {
    md.fix(j * (m + 1) + 1, {1, 2, 3, 4, 5, 6});
    md.loadcases[0].entries.push_back({(j + 1) * (m + 1), 3, -100.0});
    if (j < m) md.elements.push_back({7, {(j + 1) * (m + 1), (j + 2) * (m + 1)}, 2});
  }
  return md;
}

// A frame of three beams in the X-Y plane, a portal 4000 wide and 3000
// high, held by nothing, or standing on springs of `springs` in every
// freedom at its feet; a load along X at the top of a column.
Model portal(double springs) {
  Model md;
  Group beam = lineGroup(210000, 5000, 7.85e-9, 1e7);
  beam.prop[7] = 2e7;
  beam.prop[11] = 1.5e7;
  md.groups = {beam};
  md.node(0, 0, 0);
  md.node(0, 3000, 0);
  md.node(4000, 3000, 0);
  md.node(4000, 0, 0);
  md.elements = {{7, {1, 2}, 1}, {7, {2, 3}, 1}, {7, {3, 4}, 1}};
  if (springs > 0) {
    Group spring;
    for (int d = 0; d < 6; ++d) spring.spring[d][d] = springs;
    md.groups.push_back(spring);
    md.elements.push_back({16, {1}, 2});
    md.elements.push_back({16, {4}, 2});
  }
  md.loadcases[0].entries.push_back({2, 1, 1000.0});
  return md;
}

// The figures of a message masked: the two solvers estimate errors of
// their own.
std::string words(const std::string& message) {
  return std::regex_replace(message, std::regex("-?[0-9]\\.[0-9]E[-+][0-9]+"), "#");
}

class Mechanisms : public Stages {
 protected:
  void TearDown() override {
    unsetenv("DERBIN_SOLVER");
    Stages::TearDown();
  }
  // The messages of a run by `method`, and whether it completed.
  std::pair<bool, std::vector<std::string>> runby(const char* method, const Model& m, const std::string& flags) {
    setenv("DERBIN_SOLVER", method, 1);
    const bool done = run(m, 0, flags);
    return {done, rec.messages};
  }
};

TEST_F(Mechanisms, BothSolversSayTheSame) {
  const std::string statics = "0,1,3,0,1,1,0,0", modes = "1,1,3,0,1,0,0,0";
  const std::string notheld =
      ": THE STRUCTURE, OR A PART OF IT, IS NOT HELD AGAINST A RIGID MOTION ALONG THIS FREEDOM (A SUPPORT OR A "
      "CONNECTION IS MISSING)";

  Model free = squarePlate(4);
  Model loaded = free;
  loaded.loadcases[0].entries.push_back({25, 3, -10.0});
  Model corner = squarePlate(4);
  corner.fix(1, {1, 2, 3});
  Model cornerloaded = corner;
  cornerloaded.loadcases[0].entries.push_back({25, 3, -10.0});
  Model sway = linkage();
  sway.loadcases.push_back(LoadCase{});
  sway.loadcases.back().entries.push_back({4, 1, 10.0});
  // A beam of its own beside the clamped plate, joined to nothing.
  Model loose = clampedPlate();
  loose.groups.push_back(lineGroup(210000, 100, 7.85e-9, 1000));
  const int a = loose.node(0, 700, 0), b = loose.node(500, 700, 0);
  loose.elements.push_back({7, {a, b}, 2});
  loose.loadcases[0].entries.push_back({25, 3, -10.0});
  // Without mass, in a run of the modes.
  Model massless = loose;
  massless.groups[1].prop[3] = 0.0;
  // A stiffener along the free edge 1e12 times stiffer than the plate:
  // held, but by stiffness at the round-off of the stiffener's.
  Model stiffened = clampedPlate();
  Group stiffener = lineGroup(210000 * 1e12, 500, 7.85e-9, 1000);
  stiffened.groups.push_back(stiffener);
  for (int j = 0; j < 4; ++j) stiffened.elements.push_back({7, {j * 5 + 5, j * 5 + 10}, 2});
  stiffened.loadcases[0].entries.push_back({25, 3, -100.0});

  // Springs to the ground that push: -1e9 along Z at every node of the
  // clamped plate's free edge, five motions of negative stiffness, each
  // moving one node of the edge alike; -1000 at its far corner, where the
  // plate holds some 60, one that bends the plate. Named by the freedom
  // that moves most in them, not by where a solver's order of elimination
  // meets its first negative pivot.
  Model pushed = clampedPlate();
  Group push;
  push.spring[2][2] = -1e9;
  pushed.groups.push_back(push);
  for (int node : {5, 10, 15, 20, 25}) pushed.elements.push_back({16, {node}, 2});
  Model bent = clampedPlate();
  push.spring[2][2] = -1e3;
  bent.groups.push_back(push);
  bent.elements.push_back({16, {25}, 2});
  const std::string notpositive = "THE STIFFNESS MATRIX IS NOT POSITIVE DEFINITE: ITS FACTOR HAS ";
  // Stiffnesses below 0 given, far beyond any rounding: said to push.
  const std::string spring =
      "THE SPRING MATRIX OF GROUP 2 PUSHES (IT IS NOT POSITIVE): ITS SMALLEST EIGENVALUE IS # AGAINST ITS LARGEST #; "
      "A SPRING TO THE GROUND ONLY HOLDS: GIVE IT NO STIFFNESS BELOW 0 IN ANY DIRECTION";
  // Of the edge nodes 10 and 20 move most, alike by the plate's symmetry:
  // the higher-numbered is named.
  const std::string fivemotions = "5 NEGATIVE PIVOTS, MOTIONS OF NEGATIVE STIFFNESS THAT MOVE NODE 20, DZ MOST";
  const std::string onemotion = "1 NEGATIVE PIVOT, A MOTION OF NEGATIVE STIFFNESS THAT MOVES NODE 25, DZ MOST";
  const std::string unstable = ": THE STRUCTURE IS UNSTABLE, AND NO DISPLACEMENTS HOLD IT IN EQUILIBRIUM UNDER ITS LOADS; ";
  const std::string noresults = ". NO RESULTS WERE WRITTEN";
  // Several freedoms named: every one the motions need.
  const std::string notheldalong =
      ": THE STRUCTURE, OR A PART OF IT, IS NOT HELD AGAINST RIGID MOTIONS ALONG THESE FREEDOMS (A SUPPORT OR A "
      "CONNECTION IS MISSING)";
  const std::string nomodes = ", AND NONE OF ITS MODES IS A NATURAL MODE; ";

  const Model stiffened16 = stiffenedPlate(16, 1e9), stiffened8 = stiffenedPlate(8, 1e10);
  const Model freeportal = portal(0), springportal = portal(1e-10);
  const std::string plane = "0,1,2,0,1,1,0,0";

  struct Case {
    const char* name;
    const Model& model;
    std::string flags;
    bool done;
    std::string said;  // the last message, figures masked
  };
  const std::string refused = "THE MODEL IS TOO BADLY CONDITIONED FOR ITS RESULTS TO BE TRUSTED";
  const Case cases[] = {
      // The highest freedom that moves, the far corner's turn about Z,
      // then those its six rigid motions need beside it.
      {"free plate without loads", free, statics, false, "MECHANISM AT NODE 25, DX, DY, DZ, RX, RY AND RZ" + notheldalong},
      {"free plate under a load", loaded, statics, false, "MECHANISM AT NODE 25, DX, DY, DZ, RX, RY AND RZ" + notheldalong},
      // Its factor meets no zero pivot: it turns about the corner.
      {"plate held at a corner", corner, statics, false, "MECHANISM AT NODE 25, RX, RY AND RZ" + notheldalong},
      {"plate held at a corner under a load", cornerloaded, statics, false,
       "MECHANISM AT NODE 25, RX, RY AND RZ" + notheldalong},
      {"linkage under a sway load", sway, "0,0,1,0,1,1,0,0", false, "MECHANISM AT NODE 4, DX" + notheld},
      {"a beam joined to nothing", loose, statics, false, "MECHANISM AT NODE 27, DX, DY, DZ, RX, RY AND RZ" + notheldalong},
      {"a massless beam joined to nothing", massless, modes, false,
       "MECHANISM AT NODE 27, DX, DY, DZ, RX, RY AND RZ: A PART WITHOUT MASS IS NOT HELD AGAINST RIGID MOTIONS ALONG "
       "THESE FREEDOMS"},
      {"stiffener 1e12 times stiffer", stiffened, statics, false, ""},
      // Finer meshes hold the stiffener by softer stiffness: 16 x 16 at 1e9
      // and 8 x 8 at 1e10 keep no more energy than a part that nothing
      // holds; refused for the ratio all the same.
      {"stiffener 1e9 times stiffer, 16 x 16", stiffened16, statics, false, ""},
      {"stiffener 1e10 times stiffer, 8 x 8", stiffened8, statics, false, ""},
      // A plane frame: its matrix is exact, and its factor meets a zero
      // pivot where each solver's order of elimination takes it; named by
      // the motions themselves.
      {"a plane frame held by nothing", freeportal, plane, false, "MECHANISM AT NODE 4, DX, DY AND RZ" + notheldalong},
      {"a plane frame on springs of 1e-10", springportal, plane, false,
       "MECHANISM AT NODE 4, DX, DY AND RZ" + notheldalong},
      // Unstable: no equilibrium to write (it was written, with a warning).
      {"springs that push, static", pushed, statics, false, notpositive + fivemotions + unstable + spring + noresults},
      {"a spring that bends the plate, static", bent, statics, false,
       notpositive + onemotion + unstable + spring + noresults},
      {"a spring that bends the plate, modes", bent, modes, false,
       "MODE 1 HAS A NEGATIVE EIGENVALUE, #: " + notpositive + onemotion + nomodes + spring + ". NO MODES WERE WRITTEN"},
      {"modes of the linkage", sway, "1,1,1,0,1,0,0,0", true,
       "NOTHING HOLDS THE STRUCTURE AGAINST 1 RIGID MOTION: MODE 1 IS A RIGID-BODY MODE AT 0 HZ (PERIOD WRITTEN AS 0), "
       "THE ELASTIC MODES FOLLOW FROM MODE 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [bandok, band] = runby("band", c.model, c.flags);
    const bool linkagemodes = c.done && &c.model == &sway && c.flags != "0,0,1,0,1,1,0,0";
    const Modes bandmodes = linkagemodes ? readModes(file(".EIG"), 2) : Modes{};
    const auto [sparseok, sparse] = runby("sparse", c.model, c.flags);
    EXPECT_EQ(bandok, c.done);
    EXPECT_EQ(sparseok, c.done);
    // A refusal is said in words alone, without the error display.
    EXPECT_TRUE(rec.errors.empty()) << rec.errors.size();
    ASSERT_EQ(band.size(), sparse.size()) << ::testing::PrintToString(band) << ::testing::PrintToString(sparse);
    ASSERT_FALSE(band.empty());
    for (std::size_t m = 0; m + 1 < band.size(); ++m) EXPECT_EQ(words(band[m]), words(sparse[m]));
    if (!c.said.empty()) {
      EXPECT_EQ(words(band.back()), words(sparse.back()));
    } else {
      // At the edge the two orders of elimination (and the processor's
      // kernels in the sparse one) may meet the ill-conditioning by the
      // round-off motion or by the error of the solution first: either
      // cause refuses, with the same ratio and the same freedoms named.
      const std::string stiff = "VERY STIFF PARTS NEXT TO SOFT ONES";
      for (const std::string* said : {&band.back(), &sparse.back()}) {
        EXPECT_EQ(said->rfind(refused, 0), 0u) << *said;
        EXPECT_NE(said->find(stiff), std::string::npos) << *said;
      }
      const std::string b = words(band.back()), s = words(sparse.back());
      EXPECT_EQ(b.substr(std::min(b.find(stiff), b.size())), s.substr(std::min(s.find(stiff), s.size())));
    }
    if (!c.said.empty()) {
      EXPECT_EQ(words(band.back()), c.said);
    } else {
      // The cause measured: the stiffness ratio.
      EXPECT_EQ(band.back().rfind(refused, 0), 0u) << band.back();
      EXPECT_NE(band.back().find("VERY STIFF PARTS NEXT TO SOFT ONES"), std::string::npos) << band.back();
    }
    if (linkagemodes) {
      // One result: the sway at 0 Hz, then 72.934, 72.934 and 103.144 Hz.
      const Modes sparsemodes = readModes(file(".EIG"), 2);
      const double want[] = {0.0, 72.934, 72.934, 103.144};
      ASSERT_EQ(bandmodes.period.size(), 4u);
      ASSERT_EQ(sparsemodes.period.size(), 4u);
      for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(bandmodes.period[j], sparsemodes.period[j], 1e-7 * bandmodes.period[j]);
        const double hz = bandmodes.period[j] > 0 ? 1 / bandmodes.period[j] : 0.0;
        EXPECT_NEAR(hz, want[j], 1e-3) << "mode " << j + 1;
      }
    }
  }
}

// A girder of two trusses of bars 1000 apart, ten panels of 1000 x 1000,
// braced across at every station and in its top and bottom planes, on
// pins at its first station and rollers at its last (held along Y and Z,
// and along Z); panel 5 lacks both side diagonals, so it shears. Every
// node a pin. Turned in space by `turn`, in units of `unit` mm (and N).
Model pinnedGirder(const std::array<std::array<double, 3>, 3>& turn, double unit) {
  Model md;
  md.groups = {lineGroup(210000 / (unit * unit), 500 * unit * unit, 7.85e-9 / (unit * unit * unit * unit))};
  const int n = 10;
  auto at = [&](double x, double y, double z) {
    const double p[3] = {x * unit, y * unit, z * unit};
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = turn[i][0] * p[0] + turn[i][1] * p[1] + turn[i][2] * p[2];
    return md.node(q[0], q[1], q[2]);
  };
  std::vector<int> bot, top, bot2, top2;
  for (int i = 0; i <= n; ++i) bot.push_back(at(1000.0 * i, 0, 0));
  for (int i = 0; i <= n; ++i) top.push_back(at(1000.0 * i, 0, 1000));
  for (int i = 0; i <= n; ++i) bot2.push_back(at(1000.0 * i, 1000, 0));
  for (int i = 0; i <= n; ++i) top2.push_back(at(1000.0 * i, 1000, 1000));
  auto bar = [&](int a, int b) { md.elements.push_back({1, {a, b}, 1}); };
  for (const auto& [lo, hi] : {std::pair{&bot, &top}, std::pair{&bot2, &top2}}) {
    for (int i = 0; i < n; ++i) {
      bar((*lo)[i], (*lo)[i + 1]);
      bar((*hi)[i], (*hi)[i + 1]);
      if (i != n / 2) bar((*lo)[i], (*hi)[i + 1]);
    }
    for (int i = 0; i <= n; ++i) bar((*lo)[i], (*hi)[i]);
  }
  for (int i = 0; i <= n; ++i) {
    bar(bot[i], bot2[i]);
    bar(top[i], top2[i]);
    bar(bot[i], top2[i]);
    bar(top[i], bot2[i]);
  }
  for (int i = 0; i < n; ++i) {
    bar(bot[i], bot2[i + 1]);
    bar(top[i], top2[i + 1]);
  }
  md.fix(bot[0], {1, 2, 3});
  md.fix(bot2[0], {1, 2, 3});
  md.fix(bot[n], {2, 3});
  md.fix(bot2[n], {3});
  md.loadcases[0].entries.push_back({top[n / 2], 3, -1000.0});
  return md;
}

TEST_F(Mechanisms, PinJointsInAnalysisTypesWithRotations) {
  // The girder's bars leave every rotation without stiffness. In analysis
  // type 3 its sway is a mechanism as in type 0, whatever its place in
  // space and its units: the static run names it, the modes give it at
  // 0 Hz and then the elastic modes of type 0.
  const std::array<std::array<double, 3>, 3> same{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const double a = 0.4, b = -0.7, c = 1.1;  // turns about X, Y, Z
  const std::array<std::array<double, 3>, 3> rx{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
  const std::array<std::array<double, 3>, 3> ry{{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const std::array<std::array<double, 3>, 3> rz{{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
  auto mul = [](const auto& p, const auto& q) {
    std::array<std::array<double, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[i][j] += p[i][k] * q[k][j];
    return r;
  };
  const auto turned = mul(rz, mul(ry, rx));
  struct Case {
    const char* name;
    Model model;
  };
  const Case cases[] = {{"in mm", pinnedGirder(same, 1.0)}, {"turned, in m", pinnedGirder(turned, 1e-3)}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(method);
      const auto [statics, said] = runby(method, cs.model, "0,1,3,0,1,1,0,0");
      EXPECT_FALSE(statics);
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said.back().rfind("MECHANISM AT NODE ", 0), 0u) << said.back();
      ASSERT_TRUE(runby(method, cs.model, "1,1,0,0,1,0,0,0").first) << ::testing::PrintToString(rec.messages);
      const Modes plain = readModes(file(".EIG"), 3);
      ASSERT_TRUE(runby(method, cs.model, "1,1,3,0,1,0,0,0").first) << ::testing::PrintToString(rec.messages);
      const Modes rotations = readModes(file(".EIG"), 6);
      ASSERT_EQ(plain.period.size(), 10u);
      ASSERT_EQ(rotations.period.size(), 10u);
      EXPECT_EQ(plain.period[0], 0.0);
      EXPECT_EQ(rotations.period[0], 0.0);
      for (std::size_t j = 1; j < 10; ++j)
        EXPECT_NEAR(rotations.period[j], plain.period[j], 1e-8 * plain.period[j]) << "mode " << j + 1;
    }
  }
}

TEST_F(Mechanisms, StiffnessBeyondRoundOffIsNoMechanism) {
  // A cantilever of 8 beams whose outer half is 1e13 and 1e14 times
  // stiffer than its root half: held, but the soft half's stiffness lies
  // within the round-off of the stiff half's, and the factors lose
  // pivots. Both solvers refuse it for the stiffness ratio, neither calls
  // it a mechanism (a support or connection missing); the modes alike.
  for (double ratio : {1e13, 1e14}) {
    SCOPED_TRACE(ratio);
    Model md;
    md.groups = {lineGroup(210000, 100, 7.85e-9, 833), lineGroup(210000 * ratio, 100, 7.85e-9, 833)};
    for (int i = 0; i <= 8; ++i) md.node(125.0 * i, 0, 0);
    for (int i = 1; i <= 8; ++i) md.elements.push_back({7, {i, i + 1}, i <= 4 ? 1 : 2});
    md.fix(1, {1, 2, 3, 4, 5, 6});
    md.loadcases[0].entries = {{9, 2, -1.0}, {9, 3, -1.0}};
    for (const char* flags : {"0,1,3,0,1,1,0,0", "1,1,3,0,1,0,0,0"}) {
      SCOPED_TRACE(flags);
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(method);
        const auto [done, said] = runby(method, md, flags);
        EXPECT_FALSE(done && !solver::endedfailed(rs)) << ::testing::PrintToString(said);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back().find("MECHANISM"), std::string::npos) << said.back();
        EXPECT_NE(said.back().find("VERY STIFF PARTS NEXT TO SOFT ONES"), std::string::npos) << said.back();
      }
    }
  }
}

// A model given in its own axes, placed in space by `p`: each node turned
// and shifted, each nodal force turned.
Model placed(const Model& given, const Placement& p) {
  Model md = given;
  for (auto& n : md.nodes) {
    const V3 at = p.turn({n[0], n[1], n[2]});
    for (std::size_t i = 0; i < 3; ++i) n[i] = at[i] + p.shift[i];
  }
  for (LoadCase& lc : md.loadcases) {
    std::vector<Entry> turned;
    for (const Entry& e : lc.entries) {
      V3 f{0, 0, 0};
      f[static_cast<std::size_t>(e.code - 1)] = e.value;
      const V3 w = p.turn(f);
      for (int d = 0; d < 3; ++d) turned.push_back({e.node, d + 1, w[static_cast<std::size_t>(d)]});
    }
    lc.entries = turned;
  }
  return md;
}

// A turn by `degrees` about `axis`.
Placement turnabout(double degrees, V3 axis) {
  const double len = std::hypot(axis[0], axis[1], axis[2]), a = degrees * std::numbers::pi / 180.0;
  for (double& c : axis) c /= len;
  const double c = std::cos(a), s = std::sin(a), x = axis[0], y = axis[1], z = axis[2];
  return {{{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
           {y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s},
           {z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)}},
          {300.0, -200.0, 100.0}};
}

TEST_F(Mechanisms, EveryFreedomTheMotionsNeedIsNamedInOneRefusal) {
  // A plate held along Z at three corners moves in its plane: it was
  // refused "MECHANISM AT NODE 81, RZ", then, with that held, "DY", then
  // "DX". One refusal names them all, and with them held the plate is
  // solved; along the axes, turned about Z and moved, turned in space
  // (the holds along global Z), in both solvers alike. Motions of parts
  // apart are named at their nodes.
  const Placement placements[] = {turnedabout({0, 0, 1}, 0),
                                  turnedabout({0, 0, 1}, std::numbers::pi / 6, {1e4, -2e4, 3e4}),
                                  turnedabout({1, 2, 3}, 0.7, {1e4, -2e4, 3e4})};
  for (const Placement& p : placements) {
    Model md = squarePlate(8);
    for (auto& n : md.nodes) {
      const V3 at = p.turn({n[0], n[1], n[2]});
      for (int i = 0; i < 3; ++i) n[i] = at[i] + p.shift[i];
    }
    for (int corner : {1, 9, 73}) md.fix(corner, {3});
    md.loadcases[0].entries.push_back({41, 3, -10.0});
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(method) + (p.shift[0] != 0 ? ", placed" : ", along the axes"));
      const auto [done, said] = runby(method, md, "0,1,3,0,1,1,0,0");
      EXPECT_FALSE(done);
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said.back(),
                "MECHANISM AT NODE 81, DX, DY AND RZ: THE STRUCTURE, OR A PART OF IT, IS NOT HELD AGAINST RIGID "
                "MOTIONS ALONG THESE FREEDOMS (A SUPPORT OR A CONNECTION IS MISSING)");
      Model held = md;
      held.fix(81, {1, 2, 6});
      EXPECT_TRUE(runby(method, held, "0,1,3,0,1,1,0,0").first) << ::testing::PrintToString(rec.messages);
    }
  }
  // Two linkages side by side, each swaying on its own: a freedom of each,
  // named by node.
  Model two = linkage();
  const Model second = linkage();
  for (const auto& n : second.nodes) two.node(n[0] + 2000, n[1], n[2]);
  for (Element e : second.elements) {
    for (int& n : e.nodes) n += 4;
    two.elements.push_back(e);
  }
  for (Entry c : second.constraints) {
    c.node += 4;
    two.constraints.push_back(c);
  }
  two.loadcases = {LoadCase{}};
  two.loadcases[0].entries.push_back({4, 1, 10.0});
  for (const char* method : {"band", "sparse"}) {
    SCOPED_TRACE(std::string(method) + ", two linkages");
    const auto [done, said] = runby(method, two, "0,0,1,0,1,1,0,0");
    EXPECT_FALSE(done);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().substr(0, said.back().find(':')), "MECHANISM AT NODE 8, DX; NODE 4, DX");
  }
}

// A cantilever of ten beams 100 long, clamped at node 1, whose tip holds
// 3 E I / L^3 = 328.125 across it (along its Y), on a spring of `k` along
// that Y at its tip, a force of -100 there along it; placed by p.
Model springtipped(double k, const Placement& p) {
  Model md;
  Group beam = lineGroup(210000, 2500, 7.85e-9, 520833.333333333);
  beam.prop[7] = 878750;
  md.groups = {beam};
  for (int i = 0; i <= 10; ++i) {
    const V3 at = p.turn({100.0 * i, 0, 0});
    md.node(at[0] + p.shift[0], at[1] + p.shift[1], at[2] + p.shift[2]);
  }
  for (int i = 1; i <= 10; ++i) md.elements.push_back({7, {i, i + 1}, 1});
  md.fix(1, {1, 2, 3, 4, 5, 6});
  Group spring;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) spring.spring[i][j] = k * p.r[i][1] * p.r[j][1];
  md.groups.push_back(spring);
  md.elements.push_back({16, {11}, 2});
  const V3 f = p.turn({0, -100, 0});
  for (int d = 0; d < 3; ++d) md.loadcases[0].entries.push_back({11, d + 1, f[d]});
  LoadCase masses;
  masses.type = 1;
  for (int node = 2; node <= 11; ++node)
    for (int d = 1; d <= 3; ++d) masses.entries.push_back({node, d, 1e-3});
  md.loadcases.push_back(masses);
  return md;
}

TEST_F(Mechanisms, AStructureThatASpringMakesUnstableHasNoEquilibrium) {
  // On a spring that pushes harder than the cantilever holds (-400 against
  // 328.125) the tip moved +1.391, against its load, written with a
  // warning; the run of the modes refuses it. Both refuse it now, naming
  // the spring's group, in both solvers, along the axes and turned in
  // space. Up to the cantilever's own stiffness it stands and is solved,
  // -100 / (328.125 + k).
  const Placement placements[] = {turnedabout({0, 0, 1}, 0), turnedabout({1, 2, 3}, 0.7, {1e4, -2e4, 3e4})};
  for (const double k : {100.0, -100.0, -327.0, -329.0, -400.0})
    for (const Placement& p : placements)
      for (const char* method : {"band", "sparse"}) {
        std::ostringstream trace;
        trace << "spring " << k << (p.shift[0] != 0 ? ", placed, " : ", along the axes, ") << method;
        SCOPED_TRACE(trace.str());
        const Model md = springtipped(k, p);
        const bool stable = k > -328.125;
        const auto [done, said] = runby(method, md, "0,1,3,0,1,1,0,0");
        EXPECT_EQ(done, stable) << ::testing::PrintToString(said);
        if (stable) {
          ASSERT_TRUE(done);
          const std::vector<double> u = testresults::readRvp(file(".RVP"), 11, 6)[0];
          const V3 tip = p.back({u[60], u[61], u[62]});
          EXPECT_NEAR(tip[1], -100 / (328.125 + k), 1e-4 * std::fabs(tip[1]));
        } else {
          ASSERT_FALSE(said.empty());
          EXPECT_EQ(said.back().rfind("THE STIFFNESS MATRIX IS NOT POSITIVE DEFINITE: ITS FACTOR HAS 1 NEGATIVE PIVOT", 0),
                    0u)
              << said.back();
          EXPECT_NE(said.back().find("THE STRUCTURE IS UNSTABLE"), std::string::npos) << said.back();
          EXPECT_NE(said.back().find("THE SPRING MATRIX OF GROUP 2 PUSHES"), std::string::npos) << said.back();
          EXPECT_FALSE(fs::exists(file(".RVP")));
        }
        // The modes alike: refused where it is unstable.
        const auto [modes, modesaid] = runby(method, md, "1,1,3,0,1,0,0,0");
        EXPECT_EQ(modes, stable) << ::testing::PrintToString(modesaid);
        if (!stable) {
          ASSERT_FALSE(modesaid.empty());
          EXPECT_NE(modesaid.back().find("THE SPRING MATRIX OF GROUP 2 PUSHES"), std::string::npos) << modesaid.back();
        }
      }
}

// A portal of four beams, 3000 high and 6000 wide in the X-Z plane (the
// X-Y plane for a plane frame), both feet clamped (or held in their
// translations only: `pinned`), 1000 along X at the top of a column;
// columns of group 1, the beam of group 2.
Model beamportal(const Group& column, const Group& beam, bool plane = false, bool pinned = false) {
  Model md;
  md.groups = {column, beam};
  auto at = [&](double x, double up) { return plane ? md.node(x, up, 0) : md.node(x, 0, up); };
  at(0, 0);
  at(0, 3000);
  at(3000, 3000);
  at(6000, 3000);
  at(6000, 0);
  md.elements = {{7, {1, 2}, 1}, {7, {2, 3}, 2}, {7, {3, 4}, 2}, {7, {4, 5}, 1}};
  for (int foot : {1, 5}) {
    if (pinned) md.fix(foot, {1, 2, 3});
    else if (plane) md.fix(foot, {1, 2, 3});  // DX, DY, RZ
    else md.fix(foot, {1, 2, 3, 4, 5, 6});
  }
  md.loadcases[0].entries.push_back({2, 1, 1000.0});
  return md;
}

TEST_F(Mechanisms, BeamsWithoutTheStiffnessTheirMotionNeedsAreNamed) {
  // The group of a new model: area 1, every moment of inertia 0; the
  // portal of one such group.
  const Group bare = lineGroup(210000, 1, 7.85e-9);
  Model fresh = beamportal(bare, bare);
  fresh.groups = {bare};
  for (Element& e : fresh.elements) e.group = 1;
  const Group section = lineGroup(210000, 5380, 7.85e-9, 3.69e7);
  // Without the moment of inertia about the section's z axis, which a
  // beam along X bends about across the portal's plane.
  Group flat = section;
  flat.prop[11] = 0;
  // Without torsion constant: a cantilever of four beams along X, clamped
  // at node 1, loaded across at its tip.
  Group open = section;
  open.prop[7] = 0;
  Model twist;
  twist.groups = {open};
  for (int i = 0; i <= 4; ++i) twist.node(500.0 * i, 0, 0);
  for (int i = 1; i <= 4; ++i) twist.elements.push_back({7, {i, i + 1}, 1});
  twist.fix(1, {1, 2, 3, 4, 5, 6});
  twist.loadcases[0].entries.push_back({5, 3, -100.0});
  Model tied = beamportal(section, section, false, true);
  tied.groups.push_back(bare);
  tied.elements.push_back({7, {1, 5}, 3});
  const std::string because = ": THE MOTION THAT NOTHING HOLDS BENDS OR TWISTS BEAMS WHOSE GROUP GIVES THEM NO "
                              "STIFFNESS AGAINST IT: ";
  const std::string there = " (LOAD CASE 1): THE BEAMS THERE HAVE NO STIFFNESS FOR IT: ";
  Model midspan = fresh;
  midspan.loadcases[0].entries = {{3, 3, -1000.0}};
  const std::string notheld =
      ": THE STRUCTURE, OR A PART OF IT, IS NOT HELD AGAINST A RIGID MOTION ALONG THIS FREEDOM (A SUPPORT OR A "
      "CONNECTION IS MISSING)";
  const std::string nosection = " HAS MOMENTS OF INERTIA IYY AND IZZ AND A TORSION CONSTANT IXX OF 0";
  const std::string give = "; GIVE THE GROUP THE VALUES OF ITS SECTION";
  struct Case {
    const char* name;
    Model model;
    int anatype;
    // What the refusal says after naming the freedom, along the axes and
    // turned 37 degrees about (1, 2, 3) alike; empty: solved. The freedoms
    // and directions without any stiffness are held at zero.
    std::string said;
  };
  const Case cases[] = {
      // It sways, bending its columns.
      {"portal of a new model's group", fresh, 3, because + "GROUP 1 (ELEMENTS 1 AND 4)" + nosection + give},
      // Loaded across its beam at mid-span, where nothing but the beams'
      // bending would carry it.
      {"portal of a new model's group loaded at mid-span", midspan, 3,
       there + "GROUP 1 (ELEMENTS 2 AND 3)" + nosection + give},
      {"portal whose beam has no Izz", beamportal(section, flat), 3, ""},
      {"plane portal of a new model's group", beamportal(bare, bare, true), 2,
       because + "GROUP 1 (ELEMENTS 1 AND 4) HAS A MOMENT OF INERTIA IZZ OF 0" + give},
      {"cantilever without torsion constant", twist, 3, ""},
      // On pins it turns about the line through them as a rigid body,
      // bending nothing, not even a tie without section between its
      // feet: a support is missing.
      {"portal on pins tied at its feet", tied, 3, notheld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(turned ? "turned" : "along the axes");
      if (turned && c.anatype != 3) continue;
      const std::string& want = c.said;
      const Model md = turned ? placed(c.model, turnabout(37, {1, 2, 3})) : c.model;
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(method);
        const auto [done, said] = runby(method, md, "0,1," + std::to_string(c.anatype) + ",0,1,1,0,0");
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(done, want.empty()) << said.back();
        if (want.empty()) continue;
        EXPECT_TRUE(rec.errors.empty());
        // A mechanism, or a load on a freedom without stiffness, named by
        // its freedom, then why.
        const std::string& last = said.back();
        const bool load = want.rfind(" (LOAD CASE", 0) == 0;
        EXPECT_EQ(last.rfind(load ? "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE " : "MECHANISM AT NODE ", 0), 0u)
            << last;
        const std::size_t why = last.find(load ? " (LOAD CASE" : ":");
        EXPECT_EQ(why == std::string::npos ? last : last.substr(why), want);
      }
    }
  }
}

// A cantilever of four beams 1000 long along X held at node 1 in every
// freedom but `free`, in units of `unit` mm (and N), loaded across at its
// tip.
Model heldButOne(int free, double unit) {
  Model md;
  Group beam = lineGroup(210000 / (unit * unit), 5380 * unit * unit, 7.85e-9);
  beam.prop[7] = 120000 * std::pow(unit, 4);
  beam.prop[9] = 8.36e7 * std::pow(unit, 4);
  beam.prop[11] = 6.04e6 * std::pow(unit, 4);
  md.groups = {beam};
  for (int i = 0; i <= 4; ++i) md.node(1000.0 * unit * i, 0, 0);
  for (int i = 1; i <= 4; ++i) md.elements.push_back({7, {i, i + 1}, 1});
  for (int d = 1; d <= 6; ++d)
    if (d != free) md.fix(1, {d});
  md.loadcases[0].entries = {{5, 2, -1000.0}, {5, 3, 500.0}};
  return md;
}

TEST_F(Mechanisms, TheFreedomNamedIsOneTheMotionMoves) {
  // Held everywhere but along or about one direction, each structure
  // slides along it or turns about it as a rigid body. The refusal names
  // the highest-numbered freedom that motion moves, the free one at the
  // far end, not a freedom the solution's round-off alone touches: in
  // every place and unit the same, where the structure turned still
  // slides or turns along the axes of the freedom held.
  const char* const names[] = {"", "DX", "DY", "DZ", "RX", "RY", "RZ"};
  // The plate clamped along its edge x = 0 but for one freedom.
  auto plate = [](int free) {
    Model md = squarePlate(4);
    for (int j = 0; j <= 4; ++j)
      for (int d = 1; d <= 6; ++d)
        if (d != free) md.fix(j * 5 + 1, {d});
    md.loadcases[0].entries.push_back({25, 3, -10.0});
    return md;
  };
  // A plane portal standing on a foot held but along X and on a roller:
  // it slides along X.
  Model sliding = beamportal(lineGroup(210000, 5380, 7.85e-9, 3.69e7), lineGroup(210000, 5380, 7.85e-9, 3.69e7), true);
  sliding.constraints = {{1, 2, 0.0}, {1, 3, 0.0}, {5, 2, 0.0}};
  struct Case {
    std::string name;
    Model model;
    int anatype;
    bool turn;  // also turned 37 degrees about (1, 2, 3) and moved
    std::string said;
  };
  std::vector<Case> cases;
  for (int free = 1; free <= 6; ++free) {
    const std::string node5 = std::string("MECHANISM AT NODE 5, ") + names[free];
    cases.push_back({std::string("cantilever free in ") + names[free], heldButOne(free, 1.0), 3, true, node5});
    cases.push_back({std::string("cantilever in m free in ") + names[free], heldButOne(free, 1e-3), 3, true, node5});
  }
  // Turned, a plate free to turn about global Y is held by its edge.
  for (int free : {1, 3, 5})
    cases.push_back({std::string("plate free in ") + names[free], plate(free), 3, free != 5,
                     std::string("MECHANISM AT NODE 25, ") + names[free]});
  cases.push_back({"plane portal sliding", sliding, 2, false, "MECHANISM AT NODE 5, DX"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool turned : {false, true}) {
      if (turned && !c.turn) continue;
      SCOPED_TRACE(turned ? "turned" : "along the axes");
      const Model md = turned ? placed(c.model, turnabout(37, {1, 2, 3})) : c.model;
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(method);
        const auto [done, said] = runby(method, md, "0,1," + std::to_string(c.anatype) + ",0,1,1,0,0");
        EXPECT_FALSE(done);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back().substr(0, said.back().find(':')), c.said) << said.back();
      }
    }
  }
}

}  // namespace
}  // namespace dyntest
