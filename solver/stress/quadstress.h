#pragma once
// Corner stresses of the four-node membranes and shells (types 4, 5, 6 and
// 8 to 12). Every element is read as its stiffness reads it: the same
// membrane, the same bending part and the same rule for plane stress and
// plane strain, so that the stresses belong to the solution.
//
//   type  membrane                       bending part
//   4     isoparametric, group's rule    -
//   5     incompatible modes, group's    -
//   12    bilinear rectangle, plane stress
//   6     isoparametric, group's rule    bilinear rotations (thick plate)
//   8     isoparametric, group's rule    12-term polynomial on the map
//   9,10  incompatible modes, group's    assumed moments (10 with shear)
//   11    isoparametric, group's rule    12-term polynomial, "PLAT.ELM"
//
// "Group's rule": plane strain when the stress condition is not 0, plane
// stress otherwise. The bending stresses are always those of plane stress,
// taken at z = +t/2 (the side the normal x × y points to).
//
// The matrices that do not depend on the displacements are formed once per
// element (quadrecovery); quadcorners then turns the freedoms of one load
// case into the stresses of the four corners.
#include <array>
#include <cstdint>
#include <vector>

#include "solver/stiffness/quadlocal.h"
#include "solver/stress/membrane.h"
#include "solver/stress/stresstypes.h"

namespace solver::stress {

using stiffness::LocalMatrix;
using stiffness::QuadShape;

// Natural coordinates of corners 1..4 at indexes 0..3.
inline constexpr std::array<double, 4> kQuadXi{-1, 1, 1, -1};
inline constexpr std::array<double, 4> kQuadEta{-1, -1, 1, 1};

// Group properties a four-node element uses.
struct QuadProps {
  double E = 0;          // property 1
  double nu = 0;         // property 2
  double t = 0;          // property 4, thickness
  double condition = 0;  // property 5: 0 plane stress, any other value plane strain
};

// ---- membrane stress matrices at one point (xi, eta) ----------------------
// Rows Sx, Sy, Sxy; columns u and v of corners 1..4 along the local axes.
// Each throws StageError (division by zero, `line`) for an element whose
// shape gives no finite matrix.

// E times the strain-displacement matrix of the bilinear isoparametric
// quadrilateral on the element's full map (rows E εx, E εy, E γxy).
void membrane4matrix(const QuadShape& s, double E, double xi, double eta, StressMatrix& m,
                     int line);

// E times the strain-displacement matrix of the rectangle 2a x 2b,
// a = quadx[2], b = quady[3] (rows E εx, E εy, E γxy).
void membrane12matrix(const QuadShape& s, double E, double xi, double eta, StressMatrix& m,
                      int line);

// The rectangle with incompatible modes, plane-stress law built in (rows
// the stresses): the constant direct strains and the centre shear with the
// plane-stress law, the direct strain that varies along the element with E
// alone. For plane strain pass E/(1-ν²) and ν/(1-ν).
void membrane5matrix(const QuadShape& s, double E, double nu, double xi, double eta,
                     StressMatrix& m, int line);

// ---- bending stress matrices of the four corners ---------------------------
// Rows 1..3 at corner k: the bending results of that corner; columns the
// twelve local bending freedoms, three per corner: w along the normal, the
// rotation about local x (+dw/dy) and about local y (-dw/dx).
struct BendMatrix {
  std::array<std::array<double, 12>, 3> m{};
};
using CornerBending = std::array<BendMatrix, 4>;

// Type 8: -(t/2) E (κx, κy, 2κxy) of the 12-term polynomial fitted on the
// element's map, at each corner (the plane-stress law follows).
void plate8(const QuadShape& s, double E, double t, CornerBending& out, int line);

// Types 9 and 10: the bending stresses σx, σy, τxy at z = t/2 of the
// assumed-moment rectangle 2a x 2b (the law is built in); type 10 adds the
// shear flexibility of the moment field.
void hybridplate(int type, const QuadShape& s, double E, double nu, double t,
                 CornerBending& out, int line);

// Type 11: the 12-term polynomial on the rectangle from the plate table
// `table` ("PLAT.ELM", 12 x 12 in rows and columns 1..12): row entries
// -t E (1/a², 1/b², 2/(ab)) times the second derivatives of the polynomial
// whose coefficients are table x diag(1, b, a, ...) / 16 times the freedoms.
// With the shipped table (8 times the inverse corner matrix of the unit
// square) this is -(t/2) E (κx, κy, 2κxy), as type 8 (the plane-stress law
// follows).
void plate11(const QuadShape& s, double E, double t, const LocalMatrix& table,
             CornerBending& out, int line);

// Type 6: -(t/2) E (κx, κy, 2κxy) of the bilinear rotation field of the
// thick plate on the rectangle 2a x 2b: κx = -∂θy/∂x, κy = ∂θx/∂y,
// 2κxy = ∂θx/∂x - ∂θy/∂y (the plane-stress law follows).
void plate6(const QuadShape& s, double E, double t, CornerBending& out, int line);

// ---- a whole element -------------------------------------------------------

// How the products of a stress matrix with the freedoms become stresses.
enum class Law { Copy, PlaneStress, PlaneStrain };

// Everything of one element that does not depend on the load case.
struct QuadRecovery {
  int type = 0;
  double nu = 0;
  std::array<StressMatrix, 4> membrane{};  // per corner
  Law memlaw = Law::Copy;
  bool shell = false;
  CornerBending bending{};
  Law bendlaw = Law::Copy;
};

// The matrices of an element of `type` (4, 5, 6, 8..12). `table` is the
// plate table, needed by type 11 only. Throws StageError (`line`) for a
// shape, thickness or Poisson ratio that gives no finite stresses.
QuadRecovery quadrecovery(int type, const QuadShape& s, const QuadProps& p,
                          const LocalMatrix* table, int line);

// Local stresses at the four corners from the freedoms of the element's
// nodes (in corner order): the membrane stresses from the translations in
// the element's plane (X and Y only in the analysis types 1 and 2), the
// bending stresses of a shell from the translation along the normal and the
// rotations about the local axes (freedoms the analysis type does not have
// count as 0, as in the stiffness).
std::array<PlaneStress, 4> quadcorners(const QuadRecovery& r, int anatype, const Vec3d& x,
                                       const Vec3d& y, const std::array<NodeDisp, 4>& d,
                                       int line);

// What the nodal stress stage keeps of the four-node elements between load
// cases: the plate table once read, and the corner stresses of every load
// case of each four-node record, found at the record's first visit.
struct QuadStressCache {
  bool tableread = false;
  LocalMatrix table{};
  std::vector<std::int64_t> first;  // per geometry record: index into corners, -1 none
  std::vector<PlaneStress> corners;  // 4 per load case per record
};

}  // namespace solver::stress
