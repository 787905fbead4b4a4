#include "apps/calvorn/assembly.h"

#include "apps/calvorn/settingswindow.h"
#include "demo/demowindow.h"
#include "editing/dispatchwindow.h"
#include "editing/editwindow.h"
#include "editing/move.h"
#include "exchange/dxfinterface.h"
#include "exchange/exchangemenu.h"
#include "views/graphics.h"
#include "geometry/geometrywindow.h"
#include "geometry/mesher2dwindow.h"
#include "geometry/patchmesh.h"
#include "grid/gridwindow.h"
#include "groups/groupcommand.h"
#include "loads/loadcommand.h"
#include "platform/io/files.h"
#include "post/contourwindow.h"
#include "post/postwindow.h"
#include "post/reportwindow.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "shell/menucommands.h"
#include "shell/viewinput.h"
#include "toolbars/toolbarwindow.h"
#include "views/viewstate.h"
#include "views/viewwidgets.h"

namespace calvorn {

Parts attachparts(shell::Main& w) {
  Parts parts;
  views::installgraphiclayers(*w.viewstate);
  w.files->importdxf = [&w](const std::string& base) {
    if (exchange::showdxfinterface(w.doc, pio::modelFile(base, ".dxf"), geometry::meshimportedpatch, &w))
      views::scaletofit(*w.viewstate, w.doc.viewsets.activeview);
  };
  const exchange::ExchangeCommands exchanged = exchange::attachexchange(
      w, {[&w](pui::Answer a) { w.answer = a; }, [&w] { w.setcaption(); }});
  w.files->importinp = exchanged.importinp;
  w.files->importmod = exchanged.importmod;
  w.files->importmoses = exchanged.importmoses;
  w.files->importply = exchanged.importply;
  w.exportinpas = exchanged.exportinpas;
  w.exportppoas = exchanged.exportppoas;
  parts.post = post::attachpost(w, w.resultpanels());
  post::attachreport(w, *parts.post->post);
  post::PostProcess& p = *parts.post->post;
  // After an analysis: the deformed shape and the mode shape on show are
  // read from the new result files (the model was read back, so the
  // displacement table no longer holds them).
  if (w.analysemenu) {
    model::MenuMarks& marks = *w.menus;
    w.analysemenu->launch.deformedshown = [&marks] {
      return marks.checked(model::Mark::Deformed) || marks.checked(model::Mark::ModeShape);
    };
    w.analysemenu->readrvp = [&p, &marks] {
      if (marks.checked(model::Mark::Deformed)) p.readrvp();
      if (marks.checked(model::Mark::ModeShape)) p.readeig();
    };
    w.analysemenu->launch.dropresults = [&p] { p.dropresults(); };
  }
  // The views give the legend their colour whenever they are laid out.
  if (w.viewwidgets && parts.post->contour) {
    post::LegendPanel& legend = *parts.post->contour->legend;
    model::Document& doc = w.doc;
    w.viewwidgets->setlegendcolor = [&legend, &doc] { legend.setlegendcolor(doc.colors.colview); };
  }
  parts.editing = editing::attachediting(w);
  // The file commands' paste of an imported model and their renumbering of
  // nodes reach the editing.
  editing::EditWindow* ew = parts.editing;
  w.files->pasteselected = [ew] { ew->commands->paste(); };
  w.files->nodesrenumbered = ew->nodesrenumbered;
  // Before an analysis: nodes of no element and nodes that look joined
  // and are not.
  if (w.analysemenu) w.analysemenu->launch.check = [ew] { return ew->commands->checkjoins(); };
  parts.mouse = editing::attachmouse(w, *parts.editing);
  ViewSettingsParts viewparts;
  viewparts.panels = w.resultpanels();
  viewparts.setoneview = [&w] { w.setoneview(); };
  viewparts.setfourview = [&w] { w.setfourview(); };
  viewparts.setscrollbars = [&w] {
    if (w.viewwidgets) w.viewwidgets->setscrollbars();
  };
  viewparts.printdrawing = &w.files->printdrawing;
  SettingsWindow* settings = attachviewsettings(w, viewparts, parts.post);
  // The post-processing options take the picked elements when the right
  // button brings them back, and end the selection through the move.
  post::SoptionsHost* options = parts.post->contour ? parts.post->contour->options.get() : nullptr;
  // The right button (and Esc) brings back the dialog that waits for picks.
  editing::EditWindow* edit = parts.editing;
  std::function<void()> entitydialog = geometry::attachgeometry(w, *parts.mouse);
  if (w.viewinput) w.viewinput->placenodes = entitydialog;
  const geometry::MeshWindows meshes = geometry::attachmeshwindows(w, edit->picks);
  w.mesh2d = meshes.show;
  std::function<void()> showmesh = meshes.reshow;
  parts.mouse->hooks.reshow = [options, edit, showmesh, settings](editing::PickDialog d) {
    if (d == editing::PickDialog::PostOptions && options) options->pickreturn();
    if (d == editing::PickDialog::Mesh) showmesh();
    if (d == editing::PickDialog::SingleElement && edit && edit->showsingleelement) edit->showsingleelement();
    if (d == editing::PickDialog::ViewSettings) settings->viewcontrol->pickreturn();
  };
  settings->viewcontrol->hooks.endmove = [mouse = parts.mouse] { editing::endmove(*mouse); };
  if (options) {
    editing::Editor* mouse = parts.mouse;
    options->hooks.endmove = [mouse] { editing::endmove(*mouse); };
  }
  toolbars::ToolbarWindow* bars = toolbars::attachtoolbars(w, w.barcontrols());
  parts.toolbars = bars;
  w.arrangebars = [bars] { bars->arrangebars(); };
  w.resizeareas = [bars] { bars->resizeareas(); };
  w.refreshbars = [bars] { bars->refreshbars(); };
  w.settooltips = [bars] { bars->settooltips(); };
  w.dockmetrics = [bars](views::WindowMetrics& m) { bars->dockmetrics(m); };
  groups::attachgroupcommands(w);
  grid::attachgrid(w);
  loads::attachloadcommands(w);
  if (parts.post && parts.post->post)
    parts.post->post->ui.loadcombinations = [&w] { loads::editcombinations(w.doc, &w); };
  parts.demo = demo::attachdemo(w, w.democontrols(), parts.mouse, options);
  // The demonstration presses the view settings dialog's own buttons.
  views::ViewControlHost* view = settings->viewcontrol.get();
  demo::PendingCommands& pending = parts.demo->pending;
  pending.showviewsettings = [view] { view->show(); };
  pending.viewxy = [view] { view->press(&views::ViewControl::onPreset, 1); };
  pending.viewsingle = [view] { view->press(&views::ViewControl::onSingle); };
  pending.viewsettingsok = [view] { view->press(&views::ViewControl::onOk); };
  pending.closeall = [view, closeall = pending.closeall] {
    view->close();
    if (closeall) closeall();
  };
  return parts;
}

std::unique_ptr<shell::Main> mainwindow(model::Document& doc, Parts* parts) {
  auto w = std::make_unique<shell::Main>(doc);
  const Parts attached = attachparts(*w);
  if (parts) *parts = attached;
  return w;
}

}  // namespace calvorn
