// Three-dimensional beam (type 7) and the axial bar with lateral stiffness
// (type 17). Both are assembled in parts of two nodes with two local
// freedoms each: axial, bending in each plane and torsion for the beam;
// lateral and axial for type 17.
#include <cmath>
#include <numbers>

#include "model/localaxes.h"
#include "solver/elements/line.h"
#include "solver/stiffness/elemwork.h"
#include "model/analysistypes.h"

namespace solver::stiffness {

namespace {
constexpr int kLabelBending = 8100;
constexpr int kLabelTorsion = 8200;

// Bending part; plane 1 = about local y (uses I yy), 2 = about local z.
void beambending(ElementWork& w, int plane) {
  w.stmt = kLabelBending;
  const double cx = w.linerec[1], cy = w.linerec[2], cz = w.linerec[3], L = w.linerec[4];
  const double k = (L == 0.0) ? 0.0 : w.beamterm[2] / (L * L * L) * w.elprop[model::kModulus];
  w.beamterm[1] = k;
  const elements::BeamPlane t = elements::beamplane(k, L);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) w.tmat(i + 1, j + 1) = t.k[i][j];
  cleardirs(w);
  if (model::freedomsof(w.anatype).planeframe()) {
    w.dmat(1, 1) = -cy;
    w.dmat(2, 1) = cx;
    w.dmat(3, 2) = 1.0;
  } else {
    model::Axis y0{}, z0{};
    w.beamcos[4] = model::linesectionaxes({cx, cy, cz}, y0, z0);
    // Section rotation about the member axis.
    model::turnsection(std::numbers::pi * w.elprop[model::kSectionRotation] / 180.0, y0, z0);
    for (int i = 0; i < 3; ++i) {
      w.beamcos[1 + i] = y0[i];
      w.beamcos[5 + i] = z0[i];
    }
    for (int i = 0; i < 3; ++i) {
      if (plane == 2) {
        w.dmat(1 + i, 1) = w.beamcos[1 + i];
        w.dmat(4 + i, 2) = w.beamcos[5 + i];
      } else {
        w.dmat(1 + i, 1) = w.beamcos[5 + i];
        w.dmat(4 + i, 2) = -w.beamcos[1 + i];
      }
    }
  }
  assemblelinepart(w, w, w);
}

void beamtorsion(ElementWork& w) {
  w.stmt = kLabelTorsion;
  const double L = w.linerec[4];
  const double k = elements::torsionstiffness(w.elprop[model::kModulus], w.elprop[model::kPoisson], w.beamterm[2], L);
  w.beamterm[1] = k;
  clearlocal4(w);
  w.tmat(1, 1) = w.tmat(3, 3) = k;
  w.tmat(1, 3) = w.tmat(3, 1) = -k;
  cleardirs(w);
  for (int i = 0; i < 3; ++i) w.dmat(4 + i, 1) = w.linerec[1 + i];
  assemblelinepart(w, w, w);
}
}  // namespace

void beamelement(ElementWork& w) {
  readlineelement(w, label::beam);
  axialpart(w);
  w.beamterm[2] = w.elprop[model::kIzz];
  beambending(w, 2);
  if (model::freedomsof(w.anatype).allrotations()) {
    w.beamterm[2] = w.elprop[model::kIyy];
    beambending(w, 1);
    w.beamterm[2] = w.elprop[model::kIxx];
    beamtorsion(w);
  }
}

void tensionbar(ElementWork& w) {
  readlineelement(w, label::tension);
  const double cx = w.linerec[1], cy = w.linerec[2], cz = w.linerec[3], L = w.linerec[4];
  const double E = w.elprop[model::kModulus], A = w.elprop[model::kArea], p7 = w.elprop[model::kTension],
               p9 = w.elprop[model::kLateralOffset];
  const double kt = (L == 0.0) ? 0.0 : p7 / L;
  double ks = 0.0;
  if (p9 != 0.0 && L != 0.0) {
    const double s = std::sqrt(L * L + p9 * p9);
    ks = (1.0 - L / s) * E * A / L;
  }
  const double kl = ks + kt;
  clearlocal4(w);
  w.tmat(2, 2) = w.tmat(4, 4) = kl;
  w.tmat(2, 4) = w.tmat(4, 2) = -kl;
  // Lateral direction: the horizontal normal of the member, (cy, -cx, 0)
  // normalised; a vertical member takes global X.
  double bx = cy, by = -cx;
  if (cz != 0.0) {
    const double h = std::sqrt(cx * cx + cy * cy);
    if (h == 0.0) {
      bx = 1.0, by = 0.0;
    } else {
      bx /= h, by /= h;
    }
  }
  cleardirs(w);
  w.dmat(1, 1) = cx;
  w.dmat(2, 1) = cy;
  w.dmat(3, 1) = cz;
  w.dmat(1, 2) = bx;
  w.dmat(2, 2) = by;
  w.dmat(3, 2) = 0.0;
  assemblelinepart(w, w, w);
  axialpart(w);
}

}  // namespace solver::stiffness
