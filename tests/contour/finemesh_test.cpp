// The contour plot of a fine mesh stays readable: where the faces are
// smaller on the screen than a few pixels, their outlines and the markers
// of their nodes give way to the bands, at whatever zoom; zoomed in, they
// are drawn again. Nodal forces of next to nothing leave no dots.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/ui/surface.h"
#include "post/contour.h"
#include "support/scene.h"
#include "views/elements.h"
#include "views/extents.h"
#include "views/screen.h"
#include "views/viewstate.h"

namespace {

constexpr int kWidth = 480, kHeight = 360;
constexpr double kPpc = 37.8;

// A flat plate of div x div shells whose contoured value falls from 28 at
// its left edge to 0 at its right, in a full redraw of view 1 with the
// contour plot, the nodes and the elements on (the wireframe drawn over the
// bands, or the hidden-line outlines), fitted to the view ("Auto" range 0
// to 28) and then zoomed by `zoom`.
struct Plate {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::ImageSurface image{kWidth, kHeight, kPpc};
  post::Contour contour{s};
  int div;

  Plate(int n, bool hidden, double zoom) : div(n) {
    const int nodes = (div + 1) * (div + 1);
    testscene::startscene(doc, s, {.nn = nodes, .ne = div * div, .nbc = 10, .ng = 2, .ngr = 10, .nedge = 5, .nlc = 1});
    s.surface[1] = &image;
    views::setlayout(s, {kWidth / kPpc, kHeight / kPpc, 1, 1});
    testscene::addgridmesh(m, div);
    for (int n = 1; n <= nodes; ++n) m.nodes(1, n, 0) = static_cast<float>(28.0 * (0.5 - m.nodes(0, n, 0) / div));
    m.modelchanged = 1;
    views::storecamera(s, 1, views::defaultcamera(2));  // looking down z
    views::Extents e;
    for (int n = 1; n <= nodes; ++n) e.add(m.nodes(0, n, 0), m.nodes(0, n, 1), 0);
    views::Camera c = views::camera(s, 1);
    views::fitcamera(e, views::layoutof(s), 0.5, c);
    c.viewzoom = static_cast<float>(c.viewzoom * zoom);
    views::storecamera(s, 1, c);
    s.menus = nullptr;
    s.marks = views::LayerMarks{};
    s.marks.contour = true;
    s.marks.nodes = true;
    s.marks.elements = true;
    s.marks.hiddenline = hidden;
    s.marks.loadsoff = false;  // all load cases, and the nodal forces of the results
    // The forces of a solved plate: the load at one corner, at every other
    // node the balance, next to nothing.
    doc.results.forcenodes = nodes;
    for (int n = 1; n <= nodes; ++n) doc.results.nodalforces(0, n, 1) = 1e-9 * (n % 3 - 1);
    doc.results.nodalforces(0, nodes, 2) = -1000;
    views::installelementlayers(s);
    contour.s.doc.results.shown.min = 0;
    contour.s.doc.results.shown.max = 28;
    // the contour layer as the post-processing draws it
    s.hooks.showresults = [this](int) {
      contour.contourdisp(0);
      if (!s.marks.hiddenline) {
        s.undeformed = 1;
        s.curcolor = s.colors.colmesh;
        views::drawmesh(s, 1);
      }
    };
    image.clear();
    views::drawview(s, 1);
  }

  // The band shown at a pixel, -1 for any other colour.
  int band(int x, int y) {
    const QRgb p = image.image().pixel(x, y) & 0xFFFFFF;
    for (int k = 0; k < 10; ++k) {
      const int c = post::resultcolor(m, k);
      if (static_cast<QRgb>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)) == p) return k;
    }
    return -1;
  }
  // The plate's pixel box, corners of the mesh projected.
  QRect box() {
    const views::Projection proj = views::projection(s, 1);
    QRect r;
    for (int n : {1, (div + 1) * (div + 1)}) {
      const views::Projected p = proj(views::scalednode(m, proj.camera(), n));
      r = r.united(QRect(QPoint(views::topixel(p.x, kPpc), views::topixel(p.y, kPpc)), QSize(1, 1)));
    }
    return r.normalized();
  }
};

}  // namespace

TEST(FineMeshContour, BandsReadAtAutoAndOutlinesComeBackWhenZoomedIn) {
  struct Case {
    const char* name;
    int div;
    bool hidden;
    double zoom;
    bool outlines;  // the faces are large enough to be outlined
  } cases[] = {
      {"120 x 120 at Auto, wireframe over the bands", 120, false, 1, false},
      {"120 x 120 at Auto, hidden-line outlines", 120, true, 1, false},
      {"200 x 200 at Auto", 200, false, 1, false},
      {"120 x 120 zoomed in four times", 120, false, 4, true},
      {"20 x 20 at Auto", 20, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plate p(c.div, c.hidden, c.zoom);
    const QRect plate = p.box();
    const QRect r = plate.intersected(QRect(0, 0, kWidth, kHeight)).adjusted(3, 3, -3, -3);
    ASSERT_GT(r.width(), 100);
    // The band a pixel should show: the value falls from 28 at the plate's
    // left edge to 0 at its right; a neighbouring band counts at band edges.
    auto expected = [&](int x) {
      const double f = 1 - double(x - plate.left()) / plate.width();
      return std::clamp(static_cast<int>(10 * f), 0, 9);
    };
    int right = 0, all = 0;
    std::set<int> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const int k = p.band(x, y);
        ++all;
        if (k >= 0 && std::abs(k - expected(x)) <= 1) ++right;
        if (k >= 0) seen.insert(k);
      }
    if (c.outlines) {
      EXPECT_LT(right, 0.97 * all) << "the mesh is drawn over the bands";
    } else {
      EXPECT_GT(right, 0.99 * all) << "the bands read as the values fall";
      EXPECT_EQ(seen.size(), 10u);
    }
  }
}
