// Messages and file dialogs wait for the user: they show the normal
// pointer even when the command that opened them shows the wait cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"

namespace {

// The pointer shape while the next modal window is up; the window is then
// closed (rejected).
Qt::CursorShape shapewhileopen(const std::function<void()>& open) {
  Qt::CursorShape seen = Qt::BlankCursor;
  QTimer t;
  t.setInterval(10);
  QObject::connect(&t, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    const QCursor* c = QApplication::overrideCursor();
    seen = c ? c->shape() : Qt::ArrowCursor;
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
  });
  t.start();
  open();
  return seen;
}

TEST(Cursor, NormalPointerOverMessagesAndDialogsOfABusyCommand) {
  const pui::WaitCursor busy;
  const struct {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"message", [] { pui::msgbox("Error occurred while trying to read Stresses."); }},
      {"question", [] { pui::msgbox("Save model ?", pui::Buttons::YesNoCancel, pui::Icon::Question); }},
      {"open dialog", [] { pui::dialogs().openFile(pui::FileRequest{"Retrieve Model", "All Files (*.*)|*.*", 1, {}}); }},
      {"save dialog", [] { pui::dialogs().saveFile(pui::FileRequest{"Save Model", "All Files (*.*)|*.*", 1, {}}); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shapewhileopen(c.open), Qt::ArrowCursor) << c.name;
    ASSERT_NE(QApplication::overrideCursor(), nullptr) << c.name;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << c.name << ": the command's cursor back";
  }
}

// Without a wait cursor nothing is pushed.
TEST(Cursor, NoOverrideWithoutAWaitCursor) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(shapewhileopen([] { pui::msgbox("Model file x.tek not found."); }), Qt::ArrowCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
