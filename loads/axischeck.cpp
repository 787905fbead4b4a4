#include "loads/axischeck.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "views/elements.h"

namespace loads {

namespace {

constexpr double kCoplanar = 1e-5;
constexpr double kFold = 0.8;

double dot(const model::Axis& a, const model::Axis& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Element slot e in use: its node count, 0 otherwise.
int usednodes(const model::Model& m, int e) {
  if (e < 1 || e > m.slotcount() || e > m.elements.ubound0()) return 0;
  return std::min(m.typenodes(m.elements(e, 0)), m.elements.ubound1());
}

// The angle that turns x (with y beside it) onto the direction whose
// components along x and y are c and s.
double turnangle(double c, double s) {
  if (c > 0) return -std::atan(s / c);
  if (c < 0) return std::numbers::pi - std::atan(s / c);
  return s > 0 ? -std::numbers::pi / 2 : s < 0 ? std::numbers::pi / 2 : 0.0;
}

}  // namespace

void mirroraxis(model::Model& m, int e) {
  const int k = usednodes(m, e);
  if (k < 2) return;
  std::reverse(&m.elements(e, 1), &m.elements(e, 1) + k);
}

void rotateaxis(model::Model& m, int e, bool forward) {
  const int k = usednodes(m, e);
  if (k < 2) return;
  int* first = &m.elements(e, 1);
  if (forward)
    std::rotate(first, first + 1, first + k);
  else
    std::rotate(first, first + k - 1, first + k);
}

void localcheck(model::Model& m, const AxisCheck& c, int e1, int e2) {
  const views::ElementAxes a1 = views::elementaxes(m, e1);
  const views::ElementAxes a2 = views::elementaxes(m, e2);
  const model::Axis c1{a1.cx, a1.cy, a1.cz}, c2{a2.cx, a2.cy, a2.cz};
  model::Axis d1, d2;
  for (int i = 0; i < 3; ++i) {
    const double mid = c1[i] / 2 + c2[i] / 2;
    d1[i] = c1[i] - mid;
    d2[i] = c2[i] - mid;
  }
  for (model::Axis* d : {&d1, &d2}) {
    double len = std::sqrt(dot(*d, *d));
    if (len == 0) len = 1;
    for (double& v : *d) v /= len;
  }
  const double a = dot(a1.e3, d1), b = dot(a2.e3, d2), p = a * b, n = dot(a1.e3, a2.e3);
  if (std::fabs(p) < kCoplanar ? n < 0 : p < 0) mirroraxis(m, e2);
  if (std::fabs(n) <= kFold) return;  // a fold: the in-plane direction stays

  const views::ElementAxes now = views::elementaxes(m, e2);
  const double cs = dot(a1.e1, now.e1), sn = dot(a1.e1, now.e2);
  if (c.homogenize) {
    // The turn is measured from the axes as they are, so it adds to the
    // element's angle (a second walk leaves an aligned element alone).
    if (e2 >= 1 && e2 < static_cast<int>(m.elemrot.size())) m.elemrot[e2] += turnangle(cs, sn);
    return;
  }
  const double t = std::pow(2.0, -0.5);
  if (cs >= t) return;
  if (cs <= -t) {
    rotateaxis(m, e2, true);
    rotateaxis(m, e2, true);
  } else {
    rotateaxis(m, e2, sn > 0);
  }
}

void setrefaxis(model::Model& m, AxisCheck& c, int e) {
  if (c.refpending) {
    const views::ElementAxes a = views::elementaxes(m, e);
    if (c.globalref)
      c.frame = {model::Axis{1, 0, 0}, model::Axis{0, 1, 0}, model::Axis{0, 0, 1}};
    else
      c.frame = {a.e1, a.e2, a.e3};
    c.refpending = false;
  }
  if (dot(c.frame[2], views::elementaxes(m, e).e3) < 0) mirroraxis(m, e);
  const views::ElementAxes a = views::elementaxes(m, e);
  const double zx = std::fabs(a.e3[0]);
  const model::Axis& r = zx >= std::fabs(a.e3[1]) && zx >= std::fabs(a.e3[2]) ? c.frame[1] : c.frame[0];
  if (e >= 1 && e < static_cast<int>(m.elemrot.size())) m.elemrot[e] += turnangle(dot(r, a.e1), dot(r, a.e2));
}

}  // namespace loads
