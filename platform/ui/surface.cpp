#include "platform/ui/surface.h"

#include <QPainter>
#include <QPrinter>
#include <cstdio>

#include "platform/ui/fonts.h"

namespace pui {

std::string colorText(int c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 255, (c >> 8) & 255, (c >> 16) & 255);
  return buf;
}

void DrawSurface::lineTo(double x, double y, int color) { line(currentX, currentY, x, y, color); }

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
  switch (lineMode) {
    case LineMode::Copy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case LineMode::Xor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case LineMode::Invert: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
  }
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
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  p->drawPoint(QPointF(x * pxPerCm_, y * pxPerCm_));
}

void PainterSurface::line(double x1, double y1, double x2, double y2, int color) {
  currentX = x2;
  currentY = y2;
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  p->drawLine(QPointF(x1 * pxPerCm_, y1 * pxPerCm_), QPointF(x2 * pxPerCm_, y2 * pxPerCm_));
}

void PainterSurface::rectangle(double x1, double y1, double x2, double y2, int color, bool filled) {
  currentX = x2;
  currentY = y2;
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  if (filled) p->setBrush(toQColor(color));
  p->drawRect(QRectF(QPointF(x1 * pxPerCm_, y1 * pxPerCm_), QPointF(x2 * pxPerCm_, y2 * pxPerCm_)).normalized());
}

void PainterSurface::circle(double x, double y, double r, int color) {
  currentX = x;
  currentY = y;
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, color);
  p->drawEllipse(QPointF(x * pxPerCm_, y * pxPerCm_), r * pxPerCm_, r * pxPerCm_);
}

void PainterSurface::polygon(const std::vector<QPoint>& pts) {
  if (pts.empty()) return;
  QPainter* p = painter();
  if (!p) return;
  prepare(*p, foreColor);
  if (pts.size() == 2)
    p->drawLine(pts[0], pts[1]);
  else
    p->drawPolygon(pts.data(), static_cast<int>(pts.size()));
}

void PainterSurface::print(const QString& text) {
  QPainter* p = painter();
  const QFont f = currentFont();
  if (p) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(f);
    p->setPen(toQColor(foreColor));
    const QFontMetricsF m(f, p->device());
    p->drawText(QPointF(currentX * pxPerCm_, currentY * pxPerCm_ + m.ascent()), text);
  }
  currentY += textHeight(text);
  currentX = 0;
}

void PainterSurface::paintPicture(const QImage& img, double x, double y, double w, double h) {
  QPainter* p = painter();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(QRectF(x * pxPerCm_, y * pxPerCm_, w * pxPerCm_, h * pxPerCm_), img);
}

double PainterSurface::textWidth(const QString& text) const {
  return QFontMetricsF(currentFont()).horizontalAdvance(text) / pxPerCm_;
}

double PainterSurface::textHeight(const QString&) const {
  return QFontMetricsF(currentFont()).height() / pxPerCm_;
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

const QImage& ImageSurface::image() {
  finish();
  return image_;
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
  ops.push_back("point " + num(x) + " " + num(y) + " " + colorText(color));
}

void RecordingSurface::line(double x1, double y1, double x2, double y2, int color) {
  currentX = x2;
  currentY = y2;
  ops.push_back("line " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + colorText(color));
}

void RecordingSurface::rectangle(double x1, double y1, double x2, double y2, int color, bool filled) {
  currentX = x2;
  currentY = y2;
  ops.push_back(std::string(filled ? "box-filled " : "box ") + num(x1) + " " + num(y1) + " " + num(x2) + " " +
                num(y2) + " " + colorText(color));
}

void RecordingSurface::circle(double x, double y, double r, int color) {
  currentX = x;
  currentY = y;
  std::string s = "circle " + num(x) + " " + num(y) + " " + num(r) + " " + colorText(color);
  if (fillStyle == FillStyle::Solid) s += " fill " + colorText(fillColor);
  ops.push_back(s);
}

void RecordingSurface::polygon(const std::vector<QPoint>& pts) {
  std::string s = "polygon";
  for (const auto& p : pts) s += " " + std::to_string(p.x()) + "," + std::to_string(p.y());
  s += " " + colorText(foreColor);
  if (fillStyle == FillStyle::Solid) s += " fill " + colorText(fillColor);
  ops.push_back(s);
}

void RecordingSurface::print(const QString& text) {
  std::string s = "print " + num(currentX) + " " + num(currentY) + " " + colorText(foreColor) + " " +
                  fontName.toStdString() + " " + num(fontSize);
  if (fontBold) s += " bold";
  if (fontItalic) s += " italic";
  s += " \"" + text.toStdString() + "\"";
  ops.push_back(s);
  currentY += textHeight(text);
  currentX = 0;
}

void RecordingSurface::paintPicture(const QImage& img, double x, double y, double w, double h) {
  ops.push_back("picture " + std::to_string(img.width()) + "x" + std::to_string(img.height()) + " " + num(x) +
                " " + num(y) + " " + num(w) + " " + num(h));
}

}  // namespace pui
