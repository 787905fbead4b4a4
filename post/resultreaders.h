#pragma once
// Readers of the solver's result files: displacements (".RVP"), mode shapes
// (".EIG"), nodal forces (".KRT") and element stresses (".NSR", ".NSL",
// ".NSA", ".NLA", ".LES"). A load combination is rebuilt from the load-case
// blocks of a file, block k multiplied by factor k of the combination's row;
// nothing combined is ever written back.
//
// The readers take the document (model tables and the result tables) and
// the model base path and need no window: the post-processing display and the report both use them. They
// read the whole file and check every number used as an index or a count
// before a table is touched; on a failure they leave no partial result in
// the table they fill (the displacement plane, the nodal forces and the
// stress table are zero then), so no display ever shows values that do not
// belong to the request.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/document.h"

namespace post {

enum class ReadCode {
  Ok,
  Missing,    // the file does not exist
  Unreadable, // the file is there but fails to be read (a read error of the disk, no permission)
  Malformed,  // cut short, text where a number belongs, a bad header value
  Capacity,   // more nodes, elements or load-case blocks than the tables hold
  Stale,      // the file predates the last edit that renumbered or deleted
              // nodes or elements: it belongs to another model
  OtherModel, // no completed run of the model files on disk wrote the file:
              // its stamp is missing, names other model files or does not
              // vouch for the file (another run replaced it)
  Edited,     // the model in memory was changed since its files were read
              // or written: the file belongs to the model before the edit
              // (also when that edit voided it)
  NoMode,     // the mode-shape file has no mode of the number asked for
};

struct ReadStatus {
  ReadCode code = ReadCode::Ok;
  std::string detail;   // file and position of the fault, for logs and tests
  std::string warning;  // a read that succeeded but deserves a note
  std::filesystem::path file;  // the file of a failed read
  std::string why;             // what is wrong with it ("missing", "not a number: ... (line 3)")
  bool ok() const { return code == ReadCode::Ok; }
};

// One sentence for the user that names the file of a failed read and says
// what is wrong with it; empty for a read that succeeded.
std::string readproblem(const ReadStatus& s);

// What the stamp beside the model `base` says of the result file `file`
// where that is more than a file another program wrote, in words that
// follow the file's name ("was cut short: it holds 40 of the 653 bytes
// that the analysis wrote", "cannot be read: Input/output error"); empty
// otherwise, or when there is no stamp.
std::string unvouchedwords(const std::filesystem::path& base, const std::filesystem::path& file);

// What a read found in the file.
struct ResultInfo {
  int filenodes = 0;  // node count of the file
  int dofmode = 0;    // analysis type of the file (`resultdofmode`)
  int blocks = 0;     // load-case blocks (modes for ".EIG")
  double maxdisp = 0; // largest displacement length (".RVP", ".EIG")
  std::filesystem::path file;
  std::vector<double> periods{};  // the value of every mode block (".EIG")
};

// Whether result file `file` (the model's path and base name plus the
// extension) can be read as the model's results: Ok, Missing (no such
// file), Stale (written before the results of the model were last voided
// by an edit or a failed run), OtherModel (the results' stamp does not
// match the model files on disk or does not vouch for the file) or Edited
// (the model in memory is no longer the model of those files).
ReadCode resultstate(const model::Document& d, const std::filesystem::path& file);

// Reads the result file of extension `ext` beside `base` whole into `data`
// when resultstate allows it and the stamp vouches for what was read (not
// only for what lay there when it was looked at); otherwise `data` is
// empty and the status says why (Missing, Stale, OtherModel or Edited).
ReadStatus readresultfile(const model::Document& d, const std::filesystem::path& base, std::string_view ext,
                          std::string& data);

// Factors of combination `comb` by load-case block: entry k (k >= 1) is
// combfactor(comb, k). Empty when `comb` is no row of the table.
std::vector<float> combrow(const model::Model& m, int comb);

// True when `comb` is a combination of the model (1 .. combination count,
// within the table).
bool validcomb(const model::Model& m, int comb);

// Values per node record of an analysis type (0..3); 0 for another type.
int valuesperrecord(int dofmode);

// Stress file extension from the post-processing state: ".LES" for
// line-element stresses, else ".NSA"/".NLA" (averages) or ".NSR"/".NSL"
// (element nodal stresses), global axes first.
std::string stressext(int lesflag, int stressavg, int stressglobal);

// Displacements of a combination into plane 1 of the node table (x, y, z;
// rotations dropped). Nodes beyond the file's node count are set to 0.
// `all`, when given, receives the combination of every node record of the
// file in double precision, DX DY DZ RX RY RZ (entry 0 unused; components
// the analysis type has not stay 0).
ReadStatus readrvp(model::Document& d, const std::filesystem::path& base,
                   const std::vector<float>& factors, ResultInfo* info = nullptr,
                   std::vector<std::array<double, 6>>* all = nullptr);

// Shape of mode `mode` into plane 1. Every mode block is read with the
// file's node count (a warning says when it differs from the model's). A
// mode number that matches no mode leaves plane 1 as it was (NoMode; info
// tells how many modes there are and their periods). A mode number below 1
// reads the periods alone: plane 1 stays as it was whatever the file holds.
ReadStatus readeig(model::Document& d, const std::filesystem::path& base, int mode,
                   ResultInfo* info = nullptr);

// Nodal forces: nodalforces(k, i, 1..6) of every block k and the
// combination in block 0; row N + 1 holds the totals record of a block and
// `forcenodes` is N. No row after the totals holds anything: a read clears
// the rows of the one before it, not the whole table.
ReadStatus readkrt(model::Document& d, const std::filesystem::path& base,
                   const std::vector<float>& factors, ResultInfo* info = nullptr);

// Zeroes the nodal forces in use (every block up to the totals row) and
// their count.
void clearforces(model::Results& r);

// Element stresses of a combination into `elemresults`, created anew; on
// success the combined stress (component 13) is computed and
// elemresults(0, e, 0) holds the records of element e in the last block.
ReadStatus readstresses(model::Document& d, const std::filesystem::path& base, const std::string& ext,
                        const std::vector<float>& factors, ResultInfo* info = nullptr);

// Component 13 of every element slot and local node 1..4, computed from the
// combined components (a combination of load cases combines them, not
// their combined stresses). For plane, membrane and shell elements the
// largest von Mises stress over the eight sign combinations of the bending
// and torsion parts; for line elements (the ".LES" file) the stress at the
// extreme fibre, where the axial stress and both bending stresses add, with
// the shear stresses (of the shear forces and a beam's torsion, Stx) by the
// von Mises rule.
enum class CombinedRule { Plates, LineElements };
void combinedstress(model::Document& d, CombinedRule rule);
// The plate rule for one set of components S1..S12 (s[0] = S1).
double combinedvalue(const float s[12]);
// The line-element rule, model::linecombinedstress, by which the solver
// writes it, in single precision.
double combinedlinevalue(const float s[12]);

}  // namespace post
