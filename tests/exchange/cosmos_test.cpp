// COSMOS input deck (read and written) and COSMOS/M model file (read): the
// card layout at its columns, the round trip through a deck, and the
// refusals that leave the new model as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "exchange/cosmos.h"
#include "model/filecommands.h"
#include "platform/io/files.h"
#include "exchange/fixture.h"

namespace {

using exchange::ExchangeResult;

// A cleared model as File > Open leaves it: sized tables, the element
// types of the catalogue, group 1 "GR 1" and load case 1.
using exchangetest::text;

// A cleared model with the global coordinate system alone.
void newmodel(model::Document& d, const testscene::Sizes& z = {60, 60, 20, 10, 10, 10, 2}) {
  exchangetest::newmodel(d, z);
  exchange::resetcoordsys(d.model);
}

// Lines of a text without their CR LF.
std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

std::string deckof(const model::Document& d) {
  std::string deck;
  const ExchangeResult r = exchange::writeinptext(d, deck);
  EXPECT_TRUE(r.ok) << r.message;
  return deck;
}

TEST(CosmosDeck, WrittenAtTheColumnsOfTheCards) {
  model::Document d;
  newmodel(d);
  model::Model& m = d.model;
  testscene::addnode(m, 12.5f, -0.25f, 0);
  testscene::addnode(m, 1000, 2, 0.5f);
  testscene::addnode(m, 123456.7f, 0, -3);
  testscene::addnode(m, 0, 0, 0);
  testscene::addelement(m, 7, {1, 2}, 1);
  testscene::addelement(m, 10, {1, 2, 3, 4}, 2);
  testscene::addelement(m, 15, {3, 4}, 1);
  testscene::addelement(m, 1, {2, 4}, 1);
  m.elements(0, 0) = 6;  // slots 5 and 6 empty: neither written nor counted
  const std::vector<std::string> want = {
      "NEW-PROB      4    0   12          ",
      "MAXDIMEN 1000",
      "AMBIENT-",
      "      0.00      9.81",
      "COORD---      1",
      "  0.00E+00  0.00E+00  0.00E+00",
      "     1.000  0.00E+00  0.00E+00",
      "  0.00E+00     1.000  0.00E+00",
      "",
      "NODE-INP      4",
      "         1    12.500 -2.50E-01  0.00E+00    1",
      "         2  1000.000     2.000  5.00E-01    1",
      "         3 123456.70  0.00E+00    -3.000    1",  // as many digits as single precision needs
      "         4  0.00E+00  0.00E+00  0.00E+00    1",
      "",
      "ELEMENTS      4",
      "    1    2    1    2                                  1",
      "    2   14    1    2    3    4                        2",
      "    3   15    3    4                                  1",
      "    4    1    2    4                                  1",
      std::string(56, ' '),
  };
  EXPECT_EQ(linesof(deckof(d)), want);
}

TEST(CosmosDeck, TypesWithoutACodeAreLeftOutAndSaid) {
  model::Document d;
  newmodel(d);
  model::Model& m = d.model;
  for (int k = 0; k < 4; ++k) testscene::addnode(m, static_cast<float>(k + 1), 1, 1);
  testscene::addelement(m, 8, {1, 2, 3, 4});
  testscene::addelement(m, 7, {1, 2});
  std::string deck;
  const ExchangeResult r = exchange::writeinptext(d, deck);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0],
            "Not written to the COSMOS deck:\n- 1 element of type 8 \"" + d.model.eltypename[8] +
                "\" (no COSMOS element type)\n- the material and section properties of 1 group (each element keeps "
                "its group number).");
  const std::vector<std::string> lines = linesof(deck);
  EXPECT_EQ(lines.at(lines.size() - 2), "    2    2    1    2                                  1");
}

// Every coordinate reads back as the same single-precision number; those
// that fit their ten columns stand in them.
TEST(CosmosDeck, CoordinatesKeepTheirSinglePrecision) {
  struct Case {
    float v;
    const char* text;  // as written
  } cases[] = {
      {0.9876f, "9.876E-01"},     {-0.25f, "-2.50E-01"},        {12.5f, "12.500"},
      {1234.5677f, "1234.5677"},  {123456.7f, "123456.70"},     {1.0f / 3, "3.3333334E-01"},
      {-1.2345678e-4f, "-1.2345678E-04"}, {3.0e12f, "3.00E+12"}, {-98765.43f, "-98765.43"},
      {0, "0.00E+00"},
  };
  model::Document a;
  newmodel(a);
  int y = 0;
  for (const Case& c : cases) testscene::addnode(a.model, c.v, static_cast<float>(++y), -c.v);
  const std::string deck = deckof(a);
  const std::vector<std::string> lines = linesof(deck);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string& line = lines.at(10 + k);
    const std::string text = cases[k].text;
    EXPECT_NE(line.find(" " + text + " "), std::string::npos) << line;
    if (text.size() <= 9) {
      EXPECT_EQ(line.substr(20 - text.size(), text.size()), text) << line;
    }
  }
  model::Document b;
  newmodel(b);
  const ExchangeResult r = exchange::readinptext(b, deck, "precise.inp");
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(b.model.nodecount(), static_cast<int>(std::size(cases)));
  for (int n = 1; n <= b.model.nodecount(); ++n) {
    EXPECT_EQ(b.model.nodes(0, n, 0), cases[n - 1].v) << n;
    EXPECT_EQ(b.model.nodes(0, n, 2), -cases[n - 1].v) << n;
  }
}

// The card counts the elements written: shells, which the deck cannot
// hold, are neither written nor counted, and the notice says so.
TEST(CosmosDeck, TheCardCountsTheElementsWritten) {
  model::Document a;
  newmodel(a, {300, 300, 20, 10, 10, 10, 2});
  model::Model& m = a.model;
  m.eltypename[8] = "Shell 12-term";
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 10; ++i) testscene::addnode(m, static_cast<float>(i), static_cast<float>(j), 0);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) testscene::addelement(m, 8, {11 * j + i + 1, 11 * j + i + 2, 11 * j + i + 13, 11 * j + i + 12});
  testscene::addelement(m, 7, {1, 2});
  std::string deck;
  const ExchangeResult r = exchange::writeinptext(a, deck);
  ASSERT_TRUE(r.ok) << r.message;
  const std::vector<std::string> lines = linesof(deck);
  const auto card = std::find(lines.begin(), lines.end(), "ELEMENTS      1");
  ASSERT_NE(card, lines.end());
  EXPECT_EQ(*(card + 1), "  101    2    1    2                                  1");
  EXPECT_EQ(*(card + 2), std::string(56, ' '));
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_NE(r.notices[0].find("- 100 elements of type 8 \"Shell 12-term\" (no COSMOS element type)"), std::string::npos)
      << r.notices[0];
}

TEST(CosmosDeck, ANumberTooWideForItsFieldRefusesTheDeck) {
  model::Document d;
  newmodel(d, {100000, 10, 2, 2, 2, 2, 1});
  d.model.nodes(0, 0, 0) = 100000;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "cosmos_wide";
  std::filesystem::create_directories(dir);
  pio::removeIfExists(dir / "wide.inp");
  pio::removeIfExists(dir / "wide.gra");
  const ExchangeResult r = exchange::exportinp(d, dir / "wide");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("The number of nodes (100000)"), std::string::npos) << r.message;
  EXPECT_FALSE(std::filesystem::exists(dir / "wide.inp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "wide.gra"));
  std::filesystem::remove_all(dir);
}

// Export then import: 12 000 nodes (counts and node numbers beyond four
// digits), every type with a code, three groups, a node in a turned system.
TEST(CosmosDeck, ExportThenImportGivesTheSameModel) {
  model::Document a;
  newmodel(a, {12500, 12500, 10, 5, 10, 10, 1});
  model::Model& m = a.model;
  // System 2: origin (10, 0, 0), local x along global y, local y along -x.
  auto& cs = a.model.coordsys;
  cs[0][0][0] = 2;
  cs[2][1] = {10, 10, 0, 0};
  cs[2][2] = {1, 0, 1, 0};
  cs[2][3] = {1, -1, 0, 0};
  cs[2][4] = {1, 0, 0, 1};
  for (int n = 1; n <= 12000; ++n)
    testscene::addnode(m, 1 + (n % 100) * 2.5f, (n / 100) * 1.25f, n % 7 == 0 ? -3.5f : 0);
  m.nodes(0, 12000, 3) = 2;
  const int types[] = {1, 7, 10, 15};
  for (int e = 1; e <= 11000; ++e) {
    const int t = types[e % 4];
    std::vector<int> nodes = {e, e + 1};
    if (t == 10) nodes = {e, e + 1, e + 101, e + 100};
    testscene::addelement(m, t, nodes, 1 + e % 3);
  }
  const std::string deck = deckof(a);

  model::Document b;
  newmodel(b, {12500, 12500, 10, 5, 10, 10, 1});
  const ExchangeResult r = exchange::readinptext(b, deck, "round.inp");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& k = b.model;
  ASSERT_EQ(k.nodecount(), 12000);
  ASSERT_EQ(k.slotcount(), 11000);
  EXPECT_EQ(k.groupcount(), 3);
  EXPECT_EQ(k.groupname[3], "GR 3");
  EXPECT_EQ(k.groupprop(3, model::kModulus), 210000);
  EXPECT_EQ(k.dofmode, 3);
  for (int n = 1; n <= 12000; ++n)
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(k.nodes(0, n, c), m.nodes(0, n, c), 1e-3) << "node " << n;
  EXPECT_EQ(k.nodes(0, 12000, 3), 2);
  EXPECT_EQ(k.nodes(0, 1, 3), 1);
  for (int e = 1; e <= 11000; ++e)
    for (int c = 0; c <= 4; ++c) ASSERT_EQ(k.elements(e, c), m.elements(e, c)) << "element " << e;
  for (int e = 1; e <= 11000; ++e) ASSERT_EQ(k.elemgroup[e], m.elemgroup[e]);
  EXPECT_EQ(b.model.coordsys[0][0][0], 2);
}

TEST(CosmosDeck, NodesArePlacedByTheirSystem) {
  model::Document d;
  newmodel(d);
  // System 2: origin (1, 2, 3), x towards (1, 3, 3), y towards (0, 2, 3):
  // local x is global y, local y is -x, local z is z.
  const std::string deck = text(
      "COORD---    2|  0.00E+00  0.00E+00  0.00E+00|     1.000  0.00E+00  0.00E+00|  0.00E+00     1.000  0.00E+00|"
      "     1.000     2.000     3.000|     1.000     3.000     3.000|  0.00E+00     2.000     3.000||"
      "NODE-INP    2|         1     4.000     5.000     6.000    2|         2     4.000     5.000     6.000    0||");
  const ExchangeResult r = exchange::readinptext(d, deck, "sys.inp");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  EXPECT_FLOAT_EQ(m.nodes(0, 1, 0), 1 - 5);
  EXPECT_FLOAT_EQ(m.nodes(0, 1, 1), 2 + 4);
  EXPECT_FLOAT_EQ(m.nodes(0, 1, 2), 3 + 6);
  EXPECT_EQ(m.nodes(0, 1, 3), 2);
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 0), 4);
  EXPECT_EQ(m.nodes(0, 2, 3), 0);
  EXPECT_EQ(m.modelchanged, 0);  // no element card
}

TEST(CosmosDeck, ReadingCases) {
  struct Case {
    const char* name;
    std::string deck;
    int nnodes, nslots, ngroups;
    std::vector<int> element;  // slot, type, nodes 1..4, group of the last slot
    const char* notice;
  };
  const std::string nodes = "NODE-INP    4|         1 0 0 0 1|         2 1 0 0 1|         3 1 1 0 1|         4 0 1 0 1||";
  const Case cases[] = {
      {"beam", nodes + "ELEMENTS    1|    1    2    3    4    0                             1|", 4, 1, 1, {1, 7, 3, 4, 0, 0, 1}, ""},
      {"node count the highest node read", "NODE-INP    2|         5 0 0 0 1||", 5, 0, 1, {}, ""},
      {"line element", nodes + "ELEMENTS    5|    5   15    3    4                                  2|", 4, 5, 2,
       {5, 15, 3, 4, 0, 0, 2}, "Group 2 was made"},
      {"four-node type keeps its fourth node", nodes + "ELEMENTS    1|    1   14    1    2    3    4                        1|",
       4, 1, 1, {1, 10, 1, 2, 3, 4, 1}, ""},
      {"code without a type", nodes + "ELEMENTS    7|    7    9    1    2    3                             1|", 4, 7, 1,
       {7, 0, 0, 0, 0, 0, 0}, "element 7 of type 9 on line 8"},
      {"zero axis", "COORD---    1|0 0 0|0 0 0|0 1 0||" + nodes, 4, 0, 1, {}, "Error coordinate system  1"},
      {"lower case and CR LF are a card only by its name",
       "node-inp    2\r\n         2 0 0 0 1\r\n\r\nNODE-INP    1\r\n         1 7 8 9 1\r\n\r\nELEMENTS    0\r\n\r\n",
       1, 0, 1, {}, ""},
      // A number the deck skips is a node at the origin, not one to merge.
      {"a skipped node number on a node", "NODE-INP    3|         1 0 0 0 1|         3 1 0 0 1||", 3, 0, 1, {}, ""},
      {"a node number given twice", "NODE-INP    2|         1 0 0 0 1|         2 1 0 0 1|         1 7 0 0 1||", 2, 0,
       1, {}, "node 1 on lines 2 and 4"},
      {"an element number given twice",
       nodes + "ELEMENTS    1|    1    2    1    2                                  1|    1    2    3    4                                  1|",
       4, 1, 1, {1, 7, 3, 4, 0, 0, 1}, "element 1 on lines 8 and 9"},
      {"coincident nodes", "NODE-INP    3|         1 0 0 0 1|         2 5 0 0 1|         3 0 0 0.0005 1||", 2, 0,
       1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    const ExchangeResult r = exchange::readinptext(d, text(c.deck), "case.inp");
    ASSERT_TRUE(r.ok) << r.message;
    const model::Model& m = d.model;
    EXPECT_EQ(m.nodecount(), c.nnodes);
    EXPECT_EQ(m.slotcount(), c.nslots);
    EXPECT_EQ(m.groupcount(), c.ngroups);
    if (!c.element.empty()) {
      const int e = c.element[0];
      for (int k = 0; k <= 4; ++k) EXPECT_EQ(m.elements(e, k), c.element[1 + k]) << k;
      if (c.element[1] != 0) {
        EXPECT_EQ(m.elemgroup[e], c.element[6]);
      }
    }
    // The first notice says what was read.
    ASSERT_FALSE(r.notices.empty());
    EXPECT_EQ(r.notices[0].rfind("Read " + std::to_string(c.nnodes) + " node", 0), 0u) << r.notices[0];
    if (*c.notice) {
      ASSERT_EQ(r.notices.size(), 2u);
      EXPECT_NE(r.notices[1].find(c.notice), std::string::npos) << r.notices[1];
    } else {
      EXPECT_EQ(r.notices.size(), 1u);
    }
  }
}

TEST(CosmosDeck, RefusalsNameTheLineAndReadNothing) {
  struct Case {
    const char* name;
    std::string deck;
    const char* message;
  };
  const std::string node1 = "NODE-INP    1|         1 0 0 0 1||";
  const Case cases[] = {
      {"card count", "NODE-INP   x1|", "case.inp, line 1: the count"},
      {"coordinate", "NODE-INP    1|         1 0 zero 0 1||", "case.inp, line 2: \"zero\" is not a number"},
      {"short node line", "NODE-INP    1|         1 0 0 0||", "line 2: a node line holds"},
      {"undefined system", "NODE-INP    1|         1 0 0 0 3||", "line 2: node 1 is given in coordinate system 3"},
      {"more than ten systems", "COORD---   11|", "line 1: more than 10 coordinate systems"},
      {"file ends inside the systems", "COORD---    2|0 0 0|1 0 0|0 1 0|", "line 1: the file ends inside"},
      {"node beyond the declaration", "NODE-INP    1|        61 0 0 0 1||",
       "line 2: Error: Model to large, Increase number of nodes to 61"},
      {"node count beyond the declaration", "NODE-INP   70|", "Increase number of nodes to 70"},
      {"element without its group", node1 + "ELEMENTS    1|    1    2    1    1|", "line 5: columns 51 to 55"},
      {"element names an undefined node", node1 + "ELEMENTS    1|    1    2    1    2                                  1|",
       "line 5: element 1 names node 2"},
      {"element names a node the deck skips",
       "NODE-INP    3|         1 0 0 0 1|         3 1 0 0 1||ELEMENTS    1|    1    2    1    2                                  1|",
       "line 6: element 1 names node 2, which the deck does not define"},
      {"two nodes on one line", "NODE-INP    2|         1 0 0 0 1 2 1 0 0 1||",
       "line 2: the line holds more than one node"},
      {"group beyond the declaration", node1 + "ELEMENTS    1|    1    2    1    1                                 11|",
       "Increase number of groups to 11"},
      {"coordinate beyond single precision", "NODE-INP    1|         1 0 5E38 0 1||",
       "case.inp: Node 1 has a coordinate beyond what a model holds"},
      // The solver's geometry file of a model, opened by its extension.
      {"no card at all", "5|12|4|7,1,2,1,0,0,1000,1|", "case.inp: the file holds no COORD, NODE or ELEM card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    const ExchangeResult r = exchange::readinptext(d, text(c.deck), "case.inp");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(d.model.nodecount(), 0);
    EXPECT_EQ(d.model.slotcount(), 0);
    EXPECT_EQ(d.model.groupcount(), 1);
    EXPECT_EQ(d.model.modelchanged, 0);
  }
}

TEST(CosmosDeck, SystemsOfAnEarlierDeckDoNotCarryOver) {
  model::Document d;
  newmodel(d);
  ASSERT_TRUE(
      exchange::readinptext(d, text("COORD---    2|0 0 0|1 0 0|0 1 0|5 5 5|6 5 5|5 6 5||NODE-INP    1|         1 0 0 0 2||"),
                            "a.inp")
          .ok);
  EXPECT_EQ(d.model.coordsys[0][0][0], 2);
  newmodel(d);
  const ExchangeResult r = exchange::readinptext(d, text("NODE-INP    1|         1 0 0 0 2||"), "b.inp");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("coordinate system 2"), std::string::npos) << r.message;
}

// ---- COSMOS/M model file ---------------------------------------------------------

TEST(CosmosModelFile, Records) {
  model::Document d;
  newmodel(d);
  const std::string file = text(
      "C* a comment line|"
      "N,1,0,0,0|N,2,1,0,0|N,3,1,1,0|N,5,0,1,0|"
      "E,1,1,2,3,3|"
      "AC,1,2|"
      "E,2,1,2,3,5|E,3,2,2,3,5|"
      "D,1,UX,0|D,1,ROTZ,0.5|D,2,ux,0|"
      "F,3,FY,-10|F,5,MZ,2.5|"
      "ND,1,2,3,4|");
  const ExchangeResult r = exchange::readmodtext(d, file, "m.mod");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  EXPECT_EQ(m.nodecount(), 5);
  EXPECT_FLOAT_EQ(m.nodes(0, 3, 1), 1);
  ASSERT_EQ(m.slotcount(), 3);
  const int want[3][6] = {{3, 1, 2, 3, 0, 1}, {8, 1, 2, 3, 5, 2}, {3, 2, 3, 5, 0, 2}};
  for (int e = 1; e <= 3; ++e) {
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(m.elements(e, k), want[e - 1][k]) << e << "," << k;
    EXPECT_EQ(m.elemgroup[e], want[e - 1][5]) << e;
  }
  EXPECT_EQ(m.groupcount(), 2);
  EXPECT_EQ(m.groupname[2], "GR 2");
  EXPECT_EQ(m.groupprop(2, model::kModulus), 0);
  EXPECT_EQ(d.current.curgroup, 2);
  ASSERT_EQ(m.ncons, 2);
  EXPECT_EQ(m.consdof[2], 6);
  EXPECT_FLOAT_EQ(m.consval[2], 0.5f);
  ASSERT_EQ(m.loadnode(1, 0), 2);
  EXPECT_EQ(m.nloads, 2);
  EXPECT_EQ(m.loadnode(1, 2), 5);
  EXPECT_EQ(m.loaddof(1, 1), 2);
  EXPECT_FLOAT_EQ(m.loadval(1, 1), -10);
  // What was read (node 4, which the file skips, stays apart from node 1
  // at the origin), then the record left out.
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_EQ(r.notices[0], "Read 5 nodes and 3 elements from m.mod.");
  EXPECT_NE(r.notices[1].find("\"ux\" on line 12"), std::string::npos) << r.notices[1];
}

TEST(CosmosModelFile, RefusalsNameTheLineAndReadNothing) {
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      {"coordinate", "N,1,0,x,0|", "m.mod, line 1: \"x\" is not a number"},
      {"record cut short", "N,1,0,0,0|E,1,1,1|", "line 2: the file ends inside the record"},
      {"node beyond the declaration", "N,61,0,0,0|", "line 1: Error: Model to large, Increase number of nodes to 61"},
      {"element names an undefined node", "N,1,0,0,0|N,2,0,0,0|N,3,0,0,0|E,1,1,2,3,4|", "line 4: element 1 names node 4"},
      {"constraint names an undefined node", "N,1,0,0,0|D,2,UX,0|", "line 2: the constraint names node 2"},
      {"element names a node the file skips", "N,1,0,0,0|N,2,1,0,0|N,4,1,1,0|E,1,1,2,3,4|N,5,0,1,0|",
       "line 4: element 1 names node 3"},
      {"load names a node the file skips", "N,1,0,0,0|N,3,1,0,0|F,2,FZ,10|", "line 3: the load names node 2"},
      {"groups beyond the declaration", "AC|AC|AC|AC|AC|AC|AC|AC|AC|AC|", "line 10: Error: To much material groups"},
      {"coordinate beyond single precision", "N,1,0,0,0|N,2,1e39,0,0|",
       "m.mod: Node 2 has a coordinate beyond what a model holds"},
      {"no record at all", "NODE-INP    1|         1 0 0 0 1||", "m.mod: the file holds no N, E, D, F or AC record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    newmodel(d);
    const ExchangeResult r = exchange::readmodtext(d, text(c.file), "m.mod");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(d.model.nodecount(), 0);
    EXPECT_EQ(d.model.groupcount(), 1);
    EXPECT_EQ(d.model.ncons, 0);
  }
}

}  // namespace

namespace {

// A node's freedom given twice (again in the file, or on a node merged with
// a coincident one) is held once with the value given last: a model holds
// one constraint per node and freedom, and its constraint file is refused
// otherwise, so the imported model saves and opens again.
TEST(CosmosModelFile, AFreedomHeldTwiceIsHeldOnceAndTheModelOpensAgain) {
  model::Document d;
  newmodel(d);
  const std::string file = text(
      "N,1,0,0,0|N,2,1,0,0|N,3,1,1,0|N,4,0,0,0|"
      "E,1,1,2,3,3|"
      "D,1,UX,1|D,2,UY,0|D,1,UX,0.5|D,4,UX,0.25|D,4,UZ,0|");
  const ExchangeResult r = exchange::readmodtext(d, file, "m.mod");
  ASSERT_TRUE(r.ok) << r.message;
  const model::Model& m = d.model;
  ASSERT_EQ(m.ncons, 3);  // node 4 merged into node 1
  EXPECT_EQ(m.consnode[1], 1);
  EXPECT_EQ(m.consdof[1], 1);
  EXPECT_FLOAT_EQ(m.consval[1], 0.25f);
  EXPECT_EQ(m.consnode[2], 2);
  EXPECT_EQ(m.consnode[3], 1);
  EXPECT_EQ(m.consdof[3], 3);
  ASSERT_FALSE(r.notices.empty());
  EXPECT_NE(r.notices[0].find("2 constraints held a node's freedom that was held already"), std::string::npos)
      << r.notices[0];

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cosmos_twice_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  d.model.analysis.renumber = 0;
  ASSERT_TRUE(model::savemodel(d, folder / "imported").ok());
  const model::OpenResult opened = model::openmodel(d, folder / "imported");
  EXPECT_TRUE(opened.opened());
  EXPECT_EQ(d.model.ncons, 3);
  std::filesystem::remove_all(folder);
}

}  // namespace
