// Packing of the model tables: nodes listed for deletion, empty element
// slots with every per-element table following its element, graphic
// entities with the patches built on them, patch rows; and the removal of
// constraints and loads that name what went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/fixture.h"
#include "model/pack.h"

namespace {

struct PackTest : ::testing::Test {
  EditFixture f;
  void constraint(int node, int dof, float value) {
    ++f.m.ncons;
    f.m.consnode[f.m.ncons] = node;
    f.m.consdof[f.m.ncons] = dof;
    f.m.consval[f.m.ncons] = value;
  }
  void nodalload(int lc, int node, int dof, float value) {
    if (f.m.loadnode(0, 0) < lc) f.m.loadnode(0, 0) = lc;
    testscene::addnodalload(f.m, lc, node, dof, value);
  }
  void elemload(int lc, int elem, int dir, float value) {
    if (f.m.loadnode(0, 0) < lc) f.m.loadnode(0, 0) = lc;
    testscene::addelementload(f.m, lc, elem, dir, value);
  }
  std::vector<std::vector<float>> elemloads(int lc) {
    std::vector<std::vector<float>> r;
    for (int j = 1; j <= static_cast<int>(f.m.elemloads(lc, 0, 0)); ++j)
      r.push_back({f.m.elemloads(lc, j, 0), f.m.elemloads(lc, j, 1), f.m.elemloads(lc, j, 2)});
    return r;
  }
};

TEST_F(PackTest, NodesListedForDeletion) {
  for (int n = 1; n <= 5; ++n) f.node(static_cast<float>(n), 0, 0);
  f.m.nodename[5] = "tip";
  f.element(7, {3, 5});
  constraint(4, 1, 0);
  constraint(5, 2, 0);
  nodalload(1, 4, 3, 10);
  nodalload(1, 3, 3, 20);
  std::vector<int> list{2, 2, 4};
  bool stayed = false;
  const model::NodeMap map = model::packnodes(f.m, list, stayed);
  EXPECT_FALSE(stayed);
  EXPECT_EQ(map.newcount, 3);
  model::renumbernoderefs(f.m, map);
  model::movenodes(f.m, map);
  EXPECT_EQ(f.m.nodecount(), 3);
  EXPECT_EQ(f.m.elements(1, 1), 2);
  EXPECT_EQ(f.m.elements(1, 2), 3);
  for (int n = 1; n <= 3; ++n) EXPECT_FLOAT_EQ(f.m.nodes(0, n, 0), 2 * n - 1);
  EXPECT_EQ(f.m.nodename[3], "tip");
  EXPECT_EQ(f.m.consnode[1], 0);  // on a node that went
  EXPECT_EQ(f.m.consnode[2], 3);
  EXPECT_EQ(f.m.loadnode(1, 1), 0);
  EXPECT_EQ(f.m.loadnode(1, 2), 2);
  model::deletenodeattrs(f.m);
  EXPECT_EQ(f.m.ncons, 1);
  EXPECT_EQ(f.m.consnode[1], 3);
  EXPECT_EQ(f.m.consdof[1], 2);
  EXPECT_EQ(f.m.loadnode(1, 0), 1);
  EXPECT_EQ(f.m.loadnode(1, 1), 2);
  EXPECT_FLOAT_EQ(f.m.loadval(1, 1), 20);
}

TEST_F(PackTest, ListedNodesUsedByAnyElementStay) {
  for (int n = 1; n <= 3; ++n) f.node(static_cast<float>(n), 0, 0);
  f.element(7, {1, 2});
  std::vector<int> list{2, 3, 2};
  bool stayed = false;
  const model::NodeMap map = model::packnodes(f.m, list, stayed);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(list, std::vector<int>({2, 3, 0}));
  EXPECT_EQ(map.newcount, 2);
}

// Slots 1..5 with slot 2 empty: every per-element table moves with its
// element.
TEST_F(PackTest, ElementsMoveWithEverythingThatBelongsToThem) {
  for (int n = 1; n <= 2; ++n) f.node(static_cast<float>(n), 0, 0);
  for (int e = 1; e <= 5; ++e) {
    f.element(7, {1, 2}, 10 + e);
    f.m.elemrot[e] = 0.1 * e;
    f.m.elemname[e] = "E" + std::to_string(e);
    f.m.endrelease(e, 2, 5) = static_cast<float>(e);
    f.d.work.elemviewflag(3, e) = e % 2;
    f.d.results.postelems[e] = e == 4;
  }
  f.m.elements(2, 0) = 0;
  elemload(1, 4, 1, 7);
  elemload(1, 2, 1, 8);  // two loads on the element that goes
  elemload(1, 5, 2, 9);
  elemload(1, 2, 3, 10);
  model::packelements(f.d);
  EXPECT_EQ(f.m.slotcount(), 4);
  struct Row {
    int slot, group;
    double rot;
    const char* name;
    float release;
    int viewflag, post;
  };
  const Row rows[] = {{1, 11, 0.1, "E1", 1, 1, 0},
                      {2, 13, 0.3, "E3", 3, 1, 0},
                      {3, 14, 0.4, "E4", 4, 0, 1},
                      {4, 15, 0.5, "E5", 5, 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.slot);
    EXPECT_EQ(f.m.elemgroup[r.slot], r.group);
    EXPECT_DOUBLE_EQ(f.m.elemrot[r.slot], r.rot);
    EXPECT_EQ(f.m.elemname[r.slot], r.name);
    EXPECT_FLOAT_EQ(f.m.endrelease(r.slot, 2, 5), r.release);
    EXPECT_EQ(f.d.work.elemviewflag(3, r.slot), r.viewflag);
    EXPECT_EQ(f.d.results.postelems[r.slot], r.post);
  }
  EXPECT_EQ(f.m.elements(5, 0), 0);
  EXPECT_TRUE(f.m.elemname[5].empty());
  // Element 4 is now 3, 5 is 4; both loads of the deleted element went.
  EXPECT_EQ(elemloads(1), (std::vector<std::vector<float>>{{3, 1, 7}, {4, 2, 9}}));
}

TEST_F(PackTest, ElementLoadsOfTheDeletedElementFirstAndLast) {
  for (int n = 1; n <= 2; ++n) f.node(static_cast<float>(n), 0, 0);
  for (int e = 1; e <= 3; ++e) f.element(7, {1, 2});
  f.m.elements(1, 0) = 0;
  elemload(1, 1, 1, 1);
  elemload(1, 3, 2, 2);
  elemload(1, 1, 3, 3);
  model::packelements(f.d);
  EXPECT_EQ(elemloads(1), (std::vector<std::vector<float>>{{2, 2, 2}}));
}

TEST_F(PackTest, PatchRows) {
  auto& p = f.m.patches;
  p(0, 0, 0) = 3;
  p(1, 0, 0) = 0;  // deleted
  p(2, 0, 0) = 3;
  p(2, 0, 1) = 6;
  p(2, 0, 2) = 2;
  const int sides[3][4] = {{2, 7, 8}, {1, 9}, {3, 1, 2, 3}};
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k <= sides[s][0]; ++k) p(2, s + 1, k) = sides[s][k];
  p(3, 0, 0) = 1;
  p(3, 1, 0) = 1;
  p(3, 1, 1) = 4;
  model::packpatches(f.m);
  EXPECT_EQ(p(0, 0, 0), 2);
  EXPECT_EQ(p(1, 0, 0), 3);
  EXPECT_EQ(p(1, 0, 1), 6);
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k <= sides[s][0]; ++k) EXPECT_EQ(p(1, s + 1, k), sides[s][k]);
  EXPECT_EQ(p(2, 0, 0), 1);
  EXPECT_EQ(p(2, 1, 1), 4);
}

TEST_F(PackTest, GraphicsWithThePatchesOnThem) {
  for (int g = 1; g <= 4; ++g) f.entity(1, {{0, 0, 0}, {static_cast<float>(g), 0, 0}});
  f.m.graphics(2, 0, 0) = 0;
  auto& p = f.m.patches;
  p(0, 0, 0) = 2;
  p(1, 0, 0) = 1;  // on entities 3 and 4
  p(1, 1, 0) = 2;
  p(1, 1, 1) = 3;
  p(1, 1, 2) = 4;
  p(2, 0, 0) = 1;  // on the deleted entity 2: it goes too
  p(2, 1, 0) = 2;
  p(2, 1, 1) = 2;
  p(2, 1, 2) = 4;
  EXPECT_EQ(model::packgraphics(f.m), 1);
  EXPECT_EQ(f.m.graphiccount(), 3);
  EXPECT_FLOAT_EQ(f.m.graphics(2, 2, 1), 3);
  EXPECT_FLOAT_EQ(f.m.graphics(3, 2, 1), 4);
  EXPECT_EQ(p(0, 0, 0), 1);
  EXPECT_EQ(p(1, 1, 1), 2);
  EXPECT_EQ(p(1, 1, 2), 3);
}

TEST_F(PackTest, EmptyTablesStayEmpty) {
  std::vector<int> list{0};
  bool stayed = false;
  const model::NodeMap map = model::packnodes(f.m, list, stayed);
  model::renumbernoderefs(f.m, map);
  model::movenodes(f.m, map);
  EXPECT_EQ(model::packelements(f.m).size(), 1u);
  EXPECT_EQ(model::packgraphics(f.m), 0);
  model::packpatches(f.m);
  EXPECT_EQ(f.m.nodecount(), 0);
  EXPECT_EQ(f.m.slotcount(), 0);
  EXPECT_EQ(f.m.graphiccount(), 0);
  EXPECT_EQ(f.m.patchcount(), 0);
}

}  // namespace
