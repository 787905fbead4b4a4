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

int waitCursorDepth() { return depth; }

}  // namespace pui
