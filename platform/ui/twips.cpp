/*
 * 1440 over the widget's logical horizontal dots per inch, taking 96 when there is no widget or
 * its value is not positive.
 */
#include "platform/ui/twips.h"

#include <QWidget>

namespace pui {

double twipsperpixel(const QWidget* w) {
  const int dpi = w ? w->logicalDpiX() : 96;
  return 1440.0 / (dpi > 0 ? dpi : 96);
}

}  // namespace pui
