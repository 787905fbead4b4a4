// What acts on a node's rotation about a shell's normal, where a shell's
// rotation about its normal is tied to its membrane, and how far the
// constraints hold that rotation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
  // Node 1 of one or two shells (corners of unit size typed to six
  // significant digits) with the normals `normals` and the freedoms
  // `held`. A held rotation is held as it stands; each shell's tie of its
  // rotation about the normal comes off as far as the held rotations span
  // its normal: whole beyond the normal's rounding. Where they span part
  // of a shell's normal, or the normals of shells that meet at an angle at
  // a node that moves, the stages measure what freeing them changes: the
  // held parts of the normals are freed. (A threshold on the normal's part
  // along the held rotations had let a leaning wall's slope go, and the
  // springs that followed it had held plates a hair off flat through their
  // membranes.)
  using model::DX;
  using model::DY;
  using model::DZ;
  using model::RX;
  using model::RY;
  using model::RZ;
  struct Case {
    const char* name;
    std::vector<Vec3> normals;
    HeldMask held;
    double release;  // of the first shell's tie
    int freed;       // directions freed to measure; 0: not measured
    bool plain = false;
  };
  const double wall = std::pow(std::sin(std::numbers::pi / 180), 2);
  const Case cases[] = {
      {"RZ of a plate in X-Y", {kZ}, mask({RZ}), 1, 0},
      {"every rotation of a plate turned in space", {unit({1, 2, 3})}, mask({RX, RY, RZ}), 1, 0},
      {"RZ of a plate in X-Y turned by 1e-6 rad, within its corners' digits", {turned(kZ, kX, 1e-6)}, mask({RZ}), 1, 0},
      {"RZ of a plate turned by 1e-2 rad", {turned(kZ, kX, 1e-2)}, mask({RZ}), 1, 1},
      {"RZ of a wall: its slope", {kY}, mask({RZ}), 0, 0},
      {"RZ of a wall leaning by 1e-6 rad, within its corners' digits", {tiltedz(90 - 180e-6 / std::numbers::pi)},
       mask({RZ}), 1e-12 / (5e-6 * 5e-6), 0},
      {"RZ of a wall leaning by 1 degree", {tiltedz(89)}, mask({RZ}), 1, 1},
      {"RX and RY of a plate in X-Y", {kZ}, mask({DZ, RX, RY}), 0, 0},
      {"RX and RY of a plate tilted by 3 degrees", {tiltedz(3)}, mask({DZ, RX, RY}), 1, 1},
      {"RZ where shells fold by 13 degrees", {tiltedz(6.5), tiltedz(-6.5)}, mask({RZ}), 1, 1},
      {"every rotation where shells fold by 13 degrees", {tiltedz(6.5), tiltedz(-6.5)}, mask({RX, RY, RZ}), 1, 2},
      {"the same clamped", {tiltedz(6.5), tiltedz(-6.5)}, mask({DX, DY, DZ, RX, RY, RZ}), 1, 0},
      {"RZ where a beam acts", {tiltedz(45)}, mask({RZ}), 1, 0, true},
  };
  ASSERT_NEAR(wall, std::pow(std::cos(89 * std::numbers::pi / 180), 2), 1e-15);
  // The corners of a unit square: each side known to its sixth
  // significant digit, 5e-6, so the diagonal's rounding 5e-6 sqrt 2 over
  // its length sqrt 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<solver::stiffness::ShellAt> shells;
    int next = 2;
    for (const Vec3& n : c.normals) {
      solver::stiffness::ShellAt s;
      s.node = {1, next, next + 1, next + 2};
      next += 3;
      s.normal = n;
      s.slack = solver::stiffness::normalslack({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}});
      shells.push_back(s);
    }
    EXPECT_NEAR(solver::stiffness::heldrelease(solver::stiffness::heldpart(c.held, c.normals[0]), shells[0].slack),
                c.release, 1e-6);
    std::vector<HeldMask> held(static_cast<std::size_t>(next), 0);
    held[1] = c.held;
    std::vector<char> plain;
    if (c.plain) {
      plain.assign(held.size(), 0);
      plain[1] = 1;
    }
    const solver::stiffness::ShellHolds holds = solver::stiffness::shellholds(next - 1, held, plain, shells);
    ASSERT_EQ(holds.at.size(), c.freed > 0 ? 1u : 0u);
    if (c.freed == 0) continue;
    const solver::stiffness::ShellHold& h = holds.at.front();
    EXPECT_EQ(h.node, 1);
    ASSERT_EQ(h.count, c.freed);
    // Unit directions at right angles, each in the span of the held
    // rotations, and the normals' held parts in theirs.
    for (int k = 0; k < h.count; ++k) {
      const Vec3& d = h.dir[static_cast<std::size_t>(k)];
      for (int a = 0; a < 3; ++a) {
        if (((c.held >> (RX + a - DX)) & 1u) == 0) {
          EXPECT_EQ(d[static_cast<std::size_t>(a)], 0.0);
        }
      }
      for (int l = 0; l < h.count; ++l) {
        const Vec3& e = h.dir[static_cast<std::size_t>(l)];
        EXPECT_NEAR(d[0] * e[0] + d[1] * e[1] + d[2] * e[2], k == l ? 1.0 : 0.0, 1e-12);
      }
    }
    for (const Vec3& n : c.normals) {
      Vec3 part{};
      for (int a = 0; a < 3; ++a) {
        if (((c.held >> (RX + a - DX)) & 1u) != 0) part[static_cast<std::size_t>(a)] = n[static_cast<std::size_t>(a)];
      }
      double inside = 0.0;
      for (int k = 0; k < h.count; ++k) {
        const Vec3& d = h.dir[static_cast<std::size_t>(k)];
        const double dot = part[0] * d[0] + part[1] * d[1] + part[2] * d[2];
        inside += dot * dot;
      }
      EXPECT_NEAR(inside, part[0] * part[0] + part[1] * part[1] + part[2] * part[2], 1e-12);
    }
  }
}

TEST(ShellHolds, TheTieComesOffWithoutAJumpAndMoreHoldsNeverLeaveMore) {
  // How far a shell's tie comes off as a held axis turns from the shell's
  // plane towards its normal: continuous, 0 in the plane, whole once the
  // normal's part along it passes the normal's rounding; and holding more
  // rotations never leaves more of the tie.
  using model::RX;
  using model::RY;
  using model::RZ;
  using solver::stiffness::heldpart;
  using solver::stiffness::heldrelease;
  const double slack = 1e-5;
  double last = 0.0;
  for (int k = 0; k <= 4000; ++k) {
    const double angle = 2e-5 * k / 4000;  // radians out of the plane
    const double now = heldrelease(heldpart(mask({RZ}), turned(kY, kX, angle)), slack);
    EXPECT_GE(now, last);
    EXPECT_LE(now - last, 2e-3) << angle;
    last = now;
  }
  EXPECT_EQ(heldrelease(0.0, slack), 0.0);
  EXPECT_EQ(heldrelease(slack * slack, slack), 1.0);
  EXPECT_EQ(heldrelease(1e-12, 0.0), 1.0);
  const Vec3 n = unit({0.3, -0.4, 2});
  const HeldMask sets[] = {0, mask({RX}), mask({RX, RY}), mask({RX, RY, RZ})};
  for (std::size_t k = 1; k < std::size(sets); ++k)
    EXPECT_GE(heldrelease(heldpart(sets[k], n), slack), heldrelease(heldpart(sets[k - 1], n), slack));
}

TEST(ShellHolds, TheNormalsSlackIsTheRoundingOfTheCornersRelativePositions) {
  // A square whose corners' coordinates are written `low` and `high` (x
  // and y), `z`: the slack of its normal (radians) is read from the
  // differences of its corners' coordinates, each as a value of its own
  // written to the finer last digit of its ends: the same at the origin,
  // 1 and 10 km away, in mm and in metres, padded with zeros. (It had read
  // each corner's own rounding, at most its largest coordinate's sixth
  // digit: 10 km away 50 mm, and 0.05 m as 0.05 +- 0.005.)
  struct Case {
    const char* name;
    const char *low, *high, *z;
    double want;
  };
  // A side of 50 known to its sixth digit, 5e-5, in x and y: the
  // diagonal's rounding 5e-5 sqrt 2 over its length 50 sqrt 2.
  const double round = 1e-6;
  const Case cases[] = {
      {"50 mm at the origin", "0", "50", "0", round},
      {"0.05 m at the origin", "0", "0.05", "0", round},
      {"0.05 m padded with zeros", "0.000000000", "0.050000000", "0.000000000", round},
      {"10 km away in mm", "10000000", "10000050", "-10000000", round},
      {"10 km away in mm, off the round", "10000000.25", "10000050.25", "3", round},
      {"1 km away in metres", "1000", "1000.05", "0", round},
      {"10 km away in metres, off the round", "10000.25", "10000.3", "-10000", round},
      // A side shown to seven digits is known to its last, 5e-4 of 1234.567.
      {"a side of seven digits", "0", "1234.567", "0", 5e-4 / 1234.567},
      {"the same 10 km away", "10000000", "10001234.567", "0", 5e-4 / 1234.567},
  };
  const auto square = [](const char* low, const char* high, const char* z) {
    const double l = std::strtod(low, nullptr), h = std::strtod(high, nullptr), v = std::strtod(z, nullptr);
    return std::array<Vec3, 4>{Vec3{l, l, v}, Vec3{h, l, v}, Vec3{h, h, v}, Vec3{l, h, v}};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(solver::stiffness::normalslack(square(c.low, c.high, c.z)), c.want, 1e-3 * c.want);
  }
  // Coordinates in full digits 10 km away: known to the double precision
  // the table holds them in, some 1e-9 of 50.
  const double full = solver::stiffness::normalslack(square("10000000.0128790255337663", "10000050.0128790255337663", "0.9"));
  EXPECT_GT(full, 1e-12);
  EXPECT_LT(full, 1e-10);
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
