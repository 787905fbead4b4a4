// The explanation panel: where it opens, and what "Continue" and "Quit"
// keep.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "demo/demowindow.h"
#include "model/document.h"
#include "platform/ui/twips.h"

namespace demo {
namespace {

TEST(DemoPanel, ContinueKeepsAMovedPositionQuitDoesNot) {
  model::Document doc;
  bool stop = true;
  doc.options.demoleft = 915;
  doc.options.demotop = 3420;
  {
    ExplanationPanel first(doc, stop);
    EXPECT_EQ(first.windowTitle(), "Demonstration");
    const QPoint start = first.pos();
    first.move(start + QPoint(40, 30));
    first.continueButton->click();
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_FALSE(stop);
    ExplanationPanel next(doc, stop);
    EXPECT_EQ(next.pos(), start + QPoint(40, 30));
  }
  const int left = doc.options.demoleft, top = doc.options.demotop;
  EXPECT_NE(left, 915);
  ExplanationPanel moved(doc, stop);
  moved.move(moved.pos() + QPoint(100, 100));
  moved.quitButton->click();
  EXPECT_EQ(moved.result(), QDialog::Rejected);
  EXPECT_TRUE(stop);
  EXPECT_EQ(doc.options.demoleft, left);
  EXPECT_EQ(doc.options.demotop, top);
}

// Panels shown one after the other on the screen open where the one
// before was left: the place kept is the panel's client area, and the next
// panel puts its client area there (a frame position read and set as a
// client one makes every panel climb by the height of its frame).
TEST(DemoPanel, ShownPanelsOpenWhereTheLastWasLeft) {
  model::Document doc;
  bool stop = true;
  QRect where, frame;
  for (int panel = 0; panel < 5; ++panel) {
    SCOPED_TRACE(panel);
    ExplanationPanel f(doc, stop);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    if (panel > 0) {
      EXPECT_EQ(f.geometry().topLeft(), where.topLeft());
      EXPECT_EQ(f.frameGeometry().topLeft(), frame.topLeft());
    }
    where = f.geometry();
    frame = f.frameGeometry();
    f.continueButton->click();
    const double tw = pui::twipsperpixel(&f);
    EXPECT_EQ(QPoint(pui::topixels({double(doc.options.demoleft)}, tw), pui::topixels({double(doc.options.demotop)}, tw)),
              where.topLeft());
  }
}

}  // namespace
}  // namespace demo
