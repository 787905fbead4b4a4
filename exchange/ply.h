#pragma once
// PLY import: a polygon file in the ASCII PLY format as a new model, its
// vertices the nodes and its faces of three or four vertices the elements
// (types 3 and 5), all in group 1. No Qt here.
#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/modelimport.h"

namespace exchange {

// Reads the header up to "end_header" (or "END_HEADER"): the counts of
// the "element vertex" and "element face" lines, checked against the
// declaration before anything is read, and the order of the elements of
// the file. Then one line per vertex (x, y, z first) and one line per face
// (its vertex count, then the indices from 0); lines of other elements are
// passed over, values after a face's indices are not read. Faces of other
// than 3 or 4 vertices are skipped and said in a notice. A binary file, a
// line that cannot be read, an index outside the vertices or a file that
// ends early refuses the whole file, naming the file and line.
ExchangeResult readply(model::Document& d, const std::filesystem::path& file);
ExchangeResult readplytext(model::Document& d, std::string_view text, const std::string& name);

}  // namespace exchange
