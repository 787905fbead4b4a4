#pragma once
// Drawing of the graphic entities, their division nodes and the patches in
// the views. Every routine draws in the current drawing colour (`curcolor`)
// except the whole-table routines, which first set it to their colour
// argument; a caller erases by drawing in the view colour and highlights by
// drawing in the selection colour.
#include "model/entities.h"
#include "views/viewstate.h"

namespace views {

// Segments of a drawn arc: one per degree of sweep times the whole part of
// the view scale plus one, but never more than keep the polygon within a
// quarter pixel of the circle of `radiuspx` pixels on screen (the count
// then grows with the square root of the zoom, not with the zoom).
int arcsegments(double sweep, double zoom, double radiuspx);

// The shapes of every entity that is not deleted, in view v, in `color`.
void drawgraphics(ViewState& s, int v, int color);
// The division nodes of every entity that is not deleted, in view v.
void drawgraphicsnodes(ViewState& s, int v, int color);
// The shape of entity g in view v. An arc that turns out nearly straight is
// drawn as an arc this time and becomes a line (see geometry::arcgeometry).
void drawentity(ViewState& s, int g, int v);
// The division nodes of entity g in view v: n + 1 markers at the graded
// parameters, without labels.
void drawentitynodes(ViewState& s, int g, int v);
// Every selected entity and its division nodes in every shown view.
void drawselgraphics(ViewState& s);
// Every selected graphic point as a node marker labelled with its entity's
// number (when node labels are shown), with its entity, in every shown view.
void drawselpoints(ViewState& s);
// An arc or curve already loaded, in view v.
void drawarc(ViewState& s, const geometry::Arc& arc, int v);
void drawbezier(ViewState& s, const geometry::Curve& c, int v);

// ---- patches ------------------------------------------------------------

// The entities of every side of patch p with their division nodes.
void drawpatch(ViewState& s, int p, int v);
// Every patch in view v (sets the model's patch counter to the count).
void drawallpatches(ViewState& s, int v);
// The selected patches in every shown view.
void drawselpatches(ViewState& s);

// Every shown view puts its picture on the screen again (after drawing
// outside a full redraw).
void presentviews(ViewState& s);

// Hooks the drawers into the layers of the full redraw.
void installgraphiclayers(ViewState& s);

}  // namespace views
