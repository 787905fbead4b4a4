#include "solver/elements/shell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "solver/elements/membranes.h"

namespace solver::elements {

double bendingrotation(const LocalMatrix& bending) {
  double largest = 0.0;
  for (int k = 0; k < 4; ++k)
    for (int r = 3 * k + 2; r <= 3 * k + 3; ++r) largest = std::max(largest, std::fabs(bending(r, r)));
  return largest;
}

namespace {

// The stabiliser relative to the plate's D: kDrillFactor, or more where
// kDrillRotationShare of the bending part's own `rotation` stiffness
// exceeds D.
double drillfactor(double plate, double rotation) {
  const double own = kDrillRotationShare * rotation;
  return own > plate && plate > 0.0 ? kDrillFactor * (own / plate) : kDrillFactor;
}

// The Schur complement of the symmetric matrix t (order up to 8) on the
// indices keep[0..nkeep-1], the indices drop[0..ndrop-1] eliminated (their
// block positive definite), into s (nkeep square).
void condense(const double t[8][8], const std::array<std::size_t, 8>& keep, std::size_t nkeep,
              const std::array<std::size_t, 8>& drop, std::size_t ndrop, double s[8][8]) {
  double c[8][8], b[8][8];
  for (std::size_t i = 0; i < ndrop; ++i)
    for (std::size_t j = 0; j < ndrop; ++j) c[i][j] = t[drop[i]][drop[j]];
  for (std::size_t i = 0; i < nkeep; ++i) {
    for (std::size_t j = 0; j < nkeep; ++j) s[i][j] = t[keep[i]][keep[j]];
    for (std::size_t j = 0; j < ndrop; ++j) b[i][j] = t[keep[i]][drop[j]];
  }
  // Gauss elimination of the dropped indices one after the other, without
  // pivoting.
  for (std::size_t p = 0; p < ndrop; ++p) {
    const double pivot = c[p][p];
    for (std::size_t i = p + 1; i < ndrop; ++i) {
      const double f = c[i][p] / pivot;
      for (std::size_t j = p + 1; j < ndrop; ++j) c[i][j] -= f * c[p][j];
      for (std::size_t k = 0; k < nkeep; ++k) b[k][i] -= f * b[k][p];
    }
    for (std::size_t i = 0; i < nkeep; ++i)
      for (std::size_t j = 0; j < nkeep; ++j) s[i][j] -= b[i][p] * b[j][p] / pivot;
  }
}

}  // namespace

void inplanematrix(const LocalMatrix& membrane, const QuadShape& s, const QuadMaterial& mat, const DrillTie& tie,
                   LocalMatrix& tmat) {
  clearlocal(tmat, 12);
  // Membrane freedom i (1..8) is freedom at(i) of the twelve; the rotation
  // about the normal of corner c is freedom 3c + 3.
  const auto at = [](std::size_t i) { return 3 * ((i - 1) / 2) + 1 + (i - 1) % 2; };
  for (std::size_t i = 1; i <= 8; ++i)
    for (std::size_t j = i; j <= 8; ++j)
      tmat(static_cast<int>(at(i)), static_cast<int>(at(j))) = membrane(static_cast<int>(i), static_cast<int>(j));

  // The corners that stand for the element's nodes: four, or the three of
  // a triangle (the corner `repeated` stands for its node and the next).
  std::array<std::size_t, 4> corner{0, 1, 2, 3};
  std::size_t count = 4;
  if (tie.repeated >= 0) {
    count = 0;
    for (std::size_t c = 0; c < 4; ++c)
      if (static_cast<int>(c) != secondcorner(tie.repeated)) corner[count++] = c;
  }
  const double n = static_cast<double>(count);
  const auto add = [&](const std::array<double, 13>& g, const std::array<double, 13>& h) {
    for (int i = 1; i <= 12; ++i) {
      const double gi = g[static_cast<std::size_t>(i)];
      if (gi == 0.0) continue;
      for (int j = i; j <= 12; ++j) tmat(i, j) += gi * h[static_cast<std::size_t>(j)];
    }
  };
  const Jacobian jc = jacobian(s, 0.0, 0.0);
  const double area = 4.0 * jc.det;
  const double plate = mat.e * mat.t * mat.t * mat.t / (12.0 * (1.0 - mat.nu * mat.nu));  // D

  const double shear = mat.e / (2.0 * (1.0 + mat.nu)) * mat.t * area;  // G t A
  // How far the shells at a node turn beyond lying in one plane, relative
  // to kCurvedTurn.
  const auto curved = [&](std::size_t j) { return std::max(0.0, tie.turn[corner[j]] - kFlatTurn) / kCurvedTurn; };

  // The stabiliser: the mean of the nodes' rotations follows the
  // membrane's rotation at the centre, sum of (N,x v - N,y u) / 2, each
  // node's rotation that mean. The mean weakly (kDrillMean): it alone
  // could hold the membrane. The nodes' departures from the mean hold nothing of it;
  // where the shells lie in one plane or nearly so they are held
  // kFlatSpread times as stiffly (see there).
  {
    const double factor = drillfactor(plate, tie.rotation);
    std::array<double, 13> mean{};
    for (std::size_t j = 0; j < 4; ++j) {
      const double nxi = kCornerXi[j] / 4.0, neta = kCornerEta[j] / 4.0;
      mean[3 * j + 1] = 0.5 * (-nxi * jc.xeta + neta * jc.xxi) / jc.det;
      mean[3 * j + 2] = -0.5 * (nxi * jc.yeta - neta * jc.yxi) / jc.det;
    }
    for (std::size_t j = 0; j < count; ++j) mean[3 * corner[j] + 3] = 1.0 / n;
    std::array<double, 13> scaled = mean;
    // The tie of a twisted element's rotations to its twisting holds
    // nothing where the constraints hold them: there it would hold the
    // membrane's rotation through the hold.
    double held = 1.0;
    for (std::size_t j = 0; j < count; ++j) held *= tie.released[corner[j]];
    const double twist = tie.twist * (1.0 - held);
    const double k = std::max(plate * (factor + kTwistTie * twist * std::sqrt(std::fabs(area))), kDrillMean * shear);
    for (double& v : scaled) v *= k;
    add(mean, scaled);
    for (std::size_t j = 0; j < count; ++j) {
      std::array<double, 13> spread{}, scaledspread{};
      for (std::size_t l = 0; l < count; ++l)
        spread[3 * corner[l] + 3] = (l == j ? 1.0 : 0.0) - 1.0 / n;
      const double c = curved(j);
      const double k = factor * plate / n * (1.0 + kFlatSpread / (1.0 + c * c));
      for (std::size_t i = 0; i < 13; ++i) scaledspread[i] = k * spread[i];
      add(spread, scaledspread);
    }
  }

  // The tie to the membrane, at the nodes where something besides the
  // shells acts on the rotations and, the more the further they turn, where
  // the shells at the node turn against each other, as far as the
  // constraints leave the rotation free: by a spring of kDrillShear G t A
  // (b^2 (1 - released)^2 + acted / (1 - acted)), whole where acted is 1.
  std::array<double, 4> hold{};  // per node of the element; < 0 held whole
  bool any = false;
  for (std::size_t j = 0; j < count; ++j) {
    const double b = curved(j);
    const double acted = tie.acted[corner[j]], kept = 1.0 - tie.released[corner[j]];
    hold[j] = acted >= 1.0 ? -1.0
                           : kDrillShear * shear * b * b * (kept * kept) + kDrillShear * shear * acted / (1.0 - acted);
    any = any || hold[j] != 0.0;
  }
  if (!any) return;

  // The membrane's rotation at the centre and at each node (a triangle's is
  // constant), and the mean of those at the nodes: rows over the eight
  // membrane freedoms.
  std::array<std::array<double, 9>, 5> at5{};
  membranerotations(s, mat, tie.repeated >= 0, at5);
  const std::array<double, 9>& centre = at5[0];
  std::array<double, 9> mean{};
  std::array<std::array<double, 9>, 4> turn{};
  for (std::size_t j = 0; j < count; ++j) {
    turn[j] = tie.repeated >= 0 ? centre : at5[corner[j] + 1];
    for (std::size_t i = 1; i <= 8; ++i) mean[i] += turn[j][i] / n;
  }
  // e_j, the rotation of node j less centre + turn_j - mean: the tie is
  // z^T T z, T = kDrillShear G t A / n^2 1 1^T (the mean of the nodes'
  // rotations follows the membrane's at the centre) + sum_j k_j v_j v_j^T,
  // v_j = (delta_j - 1 / n) (each node's departure from that mean follows
  // the membrane's departure from its mean rotation at the node's corner;
  // where the shells at the node turn by b against each other, at most
  // kKinkTie D / b^2). z_j is e_j at a node held whole; elsewhere a
  // rotation of the element's own, joined to e_j by a spring hold[j] (none
  // where the shells at the node lie in one plane and nothing acts there,
  // or the constraints hold the rotation), at its best: the element's own
  // rotations are condensed out.
  double t[8][8] = {};
  for (std::size_t a = 0; a < count; ++a)
    for (std::size_t b = 0; b < count; ++b) t[a][b] = kDrillShear * shear / (n * n);
  for (std::size_t j = 0; j < count; ++j) {
    const double b = tie.kink[corner[j]];
    const double k = 1.0 / (n / (kDrillSpread * shear) + b * b / (kKinkTie * plate));
    for (std::size_t a = 0; a < count; ++a)
      for (std::size_t c = 0; c < count; ++c)
        t[a][c] += k * ((a == j ? 1.0 : 0.0) - 1.0 / n) * ((c == j ? 1.0 : 0.0) - 1.0 / n);
  }
  // Rows 0..count-1 of t: z; rows count..count+3: e_j where joined by a
  // spring.
  std::array<std::size_t, 8> keep{}, drop{};
  std::array<std::size_t, 4> node{};  // the node of each kept row
  std::size_t nkeep = 0, ndrop = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (hold[j] < 0.0) {
      node[nkeep] = j;
      keep[nkeep++] = j;
      continue;
    }
    drop[ndrop++] = j;
    if (hold[j] == 0.0) continue;
    const std::size_t r = count + j;
    t[r][r] += hold[j];
    t[r][j] -= hold[j];
    t[j][r] -= hold[j];
    t[j][j] += hold[j];
    node[nkeep] = j;
    keep[nkeep++] = r;
  }
  double st[8][8];
  condense(t, keep, nkeep, drop, ndrop, st);
  std::array<std::array<double, 13>, 4> e{};
  for (std::size_t a = 0; a < nkeep; ++a) {
    const std::size_t j = node[a];
    for (std::size_t i = 1; i <= 8; ++i) e[a][at(i)] = -(centre[i] + turn[j][i] - mean[i]);
    e[a][3 * corner[j] + 3] = 1.0;
  }
  for (std::size_t a = 0; a < nkeep; ++a) {
    std::array<double, 13> h{};
    for (std::size_t b = 0; b < nkeep; ++b)
      for (std::size_t i = 1; i <= 12; ++i) h[i] += st[a][b] * e[b][i];
    add(e[a], h);
  }
}

int cornerpoints(const Table2<double>& xyz, const std::array<int, 4>& node, std::array<Vec3, 4>& corners) {
  for (int k = 0; k < 4; ++k) {
    const int n = node[static_cast<std::size_t>(k)];
    if (n < 1 || n >= xyz.rows) return k;
    corners[static_cast<std::size_t>(k)] = {xyz(n, 1), xyz(n, 2), xyz(n, 3)};
  }
  return -1;
}

QuadWarp quadwarp(const std::array<Vec3, 4>& corners, const Vec3& centre, const Vec3& normal, const QuadShape& s) {
  QuadWarp w;
  double off = 0.0;
  for (int k = 0; k < 4; ++k) {
    double h = 0.0;
    for (int i = 0; i < 3; ++i) h += (corners[k][i] - centre[i]) * normal[i];
    w.h[k] = h;
    off = std::max(off, std::fabs(h));
  }
  if (!(off > shaperoundoff(s))) {
    w.h = {};
    return w;
  }
  w.warped = true;
  w.offset = off;
  // The slope out of the plane of the side from corner a to corner b.
  const auto slope = [&](int a, int b) {
    const double run = std::hypot(cornerx(s, b) - cornerx(s, a), cornery(s, b) - cornery(s, a));
    return std::atan2(w.h[b] - w.h[a], run);
  };
  const double sides12and43 = std::fabs(slope(0, 1) - slope(3, 2));
  const double sides14and23 = std::fabs(slope(0, 3) - slope(1, 2));
  w.angle = std::max(sides12and43, sides14and23) * 180.0 / std::numbers::pi;
  return w;
}

std::array<Vec3, 4> centregradients(const QuadShape& s, const Vec3& x, const Vec3& y) {
  const Jacobian jc = jacobian(s, 0.0, 0.0);
  std::array<Vec3, 4> g{};
  for (int j = 0; j < 4; ++j) {
    const double dxi = kCornerXi[j] / 4.0, deta = kCornerEta[j] / 4.0;
    const double dx = (dxi * jc.yeta - deta * jc.yxi) / jc.det;
    const double dy = (-dxi * jc.xeta + deta * jc.xxi) / jc.det;
    for (int i = 0; i < 3; ++i) g[j][i] = dx * x[i] + dy * y[i];
  }
  return g;
}

bool warpedtoofar(const QuadWarp& warp, double t) {
  return warp.angle > kWarpLimit ||
         (warp.angle > kMembraneWarpLimit && warp.offset > kWarpOffsetLimit * std::fabs(t));
}

void warpoffsets(Dense<24>& ke, const Vec3& n, const std::array<double, 4>& h, const std::array<Vec3, 4>& g) {
  // W: the translation of flat corner k is t_k + h_k sum_j g_j (n . t_j);
  // rotations kept. The same step on the columns (ke W) and then on the
  // rows (W^T ke W), with `at` the matrix or its transpose.
  const auto offset = [&](auto&& at) {
    for (int i = 1; i <= 24; ++i) {
      Vec3 sum{};  // sum_k h_k at(i, t_k)
      for (int k = 0; k < 4; ++k)
        for (int p = 0; p < 3; ++p) sum[p] += h[k] * at(i, 6 * k + 1 + p);
      for (int j = 0; j < 4; ++j) {
        const double gh = g[j][0] * sum[0] + g[j][1] * sum[1] + g[j][2] * sum[2];
        for (int q = 0; q < 3; ++q) at(i, 6 * j + 1 + q) += gh * n[q];
      }
    }
  };
  offset([&](int i, int j) -> double& { return ke(i, j); });
  offset([&](int i, int j) -> double& { return ke(j, i); });
}

std::array<Vec3, 4> flatcorners(const std::array<Vec3, 4>& u, const Vec3& n, const std::array<double, 4>& h,
                                const std::array<Vec3, 4>& g) {
  Vec3 slope{};
  for (int j = 0; j < 4; ++j) {
    const double w = u[j][0] * n[0] + u[j][1] * n[1] + u[j][2] * n[2];
    for (int i = 0; i < 3; ++i) slope[i] += w * g[j][i];
  }
  std::array<Vec3, 4> flat = u;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) flat[k][i] += h[k] * slope[i];
  return flat;
}

}  // namespace solver::elements
