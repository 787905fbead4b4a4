#pragma once
// What the load vectors and the stress stages share about loads: the
// equivalent nodal forces of a uniform load on a line element (the load
// vector adds them; the end stresses take them off again, so that the end
// forces are k u minus them), their place among a node's freedoms, and the
// node accelerations of the acceleration load cases that scale both.
#include <array>

#include "solver/core/displacements.h"
#include "solver/core/runstate.h"

namespace solver {

// Equivalent nodal forces of a uniform load on a line element, in global
// axes: `force` at each end; `moment` at end 1 and minus it at end 2.
struct LineLoadEnds {
  Vec3 force{};
  Vec3 moment{};
};

// Load q per length along local direction d (1 = x, 2 = y, 3 = z) of a line
// element of `type` and `length` with the unit axes x (along the member),
// y and z (after the section rotation): q L / 2 to each end along the
// direction; a beam (type 7) also takes the end moments of its bending,
// (q_y z - q_z y) L^2 / 12 at end 1, consistent with its rotations (about
// z: +dv/dx, about y: -dw/dx). Bars and gaps take no moments.
LineLoadEnds lineloadends(int type, int d, double q, double length, const Vec3& x, const Vec3& y,
                          const Vec3& z);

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
