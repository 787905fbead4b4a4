// The question before the program ends, in the real main window: asked
// when the model was changed, said as such when only the view was, not
// asked when nothing was; a view saved with the model leaves the results
// of its analysis theirs (the stamp the solver wrote still matches).
#include <QTextCursor>
#include <QTextEdit>

#include <map>
#include <sstream>

#include "model/resultstamp.h"
#include "model/tekparts.h"
#include "platform/io/digest.h"
#include "shell/menucommands.h"
#include "support/controls.h"
#include "support/files.h"
#include "support/folders.h"
#include "support/mainwindow.h"

namespace {

namespace fs = std::filesystem;

// Every file of a folder, by name.
std::map<std::string, std::string> folder(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& f : fs::directory_iterator(dir)) out[f.path().filename().string()] = testfiles::readFile(f.path());
  return out;
}

class ExitQuestion : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    testfolders::installDerbin(app, {"PLAT.ELM"});
    base = models / "plate";
    openexample("plate");
    w->menus->commands->invoke("analyse.run");
    ASSERT_EQ(w->analysemenu->launch.exitstatus(), 0);
    ASSERT_TRUE(fs::exists(models / "plate.RVP"));
    ASSERT_EQ(model::stampstate(base), model::StampState::Matches);
    analysed = folder(models);
  }
  // A window of its own on the analysed plate, its files as the analysis
  // left them.
  void reopen() {
    for (const auto& f : fs::directory_iterator(models)) fs::remove(f.path());
    for (const auto& [name, text] : analysed) writefile(models / name, text);
    w.reset();
    p = std::make_unique<model::Document>();
    ASSERT_TRUE(startwindow());
    ASSERT_TRUE(w->files->openmodel(base.string()));
    q.asked.clear();
  }

 public:
  fs::path base;
  std::map<std::string, std::string> analysed;
};

TEST_F(ExitQuestion, AskedForWhatChangedAndAViewSavedKeepsTheResults) {
  const std::string modelquestion = "Save model before Exit?";
  const std::string viewquestion =
      "Only the view of the model was changed since it was saved. Save the view with the model before Exit? The "
      "results of the model are kept.";
  struct Case {
    const char* name;
    std::function<void(ExitQuestion&)> change;
    std::vector<pui::Answer> replies;
    std::string asked;  // empty: no question
    bool ends;
    bool tekwritten;     // the node and element file was written again
    bool resultsremain;  // the result files and a stamp that matches them
  };
  auto xyview = [](ExitQuestion& t) { t.w->menus->commands->invoke("viewbar.xyview"); };
  auto movenode = [](ExitQuestion& t) { t.p->model.nodes(0, 1, 2) += 1.0f; };
  // The results stamped by an earlier version, which digested the node
  // and element file whole.
  auto earlierstamp = [](ExitQuestion& t) {
    std::optional<model::Stamp> stamp = model::readstamp(t.base);
    ASSERT_TRUE(stamp);
    const std::size_t at = stamp->models.find("tek-model ");
    ASSERT_NE(at, std::string::npos);
    stamp->models.replace(at, stamp->models.find('\n', at) - at,
                          "tek " + pio::sha256hex(t.analysed.at("plate.tek")));
    ASSERT_TRUE(model::writestamp(t.base, *stamp));
    ASSERT_EQ(model::stampstate(t.base), model::StampState::Matches);
  };
  auto describe = [](ExitQuestion& t) {
    QTextCursor typing = controls(*t.w).modelInfoText->textCursor();
    typing.insertText("Checked. ");
  };
  const Case cases[] = {
      {"nothing changed", [](ExitQuestion&) {}, {}, "", true, false, true},
      {"the XY view, saved", xyview, {pui::Answer::Yes}, viewquestion, true, true, true},
      {"stamped by an earlier version, the XY view saved",
       [&](ExitQuestion& t) {
         earlierstamp(t);
         xyview(t);
       },
       {pui::Answer::Yes}, viewquestion, true, true, true},
      {"the XY view, not saved", xyview, {pui::Answer::No}, viewquestion, true, false, true},
      {"the XY view, cancelled", xyview, {pui::Answer::Cancel}, viewquestion, false, false, true},
      {"a node moved, not saved", movenode, {pui::Answer::No}, modelquestion, true, false, true},
      {"a node moved and the view, cancelled", [&](ExitQuestion& t) {
         movenode(t);
         xyview(t);
       },
       {pui::Answer::Cancel}, modelquestion, false, false, true},
      {"a description typed, not saved", describe, {pui::Answer::No}, modelquestion, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen();
    if (HasFatalFailure()) return;
    c.change(*this);
    q.replies.assign(c.replies.begin(), c.replies.end());
    w->menus->commands->invoke("file.exit");
    EXPECT_EQ(w->ended(), c.ends);
    ASSERT_EQ(q.asked.size(), c.asked.empty() ? 0u : 1u);
    if (!c.asked.empty()) {
      EXPECT_EQ(q.asked[0].text.toStdString(), c.asked);
      EXPECT_EQ(q.asked[0].buttons, pui::Buttons::YesNoCancel);
    }
    EXPECT_EQ(q.unexpected, 0);
    // Nothing but the node and element file changes (and the stamp, of
    // the earlier layout, written anew), and of it the view lines alone.
    const std::map<std::string, std::string> now = folder(models);
    const std::string tek = analysed.at("plate.tek");
    EXPECT_EQ(now.at("plate.tek") != tek, c.tekwritten);
    EXPECT_EQ(model::tekmodelpart(now.at("plate.tek")), model::tekmodelpart(tek));
    std::vector<std::string> changed;
    for (const auto& [name, text] : analysed)
      if (name != "plate.tek" && name != "plate.STAMP" && (!now.count(name) || now.at(name) != text))
        changed.push_back(name);
    EXPECT_EQ(changed, std::vector<std::string>{});
    EXPECT_EQ(now.size(), analysed.size());
    EXPECT_EQ(model::stampstate(base) == model::StampState::Matches, c.resultsremain);
    EXPECT_TRUE(model::otherresultfiles(base).files.empty());
  }
}

// A set whose nodes are not in the order a save gives them (written by
// another program, or before renumbering was set), analysed as it is: a
// save renumbers the nodes, which changes what the solver reads, so a view
// changed there is no change of the view alone.
TEST_F(ExitQuestion, AViewChangedOnASetTheSaveRenumbersIsAModelChange) {
  // Nodes 1 and 2 swapped in the file, the elements following them.
  std::istringstream in(analysed.at("plate.tek"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const int nodes = std::stoi(lines[0]), elements = std::stoi(lines[0].substr(lines[0].find(',') + 1));
  std::swap(lines[1], lines[2]);
  for (int e = 0; e < elements; ++e) {
    std::string& l = lines[nodes + 2 + 2 * e];
    std::string out;
    std::istringstream fields(l);
    std::vector<std::string> f;
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    for (std::size_t k = 0; k < f.size(); ++k) {
      std::string x = f[k];
      if (k + 1 < f.size() && (x == "1" || x == "2" || x == "1\r" || x == "2\r")) x = x[0] == '1' ? "2" : "1";
      out += (k ? "," : "") + x;
    }
    l = out;
  }
  std::string swapped;
  for (const std::string& l : lines) swapped += l + "\n";
  analysed["plate.tek"] = swapped;
  reopen();
  ASSERT_TRUE(model::stampresults(base));
  ASSERT_TRUE(w->files->openmodel(base.string()));
  ASSERT_EQ(p->model.analysis.renumber, 1);  // as a set opened is, until it is analysed
  q.asked.clear();
  w->menus->commands->invoke("viewbar.xyview");
  q.replies = {pui::Answer::No};
  w->menus->commands->invoke("file.exit");
  EXPECT_TRUE(w->ended());
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text.toStdString(), "Save model before Exit?");
  EXPECT_EQ(testfiles::readFile(models / "plate.tek"), swapped);
  EXPECT_EQ(model::stampstate(base), model::StampState::Matches);
}

// A model that was never saved is compared with the new model it started
// as: nothing to ask until something is made in it.
TEST_F(ExitQuestion, ANewModelIsAskedForOnlyWhenSomethingWasMadeInIt) {
  q.replies = {pui::Answer::No};
  w->menus->commands->invoke("file.new");
  ASSERT_EQ(w->windowTitle().toStdString(), "Calvorn: None");
  q.asked.clear();
  w->menus->commands->invoke("viewbar.xyview");
  w->menus->commands->invoke("file.exit");
  EXPECT_TRUE(q.asked.empty());
  EXPECT_TRUE(w->ended());

  w.reset();
  p = std::make_unique<model::Document>();
  ASSERT_TRUE(startwindow());
  model::Model& m = p->model;
  m.nodes(0, 0, 0) = 1;
  m.nodes(0, 1, 0) = 5;
  q.replies = {pui::Answer::Cancel};
  w->menus->commands->invoke("file.exit");
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text.toStdString(), "Save model before Exit?");
  EXPECT_FALSE(w->ended());
}

}  // namespace
