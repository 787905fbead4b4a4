#pragma once
// The program-wide model tables of the main program. Every table is sized
// from the model-size declaration by redimmodel and counts from 1; entry 0
// holds the count where the table says so. Node, element, group and other
// item numbers are 32-bit ints; coordinates are single precision.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/analysisoptions.h"
#include "model/arrays.h"
#include "model/groupproperties.h"
#include "model/loadcasekinds.h"
#include "model/variant.h"

namespace model {

// Icons of the message boxes of the model layer (no title, OK button).
enum class MessageIcon { None, Exclamation };

// What the model layer calls back into the program that holds it. Every
// hook may be left empty; an empty message hook drops the message.
struct Hooks {
  std::function<void(const std::string& text, MessageIcon icon)> message;
  // Places the scroll bars and zoom buttons of the views after a model read.
  std::function<void()> setscrollbars;
  // Makes the model-information panel visible (the description reader).
  std::function<void()> showdescription;
  // Asks a question with the answers Yes and No, No the default; true for
  // Yes. An empty hook answers No.
  std::function<bool(const std::string& question)> confirm;
  // Shows that a command waits for the folder of the model, which another
  // process holds, with the window drawn and answering meanwhile: told as
  // soon as the wait begins and then every few hundredths of a second what
  // waits for what (`text`) and how long so far; false when the user gives
  // the wait up. Told once more with an empty text when the wait has
  // ended. Empty: the wait is not shown.
  std::function<bool(const std::string& text, std::chrono::milliseconds waited)> waiting;
};

// Entries 1..7 of the model-size declaration.
enum SizeEntry { kNN = 1, kNE = 2, kNBC = 3, kNG = 4, kNGR = 5, kNEDGE = 6, kNLC = 7 };

constexpr int kMaxPatches = 20000;      // patch numbers 1..20000
constexpr int kPatchSides = 10;         // second bound of `patches`
constexpr int kPatchSideEntities = 20;  // entities per side
constexpr int kCatalogueBound = 40;     // element type codes 0..40

// The seven sizes as whole numbers, after checking.
struct Sizes {
  int nn = 0, ne = 0, nbc = 0, ng = 0, ngr = 0, nedge = 0, nlc = 0;
};

struct Model {
  Hooks hooks;

  // ---- model-size declaration and element-type catalogue (start-up) ----
  std::array<Variant, 8> modelsize;        // entries 1..7
  std::vector<int> eltypenodes = std::vector<int>(kCatalogueBound + 1, 0);
  std::vector<std::string> eltypename = std::vector<std::string>(kCatalogueBound + 1);
  std::vector<std::string> eltypedesc = std::vector<std::string>(kCatalogueBound + 1);
  int neltypes = -1;                        // highest type code in the catalogue

  // ---- view cameras, views 1..4 (stored in the node and element file) ----
  std::array<float, 5> viewx{}, viewy{}, viewz{}, viewelev{}, viewazim{}, viewdepth{},
      viewaw{}, viewdist{}, viewzoom{};

  // ---- tables sized from the declaration (re-created by redimmodel) ----
  // Each one is listed in kModelTables below.
  Array3<float> nodes;          // (plane 0 coordinates | 1 displacement on show, node, 0..3);
                                // (0,0,0) node count
  Array2<int> elements;         // (slot, 0 type | 1..4 nodes); (0,0) slot count
  std::vector<int> elemgroup;   // material group of slot e
  std::vector<double> elemrot;  // local axis rotation of slot e, radians
  std::vector<std::string> nodename;
  std::vector<std::string> elemname;
  Array3<float> endrelease;     // (slot, end 1..2, freedom 1..6)
  std::vector<int> consnode;    // constraint i: node
  std::vector<int> consdof;     // constraint i: freedom code 1..6
  std::vector<float> consval;   // constraint i: prescribed value
  Array2<int> loadnode;         // (lc, j) node; (lc,0) loads of lc; (0,0) load cases
  Array2<int> loaddof;          // (lc, j) direction code 1..6
  Array2<float> loadval;        // (lc, j) value
  Array2<double> lcparam;       // (lc, 0..4)
  Array3<float> elemloads;      // (lc, j, 0 element | 1 direction | 2 value);
                                // (lc,0,0) loads of lc; (0,0,0) load cases read
  std::vector<int> lctype;      // type code of load case lc (loadcasekind)
  std::vector<std::string> lcname;
  std::vector<std::string> combtext;
  Array2<float> combfactor;     // (c, lc); (0,0) combination count
  std::vector<std::string> combname;
  Array2<double> groupprop;     // (g, GroupProperty); (0,0) group count
  std::vector<std::string> groupname;
  Array3<float> groupmatrix;    // (g, 1..6, 1..6)
  std::vector<float> groupfill;
  std::vector<float> groupcolor;
  Array3<float> graphics;       // (g, 0 kind/divisions/factor/attr | 1..3 point, 0..3);
                                // (0,0,0) entity count
  Array3<int> patches;          // (p, 0 head | side 1..10, 0..20); (0,0,0) patch count

  // The coordinate systems of the COSMOS exchange, as a deck read set them
  // and a deck written gives them: (system 0..10, row 0..4, component
  // 0..3); [0][0][0] holds the count.
  std::array<std::array<std::array<double, 4>, 5>, 11> coordsys{};

  // ---- counts without a table entry of their own ----
  int ncons = 0;      // number of constraints
  int nloads = 0;     // work count of nodal loads

  // ---- state the model files read and write ----
  std::string modelbase;      // path and base name of the model, no extension
  int dofmode = 0;            // analysis type 0..3 left by the writer
  // What the next analysis does; `renumber` also renumbers the nodes
  // before a save, `analysis2d` goes to the settings file.
  AnalysisOptions analysis;
  bool haslineelems = false;
  bool hasareaelems = false;
  int modelchanged = 0;
  // Changes whenever node or element numbers change (renumbering, delete,
  // pack, merge) or the tables are re-created, so that whatever names nodes
  // or elements by number (the move undo) can tell it no longer applies.
  std::uint64_t numbering = 0;
  bool sizeerror = false;
  std::string description;    // text of the model description field
  // The model files as this program last read or wrote them: their path
  // and base name and their digests (modelfiles.h), so that a save can
  // tell that another program changed them since.
  std::string diskbase;
  std::string diskdigest;
  // The tables as they were when the model files were last read or
  // written here (model/analysedtables.h): the path and base name of those
  // files and the hash of what the solver reads.
  std::string tablesbase;
  std::uint64_t tableshash = 0;

  // ---- small accessors ----
  // The counts held in entry 0; the tables are the one source of them.
  int nodecount() const { return static_cast<int>(nodes(0, 0, 0)); }
  int slotcount() const { return elements(0, 0); }
  int groupcount() const { return static_cast<int>(groupprop(0, 0)); }
  int loadcasecount() const { return loadnode(0, 0); }
  int combcount() const { return static_cast<int>(combfactor(0, 0)); }
  int graphiccount() const { return static_cast<int>(graphics(0, 0, 0)); }
  int patchcount() const { return patches(0, 0, 0); }
  // Node count of an element type code; 0 for a code outside the catalogue.
  int typenodes(int t) const {
    return t >= 0 && t <= neltypes && t <= kCatalogueBound ? eltypenodes[t] : 0;
  }
  // The declared sizes the tables were last created with.
  const Sizes& sizes() const { return sized; }

  void say(const std::string& text, MessageIcon icon = MessageIcon::None) const {
    if (hooks.message) hooks.message(text, icon);
  }
  bool confirm(const std::string& question) const { return hooks.confirm && hooks.confirm(question); }

  Sizes sized;  // set by redimmodel
};

// The bounds a table is created with: a list takes the first (entries 0 up
// to it), a table of two dimensions the first two, of three all three.
using TableBounds = std::array<int, 3>;

// One table of the model: the member that holds it and its bounds under
// the declared sizes.
template <class T>
struct ModelTable {
  T Model::*member;
  TableBounds (*bounds)(const Sizes& s);
};
template <class T, class F>
ModelTable(T Model::*, F) -> ModelTable<T>;

// Every table the declaration sizes, listed once. Creating the tables and
// moving them in (redimmodel), keeping their contents through a new
// declaration (resizemodel) and setting them aside for another model
// (swaptables) all go by this list: a table added to the model is added
// here and nowhere else.
inline constexpr std::tuple kModelTables{
    ModelTable{&Model::nodes, [](const Sizes& s) { return TableBounds{1, s.nn, 3}; }},
    ModelTable{&Model::elements, [](const Sizes& s) { return TableBounds{s.ne, 4}; }},
    ModelTable{&Model::elemgroup, [](const Sizes& s) { return TableBounds{s.ne}; }},
    ModelTable{&Model::elemrot, [](const Sizes& s) { return TableBounds{s.ne}; }},
    ModelTable{&Model::nodename, [](const Sizes& s) { return TableBounds{s.nn}; }},
    ModelTable{&Model::elemname, [](const Sizes& s) { return TableBounds{s.ne}; }},
    ModelTable{&Model::endrelease, [](const Sizes& s) { return TableBounds{s.ne, 4, 6}; }},
    ModelTable{&Model::consnode, [](const Sizes& s) { return TableBounds{s.nbc}; }},
    ModelTable{&Model::consdof, [](const Sizes& s) { return TableBounds{s.nbc}; }},
    ModelTable{&Model::consval, [](const Sizes& s) { return TableBounds{s.nbc}; }},
    ModelTable{&Model::loadnode, [](const Sizes& s) { return TableBounds{s.nlc, s.nbc}; }},
    ModelTable{&Model::loaddof, [](const Sizes& s) { return TableBounds{s.nlc, s.nbc}; }},
    ModelTable{&Model::loadval, [](const Sizes& s) { return TableBounds{s.nlc, s.nbc}; }},
    ModelTable{&Model::lcparam, [](const Sizes& s) { return TableBounds{s.nlc, 4}; }},
    ModelTable{&Model::elemloads, [](const Sizes& s) { return TableBounds{s.nlc, s.nbc, 2}; }},
    ModelTable{&Model::lctype, [](const Sizes& s) { return TableBounds{s.nlc}; }},
    ModelTable{&Model::lcname, [](const Sizes& s) { return TableBounds{s.nlc}; }},
    ModelTable{&Model::combtext, [](const Sizes& s) { return TableBounds{s.nlc}; }},
    ModelTable{&Model::combfactor, [](const Sizes& s) { return TableBounds{s.nlc, s.nlc}; }},
    ModelTable{&Model::combname, [](const Sizes& s) { return TableBounds{s.nlc}; }},
    ModelTable{&Model::groupprop, [](const Sizes& s) { return TableBounds{s.ng, kGroupProperties}; }},
    ModelTable{&Model::groupname, [](const Sizes& s) { return TableBounds{s.ng}; }},
    ModelTable{&Model::groupmatrix, [](const Sizes& s) { return TableBounds{s.ng, 6, 6}; }},
    ModelTable{&Model::groupfill, [](const Sizes& s) { return TableBounds{s.ng}; }},
    ModelTable{&Model::groupcolor, [](const Sizes& s) { return TableBounds{s.ng}; }},
    ModelTable{&Model::graphics, [](const Sizes& s) { return TableBounds{s.ngr, 3, 3}; }},
    ModelTable{&Model::patches,
               [](const Sizes&) { return TableBounds{kMaxPatches, kPatchSides, kPatchSideEntities}; }},
};

// Calls `f` with each entry of kModelTables in turn.
template <class F>
void foreachtable(F&& f) {
  std::apply([&f](const auto&... table) { (f(table), ...); }, kModelTables);
}

// The highest node number, element slot, graphic entity and load case
// (of the nodal load table) that a table both counts and holds: a loop over a table goes no further, whatever the
// count in its entry 0 says.
inline int nodelimit(const Model& m) {
  return m.nodes.data.empty() ? 0 : std::clamp(m.nodecount(), 0, m.nodes.ubound1());
}
inline int slotlimit(const Model& m) {
  return m.elements.data.empty() ? 0 : std::clamp(m.slotcount(), 0, m.elements.ubound0());
}
inline int graphiclimit(const Model& m) {
  return m.graphics.data.empty() ? 0 : std::clamp(m.graphiccount(), 0, m.graphics.ubound0());
}
inline int loadcaselimit(const Model& m) {
  return m.loadnode.data.empty() ? 0 : std::clamp(m.loadcasecount(), 0, m.loadnode.ubound0());
}

// The analysis type of the model as the control file names it: 0 three
// translations per node, 1 two (a two-dimensional analysis), 2 and 3 the
// same with rotations, which a beam or shell element (types 6 to 11) needs.
int analysistype(const Model& m);

// Default declaration: 5000 nodes, elements, constraints and groups, 2000
// graphic entities, 200 nodes on a patch edge and `nlc` load cases.
void setdefaultmodelsize(Model& m, int nlc = 4);

// Checks the seven entries of `modelsize`: each a whole number from 0 up,
// and all tables together small enough to be held. Returns the sizes or
// nothing.
std::optional<Sizes> checkeddeclaration(const std::array<Variant, 8>& modelsize);

// Bytes the model tables of the given sizes take.
double tablebytes(const Sizes& s);

// Re-creates the model tables, empty, from the current `modelsize` and
// sets ncons and nloads to 0; refused as the document's redimmodel
// (model/document.h) is. The document's redimmodel re-creates the
// selection, results and work tables with them.
bool redimmodel(Model& m);

// Empties the model in its tables as they stand: no constraint, load,
// node, element, graphic entity or group counted, nothing changed.
void emptycounts(Model& m);

// Compares the counts just read with the declaration (nodes, elements,
// groups, graphic entities); on excess shows the messages, refuses the
// model (empty model base, counts 0) and sets sizeerror.
void checkmodelsize(Model& m);
// The same while a file is read whose counts (`nodesread`, `slotsread`) may
// exceed what the tables hold.
void checkmodelsize(Model& m, int nodesread, int slotsread);

// `name`, or, when one of names 1..count has it, `name` with "*" appended
// until none has it (the default names of load cases, combinations and
// groups).
std::string freename(std::string name, const std::vector<std::string>& names, int count);

// The two steps of redimmodel: the new tables created aside (nothing when
// the declaration is refused; its message is shown), then moved in.
std::optional<Sizes> createmodeltables(const Model& m, Model& fresh);
void takemodeltables(Model& m, Model& fresh);

// A model holds one constraint per node and freedom (its constraint file is
// refused otherwise). Where constraints 1..ncons hold a node's freedom more
// than once (nodes merged, or a file that gave it again), the first place
// keeps the value given last and the others go. Returns how many went.
int mergerepeatedconstraints(Model& m);

}  // namespace model
