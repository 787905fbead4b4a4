// The dispatcher as the main window attaches it: a press in a view of the
// real window reaches it through the view input.
#include <QApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include "editing/elementdialogs.h"
#include "editing/editwindow.h"
#include "editing/selection.h"
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "editing/dispatch.h"
#include "model/entities.h"
#include "geometry/mesher2dwindow.h"
#include "post/soptions.h"
#include "support/controls.h"
#include "views/viewcontrol.h"

#include "shell/commands.h"
#include "shell/main.h"
#include "shell/menucommands.h"
#include "shell/menus.h"
#include "shell/viewinput.h"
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
  model::InputState& s = w->doc.input;
  const float before = views::camera(*w->viewstate, 1).viewzoom;
  s.cmdactive = true;
  QTest::mousePress(controls(*w).views[0], Qt::LeftButton, {}, {200, 200});
  EXPECT_FLOAT_EQ(views::camera(*w->viewstate, 1).viewzoom, before * 1.5f);
  EXPECT_EQ(editing::nodecount(w->doc.selection), 0);
  s.cmdactive = false;
  QTest::mousePress(controls(*w).views[0], Qt::LeftButton, {}, {200, 200});
  EXPECT_EQ(editing::nodecount(w->doc.selection), 1);
}

}  // namespace

namespace {

TEST_F(MouseWindowTest, MoveCutsAndPastesTheSelectedElementsThenAsksForTheReference) {
  shell::MainMenus& menus = *w->menus;
  menus.commands->setchecked("select.nodes", false);
  menus.commands->setchecked("select.elements", true);
  controls(*w).selectTypeBox->setEditText("Group");
  const int nodes = w->doc.model.nodecount();
  editing::appendelem(w->doc.selection, 1);
  const int corners = w->doc.model.typenodes(w->doc.model.elements(1, 0));
  menus.commands->invoke("popup.move");
  EXPECT_EQ(controls(*w).selectTypeBox->currentText(), "Single");
  EXPECT_EQ(w->doc.input.mode, model::Mode::MoveReference);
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
  ASSERT_EQ(w->doc.input.mode, model::Mode::AddElement);
  ASSERT_FALSE(dialog->isVisible());
  QTest::keyClick(controls(*w).views[0], Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible()) << "the dialog is the way out of the mode";
  dialog->readyButton->click();
  EXPECT_NE(w->doc.input.mode, model::Mode::AddElement);
}

}  // namespace

namespace {

template <class T>
T* childdialog(QWidget* w) {
  for (T* d : w->findChildren<T*>())
    if (d->isVisible()) return d;
  return nullptr;
}

// The dialogs that hide while the user picks in the views and come back on
// the right button: moved by the user, then shown again ten times, each
// stands where the user put it.
TEST_F(MouseWindowTest, ADialogShownAgainAfterPickingStandsWhereItStood) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  struct Case {
    const char* name;
    const char* command;  // opens the dialog
    std::function<QDialog*()> dialog;
    std::function<void(QDialog*)> pick, close;
  };
  const Case cases[] = {
      {"element dialog", "add.element", [&] { return childdialog<editing::SingleElementDialog>(w.get()); },
       [](QDialog* d) { static_cast<editing::SingleElementDialog*>(d)->addButton->click(); },
       [](QDialog* d) { static_cast<editing::SingleElementDialog*>(d)->readyButton->click(); }},
      {"View Set", "view.viewset", [&] { return childdialog<views::ViewControl>(w.get()); },
       [](QDialog* d) { static_cast<views::ViewControl*>(d)->selectButton->click(); },
       [](QDialog* d) { static_cast<views::ViewControl*>(d)->okButton->click(); }},
      {"post options", "post.options", [&] { return childdialog<post::Soptions>(w.get()); },
       [](QDialog* d) { static_cast<post::Soptions*>(d)->selectButton->click(); },
       [](QDialog* d) { static_cast<post::Soptions*>(d)->readyButton->click(); }},
      {"mesh generator", nullptr, [&] { return childdialog<geometry::Mesh2dWindow>(w.get()); },
       [](QDialog* d) { static_cast<geometry::Mesh2dWindow*>(d)->edgeButtons[0]->click(); },
       [](QDialog* d) { static_cast<geometry::Mesh2dWindow*>(d)->readyButton->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int shown = 0;
    QPoint moved;
    std::function<void()> step = [&] {
      QDialog* d = c.dialog();
      if (!d) return;
      ++shown;
      if (shown == 1) {
        // The user drags the window away from where it opened.
        d->windowHandle()->setPosition(d->geometry().topLeft() + QPoint(37, 23));
        QCoreApplication::processEvents();
        moved = d->geometry().topLeft();
      }
      EXPECT_EQ(d->geometry().topLeft(), moved) << "shown again " << shown - 1 << " times";
      if (shown == 11) return c.close(d);
      c.pick(d);
      ASSERT_FALSE(d->isVisible());
      // The right button, once the hidden dialog has let go of the window
      // (a modal one returns from its wait first), brings it back.
      QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, step);
        editing::mousedown(*parts.mouse, 1, 2);
      });
    };
    QTimer::singleShot(0, step);
    if (c.command)
      w->menus->commands->invoke(c.command);
    else
      w->mesh2d();
    for (int guard = 0; shown < 11 && guard < 200; ++guard) QCoreApplication::processEvents();
    EXPECT_EQ(shown, 11);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.dialog(), nullptr);
  }
}

}  // namespace

namespace {

// A save that renumbers the nodes: the labels show the new numbers at once,
// the picked node and the elements at it stay selected (the node under its
// new number, also as the handle of a drag), and a second save changes no
// number.
TEST_F(MouseWindowTest, ASaveThatRenumbersKeepsTheSelectionAndShowsTheNewNumbers) {
  model::Model& m = w->doc.model;
  model::Selection& sel = w->doc.selection;
  model::checkonly(*w->menus, model::kNodeLabelMarks, 1);  // node numbers
  // The plate's centre, node 13 in the order the example lists its nodes.
  ASSERT_EQ(m.nodes(0, 13, 0), 500);
  ASSERT_EQ(m.nodes(0, 13, 1), 500);
  editing::appendnode(sel, 13);
  editing::attachedelements(sel, m);
  parts.editing->picks.picknode = 13;
  const std::vector<int> elements(sel.selelems.begin(), sel.selelems.begin() + 1 + editing::elemcount(sel));
  ASSERT_EQ(elements.size(), 5u);
  m.analysis.renumber = 1;
  w->redrawall();

  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    ASSERT_EQ(w->files->savecurrent(), shell::SaveResult::Saved);
    ASSERT_EQ(editing::nodecount(sel), 1);
    const int n = sel.selnodes[1];
    EXPECT_EQ(m.nodes(0, n, 0), 500);
    EXPECT_EQ(m.nodes(0, n, 1), 500);
    EXPECT_EQ(editing::nodeat(sel, n), 1);
    EXPECT_EQ(parts.editing->picks.picknode, n);
    EXPECT_EQ(std::vector<int>(sel.selelems.begin(), sel.selelems.begin() + 1 + editing::elemcount(sel)), elements);
    if (save == 1) {
      EXPECT_NE(n, 13);
    }
    // The views were drawn after the renumbering: drawn again, nothing changes.
    const QImage shown = view1();
    w->redrawall();
    EXPECT_TRUE(view1() == shown);
  }
}

// The number of pixels that differ between two pictures.
int changedpixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// A window selection draws its rubber band over the view's picture, never
// into it: swept across the model and ended on an empty spot it leaves
// every pixel of the picture as it was.
TEST_F(MouseWindowTest, AWindowSelectionLeavesThePictureWhole) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  controls(*w).selectTypeBox->setEditText("Window");
  pui::ViewBox* box = controls(*w).views[0];
  const double k = box->pixelsPerCm();
  const QImage before = box->surface().image().copy();
  emit box->mousePressed(1, 0, 5 / k, 5 / k);
  emit box->mouseReleased(1, 0, 5 / k, 5 / k);
  for (int i = 1; i <= 20; ++i)
    emit box->mouseMoved(0, 0, (5 + i * box->width() / 25.0) / k, (5 + i * box->height() / 25.0) / k);
  emit box->mouseMoved(0, 0, 15 / k, 15 / k);
  EXPECT_TRUE(box->surface().band().shown);
  EXPECT_EQ(changedpixels(before, box->surface().image()), 0) << "while the band runs";
  emit box->mousePressed(1, 0, 15 / k, 15 / k);
  emit box->mouseReleased(1, 0, 15 / k, 15 / k);
  EXPECT_EQ(editing::nodecount(w->doc.selection), 0);
  EXPECT_FALSE(box->surface().band().shown);
  EXPECT_EQ(changedpixels(before, box->surface().image()), 0) << "after the selection";
}

// A step of a move, by a target click or by a drag, leaves the view as a
// full redraw draws it (the moved node's highlight aside): the elements
// that follow the node drawn where they are now, nothing the move erased
// or left behind at the old place.
TEST_F(MouseWindowTest, AMoveLeavesTheViewAsARedrawDrawsIt) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  pui::ViewBox* box = controls(*w).views[0];
  views::ViewState& vs = *w->viewstate;
  const double k = box->pixelsPerCm();
  auto screenof = [&](int n) {
    views::Camera c = views::camera(vs, 1);
    const double z = views::clampzoom(c.viewzoom);
    const views::Projected p = views::project(
        c, views::layoutof(vs),
        {z * w->doc.model.nodes(0, n, 0), z * w->doc.model.nodes(0, n, 1), z * w->doc.model.nodes(0, n, 2)});
    return QPointF(p.x, p.y);
  };
  for (bool drag : {false, true}) {
    SCOPED_TRACE(drag ? "drag" : "target click");
    w->menus->setchecked(model::Mark::DragDrop, drag);  // Edit > "Drag/Drop"
    editing::appendnode(w->doc.selection, 13);  // the middle node
    const float x0 = w->doc.model.nodes(0, 13, 0);
    w->menus->commands->invoke("popup.move");
    const QPointF ref = screenof(13), target = ref + QPointF(1.5, 0.5);
    emit box->mousePressed(1, 0, ref.x(), ref.y());  // the reference
    if (drag) {
      for (int i = 1; i <= 5; ++i) emit box->mouseMoved(1, 0, ref.x() + 0.3 * i, ref.y() + 0.1 * i);
      emit box->mouseReleased(1, 0, target.x(), target.y());
    } else {
      emit box->mouseReleased(1, 0, ref.x(), ref.y());
      emit box->mousePressed(1, 0, target.x(), target.y());
      emit box->mouseReleased(1, 0, target.x(), target.y());
    }
    ASSERT_NE(w->doc.model.nodes(0, 13, 0), x0) << "the node moved";
    const QImage shown = box->surface().image().copy();
    const QPoint at = (screenof(13) * k).toPoint();
    w->redrawall();
    const QImage redrawn = box->surface().image().copy();
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (std::hypot(x - at.x(), y - at.y()) > 8 && shown.pixel(x, y) != redrawn.pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    QTest::keyClick(box, Qt::Key_Escape);  // the move ends
    ASSERT_EQ(editing::nodecount(w->doc.selection), 0);
  }
  w->menus->setchecked(model::Mark::DragDrop, false);
}

}  // namespace

namespace {

// Windows around the left and the top edge of the plate, whose corner lies
// in both: the second window takes the corner out of the selection again.
// The picture shows exactly the selection (the corner drawn back as a node
// that is not selected, as a full redraw draws it) and the status line
// gives the count after each window.
TEST_F(MouseWindowTest, AWindowThatCatchesANodeAgainShowsItUnselected) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  views::ViewState& vs = *w->viewstate;
  views::storecamera(vs, 1, views::defaultcamera(2));  // down the Z axis
  views::scaletofit(vs, 1);
  w->redrawall();
  controls(*w).selectTypeBox->setEditText("Window");
  pui::ViewBox* box = controls(*w).views[0];
  const model::Model& m = w->doc.model;
  auto screenof = [&](int n) {
    const views::Camera c = views::camera(vs, 1);
    const double z = views::clampzoom(c.viewzoom);
    const views::Projected p =
        views::project(c, views::layoutof(vs), {z * m.nodes(0, n, 0), z * m.nodes(0, n, 1), z * m.nodes(0, n, 2)});
    return QPointF(p.x, p.y);
  };
  // A window just around the nodes that `on` picks.
  auto window = [&](const std::function<bool(float x, float y)>& on) {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int n = 1; n <= m.nodecount(); ++n) {
      if (!on(m.nodes(0, n, 0), m.nodes(0, n, 1))) continue;
      const QPointF at = screenof(n);
      left = std::min(left, at.x() - 0.3), right = std::max(right, at.x() + 0.3);
      top = std::min(top, at.y() - 0.3), bottom = std::max(bottom, at.y() + 0.3);
    }
    for (const QPointF& at : {QPointF(left, top), QPointF(right, bottom)}) {
      emit box->mousePressed(1, 0, at.x(), at.y());
      emit box->mouseReleased(1, 0, at.x(), at.y());
    }
  };
  window([](float x, float) { return x == 0; });
  EXPECT_EQ(editing::nodecount(w->doc.selection), 5);
  EXPECT_EQ(controls(*w).statusLabel->text().toStdString(), "Select Nodes for editing; 5 nodes selected");
  window([](float, float y) { return y == 1000; });
  const int corner = 21;  // (0, 1000)
  ASSERT_EQ(m.nodes(0, corner, 0), 0);
  ASSERT_EQ(m.nodes(0, corner, 1), 1000);
  EXPECT_EQ(editing::nodeat(w->doc.selection, corner), 0);
  EXPECT_EQ(editing::nodecount(w->doc.selection), 8);
  EXPECT_EQ(controls(*w).statusLabel->text().toStdString(), "Select Nodes for editing; 8 nodes selected");
  const QImage shown = box->surface().image().copy();
  w->redrawall();
  EXPECT_EQ(changedpixels(shown, box->surface().image()), 0);
}

}  // namespace

namespace {

// The portal example in the window as calvorn shows it at start: view 1
// looks at it at 45/45 degrees, a view that is not a plane view.
class PortalWindowTest : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    w->showNormal();
    w->resize(1280, 900);
    w->layoutwindow();
    openexample("portal");
  }
  std::string status() const { return controls(*w).statusLabel->text().toStdString(); }
  // Where view v draws the model point (x, y, z).
  views::Projected picture(int v, double x, double y, double z) const {
    const double s = views::camera(*w->viewstate, v).viewzoom;
    return views::projection(*w->viewstate, v)(s * x, s * y, s * z);
  }
  views::Projected picture(int v, int n) const {
    const model::Model& m = w->doc.model;
    return picture(v, m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2));
  }
  // A press in view v, (dx, dy) cm beside the picture of node n.
  void press(int v, int n, int button = 1, double dx = 0, double dy = 0) {
    const views::Projected p = picture(v, n);
    emit controls(*w).views[v - 1]->mousePressed(button, 0, p.x + dx, p.y + dy);
  }
  std::array<float, 3> at(int n) const {
    const model::Model& m = w->doc.model;
    return {m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2)};
  }
};

// Edit > Undo leaves the program idle and says so: after the undo of a
// move the next click selects and the status line asks for a selection,
// after the undo of the look-over's merge it no longer names the merge.
TEST_F(PortalWindowTest, AfterAnUndoTheStatusLineShowsTheIdlePrompt) {
  model::InputState& s = w->doc.input;
  const std::string idle = status();
  ASSERT_EQ(idle.find("Select Nodes"), 0u) << idle;

  press(1, 2);
  ASSERT_EQ(editing::nodecount(w->doc.selection), 1);
  w->menus->commands->invoke("popup.move");
  press(1, 2);  // the reference
  const std::array<float, 3> before = at(2);
  press(1, 2, 1, 1.0, 0);  // the target, a centimetre to the right
  ASSERT_NE(at(2), before);
  ASSERT_EQ(s.mode, model::Mode::Move);
  w->textcaption();
  ASSERT_EQ(status().find("Enter or point location to move selected"), 0u) << status();
  w->menus->commands->invoke("edit.undo");
  EXPECT_EQ(at(2), before);
  EXPECT_EQ(s.mode, model::Mode::Select);
  EXPECT_EQ(status(), idle);
  press(1, 3);
  EXPECT_EQ(at(2), before);
  EXPECT_EQ(editing::nodecount(w->doc.selection), 1);
  w->viewinput->keycontrol(27);
  ASSERT_EQ(status(), idle);

  // Beam 2 picked beside node 2: the look-over merges the two, the user
  // looks at the merged model first, then takes the merge back.
  model::Model& m = w->doc.model;
  const int beside = m.nodecount() + 1;
  ASSERT_LE(beside, m.nodes.ubound1());
  m.nodes(0, beside, 0) = 0.5f;
  m.nodes(0, beside, 2) = 3000;
  m.nodes(0, 0, 0) = static_cast<float>(beside);
  m.elements(2, 1) = beside;
  q.replies = {pui::Answer::Yes, pui::Answer::No};
  EXPECT_FALSE(w->analysemenu->launch.check());
  ASSERT_EQ(q.unexpected, 0);
  ASSERT_EQ(m.nodecount(), beside - 1);
  EXPECT_NE(status().find("1 node merged"), std::string::npos) << status();
  w->menus->commands->invoke("edit.undo");
  EXPECT_EQ(m.nodecount(), beside);
  EXPECT_EQ(status(), idle);
}

}  // namespace

namespace {

// The pixels of a screen of 96 dots to the inch, in the views' centimetres.
constexpr double kPixel = 2.54 / 96;

// With Snap off in the 3-D view, the target of a move clicked on the
// picture of a node is that node, and one clicked beside the picture of a
// node lies in the plane of the view through it: the selection goes where
// the view shows it going.
TEST_F(PortalWindowTest, AMoveInTheThreeDViewGoesToTheNodeWhosePictureIsClicked) {
  model::InputState& s = w->doc.input;
  ASSERT_FALSE(s.snap);
  ASSERT_FALSE(views::planeview(views::camera(*w->viewstate, 1)));
  w->doc.options.automergenodes = false;
  press(1, 2);
  ASSERT_EQ(editing::nodecount(w->doc.selection), 1);
  w->menus->commands->invoke("popup.move");
  press(1, 2);  // the reference: node 2
  press(1, 3, 1, kPixel, -kPixel);
  EXPECT_EQ(at(2), at(3));
  // Beside node 5's picture, outside its ring: node 2 goes into the
  // plane of the view through node 5, where it is drawn.
  const views::Projected p5 = picture(1, 5);
  press(1, 5, 1, 0.12, 0);
  const views::Projected p2 = picture(1, 2);
  EXPECT_NEAR(p2.w, p5.w, 1e-4 * std::fabs(p5.w));
  EXPECT_NEAR(p2.x, p5.x + 0.12, 1e-4);
  EXPECT_NEAR(p2.y, p5.y, 1e-4);
  w->viewinput->keycontrol(27);
  EXPECT_EQ(s.mode, model::Mode::Select);
}

// With Snap off, a line drawn in the 3-D view from the picture of one node
// to that of another joins the two nodes' points; in a plane view the
// clicked points stand as before.
TEST_F(PortalWindowTest, ALineDrawnInTheThreeDViewJoinsTheNodesWhosePicturesAreClicked) {
  model::InputState& s = w->doc.input;
  ASSERT_FALSE(s.snap);
  const model::Model& m = w->doc.model;
  const int before = geometry::entitycount(m.graphics);
  auto point = [&](int g, int k) {
    const geometry::Point p = geometry::entitypoint(m.graphics, g, k);
    return std::array<float, 3>{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  };
  w->menus->commands->invoke("graphics.line");
  ASSERT_EQ(s.mode, model::Mode::AddLines);
  press(1, 2, 1, kPixel, 0);
  press(1, 3, 1, 0, -kPixel);
  ASSERT_EQ(geometry::entitycount(m.graphics), before + 1);
  EXPECT_EQ(point(before + 1, 1), at(2));
  EXPECT_EQ(point(before + 1, 2), at(3));

  // View 3 looks along Y at the portal's plane.
  ASSERT_TRUE(views::planeview(views::camera(*w->viewstate, 3)));
  press(3, 4, 1, kPixel, 0);
  ASSERT_EQ(geometry::entitycount(m.graphics), before + 2);
  EXPECT_EQ(point(before + 2, 1), at(3));
  const views::Point3 clicked = w->viewstate->pointer.model;
  EXPECT_EQ(point(before + 2, 2), (std::array<float, 3>{static_cast<float>(clicked.x), static_cast<float>(clicked.y),
                                                         static_cast<float>(clicked.z)}));
  EXPECT_NE(point(before + 2, 2), at(4));
  w->viewinput->keycontrol(27);
  EXPECT_EQ(s.mode, model::Mode::Select);
}

}  // namespace
