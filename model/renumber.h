#pragma once
// Node renumbering before a save: nodes numbered in order of decreasing
// distance from a reference corner of the model.

#include <vector>

#include "model/document.h"

namespace model {

// The new number of each old node 1..N (entry 0 unused): decreasing
// distance from the reference corner, the last node, taken in the order of
// their coordinates, whose coordinates are all at least those of the ones
// before (the origin when none is). Among equal distances the node with the
// larger coordinates (x, then y, then z) comes first; nodes at one place
// keep their order. The order depends on where the nodes are and not on
// their numbers: renumbering a renumbered model changes nothing.
std::vector<int> renumberorder(const Model& m);

// Applies a permutation (`newnum`[n]: new number of old node n) to
// elements, constraints, nodal loads, coordinates and node names. Anything
// but a permutation of 1..N changes nothing and returns false.
bool applynodeorder(Model& m, const std::vector<int>& newnum);

// Renumbers the nodes of the document: the new numbers go to
// nodework(n, 0) and are applied; the selected nodes stay selected under
// their new numbers, and the loaded results are cleared (they belong to
// the old numbers).
void renumbernodes(Document& d);

}  // namespace model
