#pragma once
// Bending parts of the four-node shells. Each fills the 12 x 12 local
// bending matrix (upper triangle) in `tmat`. Local freedoms, three per
// corner in corner order: 3k-2 the deflection w along the element normal,
// 3k-1 the rotation about the local x axis (dw/dy), 3k the rotation about
// the local y axis (-dw/dx), both rotations right-handed.
#include <filesystem>

#include "solver/stiffness/quadlocal.h"

namespace solver::stiffness {

// Type 8: the 12-term polynomial 1, xi, eta, xi^2, xi*eta, eta^2, xi^3,
// xi^2*eta, xi*eta^2, eta^3, xi^3*eta, xi*eta^3 on the bilinear map, fitted
// to the corner freedoms and integrated with 2 x 2 Gauss points.
void bending8(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);

// Matrix of corner values C of the 12 polynomial terms: row = corner freedom,
// column = term.
void cornermatrix(const QuadShape& shape, LocalMatrix& c);

// Curvatures (w,xx; w,yy; 2 w,xy) of the polynomial terms at (xi, eta) into
// bmat; returns det J. The second derivatives of the map are left out
// (exact for parallelograms).
double curvaturematrix(const QuadShape& shape, double xi, double eta, CurvMatrix& bmat);

// Type 6: thick (shear-deformable) plate on the rectangle 2A x 2B,
// A = quadx[2], B = quady[3], in closed form.
void bending6(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat);

// Types 9 and 10: assumed-moment plate on the rectangle 2a x 2b; type 10
// adds the transverse-shear flexibility of the moment field. The stiffness
// is G H^-1 G^T of the two matrices below; the stresses of the element
// (solver/stress) come from the same two.
void bending910(int eltype, const QuadShape& shape, const QuadMaterial& mat,
                LocalMatrix& tmat);

// The flexibility H (rows and columns 1 .. 9) of the nine moment
// parameters of the assumed-moment plate on the rectangle 2a x 2b; type 10
// with the transverse-shear flexibility.
void momentflexibility(int eltype, double a, double b, const QuadMaterial& mat, LocalMatrix& h);

// The boundary work G^T of the moment parameters (columns 1 .. 9) on the
// twelve corner freedoms (rows 1 .. 12).
void momentwork(double a, double b, LocalMatrix& gt);

// Type 11: the polynomial plate on the rectangle 2A x 2B from the plate
// coefficient matrix W (rows = terms, columns = corner freedoms) of
// "PLAT.ELM", W = 8 * C^-1 on the reference square.
void bending11(const QuadShape& shape, const QuadMaterial& mat, const LocalMatrix& w,
               LocalMatrix& tmat);

// The plate coefficient matrix as the stages read it: 144 numbers in row
// order from `file`, whatever their spread over lines; anything after the
// 144th number is not read. A missing file, one that ends early or a field
// that is not a number throws StageError (file not found) whose text is
// "FILE NOT FOUND: " and the file's name.
void readplatedata(const std::filesystem::path& file, LocalMatrix& w);

}  // namespace solver::stiffness
