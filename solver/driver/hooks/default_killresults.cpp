// Default of the stress window's first step: delete the stress result files
// of the model ("RSA" ... "LES"), each under any case of its extension, so
// that no earlier run's stresses survive. The stress stages may replace it
// (see solver/driver/stages.h).
#include "solver/driver/files.h"
#include "solver/driver/stages.h"

namespace solver::stages {

[[gnu::weak]] void killresults(RunState& rs, StageReporter&) {
  static const char* const exts[] = {".RSA", ".RLA", ".NSR", ".NSL", ".NSA", ".NLA", ".GSR", ".LSR", ".LES"};
  for (const char* ext : exts) deletemodelfile(rs, ext);
}

}  // namespace solver::stages
