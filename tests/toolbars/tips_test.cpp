// The tip texts, the tip box beside the pointer, the help window and their
// timers.
#include <gtest/gtest.h>

#include "toolbars/tips.h"

using namespace toolbars;

TEST(Tips, TextsAsStored) {
  TipTable t;
  settooltips(t);
  EXPECT_EQ(t.helplinecount, 7);
  EXPECT_EQ(tiptextat(t, 4, 0), "Add Nodes ");
  EXPECT_EQ(tiptextat(t, 3, kSelectTypeTip), "Change selection method");
  EXPECT_EQ(tiptextat(t, 6, 8), "Rotate Hor. +");
  EXPECT_EQ(tiptextat(t, 8, 1), "Hiddenline off");
  EXPECT_EQ(tiptextat(t, kHelpRow, 0), "n=1 for line elements and  n=2 for other elements");
  EXPECT_EQ(tiptextat(t, kHelpRow, 3), "Note: Distributed load directions are defined in local element axis.");
  EXPECT_EQ(tiptextat(t, 0, 0), "");
  EXPECT_EQ(tiptextat(t, 9, 3), "");
  EXPECT_EQ(tiptextat(t, 11, 0), "");
  EXPECT_EQ(tiptextat(t, 1, 81), "");
  // The view, result and hidden-line toolbars use their own tip rows.
  EXPECT_EQ(tiprow(kViewBar), 6);
  EXPECT_EQ(tiprow(kResultBar), 7);
  EXPECT_EQ(tiprow(kHiddenLineBar), 8);
  EXPECT_EQ(tiptextat(t, tiprow(kResultBar), 2), "Member stress");
}

TEST(Tips, TipSideAtTheWindowLimit) {
  TipTable t;
  settooltips(t);
  struct Case {
    int x, left;
  };
  // Client 10000 wide, limit 10000 - 80; the box is 400 + 100 wide.
  const Case cases[] = {{9294, 9419} /* ends 1 short of the limit */, {9295, 8920} /* ends on it */,
                        {2000, 2125},   {20, 145}};
  for (const Case& c : cases) {
    TipBox tip;
    showtooltip(tip, t, 1, 0, c.x, 700, 400, 10000, 80);
    EXPECT_EQ(tip.box, (Rect{c.left, 950, 500, 200})) << c.x;
    EXPECT_EQ(tip.text, "New Model");
  }
  // In a window narrower than the tip it still starts inside the window.
  TipBox tip;
  showtooltip(tip, t, 1, 0, 10, 0, 3000, 1000, 80);
  EXPECT_EQ(tip.box.left, 0);
}

TEST(Tips, TipBoxTimer) {
  TipTable t;
  settooltips(t);
  TipBox tip;
  HelpBox help;
  showtooltip(tip, t, 6, 3, 1000, 400, 300, 20000, 80);
  EXPECT_TRUE(tip.timer);
  EXPECT_FALSE(tip.visible);
  EXPECT_EQ(tip.text, "Zoom in");
  showtooltip(tip, t, 6, 4, 1350, 400, 300, 20000, 80);  // armed: placed and filled again
  EXPECT_FALSE(tip.visible);
  tiptick(tip);
  EXPECT_TRUE(tip.visible);
  EXPECT_EQ(tip.text, "Iso view");
  const int raises = tip.raises;
  // Showing: follows the pointer at once, with the new text.
  showtooltip(tip, t, 6, 5, 1700, 420, 300, 20000, 80);
  EXPECT_TRUE(tip.visible);
  EXPECT_EQ(tip.text, "X-Y View");
  EXPECT_EQ(tip.box.left, 1825);
  EXPECT_EQ(tip.raises, raises);
  tiptick(tip);
  EXPECT_TRUE(tip.visible);
  hidehelp(tip, help);
  EXPECT_FALSE(tip.visible || tip.timer);
  tiptick(tip);  // a tick after the timer stopped shows nothing
  EXPECT_FALSE(tip.visible);
}

TEST(Tips, HelpWindowTimerAndScreenEdges) {
  TipTable t;
  settooltips(t);
  const Rect screen{0, 0, 15360, 11520};
  HelpBox help;
  TipBox tip;
  showhelp(help, t, 4, 3000, 2000, 1200, 200, screen);
  EXPECT_EQ(help.window, (Rect{3200, 2800, 1200, 200}));
  EXPECT_TRUE(help.timer);
  EXPECT_FALSE(help.visible);
  helptick(help);
  EXPECT_TRUE(help.visible);
  EXPECT_EQ(help.text, "Select loadcase");
  // Once shown, another caption leaves the line as it is.
  showhelp(help, t, 1, 100, 100, 1200, 200, screen);
  EXPECT_EQ(help.text, "Select loadcase");
  EXPECT_EQ(help.window.left, 3200);
  hidehelp(tip, help);
  EXPECT_FALSE(help.visible || help.timer);

  struct Case {
    int x, y;
    Rect window;
  };
  const Case cases[] = {
      {15000, 2000, {15000 - 200 - 4000, 2800, 4000, 200}},    // right edge: left of the pointer
      {3000, 11000, {3200, 11000 - 200 - 200, 4000, 200}},     // bottom edge: above the pointer
      {15300, 11400, {15300 - 4200, 11400 - 400, 4000, 200}},  // the corner
      {100, 100, {300, 900, 4000, 200}},
  };
  for (const Case& c : cases) {
    HelpBox h;
    showhelp(h, t, 3, c.x, c.y, 4000, 200, screen);
    EXPECT_EQ(h.window, c.window) << c.x << ", " << c.y;
    EXPECT_GE(h.window.left, screen.left);
    EXPECT_LE(h.window.right(), screen.right());
    EXPECT_LE(h.window.bottom(), screen.bottom());
  }
  // A line wider than the pointer's left side still starts on the screen.
  HelpBox wide;
  showhelp(wide, t, 3, 5000, 100, 12000, 200, screen);
  EXPECT_EQ(wide.window.left, 15360 - 12000);
}
