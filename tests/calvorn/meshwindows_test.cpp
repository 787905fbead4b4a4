// The mesh generator and object windows on the main window: edges picked in
// the views between the window's hiding and its return on the right
// button, Generate and Accept; an object exported, loaded, shown with a
// changed variable and accepted.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editing/dispatch.h"
#include "editing/selection.h"
#include "geometry/fixture.h"
#include "geometry/mesher2dwindow.h"
#include "shell/main.h"
#include "shell/menurules.h"
#include "shell/menus.h"
#include "support/controls.h"
#include "support/mainwindow.h"

namespace fs = std::filesystem;

namespace {

using MeshWindows = MainWindowTest;

// The unit square of four lines, 2 divisions each: bottom, top, left, right.
constexpr auto square = geotest::unitsquare;

template <class T>
T* findwindow(QWidget* w) {
  for (QDialog* d : w->findChildren<QDialog*>())
    if (auto* t = dynamic_cast<T*>(d)) return t;
  return nullptr;
}

TEST_F(MeshWindows, EdgesArePickedInTheViewsThenGeneratedAndAccepted) {
  ASSERT_TRUE(startwindow());
  square(p->model);
  editing::appendgraphic(p->selection, 1, 1);  // selected before the opening: edge 1
  w->mesh2d();  // the mesh-type chooser's "2-D Mesh"
  auto* win = findwindow<geometry::Mesh2dWindow>(w.get());
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(p->input.mode, model::Mode::Mesh);
  EXPECT_TRUE(w->menus->commands->checked("select.graphics"));
  EXPECT_FALSE(w->menus->commands->checked("select.nodes"));
  EXPECT_TRUE(win->acceptButton->isEnabled() == false);

  auto pickedge = [&](int i, std::vector<int> entities) {
    win->edgeButtons[i]->click();
    EXPECT_FALSE(win->isVisible());
    for (int g : entities) editing::appendgraphic(p->selection, g, 1);
    editing::mousedown(*parts.mouse, 1, 2);  // the right button brings it back
    EXPECT_TRUE(win->isVisible());
  };
  EXPECT_EQ(win->edgeLabels[0]->text(), "3");
  pickedge(1, {2});
  pickedge(2, {3});
  pickedge(3, {});  // nothing picked: edge 4 stays undefined
  EXPECT_EQ(win->edgeLabels[3]->text(), "Not defined");
  win->generateButton->click();
  EXPECT_EQ(p->work.tmpelements(0, 0), 0);
  pickedge(3, {4});
  EXPECT_EQ(win->edgeLabels[0]->text(), "3");
  EXPECT_EQ(win->edgeLabels[3]->text(), "3");

  win->generateButton->click();
  EXPECT_EQ(p->work.tmpelements(0, 0), 4) << win->messageLabel->text().toStdString();
  ASSERT_TRUE(win->acceptButton->isEnabled());
  win->acceptButton->click();
  EXPECT_EQ(p->model.patchcount(), 1);
  EXPECT_EQ(p->model.nodecount(), 9);
  EXPECT_EQ(p->model.slotcount(), 4);
  EXPECT_FALSE(win->acceptButton->isEnabled());

  win->readyButton->click();
  EXPECT_NE(p->input.mode, model::Mode::Mesh);
  EXPECT_TRUE(w->menus->commands->checked("select.nodes"));
  // Opened again before the closed one is gone: a generator loaded afresh.
  // Add > "Mesh..." (through the mesh-type chooser's "2-D Mesh" where the
  // menu shows the chooser first).
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget())
      for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (b->text() == "2-D Mesh") return b->click();
  });
  ASSERT_TRUE(w->menus->commands->run("add.mesh"));
  EXPECT_EQ(p->input.mode, model::Mode::Mesh);
  QApplication::processEvents();
  auto* again = findwindow<geometry::Mesh2dWindow>(w.get());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  EXPECT_TRUE(again->generateButton->isEnabled());
  again->readyButton->click();
  QApplication::processEvents();
  EXPECT_NE(p->input.mode, model::Mode::Mesh);
  EXPECT_EQ(findwindow<geometry::Mesh2dWindow>(w.get()), nullptr);
}

// Whatever closes the generator - Esc, the close box or "Ready" - ends the
// mesh mode: the menus are back, the status line is idle and the right
// button no longer waits for a generator.
TEST_F(MeshWindows, EscTheCloseBoxAndReadyEndTheMeshModeAlike) {
  ASSERT_TRUE(startwindow());
  square(p->model);
  struct Case {
    const char* name;
    std::function<void(geometry::Mesh2dWindow*)> close;
  };
  const Case cases[] = {
      {"Esc", [](geometry::Mesh2dWindow* win) { QTest::keyClick(win, Qt::Key_Escape); }},
      {"close box", [](geometry::Mesh2dWindow* win) { win->close(); }},
      {"Ready", [](geometry::Mesh2dWindow* win) { win->readyButton->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->mesh2d();
    auto* win = findwindow<geometry::Mesh2dWindow>(w.get());
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(p->input.mode, model::Mode::Mesh);
    ASSERT_FALSE(w->menus->commands->action("edit.cut")->isEnabled());
    c.close(win);
    QApplication::processEvents();
    EXPECT_NE(p->input.mode, model::Mode::Mesh);
    EXPECT_EQ(findwindow<geometry::Mesh2dWindow>(w.get()), nullptr);
    for (const char* id : {"edit.cut", "edit.copy", "edit.paste"})
      EXPECT_TRUE(w->menus->commands->action(id)->isEnabled()) << id;
    for (QMenu* m : {w->menus->fileMenu, w->menus->editMenu, w->menus->addMenu, w->menus->defineMenu})
      EXPECT_TRUE(m->menuAction()->isEnabled()) << m->title().toStdString();
    EXPECT_TRUE(w->menus->commands->checked("select.nodes"));
    EXPECT_FALSE(w->menus->commands->checked("select.graphics"));
    w->textcaption();
    EXPECT_EQ(controls(*w).statusLabel->text().toStdString(), "Select Nodes for editing; ");
    // A right button now opens a pop-up instead of waiting for edges.
    EXPECT_EQ(shell::popupchoice(p->input, false), shell::Popup::AddSelect);
  }
}

// While the entities of an edge are picked they are selected; the right
// button, which goes to the pop-up menus, brings the generator back all the
// same instead of opening the Edit pop-up.
TEST_F(MeshWindows, TheRightButtonBringsTheGeneratorBackWhileEdgesArePicked) {
  ASSERT_TRUE(startwindow());
  square(p->model);
  ASSERT_TRUE(p->options.popupon);
  w->mesh2d();
  auto* win = findwindow<geometry::Mesh2dWindow>(w.get());
  ASSERT_NE(win, nullptr);
  win->edgeButtons[0]->click();
  ASSERT_FALSE(win->isVisible());
  editing::appendgraphic(p->selection, 1, 1);
  w->popupprocedure();
  EXPECT_FALSE(w->menus->editPopup->isVisible());
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(win->edgeLabels[0]->text(), "3");
  win->readyButton->click();
}

// The views draw into kept pictures; a preview reaches the screen only when
// the view is told to show its picture again after the preview was drawn.
TEST_F(MeshWindows, APreviewIsShownOnceDrawnAndGoesWithReady) {
  ASSERT_TRUE(startwindow());
  square(p->model);
  bool shownwithpreview = false;
  auto present = w->viewstate->hooks.present;
  w->viewstate->hooks.present = [&](int v) {
    if (v == 1 && p->work.tmpelements(0, 0) > 0) shownwithpreview = true;
    if (present) present(v);
  };
  editing::appendgraphic(p->selection, 1, 1);
  w->mesh2d();
  auto* win = findwindow<geometry::Mesh2dWindow>(w.get());
  ASSERT_NE(win, nullptr);
  for (int i = 1; i <= 3; ++i) {
    win->edgeButtons[i]->click();
    editing::appendgraphic(p->selection, i + 1, 1);
    editing::mousedown(*parts.mouse, 1, 2);
  }
  win->generateButton->click();
  ASSERT_EQ(p->work.tmpelements(0, 0), 4) << win->messageLabel->text().toStdString();
  EXPECT_TRUE(shownwithpreview);
  // Ready without Accept: the views are drawn again, so the preview of a
  // mesh the model does not hold goes from the screen.
  int presented = 0;
  w->viewstate->hooks.present = [&](int v) {
    ++presented;
    if (present) present(v);
  };
  win->readyButton->click();
  EXPECT_GT(presented, 0);
}

TEST_F(MeshWindows, AnObjectIsExportedLoadedScaledAndAccepted) {
  ASSERT_TRUE(startwindow());
  model::Model& m = p->model;
  geotest::unitsquarepatch(m);
  const fs::path folder = fs::temp_directory_path() / ("meshwindows-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  m.modelbase = (folder / "plate").string();
  const fs::path file = folder / "plate.obj";

  geometry::DefineObjectWindow define(*p, w.get());
  // Shown, it is wide enough for its caption beside the three buttons of a
  // title bar, though its one button is narrower.
  define.show();
  QFont caption = define.font();
  caption.setBold(true);
  const int bar = define.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &define);
  EXPECT_GE(define.width(), QFontMetrics(caption).horizontalAdvance("Define Object") + 3 * bar);
  EXPECT_LT(define.exportButton->sizeHint().width(), QFontMetrics(caption).horizontalAdvance("Define Object") + 3 * bar);
  define.hide();
  ASSERT_TRUE(define.onExport());
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"Object created form model:plate\""), std::string::npos);
  EXPECT_EQ(text.str().find(folder.string()), std::string::npos);  // no path of the model
  // Replacing it is asked first; No keeps the file.
  q.replies = {pui::Answer::No};
  EXPECT_FALSE(define.onExport());
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].buttons, pui::Buttons::YesNo);

  // Two nodes of the model where the object's left corners will stand.
  testscene::addnode(m, 0, 0, 0);
  testscene::addnode(m, 0, 1, 0);
  const int nodes0 = m.nodecount();
  bool shownwithpreview = false;
  auto present = w->viewstate->hooks.present;
  w->viewstate->hooks.present = [&](int v) {
    if (v == 1 && p->work.tmpelements(0, 0) > 0) shownwithpreview = true;
    if (present) present(v);
  };
  d.openResults = {QString::fromStdString(file.string())};
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* o = dynamic_cast<geometry::ObjectWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(o, nullptr);
    seen = true;
    EXPECT_FALSE(o->showButton->isEnabled());
    o->loadButton->click();
    EXPECT_EQ(o->descriptionField->text(), "Object created form model:plate");
    ASSERT_EQ(o->nameList->count(), 4);
    EXPECT_EQ(o->nameList->item(1)->text(), "XSC : X-Scale");
    // XSC becomes 3.
    o->valueList->setCurrentRow(1);
    o->valueField->setText("3");
    o->onValueTyped();
    EXPECT_EQ(o->valueList->item(1)->text(), "3");
    EXPECT_FALSE(o->acceptButton->isEnabled());
    o->showButton->click();
    EXPECT_EQ(p->work.tmpelements(0, 0), 4);
    EXPECT_TRUE(shownwithpreview);
    ASSERT_TRUE(o->acceptButton->isEnabled());
    o->acceptButton->click();
  });
  ASSERT_TRUE(w->menus->commands->run("add.object"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(m.graphiccount(), 8);
  EXPECT_EQ(m.patchcount(), 2);
  EXPECT_EQ(m.patches(2, 1, 1), 5);
  EXPECT_FLOAT_EQ(m.graphics(8, 1, 1), 3);  // the right edge at x = 3
  // Accept merges: the 13 nodes of the preview (each edge makes its own
  // corners) are 9, two of them the model's, and no node lies loose on
  // another, so a save right after Accept writes none.
  EXPECT_EQ(m.nodecount(), nodes0 + 7);
  for (int a = 1; a <= m.nodecount(); ++a)
    for (int b = a + 1; b <= m.nodecount(); ++b)
      EXPECT_GT(std::hypot(m.nodes(0, a, 0) - m.nodes(0, b, 0), m.nodes(0, a, 1) - m.nodes(0, b, 1),
                           m.nodes(0, a, 2) - m.nodes(0, b, 2)),
                p->options.mergetol)
          << a << " " << b;
  fs::remove_all(folder);
}

}  // namespace
