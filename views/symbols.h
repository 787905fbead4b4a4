#pragma once
// Geometry of the constraint symbols: a line from the node along the global
// axis of the fixed freedom, twice as long for a rotation.

namespace views {

struct ConstraintSymbol {
  double dx = 0, dy = 0, dz = 0;  // offset from the node, scaled units
  bool rotation = false;          // drawn in "Rotations", else "Constrains"
  bool valid = false;             // a freedom code 1..6
};

// The symbol of freedom code `dof` (1..6 = DX, DY, DZ, RX, RY, RZ).
ConstraintSymbol constraintsymbol(int dof, double unitlength);

// Rotations are drawn in the first pass, translations in the second, so a
// translation shows over the inner half of a rotation on the same axis.
constexpr int kConstraintPasses = 2;
bool inconstraintpass(int dof, int pass);  // pass 0 rotations, 1 translations

}  // namespace views
