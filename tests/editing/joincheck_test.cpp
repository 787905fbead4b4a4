// The look-over before an analysis: nodes of no element, nodes that lie on
// top of each other in the views with no element joining them, elements on
// the same nodes; the merge of such pairs and its undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "editing/fixture.h"
#include "editing/joincheck.h"
#include "editing/merge.h"
#include "editing/selection.h"
#include "editing/undo.h"
#include "model/renumber.h"
#include "model/undo.h"

using namespace editing;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// A portal of three beams between four typed nodes, its beams picked with
// Snap off: every pick made a node of its own, 0.2 to 2.4 beside the typed
// node (columns 4000 high, beam 5000 long).
struct Portal {
  EditFixture f;
  explicit Portal(double scale = 1) {
    const float s = static_cast<float>(scale);
    auto node = [&](float x, float y) { return f.node(s * x, s * y, 0); };
    node(0, 0);        // 1
    node(0, 4000);     // 2
    node(5000, 4000);  // 3
    node(5000, 0);     // 4
    // Left column, beam, right column: the nodes the picks made.
    node(0.2f, 0.3f), node(-1.1f, 3999.4f);       // 5, 6
    node(0.9f, 4001.2f), node(4998.1f, 4001.4f);  // 7, 8
    node(5000.4f, 3998.7f), node(4999.5f, 0.6f);  // 9, 10
    f.element(7, {5, 6});
    f.element(7, {7, 8});
    f.element(7, {9, 10});
  }
  // The picked nodes as the clicks that made them remember them.
  std::vector<MadeByClick> made(float reach = 50) const {
    std::vector<MadeByClick> r;
    for (int n = 5; n <= 10; ++n) r.push_back({f.m.nodes(0, n, 0), f.m.nodes(0, n, 1), f.m.nodes(0, n, 2), reach});
    return r;
  }
};

const Pairs kPortalPairs = {{1, 5}, {2, 6}, {2, 7}, {3, 8}, {3, 9}, {4, 10}, {6, 7}, {8, 9}};
const float kTyped[4][2] = {{0, 0}, {0, 4000}, {5000, 4000}, {5000, 0}};

TEST(JoinCheck, APortalPickedBesideItsNodesIsNamedAndTheMergeJoinsIt) {
  Portal p;
  const JoinCheck c = checkjoins(p.f.m);
  EXPECT_EQ(c.loose, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(c.pairs, kPortalPairs);
  EXPECT_TRUE(c.mergeable());
  EXPECT_EQ(joinreport(c),
            "Nodes 1, 2, 3 and 4 belong to no element.\n\n"
            "8 pairs of nodes, (1, 5), (2, 6), (2, 7), (3, 8), (3, 9), (4, 10), (6, 7) and (8, 9), lie so close "
            "together that the views show one node where no element joins them (on one point, closer than a "
            "node is drawn wide, or than a twentieth of the shortest element at them): the structure is not "
            "joined there.");

  // A support and a load on picked nodes go with them to the typed nodes.
  model::Model& m = p.f.m;
  m.ncons = 1;
  m.consnode[1] = 10;
  m.consdof[1] = 1;
  testscene::addnodalload(m, 1, 6, 1, 5);
  m.loadnode(0, 0) = 1;
  EXPECT_EQ(mergepairs(p.f.d, c.pairs), 6);
  ASSERT_EQ(m.nodecount(), 4);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(m.nodes(0, n, 0), kTyped[n - 1][0]) << n;
    EXPECT_EQ(m.nodes(0, n, 1), kTyped[n - 1][1]) << n;
  }
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(m.elements(e, 1), e) << e;
    EXPECT_EQ(m.elements(e, 2), e + 1) << e;
  }
  EXPECT_EQ(m.consnode[1], 4);
  EXPECT_EQ(m.loadnode(1, 1), 2);
  EXPECT_TRUE(checkjoins(m).clean());
}

TEST(JoinCheck, TheSameFindingsInOtherUnits) {
  // The distances are parts of the elements, not lengths.
  for (double scale : {1e-3, 1.0, 1e3}) {
    SCOPED_TRACE(scale);
    Portal p(scale);
    const JoinCheck c = checkjoins(p.f.m);
    EXPECT_EQ(c.loose, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.pairs, kPortalPairs);
  }
}

// The plate of 4 x 4 shells 250 wide (the bundled example), split at its
// centre node or along its middle line: the nodes on one point are named
// however the elements join them through a neighbour, in full, and the
// merge gives back the sound plate. The same turned, moved far off and in
// other units.
struct Plate {
  EditFixture f;
  // The plate's nodes 1..25 row by row and its shells 1..16 row by row;
  // each node of `split` doubled, the copy taking its place in the shells
  // `apart`.
  Plate(const std::vector<int>& split, const std::vector<int>& apart,
        const std::function<std::array<float, 3>(float, float)>& place) {
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) {
        const auto at = place(250.0f * i, 250.0f * j);
        f.node(at[0], at[1], at[2]);
      }
    std::vector<int> copy(26, 0);
    for (const int n : split) copy[n] = f.node(f.m.nodes(0, n, 0), f.m.nodes(0, n, 1), f.m.nodes(0, n, 2));
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int e = 4 * j + i + 1, n = 5 * j + i + 1;
        std::vector<int> q = {n, n + 1, n + 6, n + 5};
        if (std::find(apart.begin(), apart.end(), e) != apart.end())
          for (int& k : q)
            if (copy[k] != 0) k = copy[k];
        f.element(9, q);
      }
  }
};

TEST(JoinCheck, AMeshSplitOnOnePointIsNamedInFullAndMergedWhole) {
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const std::pair<const char*, std::function<std::array<float, 3>(float, float)>> placings[] = {
      {"as drawn", [](float x, float y) { return std::array<float, 3>{x, y, 0}; }},
      {"in metres, moved 40 km off", [](float x, float y) { return std::array<float, 3>{x / 1000 + 4e4f, y / 1000, 7}; }},
      {"turned about x and z", [&](float x, float y) { return std::array<float, 3>{c * x - s * c * y, s * x + c * c * y, s * y}; }},
  };
  struct Case {
    const char* what;
    std::vector<int> split, apart;
    Pairs pairs;
  };
  const Case cases[] = {
      // Node 13 doubled (26) for the shell above right of it: the halves
      // keep node 14 in common.
      {"the centre node", {13}, {11}, {{13, 26}}},
      // The nodes of x = 500 above y = 0 doubled for the shells right of
      // the line: each pair is two elements apart through a node beside.
      {"the middle line", {8, 13, 18, 23}, {3, 7, 11, 15}, {{8, 26}, {13, 27}, {18, 28}, {23, 29}}},
  };
  for (const auto& [how, place] : placings)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + how);
      Plate split(k.split, k.apart, place);
      Plate sound({}, {}, place);
      const JoinCheck found = checkjoins(split.f.m);
      EXPECT_EQ(found.pairs, k.pairs);
      EXPECT_TRUE(found.loose.empty());
      EXPECT_TRUE(checkjoins(sound.f.m).clean());
      EXPECT_EQ(mergejoins(split.f.d, found).nodes, static_cast<int>(k.pairs.size()));
      // The sound plate again, node for node and element for element.
      ASSERT_EQ(split.f.m.nodecount(), 25);
      for (int n = 1; n <= 25; ++n)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(split.f.m.nodes(0, n, a), sound.f.m.nodes(0, n, a)) << n;
      for (int e = 1; e <= 16; ++e)
        for (int i = 0; i <= 4; ++i) EXPECT_EQ(split.f.m.elements(e, i), sound.f.m.elements(e, i)) << e;
      EXPECT_TRUE(checkjoins(split.f.m).clean());
    }
}

// View 2 (along y) drawing a model `length` long 18 cm wide, in the
// layout of one view: a node's ring is 0.15 cm wide there.
DrawnViews whole(float length) {
  views::Camera c = views::defaultcamera(2);
  c.viewx = length / 2;
  c.viewzoom = 18 / length;
  return DrawnViews{{c}, {20, 15, 1, 1}};
}

// Sound meshes, however fine, give nothing to ask, also where a view draws
// a node's ring over a hundred of their elements: a strip of 3000 x 8
// shells of 10 (30000 long) and a cantilever of 3000 beams of 10.
TEST(JoinCheck, AFineSoundMeshGivesNoQuestion) {
  const testscene::Sizes big{.nn = 27100, .ne = 24100, .nbc = 20, .ng = 4, .ngr = 10, .nedge = 5, .nlc = 2};
  {
    SCOPED_TRACE("strip of 3000 x 8 shells");
    EditFixture f(big);
    for (int i = 0; i <= 3000; ++i)
      for (int j = 0; j <= 8; ++j) f.node(10.0f * i, 10.0f * j, 0);
    for (int i = 0; i < 3000; ++i)
      for (int j = 0; j < 8; ++j) {
        const int n = i * 9 + j + 1;
        f.element(6, {n, n + 9, n + 10, n + 1});
      }
    ASSERT_EQ(f.m.nodecount(), 27009);
    for (const DrawnViews& v : {DrawnViews{}, whole(30000), DrawnViews{{views::defaultcamera(1)}, {20, 15, 1, 1}}}) {
      const JoinCheck c = checkjoins(f.m, {}, v);
      EXPECT_TRUE(c.clean()) << joinreport(c).substr(0, 300);
      EXPECT_EQ(joinreport(c), "");
    }
  }
  {
    SCOPED_TRACE("cantilever of 3000 beams");
    EditFixture f(big);
    for (int i = 0; i <= 3000; ++i) f.node(10.0f * i, 0, 0);
    for (int i = 1; i <= 3000; ++i) f.element(7, {i, i + 1});
    for (const DrawnViews& v : {DrawnViews{}, whole(30000)}) {
      const JoinCheck c = checkjoins(f.m, {}, v);
      EXPECT_TRUE(c.clean()) << joinreport(c).substr(0, 300);
    }
  }
}

TEST(JoinCheck, WhatIsNamedAndWhatIsNot) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> nodes;
    std::vector<std::vector<int>> beams;
    std::vector<int> loose;
    Pairs pairs;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Beams 1000 and 100 long: nodes closer than a twentieth of the shorter
  // (5) are named.
  const Case cases[] = {
      {"joined model", {{0, 0, 0}, {1000, 0, 0}, {500, 0, 0}}, {{1, 3}, {3, 2}}, {}, {}},
      {"short element joins its nodes", {{0, 0, 0}, {1000, 0, 0}, {1000.5f, 0, 0}}, {{1, 2}, {2, 3}}, {}, {}},
      {"two nodes on one point", {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, 0, 0}}, {{1, 2}, {3, 4}}, {}, {{1, 4}, {2, 3}}},
      {"just closer than a twentieth", {{0, 0, 0}, {1000, 0, 0}, {0, 4.9f, 0}, {100, 4.9f, 0}}, {{1, 2}, {3, 4}}, {}, {{1, 3}}},
      {"just farther", {{0, 0, 0}, {1000, 0, 0}, {0, 5.1f, 0}, {100, 5.1f, 0}}, {{1, 2}, {3, 4}}, {}, {}},
      {"a node of no element", {{0, 0, 0}, {1000, 0, 0}, {400, 300, 0}}, {{1, 2}}, {3}, {}},
      // A node of no element beside a node of an element goes by that
      // element.
      {"a loose node within a twentieth", {{0, 0, 0}, {1000, 0, 0}, {0, 49, 0}}, {{1, 2}}, {3}, {{1, 3}}},
      {"a loose node beyond", {{0, 0, 0}, {1000, 0, 0}, {0, 51, 0}}, {{1, 2}}, {3}, {}},
      {"two loose nodes as close", {{0, 0, 0}, {1000, 0, 0}, {300, 0, 0}, {300, 5, 0}}, {{1, 2}}, {3, 4}, {}},
      // Nodes of short elements reach no farther than their elements say.
      {"a loose node amid nodes of short elements", {{0, 0, 0}, {1000, 0, 0}, {4, 0, 0}, {0, 4, 0}, {2.5f, 1, 0}},
       {{1, 2}, {1, 3}, {1, 4}}, {5}, {}},
      {"a loose node on a node of short elements", {{0, 0, 0}, {1000, 0, 0}, {4, 0, 0}, {0, 4, 0}, {3.9f, 0.1f, 0}},
       {{1, 2}, {1, 3}, {1, 4}}, {5}, {{3, 5}}},
      // Two beams from one node to nearly one point: nothing joins their
      // ends but the node they share, two elements away.
      {"ends two elements apart", {{0, 0, 0}, {1000, 0, 0}, {1000, 3, 0}}, {{1, 2}, {1, 3}}, {}, {}},
      {"ends three elements apart", {{0, 0, 0}, {1000, 0, 0}, {1000, 3, 0}, {0, 1000, 0}}, {{1, 2}, {1, 4}, {4, 3}},
       {}, {{2, 3}}},
      {"a coordinate that is no number", {{0, 0, 0}, {1000, 0, 0}, {nan, 0, 0}}, {{1, 2}}, {3}, {}},
      // On one point, nodes are named whatever joins them through a node
      // beside: a fork whose ends meet, within the round-off of the
      // coordinates (a millionth of the model's size) or exactly.
      {"ends on one point two elements apart", {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}}, {{1, 2}, {1, 3}}, {}, {{2, 3}}},
      {"ends within the round-off", {{0, 0, 0}, {1000, 0, 0}, {1000, 0.0005f, 0}}, {{1, 2}, {1, 3}}, {}, {{2, 3}}},
      {"ends beyond it", {{0, 0, 0}, {1000, 0, 0}, {1000, 0.005f, 0}}, {{1, 2}, {1, 3}}, {}, {}},
      // Links of no length join the nodes on their point.
      {"a chain of links on one point", {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {2000, 0, 0}},
       {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, {}, {}},
      {"two nodes of no element on one point", {{0, 0, 0}, {1000, 0, 0}, {300, 0, 0}, {300, 0, 0}}, {{1, 2}}, {3, 4},
       {{3, 4}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditFixture f;
    for (const auto& n : k.nodes) f.node(n[0], n[1], n[2]);
    for (const auto& b : k.beams) f.element(7, b);
    const JoinCheck c = checkjoins(f.m);
    EXPECT_EQ(c.loose, k.loose);
    EXPECT_EQ(c.pairs, k.pairs);
    EXPECT_EQ(joinreport(c).empty(), c.clean());
  }
}

// A frame of ten bays 6000 wide and 3000 high (60 m), whose knee at x =
// 30000 was picked 400 beside the column top (two pixels of a view that
// shows more than the frame): the click's precision names the pair, the
// elements alone (150) do not.
TEST(JoinCheck, NodesAPickMadeAreNamedWithinThePrecisionOfItsView) {
  EditFixture f({.nn = 60, .ne = 40, .nbc = 20, .ng = 4, .ngr = 10, .nedge = 5, .nlc = 2});
  for (int i = 0; i <= 10; ++i) {
    const int base = f.node(6000.0f * i, 0, 0), top = f.node(6000.0f * i, 3000, 0);
    f.element(7, {base, top});
  }
  // Beams between the column tops; the one from x = 30000 starts at a
  // picked node.
  const int picked = f.node(30000.0f + 400, 3000, 0);
  for (int i = 0; i < 10; ++i) f.element(7, {i == 5 ? picked : 2 * i + 2, 2 * i + 4});
  const std::vector<MadeByClick> made = {{30400, 3000, 0, 820}};
  EXPECT_TRUE(checkjoins(f.m).pairs.empty());
  const JoinCheck c = checkjoins(f.m, made);
  EXPECT_EQ(c.pairs, (Pairs{{12, picked}}));
  // Every node drawn within the click's ring is named with it, so that the
  // merge leaves nothing of the joint apart: a loose node farther off too,
  // not one beyond the ring.
  const int above = f.node(30000.0f + 400, 3700, 0);
  f.node(30000.0f + 400, -900, 0);
  EXPECT_EQ(checkjoins(f.m, made).pairs, (Pairs{{12, picked}, {picked, above}}));
  // The merge keeps the column top where it was typed.
  EXPECT_EQ(mergepairs(f.d, c.pairs, made), 1);
  EXPECT_EQ(f.m.nodes(0, 12, 0), 30000.0f);

  // Elements drawn finer than a click's precision join their nodes: a
  // chain of beams 100 long, all made by clicks that reach 820.
  EditFixture g;
  std::vector<MadeByClick> chain;
  for (int i = 0; i <= 10; ++i) {
    g.node(100.0f * i, 0, 0);
    chain.push_back({100.0f * i, 0, 0, 820});
  }
  for (int i = 1; i <= 10; ++i) g.element(7, {i, i + 1});
  EXPECT_TRUE(checkjoins(g.m, chain).clean());
}

// After a Save As (which renumbers, here the picked nodes first) the merge
// keeps the coordinates typed, with the clicks remembered or not; failing
// both, the node with supports or loads, then with more elements.
TEST(JoinCheck, TheMergeKeepsTypedCoordinatesWhateverTheNumbering) {
  for (bool remembered : {false, true}) {
    SCOPED_TRACE(remembered ? "clicks remembered" : "a new session");
    Portal p;
    const std::vector<MadeByClick> made = remembered ? p.made() : std::vector<MadeByClick>{};
    std::vector<int> reversed(11);
    for (int n = 1; n <= 10; ++n) reversed[n] = 11 - n;
    ASSERT_TRUE(model::applynodeorder(p.f.m, reversed));
    const JoinCheck c = checkjoins(p.f.m, made);
    EXPECT_EQ(c.pairs.size(), 8u);
    EXPECT_EQ(mergejoins(p.f.d, c, made).nodes, 6);
    const model::Model& m = p.f.m;
    ASSERT_EQ(m.nodecount(), 4);
    std::vector<std::array<float, 2>> kept;
    for (int n = 1; n <= 4; ++n) kept.push_back({m.nodes(0, n, 0), m.nodes(0, n, 1)});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::array<float, 2>>{{0, 0}, {0, 4000}, {5000, 0}, {5000, 4000}}));
  }
  struct Case {
    const char* what;
    std::vector<MadeByClick> made;
    std::function<void(EditFixture&)> extra;
    float kept;
  };
  // Node 1 (1234.567) and node 2 (1234.5) on the end of a beam each.
  const Case cases[] = {
      {"fewer digits", {}, [](EditFixture&) {}, 1234.5f},
      {"a click made the one with fewer digits", {{1234.5f, 0, 0, 1}}, [](EditFixture&) {}, 1234.567f},
      {"both made by clicks, a support",
       {{1234.5f, 0, 0, 1}, {1234.567f, 0, 0, 1}},
       [](EditFixture& f) {
         f.m.ncons = 1;
         f.m.consnode[1] = 1;
         f.m.consdof[1] = 2;
       },
       1234.567f},
      {"both made by clicks, more elements",
       {{1234.5f, 0, 0, 1}, {1234.567f, 0, 0, 1}},
       [](EditFixture& f) { f.element(7, {1, f.node(1234.567f, -800, 0)}); },
       1234.567f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditFixture f;
    f.node(1234.567f, 0, 0), f.node(1234.5f, 0, 0), f.node(0, 0, 0), f.node(3000, 0, 0);
    f.element(7, {3, 1});
    f.element(7, {2, 4});
    k.extra(f);
    EXPECT_EQ(mergepairs(f.d, {{1, 2}}, k.made), 1);
    EXPECT_EQ(f.m.nodes(0, f.m.elements(1, 2), 0), k.kept);
  }
}

// A beam pasted in place: two pairs of nodes, and once they are merged two
// beams on one pair of nodes; the mend keeps the beam once, with the
// element load of either. Two loaded nodes: the merged node carries both.
TEST(JoinCheck, ADoubledBeamIsNamedAndKeptOnce) {
  EditFixture f;
  f.node(0, 0, 0), f.node(0, 3000, 0), f.node(4000, 3000, 0);
  f.element(7, {1, 2});
  f.element(7, {2, 3});
  f.node(0, 3000, 0), f.node(4000, 3000, 0);  // 4, 5: the pasted beam's nodes
  f.element(7, {4, 5});                       // 3
  testscene::addnodalload(f.m, 1, 3, 1, 10);
  testscene::addnodalload(f.m, 1, 5, 2, -20);
  testscene::addelementload(f.m, 1, 3, 2, -1);
  f.m.loadnode(0, 0) = 1;
  const JoinCheck c = checkjoins(f.m);
  EXPECT_EQ(c.pairs, (Pairs{{2, 4}, {3, 5}}));
  EXPECT_EQ(c.doubled, (Pairs{{3, 2}}));  // beam 3 carries the element load
  EXPECT_EQ(c.loaded, (std::vector<std::vector<int>>{{3, 5}}));
  const std::string r = joinreport(c);
  EXPECT_NE(r.find("Nodes 3 and 5 each carry a load: merged, the node carries both loads."), std::string::npos) << r;
  EXPECT_NE(r.find("Elements 3 and 2 lie on the same nodes once the nodes are merged: the structure holds the "
                   "element twice."),
            std::string::npos)
      << r;

  const JoinMerge done = mergejoins(f.d, c);
  EXPECT_EQ(done.nodes, 2);
  EXPECT_EQ(done.elements, 1);
  ASSERT_EQ(f.m.slotcount(), 2);
  EXPECT_EQ(f.m.elements(2, 1), 2);
  EXPECT_EQ(f.m.elements(2, 2), 3);
  EXPECT_EQ(f.m.elemloads(1, 0, 0), 1.0f);
  EXPECT_EQ(f.m.elemloads(1, 1, 0), 2.0f);  // on the beam kept, numbered 2 now
  EXPECT_EQ(f.m.loadnode(1, 1), 3);
  EXPECT_EQ(f.m.loadnode(1, 2), 3);
  EXPECT_TRUE(checkjoins(f.m).clean());

  // On one pair of nodes already: named without a merge; another group is
  // a second element there on purpose.
  EditFixture g;
  g.node(0, 0, 0), g.node(1000, 0, 0);
  g.element(7, {1, 2});
  g.element(7, {2, 1});
  g.element(7, {1, 2}, 2);
  const JoinCheck d = checkjoins(g.m);
  EXPECT_EQ(d.doubled, (Pairs{{1, 2}}));
  EXPECT_EQ(joinreport(d), "Elements 1 and 2 lie on the same nodes: the structure holds the element twice.");
}

TEST(JoinCheck, ManyPairsAreCountedAndNotMergedAtOneClick) {
  EditFixture one;
  one.node(3, 4, 5);
  EXPECT_EQ(joinreport(checkjoins(one.m)), "Node 1 belongs to no element.");

  // A strip of 120 beams pasted on itself: 121 pairs.
  EditFixture many({.nn = 300, .ne = 300, .nbc = 2, .ng = 2, .ngr = 2, .nedge = 2, .nlc = 1});
  for (int copy = 0; copy < 2; ++copy) {
    const int first = many.m.nodecount() + 1;
    for (int i = 0; i <= 120; ++i) many.node(100.0f * i, 0, 0);
    for (int i = 0; i < 120; ++i) many.element(7, {first + i, first + i + 1});
  }
  const JoinCheck c = checkjoins(many.m);
  EXPECT_EQ(c.pairs.size(), 121u);
  EXPECT_FALSE(c.mergeable());
  EXPECT_TRUE(c.loaded.empty());
  EXPECT_TRUE(c.doubled.empty());  // what a merge would double is not asked about
  const std::string r = joinreport(c);
  EXPECT_EQ(r.find("121 pairs of nodes, (1, 122), (2, 123), (3, 124),"), 0u) << r;
  EXPECT_NE(r.find(", (12, 133) and 109 more, lie so close"), std::string::npos) << r;
  EXPECT_EQ(mergejoins(many.d, c).nodes, 0);
  EXPECT_EQ(many.m.nodecount(), 242);
}

TEST(JoinCheck, MergedPairsChain) {
  // Pairs (5, 2) and (2, 9) and (9, 5) of one point: one node, with node
  // 2's coordinates (the fewest digits); the last node takes a freed number.
  EditFixture f;
  for (int n = 1; n <= 10; ++n) f.node(static_cast<float>(10 * n), 0, 0);
  f.m.nodes(0, 5, 0) = 20.001f;
  f.m.nodes(0, 9, 0) = 19.999f;
  f.element(7, {1, 5});
  f.element(7, {9, 10});
  EXPECT_EQ(mergepairs(f.d, {{2, 5}, {2, 9}, {5, 9}}), 2);
  EXPECT_EQ(f.m.nodecount(), 8);
  EXPECT_EQ(f.m.nodes(0, 2, 0), 20.0f);
  EXPECT_EQ(f.m.elements(1, 2), 2);
  EXPECT_EQ(f.m.elements(2, 1), 2);
  // Node 10 took the number of node 5, the first to go.
  EXPECT_EQ(f.m.elements(2, 2), 5);
  EXPECT_EQ(f.m.nodes(0, 5, 0), 100.0f);
  // Pairs naming no node of the model change nothing.
  EXPECT_EQ(mergepairs(f.d, {{0, 3}, {3, 99}}), 0);
  EXPECT_EQ(f.m.nodecount(), 8);

  // A pair whose merge would bring two nodes of one element together is
  // passed over: node 4 lies beside both ends of the short beam 1-2.
  EditFixture g;
  g.node(0, 0, 0), g.node(0.5f, 0, 0), g.node(1000, 0, 0), g.node(0.25f, 0.1f, 0);
  g.element(7, {1, 2});
  g.element(7, {2, 3});
  EXPECT_EQ(mergeplan(g.m, {{1, 4}, {2, 4}}), (Pairs{{1, 4}}));
  EXPECT_EQ(mergepairs(g.d, {{1, 4}, {2, 4}}), 1);
  EXPECT_EQ(g.m.nodecount(), 3);
  EXPECT_EQ(g.m.elements(1, 1), 1);
  EXPECT_EQ(g.m.elements(1, 2), 2);
}

TEST(JoinCheck, CoordinateDigits) {
  EXPECT_EQ(coordinatedigits(0, 0, 0), 0);
  EXPECT_EQ(coordinatedigits(3000, 2.5f, 10), 4);
  EXPECT_EQ(coordinatedigits(-0.002f, 1e30f, 0), 2);
  EXPECT_GT(coordinatedigits(2997.4023f, -6.0400114f, 0), 10);
}

// The mend is one step of the undo: the model before it comes back whole,
// also once the tables were saved and read back (stamped again), and not
// after an edit of the user's.
TEST(JoinCheck, TheMendIsUndoneInOneStep) {
  Portal p;
  model::Document& d = p.f.d;
  model::Model& m = p.f.m;
  testscene::addnodalload(m, 1, 6, 1, 5);
  m.loadnode(0, 0) = 1;
  d.work.elemviewflag(2, 3) = 1;
  d.viewsets.viewcount[2] = 1;
  const std::uint64_t numbering = m.numbering;
  const model::Model before = m;
  const JoinCheck c = checkjoins(m);
  model::recordtables(d, "merge");
  ASSERT_EQ(mergejoins(d, c).nodes, 6);
  model::stampundo(d);
  appendnode(d.selection, 2);
  ASSERT_TRUE(model::canundo(d));
  // A save that renumbers, stamped again by the analysis.
  std::vector<int> reversed{0, 4, 3, 2, 1};
  ASSERT_TRUE(model::applynodeorder(m, reversed));
  EXPECT_FALSE(model::canundo(d));
  model::stampundo(d);
  EXPECT_TRUE(model::canundo(d));

  bool redrawn = false;
  EXPECT_EQ(undomove(d, [&](bool restored) { redrawn = redrawn || restored; }), UndoResult::Restored);
  EXPECT_TRUE(redrawn);
  EXPECT_EQ(m.nodecount(), 10);
  for (int n = 1; n <= 10; ++n)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.nodes(0, n, k), before.nodes(0, n, k)) << n;
  for (int e = 1; e <= 3; ++e)
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(m.elements(e, k), before.elements(e, k)) << e;
  EXPECT_EQ(m.loadnode(1, 1), 6);
  EXPECT_EQ(d.work.elemviewflag(2, 3), 1);
  EXPECT_EQ(nodecount(d.selection), 0);
  EXPECT_NE(m.numbering, numbering);
  EXPECT_FALSE(model::canundo(d));
  EXPECT_EQ(checkjoins(m).pairs, kPortalPairs);

  // An edit after the mend: nothing to undo, nothing lost.
  model::recordtables(d, "merge");
  mergejoins(d, checkjoins(m));
  model::stampundo(d);
  m.nodes(0, 1, 0) += 1;
  EXPECT_FALSE(model::canundo(d));
  EXPECT_EQ(undomove(d, nullptr), UndoResult::Nothing);
  EXPECT_EQ(m.nodecount(), 4);
}

}  // namespace
