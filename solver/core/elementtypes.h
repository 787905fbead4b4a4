#pragma once
// The solver's names for the element type table of the model
// (model/elementtypes.h), which every stage reads.
#include "model/elementtypes.h"

namespace solver {

using model::Bending;
using model::ByKind;
using model::bykind;
using model::ElementType;
using model::elementtype;
using model::Family;
using model::GeomShape;
using model::kLastElementType;
using model::LinePart;
using model::Membrane;
using model::oneperkind;

}  // namespace solver
