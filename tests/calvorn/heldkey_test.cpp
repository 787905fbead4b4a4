// A key belongs to the window it went down in. The Return that closed a
// notice, held down a moment, repeats into the main window: there it must
// run none of its commands (the command line's command, the view's Return,
// which steps a move of the selection, the first item of a menu opened
// meanwhile: File > "&New", which empties the model). Pressed anew in the
// main window, the key is the window's own.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "editing/selection.h"
#include "shell/commandline.h"
#include "shell/main.h"
#include "support/controls.h"
#include "support/mainwindow.h"

namespace {

// A key event as the window system delivers it at `time` (ms since its
// start): a press goes to the shortcut map first.
void key(QWidget* to, bool press, int code, bool repeat, ulong time) {
  const QString text = code == Qt::Key_Return ? QString("\r") : QString();
  QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, code, Qt::NoModifier, text, repeat);
  e.setTimestamp(time);
  QSpontaneKeyEvent::setSpontaneous(&e);
  if (press && qt_sendShortcutOverrideEvent(to, time, code, Qt::NoModifier, text, repeat)) return;
  qApp->notify(to, &e);
}

class HeldKey : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    openexample("plate");
    // What an import leaves: the pasted elements and their nodes selected.
    editing::appendelem(p->selection, 1);
    editing::selnodesofelems(p->selection, p->model);
    w->show();
    QApplication::processEvents();
  }
  // The notice on the screen, closed by a Return pressed in it.
  void closenotice() {
    pui::BoxQuestions boxes;
    pui::ScopedQuestions onscreen(boxes);
    bool pressed = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      key(box, true, Qt::Key_Return, false, tick());
      pressed = true;
    });
    pui::msgbox("Read from drawing.dxf: 5 lines and 0 arcs.");
    ASSERT_TRUE(pressed);
  }
  // Return held, then let go: repeats the window system flags as such, or
  // (X without detectable repeats) a release and a press at one time each.
  void held(QWidget* to, bool flagged) {
    for (int i = 0; i < 3; ++i) {
      const ulong at = tick();
      if (!flagged) key(to, false, Qt::Key_Return, false, at);
      key(to, true, Qt::Key_Return, flagged, at);
    }
    key(to, false, Qt::Key_Return, false, tick());
  }
  // The time of the next key event.
  ulong tick() { return clock += 30; }
  ulong clock = 1000;
  QMenu* filemenu() {
    QMenu* menu = w->menus->fileMenu;
    menu->popup(w->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    return menu;
  }
};

TEST_F(HeldKey, TheReturnThatClosedANoticeRunsNoCommand) {
  QComboBox* commandfield = controls(*w).commandField;
  const std::string caption = w->windowTitle().toStdString();
  const float x = p->model.nodes(0, 1, 0);
  const int nodes = p->model.nodecount();
  struct Target {
    const char* name;
    std::function<QWidget*()> target;
  };
  const Target targets[] = {
      {"the command line, a move of the selection typed",
       [&]() -> QWidget* {
         commandfield->setEditText("dx=5;0;0");
         return commandfield->lineEdit();
       }},
      {"view 1", [&]() -> QWidget* { return controls(*w).view1(); }},
      {"the File menu opened with the mouse", [&]() -> QWidget* { return filemenu(); }},
  };
  for (const bool flagged : {true, false}) {
    for (const Target& c : targets) {
      SCOPED_TRACE(std::string(c.name) + (flagged ? ", repeats flagged" : ", a release and a press at one time"));
      closenotice();
      if (HasFatalFailure()) return;
      QWidget* target = c.target();
      held(target, flagged);
      if (QMenu* menu = qobject_cast<QMenu*>(target)) {
        EXPECT_EQ(menu->activeAction(), nullptr);
        menu->hide();
      }
      EXPECT_TRUE(q.asked.empty()) << q.asked.front().text.toStdString();
      EXPECT_EQ(w->windowTitle().toStdString(), caption);
      EXPECT_EQ(p->model.nodecount(), nodes);
      EXPECT_EQ(p->model.nodes(0, 1, 0), x);
      EXPECT_TRUE(w->commandline->history().isEmpty());
      EXPECT_EQ(p->input.mode, model::Mode::Select);
    }
  }

  // Pressed anew, Return is the window's: the menu chooses its first item
  // (New asks to save first), the command line runs the command.
  QMenu* menu = filemenu();
  key(menu, true, Qt::Key_Down, false, tick());
  key(menu, false, Qt::Key_Down, false, tick());
  q.replies = {pui::Answer::Cancel};
  key(menu, true, Qt::Key_Return, false, tick());
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text, "Save model ?");
  EXPECT_EQ(w->windowTitle().toStdString(), caption);
  key(commandfield->lineEdit(), true, Qt::Key_Return, false, tick());
  EXPECT_EQ(w->commandline->history(), QStringList{"dx=5;0;0"});
}

}  // namespace
