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
#include "solver/stiffness/shellholds.h"

namespace {

using solver::elementtype;
using solver::Vec3;
using solver::stiffness::ActedNodes;
using solver::stiffness::HeldMask;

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

// The unit vector turned out of Z by `degrees` about X.
Vec3 tiltedz(double degrees) { return turned(kZ, kX, degrees * std::numbers::pi / 180); }

}  // namespace

TEST(ShellHolds, WhatAHoldHoldsAtANodeOfShells) {
  // Node 1 of one or two shells (D 1, corners of unit size) with the
  // normals `normals` and the freedoms `held`. Where the held rotations
  // hold every normal there (RZ of a plate in X-Y, every rotation, a line
  // of symmetry of a curved shell) the node is held as it stands and the
  // shells' tie to their membranes is taken off; a held rotation in every
  // shell's plane stands too. Any other held direction goes to a spring on
  // the slope about its part in the shell's plane: next to nothing near
  // the normal, the slope held as by a plain hold near the plane, and in
  // between a spring that holds the bending only in part (measured by the
  // stage). A node where a beam acts stands as given. (The constraints had
  // been taken by a threshold on the normal's part along the held
  // rotation, 84 degrees from Z: a wall that leaned by a degree lost the
  // hold of its slope, and a plate at 80 degrees was held 59 % stiffer
  // through its membrane.)
  using model::DX;
  using model::RX;
  using model::RY;
  using model::RZ;
  const double degree = std::numbers::pi / 180;
  struct Case {
    const char* name;
    std::vector<Vec3> normals;
    HeldMask held;
    bool normalsheld;
    unsigned springs;  // bit a for RX + a
    Vec3 along;        // the slope a spring holds (0: none)
    double spring;     // over D
    bool inpart;
    double release;
    bool plain = false;
  };
  // The springs near the plane, as tan a: a wall leaning by a degree, a
  // plate tilted by 3 degrees held about X and Y.
  const double wall1 = 1e4 * std::tan(89 * degree), tilt3 = 1e4 * std::tan(87 * degree);
  const Case cases[] = {
      {"RZ of a plate in X-Y", {kZ}, mask({RZ}), true, 0, {}, 0, false, 1},
      {"every rotation of a plate turned in space", {unit({1, 2, 3})}, mask({RX, RY, RZ}), true, 0, {}, 0, false, 1},
      {"a line of symmetry x = 0 of a curved shell", {tiltedz(30)}, mask({DX, RY, RZ}), true, 0, {}, 0, false, 1},
      {"RZ of a plate in X-Y turned by 1e-6 rad, within its corners' digits", {turned(kZ, kX, 1e-6)}, mask({RZ}), true,
       0, {}, 0, false, 1},
      {"RZ of a plate turned by 1e-4 rad", {turned(kZ, kX, 1e-4)}, mask({RZ}), false, 4, {0, 1, 0}, 0, true, 0},
      {"RZ of a wall", {kY}, mask({RZ}), false, 0, {}, 0, false, 0},
      {"RZ of a wall leaning by 1 degree", {tiltedz(89)}, mask({RZ}), false, 4, unit({0, std::cos(89 * degree), std::sin(89 * degree)}),
       wall1, false, wall1 / (1 + wall1)},
      {"RZ at 45 degrees from the normal", {tiltedz(45)}, mask({RZ}), false, 4, unit({0, 1, 1}), 1e-3, true, 1e-3 / 1.001},
      {"RZ at 60 degrees from the normal", {tiltedz(60)}, mask({RZ}), false, 4, unit({0, std::cos(60 * degree), std::sin(60 * degree)}),
       0.729, true, 0.729 / 1.729},
      {"RX and RY of a plate tilted by 30 degrees", {tiltedz(30)}, mask({RX, RY}), false, 2,
       unit({0, std::cos(30 * degree), std::sin(30 * degree)}), 0.729, true, 0.729 / 1.729},
      {"RX and RY of a plate tilted by 3 degrees", {tiltedz(3)}, mask({RX, RY}), false, 2,
       unit({0, std::cos(3 * degree), std::sin(3 * degree)}), tilt3, false, tilt3 / (1 + tilt3)},
      {"RZ where shells fold by 13 degrees", {tiltedz(6.5), tiltedz(-6.5)}, mask({RZ}), false, 4, {}, 0, true, 0},
      {"RZ where a beam acts", {tiltedz(45)}, mask({RZ}), false, 0, {}, 0, false, 0, true},
  };
  // The corners of a unit square typed to six significant digits (1.00000).
  const std::vector<double> typed(16, 5e-6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<solver::stiffness::ShellAt> shells;
    int next = 2;
    for (const Vec3& n : c.normals) {
      solver::stiffness::ShellAt s;
      s.node = {1, next, next + 1, next + 2};
      next += 3;
      s.normal = n;
      s.plate = 1;
      s.slack = solver::stiffness::normalslack({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}, s.node,
                                               &typed);
      shells.push_back(s);
    }
    std::vector<HeldMask> held(static_cast<std::size_t>(next), 0);
    held[1] = c.held;
    std::vector<char> plain;
    if (c.plain) {
      plain.assign(held.size(), 0);
      plain[1] = 1;
    }
    const solver::stiffness::ShellHolds holds = solver::stiffness::shellholds(next - 1, held, plain, shells);
    const solver::stiffness::ShellHold& h = holds.at(1);
    EXPECT_EQ(h.rotations, c.plain ? 0u : (c.held >> (RX - DX)) & 7u);
    EXPECT_EQ(h.normals, c.normalsheld);
    EXPECT_EQ(h.springs, c.springs);
    EXPECT_EQ(h.inpart, c.inpart);
    EXPECT_NEAR(h.release, c.release, 1e-6);
    const std::array<double, 6>& k = h.spring;
    const Vec3& e = c.along;
    const double along = k[0] * e[0] * e[0] + k[1] * e[1] * e[1] + k[2] * e[2] * e[2] +
                         2 * (k[3] * e[0] * e[1] + k[4] * e[0] * e[2] + k[5] * e[1] * e[2]);
    EXPECT_NEAR(along, c.spring, 1e-6 * std::max(1.0, c.spring));
    if (c.springs == 4 && c.spring == 0) {
      // Next to nothing on the slopes (X lies in every plane here); the
      // rotation about each normal held by a thousandth of D times the
      // normal's part along Z, so that the plates' rigid turn in their
      // plane is held.
      EXPECT_LT(k[0], 1e-12);
      double turn = 0;
      for (const Vec3& n : c.normals) {
        for (const Vec3& m : c.normals) {
          const double d = n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
          turn += 1e-3 * m[2] * m[2] * d * d;
        }
        const double got = k[0] * n[0] * n[0] + k[1] * n[1] * n[1] + k[2] * n[2] * n[2] +
                           2 * (k[3] * n[0] * n[1] + k[4] * n[0] * n[2] + k[5] * n[1] * n[2]);
        EXPECT_NEAR(got, turn, 1e-9);
        turn = 0;
      }
    }
  }
}

TEST(ShellHolds, ASpringOnTheSlopesOfShellsThatMeetIsTheSumOfEach) {
  // A node where a shell of D 1 (normal 60 degrees from Z) meets one of D
  // 2 (normal 45 degrees from Z, on the other side): RZ goes to springs on
  // each one's slope, and the release of the tie is that of the weaker
  // spring; the angles said are 45 and 60 degrees.
  using model::RZ;
  const double degree = std::numbers::pi / 180;
  std::vector<solver::stiffness::ShellAt> shells(2);
  shells[0].node = {1, 2, 3, 4};
  shells[0].normal = tiltedz(60);
  shells[0].plate = 1;
  shells[1].node = {5, 1, 6, 7};
  shells[1].normal = tiltedz(-45);
  shells[1].plate = 2;
  for (auto& s : shells) s.slack = 1e-6;
  std::vector<HeldMask> held(8, 0);
  held[1] = mask({RZ});
  const solver::stiffness::ShellHold h = solver::stiffness::shellholds(7, held, {}, shells).at(1);
  const auto along = [&](const Vec3& e) {
    const std::array<double, 6>& k = h.spring;
    return k[0] * e[0] * e[0] + k[1] * e[1] * e[1] + k[2] * e[2] * e[2] +
           2 * (k[3] * e[0] * e[1] + k[4] * e[0] * e[2] + k[5] * e[1] * e[2]);
  };
  const Vec3 first = unit({0, std::cos(60 * degree), std::sin(60 * degree)}), second = unit({0, -1, 1});
  // The slopes are not at right angles: the quadratic form along each is
  // its own spring plus the other's share on it.
  const double c = first[1] * second[1] + first[2] * second[2];
  // And each one's rotation about its normal by a thousandth of its D
  // times the normal's part along Z.
  const auto turns = [&](const Vec3& e) {
    double sum = 0;
    for (const auto& s : shells) {
      const Vec3& n = s.normal;
      const double d = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
      sum += 1e-3 * n[2] * n[2] * s.plate * d * d;
    }
    return sum;
  };
  EXPECT_NEAR(along(first), 0.729 + 2e-3 * c * c + turns(first), 1e-9);
  EXPECT_NEAR(along(second), 2e-3 + 0.729 * c * c + turns(second), 1e-9);
  EXPECT_NEAR(along(kX), 0.0, 1e-12);
  EXPECT_TRUE(h.inpart);
  EXPECT_NEAR(h.least, 45.0, 1e-9);
  EXPECT_NEAR(h.most, 60.0, 1e-9);
  EXPECT_NEAR(h.release, 1e-3 / 1.001, 1e-9);
}

TEST(ShellHolds, WhatTheHoldHoldsOfTheSlopeRisesWithoutAJump) {
  // What a hold holds of a shell's slope, slopehold(tan^2 a) D, as the
  // held axis turns from the normal into the plane by 0.05 degrees at a
  // time: it only rises, by less than 6 % a step from 1e-9 D to 1e5 D: 0 along
  // the normal, 1e-3 D at 45 degrees, some D at 60, 1e3 D at 72.5, then
  // as tan a (5.7e5 D at 89 degrees): the slope of a wall, held by its
  // slope's own stiffness many times over.
  using solver::stiffness::slopehold;
  const double step = 0.05 * std::numbers::pi / 180;
  double last = 0.0;
  for (int k = 1; k < 1800; ++k) {
    const double held = slopehold(std::pow(std::tan(k * step), 2));
    EXPECT_GE(held, last) << 0.05 * k << " degrees";
    if (last > 1e-9 && held < 1e5) {
      EXPECT_LT(held / last, 1.06) << 0.05 * k << " degrees";
    }
    last = held;
  }
  struct Point {
    double degrees, held;
  };
  for (const Point p : {Point{0, 0}, Point{45, 1e-3}, Point{60, 0.729}, Point{72.5, 1.03e3}, Point{80, 5.67e4},
                        Point{89, 5.73e5}}) {
    SCOPED_TRACE(std::to_string(p.degrees) + " degrees");
    EXPECT_NEAR(slopehold(std::pow(std::tan(p.degrees * std::numbers::pi / 180), 2)), p.held, 0.01 * p.held + 1e-12);
  }
}

TEST(ShellHolds, ALineOfSymmetryOrAClampedEdgeHoldsTheMembraneAsTheStructure) {
  // A translation of a shell's plane held with the rotations about the two
  // axes across it (a line of symmetry), or every rotation with two
  // translations or more (a clamped edge): there the membrane turns as the
  // structure does, and a beam's hold of the rotation about the normal is
  // not said; the less the further the translation held lies out of the
  // plane.
  using model::DX;
  using model::DY;
  using model::DZ;
  using model::RX;
  using model::RY;
  using model::RZ;
  struct Case {
    const char* name;
    Vec3 normal;
    HeldMask held;
    double want;
  };
  const Case cases[] = {
      {"RZ of a plate in X-Y", kZ, mask({RZ}), 0},
      {"clamped", kZ, mask({DX, DY, DZ, RX, RY, RZ}), 1},
      {"clamped, turned in space", unit({1, 2, 3}), mask({DX, DY, DZ, RX, RY, RZ}), 1},
      {"line of symmetry y = 0", kZ, mask({DY, RX, RZ}), 1},
      {"every rotation and DZ", kZ, mask({DZ, RX, RY, RZ}), 0},
      {"line of symmetry, the plate 15 degrees out of its plane", tiltedz(15), mask({DY, RX, RZ}), 0.7056},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(solver::stiffness::mirrorhold(c.held, c.normal), c.want, 1e-3);
  }
}

}  // namespace
