#pragma once
// COSMOS exchange: the input deck (".inp": coordinate systems, nodes and
// elements at fixed columns), read and written, and the model file (".mod":
// comma-separated N, E, D, F and AC records), read. The readers fill the
// model tables that File > Open has just cleared; either the whole file is
// read or nothing is stored. No Qt here.
#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/modelimport.h"

namespace exchange {

// ---- the input deck ---------------------------------------------------------

// Model element type of a COSMOS element code, 0 when there is none.
int cosmostype(int code);
// COSMOS element code of a model element type, 0 when there is none.
int cosmoscode(int type);

// The coordinate systems of `coordsys` set back to the global system alone.
void resetcoordsys(model::Model& m);

// Reads a deck into the model. The coordinate systems are those of the
// deck (the global system alone when it has none); a node is placed by its
// system, keeps the system's number, and the node count is the larger of
// the card's count and the highest node number read. Element lines are
// read by their columns, with the node fields of the element type; codes
// without a type are skipped and said in a notice; groups the elements
// name beyond the model's are made with the properties of a new model's
// group, and said. A node or element number given twice is said; the
// later line holds. A line that cannot be read (a node line holds one
// node), a number beyond the declaration, a node in an undefined system or
// an element on a node that no line gives refuses the whole deck, naming
// the file and line; so does a file without any COORD, NODE or ELEM
// card.
ExchangeResult readinp(model::Document& d, const std::filesystem::path& file);
ExchangeResult readinptext(model::Document& d, std::string_view text, const std::string& name);

// The deck of the model: header cards, the coordinate systems, every node
// in its own system, every element of a type with a COSMOS code (others
// are left out and said in a notice). A number too wide for its columns
// refuses the deck: `ok` false and the message names the item.
ExchangeResult writeinptext(const model::Document& d, std::string& deck);

// Writes `base`.inp and, beside it, `base`.gra (the model's graphic
// entities). Each file replaces its earlier version only when written
// whole; a deck that cannot be made or written leaves no file behind and
// no ".gra" is written.
ExchangeResult exportinp(model::Document& d, const std::filesystem::path& base);

inline constexpr const char* kGraphicsNotSaved =
    "Error occurred while trying to save Graphics. Graphics Not saved, please retry.";

// ---- the model file ---------------------------------------------------------

// Reads a COSMOS/M model file: nodes, elements of four node fields (a
// triangle when two are equal, its three distinct nodes kept in order),
// constraints and nodal loads of load case 1, a new group at each AC. An
// unknown freedom word skips its record with a notice. A record that
// cannot be read, a number beyond the declaration, an element or
// constraint naming a node the file does not define, or a file without any
// record refuses the file.
ExchangeResult readmod(model::Document& d, const std::filesystem::path& file);
ExchangeResult readmodtext(model::Document& d, std::string_view text, const std::string& name);

}  // namespace exchange
