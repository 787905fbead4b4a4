#pragma once
// Files of the model as the solver names them: model path and base name
// plus an extension, the extension matched without regard to case.
#include <string>
#include <string_view>
#include <vector>

#include "solver/core/runstate.h"

namespace solver {

// Path of the existing model file modelbase + ext, whatever the case of the
// extension on disk; empty when there is none.
std::string findmodelfile(const RunState& rs, const std::string& ext);

// Path under which to write modelbase + ext: an existing file of that name
// (any case of the extension) is replaced in place, else modelbase + ext.
std::string outputmodelfile(const RunState& rs, const std::string& ext);

// Deletes modelbase + ext under every case of the extension; no error when
// there is none.
void deletemodelfile(const RunState& rs, const std::string& ext);

// The temporary a work file `path` is written to before it is renamed into
// place: "<path>.<process id>.tmp", a name no other run uses.
std::string worktemp(const std::string& path);

// Deletes the temporaries that a run killed while it wrote left of the
// files modelbase + ext for each of `exts` (any case): "<model>.MAT.<pid>.tmp"
// of a process that no longer runs (and the older "<model>.MAT.tmp"), and
// the ".<model>.RVP.XXXXXX" of an atomic replacement.
void deletestaletemporaries(const RunState& rs, const std::vector<std::string>& exts);

// Writes a work or result file of the run: replaced whole, the old file or
// the new one and never a part whatever becomes of the run (as the matrix
// file is), without waiting until the disk holds it: a run makes it again.
bool writerunfile(const std::string& path, std::string_view content, std::string* why);

}  // namespace solver
