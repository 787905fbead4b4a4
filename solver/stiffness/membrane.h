#pragma once
// Membranes of the four-node elements: the isoparametric membrane (type 4,
// also the membrane of the shell types 6, 8 and 11), the bilinear rectangle
// (type 12) and the rectangle with incompatible modes (type 5, also the
// membrane of the shell types 9 and 10). Each fills the upper triangle of
// the 8 x 8 local matrix; local freedom 2k-1 is u and 2k is v of corner k.
#include "solver/stiffness/quadlocal.h"

namespace solver::stiffness {

// Plane elasticity matrix, thickness included, strains (ex, ey, gxy).
// Returns the factor g (E*t/(1-nu^2) in plane stress,
// E*t/((1-2nu)(1+nu)) in plane strain).
double planeelasticity(const QuadMaterial& mat, ElasticMatrix& d);

// Strain-displacement matrix of the bilinear membrane at (xi, eta) into
// b rows 1..3, columns 1..8; returns det J (with its sign).
double quadbmatrix(const QuadShape& shape, double xi, double eta, CurvMatrix& b);

// tmat(i, j) += (B^T D B)(i, j) * detj * wxi * weta for 1 <= i <= j <= n.
void addbtdb(const CurvMatrix& b, const ElasticMatrix& d, double detj, double wxi,
             double weta, int n, LocalMatrix& tmat);

// Type 4: bilinear isoparametric membrane, 2 x 2 Gauss points.
void membrane4(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);

// Type 12: bilinear rectangle quadx[2]*2 by quady[3]*2, always plane stress.
void membrane12(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);

// Type 5: rectangle with the incompatible modes (1-xi^2), (1-eta^2) condensed
// out, in plane stress or plane strain.
void membrane5(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);

}  // namespace solver::stiffness
