// The three stress stages in a solver run over small model files: record
// numbering by element, angles by element, groups, the result files and
// the checks of the displacement file.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/resultstamp.h"
#include "solver/driver/driver.h"
#include "solver/core/runstate.h"
#include "solver/stress/average.h"
#include "solver/stress/linestress.h"
#include "solver/stress/nodalstress.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "stressfixture.h"

using namespace stresstest;

namespace {

constexpr double kEps = 1e-3;

// Nodes 1-4 a 2 x 1 rectangle, 5 and 6 a second bay beside it.
//   element 1: type 13 over 1-2-3-4, group 1 (plane stress)
//   element 2: type 15 link 2-5 (no geometry record)
//   element 3: triangle 2-5-6, group 1, angle pi/2
//   element 4: bar 1-5, group 2
//   element 5: triangle 2-6-3, group 2 (stress condition 1), angle 0.3
ModelFiles mixedModel() {
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {4, 0, 0}, {4, 1, 0}};
  m.elements = {{13, {1, 2, 3, 4}, 1, 0.0},
                {15, {2, 5}, 1, 0.0},
                {2, {2, 5, 6}, 1, std::numbers::pi / 2},
                {1, {1, 5}, 2, 0.0},
                {2, {2, 6, 3}, 2, 0.3}};
  m.groups = {{1000, 0.25, 1, 0}, {2000, 0.2, 1, 1}};
  m.nloadcases = 2;
  return m;
}

// Load case 1: u = eps X (a uniform stretch along X); load case 2: a rigid
// translation.
std::string stretchRvp(int nnodes, const std::vector<std::array<double, 3>>& xyz, int nloadcases) {
  pio::FieldWriter w;
  w.integer(nnodes).integer(0).endl();
  for (int lc = 1; lc <= nloadcases; ++lc) {
    for (int n = 0; n < nnodes; ++n) {
      if (lc == 1)
        w.num(kEps * xyz[n][0]).num(0).num(0).endl();
      else
        w.num(0.1).num(0.2).num(0.3).endl();
    }
    w.text("END").endl();
  }
  return w.take();
}

class StressRun : public Folders {
 protected:
  // The result files written here are those of an earlier run of the
  // model as it stands.
  int run(const std::string& model, const std::string& flags) {
    solver::RunState rs;
    return run(model, flags, rs);
  }
  int run(const std::string& model, const std::string& flags, solver::RunState& rs) {
    writeCtr(model, flags);
    EXPECT_TRUE(model::stampresults(model));
    return solver::runbatch(rs, appDir(), rep);
  }
  // The mixed model written at `b`, with its ".vpl" and displacements
  // that stretch it along x in two load cases.
  ModelFiles writemixed(const std::string& b) {
    const ModelFiles m = mixedModel();
    m.write(b);
    writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
    writeFile(b + ".RVP", stretchRvp(6, m.nodes, 2));
    return m;
  }
  Recorder rep;
};

}  // namespace

TEST_F(StressRun, MixedModelWritesEveryRecordUnderItsElement) {
  const std::string b = base("mixed");
  const ModelFiles m = writemixed(b);
  // geometry and stiffness, no solution, both stress stages
  ASSERT_EQ(run(b, "0,0,0,0,1,0,1,1"), 0) << (rep.messages.empty() ? "" : rep.messages[0]);
  EXPECT_TRUE(rep.messages.empty());

  // Both groups under εx alone: group 1 in plane stress, group 2 in plane
  // strain, as the group asks.
  const double ps = 1000 * kEps / (1 - 0.0625), psy = 0.25 * ps;
  const double pex = 2000 * kEps * 0.8 / (1.2 * 0.6), pey = 2000 * kEps * 0.2 / (1.2 * 0.6);

  struct Want {
    int element, node, group, type;
    double sx, sy;
  };
  const std::vector<Want> nsr = {
      {1, 1, 1, 13, ps, psy}, {1, 2, 1, 13, ps, psy}, {1, 3, 1, 13, ps, psy}, {1, 4, 1, 13, ps, psy},
      {3, 2, 1, 2, ps, psy},  {3, 5, 1, 2, ps, psy},  {3, 6, 1, 2, ps, psy},
      {5, 2, 2, 2, pex, pey}, {5, 6, 2, 2, pex, pey}, {5, 3, 2, 2, pex, pey},
  };
  const auto blocks = readBlocks(b + ".NSR");
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[0].size(), nsr.size());
  for (std::size_t i = 0; i < nsr.size(); ++i) {
    const Record& r = blocks[0][i];
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[0], nsr[i].element) << i;
    EXPECT_EQ(r[1], nsr[i].node) << i;
    EXPECT_EQ(r[2], nsr[i].group) << i;
    EXPECT_EQ(r[3], nsr[i].type) << i;
    EXPECT_NEAR(r[4], nsr[i].sx, 1e-9) << i;
    EXPECT_NEAR(r[5], nsr[i].sy, 1e-9) << i;
    for (int k = 6; k < 17; ++k) EXPECT_NEAR(r[k], 0.0, 1e-9) << i << " field " << k + 1;
    // rigid translation: no stress
    for (int k = 4; k < 17; ++k) EXPECT_NEAR(blocks[1][i][k], 0.0, 1e-9) << i;
  }

  // Element axes turned by each element's own angle.
  const auto nsl = readBlocks(b + ".NSL");
  ASSERT_EQ(nsl.size(), 2u);
  ASSERT_EQ(nsl[0].size(), nsr.size());
  // type 13 with angle 0: its axes are X and Y
  EXPECT_NEAR(nsl[0][0][4], ps, 1e-9);
  EXPECT_NEAR(nsl[0][0][5], psy, 1e-9);
  // element 3 (axes X, Y) turned by pi/2: Sx' = Sy, Sy' = Sx
  EXPECT_NEAR(nsl[0][4][4], psy, 1e-9);
  EXPECT_NEAR(nsl[0][4][5], ps, 1e-9);
  EXPECT_NEAR(nsl[0][4][7], 0.0, 1e-9);
  // element 5: local x along node 2 -> node 6 at atan(1/2) to X, turned
  // back by 0.3
  const double psi = std::atan2(1.0, 2.0) - 0.3;
  EXPECT_NEAR(nsl[0][7][4], pex * std::cos(psi) * std::cos(psi) + pey * std::sin(psi) * std::sin(psi),
              1e-9);
  EXPECT_NEAR(nsl[0][7][4] + nsl[0][7][5], pex + pey, 1e-9);
  for (const Record& r : nsl[0])
    for (int k : {6, 8, 9, 12, 13, 14, 15, 16}) EXPECT_EQ(r[k], 0.0);

  // The bar is element 4: Sx = E eps L / L, SC = |Sx|.
  const auto les = readBlocks(b + ".LES");
  ASSERT_EQ(les.size(), 2u);
  ASSERT_EQ(les[0].size(), 2u);  // one record of two lines
  const Record& l1 = les[0][0];
  ASSERT_EQ(l1.size(), 17u);
  EXPECT_EQ(l1[0], 4);
  EXPECT_EQ(l1[1], 1);
  EXPECT_EQ(l1[2], 5);
  EXPECT_EQ(l1[3], 0);
  EXPECT_NEAR(l1[4], 2000 * kEps, 1e-12);
  EXPECT_NEAR(l1[16], 2000 * kEps, 1e-12);
  ASSERT_EQ(les[0][1].size(), 13u);
  EXPECT_NEAR(les[0][1][0], 2000 * kEps, 1e-12);
  EXPECT_NEAR(les[1][0][4], 0.0, 1e-12);

  // Averages: one record per element node (link and bar included), the
  // group's value at the node, 0 where the group has no plane element.
  const auto nsa = readBlocks(b + ".NSA");
  ASSERT_EQ(nsa.size(), 2u);
  ASSERT_EQ(nsa[0].size(), 4u + 2u + 3u + 2u + 3u);
  const Record& link = nsa[0][4];  // element 2, node 2, group 1
  EXPECT_EQ(link[0], 2);
  EXPECT_EQ(link[1], 2);
  EXPECT_EQ(link[3], 15);
  EXPECT_NEAR(link[4], ps, 1e-9);
  const Record& bar = nsa[0][9];  // element 4, node 1, group 2: nothing there
  EXPECT_EQ(bar[0], 4);
  EXPECT_EQ(bar[2], 2);
  for (int k = 4; k < 17; ++k) EXPECT_EQ(bar[k], 0.0);
  EXPECT_NEAR(nsa[0][11][4], pex, 1e-9);  // element 5, node 2, group 2 apart from group 1
  EXPECT_EQ(readBlocks(b + ".RSA")[0].size(), 2u * 6u);
  EXPECT_EQ(readBlocks(b + ".NLA").size(), 2u);
  EXPECT_EQ(readBlocks(b + ".RLA")[1].size(), 2u * 6u);
}

TEST_F(StressRun, AveragesOfTheRunEqualThoseOfTheStressFilesReadBack) {
  // The averaging stage of a run takes the element-node stresses from
  // memory; averaging the ".NSR" and ".NSL" the run wrote must give the
  // same four files (global and element axes differ on the turned
  // triangles, so a mix-up of the two shows).
  const std::string b = base("mixed");
  const ModelFiles m = writemixed(b);
  ASSERT_EQ(run(b, "0,0,0,0,1,0,1,1"), 0);
  const char* const files[] = {".NSA", ".NLA", ".RSA", ".RLA"};
  std::vector<std::vector<Block>> ofrun;
  for (const char* ext : files) ofrun.push_back(readBlocks(b + ext));

  solver::stress::StressInput in;
  in.modelbase = b;
  in.apppath = appDir();
  in.nloadcases = 2;
  solver::stress::stressaverage(in, rep);
  for (std::size_t f = 0; f < std::size(files); ++f) {
    SCOPED_TRACE(files[f]);
    const std::vector<Block> again = readBlocks(b + files[f]);
    ASSERT_EQ(again.size(), ofrun[f].size());
    for (std::size_t lc = 0; lc < again.size(); ++lc) {
      ASSERT_EQ(again[lc].size(), ofrun[f][lc].size());
      for (std::size_t r = 0; r < again[lc].size(); ++r) {
        ASSERT_EQ(again[lc][r].size(), ofrun[f][lc][r].size());
        for (std::size_t k = 0; k < again[lc][r].size(); ++k)
          EXPECT_NEAR(again[lc][r][k], ofrun[f][lc][r][k], 1e-12 * (1 + std::fabs(ofrun[f][lc][r][k])))
              << "load case " << lc + 1 << ", record " << r + 1 << ", field " << k + 1;
      }
    }
  }
}

TEST_F(StressRun, StagesOfOneRunShareTheModelAndWriteWhatEachWritesAlone) {
  // The stress stages of a run read the model once and hand it on, its
  // element table taken from the geometry stage's tables instead of the
  // ".tek": the files they write are, byte for byte, those of each stage
  // reading the model itself, and the run holds nothing of it after its
  // stress window.
  const std::string b = base("mixed");
  const ModelFiles m = writemixed(b);
  solver::RunState rs;
  ASSERT_EQ(run(b, "0,0,0,0,1,0,1,1", rs), 0);
  EXPECT_EQ(rs.stressmodel, nullptr);
  ASSERT_EQ(rs.elements.rows, static_cast<int>(m.elements.size()) + 1);
  const char* const files[] = {".LES", ".NSR", ".NSL", ".NSA", ".NLA", ".RSA", ".RLA"};
  std::vector<std::string> ofrun;
  for (const char* ext : files) {
    ofrun.emplace_back();
    ASSERT_TRUE(pio::readWholeFile(b + ext, ofrun.back())) << ext;
  }

  solver::stress::StressInput in;
  in.modelbase = b;
  in.apppath = appDir();
  in.nloadcases = 2;
  solver::Displacements disp;
  solver::NodalSums sums;
  solver::stress::linestress(in, disp, rep);
  solver::stress::nodalstress(in, disp, rep, &sums);
  solver::stress::stressaverage(in, rep, &sums);
  for (std::size_t f = 0; f < std::size(files); ++f) {
    std::string alone;
    ASSERT_TRUE(pio::readWholeFile(b + files[f], alone)) << files[f];
    EXPECT_EQ(alone, ofrun[f]) << files[f];
  }
}

TEST_F(StressRun, AveragingShowsItsProgressAndTheRecordItReads) {
  // The averaging stage counts the records of both passes in the stress
  // window and shows the group and node of the record it reads, ending on
  // the last record of the element-axes file: from memory in a run, from
  // the two files when they are averaged alone.
  const std::string b = base("mixed");
  const ModelFiles m = writemixed(b);
  ASSERT_EQ(run(b, "0,0,0,0,1,0,1,1"), 0);
  const std::vector<Block> nsl = readBlocks(b + ".NSL");
  ASSERT_FALSE(nsl.empty());
  ASSERT_FALSE(nsl.back().empty());
  const Record& last = nsl.back().back();
  const std::pair<int, int> lastrecord{static_cast<int>(last[2]), static_cast<int>(last[1])};
  ASSERT_FALSE(rep.groupnodes.empty());
  EXPECT_EQ(rep.groupnodes.back(), lastrecord);
  EXPECT_EQ(rep.percents.back(), " 100%");

  Recorder alone;
  solver::stress::StressInput in;
  in.modelbase = b;
  in.apppath = appDir();
  in.nloadcases = 2;
  solver::stress::stressaverage(in, alone);
  ASSERT_FALSE(alone.percents.empty());
  EXPECT_EQ(alone.percents.back(), " 100%");
  int before = -1;
  for (const std::string& p : alone.percents) {
    const int pct = std::stoi(p);
    EXPECT_GE(pct, before) << p;
    before = pct;
  }
  ASSERT_FALSE(alone.groupnodes.empty());
  EXPECT_EQ(alone.groupnodes.back(), lastrecord);
}

TEST_F(StressRun, FourTriangleElementWritesTheMeanOfItsTrianglesAtEachCorner) {
  // A 2 x 1 type-13 element with only corner 3 moved by d along X. The
  // triangles 1-2-3, 1-3-4, 1-2-4, 2-3-4 have (εx, γxy) = (0, d),
  // (d/2, 0), (0, 0) and (d/2, d); each corner is the mean of the three
  // triangles that meet there.
  const double d = 1e-3, E = 1000, nu = 0.25;
  const std::string b = base("quad13");
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  m.elements = {{13, {1, 2, 3, 4}, 1, 0.0}};
  m.groups = {{E, nu, 1, 0}};
  m.write(b);
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  writeFile(b + ".RVP", "4,1\r\n0,0\r\n0,0\r\n" + pio::fieldDouble(d) + ",0\r\n0,0\r\n\"END\"\r\n");
  ASSERT_EQ(run(b, "0,0,1,0,1,0,0,1"), 0);
  const double ex[4] = {d / 6, d / 6, d / 3, d / 3};
  const double gxy[4] = {d / 3, 2 * d / 3, 2 * d / 3, d / 3};
  const auto nsr = readBlocks(b + ".NSR");
  ASSERT_EQ(nsr.size(), 1u);
  ASSERT_EQ(nsr[0].size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const Record& r = nsr[0][k];
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], k + 1);
    EXPECT_NEAR(r[4], E / (1 - nu * nu) * ex[k], 1e-12) << k;
    EXPECT_NEAR(r[5], nu * E / (1 - nu * nu) * ex[k], 1e-12) << k;
    EXPECT_NEAR(r[7], E / (2 * (1 + nu)) * gxy[k], 1e-12) << k;
  }
}

TEST_F(StressRun, DisplacementsThatDoNotFitTheModelFailTheRun) {
  const std::string b = base("mixed");
  const ModelFiles m = mixedModel();
  const std::string good = stretchRvp(6, m.nodes, 2);
  struct Case {
    const char* name;
    std::string rvp;  // empty: no file
  };
  const Case cases[] = {
      {"no displacement file", ""},
      {"another model's node count", stretchRvp(5, m.nodes, 2)},
      {"one load case of two", stretchRvp(6, m.nodes, 1)},
      {"last block cut short", good.substr(0, good.size() - 20)},
  };
  for (const auto& c : cases) {
    m.write(b);
    writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
    fs::remove(b + ".RVP");
    if (!c.rvp.empty()) writeFile(b + ".RVP", c.rvp);
    writeFile(b + ".NSR", "old");
    rep = Recorder{};
    EXPECT_NE(run(b, "0,0,0,0,1,0,1,1"), 0) << c.name;
    // Both stress stages reported, each naming itself, the model and the
    // reason; the nodal one ended the run.
    ASSERT_EQ(rep.messages.size(), 3u) << c.name;
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(rep.messages[k].rfind(std::string("Error occured in ") +
                                          (k == 0 ? "Line Element stress 3.1" : "Nodal Stress 2.1") +
                                          " for the model " + b + ": Displacements not found",
                                      0),
                0u)
          << c.name << ": " << rep.messages[k];
    EXPECT_EQ(rep.errors.size(), 2u) << c.name;
    EXPECT_EQ(rep.messages.back(), "CALCULATION STOPPED") << c.name;
    for (const char* ext : {".LES", ".NSR", ".NSL", ".NSA", ".RSA"})
      EXPECT_FALSE(fs::exists(b + ext)) << c.name << " " << ext;
    EXPECT_FALSE(fs::exists(app / "VOD.CTR")) << c.name;
  }
}

TEST_F(StressRun, BarWithoutAreaIsRefusedBeforeAnyStressIsWritten) {
  // A bar without area under an axial element load: the group is refused as
  // bad input, so no stress stage writes anything.
  const std::string b = base("mixed");
  ModelFiles m = mixedModel();
  m.groups.push_back({1000, 0.25, 0, 0});
  m.elements.push_back({1, {5, 6}, 3});
  m.write(b);
  writeFile(b + ".ell", "1\r\n6,1,2\r\n0\r\n");
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  writeFile(b + ".RVP", stretchRvp(6, m.nodes, 2));
  EXPECT_NE(run(b, "0,0,0,0,1,0,1,1"), 0);
  ASSERT_FALSE(rep.errors.empty());
  EXPECT_EQ(rep.messages.back(), "CALCULATION STOPPED");
  for (const char* ext : {".LES", ".NSR", ".NSA"}) EXPECT_FALSE(fs::exists(b + ext)) << ext;
  EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
}

TEST_F(StressRun, ShortAngleFileStopsTheNodalStage) {
  const std::string b = base("mixed");
  const ModelFiles m = mixedModel();
  m.write(b);
  writeFile(b + ".rot", "0\r\n0\r\n");
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  writeFile(b + ".RVP", stretchRvp(6, m.nodes, 2));
  EXPECT_NE(run(b, "0,0,0,0,1,0,0,1"), 0);
  EXPECT_FALSE(fs::exists(b + ".NSR"));
  EXPECT_FALSE(fs::exists(b + ".NSA"));
  // The last words name the stage, the model and the file that failed.
  ASSERT_EQ(rep.messages.size(), 2u);
  EXPECT_EQ(rep.messages[0].rfind("Error occured in Nodal Stress 2.1 for the model " + b + ": ", 0), 0u)
      << rep.messages[0];
  EXPECT_NE(rep.messages[0].find(b + ".rot, line"), std::string::npos) << rep.messages[0];
  EXPECT_EQ(rep.messages.back(), "CALCULATION STOPPED");
}

TEST_F(StressRun, MissingAngleFileMeansAngleZero) {
  const std::string b = base("mixed");
  const ModelFiles m = mixedModel();
  m.write(b);
  fs::remove(b + ".rot");
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  writeFile(b + ".RVP", stretchRvp(6, m.nodes, 2));
  ASSERT_EQ(run(b, "0,0,0,0,1,0,1,1"), 0);
  const auto nsl = readBlocks(b + ".NSL");
  // element 3 (axes X, Y) no longer turned
  EXPECT_NEAR(nsl[0][4][4], 1000 * kEps / (1 - 0.0625), 1e-9);
}

TEST_F(StressRun, ModelWithoutStressElementsNeedsNoDisplacements) {
  // A type-17 bar and a link: no stage computes anything, so a missing
  // displacement file is no error and every block is its "END" line.
  const std::string b = base("strings");
  ModelFiles m;
  m.nodes = {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}};
  m.elements = {{17, {1, 2}, 1}, {15, {2, 3}, 1}};
  m.groups = {{1000, 0.3, 1, 0}};
  m.nloadcases = 3;
  m.write(b);
  writeFile(b + ".vpl", "1\r\n1,1,0\r\n");
  ASSERT_EQ(run(b, "0,0,0,0,1,0,1,1"), 0) << (rep.messages.empty() ? "" : rep.messages[0]);
  for (const char* ext : {".LES", ".NSR", ".NSL"}) {
    const auto blocks = readBlocks(b + ext);
    ASSERT_EQ(blocks.size(), 3u) << ext;
    for (const auto& blk : blocks) EXPECT_TRUE(blk.empty()) << ext;
  }
  // still one averaged record per element node, every value 0
  const auto nsa = readBlocks(b + ".NSA");
  ASSERT_EQ(nsa.size(), 3u);
  ASSERT_EQ(nsa[2].size(), 4u);
  EXPECT_EQ(nsa[2][3][0], 2);
  EXPECT_EQ(nsa[2][3][1], 3);
  EXPECT_EQ(nsa[2][3][3], 15);
  for (const auto& r : nsa[2])
    for (int k = 4; k < 17; ++k) EXPECT_EQ(r[k], 0.0);
}

TEST_F(StressRun, KillResultsDeletesOnlyExistingStressFilesQuietly) {
  const std::string b = base("frame");
  solver::stress::killresults(b);  // nothing there: nothing happens
  writeFile(b + ".LES", "x");
  writeFile(b + ".nsr", "x");
  writeFile(b + ".RVP", "keep");
  writeFile(b + ".tek", "keep");
  writeFile(base("frame2") + ".LES", "keep");
  solver::stress::killresults(b);
  EXPECT_FALSE(fs::exists(b + ".LES"));
  EXPECT_FALSE(fs::exists(b + ".nsr"));
  EXPECT_TRUE(fs::exists(b + ".RVP"));
  EXPECT_TRUE(fs::exists(b + ".tek"));
  EXPECT_TRUE(fs::exists(base("frame2") + ".LES"));
}
