#include "solver/core/frame.h"

#include <exception>
#include <new>

#include "solver/core/modelinput.h"
#include "solver/core/shared.h"

namespace solver {

StageError currentfailure(int label) {
  try {
    throw;
  } catch (const StageError& e) {
    return e;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (const pio::FieldError& e) {
    return readfailure(e, label);
  } catch (const std::exception& e) {
    return StageError(err::kOverflow, label, e.what());
  }
  return StageError(err::kOutOfMemory, label, "NOT ENOUGH MEMORY");
}

void showfailure(StageReporter& rep, Window window, const StageError& e) {
  if (!e.messages.empty()) {
    for (const std::string& m : e.messages) rep.message(m);
    return;
  }
  rep.errorDisplay(window, e.errnum, e.line);
  if (*e.what()) rep.message(e.what());
}

bool runstage(const StageFrame& frame, StageReporter& rep, const std::function<void(Stage&)>& body) {
  Stage stage{frame, rep};
  rep.clearError(frame.window);
  if (!frame.banner.empty()) rep.banner(frame.window, frame.banner);
  StageError e(0, 0, "");
  try {
    body(stage);
    return true;
  } catch (...) {
    e = currentfailure(stage.label);
  }
  if (frame.cleanup) frame.cleanup();
  if (!frame.traps) throw e;
  if (!e.shown) {
    if (frame.ownlabel) e.line = stage.label;
    if (!e.messages.empty()) {
      for (const std::string& m : e.messages) rep.message(m);
    } else {
      rep.errorDisplay(frame.window, e.errnum, e.line);
      const bool inclosing = !frame.closingmodel.empty() && !frame.closing.empty();
      if (inclosing || !*e.what()) {
      } else if (frame.reasonasmessage) {
        rep.message(e.what());
      } else {
        rep.detail(frame.window, e.what());
      }
      for (std::size_t i = 0; i < frame.closing.size(); ++i) {
        if (i > 0 || !inclosing) {
          rep.message(frame.closing[i]);
          continue;
        }
        std::string text = frame.closing[i] + " in " + frame.banner + " for the model " + frame.closingmodel;
        if (*e.what()) text += std::string(": ") + e.what();
        rep.message(text);
      }
    }
    e.shown = true;
  }
  if (frame.goeson) return false;
  throw e;
}

}  // namespace solver
