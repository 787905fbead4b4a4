#pragma once
// Moving the selected nodes and graphic points: from a reference point to
// one target point after another picked in a view, or dragged with the left
// button held. `startmove` steps the cycle (ask for the reference, ask for
// the target, end); `endmove` is the common way to end any selection: it
// takes the highlight off, runs the automatic merges and empties the
// selection lists. The first movement step of a cycle takes the one undo
// snapshot of the node coordinates.
#include "editing/dispatch.h"

namespace editing {

// Advances the move cycle: while the move runs it ends it (endmove); after
// the reference click it asks for the target; otherwise it asks for the
// reference point.
void startmove(Editor& e);

// Ends the move or the selection: the highlight off, the automatic merges,
// the selection lists emptied, back to selecting.
void endmove(Editor& e);

// The reference click in view v: the nearest node or graphic point (the
// clicked point when the model has none) becomes the move reference.
void movereference(Editor& e, int v);

// The target click in view v: the selection moves by the target minus the
// move reference. The target is snapped with Snap on; with Snap off it is
// where `placeclick` (editing/add.h) puts a point: in a view that is not a
// plane view, on the node whose picture is clicked. Returns the target in
// view v's scaled space.
views::Point3 movetopoint(Editor& e, int v);

// A mouse move over view v with the left button held: while a move runs and
// Drag/Drop is on (or a paste is pending), the selection follows the mouse,
// the picked node or graphic point under it (in a view that is not a plane
// view, at the depth the handle has). Without a picked handle it does
// nothing.
void dragmove(Editor& e, int v);

// The left button let go: a selection dragged since the last drop settles
// (see settlemove).
void dropmove(Editor& e);

// After a step of a move: with "Redraw after move" the views are drawn
// anew, so that what the moved items covered and the elements that follow
// the moved nodes show as they are now, and the moved items are highlighted
// again. Without it the step's erasing and drawing stay as they are.
void settlemove(Editor& e);

// The merge at the end of a move or an add-nodes run: every node that
// coincides with a selected node is merged into it. Returns the number of
// nodes merged.
int mergeselectednodes(Editor& e);

}  // namespace editing
