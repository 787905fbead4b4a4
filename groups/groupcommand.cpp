#include "groups/groupcommand.h"

#include "groups/groupdialog.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"

namespace groups {

std::vector<int*> groupreferences(model::Document& d) {
  std::vector<int*> refs;
  for (int v = 1; v <= 4; ++v) refs.push_back(&d.viewsets.viewgroup[v]);
  refs.push_back(&d.results.postgroup);
  return refs;
}

void definegroups(model::Document& doc, QWidget* parent, const std::function<void()>& redraw) {
  {
    GroupDialog dialog(doc.model, doc.current.curgroup, groupreferences(doc), parent);
    dialog.exec();
  }
  // The post-processing group is a group, never "all".
  if (doc.results.postgroup < 1) doc.results.postgroup = 1;
  if (redraw) redraw();
}

void attachgroupcommands(shell::Host& w) {
  w.menus->commands->sethandler("define.group", [&w] { definegroups(w.doc, w.dialogparent(), [&w] { w.redrawall(); }); });
}

}  // namespace groups
