#include "shell/menus.h"

#include <QMenuBar>
#include <QSignalBlocker>

namespace shell {

using model::Menu;

void MenuArray::setChecked(int i, bool on) {
  QAction* a = items.at(i);
  if (on && !a->isCheckable()) a->setCheckable(true);
  const QSignalBlocker block(a);
  a->setChecked(on);
}

MenuArray& MainMenus::build(MenuArray& a, QMenu* into, std::initializer_list<const char*> captions) {
  for (const char* c : captions) {
    QAction* act;
    if (QString(c) == "-") {
      act = new QAction(this);
      act->setSeparator(true);
    } else {
      act = new QAction(QString::fromUtf8(c), this);
    }
    if (into) into->addAction(act);
    a.items.push_back(act);
  }
  wire(a);
  return a;
}

void MainMenus::wire(MenuArray& a) {
  for (int i = 0; i < a.size(); ++i) {
    QAction* act = a.items[i];
    connect(act, &QAction::triggered, this, [act, i, &a](bool) {
      // The click itself does not toggle the mark: the handler decides.
      if (act->isCheckable()) {
        const QSignalBlocker block(act);
        act->setChecked(!act->isChecked());
      }
      a.click(i);
    });
  }
}

namespace {
// Replaces item i of an array by the title action of a submenu.
void asSubmenu(MenuArray& a, int i, QMenu* sub, QMenu* parent) {
  QAction* old = a.items[i];
  sub->setTitle(old->text());
  parent->insertMenu(old, sub);
  parent->removeAction(old);
  old->deleteLater();
  a.items[i] = sub->menuAction();
}
}  // namespace

MainMenus::MainMenus(QObject* parent) : QObject(parent) {
  mnuFile = new QMenu("&File");
  build(mnuFileItem, mnuFile,
        {"&New", "&Open...", "&Import model...", "Save &As...", "&Print", "-", "Save Settings", "Get Settings",
         "Model Size...", "-", "E&xit"});
  build(mnuFileArray, mnuFile, {"-"});
  mnuFileArray.setVisible(0, false);

  mnuEdit = new QMenu("&Edit");
  build(mnuEditItem, mnuEdit,
        {"Undo", "Delete", "Cu&t", "C&opy", "&Paste", "-", "Drag/Drop", "Modify Selection...",
         "Refine elements", "Numerical Interface", "Findpatch"});
  mnuEditItem[1]->setShortcut(QKeySequence(Qt::Key_Delete));
  mnuEditItem[2]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  mnuEditItem[3]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  mnuEditItem[4]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  for (QAction* a : mnuEditItem.items) a->setShortcutContext(Qt::WindowShortcut);

  mnuSelect = new QMenu("&Select");
  build(MnuSelectItem, mnuSelect, {"Nodes", "Elements", "Patches", "Forces", "Graphics", "Snap"});
  MnuSelectItem.setVisible(3, false);
  MnuSelectItem.setEnabled(3, false);
  for (QAction* a : MnuSelectItem.items) a->setCheckable(true);

  mnuAdd = new QMenu("&Add");
  build(Mnuadditem, mnuAdd,
        {"Ready", "Free Node", "Element...", "Mesh...", "Object...", "-", "Constraints...", "Loads", "-",
         "Graphics"});
  Mnuadditem.setEnabled(0, false);
  mnuLoadsMenu = new QMenu;
  build(mnuloads, mnuLoadsMenu, {"Nodal Loads or Mass", "Element Pressure Loads", "Line Pressure Loads"});
  asSubmenu(Mnuadditem, 7, mnuLoadsMenu, mnuAdd);
  mnuGraphicsMenu = new QMenu;
  build(Mnugraphicitem, mnuGraphicsMenu,
        {"Line", "Circle Section", "Curve", "-", "Intersection", "Extend line", "Connect 3-D"});
  Mnugraphicitem.setVisible(6, false);
  Mnugraphicitem.setEnabled(6, false);
  asSubmenu(Mnuadditem, 9, mnuGraphicsMenu, mnuAdd);

  mnuDefine = new QMenu("&Define");
  build(definegroup, mnuDefine, {"Element Group...", "Loadcase", "Object...", "Group Settings ...."});

  mnuView = new QMenu("&view");
  build(view, mnuView, {"&View Set..."});
  build(redraw, mnuView, {"&Redraw"});
  build(mnudrawlist, mnuView,
        {"&Nodes", "&Elements", "&Constrains", "&Loads", "Graphic Elements", "Patches", "Node labels",
         "Element Label", "-", "Window", "Hidden Line"});
  for (int i : {0, 1, 2, 4, 5, 10}) mnudrawlist[i]->setCheckable(true);
  mnuViewLoads = new QMenu;
  build(viewloads, mnuViewLoads, {"Off", "Active Loadcase", "All Loadcases", "Active Load combination"});
  asSubmenu(mnudrawlist, 3, mnuViewLoads, mnuView);
  mnuNodeLabels = new QMenu;
  build(Nodelabeltype, mnuNodeLabels, {"Off", "Numbers", "Names"});
  asSubmenu(mnudrawlist, 6, mnuNodeLabels, mnuView);
  mnuElemLabels = new QMenu;
  build(elemlabeltype, mnuElemLabels, {"Off", "Number", "Type", "Group", "Color code", "Name"});
  asSubmenu(mnudrawlist, 7, mnuElemLabels, mnuView);
  for (MenuArray* a : {&viewloads, &Nodelabeltype, &elemlabeltype})
    for (QAction* act : a->items) act->setCheckable(true);

  mnuSettings = new QMenu("&Settings");
  build(mnuSettingsItem, mnuSettings,
        {"&Colors ...", "&Font ...", "Scrollbars", "Global Axis", "Local Axis", "Options...", "Symbols ...",
         "Toolbars ...", "End Releases"});
  for (int i : {2, 3, 4, 8}) mnuSettingsItem[i]->setCheckable(true);
  mnuFont = new QMenu;
  build(mnusetfont, mnuFont, {"Node Labels...", "Element Lables..."});
  asSubmenu(mnuSettingsItem, 1, mnuFont, mnuSettings);

  mnuAnalyse = new QMenu("A&nalyse");
  build(menuanalyseitem, mnuAnalyse, {"Check model", "Options...", "Analyse"});

  mnuPost = new QMenu("&Post-Process");
  build(menupostItem, mnuPost,
        {"-", "Deformed Shape", "Contour plot", "Mode Shape", "Element Stress ", "Report...", "-", "Options..."});
  for (int i : {1, 2, 3, 4}) menupostItem[i]->setCheckable(true);
  build(Loadcase, mnuPost, {"Load Combinations ..."});

  mnuInfo = new QMenu("Info");
  build(userhelp, mnuInfo, {"User Manual..."});
  build(mnuAbout, mnuInfo, {"&About Calvorn..."});
  build(info, mnuInfo, {"Model info..."});
  build(rundemo, mnuInfo, {"Run Demo"});

  pop1 = new QMenu;
  build(popItem01, pop1,
        {"Add Graphics", "Add Nodes", "Add elements", "-", "Select Nodes", "Select Elements", "Select Patches",
         "Select Graphics", "Snap on nodes", "-", "Stop"});
  grapopMenu = new QMenu;
  build(grapop, grapopMenu, {"Line", "Arc", "Circle"});
  grapop.setEnabled(1, false);
  asSubmenu(popItem01, 0, grapopMenu, pop1);
  for (int i : {4, 5, 6, 7, 8}) popItem01[i]->setCheckable(true);
  popItem01.setChecked(4, true);

  pop2 = new QMenu;
  build(popItem02, pop2, {"Cut", "Copy", "Paste", "Move", "-", "Modify Selection", "-", "Stop"});
  ModifyMenu = new QMenu;
  build(Modify, ModifyMenu,
        {"Nodal Loads or Constraints", "Element Loads", "Element properties", "Graphic Properties"});
  asSubmenu(popItem02, 5, ModifyMenu, pop2);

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

MenuArray& MainMenus::array(Menu m) {
  switch (m) {
    case Menu::Select: return MnuSelectItem;
    case Menu::ElemLabel: return elemlabeltype;
    case Menu::NodeLabel: return Nodelabeltype;
    case Menu::Add: return Mnuadditem;
    case Menu::Settings: return mnuSettingsItem;
    case Menu::Post: return menupostItem;
    case Menu::DrawList: return mnudrawlist;
    case Menu::ViewLoads: return viewloads;
  }
  return MnuSelectItem;
}

const MenuArray& MainMenus::array(Menu m) const { return const_cast<MainMenus*>(this)->array(m); }

bool MainMenus::checked(Menu m, int item) const {
  const MenuArray& a = array(m);
  return item >= 0 && item < a.size() && a.checked(item);
}

void MainMenus::setchecked(Menu m, int item, bool on) {
  MenuArray& a = array(m);
  if (item >= 0 && item < a.size()) a.setChecked(item, on);
}

void MainMenus::setvisible(Menu m, int item, bool on) {
  MenuArray& a = array(m);
  if (item >= 0 && item < a.size()) a.setVisible(item, on);
}

}  // namespace shell
