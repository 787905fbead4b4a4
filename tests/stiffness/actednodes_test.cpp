// What acts on a node's rotation about a shell's normal, where a shell's
// rotation about its normal is tied to its membrane, and how far the
// constraints hold that rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "model/analysistypes.h"
#include "solver/stiffness/actednodes.h"

namespace {

using solver::elementtype;
using solver::Vec3;
using solver::stiffness::ActedNodes;
using solver::stiffness::HeldMask;
using solver::stiffness::heldnormal;
using solver::stiffness::heldtilt;

const Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// A spring matrix (i, j = 1..6) with the entries `terms`.
struct Spring {
  double k[7][7] = {};
  float operator()(int i, int j) const { return static_cast<float>(k[i][j]); }
};

// The unit vector v turned by `angle` about the unit axis a.
Vec3 turned(const Vec3& v, const Vec3& a, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), d = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
  const Vec3 x{a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2], a[0] * v[1] - a[1] * v[0]};
  return {v[0] * c + x[0] * s + a[0] * d * (1 - c), v[1] * c + x[1] * s + a[1] * d * (1 - c),
          v[2] * c + x[2] * s + a[2] * d * (1 - c)};
}

Vec3 unit(const Vec3& v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

TEST(ActedNodes, EachActsOnlyAboutTheAxesItActsAbout) {
  // Nodes 1..12: shells on 1..4, a bar on 4-5, a beam on 5-6; springs on
  // 7 (RX only), 8 (translations only), 9 (DX coupled with RZ, written
  // below the diagonal) and 10 (RX coupled with RY only). Load case 1: a
  // moment MZ on 2, a force on 3, a moment of 0 on 4, and on 11 a moment
  // of two records about an axis 30 degrees below X in the X-Z plane;
  // load case 2 (an acceleration): rotary masses about X and Z on 12.
  ActedNodes acted(12);
  const Spring none{};
  const int shell[4] = {1, 2, 3, 4}, bar[2] = {4, 5}, beam[2] = {5, 6};
  acted.element(elementtype(9), shell, 4, none);
  acted.element(elementtype(1), bar, 2, none);
  acted.element(elementtype(7), beam, 2, none);
  const auto spring = [&](int node, int i, int j) {
    Spring s;
    s.k[i][j] = 1e6;
    s.k[1][1] = 1e3;
    acted.element(elementtype(16), &node, 1, s);
  };
  spring(7, 4, 4);
  spring(8, 2, 2);
  spring(9, 6, 1);
  spring(10, 4, 5);
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  acted.nodalrecords({{{2, 6, 1e3}, {3, 1, 1e3}, {4, 4, 0.0}, {11, 4, 1e5 * c}, {11, 6, -1e5 * s}},
                      {{12, 4, 2.5}, {12, 6, 0.5}}},
                     {0, 1});
  const Vec3 across{s, 0, c};  // the normal of a plate that holds the axis of node 11's moment
  struct Case {
    int node;
    Vec3 axis;
    bool acts;
  };
  const Case cases[] = {
      {1, kZ, false},      {2, kZ, true},  {2, kX, false}, {3, kZ, false},  {4, kX, false},  {5, kZ, true},
      {6, kX, true},       {7, kX, true},  {7, kZ, false}, {8, kZ, false},  {9, kZ, true},   {9, kX, false},
      {10, kX, true},      {10, kZ, false}, {11, across, false}, {11, kX, true}, {11, kZ, true}, {12, across, true},
      {12, kY, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("node " + std::to_string(k.node) + " about (" + std::to_string(k.axis[0]) + ", " +
                 std::to_string(k.axis[1]) + ", " + std::to_string(k.axis[2]) + ")");
    EXPECT_EQ(acted.about(k.node, k.axis), k.acts ? 1.0 : 0.0);
    EXPECT_EQ(acted.beamat(k.node), k.node == 5 || k.node == 6);
  }
}

TEST(ActedNodes, AMomentOrASpringTurnedWithThePlateActsByItsPartAboutTheNormal) {
  // A plate in the X-Y plane turned in space with a moment, and a spring
  // holding the rotation, about an axis in its plane turned with it (the
  // moment in six digits, the spring in single precision): they act on
  // the rotation about the plate's normal by their part about it over
  // kActedShare, whole from kActedShare on: by next to nothing in the
  // plane, by a hundredth tilted out of it by 1e-5 rad, whole by a degree.
  // (A moment whose part about the normal lay below kActedShare had acted
  // on nothing, and turned its node about the normal by the stabiliser
  // alone.)
  struct Placement {
    const char* name;
    Vec3 axis;
    double angle;
  };
  const Placement placements[] = {{"flat", kZ, 0.0},
                                  {"30 degrees about Z", kZ, std::numbers::pi / 6},
                                  {"0.7 rad about (1, 2, 3)", unit({1, 2, 3}), 0.7},
                                  {"1 degree about Y", kY, std::numbers::pi / 180},
                                  {"90 degrees about X", kX, std::numbers::pi / 2}};
  struct Tilt {
    double angle, acts;
  };
  for (const Placement& p : placements)
    for (const Tilt tilt : {Tilt{0.0, 0.0}, Tilt{1e-5, 0.01}, Tilt{std::numbers::pi / 180, 1.0}}) {
      SCOPED_TRACE(std::string(p.name) + ", tilted by " + std::to_string(tilt.angle));
      const Vec3 normal = turned(kZ, p.axis, p.angle);
      const Vec3 along = turned(turned(unit({1, 0.4, 0}), kY, tilt.angle), p.axis, p.angle);
      ActedNodes acted(2);
      std::vector<model::NodeRecord> records;
      for (int a = 0; a < 3; ++a) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", 1e5 * along[static_cast<std::size_t>(a)]);
        records.push_back({1, 4 + a, std::stod(text)});
      }
      acted.nodalrecords({records}, {0});
      Spring k;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          k.k[4 + i][4 + j] = static_cast<float>(1e6 * along[static_cast<std::size_t>(i)] * along[static_cast<std::size_t>(j)]);
      const int node = 2;
      acted.element(elementtype(16), &node, 1, k);
      EXPECT_NEAR(acted.about(1, normal), tilt.acts, 2e-3) << "moment";
      EXPECT_NEAR(acted.about(2, normal), tilt.acts, 2e-3) << "spring";
    }
}

TEST(ActedNodes, ASpringTurnsWhereItsMatrixHasATermInARotation) {
  struct Case {
    int i, j;
    bool turns;
  };
  for (const Case c : {Case{1, 1, false}, Case{1, 3, false}, Case{3, 3, false}, Case{6, 6, true}, Case{4, 4, true},
                       Case{1, 5, true}, Case{5, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.i) + ", " + std::to_string(c.j));
    double m[7][7] = {};
    m[c.i][c.j] = 1e3;
    EXPECT_EQ(solver::stiffness::springturns([&](int i, int j) { return m[i][j]; }), c.turns);
  }
}

namespace {

HeldMask mask(std::initializer_list<int> freedoms) {
  HeldMask m = 0;
  for (int f : freedoms) m |= 1u << (f - model::DX);
  return m;
}

// A shell's normal, the freedoms the constraints hold at its node and what
// is wanted of them.
struct HeldCase {
  const char* name;
  Vec3 normal;
  HeldMask held;
  double want;
};

}  // namespace

TEST(HeldNormal, HowFarTheConstraintsHoldTheRotationAboutTheNormal) {
  // A plate with the normal `normal`: how far the constraints hold its
  // rotation about the normal (1 where the held rotations hold a tenth of
  // it or more), but for a line of symmetry or a clamped edge (a
  // translation of the plane held with the rotations about the two axes
  // across it), where the membrane's rotation is that of the structure
  // whole. (A shell's normal more than 5.7 degrees off the axis of the
  // held rotation had counted as not held at all.)
  using model::DX;
  using model::DY;
  using model::DZ;
  using model::RX;
  using model::RY;
  using model::RZ;
  const Vec3 tilted1 = turned(kZ, kX, 0.0087), tilted10 = turned(kZ, kX, 0.0873),
             tilted30 = turned(kZ, kX, 0.5236), tilted3 = turned(kZ, kX, 0.0524);
  const HeldCase cases[] = {
      {"RZ of a plate in X-Y", kZ, mask({RZ}), 1},
      {"every rotation and DZ", kZ, mask({DZ, RX, RY, RZ}), 1},
      {"RZ free", kZ, mask({DZ, RX, RY}), 0},
      {"clamped", kZ, mask({DX, DY, DZ, RX, RY, RZ}), 0},
      {"clamped, turned in space", unit({1, 2, 3}), mask({DX, DY, DZ, RX, RY, RZ}), 0},
      {"line of symmetry y = 0", kZ, mask({DY, RX, RZ}), 0},
      {"a roller along X", kZ, mask({DX, DZ, RZ}), 1},
      {"RZ of a plate in Y-Z", kX, mask({RZ}), 0},
      {"RX of a plate in Y-Z", kX, mask({RX}), 1},
      {"half a degree out of X-Y, DZ and every rotation", tilted1, mask({DZ, RX, RY, RZ}), 1},
      {"half a degree out of X-Y, RZ alone", tilted1, mask({RZ}), 1},
      {"5 degrees out of X-Y, DZ and every rotation", tilted10, mask({DZ, RX, RY, RZ}), 1},
      {"30 degrees out of X-Y, DZ and every rotation", tilted30, mask({DZ, RX, RY, RZ}), 1},
      {"30 degrees out of X-Y, RZ alone", tilted30, mask({RZ}), 1},
      {"30 degrees out of X-Y, DX held", tilted30, mask({DX, RX, RY, RZ}), 0},
      {"3 degrees out of X-Y, RY alone", tilted3, mask({RY}), 0.2743},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(heldnormal(c.held, c.normal), c.want, 1e-4);
  }
}

TEST(HeldNormal, ChangesByLittleAsTheShellTurns) {
  // Plates turned out of the X-Y plane about X in steps of 0.05 degrees up
  // to a right angle, and out of the plane of a line of symmetry: what the
  // holds hold of the rotation about the normal changes by little from
  // one step to the next.
  using model::DX;
  using model::DZ;
  using model::RX;
  using model::RY;
  using model::RZ;
  const double step = 0.05 * std::numbers::pi / 180;
  for (const HeldMask held : {mask({RZ}), mask({DZ, RZ}), mask({DZ, RX, RY, RZ}), mask({RX}), mask({DX, RY, RZ})})
    for (const Vec3& axis : {kX, kY}) {
      double last = heldnormal(held, kZ);
      for (int k = 1; k <= 1800; ++k) {
        const double now = heldnormal(held, turned(kZ, axis, k * step));
        EXPECT_LE(std::fabs(now - last), 0.05) << "mask " << held << ", at " << 0.05 * k << " degrees";
        last = now;
      }
    }
}

TEST(HeldTilt, ThePlaneCoupledToTheNormalWhereTheBendingIsHeld) {
  // A plate 3 degrees out of the X-Y plane (about X): held along Z and in
  // every rotation, the translation along Z moves it across its plane as it
  // moves in it by sin 3 degrees, and the rotations held hold the bending
  // that follows (sin^2 6 degrees); where a free rotation turns the
  // bending as the one held nearest the normal would, or no translation
  // is held, or the plate lies in the X-Y plane, nothing.
  using model::DZ;
  using model::RX;
  using model::RY;
  using model::RZ;
  const double pi = std::numbers::pi;
  const Vec3 tilted3 = turned(kZ, kX, 3 * pi / 180);
  const HeldCase cases[] = {
      {"DZ and every rotation", tilted3, mask({DZ, RX, RY, RZ}), std::pow(std::sin(6 * pi / 180), 2)},
      {"DZ, RX and RY", tilted3, mask({DZ, RX, RY}), 0},
      {"DZ and RZ", tilted3, mask({DZ, RZ}), 0},
      {"every rotation", tilted3, mask({RX, RY, RZ}), 0},
      {"in the X-Y plane", kZ, mask({DZ, RX, RY, RZ}), 0},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    double angle = 0;
    EXPECT_NEAR(heldtilt(c.held, c.normal, angle), c.want, 1e-9);
    if (c.want > 0) {
      EXPECT_NEAR(angle, 3 * pi / 180, 1e-9);
    }
  }
}

}  // namespace
