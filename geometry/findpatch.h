#pragma once
// The search for closed loops of straight graphic lines: lines that meet
// end to end within the merge tolerance and turn the same way in one plane.
// Only lines (kind 1) take part. Nothing is stored; every loop found is
// handed to the caller, which shows it.
#include <functional>
#include <vector>

#include "model/entities.h"

namespace geometry {

// The joint table: for end k (1 or 2) of every line j, the signed lines
// whose ends lie there (strictly nearer than the tolerance): +m when point
// 2 of line m lies there, -m for its point 1; in ascending m, end 1 before
// end 2 of the same line. Found through a spatial hash, in n log n.
class Joints {
 public:
  Joints(const EntityTable& gr, double mergetol);
  // The entries at end k of line j (empty for anything but a line).
  const int* begin(int j, int k) const { return items_.data() + start_[slot(j, k)]; }
  const int* end(int j, int k) const { return items_.data() + start_[slot(j, k) + 1]; }
  int count(int j, int k) const { return start_[slot(j, k) + 1] - start_[slot(j, k)]; }
  int lines() const { return n_; }

 private:
  int slot(int j, int k) const { return 2 * j + (k - 1); }
  int n_ = 0;
  std::vector<int> start_, items_;
};

struct PatchSearch {
  std::vector<std::vector<int>> loops;  // every distinct loop, in the order found
  long long walks = 0;                   // walks started
};

// Walks from every line j that has a neighbour m0 at its point 1, for every
// such neighbour: along j to its point 2, then always on to the line that
// turns about the same normal in the same sense as the turn before it (of
// several, the one with the longest turn vector), until it reaches a line
// touching m0 with a corner that turns the same way too (a loop: m0, j and
// the lines walked) or no line qualifies. A line enters a chain once, so
// every walk ends; lines that do not turn (coincident or collinear ones)
// close no loop. A loop that has been found already (the same
// lines) is not reported again. `found`, when set, is called for every new
// loop (the lines in walking order, starting with j and m0).
PatchSearch findpatches(const EntityTable& gr, double mergetol,
                        const std::function<void(const std::vector<int>& loop)>& found = {});

}  // namespace geometry
