// Dock decisions, slot snapping, drops into every dock, the free panels and
// the toolbar options.
#include "bars.h"
#include "toolbars/docking.h"

using namespace toolbars;

namespace {
constexpr int kWide = 30000, kHigh = 12000;  // bottom dock at 11000
}

class Docking : public Bars {
 protected:
  void SetUp() override {
    Bars::SetUp();
    resize(kWide, kHigh);
    resetcounts();
  }
  // A drag of the bar's frame to (left, top) and its release.
  void dragto(int bar, int left, int top) {
    DragState d;
    pressunit(d, 40, 30);
    ASSERT_TRUE(moveunit(t, d, bar, kLeftButton, 40 + left - frame(bar).left, 30 + top - frame(bar).top));
    dropunit(t, bar);
  }
};

TEST_F(Docking, DockThresholds) {
  struct Case {
    int left, top, toolbarheight;
    int row, result;
  };
  const Case cases[] = {
      {1000, -400, 500, kTopRow, 0},       {1000, 0, 500, kTopRow, 0},
      {1000, 249, 500, kTopRow, 0},        {1000, 250, 500, kSecondRow, 503},
      {1000, 749, 500, kSecondRow, 503},   {1000, 750, 500, kFloating, 750},
      {1000, 10501, 500, kBottomDock, 11000}, {1000, 10500, 500, kFloating, 10500},
      {299, 3000, 500, kSideDock, 3000},   {300, 3000, 500, kFloating, 3000},
      {-50, 3000, 500, kSideDock, 3000},
      // Under a two-row top dock a side-docked unit starts below it.
      {100, 800, 1003, kSideDock, 1003},   {100, 800, 500, kSideDock, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << ", " << c.top);
    t.toolbar.height = c.toolbarheight;
    t.dockrow = 99;
    EXPECT_EQ(dockbar(t, c.left, c.top), c.result);
    EXPECT_EQ(t.dockrow, c.row);
  }
}

TEST_F(Docking, SideDockStacksUnderTheNearestBottomEdge) {
  struct Case {
    int top, result;
  };
  t.cell(kSideDock, kAddBar) = 3000;
  t.cell(kSideDock, kGraphicsBar) = 4000;
  const Case cases[] = {{3200, 3000}, {3499, 3000}, {3500, 3500}, {3501, 4000}, {4499, 4000}, {4500, 4500}};
  for (const Case& c : cases) {
    EXPECT_EQ(dockbar(t, 100, c.top), c.result) << c.top;
    EXPECT_EQ(t.dockrow, kSideDock);
  }
  t.cell(kSideDock, kGraphicsBar) = 3600;
  EXPECT_EQ(dockbar(t, 100, 3300), 3000);  // a tie goes to the lower bar number
}

TEST_F(Docking, SlotSnapsToTheNearestEdge) {
  struct Case {
    int row, left, result;
  };
  // Row 1 holds the right edges 1550, 3800, 6945, ... of the first layout.
  const Case cases[] = {
      {kFloating, -700, -700}, {kFloating, 1234, 1234}, {kTopRow, 1800, 1550}, {kTopRow, 2049, 1550},
      {kTopRow, 2050, 2050},   {kTopRow, 400, 0},       {kTopRow, -499, 0},    {kTopRow, -700, 0},
      {kTopRow, 30000, 30000}, {kSecondRow, 9000, 9000},
  };
  for (const Case& c : cases) EXPECT_EQ(findbarslot(t, c.row, c.left), c.result) << c.row << ", " << c.left;
  t.cell(kSecondRow, kAddBar) = 1000;
  t.cell(kSecondRow, kGraphicsBar) = 1600;
  EXPECT_EQ(findbarslot(t, kSecondRow, 1300), 1000);  // a tie goes to the lower bar number
}

TEST_F(Docking, DragFollowsTheLeftButtonOnly) {
  DragState d;
  const Rect before = frame(kSelectBar);
  pressunit(d, 60, 20);
  EXPECT_FALSE(moveunit(t, d, kSelectBar, 2, 900, 900));
  EXPECT_FALSE(moveunit(t, d, kSelectBar, kLeftButton + 2, 900, 900));
  EXPECT_EQ(frame(kSelectBar), before);
  EXPECT_TRUE(moveunit(t, d, kSelectBar, kLeftButton, 560, 2020));
  EXPECT_EQ(frame(kSelectBar).left, before.left + 500);
  EXPECT_EQ(frame(kSelectBar).top, before.top + 2000);
  // The selection-type box goes with the select toolbar.
  EXPECT_EQ(t.selecttype.left, frame(kSelectBar).left + 150);
  EXPECT_EQ(t.selecttype.top, frame(kSelectBar).top + 150);
}

TEST_F(Docking, SideDockOpensAndWithdraws) {
  dragto(kViewBar, 100, 3000);
  EXPECT_EQ(t.rowof(kViewBar), kSideDock);
  EXPECT_EQ(frame(kViewBar), (Rect{0, 3000, 500, 4400}));
  // The bar records its bottom edge as it stands upright.
  EXPECT_EQ(t.cell(kSideDock, kViewBar), 7400);
  EXPECT_FALSE(t.bar(kViewBar).handleshown);
  EXPECT_EQ(t.layoutleft, 500);
  EXPECT_EQ(t.sidebar.width, 500);
  EXPECT_EQ(t.sidebar.top, t.view1top() - 100);
  EXPECT_EQ(t.sidebar.bottom(), kHigh - 1000);
  EXPECT_GE(layouts, 1);
  EXPECT_EQ(redraws, 1);

  // A second bar stacks under the first, not over it.
  dragto(kAddBar, 50, 7300);
  EXPECT_EQ(frame(kAddBar), (Rect{0, 7400, 500, 2650}));
  expecttidy();

  // A press and release without a move changes nothing, and lays nothing out.
  resetcounts();
  DragState d;
  pressunit(d, 10, 10);
  dropunit(t, kAddBar);
  EXPECT_EQ(frame(kAddBar), (Rect{0, 7400, 500, 2650}));
  EXPECT_EQ(layouts + redraws, 0);

  dragto(kViewBar, 5000, 4000);
  EXPECT_EQ(t.rowof(kViewBar), kFloating);
  EXPECT_TRUE(t.bar(kViewBar).handleshown);
  EXPECT_EQ(frame(kViewBar).width, 4350);  // lying down again
  EXPECT_EQ(t.layoutleft, 500);     // the add toolbar keeps the side dock open

  resetcounts();
  dragto(kAddBar, 5000, 6000);
  EXPECT_EQ(t.layoutleft, 80);
  EXPECT_EQ(t.sidebar.width, 500);  // the frame stays as it was
  EXPECT_EQ(redraws, 1);
  resetcounts();
  dragto(kAddBar, 5000, 6000);  // nothing left to withdraw
  EXPECT_EQ(redraws, 0);
}

TEST_F(Docking, TopDockFollowsItsRows) {
  // Every bar out of the top rows: the dock closes and the views move up.
  for (int b : kToolbarOrder) dragto(b, 2000 + 100 * b, 3000 + 600 * b);
  EXPECT_EQ(t.toolbar.height, 0);
  EXPECT_EQ(t.view1top(), 10);
  EXPECT_GE(layouts, 1);
  // A bar into the second row of the empty dock opens both rows.
  resetcounts();
  dragto(kResultBar, 1000, 600);
  EXPECT_EQ(frame(kResultBar).top, 503);
  EXPECT_EQ(t.toolbar.height, 1003);
  EXPECT_EQ(t.view1top(), 1013);
  EXPECT_EQ(layouts, 1);
  // A view laid out again starts from an empty picture: it is drawn again.
  EXPECT_EQ(redraws, 1);
  // Into the first row: the dock keeps its height (the second row is used).
  dragto(kFileBar, 400, 100);
  EXPECT_EQ(frame(kFileBar), (Rect{0, 0, 1550, 500}));
  EXPECT_EQ(t.toolbar.height, 1003);
  dragto(kResultBar, 7000, 5000);
  EXPECT_EQ(t.toolbar.height, 500);
}

TEST_F(Docking, DropSnapsToEdgesAndNeverCoversABar) {
  // Within 500 twips of the edit toolbar's right edge: on it, before the
  // select toolbar that stood there.
  dragto(kHiddenLineBar, 3550, 100);
  EXPECT_EQ(frame(kHiddenLineBar).left, 3800);
  EXPECT_EQ(frame(kSelectBar).left, 4650);
  EXPECT_EQ(t.selecttype.left, 4800);
  expecttidy();
  // Far from every edge, over the edit toolbar: moved to its right edge,
  // the bars after it along.
  dragto(kResultBar, 2500, 100);
  EXPECT_EQ(t.rowof(kResultBar), kTopRow);
  EXPECT_EQ(frame(kResultBar).left, 3800);
  expecttidy();
  for (int b = 1; b <= kLastBar; ++b) {
    if (t.rowof(b) != kFloating) {
      EXPECT_EQ(t.cell(t.rowof(b), b), t.recordededge(b, t.rowof(b))) << b;
    }
  }
  // Dropped past the right edge of the window: docked inside it.
  dragto(kResultBar, 40000, 100);
  EXPECT_LE(frame(kResultBar).right(), kWide - 80);
  // A floating bar released past the window's edge is brought back in.
  dragto(kResultBar, 40000, 4000);
  EXPECT_EQ(t.rowof(kResultBar), kFloating);
  EXPECT_EQ(frame(kResultBar).right(), kWide);
}

TEST_F(Docking, BottomDockTakesBarsAtItsTop) {
  dragto(kGraphicsBar, 14000, 10700);
  EXPECT_EQ(t.rowof(kGraphicsBar), kBottomDock);
  EXPECT_EQ(frame(kGraphicsBar).top, 11000);
  EXPECT_EQ(frame(kGraphicsBar).left, 14000);
  // Near the coordinates panel's right edge it joins the panel.
  dragto(kGraphicsBar, 12900, 10700);
  EXPECT_EQ(frame(kGraphicsBar).left, 12750);
  resize(kWide, kHigh + 600);
  EXPECT_EQ(frame(kGraphicsBar).top, 11600);
}

TEST_F(Docking, FreePanelsStayInsideTheirContainer) {
  struct Case {
    int left, top;
    int expectleft, expecttop;
  };
  // A 3000 x 2000 panel in a 20000 x 9000 container.
  const Case cases[] = {{5000, 3000, 5000, 3000},   {25000, 3000, 20000 - 1134, 3000},
                        {-800, -300, 0, 0},          {5000, 12000, 5000, 9000 - 1134},
                        {19500, 8500, 20000 - 1134, 9000 - 1134}};
  for (const Case& c : cases) {
    FreePanel panel{1000, 1000, 3000, 2000};
    DragState d;
    presspanel(d, 100, 50);
    ASSERT_TRUE(movepanel(panel, d, kLeftButton, 100 + c.left - 1000, 50 + c.top - 1000));
    droppanel(panel, d, 100, 50, 20000, 9000);
    EXPECT_EQ(panel.left, c.expectleft) << c.left;
    EXPECT_EQ(panel.top, c.expecttop) << c.top;
  }
  // A panel smaller than the margin stays wholly inside.
  FreePanel small{0, 0, 800, 600};
  DragState d;
  droppanel(small, d, 30000, 30000, 20000, 9000);
  EXPECT_EQ(small.left, 19200);
  EXPECT_EQ(small.top, 8400);
  // The right button moves nothing.
  EXPECT_FALSE(movepanel(small, d, 2, 500, 500));
}

TEST_F(Docking, OptionsShowHideAndRedock) {
  BarChoices c;
  c.toolbar[7] = 5;
  getsettings(t, c);
  EXPECT_EQ(c.toolbar, (std::array<int, 8>{1, 1, 1, 1, 1, 1, 0, 5}));
  EXPECT_EQ(c.sidebar, 0);

  const auto before = t.barlayout;
  c.toolbar[6] = 1;  // "Post-Process" and "Options" control nothing
  applysettings(t, c);
  EXPECT_EQ(c.toolbar[6], 0);
  EXPECT_EQ(t.barlayout, before);

  c.toolbar[2] = 0;  // "Select"
  applysettings(t, c);
  EXPECT_FALSE(t.bar(kSelectBar).visible);
  EXPECT_FALSE(t.selecttypeshown);
  EXPECT_EQ(t.rowof(kSelectBar), kFloating);
  expecttidy();

  c.toolbar[2] = 1;
  applysettings(t, c);
  EXPECT_TRUE(t.selecttypeshown);
  EXPECT_EQ(t.rowof(kSelectBar), kTopRow);
  EXPECT_EQ(frame(kSelectBar).left, 3800);
  EXPECT_EQ(t.selecttype.left, 3950);
  expecttidy();

  // The side dock box shows only the frame.
  c.sidebar = 1;
  applysettings(t, c);
  EXPECT_TRUE(t.sidebarshown);
  EXPECT_EQ(t.barlayout, before);

  // Bars the dialog does not offer are re-docked where they stand.
  frame(kResultBar).top = 600;
  getsettings(t, c);
  applysettings(t, c);
  EXPECT_EQ(t.rowof(kResultBar), kSecondRow);
  EXPECT_EQ(frame(kResultBar).top, 503);
}

TEST_F(Docking, CloseBoxHidesAFloatingToolbar) {
  dragto(kAddBar, 6000, 5000);
  const auto before = t.barlayout;
  closebar(t, kAddBar);
  EXPECT_FALSE(t.bar(kAddBar).visible);
  EXPECT_EQ(t.barlayout, before);
  BarChoices c;
  getsettings(t, c);
  EXPECT_EQ(c.toolbar[3], 0);
  // A docked one leaves its row.
  closebar(t, kSelectBar);
  EXPECT_FALSE(t.selecttypeshown);
  EXPECT_EQ(t.rowof(kSelectBar), kFloating);
}
