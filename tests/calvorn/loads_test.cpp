// The load commands on the main window: the editors open on the document,
// the constraint and load editor keeps the main window from input until it
// is closed, and the combination editor of an unsaved model writes no file.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "loads/combinationdialog.h"
#include "loads/loadcasedialog.h"
#include "loads/nodeattrdialog.h"
#include "shell/main.h"
#include "support/mainwindow.h"

namespace {

using LoadCommands = MainWindowTest;

TEST_F(LoadCommands, EditorsOpenFromTheirMenuItems) {
  ASSERT_TRUE(startwindow());
  model::Model& m = p->model;
  m.nodes(0, 1, 0) = 0;
  m.nodes(0, 0, 0) = 2;
  p->selection.selnodes[0] = 1;
  p->selection.selnodes[1] = 2;

  const struct {
    const char* id;
    const char* title;
  } items[] = {{"add.constraints", "Edit constraints"},
               {"modify.loads", "Edit constraints"},
               {"loads.nodal", "Edit Nodal loads"},
               {"loads.pressure", "Edit Element loads"},
               {"modify.elemloads", "Edit Element loads"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.id);
    // The pop-up items are enabled by the selection kinds; the handler is the same.
    w->menus->commands->invoke(item.id);
    auto* d = qobject_cast<loads::NodeAttrDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), item.title);
    if (d->mode == loads::EditMode::Constraints) {
      d->consFields[2]->setText("0");
      d->applyButton->click();
    }
    d->readyButton->click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  EXPECT_EQ(m.ncons, 1);
  EXPECT_EQ(m.consnode[1], 2);
}

// The model has no line pressure load: the command says so, opens no
// editor and changes nothing, whatever is selected.
TEST_F(LoadCommands, LinePressureLoadsSayTheyAreNotAvailable) {
  ASSERT_TRUE(startwindow());
  model::Model& m = p->model;
  m.nodes(0, 0, 0) = 2;
  m.elements(1, 0) = 1;
  m.elements(1, 1) = 1;
  m.elements(1, 2) = 2;
  m.elements(0, 0) = 1;
  p->selection.selnodes[0] = 1;
  p->selection.selnodes[1] = 2;
  p->selection.selelems[0] = 1;
  p->selection.selelems[1] = 1;
  const int changed = m.modelchanged;
  w->menus->commands->invoke("loads.linepressure");
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text, "Line pressure loads are not available; use Element Pressure Loads");
  EXPECT_EQ(m.ncons, 0);
  EXPECT_EQ(m.loadnode(1, 0), 0);
  EXPECT_EQ(m.elemloads(1, 0, 0), 0);
  EXPECT_EQ(m.modelchanged, changed);
}

TEST_F(LoadCommands, LoadcaseAndCombinationDialogsChangeTheDocument) {
  ASSERT_TRUE(startwindow());
  model::Model& m = p->model;
  ASSERT_GE(m.loadcasecount(), 1);
  const int before = m.loadcasecount();
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<loads::LoadCaseDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    d->addButton->click();
    d->readyButton->click();
  });
  ASSERT_TRUE(w->menus->commands->run("define.loadcase"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(m.loadcasecount(), before + 1);
  EXPECT_EQ(p->current.curloadcase, before + 1);

  seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<loads::CombinationDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    d->addButton->click();
    d->readyButton->click();
  });
  ASSERT_TRUE(w->menus->commands->run("post.combinations"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(p->current.curcomb, m.combcount());
  // An unsaved model: no combination file anywhere in the program folder.
  for (const auto& f : std::filesystem::directory_iterator(p->apppath))
    EXPECT_NE(f.path().extension(), ".lco") << f.path();
}

}  // namespace
