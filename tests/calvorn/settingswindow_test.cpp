// The settings dialogs in the main window: View > "View Set..." picking the
// elements of a view and coming back with the right button, and the
// colour dialog's "Apply" on the legend panel.
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "editing/dispatch.h"
#include "post/contourwindow.h"
#include "post/postwindow.h"
#include "shell/menucommands.h"
#include "support/mainwindow.h"
#include "views/colordialog.h"
#include "views/viewcontrol.h"

namespace {

class SettingsWindowTest : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    openexample("portal");
    if (HasFatalFailure()) return;
    ASSERT_GE(p->model.slotcount(), 3);
  }
};

}  // namespace

TEST_F(SettingsWindowTest, ViewSetPicksTheElementsOfAView) {
  w->menus->commands->invoke("view.viewset");
  auto* d = w->findChild<views::ViewControl*>();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), d);  // the main window takes no input

  d->selectButton->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(p->input.mode, model::Mode::ViewPick);
  EXPECT_TRUE(w->menus->commands->checked("select.elements"));

  // two elements picked, then the right button in a view
  auto& sel = p->selection.selelems;
  sel[0] = 2;
  sel[1] = 1;
  sel[2] = 3;
  editing::mousedown(*parts.mouse, 1, 2);
  ASSERT_TRUE(d->isVisible());
  EXPECT_NE(p->input.mode, model::Mode::ViewPick);
  EXPECT_EQ(p->viewsets.viewset[1], 2);
  EXPECT_EQ(p->viewsets.viewcount[1], 2);
  EXPECT_EQ(p->work.elemviewflag(1, 3), 1);
  EXPECT_EQ(p->work.elemviewflag(1, 2), 0);
  EXPECT_EQ(sel[0], 0);  // the select cycle ended
  d->okButton->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(q.asked.empty());
}

TEST_F(SettingsWindowTest, ColourApplyGivesTheLegendTheElementLabelFont) {
  p->options.elemfontsize = 14;
  p->options.elemfontbold = true;
  QLabel* title = parts.post->contour->legend->titleLabel;
  d.colorResults.push_back(0x0000FF);  // red element labels
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* c = qobject_cast<views::Colorset*>(QApplication::activeModalWidget());
    ASSERT_NE(c, nullptr);
    seen = true;
    QTest::mouseClick(c->colorBoxes[13], Qt::LeftButton);
    c->okButton->click();  // "OK" leaves the legend's text alone
    EXPECT_NE(title->font().pointSizeF(), 14);
  });
  w->menus->commands->invoke("settings.colors");
  ASSERT_TRUE(seen);
  EXPECT_EQ(p->colors.colelemlabels, 0x0000FF);

  QTimer::singleShot(0, [&] {
    auto* c = qobject_cast<views::Colorset*>(QApplication::activeModalWidget());
    ASSERT_NE(c, nullptr);
    c->applyButton->click();
    c->cancelButton->click();
  });
  w->menus->commands->invoke("settings.colors");
  EXPECT_EQ(title->font().pointSizeF(), 14);
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}
