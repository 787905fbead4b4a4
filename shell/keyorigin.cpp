#include "shell/keyorigin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace shell {

KeyOrigin::KeyOrigin(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

bool KeyOrigin::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QObject::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  QWidget* window = widget->window();
  Held& held = keys_[key->key()];
  // Times of 0 are no window system's (events a program makes itself).
  const unsigned long long time = key->timestamp();
  if (type == QEvent::KeyRelease) {
    held.released = time;
  } else if (!key->isAutoRepeat() && (time == 0 || time != held.released)) {
    // A key going down: the window it goes down in is its own. (The
    // shortcut map asks the focus widget first, and a shortcut taken there
    // sends no key press.)
    held.window = window;
    return QObject::eventFilter(watched, event);
  }
  // Its repeats and its release: the window's own, or no one's. A key
  // stays with its window until it goes down again, so that a release a
  // widget leaves alone goes on to its parents.
  if (held.window && held.window == window) return QObject::eventFilter(watched, event);
  // Held down from another window: taken here by nothing, no shortcut
  // either.
  event->accept();
  return true;
}

}  // namespace shell
