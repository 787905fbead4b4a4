#pragma once
// Whether the model is joined as it looks: the nodes that belong to no
// element, the pairs of nodes that the views show as one node while no
// element joins them (an element picked on a new node beside the node
// meant, with Snap off; a mesh pasted on another), and the elements that
// lie on the same nodes (a beam pasted in place), now or once those pairs
// are merged. The analysis asks about them before it starts. Found through
// spatial hashes and sorting: n log n in the nodes and elements. No Qt.
#include <string>
#include <utility>
#include <vector>

#include "editing/pick.h"
#include "model/document.h"
#include "model/model.h"

namespace editing {

// Two nodes that no element joins make a pair when they lie on one point,
// or closer together than
// - a twentieth of the shortest element edge at either of them (a node of
//   no element goes by the other's), or
// - the pick precision of the view in which a click made one of them
//   (`MadeByClick`): then only the node nearest to the clicked one;
// and never when a path of two elements joins them, nor a path of
// elements whose nodes lie that close to them (a mesh finer than the
// drawing). A sound mesh, however fine, has no pair.
constexpr double kElementFraction = 1.0 / 20;
// More pairs than this are named but not merged at one click.
constexpr std::size_t kMergeAtMost = 100;

struct JoinCheck {
  std::vector<int> loose;                  // nodes of no element, in order
  std::vector<std::pair<int, int>> pairs;  // i < j, in the order of i, then j
  // Pairs whose merge is offered (no more than kMergeAtMost).
  bool mergeable() const { return !pairs.empty() && pairs.size() <= kMergeAtMost; }
  // The nodes of one merged node that each carry a nodal load (two or more
  // of them), in order; one list for each such merged node.
  std::vector<std::vector<int>> loaded;
  // Elements of one type and group on the same nodes once the pairs are
  // merged (now, when no merge is offered): (kept, removed), the kept one
  // the lowest numbered, unless only another carries element loads.
  std::vector<std::pair<int, int>> doubled;
  bool clean() const { return loose.empty() && pairs.empty() && doubled.empty(); }
};

JoinCheck checkjoins(const model::Model& m, const std::vector<MadeByClick>& made = {});

// What the check found, in sentences that name the nodes and elements (the
// first dozen of each kind, then how many more); empty when the model is
// clean.
std::string joinreport(const JoinCheck& c);

// The mend the look-over offers: the pairs merged as `mergepairs` does
// (when they are mergeable), then every doubled element removed, its
// element loads going to the element kept, and the element table packed.
struct JoinMerge {
  int nodes = 0;     // merges of two nodes
  int elements = 0;  // elements removed
};
JoinMerge mergejoins(model::Document& d, const JoinCheck& c, const std::vector<MadeByClick>& made = {});

}  // namespace editing
