/*
 * Produces the legend texts: captions of the stress components, the title of the shown result, and
 * the value labels of the colour boxes. `legendlabels` takes one power of ten from
 * `legendexponent` and spaces the values evenly between the two ends. It divides each value by
 * that power and turns it into a whole number with `wholebelow`, so every label shares one
 * exponent.
 */
#include "post/legend.h"

#include <algorithm>
#include <cmath>

namespace post {

namespace {

const char* const kStressCaptions[13] = {
    "Direct Stress X-direction",    "Direct Stress Y-direction",    "Direct Stress Z-direction",
    "Shear stress XY-plane",        "Shear stress XZ-plane ",       "Shear stress YZ-plane ",
    "Bending Stress around X-Axis", "Bending Stress around Y-Axis", "Bending Stress around Z-Axis",
    "Torsion Shear around X-Axis",  "Torsion Shear around Y-Axis",  "Torsion Shear around Z-Axis",
    "Combined Stress (Von Mises)"};

// Int() of a scaled legend value: the largest whole number not above x,
// kept inside the range of the integer type (NaN gives 0).
long long wholebelow(double x) {
  if (std::isnan(x)) return 0;
  // Clamps below the limit of long long (about 9.22e18) so the cast never overflows; values beyond
  // it give plus or minus 9e18.
  constexpr double kLimit = 9.0e18;
  if (x >= kLimit) return static_cast<long long>(kLimit);
  if (x <= -kLimit) return -static_cast<long long>(kLimit);
  return static_cast<long long>(std::floor(x));
}

}  // namespace

// `c` is 1-based; 0, negatives and values above 13 give an empty caption.
const char* stresscaption(int c) { return c >= 1 && c <= 13 ? kStressCaptions[c - 1] : ""; }

std::string legendtitle(const model::ShownResult& r, bool elemstress) {
  if (r.data == model::ShownResult::Stresses || elemstress) return stresscaption(r.stresscomp);
  switch (r.dispcomp) {
    case 0: return "XYZ Displacements";
    case 1: return "X Displacements";
    case 2: return "Y Displacements";
    case 3: return "Z Displacements";
    default: return "";
  }
}

int legendexponent(double dispmin, double dispmax) {
  double r = std::max(std::fabs(dispmin), std::fabs(dispmax));
  if (r == 0 || !std::isfinite(r)) r = 1;
  // Example: the range -0.5..12345 gives r 12345 and log10 4.09, floored to 4, so the exponent is
  // 2 and 12345 shows as "123 E2".
  return static_cast<int>(std::floor(std::log10(r))) - 2;
}

std::string legendtext(long long n, int e) { return std::to_string(n) + " E" + std::to_string(e); }

LegendLabels legendlabels(double dispmin, double dispmax, int contourtype, bool rounddown) {
  LegendLabels l;
  l.exponent = legendexponent(dispmin, dispmax);
  const double scale = std::pow(10.0, l.exponent);
  const double r = dispmax - dispmin;
  if (contourtype == 1) {
    l.count = 10;
    for (int i = 0; i <= 9; ++i) {
      // Ten levels run from dispmin to dispmax in nine steps, and level i goes to label 9 - i, so
      // the maximum is on top. Example: 0..900 gives exponent 0 (log10 900 is 2.95, floored to 2,
      // minus 2), so the labels run from "900 E0" at the top to "0 E0".
      const double v = dispmin + i * r / 9;
      l.text[9 - i] = legendtext(wholebelow(v / scale), l.exponent);
    }
  } else {
    l.count = 11;
    for (int i = 0; i <= 10; ++i) {
      const double v = dispmin + i * r / 10;
      // Adding 0.5 before flooring rounds to the nearest value with halves up; `rounddown` keeps
      // plain flooring. Example: 5..1005 has exponent 1, so the lowest edge 5 becomes 0.5 + 0.5 =
      // "1 E1", or "0 E1" when rounding down.
      l.text[10 - i] = legendtext(wholebelow(v / scale + (rounddown ? 0.0 : 0.5)), l.exponent);
    }
  }
  return l;
}

}  // namespace post
