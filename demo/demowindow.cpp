#include "demo/demowindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "editing/dispatch.h"
#include "editing/selection.h"
#include "views/graphics.h"
#include "geometry/entitydialog.h"
#include "geometry/mesher2dwindow.h"
#include "groups/groupcommand.h"
#include "groups/groupdialog.h"
#include "loads/loadcommand.h"
#include "loads/nodeattrdialog.h"
#include "model/startup.h"
#include "platform/ui/place.h"
#include "platform/ui/questions.h"
#include "platform/ui/twips.h"
#include "platform/ui/viewbox.h"
#include "post/soptions.h"
#include "shell/aoptions.h"
#include "shell/commandline.h"
#include "shell/filemenu.h"
#include "shell/host.h"
#include "shell/menus.h"
#include "shell/commands.h"
#include "shell/smalldialogs.h"
#include "shell/viewinput.h"
#include "views/viewstate.h"

namespace demo {

// ---- the panel ----------------------------------------------------------------

ExplanationPanel::ExplanationPanel(model::Document& doc, bool& stop, QWidget* parent)
    : QDialog(parent), doc_(doc), stop_(stop) {
  setWindowTitle("Demonstration");
  auto* top = new QVBoxLayout(this);
  explanationFrame = new QGroupBox("Calvorn Demo presentation", this);
  auto* inner = new QVBoxLayout(explanationFrame);
  explanationLabel = new QLabel(explanationFrame);
  explanationLabel->setWordWrap(true);
  explanationLabel->setMinimumSize(320, 90);
  explanationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  inner->addWidget(explanationLabel);
  auto* buttons = new QHBoxLayout;
  continueButton = new QPushButton("Continue", explanationFrame);
  quitButton = new QPushButton("Quit", explanationFrame);
  continueButton->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(continueButton);
  buttons->addWidget(quitButton);
  inner->addLayout(buttons);
  top->addWidget(explanationFrame);
  connect(continueButton, &QPushButton::clicked, this, [this] { onContinue(); });
  connect(quitButton, &QPushButton::clicked, this, [this] { onQuit(); });

  // Where the last panel was left (its client area, as read on "Continue").
  const double tw = pui::twipsperpixel(this);
  pui::placeclient(this, QPoint(pui::topixels({double(doc_.options.demoleft)}, tw),
                                pui::topixels({double(doc_.options.demotop)}, tw)));
}

// The panel takes the keyboard from the menu the last step opened.
void ExplanationPanel::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  activateWindow();
  raise();
  continueButton->setFocus();
}

void ExplanationPanel::onContinue() {
  const double tw = pui::twipsperpixel(this);
  const QPoint at = pui::clientplace(this);
  doc_.options.demoleft = static_cast<int>(pui::totwips(at.x(), tw).value);
  doc_.options.demotop = static_cast<int>(pui::totwips(at.y(), tw).value);
  stop_ = false;
  accept();
}

void ExplanationPanel::onQuit() {
  stop_ = true;
  reject();
}

// ---- the host -------------------------------------------------------------------

DemoWindow::DemoWindow(shell::Host& w, const shell::DemoControls& controls, editing::Editor* mouse,
                       post::SoptionsHost* postoptions)
    : QObject(w.dialogparent()),
      machine(*this, demostep, demostop),
      w_(w),
      c_(controls),
      window_(w.dialogparent()),
      mouse_(mouse),
      postoptions_(postoptions) {
  showpanel = [](ExplanationPanel& f) { return f.exec(); };
  c_.steptimer->setSingleShot(true);
  connect(c_.steptimer, &QTimer::timeout, this, [this] { onsteptimer(); });
  // Esc leaves the demonstration while it waits for its next step (an
  // explanation on show takes Esc as "Quit" itself).
  escapeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  escapeShortcut->setContext(Qt::WindowShortcut);
  escapeShortcut->setEnabled(false);
  connect(escapeShortcut, &QShortcut::activated, this, [this] { escape(); });
}

bool DemoWindow::escape() {
  if (!kept_ || machine.running() >= 0) return false;
  abort();
  return true;
}

bool DemoWindow::eventFilter(QObject* o, QEvent* e) {
  // Installed while the demonstration waits between two steps. A menu the
  // step opened takes the keys while it is open (an Esc would close one
  // level of it, then the menu bar would take the next): Esc leaves the
  // demonstration wherever it is pressed, except in a question or dialog
  // that waits for an answer of its own.
  if (e->type() == QEvent::KeyPress && o->isWidgetType() && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
      escapeShortcut->isEnabled() && !QApplication::activeModalWidget() && escape())
    return true;
  return QObject::eventFilter(o, e);
}

DemoWindow::~DemoWindow() = default;

geometry::EntityDialog* DemoWindow::placenodes() const { return placenodes_; }
groups::GroupDialog* DemoWindow::defgroup() const { return defgroup_; }
loads::NodeAttrDialog* DemoWindow::nodeattributes() const { return nodeattributes_; }
shell::Aoptions* DemoWindow::aoptions() const { return aoptions_; }
geometry::Mesh2dWindow* DemoWindow::mesh2d() const { return dynamic_cast<geometry::Mesh2dWindow*>(mesh2d_.data()); }

void DemoWindow::start() { machine.start(); }

void DemoWindow::onsteptimer() {
  if (c_.ended()) return;
  // A question or dialog open when the clock ticks (the close box asking
  // whether to save, say) is answered first: the next step waits for it
  // instead of putting its panel over it.
  if (QApplication::activeModalWidget()) {
    starttimer();
    return;
  }
  machine.tick();
}

std::string DemoWindow::folder() const { return folder_ ? folder_->path().toStdString() : std::string(); }

bool DemoWindow::prepare() {
  // The settings of the user, taken once: "Run Demo" while the
  // demonstration runs starts it again over the settings it changed.
  const bool fresh = !kept_;
  if (fresh) kept_ = takesettings(w_.doc, *w_.menus, w_.selecttype());
  const auto cancelled = [&] {
    if (fresh) kept_.reset();
    return false;
  };
  closedialogs();
  // File > New: a model the user has is offered for saving first; an
  // empty untitled model is simply cleared.
  const model::Model& m = w_.doc.model;
  const bool untitled = model::untitled(m.modelbase);
  const bool ours = folder_ && QString::fromStdString(m.modelbase).startsWith(folder_->path() + "/");
  const bool nothing = ours || (untitled && m.nodecount() == 0 && m.graphiccount() == 0);
  if (nothing) {
    c_.clearmodel();
  } else {
    w_.menus->commands->invoke("file.new");
    if (c_.answer() == pui::Answer::Cancel) return cancelled();
  }
  if (c_.ended()) return cancelled();
  // The demonstration's model lives in a folder of its own.
  folder_ = std::make_unique<QTemporaryDir>();
  if (!folder_->isValid()) {
    pui::msgbox("No temporary folder for the demonstration could be made. The demonstration was not started.",
                pui::Buttons::Ok, pui::Icon::Exclamation);
    folder_.reset();
    putback();
    return false;
  }
  w_.doc.model.modelbase = (folder_->path() + "/demo").toStdString();
  w_.doc.modelname = "demo";
  w_.setcaption();
  return true;
}

bool DemoWindow::explain(const std::string& text, bool status) {
  ExplanationPanel form(w_.doc, demostop, window_);
  form.explanationLabel->setText(QString::fromStdString(text));
  if (status) w_.textcaption();
  panel_ = &form;
  const int r = showpanel(form);
  panel_ = nullptr;
  return r == QDialog::Accepted && !demostop;
}

void DemoWindow::pickgraphic(int entity, bool withpoint, bool draw) {
  model::Selection& sel = w_.doc.selection;
  editing::cleargraphics(sel);
  editing::appendgraphic(sel, entity, withpoint ? 1 : 0);
  if (mouse_) mouse_->picks.pickentity = entity;
  if (!draw) return;
  views::ViewState& vs = *w_.viewstate;
  vs.curcolor = vs.colors.colselection;
  views::drawselgraphics(vs);
  vs.curcolor = vs.colors.colgraphics;
  if (mouse_) editing::present(*mouse_);
}

void DemoWindow::picknode(double x, double y) {
  if (!mouse_) return;
  model::Document& d = w_.doc;
  // The node nearest the place in the x-y plane.
  const model::Model& m = d.model;
  int node = 0;
  double best = 0;
  for (int n = 1; n <= m.nodecount(); ++n) {
    const double dx = m.nodes(0, n, 0) - x, dy = m.nodes(0, n, 1) - y;
    if (node == 0 || dx * dx + dy * dy < best) {
      node = n;
      best = dx * dx + dy * dy;
    }
  }
  if (node == 0) return;
  mouse_->picks.picknode = node;
  const editing::CoordDisplay c = editing::shownodecoords(d.selection, d.model, mouse_->picks, d.input.pasted);
  if (c.fill && mouse_->hooks.showcoords) mouse_->hooks.showcoords(c);
  views::ViewState& vs = *w_.viewstate;
  vs.curcolor = vs.colors.colselection;
  views::drawselnodes(vs);
  editing::present(*mouse_);
}

namespace {
void call(const std::function<void()>& f) {
  if (f) f();
}
// A typed text as the field's own editing sees it.
void typeinto(QLineEdit* field, const std::string& text) {
  const QString t = QString::fromStdString(text);
  field->setText(t);
  emit field->textEdited(t);
  emit field->editingFinished();
}
}  // namespace

void DemoWindow::act(const Action& a) {
  shell::MainMenus& m = *w_.menus;
  model::Document& d = w_.doc;
  switch (a.op) {
    case Op::Explain: break;
    case Op::Caption: w_.textcaption(); break;
    case Op::Type:
      c_.commandField->setEditText(QString::fromStdString(a.text));
      w_.textcaption();
      break;
    case Op::Run: c_.enterButton->click(); break;
    case Op::RightClick:
      if (w_.viewinput->mousedown) w_.viewinput->mousedown(1, 2);
      break;
    case Op::Esc: w_.viewinput->keycontrol(27); break;
    case Op::Redraw: w_.redrawall(); break;
    case Op::FitView:
      views::scaletofit(*w_.viewstate, 1);
      w_.redrawall();
      break;
    case Op::MenuSet: w_.menuset(); break;
    case Op::DisableView1: c_.view1->setEnabled(false); break;
    case Op::EnableView1: c_.view1->setEnabled(true); break;
    case Op::Command: m.commands->invoke(QString::fromStdString(a.text)); break;
    case Op::SaveModel: c_.savemodel(); break;
    case Op::ShowViewSettings: call(pending.showviewsettings); break;
    case Op::ViewXY: call(pending.viewxy); break;
    case Op::ViewSingle: call(pending.viewsingle); break;
    case Op::ViewSettingsOk: call(pending.viewsettingsok); break;
    case Op::PickGraphic: pickgraphic(a.n, a.flag, a.text != "nodraw"); break;
    case Op::PickNode: picknode(a.x, a.y); break;
    case Op::ClearGraphics: editing::cleargraphics(d.selection); break;
    case Op::ShowPlaceNodes:
      placenodes_ = geometry::openentitydialog(d, *w_.viewstate, window_, false, [this] { w_.addready(); });
      break;
    case Op::PlaceNodesCount:
      if (placenodes_) typeinto(placenodes_->nodesField, a.text);
      break;
    case Op::PlaceNodesOk:
      if (placenodes_) placenodes_->okButton->click();
      break;
    case Op::ShowGroups: {
      auto* g = new groups::GroupDialog(d.model, d.current.curgroup, groups::groupreferences(d), window_);
      g->setAttribute(Qt::WA_DeleteOnClose);
      connect(g, &QDialog::finished, window_, [this] { w_.redrawall(); });
      // The dialog opens on "All Groups"; the panel talks about the group
      // the model has, so that group is on show with its properties.
      g->onGroupChosen(1);
      g->show();
      defgroup_ = g;
      break;
    }
    case Op::GroupChosen:
      if (defgroup_) defgroup_->onGroupChosen(1);
      break;
    case Op::GroupsReady:
      if (defgroup_) defgroup_->readyButton->click();
      break;
    case Op::ShowMeshType: {
      // The chooser of Add > "Mesh...", shown without waiting.
      auto* chooser = new shell::MeshSelect(window_);
      chooser->setAttribute(Qt::WA_DeleteOnClose);
      chooser->show();
      meshtype_ = chooser;
      break;
    }
    case Op::HideMeshType:
      if (meshtype_) meshtype_->close();
      break;
    case Op::ShowMesher:
      // The 2-D mesh generator as the mesh-type chooser's "2-D Mesh" opens it.
      call(c_.mesh2d);
      mesh2d_ = nullptr;
      for (QObject* c : window_->children())
        if (auto* g = dynamic_cast<geometry::Mesh2dWindow*>(c); g && g->isVisible()) mesh2d_ = g;
      break;
    case Op::MesherEdge:
      if (mesh2d() && a.n >= 0 && a.n < 4) mesh2d()->edgeButtons[a.n]->click();
      break;
    case Op::MesherVisible:
      if (mesh2d_) mesh2d_->show();
      break;
    case Op::MesherGenerate:
      if (mesh2d()) mesh2d()->generateButton->click();
      break;
    case Op::MesherAccept:
      if (mesh2d()) mesh2d()->acceptButton->click();
      break;
    case Op::MesherReady:
      if (mesh2d()) mesh2d()->readyButton->click();
      break;
    case Op::ShowConstraints:
      nodeattributes_ = loads::openloadeditor(w_, loads::EditMode::Constraints);
      break;
    case Op::ShowLoads:
      nodeattributes_ = loads::openloadeditor(w_, loads::EditMode::NodalLoads);
      break;
    case Op::ConstraintField:
      if (nodeattributes_ && a.n >= 1 && a.n <= 6) typeinto(nodeattributes_->consFields[a.n - 1], a.text);
      break;
    case Op::LoadField:
      if (nodeattributes_ && a.n >= 1 && a.n <= 6) typeinto(nodeattributes_->loadFields[a.n - 1], a.text);
      break;
    case Op::EditorApply:
      if (nodeattributes_) nodeattributes_->applyButton->click();
      break;
    case Op::EditorClose:
      if (nodeattributes_) nodeattributes_->close();
      break;
    case Op::ShowAnalysisOptions: {
      auto* o = new shell::Aoptions(window_);
      o->setAttribute(Qt::WA_DeleteOnClose);
      o->load(d.model.analysis);
      connect(o, &QDialog::accepted, window_, [o, &d] { d.model.analysis = o->values(); });
      o->show();
      aoptions_ = o;
      break;
    }
    case Op::AnalysisOptionsSet:
      if (aoptions_) {
        aoptions_->clearMemoryBox->setChecked(false);
        aoptions_->twoDButton->setChecked(true);
      }
      break;
    case Op::AnalysisOptionsReady:
      if (aoptions_) aoptions_->readyButton->click();
      break;
    case Op::ShowPostOptions:
      if (postoptions_) postoptions_->load().show();
      break;
    case Op::HidePostOptions:
      if (postoptions_ && postoptions_->dialog()) postoptions_->dialog()->hide();
      break;
  }
}

void DemoWindow::starttimer() {
  c_.steptimer->start();
  escapeShortcut->setEnabled(true);
  qApp->installEventFilter(this);
}

void DemoWindow::stoptimer() {
  c_.steptimer->stop();
  escapeShortcut->setEnabled(false);
  qApp->removeEventFilter(this);
  // The menu the last step opened is only shown, never chosen.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
}

void DemoWindow::openmenu(char letter, const std::vector<Nav>& keys) {
  window_->activateWindow();
  window_->setFocus();
  QMenuBar* bar = c_.menubar;
  // The first menu whose accelerator is the letter, as Alt and the letter
  // would choose it.
  QAction* title = nullptr;
  const QChar want = QChar(letter).toLower();
  for (QAction* a : bar->actions()) {
    const QString t = a->text();
    const int amp = t.indexOf('&');
    if (a->isVisible() && a->isEnabled() && amp >= 0 && amp + 1 < t.size() && t[amp + 1].toLower() == want) {
      title = a;
      break;
    }
  }
  if (!title || !title->menu()) return;
  bar->setActiveAction(title);
  QMenu* menu = title->menu();
  if (!menu->isVisible()) return;
  // The highlight starts on the first item, as the keyboard opens it.
  for (QAction* a : menu->actions())
    if (a->isVisible() && !a->isSeparator()) {
      menu->setActiveAction(a);
      break;
    }
  for (Nav k : keys) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    const int key = k == Nav::Down ? Qt::Key_Down : k == Nav::Up ? Qt::Key_Up : k == Nav::Right ? Qt::Key_Right
                                                                                            : Qt::Key_Left;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(popup, &release);
  }
}

void DemoWindow::closedialogs() {
  for (QDialog* dlg : std::initializer_list<QDialog*>{placenodes_, defgroup_, nodeattributes_, aoptions_, mesh2d_, meshtype_})
    if (dlg) dlg->close();
  if (postoptions_ && postoptions_->dialog()) postoptions_->dialog()->hide();
  call(pending.closeall);
}

void DemoWindow::abort() {
  stoptimer();
  closedialogs();
  pui::msgbox("Demo has been aborted", pui::Buttons::Ok);
  leave();
}

void DemoWindow::finished() {
  stoptimer();
  closedialogs();
  leave();
}

void DemoWindow::leave() {
  c_.view1->setEnabled(true);
  // Back to an empty model in the normal mode; the demonstration's model
  // is in its own folder, so nothing of the user's is lost.
  w_.viewinput->keycontrol(27);
  w_.addready();
  c_.clearmodel();
  folder_.reset();
  putback();
  w_.menuset();
  w_.textcaption();
  w_.redrawall();
}

void DemoWindow::putback() {
  if (!kept_) return;
  const Settings s = *kept_;
  kept_.reset();
  // Snapping goes back through its command below, which sets its button.
  const bool snap = w_.doc.input.snap;
  putsettings(w_.doc, s);
  w_.doc.input.snap = snap;
  // The marks through their commands, which do what goes with them (the
  // scroll bars shown, the snap button's caption); the selection kinds are
  // marks alone.
  shell::MainMenus& menus = *w_.menus;
  shell::Commands& commands = *menus.commands;
  const auto differs = [&](model::Mark m, bool on) { return menus.checked(m) != on; };
  for (const auto& [mark, on] : s.marks) {
    if (!differs(mark, on)) continue;
    const bool kind = std::find(model::kSelectKinds.begin(), model::kSelectKinds.end(), mark) != model::kSelectKinds.end();
    const auto inset = [mark](const auto& set) { return std::find(set.begin(), set.end(), mark) != set.end(); };
    const bool oneof = inset(model::kLoadsMarks) || inset(model::kNodeLabelMarks) || inset(model::kElemLabelMarks);
    if (mark == model::Mark::SelectSnap) {
      if (w_.doc.input.snap != s.snap) commands.invoke(shell::MainMenus::commandof(mark));
    } else if (!kind && (!oneof || on)) {
      commands.invoke(shell::MainMenus::commandof(mark));
    }
  }
  for (const auto& [mark, on] : s.marks)
    if (differs(mark, on)) menus.setchecked(mark, on);
  w_.doc.input.snap = s.snap;
  w_.setselecttype(s.selecttype);
  w_.labelselect();
  w_.layoutviews();
}

DemoWindow* attachdemo(shell::Host& w, const shell::DemoControls& controls, editing::Editor* mouse,
                       post::SoptionsHost* postoptions) {
  auto* d = new DemoWindow(w, controls, mouse, postoptions);
  w.menus->commands->sethandler("info.demo", [d] { d->start(); });
  return d;
}

}  // namespace demo
