// Stage "Nodal Force 1.0": the band product, the ".KRT" text, and whole
// runs in memory (masses of the mass stage injected) with their failures.
#include <cmath>
#include <functional>

#include "fixture.h"
#include "platform/io/files.h"
#include "solver/driver/driver.h"
#include "solver/driver/stages.h"
#include "solver/static/nodalforce.h"
#include "support/folders.h"

using namespace loadtest;
using solver::RunState;

namespace {

TEST(NodalForce, KrtTextOfABarFixedAtOneEnd) {
  // Two nodes, one load case: K u = (-P, 0, 0 | P, 0, 0), applied P at
  // node 2 DX.
  RunState rs = memoryModel(0, {{0, 0, 0}, {1000, 0, 0}}, {{1, {1, 2}}});
  solver::Table2<double> forcevec;
  forcevec.dim(1, rs.neq);
  forcevec(1, 1) = -1000;
  forcevec(1, 4) = 1000;
  rs.loadvec(1, 4) = 1000;
  EXPECT_EQ(solver::statics::krttext(rs, forcevec),
            " 2" + std::string(13, ' ') + "0 \r\n"
            " 1 -1000,0,0\r\n"
            " 2 0,0,0\r\n"
            "0,-1000,0,0\r\n"
            "\"END\"\r\n");
}

TEST(NodalForce, ProductOfASymmetricMatrix) {
  // K = [[4, 1, 0], [1, 5, 2], [0, 2, 6]] and a fourth equation of its own,
  // u = (1, 2, 3) and (0, 0, 1).
  RunState rs = memoryModel(1, {{0, 0, 0}, {1, 0, 0}}, {}, 0, 2);  // 4 equations
  const double band[5][3] = {{0, 0, 0}, {0, 4, 1}, {0, 5, 2}, {0, 6, 0}, {0, 1, 0}};
  const solver::sparse::SparseMatrix k = solver::sparse::fromband(&band[0][0], 3, 4);
  const double u[2][4] = {{1, 2, 3, 0}, {0, 0, 1, 0}};
  for (int lc = 1; lc <= 2; ++lc)
    for (int i = 1; i <= 4; ++i) rs.loadvec(lc, i) = u[lc - 1][i - 1];
  solver::Table2<double> f;
  solver::statics::stiffnessproduct(rs, k, f);
  const double want[2][4] = {{6, 17, 22, 0}, {0, 2, 6, 0}};
  for (int lc = 1; lc <= 2; ++lc)
    for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(f(lc, i), want[lc - 1][i - 1]) << lc << "," << i;
}

// A program folder with the catalogue and the size declaration, and a
// model folder; whole runs in this process.
class ForceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const testfolders::DerbinFolder f = testfolders::derbinFolder("loads", false);
    root = f.root;
    app = f.app;
    base = f.models / "m";
  }
  void TearDown() override { fs::remove_all(root); }

 public:
  fs::path file(const std::string& ext) const { return base.string() + ext; }

 protected:

  // Runs stiffness, the injected mass stage (every freedom `mass`), the
  // static and nodal-force stages; returns the exit status.
  int run(const Model& m, double mass = 0.0) {
    m.write(base);
    writeFile(app / "VOD.CTR",
              "\"" + base.string() + "\"\r\n0,1," + std::to_string(m.anatype) + ",0,1,1,0,0\r\n");
    solver::StageTable st = solver::defaultstages();
    st.massmatrix = [mass](RunState& rs, solver::StageReporter&) { rs.nodalmass.assign(rs.neq + 1, mass); };
    rs = RunState{};
    return solver::runbatch(rs, app.string() + "/", rec, st);
  }

  fs::path root, app, base;
  RunState rs;
  Recorder rec;
};

// Two bars along X, fixed at node 1, pulled at node 3.
Model barPair() {
  Model m;
  m.anatype = 0;
  m.nodes = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}};
  m.elements = {{1, {1, 2}}, {1, {2, 3}}};
  m.constraints = clamp(1, {1, 2, 3});
  for (int n : {2, 3})
    for (int c : {2, 3}) m.constraints.push_back(std::to_string(n) + "," + std::to_string(c) + ",0");
  m.cases = {{0, {}, {"3,1,1000"}, {}}};
  return m;
}

TEST_F(ForceRun, GravityReactionsAreMinusMassTimesAcceleration) {
  // Element masses of 2 on every freedom (injected for the mass stage) and
  // nodal masses of 3 at node 2; gravity -9.81 along X with the switch on,
  // then the same without it.
  Model m = barPair();
  m.cases = {{1, {-9.81, 0, 0, 0, 1}, {"2,1,3"}, {}}, {1, {-9.81, 0, 0, 0, 0}, {"2,1,3"}, {}}};
  ASSERT_EQ(run(m, 2.0), 0);
  const auto b = readKrt(file(".KRT"), 3, 3);
  ASSERT_EQ(b.size(), 2u);
  const double g = static_cast<float>(-9.81);  // the load case holds singles
  EXPECT_NEAR(b[0].totals[0], -(3 * 2.0 + 3.0) * g, 1e-9 * 90);
  EXPECT_NEAR(b[1].totals[0], -3.0 * g, 1e-9 * 30);
  // The support takes it all; the free nodes are in equilibrium.
  EXPECT_NEAR(b[0].values[0], b[0].totals[0], 1e-9 * 90);
  EXPECT_NEAR(b[0].values[3], 0.0, 1e-9 * 90);
  EXPECT_NEAR(b[0].values[6], 0.0, 1e-9 * 90);
}

TEST_F(ForceRun, PrescribedEndMovesInCaseOneAndHoldsInTheOthers) {
  // Node 3 prescribed 0.5 along X: in case 1 the bars (EA / 2L = 10500 in
  // series) pull it back with 5250; in case 2 it is a fixed support and
  // shares a load at node 2 with node 1.
  Model m = barPair();
  m.constraints.push_back("3,1,0.5");
  m.cases = {{0, {}, {}, {}}, {0, {}, {"2,1,1000"}, {}}};
  ASSERT_EQ(run(m), 0);
  const auto b = readKrt(file(".KRT"), 3, 3);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NEAR(b[0].values[0], -5250, 1e-9 * 5250);
  EXPECT_NEAR(b[0].values[6], 5250, 1e-9 * 5250);
  EXPECT_NEAR(b[0].totals[0], 0.0, 1e-9 * 5250);
  EXPECT_NEAR(b[1].values[0], -500, 1e-9 * 1000);
  EXPECT_NEAR(b[1].values[3], 0.0, 1e-9 * 1000);
  EXPECT_NEAR(b[1].values[6], -500, 1e-9 * 1000);
  EXPECT_NEAR(b[1].totals[0], -1000, 1e-9 * 1000);
}

TEST_F(ForceRun, SpringForcesAreThoseOfTheMatrixSolvedWith) {
  // One node on a spring to the ground: 1000 on DX, DY and DZ and a
  // coupling DX-DY of 500, written above the diagonal, below it or on both
  // sides; 1000 along X. The symmetric matrix gives u = (4/3, -2/3, 0) and
  // spring forces K u = (1000, 0, 0): the reaction balances the load and
  // nothing acts along Y. Different values on the two sides are refused
  // before anything is solved.
  struct Case {
    const char* name;
    float above, below;
    bool refused;
  };
  const Case cases[] = {
      {"above the diagonal", 500, 0, false},
      {"below the diagonal", 0, 500, false},
      {"both sides alike", 500, 500, false},
      {"both sides unequal", 500, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.anatype = 3;
    m.nodes = {{0, 0, 0}};
    m.elements = {{16, {1}}};
    m.constraints = clamp(1, {4, 5, 6});
    m.cases = {{0, {}, {"1,1,1000"}, {}}};
    m.write(base);
    pio::FieldWriter mlt;
    mlt.integer(1).endl().text("K").endl();
    for (int p = 1; p <= 12; ++p) mlt.num(0).endl();
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= 6; ++j)
        mlt.num(i == j && i <= 3 ? 1000.0 : i == 1 && j == 2 ? c.above : i == 2 && j == 1 ? c.below : 0.0);
      mlt.endl();
    }
    writeFile(file(".mlt"), mlt.str());
    fs::remove(file(".RVP"));
    fs::remove(file(".KRT"));
    rec = Recorder{};
    writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0,3,0,1,1,0,0\r\n");
    rs = RunState{};
    const int status = solver::runbatch(rs, app.string() + "/", rec, solver::defaultstages());
    if (c.refused) {
      EXPECT_NE(status, 0);
      EXPECT_FALSE(fs::exists(file(".RVP")));
      EXPECT_FALSE(fs::exists(file(".KRT")));
      // The stiffness stage shows the reason beside its error display.
      bool named = false;
      for (const std::string& t : rec.details)
        named = named || t.find("element record 1 (the spring at node 1): THE SPRING MATRIX OF GROUP 1 COUPLES DX "
                                "AND DY BY 500 ABOVE ITS DIAGONAL AND BY 400 BELOW IT") != std::string::npos;
      EXPECT_TRUE(named) << ::testing::PrintToString(rec.details);
      continue;
    }
    ASSERT_EQ(status, 0) << ::testing::PrintToString(rec.messages);
    const auto u = readRvp(file(".RVP"), 1, 6);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_NEAR(u[0][0], 4.0 / 3.0, 1e-12);
    EXPECT_NEAR(u[0][1], -2.0 / 3.0, 1e-12);
    const auto b = readKrt(file(".KRT"), 1, 6);
    ASSERT_EQ(b.size(), 1u);
    const double want[6] = {-1000, 0, 0, 0, 0, 0};
    for (int d = 0; d < 6; ++d) {
      EXPECT_NEAR(b[0].values[d], want[d], 1e-9) << d;
      EXPECT_NEAR(b[0].totals[d], want[d], 1e-9) << d;
    }
  }
}

TEST_F(ForceRun, GapModelLeavesNoOldForceFile) {
  // The gap iteration replaces the static and nodal-force stages; an old
  // ".KRT" must not look like a result of this run.
  Model m = barPair();
  m.elements.push_back({14, {2, 3}});
  m.write(base);
  writeFile(file(".KRT"), "old");
  writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0,0,0,1,0,0,0\r\n");
  solver::StageTable st = solver::defaultstages();
  bool forces = false;
  st.nonlinear = [](RunState&, solver::StageReporter&) {};
  st.nodalforce = [&forces](RunState&, solver::StageReporter&) { forces = true; };
  EXPECT_EQ(solver::runbatch(rs, app.string() + "/", rec, st), 0);
  EXPECT_FALSE(forces);
  EXPECT_FALSE(fs::exists(file(".KRT")));
}

TEST_F(ForceRun, FailureStopsOnlyThisStageAndLeavesNoForceFile) {
  struct Case {
    const char* name;
    std::function<void(solver::StageTable&, ForceRun&)> spoil;
    int errnum, line;
  };
  const Case cases[] = {
      {"matrix neither in memory nor in its file",
       [](solver::StageTable& st, ForceRun& t) {
         st.nodalforce = [&t](RunState& rs, solver::StageReporter& rep) {
           rs.kmatrix = solver::sparse::SparseMatrix();
           fs::remove(t.file(".MAT"));
           solver::stages::nodalforce(rs, rep);
         };
       },
       solver::err::kFileNotFound, 6020},
      // The stage builds the loads again only without those of a static
      // solution in the run.
      {"element loads unreadable on the rebuild",
       [](solver::StageTable& st, ForceRun& t) {
         st.nodalforce = [&t](RunState& rs, solver::StageReporter& rep) {
           writeFile(t.file(".ell"), "2\r\n1,1,\"x\"\r\n1,1,1\r\n");
           rs.appliedloads.clear();
           solver::stages::nodalforce(rs, rep);
         };
       },
       solver::err::kTypeMismatch, 21200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = barPair();
    m.write(base);
    writeFile(file(".KRT"), "old");
    writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0,0,0,1,1,1,0\r\n");
    solver::StageTable st = solver::defaultstages();
    c.spoil(st, *this);
    bool stressRan = false;
    st.linestress = [&stressRan](RunState&, solver::StageReporter&) { stressRan = true; };
    rs = RunState{};
    rec = Recorder{};
    EXPECT_NE(solver::runbatch(rs, app.string() + "/", rec, st), 0);
    EXPECT_TRUE(stressRan);
    ASSERT_FALSE(rec.errors.empty());
    EXPECT_EQ(rec.errors.back(), std::make_pair(c.errnum, c.line));
    ASSERT_FALSE(rec.messages.empty());
    // A matrix file the run wrote itself and found removed is told for
    // what it is after the stage's own words.
    const bool removed = c.errnum == solver::err::kFileNotFound;
    if (removed) {
      EXPECT_NE(rec.messages.back().find("m.MAT was replaced or removed by another analysis"), std::string::npos);
      ASSERT_GE(rec.messages.size(), 2U);
    }
    EXPECT_EQ(rec.messages[rec.messages.size() - (removed ? 2 : 1)], "PROCESS STOPPED");
    EXPECT_FALSE(fs::exists(file(".KRT")));
    EXPECT_TRUE(fs::exists(file(".RVP")));
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  }
}

TEST_F(ForceRun, WithoutDisplacementsTheStageStops) {
  RunState fresh = memoryModel(0, {{0, 0, 0}, {1, 0, 0}}, {{1, {1, 2}}});
  fresh.modelbase = base.string();
  fresh.loadvec.clear();
  solver::statics::nodalforce(fresh, rec);
  EXPECT_TRUE(solver::endedfailed(fresh, solver::FailedEnd::NodalForces));
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0], "PROCESS STOPPED");
}

}  // namespace
