// The geometry commands as the menus run them: what they change, draw and
// tell.
#include <gtest/gtest.h>

#include "geometry/commands.h"
#include "geometry/fixture.h"
#include "geometry/input.h"
#include "platform/ui/questions.h"

using namespace geometry;
using testscene::ops;

namespace {

TEST(Commands, IntersectionDrawsTheNewSelection) {
  geotest::DrawScene sc;
  sc.add(kLine, {0, 0, 0}, {10, 0, 0});
  sc.add(kLine, {5, -5, 0}, {5, 5, 0});
  auto& sel = sc.doc.selection.selgraphics;
  sel(0, 0) = 2;
  sel(1, 0) = 1;
  sel(2, 0) = 2;
  intersectcommand(sc.s, false);
  EXPECT_EQ(entitycount(sc.m.graphics), 4);
  EXPECT_EQ(sel(0, 0), 4);
  EXPECT_EQ(sc.m.modelchanged, 1);
  // First the two old lines in the graphics colour, then all four pieces in
  // the selection colour.
  const auto lines = ops(sc.rec[1], "line");
  ASSERT_EQ(lines.size(), 6u);
  const std::string graphics = pui::colorText(sc.doc.colors.colgraphics);
  const std::string selection = pui::colorText(sc.doc.colors.colselection);
  for (int k = 0; k < 6; ++k)
    EXPECT_NE(lines[k].find(k < 2 ? graphics : selection), std::string::npos) << lines[k];
}

TEST(Commands, IntersectionTellsAFullTable) {
  geotest::DrawScene sc;  // room for 20 entities
  for (int k = 0; k < 19; ++k) sc.add(kLine, {0, 1.0 * k, 0}, {1, 1.0 * k, 0});
  auto& sel = sc.doc.selection.selgraphics;
  sel(0, 0) = 2;
  sel(1, 0) = 1;
  sel(2, 0) = 2;
  pui::ScriptedQuestions q;
  pui::ScopedQuestions use(q);
  intersectcommand(sc.s, true);
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text.toStdString(), kGraphicsFull);
  EXPECT_EQ(entitycount(sc.m.graphics), 19);
}

TEST(Commands, IntersectionOfFewerThanTwoEntitiesSaysSoAndChangesNothing) {
  for (int selected : {0, 1}) {
    geotest::DrawScene sc;
    sc.add(kLine, {0, 0, 0}, {10, 0, 0});
    sc.add(kLine, {5, -5, 0}, {5, 5, 0});
    sc.m.modelchanged = 0;
    auto& sel = sc.doc.selection.selgraphics;
    sel(0, 0) = selected;
    sel(1, 0) = 1;
    pui::ScriptedQuestions q;
    pui::ScopedQuestions use(q);
    intersectcommand(sc.s, selected == 1);
    ASSERT_EQ(q.asked.size(), 1u) << selected;
    EXPECT_EQ(q.asked[0].text.toStdString(), kTwoGraphicsNeeded);
    EXPECT_EQ(entitycount(sc.m.graphics), 2);
    EXPECT_EQ(sc.m.modelchanged, 0);
  }
}

TEST(Commands, FindpatchShowsEveryLoopOnce) {
  geotest::DrawScene sc;
  // Two squares side by side and a stray line.
  const Point p[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5}})
    sc.add(kLine, p[a], p[b]);
  sc.add(kLine, {5, 5, 0}, {6, 6, 0});
  auto& sel = sc.doc.selection.selgraphics;
  sel(0, 0) = 1;
  sel(1, 0) = 8;  // selected before: its highlight is taken off
  pui::ScriptedQuestions q;
  pui::ScopedQuestions use(q);
  const PatchSearch r = findpatchcommand(sc.s);
  ASSERT_EQ(r.loops.size(), 2u);
  ASSERT_EQ(q.asked.size(), 2u);
  for (const auto& m : q.asked) EXPECT_EQ(m.text.toStdString(), "found patch");
  // The last loop found stays selected.
  ASSERT_EQ(sel(0, 0), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(sel(i, 0), r.loops[1][i - 1]);

  // Nothing found: nothing said and nothing selected.
  geotest::DrawScene empty;
  empty.add(kLine, {0, 0, 0}, {1, 0, 0});
  pui::ScriptedQuestions none;
  pui::ScopedQuestions use2(none);
  EXPECT_TRUE(findpatchcommand(empty.s).loops.empty());
  EXPECT_TRUE(none.asked.empty());
  EXPECT_EQ(empty.doc.selection.selgraphics(0, 0), 0);
}

}  // namespace

namespace {

// Points marked in every view, finished entities drawn in the views shown.
TEST(Commands, InputDrawsPointsAndEntities) {
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "one view" : "four views");
    geotest::DrawScene sc;
    sc.doc.options.singleview = single;
    sc.zoom(4, 2);
    std::vector<Point> coords;
    InputHooks h = viewinputhooks(sc.s, [&](Point p) { coords.push_back(p); });
    model::InputState& sh = sc.doc.input;
    sh.mode = model::Mode::AddLines;
    for (Point p : {Point{0, 0, 0}, Point{3, 1, 0}}) {
      sh.refx = p.x;
      sh.refy = p.y;
      sh.refz = p.z;
      graphicsinput(sc.m, sh, h, 1);
    }
    for (int v = 1; v <= 4; ++v) {
      const auto marks = ops(sc.rec[v], "circle");
      const bool shown = v == 1 || !single;
      // Two point markers, then (in the views shown) the entity's two division nodes.
      ASSERT_EQ(marks.size(), shown ? 4u : 2u) << "view " << v;
      EXPECT_NE(marks[0].find(pui::colorText(sc.doc.colors.colselection)), std::string::npos);
      EXPECT_EQ(ops(sc.rec[v], "line").size(), shown ? 1u : 0u) << "view " << v;
    }
    ASSERT_EQ(coords.size(), 2u);
    geotest::expectNear(coords[1], {6, 2, 0}, 1e-12);  // scaled by view 4
  }
}

}  // namespace
