// MOSES exchange: the model file reader over one table of line fixtures,
// the command file of the six-node two-quad example against a file checked
// by hand (tests/exchange/moses/twoquads.ppo), the naming rules, refused
// names, and reading back what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exchange/moses.h"
#include "platform/io/files.h"
#include "exchange/fixture.h"

namespace {

using exchange::ExchangeResult;

const std::string kFixtures = std::string(FEA_SOURCE_DIR) + "/tests/exchange/moses/";

void newmodel(model::Document& d) { exchangetest::newmodel(d, {300, 300, 5, 6, 5, 5, 1}); }

std::string written(const model::Document& d) {
  std::string out;
  const ExchangeResult r = exchange::writemosestext(d, d.modelname, out);
  EXPECT_TRUE(r.ok) << r.message;
  return out;
}

// The six-node two-quad example: one group, nodes 1 and 2 named.
void twoquads(model::Document& d) {
  newmodel(d);
  model::Model& m = d.model;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) testscene::addnode(m, static_cast<float>(i), static_cast<float>(j), 0);
  m.nodename[1] = "*A1";
  m.nodename[2] = "B2";
  testscene::addelement(m, 11, {1, 2, 5, 4});
  testscene::addelement(m, 11, {2, 3, 6, 5});
  d.modelname = "twoquads";
}

TEST(MosesCommandFile, SixNodesTwoQuadsAsCheckedByHand) {
  model::Document d;
  twoquads(d);
  std::string want;
  ASSERT_TRUE(pio::readWholeFile(kFixtures + "twoquads.ppo", want));
  std::string out;
  const ExchangeResult r = exchange::writemosestext(d, d.modelname, out);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(out, want);
  ASSERT_EQ(r.notices.size(), 2u);  // "GR 1" written as GR_1
  EXPECT_NE(r.notices[0].find("\"_\""), std::string::npos);
  EXPECT_EQ(r.notices[1],
            "Not written to the MOSES file:\n- the sections of 1 group, written as the default tube 250 x 10 of the "
            "settings (their area and inertias describe no tube): GR 1.");
}

TEST(MosesCommandFile, NamingRules) {
  model::Document d;
  newmodel(d);
  model::Model& m = d.model;
  // A strip of 62 quadrilaterals in group 2 (126 points), a beam in group
  // 1 and a line element of type 1, which makes neither panel nor beam.
  m.groupprop(0, 0) = 2;
  m.groupname[2] = "~DECK";
  for (int i = 0; i <= 62; ++i) {
    testscene::addnode(m, static_cast<float>(i), 0, 0);
    testscene::addnode(m, static_cast<float>(i), 1, 0);
  }
  for (int i = 0; i < 62; ++i) testscene::addelement(m, 8, {2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2}, 2);
  testscene::addelement(m, 1, {1, 2}, 1);
  testscene::addelement(m, 7, {1, 126}, 1);
  d.modelname = "strip";
  const std::string out = written(d);
  for (const char* s : {"\r\n*0005         ", "\r\n*00123        ", "\r\n*J0001        ", "\r\n*J00126       ",
                        "\r\n ~DECK TUBE", "\r\n ~GR_1 TUBE", "&describe part ~DECK\r\n", "&describe piece P_GR_1\r\n",
                        "\r\nBEAM    M01    ~GR_1                *J0001   *J00126\r\n"})
    EXPECT_NE(out.find(s), std::string::npos) << s;
  // Group 1 has no plates: its part and piece are empty.
  EXPECT_NE(out.find("&describe part GR_1\r\n$\r\n$****************************************          Define nodes & "
                     "Panels\r\n$\r\n$\r\n"),
            std::string::npos);
  EXPECT_EQ(out.find("BEAM    M02"), std::string::npos);
}

// The tube of a class: the one a group's area and inertias describe
// exactly, else the settings' default.
TEST(MosesCommandFile, TubesFromTheGroupsSection) {
  const double pi = std::numbers::pi;
  auto tube = [pi](double od, double id) {
    const double d4 = od * od * od * od - id * id * id * id;
    return std::vector<double>{pi / 4 * (od * od - id * id), pi / 32 * d4, pi / 64 * d4, pi / 64 * d4};
  };
  struct Case {
    const char* name;
    std::vector<double> props;  // area, torsion constant, the two bending inertias
    double diameter, wall;
    bool derived;
  } cases[] = {
      {"tube 508 x 12.7", tube(508, 482.6), 508, 12.7, true},
      {"solid bar of 40", tube(40, 0), 40, 20, true},
      {"I-beam: inertias differ", {2850, 201000, 19400000, 1420000}, 250, 10, false},
      {"torsion constant not the sum of the inertias", {1000, 100, 50000, 50000}, 250, 10, false},
      {"inertia too small for the area", {1000, 20000, 10000, 10000}, 250, 10, false},
      {"no area", {0, 2, 1, 1}, 250, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    model::Model& m = d.model;
    m.groupprop(1, model::kArea) = c.props[0];
    m.groupprop(1, model::kIxx) = c.props[1];
    m.groupprop(1, model::kIyy) = c.props[2];
    m.groupprop(1, model::kIzz) = c.props[3];
    const exchange::MosesTube t = exchange::mosestube(m, 1, {});
    EXPECT_EQ(t.derived, c.derived);
    EXPECT_NEAR(t.diameter, c.diameter, 1e-9 * c.diameter);
    EXPECT_NEAR(t.wall, c.wall, 1e-6 * c.wall);
  }
}

// -dens is a weight per volume in the file's units: the specific mass in
// the mass unit of the force and length units, times g.
TEST(MosesCommandFile, WeightPerVolumeOfSteelInEachSetOfUnits) {
  struct Case {
    const char* name;
    double specificmass;
    int length, force;
    double weight;  // steel, in the file's force per length cubed
  };
  const Case cases[] = {
      {"N and mm: t/mm^3", 7.85e-9, 0, 0, 7.6982e-5},
      {"kN and m: t/m^3", 7.85, 2, 1, 76.982},
      {"N and m: kg/m^3", 7850, 2, 0, 76982},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    d.model.groupprop(1, model::kSpecificMass) = c.specificmass;
    exchange::MosesExport s;
    s.length = c.length;
    s.force = c.force;
    EXPECT_NEAR(exchange::mosesweight(d.model, 1, s), c.weight, 1e-4 * c.weight);
  }
  // A new model's steel group in N and mm.
  model::Document d;
  newmodel(d);
  EXPECT_EQ(exchange::mosesclass(d.model, 1, "~GR_1", {}),
            " ~GR_1 TUBE 250 10 -fyield 345 -dens 7.69822E-05 -emod 210000 -poi_rat 0.3");
}

TEST(MosesCommandFile, NamesThatWouldChangeACommandAreRefused) {
  struct Case {
    const char* name;
    int group;          // group whose name is set, or 0
    int node;           // node whose name is set, or 0
    std::string value;  // the name
    const char* item;
  };
  const Case cases[] = {
      {"ampersand in a group", 1, 0, "GR&1", "Group 1 \"GR&1\""},
      {"dollar in a node", 0, 2, "*P$2", "Node 2 \"*P$2\""},
      {"double quote in a group", 1, 0, "A\"B", "Group 1 \"A\"B\""},
      {"line break in a node", 0, 1, "*P\n&finish", "Node 1 \"*P\n&finish\""},
      {"ampersand in the model name", 0, 0, "a&b", "The model name \"a&b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    twoquads(d);
    if (c.group) d.model.groupname[c.group] = c.value;
    if (c.node) d.model.nodename[c.node] = c.value;
    if (!c.group && !c.node) d.modelname = c.value;
    std::string out = "untouched";
    const ExchangeResult r = exchange::writemosestext(d, d.modelname, out);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind(c.item, 0), 0u) << r.message;
    EXPECT_EQ(out, "untouched");
  }
}

// ---- the model file -------------------------------------------------------------

struct Read {
  model::Document d;
  ExchangeResult r;
  explicit Read(const std::string& text) {
    newmodel(d);
    r = exchange::readmosestext(d, text, "case.dat");
  }
  std::vector<int> element(int e) const {
    const model::Model& m = d.model;
    return {m.elements(e, 0), m.elements(e, 1), m.elements(e, 2), m.elements(e, 3), m.elements(e, 4), m.elemgroup[e]};
  }
  std::string released(int e) const {
    std::string s;
    for (int end = 1; end <= 2; ++end)
      for (int f = 1; f <= 6; ++f) s += d.model.endrelease(e, end, f) == 1 ? '1' : '0';
    return s;
  }
};

const std::string kPoints =
    "*P1 0 0 0\n"
    "*P2 12.500*%xfac -3.250*%yfac 1.000*%zfac \n"
    "*P3 1 1 0\n"
    "*P4 0 1 0\n"
    "~TUB TUBE 250 10\n"
    "~PLT PLATE 0.01\n";
const std::string kWithoutProperties =
    "These groups were read without properties (every property 0): ~TUB, ~PLT. Give them a material and a "
    "section (Define > Element Group) before analysing.";

TEST(MosesModelFile, Lines) {
  struct Case {
    const char* name;
    std::string lines;                 // after the points and classes
    std::vector<std::vector<int>> elements;  // type, nodes 1..4, group
    std::string released;              // of element 1, end 1 then end 2
    const char* notice;
  };
  const Case cases[] = {
      {"plate of three points", "PLAT S1 *P1 *P2 *P3 ~PLT\n", {{2, 1, 2, 3, 0, 3}}, "", ""},
      {"panel of four points, class at the end", "PANEL S2 *P1 *P2 *P3 *P4 ~PLT\n", {{11, 1, 2, 3, 4, 3}}, "", ""},
      // A file cut short most often ends inside a line.
      {"the last line without its end", "PLAT S1 *P1 *P2 *P3 ~PLT", {{2, 1, 2, 3, 0, 3}}, "",
       "The file ends inside line 7, without a line end: it may have been cut short. That line was read as \"PLAT S1 "
       "*P1 *P2 *P3 ~PLT\"."},
      {"a corner written twice", "PLAT S1 *P1 *P2 *P3 *P1 ~PLT\n", {{2, 1, 2, 3, 0, 3}}, "", ""},
      {"tabs between the words", "PLAT\tS1\t*P1\t*P2\t*P3\t*P4\t~PLT\n", {{11, 1, 2, 3, 4, 3}}, "", ""},
      {"lower-case pane", "pane S3 *P4 *P3 *P2 ~PLT\n", {{2, 4, 3, 2, 0, 3}}, "", ""},
      {"beam", "BEAM B1 ~TUB *P1 *P3\n", {{7, 1, 3, 0, 0, 2}}, "000000000000", ""},
      {"beam with a reference node", "BEAM B1 -REFN *P4 *P1 *P2 ~TUB\n", {{7, 1, 2, 0, 0, 2}}, "", ""},
      {"beam before the points", "BEAM B0 *P2 *P3 ~TUB\n", {{7, 2, 3, 0, 0, 2}}, "", ""},
      {"releases of end 1", "BEAM B1 *P1 *P2 ~TUB -REL1 X RZ\n", {{7, 1, 2, 0, 0, 2}}, "100001000000", ""},
      {"RX does not release X", "BEAM B1 *P1 *P2 ~TUB -REL1 RX -REL2 Y Z\n", {{7, 1, 2, 0, 0, 2}},
       "000100011000", ""},
      {"RELA and RELB decide", "BEAM B1 *P1 *P2 ~TUB -REL1 X -RELA Y -RELB RZ\n", {{7, 1, 2, 0, 0, 2}},
       "010000000001", ""},
      {"keywords in lower case are not read", "beam B1 *P1 *P2 ~TUB\nplat S1 *P1 *P2 *P3 ~PLT\n", {}, "", ""},
      {"unknown point", "PLAT S1 *P1 *P9 *P3 ~PLT\nBEAM B1 *P1 *P2 ~TUB\n", {{7, 1, 2, 0, 0, 2}}, "",
       "line 7: PLAT S1 *P1 *P9 *P3 ~PLT (*P9)"},
      {"class word between the ends", "BEAM B1 *P1 ~TUB *P2\n", {}, "", "line 7: BEAM B1 *P1 ~TUB *P2 (~TUB)"},
      {"two points", "PLAT S1 *P1 *P2 ~PLT\n", {}, "", "other than 3 or 4 corners.\nline 7"},
      {"no class", "PLAT S1 *P1 *P2 *P3\n", {{2, 1, 2, 3, 0, 1}}, "", "put into group 1"},
      {"unknown class", "PLAT S1 *P1 *P2 *P3 ~NONE\n", {{2, 1, 2, 3, 0, 1}}, "", "put into group 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read x(c.name == std::string("beam before the points") ? c.lines + kPoints : kPoints + c.lines);
    ASSERT_TRUE(x.r.ok) << x.r.message;
    const model::Model& m = x.d.model;
    ASSERT_EQ(m.nodecount(), 4);
    ASSERT_EQ(m.groupcount(), 3);
    ASSERT_EQ(m.slotcount(), static_cast<int>(c.elements.size()));
    for (std::size_t e = 0; e < c.elements.size(); ++e) EXPECT_EQ(x.element(static_cast<int>(e) + 1), c.elements[e]);
    if (!c.released.empty()) {
      EXPECT_EQ(x.released(1), c.released);
    }
    // What was read, the groups without properties, then what was left out.
    ASSERT_GE(x.r.notices.size(), 2u);
    EXPECT_EQ(x.r.notices[0], "Read 4 nodes and " + std::to_string(c.elements.size()) +
                                  (c.elements.size() == 1 ? " element" : " elements") + " from case.dat.");
    EXPECT_EQ(x.r.notices[1], kWithoutProperties);
    if (*c.notice) {
      ASSERT_EQ(x.r.notices.size(), 3u);
      EXPECT_NE(x.r.notices[2].find(c.notice), std::string::npos) << x.r.notices[2];
    } else {
      EXPECT_EQ(x.r.notices.size(), 2u) << x.r.notices.back();
    }
  }
}

TEST(MosesModelFile, PointsAndClasses) {
  const Read x(kPoints + "*P1\t5 5\t5\n");
  ASSERT_TRUE(x.r.ok) << x.r.message;
  const model::Model& m = x.d.model;
  EXPECT_EQ(m.nodename[2], "*P2");
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 0), 12.5f);
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 1), -3.25f);
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 2), 1);
  // Tabs part the name and the coordinates as blanks do.
  ASSERT_EQ(m.nodecount(), 5);
  EXPECT_EQ(m.nodename[5], "*P1");
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.nodes(0, 5, c), 5) << c;
  EXPECT_EQ(m.groupname[1], "GR 1");
  EXPECT_EQ(m.groupname[2], "~TUB");
  EXPECT_EQ(m.groupprop(2, model::kModulus), 0);
  // The groups the file gave no material are named, ten at most.
  std::string classes;
  for (int k = 1; k <= 12; ++k) classes += "~C" + std::to_string(k) + " TUBE 250 10\n";
  model::Document big;
  exchangetest::newmodel(big, {300, 300, 5, 20, 5, 5, 1});
  const ExchangeResult many = exchange::readmosestext(big, kPoints + classes, "case.dat");
  ASSERT_TRUE(many.ok) << many.message;
  ASSERT_EQ(many.notices.size(), 2u);
  EXPECT_EQ(many.notices[1],
            "These groups were read without properties (every property 0): ~TUB, ~PLT, ~C1, ~C2, ~C3, ~C4, ~C5, ~C6, "
            "~C7, ~C8 and 4 more. Give them a material and a section (Define > Element Group) before analysing.");
  const Read one("*P1 0 0 0\n*P2 1 0 0\n~B TUBE 1 0.1\nBEAM B *P1 *P2 ~B\n");
  ASSERT_EQ(one.r.notices.size(), 2u);
  EXPECT_EQ(one.r.notices[1], "This group was read without properties (every property 0): ~B. Give it a material "
                              "and a section (Define > Element Group) before analysing.");
  // The later of two equal point names wins.
  const Read y(kPoints + "*P1 5 5 5\nPLAT S *P1 *P2 *P3 ~PLT\n");
  EXPECT_EQ(y.d.model.elements(1, 1), 5);
}

TEST(MosesModelFile, RefusalsNameTheLineAndReadNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"fourth field", "*P1 0 0 0\n*P2 1 2 3 4\n", "Model node error: case.dat, line 2: a point line holds"},
      {"not a number", "*P1 0 x 0\n", "Model node error: case.dat, line 1: \"x\" is not a coordinate"},
      {"no coordinates", "*P1\n", "line 1: the point has no coordinates"},
      {"classes beyond the declaration", "~A\n~B\n~C\n~D\n~E\n~F\n", "line 6: Error: To much material groups"},
      {"coordinate beyond single precision", "*P1 0 0 0\n*P2 1e39*%xfac 0 0\n",
       "case.dat: Node 2 (*P2) has a coordinate beyond what a model holds"},
      // The solver's geometry file of a model, opened by its extension.
      {"no line of the file's kinds", "5\n12\n4\n7,1,2,1,0,0,1000,1\n500,0,0\n",
       "Model load error: case.dat: the file holds no point (*), class (~), BEAM, PLAT or PANE line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read x(c.text);
    EXPECT_FALSE(x.r.ok);
    EXPECT_NE(x.r.message.find(c.message), std::string::npos) << x.r.message;
    EXPECT_EQ(x.d.model.nodecount(), 0);
    EXPECT_EQ(x.d.model.groupcount(), 1);
  }
}

// What the export writes reads back as the same nodes and elements: the
// file holds every node as a jacket point, every plate corner once more as
// a point of its group and every named node under its name; the import
// merges these copies into one node each, in the model's order.
TEST(MosesModelFile, ReadingTheExportGivesTheSameNodesAndElements) {
  model::Document a;
  twoquads(a);
  model::Model& m = a.model;
  testscene::addnode(m, 1, 0, 5);
  testscene::addelement(m, 7, {2, 7});
  testscene::addelement(m, 2, {4, 5, 7});
  const std::string out = written(a);
  model::Document b;
  newmodel(b);
  const ExchangeResult r = exchange::readmosestext(b, out, "back.ppo");
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_FALSE(r.notices.empty());
  EXPECT_EQ(r.notices[0],
            "Read 7 nodes and 4 elements from back.ppo.\n9 coincident nodes were merged (merge tolerance 0.001).");
  const model::Model& k = b.model;
  ASSERT_EQ(k.nodecount(), 7);
  for (int n = 1; n <= 7; ++n)
    for (int x = 0; x < 3; ++x) EXPECT_FLOAT_EQ(k.nodes(0, n, x), m.nodes(0, n, x)) << n;
  ASSERT_EQ(k.slotcount(), 4);
  // The panels come group by group, the beams last.
  auto same = [&](int e, int f) {
    const int type = m.elements(e, 0);
    EXPECT_EQ(k.elements(f, 0), type == 7 ? 7 : (m.typenodes(type) == 3 ? 2 : 11)) << e;
    for (int c = 1; c <= m.typenodes(type); ++c) EXPECT_EQ(k.elements(f, c), m.elements(e, c)) << e << "," << c;
  };
  same(1, 1);
  same(2, 2);
  same(4, 3);
  same(3, 4);
  EXPECT_EQ(k.groupname[2], "~GR_1");
  EXPECT_EQ(k.elemgroup[4], 2);
}

}  // namespace
