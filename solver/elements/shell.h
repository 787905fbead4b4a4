#pragma once
// What a four-node shell adds to its membrane and bending parts: the
// stiffness of its corners' rotations about its normal, and the offsets
// that join an element whose corners are not in one plane to the flat
// element of its geometry record.
//
// Formulation: the flat shell, a membrane and a plate side by side (O. C.
// Zienkiewicz and R. L. Taylor, The Finite Element Method, vol. 2, shells
// as an assembly of flat elements); the rotation about the normal tied to
// the membrane's own rotation, where a beam, a spring or a moment acts on
// it or the shells meet at an angle, by a penalty of the order of the
// shear modulus (T. J. R. Hughes and F. Brezzi, "On drilling degrees of
// freedom", CMAME 72 (1989) 105-121), the membrane's rotation taken with
// the incompatible modes of its corners (E. L. Wilson et al., 1973;
// membranes.h);
// the warped element joined to its corners through the slope of its
// deflection, the shallow-shell coupling of K. Marguerre ("Zur Theorie der
// gekruemmt vorverformten elastischen Platte", ZAMM 18, 1938) taken at the
// element's centre.
// Known limits: membrane and bending do not couple inside a flat element
// (a curved shell is a faceted one, converging as the facets shrink); a
// point moment about the normal turns its node by more than the membrane
// around it, the more the finer the mesh (as in the continuum); a strongly
// warped element stays a poor one (the stiffness stage warns).
//
// The rotation about the normal has no stiffness in the membrane or the
// plate. Where the shells at a node lie in one plane and nothing else acts
// on its rotations, it keeps next to none: the mean of the nodes'
// rotations follows the membrane's rotation at the centre (that of the
// bilinear field), and each node's rotation that mean, with kDrillFactor of
// the plate's bending stiffness D = E t^3 / (12 (1 - nu^2)) (more where
// the plate's own rotations are far stiffer, and on a warped element
// kTwistTie D sqrt(A) times its twist), the mean with at least kDrillMean
// G t A, each node's rotation kFlatSpread times as stiffly. That keeps the
// rotations above the round-off and leaves a flat mesh loaded in its plane
// as its membrane alone, to 1e-4, whether those rotations are held or not.
//
// Where a beam, a spring or a nodal moment acts on a node's rotation about
// the normal (DrillTie::acted, in part where a moment's or a spring's part
// about the normal is slight), the shells hold that node's rotation as their
// membranes turn: the mean of the nodes' rotations about the normal
// follows the membrane's own rotation at the element's centre, (dv/dx -
// du/dy) / 2, with the membrane's shear stiffness G t A, each node's
// departure from that mean the membrane's departure from its mean
// rotation at the node's corner a tenth as stiffly (the rotation of the
// bilinear field with the incompatible modes its corners excite: exact in
// bending on rectangles); where the shells at the node turn against each
// other by an angle b that departure is tied by at most kKinkTie D / b^2,
// which leaves the bending as the plates give it, and a node of one shell
// is taken for a fold. So a beam joined in a plate's plane is held by the
// plate as by its membrane. Where the shells at a node turn against each
// other (a curved surface of flat elements), the rotation about one
// element's normal is in part the bending rotation of the next, and the
// tie holds it too, all but whole beyond kCurvedTurn (thin curved shells
// that carry their load in their plane need it on coarse meshes), except
// as far as the constraints hold that rotation (DrillTie::released): there
// the tie would hold the membrane's own rotation through the hold, which
// the plain element leaves free, and so would the tie of a warped
// element's rotations to its twisting where every node's is held. The
// element's other nodes are free in the tie: it holds what is left of it
// with their rotations at their best (their rows condensed out of the
// element's tie). An element with two corners on one node is the triangle
// of its three nodes, whose rotations count once each and whose membrane
// rotation is constant. A rigid motion of the element costs nothing, and
// the results do not depend on the units.
//
// A warped element: the flat element of the record lies in the plane
// through the centre of its corners, normal n = x × y; each real corner P_k
// lies h_k along n from its projection p_k. The flat element is joined to
// the real corners by offsets along the slope of the plane through the
// corners' deflections w_j = n . u(P_j): u(p_k) = u(P_k) + h_k grad w, grad
// w = sum_j w_j grad N_j at the centre (the rotations as they are), in its
// stiffness and in its stress recovery, so that a rigid motion of the real
// corners is a rigid motion of the flat element and costs nothing. The
// membrane of a warped element so depends on the deflections of its
// corners, as a shallow shell's does, not on their rotations (which a thin
// shell that carries its load in its plane holds only weakly). Loads and
// masses stay at the real corners.
#include <array>

#include "solver/core/runstate.h"
#include "solver/elements/dense.h"
#include "solver/elements/quad.h"

namespace solver::elements {

// The stabiliser of the rotations about the normal, relative to the
// plate's bending stiffness D = E t^3 / (12 (1 - nu^2)): small enough to
// leave a flat membrane as it is to round-off even where the rotations are
// held, large enough to keep the rotations well above the round-off of the
// matrix.
inline constexpr double kDrillFactor = 1e-7;
// The stabiliser of the mean of the element's rotations about its normal
// is at least kDrillMean of the membrane's shear stiffness G t A: on thin
// plates, where D lies far below G t A, kDrillFactor D alone left those
// rotations so weak against the membrane that a thin plate turned in space
// had its rotations moved by its round-off (0.2 % at sides 100 times the
// thickness). Where every rotation about the normal is held, it holds the
// membrane by less than 1e-4 of its stiffness.
inline constexpr double kDrillMean = 1e-6;
// The stabiliser of each node's departure from the mean of the element's
// rotations about its normal, where the shells at the node lie in one
// plane or nearly so, relative to kDrillFactor D: at a node where shells
// meet at a slight angle b, the rotation about one's normal is the
// bending rotation of the others only by b, with some D b^2, too little to
// fix it, and the rotation wandered far beyond any the structure makes (a
// strip twisted by a degree over its length had the corners of its tip
// turn about its normal by 2.5 times its bending slope; now by under a
// hundredth of it). It holds nothing of the membrane, and next to nothing
// against a moment about the normal, which the membranes hold. Where the
// shells turn by more than kCurvedTurn, it falls as (kCurvedTurn / b)^2.
inline constexpr double kFlatSpread = 1e4;
// The share of the largest rotation stiffness of the plate's matrix that
// stands for D where it is the larger. The plates of types 8 to 11 take
// 1.5 to 3 D in their rotations on squares and parallelograms, types 8 and
// 11 some 14 D and types 9 and 10 some 100 D on sides 1 : 10: their
// stabiliser stays kDrillFactor D up to such proportions. The thick-plate
// element (type 6) takes some 0.26 (side / t)^2 D from its transverse
// shear, over 100 D once its sides exceed some 20 times its thickness; its
// stabiliser then stays 1e-9 of its rotations' stiffness however thin it
// is.
inline constexpr double kDrillRotationShare = 1e-2;
// The stabiliser of a warped element adds kTwistTie D sqrt(A) times its
// twist: on a twisted surface a free rotation about the normal would relax
// the plate's twisting. On the twisted beam of 12 x 2 elements, a tie five
// times softer moves the tip up to 3.5 % further, ten times softer 8 %,
// none at all some 200 times as far; ten times stiffer up to 0.8 % less.
inline constexpr double kTwistTie = 10.0;

// The ties of the rotations about the normal to the membrane, at the nodes
// where something besides the shells acts on the rotations or the shells
// turn against each other: that of the mean of the nodes' rotations to the
// membrane's rotation at the centre, relative to the membrane's shear
// stiffness G t A (A the element's area); that of each node's departure
// from the mean, relative to G t A over the number of nodes where the
// shells at the node lie in one plane; and, where they turn by the angle b
// against each other, at most kKinkTie D / b^2.
inline constexpr double kDrillShear = 1.0;
inline constexpr double kDrillSpread = 0.1;
inline constexpr double kKinkTie = 0.01;
// Where nothing else acts on a node's rotations but the shells at it turn
// against each other by an angle b (a curved surface of flat elements,
// whose rotation about one element's normal is in part the bending
// rotation of the next), the node's rotation is joined to the tie by a
// spring of kDrillShear G t A ((b - kFlatTurn) / kCurvedTurn)^2: the tie
// is all but whole beyond some kCurvedTurn (3 degrees), and none where the
// shells lie in one plane to within kFlatTurn (0.06 degrees, far beyond
// the round-off of the normals of a flat mesh turned in space).
inline constexpr double kCurvedTurn = 0.05;
inline constexpr double kFlatTurn = 1e-3;

// The largest stiffness of a plate's matrix `bending` (its upper triangle,
// the local bending freedoms w, rx, ry of each corner) in its rotations.
double bendingrotation(const LocalMatrix& bending);

// What the rotations about the normal of one shell are tied by.
struct DrillTie {
  // The corner on the node of the corner after it (repeatedcorner), or
  // kDistinctCorners.
  int repeated = kDistinctCorners;
  // The plate's largest rotation stiffness (bendingrotation).
  double rotation = 0.0;
  // The twist of the surface through the corners, d2h/dxdy = h / (a b) on
  // a rectangle 2a x 2b: the largest |h| over the area / 4 (0 on a flat
  // element).
  double twist = 0.0;
  // Per corner: the angle by which the shells that meet at its node turn
  // against each other (radians; 0 at a node of one shell), the same with
  // a node of one shell taken for a fold (a right angle), and how far
  // something besides the shells acts on the rotation of its node about
  // the normal, from 0 to 1 (stiffness::ActedNodes::about; 1 ties it
  // whole, less joins it to the tie by kDrillShear G t A acted / (1 -
  // acted)).
  std::array<double, 4> turn{};
  std::array<double, 4> kink{};
  std::array<double, 4> acted{};
  // Per corner: how far the constraints hold the rotation about the normal
  // (0 to 1, stiffness::heldnormal). The turn of the shells ties it there
  // only by what is left, and a warped element's twisting holds its
  // rotations by what is left where all are held: held, the tie would hold
  // the membrane's own rotation through the hold, which the plain element
  // leaves free.
  std::array<double, 4> released{};
};

// The membrane of a shell with the rotations about the normal: `membrane`
// holds the upper triangle of the 8 x 8 membrane matrix (freedom 2k-1 u,
// 2k v of corner k); `tmat` gets the upper triangle of the 12 x 12 matrix
// of the freedoms u, v and the rotation about the normal of each corner
// (3k-2, 3k-1, 3k).
void inplanematrix(const LocalMatrix& membrane, const QuadShape& s, const QuadMaterial& mat, const DrillTie& tie,
                   LocalMatrix& tmat);

// Where the corners of a four-node element lie off the plane of its record.
struct QuadWarp {
  std::array<double, 4> h{};  // corner k lies h[k] along the normal from its projection
  // The warp in degrees: the larger of the angles by which two opposite
  // sides are turned against each other about the line joining them.
  double angle = 0.0;
  // The largest |h|.
  double offset = 0.0;
  // Whether any corner lies off the plane by more than the round-off of
  // the element's size; h is all 0 otherwise.
  bool warped = false;
};

// The corners of an element of the nodes `node` from the node coordinates
// `xyz` (x, y, z of node n in columns 1..3 of row n): -1, or the first
// corner whose node `xyz` does not hold.
int cornerpoints(const Table2<double>& xyz, const std::array<int, 4>& node, std::array<Vec3, 4>& corners);

// The warp of an element of `corners` (global coordinates) whose record
// gives the centre, the normal n = x × y and the map s.
QuadWarp quadwarp(const std::array<Vec3, 4>& corners, const Vec3& centre, const Vec3& normal, const QuadShape& s);

// How far a flat element carries a warp: one warped beyond kWarpLimit
// degrees departs from the curved surface it stands for where the shell
// bends (the twisted beam: 3 % at 15 degrees, 10 % at 22.5), and one warped
// beyond kMembraneWarpLimit degrees whose corners lie more than
// kWarpOffsetLimit of its thickness off its plane where the shell carries
// its load in its plane (hyperbolic paraboloids: 13 % at 5.7 degrees and a
// quarter of the thickness or more, at most 7 % below 5 degrees or below a
// quarter of the thickness): the stiffness stage warns.
inline constexpr double kWarpLimit = 15.0;
inline constexpr double kMembraneWarpLimit = 5.0;
inline constexpr double kWarpOffsetLimit = 0.25;

// Whether `warp` of an element of thickness `t` is beyond what a flat
// element carries.
bool warpedtoofar(const QuadWarp& warp, double t);

// The in-plane gradient at the element's centre of the shape function of
// each corner, in global components (along the local axes `x` and `y` of
// the map `s`): the slope of the plane through the corners' translations
// w_j along the normal is the sum of w_j g[j].
std::array<Vec3, 4> centregradients(const QuadShape& s, const Vec3& x, const Vec3& y);

// The matrix of a flat element in the global freedoms of its projected
// corners (six per corner, rows and columns 1..24, the whole matrix)
// turned into that of its real corners, h[k] along the normal n from them:
// ke := W^T ke W, W the offsets of flatcorners.
void warpoffsets(Dense<24>& ke, const Vec3& n, const std::array<double, 4>& h, const std::array<Vec3, 4>& g);

// The translations of the flat element's corners from those of its real
// corners `u`, h[k] along the normal n from them: each corner moved by
// h[k] times the slope of the plane through the real corners' translations
// along the normal (g of centregradients), which is what a rigid turn of
// the real corners gives.
std::array<Vec3, 4> flatcorners(const std::array<Vec3, 4>& u, const Vec3& n, const std::array<double, 4>& h,
                                const std::array<Vec3, 4>& g);

}  // namespace solver::elements
