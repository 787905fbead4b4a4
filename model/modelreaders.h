#pragma once
// One reader per file of the model file set and of the element catalogue,
// shared by the main program and every solver stage. Each reads the whole
// file into plain tables (counted from 1 where the file counts from 1, entry
// 0 unused) and checks every value it uses as a count or an index. A file
// that is missing, ends early, holds a field of the wrong kind or a value
// out of range throws ReadError, whose text names the file, the line and
// the column. The table passed in holds what was read up to the failure.
//
// What a reader checks is the format and the references between the files
// of a set (a node or element number names one of the model's, a file
// holds one block per load case of the load case file); what a caller does
// with a value (a group beyond the declaration) is the caller's rule,
// except where the rules below hand it to the reader. A count that the
// file cannot hold is damage (PastEnd, naming its line), found before any
// rule of the caller sees the count.
#include <array>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/analysistypes.h"
#include "model/elementtypes.h"
#include "model/groupproperties.h"
#include "platform/io/fieldio.h"

namespace model {

using Path = std::filesystem::path;

// A file that cannot be read as its format says.
struct ReadError : pio::FieldError {
  enum class Kind {
    Missing,     // there is no such file
    Unreadable,  // something is there that cannot be read as a file: no permission, a folder, a device
    PastEnd,     // the file ends inside a record, or a count exceeds what it can hold
    Malformed,   // a field of the wrong kind
    OutOfRange,  // a count, code or index outside what the format allows
  };
  Kind kind;
  int item;          // which part of the format: the reader's own item enum
  double value = 0;  // OutOfRange: the value read
  ReadError(Kind kind_, int item_, const std::string& what, std::size_t line_, std::size_t column_,
            double value_ = 0)
      : pio::FieldError(what, line_, column_, kind_ == Kind::Unreadable), kind(kind_), item(item_), value(value_) {}
};

// ---- what the readers tell ------------------------------------------------------

// What a file holds that the readers take but tell the user of: a last line
// without its line end (the programs end every line they write, so the
// file may have been cut short inside that line, and a number cut short
// reads as another number), a constraint given twice with the same value
// (taken once). A reader gives its notices once it has read its file
// whole. While a ReadNotices lives, the readers that run on any thread give
// it their notices, each once; without one they are dropped. (One that is
// made while another lives takes the notices until it ends.)
class ReadNotices {
 public:
  // `tell`, when given, is called with each new notice as it comes.
  explicit ReadNotices(std::function<void(const std::string&)> tell = {});
  ~ReadNotices();
  ReadNotices(const ReadNotices&) = delete;
  ReadNotices& operator=(const ReadNotices&) = delete;
  // The notices given, in order.
  std::vector<std::string> notices() const;

 private:
  friend void readnotice(const std::string& text);
  std::function<void(const std::string&)> tell_;
  std::vector<std::string> notices_;
  ReadNotices* previous_ = nullptr;
};

// Gives `text` to the ReadNotices that lives.
void readnotice(const std::string& text);

// The notice of the file of `in` when its last line has no line end.
void noticeopenend(const pio::FieldReader& in);

// What both programs say of a file of the model that is there but cannot
// be read as a file: "The model file <file> cannot be read: <why>." (`why`
// as pio::probeFile gives it).
std::string unreadablefile(const Path& file, const std::string& why);

// The kind of any codec error: a ReadError its own, an error of the codec
// PastEnd (the data ended) or Malformed, line 0 Missing or Unreadable.
ReadError::Kind readerrorkind(const pio::FieldError& e);

// A whole number lo .. hi; another number is an OutOfRange ReadError of
// `item` that names it, the range and where it stands in the file.
int readindex(pio::FieldReader& in, int lo, int hi, const char* what, int item = 0);
// A count: a whole number from 0.
int readcount(pio::FieldReader& in, const char* what, int item = 0);
// Throws the PastEnd ReadError of `item` for a count that `in`'s file
// cannot hold: `what` (the count and its value) and the file and line.
[[noreturn]] void morethanheld(const pio::FieldReader& in, int item, std::size_t line, const std::string& what);

// The number of load cases that the load case file `lcd` declares (its
// first field); -1 when there is no such file or no count to read (the
// load case reader then refuses the file itself).
int declaredloadcases(const Path& lcd);

// ---- element-type catalogue "ELTYP.DAT" and descriptions "ELDES.DAT" -------

struct Catalogue {
  std::vector<std::string> name;  // type codes 0 .. n-1
  std::vector<int> nodes;         // node count 0 .. 4 per code
};
// The catalogue of `folder` (name matched without regard to case); at most
// `maxentries` entries.
Catalogue readcatalogue(const Path& folder, int maxentries);
std::vector<std::string> readdescriptions(const Path& folder, int maxentries);

// ---- model-size declaration "decmem.DAT" -------------------------------------

// The declaration of `folder` (name matched without regard to case): seven
// sizes, entries 1 .. 7 (entry 0 unused) in the order of model::SizeEntry,
// in any line layout. Each is a whole number from 0 below INT_MAX, so that
// every index up to it fits a 32-bit int; another number is OutOfRange.
// A file larger than kDeclarationLimit is not read (Unreadable).
inline constexpr const char* kDeclarationFile = "decmem.DAT";
std::array<int, 8> readdeclaration(const Path& folder);
// What both programs say when the declaration is refused.
inline constexpr const char* kModelSizeMessage =
    "Error reading Model size. Set your default model size!!  Use [File,Model size..] from the "
    "main menu";
// The most bytes a declaration holds: seven numbers, with room to spare.
inline constexpr std::size_t kDeclarationLimit = std::size_t{64} << 10;
// What both programs say when the declaration of `folder` is refused:
// kModelSizeMessage, and for a file larger than kDeclarationLimit (another
// file under its name, or a damaged one) its name and size, and that the
// default sizes are used.
std::string modelsizemessage(const Path& folder);

// ---- element geometry file "<model>.DAT" ---------------------------------------

// The three counts at the head of the geometry file the solver writes: the
// node count, the half band width and the number of element records, each
// a count from 0.
struct GeometryHeader {
  int nnodes = 0;
  int halfband = 0;
  int nelemrec = 0;
};
GeometryHeader readgeometryheader(const Path& file);

// ---- the rounding of a value as written ------------------------------------

// A value as a file gives it lies off the one meant by up to half the unit
// of the last digit it was written to, and a value that a table keeps in
// single precision (the node table, the spring matrices) by up to half the
// spacing of single precision at it besides: the model knows it no better,
// whatever digits a file shows. What a text shows of its digits
// (pio::showndigits) is read once, here, where the files are read; the
// solver's rules of round-off take these measures from the tables.

// Half the spacing of single precision at x; 0 for 0.
double singlerounding(double x);

// How far an entry of a spring matrix as written (x, its text showing
// `shown`) may lie from the one meant, each entry on its own: to the last
// digit it shows, where that lies beyond six significant digits, else to
// six significant digits (a writer that drops the zeros that end a number
// shows 1E+08 for 1.00000E+08), and to single precision. An entry written
// 0 is 0.
double entryrounding(double x, const pio::ShownDigits& shown);

// How far a node as written may lie from where it was meant: the length of
// the rounding of its coordinates x (their texts showing `shown`). A
// coordinate that shows six or more significant digits is rounded to its
// last; one that shows fewer (500, 70.7, 998.0, 0) was typed as the
// node's others were, to the finest digit that those show as their sixth
// or behind a point, where one of those is not 0 (866.025, 500 is 866.025,
// 500.000; 70.7, 71.0 is 70.7, 71.0 to 0.05), and is exact where none does
// (998000, -2000, -12; 998.0, -2.0, 0.0: a writer that ends every whole
// number in .0 shows no rounding); each to single precision besides.
double noderounding(const std::array<double, 3>& x, const std::array<pio::ShownDigits, 3>& shown);

// The same as the texts show it, without the single precision of a
// table: the same wherever the node lies as long as its text shows the
// same digits (203.3, 127.8, -69.6 and 10000813.0, 511.3, -278.5 each to
// 0.05).
double shownrounding(const std::array<pio::ShownDigits, 3>& shown);

// How far the difference b - a of two coordinates may lie from the one
// meant: read as a value of its own, as a spring's entries are, written
// to the finer of the last digits its two ends show (the fewest digits
// that read back as each as held, pio::lastdigithalf): to that digit where
// it shows six significant digits or more there, else to its sixth. The
// distance from the origin does not enter: a side from 0 to 50 mm, from
// 0 to 0.05 m or from 10000000 to 10000050 mm is known to 5e-5 mm.
double differencerounding(double a, double b);

// The most differencerounding(a, b) is of |b - a|: known to its sixth
// significant digit or finer, a difference is known to 5e-6 of itself, or
// twice that where the last digits of its ends round it up.
constexpr double kDifferenceShare = 1e-5;

// How far the line from a to b may lie from the one meant, as a length:
// each component of b - a by its own digits (differencerounding), and no
// less than what its ends' texts show (`da` + `db`, their
// shownrounding).
double linerounding(const std::array<double, 3>& a, const std::array<double, 3>& b, double da, double db);

// ---- nodes and elements ".tek" ----------------------------------------------

struct TekFile {
  int nnodes = 0;     // the counts of the file
  int nelements = 0;
  std::vector<std::array<double, 3>> xyz;  // 1 .. nnodes
  std::vector<double> rounding;            // 1 .. nnodes (noderounding)
  std::vector<double> shown;               // 1 .. nnodes (shownrounding)
  std::vector<int> type;                   // 1 .. nelements
  std::vector<int> nodecount;
  std::vector<std::array<int, 4>> nodes;   // nodes[e][0 .. nodecount-1]
  std::vector<int> group;
  std::vector<std::array<float, 8>> views;  // the view lines present (0 .. 4)
};

// Items of a ".tek" ReadError.
enum class TekItem { Counts, Coordinate, TypeCode, NodeNumber, Group, View };

struct TekRules {
  std::vector<int> typenodes;  // node count of each type code (the catalogue)
  // Node count of a code below 1: -1 takes code 0 from the catalogue and
  // refuses negative codes; otherwise codes 0 and below read this many
  // nodes, which are not checked.
  int lownodes = -1;
  // The lowest type code taken; 1 refuses every code that names no element
  // type (0 and below), whatever `lownodes` says. A code of the catalogue
  // whose node count is 0 names no element type either.
  int mintype = INT_MIN;
  int mingroup = INT_MIN, maxgroup = INT_MAX;
  // Why the groups end at `maxgroup`, said after the range where an
  // element names a group beyond it (definedgroups).
  std::string groupsend;
  bool singlecoordinates = false;  // coordinates read as single precision
  bool views = false;              // keep the view lines (always read: four or none)
  // Called with the counts once they are read and known to fit the size
  // of the file; may throw.
  std::function<void(int nnodes, int nelements)> counts;
};

void readtek(const Path& file, const TekRules& rules, TekFile& out);

// The analysis type the control file names for a model: 0 three
// translations per node, 1 two (a two-dimensional analysis), 2 and 3 the
// same with rotations, which a beam or shell element needs.
// `rotations`: whether any element of the model is of such a type.
// (analysistypeof, model/analysistypes.h, makes the code of the two.)
inline bool needsrotations(int type) { return elementtype(type).rotations(); }

// ---- element rotations ".rot" ----------------------------------------------

// One angle per element 1 .. nelements (entry 0 unused).
void readrot(const Path& file, int nelements, std::vector<double>& angle);

// ---- material groups ".mlt" ----------------------------------------------------

struct GroupFile {
  int ngroups = 0;
  std::vector<std::string> name;             // 1 .. ngroups
  std::vector<GroupRow> prop;                // 1 .. ngroups
  std::vector<std::array<float, 36>> matrix; // 1 .. ngroups, row by row
  // How far each entry of `matrix` as written may lie from the one meant
  // (entryrounding), in its place.
  std::vector<std::array<float, 36>> rounding;
  bool older = false;                        // the older layout: Izz, Wzz and the matrices 0
  float at(int g, int i, int j) const { return matrix[g][(i - 1) * 6 + j - 1]; }
};
enum class GroupItem { Count, Properties, Matrices };
enum class GroupParts { Count, Properties, All };
struct GroupRules {
  GroupParts parts = GroupParts::All;  // how far to read
  // Called with the count once it is known to fit the size of the file;
  // may throw.
  std::function<void(int ngroups)> count;
};
// The current layout: count, per group its name and twelve properties, then
// the spring matrices of all groups. A file that fails in its groups is
// read again in the layout before it, a name and ten properties per group
// and no spring matrices (Izz and Wzz read 0, `matrix` stays empty,
// `older` is set), which it must hold whole; that is told (readnotice),
// as a file cut short can read so. A file of neither layout is refused
// where the current one failed; one that ends where the spring matrices
// begin is refused as cut short (Matrices). A count beyond what the file can
// hold is PastEnd. Every record stands on its own line and nothing but
// blank lines follows the last one, whatever part the caller takes.
void readmlt(const Path& file, const GroupRules& rules, GroupFile& out);

// The groups that a model file set defines for its elements, as both
// programs take them: 0 .. the group count of its group file `mlt`. A set
// without its group file has the one group of a new model (group 1): an
// element that names another is refused with the group file named, since
// a save would write the one group and the set could not be opened again.
// A group file whose count cannot be read leaves the rules as they are
// (the group reader refuses that file itself).
inline constexpr int kNewModelGroups = 1;
void definedgroups(const Path& mlt, TekRules& rules);

// ---- load cases ".lcd" ------------------------------------------------------

struct LoadCaseFile {
  int nloadcases = 0;
  std::vector<std::string> name;               // 1 .. nloadcases
  std::vector<int> type;
  std::vector<std::array<double, 5>> param;
};
enum class LoadCaseItem { Count, LoadCases };
struct LoadCaseRules {
  bool countonly = false;
  // Parameters kept as single precision (the solver's); either way a
  // parameter beyond its range is refused.
  bool singleparams = false;
  // Called with the count once it is known to fit the size of the file;
  // may throw.
  std::function<void(int nloadcases)> count;
};
// Count, then per load case its name, type (0 .. kLastLoadCaseType of
// model/loadcasekinds.h) and five parameters, each record on its own line,
// nothing but blank lines after the last. A file that fails in its load
// cases is read again in the older layout, four parameters per load case
// (the fifth reads 1), which it must hold whole; that is told
// (readnotice), as a file cut short can read so. A file of neither layout
// is refused where the current layout failed. A count beyond what the file can hold ends it
// early (PastEnd). The whole file is read also for the count alone.
void readlcd(const Path& file, const LoadCaseRules& rules, LoadCaseFile& out);

// ---- constraints ".vpl", nodal loads ".knk", element loads ".ell" ---------------

struct NodeRecord {
  int node = 0;
  int dof = 0;  // 1 .. 6
  double value = 0;
};
// The pi of the model files: ".vpl" holds DZ and the rotations multiplied
// by this value over 180, the value the files have always been written
// with, so that a value read back is the value written.
inline constexpr double kFilePi = 3.14159265358979;

// Count, then node, DOF code and value per constraint, one per line; the
// values as they stand in the file (rotations and DZ scaled as angles, by
// kFilePi / 180).
// Every node is one of the model's 1 .. nnodes (the node count of its
// ".tek"): a record naming node 0 or a node beyond is OutOfRange, as no
// writer writes one.
void readvpl(const Path& file, int nnodes, std::vector<NodeRecord>& out);

// One block per load case: count, then node (1 .. nnodes), direction code
// (1 .. 6) and value per load (`single`: read as single precision).
// `blocks`: the load cases of the model (declaredloadcases), whose blocks
// the file must hold exactly; -1 takes as many as the file holds.
void readknk(const Path& file, bool single, int nnodes, std::vector<std::vector<NodeRecord>>& out,
             int blocks = -1);

struct ElementLoadRecord {
  int element = 0;
  int direction = 0;
  float value = 0;
};
// One block per load case as in readknk: count, then element (1 ..
// nelements, the element count of the ".tek"), direction (1 ..
// maxdirection; INT_MAX: any whole number) and value (single precision)
// per load.
void readell(const Path& file, int maxdirection, int nelements, std::vector<std::vector<ElementLoadRecord>>& out,
             int blocks = -1);

}  // namespace model
