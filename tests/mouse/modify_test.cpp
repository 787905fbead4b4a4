// The direct commands' parser and the transforms of the selected nodes and
// graphic points, with the coordinates the commands must give.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "editing/modify.h"
#include "support/scene.h"

namespace {

using editing::CommandArgs;

struct Selected {
  model::Document d;
  model::Model& m = d.model;
  editing::Centroid c;

  Selected() { testscene::sizetables(d, {.nn = 20, .ne = 10, .nbc = 2, .ng = 2, .ngr = 5, .nedge = 5, .nlc = 1}); }

  // A node, selected.
  int node(float x, float y, float z) {
    const int n = testscene::addnode(m, x, y, z);
    auto& l = d.selection.selnodes;
    l[++l[0]] = n;
    return n;
  }
  // A line entity whose point 1 is selected.
  int linepoint(float x, float y, float z) {
    const int g = m.graphiccount() + 1;
    m.graphics(g, 0, 0) = 1;
    m.graphics(g, 1, 1) = x, m.graphics(g, 1, 2) = y, m.graphics(g, 1, 3) = z;
    m.graphics(g, 2, 1) = x + 10;
    m.graphics(0, 0, 0) = static_cast<float>(g);
    auto& p = d.selection.selgpoints;
    const int i = ++p(0, 0);
    p(i, 0) = g;
    p(i, 1) = 1;
    return g;
  }
  std::array<float, 3> at(int n) const { return {m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2)}; }
  std::array<float, 3> pointof(int g) const {
    return {m.graphics(g, 1, 1), m.graphics(g, 1, 2), m.graphics(g, 1, 3)};
  }

  // Parses `text` and runs the transform it names; the parser's message.
  std::string run(const std::string& text) {
    CommandArgs a;
    const std::string error = editing::parseargs(text, a);
    if (!error.empty()) return error;
    const std::string key = text.substr(0, 3);
    const auto& s = d.selection;
    if (key == "dx=") editing::movedeltasel(m, s, a.cmdval1, a.cmdval2, a.cmdval3);
    if (key == "ax=") editing::moveabsolutesel(m, s, a);
    if (key == "rx=") editing::rotatesel(m, s, 'x', a, c);
    if (key == "ry=") editing::rotatesel(m, s, 'y', a, c);
    if (key == "rz=") editing::rotatesel(m, s, 'z', a, c);
    if (key == "sc=") editing::scalesel(m, s, a);
    if (key == "mxy") editing::mirrorsel(m, s, 'z', a, c);
    if (key == "myz") editing::mirrorsel(m, s, 'x', a, c);
    if (key == "mxz") editing::mirrorsel(m, s, 'y', a, c);
    return {};
  }
};

using P = std::array<float, 3>;

TEST(DirectCommandsTest, MovesRotationsScalingAndMirrorsGiveTheExpectedCoordinates) {
  struct Case {
    const char* text;
    std::vector<P> before, after;
  };
  const Case cases[] = {
      {"dx=1;2;3", {{1, 1, 1}}, {{2, 3, 4}}},
      {"dx=1;2;3;", {{0, 0, 0}}, {{1, 2, 3}}},
      {"dx=;5", {{1, 1, 1}}, {{1, 6, 1}}},
      {"dx=*;5;*", {{1, 1, 1}}, {{1, 6, 1}}},
      {"dx=-1.5e1", {{0, 0, 0}}, {{-15, 0, 0}}},
      {"ax=*;*;0", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 0}, {4, 5, 0}}},
      {"ax=1", {{7, 8, 9}}, {{1, 0, 0}}},
      {"ax= 2 ; * ;-3", {{7, 8, 9}}, {{2, 8, -3}}},
      {"rz=90", {{1, 0, 0}}, {{0, 1, 0}}},  // exactly: the rounding drops cos 90
      {"rz=90;1;1", {{2, 1, 0}}, {{1, 2, 0}}},
      {"rz=180", {{1, 2, 5}}, {{-1, -2, 5}}},
      {"rx=90", {{5, 1, 2}}, {{5, 0, 0}}},
      {"rx=90;1;2", {{5, 1, 2}}, {{5, 1, 2}}},
      {"rx=90", {{0, 1, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, 0, -1}}},  // +y towards +z
      {"ry=90", {{0, 0, 0}, {2, 0, 0}}, {{0, 0, -1}, {0, 0, 1}}},   // +x towards +z
      {"sc=0;2;2", {{1, 2, 3}}, {{1, 4, 6}}},
      {"sc=2", {{1, 2, 3}}, {{2, 2, 3}}},
      {"sc=*;*;-1", {{1, 2, 3}}, {{1, 2, -3}}},
      {"mxy", {{0, 0, 1}, {0, 0, 3}}, {{0, 0, 3}, {0, 0, 1}}},  // through the centroid z = 2
      {"mxy0", {{1, 1, 4}}, {{1, 1, -4}}},
      {"mxy 0", {{1, 1, 4}}, {{1, 1, -4}}},
      {"myz2", {{1, 7, 7}}, {{3, 7, 7}}},
      {"mxz*", {{0, 1, 0}, {0, 5, 0}}, {{0, 5, 0}, {0, 1, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Selected s;
    std::vector<int> nodes;
    for (const P& p : k.before) nodes.push_back(s.node(p[0], p[1], p[2]));
    EXPECT_EQ(s.run(k.text), "");
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(s.at(nodes[i]), k.after[i]) << i;
  }
}

TEST(DirectCommandsTest, RefusedFieldsMoveNothingAndNameTheField) {
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"dx=1;2;3;4", editing::kReadingError},
      {"ax=1;abc;2", editing::formaterror(2, "abc")},
      {"mxy=5", editing::formaterror(1, "=5")},
      {"dx=0x10", editing::formaterror(1, "0x10")},
      {"dx=1e", editing::formaterror(1, "1e")},
      {"sc=2,5", editing::formaterror(1, "2,5")},
      {"rz=inf", editing::formaterror(1, "inf")},
      {"dx=1;2 3", editing::formaterror(2, "2 3")},
      {"dx=1e999", editing::formaterror(1, "1e999")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Selected s;
    const int n = s.node(1, 2, 3);
    EXPECT_EQ(s.run(k.text), k.message);
    EXPECT_EQ(s.at(n), (P{1, 2, 3}));
  }
  EXPECT_NE(editing::formaterror(2, "abc").find("field 2 \"abc\""), std::string::npos);
}

TEST(DirectCommandsTest, NumbersAreReadStrictly) {
  EXPECT_EQ(editing::readnumber("12"), 12.0);
  EXPECT_EQ(editing::readnumber(" -1.25 "), -1.25);
  EXPECT_EQ(editing::readnumber("+.5"), 0.5);
  EXPECT_EQ(editing::readnumber("3."), 3.0);
  EXPECT_EQ(editing::readnumber("2E-3"), 0.002);
  for (const char* bad : {"", " ", ".", "-", "1..2", "1,5", "0x1A", "1e", "e5", "nan", "1 2", "12abc", "--1"})
    EXPECT_FALSE(editing::readnumber(bad).has_value()) << bad;
}

TEST(DirectCommandsTest, GraphicPointsMoveWithNodesAndCountInTheCentroid) {
  Selected s;
  const int n = s.node(0, 0, 0);
  const int g = s.linepoint(0, 0, 0);  // the same place: counted twice
  const int n2 = s.node(3, 0, 0);
  ASSERT_EQ(s.run("dx=1;1;1"), "");
  EXPECT_EQ(s.pointof(g), (P{1, 1, 1}));
  editing::selcentroid(s.m, s.d.selection, s.c);
  EXPECT_DOUBLE_EQ(s.c.selcenx, (1 + 1 + 4) / 3.0);
  // Point 2 of the line is not selected and stays.
  EXPECT_EQ(s.m.graphics(g, 2, 1), 10.0f);
  ASSERT_EQ(s.run("myz"), "");
  EXPECT_FLOAT_EQ(s.at(n)[0], 3.0f);
  EXPECT_FLOAT_EQ(s.pointof(g)[0], 3.0f);
  EXPECT_FLOAT_EQ(s.at(n2)[0], 0.0f);
}

TEST(DirectCommandsTest, CentroidKeepsItsValuesOnAnEmptySelectionAndAMirrorStoresItsPlane) {
  Selected s;
  s.c = {1, 2, 3};
  editing::selcentroid(s.m, s.d.selection, s.c);
  EXPECT_EQ(s.c.selcenx, 1);
  EXPECT_EQ(s.run("mxz7"), "");
  EXPECT_EQ(s.c.selceny, 7);
  EXPECT_EQ(s.run("rz=45"), "");  // nothing selected: nothing to do
}

TEST(DirectCommandsTest, FindNodeByNumberOrName) {
  Selected s;
  for (int i = 0; i < 10; ++i) testscene::addnode(s.m, static_cast<float>(i), 0, 0);
  s.m.nodename[3] = "TOP";
  s.m.nodename[7] = "TOP";
  auto find = [&](const std::string& text) {
    CommandArgs a;
    EXPECT_EQ(editing::parseargs(text, a, editing::FieldRule::Name), "");
    return editing::findnodenumber(s.m, a);
  };
  EXPECT_EQ(find("fn=4"), 4);
  EXPECT_EQ(find("fn=2.5"), 2);  // halves to even
  EXPECT_EQ(find("fn=3.5"), 4);
  EXPECT_EQ(find("fn=12"), 0);
  EXPECT_EQ(find("fn=-1"), 0);
  EXPECT_EQ(find("fn=TOP"), 7);  // the last node of that name
  EXPECT_EQ(find("fn=top"), 0);
  EXPECT_EQ(find("fn="), 0);
}

TEST(DirectCommandsTest, EntriesThatNameNoNodeAreSkipped) {
  Selected s;
  const int n = s.node(1, 1, 1);
  auto& l = s.d.selection.selnodes;
  l[++l[0]] = 0;
  l[++l[0]] = 999;
  EXPECT_EQ(s.run("dx=1"), "");
  EXPECT_EQ(s.at(n), (P{2, 1, 1}));
}

}  // namespace
