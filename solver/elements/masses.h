#pragma once
// The masses an element lumps at its nodes, by its family: half a line
// element's mass at either end (and a beam's rotary inertia), a third of a
// triangle record's at each corner, a quarter of a four-node element's.
#include "solver/core/geomfile.h"

namespace solver::elements {

struct LumpedMass {
  double m = 0;        // on each translation of each node of the record
  bool rotary = false;  // a beam: its ends take the rotary inertias below
  double across = 0;    // about an axis across the member (a plane frame's RZ)
  Vec3 rotations{};     // on RX, RY, RZ of each end (endrotaryinertia)
  Vec3 couplings{};     // between RX-RY, RX-RZ, RY-RZ of each end
  double total = 0;     // the record's mass, m times its nodes
};

// The lumped masses of geometry record `rec`: `rho` the group's specific
// mass, `size` its area (line elements) or thickness (plane elements),
// `polar` the polar moment of its section (beams). A spring, or a record
// of no family, has none.
LumpedMass lumpedmass(const GeomRecord& rec, double rho, double size, double polar);

}  // namespace solver::elements
