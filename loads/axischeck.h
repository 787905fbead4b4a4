#pragma once
// Comparison and correction of the local axes of neighbouring elements, so
// that adjacent elements of a group have similar local axes (the nodal
// stress averages need it): the normal of a neighbour is turned to agree
// with its reference element by reversing its node order, and its in-plane
// x axis is brought near the reference's either by shifting its node order
// (Modify) or through its rotation angle (Homogenize). No Qt.
#include <array>

#include "model/localaxes.h"
#include "model/model.h"

namespace loads {

// The state of one group walk.
struct AxisCheck {
  bool homogenize = false;   // false: Modify (node order), true: Homogenize (rotation angle)
  bool globalref = true;     // the reference system is the global one, else the first start element's axes
  bool refpending = true;    // the reference frame of the group is not fixed yet
  std::array<model::Axis, 3> frame{};  // rows: reference x, y, z
};

// Reverses the node order of element slot e (nothing for an empty slot).
void mirroraxis(model::Model& m, int e);
// Shifts the node order of element slot e by one place: forward moves node
// j + 1 to place j and node 1 to the end; backward is the inverse.
void rotateaxis(model::Model& m, int e, bool forward);

// Compares neighbour e2 with reference element e1 and corrects e2: reversed
// when the normals disagree (coplanar neighbours: opposite normals; at a
// fold: one normal into the fold, the other out of it); where the normals
// are within about 37 degrees, its x axis brought near the reference's x.
void localcheck(model::Model& m, const AxisCheck& c, int e1, int e2);

// The element at which a walk starts, aligned with the reference frame of
// the group (fixed by the first call of a group walk): reversed when its
// normal opposes the frame's z, and its rotation angle set so that its x
// axis follows frame x (frame y when its normal lies nearest to global X).
void setrefaxis(model::Model& m, AxisCheck& c, int e);

}  // namespace loads
