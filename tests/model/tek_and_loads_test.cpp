#include <gtest/gtest.h>
#include <numbers>

#include "model/modelreaders.h"
#include "model_support.h"
#include "platform/io/numfmt.h"

namespace {

using model::FileStatus;
using model::Model;
using namespace modeltest;
using Code = FileStatus::Code;
using Reader = FileStatus (*)(Model&, const model::Path&);

void node(Model& m, int n, float x, float y, float z) {
  m.nodes(0, n, 0) = x;
  m.nodes(0, n, 1) = y;
  m.nodes(0, n, 2) = z;
  if (n > m.nodecount()) m.nodes(0, 0, 0) = static_cast<float>(n);
}

void slot(Model& m, int e, int type, std::initializer_list<int> nodes, int group = 1) {
  m.elements(e, 0) = type;
  int j = 1;
  for (int n : nodes) m.elements(e, j++) = n;
  m.elemgroup[e] = group;
  if (e > m.slotcount()) m.elements(0, 0) = e;
}

// Deleted slots are never written: the numbers in the file are compact, and
// .rot holds one line per written element. A node line holds as many node
// numbers as the type has nodes, then the group.
TEST(TekFile, WritesUsedSlotsCompactly) {
  Folder f("tek_write");
  Model m;
  emptymodel(m);
  for (int n = 1; n <= 4; ++n) node(m, n, static_cast<float>(n), 0.5f, -1.25f);
  slot(m, 1, 7, {1, 2});
  slot(m, 2, 0, {});
  slot(m, 3, 16, {3}, 1);
  slot(m, 4, 9, {1, 2, 3, 4}, 1);
  m.elemrot[1] = 0.5;
  m.elemrot[2] = 9;
  m.elemrot[3] = std::numbers::pi / 2;
  ASSERT_TRUE(model::writetek(m, f.base()).ok());
  const std::string tek = f.get("m.tek");
  const std::string head =
      "4,3\r\n1,0.5,-1.25\r\n2,0.5,-1.25\r\n3,0.5,-1.25\r\n4,0.5,-1.25\r\n"
      "7\r\n1,2,1\r\n16\r\n3,1\r\n9\r\n1,2,3,4,1\r\n";
  EXPECT_EQ(tek.substr(0, head.size()), head);
  EXPECT_EQ(f.get("m.rot"), "0.5\r\n1.5707963267949\r\n0\r\n");
}

TEST(TekFile, AnalysisTypeFollowsTheElementTypes) {
  struct Case {
    std::vector<int> types;
    bool twod;
    int dofmode;
  };
  const Case cases[] = {
      {{1}, false, 0}, {{1}, true, 1}, {{1, 7}, false, 3}, {{1, 7}, true, 2},
      {{4, 11}, false, 3}, {{16, 17}, false, 0}, {{}, true, 1},
  };
  for (const Case& c : cases) {
    Folder f("tek_dof");
    Model m;
    emptymodel(m);
    for (int n = 1; n <= 4; ++n) node(m, n, static_cast<float>(n), 0, 0);
    int e = 0;
    for (int t : c.types) slot(m, ++e, t, {1, 2, 3, 4});
    m.analysis.analysis2d = c.twod;
    ASSERT_TRUE(model::writetek(m, f.base()).ok());
    EXPECT_EQ(m.dofmode, c.dofmode) << "types " << ::testing::PrintToString(c.types);
  }
}

TEST(TekFile, ReadSetsElementFlagsViewsAndPlacesScrollBars) {
  struct Case {
    const char* what;
    const char* content;
    bool line, area;
    float dist1, zoom1;  // view 1 after the read
  };
  const char* nodes = "2,1\r\n0,0,0\r\n1,0,0\r\n";
  const Case cases[] = {
      {"springs only, no views", "16\r\n1,1\r\n", false, false, 7, 7},
      {"a beam", "7\r\n1,2,1\r\n", true, false, 7, 7},
      {"a quad", "4\r\n1,2,2,1,1\r\n", false, true, 7, 7},
      {"view with zero distance and scale",
       "7\r\n1,2,1\r\n1,2,3,0.5,0.25,0,0,0\r\n0,0,0,0,0,0,1,1\r\n0,0,0,0,0,0,1,1\r\n0,0,0,0,0,0,1,1\r\n", true,
       false, 100000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f("tek_read");
    f.put("m.tek", std::string(nodes) + c.content);
    Model m;
    emptymodel(m);
    m.viewdist[1] = 7;
    m.viewzoom[1] = 7;
    int scrolls = 0;
    m.hooks.setscrollbars = [&] { ++scrolls; };
    ASSERT_TRUE(model::readtek(m, f.base()).ok());
    EXPECT_EQ(m.haslineelems, c.line);
    EXPECT_EQ(m.hasareaelems, c.area);
    EXPECT_EQ(m.viewdist[1], c.dist1);
    EXPECT_EQ(m.viewzoom[1], c.zoom1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(m.nodecount(), 2);
    EXPECT_EQ(m.slotcount(), 1);
  }
}

TEST(TekFile, InsertedModelGoesToTheTemporaryTablesBehindTheGroups) {
  Folder f("tek_tmp");
  f.put("other.TEK", "3,1\r\n0,0,0\r\n1,0,0\r\n1,1,0\r\n2\r\n1,2,3,1\r\n");
  Model m;
  emptymodel(m);
  m.groupprop(0, 0) = 3;
  node(m, 1, 5, 5, 5);
  model::Array2<float> tmpnodes;
  model::Array2<int> tmpelements;
  tmpnodes.redim(100, 3);
  tmpelements.redim(100, 5);
  ASSERT_TRUE(model::readtektmp(m, tmpnodes, tmpelements, f.base("other")).ok());
  EXPECT_EQ(tmpnodes(0, 0), 3);
  EXPECT_EQ(tmpnodes(3, 0), 3);
  EXPECT_EQ(tmpnodes(3, 2), 1);
  EXPECT_EQ(tmpelements(0, 0), 1);
  EXPECT_EQ(tmpelements(1, 0), 2);
  EXPECT_EQ(tmpelements(1, 3), 3);
  EXPECT_EQ(tmpelements(1, 5), 4);
  EXPECT_EQ(m.nodecount(), 1);  // the model itself is untouched
}

// Rotations are stored in radians of the files' pi (model::kFilePi); the
// DZ value is scaled the same way, and every value reads back as it was.
TEST(LoadFiles, ConstraintValuesAreStoredScaledAndReadBack) {
  struct Case {
    int dof;
    float value;
    std::string stored;
  };
  const Case cases[] = {
      {1, 0.5f, "0.5"},
      {4, 90.f, "1.5707963267949"},
      {3, 2.f, pio::fieldDouble(2.0 * model::kFilePi / 180.0)},
      {6, -45.f, "-0.785398163397448"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dof);
    Folder f("vpl");
    Model m;
    emptymodel(m);
    node(m, 1, 0, 0, 0);
    m.ncons = 1;
    m.consnode[1] = 1;
    m.consdof[1] = c.dof;
    m.consval[1] = c.value;
    ASSERT_TRUE(model::writevpl(m, f.base()).ok());
    EXPECT_EQ(f.get("m.vpl"), "1\r\n1," + std::to_string(c.dof) + "," + c.stored + "\r\n");
    m.consval[1] = 0;
    ASSERT_TRUE(model::readvpl(m, f.base()).ok());
    EXPECT_EQ(m.ncons, 1);
    EXPECT_EQ(m.consval[1], c.value);
  }
}

// A record naming a node or element that the model does not have refuses
// its file, naming the line: no writer writes one, and a record dropped
// would be lost at the next save. Every block of a load file is one load
// case, an empty block too.
TEST(LoadFiles, RecordsOfMissingNodesAndElementsRefuseTheirFile) {
  Folder f("references");
  Model m;
  emptymodel(m);
  node(m, 1, 0, 0, 0);
  node(m, 2, 1, 0, 0);
  slot(m, 1, 1, {1, 2});
  struct Case {
    const char* ext;
    Reader read;
    const char* content;
    const char* says;  // "" : read
  };
  const Case cases[] = {
      {"m.vpl", model::readvpl, "3\r\n1,1,0\r\n0,2,0\r\n2,3,0\r\n", "constraint 2: node 0 is out of range 1 to 2 ("},
      {"m.vpl", model::readvpl, "1\r\n3,1,0\r\n", "m.vpl, line 2, column 1"},
      {"m.knk", model::readknk, "2\r\n2,1,5\r\n9,2,6\r\n", "load 2 of load case 1: node 9 is out of range 1 to 2"},
      {"m.ell", model::readell, "3\r\n1,1,2\r\n1,2,4\r\n2,3,5\r\n", "m.ell, line 4"},
      {"m.ell", model::readell, "1\r\n0,1,2\r\n", "m.ell, line 2"},
      {"m.vpl", model::readvpl, "2\r\n1,1,0\r\n2,3,0\r\n", ""},
      {"m.knk", model::readknk, "1\r\n2,1,5\r\n0\r\n1\r\n1,3,7\r\n", ""},
      {"m.ell", model::readell, "1\r\n1,1,2\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    f.put(c.ext, c.content);
    const FileStatus s = c.read(m, f.base());
    if (*c.says) {
      EXPECT_EQ(s.code, FileStatus::Code::Malformed);
      EXPECT_NE(s.message.find(c.says), std::string::npos) << s.message;
    } else {
      EXPECT_TRUE(s.ok()) << s.message;
    }
  }
  EXPECT_EQ(m.ncons, 2);
  EXPECT_EQ(m.consdof[2], 3);
  EXPECT_EQ(m.loadcasecount(), 3);
  EXPECT_EQ(m.loadnode(1, 0), 1);
  EXPECT_EQ(m.loadval(1, 1), 5);
  EXPECT_EQ(m.loadnode(2, 0), 0);
  EXPECT_EQ(m.loadnode(3, 0), 1);
  EXPECT_EQ(m.elemloads(0, 0, 0), 1);
  EXPECT_EQ(m.elemloads(1, 1, 2), 2);

  f.put("m.knk", "");
  f.put("m.ell", "");
  ASSERT_TRUE(model::readknk(m, f.base()).ok());
  ASSERT_TRUE(model::readell(m, f.base()).ok());
  EXPECT_EQ(m.loadcasecount(), 0);
  EXPECT_EQ(m.elemloads(0, 0, 0), 0);
}

}  // namespace

namespace {

// A freedom given twice is found wherever its records stand in the file,
// before or after records out of order; a record with fields too many or
// too few is named in the message.
TEST(LoadFiles, RecordsAreCheckedInAnyOrder) {
  Folder f("order");
  Model m;
  emptymodel(m);
  node(m, 1, 0, 0, 0);
  node(m, 2, 1, 0, 0);
  struct Case {
    const char* ext;
    Reader read;
    const char* content;
    const char* says;  // "" : read
    int count;         // constraints, or loads of load case 1, when read
  };
  const Case cases[] = {
      {"m.vpl", model::readvpl, "3\r\n1,1,0\r\n1,2,0\r\n2,1,0\r\n", "", 3},
      {"m.vpl", model::readvpl, "3\r\n2,1,0\r\n1,2,0\r\n1,1,0\r\n", "", 3},
      {"m.vpl", model::readvpl, "4\r\n2,1,0\r\n1,1,0\r\n2,1,0\r\n1,3,0\r\n", "", 3},
      {"m.vpl", model::readvpl, "4\r\n1,1,0\r\n2,1,0\r\n1,2,0\r\n2,1,0.5\r\n",
       "constraint 4 holds freedom 1 of node 2 again, which line 3 holds with another value", 0},
      {"m.vpl", model::readvpl, "4\r\n2,2,0\r\n1,1,0\r\n2,2,1\r\n", "which line 2 holds with another value", 0},
      {"m.vpl", model::readvpl, "2\r\n1,1,0\r\n2,1,0,7\r\n", "the line holds more fields than constraint 2 (", 0},
      {"m.vpl", model::readvpl, "2\r\n1,1,0\r\n2,1\r\n0\r\n", "constraint 2 has too few fields on its line (", 0},
      {"m.knk", model::readknk, "2\r\n2,1,5\r\n1,3,6,1\r\n", "the line holds more fields than load 2 of load case 1", 0},
      {"m.knk", model::readknk, "1\r\n2,1,5\r\n1\r\n1,3\r\n6\r\n", "load 1 of load case 2 has too few fields", 0},
      {"m.knk", model::readknk, "2\r\n2,1,5\r\n1,3,-6\r\n", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    f.put(c.ext, c.content);
    const FileStatus s = c.read(m, f.base());
    if (*c.says) {
      EXPECT_EQ(s.code, FileStatus::Code::Malformed);
      EXPECT_NE(s.message.find(c.says), std::string::npos) << s.message;
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(std::string(c.ext) == "m.vpl" ? m.ncons : m.loadnode(1, 0), c.count);
  }
  // The records stay in the order of the file.
  f.put("m.vpl", "3\r\n2,1,0\r\n1,2,0\r\n1,1,0\r\n");
  ASSERT_TRUE(model::readvpl(m, f.base()).ok());
  EXPECT_EQ(m.consnode[1], 2);
  EXPECT_EQ(m.consdof[2], 2);
  EXPECT_EQ(m.consdof[3], 1);
}

}  // namespace
