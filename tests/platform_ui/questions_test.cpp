#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/questions.h"

using namespace pui;

namespace {

struct ScriptCase {
  const char* name;
  Buttons buttons;
  std::vector<int> script;
  int expected;
  int unexpected;
};

TEST(ScriptedQuestions, AnswersFromTheScript) {
  const ScriptCase cases[] = {
      {"notice needs no script", Buttons::Ok, {}, vbOK, 0},
      {"yes", Buttons::YesNo, {vbYes}, vbYes, 0},
      {"no", Buttons::YesNoCancel, {vbNo}, vbNo, 0},
      {"cancel", Buttons::YesNoCancel, {vbCancel}, vbCancel, 0},
      {"unscripted question is cancelled", Buttons::YesNoCancel, {}, vbCancel, 1},
      {"unscripted yes/no is No", Buttons::YesNo, {}, vbNo, 1},
      {"cancel not offered", Buttons::YesNo, {vbCancel}, vbNo, 1},
  };
  for (const auto& c : cases) {
    ScriptedQuestions q;
    q.replies.assign(c.script.begin(), c.script.end());
    ScopedQuestions scope(q);
    EXPECT_EQ(msgbox("Save model before Exit?", c.buttons, Icon::Question), c.expected) << c.name;
    EXPECT_EQ(q.unexpected, c.unexpected) << c.name;
    ASSERT_EQ(q.asked.size(), 1u) << c.name;
    EXPECT_EQ(q.asked[0].text, "Save model before Exit?");
  }
}

TEST(ScriptedQuestions, ScopesNestAndRestore) {
  ScriptedQuestions outer{vbYes}, inner{vbNo};
  {
    ScopedQuestions a(outer);
    {
      ScopedQuestions b(inner);
      EXPECT_EQ(msgbox("q", Buttons::YesNo), vbNo);
    }
    EXPECT_EQ(msgbox("q", Buttons::YesNo), vbYes);
  }
  EXPECT_EQ(&questions() == &outer || &questions() == &inner, false);
}

// The message box itself: no title, and each button gives its number.
TEST(BoxQuestions, ButtonsGiveTheirNumbers) {
  struct Case {
    Buttons buttons;
    QMessageBox::StandardButton press;
    int expected;
  };
  const Case cases[] = {
      {Buttons::Ok, QMessageBox::Ok, vbOK},
      {Buttons::YesNo, QMessageBox::Yes, vbYes},
      {Buttons::YesNo, QMessageBox::No, vbNo},
      {Buttons::YesNoCancel, QMessageBox::Cancel, vbCancel},
      {Buttons::YesNoCancel, QMessageBox::No, vbNo},
  };
  for (const auto& c : cases) {
    QString title = "unset";
    bool hadButton = false;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        title = box->windowTitle();
        if (QAbstractButton* b = box->button(c.press)) {
          hadButton = true;
          b->click();
        } else {
          box->reject();
        }
      }
    });
    BoxQuestions boxes;
    EXPECT_EQ(boxes.ask(Message{"Continue?", c.buttons, Icon::Question, 0}), c.expected);
    EXPECT_TRUE(hadButton);
    EXPECT_TRUE(title.trimmed().isEmpty());
  }
}

}  // namespace
