// The solver's element type table against the element catalogue shipped
// with the programs: the main program writes as many nodes per element as
// the catalogue gives, and every solver stage reads as many as the table
// gives, so the two must agree for every code.
#include <gtest/gtest.h>

#include "model/modelreaders.h"
#include "solver/core/elementtypes.h"

TEST(ElementTypes, NodeCountsAreTheCatalogues) {
  const model::Catalogue cat = model::readcatalogue(FEA_DATA_DIR, 100);
  ASSERT_EQ(static_cast<int>(cat.nodes.size()), solver::kLastElementType + 1);
  for (int code = 1; code <= solver::kLastElementType; ++code)
    EXPECT_EQ(solver::elementtype(code).nodes, cat.nodes[code]) << "type " << code;
  // Codes beyond the table have no element and no record.
  for (int code : {0, -1, solver::kLastElementType + 1, 100}) {
    EXPECT_EQ(solver::elementtype(code).shape, solver::GeomShape::None) << code;
    EXPECT_EQ(solver::elementtype(code).records, 0) << code;
  }
}
