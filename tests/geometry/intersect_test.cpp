// Intersection and extension of the selected graphic entities.
#include <gtest/gtest.h>

#include "geometry/fixture.h"
#include "geometry/intersect.h"

using namespace geometry;

namespace {

// A line entity's end points, point 1 then point 2, in the order check compares them with the
// table.
struct Seg {
  Point a, b;
};

// One run of intersectextend over lines only; `after` gives the whole table afterwards, so the
// originals come first and every new piece follows in creation order.
struct Case {
  const char* what;
  std::vector<Seg> lines;  // selected in this order
  bool extend;
  std::vector<Seg> after;  // every entity afterwards, in number order
};

// Entities as the table holds them, and the selection (old entries first,
// then the new entities).
void check(const Case& c) {
  // Each case gets a fresh model, so entity numbers start at 1 and match the positions in `lines`
  // and `after`.
  SCOPED_TRACE(c.what);
  geotest::GeoModel gm;
  auto& sel = gm.doc.selection.selgraphics;
  for (const Seg& s : c.lines) {
    const int g = gm.line(s.a, s.b);
    // The selection's count lives in entry (0, 0); pre-incrementing it puts the g-th line at entry
    // g.
    sel(++sel(0, 0), 0) = g;
  }
  // With the tolerance 0.001, as in the cases whose end stops 0.0005 short of a crossing.
  EXPECT_EQ(intersectextend(gm.m.graphics, sel, c.extend, 0.001), IntersectStatus::Done);
  auto& gr = gm.m.graphics;
  // An exact count: an unexpected extra piece or connecting line fails here before the points are
  // compared.
  ASSERT_EQ(entitycount(gr), static_cast<int>(c.after.size()));
  for (int g = 1; g <= entitycount(gr); ++g) {
    SCOPED_TRACE("entity " + std::to_string(g));
    EXPECT_EQ(kindof(gr, g), kLine);
    // Pieces and connecting lines get divisions 1 and factor 1, the values addentity gives the
    // originals, so all entities compare alike.
    EXPECT_EQ(gr(g, 0, 1), 1);
    EXPECT_EQ(gr(g, 0, 2), 1);
    // Crossings are computed, so points are compared within 1e-5 rather than exactly.
    geotest::expectNear(entitypoint(gr, g, 1), c.after[g - 1].a, 1e-5);
    geotest::expectNear(entitypoint(gr, g, 2), c.after[g - 1].b, 1e-5);
  }
  // The selection must end as 1..count in order, which holds only if every new entity is appended
  // after the original entries.
  ASSERT_EQ(sel(0, 0), entitycount(gr));
  for (int i = 1; i <= sel(0, 0); ++i) EXPECT_EQ(sel(i, 0), i);
}

TEST(Intersect, TwoLineCases) {
  // a and b cross at (5, 0, 0); shortA stops at x = 4, one unit short of b, so only extension
  // reaches b.
  const Seg a{{0, 0, 0}, {10, 0, 0}}, b{{5, -5, 0}, {5, 5, 0}}, shortA{{0, 0, 0}, {4, 0, 0}};
  const Case cases[] = {
      {"crossing lines are split at the crossing", {a, b}, false,
       {{{0, 0, 0}, {5, 0, 0}}, {{5, -5, 0}, {5, 0, 0}}, {{5, 0, 0}, {10, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}},
      {"extend a line to the other, which is split", {shortA, b}, true,
       {shortA, {{5, -5, 0}, {5, 0, 0}}, {{4, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}},
      {"intersection of lines that do not reach each other", {shortA, b}, false, {shortA, b}},
      {"a T-junction splits the crossed line", {a, {{5, 0, 0}, {5, 5, 0}}}, false,
       {{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}, {{5, 0, 0}, {10, 0, 0}}}},
      {"a T-junction has nothing to extend", {a, {{5, 0, 0}, {5, 5, 0}}}, true,
       {a, {{5, 0, 0}, {5, 5, 0}}}},
      {"a crossing within the tolerance beyond an end: the other line is split", {{{0, 0, 0}, {4.9995f, 0, 0}}, b}, false,
       {{{0, 0, 0}, {4.9995f, 0, 0}}, {{5, -5, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}},
      {"a crossing within the tolerance beyond an end: nothing to extend", {{{0, 0, 0}, {4.9995f, 0, 0}}, b}, true,
       {{{0, 0, 0}, {4.9995f, 0, 0}}, b}},
      {"parallel lines", {a, {{0, 1, 0}, {10, 1, 0}}}, false, {a, {{0, 1, 0}, {10, 1, 0}}}},
      {"identical lines", {a, a}, true, {a, a}},
      {"skew lines get a connecting line", {a, {{5, -5, 1}, {5, 5, 1}}}, false,
       {{{0, 0, 0}, {5, 0, 0}},
        {{5, -5, 1}, {5, 0, 1}},
        {{5, 0, 0}, {10, 0, 0}},
        {{5, 0, 1}, {5, 5, 1}},
        {{5, 0, 0}, {5, 0, 1}}}},
      {"no connecting line with a third entity selected",
       {a, {{5, -5, 1}, {5, 5, 1}}, {{20, 20, 0}, {30, 20, 0}}}, false,
       {{{0, 0, 0}, {5, 0, 0}},
        {{5, -5, 1}, {5, 0, 1}},
        {{20, 20, 0}, {30, 20, 0}},
        {{5, 0, 0}, {10, 0, 0}},
        {{5, 0, 1}, {5, 5, 1}}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Intersect, ThreeLinesInPairOrder) {
  // Pairs (1, 2), (1, 3), (2, 3): line 1, split by line 2 first, meets line
  // 3 in its shortened form; the pieces made are not intersected again in
  // the same run.
  const Case c{"three crossing lines",
               {{{0, 0, 0}, {10, 0, 0}}, {{5, -5, 0}, {5, 5, 0}}, {{2, -5, 0}, {2, 5, 0}}},
               false,
               {{{0, 0, 0}, {2, 0, 0}},
                {{5, -5, 0}, {5, 0, 0}},
                {{2, -5, 0}, {2, 0, 0}},
                {{5, 0, 0}, {10, 0, 0}},
                {{5, 0, 0}, {5, 5, 0}},
                {{2, 0, 0}, {5, 0, 0}},
                {{2, 0, 0}, {2, 5, 0}}}};
  check(c);
}

// The arc runs from (10,0,0) to (-10,0,0) through (0,10,0): radius 10 about the origin, so x-axis
// lines cross it at x = 10 and x = -10.
TEST(Intersect, LineAndArcCircle) {
  struct ArcCase {
    const char* what;
    Seg line;
    bool extend;
    // pieces[0] is what the original line entity holds afterwards; the rest are the new entities
    // in number order.
    std::vector<Seg> pieces;  // the line and the new entities after the arc
  };
  const ArcCase cases[] = {
      {"intersection splits at the crossing inside", {{0, 0, 0}, {20, 0, 0}}, false,
       {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {20, 0, 0}}}},
      {"extend also reaches the crossing before point 1", {{0, 0, 0}, {20, 0, 0}}, true,
       {{{0, 0, 0}, {10, 0, 0}}, {{-10, 0, 0}, {0, 0, 0}}, {{10, 0, 0}, {20, 0, 0}}}},
      {"two crossings inside split the line in three pieces", {{-20, 0, 0}, {20, 0, 0}}, false,
       {{{-20, 0, 0}, {-10, 0, 0}}, {{-10, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {20, 0, 0}}}},
      {"a line pointing at the circle from outside", {{20, 0, 0}, {30, 0, 0}}, true,
       {{{20, 0, 0}, {30, 0, 0}}, {{-10, 0, 0}, {20, 0, 0}}, {{10, 0, 0}, {20, 0, 0}}}},
      {"a line inside the circle is extended at both ends", {{-5, 0, 0}, {5, 0, 0}}, true,
       {{{-5, 0, 0}, {5, 0, 0}}, {{-10, 0, 0}, {-5, 0, 0}}, {{5, 0, 0}, {10, 0, 0}}}},
      {"a tangent line is split once", {{-20, 10, 0}, {20, 10, 0}}, false,
       {{{-20, 10, 0}, {0, 10, 0}}, {{0, 10, 0}, {20, 10, 0}}}},
      {"a line beside the circle", {{-20, 11, 0}, {20, 11, 0}}, true, {{{-20, 11, 0}, {20, 11, 0}}}},
      {"a line with no extent in x and y", {{0, 0, 0}, {0, 0, 5}}, true, {{{0, 0, 0}, {0, 0, 5}}}},
  };
  for (const ArcCase& c : cases) {
    // Each case runs with both selection orders and expects the same pieces, so which of the pair
    // is the line does not depend on order.
    for (bool arcfirst : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (arcfirst ? ", arc selected first" : ", line selected first"));
      geotest::GeoModel gm;
      auto& sel = gm.doc.selection.selgraphics;
      auto& gr = gm.m.graphics;
      int arc = 0, line = 0;
      // The arc is created before or after the line, so their numbers swap, but the new pieces are
      // always numbered from 3 on.
      if (arcfirst) arc = gm.arc({10, 0, 0}, {-10, 0, 0}, {0, 10, 0});
      line = gm.line(c.line.a, c.line.b);
      if (!arcfirst) arc = gm.arc({10, 0, 0}, {-10, 0, 0}, {0, 10, 0});
      sel(1, 0) = arcfirst ? arc : line;
      sel(2, 0) = arcfirst ? line : arc;
      sel(0, 0) = 2;
      // E.g. the line (0,0)-(20,0) without extend: it keeps 0..10 and entity 3 holds 10..20.
      intersectextend(gr, sel, c.extend, 0.001);
      // The arc never changes.
      EXPECT_EQ(kindof(gr, arc), kArc);
      geotest::expectNear(entitypoint(gr, arc, 3), {0, 10, 0}, 0);
      ASSERT_EQ(entitycount(gr), 1 + static_cast<int>(c.pieces.size()));
      geotest::expectNear(entitypoint(gr, line, 1), c.pieces[0].a, 1e-5);
      geotest::expectNear(entitypoint(gr, line, 2), c.pieces[0].b, 1e-5);
      for (std::size_t k = 1; k < c.pieces.size(); ++k) {
        // Entities 1 and 2 are the arc and the line, so piece k is entity 2 + k.
        const int g = 2 + static_cast<int>(k);
        geotest::expectNear(entitypoint(gr, g, 1), c.pieces[k].a, 1e-5);
        geotest::expectNear(entitypoint(gr, g, 2), c.pieces[k].b, 1e-5);
      }
      // The selection holds the arc, the line and each new piece.
      EXPECT_EQ(sel(0, 0), 1 + static_cast<int>(c.pieces.size()));
    }
  }
}

TEST(Intersect, CurvesAndArcPairsAreLeftAlone) {
  geotest::GeoModel gm;
  auto& sel = gm.doc.selection.selgraphics;
  gm.line({0, 0, 0}, {20, 0, 0});
  gm.curve({5, -5, 0}, {5, 5, 0}, {8, 0, 0});
  gm.arc({10, 0, 0}, {-10, 0, 0}, {0, 10, 0});
  gm.arc({0, -10, 0}, {0, 10, 0}, {10, 0, 0});
  // The count is reset before appending, so the loop fills entries 1 to 3.
  sel(0, 0) = 0;
  for (int g : {2, 3, 4}) sel(++sel(0, 0), 0) = g;
  intersectextend(gm.m.graphics, sel, true, 0.001);
  EXPECT_EQ(entitycount(gm.m.graphics), 4);
  EXPECT_EQ(sel(0, 0), 3);
}

TEST(Intersect, FullTableStopsWithoutWritingPastIt) {
  // Splitting the crossing needs two new entities, four in all, one more than the table holds.
  geotest::GeoModel gm(100, 100, 3);  // room for three entities
  auto& sel = gm.doc.selection.selgraphics;
  gm.line({0, 0, 0}, {10, 0, 0});
  gm.line({5, -5, 0}, {5, 5, 0});
  sel(1, 0) = 1;
  sel(2, 0) = 2;
  sel(0, 0) = 2;
  EXPECT_EQ(intersectextend(gm.m.graphics, sel, false, 0.001), IntersectStatus::Full);
  EXPECT_EQ(entitycount(gm.m.graphics), 2);
  EXPECT_EQ(sel(0, 0), 2);
  geotest::expectNear(entitypoint(gm.m.graphics, 1, 2), {10, 0, 0}, 0);
}

}  // namespace
