/*
 * Guards over Qt's override-cursor stack. Each live WaitCursor pushes a wait cursor and is counted
 * in depth. A NormalCursor pushes an arrow only while some override cursor is active.
 */
#include "platform/ui/waitcursor.h"

#include <QApplication>
#include <QCursor>

namespace pui {

namespace {
int depth = 0;
}

WaitCursor::WaitCursor() {
  ++depth;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor() {
  QApplication::restoreOverrideCursor();
  --depth;
}

NormalCursor::NormalCursor() : pushed_(QApplication::overrideCursor() != nullptr) {
  if (pushed_) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

NormalCursor::~NormalCursor() {
  if (pushed_) QApplication::restoreOverrideCursor();
}

int waitCursorDepth() { return depth; }

}  // namespace pui
