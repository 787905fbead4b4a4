// Sizes of the toolbars, the first layout, wrapping in narrow windows and
// the layout on later resizes.
#include "bars.h"

using namespace toolbars;

namespace {
constexpr int kWide = 30000, kHigh = 12000;
}

TEST_F(Bars, FrameSizesHorizontalAndUpright) {
  struct Case {
    int bar;
    Rect flat;
    int handle;
    Rect upright;
  };
  const Case cases[] = {
      {kFileBar, {0, 0, 1550, 500}, 0, {}},
      {kEditBar, {0, 0, 2250, 500}, 0, {}},
      {kSelectBar, {0, 0, 3145, 500}, 2985, {}},
      {kAddBar, {0, 0, 2600, 500}, 2440, {0, 0, 500, 2650}},
      {kGraphicsBar, {0, 0, 1900, 500}, 1740, {0, 0, 500, 1600}},
      {kViewBar, {0, 0, 4350, 500}, 4190, {0, 0, 500, 4400}},
      {kResultBar, {0, 0, 1200, 500}, 1040, {}},
      {kHiddenLineBar, {0, 0, 850, 500}, 690, {}},
  };
  placebuttons(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    EXPECT_EQ(frame(c.bar).width, c.flat.width);
    EXPECT_EQ(frame(c.bar).height, c.flat.height);
    if (c.handle) {
      EXPECT_EQ(t.bar(c.bar).handle, (Rect{0, 0, c.handle, 135}));
      EXPECT_EQ(t.bar(c.bar).closebox.left, c.handle);
      EXPECT_EQ(t.bar(c.bar).closebox.right(), frame(c.bar).width - 10);
    }
  }
  // The select toolbar's first button sits right of the selection-type box.
  EXPECT_EQ(t.bar(kSelectBar).buttons[0].left, 1095 + 250);

  for (int b : {kAddBar, kGraphicsBar, kViewBar, kSelectBar}) t.cell(kSideDock, b) = 1000;
  placebuttons(t);
  for (const Case& c : cases) {
    if (c.upright.width == 0) continue;
    SCOPED_TRACE(c.bar);
    EXPECT_EQ(frame(c.bar).width, c.upright.width);
    EXPECT_EQ(frame(c.bar).height, c.upright.height);
    EXPECT_EQ(t.bar(c.bar).handle, (Rect{0, 0, 340, 135}));
  }
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.bar(kAddBar).buttons[i], (Rect{100, 150 + 350 * i, 300, 300}));
  // Upright, the graphics toolbar shows four buttons; the fifth stays where
  // the bar put it lying down, outside the upright frame.
  EXPECT_EQ(t.bar(kGraphicsBar).buttons[4], (Rect{1500, 150, 300, 300}));
  // A select toolbar in the side dock still lies down.
  EXPECT_EQ(frame(kSelectBar).width, 3145);

  t.cell(kSideDock, kAddBar) = 0;
  placebuttons(t);
  EXPECT_EQ(frame(kAddBar).width, 2600);
  EXPECT_EQ(t.bar(kAddBar).handle.width, 2440);
}

TEST_F(Bars, FirstLayoutInAWideWindow) {
  resize(kWide, kHigh);
  EXPECT_TRUE(p.options.barflag);
  const int rights[] = {1550, 3800, 6945, 9545, 11445, 15795, 16995, 17845};
  int left = 0;
  for (std::size_t i = 0; i < kToolbarOrder.size(); ++i) {
    const int b = kToolbarOrder[i];
    SCOPED_TRACE(b);
    EXPECT_EQ(frame(b).left, left);
    EXPECT_EQ(frame(b).top, 0);
    EXPECT_EQ(t.cell(kTopRow, b), rights[i]);
    left = rights[i];
  }
  EXPECT_EQ(t.selecttype.left, 3800 + 150);
  EXPECT_EQ(t.selecttype.top, 150);

  // The status-line panel at the left end of the bottom dock, the
  // coordinates panel right of it; both in the bottom row.
  EXPECT_EQ(frame(kStatusPanel), (Rect{0, kHigh - 1000, 6135, 495}));
  EXPECT_EQ(frame(kCoordinatesPanel).left, 6135);
  EXPECT_EQ(t.cell(kBottomDock, kStatusPanel), 6135);
  EXPECT_EQ(t.cell(kBottomDock, kCoordinatesPanel), 6135 + 6615);
  const int fieldlefts[] = {100, 455, 1290, 1645, 2480, 2835, 3670, 4580};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.panels.coordinates[i].left, fieldlefts[i]);
  EXPECT_FALSE(t.panels.distanceshown);
  EXPECT_EQ(t.panels.statusline.left, 100 + 975 + 200);

  EXPECT_EQ(t.toolbar, (Rect{0, 0, kWide - 80, 500}));
  EXPECT_EQ(t.bottombar, (Rect{0, kHigh - 1000, kWide - 80, 500}));
  EXPECT_EQ(t.layoutleft, 80);
  EXPECT_EQ(t.view1top(), 510);
  EXPECT_EQ(t.raisedwidth, 300);
  // The select toolbar shows the Select menu's marks.
  EXPECT_EQ(t.bar(kSelectBar).border, (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(redraws, 1);
  expecttidy();

  // A later resize keeps the top rows and moves the bottom dock's bars.
  resetcounts();
  resize(kWide, kHigh + 3000);
  EXPECT_EQ(t.cell(kTopRow, kHiddenLineBar), 17845);
  EXPECT_EQ(frame(kStatusPanel).top, kHigh + 2000);
  EXPECT_EQ(frame(kCoordinatesPanel).top, kHigh + 2000);
  EXPECT_EQ(t.toolbar.height, 500);
  EXPECT_EQ(redraws, 0);
}

TEST_F(Bars, FirstLayoutWithTheSideDockShown) {
  t.sidebarshown = true;
  resize(kWide, kHigh);
  EXPECT_EQ(t.layoutleft, 350);
  EXPECT_EQ(t.sidebar, (Rect{0, 410, 350, kHigh + 100 - 1000 - 500 - 10}));
}

TEST_F(Bars, NarrowWindowWrapsIntoTheSecondRow) {
  resize(15000, kHigh);  // dock 14920 wide: the view toolbar would end at 15795
  for (int b : {kFileBar, kEditBar, kSelectBar, kAddBar, kGraphicsBar}) EXPECT_NE(t.cell(kTopRow, b), 0) << b;
  EXPECT_EQ(frame(kViewBar), (Rect{0, 503, 4350, 500}));
  EXPECT_EQ(frame(kResultBar).left, 4350);
  EXPECT_EQ(frame(kHiddenLineBar).left, 5550);
  for (int b : {kViewBar, kResultBar, kHiddenLineBar}) {
    EXPECT_EQ(t.cell(kSecondRow, b), frame(b).right()) << b;
    EXPECT_EQ(t.cell(kTopRow, b), 0) << b;
  }
  EXPECT_EQ(t.toolbar.height, 1003);
  EXPECT_EQ(t.view1top(), 1013);
  expecttidy();
}

TEST_F(Bars, EveryToolbarWrapsAndRowsContinue) {
  // Narrow enough that the add toolbar, which the first row cannot hold,
  // starts the second row and the view toolbar a third.
  resize(8000, 6000);
  EXPECT_EQ(t.rowof(kAddBar), kSecondRow);
  EXPECT_EQ(frame(kAddBar).left, 0);
  EXPECT_EQ(frame(kGraphicsBar).left, 2600);
  EXPECT_EQ(t.rowof(kViewBar), toprow(2));
  EXPECT_EQ(frame(kViewBar).top, 1006);
  EXPECT_EQ(t.toolbar.height, 1506);
  EXPECT_EQ(t.view1top(), 1516);
  expecttidy();
}

TEST_F(Bars, LayoutsAtTheMinimumWidthAndAt4K) {
  struct Case {
    int width, height;
    int toprows;
  };
  const Case cases[] = {{8000, 6000, 3}, {9000, 6000, 3}, {10500, 6000, 2}, {15360, 11520, 2},
                        {38400, 21600, 1}, {57600, 32400, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    p.options.barflag = false;
    resize(c.width, c.height);
    EXPECT_EQ(t.toprowsused(), c.toprows);
    EXPECT_EQ(t.toolbar.height, t.topdockheight(c.toprows));
    expecttidy();
  }
  // At 4K width everything lies in one row, far past 16-bit positions.
  resize(57600, 32400);
  EXPECT_EQ(t.cell(kTopRow, kHiddenLineBar), 17845);
  EXPECT_EQ(t.bottombar.top, 31400);
  EXPECT_EQ(t.toolbar.width, 57520);
}

TEST_F(Bars, ShrinkingTheWindowWrapsBarsThatWouldRunPastIt) {
  resize(57600, 32400);
  resize(8000, 6000);
  expecttidy();
  // The bars keep their order along the rows.
  int lastrow = 0, lastleft = -1;
  for (int b : kToolbarOrder) {
    const int k = toprowindex(t.rowof(b));
    ASSERT_GE(k, 0) << b;
    if (k == lastrow) {
      EXPECT_GT(frame(b).left, lastleft) << b;
    }
    EXPECT_GE(k, lastrow) << b;
    lastrow = k;
    lastleft = frame(b).left;
  }
  // The bottom dock narrows its panels instead of running past the window.
  EXPECT_LT(frame(kStatusPanel).width, 6135);
  EXPECT_EQ(t.cell(kBottomDock, kCoordinatesPanel), frame(kCoordinatesPanel).right());
  // Widening the window again gives the panels their width back and the
  // wrapped toolbars their place in the first row.
  resize(57600, 32400);
  EXPECT_EQ(frame(kStatusPanel).width, 6135);
  EXPECT_EQ(frame(kCoordinatesPanel), (Rect{6135, 31400, 6615, 495}));
  EXPECT_EQ(t.toprowsused(), 1);
  EXPECT_EQ(t.cell(kTopRow, kHiddenLineBar), 17845);
  expecttidy();
}

TEST_F(Bars, HiddenToolbarTakesNoPlaceAtTheFirstLayout) {
  t.bar(kSelectBar).visible = false;
  resize(kWide, kHigh);
  EXPECT_EQ(t.rowof(kSelectBar), kFloating);
  EXPECT_EQ(frame(kAddBar).left, 3800);
}

TEST_F(Bars, FirstLayoutRunsAgainAfterANewStartUp) {
  resize(kWide, kHigh);
  frame(kViewBar).left = 20000;
  t.showbarlist(kViewBar);
  t.cell(kSideDock, kViewBar) = 5000;
  p.options.barflag = false;  // the start-up of File > New
  resize(kWide, kHigh);
  EXPECT_EQ(t.cell(kSideDock, kViewBar), 0);
  EXPECT_EQ(t.cell(kTopRow, kViewBar), 15795);
}

TEST_F(Bars, NothingIsLaidOutWhileMinimised) {
  t.minimised = true;
  resize(0, 0);
  resize(-1200, 300);
  EXPECT_FALSE(p.options.barflag);
  EXPECT_EQ(layouts + redraws, 0);
  EXPECT_EQ(t.toolbar, Rect{});
  t.minimised = false;
  resize(kWide, kHigh);
  EXPECT_TRUE(p.options.barflag);
  expecttidy();
}

TEST_F(Bars, TopDockOneRowHighAfterAResizeEvenWhenEmpty) {
  resize(kWide, kHigh);
  for (int b = 1; b <= kLastBar; ++b)
    if (t.rowof(b) == kTopRow) t.showbarlist(b);
  dropbar(t);
  EXPECT_EQ(t.toolbar.height, 0);
  EXPECT_EQ(t.view1top(), 10);
  resize(kWide, kHigh);
  EXPECT_EQ(t.toolbar.height, 500);
}
