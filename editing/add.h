#pragma once
// Adding nodes and single elements from the views: a node at the cursor
// point (a click, a snapped click, or a point typed on the command line),
// and an element of the current type and group as soon as the picked nodes
// are as many as the type has. The tables' capacities are checked first; a
// full table is told and nothing is written.
#include <string>

#include "editing/dispatch.h"
#include "model/sizecheck.h"

namespace editing {

// The nodes-or-elements capacity message (model/sizecheck.h).
using model::kModelFullMessage;
// An element whose picked nodes repeat a node.
extern const char* const kRepeatedNode;
// The current element type is the empty-slot code or no catalogue entry.
extern const char* const kNoElementType;
// The current group names no group.
extern const char* const kNoElementGroup;

enum class AddResult { Added, Waiting, Full, Refused };

// A new node at `at` (a point of view v's scaled space) divided by the
// scale of view v, drawn in the selection colour and appended to the node
// selection; the coordinate fields show its coordinates.
AddResult addnode(Editor& e, int v, const views::Point3& at);

// When the node selection holds as many nodes as the current element type
// has, appends the element (type `curelemtype`, group `curgroup`, the nodes
// in the order picked), marks it for view v, selects it and empties the
// node selection. Waiting while fewer nodes are picked.
AddResult addelement(Editor& e, int v);

// The hint of the status line while the nodes of a new element are picked.
extern const char* const kElementPickHint;

// The status line while the nodes of a new element are picked: which node
// of how many the next pick gives, and of which type ("Pick node 2 of 4 of
// a new Shell thick"); `note` (what the last pick did) takes the hint's
// place.
void elementpickprompt(model::Document& d, const std::string& note = {});

// What the status line says when a pick with Snap off made node `made`
// beside node `near`: both nodes and their distance.
std::string besidenote(const model::Model& m, int made, int near);

// Where a click with Snap off in view v puts a point (a new node, the
// target of a move, a point of a graphic entity). In a plane view, the
// clicked point of the picture plane. In any other view the picture plane
// through the view point is no plane of the model: a click on the picture
// of a node (within its ring) takes that node (`node`, at its point), and a
// click beside a node (within the snap's reach) puts the point in the plane
// of the view through that node (`beside`); farther from every node the
// clicked point stands.
struct ClickPlace {
  int node = 0;       // the node the click takes; 0: a new point at `at`
  int beside = 0;     // the node whose plane of the view holds `at`
  views::Point3 at;   // scaled
};
ClickPlace placeclick(Editor& e, int v);

// The point of a left click in view v that gives the next point of a
// graphic entity, as the reference point (`refx`, `refy`, `refz`): with
// Snap on the snapped point (pointsnap), else the point `placeclick` puts
// there; where the clicked point stands the reference point is left as
// the pointer set it.
void graphicpoint(Editor& e, int v);

// The point of a click in the add modes: the snap when Snap is on, else
// `placeclick`; `free` when no node, graphic point or point on a line was
// taken, so that the click alone says where the point is.
struct AddPoint {
  int node = 0;  // a node taken (picknode)
  views::Point3 at;
  bool free = false;
};
AddPoint addpoint(Editor& e, int v);

// The node pick of a single element (a left click in `Mode::AddElement`):
// the snapped node, or a new node at the clicked (snapped) point,
// then the element when it is complete. The status line then asks for the
// next node, or says that the pick made a new node beside an existing one
// (within the snap's reach on the picture plane) and how far from it.
void pickelementnode(Editor& e, int v);

}  // namespace editing
