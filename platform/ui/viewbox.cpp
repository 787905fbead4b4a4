/*
 * Shows an ImageSurface's picture with a dotted rubber band over it, and turns Qt mouse and key
 * events into signals carrying classic button and shift numbers and positions in centimetres.
 */
#include "platform/ui/viewbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/fonts.h"

namespace pui {

// Each pressed button sets its own bit, so left and right together give 3.
int buttonCode(Qt::MouseButtons b) {
  int c = 0;
  if (b & Qt::LeftButton) c |= 1;
  if (b & Qt::RightButton) c |= 2;
  if (b & Qt::MiddleButton) c |= 4;
  return c;
}

int shiftCode(Qt::KeyboardModifiers m) {
  int c = 0;
  if (m & Qt::ShiftModifier) c |= 1;
  if (m & Qt::ControlModifier) c |= 2;
  if (m & Qt::AltModifier) c |= 4;
  return c;
}

ViewBox::ViewBox(QWidget* parent) : QWidget(parent) {
  // Strong focus lets the box take key presses. Mouse tracking reports moves with no button held.
  // The opaque attribute suits a paint that covers the widget with the image.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  surface_.setPixelsPerCm(pixelsPerCm());
}

// At the usual 96 logical dots per inch this is 96 / 2.54, about 37.8.
double ViewBox::pixelsPerCm() const { return logicalDpiX() / 2.54; }

void ViewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, surface_.image());
  // The rubber band lies over the picture, not in it.
  if (const ImageSurface::Band& band = surface_.band(); band.shown) {
    p.setPen(QPen(toQColor(band.color), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band.rect);
  }
  // The screen now shows what the surface holds.
  surface_.dirty = false;
}

void ViewBox::resizeEvent(QResizeEvent*) {
  surface_.setPixelsPerCm(pixelsPerCm());
  // The picture is cleared at the new size before resized is emitted.
  surface_.resize(width(), height());
  emit resized();
}

void ViewBox::mousePressEvent(QMouseEvent* e) {
  const double k = pixelsPerCm();
  emit mousePressed(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x() / k,
                    e->position().y() / k);
}

void ViewBox::mouseMoveEvent(QMouseEvent* e) {
  const double k = pixelsPerCm();
  emit mouseMoved(buttonCode(e->buttons()), shiftCode(e->modifiers()), e->position().x() / k,
                  e->position().y() / k);
  // A handler of the signal may have drawn, so a repaint is asked for only when the surface
  // changed.
  if (surface_.dirty) update();
}

void ViewBox::mouseReleaseEvent(QMouseEvent* e) {
  const double k = pixelsPerCm();
  emit mouseReleased(buttonCode(e->button()), shiftCode(e->modifiers()), e->position().x() / k,
                     e->position().y() / k);
  if (surface_.dirty) update();
}

void ViewBox::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

void ViewBox::keyPressEvent(QKeyEvent* e) { emit keyPressed(e->key(), shiftCode(e->modifiers())); }

}  // namespace pui
