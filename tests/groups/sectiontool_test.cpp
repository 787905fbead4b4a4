// The section calculator's layout by family and mode, the scaled display of
// a table row in the chosen unit, and the names it proposes.

#include <gtest/gtest.h>

#include "groups/sectiontool.h"
#include "support/folders.h"

using namespace groups;

namespace {

SectionTable table() {
  SectionTable t;
  t.resize(4);
  const char* rows[4][3] = {{"HEB 200", "HM", "mm"}, {"2L4x4x1/2", "DL", "Inch"}, {"C8x11.5", "C", "Inch"},
                            {"HEA 100", "HM", "mm"}};
  const float values[4][8] = {{7808, 1, 2, 3, 200, 200, 9, 15},
                              {7.5f, 0.6f, 11.1f, 21.6f, 4, 4, 0.5f, 0.5f},
                              {3.35f, 0.1f, 32, 1.3f, 2.26f, 8, 0.22f, 12.7f},
                              {2000, 1, 2, 3, 100, 96, 5, 8}};
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 3; ++c) t.secnames(r, c) = rows[r - 1][c - 1];
    for (int c = 1; c <= 8; ++c) t.secvalues(r, c) = values[r - 1][c - 1];
  }
  return t;
}

TEST(SectionTool, OpensOnTypedTubes) {
  const SectionTable t = table();
  SectionTool tool(&t);
  tool.open();
  const SectionForm& f = tool.form;
  EXPECT_EQ(f.familytext, "Tubular");
  EXPECT_FALSE(f.tablemode);
  EXPECT_TRUE(f.manualvisible);
  EXPECT_EQ(f.unittext, "mm");
  EXPECT_EQ(f.sectionname, "Auto name");
  EXPECT_EQ(f.dimrows, 2);
  EXPECT_EQ(f.dimcaptions[0], "OD =");
  EXPECT_EQ(f.dimcaptions[1], "WT =");
  EXPECT_EQ(f.unitcaptions[0], "L");
  EXPECT_EQ(f.dimtexts[0], "");
  EXPECT_EQ(f.sketch, 0);
  EXPECT_FALSE(f.unitsvisible);
  EXPECT_FALSE(f.rowlistvisible);
  EXPECT_TRUE(f.namevisible);
  EXPECT_TRUE(f.message.empty());
}

TEST(SectionTool, TableRowsShowInTheChosenUnit) {
  const SectionTable t = table();
  SectionTool tool(&t);
  tool.open();
  tool.onFamily("H-Beam Metric");
  tool.onMode(true);
  // The family's rows in file order; the first is chosen.
  EXPECT_EQ(tool.form.rows, (std::vector<std::string>{"HEB 200", "HEA 100"}));
  EXPECT_EQ(tool.form.rowtext, "HEB 200");
  EXPECT_EQ(tool.secrow, 1);
  EXPECT_TRUE(tool.form.unitsvisible);
  EXPECT_FALSE(tool.form.dimseditable);
  EXPECT_EQ(tool.form.dimtexts[0], "200");

  tool.onUnit("m");
  EXPECT_EQ(tool.form.dimtexts[0], "0.2");
  EXPECT_EQ(tool.form.unitcaptions[0], "m");
  EXPECT_DOUBLE_EQ(tool.secscale, 0.001);

  tool.onUnit("Inch");
  EXPECT_DOUBLE_EQ(tool.secscale, 0.001 / 0.0254);
  EXPECT_NEAR(std::stod(tool.form.dimtexts[0]), 7.874, 1e-3);

  // A single-precision table value in its own unit: its 7 digits, without
  // the noise of its double form (12.6999998092651).
  tool.onFamily("C Profile US");
  EXPECT_EQ(tool.form.rowtext, "C8x11.5");
  tool.onUnit("Inch");
  EXPECT_EQ(tool.form.dimtexts[3], "12.7");

  // A text that names no row: row 0, zeros, the factor of metres.
  tool.onRow("nothing");
  EXPECT_EQ(tool.secrow, 0);
  EXPECT_EQ(tool.form.dimtexts[0], "0");
  EXPECT_DOUBLE_EQ(tool.secscale, 1 / 0.0254);
}

TEST(SectionTool, FamiliesChangeTheLayout) {
  const SectionTable t = table();
  SectionTool tool(&t);
  tool.open();

  tool.onFamily("Prismatic Bar");
  EXPECT_EQ(tool.form.dimrows, 2);
  EXPECT_EQ(tool.form.dimcaptions[0], "B =");
  EXPECT_EQ(tool.form.dimcaptions[1], "H =");
  EXPECT_EQ(tool.form.sketch, 7);

  // Double angles come from the table only; leaving them shows the manual
  // option again but keeps table mode.
  tool.onFamily("DL Profile US");
  EXPECT_FALSE(tool.form.manualvisible);
  EXPECT_TRUE(tool.form.tablemode);
  EXPECT_EQ(tool.form.rows, std::vector<std::string>{"2L4x4x1/2"});
  tool.onFamily("Tubular");
  EXPECT_TRUE(tool.form.manualvisible);
  EXPECT_TRUE(tool.form.tablemode);

  // A typed family text that is no entry hides every row and sketch.
  tool.onFamily("Z Profile");
  EXPECT_EQ(tool.form.dimrows, 0);
  EXPECT_EQ(tool.form.sketch, -1);
}

TEST(SectionTool, ManualInputProposesAModifiedName) {
  const SectionTable t = table();
  SectionTool tool(&t);
  tool.open();
  tool.onFamily("C Profile US");
  EXPECT_EQ(tool.form.sectionname, "C Profile US Mod.");
  tool.onMode(true);
  EXPECT_EQ(tool.form.rowtext, "C8x11.5");
  tool.onMode(false);
  EXPECT_EQ(tool.form.sectionname, "C8x11.5 Mod.");
  EXPECT_TRUE(tool.form.dimseditable);
  EXPECT_EQ(tool.form.unitcaptions[0], "L");

  // A field left empty or not a number shows 0.
  tool.form.dimtexts[1] = "";
  tool.form.dimtexts[2] = "x";
  tool.form.dimtexts[3] = "2.5";
  for (int k = 1; k <= 3; ++k) tool.onDimensionLeft(k);
  EXPECT_EQ(tool.form.dimtexts[1], "0");
  EXPECT_EQ(tool.form.dimtexts[2], "0");
  EXPECT_EQ(tool.form.dimtexts[3], "2.5");
}

TEST(SectionTool, OkRefusesWithAMessageAndCalculatesOtherwise) {
  const SectionTable t = table();
  SectionTool tool(&t);
  tool.open();
  tool.form.dimtexts = {"100", "60", "", ""};
  CalcOutput out = tool.onOK(1);
  EXPECT_FALSE(out.refusal.empty());
  EXPECT_EQ(tool.form.message, out.refusal);
  tool.form.dimtexts = {"100", "5", "", ""};
  out = tool.onOK(1);
  EXPECT_TRUE(out.refusal.empty());
  EXPECT_TRUE(tool.form.message.empty());
  EXPECT_EQ(out.groupname, "T 100X 5");

  // Table mode with a row that names nothing.
  tool.onFamily("H-Beam Metric");
  tool.onMode(true);
  tool.onRow("");
  EXPECT_FALSE(tool.onOK(1).refusal.empty());
  tool.onRow("HEA 100");
  out = tool.onOK(1);
  ASSERT_TRUE(out.fields[3]);
  EXPECT_EQ(*out.fields[3], "2000");
}

TEST(SectionTool, WithoutATableOnlyManualInputIsOffered) {
  SectionTool tool(nullptr, "the file is too short");
  tool.open();
  EXPECT_FALSE(tool.form.tableenabled);
  EXPECT_NE(tool.form.message.find("the file is too short"), std::string::npos);
  tool.onMode(true);
  EXPECT_FALSE(tool.form.tablemode);
  tool.onFamily("DL Profile US");
  EXPECT_FALSE(tool.form.tablemode);
  EXPECT_FALSE(tool.onOK(1).refusal.empty());
}

}  // namespace

namespace {

TEST(SectionLibraryRead, CacheIsReadOncePerRun) {
  const auto dir = testfolders::freshFolder("library");
  ASSERT_TRUE(rebuildsections(std::filesystem::path(FEA_DATA_DIR) / "sections.dat", dir / "sections.dig"));
  SectionLibrary lib;
  lib.readsections(dir);
  ASSERT_NE(lib.loaded(), nullptr);
  const int rows = lib.loaded()->rows();
  // A second opening reads no file.
  std::filesystem::remove(dir / "sections.dig");
  lib.readsections(dir);
  ASSERT_NE(lib.loaded(), nullptr);
  EXPECT_EQ(lib.loaded()->rows(), rows);
  // A folder without the cache: no table, and the reason.
  lib.readsections(dir / "elsewhere");
  EXPECT_EQ(lib.loaded(), nullptr);
  EXPECT_NE(lib.error.find("sections.dig"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace

// The line under the sketch says which local axis the section's parts
// follow, and it agrees with what OK calculates: where it calls I yy the
// strong axis, a section of the family typed upright (H above B) gets the
// larger second moment as I yy; every family says that a 2-D analysis
// bends about z with I zz. A text that is no family says nothing.
TEST(SectionTool, SaysWhichLocalAxisTheWebFollows) {
  SectionTool tool(nullptr);
  tool.open();
  for (int f = 0; f < kFamilyCount; ++f) {
    const std::string entry = families()[f].entry;
    tool.onFamily(entry);
    const std::string& axes = tool.form.axes;
    EXPECT_NE(axes.find("A 2-D analysis bends every beam about z, with I zz."), std::string::npos) << entry;
    if (axes.find("strong axis") == std::string::npos || f == kDLProfile) continue;
    EXPECT_NE(axes.find("follow"), std::string::npos) << entry;
    tool.form.dimtexts = {"100", "300", "8", "10"};  // B, H, tw, tf
    const CalcOutput out = tool.onOK(0);
    ASSERT_TRUE(out.fields[propertyfield(model::kIyy)] && out.fields[propertyfield(model::kIzz)]) << entry;
    EXPECT_GT(fieldvalue(*out.fields[propertyfield(model::kIyy)]), fieldvalue(*out.fields[propertyfield(model::kIzz)]))
        << entry;
  }
  tool.onFamily("H-Beam Metric");
  EXPECT_NE(tool.form.axes.find("The web (H) follows local z, the flanges (B) local y"), std::string::npos);
  tool.onFamily("Z Profile");
  EXPECT_TRUE(tool.form.axes.empty());
}
