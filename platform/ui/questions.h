#pragma once
// Message boxes and questions behind one replaceable service. Every box has
// no title; the reply is the classic number: 1 OK, 2 Cancel, 6 Yes, 7 No.
#include <QString>
#include <deque>
#include <vector>

namespace pui {

enum Reply : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Question, Exclamation, Information, Critical };

struct Message {
  QString text;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  int defaultReply = 0;  // 0: the first button
};

class QuestionService {
 public:
  virtual ~QuestionService() = default;
  virtual int ask(const Message& m) = 0;
};

// The service on screen: a modal message box without a title.
class BoxQuestions : public QuestionService {
 public:
  int ask(const Message& m) override;
};

// The service in use (the message-box one unless a test installed another).
QuestionService& questions();
// Installs a service; nullptr goes back to the message boxes.
void setQuestions(QuestionService* s);

// Shows a message or asks a question through the current service.
int msgbox(const QString& text, Buttons b = Buttons::Ok, Icon icon = Icon::None,
           int defaultReply = 0);

// A scripted service for tests: records every message and answers questions
// from a queue. OK-only notices need no script. A question asked with an
// empty queue, or answered with a reply its buttons do not offer, is counted
// in `unexpected` and answered Cancel (or No where there is no Cancel).
class ScriptedQuestions : public QuestionService {
 public:
  ScriptedQuestions() = default;
  explicit ScriptedQuestions(std::initializer_list<int> replies) : replies(replies) {}
  int ask(const Message& m) override;

  std::deque<int> replies;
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
