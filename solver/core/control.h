#pragma once
// The control file "VOD.CTR" in the program folder, through which the main
// program (or the stand-alone mode) names the model and the stages of a run,
// and the removal of the results a run is about to replace.
#include <string>

#include "solver/core/runstate.h"

namespace solver {

// Name of the control file in the program folder.
inline constexpr const char* kControlFile = "VOD.CTR";

// Full path of "VOD.CTR".
std::string ctrpath(const RunState& rs);

// Why a control file was refused: none there, not readable as one, or it
// names a model whose ".tek" does not exist.
enum class CtrStatus { Ok, Missing, Invalid, NoModel };

// Reads "VOD.CTR": line 1 into modelbase, line 2 into the eight flags. The
// model path must be free of quotes and line breaks (else Invalid) and name
// a model whose ".tek" exists (any case of the extension; else NoModel).
// Sets ndof from anatype. Nothing in rs changes unless Ok or NoModel is
// returned: a control file of a missing model still names the model and
// the stages, so that the results of earlier runs can be removed.
CtrStatus readctr(RunState& rs);

// Writes "VOD.CTR" from modelbase and the eight flags (atomic replacement).
// Returns false when the file could not be written.
bool writectrfile(const RunState& rs, const std::string& modelbase);

// Deletes "VOD.CTR" in the program folder, ignoring every error.
void finish(const RunState& rs);

// Deletes the result files that the stages selected by the flags are going
// to write, so that a failed run leaves no earlier results looking current,
// and the temporaries of every work and result file that a killed run left.
void deleteoldresults(const RunState& rs);

// After a failed run: deletes the work files that the stages selected by
// the flags write (geometry, stiffness matrix, masses), so that nothing
// reads the matrices or masses of a run that did not complete. Nothing is
// deleted without a model name.
void deletefailedrunfiles(const RunState& rs);

}  // namespace solver
