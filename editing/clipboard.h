#pragma once
// Copy and paste through the temporary tables. No Qt.
//
// The temporary tables (model::WorkTables) are also how the mesh
// generators, the parametric objects, the importers and File > "&Import
// model..." bring new geometry into the model: they fill the tables and
// call pasteselected, which appends everything under new numbers and
// selects it. The contract of a producer:
//   tmpnodes(0,0)       node count tn;   row i = 1..tn: column 0 any number
//                       (the copy writes the source node's number), columns
//                       1..3 x, y, z in model coordinates;
//   tmpelements(0,0)    element count te; row i: column 0 the element type
//                       code, columns 1..k (k = the type's node count) the
//                       element's nodes as ROWS of tmpnodes (1 = first
//                       temporary node), column 5 the material group;
//   tmpgraphics(0,0,0)  entity count tg;  record i in the layout of
//                       `graphics` (kind, divisions, factor, attribute,
//                       points 1..3).
// A paste that does not fit the declared sizes, or that names a temporary
// node row or element type that does not exist, changes nothing.
#include "editing/pick.h"
#include "model/document.h"
#include "model/startup.h"

namespace editing {

// The Select menu marks the Edit operations read: "Nodes", "Elements",
// "Patches", "Graphics".
struct SelectKinds {
  bool nodes = false, elements = false, patches = false, graphics = false;
};
SelectKinds selectkinds(const model::MenuMarks& menus);

// Copies the selected nodes and elements (with "Nodes" or "Elements"
// marked) and graphic entities (with "Graphics" marked) into the temporary
// tables. With "Elements" but not "Nodes" marked the nodes of the selected
// elements are selected first; an element whose nodes are not all selected
// takes its missing nodes along. The selection stays.
void copyselected(model::Document& d, const SelectKinds& k);

enum class PasteResult {
  Nothing,  // the temporary tables are empty
  Pasted,
  Full,     // beyond the declared sizes: nothing appended
  Invalid,  // a temporary element names a missing row or type: nothing appended
};

// Appends the temporary nodes, elements and graphic entities to the model
// under new numbers, where their source lay. The new nodes, elements and
// graphic points become the selection (the points only when entities were
// pasted); pasted elements are marked for the active view. When elements
// are pasted the Select menu is switched to "Nodes" alone (menus may be
// null). picknode becomes the last node. The temporary tables keep their
// contents: a second paste appends the same items again.
PasteResult pasteselected(model::Document& d, PickState& p, model::MenuMarks* menus);

}  // namespace editing
