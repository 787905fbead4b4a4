// Stress transforms, the constant-strain triangle, the stress laws and the
// line-element end stresses.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "solver/core/stage.h"
#include "solver/stress/lineelements.h"
#include "solver/stress/membrane.h"
#include "solver/stress/transforms.h"
#include "solver/stress/triangle.h"

using namespace solver::stress;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 1e-9;

void expectComponents(const Stress13& got, const Stress13& want, const char* what) {
  for (int k = 0; k < 13; ++k) EXPECT_NEAR(got[k], want[k], kTol) << what << ", component " << k + 1;
}

}  // namespace

// ---- global and turned components -------------------------------------------------

TEST(StressTransforms, TurnedComponentsAtZeroRightAngleAndGeneralAngle) {
  const PlaneStress s{3.0, -2.0, 1.5, 7.0, 11.0, 0.25};
  struct Case {
    double theta;
    Stress13 want;
  };
  // x' = c x - s y, y' = s x + c y.
  const double c = std::cos(0.3), n = std::sin(0.3);
  const Case cases[] = {
      // angle 0: local values; By in Sbx, Bx in Sby
      {0.0, {3.0, -2.0, 0, 1.5, 0, 0, 11.0, 7.0, 0, 0, 0, 0, 0}},
      // a right angle: Sx' = sy, Sy' = sx, Sxy' = -sxy; bending swapped back
      {kPi / 2, {-2.0, 3.0, 0, -1.5, 0, 0, 7.0, 11.0, 0, 0, 0, 0, 0}},
      // the bending state turns as the membrane state, its twist included
      {0.3,
       {c * c * 3 + n * n * -2 - 2 * c * n * 1.5, n * n * 3 + c * c * -2 + 2 * c * n * 1.5, 0,
        c * n * 3 - c * n * -2 + (c * c - n * n) * 1.5, 0, 0, n * n * 7 + c * c * 11 + 2 * c * n * 0.25,
        c * c * 7 + n * n * 11 - 2 * c * n * 0.25, 0, 0, 0, 0, 0}},
  };
  for (const auto& k : cases) expectComponents(turnedstress(k.theta, s), k.want, "turned");

  // The turned state keeps the invariants of the plane state, and the
  // bending state's largest normal component is its principal stress.
  const Stress13 t = turnedstress(1.1, s);
  EXPECT_NEAR(t[Sx] + t[Sy], s.sx + s.sy, kTol);
  EXPECT_NEAR(t[Sx] * t[Sy] - t[Sxy] * t[Sxy], s.sx * s.sy - s.sxy * s.sxy, kTol);
  EXPECT_NEAR(t[Sbx] + t[Sby], s.bx + s.by, kTol);
  const double principal = (s.bx + s.by) / 2 + std::hypot((s.bx - s.by) / 2, s.bxy);
  const double at = 0.5 * std::atan2(2 * s.bxy, s.bx - s.by);  // x' of turnedstress at -at
  EXPECT_NEAR(turnedstress(-at, s)[Sby], principal, kTol);
}

TEST(StressTransforms, GlobalComponents) {
  const double h = std::sqrt(0.5);
  struct Case {
    const char* name;
    Mat3 axes;
    PlaneStress s;
    Stress13 want;
  };
  const Case cases[] = {
      {"axes along X, Y, Z",
       axesmatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
       {3.0, -2.0, 1.5, 7.0, 11.0, 0},
       {3.0, -2.0, 0, 1.5, 0, 0, 11.0, 7.0, 0, 0, 0, 0, 0}},
      {"local x at 45 degrees to X, sx alone",
       axesmatrix({h, h, 0}, {-h, h, 0}, {0, 0, 1}),
       {4.0, 0, 0, 0, 0, 0},
       {2.0, 2.0, 0, 2.0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // the bending state of a plate turned 30 degrees about Z, its twist
      // included: sx = sy = 4.4154, txy = -2.0024 along the plate's axes
      {"plate turned 30 degrees, bending with twist",
       axesmatrix({std::cos(kPi / 6), 0.5, 0}, {-0.5, std::cos(kPi / 6), 0}, {0, 0, 1}),
       {0, 0, 0, 4.4154, 4.4154, -2.0024},
       {0, 0, 0, 0, 0, 0, 4.4154 - 2.0024 * std::sin(kPi / 3), 4.4154 + 2.0024 * std::sin(kPi / 3), 0, 0, 0, 0,
        0}},
      // element in the Y-Z plane, local x along Y, local y along Z
      {"element in the Y-Z plane",
       axesmatrix({0, 1, 0}, {0, 0, 1}, {1, 0, 0}),
       {3.0, -2.0, 1.5, 7.0, 11.0, 0},
       {0, 3.0, -2.0, 0, 0, 1.5, 7.0, 0, 11.0, 0, 0, 0, 0}},
  };
  for (const auto& k : cases) expectComponents(globalstress(k.axes, k.s), k.want, k.name);
}

// ---- stress laws and the triangle ---------------------------------------------------

TEST(StressLaws, DivisionsThatCannotBeFormedStopTheStage) {
  const std::array<double, 3> p{1, 2, 3};
  EXPECT_THROW(planestresslaw(1.0, p, 10), solver::StageError);
  EXPECT_THROW(planestresslaw(-1.0, p, 10), solver::StageError);
  EXPECT_THROW(stresslaw(1, 0.5, p, 10), solver::StageError);
  EXPECT_THROW(stresslaw(1, -1.0, p, 10), solver::StageError);
  // plane strain is chosen only by exactly 1; 0.5 is fine in plane stress
  EXPECT_NO_THROW(stresslaw(2, 0.5, p, 10));
}

namespace {

// A triangle with corners at local (0,0), (2,0), (0,1) whose local axes
// are turned in space: x = (0, 1, 0), y = (0, 0, 1) (the Y-Z plane), or
// the identity.
TriangleData makeTriangle(const Vec3d& x, const Vec3d& y) {
  const double px[3] = {0, 2, 0}, py[3] = {0, 0, 1};
  TriangleData t;
  t.node = {1, 2, 3};
  t.r = {px[0] - px[1], px[0] - px[2], px[1] - px[2], py[0] - py[1], py[0] - py[2], py[1] - py[2]};
  t.xaxis = x;
  t.yaxis = y;
  t.area = 1.0;
  return t;
}

// Global displacements of the corners for a local field (u, v) = f(x, y),
// plus a global offset.
std::array<NodeDisp, 3> cornerDisp(const TriangleData& t, double exx, double eyy, double gxy,
                                   const Vec3d& offset) {
  const double px[3] = {0, 2, 0}, py[3] = {0, 0, 1};
  std::array<NodeDisp, 3> d{};
  for (int k = 0; k < 3; ++k) {
    const double u = exx * px[k] + gxy * py[k];
    const double v = eyy * py[k];
    for (int i = 0; i < 3; ++i) d[k][i] = u * t.xaxis[i] + v * t.yaxis[i] + offset[i];
  }
  return d;
}

}  // namespace

TEST(TriangleStress, RigidTranslationAndUniformStrain) {
  const double E = 200.0, nu = 0.25, eps = 1e-3;
  const double ps = E * eps / (1 - nu * nu);
  const double pe = E * eps / ((1 + nu) * (1 - 2 * nu));
  struct Case {
    const char* name;
    Vec3d x, y;
    int anatype;
    double planestrain;
    double exx, eyy, gxy;
    Vec3d offset;
    double sx, sy, sxy;
  };
  const Case cases[] = {
      {"rigid translation", {1, 0, 0}, {0, 1, 0}, 0, 0, 0, 0, 0, {0.3, -0.7, 0.2}, 0, 0, 0},
      {"rigid translation, turned element", {0, 1, 0}, {0, 0, 1}, 3, 1, 0, 0, 0, {5, 6, 7}, 0, 0, 0},
      {"plane stress εx", {1, 0, 0}, {0, 1, 0}, 1, 0, eps, 0, 0, {}, ps, nu * ps, 0},
      {"plane stress εx, turned element", {0, 1, 0}, {0, 0, 1}, 0, 0, eps, 0, 0, {1, 1, 1}, ps,
       nu * ps, 0},
      {"plane strain εx", {1, 0, 0}, {0, 1, 0}, 1, 1, eps, 0, 0, {}, pe * (1 - nu), pe * nu, 0},
      {"shear γxy", {1, 0, 0}, {0, 1, 0}, 1, 0, 0, 0, eps, {}, 0, 0, E * eps / (2 * (1 + nu))},
  };
  for (const auto& c : cases) {
    const TriangleData t = makeTriangle(c.x, c.y);
    const auto d = cornerDisp(t, c.exx, c.eyy, c.gxy, c.offset);
    const PlaneStress s = trianglestress(t, {E, nu, c.planestrain}, c.anatype, d, 1);
    EXPECT_NEAR(s.sx, c.sx, 1e-9) << c.name;
    EXPECT_NEAR(s.sy, c.sy, 1e-9) << c.name;
    EXPECT_NEAR(s.sxy, c.sxy, 1e-9) << c.name;
    EXPECT_EQ(s.bx, 0.0);
    EXPECT_EQ(s.by, 0.0);
  }
}

TEST(TriangleStress, TwoDimensionalAnalysisIgnoresTheThirdFreedom) {
  // An element whose local x axis has a Z component: in analysis types 1
  // and 2 the third freedom (none, or the rotation about Z) does not enter.
  const double h = std::sqrt(0.5);
  const TriangleData t = makeTriangle({h, 0, h}, {0, 1, 0});
  std::array<NodeDisp, 3> d{};
  d[1][2] = 0.01;  // node 2: third freedom only
  for (int anatype : {1, 2}) {
    const PlaneStress s = trianglestress(t, {100, 0.3, 0}, anatype, d, 1);
    EXPECT_EQ(s.sx, 0.0) << anatype;
    EXPECT_EQ(s.sy, 0.0) << anatype;
    EXPECT_EQ(s.sxy, 0.0) << anatype;
  }
  // In analysis type 0 the same Z translation stretches the element.
  EXPECT_GT(std::fabs(trianglestress(t, {100, 0.3, 0}, 0, d, 1).sx), 0.1);
}

TEST(TriangleStress, DegenerateTriangleOrZeroModulusStopsTheStage) {
  TriangleData t = makeTriangle({1, 0, 0}, {0, 1, 0});
  const std::array<NodeDisp, 3> d{};
  EXPECT_THROW(trianglestress(t, {0, 0.3, 0}, 0, d, 1), solver::StageError);
  t.area = 0;
  EXPECT_THROW(trianglestress(t, {100, 0.3, 0}, 0, d, 1), solver::StageError);
}

// ---- line elements -------------------------------------------------------------------

TEST(LineStress, BarAndGap) {
  // A bar from (0,0,0) to (3,4,12), L = 13, stretched by ΔL along its axis.
  LineData l{1, 2, {3.0 / 13, 4.0 / 13, 12.0 / 13}, 13.0, 1};
  const double E = 2.0e5, dL = 0.026;
  NodeDisp d1{0.5, 0.5, 0.5, 0, 0, 0};  // a common translation changes nothing
  NodeDisp d2 = d1;
  for (int i = 0; i < 3; ++i) d2[i] += dL * l.cosines[i];
  struct Case {
    const char* name;
    int anatype;
    double state;
    double clearance;
    double sx;
  };
  const Case cases[] = {
      {"bar, three translations", 0, 1.0, 0.0, E * dL / 13},
      {"bar, six freedoms", 3, 1.0, 0.0, E * dL / 13},
      // two-dimensional types: the Z difference is left out
      {"bar, X Y", 1, 1.0, 0.0, E * dL * (9.0 + 16.0) / 169.0 / 13},
      {"gap closed", 0, 1.0, 0.0, E * dL / 13},
      {"gap open (state 0)", 0, 0.0, 0.0, 0.0},
      // a closed gap is strained by what its ends moved beyond the clearance
      {"gap closed with clearance", 0, 1.0, 0.01, E * (dL + 0.01) / 13},
      {"gap open with clearance", 0, 0.0, 0.01, 0.0},
  };
  for (const auto& c : cases) {
    const EndStresses s = barstress(l, E, c.state, c.anatype, d1, d2, 1, c.clearance);
    Stress13 want{};
    want[Sx] = c.sx;
    want[SC] = std::fabs(c.sx);
    expectComponents(s.end1, want, c.name);
    expectComponents(s.end2, want, c.name);
  }
  // Compression is negative, SC stays positive.
  const EndStresses s = barstress(l, E, 1.0, 0, d2, d1, 1);
  EXPECT_NEAR(s.end1[Sx], -E * dL / 13, kTol);
  EXPECT_NEAR(s.end1[SC], E * dL / 13, kTol);

  l.length = 0;
  EXPECT_THROW(barstress(l, E, 1.0, 0, d1, d2, 1), solver::StageError);
}

TEST(LineStress, CantileverBeamUnderTipLoad) {
  // Beam along X from the root (node 1) to the tip (node 2) under a tip
  // load P along -Y: v = -P L^3 / 3EI, rotation about Z -P L^2 / 2EI.
  const double E = 210000, I = 8.0e6, W = 1.0e5, A = 5000, L = 2000, P = 1000;
  const LineData l{1, 2, {1, 0, 0}, L, 1};
  LineProps p;
  p.E = E;
  p.area = A;
  p.Izz = I;
  p.Wzz = W;
  p.Iyy = 2 * I;
  p.Wyy = 2 * W;
  const double v = -P * L * L * L / (3 * E * I), th = -P * L * L / (2 * E * I);
  for (int anatype : {2, 3}) {
    NodeDisp d1{}, d2{};
    d2[1] = v;
    d2[anatype == 2 ? 2 : 5] = th;
    const EndStresses s = beamstress(l, p, anatype, kPi, d1, d2, 1);
    EXPECT_NEAR(std::fabs(s.end1[Sbz]), P * L / W, 1e-6) << anatype;
    EXPECT_NEAR(s.end2[Sbz], 0.0, 1e-6) << anatype;
    EXPECT_NEAR(std::fabs(s.end1[Sxy]), P / A, 1e-9) << anatype;
    EXPECT_NEAR(s.end1[Sx], 0.0, kTol);
    EXPECT_NEAR(s.end1[Sby], 0.0, kTol);
    EXPECT_NEAR(s.end1[SC], std::sqrt(std::pow(P * L / W, 2) + 3 * std::pow(P / A, 2)), 1e-6);
  }
}

TEST(LineStress, BeamBendingPlanesAxesAndZeroModulus) {
  const double E = 1000, L = 2;
  LineProps p;
  p.E = E;
  p.area = 4;
  p.Izz = 3;
  p.Wzz = 2;
  p.Iyy = 5;
  p.Wyy = 10;
  // Uniform bending about local z: rotations -θ and +θ about the local z
  // axis, no transverse displacement: f1 = f3 = 0, f4 = -f2.
  const double th = 1e-3;
  const LineData alongX{1, 2, {1, 0, 0}, L, 1};
  NodeDisp a{}, b{};
  a[5] = -th;
  b[5] = th;
  EndStresses s = beamstress(alongX, p, 3, kPi, a, b, 1);
  const double f2 = (4 * E * p.Izz / L) * -th + (2 * E * p.Izz / L) * th;
  EXPECT_NEAR(s.end1[Sbz], f2 / p.Wzz, kTol);
  EXPECT_NEAR(s.end2[Sbz], f2 / p.Wzz, kTol);
  EXPECT_NEAR(s.end1[Sxy], 0, kTol);
  EXPECT_NEAR(s.end2[Sxy], 0, kTol);

  // Analysis type 2: no Sxz and no Sby, the rotation is freedom 3.
  a = {};
  b = {};
  b[1] = 0.01;
  b[2] = 0.002;
  b[5] = 0.5;  // not a freedom of type 2; must not matter
  s = beamstress(alongX, p, 2, kPi, a, b, 1);
  EXPECT_EQ(s.end1[Sxz], 0.0);
  EXPECT_EQ(s.end1[Sby], 0.0);
  EXPECT_NE(s.end1[Sbz], 0.0);
  const EndStresses s2 = beamstress(alongX, p, 2, kPi, a, NodeDisp{0, 0.01, 0.002, 0, 0, 0}, 1);
  EXPECT_NEAR(s.end1[Sbz], s2.end1[Sbz], kTol);

  // Wzz = 0: no shear and bending stress about z, Sx still written.
  LineProps noW = p;
  noW.Wzz = 0;
  NodeDisp c{};
  c[0] = 0.001;
  c[1] = 0.01;
  s = beamstress(alongX, noW, 3, kPi, a, c, 1);
  EXPECT_EQ(s.end1[Sbz], 0.0);
  EXPECT_EQ(s.end2[Sxy], 0.0);
  EXPECT_NEAR(s.end1[Sx], E * 0.001 / L, kTol);

  // Components 2, 3, 6, 7, 10, 11, 12 are 0 in a beam without torsion.
  for (const Stress13* e : {&s.end1, &s.end2})
    for (int k : {Sy, Sz, Syz, Sbx, Stx, Sty, Stz}) EXPECT_EQ((*e)[k], 0.0);

  // A zero area with a section modulus, or a zero length, stops the stage.
  LineProps noA = p;
  noA.area = 0;
  EXPECT_THROW(beamstress(alongX, noA, 3, kPi, a, c, 1), solver::StageError);
  const LineData zero{1, 2, {0, 0, 0}, 0, 1};
  EXPECT_THROW(beamstress(zero, p, 3, kPi, a, c, 1), solver::StageError);
}

// A beam twisted about its own axis: the torque G J (θx2 - θx1) / L over
// the torsion modulus in Stx at both ends, whatever the beam's direction
// and section rotation, and in the combined stress as a shear stress.
TEST(LineStress, BeamTorsionalShearIsTheTorqueOverTheTorsionModulus) {
  const double E = 210000, nu = 0.3, G = E / 2 / (1 + nu), L = 1300;
  LineProps p;
  p.E = E;
  p.nu = nu;
  p.area = 5000;
  p.Ixx = 4.6e6;
  p.Wxx = 86000;
  p.Iyy = p.Izz = 2.9e6;
  p.Wyy = p.Wzz = 58000;
  const double twist = 2e-3;  // θx2 - θx1
  const double stx = G * p.Ixx * twist / L / p.Wxx;
  struct Case {
    const char* name;
    Vec3d e;          // member axis
    double rotation;  // section rotation, degrees
    int anatype;
    double Ixx, Wxx;
    double want;  // Stx
  };
  const double r13 = 1.0 / 13;
  const Case cases[] = {
      {"along X", {1, 0, 0}, 0, 3, p.Ixx, p.Wxx, stx},
      {"along Z", {0, 0, 1}, 0, 3, p.Ixx, p.Wxx, stx},
      {"inclined, section turned", {3 * r13, 4 * r13, 12 * r13}, 30, 3, p.Ixx, p.Wxx, stx},
      {"against its axis", {-3 * r13, -4 * r13, -12 * r13}, -180, 3, p.Ixx, p.Wxx, stx},
      // no torsion modulus: no torsional shear, nothing divided by 0
      {"no Wxx", {1, 0, 0}, 0, 3, p.Ixx, 0, 0},
      {"no torsion constant", {1, 0, 0}, 0, 3, 0, p.Wxx, 0},
      // the plane frame has no rotation about the member axis
      {"plane frame", {1, 0, 0}, 0, 2, p.Ixx, p.Wxx, 0},
  };
  for (const Case& c : cases) {
    LineProps q = p;
    q.rotation = c.rotation;
    q.Ixx = c.Ixx;
    q.Wxx = c.Wxx;
    const LineData l{1, 2, c.e, L, 1};
    // Node 1 turns by -twist / 2 about the axis and node 2 by +twist / 2,
    // both nodes also turned about a common axis across the member (a
    // rigid turn: no bending) and moved together.
    const Vec3d across = {c.e[1] - c.e[2], c.e[2] - c.e[0], c.e[0] - c.e[1]};
    NodeDisp d1{0.3, -0.2, 0.1, 0, 0, 0}, d2 = d1;
    for (int i = 0; i < 3; ++i) {
      d1[3 + i] = -twist / 2 * c.e[i] + 1e-3 * across[i];
      d2[3 + i] = twist / 2 * c.e[i] + 1e-3 * across[i];
    }
    // a rigid turn moves node 2 by ω × (L e)
    const Vec3d w = {1e-3 * across[0], 1e-3 * across[1], 1e-3 * across[2]};
    d2[0] += L * (w[1] * c.e[2] - w[2] * c.e[1]);
    d2[1] += L * (w[2] * c.e[0] - w[0] * c.e[2]);
    d2[2] += L * (w[0] * c.e[1] - w[1] * c.e[0]);
    if (c.anatype == 2) d1 = d2 = NodeDisp{};
    const EndStresses s = beamstress(l, q, c.anatype, kPi, d1, d2, 1);
    Stress13 want{};
    want[Stx] = c.want;
    want[SC] = std::sqrt(3.0) * std::fabs(c.want);
    expectComponents(s.end1, want, c.name);
    expectComponents(s.end2, want, c.name);
  }

  // With uniform bending about local z: the extreme fibre's bending stress
  // and the torsional shear by the von Mises rule.
  const LineData alongX{1, 2, {1, 0, 0}, L, 1};
  NodeDisp a{}, b{};
  a[3] = -twist / 2;
  b[3] = twist / 2;
  a[5] = -1e-3;
  b[5] = 1e-3;
  const EndStresses s = beamstress(alongX, p, 3, kPi, a, b, 1);
  const double sbz = -2 * E * p.Izz / L * 1e-3 / p.Wzz;
  for (const Stress13* end : {&s.end1, &s.end2}) {
    EXPECT_NEAR((*end)[Sbz], sbz, 1e-9);
    EXPECT_NEAR((*end)[Stx], stx, 1e-9);
    EXPECT_NEAR((*end)[SC], std::sqrt(sbz * sbz + 3 * stx * stx), 1e-9);
  }

  // A torque t per length along a beam held at both ends against turning:
  // its own loads t L / 2 at each end, the torque t L / 2 at end 1 and
  // -t L / 2 at end 2.
  const double t = 10;
  EndLoads own;
  own.end1[3] = own.end2[3] = t * L / 2;
  const EndStresses held = beamstress(alongX, p, 3, kPi, NodeDisp{}, NodeDisp{}, 1, &own);
  EXPECT_NEAR(held.end1[Stx], t * L / 2 / p.Wxx, 1e-9);
  EXPECT_NEAR(held.end2[Stx], -t * L / 2 / p.Wxx, 1e-9);
}

TEST(LineStress, BeamAxesAlongZAndSectionRotation) {
  Vec3d b, c;
  beamaxes({0, 0, 1}, 0.0, b, c);
  EXPECT_NEAR(b[1], 1.0, kTol);  // local y along global Y
  EXPECT_NEAR(c[0], -1.0, kTol);  // z0 = x × Y = (-1, 0, 0)
  Vec3d b90, c90;
  beamaxes({0, 0, 1}, kPi / 2, b90, c90);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b90[i], c[i], 1e-12);   // new y = former z
    EXPECT_NEAR(c90[i], -b[i], 1e-12);  // new z = former y negated
  }
}
