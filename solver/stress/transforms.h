#pragma once
// Turning the stresses of a point of a plane element into the two record
// forms: global axes (".NSR") and the element's axes turned about its
// normal by the element's rotation angle (".NSL").
#include "solver/stress/stresstypes.h"

namespace solver::stress {

// Global components of the local plane state s. `e` holds the element's
// local x axis, local y axis and normal as its columns. Sx..Syz are the
// tensor transformation of [[sx, sxy, 0], [sxy, sy, 0], [0, 0, 0]]; Sbx,
// Sby, Sbz are the normal components along Y, X and Z of the bending state
// [[bx, bxy, 0], [bxy, by, 0], [0, 0, 0]] turned the same way (the files
// keep no shear of it). Stx, Sty, Stz and SC are 0.
Stress13 globalstress(const Mat3& e, const PlaneStress& s);

// Components in the element's axes turned by `theta` radians about the
// normal (x' = c x - s y, y' = s x + c y), the bending state with its
// twist as the membrane state (Sbx along y', Sby along x'). Sz, Sxz, Syz,
// Sbz and Stx..SC are 0.
Stress13 turnedstress(double theta, const PlaneStress& s);

}  // namespace solver::stress
