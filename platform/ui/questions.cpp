#include "platform/ui/questions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/waitcursor.h"

namespace pui {

namespace {
BoxQuestions boxes;
QuestionService* current = nullptr;
QString title;

bool offers(Buttons b, Answer reply) {
  switch (b) {
    case Buttons::Ok: return reply == Answer::Ok;
    case Buttons::YesNo: return reply == Answer::Yes || reply == Answer::No;
    case Buttons::YesNoCancel: return reply == Answer::Yes || reply == Answer::No || reply == Answer::Cancel;
  }
  return false;
}

Answer refusal(Buttons b) {
  switch (b) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
  }
  return Answer::Cancel;
}

struct Choice {
  QMessageBox::StandardButton button;
  Answer reply;
};

std::vector<Choice> choicesof(Buttons b) {
  switch (b) {
    case Buttons::Ok: return {{QMessageBox::Ok, Answer::Ok}};
    case Buttons::YesNo: return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
    case Buttons::YesNoCancel:
      return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
  }
  return {{QMessageBox::Ok, Answer::Ok}};
}

}  // namespace

void setMessageTitle(const QString& t) { title = t; }

QString messageTitle() { return title.isEmpty() ? QApplication::applicationName() : title; }

std::unique_ptr<QMessageBox> messagebox(const Message& m, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(messageTitle());
  box->setText(m.text);
  switch (m.icon) {
    case Icon::None: box->setIcon(QMessageBox::NoIcon); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Critical: box->setIcon(QMessageBox::Critical); break;
  }
  const std::vector<Choice> choices = choicesof(m.buttons);
  QMessageBox::StandardButtons set;
  for (const auto& c : choices) set |= c.button;
  box->setStandardButtons(set);
  QMessageBox::StandardButton def = choices.front().button;
  for (const auto& c : choices)
    if (c.reply == m.defaultReply) def = c.button;
  box->setDefaultButton(def);
  // The close box (Esc) means Cancel where it is offered, else the last button.
  box->setEscapeButton(m.buttons == Buttons::YesNo ? QMessageBox::No
                       : m.buttons == Buttons::Ok  ? QMessageBox::Ok
                                                   : QMessageBox::Cancel);
  return box;
}

Answer BoxQuestions::ask(const Message& m) {
  const std::unique_ptr<QMessageBox> box = messagebox(m, QApplication::activeWindow());
  const NormalCursor pointer;
  const int pressed = box->exec();
  for (const auto& c : choicesof(m.buttons))
    if (pressed == c.button) return c.reply;
  return refusal(m.buttons);
}

QuestionService& questions() { return current ? *current : boxes; }


Answer msgbox(const QString& text, Buttons b, Icon icon, Answer defaultReply) {
  return questions().ask(Message{text, b, icon, defaultReply});
}

Answer ScriptedQuestions::ask(const Message& m) {
  asked.push_back(m);
  if (m.buttons == Buttons::Ok) return Answer::Ok;
  if (replies.empty()) {
    ++unexpected;
    return refusal(m.buttons);
  }
  const Answer r = replies.front();
  replies.pop_front();
  if (!offers(m.buttons, r)) {
    ++unexpected;
    return refusal(m.buttons);
  }
  return r;
}

ScopedQuestions::ScopedQuestions(QuestionService& s) : previous_(current) { current = &s; }
ScopedQuestions::~ScopedQuestions() { current = previous_; }

}  // namespace pui
