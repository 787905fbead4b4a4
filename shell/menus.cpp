#include "shell/menus.h"

#include <QMenuBar>

namespace shell {

using model::Mark;

void MainMenus::fill(QMenu* menu, std::initializer_list<Item> entries) {
  for (const Item& e : entries) {
    const QString caption = QString::fromUtf8(e.caption);
    if (e.submenu) {
      e.submenu->setTitle(caption);
      menu->addMenu(e.submenu);
    } else if (caption == "-") {
      menu->addSeparator();
    } else if (e.alias) {
      menu->addAction(commands->alias(e.id, caption));
    } else {
      menu->addAction(commands->add(e.id, caption));
    }
  }
}

namespace {
constexpr MainMenus::Item sep{nullptr, "-"};
}  // namespace

MainMenus::MainMenus(QObject* parent) : QObject(parent), commands(new Commands(this)) {
  fileMenu = new QMenu("&File");
  fill(fileMenu, {{"file.new", "&New"}, {"file.open", "&Open..."}, {"file.import", "&Import model..."},
                  {"file.saveas", "Save &As..."}, {"file.print", "&Print"}, sep,
                  {"file.savesettings", "Save Settings"}, {"file.getsettings", "Get Settings"},
                  {"file.modelsize", "Model Size..."}, sep, {"file.exit", "E&xit"}});
  recentSeparator = fileMenu->addSeparator();
  recentSeparator->setVisible(false);

  editMenu = new QMenu("&Edit");
  fill(editMenu, {{"edit.undo", "Undo"}, {"edit.delete", "Delete"}, {"edit.cut", "Cu&t"}, {"edit.copy", "C&opy"},
                  {"edit.paste", "&Paste"}, sep, {"edit.dragdrop", "Drag/Drop"},
                  {"edit.modify", "Modify Selection..."}, {"edit.refine", "Refine elements"},
                  {"edit.grid", "Numerical Interface"}, {"edit.findpatch", "Findpatch"}});
  commands->action("edit.delete")->setShortcut(QKeySequence(Qt::Key_Delete));
  commands->action("edit.cut")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  commands->action("edit.copy")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  commands->action("edit.paste")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  for (QAction* a : editMenu->actions()) a->setShortcutContext(Qt::WindowShortcut);
  commands->action("edit.dragdrop")->setCheckable(true);

  selectMenu = new QMenu("&Select");
  fill(selectMenu, {{"select.nodes", "Nodes"}, {"select.elements", "Elements"}, {"select.patches", "Patches"},
                    {"select.forces", "Forces"}, {"select.graphics", "Graphics"}, {"select.snap", "Snap"}});
  commands->setvisible("select.forces", false);
  commands->setenabled("select.forces", false);
  for (QAction* a : selectMenu->actions()) a->setCheckable(true);

  addMenu = new QMenu("&Add");
  loadsMenu = new QMenu;
  fill(loadsMenu, {{"loads.nodal", "Nodal Loads or Mass"}, {"loads.pressure", "Element Pressure Loads"},
                   {"loads.linepressure", "Line Pressure Loads"}});
  graphicsMenu = new QMenu;
  fill(graphicsMenu, {{"graphics.line", "Line"}, {"graphics.circlesection", "Circle Section"},
                      {"graphics.curve", "Curve"}, sep, {"graphics.intersection", "Intersection"},
                      {"graphics.extend", "Extend line"}, {"graphics.connect", "Connect 3-D"}});
  commands->setvisible("graphics.connect", false);
  commands->setenabled("graphics.connect", false);
  fill(addMenu, {{"add.ready", "Ready"}, {"add.freenode", "Free Node"}, {"add.element", "Element..."},
                 {"add.mesh", "Mesh..."}, {"add.object", "Object..."}, sep, {"add.constraints", "Constraints..."},
                 {nullptr, "Loads", false, loadsMenu}, sep, {nullptr, "Graphics", false, graphicsMenu}});
  commands->setenabled("add.ready", false);

  defineMenu = new QMenu("&Define");
  fill(defineMenu, {{"define.group", "Element Group..."}, {"define.loadcase", "Loadcase"},
                    {"define.object", "Object..."}, {"define.groupsettings", "Group Settings ...."}});

  viewMenu = new QMenu("&view");
  viewLoadsMenu = new QMenu;
  fill(viewLoadsMenu, {{"viewloads.off", "Off"}, {"viewloads.active", "Active Loadcase"},
                       {"viewloads.all", "All Loadcases"}, {"viewloads.combination", "Active Load combination"}});
  nodeLabelsMenu = new QMenu;
  fill(nodeLabelsMenu, {{"nodelabels.off", "Off"}, {"nodelabels.numbers", "Numbers"}, {"nodelabels.names", "Names"}});
  elemLabelsMenu = new QMenu;
  fill(elemLabelsMenu, {{"elemlabels.off", "Off"}, {"elemlabels.number", "Number"}, {"elemlabels.type", "Type"},
                        {"elemlabels.group", "Group"}, {"elemlabels.colorcode", "Color code"},
                        {"elemlabels.name", "Name"}});
  fill(viewMenu, {{"view.viewset", "&View Set..."}, {"view.redraw", "&Redraw"}, {"view.nodes", "&Nodes"},
                  {"view.elements", "&Elements"}, {"view.constraints", "&Constrains"},
                  {nullptr, "&Loads", false, viewLoadsMenu}, {"view.graphics", "Graphic Elements"},
                  {"view.patches", "Patches"}, {nullptr, "Node labels", false, nodeLabelsMenu},
                  {nullptr, "Element Label", false, elemLabelsMenu}, sep, {"view.window", "Window"},
                  {"view.hiddenline", "Hidden Line"}});
  for (const char* id :
       {"view.nodes", "view.elements", "view.constraints", "view.graphics", "view.patches", "view.hiddenline"})
    commands->action(id)->setCheckable(true);

  settingsMenu = new QMenu("&Settings");
  fontMenu = new QMenu;
  fill(fontMenu, {{"font.nodelabels", "Node Labels..."}, {"font.elemlabels", "Element Lables..."}});
  fill(settingsMenu, {{"settings.colors", "&Colors ..."}, {nullptr, "&Font ...", false, fontMenu},
                      {"settings.scrollbars", "Scrollbars"}, {"settings.globalaxis", "Global Axis"},
                      {"settings.localaxis", "Local Axis"}, {"settings.options", "Options..."},
                      {"settings.symbols", "Symbols ..."}, {"settings.toolbars", "Toolbars ..."},
                      {"settings.endreleases", "End Releases"}});
  for (const char* id : {"settings.scrollbars", "settings.globalaxis", "settings.localaxis", "settings.endreleases"})
    commands->action(id)->setCheckable(true);

  analyseMenu = new QMenu("A&nalyse");
  fill(analyseMenu, {{"analyse.check", "Check model"}, {"analyse.options", "Options..."}, {"analyse.run", "Analyse"}});

  postMenu = new QMenu("&Post-Process");
  fill(postMenu, {sep, {"post.deformed", "Deformed Shape"}, {"post.contour", "Contour plot"},
                  {"post.modeshape", "Mode Shape"}, {"post.elemstress", "Element Stress "},
                  {"post.report", "Report..."}, sep, {"post.options", "Options..."},
                  {"post.combinations", "Load Combinations ..."}});
  for (const char* id : {"post.deformed", "post.contour", "post.modeshape", "post.elemstress"})
    commands->action(id)->setCheckable(true);

  infoMenu = new QMenu("Info");
  fill(infoMenu, {{"info.manual", "User Manual..."}, {"info.about", "&About Calvorn..."},
                  {"info.modelinfo", "Model info..."}, {"info.demo", "Run Demo"}});

  // The pop-up menus: their own commands, and the Select and Edit commands
  // under the pop-ups' captions.
  addPopup = new QMenu;
  graphicsPopup = new QMenu;
  fill(graphicsPopup, {{"popup.graphics.line", "Line"}, {"popup.graphics.arc", "Arc"},
                       {"popup.graphics.circle", "Circle"}});
  commands->setenabled("popup.graphics.arc", false);
  fill(addPopup, {{nullptr, "Add Graphics", false, graphicsPopup}, {"popup.addnodes", "Add Nodes"},
                  {"popup.addelements", "Add elements"}, sep, {"select.nodes", "Select Nodes", true},
                  {"select.elements", "Select Elements", true}, {"select.patches", "Select Patches", true},
                  {"select.graphics", "Select Graphics", true}, {"select.snap", "Snap on nodes", true}, sep,
                  {"popup.stop", "Stop"}});
  editPopup = new QMenu;
  modifyPopup = new QMenu;
  fill(modifyPopup, {{"modify.loads", "Nodal Loads or Constraints"}, {"modify.elemloads", "Element Loads"},
                     {"modify.elemprops", "Element properties"}, {"modify.graphics", "Graphic Properties"}});
  fill(editPopup, {{"edit.cut", "Cut", true}, {"edit.copy", "Copy", true}, {"edit.paste", "Paste", true},
                   {"popup.move", "Move"}, sep, {nullptr, "Modify Selection", false, modifyPopup}, sep,
                   {"popup.stop", "Stop", true}});

  // The radio-like items: one of View > Loads, one node label kind and one
  // element label kind; of the result displays, the contour and the element
  // stresses exclude each other.
  commands->group({"viewloads.off", "viewloads.active", "viewloads.all", "viewloads.combination"});
  commands->group({"nodelabels.off", "nodelabels.numbers", "nodelabels.names"});
  commands->group({"elemlabels.off", "elemlabels.number", "elemlabels.type", "elemlabels.group",
                   "elemlabels.colorcode", "elemlabels.name"});
  commands->group({"post.contour", "post.elemstress"}, true);
  // The pop-up's Modify Selection offers what the selection kinds allow.
  const std::pair<const char*, std::vector<const char*>> allowed[] = {
      {"select.nodes", {"modify.loads"}},
      {"select.elements", {"modify.elemloads", "modify.elemprops"}},
      {"select.graphics", {"modify.graphics"}}};
  for (const auto& [kind, items] : allowed) {
    QAction* mark = commands->action(kind);
    auto follow = [this, mark, items = items] {
      for (const char* id : items) commands->setenabled(id, mark->isChecked());
    };
    connect(mark, &QAction::toggled, this, follow);
    follow();
  }

  // Menus without a parent widget are owned here.
  for (QMenu* m : {fileMenu, editMenu, selectMenu, addMenu, defineMenu, viewMenu, settingsMenu, analyseMenu,
                   postMenu, infoMenu, loadsMenu, graphicsMenu, viewLoadsMenu, nodeLabelsMenu, elemLabelsMenu,
                   fontMenu, addPopup, graphicsPopup, editPopup, modifyPopup})
    owned_.push_back(m);
}

MainMenus::~MainMenus() {
  for (QMenu* m : owned_) delete m;
}

void MainMenus::install(QMenuBar* bar) {
  for (QMenu* m : {fileMenu, editMenu, selectMenu, addMenu, defineMenu, viewMenu, settingsMenu, analyseMenu,
                   postMenu, infoMenu})
    bar->addMenu(m);
}

const char* MainMenus::commandof(Mark m) {
  switch (m) {
    case Mark::SelectNodes: return "select.nodes";
    case Mark::SelectElements: return "select.elements";
    case Mark::SelectPatches: return "select.patches";
    case Mark::SelectForces: return "select.forces";
    case Mark::SelectGraphics: return "select.graphics";
    case Mark::SelectSnap: return "select.snap";
    case Mark::DrawNodes: return "view.nodes";
    case Mark::DrawElements: return "view.elements";
    case Mark::DrawConstraints: return "view.constraints";
    case Mark::DrawGraphics: return "view.graphics";
    case Mark::DrawPatches: return "view.patches";
    case Mark::HiddenLine: return "view.hiddenline";
    case Mark::LoadsOff: return "viewloads.off";
    case Mark::LoadsActive: return "viewloads.active";
    case Mark::LoadsAll: return "viewloads.all";
    case Mark::LoadsCombination: return "viewloads.combination";
    case Mark::NodeLabelsOff: return "nodelabels.off";
    case Mark::NodeNumbers: return "nodelabels.numbers";
    case Mark::NodeNames: return "nodelabels.names";
    case Mark::ElemLabelsOff: return "elemlabels.off";
    case Mark::ElemNumbers: return "elemlabels.number";
    case Mark::ElemTypes: return "elemlabels.type";
    case Mark::ElemGroups: return "elemlabels.group";
    case Mark::ElemColorCodes: return "elemlabels.colorcode";
    case Mark::ElemNames: return "elemlabels.name";
    case Mark::ScrollBars: return "settings.scrollbars";
    case Mark::GlobalAxis: return "settings.globalaxis";
    case Mark::LocalAxis: return "settings.localaxis";
    case Mark::EndReleases: return "settings.endreleases";
    case Mark::Deformed: return "post.deformed";
    case Mark::Contour: return "post.contour";
    case Mark::ModeShape: return "post.modeshape";
    case Mark::ElemStress: return "post.elemstress";
    case Mark::DragDrop: return "edit.dragdrop";
    case Mark::AddReady: return "add.ready";
  }
  return "";
}

bool MainMenus::checked(Mark m) const { return commands->checked(commandof(m)); }

void MainMenus::setchecked(Mark m, bool on) { commands->setchecked(commandof(m), on); }

void MainMenus::setvisible(Mark m, bool on) {
  if (QAction* a = commands->action(commandof(m))) a->setVisible(on);
}

}  // namespace shell
