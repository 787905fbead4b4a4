// Saving the model file set: all of it or nothing, and results that no
// longer describe the model removed by the save.
#include <cerrno>
#include <cstring>

#include "model/filecommands.h"
#include "model/modelfiles.h"
#include "support.h"

using namespace filestest;

namespace {

class SaveSet : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    work = root / "work";
    fs::create_directories(work);
    listen(p);
    p.model.hooks.confirm = [this](const std::string& q) {
      questions.push_back(q);
      return confirmanswer;
    };
    model::PlainMarks marks;
    ASSERT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
  }
  void TearDown() override {
    pio::setFileFault(nullptr);
    ProgramFolder::TearDown();
  }
  model::Document p;
  fs::path work;
  std::vector<std::string> questions;
  bool confirmanswer = false;
};

// Everything of the document that a save may change before it writes.
struct Tables {
  std::vector<float> nodes, elemloads, graphics, combfactor;
  std::vector<int> elements, elemgroup, consnode, loadnode, patches, selnodes;
  std::vector<double> elemrot, groupprop;
  std::vector<std::uint8_t> postelems, viewflags;
  int aoptmass, dofmode, nloads;
  bool resultsloaded;
  bool operator==(const Tables&) const = default;
};

Tables tables(const model::Document& d) {
  const model::Model& m = d.model;
  return {m.nodes.data,     m.elemloads.data,  m.graphics.data,       m.combfactor.data,
          m.elements.data,  m.elemgroup,       m.consnode,            m.loadnode.data,
          m.patches.data,   d.selection.selnodes, m.elemrot,          m.groupprop.data,
          d.results.postelems, d.work.elemviewflag.data, m.aoptmass, m.dofmode, m.nloads,
          d.results.resultsloaded};
}

// An injected failure at the write or the replacement of any file of the
// set leaves every file as it was, byte for byte, the tables in memory as
// before (packing, renumbering and the writers' changes undone), and says
// so once, naming the folder and the reason.
TEST_F(SaveSet, AFailureAtAnyFileLeavesFilesAndTablesAsTheyWere) {
  ASSERT_TRUE(model::openmodel(p, example("plate")).opened());
  // A deleted element, a deleted graphic entity and renumbering on: the save
  // would pack and renumber the tables.
  p.model.elements(2, 0) = 0;
  p.model.graphics(1, 0, 0) = 0;
  p.model.aoptrenumber = 1;
  p.results.resultsloaded = true;
  // An earlier set that differs from the model in every file.
  const fs::path base = work / "m";
  for (const std::string& ext : extensions()) writefile(base.string() + ext, "earlier " + ext + "\r\n");
  const auto files = fileset(base);
  const Tables before = tables(p);
  for (pio::FileStep step : {pio::FileStep::Write, pio::FileStep::Replace}) {
    for (const std::string& ext : extensions()) {
      SCOPED_TRACE(ext + (step == pio::FileStep::Write ? " write" : " replace"));
      pio::setFileFault([&](pio::FileStep s, const fs::path& f) {
        return s == step && f.extension() == ext ? EACCES : 0;
      });
      messages.clear();
      const model::SaveReport r = model::savemodel(p, base);
      EXPECT_EQ(r.code, model::SaveReport::Code::Failed);
      EXPECT_EQ(fileset(base), files);
      EXPECT_TRUE(tables(p) == before);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(work.string()), std::string::npos) << messages[0];
      EXPECT_NE(messages[0].find(std::strerror(EACCES)), std::string::npos) << messages[0];
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 11);

  // Without the fault the same save goes through and packs and renumbers.
  pio::setFileFault(nullptr);
  messages.clear();
  ASSERT_TRUE(model::savemodel(p, base).ok());
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(tables(p) == before);
  EXPECT_NE(fileset(base), files);
}

TEST_F(SaveSet, AChangeThatTheSolverReadsRemovesTheResults) {
  const fs::path base = work / "m";
  copyset(example("portal"), base);
  const std::vector<std::string> results = {".RVP", ".KRT", ".EIG", ".LES", ".NSR", ".MAT"};
  auto makeresults = [&] {
    for (const auto& e : results) writefile(fs::path(base.string() + e), "x");
    writefile(fs::path(base.string() + ".DAT"), "geometry");
  };
  auto left = [&] {
    std::vector<std::string> out;
    for (const auto& e : results)
      if (fs::exists(base.string() + e)) out.push_back(e);
    return out;
  };
  makeresults();
  ASSERT_TRUE(model::openmodel(p, base).opened());
  p.model.aoptrenumber = 0;

  struct Case {
    const char* what;
    std::function<void(model::Model&)> change;
    bool removes;
  };
  const Case cases[] = {
      {"nothing", [](model::Model&) {}, false},
      {"the description", [](model::Model& m) { m.description += " more"; }, false},
      {"a combination factor", [](model::Model& m) { m.combfactor(1, 1) += 1; }, false},
      {"a nodal load", [](model::Model& m) { m.loadval(1, 1) *= 2; }, true},
      {"a group property", [](model::Model& m) { m.groupprop(1, 1) *= 2; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeresults();
    p.results.resultsloaded = true;
    c.change(p.model);
    const model::SaveReport r = model::savemodel(p, base);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resultsremoved, c.removes);
    EXPECT_EQ(left(), c.removes ? std::vector<std::string>{} : results);
    EXPECT_EQ(p.results.resultsloaded, !c.removes);
    EXPECT_TRUE(fs::exists(base.string() + ".DAT"));
  }
  EXPECT_TRUE(messages.empty());
}

// A write-protected file is replaced only when the user says so; saying No
// saves nothing. Files the save would not change are not asked about.
TEST_F(SaveSet, AWriteProtectedFileIsReplacedOnlyAfterAsking) {
  const fs::path base = work / "m";
  copyset(example("portal"), base);
  const fs::path vpl = base.string() + ".vpl", tek = base.string() + ".tek";
  const auto readonly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(vpl, readonly);
  fs::permissions(tek, readonly);
  ASSERT_TRUE(model::openmodel(p, base).opened());
  p.model.aoptrenumber = 0;
  p.model.consval[1] = 0.5f;  // changes ".vpl" only
  const auto files = fileset(base);

  confirmanswer = false;
  EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Declined);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "The file " + vpl.string() + " is write-protected. Replace it anyway?");
  EXPECT_EQ(fileset(base), files);
  EXPECT_TRUE(messages.empty());

  confirmanswer = true;
  ASSERT_TRUE(model::savemodel(p, base).ok());
  EXPECT_NE(fileset(base), files);
  EXPECT_EQ(fs::status(vpl).permissions(), readonly);
}

// What no reader takes is never written: a slot of a type below 1 is no
// element, a load in a direction other than 1 to 3 no element load. The
// saved set opens again.
TEST_F(SaveSet, WhatTheReadersRefuseIsNeverWritten) {
  ASSERT_TRUE(model::openmodel(p, example("portal")).opened());
  p.model.aoptrenumber = 0;
  p.model.elements(2, 0) = -1;
  p.model.elemloads(1, 0, 0) = 2;
  for (int j = 1; j <= 2; ++j) {
    p.model.elemloads(1, j, 0) = 1;
    p.model.elemloads(1, j, 1) = j == 1 ? 4.0f : 2.0f;
    p.model.elemloads(1, j, 2) = 50;
  }
  ASSERT_TRUE(model::savemodel(p, work / "n").ok());
  ASSERT_EQ(model::openmodel(p, work / "n").code, model::OpenResult::Code::Opened);
  EXPECT_EQ(p.model.slotcount(), 3);
  EXPECT_EQ(p.model.elemloads(1, 0, 0), 1);
  EXPECT_EQ(p.model.elemloads(1, 1, 1), 2);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
