// Natural frequencies computed by derbin itself, started headless with a
// control file, against beam and plate theory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model.h"
#include "support/derbin_run.h"
#include "support/folders.h"

namespace dyntest {
namespace {

constexpr double kPi = std::numbers::pi;

class DerbinModes : public drivertest::Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    testfolders::installDerbin(app);
  }
  // Writes the model and the control file (frequencies, mass, stiffness),
  // runs derbin and reads the modes.
  Modes solve(const Model& m, int anatype, int ndof) {
    m.write(models / "m");
    writeCtr(base("m"), "1,1," + std::to_string(anatype) + ",0,1,0,0,0");
    derbinrun::expectComplete(app);
    return readModes(models / "m.EIG", ndof);
  }
};

TEST_F(DerbinModes, CantileverOfBeamsBendsAtBeamTheoryFrequencies) {
  // Steel bar 10 x 10, 1000 long, clamped at x = 0, in the x-y plane
  // (analysis type 2: DX, DY, RZ; the clamp's RZ is DOF code 6).
  // The lumped rotary inertia of the beam ends (m L^2 / 24 per element end)
  // lowers the frequencies by a share that falls with the square of the
  // element length: with 20 elements the third mode lies 1.04 % below
  // theory, the first two within 0.6 %.
  const double e = 210000, rho = 7.85e-9, b = 10, len = 1000;
  const double area = b * b, inertia = b * b * b * b / 12;
  const double scale = std::sqrt(e * inertia / (rho * area * std::pow(len, 4)));
  const double beta[3] = {1.8751, 4.6941, 7.8548};
  struct Mesh {
    int elements;
    double tol[3];
  };
  for (const Mesh& mesh : {Mesh{20, {0.01, 0.01, 0.011}}, Mesh{40, {0.003, 0.003, 0.003}}}) {
    SCOPED_TRACE(mesh.elements);
    const int ne = mesh.elements;
    Model md;
    md.groups = {lineGroup(e, area, rho, inertia)};
    for (int i = 0; i <= ne; ++i) md.node(len * i / ne, 0, 0);
    for (int i = 1; i <= ne; ++i) md.elements.push_back({7, {i, i + 1}, 1});
    md.fix(1, {1, 2, 6});
    const Modes modes = solve(md, 2, 3);
    ASSERT_GE(modes.period.size(), 3u);
    for (int j = 0; j < 3; ++j) {
      const double f = 1 / modes.period[j];  // the mode file holds the period
      const double theory = beta[j] * beta[j] * scale / (2 * kPi);
      EXPECT_NEAR(f, theory, mesh.tol[j] * theory) << "mode " << j + 1;
      EXPECT_LT(f, theory);
      // A bending mode: the tip moves across the bar.
      EXPECT_GT(std::fabs(modes.shape[j][3 * ne + 2]), std::fabs(modes.shape[j][3 * ne + 1]));
    }
    EXPECT_EQ(modes.shape[0][1], 0.0);
    EXPECT_EQ(modes.shape[0][3], 0.0);
  }
}

TEST_F(DerbinModes, ClampedBarTwistsAndBendsAtTheClosedFormFrequencies) {
  // A bar of 1000 along x, y or z in 20 beams, clamped at one end, in a
  // space frame: E = 210000, G = E / 2.6, rho = 7.85e-9, A = 2400,
  // J = 751721, Iyy = 320000, Izz = 720000. Its first twist is
  // (1 / 4L) sqrt(G J / (rho (Iyy + Izz))) = 681.8 Hz: about its own axis
  // each node carries the polar inertia of its share of the bar. The
  // bending modes of the two planes and the first stretch keep beam
  // theory's frequencies, as before.
  const double e = 210000, g = e / 2.6, rho = 7.85e-9, area = 2400, len = 1000;
  const double j = 751721.122084703, iyy = 320000, izz = 720000;
  const double twist = std::sqrt(g * j / (rho * (iyy + izz))) / (4 * len);
  const double stretch = std::sqrt(e / rho) / (4 * len);
  auto bending = [&](double i) { return 1.8751 * 1.8751 / (2 * kPi) * std::sqrt(e * i / (rho * area * std::pow(len, 4))); };
  const int ne = 20;
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE("xyz"[axis]);
    Model md;
    Group grp = lineGroup(e, area, rho);
    grp.prop[7] = j;
    grp.prop[9] = iyy;
    grp.prop[11] = izz;
    md.groups = {grp};
    for (int i = 0; i <= ne; ++i) {
      double at[3] = {0, 0, 0};
      at[axis] = len * i / ne;
      md.node(at[0], at[1], at[2]);
    }
    for (int i = 1; i <= ne; ++i) md.elements.push_back({7, {i, i + 1}, 1});
    md.fix(1, {1, 2, 3, 4, 5, 6});
    const Modes modes = solve(md, 3, 6);
    ASSERT_EQ(modes.period.size(), 10u);
    // Each mode by what its tip does most: turn about the bar's axis
    // (twist), move along it (stretch) or across it (bending).
    std::vector<double> twists, stretches, bends;
    for (std::size_t k = 0; k < modes.period.size(); ++k) {
      const double* tip = &modes.shape[k][6 * ne];
      double across = 0, turn = std::fabs(tip[4 + axis]), along = std::fabs(tip[1 + axis]);
      for (int d = 0; d < 3; ++d)
        if (d != axis) across = std::max(across, std::fabs(tip[1 + d]));
      const double f = 1 / modes.period[k];
      if (turn > 0.99 * std::hypot(turn, along, across)) twists.push_back(f);
      else if (along > 0.99 * std::hypot(turn, along, across)) stretches.push_back(f);
      else bends.push_back(f);
    }
    ASSERT_EQ(twists.size(), 1u);
    EXPECT_NEAR(twists[0], twist, 0.002 * twist);
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_NEAR(stretches[0], stretch, 0.002 * stretch);
    ASSERT_GE(bends.size(), 2u);
    EXPECT_NEAR(bends[0], bending(iyy), 0.002 * bending(iyy));
    EXPECT_NEAR(bends[1], bending(izz), 0.002 * bending(izz));
  }
}

TEST_F(DerbinModes, SimplySupportedSquarePlateOfShells) {
  // Square plate of side 1000, t = 10, simply supported on all edges; the
  // membrane freedoms and the drilling rotation are held everywhere.
  // f11 = pi / 2 * (2 / a^2) * sqrt(D / (rho t)).
  const double e = 210000, nu = 0.3, rho = 7.85e-9, t = 10, a = 1000;
  const int n = 12;
  Model md;
  md.groups = {plateGroup(e, nu, rho, t)};
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const int node = md.node(a * i / n, a * j / n, 0);
      md.fix(node, {1, 2, 6});
      if (i == 0 || j == 0 || i == n || j == n) md.fix(node, {3});
    }
  auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      md.elements.push_back({9, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}, 1});
  const Modes modes = solve(md, 3, 6);
  ASSERT_FALSE(modes.period.empty());
  const double d = e * t * t * t / (12 * (1 - nu * nu));
  const double theory = kPi / 2 * (2 / (a * a)) * std::sqrt(d / (rho * t));
  EXPECT_NEAR(1 / modes.period[0], theory, 0.03 * theory);
  // The first mode is the half wave in both directions: largest at the centre.
  const std::vector<double>& s = modes.shape[0];
  EXPECT_NEAR(std::fabs(s[6 * (id(n / 2, n / 2) - 1) + 3]), 0.0, 1.0);
  double big = 0;
  int at = 0;
  for (int node = 1; node <= (n + 1) * (n + 1); ++node)
    if (std::fabs(s[6 * (node - 1) + 3]) > big) {
      big = std::fabs(s[6 * (node - 1) + 3]);
      at = node;
    }
  EXPECT_EQ(at, id(n / 2, n / 2));
}

}  // namespace
}  // namespace dyntest
