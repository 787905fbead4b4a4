#pragma once
// Stresses of the three-node plane elements (types 2, 3 and the four
// triangles of type 13): constant strain over the triangle, plane stress or
// plane strain by the group's stress condition.
#include <array>

#include "solver/stress/membrane.h"
#include "solver/stress/stresstypes.h"

namespace solver::stress {

// The values of one triangle record of the geometry file.
struct TriangleData {
  std::array<int, 3> node{};
  // x1 - x2, x1 - x3, x2 - x3, y1 - y2, y1 - y3, y2 - y3 of the corners'
  // local coordinates.
  std::array<double, 6> r{};
  Vec3d xaxis{}, yaxis{};
  double area = 0;
};

// Group properties the triangle uses.
struct MembraneProps {
  double E = 0;
  double nu = 0;
  double planestrain = 0;  // 1 = plane strain
};

// E times the strain-displacement matrix of the triangle, columns u1, v1,
// u2, v2, u3, v3. Throws StageError (division by zero, `line`) for an area
// or E modulus of 0.
StressMatrix trianglematrix(const TriangleData& t, double E, int line);

// Local Sx, Sy, Sxy of the triangle under the displacements `d` of its
// three nodes (bending stresses 0).
PlaneStress trianglestress(const TriangleData& t, const MembraneProps& p, int anatype,
                           const std::array<NodeDisp, 3>& d, int line);

}  // namespace solver::stress
