// Stand-ins for the commands the demonstration drives before their own
// windows exist: the view settings dialog, the Select menu and the
// mesh-type chooser. Each works on the functions the finished window would
// call (the view toolbar's x-y view, the view layouts, the select mode of
// the mouse dispatcher), and each is replaced by the window's own command
// as soon as that window is attached.
#include "demo/demowindow.h"
#include "editing/dispatch.h"
#include "model/document.h"
#include "shell/main.h"
#include "views/viewstate.h"

namespace demo {

void setstandins(DemoWindow& d, shell::Main& w, editing::Editor* mouse) {
  PendingCommands& p = d.pending;

  // View settings: the x-y view in the active view, the single view.
  p.showviewsettings = [] {};
  // The view toolbar's x-y view.
  p.viewxy = [&w] {
    if (w.menus->commands->action("viewbar.xyview")) w.menus->commands->invoke("viewbar.xyview");
  };
  p.viewsingle = [&w] { w.doc.options.singleview = true; };
  p.viewsettingsok = [&w] {
    if (w.doc.options.singleview)
      w.setoneview();
    else
      w.setfourview();
    w.redrawall();
  };

  // Select menu: one kind selectable.
  p.selectitem = [&w, mouse](int item) {
    if (item == 4 && mouse) {
      editing::graphicsselectmode(*mouse);
    } else {
      for (int i = 0; i <= 4; ++i) w.menus->MnuSelectItem.setChecked(i, i == item);
      w.labelselect();
    }
    w.SYNCPOPUP();
    w.menuset();
  };

  p.showmeshtype = [] {};
  p.hidemeshtype = [] {};
}

}  // namespace demo
