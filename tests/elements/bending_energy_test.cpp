// The corner stresses of every bending kind belong to its stiffness: the
// energy u^T K u of a state the kind reproduces exactly equals the energy
// of the stresses the recovery makes of u, (t/3) * integral of
// sigma . C^-1 sigma over the element (sigma the bending stresses at the
// surface z = t/2, C the plane-stress law). The states: constant
// curvatures for every kind; curvatures that vary linearly over the
// element for the kinds that reproduce them (a cubic deflection for the
// polynomial plates, bilinear rotations for the thick plate), where each
// corner's stresses are also those of the curvatures there; and any corner
// freedoms at all for the assumed-moment plate, whose stresses are its
// whole moment field. A change to either side alone breaks the equality.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "solver/core/elementtypes.h"
#include "solver/elements/plates.h"
#include "solver/stress/membrane.h"

using namespace solver;
using namespace solver::elements;

namespace {

// A rectangle 2a x 2b about its centre, in its own axes.
QuadShape rectangle(double a, double b) {
  QuadShape s;
  s.quadx[2] = a;
  s.quady[3] = b;
  return s;
}

// sigma . C^-1 sigma in plane stress.
double energydensity(const std::array<double, 3>& s, double E, double nu) {
  return (s[0] * s[0] + s[1] * s[1] - 2 * nu * s[0] * s[1] + 2 * (1 + nu) * s[2] * s[2]) / E;
}

std::array<double, 3> stresses(Law law, double nu, const std::array<double, 3>& p) {
  return law == Law::PlaneStress ? stress::planestresslaw(nu, p, 0) : p;
}

// The stresses at each corner of the freedoms u (0-based, w, dw/dy, -dw/dx
// per corner).
std::array<std::array<double, 3>, 4> cornerstresses(const BendingKind& kind, const QuadShape& s,
                                                    const QuadMaterial& mat, const LocalMatrix* table,
                                                    const std::array<double, 12>& u) {
  CornerBending m;
  const Law law = kind.stress(s, mat, table, m, 0);
  std::array<std::array<double, 3>, 4> out{};
  for (int k = 0; k < 4; ++k) {
    std::array<double, 3> p{};
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 12; ++j) p[r] += m[k].m[r][j] * u[j];
    out[k] = stresses(law, mat.nu, p);
  }
  return out;
}

double stiffnessenergy(const BendingKind& kind, const QuadShape& s, const QuadMaterial& mat,
                       const LocalMatrix* table, const std::array<double, 12>& u) {
  LocalMatrix k{};
  kind.stiffness(s, mat, table, k);
  mirrorlocal(k, 12);
  double e = 0;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) e += u[i] * k(i + 1, j + 1) * u[j];
  return e;
}

// (t/3) * integral of sigma . C^-1 sigma of the stress field that is
// bilinear between the corner stresses, by 2 x 2 Gauss points (exact).
double stressenergy(const std::array<std::array<double, 3>, 4>& corner, const QuadShape& s,
                    const QuadMaterial& mat) {
  double e = 0;
  for (double xi : {-1 / std::sqrt(3.0), 1 / std::sqrt(3.0)})
    for (double eta : {-1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}) {
      std::array<double, 3> sigma{};
      for (int k = 0; k < 4; ++k) {
        const double n = (1 + kCornerXi[k] * xi) * (1 + kCornerEta[k] * eta) / 4;
        for (int r = 0; r < 3; ++r) sigma[r] += n * corner[k][r];
      }
      e += mat.t / 3 * energydensity(sigma, mat.e, mat.nu) * jacobian(s, xi, eta).det;
    }
  return e;
}

// Corner freedoms of w = qxx x^2/2 + qxy x y + qyy y^2/2.
std::array<double, 12> curvaturestate(const QuadShape& s, double qxx, double qxy, double qyy) {
  std::array<double, 12> u{};
  for (int k = 0; k < 4; ++k) {
    const double x = cornerx(s, k), y = cornery(s, k);
    u[3 * k] = qxx * x * x / 2 + qxy * x * y + qyy * y * y / 2;
    u[3 * k + 1] = qxy * x + qyy * y;
    u[3 * k + 2] = -(qxx * x + qxy * y);
  }
  return u;
}

struct Kind {
  int type;
  bool twist;     // reproduces a constant twist exactly
  bool anyshape;  // reproduces the constant curvatures on any shape
};


QuadShape tapered() {
  QuadShape s;
  const double x[4] = {-1, 1.2, 1.5, -0.8}, y[4] = {-1, -0.9, 1.1, 1};
  s.quadx = {0, 0, (-x[0] + x[1] + x[2] - x[3]) / 4, (-x[0] - x[1] + x[2] + x[3]) / 4, (x[0] - x[1] + x[2] - x[3]) / 4};
  s.quady = {0, 0, (-y[0] + y[1] + y[2] - y[3]) / 4, (-y[0] - y[1] + y[2] + y[3]) / 4, (y[0] - y[1] + y[2] - y[3]) / 4};
  return s;
}

// A state whose curvatures vary linearly: the cubic deflection
// w = c0 x^3/6 + c1 x^2 y/2 + c2 x y^2/2 + c3 y^3/6 with its slopes, and on
// top of it the rotations dw/dy += p x y, -dw/dx += q x y (which no
// deflection has: the thick plate's rotations are its own freedoms).
struct LinearState {
  const char* what;
  std::array<double, 4> c;
  double p, q;

  // Corner freedoms on a rectangle.
  std::array<double, 12> freedoms(const QuadShape& s) const {
    std::array<double, 12> u{};
    for (int k = 0; k < 4; ++k) {
      const double x = s.quadx[2] * kCornerXi[k], y = s.quady[3] * kCornerEta[k];
      u[3 * k] = c[0] * x * x * x / 6 + c[1] * x * x * y / 2 + c[2] * x * y * y / 2 + c[3] * y * y * y / 6;
      u[3 * k + 1] = c[1] * x * x / 2 + c[2] * x * y + c[3] * y * y / 2 + p * x * y;
      u[3 * k + 2] = -(c[0] * x * x / 2 + c[1] * x * y + c[2] * y * y / 2) + q * x * y;
    }
    return u;
  }
  // (w,xx; w,yy; 2 w,xy) at (x, y), the rotations' share included:
  // w,xx = -d(-dw/dx)/dx, w,yy = d(dw/dy)/dy, 2 w,xy = d(dw/dy)/dx - d(-dw/dx)/dy.
  std::array<double, 3> curvatures(double x, double y) const {
    return {c[0] * x + c[1] * y - q * y, c[2] * x + c[3] * y + p * x, 2 * (c[1] * x + c[2] * y) + p * y - q * x};
  }
  bool rotationsonly() const { return c == std::array<double, 4>{}; }
};

}  // namespace

TEST(BendingKinds, CornerStressesCarryTheEnergyOfTheStiffness) {
  LocalMatrix table{};
  readplatedata(std::string(FEA_DATA_DIR) + "/PLAT.ELM", table);
  const QuadMaterial mat{3.0e4, 0.3, 0.08, 0};
  // The thick plate's shear terms leave energy in a constant twist.
  const Kind kinds[] = {{6, false, false}, {8, true, false}, {9, true, true}, {10, true, true}, {11, true, false}};
  struct State {
    const char* what;
    double qxx, qxy, qyy;
  };
  const State states[] = {
      {"w = x^2/2", 1, 0, 0}, {"w = y^2/2", 0, 0, 1}, {"w = x y", 0, 1, 0}, {"general", 0.7, -1.3, 0.4}};
  for (const Kind& kd : kinds) {
    const BendingKind* kind = bendingkind(elementtype(kd.type).bending);
    ASSERT_NE(kind, nullptr) << kd.type;
    const LocalMatrix* t = kind->needstable ? &table : nullptr;
    std::vector<QuadShape> shapes = {rectangle(1.0, 0.6), rectangle(0.4, 1.5)};
    if (kd.anyshape) shapes.push_back(tapered());
    for (const QuadShape& s : shapes) {
      for (const State& st : states) {
        if (st.qxy != 0 && !kd.twist) continue;
        SCOPED_TRACE("type " + std::to_string(kd.type) + ", " + st.what + ", a = " + std::to_string(s.quadx[2]));
        const auto u = curvaturestate(s, st.qxx, st.qxy, st.qyy);
        const auto sigma = cornerstresses(*kind, s, mat, t, u);
        for (int k = 1; k < 4; ++k)
          for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(sigma[k][r], sigma[0][r], 1e-9 * (std::fabs(sigma[0][0]) + std::fabs(sigma[0][1]) + std::fabs(sigma[0][2])))
                << "corner " << k + 1 << " row " << r;
        const double stiff = stiffnessenergy(*kind, s, mat, t, u);
        EXPECT_NEAR(stressenergy(sigma, s, mat), stiff, 1e-9 * stiff);
      }
    }
  }
}

TEST(BendingKinds, AssumedMomentStressesAreTheWholeMomentField) {
  const BendingKind* kind = bendingkind(elementtype(9).bending);
  ASSERT_NE(kind, nullptr);
  const QuadMaterial mat{2.1e5, 0.25, 0.12, 0};
  for (const QuadShape& s : {rectangle(1.0, 0.6), rectangle(0.4, 1.5)}) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE("a = " + std::to_string(s.quadx[2]) + ", trial " + std::to_string(trial));
      std::array<double, 12> u{};
      for (int i = 0; i < 12; ++i) u[i] = 0.01 * (std::sin(1.3 * i + 2.1 * trial + 0.5) + 0.2 * (i % 3));
      const double stiff = stiffnessenergy(*kind, s, mat, nullptr, u);
      EXPECT_NEAR(stressenergy(cornerstresses(*kind, s, mat, nullptr, u), s, mat), stiff, 1e-9 * stiff);
    }
  }
}

TEST(BendingKinds, LinearlyVaryingCurvaturesGiveTheirStressesAndEnergy) {
  LocalMatrix table{};
  readplatedata(std::string(FEA_DATA_DIR) + "/PLAT.ELM", table);
  const QuadMaterial mat{3.0e4, 0.3, 0.08, 0};
  // The polynomial plates hold every cubic deflection; the thick plate
  // holds bilinear rotations, and those of the form x y leave no energy in
  // its shear terms when the corners do not move.
  struct LinearKind {
    int type;
    bool rotations;  // takes the states of rotations alone, else the cubic ones
  };
  const LinearKind kinds[] = {{6, true}, {8, false}, {11, false}};
  const LinearState states[] = {
      {"w = x^3/6", {1, 0, 0, 0}, 0, 0},
      {"w = x^2 y/2", {0, 1, 0, 0}, 0, 0},
      {"w = x y^2/2", {0, 0, 1, 0}, 0, 0},
      {"w = y^3/6", {0, 0, 0, 1}, 0, 0},
      {"general cubic", {0.6, -0.9, 0.3, 1.1}, 0, 0},
      {"dw/dy = x y", {0, 0, 0, 0}, 1, 0},
      {"-dw/dx = x y", {0, 0, 0, 0}, 0, 1},
      {"both rotations", {0, 0, 0, 0}, 0.8, -1.2},
  };
  for (const LinearKind& kd : kinds) {
    const BendingKind* kind = bendingkind(elementtype(kd.type).bending);
    ASSERT_NE(kind, nullptr) << kd.type;
    const LocalMatrix* t = kind->needstable ? &table : nullptr;
    for (const QuadShape& s : {rectangle(1.0, 0.6), rectangle(0.4, 1.5)}) {
      for (const LinearState& st : states) {
        if (st.rotationsonly() != kd.rotations) continue;
        SCOPED_TRACE("type " + std::to_string(kd.type) + ", " + st.what + ", a = " + std::to_string(s.quadx[2]));
        const auto u = st.freedoms(s);
        const auto sigma = cornerstresses(*kind, s, mat, t, u);
        double scale = 0;
        std::array<std::array<double, 3>, 4> expected{};
        for (int k = 0; k < 4; ++k) {
          const auto kappa = st.curvatures(s.quadx[2] * kCornerXi[k], s.quady[3] * kCornerEta[k]);
          std::array<double, 3> p{};
          for (int r = 0; r < 3; ++r) p[r] = -mat.t / 2 * mat.e * kappa[r];
          expected[k] = stress::planestresslaw(mat.nu, p, 0);
          for (double v : expected[k]) scale = std::max(scale, std::fabs(v));
        }
        ASSERT_GT(scale, 0.0);
        for (int k = 0; k < 4; ++k)
          for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(sigma[k][r], expected[k][r], 1e-9 * scale) << "corner " << k + 1 << " row " << r;
        const double stiff = stiffnessenergy(*kind, s, mat, t, u);
        EXPECT_GT(stiff, 0.0);
        EXPECT_NEAR(stressenergy(sigma, s, mat), stiff, 1e-9 * stiff);
      }
    }
  }
}
