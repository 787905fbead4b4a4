#include "shell/menucommands.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QMenu>
#include <QScopedValueRollback>
#include <QUrl>
#include <filesystem>

#include "platform/io/files.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"
#include "shell/aoptions.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "views/viewstate.h"

namespace shell {

namespace {
// Clears the marks of items 0..last and checks item k.
void checkone(MenuArray& a, int k, int last) {
  for (int i = 0; i <= last && i < a.size(); ++i) a.setChecked(i, false);
  if (k >= 0 && k <= last && k < a.size()) a.setChecked(k, true);
}
}  // namespace

// ---- Analyse menu ---------------------------------------------------------------

AnalyseMenu::AnalyseMenu(Main& window) : launch(window.doc), w(window) {
  w.menus->menuanalyseitem.handler = [this](int i) { menuanalyseitem_Click(i); };
  launch.save = [this] {
    if (!w.files) return false;
    const QScopedValueRollback keep(w.files->redrawremoved, false);
    return w.files->savecurrent() == SaveResult::Saved;
  };
  launch.savefailed = [this] { return w.files && w.files->savefailed(); };
  launch.setrecent = [this] {
    if (w.files) w.files->setrecent();
  };
  launch.openmodel = [this](const std::string& base) {
    // The model read back after the run is the same model: the information
    // panel stays as the user left it.
    const bool panel = !w.modelInfoPanel->isHidden();
    const bool opened = w.files && w.files->openmodel(base);
    w.modelInfoPanel->setVisible(panel);
    return opened;
  };
  launch.deformedshown = [this] { return w.menus->menupostItem.checked(1); };
  launch.readrvp = [this] {
    if (readrvp) readrvp();
  };
  launch.redraw = [this] {
    w.redrawall();
    w.setcaption();
  };
}

void AnalyseMenu::menuanalyseitem_Click(int index) {
  switch (index) {
    case 0:
      if (checkmodel)
        checkmodel();
      else
        notavailable("The model check");
      break;
    case 1: editanalysisoptions(w.doc, &w); break;
    case 2: launch.analyse(); break;
    default: break;
  }
}

// ---- View and Info menus ---------------------------------------------------------

ViewInfoMenus::ViewInfoMenus(Main& window) : w(window) {
  MainMenus& m = *w.menus;
  m.view.handler = [this](int) { view_Click(); };
  m.viewloads.handler = [this](int k) { viewloads_Click(k); };
  m.Nodelabeltype.handler = [this](int k) { Nodelabeltype_Click(k); };
  m.elemlabeltype.handler = [this](int k) { elemlabeltype_Click(k); };
  m.userhelp.handler = [this](int) { userhelp_Click(); };
  m.mnuAbout.handler = [this](int) { mnuAbout_Click(); };
  // Opening View > "Node labels" is item 6 of the draw list.
  QObject::connect(m.mnuNodeLabels, &QMenu::aboutToShow, m.mnuNodeLabels,
                   [this] { w.menus->mnudrawlist.click(6); });
  openurl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void ViewInfoMenus::view_Click() {
  if (viewcontrol)
    viewcontrol();
  else
    notavailable("The view settings");
}

void ViewInfoMenus::viewloads_Click(int k) {
  MenuArray& marks = w.menus->viewloads;
  if (k < 0 || k > 3) return;
  views::ViewState* s = w.viewstate.get();
  const int last = w.doc.options.singleview ? 1 : 4;
  auto showloads = [&](int color) {
    if (!s || !s->hooks.showloads) return;
    for (int v = 1; v <= last; ++v) {
      s->curcolor = color;
      views::setview(*s, v);
      s->hooks.showloads(v);
    }
  };
  // The loads shown now are erased before the choice changes.
  if (!marks.checked(0)) showloads(w.doc.colors.colview);
  checkone(marks, k, 3);
  if (!marks.checked(0)) showloads(w.doc.colors.colloads);
  w.redrawall();
}

void ViewInfoMenus::Nodelabeltype_Click(int k) {
  if (k < 0 || k > 2) return;
  checkone(w.menus->Nodelabeltype, k, 2);
  if (w.viewstate) views::drawview(*w.viewstate, 1);
}

void ViewInfoMenus::elemlabeltype_Click(int k) {
  if (k < 0 || k > 5) return;
  checkone(w.menus->elemlabeltype, k, 5);
  if (w.viewstate) views::drawview(*w.viewstate, 1);
}

void ViewInfoMenus::userhelp_Click() {
  namespace fs = std::filesystem;
  const fs::path folder = w.doc.apppath.empty() ? pio::programFolder() : fs::path(w.doc.apppath);
  const fs::path manual = folder / "manual.htm";
  const QString file = QString::fromStdString(manual.string());
  std::error_code ec;
  if (!fs::is_regular_file(manual, ec)) {
    pui::msgbox("The user manual " + file + " was not found.", pui::Buttons::Ok, pui::Icon::Exclamation);
    return;
  }
  if (!openurl || !openurl(QUrl::fromLocalFile(file)))
    pui::msgbox("No program was found to show the user manual " + file + ".", pui::Buttons::Ok,
                pui::Icon::Exclamation);
}

QString ViewInfoMenus::aboutdescription() {
  return "Calvorn is a 3-dimensional, linear elastic, Finite Element Stress Analysis program to calculate "
         "deformations and internal stresses of a structure due to externally applied loads or displacements.";
}

void ViewInfoMenus::mnuAbout_Click() {
  if (aboutbox)
    aboutbox(aboutdescription());
  else
    pui::msgbox("Calvorn\n\n" + aboutdescription());
}

}  // namespace shell
