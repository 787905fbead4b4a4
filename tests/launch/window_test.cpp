// The Analyse, View and Info menus of the main window: the analysis of an
// example through the real file commands and the real solver, the untitled
// model, a failed save, the label and load marks, the manual and the about
// box.
#include <QAction>
#include <QUrl>

#include "fixture.h"
#include "platform/ui/dialogs.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "shell/menucommands.h"
#include "support/folders.h"
#include "support/mainwindow.h"
#include "views/viewstate.h"

namespace launchtest {
namespace {

class Window : public MainWindowOn<ModelsFolder> {
 public:
  void SetUp() override {
    MainWindowOn::SetUp();
    ASSERT_TRUE(startwindow());
    launch().solverprogram = standin();
  }
  shell::AnalysisLaunch& launch() { return w->analysemenu->launch; }
};

// Analyse > "Analyse" on the cantilever with the real solver copied into
// the program folder: the result files appear beside the model, the model
// is read back from its files, and nothing is left in the program folder.
TEST_F(Window, CantileverAnalysedBySolver) {
  testfolders::installDerbin(app, {"PLAT.ELM"});
  launch().solverprogram.clear();  // the program folder's own solver
  openexample("cantilever");
  model::Model& m = p->model;
  const int nodes = m.nodecount();
  ASSERT_EQ(nodes, 5);
  ASSERT_EQ(p->model.analysis.clearmem, 1);
  int shrunk = -1;
  launch().started = [&] { shrunk = m.sizes().nn; };
  w->menus->commands->invoke("analyse.run");
  EXPECT_EQ(launch().exitstatus(), 0);
  EXPECT_EQ(shrunk, 1);
  for (const char* ext : {".RVP", ".KRT", ".LES", ".DAT", ".MAT"})
    EXPECT_TRUE(fs::exists(models / (std::string("cantilever") + ext))) << ext;
  EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  EXPECT_EQ(m.nodecount(), nodes);
  EXPECT_EQ(m.modelbase, (models / "cantilever").string());
  EXPECT_EQ(m.analysis.renumber, 0);
  EXPECT_TRUE(q.asked.empty()) << q.asked[0].text.toStdString();
}

// A model that certainly fails: a bar with no constraint at all, a
// mechanism. The solver's own message is named and no result is shown.
TEST_F(Window, AMechanismIsReportedAsAFailedAnalysis) {
  testfolders::installDerbin(app, {"PLAT.ELM"});
  launch().solverprogram.clear();
  model::Model& m = p->model;
  buildframe(m, 1);
  m.modelbase = (models / "bar").string();
  m.modelchanged = 1;
  ASSERT_TRUE(w->files->saveas(m.modelbase));
  writetext(models / "bar.knk", "1\r\n3,1,1000\r\n");
  ASSERT_TRUE(w->files->openmodel(m.modelbase));
  q.asked.clear();
  w->menus->commands->invoke("analyse.run");
  EXPECT_NE(launch().exitstatus(), 0);
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_TRUE(q.asked[0].text.contains("MECHANISM AT NODE")) << q.asked[0].text.toStdString();
  EXPECT_TRUE(q.asked[0].text.contains("No results were read")) << q.asked[0].text.toStdString();
  EXPECT_GT(p->results.resultsvoidbefore, std::filesystem::file_time_type::min());
}

// The untitled model "None" goes through the "Save Model" dialog; a
// cancelled dialog ends the request with nothing saved, written or cleared.
TEST_F(Window, UntitledModelSavedThroughDialog) {
  model::Model& m = p->model;
  ASSERT_EQ(m.modelbase, "None");
  buildframe(m, 1);
  w->menus->commands->invoke("analyse.run");
  ASSERT_EQ(d.saveAsked.size(), 1u);
  EXPECT_EQ(d.saveAsked[0].title, "Save Model");
  EXPECT_FALSE(fs::exists(app / "None.tek"));
  EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  EXPECT_FALSE(fs::exists(app / "seen.ctr"));
  EXPECT_EQ(m.nodecount(), 3);
  EXPECT_EQ(m.modelbase, "None");

  d.saveResults.push_back(QString::fromStdString((models / "bars.tek").string()));
  w->menus->commands->invoke("analyse.run");
  EXPECT_TRUE(fs::exists(models / "bars.tek"));
  EXPECT_EQ(readtext(app / "seen.ctr"), "\"" + (models / "bars").string() + "\"\r\n0,1,0,1,1,1,1,1\r\n");
  EXPECT_TRUE(fs::exists(models / "bars.RVP"));
  EXPECT_EQ(m.nodecount(), 3);  // read back from the new files
  EXPECT_FALSE(fs::exists(app / "None.tek"));
  // Saved through the dialog: now among the recent models.
  const std::vector<QAction*>& recent = w->menus->recent;
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->data().toString().toStdString(), (models / "bars").string());
}

// A save that fails (the model's folder is gone) ends the request before
// the model in memory is cleared.
TEST_F(Window, FailedSaveKeepsModel) {
  model::Model& m = p->model;
  buildframe(m, 7);
  m.modelbase = (root / "gone" / "frame").string();
  w->menus->commands->invoke("analyse.run");
  EXPECT_FALSE(q.asked.empty());  // the save said why
  EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  EXPECT_FALSE(fs::exists(app / "seen.ctr"));
  EXPECT_EQ(m.nodecount(), 3);
  EXPECT_EQ(m.elements(2, 0), 7);
  EXPECT_EQ(m.analysis.renumber, 1);
}

TEST_F(Window, LabelAndLoadMarks) {
  shell::MainMenus& mm = *w->menus;
  struct Case {
    QMenu* menu;
    int pick;
  };
  const Case cases[] = {{mm.nodeLabelsMenu, 1}, {mm.nodeLabelsMenu, 2}, {mm.nodeLabelsMenu, 2},
                        {mm.elemLabelsMenu, 4}, {mm.elemLabelsMenu, 0}, {mm.viewLoadsMenu, 0},
                        {mm.viewLoadsMenu, 3}};
  for (const Case& c : cases) {
    // The menu's own click toggles a checkable item first (the group moves
    // its mark); the handler leaves exactly one mark.
    const QList<QAction*> items = c.menu->actions();
    items[c.pick]->trigger();
    for (int i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->isChecked(), i == c.pick) << i;
  }
  // Loads on: the load symbols are erased in the view colour and drawn in
  // the load colour, in view 1 of the one-view layout, then all is redrawn.
  std::vector<std::pair<int, int>> drawn;
  w->viewstate->hooks.showloads = [&](int v) { drawn.push_back({v, p->colors.curcolor}); };
  mm.commands->invoke("viewloads.active");
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], std::make_pair(1, p->colors.colview));
  EXPECT_EQ(drawn[1], std::make_pair(1, p->colors.colloads));
  drawn.clear();
  // Off, clicked: the handler finds the loads shown, as the program left
  // them, so they are erased and not drawn again.
  mm.commands->action("viewloads.off")->trigger();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0], std::make_pair(1, p->colors.colview));
  for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_NE(drawn[i].second, p->colors.colloads);
}

TEST_F(Window, ManualAndAbout) {
  shell::ViewInfoMenus& vi = *w->viewinfo;
  std::vector<QUrl> opened;
  bool opens = true;
  vi.openurl = [&](const QUrl& u) {
    opened.push_back(u);
    return opens;
  };
  // Missing from the program folder: said, nothing opened.
  w->menus->commands->invoke("info.manual");
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_TRUE(q.asked[0].text.contains("manual.htm"));

  fs::copy_file(fs::path(FEA_DATA_DIR) / "manual.htm", app / "manual.htm");
  w->menus->commands->invoke("info.manual");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((app / "manual.htm").string())));
  EXPECT_EQ(q.asked.size(), 1u);
  opens = false;  // no program to show it
  w->menus->commands->invoke("info.manual");
  EXPECT_EQ(q.asked.size(), 2u);

  QString about;
  vi.aboutbox = [&](const QString& text) { about = text; };
  w->menus->commands->invoke("info.about");
  EXPECT_TRUE(about.startsWith("Calvorn is a 3-dimensional, linear elastic, Finite Element Stress Analysis"));
}

}  // namespace
}  // namespace launchtest
