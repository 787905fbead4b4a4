#include "shell/menus.h"

#include <QMenuBar>

namespace shell {

using model::Mark;

void MenuArray::setChecked(int i, bool on) {
  QAction* a = items.at(i);
  if (commands && commands->action(a->objectName()) == a) return commands->setchecked(a->objectName(), on);
  if (on && !a->isCheckable()) a->setCheckable(true);
  a->setChecked(on);
}

void MenuArray::click(int i) const {
  QAction* a = items.at(i);
  if (a->isSeparator() || a->menu()) return;
  const QString id = a->objectName();
  if (!id.isEmpty() && commands && commands->action(id) == a) {
    commands->invoke(id);
    return;
  }
  // Another menu's command under this menu's caption.
  if (commands && id.endsWith(".alias")) {
    const QString command = id.chopped(6);
    if (commands->action(command)) {
      commands->invoke(command);
      return;
    }
  }
  dispatch(i);
}

void MenuArray::dispatch(int i) const {
  if (handler)
    handler(i);
  else
    notavailable(items.at(i));
}

MenuArray& MainMenus::build(MenuArray& a, QMenu* into, std::initializer_list<Item> entries) {
  a.commands = commands;
  for (const Item& e : entries) {
    QAction* act;
    if (QString(e.caption) == "-") {
      act = new QAction(this);
      act->setSeparator(true);
    } else if (e.alias) {
      act = commands->alias(e.id, QString::fromUtf8(e.caption));
    } else {
      const int i = a.size();
      act = commands->add(e.id, QString::fromUtf8(e.caption), [&a, i] { a.dispatch(i); });
    }
    if (into) into->addAction(act);
    a.items.push_back(act);
  }
  return a;
}

// Replaces item i of an array by the title action of a submenu; the title
// is no command.
void MainMenus::asSubmenu(MenuArray& a, int i, QMenu* sub, QMenu* parent) {
  QAction* old = a.items[i];
  commands->forget(old->objectName());
  sub->setTitle(old->text());
  parent->insertMenu(old, sub);
  parent->removeAction(old);
  old->deleteLater();
  a.items[i] = sub->menuAction();
}

namespace {
// An item of a menu array: its command id and caption ("-" a separator;
// a submenu's title is built as an item and replaced by the submenu).
constexpr MainMenus::Item sep{nullptr, "-"};
}  // namespace

MainMenus::MainMenus(QObject* parent) : QObject(parent), commands(new Commands(this)) {
  mnuFile = new QMenu("&File");
  build(mnuFileItem, mnuFile,
        {{"file.new", "&New"}, {"file.open", "&Open..."}, {"file.import", "&Import model..."},
         {"file.saveas", "Save &As..."}, {"file.print", "&Print"}, sep, {"file.savesettings", "Save Settings"},
         {"file.getsettings", "Get Settings"}, {"file.modelsize", "Model Size..."}, sep, {"file.exit", "E&xit"}});
  build(mnuFileArray, mnuFile, {sep});
  mnuFileArray.setVisible(0, false);

  mnuEdit = new QMenu("&Edit");
  build(mnuEditItem, mnuEdit,
        {{"edit.undo", "Undo"}, {"edit.delete", "Delete"}, {"edit.cut", "Cu&t"}, {"edit.copy", "C&opy"},
         {"edit.paste", "&Paste"}, sep, {"edit.dragdrop", "Drag/Drop"}, {"edit.modify", "Modify Selection..."},
         {"edit.refine", "Refine elements"}, {"edit.grid", "Numerical Interface"}, {"edit.findpatch", "Findpatch"}});
  mnuEditItem[1]->setShortcut(QKeySequence(Qt::Key_Delete));
  mnuEditItem[2]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  mnuEditItem[3]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  mnuEditItem[4]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  for (QAction* a : mnuEditItem.items) a->setShortcutContext(Qt::WindowShortcut);

  mnuSelect = new QMenu("&Select");
  build(MnuSelectItem, mnuSelect,
        {{"select.nodes", "Nodes"}, {"select.elements", "Elements"}, {"select.patches", "Patches"},
         {"select.forces", "Forces"}, {"select.graphics", "Graphics"}, {"select.snap", "Snap"}});
  MnuSelectItem.setVisible(3, false);
  MnuSelectItem.setEnabled(3, false);
  for (QAction* a : MnuSelectItem.items) a->setCheckable(true);

  mnuAdd = new QMenu("&Add");
  build(Mnuadditem, mnuAdd,
        {{"add.ready", "Ready"}, {"add.freenode", "Free Node"}, {"add.element", "Element..."},
         {"add.mesh", "Mesh..."}, {"add.object", "Object..."}, sep, {"add.constraints", "Constraints..."},
         {"add.loads", "Loads"}, sep, {"add.graphics", "Graphics"}});
  Mnuadditem.setEnabled(0, false);
  mnuLoadsMenu = new QMenu;
  build(mnuloads, mnuLoadsMenu,
        {{"loads.nodal", "Nodal Loads or Mass"}, {"loads.pressure", "Element Pressure Loads"},
         {"loads.linepressure", "Line Pressure Loads"}});
  asSubmenu(Mnuadditem, 7, mnuLoadsMenu, mnuAdd);
  mnuGraphicsMenu = new QMenu;
  build(Mnugraphicitem, mnuGraphicsMenu,
        {{"graphics.line", "Line"}, {"graphics.circlesection", "Circle Section"}, {"graphics.curve", "Curve"}, sep,
         {"graphics.intersection", "Intersection"}, {"graphics.extend", "Extend line"},
         {"graphics.connect", "Connect 3-D"}});
  Mnugraphicitem.setVisible(6, false);
  Mnugraphicitem.setEnabled(6, false);
  asSubmenu(Mnuadditem, 9, mnuGraphicsMenu, mnuAdd);

  mnuDefine = new QMenu("&Define");
  build(definegroup, mnuDefine,
        {{"define.group", "Element Group..."}, {"define.loadcase", "Loadcase"}, {"define.object", "Object..."},
         {"define.groupsettings", "Group Settings ...."}});

  mnuView = new QMenu("&view");
  build(view, mnuView, {{"view.viewset", "&View Set..."}});
  build(redraw, mnuView, {{"view.redraw", "&Redraw"}});
  build(mnudrawlist, mnuView,
        {{"view.nodes", "&Nodes"}, {"view.elements", "&Elements"}, {"view.constraints", "&Constrains"},
         {"view.loads", "&Loads"}, {"view.graphics", "Graphic Elements"}, {"view.patches", "Patches"},
         {"view.nodelabels", "Node labels"}, {"view.elemlabels", "Element Label"}, sep,
         {"view.window", "Window"}, {"view.hiddenline", "Hidden Line"}});
  for (int i : {0, 1, 2, 4, 5, 10}) mnudrawlist[i]->setCheckable(true);
  mnuViewLoads = new QMenu;
  build(viewloads, mnuViewLoads,
        {{"viewloads.off", "Off"}, {"viewloads.active", "Active Loadcase"}, {"viewloads.all", "All Loadcases"},
         {"viewloads.combination", "Active Load combination"}});
  asSubmenu(mnudrawlist, 3, mnuViewLoads, mnuView);
  mnuNodeLabels = new QMenu;
  build(Nodelabeltype, mnuNodeLabels,
        {{"nodelabels.off", "Off"}, {"nodelabels.numbers", "Numbers"}, {"nodelabels.names", "Names"}});
  asSubmenu(mnudrawlist, 6, mnuNodeLabels, mnuView);
  mnuElemLabels = new QMenu;
  build(elemlabeltype, mnuElemLabels,
        {{"elemlabels.off", "Off"}, {"elemlabels.number", "Number"}, {"elemlabels.type", "Type"},
         {"elemlabels.group", "Group"}, {"elemlabels.colorcode", "Color code"}, {"elemlabels.name", "Name"}});
  asSubmenu(mnudrawlist, 7, mnuElemLabels, mnuView);
  for (MenuArray* a : {&viewloads, &Nodelabeltype, &elemlabeltype})
    for (QAction* act : a->items) act->setCheckable(true);

  mnuSettings = new QMenu("&Settings");
  build(mnuSettingsItem, mnuSettings,
        {{"settings.colors", "&Colors ..."}, {"settings.font", "&Font ..."}, {"settings.scrollbars", "Scrollbars"},
         {"settings.globalaxis", "Global Axis"}, {"settings.localaxis", "Local Axis"},
         {"settings.options", "Options..."}, {"settings.symbols", "Symbols ..."},
         {"settings.toolbars", "Toolbars ..."}, {"settings.endreleases", "End Releases"}});
  for (int i : {2, 3, 4, 8}) mnuSettingsItem[i]->setCheckable(true);
  mnuFont = new QMenu;
  build(mnusetfont, mnuFont, {{"font.nodelabels", "Node Labels..."}, {"font.elemlabels", "Element Lables..."}});
  asSubmenu(mnuSettingsItem, 1, mnuFont, mnuSettings);

  mnuAnalyse = new QMenu("A&nalyse");
  build(menuanalyseitem, mnuAnalyse,
        {{"analyse.check", "Check model"}, {"analyse.options", "Options..."}, {"analyse.run", "Analyse"}});

  mnuPost = new QMenu("&Post-Process");
  build(menupostItem, mnuPost,
        {sep, {"post.deformed", "Deformed Shape"}, {"post.contour", "Contour plot"},
         {"post.modeshape", "Mode Shape"}, {"post.elemstress", "Element Stress "}, {"post.report", "Report..."},
         sep, {"post.options", "Options..."}});
  for (int i : {1, 2, 3, 4}) menupostItem[i]->setCheckable(true);
  build(Loadcase, mnuPost, {{"post.combinations", "Load Combinations ..."}});

  mnuInfo = new QMenu("Info");
  build(userhelp, mnuInfo, {{"info.manual", "User Manual..."}});
  build(mnuAbout, mnuInfo, {{"info.about", "&About Calvorn..."}});
  build(info, mnuInfo, {{"info.modelinfo", "Model info..."}});
  build(rundemo, mnuInfo, {{"info.demo", "Run Demo"}});

  // The pop-up menus: their own commands, and the Select and Edit commands
  // under the pop-ups' captions.
  pop1 = new QMenu;
  build(popItem01, pop1,
        {{"popup.addgraphics", "Add Graphics"}, {"popup.addnodes", "Add Nodes"},
         {"popup.addelements", "Add elements"}, sep, {"select.nodes", "Select Nodes", true},
         {"select.elements", "Select Elements", true}, {"select.patches", "Select Patches", true},
         {"select.graphics", "Select Graphics", true}, {"select.snap", "Snap on nodes", true}, sep,
         {"popup.stop", "Stop"}});
  grapopMenu = new QMenu;
  build(grapop, grapopMenu,
        {{"popup.graphics.line", "Line"}, {"popup.graphics.arc", "Arc"}, {"popup.graphics.circle", "Circle"}});
  grapop.setEnabled(1, false);
  asSubmenu(popItem01, 0, grapopMenu, pop1);
  popItem01.setChecked(4, true);

  pop2 = new QMenu;
  build(popItem02, pop2,
        {{"edit.cut", "Cut", true}, {"edit.copy", "Copy", true}, {"edit.paste", "Paste", true},
         {"popup.move", "Move"}, sep, {"popup.modify", "Modify Selection"}, sep, {"popup.stop", "Stop", true}});
  ModifyMenu = new QMenu;
  build(Modify, ModifyMenu,
        {{"modify.loads", "Nodal Loads or Constraints"}, {"modify.elemloads", "Element Loads"},
         {"modify.elemprops", "Element properties"}, {"modify.graphics", "Graphic Properties"}});
  asSubmenu(popItem02, 5, ModifyMenu, pop2);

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
  for (QMenu* m : {mnuFile, mnuEdit, mnuSelect, mnuAdd, mnuDefine, mnuView, mnuSettings, mnuAnalyse, mnuPost,
                   mnuInfo, mnuLoadsMenu, mnuGraphicsMenu, mnuViewLoads, mnuNodeLabels, mnuElemLabels, mnuFont,
                   pop1, pop2, grapopMenu, ModifyMenu})
    owned_.push_back(m);
}

MainMenus::~MainMenus() {
  for (QMenu* m : owned_) delete m;
}

void MainMenus::install(QMenuBar* bar) {
  for (QMenu* m : {mnuFile, mnuEdit, mnuSelect, mnuAdd, mnuDefine, mnuView, mnuSettings, mnuAnalyse, mnuPost,
                   mnuInfo})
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
