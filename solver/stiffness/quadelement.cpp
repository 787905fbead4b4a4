// Four-node membranes and shells (types 4, 5, 6, 8, 9, 10, 11, 12): one
// driver reads the record. A shell sums its bending part and its membrane
// with the rotations about its normal in the global freedoms, joins a flat
// element to corners that lie off its plane (solver/elements/shell.h) and
// is assembled in one pass; a membrane alone in one. The parts are the
// membrane and bending kinds of the element's type.
#include <algorithm>
#include <cmath>
#include <string>

#include "solver/core/elementtypes.h"
#include "solver/core/modelinput.h"
#include "solver/elements/membranes.h"
#include "solver/elements/plates.h"
#include "solver/elements/shell.h"
#include "solver/stiffness/elemwork.h"
#include "solver/stiffness/shellholds.h"

namespace solver::stiffness {

namespace {

using elements::LocalMatrix;
using elements::QuadMaterial;
using elements::QuadShape;

// Statement labels of the four-node routines.
constexpr int kLabelQuadProps = 6020;
constexpr int kLabelPlateData = 6410;
constexpr int kLabelBendAssembly = 6500;
constexpr int kLabelDrill = 6600;
constexpr int kLabelMembrane = 6700;
constexpr int kLabelMembraneAssembly = 6710;
constexpr int kLabelCoordinates = 6800;
constexpr int kLabelWarp = 6810;

// The label of each bending kind.
int bendinglabel(Bending b) {
  switch (b) {
    case Bending::ThickPlate: return 6100;
    case Bending::Polynomial: return 6200;
    case Bending::AssumedMoment:
    case Bending::AssumedMomentShear: return 6300;
    case Bending::PlateTable: return 6400;
    case Bending::None: break;
  }
  return label::quad;
}

// Element normal n = (local x axis) x (local y axis).
std::array<double, 4> elementnormal(const ElementValues& v) {
  const auto& p = v.platerec;
  return {0, p[2] * p[6] - p[5] * p[3], p[3] * p[4] - p[1] * p[6], p[1] * p[5] - p[2] * p[4]};
}

// Direction matrix of the bending freedoms: w along the normal, the
// rotations about the local x and y axes.
void platedirections(const ElementValues& v, ElementOutput& w) {
  const auto n = elementnormal(v);
  for (int i = 1; i <= 3; ++i) {
    w.dmat(i, 1) = n[i];
    w.dmat(i + 3, 2) = v.platerec[i];
    w.dmat(i + 3, 3) = v.platerec[i + 3];
  }
}

// A local matrix that is not finite (a zero or singular material value)
// stops the stage.
void checklocal(const ElementOutput& w, int n, const ErrorContext& at) {
  // A value that is not finite makes its product with 0 a NaN, and so the
  // sum of the products.
  double nan = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) nan += w.tmat(i, j) * 0.0;
  if (nan != 0.0) at.fail(err::kDivisionByZero, at.record() + ": the group's properties give no finite stiffness");
}

// The plate coefficient table, read from the program folder at the first
// element that needs it and kept for the rest of the run.
const LocalMatrix& platetable(ElementConnections& c, ErrorContext& at) {
  if (!c.platedataread) {
    at.stmt = kLabelPlateData;
    const std::filesystem::path file = std::filesystem::path(c.apppath) / "PLAT.ELM";
    try {
      elements::readplatedata(file, c.platedata);
    } catch (const StageError& e) {
      at.stop(e.errnum, {e.what()});
    }
    c.platedataread = true;
  }
  return c.platedata;
}

// Longest side of the element over its thickness t: the thick-plate
// element grows too stiff in bending once this exceeds 1 (0 for t = 0).
double slenderness(const QuadShape& s, double t) {
  const auto& kXi = elements::kCornerXi;
  const auto& kEta = elements::kCornerEta;
  double x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = s.quadx[2] * kXi[k] + s.quadx[3] * kEta[k] + s.quadx[4] * kXi[k] * kEta[k];
    y[k] = s.quady[2] * kXi[k] + s.quady[3] * kEta[k] + s.quady[4] * kXi[k] * kEta[k];
  }
  double size = 0;
  for (int k = 0; k < 4; ++k) size = std::max(size, std::hypot(x[(k + 1) % 4] - x[k], y[(k + 1) % 4] - y[k]));
  return t == 0.0 ? 0.0 : size / std::abs(t);
}

// The bending part of a shell: completes the 12 x 12 local matrix and
// transforms it to the global freedoms of the four corners, into the
// corner pairs a <= b of kshell.
void bendingpart(ElementWork& w) {
  w.stmt = kLabelBendAssembly;
  checklocal(w, 12, w);
  w.nelnodes = 4;
  w.nlocdof = 3;
  w.nlocal = 12;
  mirrormatrix(w);
  cleardirs(w);
  platedirections(w, w);
  localtoglobal(w, w.ndof, w.kshell, false);
}

// The membrane of a shell (the upper triangle of its 8 x 8 matrix in tmat)
// with the rotations about the normal, in the global freedoms, added to
// kshell. Without rotations among the freedoms the membrane alone.
// `tie`: what ties the rotations (its turn, kink, acted and released are
// filled here from the nodes).
void inplanepart(ElementWork& w, const QuadShape& shape, const QuadMaterial& mat, elements::DrillTie tie) {
  w.stmt = kLabelDrill;
  w.nelnodes = 4;
  cleardirs(w);
  if (w.ndof == 6) {
    const LocalMatrix membrane = w.tmat;
    const auto n = elementnormal(w);
    const Vec3 normal{n[1], n[2], n[3]};
    // The slack of the normal, from the corners' digits, where the
    // constraints hold a rotation at a corner.
    double slack = -1.0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto node = static_cast<std::size_t>(w.rec.node[k]);
      if (node >= w.held.size() || heldpart(w.held[node], normal) == 0.0 || slack >= 0.0) continue;
      std::array<Vec3, 4> corners{};
      elements::cornerpoints(nodecoordinates(w, w), w.rec.node, corners);
      slack = normalslack(corners);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const auto node = static_cast<std::size_t>(w.rec.node[k]);
      if (node < w.shellkink.size()) tie.kink[k] = w.shellkink[node];
      if (node < w.shellturn.size()) tie.turn[k] = w.shellturn[node];
      // A beam ties the rotation whole, held or not; as far as the
      // constraints span the normal, the shell's tie comes off, and a
      // moment, a spring or a rotary mass there goes to the support or has
      // nothing to move.
      tie.released[k] = node < w.held.size() ? heldrelease(heldpart(w.held[node], normal), std::max(slack, 0.0)) : 0.0;
      tie.acted[k] =
          w.acted.beamat(w.rec.node[k]) ? 1.0 : w.acted.about(w.rec.node[k], normal) * (1.0 - tie.released[k]);
    }
    elements::inplanematrix(membrane, shape, mat, tie, w.tmat);
    w.nlocdof = 3;
    w.nlocal = 12;
    for (int i = 1; i <= 3; ++i) {
      w.dmat(i, 1) = w.platerec[i];
      w.dmat(i, 2) = w.platerec[i + 3];
      w.dmat(i + 3, 3) = n[i];
    }
  } else {
    w.nlocdof = 2;
    w.nlocal = 8;
    for (int i = 1; i <= 3; ++i) {
      w.dmat(i, 1) = w.platerec[i];
      w.dmat(i, 2) = w.platerec[i + 3];
    }
  }
  mirrormatrix(w);
  localtoglobal(w, w.ndof, w.kshell, true);
}


// Where the corners of a shell of thickness `t` lie off the plane of its
// record. Counts the elements warped too far.
elements::QuadWarp shellwarp(ElementWork& w, const QuadShape& shape, double t) {
  const Table2<double>& xyz = nodecoordinates(w, w);
  w.stmt = kLabelWarp;
  std::array<Vec3, 4> corners;
  if (const int k = elements::cornerpoints(xyz, w.rec.node, corners); k >= 0)
    w.fail(err::kSubscript, w.record() + " refers to node " + std::to_string(w.rec.node[k]) +
                                ", which the model's coordinates do not hold");
  const auto n = elementnormal(w);
  const Vec3 centre{w.elemcentre[1], w.elemcentre[2], w.elemcentre[3]};
  const elements::QuadWarp warp = elements::quadwarp(corners, centre, {n[1], n[2], n[3]}, shape);
  if (elements::warpedtoofar(warp, t)) {
    ++w.warpedshells[static_cast<std::size_t>(w.eltype)];
    w.warpworst = std::max(w.warpworst, warp.angle);
    if (t != 0.0) w.warpoffset = std::max(w.warpoffset, warp.offset / std::fabs(t));
  }
  return warp;
}

// A shell: its bending part, its membrane with the rotations about the
// normal, the offsets of warped corners (six freedoms per node), assembled
// in one pass.
void shellelement(ElementWork& w, const ElementType& type, const elements::BendingKind& bending,
                  const QuadShape& shape, const QuadMaterial& mat) {
  if (type.bending == Bending::ThickPlate) {
    if (const double r = slenderness(shape, mat.t); r > 1.0) {
      ++w.thinplates;
      w.thinworst = std::max(w.thinworst, r);
    }
  }
  // The corners as they lie (with six freedoms per node only: without the
  // rotations nothing joins a flat element to its corners).
  elemfreedoms(w, w, w);
  const elements::QuadWarp warp = w.ndof == 6 ? shellwarp(w, shape, mat.t) : elements::QuadWarp{};
  const LocalMatrix* table = bending.needstable ? &platetable(w, w) : nullptr;
  w.stmt = bendinglabel(type.bending);
  bending.stiffness(shape, mat, table, w.tmat);
  elements::DrillTie tie;
  tie.rotation = elements::bendingrotation(w.tmat);
  if (warp.warped) tie.twist = warp.offset / std::fabs(elements::jacobian(shape, 0.0, 0.0).det);
  bendingpart(w);

  // With two corners on one node the element is the triangle of its three
  // nodes, its membrane the bilinear one on its map (the constant-strain
  // triangle there).
  tie.repeated = elements::repeatedcorner(w.rec.node);
  const bool triangle = tie.repeated >= 0;
  w.stmt = kLabelMembrane;
  elements::membranekind(triangle ? Membrane::Isoparametric : type.membrane)->stiffness(shape, mat, w.tmat);
  w.stmt = kLabelMembraneAssembly;
  checklocal(w, 8, w);
  inplanepart(w, shape, mat, tie);

  // The offsets of warped corners, on the whole matrix of the corners
  // (each part filled its corner pairs a <= b), and the assembly, which
  // takes those pairs alone.
  w.neldof = 4 * w.ndof;
  const int nd = w.ndof;
  if (warp.warped) {
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        for (int i = a * nd + 1; i <= (a + 1) * nd; ++i)
          for (int j = b * nd + 1; j <= (b + 1) * nd; ++j) w.kshell(j, i) = w.kshell(i, j);
    const auto n = elementnormal(w);
    const Vec3 x{w.platerec[1], w.platerec[2], w.platerec[3]}, y{w.platerec[4], w.platerec[5], w.platerec[6]};
    elements::warpoffsets(w.kshell, {n[1], n[2], n[3]}, warp.h, elements::centregradients(shape, x, y));
  }
  assemble(w, w.kshell, *w.kmatrix, w);
}

}  // namespace

const Table2<double>& nodecoordinates(ElementConnections& c, ErrorContext& at) {
  if (c.xyz == nullptr) {
    at.stmt = kLabelCoordinates;
    c.ownxyz = readcoordinates(c.apppath, ModelFiles(c.modelbase), at.stmt);
    c.xyz = &c.ownxyz;
  }
  return *c.xyz;
}

void quadelement(ElementWork& w) {
  cleardirs(w);
  w.nelnodes = 4;
  w.nlocdof = 2;

  w.stmt = label::quad;
  const GeomRecord& r = w.rec;
  for (int k = 1; k <= 4; ++k) w.elnode[k] = r.node[k - 1];
  for (int i = 1; i <= 3; ++i) {
    w.platerec[i] = r.xaxis[i - 1];
    w.platerec[i + 3] = r.yaxis[i - 1];
  }
  w.elgroup = r.group;
  elemprops(w, w.elgroup, w.groups, w);
  w.stmt = label::quad;
  const QuadShape shape = elements::quadshape(r.quadmap);
  for (int i = 1; i <= 3; ++i) w.elemcentre[i] = r.centre[i - 1];

  w.stmt = kLabelQuadProps;
  w.poisson = w.elprop[model::kPoisson];
  w.memrig = w.elprop[model::kModulus] * w.elprop[model::kThickness] / (1 - w.poisson * w.poisson);
  if (!std::isfinite(w.memrig))
    w.fail(err::kDivisionByZero,
           w.record() + ": Poisson ratio " + std::to_string(w.poisson) + " leaves no membrane stiffness");

  // An element without extent along a local axis adds nothing.
  if (shape.quadx[2] == 0 || shape.quady[3] == 0) return;

  QuadMaterial mat = planematerial(w);
  mat.nu = w.poisson;

  // Shells in one pass; a membrane alone.
  const ElementType& type = elementtype(w.eltype);
  if (const elements::BendingKind* bending = elements::bendingkind(type.bending)) {
    shellelement(w, type, *bending, shape, mat);
    return;
  }

  // An element with two corners on one node is the triangle of its three
  // nodes: whatever its type's membrane, the bilinear membrane on its map,
  // which there is the constant-strain triangle.
  const bool triangle = elements::repeatedcorner(r.node) >= 0;
  w.nelnodes = 4;
  w.nlocdof = 2;
  w.stmt = kLabelMembrane;
  elements::membranekind(triangle ? Membrane::Isoparametric : type.membrane)->stiffness(shape, mat, w.tmat);
  w.stmt = kLabelMembraneAssembly;
  checklocal(w, 8, w);
  cleardirs(w);
  for (int i = 1; i <= 3; ++i) {
    w.dmat(i, 1) = w.platerec[i];
    w.dmat(i, 2) = w.platerec[i + 3];
  }
  w.nlocal = 8;
  mirrormatrix(w);
  assemblelocal(w, w, w);
}

}  // namespace solver::stiffness
