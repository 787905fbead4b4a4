// What the foreign-model readers share: a file saved by an editor that puts
// a UTF-8 byte-order mark before the first line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "exchange/cosmos.h"
#include "exchange/fixture.h"
#include "exchange/modelimport.h"
#include "exchange/moses.h"

namespace {

using exchange::ExchangeResult;

// The first line carries the mark; its card, record or point must count as
// if it were not there (else node 1 lands elsewhere without a word).
TEST(ForeignReaders, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    exchange::TextReader read;
    std::string text;
    float x, y, z;  // node 1
  } cases[] = {
      // System 1: local x along global y, local y along -x.
      {"COSMOS deck whose first card is the systems", exchange::readinptext,
       bom + exchangetest::text("COORD---    1|0 0 0|0 1 0|-1 0 0||NODE-INP    1|         1 2 3 4 1||"), -3, 2, 4},
      {"COSMOS/M model file", exchange::readmodtext,
       bom + exchangetest::text("N,1,5,6,7|N,2,1,0,0|N,3,1,1,0|E,1,1,2,3,3|"), 5, 6, 7},
      {"MOSES model file", exchange::readmosestext, bom + exchangetest::text("*P1 5 6 7|*P2 1 0 0|BEAM B1 *P1 *P2|"),
       5, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    exchangetest::newmodel(d, {60, 60, 20, 10, 10, 10, 2});
    exchange::resetcoordsys(d.model);
    const ExchangeResult r = c.read(d, c.text, "bom");
    ASSERT_TRUE(r.ok) << r.message;
    const model::Model& m = d.model;
    ASSERT_GE(m.nodecount(), 1);
    EXPECT_FLOAT_EQ(m.nodes(0, 1, 0), c.x);
    EXPECT_FLOAT_EQ(m.nodes(0, 1, 1), c.y);
    EXPECT_FLOAT_EQ(m.nodes(0, 1, 2), c.z);
  }
}

}  // namespace

namespace {

// Coincident points of an import: which merge, into which, and which an
// element keeps apart.
TEST(ForeignReaders, CoincidentPoints) {
  struct Case {
    const char* name;
    std::vector<float> x;                     // points 1.. on the x axis
    std::vector<std::array<int, 4>> elements;
    std::vector<int> newnumber;               // of points 1..
    int merged, keptapart;
  } cases[] = {
      {"closer than the tolerance", {0, 0.0009f, 5}, {}, {1, 1, 2}, 1, 0},
      {"the tolerance apart", {0, 0.001f, 5}, {}, {1, 2, 3}, 0, 0},
      {"into the lowest number, the rest in order", {5, 0, 7, 0.0002f, 5}, {}, {1, 2, 3, 2, 1}, 2, 0},
      {"a chain within the tolerance step by step", {0, 0.0008f, 0.0016f, 3}, {}, {1, 1, 1, 2}, 2, 0},
      {"a gap element between coincident points", {0, 0, 1}, {{1, 2, 0, 0}, {2, 3, 0, 0}}, {1, 2, 3}, 0, 2},
      {"a cluster that would fold an element", {0, 0.0008f, 0.0004f}, {{1, 2, 0, 0}}, {1, 2, 3}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x(1), y(1), z(1);
    for (float v : c.x) x.push_back(v), y.push_back(2), z.push_back(-1);
    const exchange::Coincident r = exchange::coincidentpoints(x, y, z, c.elements, 0.001);
    EXPECT_EQ(std::vector<int>(r.newnumber.begin() + 1, r.newnumber.end()), c.newnumber);
    EXPECT_EQ(r.merged, c.merged);
    EXPECT_EQ(r.keptapart, c.keptapart);
    EXPECT_EQ(r.count, static_cast<int>(c.x.size()) - c.merged);
  }
}

// A merge carries everything that names a node over to the kept node.
TEST(ForeignReaders, MergedNodesAreRenamedEverywhere) {
  exchange::ImportedModel im;
  const float at[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0.0005f}};
  for (int n = 0; n < 5; ++n) {
    exchange::ImportedModel::Node p;
    p.x = at[n][0], p.y = at[n][1], p.z = at[n][2];
    p.read = true;
    p.name = n == 2 ? "*C" : "";
    im.nodes.push_back(p);
  }
  exchange::ImportedModel::Element e;
  e.type = 7;
  e.nodes = {3, 4, 0, 0};
  im.elements.push_back(e);
  e.nodes = {5, 4, 0, 0};
  im.elements.push_back(e);
  im.constraints.push_back({3, 1, 0});
  im.loads.push_back({5, 2, -10});
  const exchange::Coincident c = exchange::mergecoincident(im, 0.001);
  EXPECT_EQ(c.merged, 2);
  ASSERT_EQ(im.nodecount(), 3);
  EXPECT_EQ(im.nodes[1].name, "*C");  // node 1 had no name: it takes that of node 3
  EXPECT_EQ(im.nodes[3].x, 2);
  EXPECT_EQ(im.elements[1].nodes, (std::array<int, 4>{1, 3, 0, 0}));
  EXPECT_EQ(im.elements[2].nodes, (std::array<int, 4>{2, 3, 0, 0}));
  EXPECT_EQ(im.constraints[0].node, 1);
  EXPECT_EQ(im.loads[0].node, 2);
}

}  // namespace
