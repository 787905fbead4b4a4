// The selection lists: toggles with their coordinate display, the group
// pick, select-all, the derived lists, and the position index beside each
// list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "editing/fixture.h"

using namespace editing;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

struct SelectionTest : ::testing::Test {
  EditFixture f;
  void SetUp() override {
    f.node(1, 2, 3);
    f.node(4, 6, 3);
    f.node(4, 6, 8);
    f.node(0, 0, 0);
  }
  // Sets the picked node, then lets shownodecoords toggle it in the selection and build the
  // coordinate fields.
  CoordDisplay clicknode(int n, bool pasted = false) {
    f.ps.picknode = n;
    return shownodecoords(f.sel, f.m, f.ps, pasted);
  }
};

TEST_F(SelectionTest, NodeClickedTwice) {
  const CoordDisplay first = clicknode(2);
  EXPECT_EQ(f.selnodes(), std::vector<int>({2}));
  EXPECT_TRUE(first.fill);
  EXPECT_FALSE(first.relative);
  EXPECT_EQ(first.labelx, "x =");
  EXPECT_EQ(first.labelz, "z =");
  EXPECT_EQ(first.textx, "4");
  EXPECT_EQ(first.texty, "6");
  EXPECT_EQ(first.textz, "3");
  const CoordDisplay second = clicknode(2);
  EXPECT_TRUE(f.selnodes().empty());
  EXPECT_FALSE(second.fill);  // the fields stay as they were
  // Deselecting clears the pick, and a display with fill false leaves the fields as they were.
  EXPECT_EQ(f.ps.picknode, 0);
}

TEST_F(SelectionTest, DifferencesToThePreviousNode) {
  clicknode(1);
  clicknode(2);
  // The fields show node 3 minus node 2, the previous pick: (4,6,8) - (4,6,3) = (0,0,5), which is
  // 5 long.
  const CoordDisplay d = clicknode(3);
  EXPECT_TRUE(d.relative);
  EXPECT_EQ(d.labelx, "dx=");
  EXPECT_EQ(d.textx, "0");
  EXPECT_EQ(d.texty, "0");
  EXPECT_EQ(d.textz, "5");
  EXPECT_EQ(d.distance, "5");
}

TEST_F(SelectionTest, RemovingMovesTheLastMemberIntoPlace) {
  clicknode(1);
  clicknode(2);
  clicknode(3);
  clicknode(1);
  // Removing node 1 from {1,2,3} moves the last member, 3, into position 1. nodeat gives the
  // 1-based position, or 0 when the node is not in the list.
  EXPECT_EQ(f.selnodes(), std::vector<int>({3, 2}));
  EXPECT_EQ(f.ps.picknode, 2);  // the new last member
  EXPECT_EQ(nodeat(f.sel, 3), 1);
  EXPECT_EQ(nodeat(f.sel, 2), 2);
  EXPECT_EQ(nodeat(f.sel, 1), 0);
}

TEST_F(SelectionTest, PendingPasteProtectsTheSelection) {
  clicknode(1);
  clicknode(2);
  // While a paste is pending, clicking a selected node keeps it and clicking an unselected one
  // adds nothing, so the pick stays at 2.
  clicknode(1, true);
  clicknode(3, true);
  EXPECT_EQ(f.selnodes(), std::vector<int>({1, 2}));
  EXPECT_EQ(f.ps.picknode, 2);
  toggleelement(f.sel, 5, false);
  toggleelement(f.sel, 5, true);  // a selected element stays
  toggleelement(f.sel, 6, true);  // an unselected one is added
  EXPECT_EQ(f.selelems(), std::vector<int>({5, 6}));
  togglepatch(f.sel, 3, false);
  togglepatch(f.sel, 3, true);
  EXPECT_EQ(patchcount(f.sel), 1);
  togglepatch(f.sel, 3, false);
  EXPECT_EQ(patchcount(f.sel), 0);
}

// Elements 1..6 in groups; the selection before the group click; the group
// picked; the list after.
struct GroupCase {
  const char* name;
  std::vector<int> before;
  int picked;
  std::vector<int> after;
};

TEST(Selection, GroupPick) {
  // Index 0 is unused. Group 1 holds elements 1, 3 and 5, group 2 holds 2 and 4, and group 3 holds
  // 6.
  const int groups[] = {0, 1, 2, 1, 2, 1, 3};  // group of element e
  const GroupCase cases[] = {
      {"no member selected: the whole group appended", {2}, 1, {2, 1, 3, 5}},
      {"one member selected: the whole group goes", {2, 3, 4}, 5, {2, 4}},
      {"the only member of a one-element group goes", {6}, 6, {}},
      {"the last member goes too", {2, 1}, 3, {2}},
      {"members selected before go as well", {1, 2, 5, 3}, 1, {2}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    for (int n = 0; n < 2; ++n) f.node(0, n, 0);
    for (int e = 1; e <= 6; ++e) f.element(7, {1, 2}, groups[e]);
    for (int e : c.before) appendelem(f.sel, e);
    int curgroup = 0;
    EXPECT_TRUE(notegroup(f.sel, f.m, c.picked, curgroup));
    EXPECT_EQ(curgroup, groups[c.picked]);
    std::vector<int> got = f.selelems();
    EXPECT_EQ(got, c.after);
  }
  EditFixture f;
  int curgroup = 7;
  // Element 0 is refused, and the current group is left unchanged.
  EXPECT_FALSE(notegroup(f.sel, f.m, 0, curgroup));
  EXPECT_EQ(curgroup, 7);
}

TEST(Selection, SelectAllInViews) {
  EditFixture f;
  for (int n = 1; n <= 6; ++n) f.node(0, n, 0);
  f.element(7, {2, 3});
  f.element(7, {4, 5});
  ViewSet all{};
  selectallnodes(f.sel, f.m, all, f.ps);
  EXPECT_EQ(f.selnodes(), std::vector<int>({1, 2, 3, 4, 5, 6}));  // free nodes too

  clearnodes(f.sel);
  appendnode(f.sel, 6);
  appendnode(f.sel, 4);
  f.showonly({2});
  selectallnodes(f.sel, f.m, f.set, f.ps);
  // With the view set limited to element 2, only nodes 4 and 5 qualify. Node 4 is already there,
  // so only 5 is appended and becomes the pick.
  EXPECT_EQ(f.selnodes(), std::vector<int>({6, 4, 5}));  // earlier ones stay
  EXPECT_EQ(f.ps.picknode, 5);

  selectallelements(f.sel, f.m, f.set);
  EXPECT_EQ(f.selelems(), std::vector<int>({2}));
  selectallelements(f.sel, f.m, all);
  EXPECT_EQ(f.selelems(), std::vector<int>({1, 2}));
}

TEST(Selection, SelectAllGraphics) {
  EditFixture f;
  f.entity(1, {{0, 0, 0}, {1, 0, 0}});
  f.entity(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  f.entity(0, {{0, 0, 0}, {1, 0, 0}});  // deleted
  selectallgpoints(f.sel, f.m, f.ps);
  // The entity of type 0 is skipped. The pick is set to the last pair appended, (2, 3).
  EXPECT_EQ(f.pairs(f.sel.selgpoints), Pairs({{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(f.ps.pickentity, 2);
  EXPECT_EQ(f.ps.pickpoint, 3);
  selectallgraphics(f.sel, f.m);
  EXPECT_EQ(f.pairs(f.sel.selgraphics), Pairs({{1, 1}, {2, 1}}));
}

TEST(Selection, ThreePointsPerEntityFit) {
  EditFixture f({.nn = 5, .ne = 5, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1});
  for (int g = 1; g <= 4; ++g) f.entity(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  selectallgpoints(f.sel, f.m, f.ps);
  EXPECT_EQ(gpointcount(f.sel), 12);
}

TEST(Selection, DerivedLists) {
  EditFixture f;
  for (int n = 1; n <= 6; ++n) f.node(0, n, 0);
  f.element(6, {1, 2, 3, 4});
  f.element(7, {5, 6});
  f.element(7, {4, 2});
  f.element(6, {1, 2, 3, 4});
  appendnode(f.sel, 2);
  appendnode(f.sel, 4);
  attachedelements(f.sel, f.m);
  EXPECT_EQ(f.selelems(), std::vector<int>({1, 3, 4}));  // each once, slot order

  clearelems(f.sel);
  appendelem(f.sel, 3);
  appendelem(f.sel, 0);
  appendelem(f.sel, 2);
  appendelem(f.sel, 1);
  selnodesofelems(f.sel, f.m);
  // Nodes are collected in the order the elements were listed, 3, 2 and then 1, each node once;
  // the 0 entry contributes no node.
  EXPECT_EQ(f.selnodes(), std::vector<int>({4, 2, 5, 6, 1, 3}));
}

TEST(Selection, GraphicPointToggles) {
  EditFixture f;
  f.entity(1, {{0, 0, 0}, {3, 4, 0}});
  f.entity(1, {{0, 0, 5}, {1, 1, 5}});
  auto click = [&](int g, int k, bool meshmode = false) {
    f.ps.pickentity = g;
    f.ps.pickpoint = k;
    const CoordDisplay d = showgraphcoords(f.sel, f.m, f.ps, 10, 20, 30);
    togglegraphic(f.sel, f.ps, meshmode);
    return d;
  };
  CoordDisplay d = click(1, 1);
  EXPECT_EQ(d.labelx, "x");
  d = click(1, 2);
  EXPECT_TRUE(d.relative);
  EXPECT_EQ(d.labelx, "dx");
  // Point (3,4,0) is measured from the previous pick (0,0,0), so the distance is 5. The entity is
  // listed only once, with the point it was first picked at.
  EXPECT_EQ(d.distance, "5");
  EXPECT_EQ(f.pairs(f.sel.selgraphics), Pairs({{1, 1}}));
  click(2, 2);
  EXPECT_EQ(f.pairs(f.sel.selgraphics), Pairs({{1, 1}, {2, 2}}));

  // The only selected point of entity 2 clicked again: point and entity
  // go, then the entity is appended again, at the end, picked at that point.
  d = click(2, 2);
  EXPECT_EQ(d.textx, "10");  // the current point the caller left
  EXPECT_TRUE(d.labelx.empty());
  EXPECT_EQ(f.pairs(f.sel.selgpoints), Pairs({{1, 1}, {1, 2}}));
  EXPECT_EQ(f.pairs(f.sel.selgraphics), Pairs({{1, 1}, {2, 2}}));

  // Inside the mesh generator an entity clicked twice goes; the second row
  // moves into the first.
  EditFixture g;
  g.entity(1, {{0, 0, 0}, {1, 0, 0}});
  g.entity(1, {{0, 1, 0}, {1, 1, 0}});
  // Clicking entity 1 a second time in mesh mode removes it, and entity 2 moves into the first
  // row.
  for (int e : {1, 2, 1}) {
    g.ps.pickentity = e;
    g.ps.pickpoint = 1;
    togglegraphic(g.sel, g.ps, true);
  }
  EXPECT_EQ(g.pairs(g.sel.selgraphics), Pairs({{2, 1}}));
}

// Random toggles against a plain list with linear search: the indexed
// lists hold the same members in the same order.
TEST(Selection, IndexAgreesWithALinearSearch) {
  EditFixture f;
  std::mt19937 rng(7);
  std::vector<int> plain;
  for (int step = 0; step < 4000; ++step) {
    const int e = 1 + static_cast<int>(rng() % 30);
    // About one toggle in seven is marked as pasted. In the plain list that only adds an absent
    // member and never removes a present one.
    const bool pasted = rng() % 7 == 0;
    toggleelement(f.sel, e, pasted);
    auto it = std::find(plain.begin(), plain.end(), e);
    if (it == plain.end()) {
      plain.push_back(e);
    } else if (!pasted) {
      *it = plain.back();
      plain.pop_back();
    }
    if (step % 500 == 0) {
      clearelems(f.sel);
      plain.clear();
    }
    ASSERT_EQ(f.selelems(), plain) << "step " << step;
  }
  for (int e = 1; e <= 30; ++e) {
    const auto it = std::find(plain.begin(), plain.end(), e);
    // elemat gives each element's 1-based position in the list, or 0 when it is not there.
    EXPECT_EQ(elemat(f.sel, e), it == plain.end() ? 0 : int(it - plain.begin()) + 1);
  }
}

TEST(Selection, ListsDoNotOverflow) {
  EditFixture f({.nn = 3, .ne = 2, .nbc = 2, .ng = 2, .ngr = 1, .nedge = 2, .nlc = 1});
  EXPECT_TRUE(appendelem(f.sel, 1));
  EXPECT_TRUE(appendelem(f.sel, 2));
  // With room for ne = 2 members, a third append, here of 2 again, returns false and the count
  // stays at 2.
  EXPECT_FALSE(appendelem(f.sel, 2));
  EXPECT_EQ(elemcount(f.sel), 2);
}

}  // namespace
