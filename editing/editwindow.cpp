#include "editing/editwindow.h"

#include <QObject>
#include <QString>

#include "editing/selection.h"
#include "platform/ui/questions.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "shell/menus.h"

namespace editing {

namespace {

void notyet(const QAction* item) {
  QString caption = item->text();
  caption.remove('&');
  pui::msgbox("\"" + caption + "\" is not available yet.", pui::Buttons::Ok, pui::Icon::Exclamation);
}

}  // namespace

EditWindow* attachediting(shell::Main& w) {
  auto* ew = new EditWindow;
  ew->commands = std::make_unique<EditCommands>(w.doc, *w.viewstate, *w.menus, ew->picks);
  QObject::connect(&w, &QObject::destroyed, [ew] { delete ew; });
  EditCommands& edit = *ew->commands;

  edit.hooks.redrawall = [&w] { w.redrawall(); };
  edit.hooks.labelselect = [&w] {
    w.labelselect();
    w.SYNCPOPUP();
  };
  edit.hooks.status = [&w](const std::string& text) {
    w.doc.shared.prompthint = text;
    w.textcaption();
  };
  // The end of the running move cycle: the selection emptied, back to the
  // idle mode.
  edit.hooks.endmove = [&w, ew] {
    model::Shared& s = w.doc.shared;
    s.moving = s.movewaitref = s.pasted = false;
    s.snapon = true;
    clearall(w.doc.selection);
    ew->picks.picknode = ew->picks.pickelem = 0;
    w.addready();
    w.textcaption();
  };

  shell::MainMenus& menus = *w.menus;
  // Edit > "Undo" is enabled as the menu is built; an undo and a merge of
  // nodes disable it, the first step of a move enables it.
  edit.hooks.setundo = [&menus](bool on) { menus.mnuEditItem.setEnabled(0, on); };
  menus.mnuEditItem.handler = [&menus, &edit](int i) {
    switch (i) {
      case 0: edit.undo(); break;
      case 1: edit.remove(); break;
      case 2: edit.cut(); break;
      case 3: edit.copy(); break;
      case 4: edit.paste(); break;
      case 8: edit.refine(); break;
      default: notyet(menus.mnuEditItem[i]); break;
    }
  };

  menus.popItem02.handler = [&menus, &edit](int i) {
    switch (i) {
      case 0: edit.cut(); break;
      case 1: edit.copy(); break;
      case 2: edit.paste(); break;
      default: notyet(menus.popItem02[i]); break;
    }
  };
  w.files->pasteselected = [&edit] { edit.paste(); };
  return ew;
}

}  // namespace editing
