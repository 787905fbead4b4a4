// The load editors checked through the solver: a load case and a
// combination added to the cantilever give the factored sum of the two
// load cases, and deleting the portal's first load case leaves the other
// with the results it had.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "loads/combinations.h"
#include "loads/loadcases.h"
#include "loads/loadedit.h"
#include "model/catalogue.h"
#include "model/filecommands.h"
#include "model/modelfiles.h"
#include "post/resultreaders.h"
#include "support/derbin_run.h"
#include "support/files.h"
#include "support/folders.h"

namespace fs = std::filesystem;

namespace {

using Displacements = std::vector<std::array<float, 3>>;

class EditorsThroughDerbin : public ::testing::Test {
 protected:
  void SetUp() override {
    const testfolders::DerbinFolder f = testfolders::derbinFolder("loads_editors_derbin");
    root = f.root;
    app = f.app;
  }
  void TearDown() override { fs::remove_all(root); }

  // Copies an example's file set and opens it.
  void open(const std::string& name) {
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == name) fs::copy_file(f.path(), root / "models" / f.path().filename());
    base = root / "models" / name;
    model::setdefaultmodelsize(p.model);
    ASSERT_TRUE(model::readeltyp(p.model, FEA_DATA_DIR).ok());
    ASSERT_TRUE(model::clearmodel(p));
    ASSERT_EQ(model::openmodel(p, base).code, model::OpenResult::Code::Opened);
    p.model.analysis.renumber = 0;
  }

  // Saves, runs the stiffness and static stages.
  void analyse() {
    ASSERT_TRUE(model::savemodel(p, base).ok());
    testfiles::writeFile(app / "VOD.CTR",
                         "\"" + base.string() + "\"\r\n0,0," + std::to_string(p.model.dofmode) + ",0,1,1,0,0\r\n");
    const derbinrun::Outcome r = derbinrun::run(app);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.status(), 0) << r.err;
  }

  // Translations of every node for the given factors per load case.
  Displacements displacements(const std::vector<float>& factors) {
    EXPECT_TRUE(post::readrvp(p, base, factors).ok());
    Displacements d;
    for (int n = 1; n <= p.model.nodecount(); ++n)
      d.push_back({p.model.nodes(1, n, 0), p.model.nodes(1, n, 1), p.model.nodes(1, n, 2)});
    return d;
  }

  fs::path root, app, base;
  model::Document p;
};

TEST_F(EditorsThroughDerbin, CombinationOfTwoLoadCasesIsTheirFactoredSum) {
  open("cantilever");
  model::Model& m = p.model;
  int& lc = p.current.curloadcase;
  ASSERT_EQ(m.loadcasecount(), 1);

  // A second load case with a lateral load at the tip (node 5).
  loads::LoadCaseEditor cases(m, lc, {});
  cases.open();
  cases.add();
  ASSERT_EQ(lc, 2);
  cases.form.name = "Lateral";
  cases.update();
  loads::FieldValues f;
  f[1] = 400.0f;
  ASSERT_TRUE(loads::applyfields(m, loads::EditMode::NodalLoads, lc, {5}, f).ok);

  // Combination 2: 1.35 x the tip load + 1.5 x the lateral load.
  int& comb = p.current.curcomb;
  loads::CombinationEditor combs(m, comb, {});
  combs.open();
  combs.add(false);
  ASSERT_EQ(comb, 2);
  combs.form.name = "ULS";
  combs.form.factor = "1.35";
  combs.update();
  combs.chooseloadcase(1);
  combs.form.factor = "1.5";
  combs.update();
  EXPECT_EQ(combs.form.equation, (std::vector<std::string>{"+ 1.35 x Tip load + 1.5 x Lateral "}));

  analyse();
  const Displacements tip = displacements({0, 1, 0});
  const Displacements lateral = displacements({0, 0, 1});
  const Displacements uls = displacements(post::combrow(m, 2));
  // The lateral case moves the tip sideways only, the tip load downwards only.
  EXPECT_GT(std::fabs(lateral.back()[1]), 1e-6);
  EXPECT_NEAR(lateral.back()[2], 0, 1e-9);
  EXPECT_NEAR(tip.back()[1], 0, 1e-9);
  for (size_t n = 0; n < uls.size(); ++n)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(uls[n][k], 1.35 * tip[n][k] + 1.5 * lateral[n][k], 1e-5 * (1 + std::fabs(uls[n][k])))
          << "node " << n + 1 << " component " << k;
}

TEST_F(EditorsThroughDerbin, DeletingTheFirstLoadCaseLeavesTheOtherAsItWas) {
  open("portal");
  model::Model& m = p.model;
  ASSERT_EQ(m.loadcasecount(), 2);
  ASSERT_GT(m.elemloads(1, 0, 0), 0);  // the first load case has element loads
  analyse();
  const Displacements wind = displacements({0, 0, 1});

  int& lc = p.current.curloadcase;
  lc = 1;
  loads::LoadCaseEditor cases(m, lc, [](const std::string&) { return 6; });
  cases.open();
  ASSERT_TRUE(cases.remove());
  ASSERT_EQ(m.loadcasecount(), 1);
  EXPECT_EQ(m.lcname[1], "Wind");
  EXPECT_EQ(m.elemloads(1, 0, 0), 0);
  // "Dead + Wind" now holds the wind's factor for load case 1.
  EXPECT_EQ(m.combfactor(3, 1), 1.5f);

  analyse();
  const Displacements after = displacements({0, 1});
  ASSERT_EQ(after.size(), wind.size());
  for (size_t n = 0; n < wind.size(); ++n)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[n][k], wind[n][k], 1e-6 * (1 + std::fabs(wind[n][k])));
}

}  // namespace
