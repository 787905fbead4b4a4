#pragma once
// Lengths of the window layouts in twips: 1440 to the inch, which is 15 to a
// pixel at the usual 96 logical dots per inch. Every conversion between
// twips and pixels of the program goes through here.
#include <cmath>

class QWidget;

namespace pui {

struct Twips {
  double value = 0;
};

// Twips per pixel on the screen of a widget (1440 over its logical dots per
// inch); 15 without a widget.
double twipsperpixel(const QWidget* w);

// A length in twips as whole pixels, rounded to the nearest.
inline int topixels(Twips t, double twipsperpixel) {
  return static_cast<int>(std::lround(t.value / twipsperpixel));
}
// A length in pixels in twips.
inline Twips totwips(double pixels, double twipsperpixel) { return Twips{pixels * twipsperpixel}; }

}  // namespace pui
