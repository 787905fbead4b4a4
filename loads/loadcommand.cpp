#include "loads/loadcommand.h"

#include <filesystem>

#include "loads/checkdialog.h"
#include "loads/combinationdialog.h"
#include "loads/loadcasedialog.h"
#include "loads/nodeattrdialog.h"
#include "platform/ui/questions.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"

namespace loads {

NodeAttrDialog* openloadeditor(shell::Host& w, EditMode mode) {
  EditorHooks hooks;
  hooks.redraw = [&w] { w.redrawall(); };
  hooks.closed = [&w] { w.addready(); };
  if (w.showhelp && w.hidehelp) {
    hooks.showhelp = [&w](int line, QPoint at) {
      const double tw = w.twipsPerPixel();
      if (w.showhelp) w.showhelp(line, static_cast<int>(at.x() * tw), static_cast<int>(at.y() * tw));
    };
    hooks.hidehelp = [&w] {
      if (w.hidehelp) w.hidehelp();
    };
  }
  auto* d = new NodeAttrDialog(w.doc, mode, std::move(hooks), w.dialogparent());
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::ApplicationModal);
  d->show();
  return d;
}

void defineloadcases(model::Document& doc, QWidget* parent, const std::function<void()>& redraw) {
  int deletions = 0;
  {
    LoadCaseDialog dialog(doc.model, doc.current.curloadcase, parent);
    dialog.exec();
    deletions = dialog.editor.deletions;
  }
  if (deletions > 0) {
    doc.model.modelchanged = 1;
    doc.results.resultsloaded = false;
    doc.results.resultsvoidbefore = std::filesystem::file_time_type::clock::now();
  }
  if (redraw) redraw();
}

void editcombinations(model::Document& doc, QWidget* parent) {
  CombinationDialog dialog(doc.model, doc.current.curcomb, parent);
  dialog.exec();
}

void attachloadcommands(shell::Host& w) {
  shell::Commands& c = *w.menus->commands;
  const auto editor = [&w](EditMode mode) { return [&w, mode] { openloadeditor(w, mode); }; };
  c.sethandler("add.constraints", editor(EditMode::Constraints));
  c.sethandler("modify.loads", editor(EditMode::Constraints));
  c.sethandler("loads.nodal", editor(EditMode::NodalLoads));
  c.sethandler("loads.pressure", editor(EditMode::ElementLoads));
  c.sethandler("modify.elemloads", editor(EditMode::ElementLoads));
  // The model has no line pressure load: the command says so and leaves
  // the model alone.
  c.sethandler("loads.linepressure", [] {
    pui::msgbox("Line pressure loads are not available; use Element Pressure Loads", pui::Buttons::Ok,
                pui::Icon::Information);
  });
  c.sethandler("define.loadcase", [&w] { defineloadcases(w.doc, w.dialogparent(), [&w] { w.redrawall(); }); });
  attachcheckcommand(w);
}

}  // namespace loads
