#pragma once
// Local work of the four-node membranes and shells: the element's shape in
// its own plane, its material and the corner numbering. Local matrices are
// the stage's fixed-size work matrices (rows and columns 1 .. n, row 0
// scratch); element routines fill the upper triangle of the local matrix.
#include <array>

#include "solver/stiffness/elemwork.h"

namespace solver::stiffness {

using LocalMatrix = Dense<12>;      // tmat, kb, platemat
using CurvMatrix = Dense<3, 12>;    // bmat: rows 1..3 (strains or curvatures)
using ElasticMatrix = Dense<3>;     // wmat1: 3 x 3 elasticity or rigidity

// Two-point Gauss coordinate, to ten decimals as the elements use it.
inline constexpr double kGaussPoint = 0.5773502691;

// Shape of a four-node element in its local plane: the point with natural
// coordinates (xi, eta) lies at
//   x = quadx[2]*xi + quadx[3]*eta + quadx[4]*xi*eta,
//   y = quady[2]*xi + quady[3]*eta + quady[4]*xi*eta.
// Index 1 is the (zero) constant term; index 0 is unused.
struct QuadShape {
  std::array<double, 5> quadx{};
  std::array<double, 5> quady{};
};

// Group properties a four-node element reads.
struct QuadMaterial {
  double e = 0;     // modulus (property 1)
  double nu = 0;    // Poisson ratio (property 2)
  double t = 0;     // thickness (property 4)
  double pls = 0;   // stress condition (property 5): 0 plane stress, else plane strain
};

// Natural coordinates of the corners 1..4 (index 0 unused).
inline constexpr std::array<double, 5> kCornerXi{0, -1, 1, 1, -1};
inline constexpr std::array<double, 5> kCornerEta{0, -1, -1, 1, 1};

// m(j, i) := m(i, j) for 1 <= i <= j <= n.
inline void mirrorlocal(LocalMatrix& m, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) m(j, i) = m(i, j);
}

// Rows and columns 1..n of the matrix set to 0.
template <class M>
void clearlocal(M& m, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = 0.0;
}

}  // namespace solver::stiffness
