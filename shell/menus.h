#pragma once
// The menus of the main window as arrays of items, each item a command of
// the registry (shell/commands.h) whose check mark is program state: other
// parts read and set it here. A click runs the command; unless a handler of
// its own is set, that is the array's handler with the item number. The
// handler, not the click, changes the check mark.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <functional>
#include <vector>

#include "model/startup.h"
#include "shell/commands.h"

class QMenuBar;

namespace shell {

class MenuArray {
 public:
  int size() const { return static_cast<int>(items.size()); }
  QAction* operator[](int i) const { return items.at(i); }
  bool checked(int i) const { return items.at(i)->isChecked(); }
  void setChecked(int i, bool on);
  void setEnabled(int i, bool on) { items.at(i)->setEnabled(on); }
  void setVisible(int i, bool on) { items.at(i)->setVisible(on); }
  // Runs item i as a click does (its command, when it is one).
  void click(int i) const;
  // The array's own dispatch of item i: the handler, or "not available".
  void dispatch(int i) const;

  std::vector<QAction*> items;
  std::function<void(int)> handler;
  Commands* commands = nullptr;
};

class MainMenus : public QObject, public model::MenuMarks {
  Q_OBJECT
 public:
  explicit MainMenus(QObject* parent = nullptr);
  ~MainMenus() override;

  // The registry of every command of the window.
  Commands* commands;

  struct Item {
    const char* id;
    const char* caption;
    bool alias = false;  // another entry of command `id` under this caption
  };

  // Puts the menus into a menu bar, in the window's order.
  void install(QMenuBar* bar);

  // model::MenuMarks: each mark is the check mark of a command.
  bool checked(model::Mark m) const override;
  void setchecked(model::Mark m, bool on) override;
  void setvisible(model::Mark m, bool on) override;
  // The command whose check mark a mark is.
  static const char* commandof(model::Mark m);

  // Top-level menus.
  QMenu *mnuFile, *mnuEdit, *mnuSelect, *mnuAdd, *mnuDefine, *mnuView, *mnuSettings, *mnuAnalyse,
      *mnuPost, *mnuInfo;
  // Submenus and pop-up menus.
  QMenu *mnuLoadsMenu, *mnuGraphicsMenu, *mnuViewLoads, *mnuNodeLabels, *mnuElemLabels, *mnuFont, *pop1,
      *pop2, *grapopMenu, *ModifyMenu;

  MenuArray mnuFileItem;     // 0 "&New" .. 10 "E&xit"
  MenuArray mnuFileArray;    // recent models; 0 is the separator
  MenuArray mnuEditItem;     // 0 "Undo" .. 10 "Findpatch"
  MenuArray MnuSelectItem;   // 0 "Nodes" .. 5 "Snap"
  MenuArray Mnuadditem;      // 0 "Ready" .. 9 "Graphics"
  MenuArray mnuloads;        // Add > Loads
  MenuArray Mnugraphicitem;  // Add > Graphics
  MenuArray definegroup;     // Define
  MenuArray view;            // "&View Set..."
  MenuArray redraw;          // "&Redraw"
  MenuArray mnudrawlist;     // 0 "&Nodes" .. 10 "Hidden Line"
  MenuArray viewloads;       // View > Loads
  MenuArray Nodelabeltype;   // View > Node labels
  MenuArray elemlabeltype;   // View > Element Label
  MenuArray mnuSettingsItem; // 0 "&Colors ..." .. 8 "End Releases"
  MenuArray mnusetfont;      // Settings > Font
  MenuArray menuanalyseitem; // 0 "Check model", 1 "Options...", 2 "Analyse"
  MenuArray menupostItem;    // 0 "-" .. 7 "Options..."
  MenuArray Loadcase;        // "Load Combinations ..."
  MenuArray userhelp, mnuAbout, info, rundemo;  // Info menu
  MenuArray popItem01, grapop, popItem02, Modify;

 private:
  MenuArray& build(MenuArray& a, QMenu* into, std::initializer_list<Item> entries);
  void asSubmenu(MenuArray& a, int i, QMenu* sub, QMenu* parent);
  std::vector<QMenu*> owned_;
};

}  // namespace shell
