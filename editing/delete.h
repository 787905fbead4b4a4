#pragma once
// Edit > Delete: the selected patches, elements, nodes and graphic entities,
// each kind by its own list and its Select menu mark (graphic entities
// always), with the packing of the tables and the removal of the
// constraints and loads that named what went. No Qt: the caller erases the
// items from the views through the hooks, called while the lists hold what
// is about to go.
#include <functional>
#include <string>

#include "editing/clipboard.h"
#include "model/document.h"

namespace editing {

struct DeleteDraw {
  std::function<void()> erasepatches;   // the selected patches, in the view colour
  std::function<void()> eraseelements;  // the selected elements, in the view colour
  std::function<void()> unmarknodes;    // the selected nodes, in the node colour
  std::function<void()> erasenodes;     // the nodes that go (entries 0 are skipped)
  std::function<void()> erasegraphics;  // the selected graphic entities
};

struct DeleteResult {
  // "Node(s) attached to element are not deleted" is to be shown.
  bool nodesstayed = false;
  // Patches removed because they used a deleted graphic entity.
  int patchesremoved = 0;
  bool renumbered = false;  // nodes or elements went: loaded results are void
};

DeleteResult deleteselected(model::Document& d, const SelectKinds& k, const DeleteDraw& draw);

// The status-line text for patches removed with their graphic entities.
std::string patchesremovedtext(int n);

}  // namespace editing
