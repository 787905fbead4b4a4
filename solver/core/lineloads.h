#pragma once
// What the load vectors and the stress stages share about loads: the
// place of nodal loads among a node's freedoms, and the node accelerations
// of the acceleration load cases that scale them. (The equivalent nodal
// forces of the loads on a line element are the line family's:
// solver/elements/line.h.)
#include <array>

#include "solver/core/displacements.h"
#include "solver/core/runstate.h"

namespace solver {

// Translational acceleration (x, y, z) of a point in a load case of type 1
// to 6 with acceleration value a (as accelerate takes it).
Vec3 pointacceleration(int type, double a, const Vec3& point, const Vec3& centre);

// The load per length that an acceleration gives a line element at a
// point: each global component of `mass` (a mass per length, or for an
// element load of an acceleration case the load value times its direction)
// times the acceleration of the point along that axis, as the load vector
// multiplies the masses of a node's freedoms.
Vec3 inertialoadperlength(const Vec3& mass, const Vec3& acceleration);

// A global force f and moment m at a node as the values of the node's
// freedoms in the order of the analysis type (the NodeDisp layout): X, Y
// and, in types 0 and 3, Z of the force; in type 3 the three moment
// components, in type 2 the moment about Z as the third freedom.
NodeDisp nodefreedomvalues(int anatype, const Vec3& f, const Vec3& m);

// Multiplies the values of a node's freedoms (values[0 .. ndof - 1], the
// freedoms of the analysis type in the NodeDisp order) by the acceleration
// of the node at `node` in a load case of type 1 to 6 with acceleration
// value a: linear for 1 to 3, angular in rad/s^2 about the centre for 4 to
// 6 (the angular acceleration itself on rotations, its tangential
// acceleration alpha x r on translations; no centripetal part).
void accelerate(int anatype, int type, double a, const Vec3& node, const Vec3& centre, double* values);

}  // namespace solver
