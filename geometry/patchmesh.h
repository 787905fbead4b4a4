#pragma once
// Patches and their meshes. A patch is bounded by three edges ("Triang"),
// four edges ("Quad") or is one chain of entities ("Line"); each edge is a
// chain of graphic entities. A patch is meshed in steps, every result going
// into the temporary tables (`tmpnodes`, `tmpelements`), which the caller
// pastes into the model when the mesh is accepted:
//
//   1. the patch being defined: `patchsides`, the mesh kind, element type
//      and group (the Mesher below);
//   2. checkpatches: every edge in chain order from its start corner,
//      entities turned around where needed, the number of edges into
//      edgework(0, 0);
//   3. edgenodes: graded nodes along every edge, listed per edge in
//      `edgework`;
//   4. meshpatch: the interior nodes by transfinite interpolation into the
//      node grid `edgegrid`;
//   5. makeelements: quadrilaterals, triangles, or line elements (linemesh).
//
// buildpatches runs the steps for one or more patches after checking every
// patch completely first, and keeps nothing of a build that fails.
//
// Quadrilateral corners: A (edges 1 and 3), B (far end of edge 1), C (far
// end of edge 3), D (edges 2 and 4); edge 1 runs A-B, 2 C-D, 3 A-C, 4 B-D.
// Triangular corners: edge 1 runs A-B, 2 B-C, 3 C-A.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/entities.h"
#include "model/document.h"
#include "model/startup.h"

namespace geometry {

// The tables the meshers work on and the patch being defined.
struct Mesher {
  Mesher(model::Model& model, model::WorkTables& tables, EntityTable& table, model::Array2<int>& sides,
         model::Array2<double>& work, model::Array2<int>& grid,
         std::array<std::vector<float>*, 3> dev1, std::array<std::vector<float>*, 3> dev2)
      : m(model), tmp(tables), entities(table), patchsides(sides), edgework(work), edgegrid(grid),
        edgedev1(dev1), edgedev2(dev2) {}

  model::Model& m;
  model::WorkTables& tmp;  // the temporary node and element tables receive the mesh
  EntityTable& entities;          // `graphics`, or `tmpgraphics` for an import
  model::Array2<int>& patchsides;  // (side 1..4, 0 count | 1.. entity)
  model::Array2<double>& edgework; // (0,0) edges; (e,0) nodes of edge e; (e,j) node numbers
  model::Array2<int>& edgegrid;    // (column, 0 rows | row) node numbers of the grid
  std::array<std::vector<float>*, 3> edgedev1, edgedev2;  // side-edge deviations x, y, z

  // The patch being defined.
  std::string patchkind;  // "Quad", "Triang", "Transit" or "Line"
  int elemtype = 0;       // element type of the mesh (`curelemtype`)
  int group = 0;          // material group of the mesh (`curgroup`)
  // An import decides a line patch by its element type (2 nodes) and not by
  // the mesh kind.
  bool imported = false;
  double mergetol = 0.001;

  // Verdict of the checks (`meshok`) and the edge being chained (`meshedge`).
  bool meshok = true;
  int meshedge = 0;

  // Where check messages go (the mesh generator's message label, or a
  // message box for an import); may be empty.
  std::function<void(const std::string&)> say;
  // Called with the number of every temporary node made, for drawing it.
  std::function<void(int node)> shownode;

  // Patch numbers in messages: "Patch 3: ..." (0: no prefix).
  int patchnumber = 0;

  void tell(const std::string& text) const;
  int nodesof(int elemtype) const { return m.typenodes(elemtype); }
  bool linepatch() const;
};

// The meshers of the drawn entities (`graphics`) and of the imported ones
// (`tmpgraphics`) of a model.
Mesher drawnmesher(model::Document& d);
Mesher importmesher(model::Document& d);

// ---- the steps ----------------------------------------------------------

// Puts every edge of the patch being defined in chain order and sets
// edgework(0, 0) (4, 3, or 1 for a line patch, whose entities are not
// chained). Returns meshok.
bool checkpatches(Mesher& ms);
// Chains edge e from `start`: the entity that continues the chain comes
// next in the side list, turned around when it joins with its point 2;
// `start` becomes the far end. Returns whether every entity joined.
bool chainedge(Mesher& ms, int e, Point& start);

// The graded nodes of every edge into `tmpnodes` and `edgework` (a joint of
// two entities of an edge gets one node; each edge makes its own corner
// nodes). Nothing for a line patch. Returns false when a table was full.
bool edgenodes(Mesher& ms);
// The interior nodes and the node grid. Nothing for a two-node type.
bool meshpatch(Mesher& ms);
// The elements from the node grid (line elements through linemesh).
bool makeelements(Mesher& ms);
// Line elements along every side: each entity divided into ndiv elements
// between ndiv + 1 nodes; consecutive entities meet in coincident nodes.
bool linemesh(Mesher& ms);
// Writes the record of the patch being defined as patch p; false when p or
// a side does not fit the patch table.
bool addpatch(Mesher& ms, int p);

// ---- whole builds -------------------------------------------------------

struct PatchDef {
  std::string kind;  // "Quad", "Triang" or "Line"
  int elemtype = 0;
  int group = 0;
  std::array<std::vector<int>, 5> sides;  // sides 1..4 (0 unused)
  int number = 0;                          // for messages; 0 = no patch number
};

// Loads `def` into the patch being defined.
void definepatch(Mesher& ms, const PatchDef& def);

// Checks one patch completely (its entities and their divisions, the mesh
// kind against the element type, the chains and their closing corners,
// equal node counts on opposite edges, the edge capacity) without making
// anything; the entities of its edges are put in chain order. Reports the
// first failure through `say` and returns false.
bool checkbuild(Mesher& ms, const PatchDef& def);

// Checks every patch, then the room in the temporary tables for all of
// them, then meshes them one after the other into the temporary tables.
// Any failure abandons the whole build: the temporary tables are left as
// they were. `sides` of the definitions are replaced by the chain order.
bool buildpatches(Mesher& ms, std::vector<PatchDef>& defs);

// Nodes and elements a checked patch will add.
struct MeshCount {
  long long nodes = 0, elements = 0;
};
MeshCount meshcount(const Mesher& ms, const PatchDef& def);

// The mesh of an imported patch: the patch being defined in `patchsides`
// over the imported entities (`tmpgraphics`), its mesh kind in
// `current.patchkind`, checked and meshed whole into the temporary tables
// with the element type and group given (a two-node type makes line
// elements along side 1). Messages go to the model's message box. Returns
// false, with nothing made, when the patch cannot be meshed; `patchsides`
// is left in chain order.
bool meshimportedpatch(model::Document& p, int elemtype, int group);

}  // namespace geometry
