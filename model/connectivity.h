#pragma once
// Connectivity of the model in `adjtab`, per material group.

#include "model/model.h"

namespace model {

// adjtab(g, n, 0) = number of elements of group g at node n,
// adjtab(g, n, 1..) = those elements in ascending order.
void nodeelemtable(Model& m);

// adjtab(g, e, 0) = number of neighbours of element e (of group g),
// adjtab(g, e, 1..) = the neighbours in ascending order. Two elements of the
// same group are neighbours when one of them has two nodes and they share a
// node, or when neither has two nodes and they share more than one.
void elemelemtable(Model& m);

}  // namespace model
