// PLY import: files of an independent PLY writer (tests/exchange/ply, made
// by tools/make_ply_fixtures.py) and small texts for the cases around them.
#include <gtest/gtest.h>

#include <algorithm>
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
  d.model.eltypename[2] = "Triangle";
  d.model.eltypename[5] = "Rect membrane IM";
  d.model.analysis.analysis2d = true;
  const ExchangeResult r = exchange::readply(d, kFixtures + "plate.ply");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  ASSERT_EQ(m.nodecount(), 13);
  ASSERT_EQ(m.slotcount(), 8);
  EXPECT_FLOAT_EQ(m.nodes(0, 6, 0), 1.5f);
  EXPECT_FLOAT_EQ(m.nodes(0, 6, 1), 1.25f);
  EXPECT_FLOAT_EQ(m.nodes(0, 13, 0), 5.5f);
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(m.elements(e, 0), 5);
  // Triangles become the three-node element the analysis solves, and the
  // import says so.
  const int tri[5] = {2, 4, 13, 8, 0};  // 3 3 12 7
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(m.elements(7, k), tri[k]);
  EXPECT_EQ(m.elements(8, 0), 2);
  EXPECT_EQ(m.dofmode, 1);
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_EQ(r.notices[0], "Read 13 nodes and 8 elements from " + kFixtures + "plate.ply.");
  EXPECT_EQ(r.notices[1],
            "2 triangles became element type 2 \"Triangle\", the three-node element the analysis solves; "
            "6 quadrilaterals became element type 5 \"Rect membrane IM\". All are in group 1.");
}

// Faces stored apart, each with its own copies of its corners (one copy
// 0.0004 off): the copies within the merge tolerance become one node, and
// the faces share their edges.
TEST(Ply, CopiedCornersAreMerged) {
  model::Document d;
  newmodel(d);
  const ExchangeResult r = exchange::readply(d, kFixtures + "seams.ply");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  ASSERT_EQ(m.nodecount(), 7);
  ASSERT_EQ(m.slotcount(), 3);
  // The places the writer was given, in the order of their first copy.
  const float want[7][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0.5f, 0}};
  for (int n = 1; n <= 7; ++n)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.nodes(0, n, c), want[n - 1][c]) << n << " " << c;
  const int elems[3][5] = {{5, 1, 2, 3, 4}, {5, 2, 5, 6, 3}, {2, 5, 7, 6, 0}};
  for (int e = 1; e <= 3; ++e)
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(m.elements(e, k), elems[e - 1][k]) << e << " " << k;
  ASSERT_FALSE(r.notices.empty());
  EXPECT_NE(r.notices[0].find("Read 7 nodes and 3 elements"), std::string::npos) << r.notices[0];
  EXPECT_NE(r.notices[0].find("4 coincident nodes were merged (merge tolerance 0.001)."), std::string::npos)
      << r.notices[0];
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
  const std::string v4 = v3 + "0 1 0\n";
  const Case cases[] = {
      {"triangle", header(3, 1) + v3 + "3 0 1 2\n", 3, 1, {1.5f, 2, 3}, {2, 1, 2, 3, 0}, ""},
      {"normals and colours after x, y, z",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\nproperty uchar green\n"
       "property uchar blue\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
       "1.5 2 3 0 0 1 255 0 0\n0 0 0 0 0 1 0 0 0\n1 0 0 0 0 1 0 0 0\n3 0 1 2\n",
       3, 1, {1.5f, 2, 3}, {2, 1, 2, 3, 0}, ""},
      {"x, y, z in another order, after a normal",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float nx\nproperty float z\nproperty float x\n"
       "property float y\nend_header\n9 3 1.5 2\n9 0 0 0\n9 0 1 0\n",
       3, 0, {1.5f, 2, 3}, {}, ""},
      {"face properties around the indices",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 2\nproperty int flags\nproperty list uchar int vertex_indices\nproperty uchar red\n"
       "property uchar green\nend_header\n" + v3 + "4 3 0 1 2 7 9\n0 3 2 1 0 1 1\n",
       3, 2, {}, {2, 1, 2, 3, 0}, ""},
      {"five vertices skipped", header(5, 2) + v4 + "2 2 0\n5 0 1 2 3 4\n3 2 1 0\n", 5, 1, {}, {2, 3, 2, 1, 0},
       "1 face was not read"},
      {"a corner written twice: a triangle", header(4, 1) + v4 + "4 0 1 2 2\n", 4, 1, {}, {2, 1, 2, 3, 0}, ""},
      {"two different corners: no face", header(4, 2) + v4 + "4 0 1 1 0\n3 0 1 3\n", 4, 1, {}, {2, 1, 2, 4, 0},
       "1 face was not read"},
      {"faces declared first",
       "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\nelement vertex 3\n"
       "property float x\nproperty float y\nproperty float z\nEND_HEADER\n3 0 1 2\n" + v3,
       3, 1, {1.5f, 2, 3}, {2, 1, 2, 3, 0}, ""},
      {"other elements passed over",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element edge 2\nproperty int vertex1\nproperty int vertex2\nelement face 1\n"
       "property list uchar int vertex_indices\nend_header\r\n" + v3 + "0 1\n1 2\n3 0 1 2\n",
       3, 1, {1.5f, 2, 3}, {2, 1, 2, 3, 0}, ""},
      {"vertices only",
       "ply\nformat ascii 1.0\ncomment made by hand\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nend_header\n4 5 6\n\n",
       1, 0, {4, 5, 6}, {}, ""},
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
    // The first notice says what was read; a skipped face has one of its own.
    ASSERT_FALSE(r.notices.empty());
    EXPECT_EQ(r.notices[0].rfind("Read " + std::to_string(c.nnodes) + (c.nnodes == 1 ? " node" : " nodes"), 0), 0u)
        << r.notices[0];
    const bool said = std::any_of(r.notices.begin(), r.notices.end(),
                                  [&](const std::string& n) { return n.find("face was not read") != std::string::npos; });
    EXPECT_EQ(said, *c.notice != 0);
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
       "case.ply, line 4: \"End_Header\" is no line of a PLY header"},
      {"no end line", "ply\nformat ascii 1.0\nelement vertex 1\n", "case.ply, line 3: the file ends before \"end_header\""},
      {"no ply line", "format ascii 1.0\nend_header\n", "line 1: the file does not begin with the line \"ply\""},
      {"no format line", "ply\nelement vertex 0\nend_header\n", "line 2: the header names no \"format ascii 1.0\""},
      {"another version", "ply\nformat ascii 2.0\nend_header\n", "line 2: the format line is not"},
      {"property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
       "line 3: a property line stands before any element line"},
      {"property of an unknown type", "ply\nformat ascii 1.0\nelement vertex 0\nproperty real x\nend_header\n",
       "line 4: a property line holds a type and a name"},
      {"vertex without z",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n0 0\n",
       "line 3: the vertex element has no properties x, y and z"},
      {"face without its index list",
       "ply\nformat ascii 1.0\nelement face 0\nproperty list uchar int vertex_list\nend_header\n",
       "line 3: the face element has no list property vertex_indices"},
      {"element declared twice",
       "ply\nformat ascii 1.0\nelement face 0\nproperty list uchar int vertex_indices\nelement face 1\nend_header\n",
       "line 5: the element \"face\" is declared twice"},
      {"values after the declared ones", header(3, 1) + v3 + "3 0 1 2 7\n",
       "line 13: the line holds more values than the header declares for a face"},
      {"a vertex short of a value", header(3, 1) + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n",
       "line 11: the line holds fewer values than the header declares for a vertex"},
      {"lines after the last element", header(3, 1) + v3 + "3 0 1 2\n3 0 1 2\n",
       "line 14: the file holds more lines than the elements its header declares"},
      {"nothing in it", header(0, 0), "case.ply: the file holds no node and no element"},
      {"index beyond the vertices", header(3, 1) + v3 + "3 0 1 3\n", "line 13: \"3\" is not the index of a vertex (0 to 2)"},
      {"negative index", header(3, 1) + v3 + "3 0 -1 2\n", "line 13: \"-1\" is not the index"},
      {"face cut short", header(3, 1) + v3 + "4 0 1 2\n", "line 13: the line holds fewer values"},
      {"coordinate not a number", header(3, 1) + "0 0 0\n1 x 0\n0 1 0\n3 0 1 2\n", "line 11: \"x\" is not a number"},
      {"file ends early", header(3, 2) + v3 + "3 0 1 2\n", "the file ends before face 1 (the header declares 2)"},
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
