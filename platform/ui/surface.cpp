#include "platform/ui/surface.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/fonts.h"

namespace pui {

std::string colorText(int c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 255, (c >> 8) & 255, (c >> 16) & 255);
  return buf;
}

void DrawSurface::lineTo(double x, double y, int color) { line(currentX, currentY, x, y, color); }

// ---- batches -------------------------------------------------------------------

namespace {

DrawBatch::Op makeop(DrawBatch::Kind kind, int color, int width) {
  DrawBatch::Op o;
  o.kind = kind;
  o.color = color;
  o.lineWidth = width;
  return o;
}

// The state an operation sets on the surface before it is drawn.
void applystate(DrawSurface& d, const DrawBatch::Op& o) {
  d.lineWidth = o.lineWidth;
  if (o.kind == DrawBatch::Kind::Polygon) d.foreColor = o.color;
  if (o.kind == DrawBatch::Kind::Polygon || o.kind == DrawBatch::Kind::Circle) {
    d.fillColor = o.fillColor;
    d.fillStyle = o.fillStyle;
  }
}

}  // namespace

void DrawBatch::polygon(const QPoint* p, int n, int outline, int fill, FillStyle style, int width) {
  if (n <= 0) return;
  Op o = makeop(Kind::Polygon, outline, width);
  ++polygons;
  o.fillColor = fill;
  o.fillStyle = style;
  o.first = static_cast<int>(points.size());
  o.count = n;
  points.insert(points.end(), p, p + n);
  ops.push_back(o);
}

void DrawBatch::circle(double x, double y, double r, int color, int fill, FillStyle style, int width) {
  Op o = makeop(Kind::Circle, color, width);
  ++circles;
  o.fillColor = fill;
  o.fillStyle = style;
  o.x1 = x;
  o.y1 = y;
  o.x2 = r;
  ops.push_back(o);
}

void DrawBatch::line(double x1, double y1, double x2, double y2, int color, int width) {
  Op o = makeop(Kind::Line, color, width);
  o.x1 = x1;
  o.y1 = y1;
  o.x2 = x2;
  o.y2 = y2;
  ops.push_back(o);
}

void DrawBatch::point(double x, double y, int color, int width) {
  Op o = makeop(Kind::Point, color, width);
  o.x1 = x;
  o.y1 = y;
  ops.push_back(o);
}

void DrawSurface::draw(const DrawBatch& batch) {
  std::vector<QPoint> pts;
  for (const DrawBatch::Op& o : batch.ops) {
    applystate(*this, o);
    switch (o.kind) {
      case DrawBatch::Kind::Polygon:
        pts.assign(batch.points.begin() + o.first, batch.points.begin() + o.first + o.count);
        polygon(pts);
        break;
      case DrawBatch::Kind::Circle: circle(o.x1, o.y1, o.x2, o.color); break;
      case DrawBatch::Kind::Line: line(o.x1, o.y1, o.x2, o.y2, o.color); break;
      case DrawBatch::Kind::Point: point(o.x1, o.y1, o.color); break;
    }
  }
}

// ---- what a drawing covers -----------------------------------------------------

std::size_t Covered::within(const Box& r) const {
  std::size_t n = 0;
  for (const Box& b : boxes)
    if (b.x1 <= r.x2 && b.x2 >= r.x1 && b.y1 <= r.y2 && b.y2 >= r.y1) ++n;
  for (const Segment& s : segments) {
    // The part of the segment within r's x range, then within its y range.
    double t0 = 0, t1 = 1;
    const double d[2] = {s.x2 - s.x1, s.y2 - s.y1};
    const double from[2] = {s.x1, s.y1}, lo[2] = {r.x1, r.y1}, hi[2] = {r.x2, r.y2};
    bool inside = true;
    for (int k = 0; k < 2 && inside; ++k) {
      if (d[k] == 0) {
        inside = from[k] >= lo[k] && from[k] <= hi[k];
        continue;
      }
      double a = (lo[k] - from[k]) / d[k], b = (hi[k] - from[k]) / d[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      inside = t0 <= t1;
    }
    if (inside) ++n;
  }
  return n;
}

void DrawSurface::cover(double x1, double y1, double x2, double y2) {
  if (covered) covered->boxes.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

void DrawSurface::coverline(double x1, double y1, double x2, double y2) {
  if (covered) covered->segments.push_back({x1, y1, x2, y2});
}

void DrawSurface::covertext(const QString& text) {
  if (covered) cover(currentX, currentY, currentX + textWidth(text), currentY + textHeight(text));
}

void DrawSurface::coverpixels(const QPoint* pts, std::size_t n) {
  if (!covered || n == 0) return;
  int x1 = pts[0].x(), x2 = x1, y1 = pts[0].y(), y2 = y1;
  for (std::size_t i = 1; i < n; ++i) {
    x1 = std::min(x1, pts[i].x());
    x2 = std::max(x2, pts[i].x());
    y1 = std::min(y1, pts[i].y());
    y2 = std::max(y2, pts[i].y());
  }
  const double ppc = pixelsPerCm();
  cover(x1 / ppc, y1 / ppc, x2 / ppc, y2 / ppc);
}

void DrawSurface::coverbatch(const DrawBatch& batch) {
  if (!covered) return;
  for (const DrawBatch::Op& o : batch.ops) {
    switch (o.kind) {
      case DrawBatch::Kind::Polygon:
        coverpixels(batch.points.data() + o.first, static_cast<std::size_t>(o.count));
        break;
      case DrawBatch::Kind::Circle: cover(o.x1 - o.x2, o.y1 - o.x2, o.x1 + o.x2, o.y1 + o.x2); break;
      case DrawBatch::Kind::Line: coverline(o.x1, o.y1, o.x2, o.y2); break;
      case DrawBatch::Kind::Point: cover(o.x1, o.y1, o.x1, o.y1); break;
    }
  }
}

QFont DrawSurface::currentFont() const {
  return toQFont(FontChoice{fontName, fontSize, fontBold, fontItalic});
}

// ---- painter surfaces --------------------------------------------------------

namespace {
Qt::PenStyle penStyle(LineStyle s) {
  switch (s) {
    case LineStyle::Solid: return Qt::SolidLine;
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::DashDot: return Qt::DashDotLine;
    case LineStyle::DashDotDot: return Qt::DashDotDotLine;
    case LineStyle::Invisible: return Qt::NoPen;
    case LineStyle::InsideSolid: return Qt::SolidLine;
  }
  return Qt::SolidLine;
}

void setLineMode(QPainter& p, LineMode mode) {
  switch (mode) {
    case LineMode::Copy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case LineMode::Xor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case LineMode::Invert: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
  }
}
}  // namespace

void PainterSurface::prepare(QPainter& p, int color) const {
  QPen pen(toQColor(color));
  pen.setWidth(std::max(1, lineWidth));
  pen.setStyle(penStyle(lineStyle));
  p.setPen(pen);
  if (fillStyle == FillStyle::Solid)
    p.setBrush(toQColor(fillColor));
  else
    p.setBrush(Qt::NoBrush);
  setLineMode(p, lineMode);
}

namespace {

// Draws batch operations on a painter as the primitives do, changing the
// pen and brush only when an operation needs other ones.
class Replay {
 public:
  Replay(QPainter& p, LineStyle style, LineMode mode, double ppc) : p_(p), style_(penStyle(style)), ppc_(ppc) {
    setLineMode(p, mode);
  }

  void draw(const DrawBatch& b, const DrawBatch::Op& o) {
    pen(o.color, o.lineWidth);
    switch (o.kind) {
      case DrawBatch::Kind::Polygon: {
        brush(o.fillStyle, o.fillColor);
        const QPoint* pts = b.points.data() + o.first;
        if (o.count == 2)
          p_.drawLine(pts[0], pts[1]);
        else
          p_.drawPolygon(pts, o.count);
        break;
      }
      case DrawBatch::Kind::Circle:
        brush(o.fillStyle, o.fillColor);
        p_.drawEllipse(QPointF(o.x1 * ppc_, o.y1 * ppc_), o.x2 * ppc_, o.x2 * ppc_);
        break;
      case DrawBatch::Kind::Line:
        p_.drawLine(QPointF(o.x1 * ppc_, o.y1 * ppc_), QPointF(o.x2 * ppc_, o.y2 * ppc_));
        break;
      case DrawBatch::Kind::Point: p_.drawPoint(QPointF(o.x1 * ppc_, o.y1 * ppc_)); break;
    }
  }

 private:
  // Pens and brushes are made once per colour and width and set again
  // from the kept ones, which the painter takes without copying their data.
  void pen(int color, int width) {
    width = std::max(1, width);
    const long long key = (static_cast<long long>(width) << 32) | static_cast<unsigned>(color);
    if (havepen_ && key == pen_) return;
    p_.setPen(kept(pens_, key, [&] {
      QPen pen(toQColor(color));
      pen.setWidth(width);
      pen.setStyle(style_);
      return pen;
    }));
    havepen_ = true;
    pen_ = key;
  }
  void brush(FillStyle style, int color) {
    const long long key = style == FillStyle::Solid ? (color & 0xFFFFFF) : -1;
    if (havebrush_ && key == brush_) return;
    if (key >= 0)
      p_.setBrush(kept(brushes_, key, [&] { return QBrush(toQColor(color)); }));
    else
      p_.setBrush(none_);
    havebrush_ = true;
    brush_ = key;
  }
  template <class T, class Make>
  static const T& kept(std::vector<std::pair<long long, T>>& cache, long long key, Make make) {
    for (const auto& [k, v] : cache)
      if (k == key) return v;
    if (cache.size() >= 64) cache.clear();
    cache.emplace_back(key, make());
    return cache.back().second;
  }

  QPainter& p_;
  Qt::PenStyle style_;
  double ppc_;
  bool havepen_ = false, havebrush_ = false;
  long long pen_ = 0, brush_ = 0;
  std::vector<std::pair<long long, QPen>> pens_;
  std::vector<std::pair<long long, QBrush>> brushes_;
  QBrush none_{Qt::NoBrush};
};

}  // namespace

void PainterSurface::takestate(const DrawBatch& batch) {
  // From the end: the last operation sets the line width and, unless it is
  // a polygon, the pen position; the last polygon the outline colour, the
  // last polygon or circle the fill.
  bool width = false, position = false, outline = batch.polygons == 0, fill = batch.polygons + batch.circles == 0;
  for (auto o = batch.ops.rbegin(); o != batch.ops.rend() && !(width && position && outline && fill); ++o) {
    if (!width) {
      lineWidth = o->lineWidth;
      width = true;
    }
    const bool polygon = o->kind == DrawBatch::Kind::Polygon;
    if (!position && !polygon) {
      currentX = o->x1;
      currentY = o->y1;
      if (o->kind == DrawBatch::Kind::Line) {
        currentX = o->x2;
        currentY = o->y2;
      }
      position = true;
    }
    if (!outline && polygon) {
      foreColor = o->color;
      outline = true;
    }
    if (!fill && (polygon || o->kind == DrawBatch::Kind::Circle)) {
      fillColor = o->fillColor;
      fillStyle = o->fillStyle;
      fill = true;
    }
  }
}

void PainterSurface::draw(const DrawBatch& batch) {
  if (batch.empty()) return;
  coverbatch(batch);
  if (QPainter* p = painter()) {
    Replay r(*p, lineStyle, lineMode, pxPerCm_);
    for (const DrawBatch::Op& o : batch.ops) r.draw(batch, o);
  }
  takestate(batch);
}

double PainterSurface::scaleWidth() const { return deviceWidth() / pxPerCm_; }
double PainterSurface::scaleHeight() const { return deviceHeight() / pxPerCm_; }

void PainterSurface::clear() {
  currentX = currentY = 0;
  QPainter* p = painter();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(QRect(0, 0, deviceWidth(), deviceHeight()), toQColor(backColor));
}

void PainterSurface::point(double x, double y, int color) {
  currentX = x;
  currentY = y;
  cover(x, y, x, y);
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  p->drawPoint(QPointF(x * pxPerCm_, y * pxPerCm_));
}

void PainterSurface::line(double x1, double y1, double x2, double y2, int color) {
  currentX = x2;
  currentY = y2;
  coverline(x1, y1, x2, y2);
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  p->drawLine(QPointF(x1 * pxPerCm_, y1 * pxPerCm_), QPointF(x2 * pxPerCm_, y2 * pxPerCm_));
}

void PainterSurface::rectangle(double x1, double y1, double x2, double y2, int color, bool filled) {
  currentX = x2;
  currentY = y2;
  cover(x1, y1, x2, y2);
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  if (filled) p->setBrush(toQColor(color));
  p->drawRect(QRectF(QPointF(x1 * pxPerCm_, y1 * pxPerCm_), QPointF(x2 * pxPerCm_, y2 * pxPerCm_)).normalized());
}

void PainterSurface::circle(double x, double y, double r, int color) {
  currentX = x;
  currentY = y;
  cover(x - r, y - r, x + r, y + r);
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  p->drawEllipse(QPointF(x * pxPerCm_, y * pxPerCm_), r * pxPerCm_, r * pxPerCm_);
}

void PainterSurface::polygon(const std::vector<QPoint>& pts) {
  if (pts.empty()) return;
  coverpixels(pts.data(), pts.size());
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, foreColor);
  if (pts.size() == 2)
    p->drawLine(pts[0], pts[1]);
  else
    p->drawPolygon(pts.data(), static_cast<int>(pts.size()));
}

void PainterSurface::print(const QString& text) {
  covertext(text);
  QPainter* p = painter();
  const QFont f = currentFont();
  if (p) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(f);
    p->setPen(toQColor(foreColor));
    const QFontMetricsF m(f, p->device());
    const QPointF at(currentX * pxPerCm_, currentY * pxPerCm_);
    if (!fontTransparent) p->fillRect(QRectF(at, QSizeF(m.horizontalAdvance(text), m.height())), toQColor(backColor));
    p->drawText(QPointF(at.x(), at.y() + m.ascent()), text);
  }
  currentY += textHeight(text);
  currentX = 0;
}

void PainterSurface::paintPicture(const QImage& img, double x, double y, double w, double h) {
  cover(x, y, x + w, y + h);
  QPainter* p = painter();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(QRectF(x * pxPerCm_, y * pxPerCm_, w * pxPerCm_, h * pxPerCm_), img);
}

double PainterSurface::textWidth(const QString& text) const {
  return QFontMetricsF(currentFont(), const_cast<QPaintDevice*>(device())).horizontalAdvance(text) / pxPerCm_;
}

double PainterSurface::textHeight(const QString&) const {
  return QFontMetricsF(currentFont(), const_cast<QPaintDevice*>(device())).height() / pxPerCm_;
}

// ---- the view image --------------------------------------------------------

ImageSurface::ImageSurface(int width, int height, double pxPerCm)
    : image_(std::max(1, width), std::max(1, height), QImage::Format_RGB32) {
  pxPerCm_ = pxPerCm;
  image_.fill(toQColor(backColor));
}

ImageSurface::~ImageSurface() { finish(); }

void ImageSurface::finish() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

void ImageSurface::resize(int width, int height) {
  finish();
  image_ = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image_.fill(toQColor(backColor));
  dirty = true;
}

void DrawSurface::showBand(double, double, double, double, int) {}

void ImageSurface::showBand(double x1, double y1, double x2, double y2, int color) {
  band_.shown = true;
  band_.rect = QRectF(QPointF(x1 * pxPerCm_, y1 * pxPerCm_), QPointF(x2 * pxPerCm_, y2 * pxPerCm_))
                   .normalized()
                   .toRect();
  band_.color = color;
  dirty = true;
}

void ImageSurface::hideBand() {
  if (!band_.shown) return;
  band_.shown = false;
  dirty = true;
}

const QImage& ImageSurface::image() {
  finish();
  return image_;
}

namespace {

// The device pixels an operation may touch: from its lowest to its
// highest point across and down, widened by the pen, within the picture
// (x0 > x1 or y0 > y1: none); the whole picture when a coordinate is not
// finite.
struct Reach {
  int x0, y0, x1, y1;
};
Reach reachof(const DrawBatch& b, const DrawBatch::Op& o, double ppc, int width, int height) {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  switch (o.kind) {
    case DrawBatch::Kind::Polygon: {
      const QPoint* p = b.points.data() + o.first;
      x0 = x1 = p[0].x();
      y0 = y1 = p[0].y();
      for (int i = 1; i < o.count; ++i) {
        x0 = std::min(x0, static_cast<double>(p[i].x()));
        x1 = std::max(x1, static_cast<double>(p[i].x()));
        y0 = std::min(y0, static_cast<double>(p[i].y()));
        y1 = std::max(y1, static_cast<double>(p[i].y()));
      }
      break;
    }
    case DrawBatch::Kind::Circle:
      x0 = (o.x1 - std::fabs(o.x2)) * ppc;
      x1 = (o.x1 + std::fabs(o.x2)) * ppc;
      y0 = (o.y1 - std::fabs(o.x2)) * ppc;
      y1 = (o.y1 + std::fabs(o.x2)) * ppc;
      break;
    case DrawBatch::Kind::Line:
      x0 = std::min(o.x1, o.x2) * ppc;
      x1 = std::max(o.x1, o.x2) * ppc;
      y0 = std::min(o.y1, o.y2) * ppc;
      y1 = std::max(o.y1, o.y2) * ppc;
      break;
    case DrawBatch::Kind::Point:
      x0 = x1 = o.x1 * ppc;
      y0 = y1 = o.y1 * ppc;
      break;
  }
  const double margin = std::max(1, o.lineWidth) + 2.0;
  if (!(x0 - margin >= -1e9) || !(x1 + margin <= 1e9) || !(y0 - margin >= -1e9) || !(y1 + margin <= 1e9))
    return {0, 0, width - 1, height - 1};
  return {static_cast<int>(std::max(std::floor(x0 - margin), 0.0)),
          static_cast<int>(std::max(std::floor(y0 - margin), 0.0)),
          static_cast<int>(std::min(std::ceil(x1 + margin), width - 1.0)),
          static_cast<int>(std::min(std::ceil(y1 + margin), height - 1.0))};
}

// The pixels a small polygon covers, drawn by the painter once per shape
// and then written straight into the picture. A polygon of whole-pixel
// corners covers the same pixels wherever it is moved by whole pixels, as
// long as nothing of it is cut at the picture's edge, so its footprint is
// kept per shape: the corners relative to the first one, the pen width and
// whether it is filled. Each footprint row says which pixels take the fill
// colour and which the outline colour (the outline is drawn over the fill).
// Only for opaque drawing with a solid pen; anything else is drawn by the
// painter.
class Footprints {
 public:
  static constexpr int kMaxSize = 32;   // largest extent of a kept shape, pixels
  static constexpr int kMaxCorners = 6;

  Footprints() : pad_(kPad, kPad, QImage::Format_RGB32) {
    pad_.fill(0);
    padbits_ = pad_.bits();
    padstride_ = pad_.bytesPerLine();
  }

  // Draws polygon o into rows top .. bottom - 1 of the picture `bits`
  // (width x height) when its footprint is known or can be made; false:
  // the painter has to draw it.
  bool draw(const DrawBatch& b, const DrawBatch::Op& o, uchar* bits, qsizetype stride, int width, int height,
            int top, int bottom) {
    if (o.count < 3 || o.count > kMaxCorners || o.lineWidth > 3) return false;
    const QPoint* p = b.points.data() + o.first;
    const int pen = std::max(1, o.lineWidth);
    const int margin = 2 * pen + 2;
    int x0 = p[0].x(), x1 = x0, y0 = p[0].y(), y1 = y0;
    for (int i = 1; i < o.count; ++i) {
      x0 = std::min(x0, p[i].x());
      x1 = std::max(x1, p[i].x());
      y0 = std::min(y0, p[i].y());
      y1 = std::max(y1, p[i].y());
    }
    if (x1 - x0 > kMaxSize || y1 - y0 > kMaxSize) return false;
    if (x0 - margin < 0 || y0 - margin < 0 || x1 + margin >= width || y1 + margin >= height) return false;
    Key key;
    key.a = static_cast<std::uint64_t>(o.count) | static_cast<std::uint64_t>(pen) << 4 |
            static_cast<std::uint64_t>(o.fillStyle == FillStyle::Solid) << 8;
    int bit = 16;
    for (int i = 1; i < o.count; ++i) {
      const std::uint64_t dx = static_cast<std::uint8_t>(p[i].x() - p[0].x());
      const std::uint64_t dy = static_cast<std::uint8_t>(p[i].y() - p[0].y());
      const std::uint64_t both = dx | dy << 8;
      if (bit < 64) {
        key.a |= both << bit;
        if (bit + 16 > 64) key.b |= both >> (64 - bit);
      } else {
        key.b |= both << (bit - 64);
      }
      bit += 16;
    }
    const Entry& e = find(key, b, o, pen, margin);
    if (e.count < 0) return false;
    const std::uint32_t fill = 0xFF000000u | toQColor(o.fillColor).rgb();
    const std::uint32_t line = 0xFF000000u | toQColor(o.color).rgb();
    const Span* s = spans_.data() + e.first;
    for (int i = 0; i < e.count; ++i) {
      const int y = p[0].y() + s[i].dy;
      if (y < top || y >= bottom) continue;
      auto* row = reinterpret_cast<std::uint32_t*>(bits + y * stride) + p[0].x();
      std::fill(row + s[i].x0, row + s[i].x1, s[i].outline ? line : fill);
    }
    return true;
  }

 private:
  static constexpr int kPad = 128, kOrigin = 64;  // scratch picture; the first corner at kOrigin
  struct Key {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Key& k) const { return a == k.a && b == k.b; }
  };
  struct Span {
    std::int16_t dy, x0, x1;  // pixels x0 .. x1 - 1 of row dy, relative to the first corner
    bool outline;
  };
  struct Entry {
    Key key;
    int first = 0, count = 0;  // count < 0: the shape is drawn by the painter
    bool used = false;
  };

  const Entry& find(const Key& key, const DrawBatch& b, const DrawBatch::Op& o, int pen, int margin) {
    if (table_.empty() || 2 * (filled_ + 1) > static_cast<int>(table_.size())) {
      if (filled_ >= kMaxShapes || table_.empty()) {
        table_.assign(table_.empty() ? 4096 : table_.size(), Entry{});
        spans_.clear();
        filled_ = 0;
      } else {
        grow();
      }
    }
    const std::size_t mask = table_.size() - 1;
    std::size_t h = hash(key) & mask;
    while (table_[h].used) {
      if (table_[h].key == key) return table_[h];
      h = (h + 1) & mask;
    }
    Entry& e = table_[h];
    e.used = true;
    e.key = key;
    make(e, b, o, pen, margin);
    ++filled_;
    return e;
  }

  static std::size_t hash(const Key& k) {
    std::uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }

  void grow() {
    std::vector<Entry> old(table_.size() * 2);
    old.swap(table_);
    const std::size_t mask = table_.size() - 1;
    for (const Entry& e : old) {
      if (!e.used) continue;
      std::size_t h = hash(e.key) & mask;
      while (table_[h].used) h = (h + 1) & mask;
      table_[h] = e;
    }
  }

  // Draws the shape on the scratch picture, fill and outline in two
  // marking colours, and keeps the rows it covers.
  void make(Entry& e, const DrawBatch& b, const DrawBatch::Op& o, int pen, int margin) {
    e.first = static_cast<int>(spans_.size());
    e.count = -1;
    const QPoint* p = b.points.data() + o.first;
    QPoint q[kMaxCorners];
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int i = 0; i < o.count; ++i) {
      q[i] = p[i] - p[0] + QPoint(kOrigin, kOrigin);
      x0 = std::min(x0, p[i].x() - p[0].x());
      x1 = std::max(x1, p[i].x() - p[0].x());
      y0 = std::min(y0, p[i].y() - p[0].y());
      y1 = std::max(y1, p[i].y() - p[0].y());
    }
    x0 -= margin;
    y0 -= margin;
    x1 += margin;
    y1 += margin;
    {
      QPainter painter(&pad_);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      QPen outline(QColor(0, 255, 0));
      outline.setWidth(pen);
      painter.setPen(outline);
      if (o.fillStyle == FillStyle::Solid)
        painter.setBrush(QColor(0, 0, 255));
      else
        painter.setBrush(Qt::NoBrush);
      painter.drawPolygon(q, o.count);
    }
    bool inside = true;
    for (int y = y0; y <= y1; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(padbits_ + (kOrigin + y) * padstride_) + kOrigin;
      for (int x = x0; x <= x1;) {
        const std::uint32_t c = row[x] & 0xFFFFFF;
        if (c == 0) {
          ++x;
          continue;
        }
        if (y == y0 || y == y1 || x == x0) inside = false;
        int end = x + 1;
        while (end <= x1 && (row[end] & 0xFFFFFF) == c) ++end;
        if (end > x1) inside = false;
        if (c != 0x00FF00 && c != 0x0000FF) inside = false;
        spans_.push_back(Span{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                              static_cast<std::int16_t>(end), c == 0x00FF00});
        x = end;
      }
      std::fill(row + x0, row + x1 + 1, 0u);
    }
    if (inside)
      e.count = static_cast<int>(spans_.size()) - e.first;
    else
      spans_.resize(static_cast<std::size_t>(e.first));
  }

  static constexpr int kMaxShapes = 1 << 14;  // then the table starts again
  QImage pad_;
  uchar* padbits_ = nullptr;
  qsizetype padstride_ = 0;
  std::vector<Entry> table_;
  std::vector<Span> spans_;
  int filled_ = 0;
};

// Layers of the full size for the threads of a batch, and the rows each
// thread's operations reach, kept between batches.
struct Scratch {
  std::mutex lock;
  std::vector<QImage> layers;
  std::vector<Reach> reach;
  std::vector<std::unique_ptr<Footprints>> footprints;  // one per thread
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

constexpr std::size_t kParallelOps = 4000;  // smaller batches are drawn on one thread

}  // namespace

void ImageSurface::draw(const DrawBatch& batch) {
  if (batch.empty()) return;
  // Asked once: the system reads the count from a file at every call.
  static const unsigned hw = std::thread::hardware_concurrency();
  const int threads = static_cast<int>(std::min(8u, hw == 0 ? 1u : hw));
  const int width = image_.width(), height = image_.height();
  // The layers hold for drawing that does not read the picture.
  if (threads < 2 || batch.ops.size() < kParallelOps || lineMode != LineMode::Copy) {
    PainterSurface::draw(batch);
    return;
  }
  coverbatch(batch);
  finish();
  dirty = true;
  Scratch& sc = scratch();
  std::lock_guard<std::mutex> hold(sc.lock);
  sc.layers.resize(static_cast<std::size_t>(threads));
  sc.reach.resize(static_cast<std::size_t>(threads));
  sc.footprints.resize(static_cast<std::size_t>(threads));
  for (auto& f : sc.footprints)
    if (!f) f = std::make_unique<Footprints>();
  for (QImage& img : sc.layers)
    if (img.size() != image_.size() || img.format() != QImage::Format_ARGB32_Premultiplied)
      img = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  // footprints hold for a solid pen only
  const bool plain = lineStyle == LineStyle::Solid || lineStyle == LineStyle::InsideSolid;
  const int nops = static_cast<int>(batch.ops.size());
  const LineStyle style = lineStyle;
  const double ppc = pxPerCm_;
  // Each thread draws its share of the operations, in order, into a layer
  // of its own, cleared to no colour where they reach; the first share
  // straight into the picture. Every colour drawn is opaque, and every
  // pixel of a layer comes out as drawing on one thread makes it.
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  auto work = [&](int t) {
    const int first = static_cast<int>(static_cast<long long>(nops) * t / threads);
    const int last = static_cast<int>(static_cast<long long>(nops) * (t + 1) / threads);
    Reach all{width, height, -1, -1};
    for (int i = first; i < last && t > 0; ++i) {
      const Reach r = reachof(batch, batch.ops[static_cast<std::size_t>(i)], ppc, width, height);
      all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    }
    sc.reach[static_cast<std::size_t>(t)] = all;
    if (t > 0 && (all.x0 > all.x1 || all.y0 > all.y1)) return;
    QImage& img = t == 0 ? image_ : sc.layers[static_cast<std::size_t>(t)];
    Footprints& fp = *sc.footprints[static_cast<std::size_t>(t)];
    uchar* own = img.bits();
    const qsizetype ownstride = img.bytesPerLine();
    if (t > 0)
      for (int y = all.y0; y <= all.y1; ++y)
        std::memset(own + y * ownstride + all.x0 * 4, 0, static_cast<std::size_t>(all.x1 - all.x0 + 1) * 4);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    Replay r(p, style, LineMode::Copy, ppc);
    for (int i = first; i < last; ++i) {
      const DrawBatch::Op& o = batch.ops[static_cast<std::size_t>(i)];
      if (plain && o.kind == DrawBatch::Kind::Polygon && fp.draw(batch, o, own, ownstride, width, height, 0, height))
        continue;
      r.draw(batch, o);
    }
  };
  // The layers over the picture in their order, rows side by side: each
  // pixel takes the colour of the last layer that drew it, the colour of
  // the last operation that drew it.
  auto merge = [&](int t) {
    const int y0 = static_cast<int>(static_cast<long long>(height) * t / threads);
    const int y1 = static_cast<int>(static_cast<long long>(height) * (t + 1) / threads);
    for (int k = 1; k < threads; ++k) {
      const Reach& r = sc.reach[static_cast<std::size_t>(k)];
      const QImage& img = sc.layers[static_cast<std::size_t>(k)];
      const uchar* layer = img.constBits();
      const qsizetype layerstride = img.bytesPerLine();
      for (int y = std::max(y0, r.y0); y < std::min(y1, r.y1 + 1); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(layer + y * layerstride);
        auto* out = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        for (int x = r.x0; x <= r.x1; ++x)
          if (in[x] >> 24) out[x] = in[x];
      }
    }
  };
  const std::function<void(int)> steps[] = {work, merge};
  for (const std::function<void(int)>& step : steps) {
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(step, t);
    step(0);
    for (std::thread& t : pool) t.join();
  }
  takestate(batch);
}

QPainter* ImageSurface::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
  }
  dirty = true;
  return painter_.get();
}

// ---- the printer -----------------------------------------------------------

PrinterSurface::PrinterSurface(QPrinter& printer) : printer_(printer) {
  pxPerCm_ = printer.resolution() / 2.54;
}

PrinterSurface::~PrinterSurface() { finish(); }

const QPaintDevice* PrinterSurface::device() const { return &printer_; }

QPainter* PrinterSurface::painter() {
  if (failed_) return nullptr;
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_)) {
      painter_.reset();
      failed_ = true;
      return nullptr;
    }
  }
  return painter_.get();
}

bool PrinterSurface::finish() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
  return !failed_;
}

int PrinterSurface::deviceWidth() const { return printer_.width(); }
int PrinterSurface::deviceHeight() const { return printer_.height(); }

// ---- the recording ---------------------------------------------------------

namespace {
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
}  // namespace

void RecordingSurface::clear() {
  currentX = currentY = 0;
  ops.push_back("clear " + colorText(backColor));
}

void RecordingSurface::point(double x, double y, int color) {
  currentX = x;
  currentY = y;
  cover(x, y, x, y);
  ops.push_back("point " + num(x) + " " + num(y) + " " + colorText(color));
}

void RecordingSurface::line(double x1, double y1, double x2, double y2, int color) {
  currentX = x2;
  currentY = y2;
  coverline(x1, y1, x2, y2);
  ops.push_back("line " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + colorText(color));
}

void RecordingSurface::rectangle(double x1, double y1, double x2, double y2, int color, bool filled) {
  currentX = x2;
  currentY = y2;
  cover(x1, y1, x2, y2);
  std::string op = std::string(filled ? "box-filled " : "box ") + num(x1) + " " + num(y1) + " " + num(x2) + " " +
                   num(y2) + " " + colorText(color);
  if (!filled && fillStyle == FillStyle::Solid) op += " fill " + colorText(fillColor);
  ops.push_back(op);
}

void RecordingSurface::circle(double x, double y, double r, int color) {
  currentX = x;
  currentY = y;
  cover(x - r, y - r, x + r, y + r);
  std::string s = "circle " + num(x) + " " + num(y) + " " + num(r) + " " + colorText(color);
  if (fillStyle == FillStyle::Solid) s += " fill " + colorText(fillColor);
  ops.push_back(s);
}

void RecordingSurface::polygon(const std::vector<QPoint>& pts) {
  coverpixels(pts.data(), pts.size());
  std::string s = "polygon";
  for (const auto& p : pts) s += " " + std::to_string(p.x()) + "," + std::to_string(p.y());
  s += " " + colorText(foreColor);
  if (fillStyle == FillStyle::Solid) s += " fill " + colorText(fillColor);
  ops.push_back(s);
}

void RecordingSurface::print(const QString& text) {
  covertext(text);
  std::string s = "print " + num(currentX) + " " + num(currentY) + " " + colorText(foreColor) + " " +
                  (fontTransparent ? "" : "opaque " + colorText(backColor) + " ") + fontName.toStdString() + " " +
                  num(fontSize);
  if (fontBold) s += " bold";
  if (fontItalic) s += " italic";
  s += " \"" + text.toStdString() + "\"";
  ops.push_back(s);
  currentY += textHeight(text);
  currentX = 0;
}

void RecordingSurface::paintPicture(const QImage& img, double x, double y, double w, double h) {
  cover(x, y, x + w, y + h);
  ops.push_back("picture " + std::to_string(img.width()) + "x" + std::to_string(img.height()) + " " + num(x) +
                " " + num(y) + " " + num(w) + " " + num(h));
}

}  // namespace pui
