// Every element type against the element catalogue shipped with the
// programs: the main program writes as many nodes per element as the
// catalogue gives, and every solver stage reads as many as the type table
// gives, so the two must agree for every code; the catalogue names and
// describes each.
#include <gtest/gtest.h>

#include "model/catalogue.h"
#include "model/elementtypes.h"

TEST(ElementTypes, EveryTypeIsNamedDescribedAndCountedAlike) {
  model::Model m;
  ASSERT_TRUE(model::readeltyp(m, FEA_DATA_DIR).ok());
  ASSERT_EQ(m.neltypes, model::kLastElementType) << "ELTYP.DAT: a name for every code of the type table";
  ASSERT_TRUE(model::readeldes(m, FEA_DATA_DIR).ok());
  ASSERT_EQ(m.neltypes, model::kLastElementType) << "ELDES.DAT: a description for every code";
  for (int code = 0; code <= model::kLastElementType; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(model::elementtype(code).nodes, m.eltypenodes[code]);
    EXPECT_FALSE(m.eltypename[code].empty());
    EXPECT_FALSE(m.eltypedesc[code].empty());
  }
  // Codes beyond the table have no element and no record.
  for (int code : {-1, model::kLastElementType + 1, model::kCatalogueBound}) {
    EXPECT_EQ(model::elementtype(code).shape, model::GeomShape::None) << code;
    EXPECT_EQ(model::elementtype(code).records, 0) << code;
  }
}

// The tables with one entry per family, part or shape are held to the order
// of their kinds at compile time: a kind inserted with its entry added at
// the end, two entries swapped, an entry left out or given twice do not
// compile; a table in order does, and its lookup gives the entry of the kind.
namespace {

using model::ByKind;
using model::Family;

// A kind inserted before the last one, its entry added at the end.
enum class Kind { First, Second, Inserted, Last, Count };
constexpr ByKind<Kind, int> kInserted[] = {{Kind::First, 1}, {Kind::Second, 2}, {Kind::Last, 4}, {Kind::Inserted, 3}};
constexpr ByKind<Kind, int> kKindsInOrder[] = {
    {Kind::First, 1}, {Kind::Second, 2}, {Kind::Inserted, 3}, {Kind::Last, 4}};

constexpr ByKind<Family, int> kFamiliesInOrder[] = {{Family::None, 0},      {Family::Line, 1}, {Family::Triangle, 2},
                                                    {Family::Triangles, 3}, {Family::Quad, 4}, {Family::Spring, 5}};
constexpr ByKind<Family, int> kSwapped[] = {{Family::None, 0},      {Family::Line, 1},   {Family::Triangle, 2},
                                            {Family::Triangles, 3}, {Family::Spring, 5}, {Family::Quad, 4}};
constexpr ByKind<Family, int> kLeftOut[] = {
    {Family::None, 0}, {Family::Line, 1}, {Family::Triangle, 2}, {Family::Triangles, 3}, {Family::Quad, 4}};
constexpr ByKind<Family, int> kTwice[] = {{Family::None, 0},      {Family::Line, 1}, {Family::Triangle, 2},
                                          {Family::Triangles, 3}, {Family::Quad, 4}, {Family::Quad, 4}};

static_assert(!model::oneperkind(kInserted), "a kind inserted, its entry at the end");
static_assert(!model::oneperkind(kSwapped), "two entries swapped");
static_assert(!model::oneperkind(kLeftOut), "an entry left out");
static_assert(!model::oneperkind(kTwice), "an entry given twice");
static_assert(model::oneperkind(kKindsInOrder) && model::oneperkind(kFamiliesInOrder), "tables in order");

}  // namespace

TEST(ElementTypes, TablesByKindLookUpTheEntryOfTheKind) {
  static_assert(model::bykind(kKindsInOrder, Kind::Inserted) == 3);
  for (Family f : {Family::None, Family::Line, Family::Triangle, Family::Triangles, Family::Quad, Family::Spring})
    EXPECT_EQ(model::bykind(kFamiliesInOrder, f), static_cast<int>(f));
}
