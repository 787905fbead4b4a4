#pragma once
// Connectivity of the model in the work table `adjtab`, per material
// group. Both empty the element selection; the temporary tables stay as they are.

#include "model/document.h"

namespace model {

// adjtab(g, n, 0) = number of elements of group g at node n,
// adjtab(g, n, 1..) = those elements in ascending order.
void nodeelemtable(Document& d);

// adjtab(g, e, 0) = number of neighbours of element e (of group g),
// adjtab(g, e, 1..) = the neighbours in ascending order. Two elements of the
// same group are neighbours when one of them has two nodes and they share a
// node, or when neither has two nodes and they share more than one.
void elemelemtable(Document& d);

}  // namespace model
