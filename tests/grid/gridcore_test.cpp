// The grid's tables without a screen: cell formats, the converters, the
// write-back of edited cells (untouched values keep their precision), the
// new item row, the name rule, deletions and the refusals that leave the
// model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "fixture.h"
#include "editing/editcommands.h"
#include "model/modelfiles.h"
#include "model/undo.h"

using namespace grid;

TEST(GridFormats, PatternsOfTheCells) {
  struct Case {
    std::string (*format)(double);
    double value;
    const char* text;
  };
  const Case cases[] = {
      {fixed2, 12.5, "12.50"},      {fixed2, -3.456, "-3.46"},   {fixed2, 0, "0.00"},
      {whole, 7, "7"},              {whole, 0, "0"},             {degrees, 30, "30."},
      {degrees, 12.5, "12.5"},      {degrees, 0.25, ".25"},      {number8, 12, "12"},
      {number8, 0, ""},             {exp2, 1234.5, "1.23E+03"},  {exp2, -0.001, "-1.00E-03"},
      {exp2, 0, "0.00E+00"},        {general, 9.81, "9.81"},     {general, 1.5, "1.5"},
      {general, 0, "0"},            {general, 12, "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format(c.value), c.text) << c.value;
  EXPECT_EQ(generalsingle(1.35f), "1.35");
}

TEST_F(GridModel, ConvertersMatchExactlyAndSayWhenNothingMatches) {
  EXPECT_EQ(labeltonum("FY"), 2);
  EXPECT_EQ(labeltonum("RZ"), 6);
  EXPECT_EQ(labeltonum("DY"), 2);
  EXPECT_EQ(labeltonum("dz"), 0);
  EXPECT_EQ(loadcaselabel("Wind load"), 8);
  EXPECT_EQ(loadcaselabel("Applied loads"), 0);
  EXPECT_EQ(loadcaselabel("wind"), -1);
  EXPECT_EQ(loadcasename(m, "Live"), 2);
  EXPECT_EQ(loadcasename(m, "Snow"), 0);
}

TEST_F(GridModel, TablesShowTheirRowsHeadingsAndNewRow) {
  open(kNodalLoads);
  g.choose(0, kNodalLoads);
  EXPECT_EQ(g.gridrows(0), 3);
  EXPECT_EQ(g.gridrows(1), 4);
  EXPECT_EQ(g.rowheading(1, 4), "New");
  EXPECT_EQ(g.text(1, 1, 1), "Dead");
  EXPECT_EQ(g.text(1, 1, 4), "1.23E+03");
  EXPECT_EQ(g.text(1, 3, 3), "MZ");
  EXPECT_EQ(g.text(1, 3, 1), "Live");

  g.choose(1, kElements);
  EXPECT_EQ(g.text(1, 2, 2), "Tri");
  EXPECT_EQ(g.text(1, 2, 4), "top");  // node 3 by its name
  EXPECT_EQ(g.text(1, 2, 5), "4");
  EXPECT_EQ(g.text(1, 1, 5), "");     // a bar has two nodes
  EXPECT_EQ(g.text(1, 1, 8), "45.");
  EXPECT_EQ(g.text(1, 2, 7), "GR 2");

  g.choose(1, kCombinations);
  EXPECT_EQ(g.sheet[1]->heading(3), "Live");
  EXPECT_EQ(g.text(1, 1, 2), "1.35");

  g.choose(1, kGroups);
  EXPECT_EQ(g.sheet[1]->heading(5), "Thickness | Area");
  EXPECT_EQ(g.text(1, 2, 5), "3.14E+01");

  // No rows: the editable grid has the "New" row only.
  m.ncons = 0;
  g.choose(0, kConstraints);
  g.choose(1, kConstraints);
  EXPECT_EQ(g.gridrows(0), 0);
  EXPECT_EQ(g.gridrows(1), 1);
}

TEST_F(GridModel, NodeTableListsTheSelectionInItsOrderOrEveryNode) {
  open(kNodes);
  EXPECT_EQ(g.gridrows(0), 5);
  for (int n : {5, 2, 4}) editing::appendnode(doc.selection, n);
  g.show(1);
  ASSERT_EQ(g.sheet[1]->rows(), 3);
  EXPECT_EQ(g.text(1, 2, 2), "2.47");
  ASSERT_TRUE(type(2, 2, "10").ok);
  EXPECT_EQ(m.nodes(0, 2, 0), 10.0f);
  EXPECT_EQ(m.nodecount(), 5);
}

TEST_F(GridModel, OpeningWithElementsSelectedListsTheirNodes) {
  editing::appendelem(doc.selection, 3);
  open(kElements);
  EXPECT_EQ(g.sheet[0]->rows(), 2);  // nodes 4 and 5
  EXPECT_EQ(g.text(0, 1, 1), "4");
  EXPECT_EQ(g.sheet[1]->rows(), 1);
}

TEST_F(GridModel, EditingOneCoordinateLeavesEveryOtherBitIdenticalThroughSaveAndReload) {
  std::vector<std::uint32_t> before;
  for (int n = 1; n <= 5; ++n)
    for (int k = 0; k < 3; ++k) before.push_back(bits(m.nodes(0, n, k)));
  open(kNodes);
  ASSERT_TRUE(type(2, 3, "0.5").ok);  // y of node 2
  before[(2 - 1) * 3 + 1] = bits(0.5f);
  EXPECT_EQ(g.text(1, 2, 3), "0.50");
  EXPECT_EQ(m.modelchanged, 1);

  const auto dir = std::filesystem::temp_directory_path() / ("gridtek" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto base = dir / "model";
  m.analysis.renumber = 0;
  ASSERT_TRUE(model::writetek(m, base).ok());
  ASSERT_TRUE(model::writemlt(m, base).ok());  // the groups its elements name
  model::Document back;
  testscene::sizetables(back, {20, 20, 10, 5, 10, 10, 4});
  testscene::settypes(back.model);
  ASSERT_TRUE(model::readtek(back.model, base).ok());
  std::filesystem::remove_all(dir);
  std::vector<std::uint32_t> after;
  for (int n = 1; n <= 5; ++n)
    for (int k = 0; k < 3; ++k) after.push_back(bits(back.model.nodes(0, n, k)));
  EXPECT_EQ(after, before);
}

TEST_F(GridModel, NodeCellsTakeNumbersEmptyAsZeroAndNewNodes) {
  open(kNodes);
  ASSERT_TRUE(type(1, 4, "").ok);  // an emptied z stores 0
  EXPECT_EQ(m.nodes(0, 1, 2), 0.0f);
  ASSERT_TRUE(type(3, 1, "renamed").ok);  // the ID is not stored
  EXPECT_EQ(m.nodename[3], "top");
  EXPECT_FALSE(type(1, 2, "1e40").ok);  // beyond single precision
  g.discard();

  // "New" answered Yes: node 6 with the typed coordinate and 0 elsewhere.
  g.appendrow();
  ASSERT_TRUE(type(6, 3, "2.5").ok);
  EXPECT_EQ(m.nodecount(), 6);
  EXPECT_EQ(m.nodes(0, 6, 1), 2.5f);
  EXPECT_EQ(m.nodes(0, 6, 0), 0.0f);
  // Answered No: the "New" row is not stored.
  ASSERT_TRUE(type(7, 2, "9").ok);
  EXPECT_EQ(m.nodecount(), 6);
}

// The numbers of every table as a snapshot: single-precision values to the
// bit, double values as they are.
struct Numbers {
  std::vector<float> singles;
  std::vector<double> doubles;
  explicit Numbers(const model::Model& m) {
    for (const auto* a : {&m.nodes.data, &m.combfactor.data, &m.loadval.data, &m.elemloads.data})
      singles.insert(singles.end(), a->begin(), a->end());
    singles.insert(singles.end(), m.consval.begin(), m.consval.end());
    doubles.insert(doubles.end(), m.groupprop.data.begin(), m.groupprop.data.end());
    doubles.insert(doubles.end(), m.lcparam.data.begin(), m.lcparam.data.end());
    doubles.insert(doubles.end(), m.elemrot.begin(), m.elemrot.end());
  }
};

// A cell's editor starts from the stored value, not from the rounded text
// the cell shows: Enter on it, in every number cell of every table, stores
// what was there (double values to 15 digits).
TEST_F(GridModel, EditorsStartFromTheStoredValueAndEnterKeepsIt) {
  m.nodes(0, 1, 0) = 0.000123456f;
  m.nodes(0, 1, 1) = 7.123456f;
  m.nodes(0, 2, 2) = 1.0e-30f;
  open(kNodes);
  EXPECT_EQ(g.text(1, 1, 2), "0.00");
  EXPECT_EQ(g.text(1, 1, 3), "7.12");
  EXPECT_EQ(g.edittext(1, 3), "7.123456");
  EXPECT_EQ(g.edittext(1, 1), "1");  // the ID as it shows

  const Numbers before(m);
  const struct {
    Table t;
    int first, last;  // the number columns
  } tables[] = {{kNodes, 2, 4},      {kElements, 8, 8},   {kGroups, 2, 13},         {kConstraints, 3, 3},
                {kLoadcases, 3, 7},  {kNodalLoads, 4, 4}, {kElementLoads, 4, 4}, {kCombinations, 2, 3}};
  for (const auto& tb : tables) {
    open(tb.t);
    for (int r = 1; r <= g.sheet[1]->rows(); ++r)
      for (int c = tb.first; c <= tb.last; ++c) {
        SCOPED_TRACE(std::to_string(tb.t) + ": row " + std::to_string(r) + " column " + std::to_string(c));
        ASSERT_TRUE(type(r, c, g.edittext(r, c)).ok);
      }
  }
  const Numbers after(m);
  ASSERT_EQ(after.singles.size(), before.singles.size());
  for (std::size_t i = 0; i < after.singles.size(); ++i) EXPECT_EQ(bits(after.singles[i]), bits(before.singles[i])) << i;
  ASSERT_EQ(after.doubles.size(), before.doubles.size());
  for (std::size_t i = 0; i < after.doubles.size(); ++i)
    EXPECT_NEAR(after.doubles[i], before.doubles[i], 1e-14 * std::fabs(before.doubles[i])) << i;

  // What a refused store left typed is where the editor starts again.
  open(kNodes);
  EXPECT_FALSE(type(2, 2, "1e40").ok);
  EXPECT_EQ(g.edittext(2, 2), "1e40");
}

// A text that is no number in a number cell is refused with the cell named,
// and nothing of the store is kept (the typed text stays, to be mended).
TEST_F(GridModel, NumberCellsRefuseTextThatIsNoNumber) {
  const struct {
    Table t;
    int r, c;
    const char* text;
    const char* says;
  } cases[] = {
      {kNodes, 2, 2, "1OO", "Row 2, x: \"1OO\" is not a number"},
      {kNodes, 1, 4, "abc", "Row 1, z: \"abc\" is not a number"},
      {kElements, 1, 8, "forty", "Row 1, Rotate: \"forty\" is not a number"},
      {kGroups, 2, 3, "0,3", "Row 2, Poisson ratio: \"0,3\" is not a number"},
      {kConstraints, 1, 3, "1..5", "Row 1, value: \"1..5\" is not a number"},
      {kLoadcases, 1, 4, "x", "Row 1, value2: \"x\" is not a number"},
      {kNodalLoads, 1, 4, "12kN", "Row 1, value: \"12kN\" is not a number"},
      {kElementLoads, 2, 4, "-", "Row 2, value: \"-\" is not a number"},
      {kCombinations, 1, 2, "one", "Row 1, Dead: \"one\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    open(c.t);
    const Numbers before(m);
    const Outcome out = type(c.r, c.c, c.text);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, c.says);
    EXPECT_TRUE(g.pending(c.r, c.c));
    EXPECT_EQ(m.modelchanged, 0);
    const Numbers after(m);
    EXPECT_EQ(after.singles, before.singles);
    EXPECT_EQ(after.doubles, before.doubles);
    g.discard();
  }
}

// A number beyond what the model files hold is refused by the same rule in
// every table: the load cases' values are read as single precision, as the
// node coordinates, loads and factors are.
TEST_F(GridModel, NumberCellsRefuseWhatTheFilesCannotHold) {
  const struct {
    Table t;
    int r, c;
    const char* text;
    const char* says;
  } cases[] = {
      {kNodes, 2, 2, "4e38", "Row 2, x: the number \"4e38\" is out of range"},
      {kLoadcases, 1, 3, "5e38", "Row 1, value1: the number \"5e38\" is out of range"},
      {kLoadcases, 1, 7, "-4E+38", "Row 1, value5: the number \"-4E+38\" is out of range"},
      {kNodalLoads, 1, 4, "1e39", "Row 1, value: the number \"1e39\" is out of range"},
      {kCombinations, 1, 2, "5e38", "Row 1, Dead: the number \"5e38\" is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    open(c.t);
    const Numbers before(m);
    const Outcome out = type(c.r, c.c, c.text);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, c.says);
    const Numbers after(m);
    EXPECT_EQ(after.singles, before.singles);
    EXPECT_EQ(after.doubles, before.doubles);
    g.discard();
  }
  // The largest single-precision value is still a number.
  open(kLoadcases);
  ASSERT_TRUE(type(1, 3, "3.4e38").ok);
  EXPECT_EQ(m.lcparam(1, 0), 3.4e38);
}

// A refusal names the cell just typed when that cannot be stored, not a
// cell typed before in the same row that still waits to be put right; the
// one typed before is named (with its column) once what was typed now
// would be stored. What waits unstored is listed by row and column.
TEST_F(GridModel, ARefusalNamesTheCellJustTyped) {
  open(kNodes);
  const Numbers before(m);
  ASSERT_FALSE(type(2, 2, "4e38").ok);  // x
  Outcome out = type(2, 4, "5e38");      // z: named, not the x before it
  EXPECT_EQ(out.message, "Row 2, z: the number \"5e38\" is out of range");
  out = type(2, 3, "1.5");  // y: stored with the row only once x and z are put right
  EXPECT_EQ(out.message, "Row 2, x: the number \"4e38\" is out of range");
  out = type(3, 3, "zz");  // another row: its own cell is named
  EXPECT_EQ(out.message, "Row 3, y: \"zz\" is not a number");
  EXPECT_TRUE(g.unstored());
  EXPECT_EQ(g.unstoredcells(), "row 2 (x, y, z), row 3 (y)");
  const Numbers after(m);
  EXPECT_EQ(after.singles, before.singles);
  // Put right, the rows are stored whole.
  ASSERT_FALSE(type(2, 2, "7").ok);  // z and row 3 still refused
  ASSERT_FALSE(type(2, 4, "8").ok);  // row 3's y still refused
  ASSERT_TRUE(type(3, 3, "9").ok);
  EXPECT_FALSE(g.unstored());
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 0), 7);
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 1), 1.5f);
  EXPECT_FLOAT_EQ(m.nodes(0, 2, 2), 8);
  EXPECT_FLOAT_EQ(m.nodes(0, 3, 1), 9);
}

TEST_F(GridModel, ElementRowsResolveNamesAndRefuseWhatNamesNothing) {
  open(kElements);
  ASSERT_TRUE(type(1, 4, "top").ok);  // Node 2 of element 1 by name
  EXPECT_EQ(m.elements(1, 2), 3);
  ASSERT_TRUE(type(3, 3, "5").ok);
  EXPECT_EQ(m.elements(3, 1), 5);
  ASSERT_TRUE(type(1, 7, "GR 2").ok);
  EXPECT_EQ(m.elemgroup[1], 2);
  ASSERT_TRUE(type(1, 8, "30").ok);
  EXPECT_NEAR(m.elemrot[1], 30 * std::numbers::pi / 180, 1e-15);
  // An untouched rotation keeps every digit when another cell is stored.
  const double rot = m.elemrot[1] = 0.123456789;
  ASSERT_TRUE(type(1, 3, "2").ok);
  EXPECT_EQ(m.elemrot[1], rot);

  const model::Model kept = m;
  struct Case {
    int col;
    const char* text;
    const char* says;
  } refusals[] = {
      {2, "Beam", "no element type is named \"Beam\""},
      {3, "9", "Node 1 \"9\" is no node"},
      {4, "bottom", "Node 2 \"bottom\" is no node"},
      {7, "GR 9", "no group is named \"GR 9\""},
      {2, "Tri", "Node 3 is missing"},  // a bar turned into a three-node type
      {8, "1e308", "the number \"1e308\" is out of range"},  // no angle in radians
  };
  for (const Case& c : refusals) {
    const Outcome out = type(3, c.col, c.text);
    EXPECT_FALSE(out.ok) << c.text;
    EXPECT_EQ(out.message, std::string(c.col == 8 ? "Row 3, Rotate: " : "Row 3: ") + c.says);
    EXPECT_TRUE(g.pending(3, c.col));
    g.discard();
  }
  EXPECT_EQ(kept.elements.data, m.elements.data);
  EXPECT_EQ(kept.elemgroup, m.elemgroup);
}

TEST_F(GridModel, NewElementIsStoredOnceItsRowIsComplete) {
  open(kElements);
  g.appendrow();
  EXPECT_FALSE(type(4, 2, "Bar").ok);  // nodes still missing: kept typed
  EXPECT_TRUE(g.appended());
  EXPECT_EQ(g.text(1, 4, 2), "Bar");
  EXPECT_FALSE(type(4, 3, "1").ok);
  ASSERT_TRUE(type(4, 4, "5").ok);
  EXPECT_EQ(m.slotcount(), 4);
  EXPECT_EQ(m.elements(4, 0), 1);
  EXPECT_EQ(m.elements(4, 1), 1);
  EXPECT_EQ(m.elements(4, 2), 5);
  EXPECT_EQ(m.elemgroup[4], 1);
  EXPECT_EQ(doc.work.elemviewflag(doc.viewsets.activeview, 4), 1);  // shown where a pasted one is
  EXPECT_FALSE(g.appended());
}

TEST_F(GridModel, GroupNameRuleDefaultAndPrecision) {
  open(kGroups);
  ASSERT_TRUE(type(2, 1, "GR 1").ok);
  EXPECT_EQ(m.groupname[2], "GR 1*");
  ASSERT_TRUE(type(2, 1, "").ok);
  EXPECT_EQ(m.groupname[2], "GR 2");
  // A*, A, B: typing A for group 3 gives two stars.
  m.groupprop(0, 0) = 3;
  m.groupname[1] = "A*";
  m.groupname[2] = "A";
  m.groupname[3] = "B";
  g.show(1);
  ASSERT_TRUE(type(3, 1, "A").ok);
  EXPECT_EQ(m.groupname[3], "A**");
  // A value typed into I yy keeps the other properties as they were.
  ASSERT_TRUE(type(2, 10, "4.5").ok);
  EXPECT_EQ(m.groupprop(2, model::kIyy), 4.5);
  EXPECT_EQ(m.groupprop(2, model::kArea), 7.8512 * 4);
  // Rows 1 to 3 of the name column: the current row's name only.
  ASSERT_TRUE(g.store(1, 3, 1, 1, "Steel", 3).ok);
  EXPECT_EQ(m.groupname[1], "A*");
  EXPECT_EQ(m.groupname[3], "Steel");
  // Names the group file cannot hold are refused, as the dialogs refuse
  // them.
  for (const std::string& bad : {std::string("a\"b"), std::string("a,b"), std::string("a\nb"), std::string(81, 'x')}) {
    EXPECT_FALSE(type(3, 1, bad).ok) << bad;
    g.discard();
  }
  EXPECT_EQ(m.groupname[3], "Steel");
}

TEST_F(GridModel, NewGroupStartsClearAndDeletesFollowTheRules) {
  open(kGroups);
  m.groupmatrix(3, 2, 2) = 9;  // left over in the free place
  m.groupprop(3, model::kModulus) = 99;
  g.appendrow();
  ASSERT_TRUE(type(3, 3, "0.25").ok);
  EXPECT_EQ(m.groupcount(), 3);
  EXPECT_EQ(m.groupname[3], "GR 3");
  EXPECT_EQ(m.groupprop(3, model::kPoisson), 0.25);
  EXPECT_EQ(m.groupprop(3, model::kModulus), 0);
  EXPECT_EQ(m.groupmatrix(3, 2, 2), 0);

  EXPECT_EQ(g.remove(2).message, "Not deleted,Group in use");
  EXPECT_EQ(m.groupcount(), 3);
  ASSERT_TRUE(g.remove(1 + 2).ok);  // group 3 is used by nothing
  EXPECT_EQ(m.groupcount(), 2);
  m.elements(2, 0) = 0;  // an emptied slot still holds group 2
  EXPECT_FALSE(g.remove(2).ok);
  EXPECT_FALSE(g.remove(4).ok);  // the "New" row
}

TEST_F(GridModel, ConstraintsRefuseUnknownNodesAndDirectionsAndDeleteKeepsValues) {
  open(kConstraints);
  ASSERT_TRUE(type(1, 2, "RZ").ok);
  EXPECT_EQ(m.consdof[1], 6);
  EXPECT_EQ(type(1, 2, "dz").message, "Row 1: no direction is named \"dz\"");
  g.discard();
  EXPECT_EQ(type(1, 1, "12.7").message, "Row 1: \"12.7\" is no node");
  g.discard();
  EXPECT_EQ(m.consnode[1], 1);
  const float third = m.consval[3];
  ASSERT_TRUE(g.remove(2).ok);
  EXPECT_EQ(m.ncons, 2);
  EXPECT_EQ(m.consnode[2], 3);
  EXPECT_EQ(bits(m.consval[2]), bits(third));
  // A new constraint needs its node; the direction defaults to DX.
  g.appendrow();
  EXPECT_FALSE(type(3, 3, "0.5").ok);
  ASSERT_TRUE(type(3, 1, "4").ok);
  EXPECT_EQ(m.ncons, 3);
  EXPECT_EQ(m.consdof[3], 1);
  EXPECT_EQ(m.consval[3], 0.5f);
}

// A row that would hold a node's freedom that another row holds is
// refused: both programs refuse a constraint file holding a freedom twice
// with two values, so the model saved would not open again. Before, the
// grid took it and the save wrote both lines.
TEST_F(GridModel, AConstraintRowThatHoldsAFreedomAgainIsRefused) {
  open(kConstraints);
  ASSERT_TRUE(type(2, 1, "1").ok);  // node 1 in DY beside node 1 in DX: two freedoms
  EXPECT_EQ(type(2, 2, "DX").message, "Row 2: node 1 is held in DX by row 1 already");
  g.discard();
  EXPECT_EQ(m.consdof[2], 2);
  g.appendrow();
  ASSERT_TRUE(type(4, 1, "3").ok);  // node 3 in DX (the default)
  EXPECT_EQ(type(4, 2, "DZ").message, "Row 4: node 3 is held in DZ by row 3 already");
  g.discard();
  EXPECT_EQ(m.ncons, 4);
  EXPECT_EQ(m.consdof[4], 1);
  // Two rows typed at once into the same node and freedom.
  EXPECT_EQ(g.store(1, 2, 2, 2, "RZ", 1).message, "Row 2: node 1 is held in RZ by row 1 already");
  g.discard();
  EXPECT_EQ(m.consdof[1], 1);
  EXPECT_EQ(m.consdof[2], 2);
}

TEST_F(GridModel, LoadCaseRowsNamesTypesAndParameters) {
  open(kLoadcases);
  ASSERT_TRUE(type(2, 1, "Dead").ok);
  EXPECT_EQ(m.lcname[2], "Dead*");
  ASSERT_TRUE(type(2, 1, "").ok);
  EXPECT_EQ(m.lcname[2], "LC 2");
  ASSERT_TRUE(type(1, 2, "Wind load").ok);
  EXPECT_EQ(m.lctype[1], 8);
  EXPECT_EQ(type(1, 2, "Snow").message, "Row 1: no load case type is named \"Snow\"");
  g.discard();
  EXPECT_EQ(m.lctype[1], 8);
  ASSERT_TRUE(type(1, 4, " ").ok);  // an emptied value2 stores 0
  EXPECT_EQ(m.lcparam(1, 1), 0);
  EXPECT_EQ(m.lcparam(1, 2), 0.1 * 3);  // untouched: as it was
  g.appendrow();
  ASSERT_TRUE(type(3, 5, "7.5").ok);
  EXPECT_EQ(m.loadcasecount(), 3);
  EXPECT_EQ(m.lcname[3], "LC 3");
  EXPECT_EQ(m.lctype[3], 0);
  EXPECT_EQ(m.lcparam(3, 2), 7.5);
  EXPECT_EQ(m.lcparam(3, 0), 0);
  EXPECT_EQ(m.loadnode(3, 0), 0);
  g.choose(1, kCombinations);
  EXPECT_EQ(g.sheet[1]->heading(4), "LC 3");
}

TEST_F(GridModel, DeletingALoadCaseTakesItsLoadsAndFactorsAlong) {
  open(kLoadcases);
  ASSERT_TRUE(g.remove(1).ok);
  EXPECT_EQ(m.modelchanged, 1);  // the change is saved or asked about
  EXPECT_EQ(m.loadcasecount(), 1);
  EXPECT_EQ(m.lcname[1], "Live");
  EXPECT_EQ(m.lctype[1], 8);
  ASSERT_EQ(m.loadnode(1, 0), 1);
  EXPECT_EQ(m.loadnode(1, 1), 5);
  EXPECT_EQ(m.loadval(1, 1), 9.87654f);
  EXPECT_EQ(m.elemloads(1, 1, 0), 3.0f);
  EXPECT_EQ(m.combfactor(1, 1), 1.5f);
  EXPECT_EQ(g.remove(1).message, "Not allowed, one loadcase minimum");
  EXPECT_FALSE(g.remove(2).ok);  // the "New" row
  EXPECT_EQ(m.loadcasecount(), 1);
}

TEST_F(GridModel, CombinationRowsAndDeletes) {
  open(kCombinations);
  ASSERT_TRUE(type(1, 3, "").ok);
  EXPECT_EQ(m.combfactor(1, 2), 0.0f);
  EXPECT_EQ(m.combfactor(1, 1), 1.35f);
  g.appendrow();
  ASSERT_TRUE(type(2, 2, "2").ok);
  EXPECT_EQ(m.combcount(), 2);
  EXPECT_EQ(m.combname[2], "LCOMB 2");
  EXPECT_EQ(m.combfactor(2, 1), 2.0f);
  ASSERT_TRUE(g.remove(1).ok);
  EXPECT_EQ(m.combname[1], "LCOMB 2");
  EXPECT_EQ(g.remove(1).message, "Not allowed, one loadcombination minimum");
}

TEST_F(GridModel, NodalLoadRowsMoveBetweenLoadCasesAndKeepTheirValues) {
  open(kNodalLoads);
  const float small = m.loadval(1, 2);
  ASSERT_TRUE(type(1, 1, "Live").ok);
  ASSERT_EQ(m.loadnode(1, 0), 1);
  ASSERT_EQ(m.loadnode(2, 0), 2);
  EXPECT_EQ(m.loadnode(2, 1), 2);  // the moved row comes first
  EXPECT_EQ(m.loadval(2, 1), 1234.5f);
  EXPECT_EQ(bits(m.loadval(1, 1)), bits(small));
  EXPECT_EQ(g.text(1, 1, 1), "Dead");

  ASSERT_TRUE(type(3, 3, "DY").ok);
  EXPECT_EQ(m.loaddof(2, 2), 2);
  EXPECT_EQ(g.text(1, 3, 3), "FY");

  const model::Model kept = m;
  struct Case {
    int col;
    const char* text;
    const char* says;
  } refusals[] = {
      {1, "Snow", "Row 2: no load case is named \"Snow\""},
      {2, "99", "Row 2: \"99\" is no node"},
      {3, "up", "Row 2: no direction is named \"up\""},
  };
  for (const Case& c : refusals) {
    EXPECT_EQ(type(2, c.col, c.text).message, c.says);
    g.discard();
  }
  EXPECT_EQ(kept.loadnode.data, m.loadnode.data);

  // A new row: load case 1, direction FX and value 0 unless typed.
  g.appendrow();
  ASSERT_TRUE(type(4, 2, "4").ok);
  ASSERT_EQ(m.loadnode(1, 0), 2);
  EXPECT_EQ(m.loadnode(1, 2), 4);
  EXPECT_EQ(m.loaddof(1, 2), 1);
  EXPECT_EQ(m.loadval(1, 2), 0.0f);

  ASSERT_TRUE(g.remove(1).ok);
  EXPECT_EQ(m.loadnode(1, 0), 1);
  EXPECT_EQ(m.loadnode(1, 1), 4);
  EXPECT_EQ(m.loadnode(2, 0), 2);
}

TEST_F(GridModel, ElementLoadsTakeThreeDirectionsAndLiveElements) {
  open(kElementLoads);
  EXPECT_EQ(g.sheet[1]->heading(2), "Elem");
  EXPECT_EQ(g.sheet[1]->editor(3).items, (std::vector<std::string>{"FX", "FY", "FZ"}));
  EXPECT_EQ(g.text(1, 1, 3), "FX");
  EXPECT_FALSE(type(1, 3, "MZ").ok);
  g.discard();
  m.elements(3, 0) = 0;  // an emptied slot is no element
  EXPECT_EQ(type(1, 2, "3").message, "Row 1: \"3\" is no element");
  g.discard();
  ASSERT_TRUE(type(1, 4, "-5").ok);
  EXPECT_EQ(m.elemloads(1, 1, 2), -5.0f);
  EXPECT_EQ(m.elemloads(2, 1, 2), -2.71828f);
}

TEST_F(GridModel, MultiRowPasteStoresEveryPastedCellAndUndoPutsItBack) {
  open(kNodes);
  const float y3 = m.nodes(0, 3, 1);
  ASSERT_TRUE(g.store(2, 4, 2, 3, "7", 4).ok);
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(m.nodes(0, n, 0), 7.0f);
    EXPECT_EQ(m.nodes(0, n, 1), 7.0f);
  }
  EXPECT_EQ(m.nodes(0, 1, 0), 1.23456f);
  EXPECT_EQ(m.nodes(0, 5, 2), -2.8512f);
  // Undo puts the three nodes back.
  ASSERT_TRUE(model::undo(doc));
  EXPECT_EQ(bits(m.nodes(0, 3, 1)), bits(y3));
  EXPECT_EQ(m.nodes(0, 2, 0), 2.46912f);
}

TEST_F(GridModel, DeletingANodeOrElementRowDeletesThatItemOnly) {
  open(kNodes);
  editing::appendgraphic(doc.selection, 1, 1);
  EXPECT_EQ(g.remove(2).message, editing::kNodesStayed);  // used by elements 1 and 2
  EXPECT_EQ(m.nodecount(), 5);
  // The refused node is selected no longer: the table lists every node again.
  EXPECT_EQ(editing::nodecount(doc.selection), 0);
  g.show(1);
  EXPECT_EQ(g.sheet[1]->rows(), 5);
  g.choose(1, kElements);
  ASSERT_TRUE(g.remove(3).ok);
  EXPECT_EQ(m.slotcount(), 2);
  EXPECT_EQ(m.nodecount(), 5);  // its nodes stay
  EXPECT_EQ(editing::graphiccount(doc.selection), 1);
  g.choose(1, kNodes);
  editing::clearnodes(doc.selection);
  g.show(1);
  ASSERT_TRUE(g.remove(5).ok);
  EXPECT_EQ(m.nodecount(), 4);
  EXPECT_EQ(m.loadnode(2, 0), 0);  // the load on node 5 went with it
  EXPECT_FALSE(g.remove(5).ok);     // the "New" row
}
