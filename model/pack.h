#pragma once
// Packing of the model tables: empty element slots, deleted graphic
// entities, deleted patch rows and nodes listed for deletion are removed,
// later entries move down, and every reference follows its entry, so that
// numbers run densely from 1 to the count. Every per-element table (type,
// nodes, group, rotation angle, name, end releases, view marks, post marks,
// element loads) moves with its element.
#include <vector>

#include "model/document.h"
#include "model/model.h"

namespace model {

// New numbers of the nodes: newnum[n] for n = 1..old count, 0 for a node
// that goes.
struct NodeMap {
  std::vector<int> newnum;
  int oldcount = 0;
  int newcount = 0;
};

// Prepares the deletion of the nodes listed in list[1..list[0]]: an entry
// naming a node that a live element still uses is set to 0 (and `stayed`
// set); every other listed node is marked to go. Returns the node map.
// Changes nothing but the list.
NodeMap packnodes(const Model& m, std::vector<int>& list, bool& stayed);
// Node numbers of the elements, constraints and nodal loads follow the map
// (constraints and loads of nodes that go get node 0).
void renumbernoderefs(Model& m, const NodeMap& map);
// Coordinates and names move to their new numbers; the node count becomes
// the new count.
void movenodes(Model& m, const NodeMap& map);

// Every per-element value of slot `from` into slot `to`: the model's (type,
// nodes, group, rotation angle, name, end releases), and with the document
// the view marks and the post-processing mark too.
void copyslot(Model& m, int from, int to);
void copyslot(Document& d, int from, int to);
// Slot e empty, with none of those values.
void clearslot(Model& m, int e);
void clearslot(Document& d, int e);

// Moves the used element slots down to 1..k in ascending order with all
// their per-element values, renumbers the element loads, removes the
// element loads that name an empty or missing slot (the last load of the
// case moving into the place of a removed one), and sets the slot count to
// k. Returns the new number of each old slot (0 for one that went).
std::vector<int> packelements(Model& m);
// The same, with the element sets of the views and the post-processing
// following their elements and counting what they still mark.
void packelements(Document& d);

// Removes graphic entities of kind 0 and renumbers the rest in order, with
// the patch references to them. A patch that names a removed or missing
// entity is removed with it. Returns the number of patches removed.
int packgraphics(Model& m);

// Removes patch rows of shape 0, moving the others down in order.
void packpatches(Model& m);

// Removes the constraints and nodal loads whose node is 0 or above the node
// count, and the element loads whose element is 0 or above the slot count,
// keeping the order of the others.
void deletenodeattrs(Model& m);

}  // namespace model
