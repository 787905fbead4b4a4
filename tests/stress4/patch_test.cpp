// Corner stresses of whole elements under fields they represent exactly:
// constant curvature and twist of the shells, rigid motions, stretch and
// in-plane bending of the membranes in plane stress and plane strain.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "plates/plate_fixtures.h"
#include "quadfixture.h"
#include "solver/core/elementtypes.h"
#include "solver/elements/plates.h"

using namespace quadtest;

namespace {

constexpr double kE = 2.0e5;
constexpr double kNu = 0.3;
constexpr double kT = 0.05;

const LocalMatrix& table() {
  static const LocalMatrix t = [] {
    LocalMatrix m;
    solver::elements::readplatedata(std::filesystem::path(FEA_DATA_DIR) / "PLAT.ELM", m);
    return m;
  }();
  return t;
}

std::array<PlaneStress, 4> corners(int type, const Corners& c, const Field& f, double condition = 0,
                                   const Vec3d& x = {1, 0, 0}, const Vec3d& y = {0, 1, 0}) {
  const QuadRecovery r = quadrecovery(type, shapeof(c), {kE, kNu, kT, condition}, &table(), 0);
  return quadcorners(r, 3, x, y, freedoms(c, f, x, y), 0);
}

Field bending(double kx, double ky, double kxy) {
  // w = kx x²/2 + ky y²/2 + kxy x y, measured from an origin away from the
  // element so that the field has rigid parts as well.
  Field f;
  f.w = [=](double x, double y) { return kx * x * x / 2 + ky * y * y / 2 + kxy * x * y; };
  f.wx = [=](double x, double y) { return kx * x + kxy * y; };
  f.wy = [=](double x, double y) { return ky * y + kxy * x; };
  return f;
}

void expectStress(const PlaneStress& got, const PlaneStress& want, double tol, const std::string& what) {
  EXPECT_NEAR(got.sx, want.sx, tol) << what << " sx";
  EXPECT_NEAR(got.sy, want.sy, tol) << what << " sy";
  EXPECT_NEAR(got.sxy, want.sxy, tol) << what << " sxy";
  EXPECT_NEAR(got.bx, want.bx, tol) << what << " bx";
  EXPECT_NEAR(got.by, want.by, tol) << what << " by";
  EXPECT_NEAR(got.bxy, want.bxy, tol) << what << " bxy";
}

}  // namespace

// Bending stresses at z = t/2 of a constant curvature: -E t/2 (κx + ν κy)
// / (1 - ν²) and so on, at every corner, for every shell type.
TEST(QuadShellPatches, ConstantCurvatureAndTwist) {
  const double s = -kE * kT / (2 * (1 - kNu * kNu));
  const double twist = -kE * kT / (2 * (1 + kNu));
  struct FieldCase {
    const char* name;
    Field f;
    double bx, by, bxy;
  };
  const FieldCase fields[] = {
      {"w = x²/2", bending(1, 0, 0), s, kNu * s, 0},
      {"w = y²/2", bending(0, 1, 0), kNu * s, s, 0},
      {"w = xy", bending(0, 0, 1), 0, 0, twist},
      {"w = 3x²/2 - y² + xy/2", bending(3, -2, 0.5), s * (3 - 2 * kNu), s * (3 * kNu - 2), twist / 2},
  };
  struct ShapeCase {
    const char* name;
    Corners c;
    std::vector<int> types;
  };
  const ShapeCase shapes[] = {
      {"rectangle 3 x 1.2 off the origin", rectangle(1.5, 0.6, 2.0, -1.0), {6, 8, 9, 10, 11}},
      {"square", rectangle(0.5, 0.5), {6, 8, 9, 10, 11}},
      // the thin plates on any shape
      {"parallelogram", {{-1, 1, 1.6, -0.4}, {-0.5, -0.5, 0.7, 0.7}}, {8, 9, 10, 11}},
      {"skewed and tapered", {{-1, 1.2, 1.5, -0.8}, {-1, -0.9, 1.1, 1}}, {8, 9, 10, 11}},
      {"trapezium", {{-1, 1, 0.5, -0.5}, {-0.5, -0.5, 0.5, 0.5}}, {8, 9, 10, 11}},
  };
  for (const auto& sh : shapes)
    for (int type : sh.types)
      for (const auto& fc : fields) {
        const auto got = corners(type, sh.c, fc.f);
        for (int k = 0; k < 4; ++k)
          expectStress(got[k], {0, 0, 0, fc.bx, fc.by, fc.bxy}, 1e-6 * std::fabs(s),
                       std::string(sh.name) + ", type " + std::to_string(type) + ", " + fc.name +
                           ", corner " + std::to_string(k + 1));
      }
}

// Patches of 3 x 3 elements whose rows lean alternately (every element a
// parallelogram) or of trapezoids whose parallel sides are 1 : 2, the
// boundary nodes given a constant curvature with a rigid motion: the four
// free inner nodes take the field, and every corner of every element the
// bending stresses of the curvature, for every thin-plate type.
TEST(QuadShellPatches, SkewedMeshesTakeConstantCurvature) {
  const double s = -kE * kT / (2 * (1 - kNu * kNu));
  const double twist = -kE * kT / (2 * (1 + kNu));
  const double kx = 0.7, ky = -0.4, kxy = 0.3;
  auto w = [&](double x, double y) { return 0.2 - 0.4 * x + 0.9 * y + kx * x * x / 2 + ky * y * y / 2 + kxy * x * y; };
  auto wx = [&](double x, double y) { return -0.4 + kx * x + kxy * y; };
  auto wy = [&](double x, double y) { return 0.9 + ky * y + kxy * x; };
  const PlaneStress want{0, 0, 0, s * (kx + kNu * ky), s * (kNu * kx + ky), twist * kxy};
  struct MeshCase {
    const char* name;
    std::function<double(int, int)> shift;  // along x of node (i, j), in element widths
  };
  const double pi = std::numbers::pi;
  const MeshCase meshes[] = {
      {"rows leaning by 30 degrees in turn", [&](int, int j) { return (j % 2 ? -0.5 : 0.5) * std::tan(pi / 6); }},
      {"rows leaning by 10 degrees in turn", [&](int, int j) { return (j % 2 ? -0.5 : 0.5) * std::tan(pi / 18); }},
      {"trapezoids 1 : 2", [](int i, int j) { return ((i + j) % 2 ? -1.0 : 1.0) / 6; }},
  };
  const int n = 3;
  const std::vector<int> inner = {5, 6, 9, 10};
  const QuadMaterial mat{kE, kNu, kT, 0};
  for (const MeshCase& mc : meshes) {
    platetest::Mesh m = platetest::grid(platetest::spaced(0, 3, n), platetest::spaced(0, 3, n));
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) m.nodes[j * (n + 1) + i].x += mc.shift(i, j);
    for (int type : {8, 9, 10, 11}) {
      const std::string what = std::string(mc.name) + ", type " + std::to_string(type);
      const BendingKind* kind = bendingkind(elementtype(type).bending);
      const platetest::GlobalMatrix k = platetest::assembleMesh(m, 3, [&](const QuadShape& sh) {
        LocalMatrix t{};
        kind->stiffness(sh, mat, &table(), t);
        return platetest::full(t, 12);
      });
      std::vector<bool> fixed(k.n, true);
      std::vector<double> u(k.n), force(k.n, 0.0);
      for (int p = 0; p < static_cast<int>(m.nodes.size()); ++p) {
        const double x = m.nodes[p].x, y = m.nodes[p].y;
        u[3 * p] = w(x, y), u[3 * p + 1] = wy(x, y), u[3 * p + 2] = -wx(x, y);
      }
      const std::vector<double> exact = u;
      for (int p : inner)
        for (int d = 0; d < 3; ++d) fixed[3 * p + d] = false, u[3 * p + d] = 0;
      platetest::solve(k, fixed, force, u);
      for (int p : inner)
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(u[3 * p + d], exact[3 * p + d], 1e-10) << what << ", node " << p;
      for (std::size_t e = 0; e < m.elements.size(); ++e) {
        const auto& el = m.elements[e];
        const QuadShape sh = platetest::shapeOf({m.nodes[el[0]], m.nodes[el[1]], m.nodes[el[2]], m.nodes[el[3]]});
        std::array<NodeDisp, 4> d{};
        for (int c = 0; c < 4; ++c)
          for (int f = 0; f < 3; ++f) d[c][2 + f] = u[3 * el[c] + f];  // w along Z, rotations about X and Y
        const auto got = quadcorners(quadrecovery(type, sh, mat, &table(), 0), 3, {1, 0, 0}, {0, 1, 0}, d, 0);
        for (int c = 0; c < 4; ++c)
          expectStress(got[c], want, 1e-8 * std::fabs(s),
                       what + ", element " + std::to_string(e + 1) + ", corner " + std::to_string(c + 1));
      }
    }
  }
}

// A rigid motion of an element lying anywhere in space stresses nothing;
// the same element's constant curvature gives the same stresses as in the
// X-Y plane.
TEST(QuadShellPatches, RigidMotionsAndTiltedElements) {
  const Vec3d x = {0.6, 0.8, 0.0};
  const Vec3d y = {-0.48, 0.36, 0.8};
  const Vec3d n = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  const Corners c = rectangle(1.0, 0.5, 0.3, 0.2);
  const Vec3d origin = {4, -2, 7};
  const Vec3d tr = {0.01, -0.02, 0.03}, om = {0.002, -0.003, 0.004};

  for (int type : {4, 5, 6, 8, 9, 10, 11, 12}) {
    const QuadRecovery r = quadrecovery(type, shapeof(c), {kE, kNu, kT, 0}, &table(), 0);
    // u = tr + om × (p - 0), p the corner in space
    std::array<NodeDisp, 4> d{};
    for (int k = 0; k < 4; ++k) {
      Vec3d p;
      for (int i = 0; i < 3; ++i) p[i] = origin[i] + c.x[k] * x[i] + c.y[k] * y[i];
      const Vec3d wxp = {om[1] * p[2] - om[2] * p[1], om[2] * p[0] - om[0] * p[2],
                         om[0] * p[1] - om[1] * p[0]};
      for (int i = 0; i < 3; ++i) {
        d[k][i] = tr[i] + wxp[i];
        d[k][3 + i] = om[i];
      }
    }
    for (const PlaneStress& s : quadcorners(r, 3, x, y, d, 0))
      expectStress(s, {}, 1e-8, "rigid motion, type " + std::to_string(type));

    if (type == 4 || type == 5 || type == 12) continue;
    const Field f = bending(1.0, -0.4, 0.7);
    const auto flat = corners(type, c, f);
    const auto tilted = corners(type, c, f, 0, x, y);
    for (int k = 0; k < 4; ++k)
      expectStress(tilted[k], flat[k], 1e-6, "tilted, type " + std::to_string(type));
    // A rotation about the normal alone is not a bending freedom.
    std::array<NodeDisp, 4> drill{};
    for (auto& dk : drill)
      for (int i = 0; i < 3; ++i) dk[3 + i] = 0.01 * n[i];
    for (const PlaneStress& s : quadcorners(r, 3, x, y, drill, 0))
      expectStress(s, {}, 1e-8, "rotation about the normal, type " + std::to_string(type));
  }
}

// The membranes and the membrane part of the shells. Each follows its
// stiffness: types 4, 6, 8, 11 the isoparametric element, 5, 9, 10 the
// incompatible-mode rectangle and 12 the bilinear rectangle, each by the
// group's stress condition.
TEST(QuadMembranes, StretchAndInPlaneBendingInPlaneStressAndStrain) {
  const double eps = 1e-3;
  const double ps = kE * eps / (1 - kNu * kNu);
  const double pe = kE * eps / ((1 + kNu) * (1 - 2 * kNu));
  const double shear = kE * eps / (2 * (1 + kNu));

  Field stretch;
  stretch.u = [=](double x, double) { return eps * x; };
  // u = ε ξ η on the square 2 x 2 around the origin
  Field inplane;
  inplane.u = [=](double x, double y) { return eps * x * y; };

  enum Family { Iso, Incompatible, Rect };  // Rect: as Iso on a rectangle
  struct Want {
    PlaneStress stretch;  // every corner
    PlaneStress bend1;    // corner 1 of the in-plane bending
  };
  auto want = [&](Family fam, bool strain) -> Want {
    if (!strain) {
      if (fam == Incompatible) return {{ps, kNu * ps, 0}, {-kE * eps, 0, 0}};
      return {{ps, kNu * ps, 0}, {-ps, -kNu * ps, -shear}};
    }
    const PlaneStress st{pe * (1 - kNu), pe * kNu, 0};
    if (fam == Incompatible) return {st, {-ps, 0, 0}};
    return {st, {-pe * (1 - kNu), -pe * kNu, -shear}};
  };
  const std::pair<int, Family> types[] = {{4, Iso},           {5, Incompatible}, {12, Rect},
                                          {6, Iso},           {8, Iso},          {11, Iso},
                                          {9, Incompatible},  {10, Incompatible}};
  for (const auto& [type, fam] : types)
    for (double condition : {0.0, 1.0, 2.0}) {
      const bool strain = condition != 0;
      const Want w = want(fam, strain);
      const std::string what = "type " + std::to_string(type) + ", condition " + std::to_string(condition);
      for (const PlaneStress& s : corners(type, rectangle(2.0, 0.75, 1.0, 3.0), stretch, condition))
        expectStress(s, w.stretch, 1e-9 * kE, what + ", stretch");
      const auto b = corners(type, rectangle(1, 1), inplane, condition);
      expectStress(b[0], w.bend1, 1e-9 * kE, what + ", in-plane bending");
      // σx follows η: corner 2 as corner 1, corner 3 opposite
      expectStress(b[2], {-b[0].sx, -b[0].sy, -b[0].sxy}, 1e-9 * kE, what + ", corner 3");
      EXPECT_NEAR(b[1].sx, b[0].sx, 1e-9 * kE) << what;
    }
}

// On elements that are not rectangles every membrane takes a constant
// strain exactly at every corner, by the group's stress condition.
TEST(QuadMembranes, ConstantStrainOnDistortedElements) {
  const double exx = 1e-3, eyy = -4e-4, gxy = 6e-4;
  Field f;
  f.u = [=](double x, double y) { return 0.01 + exx * x + 0.5 * gxy * y - 2e-4 * y; };
  f.v = [=](double x, double y) { return -0.02 + eyy * y + 0.5 * gxy * x + 2e-4 * x; };
  const Corners shapes[] = {{{-1, 1.2, 1.5, -0.8}, {-1, -0.9, 1.1, 1}},      // skewed and tapered
                            {{-1, 1, 0.6, -0.6}, {-0.5, -0.5, 0.5, 0.5}},    // trapezium
                            {{-1, 1, 1.6, -0.4}, {-0.5, -0.5, 0.7, 0.7}}};   // parallelogram
  for (int type : {4, 5, 6, 8, 9, 10, 11, 12})
    for (double condition : {0.0, 1.0}) {
      const bool strain = condition != 0;
      const double g = strain ? kE / ((1 + kNu) * (1 - 2 * kNu)) : kE / (1 - kNu * kNu);
      const double d11 = strain ? g * (1 - kNu) : g, d12 = g * kNu;
      const PlaneStress want{d11 * exx + d12 * eyy, d12 * exx + d11 * eyy, kE / (2 * (1 + kNu)) * gxy};
      for (const Corners& c : shapes) {
        const auto got = corners(type, c, f, condition);
        for (int k = 0; k < 4; ++k)
          expectStress(got[k], want, 1e-9 * kE,
                       "type " + std::to_string(type) + ", condition " + std::to_string(condition) + ", corner " +
                           std::to_string(k + 1));
      }
    }
}

// In the analysis types 1 and 2 only X and Y enter; type 2 keeps the
// rotation about Z as its third freedom, and it changes nothing.
TEST(QuadMembranes, TwoDimensionalAnalysisTypesUseXAndYOnly) {
  const Corners c = rectangle(1.0, 0.5);
  const QuadRecovery r = quadrecovery(4, shapeof(c), {kE, kNu, kT, 0}, nullptr, 0);
  Field stretch;
  stretch.u = [](double x, double) { return 1e-3 * x; };
  auto d = freedoms(c, stretch);
  const auto base = quadcorners(r, 1, {1, 0, 0}, {0, 1, 0}, d, 0);
  for (auto& dk : d) dk[2] = 0.7;  // rotation about Z (type 2) or a stray value
  for (int anatype : {1, 2}) {
    const auto got = quadcorners(r, anatype, {1, 0, 0}, {0, 1, 0}, d, 0);
    for (int k = 0; k < 4; ++k) expectStress(got[k], base[k], 1e-12, "analysis type " + std::to_string(anatype));
  }
}
