// The view shows the picture it keeps while nothing changes: a menu opened
// over it or a dialog moved across it repaints it from the kept picture,
// without drawing the model again.
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QtTest/QTest>

#include "shell/main.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "views/viewstate.h"

namespace {

class PictureTest : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    w->resize(1000, 800);
    w->show();
    openexample("plate");
    w->redrawall();
    QCoreApplication::processEvents();
  }
};

TEST_F(PictureTest, MenuAndDialogOverTheViewRepaintTheKeptPicture) {
  const QImage before = view1();
  int drawings = 0;
  views::LayerHooks& h = w->viewstate->hooks;
  const auto readmarks = h.readmarks;
  h.readmarks = [&] {
    ++drawings;
    if (readmarks) readmarks();
  };
  QMenu menu(w.get());
  menu.addAction(QStringLiteral("item"));
  menu.popup(controls(*w).view1()->mapToGlobal(QPoint(50, 50)));
  QCoreApplication::processEvents();
  menu.close();
  QDialog dialog(w.get());
  dialog.resize(200, 150);
  dialog.show();
  for (int x : {0, 120, 240}) {
    dialog.move(controls(*w).view1()->mapToGlobal(QPoint(x, 40)));
    QCoreApplication::processEvents();
  }
  dialog.hide();
  controls(*w).view1()->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(drawings, 0);
  EXPECT_EQ(view1(), before);
  // A change still draws the model again.
  w->redrawall();
  EXPECT_GT(drawings, 0);
}

}  // namespace
