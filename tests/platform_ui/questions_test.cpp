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
  std::vector<Answer> script;
  Answer expected;
  int unexpected;
};

TEST(ScriptedQuestions, AnswersFromTheScript) {
  const ScriptCase cases[] = {
      {"notice needs no script", Buttons::Ok, {}, Answer::Ok, 0},
      {"yes", Buttons::YesNo, {Answer::Yes}, Answer::Yes, 0},
      {"no", Buttons::YesNoCancel, {Answer::No}, Answer::No, 0},
      {"cancel", Buttons::YesNoCancel, {Answer::Cancel}, Answer::Cancel, 0},
      {"unscripted question is cancelled", Buttons::YesNoCancel, {}, Answer::Cancel, 1},
      {"unscripted yes/no is No", Buttons::YesNo, {}, Answer::No, 1},
      {"cancel not offered", Buttons::YesNo, {Answer::Cancel}, Answer::No, 1},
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
  ScriptedQuestions outer{Answer::Yes}, inner{Answer::No};
  {
    ScopedQuestions a(outer);
    {
      ScopedQuestions b(inner);
      EXPECT_EQ(msgbox("q", Buttons::YesNo), Answer::No);
    }
    EXPECT_EQ(msgbox("q", Buttons::YesNo), Answer::Yes);
  }
  EXPECT_EQ(&questions() == &outer || &questions() == &inner, false);
}

// The answers keep the classic numbers: 1 OK, 2 Cancel, 6 Yes, 7 No.
TEST(Answer, KeepsTheClassicNumbers) {
  EXPECT_EQ(static_cast<int>(Answer::Ok), 1);
  EXPECT_EQ(static_cast<int>(Answer::Cancel), 2);
  EXPECT_EQ(static_cast<int>(Answer::Yes), 6);
  EXPECT_EQ(static_cast<int>(Answer::No), 7);
}

// The message box itself: titled with the program's name, and each button
// gives its number.
TEST(BoxQuestions, ButtonsGiveTheirNumbers) {
  const QString before = messageTitle();
  setMessageTitle("Calvorn");
  struct Case {
    Buttons buttons;
    QMessageBox::StandardButton press;
    Answer expected;
  };
  const Case cases[] = {
      {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
      {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
      {Buttons::YesNo, QMessageBox::No, Answer::No},
      {Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel},
      {Buttons::YesNoCancel, QMessageBox::No, Answer::No},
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
    EXPECT_EQ(boxes.ask(Message{"Continue?", c.buttons, Icon::Question, Answer::None}), c.expected);
    EXPECT_TRUE(hadButton);
    EXPECT_EQ(title, "Calvorn");
  }
  setMessageTitle(before);
}

}  // namespace
