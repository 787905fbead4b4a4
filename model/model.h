#pragma once
// The program-wide model tables of the main program. Every table is sized
// from the model-size declaration by redimmodel and counts from 1; entry 0
// holds the count where the table says so. Node, element, group and other
// item numbers are 32-bit ints; coordinates are single precision.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/arrays.h"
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
  Array3<float> nodes;          // (plane 0..1, node, 0..3); (0,0,0) node count
  Array2<int> elements;         // (slot, 0 type | 1..4 nodes); (0,0) slot count
  std::vector<int> elemgroup;   // material group of slot e
  std::vector<double> elemrot;  // local axis rotation of slot e, radians
  std::vector<std::string> nodename;
  std::vector<std::string> elemname;
  Array3<float> endrelease;     // (slot, end 1..2, freedom 1..6)
  std::vector<int> selelems;    // (0) count, (1..) element numbers
  Array2<int> tmpelements;      // (i, 0 type | 1..4 nodes | 5 group); (0,0) count
  Array2<double> hiddensort;    // (i, 0 depth | 1 element)
  std::vector<int> selnodes;    // (0) count, (1..) node numbers
  Array2<float> tmpnodes;       // (i, 0 own number | 1..3 xyz); (0,0) count
  Array2<float> nodework;       // per-node work values; (n,0) new node number
  std::vector<std::uint8_t> postelems;
  Array2<std::uint8_t> elemviewflag;  // (view 0..4, slot)
  Array3<double> elemresults;   // (component 0..13, element, local node 0..4)
  Array2<double> tmatrix1, tmatrix2;  // (0..3, 0..3)
  std::vector<float> mosesvals;       // 0..8
  std::vector<std::string> mosesstrs; // 0..8
  std::vector<int> consnode;    // constraint i: node
  std::vector<int> consdof;     // constraint i: freedom code 1..6
  std::vector<float> consval;   // constraint i: prescribed value
  Array2<int> loadnode;         // (lc, j) node; (lc,0) loads of lc; (0,0) load cases
  Array2<int> loaddof;          // (lc, j) direction code 1..6
  Array2<float> loadval;        // (lc, j) value
  Array2<double> lcparam;       // (lc, 0..4)
  Array3<float> elemloads;      // (lc, j, 0 element | 1 direction | 2 value);
                                // (lc,0,0) loads of lc; (0,0,0) load cases read
  std::vector<int> lctype;      // kind of load case lc (0..9)
  std::vector<std::string> lcname;
  std::vector<std::string> combtext;
  Array3<double> nodalforces;   // (lc, node, 1..6)
  Array2<float> combfactor;     // (c, lc); (0,0) combination count
  std::vector<std::string> combname;
  Array2<double> groupprop;     // (g, 1..12); (0,0) group count
  std::vector<std::string> groupname;
  Array3<float> groupmatrix;    // (g, 1..6, 1..6)
  std::vector<float> groupfill;
  std::vector<float> groupcolor;
  Array3<float> graphics;       // (g, 0 kind/divisions/factor/attr | 1..3 point, 0..3);
                                // (0,0,0) entity count
  Array3<float> tmpgraphics;
  Array2<int> selgraphics;      // (i, 0 entity | 1 point); (0,0) count
  Array2<int> selgpoints;       // (i, 0 entity | 1 point); (0,0) count
  Array2<int> patchsides;       // (side 0..4, k)
  Array2<double> edgework;      // (edge 0..4, 0..NEDGE)
  Array2<int> edgegrid;         // (0..NEDGE, 0..NEDGE)
  std::vector<float> edgevec1x, edgevec1y, edgevec1z, edgevec2x, edgevec2y, edgevec2z;
  Array2<float> dxfsettings;    // (0..10, 0..4)
  Array3<int> patches;          // (p, 0 head | side 1..10, 0..20); (0,0,0) patch count
  std::vector<int> selpatches;  // (0) count, (1..) patch numbers

  // ---- counts and mirrors ----
  int ncons = 0;      // number of constraints
  int nloads = 0;     // work count of nodal loads
  int nnodes = 0;     // mirror of nodes(0,0,0)
  int nelements = 0;  // mirror of elements(0,0)
  int npatches = 0;

  // ---- connectivity table (node-to-element or element-to-element) ----
  Array3<int> adjtab;

  // ---- state the model files read and write ----
  std::string modelbase;      // path and base name of the model, no extension
  int curnnodes = 0;          // node count of the element type at hand
  int dofmode = 0;            // analysis type 0..3 left by the writer
  bool analysis2d = false;    // two-dimensional analysis option
  int aoptrenumber = 1;       // renumber nodes before a save
  int aoptmass = 1;           // generate element mass matrix
  bool haslineelems = false;
  bool hasareaelems = false;
  bool resultsloaded = false;
  // When editing last renumbered or deleted nodes or elements: result files
  // older than this belong to an earlier model and are not read. A model
  // read sets it back to the start of time.
  std::filesystem::file_time_type resultsvoidbefore = std::filesystem::file_time_type::min();
  int modelchanged = 0;
  bool sizeerror = false;
  std::string description;    // text of the model description field

  // ---- small accessors ----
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

  Sizes sized;  // set by redimmodel
};

// Default declaration: 5000 nodes, elements, constraints and groups, 2000
// graphic entities, 200 nodes on a patch edge and `nlc` load cases.
void setdefaultmodelsize(Model& m, int nlc = 4);

// Checks the seven entries of `modelsize`: each a whole number from 0 up,
// and all tables together small enough to be held. Returns the sizes or
// nothing.
std::optional<Sizes> checkeddeclaration(const std::array<Variant, 8>& modelsize);

// Bytes the model tables of the given sizes take.
double tablebytes(const Sizes& s);

// Re-creates every model table, empty, from the current `modelsize` and
// sets ncons and nloads to 0. A declaration that is not whole numbers from
// 0 up, or that does not fit in memory, is refused with "Out of Memory,
// Reduce size of declaired model": nothing is allocated and the tables keep
// their bounds and contents. Returns whether the tables were re-created.
bool redimmodel(Model& m);

// Compares the counts just read with the declaration (nodes, elements,
// groups, graphic entities); on excess shows the messages, refuses the
// model (empty model base, counts 0) and sets sizeerror.
void checkmodelsize(Model& m);

}  // namespace model
