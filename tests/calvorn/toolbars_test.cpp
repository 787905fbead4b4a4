// The toolbars on the real main window: layout, drags with the mouse,
// clicks through the menu commands, tips and the toolbar options.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <numbers>

#include "support/controls.h"
#include "support/mainwindow.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "toolbars/toolbarwindow.h"
#include "toolbars/toptions.h"

using namespace toolbars;

namespace {

class Toolbars : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(startwindow());
    w->setWindowState(Qt::WindowNoState);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    sizeto(900, 600);
    tb = w->findChild<ToolbarWindow*>("toolbars");
    ASSERT_NE(tb, nullptr);
  }
  void sizeto(int width, int height) {
    w->resize(width, height);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    w->layoutwindow();
  }
  QWidget* frame(int bar) { return tb->bars[bar].frame; }
  QWidget* button(int bar, int index) { return tb->bars[bar].buttons[index]; }

  // Shown toolbars and panels lie inside the client area and over no other.
  void expectnooverlap() {
    const QRect area = w->centralWidget()->rect();
    std::vector<QRect> shown;
    for (int b = 1; b <= kLastBar; ++b) {
      QWidget* f = frame(b);
      if (!f || !f->isVisible()) continue;
      EXPECT_TRUE(area.contains(f->geometry())) << "bar " << b;
      for (const QRect& r : shown) EXPECT_FALSE(r.intersects(f->geometry())) << "bar " << b;
      shown.push_back(f->geometry());
    }
  }

  ToolbarWindow* tb = nullptr;
};

TEST_F(Toolbars, LaidOutOnResizeWithoutOverlap) {
  // 900 px: the view, result and hidden-line toolbars start the second row.
  EXPECT_EQ(tb->model.rowof(kViewBar), kSecondRow);
  EXPECT_EQ(tb->toolbar->height(), tb->topixels(1003));
  EXPECT_GE(controls(*w).views[0]->y(), tb->toolbar->geometry().bottom());
  expectnooverlap();
  // At the window's least size and at 4K.
  sizeto(300, 200);
  EXPECT_EQ(tb->model.scalewidth, w->centralWidget()->width() * 15);
  EXPECT_GE(tb->model.scalewidth, 7500);
  expectnooverlap();
  EXPECT_GE(controls(*w).views[0]->y(), tb->toolbar->geometry().bottom());
  sizeto(3840, 2000);
  EXPECT_EQ(tb->model.toprowsused(), 1);  // wide again: the wrapped bars go back
  expectnooverlap();
  // The selection-type box stands on the select toolbar.
  EXPECT_EQ(controls(*w).selectTypeBox->geometry().topLeft(),
            frame(kSelectBar)->geometry().topLeft() + QPoint(tb->topixels(150), tb->topixels(150)));
}

TEST_F(Toolbars, DragIntoTheSideDockAndBack) {
  QWidget* view = frame(kViewBar);
  const QPoint grip(view->width() - 3, 3);  // the frame's margin right of the last button
  QTest::mousePress(view, Qt::LeftButton, {}, grip);
  EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
  // Carry the grip to 5 px from the window's left edge, 200 px down.
  const QPoint target = QPoint(5, 200) + grip;
  QTest::mouseMove(view, target - view->pos());
  EXPECT_EQ(view->pos(), QPoint(5, 200));
  QTest::mouseRelease(view, Qt::LeftButton, {}, grip);
  EXPECT_EQ(tb->model.rowof(kViewBar), kSideDock);
  EXPECT_EQ(view->x(), 0);
  EXPECT_EQ(view->width(), tb->topixels(500));
  EXPECT_GT(view->height(), view->width());
  EXPECT_EQ(tb->model.layoutleft, 500);
  EXPECT_EQ(controls(*w).views[0]->x(), tb->topixels(500));
  EXPECT_NE(view->cursor().shape(), Qt::SizeAllCursor);
  expectnooverlap();

  // Back into the first row, near the edit toolbar's right edge: the view
  // toolbar goes there and the select toolbar after it.
  const QPoint grip2(view->width() - 3, view->height() - 3);
  QTest::mousePress(view, Qt::LeftButton, {}, grip2);
  QTest::mouseMove(view, grip2 + QPoint(250 - view->x(), 5 - view->y()));
  QTest::mouseRelease(view, Qt::LeftButton, {}, grip2);
  EXPECT_EQ(tb->model.rowof(kViewBar), kTopRow);
  EXPECT_EQ(view->x(), frame(kEditBar)->geometry().right() + 1);
  EXPECT_EQ(frame(kSelectBar)->x(), view->geometry().right() + 1);
  EXPECT_EQ(tb->model.layoutleft, 80);
  EXPECT_EQ(view->height(), tb->topixels(500));
  expectnooverlap();

  // The right button does not carry the bar.
  const QPoint before = frame(kResultBar)->pos();
  QTest::mousePress(frame(kResultBar), Qt::RightButton, {}, QPoint(3, 3));
  QTest::mouseMove(frame(kResultBar), QPoint(300, 300));
  EXPECT_EQ(frame(kResultBar)->pos(), before);
  QTest::mouseRelease(frame(kResultBar), Qt::RightButton, {}, QPoint(300, 300));
}

TEST_F(Toolbars, FloatingToolbarShowsItsHandleAndCloses) {
  QWidget* add = frame(kAddBar);
  const QPoint grip(add->width() - 3, 3);
  QTest::mousePress(add, Qt::LeftButton, {}, grip);
  QTest::mouseMove(add, grip + QPoint(300, 250) - add->pos());
  QTest::mouseRelease(add, Qt::LeftButton, {}, grip);
  EXPECT_EQ(tb->model.rowof(kAddBar), kFloating);
  EXPECT_TRUE(tb->bars[kAddBar].handle->isVisible());
  // The close box hides it; the toolbar options show it as cleared.
  QWidget* close = tb->bars[kAddBar].closebox;
  ASSERT_TRUE(close->isVisible());
  QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(add->isVisible());
  ToolbarOptions options(*tb, w.get());
  EXPECT_FALSE(options.toolbarChecks[3]->isChecked());
  EXPECT_TRUE(options.toolbarChecks[2]->isChecked());
}

TEST_F(Toolbars, ButtonsRunTheirMenuCommandsWhileEnabled) {
  shell::Commands& commands = *w->menus->commands;
  std::vector<std::string> ran;
  for (int b : kToolbarOrder)
    for (int i = 0; i < buttoncount(b); ++i) {
      const std::string id = buttoncommand(b, i);
      ASSERT_NE(commands.action(QString::fromStdString(id)), nullptr) << id;
      commands.sethandler(QString::fromStdString(id), [&ran, id] { ran.push_back(id); });
    }
  // The result buttons (Deformed Shape, Contour plot, Element Stress) are
  // enabled only while result files are beside the model; this one has none.
  for (const char* id : {"post.deformed", "post.contour", "post.elemstress"}) w->menus->commands->setenabled(id, true);
  for (int b : kToolbarOrder)
    for (int i = 0; i < buttoncount(b); ++i) {
      SCOPED_TRACE(testing::Message() << b << ", " << i);
      ran.clear();
      QTest::mouseClick(button(b, i), Qt::LeftButton, {}, QPoint(5, 5));
      EXPECT_EQ(ran, std::vector<std::string>{buttoncommand(b, i)});
    }
  // The button and the menu item are one command.
  EXPECT_EQ(commands.action("select.nodes"), w->menus->commands->action("select.nodes"));

  // While the File menu is disabled its buttons look disabled and run nothing.
  shell::MainMenus& m = *w->menus;
  m.fileMenu->menuAction()->setEnabled(false);
  EXPECT_FALSE(tb->model.bar(kFileBar).enabled[1]);
  ran.clear();
  w->doc.input.cmdactive = true;
  QTest::mouseClick(button(kFileBar, 1), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(w->doc.input.cmdactive);  // the click still ends the click-zoom
  m.fileMenu->menuAction()->setEnabled(true);
  EXPECT_TRUE(tb->model.bar(kFileBar).enabled[1]);
  // So does a disabled item, and an item of a submenu of a disabled menu.
  m.commands->setenabled("edit.cut", false);
  EXPECT_FALSE(tb->model.bar(kEditBar).enabled[1]);
  m.addMenu->menuAction()->setEnabled(false);
  EXPECT_FALSE(tb->model.bar(kAddBar).enabled[5]);  // Add > Loads > "Nodal Loads or Mass"
  QTest::mouseClick(button(kEditBar, 1), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(button(kAddBar, 5), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(ran.empty());
}

TEST_F(Toolbars, CommandsNotBuiltSaySo) {
  w->menus->commands->sethandler("add.object", {});  // a command without a handler of its own
  QTest::mouseClick(button(kAddBar, 3), Qt::LeftButton, {}, QPoint(5, 5));  // "Object..."
  ASSERT_FALSE(q.asked.empty());
  EXPECT_TRUE(q.asked.back().text.contains("not available yet")) << q.asked.back().text.toStdString();
}

TEST_F(Toolbars, HiddenLineAndViewButtons) {
  QTest::mouseClick(button(kHiddenLineBar, 0), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(button(kHiddenLineBar, 0), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(w->menus->commands->checked("view.hiddenline"));
  QTest::mouseClick(button(kHiddenLineBar, 1), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w->menus->commands->checked("view.hiddenline"));

  w->doc.model.viewelev[1] = 0;
  for (int i = 0; i < 19; ++i) QTest::mouseClick(button(kViewBar, kRotateUp), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_NEAR(w->doc.model.viewelev[1] * 180 / std::numbers::pi, 95.0, 1e-4);

  QTest::mouseClick(button(kViewBar, kZoomIn), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(w->doc.input.cmdactive);
  EXPECT_EQ(controls(*w).view1()->cursor().shape(), Qt::BitmapCursor);
  QTest::mouseClick(button(kViewBar, kRedraw), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w->doc.input.cmdactive);
  EXPECT_EQ(controls(*w).view1()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Toolbars, PressedLookAndTipTimer) {
  QWidget* b = button(kViewBar, kRotateUp);
  const QRect placed = b->geometry();
  QTest::mouseMove(b, QPoint(4, 4));
  EXPECT_EQ(tb->model.bar(kViewBar).border[kRotateUp], 1);
  EXPECT_TRUE(controls(*w).tipTimer->isActive());
  EXPECT_FALSE(controls(*w).tipBox->isVisible());
  tb->tiptimer();
  EXPECT_TRUE(controls(*w).tipBox->isVisible());
  EXPECT_EQ(controls(*w).tipBox->text(), "Rotate Up");
  // Below and right of the pointer.
  const QPoint pointer = b->mapTo(w->centralWidget(), QPoint(4, 4));
  EXPECT_GT(controls(*w).tipBox->x(), pointer.x());
  EXPECT_GT(controls(*w).tipBox->y(), pointer.y());
  // Pressing hides the tip and presses the button in.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_FALSE(controls(*w).tipBox->isVisible());
  EXPECT_FALSE(controls(*w).tipTimer->isActive());
  EXPECT_LT(b->width(), placed.width());
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(b->geometry(), placed);
  // A move over the bare frame flattens the button and hides the tip.
  QTest::mouseMove(b, QPoint(5, 5));
  QTest::mouseMove(frame(kViewBar), QPoint(frame(kViewBar)->width() - 2, 2));
  EXPECT_EQ(tb->model.bar(kViewBar).border[kRotateUp], 0);
  EXPECT_FALSE(controls(*w).tipTimer->isActive());
  EXPECT_EQ(tb->model.hoverbutton, -1);
}

TEST_F(Toolbars, SelectionTypeBoxShowsItsTipOnFocus) {
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(controls(*w).selectTypeBox, &focus);
  EXPECT_TRUE(controls(*w).tipTimer->isActive());
  tb->tiptimer();
  ASSERT_TRUE(controls(*w).tipBox->isVisible());
  EXPECT_EQ(controls(*w).tipBox->text(), "Change selection method");
  // 225 twips right of the box, 250 below its top.
  EXPECT_NEAR(controls(*w).tipBox->x(), controls(*w).selectTypeBox->geometry().right() + 1 + tb->topixels(225), 1);
  EXPECT_NEAR(controls(*w).tipBox->y(), controls(*w).selectTypeBox->y() + tb->topixels(250), 1);
}

TEST_F(Toolbars, FreePanelsAreDraggedAndKeptInside) {
  // The model info panel in the main window, the contour legend in view 1.
  for (QWidget* panel : {static_cast<QWidget*>(controls(*w).modelInfoPanel), static_cast<QWidget*>(controls(*w).legendPanel)}) {
    SCOPED_TRACE(panel == controls(*w).legendPanel ? "legend" : "model info");
    panel->show();
    panel->move(40, 40);
    const QPoint grip(20, 5);
    QTest::mousePress(panel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(panel, grip + QPoint(100, 60));
    EXPECT_EQ(panel->pos(), QPoint(140, 100));
    // Released far past the container's right edge: 2 cm of it stay inside.
    QTest::mouseMove(panel, grip + QPoint(3000, 0));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grip);
    EXPECT_NEAR(panel->x(), panel->parentWidget()->width() - tb->topixels(kPanelKeep), 1);
    EXPECT_EQ(panel->y(), 100);
    // Above and left of it: at its top left corner.
    QTest::mousePress(panel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(panel, grip - QPoint(5000, 400));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grip);
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
  }
}

TEST_F(Toolbars, HelpWindowStaysOnTheScreen) {
  const QRect screen = w->screen()->availableGeometry();
  tb->showhelp(3, (screen.right() - 5) * 15, (screen.bottom() - 5) * 15);
  EXPECT_TRUE(controls(*w).helpTimer->isActive());
  EXPECT_FALSE(tb->helpwindow->isVisible());
  tb->helptimer();
  EXPECT_TRUE(tb->helpwindow->isVisible());
  EXPECT_TRUE(screen.contains(tb->helpwindow->geometry()));
  w->hidehelp();
  EXPECT_FALSE(tb->helpwindow->isVisible());
  EXPECT_FALSE(controls(*w).helpTimer->isActive());
}

// The toolbar options name each toolbar by its menu's title, whole
// ("Post-Process" too), left of its picture.
TEST_F(Toolbars, OptionsDialogShowsEveryTitleWhole) {
  ToolbarOptions options(*tb, w.get());
  options.show();
  for (int i = 0; i < 8; ++i) {
    QCheckBox* c = options.toolbarChecks[i];
    SCOPED_TRACE(c->text().toStdString());
    EXPECT_GE(c->width(), c->sizeHint().width());
    EXPECT_FALSE(c->geometry().intersects(options.pictures[i]->geometry()));
    EXPECT_TRUE(options.pictures[i]->parentWidget()->rect().contains(options.pictures[i]->geometry()));
  }
}

TEST_F(Toolbars, OptionsDialogApplyAndReady) {
  ToolbarOptions options(*tb, w.get());
  options.show();
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(options.toolbarChecks[i]->isChecked()) << i;
  EXPECT_FALSE(options.sidebarCheck->isChecked());

  // "Ready" without "Apply" changes nothing.
  options.toolbarChecks[4]->setChecked(false);
  options.togglerow(2);  // a click on the select toolbar's picture
  EXPECT_FALSE(options.toolbarChecks[2]->isChecked());
  EXPECT_TRUE(frame(kSelectBar)->isVisible());

  QTest::mouseClick(options.applyButton, Qt::LeftButton);
  EXPECT_FALSE(frame(kSelectBar)->isVisible());
  EXPECT_FALSE(controls(*w).selectTypeBox->isVisible());
  w->onmousemove();  // which shows the box outside the add modes
  EXPECT_FALSE(controls(*w).selectTypeBox->isVisible());
  EXPECT_FALSE(frame(kGraphicsBar)->isVisible());
  EXPECT_EQ(tb->model.rowof(kSelectBar), kFloating);
  expectnooverlap();

  options.togglerow(2);
  options.toolbarChecks[6]->setChecked(true);
  options.sidebarCheck->setChecked(true);
  QTest::mouseClick(options.applyButton, Qt::LeftButton);
  EXPECT_TRUE(frame(kSelectBar)->isVisible());
  EXPECT_TRUE(controls(*w).selectTypeBox->isVisible());
  EXPECT_FALSE(options.toolbarChecks[6]->isChecked());
  EXPECT_TRUE(tb->sidebar->isVisible());
  expectnooverlap();

  QTest::mouseClick(options.readyButton, Qt::LeftButton);
  EXPECT_FALSE(options.isVisible());
}

TEST_F(Toolbars, SettingsMenuOpensTheOptions) {
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    auto* dialog = qobject_cast<ToolbarOptions*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = dialog->windowTitle() == "Toolbar Options";
    dialog->readyButton->click();
  });
  w->menus->commands->action("settings.toolbars")->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
