#pragma once
// A toolbar model on a program of its own, with the view layout and the
// redraw counted, laid out in a window of a chosen size.
#include <gtest/gtest.h>

#include <string>

#include "toolbars/barmodel.h"
#include "toolbars/placement.h"
#include "views/layout.h"

class Bars : public ::testing::Test {
 protected:
  void SetUp() override {
    t.hooks.layoutviews = [this] { ++layouts; };
    t.hooks.redraw = [this] { ++redraws; };
    marks.setchecked(model::Mark::SelectNodes, true);
    t.hooks.selectmarked = [this](model::Mark mark) { return marks.checked(mark); };
  }
  // One resize of the main window as its resize step runs it.
  void resize(int width, int height) {
    t.scalewidth = width;
    t.scaleheight = height;
    toolbars::arrangebars(t);
    toolbars::arrangebars(t);
    toolbars::resizeareas(t);
  }
  void resetcounts() { layouts = redraws = 0; }
  toolbars::Rect& frame(int bar) { return t.bar(bar).frame; }

  // Every docked bar of a horizontal row lies inside the dock's width and
  // over no other bar of the main window.
  void expecttidy() {
    const int W = t.scalewidth - views::kLayoutLeftMin;
    for (int a = 1; a <= toolbars::kLastBar; ++a) {
      const toolbars::Unit& ua = t.bar(a);
      if (!ua.visible) continue;
      const int row = t.rowof(a);
      if (row != toolbars::kFloating && row != toolbars::kSideDock) {
        EXPECT_GE(ua.frame.left, 0) << "bar " << a;
        EXPECT_LE(ua.frame.right(), W) << "bar " << a << " runs past the window";
      }
      for (int b = a + 1; b <= toolbars::kLastBar; ++b) {
        const toolbars::Unit& ub = t.bar(b);
        if (!ub.visible) continue;
        const bool apart = ua.frame.right() <= ub.frame.left || ub.frame.right() <= ua.frame.left ||
                           ua.frame.bottom() <= ub.frame.top || ub.frame.bottom() <= ua.frame.top;
        EXPECT_TRUE(apart) << "bars " << a << " and " << b << " overlap";
      }
    }
  }

  model::Document p;
  toolbars::ToolbarModel t{p};
  int layouts = 0, redraws = 0;
  model::PlainMarks marks;
};
