// A group deleted in the group dialog, checked through the solver: the
// spring matrix of the groups above it moves down with them, so a spring
// keeps its stiffness after an unused lower group is deleted.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "groups/groupedit.h"
#include "model/catalogue.h"
#include "model/filecommands.h"
#include "model/modelfiles.h"
#include "post/resultreaders.h"
#include "support/derbin_run.h"
#include "support/files.h"
#include "support/folders.h"

namespace fs = std::filesystem;

namespace {

class GroupsThroughDerbin : public ::testing::Test {
 protected:
  void SetUp() override {
    const testfolders::DerbinFolder f = testfolders::derbinFolder("groups_derbin");
    root = f.root;
    app = f.app;
    base = root / "models" / "spring";
  }
  void TearDown() override { fs::remove_all(root); }

  // Saves the model, analyses it (stiffness and static solution) and reads
  // the displacements of the first combination.
  void analyse() {
    model::Model& m = p.model;
    ASSERT_TRUE(model::savemodel(p, base).ok());
    testfolders::writeControl(app, base.string(), "0,0,3,0,1,1,0,0");
    const derbinrun::Outcome r = derbinrun::run(app);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.status(), 0) << r.err;
    ASSERT_TRUE(post::readrvp(p, base, post::combrow(m, 1)).ok());
  }

  fs::path root, app, base;
  model::Document p;
};

TEST_F(GroupsThroughDerbin, SpringKeepsItsStiffnessWhenALowerGroupIsDeleted) {
  model::Model& m = p.model;
  model::setdefaultmodelsize(m);
  ASSERT_TRUE(model::readeltyp(m, FEA_DATA_DIR).ok());
  ASSERT_TRUE(model::clearmodel(p));
  m.analysis.renumber = 0;

  // Group 1 (a beam group) unused; group 2 a spring of stiffness k on the
  // diagonal; one spring element at node 1, its rotations held.
  const double k[3] = {100, 200, 400}, F[3] = {10, -30, 50};
  m.groupprop(0, 0) = 2;
  m.groupname[2] = "spring";
  for (int i = 1; i <= 6; ++i) m.groupmatrix(2, i, i) = i <= 3 ? static_cast<float>(k[i - 1]) : 1000.0f;
  m.nodes(0, 0, 0) = 1;
  m.elements(1, 0) = 16;
  m.elements(1, 1) = 1;
  m.elemgroup[1] = 2;
  m.elements(0, 0) = 1;
  for (int d = 4; d <= 6; ++d) {
    ++m.ncons;
    m.consnode[m.ncons] = 1;
    m.consdof[m.ncons] = d;
    m.consval[m.ncons] = 0;
  }
  for (int d = 1; d <= 3; ++d) {
    m.loadnode(1, d) = 1;
    m.loaddof(1, d) = d;
    m.loadval(1, d) = static_cast<float>(F[d - 1]);
  }
  m.loadnode(1, 0) = 3;

  analyse();
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(m.nodes(1, 1, d), F[d] / k[d], 1e-6) << "before, freedom " << d + 1;

  groups::GroupEditor ed(m, p.current.curgroup, [](const std::string&) { return 6; });
  ed.open();
  ed.choosegroup(1);
  ed.onDelete();
  ASSERT_EQ(m.groupcount(), 1);
  ASSERT_EQ(m.elemgroup[1], 1);

  analyse();
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(m.nodes(1, 1, d), F[d] / k[d], 1e-6) << "after, freedom " << d + 1;
}

}  // namespace
