#pragma once
// The texts of the result legends: the title of the displayed quantity and
// the values of the colour boxes, all written as a whole number, " E" and
// one exponent common to the legend, chosen so that the larger magnitude of
// the range shows three digits.
#include <array>
#include <string>

#include "model/shownresult.h"

namespace post {

// Caption of stress component c (1..13) as the options dialog shows it;
// empty outside 1..13.
const char* stresscaption(int c);

// Title of the legend of the result on show: the stress component's
// caption for stresses (and always for the element-stress display), else
// "XYZ Displacements", "X Displacements", ... by the displacement component.
std::string legendtitle(const model::ShownResult& r, bool elemstress);

// Common exponent: Int(log10 r) - 2 with r the larger magnitude of the two
// ends (1 when both are 0, or when r is not finite).
int legendexponent(double dispmin, double dispmax);

// "N Ee": N written plainly (a minus sign only when negative), e likewise.
std::string legendtext(long long n, int e);

// The value labels sindex(0..10), label 0 at the top. Filled contour
// (contourtype 0): eleven values at the band edges, rounded to the
// nearest (halves up), or down with `rounddown` (the printed legend);
// label i shows band edge 10 - i. Contour lines: ten values at the
// levels, always rounded down; label 10 is not used (empty).
struct LegendLabels {
  int exponent = 0;
  int count = 0;  // 11 or 10
  std::array<std::string, 11> text;
};
LegendLabels legendlabels(double dispmin, double dispmax, int contourtype, bool rounddown = false);

}  // namespace post
