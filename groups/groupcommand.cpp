#include "groups/groupcommand.h"

#include "groups/groupdialog.h"
#include "shell/main.h"

namespace groups {

void definegroups(model::Document& doc, QWidget* parent, const std::function<void()>& redraw) {
  model::Shared& s = doc.shared;
  std::vector<int*> refs;
  for (int v = 1; v <= 4; ++v) refs.push_back(&s.viewgroup[v]);
  refs.push_back(&s.postgroup);
  {
    GroupDialog dialog(doc.model, s.curgroup, refs, parent);
    dialog.exec();
  }
  // The post-processing group is a group, never "all".
  if (s.postgroup < 1) s.postgroup = 1;
  if (redraw) redraw();
}

void attachgroupcommands(shell::Main& w) {
  w.menus->commands->sethandler("define.group", [&w] { definegroups(w.doc, &w, [&w] { w.redrawall(); }); });
}

}  // namespace groups
