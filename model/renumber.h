#pragma once
// Node renumbering before a save: nodes numbered in order of decreasing
// distance from a reference corner of the model.

#include "model/model.h"

namespace model {

// Computes the new numbers into nodework(n,0) and applies them. Among equal
// distances the higher old number gets the smaller new number. Empties the
// node selection and clears the loaded results.
void renumbernodes(Model& m);

// Applies the permutation in nodework(n,0) (new number of old node n) to
// elements, constraints, nodal loads, coordinates and node names.
void applynodeorder(Model& m);

}  // namespace model
