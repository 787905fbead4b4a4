#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <QTest>

#include "platform/ui/fonts.h"
#include "platform/ui/surface.h"
#include "platform/ui/viewbox.h"
#include "scene.h"
#include "views/symbols.h"

using namespace views;

namespace {

double length(const std::vector<double>& l) { return std::hypot(l[2] - l[0], l[3] - l[1]); }

}  // namespace

TEST(Primitives, OutputSwitch) {
  Scene sc;
  pui::RecordingSurface paper;
  sc.s.printer = &paper;
  plotpoint(sc.s, 5, 1, 1, 0);
  plotline(sc.s, 0, 2, 2, 0);
  for (auto& r : sc.rec) EXPECT_TRUE(r.ops.empty());

  sc.s.printing = 1;
  sc.s.options.printerok = false;
  plotline(sc.s, 1, 3, 4, 0);
  plotline(sc.s, 2, 3, 4, 0);
  EXPECT_TRUE(sc.rec[1].ops.empty());
  EXPECT_TRUE(paper.ops.empty());
  EXPECT_EQ(sc.ops(2, "line").size(), 1u);

  sc.s.options.printerok = true;
  plotline(sc.s, 1, 3, 4, 0);
  EXPECT_EQ(paper.ops.size(), 1u);
  EXPECT_TRUE(sc.rec[1].ops.empty());
}

TEST(Primitives, NodeMarkersAndLabels) {
  Scene sc;
  sc.addnode(0, 0, 0);
  sc.s.nodelabels = NodeLabels::Numbers;
  sc.s.curcolor = sc.s.colors.colnodes;
  drawnode(sc.s, 3, 7, 3, 4);
  drawnode(sc.s, 1, 7, 3, 4);
  ASSERT_EQ(sc.ops(3, "circle").size(), 1u);
  EXPECT_TRUE(sc.ops(3, "print").empty());
  EXPECT_EQ(sc.ops(1, "circle")[0], "circle 3 4 0.075 #0000ff");
  ASSERT_EQ(sc.ops(1, "print").size(), 1u);
  EXPECT_NE(sc.ops(1, "print")[0].find("print 3 4 #000000"), std::string::npos);
  EXPECT_NE(sc.ops(1, "print")[0].find("\"7\""), std::string::npos);

  sc.clearrecords();
  sc.m.nodename[1] = "top";
  sc.s.nodelabels = NodeLabels::Names;
  drawnode(sc.s, 1, 1, 3, 4);
  drawnode(sc.s, 1, 9999, 3, 4);  // beyond the name table: ring only
  EXPECT_EQ(sc.ops(1, "circle").size(), 2u);
  ASSERT_EQ(sc.ops(1, "print").size(), 1u);
  EXPECT_NE(sc.ops(1, "print")[0].find("\"top\""), std::string::npos);
}

TEST(Primitives, SymbolPictures) {
  Scene sc;
  sc.s.symbolnormal[0] = QImage(8, 8, QImage::Format_RGB32);
  sc.s.symbolselected[0] = QImage(9, 9, QImage::Format_RGB32);
  drawsymbol(sc.s, 13, 1, 2, 5);
  EXPECT_TRUE(sc.rec[1].ops.empty());
  sc.s.curcolor = sc.s.colors.colview;
  drawsymbol(sc.s, 16, 1, 2, 5);
  sc.s.curcolor = sc.s.colors.colselection;
  drawsymbol(sc.s, 16, 1, 2, 5);
  ASSERT_EQ(sc.rec[1].ops.size(), 2u);
  EXPECT_EQ(sc.rec[1].ops[0], "picture 8x8 2 5 1 1");
  EXPECT_EQ(sc.rec[1].ops[1], "picture 9x9 2 5 1 1");
}

TEST(Nodes, DepthSlabSelectionAndLayout) {
  Scene sc;
  sc.addnode(0, 0, 0);
  sc.addnode(5, 1, 0);  // view 4 looks along -X: depth 5
  Camera c4 = camera(sc.s, 4);
  c4.viewdepth = 2;
  storecamera(sc.s, 4, c4);
  sc.s.curcolor = sc.s.colors.colnodes;
  drawnodes(sc.s, 4);
  EXPECT_EQ(sc.ops(4, "circle").size(), 1u);

  // Selected nodes are marked even outside the slab; entry 0 is skipped.
  sc.fourviews();
  sc.select({0, 2});
  sc.clearrecords();
  drawselnodes(sc.s);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(sc.ops(v, "circle").size(), 1u) << "view " << v;
  EXPECT_EQ(sc.ops(4, "circle")[0], "circle 5.5 3.75 0.075 #0000ff");  // y = 1 at half scale

  // One view: the marks go to view 1 only.
  sc.s.options.singleview = true;
  sc.clearrecords();
  drawselnodes(sc.s);
  EXPECT_EQ(sc.ops(1, "circle").size(), 1u);
  for (int v = 2; v <= 4; ++v) EXPECT_TRUE(sc.rec[v].ops.empty());
}

TEST(Triad, AxesOfTheDefaultSideView) {
  for (bool four : {false, true}) {
    Scene sc;
    if (four) sc.fourviews();
    const Layout l = layoutof(sc.s);
    drawtriad(sc.s, 4);
    auto lines = sc.ops(4, "line");
    ASSERT_EQ(lines.size(), 3u);
    const double ox = 0.1 * l.viewwidth, oy = 0.9 * l.viewheight;
    const double len = 0.1 * std::hypot(l.viewwidth, l.viewheight) / 2;  // cm, both layouts
    const char* colors[3] = {"#ff0000", "#00ff00", "#0000ff"};
    for (int k = 0; k < 3; ++k) {
      auto n = numbers(lines[k]);
      EXPECT_NEAR(n[0], ox, 1e-4);
      EXPECT_NEAR(n[1], oy, 1e-4);
      EXPECT_NE(lines[k].find(colors[k]), std::string::npos);
    }
    EXPECT_NEAR(length(numbers(lines[0])), 0, 1e-4);           // X points at the viewer
    EXPECT_NEAR(numbers(lines[1])[2] - ox, len, 1e-4);         // Y to the right
    EXPECT_NEAR(oy - numbers(lines[2])[3], len, 1e-4);         // Z up
    EXPECT_EQ(sc.ops(4, "print").size(), 3u);
  }
}

TEST(Triad, WithoutGlobalAxisAndWithoutSideEffects) {
  Scene sc;
  sc.s.marks.globalaxis = false;
  sc.s.curcolor = 12345;
  sc.s.input.refx = 1.5;
  sc.s.input.refy = -2;
  sc.s.input.refz = 7;
  Camera c = camera(sc.s, 1);
  c.viewx = 40;
  c.viewzoom = 3;
  storecamera(sc.s, 1, c);
  drawtriad(sc.s, 1);
  for (const auto& op : sc.ops(1, "line")) EXPECT_NE(op.find("#ffffff"), std::string::npos);
  EXPECT_TRUE(sc.ops(1, "print").empty());
  EXPECT_EQ(sc.s.curcolor, 12345);
  // A typed relative move still adds to the point the user picked last.
  EXPECT_EQ(sc.s.input.refx, 1.5);
  EXPECT_EQ(sc.s.input.refy, -2);
  EXPECT_EQ(sc.s.input.refz, 7);
  redraw(sc.s);
  EXPECT_EQ(sc.s.input.refx, 1.5);
}

TEST(Constraints, SymbolLengthsColoursAndPasses) {
  Scene sc;
  const int n = sc.addnode(0, 0, 0);
  for (int dof : {6, 1, 2, 3}) sc.addconstraint(n, dof);
  sc.addconstraint(0, 1);  // skipped
  drawconstraints(sc.s, 4);  // view 4: X points at the viewer
  auto lines = sc.ops(4, "line");
  ASSERT_EQ(lines.size(), 4u);
  // First pass: the rotation, twice as long, in "Rotations".
  EXPECT_NE(lines[0].find("#00ffff"), std::string::npos);
  EXPECT_NEAR(length(numbers(lines[0])), 1.0, 1e-4);
  // Then DX (zero length here), DY, DZ in "Constrains", 0.5 cm each.
  const double lens[3] = {0, 0.5, 0.5};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NE(lines[k].find("#ff00ff"), std::string::npos);
    EXPECT_NEAR(length(numbers(lines[k])), lens[k - 1], 1e-4);
  }
  EXPECT_EQ(sc.rec[4].lineWidth, 1);

  // Doubling the Scale leaves the symbols as long as they were.
  Camera c = camera(sc.s, 4);
  c.viewzoom = 2;
  storecamera(sc.s, 4, c);
  sc.clearrecords();
  drawconstraints(sc.s, 4);
  EXPECT_NEAR(length(numbers(sc.ops(4, "line")[0])), 1.0, 1e-4);

  // Drawn in the background colour, the same lines erase the symbols.
  sc.s.curcolor = sc.s.colors.colview;
  sc.clearrecords();
  drawconstraints(sc.s, 4);
  auto erased = sc.ops(4, "line");
  ASSERT_EQ(erased.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NE(erased[k].find("#ffffff"), std::string::npos);
    EXPECT_EQ(numbers(erased[k]), numbers(lines[k]));
  }

  Scene empty;
  drawconstraints(empty.s, 1);
  EXPECT_TRUE(empty.rec[1].ops.empty());
}

TEST(TemporaryMesh, OutlinesOfTemporaryElements) {
  Scene sc;
  auto tmpnode = [&](int n, float x, float y) {
    sc.doc.work.tmpnodes(n, 1) = x;
    sc.doc.work.tmpnodes(n, 2) = y;
    sc.doc.work.tmpnodes(0, 0) = static_cast<float>(n);
  };
  tmpnode(1, 0, 0);
  tmpnode(2, 1, 0);
  tmpnode(3, 1, 1);
  tmpnode(4, 0, 1);
  const int rows[3][5] = {{1, 1, 2, 0, 0}, {4, 1, 2, 3, 4}, {4, 1, 2, 3, 999}};
  for (int e = 1; e <= 3; ++e)
    for (int k = 0; k < 5; ++k) sc.doc.work.tmpelements(e, k) = rows[e - 1][k];
  sc.s.curcolor = sc.s.colors.colselection;
  drawtemp(sc.s, 1, 2);
  EXPECT_EQ(sc.ops(2, "point").size(), 1u);
  EXPECT_EQ(sc.ops(2, "line").size(), 1u);  // one segment, not two
  sc.clearrecords();
  drawtemp(sc.s, 2, 2);
  auto lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(numbers(lines[3])[2], numbers(sc.ops(2, "point")[0])[0]);  // closed
  sc.clearrecords();
  drawtemp(sc.s, 3, 2);  // a corner beyond the table
  drawtemp(sc.s, 0, 2);
  EXPECT_TRUE(sc.rec[2].ops.empty());
}

// The rubber band lies over the picture of the view, never in it: moved
// across the drawing and taken away it leaves every pixel of the drawing as
// it was, and while it is shown the view shows one dotted rectangle, where
// the band was last put.
TEST(RubberBand, LiesOverThePictureAndLeavesItWhole) {
  Scene sc;
  pui::ViewBox box;
  box.resize(400, 300);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  pui::ImageSurface& img = box.surface();
  const double k = box.pixelsPerCm();
  img.clear();
  // a drawing the band crosses
  for (int i = 0; i < 12; ++i) img.line(0.5 * i, 0, 0.5 * i + 3, 6, 0);
  const QImage drawing = img.image().copy();
  sc.s.surface[1] = &img;
  sc.s.anchorx = sc.s.mousex = 1;
  sc.s.anchory = sc.s.mousey = 1;
  sc.s.curcolor = sc.s.colors.colselection;
  const double path[][2] = {{5, 5}, {9, 4}, {7, 7}, {4, 3}};
  for (auto& p : path) {
    rubberband(sc.s, 1, p[0], p[1]);
  }
  EXPECT_EQ(sc.s.mousex, 4);
  EXPECT_EQ(sc.s.mousey, 3);
  EXPECT_EQ(img.image(), drawing);
  // What the view shows: the drawing, and the band's edges in the
  // selection colour from (1, 1) to (4, 3) cm.
  const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect band = QRectF(QPointF(k, k), QPointF(4 * k, 3 * k)).toRect();
  const QRgb selection = pui::toQColor(sc.s.colors.colselection).rgb();
  int onedge = 0, stray = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      if ((shown.pixel(x, y) & 0xffffff) != (selection & 0xffffff)) continue;
      const bool edge = (std::abs(x - band.left()) <= 1 || std::abs(x - band.right()) <= 1 ||
                         std::abs(y - band.top()) <= 1 || std::abs(y - band.bottom()) <= 1) &&
                        x >= band.left() - 1 && x <= band.right() + 1 && y >= band.top() - 1 && y <= band.bottom() + 1;
      (edge ? onedge : stray)++;
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(onedge, 50);
  // In the background colour the band goes; the view shows the drawing.
  sc.s.curcolor = sc.s.colors.colview;
  rubberband(sc.s, 1, sc.s.mousex, sc.s.mousey);
  EXPECT_EQ(box.grab().toImage().convertToFormat(QImage::Format_RGB32), drawing);
}
