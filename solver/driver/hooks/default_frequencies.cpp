// Default of a stage not built yet: it does nothing. The stage's own
// definition in the solver library replaces it (see solver/driver/stages.h).
#include "solver/driver/stages.h"

namespace solver::stages {

[[gnu::weak]] void frequencies(RunState&, StageReporter&) {}

}  // namespace solver::stages
