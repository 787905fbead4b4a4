// PLY import: files of an independent PLY writer (tests/exchange/ply, made
// by tools/make_ply_fixtures.py) and small texts for the cases around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ply.h"
#include "exchange/fixture.h"

namespace {

using exchange::ExchangeResult;

const std::string kFixtures = std::string(FEA_SOURCE_DIR) + "/tests/exchange/ply/";

void newmodel(model::Document& d) { exchangetest::newmodel(d, {20, 20, 5, 5, 5, 5, 1}); }

std::string header(int vertices, int faces) {
  return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertices) +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " + std::to_string(faces) +
         "\nproperty list uchar int vertex_indices\nend_header\n";
}

TEST(Ply, CubeOfTheIndependentWriter) {
  model::Document d;
  newmodel(d);
  const ExchangeResult r = exchange::readply(d, kFixtures + "cube.ply");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  ASSERT_EQ(m.nodecount(), 8);
  ASSERT_EQ(m.slotcount(), 6);
  EXPECT_FLOAT_EQ(m.nodes(0, 7, 0), 1);
  EXPECT_FLOAT_EQ(m.nodes(0, 7, 1), 1);
  EXPECT_FLOAT_EQ(m.nodes(0, 7, 2), 1);
  const int first[4] = {1, 4, 3, 2};  // 4 0 3 2 1
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.elements(1, k + 1), first[k]);
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(m.elements(e, 0), 5);
    EXPECT_EQ(m.elemgroup[e], 1);
  }
  EXPECT_TRUE(m.hasareaelems);
  EXPECT_FALSE(m.haslineelems);
  EXPECT_EQ(m.modelchanged, 1);
}

TEST(Ply, PlateOfQuadrilateralsAndTriangles) {
  model::Document d;
  newmodel(d);
  d.model.analysis2d = true;
  const ExchangeResult r = exchange::readply(d, kFixtures + "plate.ply");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  ASSERT_EQ(m.nodecount(), 13);
  ASSERT_EQ(m.slotcount(), 8);
  EXPECT_FLOAT_EQ(m.nodes(0, 6, 0), 1.5f);
  EXPECT_FLOAT_EQ(m.nodes(0, 6, 1), 1.25f);
  EXPECT_FLOAT_EQ(m.nodes(0, 13, 0), 5.5f);
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(m.elements(e, 0), 5);
  const int tri[5] = {3, 4, 13, 8, 0};  // 3 3 12 7
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(m.elements(7, k), tri[k]);
  EXPECT_EQ(m.elements(8, 0), 3);
  EXPECT_EQ(m.dofmode, 1);
}

TEST(Ply, ReadingCases) {
  struct Case {
    const char* name;
    std::string text;
    int nnodes, nslots;
    std::vector<float> node1;
    std::vector<int> elem1;  // type, nodes 1..4
    const char* notice;
  };
  const std::string v3 = "1.5 2 3\n0 0 0\n1 0 0\n";
  const Case cases[] = {
      {"triangle", header(3, 1) + v3 + "3 0 1 2\n", 3, 1, {1.5f, 2, 3}, {3, 1, 2, 3, 0}, ""},
      {"normals and colours after x, y, z", header(3, 1) + "1.5 2 3 0 0 1 255 0 0\n0 0 0\n1 0 0\n3 0 1 2\n", 3, 1,
       {1.5f, 2, 3}, {3, 1, 2, 3, 0}, ""},
      {"face properties after the indices", header(3, 2) + v3 + "3 0 1 2 7 9\n3 2 1 0\n", 3, 2, {}, {3, 1, 2, 3, 0}, ""},
      {"five vertices skipped", header(3, 2) + v3 + "5 0 1 2 0 1\n3 2 1 0\n", 3, 1, {}, {3, 3, 2, 1, 0},
       "1 face was not read"},
      {"faces declared first",
       "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\nelement vertex 3\n"
       "property float x\nproperty float y\nproperty float z\nEND_HEADER\n3 0 1 2\n" + v3,
       3, 1, {1.5f, 2, 3}, {3, 1, 2, 3, 0}, ""},
      {"other elements passed over",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element edge 2\nproperty int vertex1\nproperty int vertex2\nelement face 1\n"
       "property list uchar int vertex_indices\nend_header\r\n" + v3 + "0 1\n1 2\n3 0 1 2\n",
       3, 1, {1.5f, 2, 3}, {3, 1, 2, 3, 0}, ""},
      {"vertices only", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n4 5 6\n", 1, 0,
       {4, 5, 6}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    const ExchangeResult r = exchange::readplytext(d, c.text, "case.ply");
    ASSERT_TRUE(r.ok) << r.message;
    const model::Model& m = d.model;
    EXPECT_EQ(m.nodecount(), c.nnodes);
    EXPECT_EQ(m.slotcount(), c.nslots);
    for (std::size_t k = 0; k < c.node1.size(); ++k) EXPECT_FLOAT_EQ(m.nodes(0, 1, static_cast<int>(k)), c.node1[k]);
    for (std::size_t k = 0; k < c.elem1.size(); ++k) EXPECT_EQ(m.elements(1, static_cast<int>(k)), c.elem1[k]) << k;
    if (*c.notice) {
      ASSERT_EQ(r.notices.size(), 1u);
      EXPECT_NE(r.notices[0].find(c.notice), std::string::npos) << r.notices[0];
    } else {
      EXPECT_TRUE(r.notices.empty());
    }
  }
}

TEST(Ply, RefusalsNameTheLineAndReadNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::string v3 = "0 0 0\n1 0 0\n0 1 0\n";
  const Case cases[] = {
      {"end line in other capitals", "ply\nformat ascii 1.0\nelement vertex 1\nEnd_Header\n0 0 0\n",
       "case.ply, line 5: the file ends before \"end_header\""},
      {"index beyond the vertices", header(3, 1) + v3 + "3 0 1 3\n", "line 13: \"3\" is not the index of a vertex (0 to 2)"},
      {"negative index", header(3, 1) + v3 + "3 0 -1 2\n", "line 13: \"-1\" is not the index"},
      {"face cut short", header(3, 1) + v3 + "4 0 1 2\n", "line 13: a face line holds"},
      {"coordinate not a number", header(3, 1) + "0 0 0\n1 x 0\n0 1 0\n3 0 1 2\n", "line 11: \"x\" is not a number"},
      {"file ends early", header(3, 2) + v3 + "3 0 1 2\n", "the file ends before face 1"},
      {"vertices beyond the declaration", header(21, 0), "line 3: Error: Model to large, Increase number of nodes to 21"},
      {"faces beyond the declaration", header(3, 21), "line 7: Error: Model to large, Increase number of elements to 21"},
      {"binary", "ply\nformat binary_little_endian 1.0\nelement vertex 1\nend_header\n", "line 2: the file is a binary PLY"},
      {"coordinate beyond single precision", header(3, 1) + "0 0 0\n1 0 -1e39\n0 1 0\n3 0 1 2\n",
       "case.ply: Node 2 has a coordinate beyond what a model holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    const ExchangeResult r = exchange::readplytext(d, c.text, "case.ply");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(r.message.rfind("Model load error:", 0), 0u) << r.message;
    EXPECT_EQ(d.model.nodecount(), 0);
    EXPECT_EQ(d.model.slotcount(), 0);
    EXPECT_EQ(d.model.modelchanged, 0);
  }
}

}  // namespace
