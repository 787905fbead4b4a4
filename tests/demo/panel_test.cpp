// The explanation panel: where it opens, and what "Continue" and "Quit"
// keep.
#include <gtest/gtest.h>

#include <QPushButton>

#include "demo/demowindow.h"
#include "model/document.h"

namespace demo {
namespace {

TEST(DemoPanel, ContinueKeepsAMovedPositionQuitDoesNot) {
  model::Document doc;
  doc.options.demoleft = 915;
  doc.options.demotop = 3420;
  {
    DemoForm first(doc);
    EXPECT_EQ(first.windowTitle(), "Demonstration");
    const QPoint start = first.pos();
    first.move(start + QPoint(40, 30));
    first.continueButton->click();
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_FALSE(doc.shared.demostop);
    DemoForm next(doc);
    EXPECT_EQ(next.pos(), start + QPoint(40, 30));
  }
  const int left = doc.options.demoleft, top = doc.options.demotop;
  EXPECT_NE(left, 915);
  DemoForm moved(doc);
  moved.move(moved.pos() + QPoint(100, 100));
  moved.quitButton->click();
  EXPECT_EQ(moved.result(), QDialog::Rejected);
  EXPECT_TRUE(doc.shared.demostop);
  EXPECT_EQ(doc.options.demoleft, left);
  EXPECT_EQ(doc.options.demotop, top);
}

}  // namespace
}  // namespace demo
