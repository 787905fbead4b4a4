#pragma once
// The element-type catalogue: "ELTYP.DAT" (count, then name and node count
// per type code) and "ELDES.DAT" (count, then one description per type
// code), both in the program folder.

#include <filesystem>

#include "model/filestatus.h"
#include "model/model.h"

namespace model {

// Reads names and node counts into `eltypename` and `eltypenodes` and sets
// `neltypes` to the count minus 1. A catalogue of more than 41 entries or a
// node count outside 0..4 is malformed.
FileStatus readeltyp(Model& m, const std::filesystem::path& folder);

// Reads the descriptions into `eltypedesc`; its count replaces `neltypes`.
FileStatus readeldes(Model& m, const std::filesystem::path& folder);

}  // namespace model
