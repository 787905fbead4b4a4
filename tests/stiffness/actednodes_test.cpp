// The nodes at which something besides the shells acts on the rotations,
// where a shell's rotation about its normal is tied to its membrane.
#include <gtest/gtest.h>

#include <vector>

#include "solver/stiffness/actednodes.h"

namespace {

using solver::elementtype;
using solver::stiffness::ActedNodes;

TEST(ActedNodes, BeamsTurningSpringsAndRotationRecordsActOnTheirNodesShellsBarsAndForcesDoNot) {
  // Nodes 1..9: shells on 1..4, a bar on 4-5, a beam on 5-6, a spring
  // whose matrix turns on 7, one of translations only on 8; a moment on 2
  // in load case 1, a rotary mass (an acceleration case's record) on 9 in
  // load case 2, a force on 3 and a moment of 0 on 4.
  ActedNodes acted(9);
  const int shell[4] = {1, 2, 3, 4}, bar[2] = {4, 5}, beam[2] = {5, 6}, turning[1] = {7}, moving[1] = {8};
  acted.element(elementtype(9), shell, 4, false);
  acted.element(elementtype(1), bar, 2, false);
  acted.element(elementtype(7), beam, 2, false);
  acted.element(elementtype(16), turning, 1, true);
  acted.element(elementtype(16), moving, 1, false);
  acted.nodalrecords({{{2, 6, 1e3}, {3, 1, 1e3}, {4, 4, 0.0}}, {{9, 5, 2.5}}});
  const std::vector<char> got = acted.take();
  const std::vector<char> want = {0, 0, 1, 0, 0, 1, 1, 1, 0, 1};
  EXPECT_EQ(got, want);
}

TEST(ActedNodes, ASpringTurnsWhereItsMatrixHasATermInARotation) {
  struct Case {
    int i, j;
    bool turns;
  };
  for (const Case c : {Case{1, 1, false}, Case{1, 3, false}, Case{3, 3, false}, Case{6, 6, true}, Case{4, 4, true},
                       Case{1, 5, true}, Case{5, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.i) + ", " + std::to_string(c.j));
    double m[7][7] = {};
    m[c.i][c.j] = 1e3;
    EXPECT_EQ(solver::stiffness::springturns([&](int i, int j) { return m[i][j]; }), c.turns);
  }
}

}  // namespace
