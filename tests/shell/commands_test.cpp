// The command registry of the main window: one action per command, shared
// by the menus and the pop-up menus, with one place that says a command is
// not there yet.
#include <QAction>
#include <QMenu>
#include <set>

#include "model/undo.h"
#include "shell/commands.h"
#include "support/mainwindow.h"

using namespace shell;

namespace {

class Registry : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(startwindow());
  }
  Commands& commands() { return *w->menus->commands; }
};

// Every item of every menu that is neither a separator nor a submenu title
// is a command of the registry, under an id of its own.
TEST_F(Registry, EveryMenuItemIsOneRegisteredCommand) {
  MainMenus& m = *w->menus;
  std::set<QString> ids;
  for (QMenu* menu : {m.mnuFile, m.mnuEdit, m.mnuSelect, m.mnuAdd, m.mnuDefine, m.mnuView, m.mnuSettings,
                      m.mnuAnalyse, m.mnuPost, m.mnuInfo, m.mnuLoadsMenu, m.mnuGraphicsMenu, m.mnuViewLoads,
                      m.mnuNodeLabels, m.mnuElemLabels, m.mnuFont}) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || a->menu()) continue;
      SCOPED_TRACE(a->text().toStdString());
      ASSERT_FALSE(a->objectName().isEmpty());
      EXPECT_EQ(commands().action(a->objectName()), a);
      EXPECT_TRUE(ids.insert(a->objectName()).second) << "id used twice";
    }
  }
  EXPECT_EQ(commands().action("file.open"), m.mnuFileItem[1]);
  EXPECT_EQ(commands().action("edit.cut")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
  EXPECT_EQ(commands().action("no.such.command"), nullptr);
  EXPECT_FALSE(commands().run("no.such.command"));
}

// A command that is not built says so, naming it; a command with a
// handler of its own runs that instead of the menu's dispatch; a disabled
// command does not run.
TEST_F(Registry, HandlersAndTheNotAvailableRoutine) {
  q.asked.clear();
  commands().add("test.unbuilt", "Unbuilt Command...");
  ASSERT_TRUE(commands().run("test.unbuilt"));
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text, "\"Unbuilt Command\" is not available yet.");

  int runs = 0;
  commands().sethandler("edit.grid", [&] { ++runs; });
  q.asked.clear();
  w->menus->mnuEditItem[9]->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(q.asked.empty());

  w->menus->mnuEditItem[9]->setEnabled(false);
  EXPECT_FALSE(commands().run("edit.grid"));
  EXPECT_EQ(runs, 1);
}

// The pop-up entries of the Select and Edit commands are the same
// commands: their marks and enabled states follow, and choosing them runs
// the command.
TEST_F(Registry, PopupEntriesFollowTheirCommands) {
  MainMenus& m = *w->menus;
  QAction* popupnodes = m.popItem01[4];
  QAction* popupcut = m.popItem02[0];
  EXPECT_EQ(popupnodes->text(), "Select Nodes");
  EXPECT_EQ(popupcut->text(), "Cut");

  m.MnuSelectItem.setChecked(0, false);
  EXPECT_FALSE(popupnodes->isChecked());
  m.MnuSelectItem.setChecked(0, true);
  EXPECT_TRUE(popupnodes->isChecked());
  m.mnuEditItem.setEnabled(2, false);
  EXPECT_FALSE(popupcut->isEnabled());
  m.mnuEditItem.setEnabled(2, true);
  EXPECT_TRUE(popupcut->isEnabled());

  int cuts = 0;
  commands().sethandler("edit.cut", [&] { ++cuts; });
  popupcut->trigger();
  EXPECT_EQ(cuts, 1);
  // The pop-up's own commands are registered too, "Stop" once for both menus.
  EXPECT_EQ(commands().action("popup.stop"), m.popItem01[10]);
  int stops = 0;
  commands().sethandler("popup.stop", [&] { ++stops; });
  m.popItem02[7]->trigger();
  EXPECT_EQ(stops, 1);
}

// Edit > "Undo" goes through the one undo entry point: the record is used
// up, and there is nothing to say.
TEST_F(Registry, UndoGoesThroughTheUndoEntryPoint) {
  model::recordundo(*p, "Move");
  EXPECT_TRUE(model::canundo(*p));
  q.asked.clear();
  w->menus->mnuEditItem[0]->trigger();
  EXPECT_FALSE(model::canundo(*p));
  EXPECT_TRUE(q.asked.empty());
}

}  // namespace
