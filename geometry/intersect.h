#pragma once
// Intersection and extension of the selected graphic entities. Every pair
// of selected entities that is two lines, or a line and an arc (its whole
// circle, in the x-y plane), is intersected: Intersection splits a line at
// a crossing inside it; Extend line adds a line from the end of a line to a
// crossing beyond that end and splits the other line where the extension
// meets it. New pieces are new lines (1 division, factor 1) appended to the
// entity table and to the selection. Nothing here draws.
#include "model/entities.h"

namespace geometry {

using Selection = model::Array2<int>;  // (0,0) count; (i,0) entity, (i,1) picked point

enum class IntersectStatus {
  Done,
  Full,  // the entity table or the selection had no room for a pair's new lines
};

// Runs every pair (i, j), i < j, of the selection as it stands at the
// start, in order; the pieces made are not intersected again in the same
// run. Stops, with the pairs done so far kept, when a pair could not store
// its new entities.
IntersectStatus intersectextend(EntityTable& gr, Selection& sel, bool extendmode, double mergetol);

// The pair of selection entries i and j.
IntersectStatus intersectpair(EntityTable& gr, Selection& sel, int i, int j, bool extendmode,
                              double mergetol);

}  // namespace geometry
