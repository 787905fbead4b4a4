#pragma once
// PLY import: a polygon file in the ASCII PLY format as a new model, its
// vertices the nodes and its faces of three or four vertices the elements
// (the three-node plane element, type 2, and the four-node membrane, type
// 5), all in group 1. No Qt here.
#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/modelimport.h"

namespace exchange {

// Reads the header: the line "ply", "format ascii 1.0", comment and
// obj_info lines, and element lines each followed by their property lines;
// the vertex element must have the properties x, y and z, the face element
// the list vertex_indices (or vertex_index); the counts are checked against
// the declaration before anything is read. Then one line per element in
// the order of the header, each holding exactly the values its properties
// declare; lines of other elements are checked and passed over. Faces of
// other than 3 or 4 different vertices are skipped and said in a notice;
// the notices say what was read and which element types the faces became.
// Any other header line, a binary file, a line that does not match its
// element, an index outside the vertices, a file that ends early or holds
// lines after its last element refuses the whole file, naming the file and
// line.
ExchangeResult readply(model::Document& d, const std::filesystem::path& file);
ExchangeResult readplytext(model::Document& d, std::string_view text, const std::string& name);

}  // namespace exchange
