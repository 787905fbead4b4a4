#include "toolbars/pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "toolbars/barmodel.h"

namespace toolbars {

namespace {

// Every picture is drawn on a 16 x 16 grid.
const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 90, 190);
const QColor kRed(200, 40, 40);
const QColor kGreen(30, 140, 60);
const QColor kYellow(235, 190, 60);
const QColor kGrey(150, 150, 150);

QPen pen(const QColor& c, qreal w = 1.2) {
  QPen p(c, w);
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

void arrowhead(QPainter& p, QPointF tip, QPointF from, const QColor& c, qreal len = 3.5) {
  const QPointF d = tip - from;
  const qreal n = std::hypot(d.x(), d.y());
  if (n <= 0) return;
  const QPointF u(d.x() / n, d.y() / n), v(-u.y(), u.x());
  QPolygonF head;
  head << tip << tip - u * len + v * (len * 0.6) << tip - u * len - v * (len * 0.6);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(head);
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal w = 1.2) {
  p.setPen(pen(c, w));
  p.drawLine(from, to);
  arrowhead(p, to, from, c);
}

void node(QPainter& p, QPointF at, const QColor& c = kInk, qreal r = 1.6) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(at, r, r);
}

void page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top() + 3);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(pen(kInk, 1));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
  p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void plus(QPainter& p, QPointF c, const QColor& col = kGreen, qreal s = 2.6) {
  p.setPen(pen(col, 1.8));
  p.drawLine(c - QPointF(s, 0), c + QPointF(s, 0));
  p.drawLine(c - QPointF(0, s), c + QPointF(0, s));
}

void quad(QPainter& p, const QColor& fill, bool nodes) {
  QPolygonF q;
  q << QPointF(2.5, 4) << QPointF(11, 2.5) << QPointF(13, 11.5) << QPointF(3.5, 13);
  p.setPen(pen(kBlue, 1.3));
  p.setBrush(fill);
  p.drawPolygon(q);
  if (nodes)
    for (const QPointF& c : q) node(p, c, kInk, 1.3);
}

void magnifier(QPainter& p, bool zoomin) {
  p.setPen(pen(kInk, 1.6));
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
  p.setPen(pen(kInk, 2.4));
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
  p.setPen(pen(kInk, 1.4));
  p.drawLine(QPointF(4.3, 6.5), QPointF(8.7, 6.5));
  if (zoomin) p.drawLine(QPointF(6.5, 4.3), QPointF(6.5, 8.7));
}

void cube(QPainter& p, bool hidden) {
  const QPointF f[4] = {{2, 6}, {10, 6}, {10, 14}, {2, 14}};
  const QPointF b[4] = {{6, 2}, {14, 2}, {14, 10}, {6, 10}};
  if (hidden) {
    p.setPen(pen(kInk, 1));
    p.setBrush(QColor(180, 200, 230));
    p.drawPolygon(QPolygonF({f[0], b[0], b[1], f[1]}));
    p.setBrush(QColor(120, 150, 200));
    p.drawPolygon(QPolygonF({f[1], b[1], b[2], f[2]}));
    p.setBrush(QColor(210, 225, 245));
    p.drawPolygon(QPolygonF({f[0], f[1], f[2], f[3]}));
    return;
  }
  p.setPen(pen(kInk, 1));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    p.drawLine(f[i], f[(i + 1) % 4]);
    p.drawLine(b[i], b[(i + 1) % 4]);
    p.drawLine(f[i], b[i]);
  }
}

void letters(QPainter& p, const char* text) {
  p.setPen(pen(kBlue, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  QFont font;
  font.setPixelSize(7);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QString::fromLatin1(text));
}

// A turn arrow around the centre, horizontal (about the vertical axis) or
// vertical, in the given sense.
void turnarrow(QPainter& p, bool horizontal, bool positive) {
  p.save();
  p.translate(8, 8);
  if (!horizontal) p.rotate(90);
  if (!positive) p.scale(-1, 1);
  p.setPen(pen(kGrey, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(0, 0), 6.5, 2.5);
  QPainterPath path;
  path.moveTo(-6, 1);
  path.cubicTo(-4, 5, 4, 5, 6, 1);
  p.setPen(pen(kGreen, 1.8));
  p.drawPath(path);
  arrowhead(p, QPointF(6.6, -0.5), QPointF(5, 3), kGreen, 4);
  p.restore();
}

void draw(QPainter& p, int bar, int index) {
  switch (bar) {
    case kFileBar:
      switch (index) {
        case 0: page(p, QRectF(3, 1.5, 10, 13)); break;
        case 1: {
          p.setPen(pen(kInk, 1));
          p.setBrush(kYellow.darker(115));
          p.drawRect(QRectF(1.5, 4, 12, 9.5));
          p.setBrush(kYellow);
          p.drawPolygon(QPolygonF({QPointF(3.5, 7), QPointF(15, 7), QPointF(13, 13.5), QPointF(1.5, 13.5)}));
          break;
        }
        case 2:
          p.setPen(pen(kInk, 1));
          p.setBrush(kBlue);
          p.drawRect(QRectF(2, 2, 12, 12));
          p.setBrush(kPaper);
          p.drawRect(QRectF(4.5, 2, 7, 5));
          p.setBrush(QColor(200, 200, 200));
          p.drawRect(QRectF(4, 9.5, 8, 4.5));
          break;
        case 3:
          p.setPen(pen(kInk, 1));
          p.setBrush(kPaper);
          p.drawRect(QRectF(4.5, 1.5, 7, 5));
          p.setBrush(QColor(190, 190, 190));
          p.drawRect(QRectF(1.5, 6.5, 13, 5.5));
          p.setBrush(kPaper);
          p.drawRect(QRectF(4.5, 10, 7, 4.5));
          node(p, QPointF(12.5, 8.3), kGreen, 0.8);
          break;
      }
      break;
    case kEditBar:
      switch (index) {
        case 0:
          p.setPen(pen(kRed, 2.4));
          p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
          p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
          break;
        case 1:
          p.setPen(pen(kInk, 1.2));
          p.setBrush(Qt::NoBrush);
          p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
          p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
          p.setPen(pen(kGrey.darker(130), 1.4));
          p.drawLine(QPointF(6, 10.3), QPointF(11.5, 1.5));
          p.drawLine(QPointF(10, 10.3), QPointF(4.5, 1.5));
          break;
        case 2:
          page(p, QRectF(1.5, 1.5, 8.5, 10.5));
          page(p, QRectF(6, 4, 8.5, 10.5));
          break;
        case 3:
          p.setPen(pen(kInk, 1));
          p.setBrush(QColor(190, 140, 80));
          p.drawRect(QRectF(2, 2.5, 10, 12));
          p.setBrush(QColor(200, 200, 200));
          p.drawRect(QRectF(4.5, 1.5, 5, 2.5));
          page(p, QRectF(7, 6, 7.5, 8.5));
          break;
        case 4: {
          QPainterPath path;
          path.moveTo(3.5, 7);
          path.cubicTo(6, 2.5, 14, 3, 13, 10);
          path.cubicTo(12.5, 12.5, 10, 13.5, 8, 13.5);
          p.setPen(pen(kBlue, 1.8));
          p.setBrush(Qt::NoBrush);
          p.drawPath(path);
          arrowhead(p, QPointF(2, 8.5), QPointF(5, 5), kBlue, 4.5);
          break;
        }
        case 5:
          arrow(p, QPointF(8, 8), QPointF(8, 1.5), kInk);
          arrow(p, QPointF(8, 8), QPointF(8, 14.5), kInk);
          arrow(p, QPointF(8, 8), QPointF(1.5, 8), kInk);
          arrow(p, QPointF(8, 8), QPointF(14.5, 8), kInk);
          break;
      }
      break;
    case kSelectBar:
      switch (index) {
        case 0:
          p.setPen(pen(kGrey, 1));
          p.drawLine(QPointF(1, 8), QPointF(15, 8));
          p.drawLine(QPointF(8, 1), QPointF(8, 15));
          node(p, QPointF(8, 8), kRed, 2.6);
          break;
        case 1: quad(p, QColor(235, 240, 250), true); break;
        case 2: {
          quad(p, QColor(150, 190, 240), false);
          p.setPen(pen(kBlue.lighter(130), 0.8));
          for (qreal x = 4; x < 13; x += 3) p.drawLine(QPointF(x, 12.5), QPointF(x + 2, 3.5));
          break;
        }
        case 3: {
          QPainterPath path;
          path.moveTo(1.5, 13);
          path.cubicTo(4, 1, 11, 16, 14.5, 3);
          p.setPen(pen(kGreen, 1.8));
          p.setBrush(Qt::NoBrush);
          p.drawPath(path);
          break;
        }
        case 4:
          p.setPen(pen(kInk, 1.1));
          p.setBrush(Qt::NoBrush);
          p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
          p.drawLine(QPointF(8, 0.5), QPointF(8, 4));
          p.drawLine(QPointF(8, 12), QPointF(8, 15.5));
          p.drawLine(QPointF(0.5, 8), QPointF(4, 8));
          p.drawLine(QPointF(12, 8), QPointF(15.5, 8));
          node(p, QPointF(8, 8), kRed, 1.8);
          break;
      }
      break;
    case kAddBar:
      switch (index) {
        case 0:
          node(p, QPointF(6, 10), kInk, 2.4);
          plus(p, QPointF(11.5, 4.5));
          break;
        case 1:
          p.save();
          p.scale(0.8, 0.8);
          p.translate(0, 3);
          quad(p, QColor(235, 240, 250), true);
          p.restore();
          plus(p, QPointF(12.5, 3.5));
          break;
        case 2:
          p.setPen(pen(kBlue, 1));
          p.setBrush(QColor(235, 240, 250));
          p.drawRect(QRectF(2, 2, 12, 12));
          for (qreal c = 6; c < 14; c += 4) {
            p.drawLine(QPointF(c, 2), QPointF(c, 14));
            p.drawLine(QPointF(2, c), QPointF(14, c));
          }
          break;
        case 3: cube(p, true); break;
        case 4: {
          node(p, QPointF(8, 3.5), kInk, 1.8);
          p.setPen(pen(kInk, 1.1));
          p.setBrush(QColor(120, 200, 140));
          p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(13, 11), QPointF(3, 11)}));
          p.drawLine(QPointF(1.5, 11), QPointF(14.5, 11));
          for (qreal x = 3; x <= 14; x += 2.5) p.drawLine(QPointF(x, 11), QPointF(x - 2, 14));
          break;
        }
        case 5:
          arrow(p, QPointF(8, 1), QPointF(8, 11), kRed, 1.8);
          node(p, QPointF(8, 13), kInk, 2);
          break;
        case 6:
          p.setPen(pen(kInk, 1.8));
          p.drawLine(QPointF(1.5, 13.5), QPointF(14.5, 13.5));
          for (qreal x = 3; x <= 13; x += 3.3) arrow(p, QPointF(x, 3), QPointF(x, 11.5), kRed, 1);
          p.setPen(pen(kRed, 1));
          p.drawLine(QPointF(3, 3), QPointF(12.9, 3));
          break;
      }
      break;
    case kGraphicsBar:
      p.setBrush(Qt::NoBrush);
      switch (index) {
        case 0:
          p.setPen(pen(kGreen, 1.6));
          p.drawLine(QPointF(3, 13), QPointF(13, 3));
          node(p, QPointF(3, 13));
          node(p, QPointF(13, 3));
          break;
        case 1:
          p.setPen(pen(kGreen, 1.6));
          p.drawEllipse(QPointF(8, 8), 5.8, 5.8);
          node(p, QPointF(8, 8), kInk, 1);
          break;
        case 2: {
          QPainterPath path;
          path.moveTo(2, 13);
          path.arcTo(QRectF(2, 3, 12, 20), 180, -180);
          p.setPen(pen(kGreen, 1.6));
          p.drawPath(path);
          node(p, QPointF(2, 13));
          node(p, QPointF(14, 13));
          break;
        }
        case 3:
          p.setPen(pen(kGreen, 1.4));
          p.drawLine(QPointF(2, 13), QPointF(14, 4));
          p.drawLine(QPointF(2, 4), QPointF(14, 13));
          node(p, QPointF(8, 8.5), kRed, 2);
          break;
        case 4: {
          p.setPen(pen(kGreen, 1.6));
          p.drawLine(QPointF(2, 12), QPointF(8, 7));
          QPen dash = pen(kGreen, 1.2);
          dash.setStyle(Qt::DotLine);
          p.setPen(dash);
          p.drawLine(QPointF(8, 7), QPointF(12, 3.7));
          arrowhead(p, QPointF(14, 2), QPointF(8, 7), kGreen, 4);
          node(p, QPointF(2, 12));
          break;
        }
      }
      break;
    case kViewBar:
      switch (index) {
        case 0: {
          QPainterPath path;
          path.arcMoveTo(QRectF(2.5, 2.5, 11, 11), 60);
          path.arcTo(QRectF(2.5, 2.5, 11, 11), 60, 270);
          p.setPen(pen(kBlue, 1.8));
          p.setBrush(Qt::NoBrush);
          p.drawPath(path);
          arrowhead(p, QPointF(13.5, 3.5), QPointF(9, 1.8), kBlue, 4.5);
          break;
        }
        case 1:
          p.setPen(pen(kGrey, 1));
          p.setBrush(QColor(235, 240, 250));
          p.drawRect(QRectF(4.5, 4.5, 7, 7));
          arrow(p, QPointF(5.5, 5.5), QPointF(1.3, 1.3), kInk, 1.1);
          arrow(p, QPointF(10.5, 5.5), QPointF(14.7, 1.3), kInk, 1.1);
          arrow(p, QPointF(5.5, 10.5), QPointF(1.3, 14.7), kInk, 1.1);
          arrow(p, QPointF(10.5, 10.5), QPointF(14.7, 14.7), kInk, 1.1);
          break;
        case 2: magnifier(p, false); break;
        case 3: magnifier(p, true); break;
        case 4: cube(p, false); break;
        case 5: letters(p, "XY"); break;
        case 6: letters(p, "XZ"); break;
        case 7: letters(p, "ZY"); break;
        case 8: turnarrow(p, true, true); break;
        case 9: turnarrow(p, true, false); break;
        case 10: turnarrow(p, false, false); break;
        case 11: turnarrow(p, false, true); break;
      }
      break;
    case kResultBar:
      switch (index) {
        case 0: {
          QPen dash = pen(kGrey, 1);
          dash.setStyle(Qt::DashLine);
          p.setPen(dash);
          p.drawLine(QPointF(1.5, 5), QPointF(14.5, 5));
          QPainterPath path;
          path.moveTo(1.5, 5);
          path.cubicTo(6, 5, 10, 9, 14.5, 13);
          p.setPen(pen(kRed, 1.8));
          p.setBrush(Qt::NoBrush);
          p.drawPath(path);
          p.setPen(pen(kInk, 1.4));
          p.drawLine(QPointF(1.5, 2), QPointF(1.5, 8));
          break;
        }
        case 1: {
          const QColor bands[] = {QColor(30, 60, 220), QColor(30, 180, 230), QColor(40, 200, 80),
                                  QColor(240, 220, 40), QColor(240, 130, 30), QColor(220, 30, 30)};
          p.setPen(Qt::NoPen);
          for (int i = 0; i < 6; ++i) {
            p.setBrush(bands[i]);
            p.drawRect(QRectF(1.5 + i * 13.0 / 6, 1.5, 13.0 / 6 + 0.1, 13));
          }
          p.setPen(pen(kInk, 1));
          p.setBrush(Qt::NoBrush);
          p.drawRect(QRectF(1.5, 1.5, 13, 13));
          break;
        }
        case 2: {
          const QColor parts[] = {QColor(30, 60, 220), QColor(40, 200, 80), QColor(240, 220, 40),
                                  QColor(220, 30, 30)};
          for (int i = 0; i < 4; ++i) {
            p.setPen(pen(parts[i], 2.6));
            p.drawLine(QPointF(2 + i * 3, 13 - i * 3), QPointF(5 + i * 3, 10 - i * 3));
          }
          node(p, QPointF(2, 13));
          node(p, QPointF(14, 1.8));
          break;
        }
      }
      break;
    case kHiddenLineBar: cube(p, index == 0); break;
    default: break;
  }
}

}  // namespace

QPixmap buttonpicture(int bar, int index, int size, qreal devicepixelratio) {
  QPixmap pm(QSize(size, size) * devicepixelratio);
  pm.setDevicePixelRatio(devicepixelratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 16.0, size / 16.0);
  draw(p, bar, index);
  return pm;
}

QPixmap toolbarpicture(int bar, int size, qreal devicepixelratio) {
  const int n = buttoncount(bar);
  const int pitch = size + size / 4;
  QPixmap pm(QSize(std::max(1, n * pitch), size) * devicepixelratio);
  pm.setDevicePixelRatio(devicepixelratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  for (int i = 0; i < n; ++i) p.drawPixmap(i * pitch, 0, buttonpicture(bar, i, size, devicepixelratio));
  return pm;
}

QCursor zoompointer() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    magnifier(p, true);
  }
  return QCursor(pm, 13, 13);
}

}  // namespace toolbars
