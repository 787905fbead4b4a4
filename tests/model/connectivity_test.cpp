#include <gtest/gtest.h>

#include <random>

#include "model/connectivity.h"
#include "model_support.h"

namespace {

using model::Model;
using namespace modeltest;

struct El {
  int type;
  std::vector<int> nodes;
  int group;
};

void setmodel(Model& m, int nodes, int groups, const std::vector<El>& els) {
  m.nodes(0, 0, 0) = static_cast<float>(nodes);
  m.groupprop(0, 0) = groups;
  int e = 0;
  for (const El& el : els) {
    ++e;
    m.elements(e, 0) = el.type;
    for (std::size_t j = 0; j < el.nodes.size(); ++j) m.elements(e, static_cast<int>(j) + 1) = el.nodes[j];
    m.elemgroup[e] = el.group;
  }
  m.elements(0, 0) = e;
}

std::vector<int> row(const model::Document& d, int g, int i) {
  const auto& adjtab = d.work.adjtab;
  std::vector<int> v;
  if (i > adjtab.ubound1()) return v;
  for (int k = 1; k <= adjtab(g, i, 0); ++k) v.push_back(adjtab(g, i, k));
  return v;
}

// Quads 1 and 2 share an edge, quad 3 only a corner with quad 2; beam 4
// touches quad 1 in one node, beam 5 touches beam 4; slot 6 is empty; beam 7
// of group 2 touches quad 1.
const std::vector<El> kMesh = {
    {4, {1, 2, 5, 4}, 1}, {4, {2, 3, 6, 5}, 1}, {4, {6, 7, 8, 9}, 1},
    {7, {1, 10}, 1},      {7, {10, 11}, 1},     {0, {1, 2}, 1},
    {7, {4, 12}, 2},
};

TEST(Connectivity, ElementNeighbours) {
  model::Document d;
  emptydocument(d);
  Model& m = d.model;
  setmodel(m, 12, 2, kMesh);
  d.selection.selelems[0] = 3;
  d.work.tmpelements(2, 0) = 1;  // a copy waiting to be pasted
  model::elemelemtable(d);
  EXPECT_EQ(row(d, 1, 1), (std::vector<int>{2, 4}));
  EXPECT_EQ(row(d, 1, 2), (std::vector<int>{1}));
  EXPECT_EQ(row(d, 1, 3), (std::vector<int>{}));
  EXPECT_EQ(row(d, 1, 4), (std::vector<int>{1, 5}));
  EXPECT_EQ(row(d, 1, 5), (std::vector<int>{4}));
  EXPECT_EQ(row(d, 1, 6), (std::vector<int>{}));
  EXPECT_EQ(row(d, 2, 7), (std::vector<int>{}));
  EXPECT_EQ(row(d, 2, 1), (std::vector<int>{}));
  EXPECT_EQ(d.selection.selelems[0], 0);
  EXPECT_EQ(d.work.tmpelements(2, 0), 1);
}

TEST(Connectivity, ElementsAtNodesPerGroup) {
  model::Document d;
  emptydocument(d);
  Model& m = d.model;
  std::vector<El> mesh = kMesh;
  mesh.push_back({4, {1, 1, 2, 3}, 1});  // names node 1 twice
  setmodel(m, 12, 2, mesh);
  model::nodeelemtable(d);
  EXPECT_EQ(row(d, 1, 1), (std::vector<int>{1, 4, 8, 8}));
  EXPECT_EQ(row(d, 1, 4), (std::vector<int>{1}));
  EXPECT_EQ(row(d, 2, 4), (std::vector<int>{7}));
  EXPECT_EQ(row(d, 1, 12), (std::vector<int>{}));
  EXPECT_EQ(row(d, 2, 12), (std::vector<int>{7}));
  EXPECT_EQ(d.work.adjtab.ubound2(), 4);
}

// The indexed neighbour search gives the table of the pairwise comparison.
TEST(Connectivity, SameNeighboursAsComparingAllPairs) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> nodepick(1, 30), kind(0, 5), grp(1, 2);
  const int types[6] = {4, 7, 2, 16, 0, 9};
  std::vector<El> els;
  for (int e = 0; e < 90; ++e) {
    const int t = types[kind(rng)];
    const int k = t == 0 ? 0 : t == 7 ? 2 : t == 2 ? 3 : t == 16 ? 1 : 4;
    El el{t, {}, grp(rng)};
    for (int j = 0; j < k; ++j) el.nodes.push_back(nodepick(rng));
    els.push_back(el);
  }
  model::Document d;
  emptydocument(d);
  Model& m = d.model;
  setmodel(m, 30, 2, els);
  model::elemelemtable(d);
  for (int a = 1; a <= 90; ++a) {
    const El& ea = els[a - 1];
    std::vector<int> expect;
    if (ea.type != 0) {
      for (int b = 1; b <= 90; ++b) {
        const El& eb = els[b - 1];
        if (b == a || eb.type == 0 || eb.group != ea.group) continue;
        int shared = 0;
        for (int x : ea.nodes)
          for (int y : eb.nodes) shared += x == y;
        const bool line = ea.nodes.size() == 2 || eb.nodes.size() == 2;
        if (line ? shared >= 1 : shared > 1) expect.push_back(b);
      }
    }
    EXPECT_EQ(row(d, ea.group, a), expect) << "element " << a;
  }
}

}  // namespace
