#pragma once
// The membranes of the four-node elements, each one kind with its
// stiffness and its stress matrix side by side, from the same shape and
// material evaluation:
//
//   kind               types       stiffness                 stress matrix, law
//   Isoparametric      4, 6, 8, 11  2 x 2 Gauss on the map    E B on the map, group's law
//   IncompatibleModes  5, 9, 10    rectangle, modes condensed stresses, law built in
//   Rectangle          12          rectangle, plane stress   E B of the rectangle, plane stress
//
// The stiffness fills the upper triangle of the 8 x 8 local matrix; local
// freedom 2k-1 is u and 2k is v of corner k. The stress matrix of a point
// (xi, eta) has the rows Sx, Sy, Sxy and the same columns, 0-based.
#include "solver/core/elementtypes.h"
#include "solver/elements/quad.h"

namespace solver::elements {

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

// ---- the kinds ------------------------------------------------------------------
// Stiffness: the upper triangle of the local matrix (the element has
// extent along both local axes). Stress: the matrix at (xi, eta) and the
// law that turns its products with the freedoms into stresses; a shape,
// modulus or Poisson ratio that gives no finite matrix throws StageError
// (division by zero, `line`).

// Type 4: bilinear isoparametric membrane on the element's map.
void membrane4(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);
// E times the strain-displacement matrix on the map (rows E ex, E ey, E gxy).
void membrane4matrix(const QuadShape& s, double E, double xi, double eta, StressMatrix& m, int line);

// Type 12: bilinear rectangle 2a x 2b, always plane stress.
void membrane12(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);
// E times the strain-displacement matrix of the rectangle (rows E ex, E ey,
// E gxy).
void membrane12matrix(const QuadShape& s, double E, double xi, double eta, StressMatrix& m, int line);

// Type 5: rectangle 2a x 2b with the incompatible modes (1-xi^2), (1-eta^2)
// condensed out, in plane stress or plane strain.
void membrane5(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);
// Its stresses, plane-stress law built in: the constant direct strains and
// the centre shear with the plane-stress law, the direct strain that varies
// along the element with E alone. For plane strain pass E/(1-nu^2) and
// nu/(1-nu).
void membrane5matrix(const QuadShape& s, double E, double nu, double xi, double eta, StressMatrix& m,
                     int line);

// One membrane kind: its stiffness and its stresses.
struct MembraneKind {
  void (*stiffness)(const QuadShape&, const QuadMaterial&, LocalMatrix&);
  Law (*stress)(const QuadShape&, const QuadMaterial&, double xi, double eta, StressMatrix&, int line);
};

// The kind of a four-node membrane (Isoparametric, IncompatibleModes or
// Rectangle); null for any other.
const MembraneKind* membranekind(Membrane m);

}  // namespace solver::elements
