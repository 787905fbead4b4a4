#pragma once
// The load layer of a view: nodal loads and masses along the global axes,
// element loads from the element centre along its local axes, and the
// resultant nodal forces of the current load combination. Every symbol is a
// line whose length is "Unit Vector Length" x |value| / the largest value of
// its set (moments twice that). With `curcolor` equal to the view colour
// every line is drawn in the view colour, which erases the layer.
//
// The layer only reads the model: the pressures of buoyancy load cases are
// computed by model::buoyancypressures.
#include "views/viewstate.h"

namespace views {

// View > "&Loads": 0 "Off", 1 "Active Loadcase", 2 "All Loadcases",
// 3 "Active Load combination" (from the menus; "All Loadcases" without
// menus unless the layer marks say "Off").
int loadsmode(const ViewState& s);

void showloads(ViewState& s, int v);
// Nodal loads and masses of the current load case, on their own scale.
void drawloads(ViewState& s, int v);
// Nodal loads and masses of load case lc, each value times f, on scale max.
void drawloadcomp(ViewState& s, int lc, double max, int v, float f);
// Element loads of the current load case on their own scale (a buoyancy
// load case on the scale Density x WD).
void drawelemloads(ViewState& s, int v);
// Resultant nodal forces of the current combination (plane 0 of the
// nodal-force table) on scale max, in red.
void drawforces(ViewState& s, double max, int v);

}  // namespace views
