#pragma once
// What every solver stage shares: the error a stage raises to stop the
// run, and the reporter through which a stage shows its progress. The
// solver library has no Qt; derbin's windows implement StageReporter. The
// frame a stage runs in (solver/core/frame.h) shows a StageError.
#include <stdexcept>
#include <string>
#include <vector>

namespace solver {

// A stage that stops the run raises this. `errnum` and `line` are what the
// error display shows ("Error No." and the statement label).
// The text says why, in words; it names the element, node, file or limit
// involved.
struct StageError : std::runtime_error {
  int errnum;
  int line;
  // A stop that these message boxes report in full, without the error
  // display ("FILE NOT FOUND: ..." and "FATAL ERROR, RUN ABORTED").
  std::vector<std::string> messages;
  // Shown already; nothing more is shown for it.
  bool shown = false;
  StageError(int errnum_, int line_, const std::string& what)
      : std::runtime_error(what), errnum(errnum_), line(line_) {}
  StageError(int errnum_, int line_, const std::string& what, std::vector<std::string> messages_)
      : std::runtime_error(what), errnum(errnum_), line(line_), messages(std::move(messages_)) {}
};

// Which window a stage reports into; derbin maps them to its three windows.
enum class Window { Start, Stage, Stress };

class StageReporter {
 public:
  virtual ~StageReporter() = default;
  // Frame caption of the running stage ("Kep 2.1", "VOD 3.1", ...).
  virtual void banner(Window w, const std::string& text) = 0;
  // Current step text.
  virtual void step(Window w, const std::string& text) = 0;
  // Progress label: a percentage or a counter, as the stage words it.
  virtual void progress(Window w, const std::string& text) = 0;
  // The group and node of the stress record being averaged (the stress
  // window's "Group No:" and "Node id:").
  virtual void groupnode(Window, int /*group*/, int /*node*/) {}
  // Equations, band width and matrix size (kilobytes) of the stage window.
  virtual void sizes(long long neq, long long bandwidth, double matrixKb) = 0;
  // A message box with OK only; never blocks in batch runs.
  virtual void message(const std::string& text) = 0;
  // A warning of a run that goes on: the results are written all the same.
  // Shown like a message unless the reporter tells the two apart.
  virtual void notice(const std::string& text) { message(text); }
  // The error display: error number and statement label.
  virtual void errorDisplay(Window w, int errnum, int line) = 0;
  // Why the run stopped, in words, after the error display or the messages
  // of the stage that stopped it.
  virtual void detail(Window, const std::string&) {}
  // Hides the error display of a window (a stage starts with it hidden).
  virtual void clearError(Window) {}
  // A line of the run's summary, at its end (the check of the solution);
  // derbin writes it on standard output.
  virtual void summary(const std::string&) {}
  // What the run waits for before it can go on (the folder of its model,
  // held by another program), told as soon as the wait begins: in the
  // start window's step; a run without windows writes it as a note.
  virtual void waiting(const std::string& text) { step(Window::Start, text); }
  // Start window: the model file being read and the freedoms per node.
  virtual void modelName(const std::string&) {}
  virtual void dofs(int) {}
};

// A reporter that shows nothing: tests and quiet runs.
class NullReporter : public StageReporter {
 public:
  void banner(Window, const std::string&) override {}
  void step(Window, const std::string&) override {}
  void progress(Window, const std::string&) override {}
  void sizes(long long, long long, double) override {}
  void message(const std::string&) override {}
  void errorDisplay(Window, int, int) override {}
};

}  // namespace solver
