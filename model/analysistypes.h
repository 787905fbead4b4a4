#pragma once
// The analysis types: for every code of the control file and of the result
// files the freedoms a node has, in the order of its equations, and what
// they are. The solver's stages, the model's size estimate and the readers
// of results take an analysis type here and nowhere else.
//
//   code  freedoms per node        translations  rotations
//   0     DX DY DZ                 3             none
//   1     DX DY                    2             none
//   2     DX DY RZ                 2             RZ
//   3     DX DY DZ RX RY RZ        3             all three
#include <array>

#include "model/labels.h"

namespace model {

// The freedoms of a node as constraints, loads and the spring matrix
// number them (kDofLabels names them).
enum Freedom : int { DX = 1, DY, DZ, RX, RY, RZ };

struct AnalysisType {
  int ndof = 0;          // freedoms per node; 0 for a code that is no analysis type
  int translations = 0;  // node freedoms 1 .. translations are DX, DY (and DZ)
  // freedom[d - 1]: which of DX .. RZ node freedom d (1 .. ndof) is.
  std::array<int, 6> freedom{};
  const char* names = "";  // the freedoms as the messages list them, "DX, DY, RZ"

  bool valid() const { return ndof > 0; }
  // DZ is a freedom: the structure moves in space, not only in the X-Y plane.
  bool spatial() const { return translations == 3; }
  // Beams and shells need the rotations of their nodes.
  bool rotations() const { return ndof > translations; }
  // The rotation RZ alone: a frame in the X-Y plane.
  bool planeframe() const { return rotations() && !spatial(); }
  // All three rotations, about X, Y and Z.
  bool allrotations() const { return ndof - translations == 3; }
  // The node freedom (1 .. ndof) that is `f` (DX .. RZ); 0 when the type
  // has no such freedom.
  int nodefreedom(int f) const {
    for (int d = 1; d <= ndof; ++d)
      if (freedom[static_cast<std::size_t>(d - 1)] == f) return d;
    return 0;
  }
  // The name of node freedom d, "?" for one the type does not have.
  const char* freedomname(int d) const {
    return d >= 1 && d <= ndof ? kDofLabels[static_cast<std::size_t>(freedom[static_cast<std::size_t>(d - 1)])] : "?";
  }
};

// The largest analysis type code.
inline constexpr int kLastAnalysisType = 3;

// The analysis type of a code (its freedoms); a code outside 0 .. 3 gives a type without freedoms
// (valid() false).
const AnalysisType& freedomsof(int code);

// The analysis type a model is solved in: a two-dimensional analysis or
// not, and whether an element of the model needs the rotations of its
// nodes.
int analysistypeof(bool twod, bool rotations);

}  // namespace model
