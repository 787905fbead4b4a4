// The dispatcher as the main window attaches it: a press in a view of the
// real window reaches it through the view input.
#include <QApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include "editing/elementdialogs.h"
#include "editing/editwindow.h"
#include "editing/selection.h"
#include <QComboBox>

#include "shell/commands.h"
#include "shell/main.h"
#include "shell/menus.h"
#include "support/mainwindow.h"
#include "views/viewstate.h"

namespace {

class MouseWindowTest : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    w->resize(1000, 800);
    openexample("plate");
  }
};

TEST_F(MouseWindowTest, AClickZoomPressZoomsAndSelectsNothing) {
  model::Shared& s = w->doc.shared;
  const float before = views::camera(*w->viewstate, 1).viewzoom;
  s.cmdactive = true;
  QTest::mousePress(w->views[0], Qt::LeftButton, {}, {200, 200});
  EXPECT_FLOAT_EQ(views::camera(*w->viewstate, 1).viewzoom, before * 1.5f);
  EXPECT_EQ(editing::nodecount(w->doc.selection), 0);
  s.cmdactive = false;
  QTest::mousePress(w->views[0], Qt::LeftButton, {}, {200, 200});
  EXPECT_EQ(editing::nodecount(w->doc.selection), 1);
}

}  // namespace

namespace {

TEST_F(MouseWindowTest, MoveCutsAndPastesTheSelectedElementsThenAsksForTheReference) {
  shell::MainMenus& menus = *w->menus;
  menus.MnuSelectItem.setChecked(0, false);
  menus.MnuSelectItem.setChecked(1, true);
  w->Selecttype->setEditText("Group");
  const int nodes = w->doc.model.nodecount();
  editing::appendelem(w->doc.selection, 1);
  const int corners = w->doc.model.typenodes(w->doc.model.elements(1, 0));
  menus.commands->invoke("popup.move");
  EXPECT_EQ(w->Selecttype->currentText(), "Single");
  EXPECT_TRUE(w->doc.shared.movewaitref);
  // The element moves on nodes of its own: the pasted ones, after every
  // node it shared.
  const model::Selection& sel = w->doc.selection;
  ASSERT_EQ(editing::elemcount(sel), 1);
  ASSERT_EQ(editing::nodecount(sel), corners);
  const int e = sel.selelems[1];
  for (int i = 1; i <= corners; ++i) {
    EXPECT_EQ(editing::nodeat(sel, w->doc.model.elements(e, i)), i) << i;
    EXPECT_GE(w->doc.model.elements(e, i), nodes - corners) << i;
  }
}

}  // namespace

namespace {

TEST_F(MouseWindowTest, EscWhilePickingTheNodesOfAnElementBringsBackItsDialog) {
  w->menus->commands->invoke("add.element");
  editing::SingleElementDialog* dialog = parts.editing->singleelement;
  ASSERT_NE(dialog, nullptr);
  dialog->addButton->click();  // hides the dialog while the nodes are picked
  ASSERT_TRUE(w->doc.shared.addelemmode);
  ASSERT_FALSE(dialog->isVisible());
  QTest::keyClick(w->views[0], Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible()) << "the dialog is the way out of the mode";
  dialog->readyButton->click();
  EXPECT_FALSE(w->doc.shared.addelemmode);
}

}  // namespace

