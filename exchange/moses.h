#pragma once
// MOSES exchange: the model file (".dat": point, class, BEAM, PLAT and
// PANE lines) read as a new model, and the command file (".ppo") written
// from the model. No Qt here; the settings form is mosessettings.h.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/modelimport.h"

namespace exchange {

// Reads a MOSES model file in two passes: point lines ("*name x y z", or
// each coordinate followed by "*" and a factor name) become named nodes
// and class lines ("~name ...") groups without properties; then BEAM lines
// become beams (type 7; with "-REFN" the first point is the reference
// point and is passed over; "-REL1"/"-RELA" and "-REL2"/"-RELB" release
// end 1 and 2 in the freedoms they list) and PLAT/PANE lines plates of 3
// or 4 different corners (types 2 and 11; a corner written twice counts
// once). Tabs part words as blanks do. Points and classes are found by name,
// the later of equal names winning. An element that names an unknown
// point, or has other than 3 or 4 corners, is skipped; one without a known
// class goes to group 1; both are said in the notices with their lines,
// and so are the groups of the classes, which the file gives no material
// (every property 0) and which need one before an analysis. A
// point line that cannot be read or a count beyond the declaration refuses
// the whole file, naming the file and line; so does a file without any
// line of these kinds.
ExchangeResult readmoses(model::Document& d, const std::filesystem::path& file);
ExchangeResult readmosestext(model::Document& d, std::string_view text, const std::string& name);

// A unit of the command file's "&dimen" line: its word and its size in
// metres or newtons.
struct MosesUnit {
  const char* word;
  double si;
};
const std::vector<MosesUnit>& moseslengths();  // MILLIMETERS, CENTIMETERS, METERS, INCHES, FEET
const std::vector<MosesUnit>& mosesforces();   // NEWTONS, KN, M-TONS, POUNDS, KIPS

// What the command file takes from the export settings rather than from
// the model: the units the model's numbers are in (the model holds
// numbers in consistent units of the user's choosing), the tube written
// for a group whose section is no tube, and the yield stress, which the
// model does not hold. Lengths and stresses in the model's units.
struct MosesExport {
  int length = 0;  // into moseslengths(): millimetres
  int force = 0;   // into mosesforces(): newtons
  double diameter = 250, wall = 10;
  double yield = 345;
};

// The tube written for group g: the one whose area and inertias the
// group holds, when they describe a tube exactly (its two bending
// inertias equal, its torsion constant their sum, the area and inertia of
// a tube); else the settings' default (`derived` false).
struct MosesTube {
  double diameter = 0, wall = 0;
  bool derived = false;
};
MosesTube mosestube(const model::Model& m, int g, const MosesExport& s);

// Weight per volume of group g as the class line writes it: the group's
// specific mass, in the mass unit that goes with the model's force and
// length units (F s^2 / L: t/mm^3 with N and mm), times the acceleration
// of gravity in the length unit per second squared; a force per volume.
double mosesweight(const model::Model& m, int g, const MosesExport& s);

// The class name of a group: its name with blanks as "_", after a "~".
std::string mosesclassname(std::string_view groupname);

// The "&dimen" line and the class line of group g (class name `cls`):
// " <cls> TUBE <diameter> <wall> -fyield .. -dens .. -emod .. -poi_rat ..",
// the group's own modulus and Poisson's ratio.
std::string mosesdimen(const MosesExport& s);
std::string mosesclass(const model::Model& m, int g, const std::string& cls, const MosesExport& s);

// The command file of the model: header, one part and piece per group
// with the points and panels of its plates (points "*00" + running
// number), the part "JACKET" with a point per node ("*J00" + node number)
// and a point per node under its own name, one tube class per group, and
// the beams ("M" + running number); the body is named `modelname`. The
// units, material values and sections are the model's own (mosesclass);
// the notices name the groups written with the default tube and what the
// file does not carry (constraints, loads, elements other than beams and
// plates). Names go into commands that another program runs: a group, node
// or model name holding "&", "$", a double quote or a line break refuses
// the file (`ok` false, the message names the item); blanks are written as
// "_" (said once in a notice); node names start with "*" and class names
// with "~".
ExchangeResult writemosestext(const model::Document& d, const std::string& modelname, std::string& out,
                              const MosesExport& settings = {});

// Writes `base`.ppo, replacing an earlier file only when written whole;
// `modelname` names the body.
ExchangeResult exportppo(const model::Document& d, const std::filesystem::path& base,
                         const std::string& modelname, const MosesExport& settings = {});

}  // namespace exchange
