#pragma once
// What the single element dialog and the element modification dialog do
// to the model, without widgets: type and group names resolved to codes,
// the node-order sketch of a type, and the change of the selected elements
// (new type, new group, local axes turned or mirrored through the node
// order). No Qt.
#include <string>
#include <vector>

#include "model/document.h"

namespace editing {

// The element type code (1 to `neltypes`) whose catalogue name is `text`,
// compared exactly; with several such types the highest code. 0 when none
// is named so (code 0 marks an empty slot and is never a choice).
int elementtypecode(const model::Model& m, const std::string& text);
// The group number (1 to the group count) named `text`, the last match
// winning; 0 when none.
int groupcode(const model::Model& m, const std::string& text);

// The picture of the node order shown for a type with `nodes` nodes.
enum class NodeSketch { None, Quadrilateral, Triangle, Line };
NodeSketch nodesketch(int nodes);

// The local axes follow the node order. A turn moves every node one place
// forward, (N1, N2, ..., Nk) -> (N2, ..., Nk, N1); a mirror reverses the
// order and turns it twice: (1, 2, 3, 4) -> (2, 1, 4, 3), (1, 2, 3) ->
// (1, 3, 2), (1, 2) -> (2, 1).
void turnnodes(int* nodes, int k);
void mirrornodes(int* nodes, int k);

// The distinct element types and groups of the selected elements, in the
// order of their first appearance in the selection.
std::vector<int> selectedtypes(const model::Model& m, const model::Selection& s);
std::vector<int> selectedgroups(const model::Model& m, const model::Selection& s);

enum class AxisChange { None, Turn, Mirror };

// Which selected elements change (0: "All", -1: a name that names
// nothing, so no element matches) and how (0: "No Change").
struct ElementChange {
  int crittype = 0, critgroup = 0;
  int newtype = 0, newgroup = 0;
  AxisChange axis = AxisChange::None;
};

enum class ModifyOutcome {
  Modified,
  // A new type with another node count than the criterion type or than a
  // matching element: nothing changed.
  NotCompatible,
};

// Changes every selected element that has the criterion type and group:
// the new type, the new group, then the axis change (a mirror also negates
// the rotation angle). All or nothing: a new type that does not fit one
// matching element leaves every element as it was.
ModifyOutcome modifyelements(model::Model& m, const model::Selection& s, const ElementChange& c);

}  // namespace editing
