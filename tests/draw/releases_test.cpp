#include <gtest/gtest.h>

#include <cmath>

#include "scene.h"

using namespace views;

TEST(EndReleases, MarksAlongTheLocalAxes) {
  Scene sc;
  views::storecamera(sc.s, 3, views::defaultcamera(3));  // X to the left, Z up
  sc.s.options.unitlength = 0.5;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(10, 0, 0);
  const int e = sc.addelement(7, {a, b});
  sc.m.endrelease(e, 1, 1) = 1;    // DX at end 1
  sc.m.endrelease(e, 2, 6) = 1;    // RZ at end 2
  sc.m.endrelease(e, 2, 2) = 0.5;  // not released
  pui::RecordingSurface paper;
  sc.s.printer = &paper;
  drawallreleases(sc.s, 3);
  const auto lines = sc.ops(3, "line");
  ASSERT_EQ(lines.size(), 2u);
  auto n = numbers(lines[0]);
  EXPECT_NEAR(n[0], 10 - 1, 1e-5);  // one unit from node 1
  EXPECT_NEAR(n[2] - n[0], -0.5, 1e-5);  // +X points left in this view
  EXPECT_TRUE(has(lines[0], "#ff0000") && has(lines[0], " w5"));
  n = numbers(lines[1]);
  EXPECT_NEAR(n[0], 10 - 9, 1e-5);
  EXPECT_NEAR(n[1] - n[3], 1, 1e-5);  // 2 x unit length up, along local z
  EXPECT_TRUE(has(lines[1], pui::colorText(rgb(50, 0, 255))) && has(lines[1], " w2"));
  EXPECT_EQ(sc.rec[3].lineWidth, 1);
  EXPECT_TRUE(paper.ops.empty());
}

TEST(EndReleases, PlaneElementsSetsAndSlots) {
  Scene sc;
  sc.topview(2);
  sc.doc.options.singleview = false;
  const int e = sc.addquad({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  for (int k = 1; k <= 6; ++k) sc.m.endrelease(e, 1, k) = sc.m.endrelease(e, 2, k) = 1;
  const int gone = sc.addquad({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  sc.m.endrelease(gone, 1, 1) = 1;
  sc.m.elements(gone, 0) = 0;  // deleted slot
  drawallreleases(sc.s, 2);
  const auto lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 12u);
  for (const auto& l : lines) {
    const auto n = numbers(l);
    EXPECT_NEAR(n[0], 11, 1e-5);  // both ends at the centre
    EXPECT_NEAR(n[1], 6.5, 1e-5);
  }
  // the thin RX line runs along the thick DX line to twice its length
  EXPECT_NEAR(numbers(lines[3])[2] - 11, 2 * (numbers(lines[0])[2] - 11), 1e-5);
  // outside the element set of the view, or the depth slab: nothing
  sc.clearrecords();
  sc.s.viewsets.viewset[2] = 2;
  sc.s.viewsets.viewcount[2] = 4;
  drawallreleases(sc.s, 2);
  EXPECT_TRUE(sc.ops(2, "line").empty());
  sc.s.viewsets.viewset[2] = 0;
  views::Camera c = views::camera(sc.s, 2);
  c.viewaw = 5;
  c.viewdepth = 2;
  views::storecamera(sc.s, 2, c);
  drawallreleases(sc.s, 2);
  EXPECT_TRUE(sc.ops(2, "line").empty());
}
