#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "model/renumber.h"
#include "model_support.h"

namespace {

using model::Model;
using namespace modeltest;

struct P {
  float x, y, z;
};

void setnodes(Model& m, const std::vector<P>& pts) {
  for (std::size_t i = 0; i < pts.size(); ++i) {
    m.nodes(0, static_cast<int>(i) + 1, 0) = pts[i].x;
    m.nodes(0, static_cast<int>(i) + 1, 1) = pts[i].y;
    m.nodes(0, static_cast<int>(i) + 1, 2) = pts[i].z;
  }
  m.nodes(0, 0, 0) = static_cast<float>(pts.size());
}

// New number of each old node, as the renumbering leaves it.
std::vector<int> newnumbers(const model::Document& d) {
  std::vector<int> v;
  for (int n = 1; n <= d.model.nodecount(); ++n) v.push_back(static_cast<int>(d.work.nodework(n, 0)));
  return v;
}

TEST(Renumber, NumbersByDecreasingDistanceFromTheReferenceCorner) {
  struct Case {
    const char* what;
    std::vector<P> nodes;
    std::vector<int> expect;  // new number of old nodes 1..N
  };
  const Case cases[] = {
      {"ascending on x", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 2, 3}},
      {"descending on x", {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {3, 2, 1}},
      {"all negative: origin", {{-1, 0, 0}, {-3, 0, 0}, {-2, -1, 0}}, {3, 1, 2}},
      // the reference corner taken over the nodes in the order of their
      // coordinates: (0,0,0), (0,2,0), then neither (1,1,1) nor (2,0,0) lies
      // beyond it in every coordinate
      {"reference corner", {{1, 1, 1}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {3, 2, 1, 4}},
      {"equal distances: larger coordinates first", {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {3, 2, 1}},
      {"the same nodes in another order", {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}, {1, 3, 2}},
      {"nodes at one place keep their order", {{5, 0, 0}, {5, 0, 0}, {0, 0, 0}}, {2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model::Document d;
    emptydocument(d);
    setnodes(d.model, c.nodes);
    model::renumbernodes(d);
    EXPECT_EQ(newnumbers(d), c.expect);
  }
}

TEST(Renumber, RewritesEveryNodeReferenceAndClearsResults) {
  model::Document d;
  emptydocument(d);
  Model& m = d.model;
  setnodes(m, {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  m.nodename[1] = "far end";
  m.nodes(0, 1, 3) = 5;  // the coordinate system node 1 was given in
  m.elements(1, 0) = 1;
  m.elements(1, 1) = 1;
  m.elements(1, 2) = 2;
  m.elements(2, 0) = 16;
  m.elements(2, 1) = 3;
  m.elements(2, 2) = 99;  // beyond the spring's node count: untouched
  m.elements(0, 0) = 2;
  m.ncons = 1;
  m.consnode[1] = 1;
  m.loadnode(0, 0) = 2;
  m.loadnode(2, 0) = 1;
  m.loadnode(2, 1) = 3;
  d.selection.selnodes[0] = 1;
  d.selection.selnodes[1] = 1;
  d.results.resultsloaded = true;
  d.results.nodalforces(1, 2, 1) = 3;
  m.nodes(1, 2, 0) = 5;
  model::renumbernodes(d);
  EXPECT_EQ(m.nodes(0, 1, 0), 0);
  EXPECT_EQ(m.nodes(0, 3, 0), 2);
  EXPECT_EQ(m.nodename[3], "far end");
  EXPECT_EQ(m.nodes(0, 3, 3), 5);
  EXPECT_EQ(m.nodes(0, 1, 3), 0);
  EXPECT_EQ(m.elements(1, 1), 3);
  EXPECT_EQ(m.elements(1, 2), 2);
  EXPECT_EQ(m.elements(2, 1), 1);
  EXPECT_EQ(m.elements(2, 2), 99);
  EXPECT_EQ(m.consnode[1], 3);
  EXPECT_EQ(m.loadnode(2, 1), 1);
  // the selected node stays selected under its new number
  EXPECT_EQ(d.selection.selnodes[0], 1);
  EXPECT_EQ(d.selection.selnodes[1], 3);
  ASSERT_GT(d.selection.nodepos.size(), 3u);
  EXPECT_EQ(d.selection.nodepos[3], 1);
  EXPECT_FALSE(d.results.resultsloaded);
  EXPECT_EQ(d.results.nodalforces(1, 2, 1), 0);
  EXPECT_EQ(m.nodes(1, 2, 0), 0);
}

TEST(Renumber, EmptyModelIsLeftAsItIs) {
  model::Document d;
  emptydocument(d);
  model::renumbernodes(d);
  EXPECT_EQ(d.model.nodecount(), 0);
}

// The numbering is a function of where the nodes are: renumbering a
// renumbered model changes nothing, and the same nodes numbered in any
// order end in the same places. A small grid gives many equal distances and
// nodes at one place.
TEST(Renumber, NumbersFollowTheGeometryNotTheOldNumbers) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-3, 3);
  std::vector<P> pts;
  for (int i = 0; i < 300; ++i) pts.push_back({float(coord(rng)), float(coord(rng)), float(coord(rng)) * 0.5f});

  auto numbered = [&](const std::vector<P>& nodes) {
    model::Document d;
    emptydocument(d, 400);
    setnodes(d.model, nodes);
    model::renumbernodes(d);
    std::vector<P> out;
    for (int n = 1; n <= d.model.nodecount(); ++n)
      out.push_back({d.model.nodes(0, n, 0), d.model.nodes(0, n, 1), d.model.nodes(0, n, 2)});
    // Once more: every node keeps its number.
    model::renumbernodes(d);
    std::vector<int> identity(nodes.size());
    std::iota(identity.begin(), identity.end(), 1);
    EXPECT_EQ(newnumbers(d), identity);
    return out;
  };
  auto same = [](const std::vector<P>& a, const std::vector<P>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
  };
  const std::vector<P> first = numbered(pts);
  std::shuffle(pts.begin(), pts.end(), rng);
  EXPECT_TRUE(same(numbered(pts), first));
  std::reverse(pts.begin(), pts.end());
  EXPECT_TRUE(same(numbered(pts), first));
}

TEST(PackElements, CompactsSlotsAndRenumbersOrRemovesElementLoads) {
  Model m;
  emptymodel(m);
  for (int e = 1; e <= 5; ++e) {
    m.elements(e, 0) = e == 2 ? 0 : 1;
    m.elements(e, 1) = e;
    m.elemgroup[e] = 10 + e;
    m.elemrot[e] = 0.1 * e;
  }
  m.elements(0, 0) = 5;
  m.loadnode(0, 0) = 2;
  // Case 1: loads on the deleted element first and last, one on element 4.
  const float case1[][3] = {{2, 1, 1}, {4, 3, 2}, {2, 3, 3}};
  // Case 2: loads on elements 5, 2, 3, 2.
  const float case2[][3] = {{5, 1, 4}, {2, 1, 5}, {3, 2, 6}, {2, 2, 7}};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) m.elemloads(1, j + 1, k) = case1[j][k];
  m.elemloads(1, 0, 0) = 3;
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 3; ++k) m.elemloads(2, j + 1, k) = case2[j][k];
  m.elemloads(2, 0, 0) = 4;

  model::packelements(m);
  EXPECT_EQ(m.slotcount(), 4);
  EXPECT_EQ(m.elements(2, 1), 3);
  EXPECT_EQ(m.elemgroup[4], 15);
  EXPECT_DOUBLE_EQ(m.elemrot[3], 0.4);
  EXPECT_EQ(m.elements(5, 0), 0);
  ASSERT_EQ(m.elemloads(1, 0, 0), 1);
  EXPECT_EQ(m.elemloads(1, 1, 0), 3);
  EXPECT_EQ(m.elemloads(1, 1, 2), 2);
  // The last load takes a removed load's place: 5, (2 -> 2 moved in, again
  // removed -> 3 moved in) gives 5, 3.
  ASSERT_EQ(m.elemloads(2, 0, 0), 2);
  EXPECT_EQ(m.elemloads(2, 1, 0), 4);
  EXPECT_EQ(m.elemloads(2, 1, 2), 4);
  EXPECT_EQ(m.elemloads(2, 2, 0), 2);
  EXPECT_EQ(m.elemloads(2, 2, 2), 6);
}

// The element sets of the views and of the post-processing move with their
// slots, and the slots given up leave no flags behind.
TEST(PackElements, ViewAndPostSetsFollowTheirSlots) {
  model::Document d;
  emptydocument(d);
  Model& m = d.model;
  for (int e = 1; e <= 4; ++e) {
    m.elements(e, 0) = e == 2 ? 0 : 1;
    m.elements(e, 1) = 1;
    m.elements(e, 2) = 2;
    d.work.elemviewflag(3, e) = e == 4;
    d.results.postelems[e] = e >= 3;
  }
  m.elements(0, 0) = 4;
  model::packelements(d);
  EXPECT_EQ(m.slotcount(), 3);
  EXPECT_EQ(d.work.elemviewflag(3, 2), 0);  // old slot 3
  EXPECT_EQ(d.work.elemviewflag(3, 3), 1);  // old slot 4
  EXPECT_EQ(d.work.elemviewflag(3, 4), 0);
  EXPECT_EQ(d.results.postelems[1], 0);
  EXPECT_EQ(d.results.postelems[2], 1);
  EXPECT_EQ(d.results.postelems[3], 1);
  EXPECT_EQ(d.results.postelems[4], 0);
}

}  // namespace
