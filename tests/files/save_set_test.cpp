// Saving the model file set: all of it or nothing, and results that no
// longer describe the model removed by the save.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <latch>
#include <thread>
#include <tuple>

#include "model/filecommands.h"
#include "model/modelfiles.h"
#include "model/startup.h"
#include "support.h"
#include "support/pipes.h"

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
    pio::setWaitForDisk(true);
    ProgramFolder::TearDown();
  }
  model::Document p;
  fs::path work;
  std::vector<std::string> questions;
  bool confirmanswer = false;
};

// Everything of the document that a save may change before it writes, as
// references into the document: compared with a copy taken before (copied)
// without copying the tables again.
auto tables(const model::Document& d) {
  const model::Model& m = d.model;
  return std::tie(m.nodes.data, m.elemloads.data, m.graphics.data, m.combfactor.data, m.elements.data,
                  m.loadnode.data, m.patches.data, m.elemgroup, m.consnode, d.selection.selnodes, m.elemrot,
                  m.groupprop.data, d.results.postelems, d.work.elemviewflag.data, m.analysis.mass, m.dofmode,
                  m.nloads, d.results.resultsloaded);
}

template <class... T>
std::tuple<T...> copied(const std::tuple<const T&...>& refs) {
  return std::apply([](const T&... v) { return std::tuple<T...>(v...); }, refs);
}

// An injected failure at the write or the replacement of any file of the
// set leaves every file as it was, byte for byte, the tables in memory as
// before (packing, renumbering and the writers' changes undone), and says
// so once, naming the folder and the reason.
TEST_F(SaveSet, AFailureAtAnyFileLeavesFilesAndTablesAsTheyWere) {
  // What a failure leaves follows from the order of the steps, not from
  // the disk holding each write: the saves do not wait for it.
  pio::setWaitForDisk(false);
  // Tables just large enough for the plate: they are compared whole after
  // every failed save.
  writefile(app / "decmem.DAT", "100\r\n100\r\n100\r\n20\r\n20\r\n10\r\n4\r\n");
  model::PlainMarks marks;
  ASSERT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
  ASSERT_TRUE(model::openmodel(p, example("plate")).opened());
  // A deleted element, a deleted graphic entity and renumbering on: the save
  // would pack and renumber the tables.
  p.model.elements(2, 0) = 0;
  p.model.graphics(1, 0, 0) = 0;
  p.model.analysis.renumber = 1;
  p.results.resultsloaded = true;
  // An earlier set that differs from the model in every file.
  const fs::path base = work / "m";
  for (const std::string& ext : extensions()) writefile(base.string() + ext, "earlier " + ext + "\r\n");
  const auto files = fileset(base);
  const auto before = copied(tables(p));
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
  p.model.analysis.renumber = 0;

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
      {"a group property", [](model::Model& m) { m.groupprop(1, model::kModulus) *= 2; }, true},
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
  p.model.analysis.renumber = 0;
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
  p.model.analysis.renumber = 0;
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

// The entries of a folder, hidden ones too.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the program that opens the model `base`, changes it and saves it
// over itself, dying at file operation k (0: none) of the save, failing
// every replacement of ".lco" when `failing`. Returns its exit status: 3
// killed, 0 saved, 1 the save failed.
int savekilled(const fs::path& folder, const fs::path& base, int k, bool failing) {
  const std::string program = FEA_SAVE_KILL, kill = std::to_string(k);
  const char* const argv[] = {program.c_str(), folder.c_str(), base.c_str(), kill.c_str(),
                              failing ? "failing" : "plain", nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A save killed at any file operation (the process ends there, nothing of
// it runs on), then the model opened again: the set is the model before
// the save or the model saved, never a mix; no temporary or kept version
// stays; and exactly when the kill left the save unfinished the opening
// says what it did. The same for a save whose replacement of a file fails
// and that is killed while it puts the others back.
// The longest of the saves' tests, each a suite of its own: ctest runs
// them beside the others.
class SaveSetKilled : public SaveSet {};
class SaveSetRace : public SaveSet {};

TEST_F(SaveSetKilled, ASaveKilledAtAnyFileOperationLeavesOneModelOrTheOther) {
  // Tables just large enough for the portal, in this program and in the
  // one that saves: both open it by the hundred.
  writefile(app / "decmem.DAT", "20\r\n20\r\n20\r\n5\r\n20\r\n10\r\n4\r\n");
  const fs::path base = work / "m";
  auto putback = [&] {
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    copyset(example("portal"), base);
    fs::remove(base.string() + ".txt");  // a file the save makes new
  };
  putback();
  const auto before = fileset(base);
  const auto listing = entries(work);
  // The model saved: the same save, never stopped, of a copy elsewhere.
  const fs::path other = root / "other";
  fs::create_directories(other);
  copyset(base, other / "m");
  ASSERT_EQ(savekilled(app, other / "m", 0, false), 0);
  const auto saved = fileset(other / "m");
  ASSERT_NE(saved, before);
  EXPECT_EQ(saved.at(".txt"), "saved\r\n");

  model::Document fresh;
  {
    model::PlainMarks marks;
    ASSERT_EQ(model::startup(fresh, marks, {}), model::StartResult::Ready);
    ASSERT_EQ(fresh.model.sizes().nn, 20);
  }
  for (bool failing : {false, true}) {
    bool sawbefore = false, sawput = false;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(failing ? "failing save, " : "") + "killed at operation " + std::to_string(k));
      ASSERT_LT(k, 1000) << "the save never ends";
      putback();
      const int code = savekilled(app, base, k, failing);
      ASSERT_TRUE(code == 0 || code == 1 || code == 3) << code;
      const bool unfinished = fs::exists(model::savejournal(base));

      model::Document d = fresh;
      std::vector<std::string> said;
      d.model.hooks.message = [&said](const std::string& t, model::MessageIcon) { said.push_back(t); };
      const model::OpenResult r = model::openmodel(d, base);
      ASSERT_TRUE(r.opened()) << (said.empty() ? "" : said[0]);
      const auto now = fileset(base);
      EXPECT_TRUE(now == before || now == saved);
      EXPECT_EQ(entries(work), now == saved ? entries(other) : listing);
      EXPECT_EQ(!r.recovery.empty(), unfinished);
      EXPECT_EQ(said, unfinished ? std::vector<std::string>{r.recovery} : std::vector<std::string>{});
      if (unfinished) (now == before ? sawbefore : sawput) = true;
      if (code != 3) {
        EXPECT_EQ(code, failing ? 1 : 0);
        EXPECT_EQ(now, failing ? before : saved);
        break;
      }
    }
    // Kills fell both before and during the renames.
    EXPECT_TRUE(sawbefore);
    EXPECT_TRUE(sawput || failing);
  }
}

// A storage that refuses every operation from some point of a save on (no
// rename, no write, no removal), then recovers: the save says the model
// was not saved, and the next open agrees. It puts back whatever was
// replaced and says that the files hold the model as it was before that
// save; it never completes the save the user was told had failed.
TEST_F(SaveSet, ASaveReportedAsFailedIsNeverCompletedByTheNextOpen) {
  const fs::path base = work / "m";
  copyset(example("portal"), base);
  struct Case {
    const char* name;
    std::function<bool(pio::FileStep, int journals, int renames)> from;  // when the storage breaks
    const char* saves;  // a part of the save's message
  };
  const Case cases[] = {
      {"from the first rename", [](pio::FileStep s, int, int r) { return s == pio::FileStep::Replace && r == 1; },
       "The files of the model there are as they were."},
      {"from the second rename", [](pio::FileStep s, int, int r) { return s == pio::FileStep::Replace && r == 2; },
       "The next open of the model puts them back."},
      {"from the journal's last word", [](pio::FileStep s, int j, int) { return s == pio::FileStep::Journal && j == 3; },
       "The next open of the model puts them back."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(model::openmodel(p, base).opened());
    const auto before = fileset(base);
    const auto listing = entries(work);
    p.model.analysis.renumber = 0;
    p.model.loadval(1, 1) = 1234;  // ".knk"
    p.model.consval[1] = 0.5f;     // ".vpl"
    p.model.combfactor(1, 1) = 3;  // ".lco"
    int journals = 0, renames = 0;
    bool broken = false;
    pio::setFileFault([&](pio::FileStep s, const fs::path&) {
      journals += s == pio::FileStep::Journal;
      renames += s == pio::FileStep::Replace;
      broken = broken || c.from(s, journals, renames);
      return broken ? EIO : 0;
    });
    messages.clear();
    EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Failed);
    pio::setFileFault(nullptr);
    ASSERT_TRUE(broken);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Model Not saved"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.saves), std::string::npos) << messages[0];

    messages.clear();
    const model::OpenResult r = model::openmodel(p, base);
    ASSERT_TRUE(r.opened());
    EXPECT_NE(r.recovery.find("as they were before that save"), std::string::npos) << r.recovery;
    EXPECT_EQ(r.recovery.find("completed"), std::string::npos) << r.recovery;
    EXPECT_EQ(fileset(base), before);
    EXPECT_EQ(entries(work), listing);
    EXPECT_EQ(p.model.loadval(1, 1), -10000);
  }
}

// A temporary that cannot be given the permissions of the file it replaces
// fails the save, which says why; the file keeps its content and mode.
TEST_F(SaveSet, ATemporaryThatCannotTakeThePermissionsFailsTheSave) {
  const fs::path base = work / "m";
  copyset(example("portal"), base);
  const fs::path knk = base.string() + ".knk";
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(knk, mode);
  ASSERT_TRUE(model::openmodel(p, base).opened());
  p.model.analysis.renumber = 0;
  p.model.loadval(1, 1) = 1234;
  const auto files = fileset(base);
  pio::setFileFault([](pio::FileStep s, const fs::path&) { return s == pio::FileStep::Mode ? EPERM : 0; });
  EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Failed);
  pio::setFileFault(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("the permissions of the file it replaces"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find(std::strerror(EPERM)), std::string::npos) << messages[0];
  EXPECT_EQ(fileset(base), files);
  EXPECT_EQ(fs::status(knk).permissions(), mode);
  ASSERT_TRUE(model::savemodel(p, base).ok());
  EXPECT_EQ(fs::status(knk).permissions(), mode);
}

// Two programs on one model: a save over files that the other program
// changed since this one read them asks first; No keeps the other's files,
// Yes replaces them. Files changed back as they were ask nothing, and
// neither does a save under another name.
TEST_F(SaveSet, FilesChangedByAnotherProgramAreReplacedOnlyAfterAsking) {
  const fs::path base = work / "m";
  copyset(example("portal"), base);
  ASSERT_TRUE(model::openmodel(p, base).opened());
  p.model.analysis.renumber = 0;
  model::Document other = p;

  other.model.loadval(1, 1) = 777;  // the other window saves first
  ASSERT_TRUE(model::savemodel(other, base).ok());
  const auto theirs = fileset(base);
  p.model.consval[1] = 0.5f;

  confirmanswer = false;
  EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Declined);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "The files of the model m in " + work.string() +
                              " were changed by another program since they were read or saved here. "
                              "Replace them with this model?");
  EXPECT_EQ(fileset(base), theirs);

  confirmanswer = true;
  ASSERT_TRUE(model::savemodel(p, base).ok());
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_NE(fileset(base), theirs);
  // Now this program's files: the next save asks nothing, the other's does.
  p.model.consval[1] = 0.25f;
  ASSERT_TRUE(model::savemodel(p, base).ok());
  EXPECT_EQ(questions.size(), 2u);
  confirmanswer = false;
  EXPECT_EQ(model::savemodel(other, base).code, model::SaveReport::Code::Declined);
  EXPECT_EQ(questions.size(), 3u);
  ASSERT_TRUE(model::savemodel(other, work / "elsewhere").ok());
  EXPECT_EQ(questions.size(), 3u);
  EXPECT_TRUE(messages.empty());
}

// Two programs saving the same model at one moment leave the set of one of
// them on disk, whole, never the files of one beside those of the other:
// what a save replaces is decided under the folder's lock, so that the
// second save sees the files of the first and asks before it replaces
// them (then writes all of its own). One saves new loads and element
// loads, the other new element loads alone; over many trials the set on
// disk is always the first's, the second's or, the question declined, the
// first's.
TEST_F(SaveSetRace, TwoSavesAtOneMomentLeaveOneWholeSet) {
  pio::setWaitForDisk(false);
  const fs::path base = work / "m";
  // Tables no larger than the portal needs: each trial copies them.
  p.model.modelsize = {model::Variant(), 20, 20, 20, 5, 20, 20, 5};
  ASSERT_TRUE(model::clearmodel(p));
  copyset(example("portal"), base);
  ASSERT_TRUE(model::openmodel(p, base).opened());
  p.model.analysis.renumber = 0;
  // Each version as it is when saved alone.
  auto change = [](model::Document& d, bool loads) {
    model::Model& m = d.model;
    if (loads) m.loadval(1, 1) = 111;
    m.elemloads(1, 1, 2) = loads ? -11.0f : -22.0f;
  };
  auto saved = [&](bool loads) {
    copyset(example("portal"), base);
    model::Document d = p;
    change(d, loads);
    ASSERT_TRUE(model::savemodel(d, base).ok());
  };
  ASSERT_GT(p.model.elemloads(1, 0, 0), 0) << "the portal has element loads";
  saved(true);
  const auto first = fileset(base);
  saved(false);
  const auto second = fileset(base);
  ASSERT_NE(first.at(".knk"), second.at(".knk"));
  ASSERT_NE(first.at(".ell"), second.at(".ell"));

  int asked = 0, declined = 0;
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE(trial);
    // Both as opened from the files of the example.
    copyset(example("portal"), base);
    model::Document a = p, b = p;
    a.model.hooks = {};
    b.model.hooks = {};
    change(a, true);
    change(b, false);
    // The second to save is asked; every third trial it declines.
    std::atomic<int> questions{0};
    const bool answer = trial % 3 != 0;
    for (model::Document* d : {&a, &b})
      d->model.hooks.confirm = [&questions, answer](const std::string&) {
        ++questions;
        return answer;
      };
    std::latch start(2);
    model::SaveReport ra, rb;
    std::thread ta([&] {
      start.arrive_and_wait();
      ra = model::savemodel(a, base);
    });
    std::thread tb([&] {
      start.arrive_and_wait();
      rb = model::savemodel(b, base);
    });
    ta.join();
    tb.join();
    asked += questions;
    const auto now = fileset(base);
    EXPECT_TRUE(now == first || now == second) << "a mixed set: .knk of the " << (now.at(".knk") == first.at(".knk") ? "first" : "second")
                                              << ", .ell of the " << (now.at(".ell") == first.at(".ell") ? "first" : "second");
    EXPECT_LE(questions, 1);
    if (questions == 1 && !answer) {
      ++declined;
      EXPECT_NE(ra.ok(), rb.ok());
    } else {
      EXPECT_TRUE(ra.ok() && rb.ok());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(model::savejournal(base))));
  }
  EXPECT_GT(asked, 0);
}

// The temporary of the save's journal is made new, whatever stands under
// the name earlier versions gave it (".<model>.journal.new"): a link to a
// file in another folder is not written through (the file stays as it
// was, 38 bytes), a link to a pipe is not waited on; the save writes the
// model and leaves no journal behind, and the link, which no save made,
// where it was.
TEST_F(SaveSet, TheJournalsTemporaryIsNeverWrittenThroughALink) {
  const fs::path base = work / "m", temp = work / ".m.journal.new";
  const fs::path elsewhere = root / "elsewhere", notes = elsewhere / "notes.txt", pipe = elsewhere / "pipe";
  fs::create_directories(elsewhere);
  writefile(notes, "the user's own notes, 38 bytes long..");
  ASSERT_TRUE(pipes::makepipe(pipe));
  int n = 0;
  for (const fs::path& target : {notes, pipe}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(model::openmodel(p, example("portal")).opened());
    p.model.loadval(1, 1) = static_cast<float>(++n);
    fs::remove(temp);
    fs::create_symlink(target, temp);
    messages.clear();
    pipes::Watch watch({pipe}, pipes::Watch::Side::Writes);
    EXPECT_TRUE(model::savemodel(p, base).ok());
    EXPECT_FALSE(watch.stop()) << "the save waited on the pipe";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(slurp(notes), "the user's own notes, 38 bytes long..");
    EXPECT_EQ(fs::read_symlink(temp), target);
    EXPECT_FALSE(fs::exists(fs::symlink_status(model::savejournal(base))));
    ASSERT_TRUE(model::openmodel(p, base).opened());
    EXPECT_EQ(p.model.loadval(1, 1), static_cast<float>(n));
  }
}

// Under the journal's name, something that no save wrote: a folder, a
// link that leads nowhere or round in a loop, a link to a folder, to a
// device that never ends or to a pipe, a file larger than any journal, the
// user's own notes. A save names it for what it is and says what to do;
// the open and derbin say the same of it (not that a save was
// interrupted, nor "check its files") and read nothing; it stays as it
// was. Another user's leftover temporary of the journal (here: one that
// cannot be removed) is in no save's way.
TEST_F(SaveSet, WhatTakesTheJournalsNameIsNamed) {
  const fs::path base = work / "m", journal = model::savejournal(base);
  const fs::path elsewhere = root / "elsewhere", pipe = elsewhere / "pipe", gone = root / "share" / "m.journal",
                 loop = work / "loop";
  fs::create_directories(elsewhere);
  ASSERT_TRUE(pipes::makepipe(pipe));
  fs::create_symlink(journal, loop);
  fs::copy_file(fs::path(FEA_BIN_DIR) / "derbin", app / "derbin");
  auto analyse = [&] {
    writefile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,1,3,0,1,1,1,1\r\n");
    return derbinrun::run(app);
  };
  copyset(example("portal"), base);
  ASSERT_TRUE(model::openmodel(p, base).opened());
  p.model.analysis.renumber = 0;
  fs::create_directories(work / ".m.journal.new" / "theirs");
  p.model.loadval(1, 1) = 1;
  EXPECT_TRUE(model::savemodel(p, base).ok());
  EXPECT_TRUE(messages.empty());
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string kind;
  };
  const Case cases[] = {
      {"a folder", [&] { fs::create_directories(journal / "theirs"); }, std::strerror(EISDIR)},
      {"a link that leads nowhere", [&] { fs::create_symlink(gone, journal); },
       std::string(std::strerror(ENOENT)) + " (a link to " + gone.string() + ", which leads nowhere)"},
      {"a link round in a loop", [&] { fs::create_symlink(loop, journal); },
       std::string(std::strerror(ELOOP)) + " (a link to " + loop.string() + ")"},
      {"a link to a folder", [&] { fs::create_symlink(elsewhere, journal); },
       std::string(std::strerror(EISDIR)) + " (a link to " + elsewhere.string() + ")"},
      {"a link to a device that never ends", [&] { fs::create_symlink("/dev/zero", journal); },
       "Is a character device, not a regular file (a link to /dev/zero)"},
      {"a link to a pipe", [&] { fs::create_symlink(pipe, journal); },
       "Is a pipe, not a regular file (a link to " + pipe.string() + ")"},
      {"a file larger than any journal",
       [&] {
         writefile(journal, "");
         fs::resize_file(journal, 3 << 20);
       },
       "it holds 3.00 MiB (3145728 bytes), more than a journal of a save holds (1 MiB)"},
      {"the user's own notes", [&] { writefile(journal, "Tuesday: meshed the flange.\n"); },
       "it does not begin as a journal of a save does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journal);
    c.make();
    const auto before = fileset(base);
    const std::string there = fs::is_symlink(fs::symlink_status(journal)) ? fs::read_symlink(journal).string() : "";
    pipes::Watch watch({pipe});
    p.model.loadval(1, 1) += 1;
    messages.clear();
    EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Failed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be written in the folder " + work.string() +
                               ": what stands under the name m.journal is no journal of a save (" + c.kind +
                               "), and a save takes that name for its journal while it replaces the files. Move or "
                               "rename it, then save again. The files of the model there are as they were."),
              std::string::npos)
        << messages[0];
    EXPECT_EQ(fileset(base), before);
    const std::string named = "The journal " + journal.string() + " cannot be read: " + c.kind +
                              ". m.journal stands under the name that a save of the model takes for its journal, and "
                              "no save wrote it. ";
    messages.clear();
    EXPECT_EQ(model::openmodel(p, base).code, model::OpenResult::Code::Unreadable);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], named + "The model was not opened: move or rename it, then open the model again.");
    const derbinrun::Outcome r = analyse();
    EXPECT_NE(r.status(), 0);
    EXPECT_NE(r.err.find(named + "The run was refused: move or rename it, then run the analysis again."),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(watch.stop()) << "waited on the pipe";
    EXPECT_EQ(fileset(base), before);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(journal)) ? fs::read_symlink(journal).string() : "", there);
  }
}

}  // namespace
