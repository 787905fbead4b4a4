#pragma once
// Placement of the toolbars: the buttons inside each bar, the rows of the
// docks, and the layout of docks and bars when the main window changes size.
//
// Every change of the dock rows (a drop, the toolbar options) ends in
// `dropbar`; every resize of the main window runs `arrangebars` twice and
// `resizeareas` once (the first `arrangebars` after start-up lays every bar
// out afresh). A narrow window wraps the toolbars into further rows of the
// top dock and narrows the docking panels of the bottom dock, so that no
// docked bar runs past the window's right edge or lies over another.
#include "toolbars/barmodel.h"

namespace toolbars {

// Sizes every toolbar frame and places its buttons, drag handle and close
// box; the add, graphics and view toolbars stand upright while they lie in
// the side dock. Moves no toolbar.
void placebuttons(ToolbarModel& t);

// Opens the side dock when its row has received a bar and withdraws it when
// the row has become empty, then lays the views out again and redraws them.
void placebarrows(ToolbarModel& t);

// The common last step of every drop and of the toolbar options: sizes the
// toolbars, keeps the docked rows inside the window without overlaps, gives
// the top dock the height of its rows in use, lays the views out again when
// that height changed (and draws them again), and opens or withdraws the
// side dock.
void dropbar(ToolbarModel& t);

// The layout on every resize of the main window: the dock frames, the
// bottom-dock bars on the bottom dock, and at the first call after start-up
// the first layout of every bar and panel. Nothing happens while the window
// is minimised.
void arrangebars(ToolbarModel& t);

// The first layout of the toolbars in the top dock, from the left in the
// order file, edit, select, add, graphics, view, result, hidden-line; a
// toolbar that would pass the dock's right edge starts the next row.
void placebars(ToolbarModel& t);

// Gives the top dock the height of its rows in use (at least one row) and,
// when that changes it, lays the views out again and redraws them.
void resizeareas(ToolbarModel& t);

// Keeps every docked row inside the window: bars that overlap are pushed
// apart, a row too long for the window passes its last bars on to the next
// row of the top dock, the bottom dock narrows its docking panels first;
// floating units are kept inside the window. Records the edges of every
// docked bar afresh.
void fitrows(ToolbarModel& t);

// The height the top dock needs after a resize: its rows in use, at least one.
int topdockneeded(const ToolbarModel& t);

// Moves the selection-type box onto the select toolbar.
void placeselecttype(ToolbarModel& t);

}  // namespace toolbars
