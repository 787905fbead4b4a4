#pragma once
// The pictures of the toolbar buttons, drawn here (no image files), the
// pictures of whole toolbars for the toolbar options, and the pointer that
// view 1 shows while the click-zoom command waits.
#include <QCursor>
#include <QPixmap>

namespace toolbars {

// The picture of button `index` of toolbar `bar`, `size` pixels square
// (device independent; sharp on high-density screens).
QPixmap buttonpicture(int bar, int index, int size, qreal devicepixelratio = 1.0);
// The buttons of one toolbar side by side, for the toolbar options.
QPixmap toolbarpicture(int bar, int size, qreal devicepixelratio = 1.0);
// A magnifying glass with a plus, its hot spot at the glass's centre.
QCursor zoompointer();

}  // namespace toolbars
