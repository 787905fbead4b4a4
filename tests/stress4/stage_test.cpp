// The four-node elements in the nodal stress stage of a solver run: one
// record per corner in corner order, each load case with its own
// displacements, and the plate table needed by type 11 only.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "model/resultstamp.h"
#include "solver/driver/driver.h"
#include "solver/core/runstate.h"
#include "solver/core/sparsematrix.h"
#include "solver/stiffness/stiffness.h"
#include "solver/stress/nodalstress.h"
#include "stress/stressfixture.h"

using namespace stresstest;

namespace {

constexpr double kE = 1000.0;
constexpr double kNu = 0.25;
constexpr double kT = 0.1;

// Freedoms of a node at (x, y, z) in one load case.
using DispField = std::function<std::array<double, 6>(const std::array<double, 3>&)>;

std::string rvp(const std::vector<std::array<double, 3>>& xyz, const std::vector<DispField>& cases) {
  pio::FieldWriter w;
  w.integer(static_cast<long long>(xyz.size())).integer(3).endl();
  for (const auto& f : cases) {
    for (const auto& p : xyz) {
      for (double v : f(p)) w.num(v);
      w.endl();
    }
    w.text("END").endl();
  }
  return w.take();
}

class QuadStage : public Folders {
 protected:
  // Geometry and stiffness (the geometry file), then the stress stages;
  // with `stiffness` false the geometry file of an earlier run is used.
  // The result files written here are those of an earlier run of the
  // model as it stands.
  int run(const std::string& model, bool stiffness = true) {
    writeCtr(model, stiffness ? "0,0,3,0,1,0,0,1" : "0,0,3,0,0,0,0,1");
    EXPECT_TRUE(model::stampresults(model));
    solver::RunState rs;
    return solver::runbatch(rs, appDir(), rep);
  }
  Recorder rep;
};

}  // namespace

TEST_F(QuadStage, CornerRecordsOfEveryLoadCase) {
  // Two 2 x 1 elements side by side in the X-Y plane, element 1 a type-8
  // shell and element 2 a type-4 membrane of the same plane-strain group,
  // element 3 a type-12 membrane of that group turned by a right angle (the
  // membranes in plane strain, as the group asks).
  const std::string b = base("strip");
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {4, 0, 0}, {4, 1, 0}};
  m.elements = {{8, {1, 2, 3, 4}, 1, 0.0}, {4, {2, 5, 6, 3}, 1, 0.0}, {12, {1, 2, 3, 4}, 1, std::numbers::pi / 2}};
  m.groups = {{kE, kNu, kT, 1}};
  m.nloadcases = 2;
  m.write(b);
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  const double eps = 1e-3;
  // case 1: u = ε X; case 2: w = X²/2 with its slopes (rotation about Y = -dw/dX)
  writeFile(b + ".RVP", rvp(m.nodes, {[&](const std::array<double, 3>& p) {
                                        return std::array<double, 6>{eps * p[0], 0, 0, 0, 0, 0};
                                      },
                                      [](const std::array<double, 3>& p) {
                                        return std::array<double, 6>{0, 0, p[0] * p[0] / 2, 0, -p[0], 0};
                                      }}));
  ASSERT_EQ(run(b), 0) << (rep.messages.empty() ? "" : rep.messages[0]);

  const double g = kE / ((1 + kNu) * (1 - 2 * kNu));
  const double strainx = g * (1 - kNu) * eps, strainy = g * kNu * eps;  // plane strain
  const double bend = -kE * kT / (2 * (1 - kNu * kNu));                 // w = x²/2 at z = t/2

  const auto nsr = readBlocks(b + ".NSR");
  const auto nsl = readBlocks(b + ".NSL");
  ASSERT_EQ(nsr.size(), 2u);
  ASSERT_EQ(nsl.size(), 2u);
  const std::vector<std::array<int, 3>> ids = {{1, 1, 8}, {1, 2, 8}, {1, 3, 8}, {1, 4, 8},
                                               {2, 2, 4}, {2, 5, 4}, {2, 6, 4}, {2, 3, 4},
                                               {3, 1, 12}, {3, 2, 12}, {3, 3, 12}, {3, 4, 12}};
  for (int lc = 0; lc < 2; ++lc) {
    ASSERT_EQ(nsr[lc].size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const Record& r = nsr[lc][i];
      ASSERT_EQ(r.size(), 17u);
      EXPECT_EQ(r[0], ids[i][0]);
      EXPECT_EQ(r[1], ids[i][1]);
      EXPECT_EQ(r[2], 1);
      EXPECT_EQ(r[3], ids[i][2]);
      // global Sx, Sy, Sxy, Sbx (along y), Sby (along x)
      const std::array<double, 5> want =
          lc == 0 ? std::array<double, 5>{strainx, strainy, 0, 0, 0}
                  : std::array<double, 5>{0, 0, 0, ids[i][2] == 8 ? kNu * bend : 0, ids[i][2] == 8 ? bend : 0};
      const int field[5] = {4, 5, 7, 10, 11};
      for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(r[field[k]], want[k], 1e-9 * kE) << "case " << lc + 1 << " record " << i + 1 << " field " << field[k] + 1;
      for (int k : {6, 8, 9, 12, 13, 14, 15, 16}) EXPECT_EQ(r[k], 0.0) << i << " field " << k + 1;
    }
  }
  // Element 3 is turned by a right angle in its own axes: Sx' = Sy, Sy' = Sx.
  EXPECT_NEAR(nsl[0][8][4], strainy, 1e-9 * kE);
  EXPECT_NEAR(nsl[0][8][5], strainx, 1e-9 * kE);
  // The shell's bending in its axes: By in field 11, Bx in field 12.
  EXPECT_NEAR(nsl[1][0][10], kNu * bend, 1e-9 * kE);
  EXPECT_NEAR(nsl[1][0][11], bend, 1e-9 * kE);
}

TEST_F(QuadStage, PlateTableIsNeededByType11Only) {
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.groups = {{kE, kNu, kT, 0}};
  const DispField still = [](const std::array<double, 3>&) { return std::array<double, 6>{}; };
  for (int type : {8, 9, 10, 6, 11}) {
    SCOPED_TRACE(type);
    const std::string b = base("t" + std::to_string(type));
    m.elements = {{type, {1, 2, 3, 4}, 1, 0.0}};
    m.write(b);
    writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
    writeFile(b + ".RVP", rvp(m.nodes, {still}));
    // the geometry file from a run with the table, the stresses without it
    fs::copy_file(fs::path(FEA_DATA_DIR) / "PLAT.ELM", app / "PLAT.ELM",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(run(b), 0);
    fs::remove(app / "PLAT.ELM");
    rep.errors.clear();
    rep.messages.clear();
    const int rc = run(b, false);
    if (type != 11) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(readBlocks(b + ".NSR").at(0).size(), 4u);
      continue;
    }
    EXPECT_NE(rc, 0);
    ASSERT_EQ(rep.errors.size(), 1u);
    EXPECT_EQ(rep.errors[0].first, 53);
    EXPECT_FALSE(fs::exists(b + ".NSR"));
    EXPECT_FALSE(fs::exists(b + ".NSL"));
    ASSERT_FALSE(rep.messages.empty());
  }
}

TEST_F(QuadStage, WarpedShellsAreNotStressedByRigidMotionsOfTheirCorners) {
  // Five shells side by side, each with its corner 3 lifted off the plane
  // of the other three (sides turned by about 10 degrees), their nodes
  // moved as one rigid body: no stress in any record. Without the offsets
  // of the corners a rotation about an axis in the elements' plane would
  // stretch their membranes.
  ModelFiles m;
  const int types[] = {6, 8, 9, 10, 11};
  for (int e = 0; e < 5; ++e) {
    const double x = 3.0 * e;
    m.nodes.push_back({x, 0, 0});
    m.nodes.push_back({x + 2, 0.1, 0});
    m.nodes.push_back({x + 2.1, 1.2, 0.35});
    m.nodes.push_back({x, 1, 0});
  }
  for (int e = 0; e < 5; ++e) m.elements.push_back({types[e], {4 * e + 1, 4 * e + 2, 4 * e + 3, 4 * e + 4}, 1, 0.0});
  m.groups = {{kE, kNu, kT, 0}};
  m.nloadcases = 2;
  const std::string b = base("warped");
  m.write(b);
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  fs::copy_file(fs::path(FEA_DATA_DIR) / "PLAT.ELM", app / "PLAT.ELM", fs::copy_options::overwrite_existing);
  // u = t + w × (p - c), rotation w.
  const auto rigid = [](std::array<double, 3> t, std::array<double, 3> w, std::array<double, 3> c) {
    return [=](const std::array<double, 3>& p) {
      const std::array<double, 3> r = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
      return std::array<double, 6>{t[0] + w[1] * r[2] - w[2] * r[1], t[1] + w[2] * r[0] - w[0] * r[2],
                                   t[2] + w[0] * r[1] - w[1] * r[0], w[0], w[1], w[2]};
    };
  };
  writeFile(b + ".RVP", rvp(m.nodes, {rigid({0, 0, 0}, {1e-3, 0, 0}, {0, 0, 0}),
                                      rigid({2e-3, -1e-3, 3e-3}, {-2e-3, 1.5e-3, 1e-3}, {5, -3, 8})}));
  ASSERT_EQ(run(b), 0) << (rep.messages.empty() ? "" : rep.messages[0]);
  const auto nsr = readBlocks(b + ".NSR");
  ASSERT_EQ(nsr.size(), 2u);
  for (int lc = 0; lc < 2; ++lc) {
    ASSERT_EQ(nsr[lc].size(), 20u);
    for (const Record& r : nsr[lc])
      for (int k = 4; k < 17; ++k)
        EXPECT_NEAR(r[k], 0.0, 1e-9 * kE) << "case " << lc + 1 << ", element " << r[0] << ", node " << r[1]
                                           << ", field " << k + 1;
  }

  // The stages alone, without the coordinates of a run, read the corners
  // from the model's ".TEK": the same matrix, the same stresses.
  const std::string nsrtext = readFile(b + ".NSR");
  const solver::sparse::SparseMatrix k = solver::sparse::readmatrixfile(b + ".MAT", 20, 6, 1);
  Recorder alone;
  const auto res = solver::stiffness::stiffness({b, 3, app, false, {}}, alone);
  EXPECT_EQ(res.kmatrix.values, k.values);
  solver::stress::StressInput in;
  in.modelbase = b;
  in.apppath = appDir();
  in.anatype = 3;
  in.nloadcases = 2;
  solver::Displacements disp;
  solver::stress::nodalstress(in, disp, alone);
  EXPECT_EQ(readFile(b + ".NSR"), nsrtext);
}
