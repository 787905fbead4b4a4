/*
 * Wires the construction geometry into the assembled window. The Findpatch, Intersection and
 * Extend line commands get handlers that work on the view state. The mouse dispatcher's graphics
 * input is sent to `graphicsinput`, with hooks built from the view state and the dispatcher. Those
 * hooks sit in a shared object held by the dispatcher's closure, so they live as long as that
 * closure does. The returned closure opens the entity dialog modally and passes `addready` as its
 * callback.
 */
#include "geometry/geometrywindow.h"

#include <QString>
#include <memory>

#include "editing/add.h"
#include "editing/dispatch.h"
#include "geometry/commands.h"
#include "geometry/entitydialog.h"
#include "geometry/input.h"
#include "platform/io/numfmt.h"
#include "platform/ui/questions.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"
#include "views/viewstate.h"

namespace geometry {

std::function<void()> attachgeometry(shell::Host& w, editing::Editor& mouse) {
  shell::Commands& c = *w.menus->commands;
  c.sethandler("edit.findpatch", [&w] { findpatchcommand(*w.viewstate); });
  // Add > Graphics "Intersection" and "Extend line" on the selected entities.
  for (bool extend : {false, true})
    c.sethandler(extend ? "graphics.extend" : "graphics.intersection",
                 [&w, extend] { intersectcommand(*w.viewstate, extend); });
  // The graphic input modes: the points of lines, arcs and circles.
  editing::Editor* e = &mouse;
  // The point function formats the three coordinates of a point into a coordinate display. It
  // passes that display on only when the dispatcher has a `showcoords` hook.
  auto input = std::make_shared<InputHooks>(viewinputhooks(*w.viewstate, [e](Point p) {
    editing::CoordDisplay c;
    c.fill = true;
    c.textx = pio::fieldDouble(p.x);
    c.texty = pio::fieldDouble(p.y);
    c.textz = pio::fieldDouble(p.z);
    if (e->hooks.showcoords) e->hooks.showcoords(c);
  }));
  input->place = [e] {
    // An active view outside 1..4 falls back to view 1, so `graphicpoint` always gets a view
    // number in that range.
    const int v = e->doc.viewsets.activeview >= 1 && e->doc.viewsets.activeview <= 4 ? e->doc.viewsets.activeview : 1;
    editing::graphicpoint(*e, v);
  };
  input->addready = [&w] { w.addready(); };
  input->say = [](const std::string& text) { pui::msgbox(QString::fromStdString(text)); };
  e->hooks.graphicsinput = [e, input](int button) {
    graphicsinput(e->doc.model, e->doc.input, *input, button);
  };
  return [&w] { openentitydialog(w.doc, *w.viewstate, w.dialogparent(), true, [&w] { w.addready(); }); };
}

}  // namespace geometry
