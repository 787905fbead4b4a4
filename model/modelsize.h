#pragma once
// The model-size declaration "decmem.DAT" in the program folder: seven
// fields, entries 1..7 of `modelsize`.

#include <filesystem>

#include "model/filestatus.h"
#include "model/model.h"
#include "model/modelreaders.h"

namespace model {

// Sets entries 1..7 of `modelsize` from "decmem.DAT" in `folder`, read by
// `readdeclaration`. A file that reader refuses (missing, short, an empty
// field, a value that is no whole number from 0 below INT_MAX), or sizes
// that would make the tables larger than the machine holds, give
// the defaults with 2 load cases, one message, and the file rewritten with
// the defaults. Returns true when the file was read as it stands; the
// status of the rewrite, when there was one, goes to `rewrite`.
bool readmodelsize(Model& m, const std::filesystem::path& folder,
                   FileStatus* rewrite = nullptr);

// Writes entries 1..7 of `modelsize` to "decmem.DAT" in `folder`, one per
// line, replacing the file atomically.
FileStatus writemodelsize(const Model& m, const std::filesystem::path& folder);

}  // namespace model
