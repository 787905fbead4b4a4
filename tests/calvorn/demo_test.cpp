// The demonstration in the real main window, with the real solver: the
// whole run from "Run Demo" to the last panel, and "Quit" in the middle.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/demowindow.h"
#include "demo/settings.h"
#include "geometry/entitydialog.h"
#include "geometry/mesher2dwindow.h"
#include "groups/groupdialog.h"
#include "loads/nodeattrdialog.h"
#include "shell/aoptions.h"
#include "editing/selection.h"
#include "post/postprocess.h"
#include "post/postwindow.h"
#include "shell/analysis.h"
#include "shell/menucommands.h"
#include "shell/menus.h"
#include "shell/commands.h"
#include "post/resultreaders.h"
#include "support/controls.h"
#include "support/files.h"
#include "qaui/fixture.h"
#include "views/projection.h"
#include "views/viewstate.h"

namespace {

namespace fs = std::filesystem;

class DemoRun : public qaui::Walk {
 protected:
  void SetUp() override {
    Walk::SetUp();
    if (HasFatalFailure()) return;
    demo = parts.demo;
    ASSERT_NE(demo, nullptr);
    // The panel answers at once: "Continue", or "Quit" on the text asked.
    demo->showpanel = [this](demo::ExplanationPanel& f) {
      shown.push_back(f.explanationLabel->text().toStdString());
      steps.insert(demo->demostep);
      dialogsopen.push_back(opendialogs());
      if (groups::GroupDialog* g = demo->defgroup(); g && g->isVisible())
        groupshown.push_back(g->groupList->currentText().toStdString() + " E=" + g->propertyFields[0]->text().toStdString());
      if (atpanel) atpanel(static_cast<int>(shown.size()) - 1);
      if (static_cast<int>(shown.size()) - 1 == quitat)
        f.quitButton->click();
      else
        f.continueButton->click();
      return f.result();
    };
    // Post-Process > "Options..." at the end waits for the user: recorded.
    parts.post->post->ui.options = [this] { ++optionsopened; };
  }

  // Runs the demonstration, the step clock ticking at once. A window that
  // waits for the user (none should) is recorded and closed.
  void run() {
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      QWidget* m = QApplication::activeModalWidget();
      const std::set<QWidget*> ours = {demo->mesh2d(), demo->placenodes(),
                                        demo->nodeattributes(), demo->aoptions()};
      if (!m || ours.count(m)) return;
      waited.push_back(m->windowTitle().toStdString());
      m->close();
    });
    watchdog.start(200);
    w->menus->commands->invoke("info.demo");
    for (int guard = 0; controls(*w).demoTimer->isActive() && guard < 40; ++guard) {
      controls(*w).demoTimer->stop();
      demo->onsteptimer();
    }
    // What the event loop does before the user's next command.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The dialogs on the screen besides the main window.
  int opendialogs() const {
    int n = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t != w.get() && qobject_cast<QDialog*>(t)) ++n;
    return n;
  }

  demo::DemoWindow* demo = nullptr;
  std::vector<std::string> shown;
  std::set<int> steps;
  std::vector<int> dialogsopen;
  std::vector<std::string> groupshown;  // the group dialog while a panel showed
  int quitat = -1;
  std::vector<std::string> waited;  // titles of windows that waited
  int optionsopened = 0;
  // Called while the panel of text n is on show.
  std::function<void(int n)> atpanel;
};

// From "Run Demo" to "This is the end of the Demo.": the plate is drawn,
// meshed, constrained, loaded, analysed by the solver and post-processed,
// all in a folder of the demonstration's own. Then the demonstration ends:
// its dialogs close and an empty model is left.
TEST_F(DemoRun, BuildsAnalysesAndPostProcessesThePlate) {
  // The open model is offered for saving first; "No" leaves it.
  openexample("plate");
  std::map<fs::path, std::string> before;
  for (const auto& f : fs::directory_iterator(models)) before[f.path()] = testfiles::readFile(f.path());
  // What the last panel shows: the model, the marks, the plate in view 1.
  model::Model m;
  std::map<std::string, bool> marks;
  double plateheight = 0, viewheight = 0;
  int dialogsatlast = 0;
  bool saved = false;
  atpanel = [&](int n) {
    if (n != 60) return;
    m = p->model;
    saved = fs::exists(m.modelbase + ".tek") && fs::path(m.modelbase).parent_path() == demo->folder();
    for (const char* id : {"post.contour", "post.deformed", "view.nodes", "view.graphics"})
      marks[id] = w->menus->commands->checked(id);
    dialogsatlast = opendialogs();
    views::ViewState& vs = *w->viewstate;
    const views::Camera c = views::camera(vs, 1);
    const double z = views::clampzoom(c.viewzoom);
    double top = 1e9, bottom = -1e9;
    for (int k = 1; k <= m.nodecount(); ++k) {
      const views::Projected at = views::project(c, views::layoutof(vs),
                                                 {z * m.nodes(0, k, 0), z * m.nodes(0, k, 1), z * m.nodes(0, k, 2)});
      top = std::min(top, at.y), bottom = std::max(bottom, at.y);
    }
    plateheight = bottom - top;
    viewheight = views::layoutof(vs).viewheight;
  };
  q.replies = {pui::Answer::No};
  run();
  ASSERT_EQ(shown.size(), demo::texts().size()) << asked();
  EXPECT_EQ(shown, demo::texts());
  EXPECT_EQ(steps.size(), 19u);
  // The group dialog's panels talk about the model's one group: it is on
  // show with its properties, not the empty "All Groups" entry.
  EXPECT_EQ(groupshown, (std::vector<std::string>{"GR 1 E=210000", "GR 1 E=210000"}));
  EXPECT_TRUE(waited.empty()) << waited.front();
  ASSERT_FALSE(q.asked.empty());
  EXPECT_EQ(q.asked.front().text.toStdString(), "Save model ?");

  EXPECT_EQ(m.graphiccount(), 4) << asked();
  EXPECT_EQ(m.graphics(4, 0, 0), 3);  // the contour is closed by a circle section
  // 5 x 3 elements on 6 x 4 nodes.
  EXPECT_EQ(m.nodecount(), 24);
  EXPECT_EQ(m.slotcount(), 15);
  auto at = [&m](int n) { return std::pair<float, float>(m.nodes(0, n, 0), m.nodes(0, n, 1)); };
  using P = std::pair<float, float>;
  // x and y held at the two lower corners, 100 along x at the upper left.
  ASSERT_EQ(m.ncons, 4);
  std::set<std::pair<P, int>> held;
  for (int i = 1; i <= m.ncons; ++i) {
    held.insert({at(m.consnode[i]), m.consdof[i]});
    EXPECT_EQ(m.consval[i], 0.0f);
  }
  EXPECT_EQ(held, (std::set<std::pair<P, int>>{{{-2, 0}, 1}, {{-2, 0}, 2}, {{2, 0}, 1}, {{2, 0}, 2}}));
  ASSERT_EQ(m.loadnode(1, 0), 1);
  EXPECT_EQ(at(m.loadnode(1, 1)), P(-2, 4));
  EXPECT_EQ(m.loaddof(1, 1), 1);
  EXPECT_EQ(m.loadval(1, 1), 100.0f);

  // The model and its results went to the demonstration's folder.
  EXPECT_TRUE(saved) << m.modelbase;
  EXPECT_EQ(fs::path(m.modelbase).filename(), "demo");
  for (const auto& f : fs::directory_iterator(app)) EXPECT_NE(f.path().stem(), "demo") << f.path();
  std::map<fs::path, std::string> after;
  for (const auto& f : fs::directory_iterator(models)) after[f.path()] = testfiles::readFile(f.path());
  EXPECT_EQ(after, before);

  // Analysed, shown as a contour plot; the deformed shape off again; the
  // post-processing options on show with the last panel.
  EXPECT_EQ(w->analysemenu->launch.exitstatus(), 0) << asked();
  EXPECT_TRUE(marks["post.contour"]);
  EXPECT_FALSE(marks["post.deformed"]);
  EXPECT_FALSE(marks["view.nodes"]);
  EXPECT_FALSE(marks["view.graphics"]);
  EXPECT_GT(dialogsatlast, 0);
  // The plate fills view 1: the dialogs the demonstration opens over the
  // middle of the window leave it in sight.
  EXPECT_GT(plateheight, 0.6 * viewheight);

  // The end: the post-processing options close with the demonstration
  // and are not opened again; an empty model in the normal mode.
  EXPECT_EQ(optionsopened, 0);
  EXPECT_EQ(opendialogs(), 0);
  EXPECT_TRUE(controls(*w).view1()->isEnabled());
  EXPECT_FALSE(controls(*w).demoTimer->isActive());
  EXPECT_EQ(p->model.nodecount(), 0);
  EXPECT_FALSE(w->menus->commands->checked("post.contour"));
  EXPECT_FALSE(controls(*w).legendPanel->isVisibleTo(w.get()));
  EXPECT_TRUE(demo->folder().empty());
  EXPECT_FALSE(demo->kept());
}

// The settings of the user, set away from their start values where the
// demonstration changes them or its start (File > New) resets them.
void usersettings(shell::Main& w, model::Document& d) {
  model::AnalysisOptions& a = d.model.analysis;
  a.mass = 0;
  a.linestress = 0;
  a.analysis2d = false;
  a.clearmem = 1;
  d.options.mergetol = 0.01;
  d.options.unitlength = 0.7;
  d.options.singleview = false;
  w.layoutviews();
  d.colors.colview = model::rgbcolor(250, 250, 220);
  for (const char* id : {"select.snap", "select.elements", "nodelabels.numbers", "elemlabels.group",
                         "settings.localaxis", "view.constraints", "viewloads.off", "edit.dragdrop"})
    w.menus->commands->invoke(id);
  w.setselecttype("Window");
  d.current.curelemtype = 7;
  d.current.patchkind = "Triang";
  d.model.viewazim[2] = 0.3f;
  d.model.viewzoom[1] = 0.02f;
  d.results.shown.data = model::ShownResult::Displacements;
  d.results.shown.stresscomp = 5;
  d.results.shown.contourtype = 1;
}

// What differs between two takes of the settings, by name.
std::string differences(const demo::Settings& a, const demo::Settings& b) {
  std::string out;
  auto check = [&out](bool same, const std::string& what) {
    if (!same) out += what + " ";
  };
  check(a.analysis == b.analysis, "analysis options");
  check(a.options == b.options, "options");
  check(a.colors == b.colors, "colours");
  for (std::size_t i = 0; i < std::min(a.marks.size(), b.marks.size()); ++i)
    check(a.marks[i] == b.marks[i], "mark " + std::string(shell::MainMenus::commandof(a.marks[i].first)));
  check(a.snap == b.snap, "snap");
  check(a.selecttype == b.selecttype, "selection type " + a.selecttype + "/" + b.selecttype);
  check(a.curelemtype == b.curelemtype && a.patchkind == b.patchkind, "element and mesh type");
  check(a.cameras == b.cameras, "cameras");
  check(a.shown == b.shown, "result shown");
  return out;
}

// Every option and setting the demonstration changes is as it was before
// it, compared whole, when it ends, when it is quit at any panel and when
// Esc leaves it between two steps; then the user's own plate of shells is
// analysed in 3-D, not in the demonstration's 2-D.
TEST_F(DemoRun, PutsBackEveryOptionAndSettingItChanged) {
  usersettings(*w, *p);
  const demo::Settings before = demo::takesettings(*p, *w->menus, w->selecttype());
  ASSERT_TRUE(w->menus->checked(model::Mark::SelectElements) && p->input.snap);
  bool twod = false;
  atpanel = [&](int n) {
    if (n == 53) twod = p->model.analysis.analysis2d && p->model.analysis.clearmem == 0;
  };
  // To the end, and "Quit" on a panel of the first steps, of the mesh
  // generator, of the analysis options, after the analysis.
  for (int at : {-1, 1, 29, 52, 58}) {
    SCOPED_TRACE(at);
    quitat = at;
    q.replies = {pui::Answer::Ok};
    shown.clear();
    run();
    ASSERT_EQ(shown.size(), at < 0 ? demo::texts().size() : static_cast<std::size_t>(at + 1)) << asked();
    const demo::Settings after = demo::takesettings(*p, *w->menus, w->selecttype());
    EXPECT_TRUE(after == before) << differences(after, before);
    EXPECT_TRUE(p->options.singleview == false && controls(*w).views[3]->isVisibleTo(w.get()));
    EXPECT_EQ(controls(*w).snap->text().toStdString(), "Snap On");
  }
  EXPECT_TRUE(twod) << "the demonstration analyses in 2-D";

  // Esc while the demonstration waits for its step after the analysis.
  quitat = -1;
  shown.clear();
  q.asked.clear();
  q.replies = {pui::Answer::Ok};
  w->menus->commands->invoke("info.demo");
  while (demo->demostep <= 12 && controls(*w).demoTimer->isActive()) {
    controls(*w).demoTimer->stop();
    demo->onsteptimer();
  }
  ASSERT_EQ(demo->demostep, 13) << asked();
  ASSERT_TRUE(p->model.analysis.analysis2d);
  ASSERT_TRUE(demo->escapeShortcut->isEnabled());
  emit demo->escapeShortcut->activated();
  EXPECT_FALSE(controls(*w).demoTimer->isActive());
  ASSERT_FALSE(q.asked.empty());
  EXPECT_EQ(q.asked.back().text.toStdString(), "Demo has been aborted");
  EXPECT_EQ(p->model.nodecount(), 0);
  const demo::Settings after = demo::takesettings(*p, *w->menus, w->selecttype());
  EXPECT_TRUE(after == before) << differences(after, before);
  EXPECT_FALSE(demo->escapeShortcut->isEnabled());

  // The user's plate of shells, loaded across its plane, solved in 3-D.
  q.asked.clear();
  openexample("plate");
  analyse();
  ASSERT_EQ(w->analysemenu->launch.exitstatus(), 0) << asked();
  EXPECT_TRUE(q.asked.empty()) << asked();
  post::ResultInfo info;
  ASSERT_TRUE(post::readrvp(*p, models / "plate", post::combrow(p->model, 1), &info).ok());
  EXPECT_EQ(info.dofmode, 3);  // three translations and three rotations per node
  double deflection = 0;
  for (int n = 1; n <= p->model.nodecount(); ++n) deflection = std::max(deflection, std::fabs(double(p->model.nodes(1, n, 2))));
  EXPECT_GT(deflection, 1e-3);
}

// "Quit" on a panel of any step that has dialogs open: "Demo has been
// aborted", and an empty model in the normal mode with no dialog left.
TEST_F(DemoRun, QuitLeavesAnEmptyModelAndNoDialog) {
  // The first panel of steps 1, 5, 6, 7, 9 and 11 with their dialogs
  // open, and the last one of step 7 (the mesh generator and the mesh).
  for (int text : {1, 21, 25, 29, 37, 44, 52}) {
    SCOPED_TRACE(text);
    shown.clear();
    dialogsopen.clear();
    quitat = text;
    q.asked.clear();
    q.replies = {pui::Answer::Ok};
    run();
    ASSERT_EQ(static_cast<int>(shown.size()), text + 1) << asked();
    // An empty model is not offered for saving.
    ASSERT_EQ(q.asked.size(), 1u) << asked();
    EXPECT_EQ(q.asked.back().text.toStdString(), "Demo has been aborted");
    EXPECT_EQ(opendialogs(), 0);
    EXPECT_FALSE(controls(*w).demoTimer->isActive());
    EXPECT_TRUE(controls(*w).view1()->isEnabled());
    EXPECT_EQ(p->model.nodecount(), 0);
    EXPECT_EQ(p->model.graphiccount(), 0);
    EXPECT_EQ(editing::graphiccount(p->selection), 0);
    EXPECT_FALSE(model::graphicinput(p->input) || p->input.mode == model::Mode::Mesh);
    EXPECT_TRUE(p->model.modelbase.empty() || p->model.modelbase == "None") << p->model.modelbase;
    EXPECT_TRUE(demo->folder().empty());
  }
  // Dialogs were open while the panels showed.
  EXPECT_GT(*std::max_element(dialogsopen.begin(), dialogsopen.end()), 0);
}

// The window's close box asks whether to save while the demonstration
// waits between two steps: the next step waits until the question is
// answered, instead of putting its panel over the question.
TEST_F(DemoRun, TheNextStepWaitsForAnOpenQuestion) {
  quitat = 1;  // "Quit" on the first panel of step 1
  q.replies = {pui::Answer::Ok};
  w->menus->commands->invoke("info.demo");
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(controls(*w).demoTimer->isActive());
  QDialog question(w.get());
  question.setModal(true);
  question.show();
  controls(*w).demoTimer->stop();
  demo->onsteptimer();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(controls(*w).demoTimer->isActive());
  question.close();
  controls(*w).demoTimer->stop();
  demo->onsteptimer();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_FALSE(controls(*w).demoTimer->isActive());
}

// One Esc leaves the demonstration while it waits between two steps, with
// the menu of the next step open (the Graphics submenu of the Add menu)
// and wherever the key is pressed: in that menu, in the menu bar that
// opened it, in view 1.
TEST_F(DemoRun, OneEscLeavesItWithTheNextStepsMenuOpen) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  struct Case {
    const char* name;
    std::function<QWidget*()> receiver;
  };
  const Case cases[] = {
      {"the open submenu", [] { return QApplication::activePopupWidget(); }},
      {"the menu bar", [&] { return static_cast<QWidget*>(w->menuBar()); }},
      {"view 1", [&] { return static_cast<QWidget*>(controls(*w).views[0]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    q.asked.clear();
    q.replies = {pui::Answer::Ok};
    w->menus->commands->invoke("info.demo");
    while (demo->demostep <= 2 && controls(*w).demoTimer->isActive()) {
      controls(*w).demoTimer->stop();
      demo->onsteptimer();
    }
    ASSERT_EQ(demo->demostep, 3) << asked();
    ASSERT_TRUE(controls(*w).demoTimer->isActive());
    QWidget* open = QApplication::activePopupWidget();
    ASSERT_NE(open, nullptr) << "the menu of the next step is open";
    ASSERT_NE(qobject_cast<QMenu*>(open), nullptr);
    QWidget* to = c.receiver();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, Qt::Key_Escape);
    ASSERT_FALSE(q.asked.empty()) << "one Esc";
    EXPECT_EQ(q.asked.back().text.toStdString(), "Demo has been aborted");
    EXPECT_EQ(q.asked.size(), 1u) << asked();
    EXPECT_FALSE(controls(*w).demoTimer->isActive());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(p->model.graphiccount(), 0);
    EXPECT_TRUE(demo->folder().empty());
  }
}

// "Cancel" to the question about the open model starts nothing.
TEST_F(DemoRun, CancelKeepsTheOpenModel) {
  openexample("plate");
  const int nodes = p->model.nodecount();
  q.replies = {pui::Answer::Cancel};
  run();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(p->model.nodecount(), nodes);
  EXPECT_EQ(p->model.modelbase, (models / "plate").string());
}

}  // namespace
