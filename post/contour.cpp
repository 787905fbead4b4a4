#include "post/contour.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/surface.h"
#include "post/postprocess.h"
#include "views/elementdata.h"
#include "views/elements.h"

namespace post {

// ---- levels and bands -------------------------------------------------------

bool emptyrange(double dispmin, double dispmax) {
  const double r = dispmax - dispmin;
  return !(std::isfinite(dispmin) && std::isfinite(dispmax) && std::isfinite(r)) || r == 0;
}

namespace {

// Level of a position u on the level scale (level k from k to k + 1).
int levelat(double u) {
  if (std::isnan(u)) return 9;
  if (u < 1) return 0;
  if (u >= 9) return 9;
  return static_cast<int>(std::floor(u));
}

// Position of value v on the level scale: level k covers k .. k + 1.
double levelscale(double v, double dispmin, double dispmax) {
  return (v - dispmin) * 9 / (dispmax - dispmin) + 0.5;
}

Point3 along(const FacePoint& p, const FacePoint& q, double t) {
  return {p.x + (static_cast<double>(q.x) - p.x) * t, p.y + (static_cast<double>(q.y) - p.y) * t,
          p.z + (static_cast<double>(q.z) - p.z) * t};
}

}  // namespace

int colorlevel(double v, double dispmin, double dispmax) {
  if (emptyrange(dispmin, dispmax)) return 9;
  return levelat(levelscale(v, dispmin, dispmax));
}

Band bandbounds(int k, double dispmin, double dispmax) {
  const double r = dispmax - dispmin;
  Band b{r * k / 10 + dispmin, r * (k + 1) / 10 + dispmin};
  if (b.lo > b.hi) std::swap(b.lo, b.hi);
  return b;
}

double contourlevel(int k, double dispmin, double dispmax) {
  return (dispmax - dispmin) * k / 9 + dispmin;
}

int resultcolor(const model::Model& m, int k) {
  // the start-up colours, for a colour table sized for fewer than ten groups
  static constexpr int kStart[kLevels] = {
      model::rgbcolor(0, 0, 255), model::rgbcolor(0, 0, 200), model::rgbcolor(0, 0, 150),
      model::rgbcolor(0, 100, 100), model::rgbcolor(0, 200, 50), model::rgbcolor(0, 255, 0),
      model::rgbcolor(100, 0, 0), model::rgbcolor(150, 0, 0), model::rgbcolor(200, 0, 0),
      model::rgbcolor(255, 0, 0)};
  if (k < 0 || k >= kLevels) return 0;
  if (k >= static_cast<int>(m.groupcolor.size())) return kStart[k];
  const float c = m.groupcolor[k];
  return c >= 0 && c <= 16777215.0f ? static_cast<int>(c) : 0;
}

// ---- one triangle ------------------------------------------------------------

int clipband(const FacePoint tri[3], double lo, double hi, std::array<Point3, 6>& out) {
  const FacePoint* a = &tri[0];
  const FacePoint* b = &tri[1];
  const FacePoint* c = &tri[2];
  if (a->value > b->value) std::swap(a, b);
  if (a->value > c->value) std::swap(a, c);
  if (b->value > c->value) std::swap(b, c);
  int n = 0;
  const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
  // The part lo..hi of edge p->q (value p <= value q); `back` appends it in
  // the direction q->p.
  auto edge = [&](const FacePoint& p, const FacePoint& q, bool back) {
    double t1 = 0, t2 = 1;
    const float d = q.value - p.value;
    if (d != 0) {
      const double dd = static_cast<double>(q.value) - p.value;
      t1 = (lo - p.value) / dd;
      t2 = (hi - p.value) / dd;
    } else if (!(flo <= p.value && p.value <= fhi)) {
      return;  // a flat edge outside the band
    }
    if (!(t2 >= 0 && t1 <= 1)) return;
    if (t1 < 0) t1 = 0;
    if (t2 > 1) t2 = 1;
    out[n++] = along(p, q, back ? t2 : t1);
    out[n++] = along(p, q, back ? t1 : t2);
  };
  edge(*a, *b, false);
  edge(*b, *c, false);
  edge(*a, *c, true);
  return n;
}

int contourcrossings(const FacePoint tri[3], double level, std::array<Point3, 3>& out) {
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const FacePoint& p = tri[i];
    const FacePoint& q = tri[(i + 1) % 3];
    const float d = q.value - p.value;
    if (d == 0) continue;
    const double t = (level - p.value) / d;
    if (!(t >= 0 && t <= 1)) continue;
    out[n++] = along(p, q, t);
  }
  return n;
}

// ---- one line element --------------------------------------------------------

LinePieces linepieces(float f1, float f2, double dispmin, double dispmax) {
  LinePieces r;
  if (emptyrange(dispmin, dispmax)) {
    r.count = 1;
    r.piece[0] = {0, 1, 9};
    return r;
  }
  double u1 = levelscale(f1, dispmin, dispmax), u2 = levelscale(f2, dispmin, dispmax);
  if (std::isnan(u1) || std::isnan(u2)) {
    r.count = 1;
    r.piece[0] = {0, 1, 9};
    return r;
  }
  if (u1 > u2) {
    std::swap(u1, u2);
    r.swapped = true;
  }
  const int l1 = levelat(u1), l2 = levelat(u2);
  double from = 0;
  for (int k = l1; k <= l2; ++k) {
    double to = 1;
    if (k < l2) {
      // where the nearest level changes from k to k + 1
      to = (k + 1 - u1) / (u2 - u1);
      if (!(to >= from)) to = from;
      if (to > 1) to = 1;
    }
    r.piece[r.count++] = {from, to, k};
    from = to;
  }
  return r;
}

// ---- shared face tables ------------------------------------------------------

bool prepareface(const model::Model& m, FaceTables& f, float deformfactor, Face& out) {
  if (f.facecount != 4 && f.facecount != 5) return false;
  const int n = f.facecount - 1;
  const int lim = views::nodelimit(m);
  for (int i = 1; i <= n; ++i)
    if (f.facenodes[i] < 1 || f.facenodes[i] > lim) return false;
  out.n = n;
  double sx = 0, sy = 0, sz = 0, sv = 0;
  out.minvalue = f.facevalues[1];
  out.maxvalue = f.facevalues[1];
  for (int i = 1; i <= n; ++i) {
    const int node = f.facenodes[i];
    FacePoint& p = out.corner[i];
    p.x = m.nodes(0, node, 0) + deformfactor * m.nodes(1, node, 0);
    p.y = m.nodes(0, node, 1) + deformfactor * m.nodes(1, node, 1);
    p.z = m.nodes(0, node, 2) + deformfactor * m.nodes(1, node, 2);
    p.value = f.facevalues[i];
    sx += p.x;
    sy += p.y;
    sz += p.z;
    sv += p.value;
    out.minvalue = std::min(out.minvalue, static_cast<double>(p.value));
    out.maxvalue = std::max(out.maxvalue, static_cast<double>(p.value));
  }
  FacePoint& c = out.corner[5];
  c.x = static_cast<float>(sx / n);
  c.y = static_cast<float>(sy / n);
  c.z = static_cast<float>(sz / n);
  c.value = static_cast<float>(sv / n);
  f.facevalues[5] = c.value;
  if (n == 3) {
    out.ntri = 1;
    out.tri[0] = {1, 2, 3};
  } else {
    out.ntri = 4;
    out.tri[0] = {1, 2, 5};
    out.tri[1] = {2, 3, 5};
    out.tri[2] = {3, 4, 5};
    out.tri[3] = {4, 1, 5};
  }
  return true;
}

// ---- drawing -------------------------------------------------------------------

namespace {

pui::DrawSurface* printerof(views::ViewState& s) { return s.options.printerok ? s.printer : nullptr; }

// Applies f to the picture of view v and, when printer output is allowed,
// to the printer.
template <class F>
void pictureandprinter(views::ViewState& s, int v, F f) {
  if (v >= 1 && v <= 4 && s.surface[v]) f(*s.surface[v]);
  if (pui::DrawSurface* p = printerof(s)) f(*p);
}

// The four view pictures and, when allowed, the printer.
template <class F>
void allviews(views::ViewState& s, F f) {
  for (int v = 1; v <= 4; ++v)
    if (s.surface[v]) f(*s.surface[v]);
  if (pui::DrawSurface* p = printerof(s)) f(*p);
}

// Whether a polygon of three or four corners turns the same way at every
// corner (collinear corners allowed): convex, not crossing itself.
bool convexpicture(const std::vector<QPoint>& p) {
  const int n = static_cast<int>(p.size());
  if (n < 3 || n > 4) return false;
  int sign = 0;
  for (int i = 0; i < n; ++i) {
    const QPoint& a = p[i];
    const QPoint& b = p[(i + 1) % n];
    const QPoint& c = p[(i + 2) % n];
    const long long cross = static_cast<long long>(b.x() - a.x()) * (c.y() - b.y()) -
                            static_cast<long long>(b.y() - a.y()) * (c.x() - b.x());
    if (cross == 0) continue;
    const int sg = cross > 0 ? 1 : -1;
    if (sign != 0 && sg != sign) return false;
    sign = sg;
  }
  return sign != 0;
}

}  // namespace

void Contour::project(const views::Camera& c, const views::Layout& l, const Point3& p) {
  s.proj.curx = c.viewzoom * p.x;
  s.proj.cury = c.viewzoom * p.y;
  s.proj.curz = c.viewzoom * p.z;
  views::projectpoint(s.proj, c, l);
}

bool Contour::startface(int view, Face& f) {
  if (!s.m || (face.facecount != 4 && face.facecount != 5)) return false;
  const float factor = static_cast<float>(1 - s.shared.undeformed) *
                       (view >= 1 && view <= 4 ? s.shared.deformscale[view] : 0.0f);
  if (!prepareface(*s.m, face, factor, f)) return false;
  pictureandprinter(s, view, [](pui::DrawSurface& d) { d.lineWidth = 2; });
  views::setview(s, view);
  return true;
}

void Contour::contourfill(int view) {
  Face f;
  if (!startface(view, f)) return;
  model::Model& m = *s.m;
  const views::Camera c = views::camera(s, view);
  const views::Layout l = views::layoutof(s);
  pui::DrawSurface* out = views::output(s, view);
  const double ppc = out ? out->pixelsPerCm() : s.options.drawscale;
  std::array<Point3, 6> poly;
  // A face inside one band is that band's colour everywhere: drawn as
  // one polygon of its corners when its picture is convex (the triangles
  // would cover the same pixels in the same colour).
  int bands = 0, only = -1;
  bool inside = false;  // every value of the face lies in that band
  for (int k = 0; k < kLevels; ++k) {
    const Band b = bandbounds(k, dispmin, dispmax);
    if (b.lo > f.maxvalue || b.hi < f.minvalue) continue;
    ++bands;
    only = k;
    inside = b.lo <= f.minvalue && f.maxvalue <= b.hi;
  }
  bool whole = false;
  if (bands == 1 && inside && out) {
    pts_.clear();
    for (int i = 1; i <= f.n; ++i) {
      const FacePoint& q = f.corner[i];
      project(c, l, Point3{q.x, q.y, q.z});
      pts_.emplace_back(views::topixel(s.proj.scrx, ppc), views::topixel(s.proj.scry, ppc));
    }
    whole = convexpicture(pts_);
  }
  for (int k = 0; k < kLevels; ++k) {
    const Band b = bandbounds(k, dispmin, dispmax);
    if (b.lo > f.maxvalue || b.hi < f.minvalue) continue;
    const int color = resultcolor(m, k);
    pictureandprinter(s, view, [color](pui::DrawSurface& d) {
      d.fillColor = color;
      d.fillStyle = pui::FillStyle::Solid;
      d.foreColor = color;
    });
    if (whole && k == only) {
      out->polygon(pts_);
      continue;
    }
    for (int t = 0; t < f.ntri; ++t) {
      const FacePoint tri[3] = {f.corner[f.tri[t][0]], f.corner[f.tri[t][1]], f.corner[f.tri[t][2]]};
      const int n = clipband(tri, b.lo, b.hi, poly);
      // fewer than two vertices draw nothing
      if (n < 2 || !out) continue;
      pts_.clear();
      for (int i = 0; i < n; ++i) {
        project(c, l, poly[i]);
        pts_.emplace_back(views::topixel(s.proj.scrx, ppc), views::topixel(s.proj.scry, ppc));
      }
      out->polygon(pts_);
    }
  }
  pictureandprinter(s, view, [](pui::DrawSurface& d) {
    d.lineWidth = 1;
    d.fillStyle = pui::FillStyle::Transparent;
  });
}

void Contour::contourlines(int view) {
  Face f;
  if (!startface(view, f)) return;
  model::Model& m = *s.m;
  const views::Camera c = views::camera(s, view);
  const views::Layout l = views::layoutof(s);
  pui::DrawSurface* out = views::output(s, view);
  std::array<Point3, 3> cross;
  for (int k = 0; k < kLevels; ++k) {
    const double level = contourlevel(k, dispmin, dispmax);
    if (level > f.maxvalue || level < f.minvalue) continue;
    const int color = resultcolor(m, k);
    for (int t = 0; t < f.ntri; ++t) {
      const FacePoint tri[3] = {f.corner[f.tri[t][0]], f.corner[f.tri[t][1]], f.corner[f.tri[t][2]]};
      const int n = contourcrossings(tri, level, cross);
      for (int i = 0; i < n && out; ++i) {
        project(c, l, cross[i]);
        if (!std::isfinite(s.proj.scrx) || !std::isfinite(s.proj.scry)) break;  // no picture
        if (i == 0)
          out->point(s.proj.scrx, s.proj.scry, color);
        else
          out->lineTo(s.proj.scrx, s.proj.scry, color);
      }
    }
  }
  pictureandprinter(s, view, [](pui::DrawSurface& d) { d.lineWidth = 1; });
}

void Contour::hiddenface(int e, bool solid) {
  const int fill = s.colors.colhiddenfill;
  const pui::FillStyle style = solid ? pui::FillStyle::Solid : pui::FillStyle::Transparent;
  allviews(s, [&](pui::DrawSurface& d) {
    d.fillColor = fill;
    d.fillStyle = style;
  });
  views::drawfilledelem(s, e, 1);
}

template <class PerElement>
void Contour::plot(PerElement each) {
  if (!s.m) return;
  views::setview(s, 1);
  const int rows = views::depthsort(s, 1);
  const bool hidden = s.marks.hiddenline;
  const int type = s.options.contourtype;
  for (int i = 1; i <= rows; ++i) {
    const int e = static_cast<int>(s.doc.work.hiddensort(i, 0));
    if (e == 0) continue;
    if (hidden && type == 1) hiddenface(e, true);
    each(e);
    s.curcolor = s.colors.colmesh;
    if (s.surface[1]) s.surface[1]->foreColor = s.colors.colmesh;
    if (hidden && type == 0) hiddenface(e, false);
  }
}

void Contour::contourstress() {
  plot([this](int e) { contourelemstress(e); });
}

void Contour::contourdisp(int comp) {
  plot([this, comp](int e) { contourelemdisp(e, comp); });
}

namespace {

// Node count of element e and its node numbers into the face tables; 0
// when the slot is empty or outside the table.
int loadfacenodes(model::Model& m, int e, FaceTables& f) {
  if (e < 1 || e > m.elements.ubound0()) return 0;
  const int t = m.elements(e, 0);
  if (t == 0) return 0;
  const int n = m.typenodes(t);
  const int stored = std::min({n, 4, m.elements.ubound1()});
  for (int i = 1; i <= stored; ++i) f.facenodes[i] = m.elements(e, i);
  f.facecount = stored == n ? n + 1 : 0;  // more corners than a face has: no face
  return n;
}

}  // namespace

void Contour::contourelemstress(int e) {
  if (!s.m || e == 0) return;
  model::Model& m = *s.m;
  const int n = loadfacenodes(m, e, face);
  if (n == 0) return;
  const auto& t = s.doc.results.elemresults;
  const int comp = s.options.stresscomp;
  for (int i = 1; i <= std::min(n, 4); ++i)
    face.facevalues[i] = t.inbounds(comp, e, i) ? static_cast<float>(t(comp, e, i)) : 0.0f;
  finishelement(e);
}

void Contour::contourelemdisp(int e, int comp) {
  if (!s.m || e == 0) return;
  model::Model& m = *s.m;
  const int n = loadfacenodes(m, e, face);
  if (n == 0) return;
  const int lim = views::nodelimit(m);
  for (int i = 1; i <= std::min(n, 4); ++i) {
    const int node = face.facenodes[i];
    float v = 0;
    if (node >= 1 && node <= lim) {
      if (comp == 0) {
        const double dx = m.nodes(1, node, 0), dy = m.nodes(1, node, 1), dz = m.nodes(1, node, 2);
        v = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
      } else if (comp >= 1 && comp <= 3) {
        v = m.nodes(1, node, comp - 1);
      }
    }
    face.facevalues[i] = v;
  }
  finishelement(e);
}

void Contour::finishelement(int e) {
  if (inpostset(s.doc, e)) {
    if (!views::inviewset(s, 1, e)) return;
    if (s.options.contourtype != 0)
      contourlines(1);
    else
      contourfill(1);
  } else if (s.marks.hiddenline && s.marks.elements) {
    hiddenface(e, true);
  }
}

void Contour::drawelemstress(int view, int e, float f1, float f2) {
  if (!s.m || view < 1 || view > 4) return;
  model::Model& m = *s.m;
  views::setview(s, view);
  if (e < 1 || e > m.elements.ubound0() || m.elements.ubound1() < 2) return;
  int a = m.elements(e, 1), b = m.elements(e, 2);
  const int lim = views::nodelimit(m);
  if (a < 1 || a > lim || b < 1 || b > lim) return;
  const LinePieces lp = linepieces(f1, f2, dispmin, dispmax);
  if (lp.swapped) std::swap(a, b);
  const views::Camera c = views::camera(s, view);
  const views::Layout l = views::layoutof(s);
  auto at = [&](int node) {
    project(c, l, Point3{m.nodes(0, node, 0), m.nodes(0, node, 1), m.nodes(0, node, 2)});
    return std::pair{s.proj.scrx, s.proj.scry};
  };
  const auto [x1, y1] = at(a);
  const auto [x2, y2] = at(b);
  pui::DrawSurface* out = views::output(s, view);
  if (!out || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  out->point(x1, y1, resultcolor(m, lp.piece[0].level));
  for (int i = 0; i < lp.count; ++i) {
    const LinePiece& p = lp.piece[i];
    out->lineTo(x1 + (x2 - x1) * p.to, y1 + (y2 - y1) * p.to, resultcolor(m, p.level));
  }
}

}  // namespace post
