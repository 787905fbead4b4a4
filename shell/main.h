#pragma once
// The main window `main`: its controls, its load, resize and close steps,
// the interaction modes with the status line, and the operations other
// parts call on it.
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "model/startup.h"
#include "model/unsaved.h"
#include "platform/ui/questions.h"
#include "shell/controls.h"
#include "shell/host.h"
#include "shell/menurules.h"
#include "shell/menus.h"
#include "shell/modes.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTextEdit;
class QTimer;

namespace pui {
class ViewBox;
}
namespace views {
struct ViewState;
class ViewWidgets;
struct WindowMetrics;
}

namespace shell {

class FileCommands;
class CommandLine;
class AnalyseMenu;
class ViewInput;
class ViewInfoMenus;

// The main window; to the parts attached to it a `Host` (shell/host.h),
// which holds `doc`, `menus`, `viewstate` and the hover help.
//
// Its controls (shell/controls.h) are its own and those of the shell's
// menus, file commands, view input and command line. A part attached to it
// is handed the group it places or fills (`resultpanels()`,
// `barcontrols()`, `democontrols()`); the window's tests reach them
// through `shell::ControlsAccess`, which only they define.
class Main : public QMainWindow, public Host, private Controls {
  Q_OBJECT
  friend class FileCommands;
  friend class CommandLine;
  friend class ViewInput;
  friend class AnalyseMenu;
  friend class ViewInfoMenus;
  friend struct ControlsAccess;

 public:
  explicit Main(model::Document& program, QWidget* parent = nullptr);
  ~Main() override;

  // Reply of the last question the File commands asked (a cancelled or
  // failed "Save Model" dialog leaves Cancel).
  pui::Answer answer = pui::Answer::None;

  // ---- life cycle ----
  // The start of the window (also after File > New): the program's
  // start-up, the caption, maximised; false when the program has to end
  // (missing catalogue).
  bool start();
  // The layout of the toolbars, the views and the bottom area for the
  // window's size; the views drawn again.
  void layoutwindow();
  // Whether the window may close; unloadmode 0 is a close by the user,
  // who is asked to save the model first.
  bool mayclose(int unloadmode);
  // The mouse over the window's area: the selection type hides during add
  // modes, the hover help goes.
  void onmousemove();
  void setcaption() override;
  // Set once the program has decided to end.
  bool ended() const { return ended_; }
  // The model information panel shown (the description of a model read).
  void showmodelinfo();
  // When set, ending the program also leaves the application's event loop.
  bool quitOnEnd = false;

  // ---- interaction modes and status line ----
  void addready() override;
  void textcaption() override;
  // A note in the status line after the prompt, until another one (or an
  // empty one) takes its place.
  void statusnote(const std::string& text) override;
  // The coordinate fields emptied, their captions back to x, y and z.
  void clearcoordinates();
  void labelselect() override;
  void menuset() override;
  void setselecttype(const std::string& type) override;
  std::string selecttype() const override;
  void showcoordinate(int axis, const std::string& text) override;
  void labelcoordinates(const std::string& x, const std::string& y, const std::string& z, bool distance) override;
  void showready() override;
  void busy(bool on) override;
  // Draws the rubber band again where the pointer moved, while it is on.
  void followrubberband();
  // The right button in a view while the pop-up menus are on: the edit
  // pop-up when something is selected and no add mode runs, else the add
  // and select pop-up (a mesh generator waiting for edges takes the press).
  void popupprocedure();
  // The pop-up "Stop": Esc through the key handler, then no add mode.
  void stopcommand();

  // ---- commands of the shell's own ----
  // A click on a kind of the Select menu (also the pop-up's entries and the
  // Select toolbar), by the Select menu's rule.
  void selectkind(SelectItem kind);
  // The snapping switch (the status panel's button, Select > "Snap" and the
  // pop-up's "Snap on nodes").
  void togglesnap();
  // Add > "Free Node": the add-nodes mode.
  void addfreenode();
  // The pop-up's "Add Graphics": "Line", "Arc" (only its flag: the item is
  // disabled) and "Circle".
  void popupgraphics(GraphicInput kind);
  // A mark of what the views draw (View > "&Nodes", ..., "Hidden Line"),
  // switched; the views are drawn again.
  void toggledrawn(model::Mark mark);
  // Edit > "Modify Selection...": what the selection kinds checked allow.
  void modifyselection();
  // File > "Exit": asks to save the model first.
  void exitprogram();
  // The general options dialog, modal.
  void showoptions();
  // The mesh-type chooser of Add > "Mesh...", modal.
  void showmeshselect();
  // The "Save Model" dialog; true when the command that asked for it may go
  // on: the model was saved, or the user declined deliberately (7 in the
  // answer). A cancelled or failed save leaves 2 in the answer.
  bool menusave();
  // The file commands, the Settings menu and the recent-model list.
  std::unique_ptr<FileCommands> files;
  // The Analyse menu with the analysis request; the View and Info menus.
  std::unique_ptr<AnalyseMenu> analysemenu;
  std::unique_ptr<ViewInfoMenus> viewinfo;

  // ---- layout and drawing of the views ----
  views::ViewWidgets* viewwidgets = nullptr;
  void setoneview();
  void setfourview();
  void layoutviews() override;
  void redrawall() override;
  void showscrollbars(bool on);
  QWidget* dialogparent() override { return this; }

  // ---- hooks later parts fill in ----
  // Saves the model file set under a path and base name; false when nothing
  // was saved (it shows its own message).
  std::function<bool(const std::string& base)> saveas;
  std::function<bool(const std::string& base)> exportinpas, exportppoas;
  std::function<void()> arrangebars, resizeareas, refreshbars, settooltips, rubberband, unloadabout;
  // The 2-D mesh generator window, modal (the mesh-type chooser's "2-D Mesh").
  std::function<void()> mesh2d;
  // The room the docked toolbars take above the views.
  std::function<void(views::WindowMetrics&)> dockmetrics;

  // Twips of the window and its controls.
  double twipsPerPixel() const override;

  // ---- the groups of controls the parts are handed ----
  ResultPanels resultpanels();
  BarControls barcontrols();
  DemoControls democontrols();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildcontrols();
  // The handlers of the shell's commands, and the steps several commands
  // share.
  void registercommands();
  void registerframes();
  // Ends the running command as Esc does and clears the four add flags.
  void endcommand();
  // Select > "Nodes" and "Graphics" checked, the kinds that exclude them cleared.
  void selectnodesandgraphics();
  void placeviewcontrols(int v);
  // The model information panel where it covers neither the contour legend
  // nor the mode-shape chooser.
  void placemodelinfo();
  void endprogram();
  void say(const QString& text, bool exclamation = false);
  // The question before the program ends: the model's when it was
  // changed, the views' when they alone were, none otherwise. False when
  // the program is to go on running.
  bool asksave();
  // What a save of the model would change of its files (of those of a new
  // model, for a model without a name).
  model::Unsaved unsaved() const;
  void savesettings();
  void getsettings();

  std::unique_ptr<views::ViewState> viewstate_;
  QWidget* area_;  // the window's inner area
  bool ended_ = false;
  bool inResize_ = false;
  std::string note_;  // the status line's note
  bool fallbackNoticeShown_ = false;
  model::SetDigests newmodel_;  // the files of the new model of the last start
};

}  // namespace shell
