#pragma once
// MOSES exchange: the model file (".dat": point, class, BEAM, PLAT and
// PANE lines) read as a new model, and the command file (".ppo") written
// from the model. No Qt here; the settings form is mosessettings.h.
#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/modelimport.h"

namespace exchange {

// Reads a MOSES model file in two passes: point lines ("*name x y z", or
// each coordinate followed by "*" and a factor name) become named nodes
// and class lines ("~name ...") groups without properties; then BEAM lines
// become beams (type 7; with "-REFN" the first point is the reference
// point and is passed over; "-REL1"/"-RELA" and "-REL2"/"-RELB" release
// end 1 and 2 in the freedoms they list) and PLAT/PANE lines plates of 3
// or 4 corners (types 2 and 11). Points and classes are found by name,
// the later of equal names winning. An element that names an unknown
// point, or has other than 3 or 4 corners, is skipped; one without a known
// class goes to group 1; both are said in the notices with their lines. A
// point line that cannot be read or a count beyond the declaration refuses
// the whole file, naming the file and line; so does a file without any
// line of these kinds.
ExchangeResult readmoses(model::Document& d, const std::filesystem::path& file);
ExchangeResult readmosestext(model::Document& d, std::string_view text, const std::string& name);

// The command file of the model: header, one part and piece per group
// with the points and panels of its plates (points "*00" + running
// number), the part "JACKET" with a point per node ("*J00" + node number)
// and a point per node under its own name, one tube class per group, and
// the beams ("M" + running number); the body is named `modelname`. Names go into commands that another
// program runs: a group, node or model name holding "&", "$", a double
// quote or a line break refuses the file (`ok` false, the message names
// the item); blanks are written as "_" (said once in a notice); node names
// start with "*" and class names with "~".
ExchangeResult writemosestext(const model::Document& d, const std::string& modelname, std::string& out);

// Writes `base`.ppo, replacing an earlier file only when written whole;
// `modelname` names the body.
ExchangeResult exportppo(const model::Document& d, const std::filesystem::path& base,
                         const std::string& modelname);

}  // namespace exchange
