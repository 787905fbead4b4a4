#include "views/layout.h"

#include <cmath>

namespace views {

ViewPlacement oneviewplacement(const WindowMetrics& w) {
  ViewPlacement p;
  p.singleview = true;
  p.visible = {false, true, false, false, false};
  Placement& b = p.box[1];
  b.left = w.layoutleft;
  b.top = 0;
  p.layoutheight = w.innerheight - w.layoutunit - w.toolbarheight - w.barheight - 2;
  const float width = static_cast<float>(w.innerwidth - w.layoutleft - w.layoutleftmin);
  if (width > 0) b.width = width;
  if (p.layoutheight > 0) {
    b.top = w.toolbartop + w.toolbarheight + w.barheight;
    b.height = p.layoutheight;
  }
  p.changed = true;
  return p;
}

ViewPlacement fourviewplacement(const WindowMetrics& w) {
  ViewPlacement p;
  p.singleview = false;
  p.visible = {false, true, true, true, true};
  const double avail = w.innerheight - w.layoutunit - w.toolbarheight - w.barheight;
  p.layoutheight = avail / 2 * 0.995;
  const double width = (w.innerwidth - w.layoutleft - w.layoutleftmin) / 2 * 0.995;
  if (!(p.layoutheight > 0)) return p;  // nothing moves, the layout state stays
  const double top = w.toolbartop + w.toolbarheight + w.barheight;
  const double row2 = top + avail / 2;
  const double tops[5] = {0, top, top, row2, row2};
  const double lefts[5] = {0, w.layoutleft, w.layoutleft + width, w.layoutleft,
                           w.layoutleft + width};
  for (int v = 1; v <= 4; ++v) {
    p.box[v].left = lefts[v];
    p.box[v].top = tops[v];
    p.box[v].width = width;
    p.box[v].height = p.layoutheight;
  }
  p.changed = true;
  return p;
}

int roundint16(double x) {
  double r = std::nearbyint(x);  // default rounding: half to even
  if (r > 32767) r = 32767;
  if (r < -32768) r = -32768;
  return static_cast<int>(r);
}

ScrollPlacement scrollplacement(double w, double h, double viewwidth, double viewheight,
                                double outerwidth) {
  ScrollPlacement s;
  const double t = outerwidth * 0.45 / 15540;
  const double hv = viewheight / 2, hh = viewwidth / 2;
  s.vscroll = {0, 0, t, h - t};
  s.hscroll = {2 * t + 1, h - t, w - 2 * t - 1, t};
  s.vmax = std::abs(roundint16((h - t) / 2 * hv));
  s.hmax = std::abs(roundint16((w - 2 * t - 1) / 2 * hh));
  s.zoomin = {0, h - t, t, t};
  s.zoom = {t, h - t, 1, t};
  s.zoomout = {t + 1, h - t, t, t};
  return s;
}

}  // namespace views
