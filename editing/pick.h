#pragma once
// Picking in a view: the node, element, patch and graphic point nearest to
// the pointer on the view's picture plane, the snap test, and the snap onto
// the division points of one graphic entity. No Qt: the caller hands in the
// view's camera, layout, element set and the click, and does the
// highlighting and the cursor.
//
// Coordinates: a model point p is compared as viewzoom x p (the view's
// scaled coordinates), projected with the view's camera; distances are
// measured on the picture plane from the pointer. No distance limit: a pick
// finds the nearest candidate whenever one exists. Ties between nodes or
// elements at the same picture-plane distance go to the one nearer in space
// to the clicked point, then to the lower number.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "model/model.h"
#include "views/projection.h"

namespace editing {

constexpr double kFar = std::numeric_limits<double>::infinity();

// A node a click made where nothing was snapped to: where it was made, and
// the pick precision of the view it was made in (the model length that
// view draws a node's ring wide, at the node's depth). Kept by position,
// so that it holds whatever numbers the node takes; a node moved elsewhere
// is no longer one of them. Nothing of it goes into the model files.
struct MadeByClick {
  float x = 0, y = 0, z = 0;
  float reach = 0;
};

// Results of the last picks; kept between clicks, 0 = nothing picked.
struct PickState {
  int picknode = 0;
  int pickelem = 0;
  int pickpatch = 0;
  int pickentity = 0, pickpoint = 0;  // graphic entity and its point 1..3
  int snapgpoint = 0;  // entity of the last graphic-point search inside findnode
  double pickbest = kFar;  // picture-plane distance of the best node/element/patch
  double pickdist = kFar;  // distance of the graphic point found by findgraphic
  double snapdist = kFar;  // distance of the point findnode or findonline settled on
  views::Point3 found;     // the clicked point of the last pick (scaled)
  // The point the last pick settled on (scaled): the picked node or graphic
  // point, or the clicked point.
  views::Point3 at;
  double mouseu = 0, mousev = 0;  // the pointer, projected
  // The nodes clicks made during the run, in the order made.
  std::vector<MadeByClick> made;
};

// The element set a view shows: all (viewset 0), or the slots flagged in
// elemviewflag(v, e) unless none is flagged (viewcount 0).
struct ViewSet {
  int v = 1;
  int viewset = 0;
  int viewcount = 0;
  const model::Array2<std::uint8_t>* flags = nullptr;

  bool all() const { return viewset == 0 || viewcount == 0; }
  bool shown(int e) const {
    if (all()) return true;
    return flags && flags->inbounds(v, e) && (*flags)(v, e) != 0;
  }
};

// The view a pick happens in and the click it starts from: the pointer on
// the picture plane (click.px, click.py) and the clicked point (click.scaled).
struct PickView {
  views::Camera cam;
  views::Layout layout;
  ViewSet set;
  views::Pointer click;
};

// The check marks a pick reads: Select > "Nodes", Select > "Graphics",
// View > "Graphic Elements".
struct PickKinds {
  bool nodes = true;
  bool graphics = false;
  bool graphicsshown = true;
};

// The model length that a view draws as wide as a node's ring, at the
// depth of the scaled point `at`: two nodes closer than it look like one.
double pickprecision(const views::Camera& cam, const views::Layout& layout, const views::Point3& at);

// Notes that a click in the view of `cam` made node n of the model where
// it stands now (not a node snapped to, nor one typed).
void notemadebyclick(PickState& s, const model::Model& m, int n, const views::Camera& cam,
                     const views::Layout& layout);

// The pick precision of the node at (x, y, z) when a click made it, else 0.
// For many nodes at once: `MadeLookup`.
class MadeLookup {
 public:
  explicit MadeLookup(const std::vector<MadeByClick>& made);
  float reach(float x, float y, float z) const;
  bool empty() const { return sorted_.empty(); }

 private:
  std::vector<MadeByClick> sorted_;  // by x, y, z; one entry per position, the widest reach
};

// Node pick (with graphic points competing when both graphics marks are
// set). In a view that shows a group or a selection (viewset not 0) only the
// nodes of shown elements compete, free nodes never. `at` becomes the picked
// point (scaled), or the clicked point when nothing was picked.
void findnode(model::Model& m, PickState& s, const PickView& pv, const PickKinds& k);
void findnodevisible(model::Model& m, PickState& s, const PickView& pv, const PickKinds& k);
// Element pick by the centroid of the element's nodes; `at` is the clicked
// point.
void findelement(const model::Model& m, PickState& s, const PickView& pv);
// Patch pick by the mean of the points of the entities on its sides.
void findpatch(const model::Model& m, PickState& s, const PickView& pv);
// Drops a snap farther than twice the Unit Vector Length: `at` returns to the
// clicked point and picknode and pickentity are cleared.
void snapdecide(PickState& s, double unitlength);

// Graphic-point search: the entity whose shape lies nearest to the pointer
// (a line by its segment, a curve by 101 samples, an arc by one sample every
// 5 degrees after its start) and, of it, the defining point nearest to the
// pointer. pickdist becomes the distance of that point. Computing an arc
// may turn a nearly straight one into a line (geometry::arcgeometry). `at`
// is the clicked point.
void findgraphic(model::Model& m, PickState& s, const PickView& pv);

// Snap onto the mesh division points of entity g, starting from the
// distance of the node the preceding pick found (pickbest) and from its
// pointer. Returns the snap point in model coordinates (nothing when g is
// no line, curve or arc) and leaves its distance in snapdist; clears
// picknode when a division point is nearer than that node.
std::optional<views::Point3> findonline(model::Model& m, PickState& s, const PickView& pv, int g);

}  // namespace editing
