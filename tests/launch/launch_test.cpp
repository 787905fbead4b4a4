// The analysis request with a stand-in solver: the control file it is
// given, the model in memory while it runs and after, and every way the
// request can end early or fail.
#include <QLockFile>

#include "editing/editcommands.h"
#include "editing/pick.h"
#include "fixture.h"
#include "model/renumber.h"
#include "views/viewstate.h"
#include "model/analysedtables.h"
#include "model/modelsize.h"
#include "platform/ui/questions.h"
#include "post/resultreaders.h"
#include "shell/analysis.h"

namespace launchtest {
namespace {

using shell::AnalysisLaunch;
using shell::LaunchResult;

class Launch : public ProgramFolder {
 public:
  void SetUp() override {
    ProgramFolder::SetUp();
    p = std::make_unique<model::Document>();
    ASSERT_EQ(model::startup(*p, marks, {}), model::StartResult::Ready);
    model::Model& m = p->model;
    buildframe(m, 7);
    m.modelbase = (models / "frame").string();
    launch = std::make_unique<AnalysisLaunch>(*p);
    launch->solverprogram = standin();
    // The save writes the node and element file (enough for the stand-in);
    // the reopen reads it into the tables the request has sized again. The
    // model in memory is then that of the file, as after a save or an open.
    launch->save = [this] {
      ++saves;
      if (!saveworks || !model::writetek(p->model, p->model.modelbase).ok()) return false;
      model::tablesasfiles(p->model, p->model.modelbase);
      return true;
    };
    launch->setrecent = [this] { ++recents; };
    launch->openmodel = [this](const std::string& base) {
      ++opens;
      if (!model::readtek(p->model, base).ok()) return false;
      model::tablesasfiles(p->model, base);
      return true;
    };
    launch->deformedshown = [this] { return deformed; };
    launch->readrvp = [this] {
      ++rvpreads;
      rvpseen = fs::exists(models / "frame.RVP");
    };
    launch->redraw = [this] { ++redraws; };
  }
  void TearDown() override {
    launch.reset();
    p.reset();
    ProgramFolder::TearDown();
  }

  fs::path ctr() const { return app / "VOD.CTR"; }
  std::string expectedctr(const std::string& flags) const {
    return "\"" + (models / "frame").string() + "\"\r\n" + flags + "\r\n";
  }

  model::PlainMarks marks;
  std::unique_ptr<model::Document> p;
  std::unique_ptr<AnalysisLaunch> launch;
  pui::ScriptedQuestions q;
  pui::ScopedQuestions scope{q};
  bool saveworks = true, deformed = false, rvpseen = false;
  int saves = 0, recents = 0, opens = 0, rvpreads = 0, redraws = 0;
};

// The control file the solver is given, from the options and the model.
TEST_F(Launch, ControlFileAsGiven) {
  struct Case {
    const char* name;
    int type;
    bool twod;
    std::function<void(model::Document&)> options;
    const char* line2;
  };
  const Case cases[] = {
      {"defaults, beams", 7, false, [](model::Document&) {}, "0,1,3,1,1,1,1,1"},
      {"defaults, bars", 1, false, [](model::Document&) {}, "0,1,0,1,1,1,1,1"},
      {"2-D bars", 1, true, [](model::Document&) {}, "0,1,1,1,1,1,1,1"},
      {"2-D beams", 7, true, [](model::Document&) {}, "0,1,2,1,1,1,1,1"},
      {"modes only", 7, false,
       [](model::Document& p) {
         p.model.analysis.eigen = 1;
         p.model.analysis.solve = p.model.analysis.linestress = p.model.analysis.festress = 0;
         p.model.analysis.renumber = 0;
       },
       "1,1,3,0,1,0,0,0"},
      {"no mass, no stiffness", 1, false,
       [](model::Document& p) {
         p.model.analysis.mass = 0;
         p.model.analysis.stiff = 0;
         p.model.analysis.renumber = 0;
       },
       "0,0,0,0,0,1,1,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->model.elements(1, 0) = p->model.elements(2, 0) = c.type;
    p->model.analysis.analysis2d = c.twod;
    p->model.analysis.renumber = 1;
    c.options(*p);
    ASSERT_EQ(launch->analyse(), LaunchResult::Completed);
    EXPECT_EQ(readtext(app / "seen.ctr"), expectedctr(c.line2));
    EXPECT_EQ(readtext(app / "seen.tek"), "yes");  // saved before the solver started
    EXPECT_FALSE(fs::exists(ctr()));
    // analysis options back to the start values
    p->model.analysis = model::AnalysisOptions{};
  }
  EXPECT_TRUE(q.asked.empty());
}

TEST_F(Launch, CompletedRunResetsAndReadsBack) {
  p->model.analysis.clearmem = 0;
  ASSERT_EQ(p->model.analysis.renumber, 1);
  p->results.resultsloaded = true;
  ASSERT_EQ(launch->analyse(), LaunchResult::Completed);
  EXPECT_EQ(launch->exitstatus(), 0);
  EXPECT_TRUE(fs::exists(models / "frame.RVP"));
  EXPECT_EQ(p->model.analysis.renumber, 0);
  EXPECT_FALSE(p->results.resultsloaded);
  EXPECT_EQ(rvpreads, 0);  // no deformed shape shown
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(recents, 0);   // saved under its own name
  EXPECT_EQ(opens, 0);     // the model stayed in memory
  EXPECT_EQ(p->model.nodecount(), 3);

  // With the deformed shape shown, the displacements are read once they exist.
  deformed = true;
  ASSERT_EQ(launch->analyse(), LaunchResult::Completed);
  EXPECT_EQ(rvpreads, 1);
  EXPECT_TRUE(rvpseen);
  EXPECT_FALSE(launch->running());
}

TEST_F(Launch, ClearMemoryEmptiesAndReloads) {
  model::Model& m = p->model;
  ASSERT_EQ(p->model.analysis.clearmem, 1);
  const auto declaration = m.modelsize;
  const int declarednodes = m.sizes().nn;
  m.endrelease(2, 2, 5) = 1;  // released about local y at the second end
  q.replies.clear();
  int nodeswhilerunning = -1, tablewhilerunning = -1;
  launch->started = [&] {
    nodeswhilerunning = m.nodecount();
    tablewhilerunning = m.sizes().nn;
  };
  ASSERT_EQ(launch->analyse(), LaunchResult::Completed);
  EXPECT_EQ(nodeswhilerunning, 0);
  EXPECT_EQ(tablewhilerunning, 1);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(m.sizes().nn, declarednodes);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(m.modelsize[i].number, declaration[i].number) << i;
  ASSERT_EQ(m.nodecount(), 3);
  EXPECT_EQ(m.nodes(0, 3, 0), 4.0f);
  EXPECT_EQ(m.elements(2, 0), 7);
  // End releases live only in memory: they survive the reload.
  EXPECT_EQ(m.endrelease(2, 2, 5), 1.0f);
  // ... and the launch said once that the analysis ignores them.
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_TRUE(q.asked[0].text.contains("end releases")) << q.asked[0].text.toStdString();
  ASSERT_EQ(launch->analyse(), LaunchResult::Completed);
  EXPECT_EQ(q.asked.size(), 1u);
}

TEST_F(Launch, SolverFailures) {
  struct Case {
    const char* mode;
    LaunchResult result;
    const char* says;  // part of the one message; empty: no message
  };
  const Case cases[] = {
      {"fail", LaunchResult::Failed, "exit status 3. No results were read. The solver said: Sys 2.4: Error No. 11, "
                                     "Error line 10000 MECHANISM AT NODE 3, DX"},
      {"complain", LaunchResult::Failed, "The analysis failed. No results were read. The solver said: MODES NOT "
                                         "CONVERGED AFTER 300 ITERATIONS"},
      {"crash", LaunchResult::Failed, "stopped unexpectedly"},
      {"keep", LaunchResult::Completed, ""},  // ended well but left the control file
  };
  deformed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StandinMode mode(c.mode);
    q.asked.clear();
    rvpreads = opens = 0;
    fs::remove(models / "frame.RVP");
    EXPECT_EQ(launch->analyse(), c.result);
    EXPECT_FALSE(fs::exists(ctr()));  // never left behind
    EXPECT_FALSE(fs::exists(app / "VOD.CTR.lock"));
    EXPECT_EQ(opens, 1);               // the emptied model is read back in every case
    EXPECT_EQ(p->model.nodecount(), 3);
    EXPECT_EQ(p->model.analysis.renumber, 0);
    if (*c.says) {
      ASSERT_EQ(q.asked.size(), 1u);
      EXPECT_TRUE(q.asked[0].text.contains(c.says)) << q.asked[0].text.toStdString();
      EXPECT_EQ(rvpreads, 0);  // no results from a failed run
      // What the failed run left beside the model is never read as results.
      if (fs::exists(models / "frame.RVP")) {
        EXPECT_EQ(post::readrvp(*p, models / "frame", post::combrow(p->model, 1)).code, post::ReadCode::Stale);
      }
    } else {
      EXPECT_TRUE(q.asked.empty());
      EXPECT_EQ(rvpreads, 1);
    }
  }
}

// Notes of the solver (warnings of a run that went on) never fail a run:
// after a run that completed they are shown together in one notice, after
// one that failed the notice names the error and not the notes.
TEST_F(Launch, SolverNotes) {
  struct Case {
    const char* mode;
    LaunchResult result;
    std::vector<const char*> says, saysnot;
  };
  const Case cases[] = {
      {"notes", LaunchResult::Completed, {"1 ELEMENT LOAD IGNORED\nWIND NOT CALCULATED"}, {"note:", "derbin"}},
      {"notes-fail", LaunchResult::Failed, {"exit status 3", "The solver said: Sys 2.4", "MECHANISM AT NODE 3, DX"},
       {"IGNORED", "WIND", "note"}},
  };
  deformed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StandinMode mode(c.mode);
    q.asked.clear();
    rvpreads = 0;
    EXPECT_EQ(launch->analyse(), c.result);
    EXPECT_EQ(rvpreads, c.result == LaunchResult::Completed ? 1 : 0);
    ASSERT_EQ(q.asked.size(), 1u);
    const std::string said = q.asked[0].text.toStdString();
    for (const char* s : c.says) EXPECT_NE(said.find(s), std::string::npos) << said;
    for (const char* s : c.saysnot) EXPECT_EQ(said.find(s), std::string::npos) << said;
  }
}

// Requests that end before the solver is started: nothing is written to
// the program folder and the model stays in memory.
TEST_F(Launch, StopsBeforeTheSolver) {
  struct Case {
    const char* name;
    std::function<void(Launch&)> arrange;
    LaunchResult result;
    const char* says;
  };
  const Case cases[] = {
      {"save cancelled or failed", [](Launch& t) { t.saveworks = false; }, LaunchResult::NotSaved, ""},
      {"no solver program",
       [](Launch& t) { t.launch->solverprogram = QString::fromStdString((t.app / "nosolver").string()); },
       LaunchResult::Failed, "was not found"},
      {"not saved as a model file",
       [](Launch& t) {
         fs::remove(t.models / "frame.tek");
         t.launch->save = [] { return true; };
       },
       LaunchResult::NotSaved, ".tek"},
      {"name the solver cannot read",
       [](Launch& t) { t.p->model.modelbase = (t.models / "fr\"ame").string(); }, LaunchResult::Refused,
       "double quote"},
      {"nothing to compute",
       [](Launch& t) {
         model::AnalysisOptions& a = t.p->model.analysis;
         a.eigen = a.solve = a.linestress = a.festress = 0;
       },
       LaunchResult::Nothing, "Nothing to compute"},
      {"the look-over went back to the model", [](Launch& t) { t.launch->check = [] { return false; }; },
       LaunchResult::Declined, ""},
  };
  const model::AnalysisOptions options = p->model.analysis;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch& t = *this;
    c.arrange(t);
    q.asked.clear();
    EXPECT_EQ(launch->analyse(), c.result);
    EXPECT_FALSE(fs::exists(ctr()));
    EXPECT_FALSE(fs::exists(app / "seen.ctr"));
    EXPECT_EQ(p->model.nodecount(), 3);
    EXPECT_EQ(p->model.analysis.renumber, 1);
    EXPECT_EQ(opens, 0);
    if (*c.says) {
      ASSERT_EQ(q.asked.size(), 1u);
      EXPECT_TRUE(q.asked[0].text.contains(c.says)) << q.asked[0].text.toStdString();
    } else {
      EXPECT_TRUE(q.asked.empty());
    }
    // back to a working set-up
    p->model.analysis = options;
    saveworks = true;
    launch->solverprogram = standin();
    p->model.modelbase = (models / "frame").string();
    launch->save = [this] { return model::writetek(p->model, p->model.modelbase).ok(); };
    launch->check = nullptr;
  }
}

// While the solver runs, its windows are to stay above the window that
// waits for it (their questions are not buried by a click there), and the
// status line says where the analysis asks.
TEST_F(Launch, TheSolverKnowsTheWindowToStayAboveAndTheStatusLineSaysWhereItAsks) {
  std::vector<QString> notes;
  QString noteatrun;
  launch->note = [&](const QString& t) { notes.push_back(t); };
  launch->started = [&] { noteatrun = notes.empty() ? QString() : notes.back(); };
  struct Case {
    unsigned long long window;
    const char* seen;
  };
  for (const Case& c : {Case{4242, "4242"}, Case{0, "none"}}) {
    launch->ownerwindow = [&c] { return c.window; };
    notes.clear();
    ASSERT_EQ(launch->analyse(), LaunchResult::Completed);
    EXPECT_EQ(readtext(app / "seen.owner"), c.seen);
    EXPECT_EQ(noteatrun, QString(shell::kSolverRunsNote));
    ASSERT_FALSE(notes.empty());
    EXPECT_TRUE(notes.back().isEmpty()) << "the note goes with the run";
  }
}

// A run computes something to show when it solves, finds modes or
// computes stresses (from an earlier solution), and for a model with gap
// elements always: the gap iteration solves whatever the option says.
TEST_F(Launch, NothingToComputeIsToldBeforeAnything) {
  model::Model& m = p->model;
  struct Case {
    const char* name;
    int eigen, solve, linestress, festress;
    bool gap, nothing;
  };
  const Case cases[] = {
      {"the defaults", 0, 1, 1, 1, false, false},
      {"eigen modes alone", 1, 0, 0, 0, false, false},
      {"stresses alone", 0, 0, 0, 1, false, false},
      {"stiffness and mass alone", 0, 0, 0, 0, false, true},
      {"a gap model", 0, 0, 0, 0, true, false},
  };
  const int type = m.elements(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.analysis.eigen = c.eigen, m.analysis.solve = c.solve;
    m.analysis.linestress = c.linestress, m.analysis.festress = c.festress;
    m.elements(1, 0) = c.gap ? 14 : type;
    EXPECT_EQ(shell::nothingtocompute(m).empty(), !c.nothing);
  }
  m.elements(1, 0) = type;
  EXPECT_EQ(launch->analyse(), LaunchResult::Nothing);
  EXPECT_EQ(saves, 0) << "nothing is saved";
  EXPECT_FALSE(fs::exists(ctr()));
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text.toStdString(),
            "Nothing to compute: none of \"Solve Displacements and Reaction forces\", \"Solve Eigen Modes and "
            "frequencies\", \"Calculate Line Element stresses\" and \"Calculate Finite Element stresses\" is checked "
            "in Analyse > Options... The analysis was not started.");
}

// A running analysis holds the lock beside the control file: a second
// request in the same program folder is refused and touches nothing. A
// control file without a live lock is left over and is replaced.
TEST_F(Launch, OneAnalysisAtATime) {
  writetext(ctr(), "\"/elsewhere/model\"\r\n0,1,0,0,1,1,1,1\r\n");
  {
    QLockFile other(QString::fromStdString((app / "VOD.CTR.lock").string()));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_EQ(launch->analyse(), LaunchResult::Busy);
    ASSERT_EQ(q.asked.size(), 1u);
    EXPECT_TRUE(q.asked[0].text.contains("already running"));
    EXPECT_EQ(readtext(ctr()), "\"/elsewhere/model\"\r\n0,1,0,0,1,1,1,1\r\n");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(p->model.nodecount(), 3);
  }
  EXPECT_EQ(launch->analyse(), LaunchResult::Completed);
  EXPECT_EQ(readtext(app / "seen.ctr"), expectedctr("0,1,3,1,1,1,1,1"));
  EXPECT_FALSE(fs::exists(ctr()));
}

// The look-over's merge before an analysis: the merged model is shown and
// nothing is saved over the model's files until the user says to analyse
// it; the merge stays one step of the undo after the analysis has saved
// (renumbering), run and read the model back.
TEST_F(Launch, TheLookOversMergeIsSeenBeforeTheSaveAndUndoneAfterTheRun) {
  model::Model& m = p->model;
  // The second beam picked beside node 2.
  m.nodes(0, 4, 0) = 0.01f;
  m.nodes(0, 4, 2) = 3;
  m.nodes(0, 0, 0) = 4;
  m.elements(2, 1) = 4;
  ASSERT_TRUE(model::writetek(m, m.modelbase).ok());
  const std::string before = readtext(models / "frame.tek");
  views::ViewState vs{*p};
  editing::PickState picks;
  editing::EditCommands edit(*p, vs, marks, picks);
  bool undoable = false;
  int shown = 0;
  edit.hooks.setundo = [&](bool on) { undoable = on; };
  edit.hooks.redrawall = [&] { ++shown; };
  launch->check = [&] { return edit.checkjoins(); };
  launch->save = [this] {
    ++saves;
    model::renumbernodes(*p);
    if (!model::writetek(p->model, p->model.modelbase).ok()) return false;
    model::tablesasfiles(p->model, p->model.modelbase);
    return true;
  };
  ASSERT_EQ(m.analysis.clearmem, 1);

  // Yes to the merge, No to analysing the merged model now.
  q.replies = {pui::Answer::Yes, pui::Answer::No};
  EXPECT_EQ(launch->analyse(), LaunchResult::Declined);
  ASSERT_EQ(q.asked.size(), 2u);
  EXPECT_TRUE(q.asked[0].text.contains("Nodes 2 and 4 lie 0.01 apart, and no element joins them")) << q.asked[0].text.toStdString();
  EXPECT_EQ(q.unexpected, 0);
  EXPECT_EQ(m.nodecount(), 3);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(undoable);
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(readtext(models / "frame.tek"), before);
  EXPECT_FALSE(fs::exists(app / "seen.ctr"));

  // Analysed now: nothing more to ask; saved as every analysis saves.
  q.asked.clear();
  EXPECT_EQ(launch->analyse(), LaunchResult::Completed);
  EXPECT_TRUE(q.asked.empty());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(opens, 1);
  EXPECT_NE(readtext(models / "frame.tek"), before);
  ASSERT_EQ(m.nodecount(), 3);

  // One undo brings back the model before the merge, under its numbers.
  edit.undo();
  EXPECT_FALSE(undoable);
  ASSERT_EQ(m.nodecount(), 4);
  EXPECT_EQ(m.nodes(0, 4, 0), 0.01f);
  EXPECT_EQ(m.elements(1, 1), 1);
  EXPECT_EQ(m.elements(1, 2), 2);
  EXPECT_EQ(m.elements(2, 1), 4);
  EXPECT_EQ(m.elements(2, 2), 3);
  EXPECT_FALSE(p->results.resultsloaded);
}

}  // namespace
}  // namespace launchtest
