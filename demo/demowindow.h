#pragma once
// The guided demonstration in the main window: the explanation panel
// "Demonstration" and the host that performs the steps of demo/steps.h
// through the same command functions and dialog controls the menus use.
//
// The demonstration never works on the user's model: "Run Demo" offers to
// save the open model (File > New), then builds its own model in a
// temporary folder of its own. It ends after its last explanation, or is
// left by "Quit" or the close box of any explanation or by Esc while it
// waits between two steps ("Demo has been aborted"); either way it leaves
// an empty model in the normal mode, every dialog it opened closed, and
// every option and setting it changed as it was before it started
// (demo/settings.h).
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "demo/settings.h"
#include "demo/steps.h"
#include "shell/controls.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QShortcut;

namespace model {
struct Document;
}
namespace shell {
class Host;
class Aoptions;
}
namespace editing {
struct Editor;
}
namespace post {
class SoptionsHost;
}
namespace geometry {
class EntityDialog;
class Mesh2dWindow;
}
namespace groups {
class GroupDialog;
}
namespace loads {
class NodeAttrDialog;
}

namespace demo {

// The explanation panel, shown modally by every explanation.
class ExplanationPanel : public QDialog {
  Q_OBJECT
 public:
  // `stop` is the demonstration's stop request, which the buttons set.
  ExplanationPanel(model::Document& doc, bool& stop, QWidget* parent = nullptr);

  QGroupBox* explanationFrame;
  QLabel* explanationLabel;
  QPushButton *continueButton, *quitButton;

  // "Continue": the panel's position is kept for the next panel.
  void onContinue();
  // "Quit": the stop request; the position is not kept.
  void onQuit();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  model::Document& doc_;
  bool& stop_;
};

// Commands of another window that the demonstration drives through these
// hooks, set by that window's own attachment.
struct PendingCommands {
  // The view settings dialog: shown, its "X-Y", "Single" and "OK".
  std::function<void()> showviewsettings, viewxy, viewsingle, viewsettingsok;
  // Every window these hooks opened, closed (after "Quit").
  std::function<void()> closeall;
};

class DemoWindow : public QObject, public Host {
  Q_OBJECT
 public:
  DemoWindow(shell::Host& w, const shell::DemoControls& controls, editing::Editor* mouse,
             post::SoptionsHost* postoptions);
  ~DemoWindow() override;

  // Info > "Run Demo".
  void start();
  // The step clock's tick: the next step.
  void onsteptimer();

  // The step the next run performs and the stop request of the panel's
  // "Quit".
  int demostep = 0;
  bool demostop = true;
  Machine machine;
  PendingCommands pending;

  // Shows a panel and returns its result (Accepted on "Continue"); tests
  // press its buttons instead of waiting.
  std::function<int(ExplanationPanel&)> showpanel;
  // The panel of the explanation being shown, or null.
  ExplanationPanel* panel() const { return panel_; }
  // The folder of the demonstration's model (empty before the first run).
  std::string folder() const;
  // The settings the demonstration puts back, while it runs.
  const std::optional<Settings>& kept() const { return kept_; }
  // Esc while the demonstration waits between two steps. Pressed where the
  // shortcut does not reach (the menu the last step opened, the menu bar
  // that opened it, a dialog of the demonstration), it leaves the
  // demonstration all the same, at the first press.
  QShortcut* escapeShortcut;

  // ---- Host ----
  bool prepare() override;
  bool explain(const std::string& text, bool status) override;
  void act(const Action& a) override;
  void starttimer() override;
  void stoptimer() override;
  void openmenu(char letter, const std::vector<Nav>& keys) override;
  void abort() override;
  void finished() override;

  bool eventFilter(QObject* o, QEvent* e) override;

  // The dialogs the demonstration has open (null when closed).
  geometry::EntityDialog* placenodes() const;
  groups::GroupDialog* defgroup() const;
  loads::NodeAttrDialog* nodeattributes() const;
  shell::Aoptions* aoptions() const;
  geometry::Mesh2dWindow* mesh2d() const;

 private:
  void pickgraphic(int entity, bool withpoint, bool draw);
  void picknode(double x, double y);
  void closedialogs();
  // Esc between two steps: "Demo has been aborted"; false when the
  // demonstration is not waiting for its next step.
  bool escape();
  // The end of the demonstration, or its abort: an empty model, the
  // settings put back.
  void leave();
  void putback();

  shell::Host& w_;
  shell::DemoControls c_;
  QWidget* window_;  // the main window: the parent of the panels and dialogs
  editing::Editor* mouse_;
  post::SoptionsHost* postoptions_;
  std::unique_ptr<QTemporaryDir> folder_;
  std::optional<Settings> kept_;
  QPointer<ExplanationPanel> panel_;
  QPointer<geometry::EntityDialog> placenodes_;
  QPointer<groups::GroupDialog> defgroup_;
  QPointer<loads::NodeAttrDialog> nodeattributes_;
  QPointer<shell::Aoptions> aoptions_;
  QPointer<QDialog> mesh2d_;
  QPointer<QDialog> meshtype_;
};

// Builds the demonstration of a main window, which drives `controls`, and
// puts it behind Info > "Run Demo". The window owns it.
DemoWindow* attachdemo(shell::Host& w, const shell::DemoControls& controls, editing::Editor* mouse,
                       post::SoptionsHost* postoptions);

}  // namespace demo
