#pragma once
// The menus of the main window: the menu bar's menus, their submenus and
// the two pop-up menus of the views, each item a command of the registry
// (shell/commands.h) under its id. The check marks that other parts read
// and set are commands' marks too (model::Mark names them).
#include <QAction>
#include <QMenu>
#include <QObject>
#include <vector>

#include "model/startup.h"
#include "shell/commands.h"

class QMenuBar;

namespace shell {

class MainMenus : public QObject, public model::MenuMarks {
  Q_OBJECT
 public:
  explicit MainMenus(QObject* parent = nullptr);
  ~MainMenus() override;

  // The registry of every command of the window.
  Commands* commands;

  // An entry of a menu: a command (by id, under its caption), another entry
  // of a command under the pop-up's own caption (`alias`), a submenu under
  // its title, or a separator (caption "-").
  struct Item {
    const char* id;
    const char* caption;
    bool alias = false;
    QMenu* submenu = nullptr;
  };

  // Puts the menus into a menu bar, in the window's order.
  void install(QMenuBar* bar);

  // model::MenuMarks: each mark is the check mark of a command.
  bool checked(model::Mark m) const override;
  void setchecked(model::Mark m, bool on) override;
  void setvisible(model::Mark m, bool on) override;
  // The command whose check mark a mark is.
  static const char* commandof(model::Mark m);

  // The menus of the menu bar.
  QMenu *fileMenu, *editMenu, *selectMenu, *addMenu, *defineMenu, *viewMenu, *settingsMenu, *analyseMenu,
      *postMenu, *infoMenu;
  // Their submenus: Add > Loads and Graphics, View > Loads, Node labels and
  // Element Label, Settings > Font.
  QMenu *loadsMenu, *graphicsMenu, *viewLoadsMenu, *nodeLabelsMenu, *elemLabelsMenu, *fontMenu;
  // The pop-up menus of the views: adding and selecting (with its Add
  // Graphics submenu), and editing the selection (with its Modify
  // Selection submenu).
  QMenu *addPopup, *graphicsPopup, *editPopup, *modifyPopup;

  // The models opened last, at the end of the File menu below a separator
  // that shows once one is listed; each entry's data is the model's path and
  // base name.
  QAction* recentSeparator = nullptr;
  std::vector<QAction*> recent;

 private:
  void fill(QMenu* menu, std::initializer_list<Item> entries);
  std::vector<QMenu*> owned_;
};

}  // namespace shell
