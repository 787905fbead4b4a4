#pragma once
// The two-node line elements (bars, beams, gaps, the type-17 bar): the
// bending matrix of a beam plane, which the stiffness assembles and the
// stress recovery multiplies with the end freedoms, and the masses lumped
// at the ends.
namespace solver::elements {

// The stiffness of one bending plane of a beam of length L in its local
// freedoms (v1, theta1, v2, theta2), from k = E I / L^3 (0 for L = 0).
struct BeamPlane {
  double k[4][4];
};
BeamPlane beamplane(double k, double L);

// The masses of a line element lumped at each of its two ends: `m` on each
// translation, and for a beam the rotary inertia of each half about its end,
// `across` about the two axes across the member, `along` the polar inertia
// of the section about the member's own axis.
struct LineMass {
  double m = 0;
  double across = 0;
  double along = 0;
};
// `area` the group's area, `rho` its specific mass, `polar` the polar
// moment Iyy + Izz of the section (beams only).
LineMass linemass(bool beam, double area, double rho, double polar, double length);

}  // namespace solver::elements
