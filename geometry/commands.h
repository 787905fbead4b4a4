#pragma once
// The commands of the construction geometry as the menus, pop-ups and
// toolbars run them: intersection and extension of the selected entities,
// and the search for patches. They draw what they change in the views.
#include <functional>

#include "geometry/findpatch.h"
#include "geometry/input.h"
#include "views/viewstate.h"

namespace geometry {

// Add > Graphics "Intersection" (extend false) and "Extend line" (extend
// true), and the matching pop-up entry: every pair of selected entities is
// intersected or extended under the hourglass; the selection, new pieces
// included, is drawn highlighted. A full entity table is told, and so is a
// selection of fewer than two entities (nothing changes then).
void intersectcommand(views::ViewState& s, bool extend);
extern const char* const kTwoGraphicsNeeded;

// Edit > "Findpatch": the closed loops of lines, each shown as the
// selected graphic entities with the message "found patch". The selection
// holds the last loop found afterwards (nothing when none was found).
PatchSearch findpatchcommand(views::ViewState& s);

// The drawing hooks of the interactive input in the views: every point
// given is marked in views 1 to 4 in the selection colour (and shown in
// the coordinate fields through `showcoords`, as the point times the scale
// of view 4), every entity completed is drawn with its division nodes in
// the graphics colour in the views shown. `snap` and `addready` are left to
// the caller.
InputHooks viewinputhooks(views::ViewState& s, std::function<void(Point scaled)> showcoords = {});

}  // namespace geometry
