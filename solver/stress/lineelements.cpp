#include "solver/stress/lineelements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

#include "model/linecombinedstress.h"
#include "model/localaxes.h"
#include "solver/elements/line.h"
#include "solver/core/errors.h"
#include "model/analysistypes.h"

namespace solver::stress {

namespace {

double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The combined stress of each end from that end's components.
void combine(EndStresses& s) {
  for (Stress13* end : {&s.end1, &s.end2}) (*end)[SC] = model::linecombinedstress(std::span(*end).first<12>());
}

// Δu . c over the translations that the analysis type has along Z.
double axialstretch(const LineData& l, int anatype, const NodeDisp& d1, const NodeDisp& d2) {
  double r[3] = {d2[0] - d1[0], d2[1] - d1[1], 0.0};
  if (model::freedomsof(anatype).spatial()) r[2] = d2[2] - d1[2];
  return r[0] * l.cosines[0] + r[1] * l.cosines[1] + r[2] * l.cosines[2];
}

// The axial component of the translations of a node's freedoms.
double axialpart(const LineData& l, int anatype, const NodeDisp& g) {
  double r = g[0] * l.cosines[0] + g[1] * l.cosines[1];
  if (model::freedomsof(anatype).spatial()) r += g[2] * l.cosines[2];
  return r;
}

// The element's own axial loads at its ends over its area: + at end 1,
// - at end 2 (the end forces are k u minus the loads).
void addaxialloads(const LineData& l, int anatype, const EndLoads& loads, double area, int line,
                   EndStresses& s) {
  const double p1 = axialpart(l, anatype, loads.end1), p2 = axialpart(l, anatype, loads.end2);
  if (p1 == 0.0 && p2 == 0.0) return;
  if (area == 0.0) throw divisionbyzero(line, "loaded line element of area 0");
  s.end1[Sx] += p1 / area;
  s.end2[Sx] -= p2 / area;
}

// The local freedoms (v1, θ1, v2, θ2) of each bending plane of a beam from
// the freedoms of its two nodes: index 0 plane 1 (about local y), index 1
// plane 2 (about local z).
void planefreedoms(const Vec3d& e, const Vec3d& b, const Vec3d& c, int anatype, const NodeDisp& n1,
                   const NodeDisp& n2, double d[2][4]) {
  for (int i = 0; i < 4; ++i) d[0][i] = d[1][i] = 0;
  if (model::freedomsof(anatype).planeframe()) {
    d[1][0] = -e[1] * n1[0] + e[0] * n1[1];
    d[1][1] = n1[2];
    d[1][2] = -e[1] * n2[0] + e[0] * n2[1];
    d[1][3] = n2[2];
    return;
  }
  const NodeDisp* ends[2] = {&n1, &n2};
  for (int k = 0; k < 2; ++k) {
    const NodeDisp& n = *ends[k];
    const Vec3d u = {n[0], n[1], n[2]};
    const Vec3d r = {n[3], n[4], n[5]};
    d[0][2 * k] = dot(u, c);
    d[0][2 * k + 1] = -dot(r, b);
    d[1][2 * k] = dot(u, b);
    d[1][2 * k + 1] = dot(r, c);
  }
}

// One bending plane: bend and shear at both ends, and the largest end
// moment.
struct PlaneResult {
  double bend[2] = {0, 0};
  double shear[2] = {0, 0};
  double moment = 0;
};

PlaneResult bendingplane(double E, double I, double W, double A, double L, const double d[4],
                         const double* fe, int line) {
  PlaneResult r;
  if (L == 0.0) throw divisionbyzero(line, "line element of length 0");
  // The end forces of the plane are those of the beam's own stiffness.
  const elements::BeamPlane K = elements::beamplane(E * I / (L * L * L), L);
  double f[4];
  for (int i = 0; i < 4; ++i) {
    f[i] = 0;
    for (int j = 0; j < 4; ++j) f[i] += K.k[i][j] * d[j];
    if (fe) f[i] -= fe[i];
  }
  r.moment = std::max(std::fabs(f[1]), std::fabs(f[3]));
  if (W == 0.0) return r;
  if (A == 0.0) throw divisionbyzero(line, "beam of area 0");
  r.bend[0] = f[1] / W;
  r.shear[0] = -f[0] / A;
  r.bend[1] = -f[3] / W;
  r.shear[1] = f[2] / A;
  return r;
}

// The torque Mx at both ends of a beam in analysis type 3, on the face
// whose normal is local +x: G J / L (θx2 - θx1), plus the element's own
// torque loads at end 1 and minus them at end 2 (the end forces are k u
// minus the loads).
std::array<double, 2> beamtorque(const LineProps& p, double L, const Vec3d& e, const NodeDisp& n1,
                                 const NodeDisp& n2, const EndLoads* loads) {
  if (p.Ixx == 0.0) return {0.0, 0.0};
  auto twist = [&](const NodeDisp& n) { return n[3] * e[0] + n[4] * e[1] + n[5] * e[2]; };
  const double mx = elements::torsionstiffness(p.E, p.nu, p.Ixx, L) * (twist(n2) - twist(n1));
  if (!loads) return {mx, mx};
  return {mx + twist(loads->end1), mx - twist(loads->end2)};
}

}  // namespace

EndStresses barstress(const LineData& l, double E, double state, int anatype, const NodeDisp& d1,
                      const NodeDisp& d2, int line, double clearance, const EndLoads* loads,
                      double area) {
  if (l.length == 0.0) throw divisionbyzero(line, "line element of length 0");
  EndStresses s;
  const double sx =
      state == 0.0 ? 0.0 : state * E * (axialstretch(l, anatype, d1, d2) + clearance) / l.length;
  s.end1[Sx] = s.end2[Sx] = sx;
  if (loads) addaxialloads(l, anatype, *loads, area, line, s);
  combine(s);
  s.moment = std::max(std::fabs(s.end1[Sx]), std::fabs(s.end2[Sx])) * area * l.length;
  return s;
}

void beamaxes(const Vec3d& e, double angle, Vec3d& b, Vec3d& c) {
  model::linesectionaxes(e, b, c);
  model::turnsection(angle, b, c);
}

EndStresses beamstress(const LineData& l, const LineProps& p, int anatype, double pi,
                       const NodeDisp& d1, const NodeDisp& d2, int line, const EndLoads* loads) {
  if (l.length == 0.0) throw divisionbyzero(line, "line element of length 0");
  const double L = l.length;
  const auto& e = l.cosines;
  Vec3d b{}, c{};
  const model::AnalysisType& at = model::freedomsof(anatype);
  if (!at.planeframe()) beamaxes(e, p.rotation * pi / 180.0, b, c);
  double d[2][4], fe[2][4];
  planefreedoms(e, b, c, anatype, d1, d2, d);
  if (loads) planefreedoms(e, b, c, anatype, loads->end1, loads->end2, fe);
  const PlaneResult z = bendingplane(p.E, p.Izz, p.Wzz, p.area, L, d[1], loads ? fe[1] : nullptr, line);
  PlaneResult y;
  std::array<double, 2> torque{0.0, 0.0};
  if (at.allrotations()) {
    y = bendingplane(p.E, p.Iyy, p.Wyy, p.area, L, d[0], loads ? fe[0] : nullptr, line);
    torque = beamtorque(p, L, e, d1, d2, loads);
  }

  EndStresses s;
  const double sx = p.E * axialstretch(l, anatype, d1, d2) / L;
  Stress13* ends[2] = {&s.end1, &s.end2};
  for (int k = 0; k < 2; ++k) {
    Stress13& st = *ends[k];
    st[Sx] = sx;
    st[Sxy] = z.shear[k];
    st[Sxz] = y.shear[k];
    st[Sby] = y.bend[k];
    st[Sbz] = z.bend[k];
    if (p.Wxx != 0.0) st[Stx] = torque[k] / p.Wxx;
    s.torque = std::max(s.torque, std::fabs(torque[k]));
  }
  if (loads) addaxialloads(l, anatype, *loads, p.area, line, s);
  combine(s);
  const double axial = std::max(std::fabs(s.end1[Sx]), std::fabs(s.end2[Sx])) * p.area * L;
  s.moment = std::max({axial, s.torque, y.moment, z.moment});
  return s;
}

}  // namespace solver::stress
