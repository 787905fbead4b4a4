#pragma once
// The open document of the main program: the model tables and, beside them,
// each in a struct of its own, the results loaded for them, the selection,
// the work tables of the views and meshers, the options, colours, the
// views' element sets, what the commands work with and the main window's
// input state. One Document lives for the
// whole run; every window and every subsystem is handed it (or the part it
// needs) and changes it in place. No part keeps a copy or a global of it.
//
// Every table is sized from the model-size declaration by `redimmodel` and
// counts from 1; entry 0 holds the count where the table says so.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/arrays.h"
#include "model/model.h"
#include "model/shownresult.h"

namespace model {

// Results of an analysis as loaded for display and report. The displacement
// plane of the node table (nodes(1, n, c)) is the other loaded result: it
// belongs to the node table, as the drawing reads it there.
struct Results {
  Array3<double> elemresults;    // (component 0..13, element, local node 0..4)
  Array3<double> nodalforces;    // (lc, node, 1..6)
  // Node records in the nodal forces; row forcenodes + 1 holds the totals.
  int forcenodes = 0;
  // The post-processing element set: all elements (postset 0), a group
  // (1: postgroup) or picked elements (2); slot e takes part when
  // postelems[e] is set; npostelems of them are.
  int postset = 0, npostelems = 0, postgroup = 1;
  std::vector<std::uint8_t> postelems;
  // Largest displacement length of the deformed shape or mode shape in
  // plane 1 of the node table (0: none read); it scales the deformed
  // drawing.
  double maxdisp = 0;
  // The model length the largest displacement is drawn as: a mode shape,
  // whose amplitude is arbitrary, is drawn to a part of the model's size;
  // 0 for the displacements of loads, drawn the unit vector length long on
  // the screen.
  double drawnlength = 0;
  // Which result the displays show.
  ShownResult shown;
  bool resultsloaded = false;
  // When editing last renumbered or deleted nodes or elements: result files
  // older than this belong to an earlier model and are not read. A model
  // read sets it back to the start of time.
  std::filesystem::file_time_type resultsvoidbefore = std::filesystem::file_time_type::min();
};

// What the user has selected; entry 0 (or (0, 0)) holds the count, the
// members follow in the order they were added. The lists are changed
// through the operations of editing/selection.h, which keep the position
// index beside each list.
struct Selection {
  std::vector<int> selnodes;    // (0) count, (1..) node numbers
  std::vector<int> selelems;    // (0) count, (1..) element numbers
  Array2<int> selgraphics;      // (i, 0 entity | 1 point picked at); (0,0) count
  Array2<int> selgpoints;       // (i, 0 entity | 1 point 1..3); (0,0) count; 3 rows per entity
  std::vector<int> selpatches;  // (0) count, (1..) patch numbers

  // Position of each member in its list, 0 when not listed: node n at
  // nodepos[n], element e at elempos[e], patch p at patchpos[p], entity g of
  // selgraphics at graphicpos[g], point k of entity g of selgpoints at
  // gpointpos[4 g + k]. A position is trusted only when the list holds the
  // member there, so emptying a list (count 0) needs no clearing.
  std::vector<int> nodepos, elempos, patchpos, graphicpos, gpointpos;

  // Nothing in the node, element, graphic-entity and graphic-point lists
  // (the patch list is not asked). A count is read within the list's
  // capacity, as the operations of editing/selection.h read it.
  bool empty() const;
};

// The count of a selection list (entry 0; row 0 column 0 of a table of
// pairs), read within the list's capacity.
int listcount(const std::vector<int>& list);
int listcount(const Array2<int>& list);

// Scratch tables of the views, meshers, importers and editing commands.
// Nothing here is saved; their contents live only as long as the command
// that fills them, except the temporary node and element tables, which
// hold what the next paste appends to the model.
struct WorkTables {
  Array2<float> tmpnodes;       // (i, 0 own number | 1..3 xyz); (0,0) count
  Array2<int> tmpelements;      // (i, 0 type | 1..4 nodes | 5 group); (0,0) count
  Array3<float> tmpgraphics;    // as `graphics`
  Array2<float> nodework;       // per-node work values; (n,0) new node number
  Array2<double> hiddensort;    // (i, 0 depth | 1 element)
  Array2<std::uint8_t> elemviewflag;  // (view 0..4, slot): slot shown in a view's element set
  Array2<int> patchsides;       // (side 0..4, k)
  Array2<double> edgework;      // (edge 0..4, 0..NEDGE)
  Array2<int> edgegrid;         // (0..NEDGE, 0..NEDGE)
  std::vector<float> edgevec1x, edgevec1y, edgevec1z, edgevec2x, edgevec2y, edgevec2z;
  Array3<int> adjtab;           // node-to-element or element-to-element table
  // Settings of the DXF exchange dialog.
  Array2<float> dxfsettings;    // (0..10, 0..4)
};

// Drawing colours, whole numbers red + 256 green + 65536 blue.
struct Colors {
  int colview = 0, colmesh = 0, colnodes = 0, colextra = 0, colselection = 0, coltriad = 0,
      colgraphics = 0, colconstraints = 0, colrotations = 0, colloads = 0, colmoments = 0,
      coledges = 0, coldeformed = 0, colnodelabels = 0, colelemlabels = 0, colhiddenfill = 0,
      elemfill = 0;
  int curcolor = 0;  // the current drawing colour of every drawer

  bool operator==(const Colors&) const = default;
};

constexpr int rgbcolor(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Options and values set once at start-up by setmainoptions.
struct Options {
  bool singleview = true;
  // The number of the last view on the screen: 1 in the one-view layout,
  // 4 in the four-view one.
  int lastview() const { return singleview ? 1 : 4; }
  double mergetol = 0.001;
  double unitlength = 0.5;
  std::string nodefontname, elemfontname;
  double nodefontsize = 8.25, elemfontsize = 8.25;
  bool nodefontbold = false, nodefontitalic = false, elemfontbold = false, elemfontitalic = false;
  int demoleft = 915, demotop = 3420;
  bool pointinput = false, viewwindow = false;
  double basescale = 37.8, drawscale = 37.8, printscale = 118;
  double lightazimuth = -30, lightelevation = 50, lightintensity = 255;
  int lightcolor = 0;
  bool shadingon = true;
  std::array<double, 11> symboltext{};
  bool checkref = true;
  bool printerok = true;
  bool barflag = false;
  // The general options: redraw after an edit, a delete, a move (all on
  // once the start-up has run); merge coincident nodes and duplicate
  // elements after a paste, a move or a mesh.
  std::array<bool, 3> redraw{};
  bool automergenodes = true, automergeelems = false;
  // The right button opens the views' pop-up menus.
  bool popupon = true;

  bool operator==(const Options&) const = default;
};

// What a click in a view is taken in: selecting (by the selection type and
// the Select menu), a move of the selection waiting for its reference point
// or running (each further click or a drag moves the selection), adding
// nodes, graphic lines (2 points), curves (3 points: start, end, control
// point) or circles (3 points: start, end, a point between), picking the
// nodes of a single element, and the dialogs waiting for picks: the mesh
// generator's edges, the elements of a view or of the post-processing set.
enum class Mode {
  Select,
  MoveReference,
  Move,
  AddNodes,
  AddLines,
  AddArcs,
  AddCircles,
  AddElement,
  Mesh,
  ViewPick,
  PostPick,
};

// The input state of the main window: the mode a click in a view is taken
// in, the prompt of the status line, the picking and the reference point.
// The views, the shell, editing, geometry and the post-processing all set
// and read it (a mode one of them starts decides what the others do with a
// click, a key or a menu), so it lives with the document, below them all.
// The start-up sets it back.
struct InputState {
  Mode mode = Mode::Select;
  // Of the graphic input: the points of the entity given so far.
  int npicked = 0;
  // Of a move: the next step is its first, which takes the undo record.
  bool snapon = true;
  // Of the selection: a double click on a graphic entity opens the entity
  // dialog.
  bool clickreset = false;
  // A zoom of the view toolbar waits for its click. It lies over the mode,
  // which goes on when the zoom ends.
  bool cmdactive = false;
  // The status line: "verb object qualifier; hint".
  std::string promptverb, promptobject, promptqualifier, prompthint;
  // A paste is pending (the selection only grows); picks snap to nodes.
  bool pasted = false, snap = false;
  // The graphic entity and point the view input acts on until the editing
  // subsystem hands it its own pick state.
  int pickentity = 0, pickpoint = 0;
  // The reference point of the coordinate fields, the direct commands and
  // the graphic input; refvalid: the user gave it.
  double refx = 0, refy = 0, refz = 0;
  bool refvalid = false;
};

// Graphic lines, curves or circles are being given.
inline bool graphicinput(const InputState& s) {
  return s.mode == Mode::AddLines || s.mode == Mode::AddArcs || s.mode == Mode::AddCircles;
}
// Nodes or graphic entities are being added.
inline bool adding(const InputState& s) { return s.mode == Mode::AddNodes || graphicinput(s); }
// A dialog waits for picks in the views (its own right button brings it
// back): the mesh generator, the view settings, the post-processing options.
inline bool dialogpick(const InputState& s) {
  return s.mode == Mode::Mesh || s.mode == Mode::ViewPick || s.mode == Mode::PostPick;
}
// A move of the selection waits for its reference point or runs.
inline bool moving(const InputState& s) { return s.mode == Mode::MoveReference || s.mode == Mode::Move; }
// Leaves mode m, if it is the one on, for selecting.
inline void leave(InputState& s, Mode m) {
  if (s.mode == m) s.mode = Mode::Select;
}
// Leaves the move of the selection, if one runs, for selecting.
inline void leavemove(InputState& s) {
  if (moving(s)) s.mode = Mode::Select;
}

// Which elements each view shows, and the active view (1..4, the one last
// clicked). View v shows every element (viewset[v] 0), a group (1:
// viewgroup[v]) or picked elements (2); the slots it shows are flagged in
// work.elemviewflag, viewcount[v] of them (0: none flagged, every element
// shown).
struct ViewSets {
  std::array<int, 5> viewgroup{}, viewset{}, viewcount{};
  int activeview = 1;
};

// What the commands work with: the current group (of new elements, of the
// group dialog; 0 none), load case, load combination, the element type
// of the elements added by picking or meshed and the mesh type.
struct Current {
  int curgroup = 0, curloadcase = 1, curcomb = 1;
  int curelemtype = 0;
  // The mesh type of the mesh generator ("Quad", "Triang", "Transit",
  // "Line"; empty: none chosen).
  std::string patchkind;
};

// The single-level undo of editing: what the last undoable command
// changed, as `recordundo` (model/undo.h) kept it.
struct UndoRecord {
  std::string what;  // the command that can be undone; empty: nothing
  // A move: the moved nodes and their model coordinates before it, named by
  // the numbering they had then (Model::numbering).
  std::vector<int> nodes;
  std::vector<float> x, y, z;
  std::uint64_t numbering = 0;
  // A command that renumbers (a merge): the tables it changes as they were
  // before it, and the hash of the tables as it left them (`stampundo`).
  struct Tables;
  std::shared_ptr<const Tables> tables;
  std::uint64_t after = 0;
};

struct Document {
  Model model;
  Results results;
  Selection selection;
  WorkTables work;
  Options options;
  Colors colors;
  ViewSets viewsets;
  Current current;
  InputState input;
  UndoRecord undo;
  std::string apppath;   // the program folder
  std::string apptitle;  // first part of the window caption
  std::string modelname;
};

// Re-creates every table of the document, empty, from the model's
// `modelsize` and sets ncons and nloads to 0. A declaration that is not
// whole numbers from 0 up, or that does not fit in memory, is refused with
// "Out of Memory, Reduce size of declaired model": nothing is allocated and
// the tables keep their bounds and contents. Returns whether the tables
// were re-created.
bool redimmodel(Document& d);
// The same, the previous tables moved into `aside` (whose own tables are
// let go) instead of being let go: what a caller keeps to give the
// document back costs no copy.
bool redimmodel(Document& d, Document* aside);

// Exchanges every table that the declaration sizes (model, selection,
// results and work tables; not the connectivity routines' adjacency table)
// between two documents, with the sizes they were created with. Nothing is
// copied.
void swaptables(Document& a, Document& b);

// Forgets the loaded results: they belong to a model that is no longer the
// one in memory. Result files older than now are not read for it again.
void clearresults(Document& d);

}  // namespace model
