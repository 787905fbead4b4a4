#pragma once
// Pressures of buoyancy load cases.
#include "model/model.h"

namespace model {

// For every buoyancy load case (type 9; parameters 0 = WL, the z of the
// water plane, 1 = WD, the water depth, 2 = Density, a force per volume)
// each element load gets the hydrostatic pressure at its element's centre:
// Density x (WL - z), and 0 above the water plane. The centre is the mean
// of the element's node coordinates. Entries naming no element of the
// model keep their values. Run when a load case is stored and before the
// model is saved or analysed; the load display only reads the values.
void buoyancypressures(Model& m);
// The same for load case lc alone.
void buoyancypressures(Model& m, int lc);

}  // namespace model
