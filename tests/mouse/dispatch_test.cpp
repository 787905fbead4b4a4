// The mouse dispatcher's rules: the running modes first, then the selection
// types, with the status-line words and the lists they leave.
#include <gtest/gtest.h>

#include "editing/dispatch.h"
#include "editing/move.h"
#include "mouse/fixture.h"

namespace {

using editing::PickDialog;
using model::Mark;

struct DispatchTest : MouseFixture {
  void SetUp() override { testscene::addgridmesh(m, 2); }  // node 5 at the origin, 4 shells around it
};

TEST_F(DispatchTest, SingleClickTogglesTheNodeAndItsElements) {
  press(1, 1, 0.05, 0);
  EXPECT_EQ(selnodes(), (std::vector<int>{5}));
  EXPECT_EQ(selelems(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(sh.promptverb, "Select or move");
  EXPECT_EQ(sh.prompthint, " <ESC> to stop");
  press(1, 1, 0, 0.05);
  EXPECT_TRUE(selnodes().empty());
  EXPECT_TRUE(selelems().empty());
}

TEST_F(DispatchTest, SingleClickWithElementsSelectableTogglesTheNearestElement) {
  selectkinds(false, true);
  press(1, 1, 0.6, 0.6);
  EXPECT_EQ(selelems(), (std::vector<int>{4}));
  EXPECT_TRUE(selnodes().empty());
  EXPECT_EQ(sh.promptverb, "Select");
}

// A click picks from the kinds checked in the Select menu only: a line
// whose ends are nodes is picked by its end while only "Graphics" is
// checked; with "Nodes" checked too the node wins the tie.
TEST_F(DispatchTest, SingleClickPicksOnlyTheCheckedKinds) {
  m.graphics(1, 0, 0) = 1;  // a line from node 5 (the origin) to node 8 (1, 0, 0)
  m.graphics(1, 2, 1) = 1;
  m.graphics(0, 0, 0) = 1;
  struct Case {
    const char* name;
    bool nodes, graphics;
    std::vector<int> nodespicked;
    int entitypicked;
  };
  const Case cases[] = {
      {"graphics alone", false, true, {}, 1},
      {"nodes and graphics", true, true, {5}, 0},
      {"nodes alone", true, false, {5}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    editing::clearall(sel);
    selectkinds(k.nodes, false, false, k.graphics);
    press(1, 1, 0.05, 0.01);
    EXPECT_EQ(selnodes(), k.nodespicked);
    EXPECT_EQ(editing::graphiccount(sel), k.entitypicked ? 1 : 0);
    if (k.entitypicked) {
      EXPECT_EQ(sel.selgraphics(1, 0), k.entitypicked);
      EXPECT_EQ(editing::gpointcount(sel), 1);
      EXPECT_EQ(sel.selgpoints(1, 1), 1);  // its first point, at the origin
    }
  }
}

TEST_F(DispatchTest, OtherButtonsInSingleAndAll) {
  struct Case {
    const char* type;
    int button;
    bool nodes, elements, withselection;
    bool waitsforreference, ended;
  };
  const Case cases[] = {
      {"Single", 2, true, false, false, false, false},  // nothing selected: nothing happens
      {"All", 2, true, false, false, false, false},
      {"Single", 4, true, false, false, true, false},  // the empty test asks for the right button only
      {"Single", 2, true, false, true, true, false},   // starts a move
      {"All", 2, true, true, true, true, false},
      {"Single", 2, false, true, true, false, true},   // elements alone: ends the selection
      {"All", 4, false, true, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " button " + std::to_string(k.button));
    selecttype = k.type;
    selectkinds(k.nodes, k.elements);
    editing::clearall(sel);
    sh.mode = model::Mode::Select;
    addreadys = 0;
    if (k.withselection) {
      editing::appendnode(sel, 5);
      editing::appendelem(sel, 1);
    }
    press(1, k.button, 3, 3);
    EXPECT_EQ(sh.mode == model::Mode::MoveReference, k.waitsforreference);
    EXPECT_NE(sh.mode, model::Mode::Move);
    if (k.waitsforreference) {
      EXPECT_EQ(sh.promptverb, "Select Reference point of selected");
    }
    EXPECT_EQ(addreadys, k.ended ? 1 : 0);
    if (k.ended) {
      EXPECT_TRUE(sel.empty());
    }
  }
}

TEST_F(DispatchTest, AllSelectsEveryCheckedKindButPatches) {
  selecttype = "All";
  selectkinds(true, true, true);
  m.patches(0, 0, 0) = 1;  // a patch that "All" must not select
  press(2, 1, 5, 5);
  EXPECT_EQ(selnodes().size(), 9u);
  EXPECT_EQ(selelems(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(editing::patchcount(sel), 0);
  EXPECT_EQ(sh.promptverb, "Select or move");
}

TEST_F(DispatchTest, GroupSelectsTheGroupOfThePickedElementOnlyWithElementsSelectable) {
  selecttype = "Group";
  m.elemgroup[3] = m.elemgroup[4] = 2;
  m.groupprop(0, 0) = 2;
  press(1, 1, 0.5, 0.5);
  EXPECT_TRUE(selelems().empty());
  selectkinds(false, true);
  press(1, 1, 0.5, 0.5);
  EXPECT_EQ(selelems(), (std::vector<int>{3, 4}));
  EXPECT_EQ(doc.current.curgroup, 2);
  press(1, 2, 0, 0);  // any other button ends the selection
  EXPECT_TRUE(selelems().empty());
  EXPECT_EQ(addreadys, 1);
}

TEST_F(DispatchTest, WindowSelectsBetweenTwoClicksAndTheRightButtonEndsIt) {
  selecttype = "Window";
  sh.snapon = false;
  press(1, 1, -0.5, -1.5);
  EXPECT_TRUE(vs.rubberon);
  EXPECT_TRUE(sh.snapon);
  press(1, 1, 1.5, 0.5);
  EXPECT_FALSE(vs.rubberon);
  // Nodes 4, 5, 7, 8 lie at x in {0, 1}, y in {-1, 0}.
  EXPECT_EQ(selnodes(), (std::vector<int>{4, 5, 7, 8}));
  press(1, 2, 0, 0);
  EXPECT_TRUE(selnodes().empty());
  EXPECT_EQ(addreadys, 1);
}

TEST_F(DispatchTest, RunningModesComeBeforeTheSelectionType) {
  // Graphic input gets every button.
  sh.mode = model::Mode::AddLines;
  press(1, 1, 1, 1);
  press(1, 2, 1, 1);
  press(1, 4, 1, 1);
  EXPECT_EQ(graphicbuttons, (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(selnodes().empty());
  model::leave(sh, model::Mode::AddLines);

  // The dialogs waiting for picks come back with the right button; the left
  // button selects for them.
  const std::pair<model::Mode, PickDialog> dialogs[] = {
      {model::Mode::PostPick, PickDialog::PostOptions},
      {model::Mode::ViewPick, PickDialog::ViewSettings},
      {model::Mode::Mesh, PickDialog::Mesh},
      {model::Mode::AddElement, PickDialog::SingleElement},
  };
  for (const auto& [mode, dialog] : dialogs) {
    sh.mode = mode;
    reshown.clear();
    press(1, 2, 0, 0);
    EXPECT_EQ(reshown, (std::vector<PickDialog>{dialog}));
    sh.mode = model::Mode::Select;
  }
  press(1, 1, 0, 0);
  sh.mode = model::Mode::PostPick;
  press(1, 1, 1, 1);
  EXPECT_EQ(selnodes(), (std::vector<int>{5, 9}));
  model::leave(sh, model::Mode::PostPick);
}

TEST_F(DispatchTest, ClickZoomCentresTheActiveViewOnTheClickWithAnyButton) {
  sh.cmdactive = true;
  zoom(3, 2);
  press(3, 2, 4, -2);
  const views::Camera c = views::camera(vs, 3);
  EXPECT_FLOAT_EQ(c.viewzoom, 3.0f);
  EXPECT_NEAR(c.viewx, 4, 1e-5);
  EXPECT_NEAR(c.viewy, -2, 1e-5);
  EXPECT_TRUE(sh.cmdactive);
}

TEST_F(DispatchTest, ViewWindowAppliesTheWindowOfOneViewToTheViewClickedThird) {
  doc.options.pointinput = true;
  press(1, 1, -2, -2);
  EXPECT_TRUE(vs.rubberon);
  EXPECT_EQ(sh.prompthint, "<Mouse Left Button> to define upper right corner, <ESC> to stop");
  press(1, 1, 2, 2);
  EXPECT_TRUE(doc.options.viewwindow);
  EXPECT_EQ(sh.prompthint, "<Mouse Left Button> to select view, <ESC> to stop");
  const float before = views::camera(vs, 2).viewzoom;
  press(2, 1, 0, 0);
  EXPECT_GT(views::camera(vs, 2).viewzoom, before);
  EXPECT_FALSE(doc.options.pointinput);
  EXPECT_FALSE(doc.options.viewwindow);
  EXPECT_NE(sh.mode, model::Mode::Move);
  EXPECT_EQ(addreadys, 1);

  // Any other button cancels it at once.
  doc.options.pointinput = true;
  press(1, 1, -2, -2);
  press(1, 2, 0, 0);
  EXPECT_FALSE(doc.options.pointinput);
  EXPECT_FALSE(vs.rubberon);
}

// The band of the view window marks the window while the view to zoom is
// chosen; it goes with the zoom, from the view it was drawn in, whichever
// view is chosen, and when another button leaves the window.
TEST_F(DispatchTest, ViewWindowTakesItsBandAway) {
  pui::ImageSurface screen[3];  // views 1 and 2 as shown
  for (int v = 1; v <= 2; ++v) {
    screen[v].resize(756, 567);
    vs.surface[v] = &screen[v];
  }
  struct Case {
    const char* name;
    int view, button;  // the third press
  };
  const Case cases[] = {
      {"zoomed in its own view", 1, 1},
      {"zoomed in another view", 2, 1},
      {"left with the right button in another view", 2, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc.options.pointinput = true;
    press(1, 1, -2, -2);
    pointat(1, 2, 2);  // the pointer moved: the window follows it
    doc.colors.curcolor = doc.colors.colselection;
    views::rubberband(vs, 1, vs.pointer.x, vs.pointer.y);
    press(1, 1, 2, 2);
    ASSERT_TRUE(screen[1].band().shown);
    press(k.view, k.button, 0, 0);
    EXPECT_FALSE(doc.options.pointinput);
    EXPECT_FALSE(screen[1].band().shown);
    EXPECT_FALSE(screen[2].band().shown);
  }
}

TEST_F(DispatchTest, GraphicsSelectModeLeavesGraphicsTheOnlySelectableKind) {
  selectkinds(true, true, true, false);
  int shown = 0;
  e.hooks.showready = [&] { ++shown; };
  editing::graphicsselectmode(e);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(sh.clickreset);
  for (int i = 0; i <= 3; ++i) EXPECT_FALSE(menus.checked(model::kSelectKinds[i])) << i;
  EXPECT_TRUE(menus.checked(Mark::SelectGraphics));
}

}  // namespace
