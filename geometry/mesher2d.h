#pragma once
// The 2-D mesh generator: the edges of one patch picked from the drawn
// graphic entities, the mesh generated into the temporary tables as a
// preview, and the preview accepted into the model (patch record, paste,
// merge, local axes made to agree). This is the window's logic without the
// window; no Qt.
//
// Edges are numbered as the window's example drawings show them:
// quadrilateral 1 bottom, 2 top, 3 left, 4 right; triangle 1 bottom,
// 2 right, 3 left; line one edge.
#include <array>
#include <string>
#include <vector>

#include "editing/pick.h"
#include "model/document.h"
#include "model/startup.h"

namespace geometry {

inline const std::string kNotDefined = "Not defined";

// What a mesh type shows and makes.
struct MeshType {
  int edges = 0;          // edge buttons shown
  bool generate = false;  // "Generate Mesh" can make it
  int nodes = 0;          // node count of its element types
};
// "Quad", "Triang", "Transit", "Line"; anything else shows nothing.
MeshType meshtypeof(const std::string& kind);

// The catalogue's type codes with `nodes` nodes, in code order.
std::vector<int> elementtypesfor(const model::Model& m, int nodes);

// The window's state besides its lists.
struct Mesh2d {
  // Edge 1..4: its node count as text, or "Not defined".
  std::array<std::string, 5> edgelabel{"", kNotDefined, kNotDefined, kNotDefined, kNotDefined};
  std::string message;  // the frame "Message"
  int picking = -1;     // edge (0..3) whose entities the views are picking; -1: none
  bool generated = false;  // the temporary tables hold the preview of a successful Generate
};

// The node count of an edge made of entities `g`: one more than the sum of
// their divisions.
int edgenodecount(const model::Model& m, const std::vector<int>& g);

// Back from picking (or at the opening with entities selected): the
// selected graphic entities become the entities of the edge being picked,
// in picking order, and its label shows their node count. An empty pick
// leaves the edge empty and "Not defined", and says so. Nothing happens
// when no edge is being picked. Returns the edge stored (1..4) or 0.
int storeedge(model::Document& d, Mesh2d& w);

// The node counts of the edges the mesh type pairs must agree and no edge
// may hold more nodes than an edge can take. Clears meshok on failure.
bool checkedges(model::Document& d, Mesh2d& w);
// The new nodes and elements must fit the declared model size.
bool checksize(model::Document& d, Mesh2d& w);

// "Generate Mesh": the checks, then the patch meshed into the emptied
// temporary tables (a repeated Generate replaces the preview). The mesh
// type, element type and group are `patchkind`, `curelemtype` and
// `curgroup` of the document's `current`.
bool generatemesh(model::Document& d, Mesh2d& w);

// "Accept", after a successful Generate only: the patch record written,
// the preview pasted into the model, coincident nodes and duplicate
// elements merged as the options say, the local axes of the group made to
// agree, then "Reset". The Select menu picks graphic entities again.
// False when there is no preview to accept or it does not fit.
bool acceptmesh(model::Document& d, Mesh2d& w, editing::PickState& picks, model::MenuMarks* menus);

// What an accepted mesh or object does once pasted, as the settings ask
// ("Auto merge Nodes", "Auto merge Elements"): the selected (pasted) nodes
// merged with the coincident nodes of the model, the selected elements
// with their duplicates. Returns the number of nodes merged.
int mergeaccepted(model::Document& d);

// "Reset": the preview and the selections dropped; the edges stay.
void resetmesh(model::Document& d, Mesh2d& w);

}  // namespace geometry
