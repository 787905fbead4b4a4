#pragma once
// Whether the model is joined as it looks: the nodes that belong to no
// element, the pairs of nodes that the views show as one node while no
// element joins them (an element picked on a new node beside the node
// meant, with Snap off; a mesh pasted on another; a mesh split along a
// line of nodes doubled on one point), and the elements that lie on the
// same nodes (a beam pasted in place), now or once those pairs are merged.
// The analysis asks about them before it starts. Found through a grid of
// the nodes and the elements bucketed by their lowest node: linear in the
// nodes and elements of a mesh. No Qt.
#include <string>
#include <utility>
#include <vector>

#include "editing/pick.h"
#include "model/document.h"
#include "model/model.h"
#include "views/projection.h"

namespace editing {

// Two nodes that no one element holds make a pair when they
// - lie on one point: closer than the round-off of the coordinates
//   (kRoundoff of the largest coordinate or of the model's size), whatever
//   joins them through other nodes, unless elements on that same point do
//   (links of no length);
// - lie closer than a node's ring is drawn wide in a view on show, or in
//   the view in which a click made one of them (`MadeByClick`), and closer
//   than kDrawnFraction of the shortest element edge at either of them;
// - lie closer than kElementFraction of the shortest element edge at
//   either of them (a node of no element goes by the other's), unless a
//   path of two elements joins them.
// Neither of the last two when a path of elements whose nodes lie that
// close to one of them joins them (a mesh finer than the drawing). Two
// nodes of no element make a pair only on one point. A sound mesh, however
// fine, has no pair; what the views show after a restart is what they
// showed in the session, so the check names the same pairs then.
constexpr double kRoundoff = 1.0 / (1 << 20);
constexpr double kDrawnFraction = 1.0 / 2;
constexpr double kElementFraction = 1.0 / 20;
// More pairs than this are named but not merged at one click.
constexpr std::size_t kMergeAtMost = 100;

// The views on show: the camera of each and the layout they are drawn in.
struct DrawnViews {
  std::vector<views::Camera> cameras;
  views::Layout layout;
};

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

JoinCheck checkjoins(const model::Model& m, const std::vector<MadeByClick>& made = {},
                     const DrawnViews& views = {});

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
