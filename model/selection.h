#pragma once
// The selection of the model: five lists, entry 0 the count, members in the
// order they were added.
#include <vector>

#include "model/arrays.h"

namespace model {

struct Selection {
  std::vector<int> selnodes;     // (0) count, (1..) node numbers
  std::vector<int> selelems;     // (0) count, (1..) element numbers
  std::vector<int> selpatches;   // (0) count, (1..) patch numbers
  Array2<int> selgraphics;       // (i, 0 entity | 1 point picked at); (0,0) count
  Array2<int> selgpoints;        // (i, 0 entity | 1 point 1..3); (0,0) count

  // Position of each member in its list, 0 when not listed: node n at
  // nodepos[n], element e at elempos[e], patch p at patchpos[p], entity g of
  // selgraphics at graphicpos[g], point k of entity g of selgpoints at
  // gpointpos[4 g + k]. Kept by the list operations of the editing
  // subsystem; a position is trusted only when the list holds the member
  // there, so emptying a list (count 0) needs no clearing.
  std::vector<int> nodepos, elempos, patchpos, graphicpos, gpointpos;
};

}  // namespace model
