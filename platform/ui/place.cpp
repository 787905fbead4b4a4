#include "platform/ui/place.h"

#include <QRect>
#include <QVariant>
#include <QWidget>

namespace pui {

namespace {
// The place kept while the window is hidden for picking.
constexpr const char* kKeptPlace = "pui.keptplace";
}  // namespace

QPoint clientplace(const QWidget* w) { return w->geometry().topLeft(); }

void placeclient(QWidget* w, QPoint p) {
  if (!w->testAttribute(Qt::WA_Resized)) w->adjustSize();
  // The client geometry, never the frame's: the window manager places the
  // frame around it.
  w->setGeometry(QRect(p, w->size()));
}

void hidekeepingplace(QWidget* w) {
  w->setProperty(kKeptPlace, clientplace(w));
  w->hide();
}

void restoreplace(QWidget* w) {
  const QVariant kept = w->property(kKeptPlace);
  if (!kept.isValid()) return;
  w->setProperty(kKeptPlace, QVariant());
  placeclient(w, kept.toPoint());
}

}  // namespace pui
