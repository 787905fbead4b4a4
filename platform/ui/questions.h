#pragma once
// Message boxes and questions behind one replaceable service. Every box is
// titled with the program's name; the reply is an Answer, whose values are
// the classic numbers 1 OK, 2 Cancel, 6 Yes, 7 No.
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QMessageBox;
class QWidget;

namespace pui {

// The title of every message box: the program's name, set once by the
// program at its start (the application's name until then).
void setMessageTitle(const QString& title);
QString messageTitle();

enum class Answer : int { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Question, Exclamation, Information, Critical };

struct Message {
  QString text;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  Answer defaultReply = Answer::None;  // None: the first button
};

class QuestionService {
 public:
  virtual ~QuestionService() = default;
  virtual Answer ask(const Message& m) = 0;
};

// The service on screen: a modal message box titled with the program's name.
class BoxQuestions : public QuestionService {
 public:
  Answer ask(const Message& m) override;
};

// The box BoxQuestions shows for m over `parent`: title, text, icon, buttons
// and the default and escape buttons set, not shown yet.
std::unique_ptr<QMessageBox> messagebox(const Message& m, QWidget* parent);

// The service in use (the message-box one unless a test installed another).
QuestionService& questions();

// Shows a message or asks a question through the current service.
Answer msgbox(const QString& text, Buttons b = Buttons::Ok, Icon icon = Icon::None,
              Answer defaultReply = Answer::None);

// A scripted service for tests: records every message and answers questions
// from a queue. OK-only notices need no script. A question asked with an
// empty queue, or answered with a reply its buttons do not offer, is counted
// in `unexpected` and answered Cancel (or No where there is no Cancel).
class ScriptedQuestions : public QuestionService {
 public:
  ScriptedQuestions() = default;
  explicit ScriptedQuestions(std::initializer_list<Answer> replies) : replies(replies) {}
  Answer ask(const Message& m) override;

  std::deque<Answer> replies;
  std::vector<Message> asked;
  int unexpected = 0;
};

// Installs a service for the lifetime of the object and restores the
// previous one afterwards.
class ScopedQuestions {
 public:
  explicit ScopedQuestions(QuestionService& s);
  ~ScopedQuestions();
  ScopedQuestions(const ScopedQuestions&) = delete;
  ScopedQuestions& operator=(const ScopedQuestions&) = delete;

 private:
  QuestionService* previous_;
};

}  // namespace pui
