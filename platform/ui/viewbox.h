#pragma once
// A picture box: a widget that shows its retained drawing surface and
// reports mouse and key input in centimetres from its upper-left corner.
#include <QWidget>

#include "platform/ui/surface.h"

namespace pui {

class ViewBox : public QWidget {
  Q_OBJECT
 public:
  explicit ViewBox(QWidget* parent = nullptr);
  ImageSurface& surface() { return surface_; }
  // Device pixels per centimetre of the screen the box is on.
  double pixelsPerCm() const;

 signals:
  // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt
  void mousePressed(int button, int shift, double x, double y);
  void mouseMoved(int button, int shift, double x, double y);
  void mouseReleased(int button, int shift, double x, double y);
  void doubleClicked();
  void keyPressed(int key, int shift);
  void resized();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  ImageSurface surface_;
};

// Mouse buttons and key modifiers as the classic numbers.
int buttonCode(Qt::MouseButtons b);
int shiftCode(Qt::KeyboardModifiers m);

}  // namespace pui
