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
  for (QMenu* menu : {m.fileMenu, m.editMenu, m.selectMenu, m.addMenu, m.defineMenu, m.viewMenu, m.settingsMenu,
                      m.analyseMenu, m.postMenu, m.infoMenu, m.loadsMenu, m.graphicsMenu, m.viewLoadsMenu,
                      m.nodeLabelsMenu, m.elemLabelsMenu, m.fontMenu}) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || a->menu()) continue;
      SCOPED_TRACE(a->text().toStdString());
      ASSERT_FALSE(a->objectName().isEmpty());
      EXPECT_EQ(commands().action(a->objectName()), a);
      EXPECT_TRUE(ids.insert(a->objectName()).second) << "id used twice";
    }
  }
  EXPECT_EQ(commands().action("file.open"), m.commands->action("file.open"));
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
  w->menus->commands->action("edit.grid")->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(q.asked.empty());

  w->menus->commands->action("edit.grid")->setEnabled(false);
  EXPECT_FALSE(commands().run("edit.grid"));
  EXPECT_EQ(runs, 1);
}

// The pop-up entries of the Select and Edit commands are the same
// commands: their marks and enabled states follow, and choosing them runs
// the command.
TEST_F(Registry, PopupEntriesFollowTheirCommands) {
  MainMenus& m = *w->menus;
  QAction* popupnodes = m.commands->aliasof("select.nodes");
  QAction* popupcut = m.commands->aliasof("edit.cut");
  EXPECT_EQ(popupnodes->text(), "Select Nodes");
  EXPECT_EQ(popupcut->text(), "Cut");

  m.commands->setchecked("select.nodes", false);
  EXPECT_FALSE(popupnodes->isChecked());
  m.commands->setchecked("select.nodes", true);
  EXPECT_TRUE(popupnodes->isChecked());
  m.commands->setenabled("edit.cut", false);
  EXPECT_FALSE(popupcut->isEnabled());
  m.commands->setenabled("edit.cut", true);
  EXPECT_TRUE(popupcut->isEnabled());

  int cuts = 0;
  commands().sethandler("edit.cut", [&] { ++cuts; });
  popupcut->trigger();
  EXPECT_EQ(cuts, 1);
  // The pop-up's own commands are registered too, "Stop" once for both menus.
  EXPECT_EQ(commands().action("popup.stop"), m.commands->action("popup.stop"));
  int stops = 0;
  commands().sethandler("popup.stop", [&] { ++stops; });
  m.commands->aliasof("popup.stop")->trigger();
  EXPECT_EQ(stops, 1);
}

// Edit > "Undo" goes through the one undo entry point: the record is used
// up, and there is nothing to say.
TEST_F(Registry, UndoGoesThroughTheUndoEntryPoint) {
  model::recordundo(*p, "Move");
  EXPECT_TRUE(model::canundo(*p));
  q.asked.clear();
  w->menus->commands->action("edit.undo")->trigger();
  EXPECT_FALSE(model::canundo(*p));
  EXPECT_TRUE(q.asked.empty());
}

// A click on an item of a group: the handler finds the marks as the
// program left them (Qt has moved the group's mark already), and the marks
// are what the handler leaves. Where none need be checked, a click on the
// checked item is seen the same way.
TEST(CommandGroups, AClickFindsTheMarksTheProgramLeft) {
  struct Case {
    const char* name;
    bool optional;
    int before;  // checked before the click; -1 none
    int click;
    int left;    // what the handler checks; -1 none
  };
  const Case cases[] = {
      {"another item", false, 0, 2, 2},     {"the checked item", false, 1, 1, 1},
      {"handler refuses", false, 0, 2, 0},  {"optional, none before", true, -1, 1, 1},
      {"optional, checked one off", true, 1, 1, -1}, {"optional, another", true, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Commands commands;
    const QStringList ids = {"g.a", "g.b", "g.c"};
    std::vector<int> seen;
    for (const QString& id : ids)
      commands.add(id, id, [&] {
        int on = -1;
        for (int i = 0; i < ids.size(); ++i)
          if (commands.checked(ids[i])) on = i;
        seen.push_back(on);
        for (int i = 0; i < ids.size(); ++i) commands.setchecked(ids[i], i == c.left);
      });
    commands.group(ids, c.optional);
    for (int i = 0; i < ids.size(); ++i) commands.setchecked(ids[i], i == c.before);
    commands.action(ids[c.click])->trigger();
    EXPECT_EQ(seen, std::vector<int>{c.before});
    for (int i = 0; i < ids.size(); ++i) EXPECT_EQ(commands.checked(ids[i]), i == c.left) << i;
    // A second click finds what the first left.
    seen.clear();
    commands.action(ids[c.click])->trigger();
    EXPECT_EQ(seen, std::vector<int>{c.left});
  }
}

}  // namespace
