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
