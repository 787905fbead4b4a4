// Analyse > "Check model" on the main window: the dialog shows the
// hidden-line picture, sets the axis shading, walks the shown elements and
// clears the shading when closed.

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "loads/checkdialog.h"
#include "shell/main.h"
#include "support/mainwindow.h"
#include "support/scene.h"
#include "views/elements.h"

namespace {

using CheckCommand = MainWindowTest;

TEST_F(CheckCommand, HomogenizeFromTheDialog) {
  ASSERT_TRUE(startwindow());
  model::Model& m = p->model;
  testscene::settypes(m);
  testscene::addgridmesh(m, 3);
  m.groupprop(0, 0) = 1;
  m.groupname[1] = "Plate";
  for (int e = 2; e <= m.slotcount(); e += 2) {  // every other shell turned a quarter
    const int first = m.elements(e, 1);
    for (int j = 1; j < 4; ++j) m.elements(e, j) = m.elements(e, j + 1);
    m.elements(e, 4) = first;
  }
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<loads::CheckDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->windowTitle(), " Model check wizard");
    EXPECT_TRUE(w->menus->commands->checked("view.hiddenline"));
    EXPECT_TRUE(d->allOption->isChecked());
    EXPECT_TRUE(d->globalRefOption->isChecked());
    d->shadeButtons[0]->click();
    EXPECT_EQ(w->viewstate->shadeaxis, 1);
    d->homogenizeButton->click();
    d->closeButton->click();
  });
  ASSERT_TRUE(w->menus->commands->run("analyse.check"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(w->viewstate->shadeaxis, 0);
  for (int e = 1; e <= m.slotcount(); ++e) EXPECT_NEAR(views::elementaxes(m, e).e1[0], 1, 1e-6) << e;
}

}  // namespace
