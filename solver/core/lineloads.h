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

// Equivalent nodal loads of a load per length on a line element that
// varies linearly from p1 (global, at end 1) to p2 (at end 2): the forces
// and, for a beam (type 7), the moments at each end, consistent with the
// element's shape functions (cubic across a beam, linear along it and
// across bars and gaps). For p1 = p2 they are those of lineloadends.
// `shift` is what the consistent forces move from end 2 to end 1 against
// the lumped ones, p1 L / 2 and p2 L / 2: force1 = p1 L / 2 + shift,
// force2 = p2 L / 2 - shift; exactly 0 when p1 = p2.
struct LinearLoadEnds {
  Vec3 force1{}, force2{};
  Vec3 moment1{}, moment2{};
  Vec3 shift{};
};
LinearLoadEnds linearloadends(int type, const Vec3& p1, const Vec3& p2, double length, const Vec3& x,
                              const Vec3& y, const Vec3& z);

// Rotary inertia of the mass m lumped at a beam end, about the end's
// transverse axes: that of the half of the beam of length L beside it. The
// mass stage lumps it; the acceleration loads take it off again where they
// give the beam's mass its consistent loads.
inline double lumpedrotaryinertia(double m, double length) { return m * length * length / 24.0; }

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
