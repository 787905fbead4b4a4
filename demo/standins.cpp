// Stand-ins for the commands the demonstration drives before their own
// windows exist: the Select menu and the mesh-type chooser. The Select
// stand-in works on the select mode of the mouse dispatcher; each is
// replaced by the window's own command as soon as that window is attached.
// (The view settings dialog attaches its own buttons to the pending
// commands.)
#include "demo/demowindow.h"
#include "editing/dispatch.h"
#include "model/document.h"
#include "shell/main.h"

namespace demo {

void setstandins(DemoWindow& d, shell::Main& w, editing::Editor* mouse) {
  PendingCommands& p = d.pending;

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
}

}  // namespace demo
