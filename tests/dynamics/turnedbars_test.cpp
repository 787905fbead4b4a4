// Nodes that only bars meet, which their bars leave without stiffness
// across them (a bar hanging from a beam's tip, two bars in line through
// a node of their own, the joints of a plane truss out of its plane), also
// where a spring to the ground along the bars acts there, whose matrix
// turned in space is rounded to the single precision of its group: the
// same verdict, notices and results whether the model lies along the
// axes, where those freedoms have no diagonal, or is turned in space, in
// both solvers, statics and modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "densemodes.h"
#include "model.h"
#include "model/modelreaders.h"
#include "solver/static/smalleigen.h"

namespace dyntest {
namespace {


Placement alongaxes() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}; }

// A rotation drawn from a unit quaternion of the seed's draws.
Placement turned(unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal;
  double q[4];
  double norm = 0.0;
  for (double& c : q) {
    c = normal(gen);
    norm += c * c;
  }
  norm = std::sqrt(norm);
  for (double& c : q) c /= norm;
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}},
          {170.0 * x, -90.0 * y, 60.0 * z}};
}

// A turn about Z alone, for a model in the X-Y plane, by an angle of the
// seed's draw.
Placement turnedinplane(unsigned seed) {
  std::mt19937 gen(seed);
  const double a = std::uniform_real_distribution<double>(0.0, 2.0 * std::numbers::pi)(gen);
  return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}, {40.0, -25.0, 0.0}};
}

// A model given in its own axes: nodes, elements, supports that hold every
// translation (or every freedom) of a node, whatever the model's turn, and
// nodal forces.
struct Given {
  std::vector<V3> nodes;
  std::vector<Element> elements;
  std::vector<Group> groups;
  std::vector<std::pair<int, std::vector<int>>> supports;
  std::vector<std::pair<int, V3>> forces;
  // Supports that move: the motion of the translations a support holds,
  // turned with the model (a node whose turned motion needs all three
  // translations is held in all three).
  std::vector<std::pair<int, V3>> moves;
  int dims = 3;  // the translations the analysis type has

  Model placed(const Placement& p) const {
    Model m;
    for (const V3& n : nodes) {
      const V3 at = p.turn(n);
      m.node(at[0] + p.shift[0], at[1] + p.shift[1], at[2] + p.shift[2]);
    }
    m.elements = elements;
    m.groups = groups;
    // The springs' matrices turn with the model: translations and
    // rotations alike.
    for (Group& grp : m.groups) {
      std::array<std::array<double, 6>, 6> s{};
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
              s[i][j] += p.r[i % 3][a] * grp.spring[i / 3 * 3 + a][j / 3 * 3 + b] * p.r[j % 3][b];
      grp.spring = s;
    }
    for (const auto& [node, codes] : supports) {
      V3 motion{0, 0, 0};
      for (const auto& [moved, by] : moves)
        if (moved == node) motion = p.turn(by);
      // The constraint file holds DZ scaled like an angle.
      for (int c : codes)
        m.constraints.push_back({node, c, c > 3 ? 0.0 : c == 3 ? motion[2] * model::kFilePi / 180 : motion[c - 1]});
    }
    for (const auto& [node, f] : forces) {
      const V3 w = p.turn(f);
      for (int d = 0; d < dims; ++d) m.loadcases[0].entries.push_back({node, d + 1, w[d]});
    }
    return m;
  }
};

// A cantilever beam of 1000 along X clamped at node 1, a bar of 600
// hanging from its tip (node 2) to node 3, pulled along the bar there.
Given hangingbar() {
  Given g;
  Group beam = lineGroup(210000, 2000, 7.85e-9, 4e6);
  g.groups = {beam, lineGroup(210000, 50, 7.85e-9)};
  g.nodes = {{0, 0, 0}, {1000, 0, 0}, {1000, 0, -600}};
  g.elements = {{7, {1, 2}, 1}, {1, {2, 3}, 2}};
  g.supports = {{1, {1, 2, 3, 4, 5, 6}}};
  g.forces = {{3, {0, 0, -2000}}, {2, {0, 300, 0}}};
  return g;
}

// `g` with a spring to the ground of stiffness k at `node` along the
// model's own axis `axis` (0 to 2), of a group of its own: it holds
// nothing across that axis, its matrix turned in space rounded to the
// single precision of its group.
Given onspring(Given g, int node, int axis, double k) {
  Group spring;
  spring.spring[static_cast<std::size_t>(axis)][static_cast<std::size_t>(axis)] = k;
  g.groups.push_back(spring);
  g.elements.push_back({16, {node}, static_cast<int>(g.groups.size())});
  return g;
}

// The bar hanging from the beam's tip on a spring along it at its end, of
// a twentieth of the bar's stiffness.
Given hangingbaronspring() { return onspring(hangingbar(), 3, 2, 1000); }

// The same beside a node of its own held by a spring alone, along Z,
// and pulled along it.
Given hangingbarandspringalone() {
  Given g = hangingbaronspring();
  g.nodes.push_back({1500, 0, -600});
  g.forces.push_back({4, {0, 0, -500}});
  return onspring(g, 4, 2, 2000);
}

// The same on a spring along X, Y and Z alike: it holds the end in every
// direction, and only its rotations are without stiffness.
Given hangingbaronroundspring() {
  Given g = hangingbaronspring();
  g.groups[2].spring[0][0] = g.groups[2].spring[1][1] = 1000;
  return g;
}

// Two bars of 800 in line along X, pinned at their far ends, meeting at a
// node of their own (node 2), pulled along them there.
Given inline2() {
  Given g;
  g.groups = {lineGroup(70000, 120, 2.7e-9)};
  g.nodes = {{0, 0, 0}, {800, 0, 0}, {1600, 0, 0}};
  g.elements = {{1, {1, 2}, 1}, {1, {2, 3}, 1}};
  g.supports = {{1, {1, 2, 3}}, {3, {1, 2, 3}}};
  g.forces = {{2, {500, 0, 0}}};
  return g;
}

// A plane truss in X-Y, bottom chord 1-2-3 of 2 x 1000, top chord 4-5 800
// above, diagonals, pinned at 1 and 3; loads in its plane at every joint.
Given planetruss() {
  Given g;
  g.groups = {lineGroup(210000, 400, 7.85e-9)};
  g.nodes = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}, {500, 800, 0}, {1500, 800, 0}};
  g.elements = {{1, {1, 2}, 1}, {1, {2, 3}, 1}, {1, {4, 5}, 1}, {1, {1, 4}, 1},
                {1, {4, 2}, 1}, {1, {2, 5}, 1}, {1, {5, 3}, 1}};
  g.supports = {{1, {1, 2, 3}}, {3, {1, 2, 3}}};
  g.forces = {{2, {0, -3000, 0}}, {4, {700, -1000, 0}}, {5, {0, -1500, 0}}};
  return g;
}

// The two bars in line on a spring along them at the node they share.
Given inline2onspring() { return onspring(inline2(), 2, 0, 5000); }

// A Warren truss of `panels` panels of 1000 in X-Y, 800 high, its bottom
// chord's joints 1 .. panels + 1 and its top chord's after them, pinned
// at both ends of the bottom chord.
Given warrentruss(int panels) {
  Given g;
  g.groups = {lineGroup(210000, 500, 7.85e-9)};
  for (int i = 0; i <= panels; ++i) g.nodes.push_back({1000.0 * i, 0, 0});
  for (int i = 0; i < panels; ++i) g.nodes.push_back({1000.0 * i + 500, 800, 0});
  const int top = panels + 2;  // the first joint of the top chord
  for (int i = 0; i < panels; ++i) {
    g.elements.push_back({1, {i + 1, i + 2}, 1});
    g.elements.push_back({1, {i + 1, top + i}, 1});
    g.elements.push_back({1, {top + i, i + 2}, 1});
    if (i + 1 < panels) g.elements.push_back({1, {top + i, top + i + 1}, 1});
  }
  g.supports = {{1, {1, 2, 3}}, {panels + 1, {1, 2, 3}}};
  return g;
}

// The same in a model of the X-Y plane.
Given inline2inplane() {
  Given g = inline2();
  g.supports = {{1, {1, 2}}, {3, {1, 2}}};
  g.dims = 2;
  return g;
}

// x written with `digits` significant digits.
std::string tostring(double x, int digits) {
  std::ostringstream out;
  out.precision(digits);
  out << x;
  return out.str();
}

// A message with the translation it names masked: a direction across the
// bars of a turned model is named by its largest component.
std::string masked(const std::string& message) {
  return std::regex_replace(message, std::regex("(NODE [0-9]+), D[XYZ]"), "$1, D?");
}

// The translations of the displacement file's first load case, turned back.
std::vector<V3> translations(const std::string& text, const Placement& p, int ndof) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  int nnodes = 0, anatype = 0;
  in >> nnodes >> anatype;
  std::vector<V3> u(static_cast<std::size_t>(nnodes));
  for (V3& v : u) {
    std::vector<double> all(static_cast<std::size_t>(std::max(ndof, 3)), 0.0);
    for (int d = 0; d < ndof; ++d) in >> all[static_cast<std::size_t>(d)];
    if (ndof < 3) all[2] = 0.0;  // a model of the X-Y plane: DX, DY
    v = p.back({all[0], all[1], all[2]});
  }
  return u;
}

// The largest component of the displacements.
double largest(const std::vector<V3>& u) {
  double scale = 0.0;
  for (const V3& v : u)
    for (double x : v) scale = std::max(scale, std::fabs(x));
  return scale;
}

struct Outcome {
  bool done = false;
  std::vector<std::string> messages;
  std::vector<V3> u;
};

// How a model's coordinates are typed: in full, to so many significant
// digits, or to so many decimals of the unit of length (a millimetre); its
// loads then to six significant digits; its springs' values to so many
// significant digits.
struct Typed {
  const char* name;
  int digits = 0;        // significant digits, 0 for all
  int decimals = -1;     // decimals, -1 for all
  int springdigits = 0;  // significant digits of the springs' values, 0 for all
  // The placed model as typed: its coordinates written as typed (to so
  // many significant digits, the zeros that end them dropped; to so many
  // decimals, all of them shown).
  Model of(Model m) const {
    m.springdigits = springdigits;
    if (digits == 0 && decimals < 0) return m;
    auto typed = [](double& x, int d) { x = std::stod(tostring(x, d)); };
    m.typednodes.assign(m.nodes.size(), {});
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        double& x = m.nodes[i][c];
        char text[48];
        if (digits > 0) std::snprintf(text, sizeof text, "%.*g", digits, x);
        else std::snprintf(text, sizeof text, "%.*f", decimals, x);
        m.typednodes[i][c] = text;
        x = std::stod(text);
      }
    for (LoadCase& lc : m.loadcases)
      for (Entry& e : lc.entries) typed(e.value, digits > 0 ? digits : 6);
    return m;
  }
};
const Typed kInFull{"in full"};

class TurnedBars : public Stages {
 protected:
  void TearDown() override {
    unsetenv("DERBIN_SOLVER");
    Stages::TearDown();
  }
  // `digits`: the coordinates and loads of the placed model given to so
  // many significant digits, as typed (0: in full).
  Outcome statics(const Given& g, const Placement& p, int anatype, int ndof, int digits = 0) {
    return statics(g, p, anatype, ndof, Typed{"", digits});
  }
  Outcome statics(const Given& g, const Placement& p, int anatype, int ndof, const Typed& typed) {
    Outcome o;
    o.done = run(typed.of(g.placed(p)), anatype, "0,1," + std::to_string(anatype) + ",0,1,1,0,0");
    for (const std::string& m : rec.messages) o.messages.push_back(masked(m));
    if (o.done) o.u = translations(readFile(file(".RVP")), p, ndof);
    return o;
  }
  Outcome modes(const Given& g, const Placement& p, int anatype, int ndof, std::vector<double>& periods,
                const Typed& typed = kInFull) {
    Outcome o;
    o.done = run(typed.of(g.placed(p)), anatype, "1,1," + std::to_string(anatype) + ",0,1,0,0,0");
    for (const std::string& m : rec.messages) o.messages.push_back(masked(m));
    periods = o.done ? readModes(file(".EIG"), ndof).period : std::vector<double>{};
    return o;
  }
};

struct Case {
  const char* name;
  Given model;
  int anatype, ndof;
  std::string notice;  // the notice of the freedoms held at zero, masked
  bool inplane = false;  // a model of the X-Y plane, turned about Z alone
  bool carriesacross = false;  // a spring carries a load across the bars
  // How closely the results turned agree with those along the axes: to the
  // single precision of a spring's group where a spring turns with them.
  double agree = 1e-10;
  Placement turn(unsigned seed) const { return inplane ? turnedinplane(seed) : turned(seed); }
};

const std::string kHeld = ": NO ELEMENT OR SPRING STIFFENS THEM, SO THEY ARE HELD AT ZERO";

std::vector<Case> cases() {
  return {
      // Node 3: the two translations across the bar and its three rotations.
      {"a bar hanging from a beam's tip", hangingbar(), 3, 6,
       "5 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 3, D?" + kHeld},
      // The spring along the bar holds nothing across it.
      {"a bar hanging from a beam's tip on a spring along it", hangingbaronspring(), 3, 6,
       "5 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 3, D?" + kHeld, false, false, 1e-8},
      // Node 4 as well: its two translations across its spring and its
      // three rotations.
      {"and a node on a spring alone", hangingbarandspringalone(), 3, 6,
       "10 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 3, D?" + kHeld, false, false, 1e-8},
      {"a bar hanging from a beam's tip on a spring in every direction", hangingbaronroundspring(), 3, 6,
       "3 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 3, RX" + kHeld, false, true, 1e-8},
      {"two bars in line through a node of their own", inline2(), 0, 3,
       "2 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 2, D?" + kHeld},
      {"two bars in line on a spring along them", inline2onspring(), 0, 3,
       "2 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 2, D?" + kHeld, false, false, 1e-8},
      // Nodes 2, 4 and 5 out of the truss's plane.
      {"a plane truss", planetruss(), 0, 3, "3 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 2, D?" + kHeld},
      // In the plane: the one translation across them.
      {"two bars in line in a plane model", inline2inplane(), 1, 2,
       "1 FREEDOM WITHOUT STIFFNESS, AT NODE 2, D?: NO ELEMENT OR SPRING STIFFENS IT, SO IT IS HELD AT ZERO", true},
  };
}

const unsigned kTurns[] = {11, 2024, 77777};

TEST_F(TurnedBars, StaticsGiveTheSameVerdictNoticeAndDisplacementsTurned) {
  for (const Case& c : cases())
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + method + " solver");
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome want = statics(c.model, alongaxes(), c.anatype, c.ndof);
      ASSERT_TRUE(want.done) << (want.messages.empty() ? "" : want.messages.back());
      ASSERT_EQ(want.messages.size(), 1u);
      EXPECT_EQ(want.messages[0], c.notice);
      const double scale = largest(want.u);
      ASSERT_GT(scale, 0.0);
      for (const unsigned seed : kTurns) {
        SCOPED_TRACE("turned by seed " + std::to_string(seed));
        const Outcome got = statics(c.model, c.turn(seed), c.anatype, c.ndof);
        EXPECT_EQ(got.done, want.done) << (got.messages.empty() ? "" : got.messages.back());
        EXPECT_EQ(got.messages, want.messages);
        ASSERT_EQ(got.u.size(), want.u.size());
        for (std::size_t n = 0; n < want.u.size(); ++n)
          for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(got.u[n][d], want.u[n][d], c.agree * scale) << "node " << n + 1 << ", translation " << d;
      }
    }
}

// A steel beam's group of the area and moments of inertia given, without
// torsion constant.
Group untwistedgroup(double area, double inertia) {
  Group open = lineGroup(210000, area, 7.85e-9, inertia);
  open.prop[7] = 0;
  return open;
}

// A cantilever of `beams` beams `length` long along X of `group`, clamped
// at node 1, without load.
Given cantileverofbeams(int beams, double length, const Group& group) {
  Given g;
  g.groups = {group};
  for (int i = 0; i <= beams; ++i) g.nodes.push_back({length * i, 0, 0});
  for (int i = 1; i <= beams; ++i) g.elements.push_back({7, {i, i + 1}, 1});
  g.supports = {{1, {1, 2, 3, 4, 5, 6}}};
  return g;
}

// A cantilever of four beams 500 long, pulled and loaded across at its
// tip, of a group without torsion constant.
Given untwisted() {
  Given g = cantileverofbeams(4, 500, untwistedgroup(5380, 3.69e7));
  g.forces = {{5, {200, 0, -100}}, {3, {0, 50, 0}}};
  return g;
}

// A portal 3000 high and 6000 wide in the X-Z plane, feet clamped, whose
// beam (two beams along X) has no moments of inertia, only a torsion
// constant; loaded where the columns meet it.
Given barebeamportal() {
  Given g;
  const Group column = lineGroup(210000, 5380, 7.85e-9, 3.69e7);
  Group bare = column;
  bare.prop[9] = bare.prop[11] = 0;
  g.groups = {column, bare};
  g.nodes = {{0, 0, 0}, {0, 0, 3000}, {3000, 0, 3000}, {6000, 0, 3000}, {6000, 0, 0}};
  g.elements = {{7, {1, 2}, 1}, {7, {2, 3}, 2}, {7, {3, 4}, 2}, {7, {4, 5}, 1}};
  g.supports = {{1, {1, 2, 3, 4, 5, 6}}, {5, {1, 2, 3, 4, 5, 6}}};
  g.forces = {{2, {1000, 0, 0}}, {4, {0, 300, -2000}}};
  return g;
}

TEST_F(TurnedBars, BeamsWithoutSectionGiveTheSameVerdictTurned) {
  // Where the beams at a node give one of its rotations (or, between two
  // beams of one line, a translation) no stiffness by their group's data,
  // along the axes that freedom is held at zero with a notice and the
  // model solved. Turned in space, the same directions are held: the same
  // notice, displacements and refusal of a moment about them, in both
  // solvers, where it had been refused as a mechanism.
  const std::regex freedom("(NODE [0-9]+), (D\\?|R[XYZ])");
  auto said = [&](const Outcome& o) {
    std::vector<std::string> out;
    for (const std::string& m : o.messages) out.push_back(std::regex_replace(m, freedom, "$1, ?"));
    return out;
  };
  struct BeamCase {
    const char* name;
    Given model;
    std::string notice;
    int node;  // a moment about the axis of the beams there, refused
  };
  const BeamCase beamcases[] = {
      // The turns about the beams' axis at nodes 2 to 5.
      {"cantilever without torsion constant", untwisted(), "4 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 2, ?" + kHeld,
       5},
      // At mid-span, node 3: the translations and turns across the beams.
      {"portal whose beam has no moments of inertia", barebeamportal(),
       "4 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 3, ?" + kHeld, 0},
  };
  for (const BeamCase& c : beamcases)
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + method + " solver");
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome want = statics(c.model, alongaxes(), 3, 6);
      ASSERT_TRUE(want.done) << (want.messages.empty() ? "" : want.messages.back());
      EXPECT_EQ(said(want), std::vector<std::string>{c.notice});
      const double scale = largest(want.u);
      ASSERT_GT(scale, 0.0);
      for (const unsigned seed : kTurns) {
        SCOPED_TRACE("turned by seed " + std::to_string(seed));
        const Outcome got = statics(c.model, turned(seed), 3, 6);
        EXPECT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
        EXPECT_EQ(said(got), said(want));
        ASSERT_EQ(got.u.size(), want.u.size());
        for (std::size_t n = 0; n < want.u.size(); ++n)
          for (int d = 0; d < 3; ++d) EXPECT_NEAR(got.u[n][d], want.u[n][d], 1e-10 * scale) << "node " << n + 1;
      }
      if (c.node == 0) continue;
      // A moment about the beams' axis: nothing carries it.
      std::vector<std::string> refusal;
      for (const Placement& p : {alongaxes(), turned(kTurns[0])}) {
        Model m = c.model.placed(p);
        const V3 w = p.turn({300, 0, 0});
        for (int d = 0; d < 3; ++d) m.loadcases[0].entries.push_back({c.node, d + 4, w[d]});
        EXPECT_FALSE(run(m, 3, "0,1,3,0,1,1,0,0"));
        ASSERT_FALSE(rec.messages.empty());
        refusal.push_back(std::regex_replace(rec.messages.back(), freedom, "$1, ?"));
      }
      EXPECT_EQ(refusal[0].rfind("LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE 5, ? (LOAD CASE 1)", 0), 0u) << refusal[0];
      EXPECT_EQ(refusal[1], refusal[0]);
    }
}

TEST_F(TurnedBars, ALoadAcrossTheBarsIsRefusedTurnedAsAlongTheAxes) {
  for (Case c : cases()) {
    // Across the bars at the node named: along Y at the hanging bar's
    // end and in the plane model, Z elsewhere.
    const int node = c.model.forces.front().first;
    c.model.forces.push_back({node, c.anatype != 0 ? V3{0, 10, 0} : V3{0, 0, 10}});
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + method + " solver");
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome want = statics(c.model, alongaxes(), c.anatype, c.ndof);
      ASSERT_FALSE(want.messages.empty());
      if (c.carriesacross) {
        // The spring carries it, turned as along the axes.
        EXPECT_TRUE(want.done) << want.messages.back();
      } else {
        EXPECT_FALSE(want.done);
        EXPECT_EQ(want.messages.back(),
                  "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE " + std::to_string(node) + ", D? (LOAD CASE 1)");
        // Said in words alone, without the error display before it.
        EXPECT_TRUE(rec.errors.empty()) << rec.errors.size();
      }
      double scale = 0.0;
      for (const V3& v : want.u)
        for (double x : v) scale = std::max(scale, std::fabs(x));
      for (const unsigned seed : kTurns) {
        SCOPED_TRACE("turned by seed " + std::to_string(seed));
        const Outcome got = statics(c.model, c.turn(seed), c.anatype, c.ndof);
        EXPECT_EQ(got.done, want.done);
        EXPECT_EQ(got.messages, want.messages);
        ASSERT_EQ(got.u.size(), want.u.size());
        for (std::size_t n = 0; n < want.u.size(); ++n)
          for (int d = 0; d < 3; ++d) EXPECT_NEAR(got.u[n][d], want.u[n][d], c.agree * scale) << "node " << n + 1;
      }
    }
  }
}

TEST_F(TurnedBars, LoadsAlongTheBarsGivenToSixDigitsAreCarried) {
  // A load along a bar departs from it by the precision of the
  // coordinates and of the load, some 1e-6 of it where both are typed to
  // six digits: no load across, which had been refused. The models of one
  // bar: bars in line or in one plane are so only to the digits of their
  // coordinates.
  for (const Case& c : cases()) {
    if (std::count_if(c.model.elements.begin(), c.model.elements.end(), [](const Element& e) { return e.type == 1; }) != 1)
      continue;
    for (const unsigned seed : kTurns) {
      SCOPED_TRACE(std::string(c.name) + ", turned by seed " + std::to_string(seed));
      const Outcome want = statics(c.model, alongaxes(), c.anatype, c.ndof);
      const Outcome got = statics(c.model, c.turn(seed), c.anatype, c.ndof, 6);
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      EXPECT_EQ(got.messages, want.messages);
      double scale = 0.0;
      for (const V3& v : want.u)
        for (double x : v) scale = std::max(scale, std::fabs(x));
      for (std::size_t n = 0; n < want.u.size(); ++n)
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(got.u[n][d], want.u[n][d], 1e-4 * scale) << "node " << n + 1;
    }
  }
}

TEST_F(TurnedBars, ARightAngleLeavesItsRoundOffInTheLoads) {
  // Turned by a right angle, computed as a turn by any other (cos 90
  // degrees 6e-17): the bars lie along the axes again, but a load along
  // them has parts of 1e-16 of itself on the freedoms without stiffness
  // across, which had been refused as loads there.
  const double a = std::numbers::pi / 2;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Placement right = c.inplane ? Placement{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}, {0, 0, 0}}
                                      : Placement{{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}, {0, 0, 0}};
    const Outcome want = statics(c.model, alongaxes(), c.anatype, c.ndof);
    const Outcome got = statics(c.model, right, c.anatype, c.ndof);
    ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
    EXPECT_EQ(got.messages, want.messages);
  }
}

TEST_F(TurnedBars, ModesAreTheSameTurned) {
  for (const Case& c : cases())
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + method + " solver");
      setenv("DERBIN_SOLVER", method, 1);
      std::vector<double> want, got;
      const Outcome flat = modes(c.model, alongaxes(), c.anatype, c.ndof, want);
      ASSERT_TRUE(flat.done) << (flat.messages.empty() ? "" : flat.messages.back());
      ASSERT_FALSE(want.empty());
      for (const double t : want) EXPECT_GT(t, 0.0) << "a rigid motion among the modes";
      for (const unsigned seed : kTurns) {
        SCOPED_TRACE("turned by seed " + std::to_string(seed));
        const Outcome turn = modes(c.model, c.turn(seed), c.anatype, c.ndof, got);
        EXPECT_EQ(turn.done, flat.done) << (turn.messages.empty() ? "" : turn.messages.back());
        EXPECT_EQ(turn.messages, flat.messages);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(got[j], want[j], c.agree * want[j]) << "mode " << j + 1;
      }
    }
}

class TurnedTrusses : public TurnedBars {};

TEST_F(TurnedTrusses, WarrenTrussesGiveTheModesOfTheirMatricesInEveryTurn) {
  // The joints' translations out of the truss's plane are held: turned,
  // each joint keeps mass along all three axes but in two directions
  // only. The iteration took the freedoms with mass for the directions:
  // with 4 and 5 panels its block held more vectors than the masses have
  // directions, and the vectors beyond were round-off in the mass norm,
  // new at every step: no mode converged in 300 iterations.
  struct Truss {
    int panels;
    std::vector<double> hz;  // the lowest, along the axes
  };
  const Truss trusses[] = {{3, {}}, {4, {136.62, 281.39, 372.23, 525.64}}, {5, {95.676}}, {6, {}}};
  Placement shifted = turned(11);
  shifted.shift = {1e4, -2e4, 3e4};
  const Placement turns[] = {turnedabout({1, 0, 0}, std::numbers::pi / 6),
                             turnedabout({1, 2, 3}, 40 * std::numbers::pi / 180), turned(2024), shifted};
  for (const Truss& t : trusses)
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::to_string(t.panels) + " panels, " + method + " solver");
      setenv("DERBIN_SOLVER", method, 1);
      std::vector<double> want, got;
      const Outcome flat = modes(warrentruss(t.panels), alongaxes(), 0, 3, want);
      ASSERT_TRUE(flat.done) << (flat.messages.empty() ? "" : flat.messages.back());
      ASSERT_EQ(want.size(), 10u);
      // Along the axes the freedoms out of the plane have no diagonal: the
      // dense solution of the run's own matrices holds them as derbin does.
      const std::vector<double> dense = densePeriods(models / "m", 3);
      for (std::size_t j = 0; j < want.size(); ++j) {
        EXPECT_NEAR(want[j], dense[j], 1e-9 * dense[j]) << "mode " << j + 1;
        if (j < t.hz.size()) {
          EXPECT_NEAR(1 / want[j], t.hz[j], 1e-4 * t.hz[j]) << "mode " << j + 1;
        }
      }
      for (const Placement& p : turns) {
        const Outcome turn = modes(warrentruss(t.panels), p, 0, 3, got);
        EXPECT_EQ(turn.done, flat.done) << (turn.messages.empty() ? "" : turn.messages.back());
        EXPECT_EQ(turn.messages, flat.messages);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(got[j], want[j], 1e-9 * want[j]) << "mode " << j + 1;
      }
    }
}


// Models as users type them: coordinates to 8 or 6 significant digits, or
// to 0.001, 0.01 or 0.1 mm, their loads to six digits, which leaves the
// nodes off where they are meant by up to 1e-4 of the elements' lengths
// (and by 6 digits of their distance from the origin): bars in line or in
// one plane, and beams without section in line, only to so much. Such a
// model gets the verdict, notices and results of the model as meant, in
// every placement and both solvers.

// A placement `b` after `a`.
Placement after(const Placement& a, const Placement& b) {
  Placement p{{}, b.turn(a.shift)};
  for (int i = 0; i < 3; ++i) {
    p.shift[i] += b.shift[i];
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p.r[i][j] += b.r[i][k] * a.r[k][j];
  }
  return p;
}

struct Place {
  const char* name;
  Placement p;
};

// Where the models lie, turned: a model of the X-Y plane stood up and
// turned about Z (the truss of the case the issue names), turned in a
// general direction, and turned and moved far from the origin.
std::vector<Place> places() {
  const double pi = std::numbers::pi;
  Placement far = turned(11);
  far.shift = {37000, -52000, 18000};
  return {{"stood up, turned 30 degrees about Z", after(turnedabout({1, 0, 0}, pi / 2), turnedabout({0, 0, 1}, pi / 6))},
          {"turned 0.7 rad about (1, 2, 3)", turnedabout({1, 2, 3}, 0.7)},
          {"turned, 37 m off", far}};
}

// The rows of typing, with how closely the results agree with those of the
// model as meant (relative to their largest): the coordinates moved by
// their rounding move the results as much (in full, a spring turned with
// the model, rounded to single precision, some 1e-8).
struct TypedRow {
  Typed typed;
  double agree;
};
const TypedRow kTypedRows[] = {{{"in full"}, 1e-8},         {{"to 8 digits", 8}, 1e-5},
                               {{"to 6 digits", 6}, 5e-4},  {{"to 0.001 mm", 0, 3}, 1e-5},
                               {{"to 0.01 mm", 0, 2}, 1e-4}, {{"to 0.1 mm", 0, 1}, 5e-4}};

// The freedom a message names, masked: a direction turned in space is
// named by its largest component.
std::vector<std::string> freedomsmasked(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  // A mechanism's message names every freedom its motions need, which
  // depend on the turn: "NODE 20, DY AND RZ" along the axes is "NODE 20,
  // ?" as any other.
  const std::regex named("(NODE [0-9]+), (?:D[XYZ?]|R[XYZ])(?:(?:,| AND) (?:D[XYZ]|R[XYZ]))*");
  for (const std::string& m : messages) out.push_back(std::regex_replace(m, named, "$1, ?"));
  return out;
}

// The bar of `hangingbaronspring`, 1000 long, from a beam 1000 long.
Given longhangingbar() {
  Given g = hangingbaronspring();
  g.nodes[2] = {1000, 0, -1000};
  return g;
}

// A Warren truss of four panels loaded in its plane.
Given loadedtruss() {
  Given g = warrentruss(4);
  g.forces = {{3, {0, -10000, 0}}, {7, {2000, -5000, 0}}};
  return g;
}

// A cantilever of four beams 1000 long along X, clamped at node 1, of a
// group without torsion constant, pulled and loaded across.
Given untwistedlong() {
  Given g = untwisted();
  for (std::size_t i = 0; i < g.nodes.size(); ++i) g.nodes[i] = {1000.0 * static_cast<double>(i), 0, 0};
  return g;
}

// The same of ten beams 100 long, without load: its modes.
Given untwistedcantilever10() { return cantileverofbeams(10, 100, untwistedgroup(2500, 520833.333)); }

// A portal 3000 high and 6000 wide in the X-Z plane, two beams to a member,
// feet clamped, all of a group without torsion constant: the turns about
// the beam's and the columns' axes at their middle nodes have no stiffness.
Given untwistedportal() {
  Given g;
  g.groups = {untwistedgroup(5380, 3.69e7)};
  g.nodes = {{0, 0, 0}, {0, 0, 1500}, {0, 0, 3000}, {3000, 0, 3000}, {6000, 0, 3000}, {6000, 0, 1500}, {6000, 0, 0}};
  for (int i = 1; i <= 6; ++i) g.elements.push_back({7, {i, i + 1}, 1});
  g.supports = {{1, {1, 2, 3, 4, 5, 6}}, {7, {1, 2, 3, 4, 5, 6}}};
  return g;
}

// The truss of `warrentruss(4)` whose bottom chord is a beam without moments
// of inertia, in the analysis type of beams: its nodes turn freely about
// any axis across the chord.
Given chordbeamtruss() {
  Given g = warrentruss(4);
  Group chord = lineGroup(210000, 500, 7.85e-9, 1e5);
  chord.prop[9] = chord.prop[11] = 0;
  g.groups.push_back(chord);
  for (Element& e : g.elements)
    if (e.nodes[1] == e.nodes[0] + 1 && e.nodes[1] <= 5) e = {7, e.nodes, 2};
  g.supports = {{1, {1, 2, 3, 4, 5, 6}}, {5, {1, 2, 3}}};
  return g;
}

TEST_F(TurnedBars, ModelsAsTypedGetTheVerdictAndDisplacementsOfTheModelAsMeant) {
  struct Model3 {
    const char* name;
    Given model;
    int anatype, ndof;
  };
  const Model3 models[] = {{"a bar hanging on a spring along it", longhangingbar(), 3, 6},
                           {"a plane truss loaded in its plane", loadedtruss(), 0, 3},
                           {"a cantilever without torsion constant", untwistedlong(), 3, 6}};
  const std::vector<Place> where = places();
  int run = 0;
  for (const Model3& m : models) {
    SCOPED_TRACE(m.name);
    const Outcome want = statics(m.model, alongaxes(), m.anatype, m.ndof);
    ASSERT_TRUE(want.done) << (want.messages.empty() ? "" : want.messages.back());
    const double scale = largest(want.u);
    ASSERT_GT(scale, 0.0);
    // Each typing in two placements by turns, the solvers by turns.
    for (std::size_t t = 0; t < std::size(kTypedRows); ++t)
      for (std::size_t k = 0; k < 2; ++k, ++run) {
        const TypedRow& row = kTypedRows[t];
        const Place& p = where[(2 * t + k) % where.size()];
        const char* method = run % 2 ? "sparse" : "band";
        SCOPED_TRACE(std::string(row.typed.name) + ", " + p.name + ", " + method);
        setenv("DERBIN_SOLVER", method, 1);
        const Outcome got = statics(m.model, p.p, m.anatype, m.ndof, row.typed);
        ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
        EXPECT_EQ(freedomsmasked(got.messages), freedomsmasked(want.messages));
        for (std::size_t n = 0; n < want.u.size(); ++n)
          for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(got.u[n][d], want.u[n][d], row.agree * scale) << "node " << n + 1 << ", translation " << d;
      }
  }
}

TEST_F(TurnedBars, ABeamWithoutOneMomentOfInertiaIsHeldAlongItsOwnSectionAxes) {
  // A cantilever along X whose group has no Iyy: its nodes have no
  // stiffness along its section's z axis nor about its y axis, which a
  // turn about Z keeps (y stays level), at 30 degrees and 37 m off,
  // coordinates to six digits: the same notice and displacements as along
  // the axes, where those are DZ and RY.
  Given g = untwistedlong();
  g.groups[0].prop[7] = 1e6;
  g.groups[0].prop[9] = 0;
  g.forces = {{5, {200, 50, 0}}, {3, {0, -30, 0}}};
  const Outcome want = statics(g, alongaxes(), 3, 6);
  ASSERT_TRUE(want.done) << (want.messages.empty() ? "" : want.messages.back());
  EXPECT_EQ(want.messages, std::vector<std::string>{"8 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 2, D?" + kHeld});
  const double scale = largest(want.u);
  const Placement turns[] = {turnedabout({0, 0, 1}, std::numbers::pi / 6),
                             turnedabout({0, 0, 1}, -2.0, {37000, -52000, 18000})};
  for (const char* method : {"band", "sparse"})
    for (const Placement& p : turns) {
      SCOPED_TRACE(method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got = statics(g, p, 3, 6, Typed{"", 6});
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      EXPECT_EQ(freedomsmasked(got.messages), freedomsmasked(want.messages));
      for (std::size_t n = 0; n < want.u.size(); ++n)
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(got.u[n][d], want.u[n][d], 5e-4 * scale) << "node " << n + 1;
    }
}

TEST_F(TurnedBars, ModelsAsTypedGetTheModesOfTheModelAsMeant) {
  // The truss of the shared case, pinned at both ends of its bottom chord:
  // the modes of the model as meant, 136.62, 281.39, 372.23, 525.64 Hz,
  // no rigid mode; the joints' motions out of the truss's plane held. (To
  // 0.001 mm it had six rigid modes and lost six of its ten.)
  const std::vector<Place> where = places();
  std::vector<double> want, got;
  const Outcome flat = modes(warrentruss(4), alongaxes(), 0, 3, want);
  ASSERT_TRUE(flat.done);
  ASSERT_EQ(want.size(), 10u);
  const double hz[] = {136.62, 281.39, 372.23, 525.64};
  for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(1 / want[j], hz[j], 1e-4 * hz[j]);
  int run = 0;
  for (const TypedRow& row : kTypedRows)
    for (const Place& p : where) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(std::string(row.typed.name) + ", " + p.name + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome turn = modes(warrentruss(4), p.p, 0, 3, got, row.typed);
      ASSERT_TRUE(turn.done) << (turn.messages.empty() ? "" : turn.messages.back());
      EXPECT_EQ(freedomsmasked(turn.messages), freedomsmasked(flat.messages));
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(got[j], want[j], row.agree * want[j]) << "mode " << j + 1;
    }
}

TEST_F(TurnedBars, BeamsWithoutSectionHaveTheModesOfTheAxesInEveryPlacement) {
  // Along the axes the turns that a beam without torsion constant (or
  // without moments of inertia) leaves free are held at zero, their
  // inertia taken out with a notice; turned, the same directions are held.
  // They had been modes at 0 Hz: the cantilever of ten beams "AT LEAST 10
  // RIGID MOTIONS" and no mode, the portal some of its modes, the truss
  // whose chord is such a beam modes that were not its own.
  struct BeamModel {
    const char* name;
    Given model;
    std::vector<double> hz;  // its lowest, along the axes
  };
  const BeamModel models[] = {{"a cantilever of ten beams", untwistedcantilever10(), {41.5451, 41.5451, 256.036, 256.036}},
                              {"a portal", untwistedportal(), {}},
                              {"a truss whose chord is such a beam", chordbeamtruss(), {136.616, 281.389}}};
  // The last one to six digits, which moves the nodes of the beams 100
  // long by some 2e-3 of that and the modes by some 2e-4.
  std::vector<Place> where = places();
  where.push_back({"turned, 37 m off, to 6 digits", where.back().p});
  int run = 0;
  for (const BeamModel& m : models) {
    SCOPED_TRACE(m.name);
    std::vector<double> want, got;
    const Outcome flat = modes(m.model, alongaxes(), 3, 6, want);
    ASSERT_TRUE(flat.done) << (flat.messages.empty() ? "" : flat.messages.back());
    ASSERT_EQ(want.size(), 10u);
    for (const double t : want) EXPECT_GT(t, 0.0) << "a rigid motion among the modes";
    for (std::size_t j = 0; j < m.hz.size(); ++j) EXPECT_NEAR(1 / want[j], m.hz[j], 1e-5 * m.hz[j]);
    for (std::size_t k = 0; k < where.size(); ++k) {
      const char* method = run++ % 2 ? "sparse" : "band";
      const bool six = k + 1 == where.size();
      SCOPED_TRACE(std::string(where[k].name) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome turn = modes(m.model, where[k].p, 3, 6, got, six ? Typed{"", 6} : kInFull);
      ASSERT_TRUE(turn.done) << (turn.messages.empty() ? "" : turn.messages.back());
      EXPECT_EQ(freedomsmasked(turn.messages), freedomsmasked(flat.messages));
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_NEAR(got[j], want[j], (six ? 1e-3 : 1e-9) * want[j]) << "mode " << j + 1;
    }
  }
}

// A steel cube frame 1000 on a side, two beams to an edge, on springs of
// stiffness k along Z at its four bottom corners (nodes 1 to 4), all of one
// group, loaded at a top corner.
Given cubeonzsprings(double k) {
  Given g;
  Group frame = lineGroup(210000, 1e4, 7.85e-9, 1e8 / 12);
  frame.prop[7] = 1.406e7;
  Group spring;
  spring.spring[2][2] = k;
  g.groups = {frame, spring};
  std::vector<V3> corner;
  for (int z = 0; z < 2; ++z)
    for (const auto& xy : {std::array<int, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
      corner.push_back({1000.0 * xy[0], 1000.0 * xy[1], 1000.0 * z});
  g.nodes = corner;
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) {
    V3 mid;
    for (int d = 0; d < 3; ++d) mid[d] = 0.5 * (corner[e[0]][d] + corner[e[1]][d]);
    g.nodes.push_back(mid);
    const int m = static_cast<int>(g.nodes.size());
    g.elements.push_back({7, {e[0] + 1, m}, 1});
    g.elements.push_back({7, {m, e[1] + 1}, 1});
  }
  for (int c = 1; c <= 4; ++c) g.elements.push_back({16, {c}, 2});
  g.forces = {{7, {-1, 2, -10}}};
  return g;
}

// The square plate of `squarePlate(8)` on springs of 1e6 along Z at three
// of its corners, loaded at its middle.
Given plateonzsprings() {
  const Model plate = squarePlate(8);
  Given g;
  g.nodes = plate.nodes;
  g.elements = plate.elements;
  g.groups = plate.groups;
  Group spring;
  spring.spring[2][2] = 1e6;
  g.groups.push_back(spring);
  for (const int c : {1, 9, 81}) g.elements.push_back({16, {c}, 2});
  g.forces = {{41, {0, 0, -100}}};
  return g;
}

TEST_F(TurnedBars, SpringsAlongOneTurnedDirectionHoldNothingAcrossIt) {
  // A structure that only springs along one direction hold: along the
  // axes a static run is refused as a mechanism and a frequency run gives
  // its free motions as rigid-body modes. Turned, each spring's matrix,
  // rounded to the single precision of its group, held those motions by
  // its rounding across the spring (some 6e-8 of its stiffness): the cube
  // on springs of 1e6 moved 2 794 mm with exit status 0 and had modes of a
  // few hundredths of a hertz. That rounding is taken out.
  struct SpringModel {
    const char* name;
    Given model;
    bool modes;  // frequency runs too
  };
  const SpringModel models[] = {{"a cube frame on springs of 1e6 along Z", cubeonzsprings(1e6), true},
                                {"a cube frame on springs of 1e4 along Z", cubeonzsprings(1e4), false},
                                {"a plate on springs of 1e6 along Z at three corners", plateonzsprings(), true}};
  const std::vector<Place> where = places();
  int run = 0;
  for (const SpringModel& m : models) {
    SCOPED_TRACE(m.name);
    const Outcome flat = statics(m.model, alongaxes(), 3, 6);
    ASSERT_FALSE(flat.done);
    ASSERT_FALSE(flat.messages.empty());
    EXPECT_NE(flat.messages.back().find("(A SUPPORT OR A CONNECTION IS MISSING)"), std::string::npos) << flat.messages.back();
    std::vector<double> want, got;
    if (m.modes) {
      const Outcome free = modes(m.model, alongaxes(), 3, 6, want);
      ASSERT_TRUE(free.done);
      ASSERT_EQ(want.size(), 10u);
      EXPECT_EQ(std::count(want.begin(), want.end(), 0.0), 3);
    }
    for (const Place& p : where) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(std::string(p.name) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome turn = statics(m.model, p.p, 3, 6);
      EXPECT_FALSE(turn.done);
      EXPECT_EQ(freedomsmasked(turn.messages), freedomsmasked(flat.messages));
      if (!m.modes) continue;
      modes(m.model, p.p, 3, 6, got);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(got[j], want[j], 1e-8 * want[j]) << "mode " << j + 1;
    }
  }
}

TEST_F(TurnedBars, ASpringSoftAcrossHoldsBeyondTheRoundingOfItsValues) {
  // The bar hanging on a spring of 1000 along it that holds across it by
  // `ratio` of that, loaded across by 10. Along the axes the spring's
  // other entries are 0, and every stiffness it is given holds, however
  // small against its largest: the end moves 10 / (1000 ratio) across.
  // Turned in space its entries are rounded, to the digits they are
  // written with and to the single precision of its group: a stiffness
  // across beyond that rounding holds as given (to that rounding); within
  // it, it is none, and the load across is refused as one on a freedom
  // without stiffness, naming the spring where its values as written, not
  // single precision alone, gave it that stiffness (a spring along a bar
  // typed to six digits holds or pushes across it by up to some 5e-6 of
  // its stiffness; in single precision by some 6e-8). Kept beyond it, the
  // stiffness is known only to that rounding: where that moves the end
  // across beyond the check's limits, the data cannot decide it, and the
  // run says so naming the spring (it had been written as if exact: 1e-6
  // of 1000 in full digits, known to some 6 %). Stood up and turned
  // about Z, the load's direction across is the Z axis, along which the
  // spring's entries are written as exactly as along the axes: it holds
  // there as along the axes.
  std::vector<Place> where = places();
  where.insert(where.begin(), {"along the axes", alongaxes()});
  const auto exact = [](const Place& p) {
    return p.name == std::string("along the axes") || p.name == std::string("stood up, turned 30 degrees about Z");
  };
  const std::string refused = "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE 3, ? (LOAD CASE 1)";
  struct Row {
    double ratio;
    int digits;          // of the spring's values; 0 in full
    // "" solved, "?" what the data decides (solved with the springs'
    // warning, or refused as the data cannot decide it, naming the spring),
    // "-" refused without naming the spring, else the words that name it
    std::string turned;
  };
  const Row rows[] = {{1e-4, 0, ""},
                      {3e-5, 0, "?"},
                      {1e-6, 0, "?"},
                      {3e-5, 6, "?"},
                      {1e-9, 0, "-"},
                      {1e-7, 6, ": THE SPRING OF GROUP 3 THERE HOLDS IT BY "}};
  int run = 0;
  for (const Row& row : rows) {
    Given g = longhangingbar();
    g.groups[2].spring[0][0] = g.groups[2].spring[1][1] = 1000 * row.ratio;
    g.forces.push_back({3, {0, 10, 0}});
    for (const Place& p : where) {
      const bool axes = exact(p);
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(std::to_string(row.ratio) + ", " + std::to_string(row.digits) + " digits, " + p.name + ", " +
                   method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got = statics(g, p.p, 3, 6, Typed{"", 0, -1, row.digits});
      if (!axes && row.turned == "?") {
        std::string said;
        for (const std::string& m : got.messages) said += m + "\n";
        EXPECT_NE(said.find(got.done ? "THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE THEM BY "
                                     : "THE DATA CANNOT DECIDE THE RESULTS: THE ROUNDING OF THE SPRINGS' VALUES"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("THE SPRING OF GROUP 3 AT NODE 3 HOLDS IT ALONG"), std::string::npos) << said;
        continue;
      }
      const bool held = axes || row.turned.empty();
      ASSERT_EQ(got.done, held) << (got.messages.empty() ? "" : got.messages.back());
      if (!held) {
        const std::string said = freedomsmasked(got.messages).back();
        if (row.turned == "-") {
          EXPECT_EQ(said, refused);
        } else {
          EXPECT_EQ(said.rfind(refused + row.turned, 0), 0u) << said;
          EXPECT_NE(said.find(", THE ROUNDING OF ITS VALUES, AS NONE"), std::string::npos) << said;
        }
        continue;
      }
      // Turned, the stiffness across is known to the rounding of the
      // entries: some 16 units in the last place of single precision of
      // 1000, or five in the sixth digit.
      const double across = 10 / (1000 * row.ratio);
      const double rounding = axes ? 0.0 : (row.digits == 6 ? 2.5e-5 : 16 * 0x1p-24) / row.ratio;
      EXPECT_NEAR(got.u[2][1], across, (1e-6 + rounding) * across);
    }
  }
}

// The cantilever of ten steel beams 100 long along X, clamped at node 1,
// whose tip (node 11) holds 3 E I / L^3 = 328.125 across it, on a spring
// to the ground there of the diagonal `k` (DX, DY, DZ in its own axes),
// loaded there by -100 along Y.
Given tipspring(V3 k) {
  Given g = cantileverofbeams(10, 100, lineGroup(210000, 2500, 7.85e-9, 520833.333333333));
  Group spring;
  for (int d = 0; d < 3; ++d) spring.spring[d][d] = k[d];
  g.groups.push_back(spring);
  g.elements.push_back({16, {11}, 2});
  g.forces = {{11, {0, -100, 0}}};
  return g;
}

TEST_F(TurnedBars, ASpringAlongTheAxesHoldsWithEveryStiffnessItIsGiven) {
  // A bearing or a foundation is written along the axes, rigid one way
  // and elastic another: its other entries are 0, and no stiffness of it
  // is its rounding, whatever its ratio to the largest (the elastic term
  // had been left out beside one 1e5 times stiffer, the tip moving as
  // without it, exit status 0). A stiffness below 0 pushes by what it is
  // given, judged against what it pushes on: beside the tip's 328.125 a
  // spring of -327 leaves the tip 1.125, one of -400 makes it unstable.
  // Turned in space, in full digits, the spring holds across as given to
  // the single precision of its group (its entries of 1e6 to some 0.06;
  // beside a turned 1e8, whose rounding moves the tip by 1e-2, the data
  // cannot decide it: ASpringsRoundingThatDecidesTheResultIsSaid...).
  struct Row {
    const char* name;
    V3 k;
    bool turned;  // tried turned too
  };
  const Row rows[] = {{"1e8 along, 1000 across", {1e8, 1000, 0}, false},
                      {"1e10 along, 1000 across", {1e10, 1000, 0}, false},
                      {"1e12 along, 1000 across", {1e12, 1000, 0}, false},
                      {"1e6 along, 5 across", {1e6, 5, 0}, true},
                      {"a bearing 5 along, 1000 across, 1e9 up", {5, 1000, 1e9}, false},
                      {"1e8 along, -327 across", {1e8, -327, 0}, false}};
  const Placement turn = turnedabout({1, 2, 3}, 0.7, {37000, -52000, 18000});
  for (const Row& row : rows)
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const double tip = -100 / (328.125 + row.k[1]);
      const Outcome axes = statics(tipspring(row.k), alongaxes(), 3, 6);
      ASSERT_TRUE(axes.done) << (axes.messages.empty() ? "" : axes.messages.back());
      EXPECT_NEAR(axes.u[10][1], tip, 1e-8 * std::fabs(tip));
      if (!row.turned) continue;
      const Outcome turned = statics(tipspring(row.k), turn, 3, 6);
      ASSERT_TRUE(turned.done) << (turned.messages.empty() ? "" : turned.messages.back());
      const double rounding = 8 * 0x1p-24 * row.k[0] / (328.125 + row.k[1]);
      EXPECT_NEAR(turned.u[10][1], tip, (1e-8 + rounding) * std::fabs(tip));
    }
  const std::string pushes = "THE SPRING MATRIX OF GROUP 2 PUSHES (IT IS NOT POSITIVE): ITS SMALLEST EIGENVALUE IS "
                             "-4.0E+02 AGAINST ITS LARGEST 1.0E+08";
  for (const char* method : {"band", "sparse"}) {
    SCOPED_TRACE(std::string("1e8 along, -400 across, ") + method);
    setenv("DERBIN_SOLVER", method, 1);
    const Outcome unstable = statics(tipspring({1e8, -400, 0}), alongaxes(), 3, 6);
    ASSERT_FALSE(unstable.done);
    ASSERT_FALSE(unstable.messages.empty());
    const std::string& said = unstable.messages.back();
    EXPECT_NE(said.find("THE STRUCTURE IS UNSTABLE"), std::string::npos) << said;
    EXPECT_NE(said.find(pushes), std::string::npos) << said;
    std::vector<double> periods;
    const Outcome nomodes = modes(tipspring({1e8, -400, 0}), alongaxes(), 3, 6, periods);
    ASSERT_FALSE(nomodes.done);
    ASSERT_FALSE(nomodes.messages.empty());
    EXPECT_NE(nomodes.messages.back().find("NONE OF ITS MODES IS A NATURAL MODE"), std::string::npos)
        << nomodes.messages.back();
    EXPECT_NE(nomodes.messages.back().find(pushes), std::string::npos) << nomodes.messages.back();
  }
}

TEST_F(TurnedBars, ASpringAlongTheAxesKeepsItsStiffnessInTheModes) {
  // The cantilever on a tip spring of 1e8 along it and 1000 across: the
  // modes of the run's own stiffness and masses, the spring's 1000 in them
  // (left out, the second mode had been that of the cantilever without
  // it, 41.5451 Hz), in both solvers.
  for (const char* method : {"band", "sparse"}) {
    SCOPED_TRACE(method);
    setenv("DERBIN_SOLVER", method, 1);
    std::vector<double> periods;
    const Outcome got = modes(tipspring({1e8, 1000, 0}), alongaxes(), 3, 6, periods);
    ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
    expectModesAsDense(readModes(file(".EIG"), 6), denseEigenvalues(models / "m", 6), 0, 0.0, 1e-8);
  }
}

// The cantilever of `tipspring` on the tip spring of the diagonal `k`
// with rotations of its own: `r` about X, Y and Z (a foundation stiff in
// rotation), its group's matrix 6 x 6.
Given tipspring6(V3 k, V3 r) {
  Given g = tipspring(k);
  for (int d = 0; d < 3; ++d) g.groups[1].spring[d + 3][d + 3] = r[d];
  return g;
}

TEST_F(TurnedBars, ASpringsRoundingThatDecidesTheResultIsSaidNamingTheSpring) {
  // A spring's stiffness along each of its principal directions is known
  // to the rounding of its values there: taken out within it, kept beyond
  // it. Where a stiffness of that rounding moves the results beyond the
  // check's limits, the data cannot decide them: refused, naming the
  // spring, its stiffness there and its rounding (the soft term of a
  // turned stiff spring had been taken out or kept without a word, the
  // tip wrong by up to 1e4 times with exit status 0). Within the limits
  // the result stands, to the rounding the estimate states.
  // Refused; said, refused or warned (how far the rounding of a turned
  // spring reaches a direction depends on the turn); solved as exact.
  enum Verdict { Refused, Said, Solved };
  struct Row {
    const char* name;
    V3 k;
    bool turned;
    int digits;      // significant digits of the spring's values, 0 in full
    Verdict verdict;
  };
  const Row rows[] = {
      // The pile, the stiff spring and the bearing of the issue's table,
      // turned: their soft terms lie within (or a few times) the rounding
      // of the stiff one.
      {"1e9 along, 100 across, 6 digits", {1e9, 100, 100}, true, 6, Refused},
      {"1e12 along, 1e5 across, 6 digits", {1e12, 1e5, 1e5}, true, 6, Refused},
      {"1e9 along, 5 across, 1e3 up, in full", {1e9, 5, 1e3}, true, 0, Refused},
      {"a bearing 5 along, 50 across, 1e9 up, 6 digits", {5, 50, 1e9}, true, 6, Refused},
      // Kept a few times beyond its rounding: 1000 known to some 1 to 12
      // beside a turned 1e8 in single precision moves the tip by 1e-3 to
      // 1e-2.
      {"1e8 along, 1000 across, in full", {1e8, 1000, 0}, true, 0, Said},
      // The other side: a stiff term whose rounding the soft one far
      // exceeds, and springs along the axes, whose soft terms are exact.
      {"1e5 along, 1000 across, in full", {1e5, 1000, 0}, true, 0, Solved},
      {"1e4 along, 1000 across, 6 digits", {1e4, 1000, 0}, true, 6, Solved},
      {"a bearing 5 along, 50 across, 1e9 up, along the axes", {5, 50, 1e9}, false, 6, Solved},
      {"1e12 along, 1e5 across, along the axes", {1e12, 1e5, 1e5}, false, 0, Solved}};
  const std::string spring = "THE SPRING OF GROUP 2 AT NODE 11 HOLDS IT ALONG (";
  for (const Row& row : rows)
    for (const unsigned seed : {1u, 2u, 3u}) {
      if (!row.turned && seed > 1) continue;
      const Placement where = row.turned ? turned(seed) : alongaxes();
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(std::string(row.name) + ", turn " + std::to_string(seed) + ", " + method);
        setenv("DERBIN_SOLVER", method, 1);
        const Outcome got = statics(tipspring(row.k), where, 3, 6, Typed{"", 0, -1, row.digits});
        std::string said;
        for (const std::string& m : got.messages) said += m + "\n";
        const bool refused = said.find("THE DATA CANNOT DECIDE THE RESULTS: THE ROUNDING OF THE SPRINGS' VALUES") == 0;
        const bool warned = said.find("WARNING: THE DISPLACEMENTS MAY BE INACCURATE: THE ROUNDING OF THE SPRINGS' "
                                      "VALUES CAN CHANGE THEM BY ") != std::string::npos;
        EXPECT_EQ(!got.done, refused) << said;
        if (row.verdict == Refused) {
          EXPECT_TRUE(refused) << said;
        } else if (row.verdict == Said) {
          EXPECT_TRUE(refused || warned) << said;
        }
        if (row.verdict != Solved) {
          EXPECT_NE(said.find(spring), std::string::npos) << said;
          EXPECT_NE(said.find("GIVE THE SPRING ALONG THE AXES"), std::string::npos) << said;
        } else {
          EXPECT_EQ(said.find(spring), std::string::npos) << said;
        }
        if (!got.done) continue;
        const double tip = -100 / (328.125 + row.k[1]);
        EXPECT_NEAR(got.u[10][1], tip, 1e-2 * std::fabs(tip));
      }
    }
}

TEST_F(TurnedBars, APushWithinTheRoundingOfTheStiffTermsCannotBeDecided) {
  // The tip (328.125 across) on a spring stiff along the cantilever and
  // pushing across it by -327: stable by 1.125. Along the axes that holds
  // exactly (-88.889). Turned, the rounding of the 1e8 (some 12 in single
  // precision, 500 to six digits) reaches across far beyond 1.125: whether
  // the tip stands is within the digits, and both stages say the data
  // cannot decide, on either side of the critical value the rounding puts
  // it (they had been 2 % off, or solved on the unstable side, with exit
  // status 0). By -400 in full digits it is unstable beyond its
  // rounding: refused so.
  const Given stable = tipspring({1e8, -327, 0}), unstable = tipspring({1e8, -400, 0});
  for (const char* method : {"band", "sparse"}) {
    SCOPED_TRACE(method);
    setenv("DERBIN_SOLVER", method, 1);
    const Outcome axes = statics(stable, alongaxes(), 3, 6);
    ASSERT_TRUE(axes.done) << (axes.messages.empty() ? "" : axes.messages.back());
    EXPECT_NEAR(axes.u[10][1], -100 / 1.125, 1e-6 * 100 / 1.125);
    for (const unsigned seed : {1u, 2u})
      for (const int digits : {0, 6}) {
        SCOPED_TRACE("turn " + std::to_string(seed) + ", " + std::to_string(digits) + " digits");
        const Typed typed{"", 0, -1, digits};
        const Outcome turned = statics(stable, dyntest::turned(seed), 3, 6, typed);
        EXPECT_FALSE(turned.done);
        ASSERT_FALSE(turned.messages.empty());
        EXPECT_EQ(turned.messages.back().rfind("THE DATA CANNOT DECIDE THE RESULTS: ", 0), 0u) << turned.messages.back();
        std::vector<double> periods;
        const Outcome nomodes = modes(stable, dyntest::turned(seed), 3, 6, periods, typed);
        EXPECT_FALSE(nomodes.done);
        ASSERT_FALSE(nomodes.messages.empty());
        EXPECT_EQ(nomodes.messages.back().rfind("THE DATA CANNOT DECIDE THE MODES: ", 0), 0u) << nomodes.messages.back();
        // In full digits -400 lies beyond the rounding of the 1e8 (to six
        // digits, some 500 an entry, not: the data cannot decide it either).
        const Outcome falls = statics(unstable, dyntest::turned(seed), 3, 6, typed);
        EXPECT_FALSE(falls.done);
        ASSERT_FALSE(falls.messages.empty());
        EXPECT_NE(falls.messages.back().find(digits == 0 ? "THE STRUCTURE IS UNSTABLE" : "NOT POSITIVE DEFINITE"),
                  std::string::npos)
            << falls.messages.back();
      }
  }
}

TEST_F(TurnedBars, APushBeyondTheRoundingOfTheStiffTermsStandsAtItsMargin) {
  // The other side of the push above: where the rounding of the turned
  // spring's terms (some 16 units in the last place of single precision
  // of its largest, or five in the sixth digit) lies far within the margin
  // by which the tip stands, it stands turned as along the axes, at
  // -100 / margin, to that rounding's share of the margin.
  struct Row {
    double stiff, push;
    int digits;  // of the spring's values, 0 in full
  };
  const Row rows[] = {{1e3, -300, 0}, {100, -320, 0}, {1e3, -300, 6}, {1e4, -200, 0}};
  for (const Row& row : rows)
    for (const char* method : {"band", "sparse"}) {
      setenv("DERBIN_SOLVER", method, 1);
      const double margin = 328.125 + row.push, tip = -100 / margin;
      const double rounding = (row.stiff - row.push) * (row.digits == 6 ? 5e-6 : 16 * 0x1p-24);
      const Given g = tipspring({row.stiff, row.push, 0});
      for (const unsigned seed : {0u, 1u, 2u}) {
        SCOPED_TRACE(std::to_string(row.push) + " beside " + std::to_string(row.stiff) + ", " +
                     std::to_string(row.digits) + " digits, turn " + std::to_string(seed) + ", " + method);
        const Outcome got =
            statics(g, seed == 0 ? alongaxes() : dyntest::turned(seed), 3, 6, Typed{"", 0, -1, row.digits});
        ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
        const double share = 1e-6 + (seed == 0 ? 0.0 : rounding / margin);
        EXPECT_NEAR(got.u[10][1], tip, share * std::fabs(tip));
      }
    }
}

TEST_F(TurnedBars, ARigidModeThatOnlyASpringsRoundingLeavesIsNoRigidMotion) {
  // The cantilever's tip on a foundation spring stiff in every direction
  // but across it (1e3 beside 1e12, its rotations 1e12), the cantilever
  // free at its root: turned in full digits, the 1e3 lies within the
  // single precision of the 1e12 and is taken out, which leaves rigid
  // motions that the spring holds as meant. They had been written as
  // rigid-body modes at 0 Hz with exit status 0; they are refused, naming
  // the spring. Along the axes the spring holds with every term: the
  // modes of the run's own matrices. A static run turned is refused as a
  // mechanism that only the spring's rounding could hold.
  Given g = tipspring6({1e12, 1e3, 1e3}, {1e12, 1e12, 1e12});
  g.supports.clear();
  g.forces = {{11, {0, -100, 0}}};
  for (const char* method : {"band", "sparse"}) {
    SCOPED_TRACE(method);
    setenv("DERBIN_SOLVER", method, 1);
    std::vector<double> periods;
    const Outcome axes = modes(g, alongaxes(), 3, 6, periods);
    ASSERT_TRUE(axes.done) << (axes.messages.empty() ? "" : axes.messages.back());
    expectModesAsDense(readModes(file(".EIG"), 6), denseEigenvalues(models / "m", 6), 0, 0.0, 1e-8);
    const Outcome turnedmodes = modes(g, turned(4), 3, 6, periods);
    EXPECT_FALSE(turnedmodes.done);
    ASSERT_FALSE(turnedmodes.messages.empty());
    const std::string& said = turnedmodes.messages.back();
    EXPECT_EQ(said.rfind("THE DATA CANNOT DECIDE THE MODES: MODE ", 0), 0u) << said;
    EXPECT_NE(said.find(", A RIGID-BODY MODE, MOVES A SPRING"), std::string::npos) << said;
    EXPECT_NE(said.find("THE SPRING OF GROUP 2 AT NODE 11"), std::string::npos) << said;
    const Outcome still = statics(g, turned(4), 3, 6);
    EXPECT_FALSE(still.done);
    ASSERT_FALSE(still.messages.empty());
    EXPECT_NE(still.messages.back().find("ONLY THE ROUNDING OF A SPRING'S VALUES COULD HOLD IT: THE SPRING OF GROUP 2"),
              std::string::npos)
        << still.messages.back();
  }
}

// A node (5) on four steel bars to nodes pinned 1000 off along X and Y in
// plan, rising to them by `kink` (the bars' kink at the node), loaded there
// by `load`.
Given fourbars(double kink, V3 load) {
  Given g;
  g.groups = {lineGroup(210000, 100, 7.85e-9)};
  const double rise = 1000 * std::tan(kink);
  g.nodes = {{1000, 0, rise}, {-1000, 0, rise}, {0, 1000, rise}, {0, -1000, rise}, {0, 0, 0}};
  for (int n = 1; n <= 4; ++n) {
    g.elements.push_back({1, {n, 5}, 1});
    g.supports.push_back({n, {1, 2, 3}});
  }
  g.forces = {{5, load}};
  return g;
}

// The displacement of a pin joint `node` of bars (type 1) of `m`, its
// other ends held: the bars' stiffness, the sum over them of E A / L n n^T,
// solved for the node's load of load case 1, in the model's axes. Where
// that stiffness is singular (flat bars), the node held along its least
// stiff direction.
V3 pinjoint(const Model& m, int node) {
  double k[3][3] = {}, f[3] = {};
  for (const Element& e : m.elements) {
    if (e.type != 1 || (e.nodes[0] != node && e.nodes[1] != node)) continue;
    const V3& a = m.nodes[static_cast<std::size_t>(e.nodes[0] - 1)];
    const V3& b = m.nodes[static_cast<std::size_t>(e.nodes[1] - 1)];
    const V3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::hypot(d[0], d[1], d[2]);
    const Group& g = m.groups[static_cast<std::size_t>(e.group - 1)];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) k[r][c] += g.prop[1] * g.prop[4] / length * d[r] * d[c] / (length * length);
  }
  for (const Entry& e : m.loadcases[0].entries)
    if (e.node == node && e.code <= 3) f[e.code - 1] += e.value;
  // K^-1 f over the eigenvectors of K, the least stiff left out where it
  // holds nothing.
  std::vector<double> a(9), w, v;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[static_cast<std::size_t>(r * 3 + c)] = k[r][c];
  solver::statics::symmetriceigen(3, a, w, v);
  double largest = 0.0;
  for (const double x : w) largest = std::max(largest, std::fabs(x));
  V3 u{};
  for (int j = 0; j < 3; ++j) {
    if (!(std::fabs(w[static_cast<std::size_t>(j)]) > 1e-12 * largest)) continue;
    double along = 0.0;
    for (int r = 0; r < 3; ++r) along += v[static_cast<std::size_t>(r * 3 + j)] * f[r];
    for (int r = 0; r < 3; ++r) u[r] += v[static_cast<std::size_t>(r * 3 + j)] * along / w[static_cast<std::size_t>(j)];
  }
  return u;
}

// A placement for a model in metres: its shift in metres.
Placement inmetres(Placement p) {
  for (double& x : p.shift) x /= 1000;
  return p;
}

// `g` in metres: its coordinates, its groups' areas and stiffnesses and
// its springs scaled from millimetres (forces stay in newtons).
Given inmetres(Given g) {
  for (V3& n : g.nodes)
    for (double& x : n) x /= 1000;
  for (Group& grp : g.groups) {
    grp.prop[1] *= 1e6;
    grp.prop[4] /= 1e6;
    for (int k : {7, 9, 11}) grp.prop[k] /= 1e12;
    for (auto& row : grp.spring)
      for (double& x : row) x *= 1000;
  }
  for (auto& [node, by] : g.moves)
    for (double& x : by) x /= 1000;
  return g;
}

TEST_F(TurnedBars, BarsKinkedBeyondTheDigitsOfTheirEndsHoldByTheirKinkWhereverTheyLie) {
  // A node on four bars kinked at it holds across by their kink alone. The
  // kink is geometry where the digits of the bars' ends tell it from their
  // rounding, wherever the model lies and in any units: turned, moved 1 km
  // and 10 km (where the slack had grown with the distance from the origin
  // to 1e-2 rad for bars 1 m long: a kink of 1e-2 taken as flat, the node
  // held across by a support nobody made), in metres, typed to 6
  // significant digits, to 0.01 and 0.1 mm. Its displacements are the
  // closed form's to what that rounding moves them. Bars flat as typed, or
  // kinked within the digits, are held across: a notice, and a load across
  // refused.
  const double pi = std::numbers::pi;
  const Placement turn = turnedabout({1, 2, 3}, 0.7);
  Placement km = turn, tenkm = turn;
  km.shift = {1e6, -3.7e5, 2.2e5};
  tenkm.shift = {-7.1e6, 6.3e6, 2.9e6};
  struct Where {
    const char* name;
    Placement p;
    Typed typed;
    bool metres = false;
    double rounding = 0.0;  // how far the typing may move each node
  };
  const Where where[] = {{"along the axes", alongaxes(), kInFull},
                         {"turned, 1 km off", km, kInFull},
                         {"turned, 10 km off", tenkm, kInFull},
                         {"turned, 1 km off, in metres", km, kInFull, true},
                         {"turned, to 6 digits", turn, Typed{"", 6}, false, 5e-3 * std::sqrt(3.0)},
                         {"turned, to 0.01 mm", turn, Typed{"", 0, 2}, false, 5e-3 * std::sqrt(3.0)},
                         {"turned, 1 km off, to 0.1 mm", km, Typed{"", 0, 1}, false, 5e-2 * std::sqrt(3.0)},
                         {"stood up, 10 km off, to 0.1 mm",
                          after(turnedabout({1, 0, 0}, pi / 2), Placement{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, tenkm.shift}),
                          Typed{"", 0, 1}, false, 5e-2 * std::sqrt(3.0)}};
  const std::string flatnotice = "1 FREEDOM WITHOUT STIFFNESS, AT NODE 5, D?: NO ELEMENT OR SPRING STIFFENS IT, SO "
                                 "IT IS HELD AT ZERO";
  struct Row {
    double kink;
    V3 load;
    bool geometry;  // else held across as flat
  };
  const Row rows[] = {{1e-2, {1000, 5, 0}, true}, {3e-3, {0, 0, -0.1}, true}, {0, {1000, 5, 0}, false},
                      {0, {0, 0, -1}, false}};
  int run = 0;
  for (const Row& row : rows)
    for (const Where& w : where) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE("kink " + std::to_string(row.kink) + ", " + w.name + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Given g = fourbars(row.kink, row.load);
      const Placement at = w.metres ? inmetres(w.p) : w.p;
      const Outcome got = statics(w.metres ? inmetres(g) : g, at, 0, 3, w.typed);
      ASSERT_FALSE(got.done && got.u.size() < 5);
      if (!row.geometry) {
        if (row.load[2] != 0) {
          ASSERT_FALSE(got.done);
          EXPECT_EQ(masked(got.messages.back()), "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE 5, D? (LOAD CASE 1)");
          continue;
        }
        ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
        EXPECT_EQ(got.messages, std::vector<std::string>{flatnotice});
      } else {
        ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
        EXPECT_TRUE(got.messages.empty()) << got.messages.front();
      }
      // The joint as written (placed, typed, in its units), turned back:
      // where the bars are held as flat, the joint as meant, which the
      // rounding of its ends moves by up to their slack.
      const Model written = w.typed.of((w.metres ? inmetres(g) : g).placed(at));
      const double unit = w.metres ? 1000 : 1;  // to millimetres
      V3 want = pinjoint(g.placed(alongaxes()), 5);
      if (row.geometry) {
        want = at.back(pinjoint(written, 5));
        for (double& x : want) x *= unit;
      }
      const double scale = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
      const double slack = 2 * w.rounding / 1000;
      for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(got.u[4][d] * unit, want[d], (1e-8 + (row.geometry ? 0.0 : 4 * slack)) * scale)
            << "translation " << d;
    }
}

TEST_F(TurnedBars, BarsFlatWithinTheDigitsOfTheirEndsAreFlatAndKinkedBeyondThemAreNot) {
  // The four bars typed to 0.1 mm, their ends rounded by up to 0.05: a
  // rise of 0.1 over 1000 (a kink of 1e-4) lies within what those digits
  // tell, and the node is held across as on flat bars; a rise of 1 (1e-3)
  // beyond it, and the node is held by the kink. In full digits a rise of
  // 0.03 (3e-5) is geometry.
  struct Row {
    double kink;
    Typed typed;
    bool geometry;
  };
  const Row rows[] = {{1e-4, Typed{"", 0, 1}, false}, {1e-3, Typed{"", 0, 1}, true}, {3e-5, kInFull, true}};
  for (const Row& row : rows)
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE("kink " + std::to_string(row.kink) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got = statics(fourbars(row.kink, {1000, 5, 0}), turnedabout({1, 2, 3}, 0.7), 0, 3, row.typed);
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      const bool held = std::any_of(got.messages.begin(), got.messages.end(), [](const std::string& m) {
        return m.find("FREEDOM WITHOUT STIFFNESS") != std::string::npos;
      });
      EXPECT_EQ(held, !row.geometry) << ::testing::PrintToString(got.messages);
    }
}

// A cantilever of four beams from the origin, its coordinates to 0.1 mm,
// and a bar of 500 hanging from its tip (node 5) to node 6, on a spring of
// 1000 along the bar as meant (its matrix in 15 digits), pulled along it by
// 10000: the bar's end `moved` along X off the spring's line.
Given hangingbartypedto01(double moved) {
  Given g;
  Group beam = lineGroup(210000, 2500, 7.85e-9);
  beam.prop[7] = 878750;
  beam.prop[9] = beam.prop[11] = 520833.333333333;
  Group spring;
  const double k[3][3] = {{133.103259837996, -27.1956744888423, 338.595890919532},
                          {-27.1956744888423, 5.55662357032625, -69.1819542505188},
                          {338.595890919532, -69.1819542505188, 861.340116591678}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) spring.spring[i][j] = k[i][j];
  g.groups = {lineGroup(210000, 500, 7.85e-9), beam, spring};
  g.nodes = {{0, 0, 0},         {203.3, 127.8, -69.6}, {406.5, 255.6, -139.3}, {609.8, 383.5, -208.9},
             {813, 511.3, -278.5}, {630.6 + moved, 548.6, -742.6}};
  for (int n = 1; n <= 4; ++n) g.elements.push_back({7, {n, n + 1}, 2});
  g.elements.push_back({1, {5, 6}, 1});
  g.elements.push_back({16, {6}, 3});
  g.supports = {{1, {1, 2, 3, 4, 5, 6}}};
  g.forces = {{6, {-3648.33194539636, 745.427633665821, -9280.84110731176}}};
  return g;
}

// The placements of a model typed to 0.1 mm that keep its digits: moved
// 0, 1, 5, 10 and 30 km, in millimetres and in metres (to 0.0001 m).
struct Moved {
  double km;
  bool metres;
  std::string name() const { return tostring(km, 3) + " km off" + (metres ? ", in metres" : ""); }
  Placement at(const V3& offset = {0, 0, 0}) const {
    Placement p = alongaxes();
    p.shift = {km * 1e6 + offset[0], 0.6 * km * 1e6 + offset[1], -0.3 * km * 1e6 + offset[2]};
    return metres ? inmetres(p) : p;
  }
  Typed typed() const { return Typed{"", 0, metres ? 4 : 1}; }
  Given of(const Given& g) const { return metres ? inmetres(g) : g; }
};

std::vector<Moved> movedto01() {
  std::vector<Moved> out;
  for (bool metres : {false, true})
    for (double km : {0.0, 1.0, 5.0, 10.0, 30.0}) out.push_back({km, metres});
  return out;
}

TEST_F(TurnedBars, AHangingBarHasOneVerdictAtEveryDistanceFromTheOrigin) {
  // The bar's end 0.5 mm off the spring's line (9.3e-4 rad across the bar)
  // lies beyond what 0.1 mm at its ends tells (3.5e-4): the spring holds
  // it across by that kink alone, and the load turns the bar by far more,
  // wherever the model lies. On the spring's line as typed it is the
  // shared case: in line, held across, and moved along the bar. The
  // single precision of its nodes (0.25 mm a coordinate at 5 km) had
  // taken the kink for rounding from 5 km on.
  for (const Moved& m : movedto01())
    for (double moved : {0.5, 0.0}) {
      SCOPED_TRACE(m.name() + ", moved " + std::to_string(moved));
      const Given g = hangingbartypedto01(moved);
      const Outcome got = statics(m.of(g), m.at(), 3, 6, m.typed());
      if (moved > 0) {
        ASSERT_FALSE(got.done);
        EXPECT_EQ(got.messages.back().rfind("NEARLY A MECHANISM: IN LOAD CASE 1 ", 0), 0u) << got.messages.back();
        EXPECT_NE(got.messages.back().find("(ELEMENT 5, NODES 6 AND 5, MOST)"), std::string::npos) << got.messages.back();
        continue;
      }
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      V3 bar{};
      for (int c = 0; c < 3; ++c) bar[c] = g.nodes[5][c] - g.nodes[4][c];
      const double length = std::hypot(bar[0], bar[1], bar[2]);
      const V3 u = got.u[5];
      const double unit = m.metres ? 1000 : 1;
      const double along = (u[0] * bar[0] + u[1] * bar[1] + u[2] * bar[2]) * unit / length;
      EXPECT_NEAR(along, 7.5, 0.075);
      EXPECT_NEAR(std::hypot(u[0] * unit - along * bar[0] / length, u[1] * unit - along * bar[1] / length,
                             u[2] * unit - along * bar[2] / length),
                  0.0, 0.01);
    }
}

TEST_F(TurnedBars, BarsKinkedJustBeyondTheDigitsOfTheirEndsHoldAndJustWithinAreFlat) {
  // Four bars of 1000 typed to 0.1 mm, every node showing that digit: the
  // direction of each is known to 0.1 mm at each end, 1.7e-4 rad. A rise
  // of 0.2 at their far ends (a kink of 2e-4) is geometry: a load across
  // is carried by the kink, as the pin joint of the model as written
  // gives. A rise of 0.1 (1e-4) lies within it: the bars are flat, the
  // node held across them, and a load across refused. The same at the
  // origin and 30 km from it, in millimetres and in metres, and stood up.
  const V3 offset{0.3, 0.7, -0.1};  // every node shows its first decimal
  const std::string flatnotice = "1 FREEDOM WITHOUT STIFFNESS, AT NODE 5, D?: NO ELEMENT OR SPRING STIFFENS IT, SO "
                                 "IT IS HELD AT ZERO";
  struct Row {
    double rise;
    bool geometry;
  };
  const Row rows[] = {{0.2, true}, {0.1, false}};
  const V3 across{0, 0, -1e-5}, inplane{1000, 5, 0};
  for (const Row& row : rows)
    for (const Moved& m : movedto01())
      for (bool standing : {false, true}) {
        if (standing && m.km != 30.0) continue;
        SCOPED_TRACE("rise " + std::to_string(row.rise) + ", " + m.name() + (standing ? ", stood up" : ""));
        Placement at = m.at(offset);
        if (standing) at = after(turnedabout({1, 0, 0}, std::numbers::pi / 2), at);
        for (const V3& load : {across, inplane}) {
          Given g = fourbars(std::atan(row.rise / 1000), load);
          g.nodes[0][2] = g.nodes[1][2] = g.nodes[2][2] = g.nodes[3][2] = row.rise;
          const Outcome got = statics(m.of(g), at, 0, 3, m.typed());
          if (!row.geometry && load[2] != 0) {
            ASSERT_FALSE(got.done);
            EXPECT_EQ(got.messages.back(), "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE 5, D? (LOAD CASE 1)");
            continue;
          }
          ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
          EXPECT_EQ(got.messages, row.geometry ? std::vector<std::string>{} : std::vector<std::string>{flatnotice});
          if (!row.geometry) continue;
          const Model written = m.typed().of(m.of(g).placed(at));
          V3 want = at.back(pinjoint(written, 5));
          const double scale = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
          for (int d = 0; d < 3; ++d) EXPECT_NEAR(got.u[4][d], want[d], 1e-6 * scale) << "translation " << d;
        }
      }
}

// A net of steel bars 1 m apart in plan, 5 x 5 nodes, on the surface z =
// 4e-6 (x^2 - y^2) about its centre (node 13), triangulated, its edge
// pinned, loaded by 1 down at its nine inner nodes.
Given latticenet() {
  Given g;
  g.groups = {lineGroup(210000, 100, 7.85e-9)};
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const double x = 1000.0 * (i - 2), y = 1000.0 * (j - 2);
      g.nodes.push_back({x, y, 4e-6 * (x * x - y * y)});
      const int n = j * 5 + i + 1;
      if (i == 0 || i == 4 || j == 0 || j == 4) g.supports.push_back({n, {1, 2, 3}});
      else g.forces.push_back({n, {0, 0, -1}});
      if (i < 4) g.elements.push_back({1, {n, n + 1}, 1});
      if (j < 4) g.elements.push_back({1, {n, n + 5}, 1});
      if (i < 4 && j < 4) g.elements.push_back({1, {n, n + 6}, 1});
    }
  return g;
}

TEST_F(TurnedBars, ALatticeShellHasTheSameDisplacementsWhereverItLies) {
  // Kinks of 8e-3 between its bars hold the net: its centre moves 0.74421
  // down at the origin, and the same 1 km and 10 km away, turned, and in
  // metres (1 km away it had been refused as a load on a freedom without
  // stiffness).
  Placement km = turnedabout({1, 2, 3}, 0.7, {1e6, -3.7e5, 2.2e5});
  Placement tenkm = turnedabout({0, 0, 1}, 0.3, {1e7, 0, 0});
  const Outcome want = statics(latticenet(), alongaxes(), 0, 3);
  ASSERT_TRUE(want.done) << (want.messages.empty() ? "" : want.messages.back());
  EXPECT_NEAR(want.u[12][2], -0.74421, 5e-6);
  struct Where {
    const char* name;
    Placement p;
    bool metres;
  };
  for (const Where& w : {Where{"1 km off, turned", km, false}, Where{"10 km off", tenkm, false},
                         Where{"1 km off, turned, in metres", km, true}})
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(w.name) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got =
          w.metres ? statics(inmetres(latticenet()), inmetres(w.p), 0, 3) : statics(latticenet(), w.p, 0, 3);
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      EXPECT_EQ(got.messages, want.messages);
      for (std::size_t n = 0; n < want.u.size(); ++n)
        for (int d = 0; d < 3; ++d)
          EXPECT_NEAR(got.u[n][d] * (w.metres ? 1000 : 1), want.u[n][d], 1e-6 * 0.74421) << "node " << n + 1;
    }
}

// The truss of `loadedtruss` folded by `angle` about the line across it
// through its middle bottom joint (node 3): the joints beyond it turned
// out of the truss's plane.
Given foldedtruss(double angle) {
  Given g = loadedtruss();
  for (V3& n : g.nodes)
    if (n[0] > 2000) {
      const double dx = n[0] - 2000;
      n = {2000 + dx * std::cos(angle), n[1], dx * std::sin(angle)};
    }
  return g;
}

TEST_F(TurnedBars, BarsKinkedBeyondTheirSlackAreNeverWrittenBeyondLinearTheory) {
  // Bars that lie in one plane or line only to more than their
  // coordinates leave open hold their node across it by their kink alone.
  // Within it the node is held as the plane's (a fold of 1e-4 rad, its
  // coordinates to 0.1 mm: the planar truss's displacements); beyond it
  // the truss is folded as its digits show, its joints at the fold held
  // out of their planes by their kinks alone, and the run is refused (a
  // fold of 1e-3 rad had moved node 3 by 297 out of the plane with exit
  // status 0; the hanging bar on a spring, coordinates to 1 mm, 6 000
  // across).
  const Outcome planar = statics(loadedtruss(), alongaxes(), 0, 3);
  ASSERT_TRUE(planar.done);
  const double scale = largest(planar.u);
  Given rounded = longhangingbar();
  const Typed tenth{"to 0.1 mm", 0, 1};
  for (const char* method : {"band", "sparse"}) {
    SCOPED_TRACE(method);
    setenv("DERBIN_SOLVER", method, 1);
    const Outcome slight = statics(foldedtruss(1e-4), alongaxes(), 0, 3, tenth);
    ASSERT_TRUE(slight.done) << (slight.messages.empty() ? "" : slight.messages.back());
    EXPECT_EQ(slight.messages, planar.messages);
    for (std::size_t n = 0; n < planar.u.size(); ++n)
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(slight.u[n][d], planar.u[n][d], 1e-3 * scale) << "node " << n + 1;
    for (const Typed& typed : {tenth, kInFull}) {
      SCOPED_TRACE(typed.name);
      const Outcome folded = statics(foldedtruss(1e-3), alongaxes(), 0, 3, typed);
      EXPECT_FALSE(folded.done);
      ASSERT_FALSE(folded.messages.empty());
      EXPECT_NE(folded.messages.back().find("MECHANISM AT NODE "), std::string::npos) << folded.messages.back();
    }
    // Joints 1e-3 mm out of the plane (kinks of 1e-6 rad), written in
    // full digits and turned: a hold no round-off of the bars' stiffness
    // leaves to tell, so the truss lies in its plane as along the axes
    // (it had been refused as a mechanism turned, solved along the axes).
    Given rough = loadedtruss();
    for (std::size_t n = 0; n < rough.nodes.size(); ++n) rough.nodes[n][2] = n % 2 == 0 ? 1e-3 : -1e-3;
    const Outcome flat = statics(rough, turnedabout({1, 2, 3}, 37 * std::numbers::pi / 180), 0, 3);
    ASSERT_TRUE(flat.done) << (flat.messages.empty() ? "" : flat.messages.back());
    for (std::size_t n = 0; n < planar.u.size(); ++n)
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(flat.u[n][d], planar.u[n][d], 1e-6 * scale) << "node " << n + 1;
    // A fold a few times beyond that least kink, in full digits, holds its
    // joints by the kink: refused as before.
    const Outcome beyond = statics(foldedtruss(5e-5), alongaxes(), 0, 3);
    EXPECT_FALSE(beyond.done);
    const Outcome typed = statics(rounded, turnedabout({1, 2, 3}, 37 * std::numbers::pi / 180), 3, 6, Typed{"", 0, 0});
    EXPECT_FALSE(typed.done);
    ASSERT_FALSE(typed.messages.empty());
    EXPECT_EQ(typed.messages.back().rfind("NEARLY A MECHANISM: IN LOAD CASE 1 ", 0), 0u) << typed.messages.back();
    EXPECT_NE(typed.messages.back().find("(ELEMENT 2, NODES 3 AND 2, MOST)"), std::string::npos)
        << typed.messages.back();
  }
}

// The warning of displacements beyond linear theory among `messages`, ""
// where there is none.
std::string beyondlinear(const std::vector<std::string>& messages) {
  for (const std::string& m : messages)
    if (m.find("LINEAR THEORY") != std::string::npos) return m;
  return "";
}

// A tripod of three bars of steel (area 100) from its apex (node 1) down to
// its feet (nodes 2 to 4) on a circle of radius 1000 at `degrees` to the
// horizontal, the feet held in every translation.
Given tripod(double degrees) {
  Given g;
  g.groups = {lineGroup(210000, 100, 7.85e-9)};
  const double rise = 1000 * std::tan(degrees * std::numbers::pi / 180);
  g.nodes = {{0, 0, rise}};
  for (int k = 0; k < 3; ++k)
    g.nodes.push_back({1000 * std::cos(2 * std::numbers::pi * k / 3), 1000 * std::sin(2 * std::numbers::pi * k / 3), 0});
  for (int k = 2; k <= 4; ++k) {
    g.elements.push_back({1, {1, k}, 1});
    g.supports.push_back({k, {1, 2, 3}});
  }
  return g;
}

// The apex of `tripod(degrees)` under a load down along its axis moves
// against its feet by that load over 3 (E A / L) sin^2 of the angle: the
// bars turn across their kink, which is the angle itself, by that motion
// times its cosine over their length. The load that turns them by
// `fraction` of their kink.
double tripodload(double degrees, double fraction) {
  const double a = degrees * std::numbers::pi / 180, length = 1000 / std::cos(a);
  const double motion = fraction * std::sin(a) * length / std::cos(a);
  return motion * 3 * 210000 * 100 / length * std::sin(a) * std::sin(a);
}

// A shallow lattice dome of bars 4 m across: its crown (node 1) 60 above a
// ring of six nodes (2 to 7) 1000 from its axis and 40 high, joined to each
// other and each to two of the six nodes of its rim (8 to 13), 2000 from
// the axis, which are held in every translation.
Given latticedome() {
  Given g;
  g.groups = {lineGroup(210000, 100, 7.85e-9)};
  g.nodes = {{0, 0, 60}};
  for (int ring = 1; ring <= 2; ++ring)
    for (int k = 0; k < 6; ++k) {
      const double a = std::numbers::pi * k / 3;
      g.nodes.push_back({1000.0 * ring * std::cos(a), 1000.0 * ring * std::sin(a), ring == 1 ? 40.0 : 0.0});
    }
  for (int k = 0; k < 6; ++k) {
    const int mid = 2 + k, next = 2 + (k + 1) % 6, rim = 8 + k, rimnext = 8 + (k + 1) % 6;
    g.elements.push_back({1, {1, mid}, 1});
    g.elements.push_back({1, {mid, next}, 1});
    g.elements.push_back({1, {mid, rim}, 1});
    g.elements.push_back({1, {mid, rimnext}, 1});
    g.supports.push_back({rim, {1, 2, 3}});
  }
  return g;
}

TEST_F(TurnedBars, KinkedBarsAreJudgedByTheirTurnNotByTheMotionOfTheirNodes) {
  // Bars kinked beyond their slack hold their node across the kink only as
  // long as they turn by less than it: the turn of each bar is the motion
  // of the node against the bar's far end across the bar, over its length,
  // so that a structure that moves as a whole, with its supports, turns
  // nothing. A tripod at 2 degrees whose feet settle 50, 26.78 at its apex
  // besides (whose motion against the feet alone turns the bars), and a
  // lattice dome that settles 50 with its rim, 10 at each free node:
  // solved, their displacements those of the load alone and the
  // settlement (they had been refused as nearly a mechanism), and nothing
  // said of linear theory; and a tripod at 10 degrees on springs of 10
  // along Z at its feet, which are held across, sinks under 16493.9 at its
  // apex by 558.6, 8.8 of that against its feet (refused too). A load that
  // turns the tripod's bars by 0.6 of their kink is solved, with the
  // warning that linear theory leaves out much of their force (0.6 of
  // it), one that turns them by 0.7 or 1.1 of it refused (what their turn
  // leaves out then does 1.05 times the work of the kink's stiffness, or
  // more), and so is the dome under 50 kN at each of its free nodes; the
  // same wherever the model lies, in both solvers.
  const double k2 = 3 * 210000 * 100 / (1000 / std::cos(2 * std::numbers::pi / 180)) *
                    std::pow(std::sin(2 * std::numbers::pi / 180), 2);
  auto loaded = [](Given g, const std::vector<int>& nodes, double load) {
    for (int n : nodes) g.forces.push_back({n, {0, 0, -load}});
    return g;
  };
  auto settled = [](Given g) {
    for (const auto& [node, codes] : g.supports) g.moves.push_back({node, {0, 0, -50}});
    return g;
  };
  const std::vector<int> apex{1}, free{1, 2, 3, 4, 5, 6, 7};
  // The tripod at 10 degrees on its springs: its feet held across, each
  // on a spring of 10 along Z.
  const double sinking = 16493.9;
  Given onsprings = loaded(tripod(10), apex, sinking);
  for (int foot = 2; foot <= 4; ++foot) {
    onsprings.supports[static_cast<std::size_t>(foot - 2)].second = {1, 2};
    onsprings = onspring(onsprings, foot, 2, 10);
  }
  const double a10 = 10 * std::numbers::pi / 180;
  const double sunk =
      sinking * (1.0 / 30 + 1.0 / (3 * 210000 * 100 * std::cos(a10) / 1000.0 * std::pow(std::sin(a10), 2)));
  enum Said { Nothing, Warned, Refused };
  struct Row {
    const char* name;
    Given model;
    Said said;
    double apex;  // DZ of node 1 in the model's own axes, where solved
    Given unsettled;  // without the settlement, where the model settles
    bool inplane = false;  // held across at some nodes: turned about Z alone
  };
  const Row rows[] = {
      {"a tripod settling 50, 26.78 at its apex", settled(loaded(tripod(2), apex, 26.7792272762874)), Nothing,
       -50 - 26.7792272762874 / k2, loaded(tripod(2), apex, 26.7792272762874)},
      {"a tripod, its bars turned by 0.6 of their kink", loaded(tripod(2), apex, tripodload(2, 0.6)), Warned,
       -tripodload(2, 0.6) / k2, {}},
      {"a tripod, its bars turned by 0.7 of their kink", loaded(tripod(2), apex, tripodload(2, 0.7)), Refused, 0, {}},
      {"a tripod, its bars turned by 1.1 of their kink", loaded(tripod(2), apex, tripodload(2, 1.1)), Refused, 0, {}},
      {"a lattice dome settling 50 with its rim, 10 at each free node", settled(loaded(latticedome(), free, 10)),
       Nothing, 0, loaded(latticedome(), free, 10)},
      {"a lattice dome, 50 kN at each free node", loaded(latticedome(), free, 50000), Refused, 0, {}},
      {"a tripod at 10 degrees sinking on springs at its feet", onsprings, Nothing, -sunk, {}, true},
  };
  const std::vector<Placement> inspace = {alongaxes(), turned(11), turned(2024),
                                          turnedabout({1, 2, 3}, 0.7, {3.7e4, -2.2e4, 1.5e4})};
  const std::vector<Placement> inplane = {alongaxes(), turnedinplane(5), turnedinplane(99)};
  int run = 0;
  for (const Row& row : rows)
    for (const Placement& p : row.inplane ? inplane : inspace) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(std::string(row.name) + ", placement " + std::to_string(run) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got = statics(row.model, p, 0, 3);
      ASSERT_EQ(got.done, row.said != Refused) << (got.messages.empty() ? "" : got.messages.back());
      if (row.said == Refused) {
        ASSERT_FALSE(got.messages.empty());
        EXPECT_EQ(got.messages.back().rfind("NEARLY A MECHANISM: IN LOAD CASE 1 ", 0), 0u) << got.messages.back();
        continue;
      }
      const std::string warning = beyondlinear(got.messages);
      EXPECT_EQ(!warning.empty(), row.said == Warned) << warning;
      if (row.apex != 0) {
        EXPECT_NEAR(got.u[0][2], row.apex, 1e-9 * std::fabs(row.apex));
      }
      if (row.unsettled.nodes.empty()) continue;
      const Outcome alone = statics(row.unsettled, p, 0, 3);
      ASSERT_TRUE(alone.done);
      const double scale = std::max(largest(alone.u), 50.0);
      for (std::size_t n = 0; n < got.u.size(); ++n)
        for (int d = 0; d < 3; ++d)
          EXPECT_NEAR(got.u[n][d], alone.u[n][d] - (d == 2 ? 50 : 0), 1e-9 * scale) << "node " << n + 1;
    }
}

// The placements a verdict on linear theory is held to: along the axes,
// turned, turned and typed to six digits, turned 1 and 10 km away, and
// those in metres.
struct Where {
  const char* name;
  Placement p;
  Typed typed;
  bool metres = false;
};
std::vector<Where> linearplacements() {
  const Placement turn = turnedabout({1, 2, 3}, 0.7);
  Placement km = turn, tenkm = turn;
  km.shift = {1e6, -3.7e5, 2.2e5};
  tenkm.shift = {-7.1e6, 6.3e6, 2.9e6};
  return {{"along the axes", alongaxes(), kInFull},
          {"turned", turned(11), kInFull},
          {"turned, to 6 digits", turn, Typed{"", 6}},
          {"turned, 1 km off", km, kInFull},
          {"turned, 10 km off", tenkm, kInFull},
          {"turned, 1 km off, in metres", km, kInFull, true},
          {"turned, 10 km off, in metres", tenkm, kInFull, true}};
}

// What a static run says of linear theory: nothing, the warning of
// displacements beyond it, or the refusal of a stiffness that rests on
// what it leaves out.
enum Said { Nothing, Warned, Refused };
void expectsaid(const Outcome& got, Said said) {
  if (said == Refused) {
    ASSERT_FALSE(got.done);
    ASSERT_FALSE(got.messages.empty());
    EXPECT_EQ(got.messages.back().rfind("NEARLY A MECHANISM: IN LOAD CASE 1 ", 0), 0u) << got.messages.back();
    return;
  }
  ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
  EXPECT_EQ(!beyondlinear(got.messages).empty(), said == Warned) << beyondlinear(got.messages);
}

// A von Mises truss: two steel bars 1000 long (area 100) from feet pinned
// on the X axis up to an apex (node 3) on Z at `degrees` to the feet, the
// apex moved down by `down` of its rise: pushed by the force that moves it
// so far in linear theory, or moved so by a support that holds it in
// every translation.
Given vonmises(double degrees, double down, bool pushed) {
  Given g;
  g.groups = {lineGroup(210000, 100, 7.85e-9)};
  const double a = degrees * std::numbers::pi / 180, rise = 1000 * std::sin(a);
  g.nodes = {{-1000 * std::cos(a), 0, 0}, {1000 * std::cos(a), 0, 0}, {0, 0, rise}};
  g.elements = {{1, {1, 3}, 1}, {1, {2, 3}, 1}};
  g.supports = {{1, {1, 2, 3}}, {2, {1, 2, 3}}};
  if (pushed) {
    g.forces = {{3, {0, 0, -down * rise * 2 * 210000 * 100 / 1000 * std::sin(a) * std::sin(a)}}};
  } else {
    g.supports.push_back({3, {1, 2, 3}});
    g.moves = {{3, {0, 0, -down * rise}}};
  }
  return g;
}

TEST_F(TurnedBars, WhatLinearTheoryLeavesOutOfABarIsSaidFromItsShareOnWhereverItLies) {
  // Linear theory leaves out the shortening that the motion across a bar
  // makes and the turn of its force. Taken up by the structure as far as
  // it lets go, what is left of a bar's force is said beyond 0.1 of the
  // largest force at its ends, whether its node is free or held. A von
  // Mises truss pushed at its apex leaves that much of its bars' force out
  // from an apex moved down by 0.1 of its rise in linear theory (2 (E A /
  // L) sin^2 of the angle its stiffness): their shortening is then 0.05 of
  // their elongation, and with the turn of their force, which moves the
  // apex on, twice that is left. Its load, in exact theory, moves it a
  // fifth further (a load that pushed it to five times its rise at 0.25
  // degrees had been written without a word). Moved by a support, what
  // the bars leave out stays in them: half the motion over the rise.
  // Pushed or moved by w, the forces left out do 1.5 w / h of the work of
  // the linear ones along the motion: from w = 2/3 of the rise the truss's
  // stiffness along it rests on them and the run is refused (moved to
  // twice its rise, where its bars are unstrained in exact theory, it had
  // been written with a warning); pushed through the bars' kink (twice
  // the rise), the apex that only their kink holds is refused alike.
  // Pulled up, its bars in tension stiffen it, which the structure's
  // figure does not count against it; but the kink that alone holds the
  // apex turns with them, and from 2/3 of the rise what they leave out
  // does as much work as the kink's own stiffness: refused alike (it had
  // been written up to the whole rise).
  // The same at every angle, along the axes, turned, 1 and 10 km away, in
  // metres and typed to six digits, in both solvers.
  struct Row {
    double down;  // of the rise
    bool pushed;
    Said said;
  };
  const Row rows[] = {{0.095, true, Nothing},
                      {0.105, true, Warned},
                      {0.6, true, Warned},
                      {0.7, true, Refused},
                      {2, true, Refused},
                      {-0.6, true, Warned},
                      {-0.7, true, Refused},
                      {0.19, false, Nothing},
                      {0.21, false, Warned},
                      {0.6, false, Warned},
                      {0.7, false, Refused},
                      {2, false, Refused}};
  int run = 0;
  for (const double degrees : {0.25, 0.5, 1.0, 2.0})
    for (const Row& row : rows)
      for (const Where& w : linearplacements()) {
        const char* method = run++ % 2 ? "sparse" : "band";
        SCOPED_TRACE(std::to_string(degrees) + " degrees, " + (row.pushed ? "pushed " : "moved ") +
                     std::to_string(row.down) + " of its rise, " + w.name + ", " + method);
        setenv("DERBIN_SOLVER", method, 1);
        const Given g = vonmises(degrees, row.down, row.pushed);
        const Outcome got = statics(w.metres ? inmetres(g) : g, w.metres ? inmetres(w.p) : w.p, 0, 3, w.typed);
        expectsaid(got, row.said);
        if (const std::string warning = beyondlinear(got.messages); row.said == Warned) {
          EXPECT_EQ(warning.rfind("WARNING: DISPLACEMENTS BEYOND LINEAR THEORY: IN LOAD CASE 1 THE MOTION ACROSS "
                                  "ELEMENT ", 0),
                    0u)
              << warning;
        }
      }
}

// `vonmises(degrees, down, true)` with its apex held across, along X and Y.
Given heldacross(double degrees, double down) {
  Given g = vonmises(degrees, down, true);
  g.supports.push_back({3, {1, 2}});
  return g;
}

// `vonmises(degrees, down, true)` with its apex on a spring along Z of
// `share` of the truss's own stiffness there, the load raised to move it
// as far.
Given apexonspring(double degrees, double down, double share) {
  Given g = vonmises(degrees, down, true);
  const double a = degrees * std::numbers::pi / 180;
  g = onspring(g, 3, 2, share * 2 * 210000 * 100 / 1000 * std::sin(a) * std::sin(a));
  g.forces[0].second[2] *= 1 + share;
  return g;
}

// `vonmises(degrees, down, true)` of two members of beams whose bending
// holds next to nothing (I of 1), `pieces` beams of equal length each,
// their feet clamped.
Given beamtruss(double degrees, double down, int pieces = 1) {
  Given g = vonmises(degrees, down, true);
  g.groups = {lineGroup(210000, 100, 7.85e-9, 1)};
  g.elements.clear();
  for (const int foot : {1, 2}) {
    int from = foot;
    for (int p = 1; p <= pieces; ++p) {
      int to = 3;
      if (p < pieces) {
        V3 at{};
        for (int c = 0; c < 3; ++c) at[c] = g.nodes[foot - 1][c] + (g.nodes[2][c] - g.nodes[foot - 1][c]) * p / pieces;
        g.nodes.push_back(at);
        to = static_cast<int>(g.nodes.size());
      }
      g.elements.push_back({7, {from, to}, 1});
      from = to;
    }
  }
  for (auto& [node, codes] : g.supports) codes = {1, 2, 3, 4, 5, 6};
  return g;
}

// A cantilever of four steel beams 250 long along X (area 2000, I 4e6),
// clamped at node 1, whose tip turns by `turn` rad in linear theory under
// a force along Z.
Given loadedcantilever(double turn) {
  Given g = cantileverofbeams(4, 250, lineGroup(210000, 2000, 7.85e-9, 4e6));
  g.forces = {{5, {0, 0, turn * 2 * 210000 * 4e6 / (1000.0 * 1000.0)}}};
  return g;
}

TEST_F(TurnedBars, AStiffnessThatRestsOnWhatLinearTheoryLeavesOutIsRefusedHoweverTheNodesAreHeld) {
  // What the bars leave out is measured wherever their nodes are held: a
  // von Mises truss pushed down at its apex, which a support holds across
  // (no kink holds it alone there), or which a spring along the load
  // holds beside the bars (a tenth of their stiffness: the work of the
  // linear forces a tenth more), is written with the warning while the
  // forces left out do less than the work of the linear ones along the
  // motion, and refused from there on (both had been written with the
  // warning alone however far they were pushed); so is the truss of two
  // beams, whose chords count as the bars do (below that it is warned as
  // the bars are; it had been written without a word). A cantilever of
  // beams, whose tip draws in as its beams turn, leaves nothing of it in
  // them: it is said from a turn of 0.1 rad at its tip, nothing below.
  // Along the axes, turned in its plane and 10 km away, in both solvers.
  struct Row {
    std::string name;
    Given model;
    Said said;
    int anatype = 0, ndof = 3;
  };
  std::vector<Row> rows;
  for (const double degrees : {0.25, 1.0, 2.0}) {
    const std::string at = " at " + std::to_string(degrees) + " degrees";
    rows.push_back({"held across, pushed 0.6 of its rise" + at, heldacross(degrees, 0.6), Warned});
    rows.push_back({"held across, pushed 0.7 of its rise" + at, heldacross(degrees, 0.7), Refused});
    // 1.5 w / h / 1.1: 0.95 and 1.09.
    rows.push_back({"on a spring, pushed 0.7 of its rise" + at, apexonspring(degrees, 0.7, 0.1), Warned});
    rows.push_back({"on a spring, pushed 0.8 of its rise" + at, apexonspring(degrees, 0.8, 0.1), Refused});
    rows.push_back({"of beams, pushed 0.6 of its rise" + at, beamtruss(degrees, 0.6), Warned, 3, 6});
    rows.push_back({"of beams, pushed 0.7 of its rise" + at, beamtruss(degrees, 0.7), Refused, 3, 6});
  }
  rows.push_back({"a cantilever whose tip turns by 0.09 rad", loadedcantilever(0.09), Nothing, 3, 6});
  rows.push_back({"a cantilever whose tip turns by 0.11 rad", loadedcantilever(0.11), Warned, 3, 6});
  Placement far = turnedinplane(99);
  far.shift = {7.1e6, -6.3e6, 0};
  int run = 0;
  for (const Row& row : rows)
    for (const Placement& p : {alongaxes(), turnedinplane(5), far}) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(row.name + ", placement " + std::to_string(run) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      expectsaid(statics(row.model, p, row.anatype, row.ndof), row.said);
    }
}

TEST_F(TurnedBars, ALineOfBeamsIsJudgedAsOneMemberWhateverItsMesh) {
  // A member of several beams in a line is judged as one: what linear
  // theory leaves out of its force against the largest force along it, so
  // that a truss of two members of beams is said as the truss of bars is
  // (from an apex moved by 0.1 of its rise, where their shortening is 0.05
  // of their elongation) and refused from 2/3 of it, however many beams
  // make a member (it had been written without a word up to 2/3 of its
  // rise). A member of several beams bends into the cubic its clamped
  // ends give it, and shortens by up to 1.2 times its chord's shortening:
  // the rows lie beyond that of either threshold. At 1 degree, along the axes, turned,
  // typed to six digits, 1 and 10 km away and in metres, in both solvers.
  struct Row {
    double down;  // of the rise
    Said said;
  };
  const Row rows[] = {{0.07, Nothing}, {0.13, Warned}, {0.5, Warned}, {0.7, Refused}};
  const std::vector<Where> placements = linearplacements();
  int run = 0;
  const double degrees = 1.0;
  for (const Row& row : rows)
    for (const int pieces : {1, 2, 4, 8})
      for (const Where& w : placements) {
        const char* method = run++ % 2 ? "sparse" : "band";
        SCOPED_TRACE(std::to_string(degrees) + " degrees, pushed " + std::to_string(row.down) + " of its rise, " +
                     std::to_string(pieces) + " beams a member, " + w.name + ", " + method);
        setenv("DERBIN_SOLVER", method, 1);
        const Given g = beamtruss(degrees, row.down, pieces);
        expectsaid(statics(w.metres ? inmetres(g) : g, w.metres ? inmetres(w.p) : w.p, 3, 6, w.typed), row.said);
      }
}

// A lattice dome of steel bars (area 2000), a spherical cap of 20 m span
// and 1 m rise on a grid of 2 m, bars along both grid lines and one
// diagonal, its edge nodes pinned, `load` down at each of the others.
Given latticedome20m(double load) {
  Given g;
  g.groups = {lineGroup(210000, 2000, 7.85e-9)};
  const double radius = 50500;
  std::vector<std::array<int, 2>> at;
  for (int i = -5; i <= 5; ++i)
    for (int j = -5; j <= 5; ++j)
      if (i * i + j * j <= 25) at.push_back({i, j});
  auto index = [&](int i, int j) {
    for (std::size_t n = 0; n < at.size(); ++n)
      if (at[n][0] == i && at[n][1] == j) return static_cast<int>(n) + 1;
    return 0;
  };
  for (const auto& [i, j] : at) {
    const double x = 2000.0 * i, y = 2000.0 * j;
    g.nodes.push_back({x, y, std::sqrt(radius * radius - x * x - y * y) - (radius - 1000)});
  }
  for (const auto& [i, j] : at) {
    const int n = index(i, j);
    for (const auto& [di, dj] : {std::array<int, 2>{1, 0}, {0, 1}, {1, 1}})
      if (const int m = index(i + di, j + dj)) g.elements.push_back({1, {n, m}, 1});
    if (index(i + 1, j) && index(i - 1, j) && index(i, j + 1) && index(i, j - 1)) g.forces.push_back({n, {0, 0, -load}});
    else g.supports.push_back({n, {1, 2, 3}});
  }
  return g;
}

TEST_F(TurnedBars, AStiffLatticeDomeIsWithinLinearTheoryWhereverItLies) {
  // The dome of 20 m under 400 N at each free node, its crown 0.43 down
  // (span / 47 000), and under 2000 N (2.13 down): what linear theory
  // leaves out of its bars lies below 0.1 of their forces, and nothing is
  // said, in every placement (its bars at a rim node lie within 1.5e-4 rad
  // of one plane, which had been taken for a kink turned through: "FAR TOO
  // SOFT" at the origin, turned and 1 km away, not 10 km away).
  int run = 0;
  for (const double load : {400.0, 2000.0}) {
    const Outcome want = statics(latticedome20m(load), alongaxes(), 0, 3);
    ASSERT_TRUE(want.done) << (want.messages.empty() ? "" : want.messages.back());
    EXPECT_TRUE(want.messages.empty()) << want.messages.front();
    EXPECT_NEAR(want.u[40][2], -2.13319 * load / 2000, 1e-5);
    for (const Where& w : linearplacements()) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(std::to_string(load) + " N, " + w.name + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got = w.metres ? statics(inmetres(latticedome20m(load)), inmetres(w.p), 0, 3)
                                   : statics(latticedome20m(load), w.p, 0, 3, w.typed);
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      EXPECT_TRUE(got.messages.empty()) << got.messages.front();
      EXPECT_NEAR(got.u[40][2] * (w.metres ? 1000 : 1), want.u[40][2], 1e-3 * std::fabs(want.u[40][2]));
    }
  }
}
// A plane tower of steel bars (area 500) in the X-Z plane, 10 bays of 1000
// square, posts, rungs and a diagonal in each bay, pinned at its foot,
// pushed along X at its top by `load`.
Given bartower(double load) {
  Given g;
  g.groups = {lineGroup(210000, 500, 7.85e-9)};
  for (int i = 0; i <= 10; ++i) {
    g.nodes.push_back({0, 0, 1000.0 * i});
    g.nodes.push_back({1000, 0, 1000.0 * i});
  }
  for (int i = 0; i < 10; ++i) {
    const int left = 2 * i + 1, right = left + 1;
    g.elements.push_back({1, {left, left + 2}, 1});
    g.elements.push_back({1, {right, right + 2}, 1});
    g.elements.push_back({1, {left + 2, right + 2}, 1});
    g.elements.push_back({1, {left, right + 2}, 1});
  }
  g.supports = {{1, {1, 2, 3}}, {2, {1, 2, 3}}};
  g.forces = {{21, {load, 0, 0}}};
  return g;
}

// A triangle of steel bars 1000 long (area 100) in the X-Y plane, each
// corner on springs of 1 along X, Y and Z, turned about its centre by
// `turn` rad by forces across its corners that the springs take.
Given springtriangle(double turn) {
  Given g;
  g.groups = {lineGroup(210000, 100, 7.85e-9)};
  g.nodes = {{0, 0, 0}, {1000, 0, 0}, {500, 500 * std::sqrt(3.0), 0}};
  g.elements = {{1, {1, 2}, 1}, {1, {2, 3}, 1}, {1, {3, 1}, 1}};
  const V3 centre{500, 500 / std::sqrt(3.0), 0};
  for (int n = 1; n <= 3; ++n) {
    for (int axis = 0; axis < 3; ++axis) g = onspring(g, n, axis, 1);
    const V3& at = g.nodes[static_cast<std::size_t>(n - 1)];
    g.forces.push_back({n, {-(at[1] - centre[1]) * turn, (at[0] - centre[0]) * turn, 0}});
  }
  return g;
}

TEST_F(TurnedBars, BarsThatTurnWithTheStructureLeaveNothingOut) {
  // What a structure lets go of its bars' shortening it takes up: the bar
  // tower whose top turns by 0.095 rad under 1e5 (its tip 675 along X),
  // its top bars turning with it while their strain is small (their
  // shortening up to five times their elongation; one without force), and
  // the four bars kinked by
  // 1e-2 pulled along two of them (the other two without force, turning
  // across by 2.4e-5), and a triangle of bars without force turned by
  // 0.05 rad on springs at its corners leave nothing of it: nothing is
  // said, wherever they lie, in both solvers.
  struct Row {
    const char* name;
    Given model;
    std::vector<std::string> notices;  // the notices said, masked
  };
  const Row rows[] = {
      {"a bar tower whose top turns by 0.095 rad", bartower(1e5),
       {"20 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 3, D?" + kHeld}},
      {"four kinked bars pulled along two of them", fourbars(1e-2, {1000, 0, 0}), {}},
      {"a triangle of bars turned by 0.05 rad on springs", springtriangle(0.05), {}},
  };
  int run = 0;
  for (const Row& row : rows)
    for (const Placement& p : {alongaxes(), turned(11), turnedabout({1, 2, 3}, 0.7, {1e6, -3.7e5, 2.2e5})}) {
      const char* method = run++ % 2 ? "sparse" : "band";
      SCOPED_TRACE(std::string(row.name) + ", placement " + std::to_string(run) + ", " + method);
      setenv("DERBIN_SOLVER", method, 1);
      const Outcome got = statics(row.model, p, 0, 3);
      ASSERT_TRUE(got.done) << (got.messages.empty() ? "" : got.messages.back());
      EXPECT_EQ(got.messages, row.notices);
    }
}
}  // namespace
}  // namespace dyntest
