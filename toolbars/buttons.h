#pragma once
// The toolbar buttons: their looks under the pointer (flat, raised, pressed),
// the select toolbar's marks, and what each button runs when clicked.
//
// Almost every button stands for a menu item and runs that item's command,
// exactly as choosing the item does, and only while the item is enabled;
// the view toolbar and the hidden-line toolbar act on the views directly.
#include <array>
#include <string>

#include "toolbars/barmodel.h"

namespace toolbars {

// ---- looks ------------------------------------------------------------------

// Raised look of the button under the pointer; the raised look of the
// previous one (another index) is taken away first.
void barmousemove(ToolbarModel& t, int bar, int index);
// Pressed look (moved in by 10, 40 smaller), only from the raised size.
void barmousedown(ToolbarModel& t, int bar, int index);
// Back from the pressed look, only from the pressed size.
void barmouseup(ToolbarModel& t, int bar, int index);
// Flattens the raised button of every toolbar, forgets it, and gives the
// select toolbar its marks back.
void refreshbars(ToolbarModel& t);
// The select toolbar's buttons show the Select menu's marks.
void setbarstate(ToolbarModel& t);
// Enables or disables a button; a disabled button takes no raised or
// pressed look and runs nothing.
void setbuttonenabled(ToolbarModel& t, int bar, int index, bool on);

// ---- commands -----------------------------------------------------------------

// The command a button runs: the id of a command of the main window ("file.open",
// "select.nodes", ...), the same command its menu item runs; empty for a button
// that does not exist. The view and hidden-line toolbars run commands of
// their own (`kViewCommands`, `kHiddenLineCommands`).
std::string buttoncommand(int bar, int index);

// The view toolbar's buttons.
enum ViewButton {
  kRedraw = 0, kFit, kZoomOut, kZoomIn, kIsoView, kXYView, kXZView, kZYView,
  kRotateHorPlus, kRotateHorMinus, kRotateUp, kRotateDown,
};
// The commands of the view and hidden-line toolbars, by button index ("Redraw"
// is the View menu's "Redraw").
extern const std::array<const char*, 12> kViewCommands;
extern const std::array<const char*, 2> kHiddenLineCommands;

// What a click acts on; the main window implements it, tests record it.
class ButtonActions {
 public:
  virtual ~ButtonActions() = default;
  // Whether the command can run now (its menu item and menu are enabled).
  virtual bool enabled(const std::string& id) const = 0;
  // Runs a command, as choosing its menu item does.
  virtual void run(const std::string& id) = 0;
  virtual void zoompointer(bool on) = 0;  // view 1's click-zoom pointer
  // What the view and hidden-line toolbars' commands act through.
  virtual void sethiddenline(bool on) = 0;  // the mark of View > "Hidden Line"
  virtual void redraw() = 0;                // every shown view
  virtual void drawview(int v) = 0;
  virtual void scaletofit(int v) = 0;
};

// The first step of every click: ends a pending click-zoom command.
void barclick(ToolbarModel& t, ButtonActions& a);
// A click on a button: `barclick`, then the button's command when it can
// run; the select toolbar shows the marks afterwards. Returns whether the
// command ran.
bool clickbutton(ToolbarModel& t, ButtonActions& a, int bar, int index);
// The view toolbar's command `index` on the active view.
void viewbutton(ToolbarModel& t, ButtonActions& a, int index);
// The hidden-line toolbar's commands: put on (index 0) or take off (1) the
// mark of View > "Hidden Line", then redraw.
void hiddenlinebutton(ButtonActions& a, int index);

}  // namespace toolbars
