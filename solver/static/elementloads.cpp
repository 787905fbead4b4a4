// Equivalent nodal forces of distributed element loads: a load per length
// on bars, beams and gaps, a load per area on triangles and four-node
// elements, along the element's local axes (a pressure along the normal of
// a four-node element whose corners are not in one plane along the normal
// of its real surface).
#include "solver/elements/line.h"
#include "solver/elements/quad.h"
#include "solver/elements/triangle.h"
#include "solver/core/elementtypes.h"
#include "solver/static/elementloads.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/core/geomfile.h"
#include "solver/core/lineloads.h"
#include "solver/core/shared.h"
#include "solver/static/loadparts.h"
#include "solver/static/statics.h"
#include "model/analysistypes.h"

namespace solver::statics {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 scaled(const Vec3& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }

[[noreturn]] void degenerate(const std::string& what, int label) {
  throw StageError(err::kDivisionByZero, label, what);
}

// a / |a|; a zero vector is a StageError naming what `what()` says (the
// words are made only then: every element of a load case comes here).
template <class What>
Vec3 unit(const Vec3& a, const What& what, int label) {
  const double l = norm(a);
  if (!(l > 0.0)) degenerate(what(), label);
  return scaled(a, 1.0 / l);
}

int checkednode(const RunState& rs, int n, int e, int label) {
  if (n < 1 || n > rs.nnodes || n >= rs.xyz.rows)
    throw StageError(err::kSubscript, label,
                     "element " + std::to_string(e) + " has node " + std::to_string(n) +
                         " outside the model");
  return n;
}

Vec3 coord(const RunState& rs, int n) { return {rs.xyz(n, 1), rs.xyz(n, 2), rs.xyz(n, 3)}; }

// Area of the triangle c1 c2 c3; zero area is a StageError.
double triarea(const RunState& rs, int c1, int c2, int c3, int e, int label) {
  const Vec3 p1 = coord(rs, c1);
  const double a = 0.5 * norm(cross(sub(coord(rs, c2), p1), sub(coord(rs, c3), p1)));
  if (!(a > 0.0)) degenerate("element " + std::to_string(e) + ": triangle without area", label);
  return a;
}

void lineloads(RunState& rs, int lc, int e, int type, int d, double q) {
  const int label = line::kLineLoads;
  const int a = checkednode(rs, rs.elements(e, 1), e, label);
  const int b = checkednode(rs, rs.elements(e, 2), e, label);
  const double length = lineaxes(rs, e, a, b, label);
  const elements::LineLoadEnds ends = elements::lineloadends(type, d, q, length, rs.axis1, rs.axis3, rs.axis2);
  addnodeforce(rs, lc, a, ends.force);
  addnodeforce(rs, lc, b, ends.force);
  if (elementtype(type).beam()) addbeamendmoments(rs, lc, a, b, ends.moment);
}

// Triangles (2, 3): q A / 3 to each corner.
void triloads(RunState& rs, int lc, int e, int, int d, double q) {
  const int label = line::kTriLoads;
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = checkednode(rs, rs.elements(e, k + 1), e, label);
  const double area = triaxes(rs, c[0], c[1], c[2], label);
  localaxes(rs, e, label);
  const Vec3 f = scaled(loaddirection(rs, d), q * area / 3.0);
  for (int k = 0; k < 3; ++k) addnodeforce(rs, lc, c[k], f);
}

// Type 13, four overlapping triangles 1-2-3, 1-3-4, 1-2-4 and 2-3-4 that
// together cover the element twice: each triangle gives q A / 6 to each of
// its corners, so the element carries q times its area. The load acts
// along one set of axes for the whole element, those of its corners 1, 2
// and 3, as on a three-node element; but where corner 4 is off the plane of
// the other three (beyond the round-off of the element's size), a pressure
// along the normal acts on each triangle along that triangle's own normal,
// so that the element carries q times its vector area and a pressure over
// a closed surface is in equilibrium.
void tri4loads(RunState& rs, int lc, int e, int, int d, double q) {
  const int label = line::kTriLoads;
  int c[5];
  for (int k = 1; k <= 4; ++k) c[k] = checkednode(rs, rs.elements(e, k), e, label);
  triaxes(rs, c[1], c[2], c[3], label);
  localaxes(rs, e, label);
  const Vec3 dir = loaddirection(rs, d);
  const Vec3 p1 = coord(rs, c[1]);
  double size = 0.0;
  for (int k = 2; k <= 4; ++k) size = std::max(size, norm(sub(coord(rs, c[k]), p1)));
  const bool warped =
      d == 3 && std::fabs(dot(sub(coord(rs, c[4]), p1), rs.axis2)) > elements::kShapeRoundoff * size;
  for (const auto& t : elements::kQuadTriangles) {
    const double area = triarea(rs, c[t[0] + 1], c[t[1] + 1], c[t[2] + 1], e, label);
    Vec3 f = scaled(dir, q * area / 6.0);
    if (warped) {
      const Vec3 a = coord(rs, c[t[0] + 1]);
      f = scaled(cross(sub(coord(rs, c[t[1] + 1]), a), sub(coord(rs, c[t[2] + 1]), a)), q / 12.0);
    }
    for (int k : t) addnodeforce(rs, lc, c[k + 1], f);
  }
}

// A pressure q along the normal of a four-node element whose corners are
// not in one plane acts on its real surface, the bilinear one through its
// corners: corner k takes q times the integral over the natural square of
// its shape function times x,xi × x,eta (the surface's normal times its
// area), exact with 2 x 2 Gauss points. Its direction turns with the
// surface, and a pressure over a closed surface is in equilibrium, which a
// load along the normal of the element's plane is not. Returns false, and
// adds nothing, for a flat element (corners off its plane by no more than
// the round-off of its size), whose load along its normal is spread by
// the shares of its area.
bool warpedpressure(RunState& rs, int lc, const std::array<int, 4>& c, double q) {
  std::array<Vec3, 4> p{};
  Vec3 centre{};
  for (int k = 0; k < 4; ++k) {
    p[k] = coord(rs, c[k]);
    for (int i = 0; i < 3; ++i) centre[i] += p[k][i] / 4.0;
  }
  double off = 0.0, size = 0.0;
  for (int k = 0; k < 4; ++k) {
    const Vec3 r = sub(p[k], centre);
    off = std::max(off, std::fabs(dot(r, rs.axis2)));
    size = std::max(size, norm(r));
  }
  if (!(off > elements::kShapeRoundoff * size)) return false;
  const double g = 1.0 / std::sqrt(3.0);
  std::array<Vec3, 4> f{};
  for (const double xi : {-g, g})
    for (const double eta : {-g, g}) {
      Vec3 dxi{}, deta{};
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) {
          dxi[i] += elements::kCornerXi[k] * (1.0 + elements::kCornerEta[k] * eta) / 4.0 * p[k][i];
          deta[i] += elements::kCornerEta[k] * (1.0 + elements::kCornerXi[k] * xi) / 4.0 * p[k][i];
        }
      const Vec3 da = cross(dxi, deta);
      for (int k = 0; k < 4; ++k) {
        const double shape = (1.0 + elements::kCornerXi[k] * xi) * (1.0 + elements::kCornerEta[k] * eta) / 4.0;
        for (int i = 0; i < 3; ++i) f[k][i] += q * shape * da[i];
      }
    }
  for (int k = 0; k < 4; ++k) addnodeforce(rs, lc, c[k], f[k]);
  return true;
}

void quadloads(RunState& rs, int lc, int e, int, int d, double q) {
  const int label = line::kQuadLoads;
  std::array<int, 4> c{};
  for (int k = 0; k < 4; ++k) c[k] = checkednode(rs, rs.elements(e, k + 1), e, label);
  std::array<double, 4> w{};
  quadaxes(rs, c, w, label);
  localaxes(rs, e, label);
  if (d == 3 && warpedpressure(rs, lc, c, q)) return;
  const Vec3 dir = loaddirection(rs, d);
  for (int k = 0; k < 4; ++k) addnodeforce(rs, lc, c[k], scaled(dir, q * w[k]));
}

// The load routine of each family (of load q along direction d on element
// e of type `type`); the four triangles of a four-node element of triangles
// share the element's loads.
using LoadsOf = void (*)(RunState& rs, int lc, int e, int type, int d, double q);
constexpr ByKind<Family, LoadsOf> kLoadsOf[] = {
    {Family::None, nullptr},        {Family::Line, lineloads}, {Family::Triangle, triloads},
    {Family::Triangles, tri4loads}, {Family::Quad, quadloads}, {Family::Spring, nullptr},
};
static_assert(oneperkind(kLoadsOf), "one entry per family, in their order");

}  // namespace

double lineaxes(RunState& rs, int e, int a, int b, int label) {
  const Vec3 v = sub(coord(rs, b), coord(rs, a));
  const double length = norm(v);
  if (!(length > 0.0)) degenerate("element " + std::to_string(e) + ": end nodes coincide", label);
  const Vec3 x = scaled(v, 1.0 / length);
  Vec3 y{0.0, 1.0, 0.0};
  const auto what = [] { return std::string("member axis"); };
  if (x[0] != 0.0 || x[1] != 0.0) y = unit({-x[1], x[0], 0.0}, what, label);
  rs.axis1 = x;
  rs.axis3 = y;
  rs.axis2 = unit(cross(x, y), what, label);
  localaxes(rs, e, label);
  return length;
}

double triaxes(RunState& rs, int c1, int c2, int c3, int label) {
  const Vec3 p1 = coord(rs, c1);
  const auto what = [&] {
    return "triangle " + std::to_string(c1) + "-" + std::to_string(c2) + "-" + std::to_string(c3) + " without area";
  };
  const Vec3 x = unit(sub(coord(rs, c2), p1), what, label);
  const Vec3 s = unit(sub(coord(rs, c3), p1), what, label);
  const Vec3 n = unit(cross(x, s), what, label);
  rs.axis1 = x;
  rs.axis2 = n;
  rs.axis3 = unit(cross(n, x), what, label);
  return 0.5 * norm(cross(sub(coord(rs, c2), p1), sub(coord(rs, c3), p1)));
}

void quadaxes(RunState& rs, const std::array<int, 4>& corner, std::array<double, 4>& w, int label) {
  Vec3 p[4];
  for (int k = 0; k < 4; ++k) p[k] = coord(rs, corner[k]);
  const auto what = [&] {
    return "four-node element " + std::to_string(corner[0]) + "-" + std::to_string(corner[1]) + "-" +
           std::to_string(corner[2]) + "-" + std::to_string(corner[3]) + " is degenerate";
  };
  Vec3 mid{}, s{}, centre{};
  for (int i = 0; i < 3; ++i) {
    mid[i] = ((p[1][i] + p[2][i]) - (p[0][i] + p[3][i])) / 2.0;
    s[i] = (p[3][i] - p[0][i]) / 2.0;
    centre[i] = (p[0][i] + p[1][i] + p[2][i] + p[3][i]) / 4.0;
  }
  // A triangle whose corners 4 and 1 are one node: the direction from side
  // 1-2 to side 3-4, as the element's axes take it.
  if (corner[3] == corner[0])
    for (int i = 0; i < 3; ++i) s[i] = ((p[2][i] + p[3][i]) - (p[0][i] + p[1][i])) / 2.0;
  const Vec3 x = unit(mid, what, label);
  const Vec3 n = unit(cross(x, s), what, label);
  const Vec3 y = unit(cross(n, x), what, label);
  rs.axis1 = x;
  rs.axis2 = n;
  rs.axis3 = y;
  double lx[4], ly[4];
  for (int k = 0; k < 4; ++k) {
    const Vec3 r = sub(p[k], centre);
    lx[k] = dot(r, x);
    ly[k] = dot(r, y);
  }
  // x(xi, eta) = a1 + a2 xi + a3 eta + a4 xi eta, y alike with b.
  w = elements::quadloadweights(quadmapping(lx, ly));
}

Vec3 loaddirection(const RunState& rs, int d) {
  if (d == 1) return rs.axis1;
  if (d == 2) return rs.axis3;
  if (d == 3) return rs.axis2;
  return {0.0, 0.0, 0.0};
}

void addnodeforce(RunState& rs, int lc, int n, const Vec3& f) {
  const int b = (n - 1) * rs.ndof;
  rs.loadvec(lc, b + 1) += f[0];
  rs.loadvec(lc, b + 2) += f[1];
  if (model::freedomsof(rs.anatype).spatial())
    rs.loadvec(lc, b + 3) += f[2];
  else if (std::fabs(f[2]) > 1e-9 * (std::fabs(f[0]) + std::fabs(f[1]) + std::fabs(f[2])))
    rs.forceacrossplane = true;
}

void addbeamendmoments(RunState& rs, int lc, int a, int b, const Vec3& m) {
  const int ba = (a - 1) * rs.ndof, bb = (b - 1) * rs.ndof;
  const model::AnalysisType& t = model::freedomsof(rs.anatype);
  for (int d = t.translations + 1; d <= t.ndof; ++d) {
    const double md = m[static_cast<std::size_t>(t.freedom[static_cast<std::size_t>(d - 1)] - model::RX)];
    rs.loadvec(lc, ba + d) += md;
    rs.loadvec(lc, bb + d) -= md;
  }
}

void addnodemoment(RunState& rs, int lc, int n, const Vec3& m) {
  const int b = (n - 1) * rs.ndof;
  const model::AnalysisType& t = model::freedomsof(rs.anatype);
  for (int d = t.translations + 1; d <= t.ndof; ++d)
    rs.loadvec(lc, b + d) += m[static_cast<std::size_t>(t.freedom[static_cast<std::size_t>(d - 1)] - model::RX)];
}

bool elemloadforces(RunState& rs, int lc, const std::array<float, 3>& elemloadrec) {
  const double ev = elemloadrec[0];
  if (!(ev >= 0.0 && ev <= rs.nelements && ev < rs.elements.rows) || ev != std::floor(ev))
    throw StageError(err::kSubscript, line::kElemLoads,
                     "element load on element " + std::to_string(ev) + " outside the model");
  const int e = static_cast<int>(ev);
  if (e == 0) return true;  // entry 0 holds no element
  // Directions 1 to 3 only; any other value loads nothing.
  const double dv = elemloadrec[1];
  const int d = dv == 1.0 ? 1 : dv == 2.0 ? 2 : dv == 3.0 ? 3 : 0;
  if (d == 0) return true;
  const double q = elemloadrec[2];
  const int type = rs.elements(e, 0);
  if (type <= 0) return true;  // empty slot
  const ElementType& et = elementtype(type);
  // Links, springs and type 17 take no distributed load.
  if (et.nodes > 0 && !et.loads) return false;
  if (q == 0.0) return false;
  const LoadsOf loads = et.loads ? bykind(kLoadsOf, et.family) : nullptr;
  // No element of this type: refuse the load rather than drop it.
  if (loads == nullptr)
    throw StageError(err::kSubscript, line::kElemLoads,
                     "element load on element " + std::to_string(e) + " of type " + std::to_string(type) +
                         ", which takes no element loads");
  loads(rs, lc, e, type, d, q);
  return true;
}

std::string ignoredloadsnotice(const RunState& rs) {
  const int n = rs.ignoredtypeloads + rs.ignoredzeroloads;
  if (n == 0) return {};
  std::string text = std::to_string(n) + (n == 1 ? " ELEMENT LOAD" : " ELEMENT LOADS") + " IGNORED:";
  if (rs.ignoredtypeloads > 0)
    text += " " + std::to_string(rs.ignoredtypeloads) +
            " ON ELEMENTS OF TYPE 15, 16 OR 17, WHICH TAKE NO ELEMENT LOADS";
  if (rs.ignoredtypeloads > 0 && rs.ignoredzeroloads > 0) text += ";";
  if (rs.ignoredzeroloads > 0) text += " " + std::to_string(rs.ignoredzeroloads) + " OF VALUE 0";
  return text + emptycasesclause(rs, rs.ignoredelementloads);
}

}  // namespace solver::statics
