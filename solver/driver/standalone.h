#pragma once
// The stand-alone mode of derbin without its window: the picked model, the
// scan that sets the analysis type, and the control file it writes.
#include <string>

#include "solver/core/runstate.h"

namespace solver {

// The model path and base name of a picked file: its extension removed as
// an extension ("C:/models/frame.tek" -> "C:/models/frame", "job.bat" ->
// "job", a name without extension stays as it is).
std::string stripextension(const std::string& file);

// Sets rs.anatype from the model rs.pickedmodel + ".tek" the way the main
// program does: 1 with the two-dimensional option, else 0; raised to 2 (two-
// dimensional) or 3 by an element of type 6 to 11. Needs the catalogue
// (readeltyp). Throws StageError when the file cannot be read.
void scantek(RunState& rs);

// Writes "VOD.CTR" for the picked model from the run flags in memory:
// catalogue, scan, file. Returns an empty string when the file is written,
// otherwise the message to show; no control file is then left behind.
std::string writectr(RunState& rs);

}  // namespace solver
