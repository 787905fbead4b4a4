// Refinement of elements, and copy and paste through the temporary tables.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editing/clipboard.h"
#include "editing/fixture.h"
#include "editing/merge.h"
#include "editing/refine.h"
#include "editing/selection.h"
#include "model/connectivity.h"

using namespace editing;

namespace {

using Nodes = std::vector<std::array<float, 3>>;
using Elems = std::vector<std::vector<int>>;

// Reads layer 0 of the node table for nodes 1 to nodecount, so entry n-1 holds node n; layer 1,
// which PasteTest uses for a displayed displacement, is not read.
Nodes nodesof(const model::Model& m) {
  Nodes r;
  for (int n = 1; n <= m.nodecount(); ++n) r.push_back({m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2)});
  return r;
}

// One row per slot: the type, then as many node numbers as typenodes gives for that type, so a
// beam row reads {7, a, b} and a quadrilateral row {6, a, b, c, d}.
Elems elementsof(const model::Model& m) {
  Elems r;
  for (int e = 1; e <= m.slotcount(); ++e) {
    std::vector<int> row{m.elements(e, 0)};
    for (int k = 1; k <= m.typenodes(m.elements(e, 0)); ++k) row.push_back(m.elements(e, k));
    r.push_back(row);
  }
  return r;
}

// ---- refinement ----

struct RefineCase {
  const char* name;
  int type;
  Nodes corners;
  // The midpoints refinement appends after the corners, in order: for the quadrilateral, sides
  // 1-2, 2-3, 3-4 and 4-1 give nodes 5 to 8 and the centre gives node 9, so the first piece is {1,
  // 5, 9, 8}.
  Nodes newnodes;
  Elems elements;  // type, nodes
};

TEST(Refine, PiecesOfEachShape) {
  const RefineCase cases[] = {
      {"beam", 7, {{0, 0, 0}, {2, 0, 0}}, {{1, 0, 0}}, {{7, 1, 3}, {7, 3, 2}}},
      {"triangle",
       2,
       {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
       {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       {{2, 1, 4, 6}, {2, 4, 2, 5}, {2, 6, 5, 3}, {2, 4, 5, 6}}},
      {"quadrilateral",
       6,
       {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
       {{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {1, 1, 0}},
       {{6, 1, 5, 9, 8}, {6, 5, 2, 6, 9}, {6, 9, 6, 3, 7}, {6, 8, 9, 7, 4}}},
  };
  for (const RefineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    std::vector<int> corners;
    for (const auto& p : c.corners) corners.push_back(f.node(p[0], p[1], p[2]));
    f.element(c.type, corners, 3);
    f.m.elemrot[1] = 0.25;
    appendelem(f.sel, 1);
    EXPECT_EQ(refineelements(f.d), RefineResult::Refined);
    Nodes expected = c.corners;
    // The corners keep numbers 1 to k and the new nodes follow them, so nothing already in the
    // model is renumbered.
    expected.insert(expected.end(), c.newnodes.begin(), c.newnodes.end());
    EXPECT_EQ(nodesof(f.m), expected);
    EXPECT_EQ(elementsof(f.m), c.elements);
    for (int e = 1; e <= f.m.slotcount(); ++e) {
      EXPECT_EQ(f.m.elemgroup[e], 3);
      EXPECT_DOUBLE_EQ(f.m.elemrot[e], 0.25);  // every piece keeps the angle
    }
    // The first piece reuses slot 1 and the others are appended, so after refining the element
    // selection is every slot, in slot order, and the node selection is every node.
    std::vector<int> all(f.m.slotcount());
    for (int e = 1; e <= f.m.slotcount(); ++e) all[e - 1] = e;
    EXPECT_EQ(f.selelems(), all);
    EXPECT_EQ(nodecount(f.sel), f.m.nodecount());
  }
}

// The exact comparison checks that the midpoint is 0.5f*a + 0.5f*b computed in float; near 1e7
// floats are 1 apart, so another formula or double arithmetic could round differently.
TEST(Refine, MidpointsInSinglePrecision) {
  EditFixture f;
  f.node(0.1f, 1e7f, 0);
  f.node(0.3f, 1e7f + 1, 0);
  f.element(7, {1, 2});
  appendelem(f.sel, 1);
  refineelements(f.d);
  EXPECT_EQ(f.m.nodes(0, 3, 0), 0.5f * 0.1f + 0.5f * 0.3f);
  EXPECT_EQ(f.m.nodes(0, 3, 1), 0.5f * 1e7f + 0.5f * (1e7f + 1));
}

TEST(Refine, EndReleasesStayAtTheirEnds) {
  EditFixture f;
  f.node(0, 0, 0);
  f.node(2, 0, 0);
  f.element(7, {1, 2});
  f.m.endrelease(1, 1, 4) = 1;  // at node 1
  f.m.endrelease(1, 2, 5) = 1;  // at node 2
  appendelem(f.sel, 1);
  refineelements(f.d);
  EXPECT_EQ(f.m.endrelease(1, 1, 4), 1);
  // Piece 1 now runs from node 1 to the midpoint, so only its first end keeps a release; the
  // second end's release moves to piece 2.
  EXPECT_EQ(f.m.endrelease(1, 2, 5), 0);
  EXPECT_EQ(f.m.endrelease(2, 1, 4), 0);
  EXPECT_EQ(f.m.endrelease(2, 2, 5), 1);  // the piece that ends at node 2
}

// Load row 1 belongs to element 1 and row 2 to element 2. The quadrilateral keeps slot 1 and its
// pieces take slots 3 to 5, so the row count goes from 2 to 5 and rows 3 to 5 copy row 1's values
// with element numbers 3 to 5.
TEST(Refine, PressureLoadsOnEveryPiece) {
  EditFixture f;
  for (const auto& p : Nodes{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) f.node(p[0], p[1], p[2]);
  f.element(6, {1, 2, 3, 4});
  f.element(6, {1, 2, 3, 4});
  f.m.loadnode(0, 0) = 2;
  f.m.elemloads(2, 0, 0) = 2;
  f.m.elemloads(2, 1, 0) = 1;
  f.m.elemloads(2, 1, 1) = 3;
  f.m.elemloads(2, 1, 2) = -5;
  f.m.elemloads(2, 2, 0) = 2;  // the other element, not refined
  f.m.elemloads(2, 2, 1) = 3;
  f.m.elemloads(2, 2, 2) = -7;
  appendelem(f.sel, 1);
  refineelements(f.d);
  ASSERT_EQ(f.m.elemloads(2, 0, 0), 5);
  for (int j = 3; j <= 5; ++j) {
    EXPECT_EQ(f.m.elemloads(2, j, 0), j);  // pieces 3, 4, 5
    EXPECT_EQ(f.m.elemloads(2, j, 1), 3);
    EXPECT_EQ(f.m.elemloads(2, j, 2), -5);
  }
}

// The type 16 element has one node and stays as it is in slot 1. The triangle turns into four
// pieces, giving 1 + 4 = 5 slots, all selected, so refining again splits each of the four
// triangles and adds 3 slots for each.
TEST(Refine, SpringsStayAndRefiningTwiceRefinesThePieces) {
  EditFixture f;
  for (const auto& p : Nodes{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}) f.node(p[0], p[1], p[2]);
  f.element(16, {1});
  f.element(2, {1, 2, 3});
  appendelem(f.sel, 1);
  appendelem(f.sel, 2);
  refineelements(f.d);
  EXPECT_EQ(f.m.slotcount(), 5);
  EXPECT_EQ(f.m.elements(1, 0), 16);
  EXPECT_EQ(elemcount(f.sel), 5);
  refineelements(f.d);
  EXPECT_EQ(f.m.slotcount(), 5 + 4 * 3);
}

// Each quadrilateral makes its own midpoints. The first adds nodes 7 to 11, with side 2-5 giving
// node 8; the second adds nodes 12 to 16, with side 5-2 giving node 15. The shared side ends up
// with two nodes at one place.
TEST(Refine, TwoNeighboursMakeTwoMiddleNodes) {
  EditFixture f;
  for (const auto& p : Nodes{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}})
    f.node(p[0], p[1], p[2]);
  f.element(6, {1, 2, 5, 4});
  f.element(6, {2, 3, 6, 5});
  appendelem(f.sel, 1);
  appendelem(f.sel, 2);
  refineelements(f.d);
  EXPECT_EQ(nodesof(f.m)[8 - 1], (std::array<float, 3>{1, 0.5f, 0}));   // side 2-5 of the first
  EXPECT_EQ(nodesof(f.m)[15 - 1], (std::array<float, 3>{1, 0.5f, 0}));  // side 5-2 of the second
}

// The quadrilateral needs 4 + 5 = 9 nodes and 4 slots, and its one load row would become four. So
// nn = 8, ne = 3 and nbc = 2 each fall short by one table.
TEST(Refine, RefusedWhenItDoesNotFit) {
  struct Case {
    const char* name;
    testscene::Sizes sizes;
    RefineResult result;
  };
  const Case cases[] = {
      {"nodes", {.nn = 8, .ne = 10, .nbc = 5, .ng = 2, .ngr = 2, .nedge = 2, .nlc = 1}, RefineResult::Full},
      {"elements", {.nn = 20, .ne = 3, .nbc = 5, .ng = 2, .ngr = 2, .nedge = 2, .nlc = 1}, RefineResult::Full},
      {"element loads", {.nn = 20, .ne = 10, .nbc = 2, .ng = 2, .ngr = 2, .nedge = 2, .nlc = 1},
       RefineResult::LoadsFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f(c.sizes);
    for (const auto& p : Nodes{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) f.node(p[0], p[1], p[2]);
    f.element(6, {1, 2, 3, 4});
    f.m.loadnode(0, 0) = 1;
    f.m.elemloads(1, 0, 0) = 1;
    f.m.elemloads(1, 1, 0) = 1;
    appendelem(f.sel, 1);
    const Nodes nodes = nodesof(f.m);
    const Elems elems = elementsof(f.m);
    EXPECT_EQ(refineelements(f.d), c.result);
    // A refusal leaves the nodes, elements, loads and selection as they were, so every check has
    // to come before anything is written.
    EXPECT_EQ(nodesof(f.m), nodes);
    EXPECT_EQ(elementsof(f.m), elems);
    EXPECT_EQ(f.m.elemloads(1, 0, 0), 1);
    EXPECT_EQ(f.selelems(), std::vector<int>({1}));
  }
}

// ---- copy and paste ----

struct PasteTest : ::testing::Test {
  // Node 3 is shared by element 1, the quadrilateral of nodes 1 to 4 in group 2, and element 2,
  // the beam from 3 to the far node 5 in group 1.
  EditFixture f;
  model::PlainMarks menus;
  void SetUp() override {
    for (const auto& p : Nodes{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}})
      f.node(p[0], p[1], p[2]);
    f.element(6, {1, 2, 3, 4}, 2);
    f.element(7, {3, 5}, 1);
  }
};

TEST_F(PasteTest, ElementsCarryTheirNodesAlong) {
  appendelem(f.sel, 2);
  f.m.nodes(1, 3, 0) = 42;  // a displacement on show is not work space
  // Only the element flag is set. The element's nodes are copied along with it.
  copyselected(f.d, SelectKinds{false, true, false, false});
  EXPECT_EQ(f.m.nodes(1, 3, 0), 42);
  EXPECT_EQ(f.selelems(), std::vector<int>({2}));  // the selection stays
  EXPECT_EQ(pasteselected(f.d, f.ps, &menus), PasteResult::Pasted);
  // Nodes 3 and 5 are copied as 6 and 7, and the new element 3 uses them in the same order.
  EXPECT_EQ(f.m.nodecount(), 7);
  EXPECT_EQ(elementsof(f.m).back(), (std::vector<int>{7, 6, 7}));
  EXPECT_EQ(nodesof(f.m)[5], nodesof(f.m)[2]);  // where their source lay
  EXPECT_EQ(nodesof(f.m)[6], nodesof(f.m)[4]);
  EXPECT_EQ(f.selnodes(), std::vector<int>({6, 7}));
  EXPECT_EQ(f.selelems(), std::vector<int>({3}));
  EXPECT_EQ(f.ps.picknode, 7);
  // Pasted elements make their nodes the new node selection, and the menu record is switched to
  // node selection.
  EXPECT_TRUE(menus.checked(model::Mark::SelectNodes));
  EXPECT_FALSE(menus.checked(model::Mark::SelectElements));
  EXPECT_EQ(f.d.work.elemviewflag(f.d.viewsets.activeview, 3), 1);
}

TEST_F(PasteTest, ElementWithoutAllItsNodesSelectedTakesThemAlong) {
  appendnode(f.sel, 1);
  appendelem(f.sel, 1);
  copyselected(f.d, SelectKinds{true, true, false, false});
  // Node 1 is both selected and a node of element 1, but row 0 counts it only once: 4 nodes, not
  // 5.
  EXPECT_EQ(f.d.work.tmpnodes(0, 0), 4);
  pasteselected(f.d, f.ps, &menus);
  EXPECT_EQ(elementsof(f.m).back(), (std::vector<int>{6, 6, 7, 8, 9}));
}

TEST_F(PasteTest, PasteTwice) {
  appendelem(f.sel, 1);
  copyselected(f.d, SelectKinds{false, true, false, false});
  pasteselected(f.d, f.ps, &menus);
  pasteselected(f.d, f.ps, &menus);
  // Each paste appends its own four nodes, 6 to 9 and then 10 to 13, and the selection holds only
  // the latest copy.
  EXPECT_EQ(f.m.nodecount(), 13);
  EXPECT_EQ(elementsof(f.m)[2], (std::vector<int>{6, 6, 7, 8, 9}));
  EXPECT_EQ(elementsof(f.m)[3], (std::vector<int>{6, 10, 11, 12, 13}));
  EXPECT_EQ(f.selnodes(), std::vector<int>({10, 11, 12, 13}));
}

TEST_F(PasteTest, PasteOntoTheSourceFoldsBackWhenTheMoveEnds) {
  appendelem(f.sel, 1);
  copyselected(f.d, SelectKinds{false, true, false, false});
  pasteselected(f.d, f.ps, &menus);
  // Ending the move without moving: the node merge folds the new nodes onto
  // the nodes they lie on; the new element stays, on the source's nodes.
  EXPECT_EQ(findmergenodes(f.d, 0.001), 4);
  // Removing the four merged nodes leaves the five originals. Slot count 3 shows that the copy of
  // element 1 is still there beside its source.
  EXPECT_EQ(f.m.nodecount(), 5);
  EXPECT_EQ(elementsof(f.m)[2], (std::vector<int>{6, 1, 2, 3, 4}));
  EXPECT_EQ(f.m.slotcount(), 3);
}

TEST_F(PasteTest, GraphicsGiveTheirPoints) {
  f.entity(1, {{0, 0, 0}, {1, 0, 0}});
  f.entity(3, {{0, 0, 0}, {1, 1, 0}, {0.2f, 0.8f, 0}});
  appendgraphic(f.sel, 1, 1);
  appendgraphic(f.sel, 2, 2);
  copyselected(f.d, SelectKinds{false, false, false, true});
  EXPECT_EQ(pasteselected(f.d, f.ps, &menus), PasteResult::Pasted);
  EXPECT_EQ(f.m.graphiccount(), 4);
  // The pasted entities become 3 and 4. Every one of their points is selected as an (entity,
  // point) pair, and the entity selection is emptied.
  EXPECT_EQ(f.pairs(f.sel.selgpoints),
            (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {4, 1}, {4, 2}, {4, 3}}));
  EXPECT_EQ(graphiccount(f.sel), 0);
  // Point 3 of entity 4 keeps the 0.2 it was copied with.
  EXPECT_FLOAT_EQ(f.m.graphics(4, 3, 1), 0.2f);
  EXPECT_TRUE(menus.marks.empty());  // no elements pasted: the Select menu stays
}

// The neighbour tables of the model check and the mesher keep their own
// work marks: a copy made before them still pastes afterwards.
TEST_F(PasteTest, CopySurvivesTheNeighbourTables) {
  appendelem(f.sel, 1);
  appendelem(f.sel, 2);
  copyselected(f.d, SelectKinds{false, true, false, false});
  model::elemelemtable(f.d);
  model::nodeelemtable(f.d);
  EXPECT_EQ(pasteselected(f.d, f.ps, &menus), PasteResult::Pasted);
  const Elems e = elementsof(f.m);
  ASSERT_EQ(e.size(), 4u);
  // Node 3 is shared, so it is copied once, as node 8, and both pasted elements use it. The map is
  // 1→6, 2→7, 3→8, 4→9, 5→10.
  EXPECT_EQ(e[2], (std::vector<int>{6, 6, 7, 8, 9}));
  EXPECT_EQ(e[3], (std::vector<int>{7, 8, 10}));
}

TEST_F(PasteTest, EmptyTemporaryTablesChangeNothing) {
  EXPECT_EQ(pasteselected(f.d, f.ps, &menus), PasteResult::Nothing);
  EXPECT_EQ(f.m.nodecount(), 5);
}

TEST(Paste, RefusedWhenItDoesNotFit) {
  struct Case {
    const char* name;
    int nodes, elements, entities;
  };
  const Case cases[] = {{"nodes", 7, 0, 0}, {"elements", 1, 4, 0}, {"graphics", 0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Five nodes, two slots and two entities already exist. Adding 7 nodes exceeds nn = 10, 4
    // elements exceed ne = 5, and 3 entities exceed ngr = 4.
    EditFixture f({.nn = 10, .ne = 5, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1});
    for (int n = 1; n <= 5; ++n) f.node(static_cast<float>(n), 0, 0);
    f.element(7, {1, 2});
    f.element(7, {2, 3});
    f.entity(1, {{0, 0, 0}, {1, 0, 0}});
    f.entity(1, {{0, 0, 0}, {1, 0, 0}});
    appendnode(f.sel, 4);
    auto& w = f.d.work;
    // Row 0, column 0 of each temporary table holds its count, and the rows after it are filled by
    // hand.
    w.tmpnodes(0, 0) = static_cast<float>(c.nodes);
    w.tmpelements(0, 0) = c.elements;
    for (int i = 1; i <= c.elements; ++i) {
      w.tmpelements(i, 0) = 7;
      w.tmpelements(i, 1) = w.tmpelements(i, 2) = 1;
    }
    w.tmpgraphics(0, 0, 0) = static_cast<float>(c.entities);
    for (int i = 1; i <= c.entities; ++i) w.tmpgraphics(i, 0, 0) = 1;
    // A null menu record is accepted. The refusal leaves the model and the node selection as they
    // were.
    EXPECT_EQ(pasteselected(f.d, f.ps, nullptr), PasteResult::Full);
    EXPECT_EQ(f.m.nodecount(), 5);
    EXPECT_EQ(f.m.slotcount(), 2);
    EXPECT_EQ(f.m.graphiccount(), 2);
    EXPECT_EQ(f.selnodes(), std::vector<int>({4}));
  }
}

TEST(Paste, ElementNamingAMissingRowIsRefused) {
  EditFixture f;
  auto& w = f.d.work;
  w.tmpnodes(0, 0) = 2;
  w.tmpelements(0, 0) = 1;
  w.tmpelements(1, 0) = 7;
  w.tmpelements(1, 1) = 1;
  w.tmpelements(1, 2) = 3;
  // The element names temporary node row 3 but only two rows exist, so the paste adds nothing.
  EXPECT_EQ(pasteselected(f.d, f.ps, nullptr), PasteResult::Invalid);
  EXPECT_EQ(f.m.nodecount(), 0);
}

}  // namespace
