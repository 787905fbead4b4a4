// Stand-ins for the commands the demonstration drives before their own
// windows exist: the view settings dialog, the Select menu, the mesh-type
// chooser and the 2-D mesh generator. Each works on the same functions the
// finished window would call (the view layouts, the select mode of the
// mouse dispatcher, the patch mesher, the paste and merge of the edit
// commands), and each is replaced by the window's own command as soon as
// that window is attached.
#include <memory>

#include "demo/demowindow.h"
#include "editing/clipboard.h"
#include "editing/dispatch.h"
#include "editing/merge.h"
#include "editing/selection.h"
#include "geometry/patchmesh.h"
#include "model/document.h"
#include "shell/main.h"
#include "views/viewstate.h"

namespace demo {

namespace {

// The patch the mesh generator stand-in is defining.
struct MeshStandin {
  geometry::PatchDef def;
  int edge = -1;  // edge button pressed (0..3), -1 none
  bool generated = false;
};

}  // namespace

void setstandins(DemoWindow& d, shell::Main& w, editing::Editor* mouse) {
  PendingCommands& p = d.pending;
  model::Document& doc = w.doc;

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

  // The 2-D mesh generator: a four-sided patch of four-node membranes in
  // the current group, its edges picked one after the other.
  auto mesh = std::make_shared<MeshStandin>();
  p.showmesher = [mesh, &doc] {
    *mesh = MeshStandin{};
    mesh->def.kind = "Quad";
    mesh->def.elemtype = 4;
    mesh->def.group = doc.shared.curgroup < 1 ? 1 : doc.shared.curgroup;
    doc.shared.meshmode = true;
  };
  p.mesheredge = [mesh](int edge) { mesh->edge = edge; };
  p.meshervisible = [mesh, &doc] {
    // The entities picked for the edge become its chain.
    if (mesh->edge < 0 || mesh->edge > 3) return;
    std::vector<int>& side = mesh->def.sides[static_cast<std::size_t>(mesh->edge + 1)];
    side.clear();
    const model::Selection& sel = doc.selection;
    for (int i = 1; i <= editing::graphiccount(sel); ++i) side.push_back(sel.selgraphics(i, 0));
    editing::cleargraphics(doc.selection);
    mesh->edge = -1;
  };
  p.meshergenerate = [mesh, &doc] {
    doc.work.tmpnodes(0, 0) = 0;
    doc.work.tmpelements(0, 0) = 0;
    geometry::Mesher ms = geometry::drawnmesher(doc);
    ms.mergetol = doc.options.mergetol;
    model::Model* m = &doc.model;
    ms.say = [m](const std::string& text) { m->say(text); };
    std::vector<geometry::PatchDef> defs{mesh->def};
    mesh->generated = geometry::buildpatches(ms, defs);
  };
  p.mesheraccept = [mesh, &doc, &w, mouse] {
    if (!mesh->generated || !mouse) return;
    if (editing::pasteselected(doc, mouse->picks, w.menus) == editing::PasteResult::Pasted)
      editing::findmergenodes(doc, doc.options.mergetol);
    mesh->generated = false;
  };
  p.mesherready = [mesh, &doc, &w] {
    doc.shared.meshmode = false;
    editing::clearall(doc.selection);
    doc.work.tmpnodes(0, 0) = 0;
    doc.work.tmpelements(0, 0) = 0;
    w.addready();
  };
  p.closeall = [mesh, &doc] {
    doc.shared.meshmode = false;
    *mesh = MeshStandin{};
  };
}

}  // namespace demo
