// The main window's view input, key handler and command line, with real
// mouse and key events and a dispatcher that records what reaches it.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>

#include <string>
#include <utility>
#include <vector>

#include "editing/selection.h"
#include "platform/io/numfmt.h"
#include "shell/commandline.h"
#include "shell/main.h"
#include "shell/menus.h"
#include "shell/viewinput.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "views/viewwidgets.h"

namespace {

class ViewInputTest : public MainWindowTest {
 protected:
  shell::ViewInput* in = nullptr;
  std::vector<std::pair<int, int>> presses;
  std::vector<int> drags;
  std::vector<bool> startmoves;  // each step of the move cycle: true its end
  std::vector<std::string> commands;
  int popups = 0, graphicmodes = 0, dialogs = 0;

  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(startwindow());
    in = w->viewinput;
    in->mousedown = [this](int v, int b) { presses.emplace_back(v, b); };
    in->dragmove = [this](int v) { drags.push_back(v); };
    in->startmove = [this] { startmoves.push_back(false); };
    in->endmove = [this] { startmoves.push_back(true); };
    in->popupprocedure = [this] { ++popups; };
    in->graphicsselectmode = [this] {
      ++graphicmodes;
      w->doc.input.clickreset = true;
    };
    in->placenodes = [this] { ++dialogs; };
    w->commandline->modifycommand = [this](const std::string& t) { commands.push_back(t); };
  }
  pui::ViewBox* view(int v) { return controls(*w).views[v - 1]; }
  void move(int v, Qt::MouseButtons held, QPoint at = {30, 30}) {
    QMouseEvent ev(QEvent::MouseMove, at, view(v)->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(view(v), &ev);
  }
  // A line entity, selected.
  int selectline() {
    model::Model& m = w->doc.model;
    const int g = m.graphiccount() + 1;
    m.graphics(g, 0, 0) = 1;
    m.graphics(0, 0, 0) = static_cast<float>(g);
    editing::appendgraphic(w->doc.selection, g, 1);
    return g;
  }
};

TEST_F(ViewInputTest, PressesRecordTheButtonAndTheViewAndShowThePointUnlessAPopUpOpens) {
  model::InputState& s = w->doc.input;
  w->doc.options.popupon = true;
  controls(*w).xField->setText("before");
  QTest::mousePress(view(3), Qt::RightButton, {}, {40, 20});
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(presses.empty());
  EXPECT_EQ(w->doc.viewsets.activeview, 1);
  EXPECT_EQ(in->mousebutton, 0);
  EXPECT_EQ(controls(*w).xField->text(), "before");

  w->doc.options.popupon = false;
  QTest::mousePress(view(3), Qt::RightButton, {}, {40, 20});
  QTest::mousePress(view(2), Qt::MiddleButton, {}, {40, 20});
  QTest::mousePress(view(1), Qt::LeftButton, {}, {40, 20});
  EXPECT_EQ(presses, (std::vector<std::pair<int, int>>{{3, 2}, {2, 4}, {1, 1}}));
  EXPECT_EQ(w->doc.viewsets.activeview, 1);
  EXPECT_EQ(in->mousebutton, 1);
  EXPECT_EQ(controls(*w).xField->text().toStdString(), pio::fieldDouble(s.refx));
  EXPECT_EQ(controls(*w).zField->text().toStdString(), pio::fieldDouble(s.refz));
}

TEST_F(ViewInputTest, MovesDragInTheViewUnderTheMouseAndDoubleClicksOpenAPickedGraphic) {
  QTest::mousePress(view(1), Qt::LeftButton, {}, {40, 20});
  move(3, Qt::NoButton);  // no button, no rubber band: only the status line
  move(3, Qt::LeftButton);
  EXPECT_EQ(drags, (std::vector<int>{3}));
  EXPECT_EQ(w->doc.viewsets.activeview, 1);

  // A double click after a right press (pop-ups off) does nothing.
  w->doc.options.popupon = false;
  selectline();
  w->menus->commands->setchecked("select.graphics", true);
  QTest::mousePress(view(1), Qt::RightButton, {}, {40, 20});
  QTest::mouseDClick(view(1), Qt::RightButton, {}, {40, 20});
  EXPECT_EQ(graphicmodes + dialogs, 0);
  // In view 1 a selected graphic is at hand: the edit state, then the dialog.
  QTest::mousePress(view(1), Qt::LeftButton, {}, {40, 20});
  QTest::mouseDClick(view(1), Qt::LeftButton, {}, {40, 20});
  EXPECT_EQ(graphicmodes, 1);
  EXPECT_EQ(dialogs, 1);
  // Once in that state the dialog opens without the check mark; views 2 to
  // 4 go by the last picked entity instead of the selection.
  w->menus->commands->setchecked("select.graphics", false);
  *in->pickentity = 0;
  emit view(2)->doubleClicked();
  EXPECT_EQ(dialogs, 1);
  *in->pickentity = 1;
  emit view(2)->doubleClicked();
  EXPECT_EQ(graphicmodes, 1);
  EXPECT_EQ(dialogs, 2);
}

TEST_F(ViewInputTest, EscEndsTheRunningCommandEnterIsTheRightButtonSpaceSwitchesTheEnd) {
  model::InputState& s = w->doc.input;
  w->doc.viewsets.activeview = 2;
  s.cmdactive = true;
  QTest::keyClick(view(1), Qt::Key_Escape);
  EXPECT_EQ(presses, (std::vector<std::pair<int, int>>{{2, 2}}));
  EXPECT_FALSE(s.cmdactive);
  // Nothing selected: the finishing step of the move twice.
  EXPECT_EQ(startmoves, (std::vector<bool>{true, true}));
  EXPECT_NE(s.mode, model::Mode::Move);
  EXPECT_EQ(controls(*w).statusLabel->text().toStdString(), "Select Nodes for editing; ");

  // With a selection: ended, then a move asked for and ended again by addready.
  startmoves.clear();
  editing::appendnode(w->doc.selection, 1);
  QTest::keyClick(w->viewwidgets->hscrollBar[1], Qt::Key_Escape);
  EXPECT_EQ(startmoves, (std::vector<bool>{true, false}));
  EXPECT_NE(s.mode, model::Mode::Move);
  EXPECT_NE(s.mode, model::Mode::MoveReference);

  // A dialog waiting for picks: it came back with the right button and the
  // rest is left alone.
  startmoves.clear();
  s.mode = model::Mode::Mesh;
  controls(*w).statusLabel->setText("mesh");
  QTest::keyClick(view(1), Qt::Key_Escape);
  EXPECT_TRUE(startmoves.empty());
  EXPECT_EQ(controls(*w).statusLabel->text(), "mesh");
  model::leave(s, model::Mode::Mesh);

  // Enter is the right button even with the pop-ups on.
  presses.clear();
  w->doc.options.popupon = true;
  QTest::keyClick(view(1), Qt::Key_Return);
  QTest::keyClick(w->viewwidgets->vscrollBar[1], Qt::Key_Return);
  QTest::keyClick(w->viewwidgets->hscrollBar[1], Qt::Key_Return);  // only Esc on a horizontal bar
  EXPECT_EQ(presses, (std::vector<std::pair<int, int>>{{2, 2}, {2, 2}}));
  EXPECT_EQ(popups, 0);

  // Space: the picked end of the one selected line.
  editing::clearall(w->doc.selection);
  const int g = selectline();
  *in->pickpoint = 0;
  QTest::keyClick(view(1), Qt::Key_Space);
  EXPECT_EQ(*in->pickpoint, 1);
  QTest::keyClick(view(1), Qt::Key_Space);
  EXPECT_EQ(*in->pickpoint, 2);
  w->doc.model.graphics(g, 0, 0) = 2;  // not a line
  QTest::keyClick(view(1), Qt::Key_Space);
  EXPECT_EQ(*in->pickpoint, 2);
  w->doc.model.graphics(g, 0, 0) = 1;
  selectline();  // two lines
  QTest::keyClick(view(1), Qt::Key_Space);
  EXPECT_EQ(*in->pickpoint, 2);
}

TEST_F(ViewInputTest, CommandLineRunsOnEnterKeepsEveryEntryAndPassesEsc) {
  QComboBox* field = controls(*w).commandField;
  QTest::keyClicks(field->lineEdit(), "rz=90");
  EXPECT_EQ(controls(*w).statusLabel->text(), "Enter Command or type help");
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  // The command leaves the field: what is typed next is a command of its
  // own, not joined to the one before.
  EXPECT_EQ(field->currentText(), "");
  for (int i = 0; i < 2; ++i) {
    QTest::keyClicks(field->lineEdit(), "rz=90");
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  }
  QTest::keyClicks(field->lineEdit(), "dx=1");
  QTest::mouseClick(controls(*w).enterButton, Qt::LeftButton);
  EXPECT_EQ(commands, (std::vector<std::string>{"rz=90", "rz=90", "rz=90", "dx=1"}));
  EXPECT_EQ(w->commandline->history(), (QStringList{"rz=90", "rz=90", "rz=90", "dx=1"}));
  EXPECT_EQ(field->currentText(), "");
  EXPECT_EQ(w->commandline->commandtext(), "dx=1");
  // A command of the list is run again by choosing it.
  field->setCurrentIndex(0);
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(commands.back(), "rz=90");
  // Enter there runs the command and is no right button; Esc reaches the key handler.
  EXPECT_TRUE(presses.empty());
  QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
  EXPECT_EQ(presses.size(), 1u);
  // So do the coordinate fields and the selection-type box, once each.
  QTest::keyClick(controls(*w).xField, Qt::Key_Escape);
  QTest::keyClick(controls(*w).selectTypeBox, Qt::Key_Escape);
  EXPECT_EQ(presses.size(), 3u);
}

}  // namespace
