// Drawing of graphic entities, their division nodes and patches, recorded
// on recording surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "views/graphics.h"
#include "model/entities.h"
#include "platform/ui/surface.h"
#include "geometry/fixture.h"

using namespace geometry;
using testscene::ops;

namespace {

constexpr double kPi = std::numbers::pi;

using Scene = geotest::DrawScene;

TEST(DrawEntities, LineCurveAndArcShapes) {
  Scene sc;
  const int line = sc.add(kLine, {0, 0, 0}, {10, 0, 0});
  sc.s.curcolor = 0x00ff00;
  drawentity(sc.s, line, 2);
  EXPECT_EQ(sc.rec[2].ops.size(), 2u);
  EXPECT_EQ(ops(sc.rec[2], "point").size(), 1u);
  ASSERT_EQ(ops(sc.rec[2], "line").size(), 1u);
  EXPECT_NE(ops(sc.rec[2], "line")[0].find("#00ff00"), std::string::npos);
  EXPECT_TRUE(sc.rec[1].ops.empty());

  for (float z : {1.0f, 7.5f}) {
    sc.clear();
    sc.zoom(1, z);
    const int curve = sc.add(kCurve, {0, 0, 0}, {2, 0, 0}, {1, 2, 0});
    drawentity(sc.s, curve, 1);
    EXPECT_EQ(ops(sc.rec[1], "point").size(), 1u);
    EXPECT_EQ(ops(sc.rec[1], "line").size(), 101u);  // whatever the scale
  }

  // A view number outside 1..4 and a kind that is not drawn draw nothing.
  sc.clear();
  drawentity(sc.s, line, 5);
  const int odd = sc.add(4, {0, 0, 0}, {1, 1, 0});
  drawentity(sc.s, odd, 1);
  for (auto& r : sc.rec) EXPECT_TRUE(r.ops.empty());
}

// The arc's segments: one per degree times the whole scale plus one, until
// more would not show on the screen (the polygon stays within a quarter
// pixel of the circle).
TEST(DrawEntities, ArcSegmentsAtTwoZooms) {
  struct Case {
    double radius;
    float zoom;
    bool scalerules;  // the count of the scale is reached
  };
  const Case cases[] = {
      {1000, 1, true}, {1000, 0.5f, true}, {1000, 2.5f, true},  // big on the screen
      {1, 1, false},                                           // 38 pixels across
      {1, 1000, false},                                        // the scale would ask for 180180
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius) + " zoom " + std::to_string(c.zoom));
    Scene sc;
    sc.zoom(1, c.zoom);
    const double r = c.radius;
    const int g = sc.add(kArc, {r, 0, 0}, {-r, 0, 0}, {0, r, 0});
    drawentity(sc.s, g, 1);
    const auto lines = ops(sc.rec[1], "line");
    const int n = static_cast<int>(lines.size());
    const int scalecount = 180 * static_cast<int>(std::floor(c.zoom + 1));
    EXPECT_LE(n, scalecount);
    const double radiuspx = r * c.zoom * sc.rec[1].pixelsPerCm();
    if (c.scalerules) {
      EXPECT_EQ(n, scalecount);
    } else {
      // As few as keep every segment within a quarter pixel of the circle.
      EXPECT_LE(radiuspx * (1 - std::cos(kPi / n / 2)), 0.25);
      EXPECT_GT(radiuspx * (1 - std::cos(kPi / (n - 1) / 2)), 0.25);
    }
    EXPECT_EQ(ops(sc.rec[1], "point").size(), 1u);
    // The last segment ends at point 2.
    const views::Projected end = views::projection(sc.s, 1)(-r * c.zoom, 0, 0);
    std::istringstream last(lines.back());
    std::string word;
    double x1, y1, x2, y2;
    last >> word >> x1 >> y1 >> x2 >> y2;
    EXPECT_NEAR(x2, end.x, 1e-3 * std::max(1.0, std::fabs(x2)));
    EXPECT_NEAR(y2, end.y, 1e-3 * std::max(1.0, std::fabs(y2)));
  }
  // A tiny arc at a small scale: its start point only, as ever.
  EXPECT_EQ(views::arcsegments(0.005, 0.5, 1e9), 0);
  EXPECT_LT(views::arcsegments(kPi, 1000, 37800), 500);
}

TEST(DrawEntities, DivisionNodes) {
  struct Case {
    float ndiv, r;
    int markers;
  };
  const Case cases[] = {{4, 1, 5}, {0, 1, 2}, {3, -1, 4}, {2, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ndiv) + " divisions, factor " + std::to_string(c.r));
    Scene sc;
    sc.s.nodelabels = views::NodeLabels::Numbers;
    const int g = sc.add(kLine, {0, 0, 0}, {4, 0, 0}, {}, c.ndiv, c.r);
    sc.add(kLine, {0, 1, 0}, {4, 1, 0}, {}, 9, 1);
    sc.m.graphics(2, 0, 0) = 0;  // deleted: skipped
    drawgraphicsnodes(sc.s, 1, 0x00ff00);
    const auto marks = ops(sc.rec[1], "circle");
    EXPECT_EQ(static_cast<int>(marks.size()), c.markers);
    EXPECT_TRUE(ops(sc.rec[1], "print").empty());  // division nodes carry no label
    EXPECT_EQ(sc.s.curcolor, 0x00ff00);
    (void)g;
  }
  // Evenly spaced at factor 1.
  Scene sc;
  sc.add(kLine, {0, 0, 0}, {4, 0, 0}, {}, 4, 1);
  drawentitynodes(sc.s, 1, 1);
  const auto marks = ops(sc.rec[1], "circle");
  ASSERT_EQ(marks.size(), 5u);
  std::vector<double> xs;
  for (const auto& op : marks) {
    std::istringstream in(op);
    std::string word;
    double x;
    in >> word >> x;
    xs.push_back(x);
  }
  for (int i = 1; i < 5; ++i) EXPECT_NEAR(xs[i] - xs[i - 1], xs[1] - xs[0], 1e-4);
}

TEST(DrawEntities, SelectionInEveryShownView) {
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "one view" : "four views");
    Scene sc;
    sc.doc.options.singleview = single;
    sc.s.nodelabels = views::NodeLabels::Numbers;
    sc.add(kLine, {0, 0, 0}, {1, 0, 0}, {}, 2);
    sc.add(kLine, {0, 1, 0}, {1, 1, 0}, {}, 1);
    sc.doc.selection.selgraphics(0, 0) = 1;
    sc.doc.selection.selgraphics(1, 0) = 2;
    drawselgraphics(sc.s);
    for (int v = 1; v <= 4; ++v) {
      const bool shown = v == 1 || !single;
      EXPECT_EQ(ops(sc.rec[v], "line").size(), shown ? 1u : 0u) << "view " << v;
      EXPECT_EQ(ops(sc.rec[v], "circle").size(), shown ? 2u : 0u) << "view " << v;
    }
    for (auto& r : sc.rec) r.ops.clear();
    drawselpoints(sc.s);  // nothing selected
    for (auto& r : sc.rec) EXPECT_TRUE(r.ops.empty());
    sc.doc.selection.selgpoints(0, 0) = 1;
    sc.doc.selection.selgpoints(1, 0) = 2;
    sc.doc.selection.selgpoints(1, 1) = 2;
    drawselpoints(sc.s);
    // A marker labelled with the entity's number (view 1 only), and the entity.
    EXPECT_EQ(ops(sc.rec[1], "circle").size(), 1u);
    ASSERT_EQ(ops(sc.rec[1], "print").size(), 1u);
    EXPECT_NE(ops(sc.rec[1], "print")[0].find("\"2\""), std::string::npos);
    EXPECT_EQ(ops(sc.rec[1], "line").size(), 1u);
    EXPECT_EQ(ops(sc.rec[2], "line").size(), single ? 0u : 1u);
  }
}

TEST(DrawEntities, PrintingSendsViewOneToThePrinter) {
  for (bool allowed : {true, false}) {
    Scene sc;
    pui::RecordingSurface printer;
    sc.s.printer = &printer;
    sc.doc.options.printerok = allowed;
    sc.s.printing = 1;
    sc.add(kLine, {0, 0, 0}, {1, 0, 0});
    drawgraphics(sc.s, 1, 0xff);
    drawgraphics(sc.s, 2, 0xff);
    EXPECT_TRUE(sc.rec[1].ops.empty());
    EXPECT_EQ(printer.ops.size(), allowed ? 2u : 0u);
    EXPECT_EQ(sc.rec[2].ops.size(), 2u);
  }
}

TEST(DrawPatches, SidesWithTheirNodes) {
  Scene sc;
  sc.add(kLine, {0, 0, 0}, {1, 0, 0}, {}, 2);
  sc.add(kLine, {1, 0, 0}, {1, 1, 0}, {}, 1);
  sc.add(kLine, {1, 1, 0}, {0, 0, 0}, {}, 1);
  auto& pt = sc.m.patches;
  pt(0, 0, 0) = 2;
  pt(1, 0, 0) = 3;  // a triangle
  for (int s = 1; s <= 3; ++s) {
    pt(1, s, 0) = 1;
    pt(1, s, 1) = s;
  }
  pt(2, 0, 0) = 1;  // a line patch of entity 1 alone
  pt(2, 1, 0) = 1;
  pt(2, 1, 1) = 1;
  drawallpatches(sc.s, 1);
  EXPECT_EQ(ops(sc.rec[1], "line").size(), 4u);
  EXPECT_EQ(ops(sc.rec[1], "circle").size(), 3u + 2 + 2 + 3);

  sc.doc.options.singleview = false;
  for (auto& r : sc.rec) r.ops.clear();
  sc.doc.selection.selpatches[0] = 1;
  sc.doc.selection.selpatches[1] = 2;
  drawselpatches(sc.s);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(ops(sc.rec[v], "line").size(), 1u) << "view " << v;
}

}  // namespace
