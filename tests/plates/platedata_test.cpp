// The plate coefficient table "PLAT.ELM": how it is read, and the table
// shipped with the programs.
#include <gtest/gtest.h>

#include "stage_fixture.h"
#include "solver/elements/plates.h"

using namespace platetest;
using namespace solver::stiffness;
using namespace solver::elements;

TEST_F(StageRun, PlateTableLayoutsReadAlike) {
  const LocalMatrix ref = referencePlateTable();
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"one line", plateTableText(ref, 144)},
      {"twelve per line", plateTableText(ref, 12)},
      {"one per line", plateTableText(ref, 1)},
      {"a 145th value", plateTableText(ref, 12) + "99\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(app / "table", c.text);
    LocalMatrix w{};
    readplatedata(app / "table", w);
    for (int i = 1; i <= 12; ++i)
      for (int j = 1; j <= 12; ++j) ASSERT_NEAR(w(i, j), ref(i, j), 1e-13) << i << "," << j;
  }
}

TEST_F(StageRun, UnreadablePlateTables) {
  std::string good = plateTableText(referencePlateTable(), 12);
  std::string badField = good;
  badField.replace(badField.find(','), 1, ",x,");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"143 numbers", good.substr(0, good.rfind(','))},
      {"a field that is not a number", badField},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    writeText(app / "table", text);
    LocalMatrix w{};
    try {
      readplatedata(app / "table", w);
      ADD_FAILURE() << "read";
    } catch (const solver::StageError& e) {
      EXPECT_EQ(std::string(e.what()), "FILE NOT FOUND: " + (app / "table").string());
    }
  }
}

TEST(PlateTable, ShippedTableIsEightTimesTheInverseCornerMatrix) {
  LocalMatrix w{};
  readplatedata(std::filesystem::path(FEA_DATA_DIR) / "PLAT.ELM", w);
  const LocalMatrix ref = referencePlateTable();
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) EXPECT_NEAR(w(i, j), ref(i, j), 1e-12) << i << "," << j;
}
