#include "editing/dispatchwindow.h"

#include <QAction>
#include <QObject>
#include <QWidget>

#include "editing/editwindow.h"
#include "editing/move.h"
#include "platform/ui/questions.h"
#include "shell/commandline.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"
#include "shell/viewinput.h"

namespace editing {

namespace {

void showcoordinates(shell::Host& w, const CoordDisplay& c) {
  if (!c.labelx.empty()) w.labelcoordinates(c.labelx, c.labely, c.labelz, c.relative);
  w.showcoordinate(0, c.textx);
  w.showcoordinate(1, c.texty);
  w.showcoordinate(2, c.textz);
  if (c.relative) w.showcoordinate(3, c.distance);
}

}  // namespace

Editor* attachmouse(shell::Host& w, EditWindow& edit) {
  auto* e = new Editor(w.doc, *w.viewstate, *w.menus, edit.picks);
  QObject::connect(w.dialogparent(), &QObject::destroyed, [e] { delete e; });
  EditorHooks& h = e->hooks;
  shell::MainMenus& menus = *w.menus;

  h.selecttype = [&w] { return w.selecttype(); };
  h.dragdrop = [&menus] { return menus.checked(model::Mark::DragDrop); };
  h.addready = [&w] { w.addready(); };
  h.labelselect = [&w] { w.labelselect(); };
  h.textcaption = [&w] { w.textcaption(); };
  h.menuset = [&w] { w.menuset(); };
  h.showready = [&w] { w.showready(); };
  h.showcoords = [&w](const CoordDisplay& c) { showcoordinates(w, c); };
  h.resetcoordlabels = [&w] { w.labelcoordinates("x =", "y =", "z =", false); };
  h.busy = [&w](bool on) { w.busy(on); };
  h.say = [](const std::string& text) { pui::msgbox(QString::fromStdString(text)); };
  h.setundo = [&menus](bool on) {
    if (QAction* a = menus.commands->action("edit.undo")) a->setEnabled(on);
  };
  h.showhelp = [&w] { shell::showcommandhelp(w.dialogparent()); };

  shell::ViewInput& in = *w.viewinput;
  in.mousedown = [e](int v, int button) { mousedown(*e, v, button); };
  in.dragmove = [e](int v) { dragmove(*e, v); };
  in.dropmove = [e] { dropmove(*e); };
  in.startmove = [e] { startmove(*e); };
  in.endmove = [e] { endmove(*e); };
  in.graphicsselectmode = [e] { graphicsselectmode(*e); };
  in.pickentity = &edit.picks.pickentity;
  in.pickpoint = &edit.picks.pickpoint;
  w.commandline->modifycommand = [e](const std::string& text) { modifycommand(*e, text); };

  // Pop-up and toolbar "Move": the selected elements and graphic entities
  // are cut and pasted first, so that they move on nodes and points of
  // their own, then the move asks for its reference point.
  menus.commands->sethandler("popup.move", [&w, &menus, e, &edit] {
    w.setselecttype("Single");
    if (edit.commands && (menus.checked(model::Mark::SelectElements) || menus.checked(model::Mark::SelectGraphics))) {
      edit.commands->cut();
      edit.commands->paste();
    }
    startmove(*e);
    if (w.doc.options.redraw[0]) w.redrawall();
    w.menuset();
    w.textcaption();
  });

  // Ends the running move or selection (Edit > Undo, the dialogs): the
  // status line then shows the idle prompt, not the move's or a note on
  // what the undo took back.
  if (edit.commands)
    edit.commands->hooks.endmove = [e, &w] {
      endmove(*e);
      w.textcaption();
    };
  return e;
}

}  // namespace editing
