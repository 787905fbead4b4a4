// derbin, the batch solver. Started (without arguments) by the main program
// after it wrote "VOD.CTR" in the program folder; runs the stages the
// control file asks for and deletes the file at the end. Without a display
// it runs without windows and ends with a non-zero exit status when it
// cannot run. With a display it hands over to "derbin-windows" beside it,
// the same run with its windows (and the stand-alone window when there is
// no control file): a run without a display loads nothing of the window
// toolkit.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/derbin/lines.h"
#include "platform/io/files.h"
#include "solver/driver/driver.h"
#include "solver/static/threads.h"

namespace {

// Whether the run has a display to show its windows on: a display, and the
// toolkit not sent to a platform without one.
bool windowsShown() {
  const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!hasDisplay) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return !platform ||
         (std::strncmp(platform, "offscreen", 9) != 0 && std::strncmp(platform, "minimal", 7) != 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = pio::programFolder().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (windowsShown()) {
    // Only returns when the program with the windows cannot be started:
    // the run goes on without windows.
    const std::string windowed = folder + "derbin-windows";
    argv[0] = const_cast<char*>(windowed.c_str());
    execv(windowed.c_str(), argv);
  }
  // The threads the BLAS started when it was loaded would spin idle for a
  // while: derbin calls it on one thread.
  solver::threads::stopidlelibrarythreads();
  {
    // A fatal signal deletes the control file too.
    solver::RunState paths;
    paths.apppath = folder;
    solver::installfinishhandlers(paths);
  }
  return derbin::runwithoutwindows(folder);
}
