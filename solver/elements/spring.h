#pragma once
// The spring to the ground (type 16): the stiffness its group's 6 x 6
// matrix gives the freedoms of its node. The matrix is symmetric; the user
// may write a coupling above the diagonal, below it, or on both sides with
// the same value. Every stage that reads the matrix (the stiffness, the
// nodal forces, the balance of the reactions) reads it here, so that the
// matrix solved with is the one whose forces are reported.
//
// Formulation: none beyond the matrix: the group's 6 x 6 stiffness between
// the node and the ground, in global axes.
// Known limits: to the ground only (between two nodes, use a bar or a
// beam); linear, one matrix for pull and push; no mass.
#include <string>

namespace solver::elements {

struct SpringMatrix {
  int n = 0;               // freedoms of the node in the analysis type
  double k[7][7] = {};     // k[i][j], i, j = 1 .. n: symmetric
  // How far each k[i][j] as written may lie from the value meant (half the
  // unit of its last digit, at least half the spacing of the single
  // precision the group keeps it in; 0 for an entry written 0): what of
  // the matrix is its rounding, entry by entry.
  double r[7][7] = {};
  // The first coupling written on both sides with different values: the
  // freedoms (DX .. RZ, row < column) and the two values; row 0 when none.
  int row = 0, column = 0;
  double above = 0.0, below = 0.0;
  bool ok() const { return row == 0; }
};

// The spring matrix of the freedoms of `anatype` from the group's matrix
// `m`, entry (i, j) at m[i * 7 + j] for i, j = 1 .. 6 (DX .. RZ): each
// coupling the value written above the diagonal, or the one below it when
// nothing is written above. Values on both sides that differ by more than
// the single precision they are stored in are named in row, column, above
// and below (the matrix then holds the value above). `rounding`, in the
// places of m, gives the rounding of each entry as the group file wrote
// it (model::GroupFile::rounding); without it, or below it, each entry
// has that of single precision.
SpringMatrix springmatrix(const float* m, const float* rounding, int anatype);

// The smallest and the largest eigenvalue of the spring matrix (freedoms
// 1 .. s.n). A matrix that is not positive semi-definite (smallest below
// 0) pushes the node away from where it lies along some direction: a
// spring that holds along a direction turned in space only, rounded to
// the single precision its group is stored in, does so by some 1e-7 of
// its stiffness.
struct SpringSpectrum {
  double smallest = 0.0, largest = 0.0;
};
SpringSpectrum springspectrum(const SpringMatrix& s);

// The refusal of a matrix with unequal couplings (s.ok() false), after
// `which`, the words that name the element.
std::string unequalspringtext(const std::string& which, int group, const SpringMatrix& s);

}  // namespace solver::elements
