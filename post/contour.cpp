/*
 * Draws stress or displacement results as coloured contours: filled bands or contour lines over
 * triangular and quadrilateral element faces, and coloured pieces along two-node line elements. A
 * value is placed among ten levels through the shown minimum and maximum. A face becomes its
 * corners plus a centre point, split into triangles, and each triangle is clipped to every band or
 * crossed at every contour level before projection. plot walks the depth-sorted rows, loads each
 * element's face tables into the member `face` through a loader, and draws them with finishelement
 * and the hidden-line outlines. Batchable filled plots go through plotbatched instead, which
 * computes the bands on several threads and draws them in one batch.
 */
#include "post/contour.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "platform/ui/surface.h"
#include "post/postprocess.h"
#include "views/elementdata.h"
#include "views/elements.h"
#include "views/screen.h"

namespace post {

// ---- levels and bands -------------------------------------------------------

bool emptyrange(double dispmin, double dispmax) {
  // True when either bound is infinite or NaN, when their difference overflows (for example -1e308
  // to 1e308), or when the range is zero, so callers never divide by such a range.
  const double r = dispmax - dispmin;
  return !(std::isfinite(dispmin) && std::isfinite(dispmax) && std::isfinite(r)) || r == 0;
}

namespace {

// Level of a position u on the level scale (level k from k to k + 1).
int levelat(double u) {
  // NaN falls in the top level. Positions below 1, negative ones included, fall in level 0, and
  // positions from 9 up fall in level 9, so the result is always 0 to 9.
  if (std::isnan(u)) return 9;
  if (u < 1) return 0;
  if (u >= 9) return 9;
  return static_cast<int>(std::floor(u));
}

// Position of value v on the level scale: level k covers k .. k + 1.
double levelscale(double v, double dispmin, double dispmax) {
  // The half offset makes floor pick the nearest of the ten contour levels: with range 0 to 90, v
  // = 44 gives 4.4 + 0.5 = 4.9, level 4, and v = 45 gives 5.0, level 5.
  return (v - dispmin) * 9 / (dispmax - dispmin) + 0.5;
}

Point3 along(const FacePoint& p, const FacePoint& q, double t) {
  // Linear interpolation from p at t = 0 to q at t = 1, with the differences taken in double.
  return {p.x + (static_cast<double>(q.x) - p.x) * t, p.y + (static_cast<double>(q.y) - p.y) * t,
          p.z + (static_cast<double>(q.z) - p.z) * t};
}

}  // namespace

int colorlevel(double v, double dispmin, double dispmax) {
  // An unusable range puts every value in level 9.
  if (emptyrange(dispmin, dispmax)) return 9;
  return levelat(levelscale(v, dispmin, dispmax));
}

Band bandbounds(int k, double dispmin, double dispmax) {
  // Band k is the k-th tenth of the range, while contour levels are ninths: range 0 to 100 gives
  // band 3 as 30 to 40. A reversed range (max below min) is swapped so that lo <= hi.
  const double r = dispmax - dispmin;
  Band b{r * k / 10 + dispmin, r * (k + 1) / 10 + dispmin};
  if (b.lo > b.hi) std::swap(b.lo, b.hi);
  return b;
}

double contourlevel(int k, double dispmin, double dispmax) {
  // Level k lies k ninths of the way from min to max, so level 0 is min and level 9 is max; range
  // 0 to 90 puts level 4 at 40.
  return (dispmax - dispmin) * k / 9 + dispmin;
}

int resultcolor(const model::Model& m, int k) {
  // the start-up colours, for a colour table sized for fewer than ten groups
  static constexpr int kStart[kLevels] = {
      model::rgbcolor(0, 0, 255), model::rgbcolor(0, 0, 200), model::rgbcolor(0, 0, 150),
      model::rgbcolor(0, 100, 100), model::rgbcolor(0, 200, 50), model::rgbcolor(0, 255, 0),
      model::rgbcolor(100, 0, 0), model::rgbcolor(150, 0, 0), model::rgbcolor(200, 0, 0),
      model::rgbcolor(255, 0, 0)};
  // Levels outside the table are black. Levels beyond the model's colour table use the start-up
  // colours. A stored colour that is negative, above 0xFFFFFF or NaN gives black.
  if (k < 0 || k >= kLevels) return 0;
  if (k >= static_cast<int>(m.groupcolor.size())) return kStart[k];
  const float c = m.groupcolor[k];
  return c >= 0 && c <= 16777215.0f ? static_cast<int>(c) : 0;
}

// ---- one triangle ------------------------------------------------------------

int clipband(const FacePoint tri[3], double lo, double hi, std::array<Point3, 6>& out) {
  // Three compare-and-swaps order the corner pointers so that a, b and c have ascending values.
  const FacePoint* a = &tri[0];
  const FacePoint* b = &tri[1];
  const FacePoint* c = &tri[2];
  if (a->value > b->value) std::swap(a, b);
  if (a->value > c->value) std::swap(a, c);
  if (b->value > c->value) std::swap(b, c);
  int n = 0;
  // A flat edge is tested against the bounds rounded to float, the precision of the corner values.
  const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
  // The part lo..hi of edge p->q (value p <= value q); `back` appends it in
  // the direction q->p.
  auto edge = [&](const FacePoint& p, const FacePoint& q, bool back) {
    // The edge runs from t = 0 at p to t = 1 at q. t1 and t2 are where it meets lo and hi, clamped
    // to the edge, and each edge that reaches the band adds exactly two points.
    double t1 = 0, t2 = 1;
    const float d = q.value - p.value;
    if (d != 0) {
      const double dd = static_cast<double>(q.value) - p.value;
      t1 = (lo - p.value) / dd;
      t2 = (hi - p.value) / dd;
    } else if (!(flo <= p.value && p.value <= fhi)) {
      return;  // a flat edge outside the band
    }
    // Rejects edges whose part in the band lies wholly before or after the edge, and NaN
    // parameters.
    if (!(t2 >= 0 && t1 <= 1)) return;
    if (t1 < 0) t1 = 0;
    if (t2 > 1) t2 = 1;
    out[n++] = along(p, q, back ? t2 : t1);
    out[n++] = along(p, q, back ? t1 : t2);
  };
  // Walking a to b, b to c, then back from c to a keeps the points in order around the triangle,
  // so n is 0, 2, 4 or 6. Example: values 0, 5, 10 and band 2 to 4 give points at 0.4 and 0.8
  // along a-b, none on b-c, and 0.4 then 0.2 along a-c, which makes a quadrilateral.
  edge(*a, *b, false);
  edge(*b, *c, false);
  edge(*a, *c, true);
  return n;
}

int contourcrossings(const FacePoint tri[3], double level, std::array<Point3, 3>& out) {
  // Each edge, in corner order, whose values straddle the level gives one crossing; flat edges
  // give none. A level equal to a corner value yields that corner twice. Example: values 0, 10, 20
  // at level 5 give t = 0.5 on the first edge and t = 0.75 on the edge from 20 back to 0.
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
  // Splits a line element into pieces of one level each, as fractions of its length measured from
  // the end with the lower scale position. An unusable range or a NaN value gives one whole piece
  // in level 9.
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
  // Pieces run from the lower-valued end; `swapped` tells the caller to start at the second node.
  if (u1 > u2) {
    std::swap(u1, u2);
    r.swapped = true;
  }
  const int l1 = levelat(u1), l2 = levelat(u2);
  double from = 0;
  // One piece per level from l1 to l2. Example: range 0 to 90, f1 = 5 (u = 1) and f2 = 25 (u = 3)
  // give pieces 0 to 0.5 in level 1, 0.5 to 1 in level 2, and an empty piece 1 to 1 in level 3.
  for (int k = l1; k <= l2; ++k) {
    double to = 1;
    if (k < l2) {
      // where the nearest level changes from k to k + 1
      to = (k + 1 - u1) / (u2 - u1);
      // Keeps the pieces ordered and inside 0 to 1 whatever the division yields.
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
  // Only face tables of three corners (count 4) or four corners (count 5) make a face, and every
  // corner node must lie in 1 .. nodelimit.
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
    // The corner is the node's base position plus deformfactor times its displacement.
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
  // Corner 5 is the mean of the corners in position and value. Its value is also written back into
  // the face tables as facevalues[5].
  FacePoint& c = out.corner[5];
  c.x = static_cast<float>(sx / n);
  c.y = static_cast<float>(sy / n);
  c.z = static_cast<float>(sz / n);
  c.value = static_cast<float>(sv / n);
  f.facevalues[5] = c.value;
  // A triangle is drawn as itself. A quadrilateral becomes four triangles fanned around the
  // centre, so values across it are interpolated through the centre value.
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

// Printer output only while the options allow it.
pui::DrawSurface* printerof(views::ViewState& s) { return s.options.printerok ? s.printer : nullptr; }

// Applies f to the picture of view v and, when printer output is allowed,
// to the printer.
template <class F>
void pictureandprinter(views::ViewState& s, int v, F f) {
  // Only views 1 to 4 that have a surface take part.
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
bool convexpicture(const QPoint* p, int n) {
  // Anything but three or four points is rejected. Each cross product of consecutive edges is
  // taken in long long so large pixel coordinates cannot overflow. Zero products (collinear
  // corners) are skipped, and all-collinear corners leave no sign and are rejected. Example: the
  // square (0,0), (10,0), (10,10), (0,10) gives +100 at every corner.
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

// The filled band polygons of a face, in device pixels, in drawing order:
// polygon i covers points[first[i] .. first[i + 1]) in band band[i].
struct FaceBands {
  // The points of all polygons share one array; first starts with 0 so that polygon i ends where
  // polygon i + 1 starts.
  std::vector<QPoint> points;
  std::vector<int> first{0};
  std::vector<signed char> band;
  int count() const { return static_cast<int>(band.size()); }
  void clear() {
    points.clear();
    first.assign(1, 0);
    band.clear();
  }
  // Appends n points as a new polygon of band k; facebands adds them in ascending band order for
  // each face.
  void add(const QPoint* p, int n, int k) {
    points.insert(points.end(), p, p + n);
    first.push_back(static_cast<int>(points.size()));
    band.push_back(static_cast<signed char>(k));
  }
};

// The band polygons of face f drawn with pixelspercm, appended to out.
// A face inside one band is that band's colour everywhere: one polygon of
// its corners when its picture is convex (the triangles would cover the
// same pixels in the same colour).
void facebands(const Face& f, const views::Projection& proj, double ppc, double dispmin, double dispmax,
               FaceBands& out) {
  // pts holds up to six points, the most that clipband returns.
  QPoint pts[6];
  const float zoom = proj.camera().viewzoom;
  auto pixel = [&](const Point3& q) {
    const views::Projected p = proj(zoom * q.x, zoom * q.y, zoom * q.z);
    return QPoint(views::topixel(p.x, ppc), views::topixel(p.y, ppc));
  };
  // Counts the bands the face's value range touches. only and inside end up describing the last of
  // them, which is the only one when bands is 1.
  int bands = 0, only = -1;
  bool inside = false;  // every value of the face lies in that band
  for (int k = 0; k < kLevels; ++k) {
    const Band b = bandbounds(k, dispmin, dispmax);
    if (b.lo > f.maxvalue || b.hi < f.minvalue) continue;
    ++bands;
    only = k;
    inside = b.lo <= f.minvalue && f.maxvalue <= b.hi;
  }
  // A single band holding all the face's values, but whose picture is not convex, falls through to
  // the triangle clipping.
  if (bands == 1 && inside) {
    for (int i = 1; i <= f.n; ++i) {
      const FacePoint& q = f.corner[i];
      pts[i - 1] = pixel(Point3{q.x, q.y, q.z});
    }
    if (convexpicture(pts, f.n)) {
      out.add(pts, f.n, only);
      return;
    }
  }
  // Otherwise each touched band, in ascending order, is clipped out of every triangle. That order
  // lets the drawing loops walk the polygons with one index.
  std::array<Point3, 6> poly;
  for (int k = 0; k < kLevels; ++k) {
    const Band b = bandbounds(k, dispmin, dispmax);
    if (b.lo > f.maxvalue || b.hi < f.minvalue) continue;
    for (int t = 0; t < f.ntri; ++t) {
      const FacePoint tri[3] = {f.corner[f.tri[t][0]], f.corner[f.tri[t][1]], f.corner[f.tri[t][2]]};
      const int n = clipband(tri, b.lo, b.hi, poly);
      if (n < 2) continue;  // fewer than two vertices draw nothing
      for (int i = 0; i < n; ++i) pts[i] = pixel(poly[i]);
      out.add(pts, n, k);
    }
  }
}

}  // namespace


bool Contour::startface(int view, Face& f) {
  // Needs a model and face tables of a triangle or quadrilateral.
  if (!s.m || (face.facecount != 4 && face.facecount != 5)) return false;
  // The deformation factor is (1 - undeformed) times the view's deform scale, and 0 outside views
  // 1 to 4.
  const float factor = static_cast<float>(1 - s.undeformed) *
                       (view >= 1 && view <= 4 ? s.deformscale[view] : 0.0f);
  if (!prepareface(*s.m, face, factor, f)) return false;
  // Bands and contour lines are drawn two pixels wide; contourfill and contourlines set the width
  // back to one.
  pictureandprinter(s, view, [](pui::DrawSurface& d) { d.lineWidth = 2; });
  return true;
}

void Contour::contourfill(int view) {
  const double dispmin = s.doc.results.shown.min, dispmax = s.doc.results.shown.max;
  Face f;
  if (!startface(view, f)) return;
  model::Model& m = *s.m;
  pui::DrawSurface* out = views::output(s, view);
  FaceBands polys;
  // Without an output no polygons are made, so the loop below never reaches out->polygon.
  if (out) facebands(f, views::projection(s, view), out->pixelsPerCm(), dispmin, dispmax, polys);
  int next = 0;
  // For each band the face touches, colours are set on the picture and the printer before that
  // band's polygons are drawn. polys lists them in the same ascending order, so next passes
  // through them once. Each polygon is outlined and filled in the band colour.
  for (int k = 0; k < kLevels; ++k) {
    const Band b = bandbounds(k, dispmin, dispmax);
    if (b.lo > f.maxvalue || b.hi < f.minvalue) continue;
    const int color = resultcolor(m, k);
    pictureandprinter(s, view, [color](pui::DrawSurface& d) {
      d.fillColor = color;
      d.fillStyle = pui::FillStyle::Solid;
      d.foreColor = color;
    });
    for (; next < polys.count() && polys.band[next] == k; ++next) {
      pts_.assign(polys.points.begin() + polys.first[next], polys.points.begin() + polys.first[next + 1]);
      out->polygon(pts_);
    }
  }
  // Restores the width and fill style that startface and the band loop changed.
  pictureandprinter(s, view, [](pui::DrawSurface& d) {
    d.lineWidth = 1;
    d.fillStyle = pui::FillStyle::Transparent;
  });
}

void Contour::contourlines(int view) {
  const double dispmin = s.doc.results.shown.min, dispmax = s.doc.results.shown.max;
  Face f;
  if (!startface(view, f)) return;
  model::Model& m = *s.m;
  const views::Projection proj = views::projection(s, view);
  const float zoom = proj.camera().viewzoom;
  pui::DrawSurface* out = views::output(s, view);
  std::array<Point3, 3> cross;
  // Each level inside the face's value range is traced triangle by triangle. The first crossing
  // moves the pen with a point and later ones draw lines from it, so two crossings make a segment
  // and three make two segments.
  for (int k = 0; k < kLevels; ++k) {
    const double level = contourlevel(k, dispmin, dispmax);
    if (level > f.maxvalue || level < f.minvalue) continue;
    const int color = resultcolor(m, k);
    for (int t = 0; t < f.ntri; ++t) {
      const FacePoint tri[3] = {f.corner[f.tri[t][0]], f.corner[f.tri[t][1]], f.corner[f.tri[t][2]]};
      const int n = contourcrossings(tri, level, cross);
      for (int i = 0; i < n && out; ++i) {
        const views::Projected p = proj(zoom * cross[i].x, zoom * cross[i].y, zoom * cross[i].z);
        // A crossing that does not project to a finite position ends that triangle's line.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) break;  // no picture
        if (i == 0)
          out->point(p.x, p.y, color);
        else
          out->lineTo(p.x, p.y, color);
      }
    }
  }
  pictureandprinter(s, view, [](pui::DrawSurface& d) { d.lineWidth = 1; });
}

void Contour::hiddenface(int e, bool solid, bool bare) {
  // The hidden-face fill colour and style go to every view and the printer before anything is
  // decided.
  const int fill = s.colors.colhiddenfill;
  const pui::FillStyle style = solid ? pui::FillStyle::Solid : pui::FillStyle::Transparent;
  allviews(s, [&](pui::DrawSurface& d) {
    d.fillColor = fill;
    d.fillStyle = style;
  });
  if (bare && !solid) {
    // An outline that gives way to the bands: nothing is drawn.
    allviews(s, [&](pui::DrawSurface& d) { d.foreColor = s.curcolor; });
    return;
  }
  views::drawfilledelem(s, e, 1, bare);
}

template <class Load>
void Contour::plot(Load load) {
  if (!s.m) return;
  // Filled plots that the views allow to be batched take the threaded path.
  if (s.doc.results.shown.contourtype == 0 && views::batchable(s, 1)) {
    plotbatched(load);
    return;
  }
  // Rows follow the depth order, with element numbers in column 0 of hiddensort and 0 marking an
  // empty row. Line plots (type 1) get a solid hidden face before the contours so the lines lie on
  // top. Filled plots (type 0) get a transparent outline after the bands.
  const int rows = views::depthsort(s, 1);
  const bool hidden = s.marks.hiddenline;
  const int type = s.doc.results.shown.contourtype;
  const views::SmallFaces& small = views::smallfaces(s, 1);
  for (int i = 1; i <= rows; ++i) {
    const int e = static_cast<int>(s.doc.work.hiddensort(i, 0));
    if (e == 0) continue;
    const bool bare = small.small(e);
    if (hidden && type == 1) hiddenface(e, true, bare);
    if (load(e, face)) finishelement(e, bare);
    // The current colour returns to the mesh colour after each element, before the type 0 outline.
    s.curcolor = s.colors.colmesh;
    if (s.surface[1]) s.surface[1]->foreColor = s.colors.colmesh;
    if (hidden && type == 0) hiddenface(e, false, bare);
  }
}

namespace {

// What the filled plot does with one row of the depth order.
struct ContourRow {
  // e is the row's element, n its type's node count, and stored how many node numbers were kept.
  // nodes and values are saved so the drawing pass can put them back into `face`. chunk, firstpoly
  // and polys locate the row's band polygons in that chunk's FaceBands.
  int e = 0;
  bool loaded = false;   // face tables loaded
  int stored = 0, n = 0, facecount = 0;
  std::array<int, 5> nodes{};
  std::array<float, 5> values{};
  bool inpost = false, inview = false, started = false;  // started: the bands are drawn
  float centre = 0;
  double minvalue = 0, maxvalue = 0;
  int chunk = 0, firstpoly = 0, polys = 0;
};

// Kept between plots, so a redraw allocates nothing once sized.
struct ContourWork {
  std::vector<ContourRow> rows;
  std::vector<FaceBands> chunks;
};

ContourWork& contourwork() {
  // One instance is shared by every batched plot, and its vectors keep their capacity.
  static ContourWork w;
  return w;
}

}  // namespace

// The same picture as the plot face by face (type 0, filled bands): the
// bands of every face computed on several threads, then drawn in one
// batch with the hidden-line outlines and node markers between them. A
// node marker drawn again later in the same place and colour is drawn only
// the last time. The outputs, the current colour and the face tables are
// left as the plot face by face leaves them.
template <class Load>
void Contour::plotbatched(Load load) {
  const double dispmin = s.doc.results.shown.min, dispmax = s.doc.results.shown.max;
  model::Model& m = *s.m;
  pui::DrawSurface* out = views::output(s, 1);
  const int rows = views::depthsort(s, 1);
  const bool hidden = s.marks.hiddenline;
  const bool markers = hidden && s.marks.nodes;  // with the outlines: "Hidden Line" is marked
  const views::Projection proj = views::projection(s, 1);
  const double ppc = out->pixelsPerCm();
  const float factor = static_cast<float>(1 - s.undeformed) * s.deformscale[1];
  const int lim = views::nodelimit(m);
  ContourWork& w = contourwork();
  views::BatchWork& bw = views::batchwork();
  // Rows are indexed from 1, so slot 0 is unused; a negative row count is treated as none.
  w.rows.resize(static_cast<std::size_t>(std::max(rows, 0)) + 1);
  w.chunks.resize(views::kMaxThreads);
  for (FaceBands& b : w.chunks) b.clear();
  const views::SmallFaces& small = views::smallfaces(s, 1);
  std::vector<std::pair<int, int>> pieces;
  // Rows are split into ranges handled concurrently. Each range takes the next chunk index under
  // the lock, in order of arrival. It writes only its own rows and appends only to its own
  // FaceBands.
  views::parallelrange(1, rows + 1, 4000, [&](int first, int last) {
    int chunk = 0;
    {
      static std::mutex lock;
      std::lock_guard<std::mutex> hold(lock);
      chunk = static_cast<int>(pieces.size());
      pieces.emplace_back(first, last);
    }
    FaceBands& bands = w.chunks[chunk];
    // Each range loads into a local FaceTables, so the member `face` is not touched until the
    // drawing pass.
    FaceTables t;
    for (int r = first; r < last; ++r) {
      ContourRow& row = w.rows[r];
      // The row is reset first so a skipped row carries nothing from an earlier plot. firstpoly is
      // recorded even for skipped rows, whose polys stays 0.
      row = ContourRow{};
      row.e = static_cast<int>(s.doc.work.hiddensort(r, 0));
      row.chunk = chunk;
      row.firstpoly = bands.count();
      if (row.e == 0) continue;
      row.loaded = load(row.e, t);
      if (!row.loaded) continue;
      row.facecount = t.facecount;
      row.n = m.typenodes(m.elements(row.e, 0));
      row.stored = std::min({row.n, 4, m.elements.ubound1()});
      for (int i = 1; i <= row.stored; ++i) row.nodes[i] = t.facenodes[i];
      for (int i = 1; i <= std::min(row.n, 4); ++i) row.values[i] = t.facevalues[i];
      row.inpost = inpostset(s.doc, row.e);
      if (!row.inpost) continue;
      row.inview = views::inviewset(s, 1, row.e);
      if (!row.inview) continue;
      Face f;
      if (!prepareface(m, t, factor, f)) continue;
      row.started = true;
      // prepareface has just written the centre value into t.facevalues[5].
      row.centre = t.facevalues[5];
      row.minvalue = f.minvalue;
      row.maxvalue = f.maxvalue;
      facebands(f, proj, ppc, dispmin, dispmax, bands);
      row.polys = bands.count() - row.firstpoly;
    }
  });
  // Pixel positions of every node in view 1, used for the outline polygons.
  views::drawpositions(s, 1, ppc, bw.draw);
  // the hidden-line outline of each row: the element's nodes when drawn
  auto outline = [&](int e, views::ElementNodes& en) {
    en = views::ElementNodes{};
    if (!views::inviewset(s, 1, e)) return false;
    en = views::elementnodes(m, e, lim);
    return en.count > 0;
  };
  // With node markers on, lastmarker records for each node the last row whose outline includes it.
  // Its circle is then drawn once, with that row.
  if (markers) {
    views::modelpositions(s, 1, bw.model);
    bw.lastmarker.assign(static_cast<std::size_t>(lim) + 1, 0);
    views::ElementNodes en;
    for (int r = 1; r <= rows; ++r)
      if (w.rows[r].e != 0 && !small.small(w.rows[r].e) && outline(w.rows[r].e, en))
        for (int j = 1; j <= en.count; ++j) bw.lastmarker[en.node[j]] = r;
  }
  const bool colorcode = views::labelmarksfrom(s).colorcode;
  // Unlike allviews, this reaches only views 1 to 4, not the printer.
  auto views4 = [&](auto f) {
    for (int k = 1; k <= 4; ++k)
      if (s.surface[k]) f(*s.surface[k]);
  };
  pui::DrawSurface* one = s.surface[1];
  pui::DrawBatch& b = bw.batch;
  b.clear();
  // Draws the batch; the output keeps the state set while it was built.
  auto flush = [&] {
    // The batch's last operation would leave its own colours and width on the output, so these
    // four are saved before drawing and put back after.
    const int fore = out->foreColor, fill = out->fillColor, width = out->lineWidth;
    const pui::FillStyle style = out->fillStyle;
    out->draw(b);
    b.clear();
    out->foreColor = fore;
    out->fillColor = fill;
    out->fillStyle = style;
    out->lineWidth = width;
  };
  QPoint pts[4];
  // hiddenface(e, solid, bare) with drawfilledelem(e, 1, bare): the
  // outline (and fill) of the element's face, then its node markers; a face
  // that gives way to the bands has its outline in the fill colour and no
  // markers, or nothing at all when it is not filled
  auto face_ = [&](int r, int e, bool solid) {
    const int fill = s.colors.colhiddenfill;
    const pui::FillStyle style = solid ? pui::FillStyle::Solid : pui::FillStyle::Transparent;
    views4([&](pui::DrawSurface& d) {
      d.fillColor = fill;
      d.fillStyle = style;
      d.foreColor = s.curcolor;
    });
    const bool bare = small.small(e);
    // A small face outlined without fill draws nothing, though the colours above stay set.
    if (bare && !solid) return;
    views::ElementNodes en;
    if (!outline(e, en)) return;
    // A single-node element is drawn directly, so the pending batch is flushed first to keep the
    // drawing order.
    if (en.count == 1) {
      flush();
      views::drawfilledelem(s, e, 1);
      return;
    }
    const int k = en.count;
    int fore = s.curcolor;
    // A two-node element is a line drawn two pixels wide, in its group's colour when colour coding
    // is on. A small face is outlined in the fill colour.
    if (k == 2 && colorcode) fore = views::groupcolor(m, views::elementgroup(m, e));
    if (bare) fore = fill;
    const int width = k == 2 ? 2 : 1;
    views4([&](pui::DrawSurface& d) { d.foreColor = fore; });
    for (int j = 0; j < k; ++j) pts[j] = QPoint(bw.draw.px[en.node[j + 1]], bw.draw.py[en.node[j + 1]]);
    b.polygon(pts, k, fore, fill, style, width);
    views4([](pui::DrawSurface& d) { d.lineWidth = 1; });
    // Markers only for faces that are not small and when the view marks face nodes.
    if (bare || !views::facemarkers(s, 1)) return;
    views4([](pui::DrawSurface& d) { d.fillStyle = pui::FillStyle::Transparent; });
    if (one) views::setnodefont(s, one);
    // Without node marking every corner gets a circle; with it, only the corners whose last row is
    // this one. lastmarker is read only in that case.
    for (int j = 1; j <= k; ++j) {
      const int node = en.node[j];
      if (!markers || bw.lastmarker[node] == r)
        b.circle(bw.model.x[node], bw.model.y[node], views::kNodeMarkerRadius, s.colors.colnodes, fill,
                 pui::FillStyle::Transparent, 1);
    }
  };
  // lastrow ends as the last non-empty row.
  int lastrow = 0;
  for (int r = 1; r <= rows; ++r) {
    const ContourRow& row = w.rows[r];
    if (row.e == 0) continue;
    lastrow = r;
    // The saved node numbers, count and values go back into `face`, so the tables end as the
    // face-by-face plot leaves them.
    if (row.loaded) {
      for (int i = 1; i <= row.stored; ++i) face.facenodes[i] = row.nodes[i];
      face.facecount = row.facecount;
      for (int i = 1; i <= std::min(row.n, 4); ++i) face.facevalues[i] = row.values[i];
      if (row.started) {
        face.facevalues[5] = row.centre;
        // The state on view 1 follows what startface and contourfill would set. The polygons
        // themselves carry their band colour, a solid fill and width 2.
        if (one) one->lineWidth = 2;
        const FaceBands& bands = w.chunks[row.chunk];
        int next = row.firstpoly;
        const int end = row.firstpoly + row.polys;
        for (int k = 0; k < kLevels; ++k) {
          const Band band = bandbounds(k, dispmin, dispmax);
          if (band.lo > row.maxvalue || band.hi < row.minvalue) continue;
          const int color = resultcolor(m, k);
          if (one) {
            one->fillColor = color;
            one->fillStyle = pui::FillStyle::Solid;
            one->foreColor = color;
          }
          for (; next < end && bands.band[next] == k; ++next)
            b.polygon(bands.points.data() + bands.first[next], bands.first[next + 1] - bands.first[next], color,
                      color, pui::FillStyle::Solid, 2);
        }
        if (one) {
          one->lineWidth = 1;
          one->fillStyle = pui::FillStyle::Transparent;
        }
      } else if (!row.inpost && hidden && s.marks.elements) {
        face_(r, row.e, true);
      }
    }
    s.curcolor = s.colors.colmesh;
    if (one) one->foreColor = s.colors.colmesh;
    if (hidden) face_(r, row.e, false);
  }
  // Draws whatever is still in the batch.
  flush();
  // the face points as the last row that draws a face leaves them; a face
  // that gives way draws its corners only when it is filled
  views::ElementNodes en;
  // drawsface fills en as it goes. It is true when the row's hidden-line outline is drawn: any
  // face that is not small, and a small one only when it is filled as an element outside the post
  // set.
  auto drawsface = [&](const ContourRow& row) {
    if (!hidden || !outline(row.e, en)) return false;
    return !small.small(row.e) || (row.loaded && !row.started && !row.inpost && s.marks.elements);
  };
  int last = lastrow;
  while (last >= 1 && !(w.rows[last].e != 0 && (w.rows[last].started || drawsface(w.rows[last])))) --last;
  if (last < 1) return;
  const ContourRow& row = w.rows[last];
  // drawsface runs again here so that en holds this row's nodes even when the search stopped on
  // started alone. A started row without an outline leaves facepoints unchanged.
  if (drawsface(row) && en.count > 1) {
    s.facepoints.resize(static_cast<std::size_t>(en.count));
    for (int j = 0; j < en.count; ++j)
      s.facepoints[j] = QPoint(bw.draw.px[en.node[j + 1]], bw.draw.py[en.node[j + 1]]);
  }
}

void Contour::contourstress() {
  plot([this](int e, FaceTables& f) { return loadstress(e, f); });
}

void Contour::contourdisp(int comp) {
  plot([this, comp](int e, FaceTables& f) { return loaddisp(e, comp, f); });
}

namespace {

// Node count of element e and its node numbers into the face tables; 0
// when the slot is empty or outside the table.
int loadfacenodes(const model::Model& m, int e, FaceTables& f) {
  // Elements outside 1 .. ubound0, or with type 0, give no nodes.
  if (e < 1 || e > m.elements.ubound0()) return 0;
  const int t = m.elements(e, 0);
  if (t == 0) return 0;
  const int n = m.typenodes(t);
  // At most four node numbers are kept, fewer if the table is narrower. facecount is n + 1 only
  // when every node fit: a three-node element gives 4 and a four-node one gives 5. A two-node line
  // gives 3 and an eight-node element 0, and prepareface rejects both.
  const int stored = std::min({n, 4, m.elements.ubound1()});
  for (int i = 1; i <= stored; ++i) f.facenodes[i] = m.elements(e, i);
  f.facecount = stored == n ? n + 1 : 0;  // more corners than a face has: no face
  return n;
}

}  // namespace

bool Contour::loadstress(int e, FaceTables& f) const {
  // Element 0 marks an empty row.
  if (!s.m || e == 0) return false;
  const model::Model& m = *s.m;
  const int n = loadfacenodes(m, e, f);
  if (n == 0) return false;
  const auto& t = s.doc.results.elemresults;
  const int comp = s.doc.results.shown.stresscomp;
  // Each corner takes the shown stress component, and entries outside the result table read as 0.
  // The result is true even when facecount is 0, which the drawing then rejects.
  for (int i = 1; i <= std::min(n, 4); ++i)
    f.facevalues[i] = t.inbounds(comp, e, i) ? static_cast<float>(t(comp, e, i)) : 0.0f;
  return true;
}

bool Contour::loaddisp(int e, int comp, FaceTables& f) const {
  if (!s.m || e == 0) return false;
  const model::Model& m = *s.m;
  const int n = loadfacenodes(m, e, f);
  if (n == 0) return false;
  const int lim = views::nodelimit(m);
  for (int i = 1; i <= std::min(n, 4); ++i) {
    const int node = f.facenodes[i];
    float v = 0;
    // Component 0 is the length of the node's displacement, so (3, 4, 0) gives 5. Components 1 to
    // 3 are its x, y and z parts. Other components and nodes out of range give 0.
    if (node >= 1 && node <= lim) {
      if (comp == 0) {
        const double dx = m.nodes(1, node, 0), dy = m.nodes(1, node, 1), dz = m.nodes(1, node, 2);
        v = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
      } else if (comp >= 1 && comp <= 3) {
        v = m.nodes(1, node, comp - 1);
      }
    }
    f.facevalues[i] = v;
  }
  return true;
}

void Contour::contourelemstress(int e) {
  if (loadstress(e, face)) finishelement(e);
}

void Contour::contourelemdisp(int e, int comp) {
  if (loaddisp(e, comp, face)) finishelement(e);
}

void Contour::finishelement(int e, bool bare) {
  // Elements in the post set are drawn only in view 1 and only when in its view set: as contour
  // lines when contourtype is not 0, as bands otherwise. Other elements get a solid hidden face
  // when hidden lines and elements are marked.
  if (inpostset(s.doc, e)) {
    if (!views::inviewset(s, 1, e)) return;
    if (s.doc.results.shown.contourtype != 0)
      contourlines(1);
    else
      contourfill(1);
  } else if (s.marks.hiddenline && s.marks.elements) {
    hiddenface(e, true, bare);
  }
}

void Contour::drawelemstress(int view, int e, float f1, float f2) {
  const double dispmin = s.doc.results.shown.min, dispmax = s.doc.results.shown.max;
  if (!s.m || view < 1 || view > 4) return;
  model::Model& m = *s.m;
  // Needs element e in the table with at least two node columns, and both end nodes in range.
  if (e < 1 || e > m.elements.ubound0() || m.elements.ubound1() < 2) return;
  int a = m.elements(e, 1), b = m.elements(e, 2);
  const int lim = views::nodelimit(m);
  if (a < 1 || a > lim || b < 1 || b > lim) return;
  const LinePieces lp = linepieces(f1, f2, dispmin, dispmax);
  // When the pieces run from the f2 end, the nodes trade places so the fractions start at the
  // right node.
  if (lp.swapped) std::swap(a, b);
  const views::Projection proj = views::projection(s, view);
  const float zoom = proj.camera().viewzoom;
  // Ends are projected from the undeformed node positions.
  auto at = [&](int node) {
    const Point3 q{m.nodes(0, node, 0), m.nodes(0, node, 1), m.nodes(0, node, 2)};
    const views::Projected p = proj(zoom * q.x, zoom * q.y, zoom * q.z);
    return std::pair{p.x, p.y};
  };
  const auto [x1, y1] = at(a);
  const auto [x2, y2] = at(b);
  pui::DrawSurface* out = views::output(s, view);
  if (!out || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  // The pen starts at the first end in the first piece's colour, and each piece then draws a line
  // to its end fraction. With pieces 0 to 0.5 in level 1 and 0.5 to 1 in level 2, the first half
  // takes colour 1 and the second colour 2.
  out->point(x1, y1, resultcolor(m, lp.piece[0].level));
  for (int i = 0; i < lp.count; ++i) {
    const LinePiece& p = lp.piece[i];
    out->lineTo(x1 + (x2 - x1) * p.to, y1 + (y2 - y1) * p.to, resultcolor(m, p.level));
  }
}

}  // namespace post
