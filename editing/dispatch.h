#pragma once
// The mouse dispatcher: what a press of a mouse button in a view means. It
// acts by the running mode first (picking the nodes of a single element,
// the view window, graphic input, the click zoom, the dialogs waiting for
// picks, adding nodes) and otherwise by the selection type of the main
// window ("Single", "Window", "Group", "All") and the check marks of the
// Select menu. The reference and target clicks of a move go to the move
// (editing/move.h), new nodes and elements to the adders (editing/add.h),
// lines typed on the command line to `modifycommand`.
//
// No widgets: the dispatcher works on the document, the views' state and
// the pick state, and asks the main window for the rest through `Editor`'s
// hooks, so it runs the same with a fake window in the tests.
#include <functional>
#include <string>

#include "editing/modify.h"
#include "editing/pick.h"
#include "editing/selection.h"
#include "model/document.h"
#include "model/startup.h"
#include "views/projection.h"

namespace views {
struct ViewState;
}

namespace editing {

// The dialogs that wait for picks in the views and come back with the
// right button.
enum class PickDialog { PostOptions, ViewSettings, Mesh, SingleElement };

// A dialog hands the main window over for picking the elements of its set:
// the Select menu picks elements alone ("Snap" as it is; the marks stay so
// afterwards) and the status line says what for (`qualifier`). The caller
// sets its own picking mode and shows the status line.
void startelementpick(model::MenuMarks& menus, model::InputState& sh, const std::string& qualifier);

// What the dispatcher, the move, the adders and the direct commands ask of
// the main window. An empty hook does nothing (answers false or "").
struct EditorHooks {
  std::function<std::string()> selecttype;  // text of the selection-type list
  std::function<bool()> dragdrop;           // Edit > "Drag/Drop" carries its check mark
  std::function<void()> addready;           // back to the idle mode
  std::function<void()> labelselect;        // object word from the Select menu
  std::function<void()> textcaption;        // shows the status line
  std::function<void()> menuset;            // menus follow the input mode
  std::function<void()> showready;          // the "Ready" button shown, Add > "Ready" enabled
  // Shows a picking dialog again, modally; returns when it closes or hides.
  std::function<void(PickDialog)> reshow;
  // The coordinate fields after a pick.
  std::function<void(const CoordDisplay&)> showcoords;
  // The coordinate labels back to "x =", "y =", "z =", the distance field
  // and its label hidden.
  std::function<void()> resetcoordlabels;
  std::function<void(bool on)> busy;        // hourglass pointer on / off
  std::function<void(const std::string&)> say;  // a message box with OK
  std::function<void(bool on)> setundo;     // Edit > "Undo" enabled
  std::function<void()> showhelp;           // the help on direct commands, modal
  // A press (button 1, 2, 4) or a typed point (button 0, the reference
  // point refx, refy, refz) for the graphic input modes.
  std::function<void(int button)> graphicsinput;
  // Every view that was drawn on shows its picture.
  std::function<void()> present;
};

// The dispatcher's world: the document, the views, the menu marks, the pick
// state and the values of the direct commands. One lives beside the main
// window for the whole run.
struct Editor {
  Editor(model::Document& d, views::ViewState& vs, model::MenuMarks& menus, PickState& picks);

  model::Document& doc;
  views::ViewState& views;
  model::MenuMarks& menus;
  PickState& picks;
  EditorHooks hooks;

  CommandArgs args;   // the fields of the last direct command
  Centroid centroid;  // of the selection, kept between commands

  // The press being handled: the pointer as the view's mouse handler left
  // it; every pick starts from it.
  views::Pointer click;
  // A drag moved the selection since the left button was last let go.
  bool dragged = false;
  // Where a move of the selection starts (the model point of its
  // reference, unscaled); the moved nodes go by the pointer's distance
  // from it.
  views::Point3 movefrom{};
};

// The Select menu's kinds and the View list's layers the dispatcher reads.
bool selectnodes(const Editor& e);
bool selectelements(const Editor& e);
bool selectpatches(const Editor& e);
bool selectgraphics(const Editor& e);
bool shownodes(const Editor& e);
bool showelements(const Editor& e);
bool showgraphics(const Editor& e);

// Every view drawn on shows its picture.
void present(Editor& e);
// The scale of view v (`viewzoom`, kept inside its bounds).
double viewscale(const Editor& e, int v);

// The pick view of view v: its camera, the layout, its element set and the
// press being handled.
PickView pickview(const Editor& e, int v);
// The pointer as the view's mouse handler leaves it: kept as the press the
// picks start from.
void noteclick(Editor& e);

// The point snap of the add modes: the nearest node, graphic point or
// division point of a graphic line when it lies within twice the Unit
// Vector Length on the picture plane, else the clicked point (scaled).
views::Point3 pointsnap(Editor& e, int v);

// The press of `button` (1 left, 2 right, 4 middle) in view v, with the
// pointer set by the view's mouse handler (views::pointat).
void mousedown(Editor& e, int v, int button);

// Graphic entities become the only selectable kind, for editing them.
void graphicsselectmode(Editor& e);

// The selected elements in `color`: the selection colour highlights them,
// the background colour erases them, any other puts them back in their own
// colours.
void drawselectedelements(Editor& e, int color);

// Erases and redraws the selection highlight in `color`: the selected
// graphic points, graphic entities, nodes and elements, in this order.
void drawselection(Editor& e, int color);

// The command line: erases the highlight, runs the command named by the
// first three characters of `commandtext`, draws the highlight again.
void modifycommand(Editor& e, const std::string& commandtext);

}  // namespace editing
