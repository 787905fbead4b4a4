#pragma once
// Node renumbering before a save: nodes numbered in order of decreasing
// distance from a reference corner of the model.

#include <vector>

#include "model/document.h"

namespace model {

// The new number of each old node 1..N (entry 0 unused): decreasing
// distance from the reference corner; among equal distances the higher old
// number gets the smaller new number.
std::vector<int> renumberorder(const Model& m);

// Applies a permutation (`newnum`[n]: new number of old node n) to
// elements, constraints, nodal loads, coordinates and node names. Anything
// but a permutation of 1..N changes nothing and returns false.
bool applynodeorder(Model& m, const std::vector<int>& newnum);

// Renumbers the nodes of the document: the new numbers go to
// nodework(n, 0) and are applied; the node selection is emptied and the
// loaded results are cleared (they belong to the old numbers).
void renumbernodes(Document& d);

}  // namespace model
