#pragma once
// The geometry of each element family: the record the geometry stage
// writes for an element from its nodes' coordinates (solver/core/geomfile.h
// lays the records out): the member axis and length of a line element, the
// local axes, corner differences and area of a triangle, the local axes and
// the bilinear map of a four-node element.
#include <array>

#include "solver/core/elementtypes.h"
#include "solver/core/geomfile.h"

namespace solver::elements {

// The axis a record could not form (an element without extent), or None.
enum class AxisFailure { None, X, Second, Normal, Y };

// Line element (types 1, 7, 14, 17) from node n1 at p1 to n2 at p2: the
// direction cosines (0 for a length of 0), the length and the midpoint.
void linerecord(int type, int n1, int n2, const Vec3& p1, const Vec3& p2, int group, GeomRecord& r);

// Triangle (types 2, 3 and the triangles of 13) of corners a, b, c at p:
// x from a to b, the normal x times the direction from a to c, y = normal
// times x; the corners' differences in those axes, the area, the centroid.
AxisFailure trianglerecord(int type, const std::array<int, 3>& nd, const std::array<Vec3, 3>& p, int group,
                           GeomRecord& r);

// Four-node element of corners nd at p: x from the middle of side 4-1 to
// the middle of side 2-3, the normal x times the direction from the middle
// of side 1-2 to the middle of side 3-4, y = normal times x; the map of the
// corners' coordinates in those axes about the centre, the centre.
AxisFailure quadrecord(int type, const std::array<int, 4>& nd, const std::array<Vec3, 4>& p, int group,
                       GeomRecord& r);

// How far a four-node element takes each of its corners p from where they
// lie, with `r` its record (quadrecord): the rigid motions it holds are
// those of the corners so taken. Off its plane where it takes them as
// lying in it: a membrane always, a shell while they lie within the
// round-off of its size (kShapeRoundoff), or always without the rotations
// (`rotations` false), beyond which it takes the rigid motions of its real
// corners; and in its plane where its closed forms take it as a rectangle,
// a rectangle to the round-off of its coordinates.
std::array<double, 4> cornersdeparture(const ElementType& type, bool rotations, const GeomRecord& r,
                                       const std::array<Vec3, 4>& p);

// Spring (type 16) at `node` at p.
void springrecord(int node, const Vec3& p, int group, GeomRecord& r);

}  // namespace solver::elements
