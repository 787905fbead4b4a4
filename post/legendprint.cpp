#include "post/legendprint.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/surface.h"
#include "post/legend.h"

namespace post {

namespace {

constexpr int kBlack = 0, kWhite = 0xFFFFFF;

// The legend rectangle on the page.
struct Box {
  double x1, y1, w, h;
};

Box placeon(const pui::DrawSurface& page, const PrintedLegend& l) {
  const double pw = page.scaleWidth(), ph = page.scaleHeight();
  const double vw = l.viewwidth > 0 ? l.viewwidth : 1, vh = l.viewheight > 0 ? l.viewheight : 1;
  return Box{pw * l.left / vw, ph * l.top / vh, pw * l.width / vw, ph * l.height / vh};
}

// The box grown to what its texts need at the page's scale, wherever the
// panel's fractions of the page leave it too small: every text ends inside
// it with a margin, the header lines (0.1 of the height apart) and the value
// lines (a box pitch, 1/17 of the height, apart) do not run into each
// other. It grows to the right and down, and moves back onto the page
// where it would leave it.
Box fittotext(pui::DrawSurface& page, Box b, const PrintedLegend& l, double headersize,
              const std::vector<std::string>& values) {
  const double saved = page.fontSize;
  auto width = [&](const std::string& t) { return page.textWidth(QString::fromStdString(t)); };
  auto fits = [&](const std::string& t, double at, double margin) {
    b.w = std::max(b.w, (width(t) + margin) / (1 - at));
  };
  page.fontSize = headersize;
  const double header = page.textHeight("0");
  fits("Stress Index", 0.2, header / 2);
  fits(l.kind, 0.05, header / 2);
  fits(l.title, 0.05, header / 2);
  fits(l.combination, 0.2, header / 2);
  b.h = std::max(b.h, 10.5 * header);
  page.fontSize = l.fontsize;
  const double line = page.textHeight("0");
  for (const std::string& v : values) fits(v, 0.6, line / 2);
  b.h = std::max(b.h, 17 * line);
  page.fontSize = saved;
  const double pw = page.scaleWidth(), ph = page.scaleHeight();
  if (b.x1 + b.w > pw) b.x1 = std::max(0.0, pw - b.w);
  if (b.y1 + b.h > ph) b.y1 = std::max(0.0, ph - b.h);
  return b;
}

// Half a line of the values' text: the room the legend keeps from the
// drawing.
double halfline(pui::DrawSurface& page, const PrintedLegend& l) {
  const double saved = page.fontSize;
  page.fontSize = l.fontsize;
  const double h = page.textHeight("0") / 2;
  page.fontSize = saved;
  return h;
}

// The box where it covers none of `drawn`, `gap` clear of it: its own
// place when that is free, else the free place of the page nearest to it,
// tried in steps of a quarter of its size and flush with the page's
// edges; where no place is free, the one that covers the fewest shapes,
// the nearest of those.
Box clearof(const pui::DrawSurface& page, const Box& b, const pui::Covered* drawn, double gap) {
  if (!drawn) return b;
  auto covers = [&](double x, double y) { return drawn->within({x - gap, y - gap, x + b.w + gap, y + b.h + gap}); };
  std::size_t fewest = covers(b.x1, b.y1);
  if (fewest == 0) return b;
  auto places = [](double room, double size) {
    std::vector<double> at;
    for (double p = 0; p < room - size; p += size / 4) at.push_back(p);
    at.push_back(std::max(0.0, room - size));
    return at;
  };
  Box best = b;
  double nearest = 0;
  for (double x : places(page.scaleWidth(), b.w))
    for (double y : places(page.scaleHeight(), b.h)) {
      const std::size_t n = covers(x, y);
      const double d = std::hypot(x - b.x1, y - b.y1);
      if (n < fewest || (n == fewest && d < nearest)) {
        fewest = n;
        nearest = d;
        best.x1 = x;
        best.y1 = y;
      }
    }
  return best;
}

void text(pui::DrawSurface& page, double x, double y, const std::string& t) {
  page.currentX = x;
  page.currentY = y;
  page.print(QString::fromStdString(t));
}

void headers(pui::DrawSurface& page, const Box& b, const PrintedLegend& l) {
  text(page, b.x1 + 0.2 * b.w, b.y1, "Stress Index");
  text(page, b.x1 + 0.05 * b.w, b.y1 + 0.1 * b.h, l.kind);
  text(page, b.x1 + 0.05 * b.w, b.y1 + 0.2 * b.h, l.title);
  text(page, b.x1 + 0.2 * b.w, b.y1 + 0.9 * b.h, l.combination);
}

// Ten boxes 0.8/17 of the height with gaps of 0.2/17, the highest band on top.
void colorboxes(pui::DrawSurface& page, const Box& b, const PrintedLegend& l) {
  for (int i = 0; i <= 9; ++i)
    page.rectangle(b.x1 + 0.1 * b.w, b.y1 + b.h * (0.3 + i / 17.0), b.x1 + 0.5 * b.w,
                   b.y1 + b.h * (0.3 + (i + 0.8) / 17.0), l.colors[9 - i], true);
}

// The outline alone: the model shows through the box, only the texts keep
// a white ground of their own (see LegendSettings).
void frame(pui::DrawSurface& page, const Box& b) {
  page.fillStyle = pui::FillStyle::Transparent;
  page.rectangle(b.x1, b.y1, b.x1 + b.w, b.y1 + b.h, kBlack, false);
}

// The page's text and fill settings back as the drawing expects them.
class LegendSettings {
 public:
  LegendSettings(pui::DrawSurface& page, double fontsize)
      : page_(page), fontsize_(fontsize), backcolor_(page.backColor) {}
  ~LegendSettings() {
    page_.fontBold = false;
    page_.fontSize = fontsize_;
    page_.fillStyle = pui::FillStyle::Transparent;
    page_.fontTransparent = true;
    page_.backColor = backcolor_;
  }
  LegendSettings(const LegendSettings&) = delete;
  LegendSettings& operator=(const LegendSettings&) = delete;

 private:
  pui::DrawSurface& page_;
  double fontsize_;
  int backcolor_;
};

// The contour-line legend: headers at 4 points, ten values level with the
// tops of their boxes.
void stresslegend2(pui::DrawSurface& page, const PrintedLegend& l) {
  std::vector<std::string> values;
  if (l.dispmin <= l.dispmax) {
    const LegendLabels labels = legendlabels(l.dispmin, l.dispmax, 1);
    values.assign(labels.text.begin(), labels.text.begin() + 10);
  }
  page.fontBold = false;
  const Box b = clearof(page, fittotext(page, placeon(page, l), l, 4, values), l.drawn, halfline(page, l));
  frame(page, b);
  page.fontSize = 4;
  headers(page, b, l);
  page.fontSize = l.fontsize;
  for (std::size_t k = 0; k < values.size(); ++k)
    text(page, b.x1 + 0.6 * b.w, b.y1 + b.h * (0.3 + static_cast<double>(k) / 17.0), values[k]);
  colorboxes(page, b, l);
}

}  // namespace

void stresslegend(pui::DrawSurface& page, const PrintedLegend& l) {
  const LegendSettings restore(page, l.fontsize);
  page.foreColor = kBlack;
  // Every text on a white ground of its own, readable over the model.
  page.backColor = kWhite;
  page.fontTransparent = false;
  if (l.contourtype == 1) return stresslegend2(page, l);
  std::vector<std::string> values;
  if (l.dispmin <= l.dispmax) {
    const LegendLabels labels = legendlabels(l.dispmin, l.dispmax, 0, true);
    values.assign(labels.text.begin(), labels.text.end());
  }
  page.fontBold = false;
  const Box b = clearof(page, fittotext(page, placeon(page, l), l, l.fontsize, values), l.drawn, halfline(page, l));
  frame(page, b);
  page.fontSize = l.fontsize;
  headers(page, b, l);
  // Value k (0 at the top) half a box pitch above the edge where its band
  // begins: the maximum at the top of the top box, the minimum at the foot
  // of the lowest.
  for (std::size_t k = 0; k < values.size(); ++k)
    text(page, b.x1 + 0.6 * b.w, b.y1 + b.h * (0.3 + static_cast<double>(k) / 17.0) - b.h / 34, values[k]);
  colorboxes(page, b, l);
}

}  // namespace post
