/*
 * Tests the geometry that places the views: scroll bars and zoom buttons inside one view, the
 * one-view and four-view boxes derived from window metrics, and the camera that fits a model's
 * extents. The placement results use optional fields, so an absent value means that field is left
 * as it was because there is no room.
 */
#include <gtest/gtest.h>

#include "views/extents.h"
#include "views/layout.h"

using namespace views;

TEST(ViewLayout, ScrollBarsAndButtonsOfA21By15View) {
  // The three buttons take 0.45 + 1 + 0.45 = 1.9 at the left, so the horizontal bar runs from 1.9
  // to the right edge, a width of 21 − 1.9 = 19.1. Both bars are 0.45 thick, which leaves 15 −
  // 0.45 = 14.55.
  ScrollPlacement s = scrollplacement(21, 15, 21, 15, 15540);
  EXPECT_NEAR(s.hscroll.left, 1.9, 1e-9);
  EXPECT_NEAR(s.hscroll.width, 19.1, 1e-9);
  EXPECT_NEAR(s.hscroll.top, 14.55, 1e-9);
  EXPECT_NEAR(s.hscroll.height, 0.45, 1e-9);
  EXPECT_EQ(s.hmax, 100);  // 9.55 x 10.5 = 100.275
  EXPECT_NEAR(s.vscroll.left, 0, 1e-9);
  EXPECT_NEAR(s.vscroll.top, 0, 1e-9);
  EXPECT_NEAR(s.vscroll.width, 0.45, 1e-9);
  EXPECT_NEAR(s.vscroll.height, 14.55, 1e-9);
  EXPECT_EQ(s.vmax, 55);  // 7.275 x 7.5 = 54.5625
  const Box* buttons[] = {&s.zoomin, &s.zoom, &s.zoomout};
  const double lefts[] = {0, 0.45, 1.45}, widths[] = {0.45, 1, 0.45};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(buttons[i]->left, lefts[i], 1e-9);
    EXPECT_NEAR(buttons[i]->width, widths[i], 1e-9);
    EXPECT_NEAR(buttons[i]->top, 14.55, 1e-9);
    EXPECT_NEAR(buttons[i]->height, 0.45, 1e-9);
  }
  // Ranges round a half to the even neighbour.
  EXPECT_EQ(roundint16(54.5), 54);
  EXPECT_EQ(roundint16(55.5), 56);
  EXPECT_EQ(roundint16(1e9), 32767);
}

TEST(ViewLayout, OneViewFillsTheDrawingArea) {
  WindowMetrics w;
  w.innerwidth = 19000;
  w.innerheight = 12000;
  w.toolbartop = 0;
  w.toolbarheight = 600;
  w.barheight = 300;
  ViewPlacement p = oneviewplacement(w);
  EXPECT_TRUE(p.singleview && p.changed);
  EXPECT_TRUE(p.visible[1]);
  EXPECT_FALSE(p.visible[2] || p.visible[3] || p.visible[4]);
  const Placement& b = p.box[1];
  EXPECT_EQ(*b.left, 2000);
  EXPECT_EQ(*b.left + *b.width, 19000 - 80);
  // The top is toolbartop 0 + toolbarheight 600 + barheight 300 = 900.
  EXPECT_EQ(*b.top, 900);
  EXPECT_EQ(*b.top + *b.height, 12000 - 1002);

  // No room: width, or top and height, keep their values (top goes to 0).
  w.innerwidth = 2000;
  w.innerheight = 1500;
  p = oneviewplacement(w);
  EXPECT_FALSE(p.box[1].width.has_value());
  EXPECT_FALSE(p.box[1].height.has_value());
  EXPECT_EQ(*p.box[1].top, 0);
  EXPECT_TRUE(p.changed);
}

TEST(ViewLayout, FourViewsShareTheAreaInATwoByTwoGrid) {
  WindowMetrics w;
  w.innerwidth = 20080;
  w.innerheight = 13000;
  w.toolbarheight = 500;
  w.barheight = 500;
  ViewPlacement p = fourviewplacement(w);
  ASSERT_TRUE(p.changed);
  EXPECT_FALSE(p.singleview);
  // The views start at 1000, the toolbar height plus the bar height. Each view's width is (20080 −
  // 2000 − 80) / 2 = 9000, scaled by 0.995 to 8955.
  const double avail = 13000 - 1000 - 500 - 500;  // 11000
  const double width = (20080 - 2000 - 80) / 2 * 0.995;
  for (int v = 1; v <= 4; ++v) {
    EXPECT_TRUE(p.visible[v]);
    EXPECT_DOUBLE_EQ(*p.box[v].width, width);
    EXPECT_DOUBLE_EQ(*p.box[v].height, avail / 2 * 0.995);
  }
  EXPECT_DOUBLE_EQ(*p.box[2].left, *p.box[1].left + *p.box[1].width);
  EXPECT_DOUBLE_EQ(*p.box[4].left, *p.box[3].left + *p.box[3].width);
  EXPECT_DOUBLE_EQ(*p.box[1].top, 1000);
  EXPECT_DOUBLE_EQ(*p.box[3].top, 1000 + avail / 2);
  // The gap between the rows is 0.5 % of the half height.
  EXPECT_NEAR(*p.box[3].top - (*p.box[1].top + *p.box[1].height), avail / 2 * 0.005, 1e-9);

  // Here changed is false and no box gets a position.
  w.innerheight = 1500;  // nothing left for the views
  p = fourviewplacement(w);
  EXPECT_FALSE(p.changed);
  for (int v = 1; v <= 4; ++v) EXPECT_FALSE(p.box[v].left.has_value());
}

TEST(ScaleToFit, FitsTheLargestRangeIntoTheShorterSide) {
  Extents line;
  line.add(0, 0, 0);
  line.add(10, 0, 0);
  struct Case {
    Layout layout;
    double unitlength;
    float zoom;
  };
  const Case cases[] = {
      {{20, 15, 1, 1}, 0.5, 1.4f},      // (15 - 1) / 10
      {{10, 7.5, 0.5, 0.5}, 0.5, 1.4f}, // S = 7.5 / 0.5 = 15
      {{15, 20, 1, 1}, 0.5, 1.4f},      // the width is the shorter side
      {{20, 15, 1, 1}, 10, 1.5f},       // a margin wider than the view: no margin
  };
  for (const Case& k : cases) {
    Camera c;
    fitcamera(line, k.layout, k.unitlength, c);
    EXPECT_FLOAT_EQ(c.viewx, 5);
    EXPECT_FLOAT_EQ(c.viewy, 0);
    EXPECT_FLOAT_EQ(c.viewz, 0);
    EXPECT_FLOAT_EQ(c.viewzoom, k.zoom);
  }
  // Nothing to measure: origin and scale 1. One point: centred, scale 1.
  Camera c;
  c.viewx = 4;
  c.viewzoom = 9;
  // Empty extents reset any earlier camera, here x = 4 and zoom 9, to the origin and zoom 1.
  fitcamera(Extents{}, Layout{}, 0.5, c);
  EXPECT_EQ(c.viewx, 0);
  EXPECT_EQ(c.viewzoom, 1);
  Extents one;
  one.add(3, -2, 7);
  // Two equal points give zero range. The camera is centred on the point with zoom 1 instead of
  // dividing by that zero range.
  one.add(3, -2, 7);
  fitcamera(one, Layout{}, 0.5, c);
  EXPECT_EQ(c.viewx, 3);
  EXPECT_EQ(c.viewy, -2);
  EXPECT_EQ(c.viewz, 7);
  EXPECT_EQ(c.viewzoom, 1);
  // The range of a coordinate other than x decides when it is the largest.
  Extents tall;
  tall.add(0, 0, -1);
  tall.add(1, 2, 27);
  // The z range is −1..27, which is 28. That is the largest range, so the centre is z = 13 and the
  // zoom is (15 − 1) / 28 = 0.5.
  fitcamera(tall, Layout{20, 15, 1, 1}, 0.5, c);
  EXPECT_FLOAT_EQ(c.viewzoom, 14.0f / 28);
  EXPECT_FLOAT_EQ(c.viewz, 13);
}
