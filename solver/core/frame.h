#pragma once
// The frame every solver stage runs in: its banner, the error display kept
// hidden until a failure, and the one way a failure is shown and ends the
// stage.
//
// A failure of the body, of whatever kind, becomes a StageError at the
// stage's current statement label: running out of memory is error 7 "NOT
// ENOUGH MEMORY", a read failure of a file the one translation of
// readfailure (solver/core/modelinput.h). The frame then shows it:
//   - a stop with message boxes of its own (StageError::messages): those;
//   - otherwise the error display (error number, statement label), the
//     reason in words as the step text (or as a message box), then the
//     stage's closing message boxes ("CALCULATION STOPPED", ...), the
//     first of which may carry the stage, the model and the reason.
// A stage that traps nothing passes the failure on unshown to the stage
// around it (the static solution inside the gap iteration) or to the
// driver, which reports it. A stage may show every failure at its own
// statement label, whatever step of a service it called failed.
#include <functional>
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/stage.h"

namespace solver {

struct StageFrame {
  Window window = Window::Stage;
  std::string banner{};              // "VOD 3.1"; empty: the body shows it
  std::vector<std::string> closing{};  // message boxes after the reason
  bool reasonasmessage = false;      // the reason as a message box, not the step text
  bool traps = true;                 // false: failures pass on unshown
  bool ownlabel = false;             // a failure is shown at the stage's own label
  bool goeson = false;               // after a failure the run goes on
  std::function<void()> cleanup{};   // runs after a failure, before it is shown
  // Not empty: the reason is not shown on its own but in the first closing
  // message, which names the stage and this model ("Error occured in Nodal
  // Stress 2.1 for the model /data/frame: <reason>"), so that the last
  // word of a failed stage says what failed where.
  std::string closingmodel{};
};

// The running stage as its body sees it.
struct Stage {
  const StageFrame& frame;
  StageReporter& rep;
  int label = 0;  // statement label of the step being run

  void step(const std::string& text) { rep.step(frame.window, text); }
  void progress(const std::string& text) { rep.progress(frame.window, text); }
};

// Runs `body` in the frame. Returns true when it completed. A failure is
// shown (see above); then the frame returns false when the stage goes on,
// and otherwise throws it on as a StageError marked shown.
bool runstage(const StageFrame& frame, StageReporter& rep, const std::function<void(Stage&)>& body);

// The failure being handled (inside a catch block) as a StageError at
// `label`: a StageError as it is, running out of memory error 7, a read
// failure of a file by readfailure, any other error 6 with its text.
StageError currentfailure(int label);

// Shows a failure that reached the driver without being shown: its message
// boxes, or the error display and the reason as a message box.
void showfailure(StageReporter& rep, Window window, const StageError& e);

}  // namespace solver
