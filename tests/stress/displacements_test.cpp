// The displacement reader of the stress stages and its checks against the
// model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "solver/core/stage.h"
#include "solver/core/displacements.h"

using namespace solver;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path dir;
  TempDir() {
    dir = fs::temp_directory_path() /
          ("stress_disp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
};

}  // namespace

TEST(DisplacementReader, ReadsEveryBlockInTheFreedomOrderOfTheAnalysis) {
  TempDir t;
  // Analysis type 2: DX, DY, RZ; two nodes, two load cases.
  const std::string rvp = t.write("m.RVP",
                                  "2,2\r\n1,2,3\r\n4,5,6\r\n\"END\"\r\n"
                                  "-1,-2,-3\r\n-4,-5,-6.5E-03\r\n\"END\"\r\n");
  const Displacements d = readdisplacements(rvp, {2, 2, 2}, 1);
  EXPECT_EQ(d.ndof, 3);
  EXPECT_EQ(d(1, 2, 3), 6.0);
  EXPECT_EQ(d(2, 2, 3), -6.5e-3);
  const NodeDisp n = d.node(2, 1, 1);
  EXPECT_EQ(n[0], -1.0);
  EXPECT_EQ(n[2], -3.0);
  EXPECT_EQ(n[3], 0.0);  // no freedom 4 in type 2
  EXPECT_THROW(d.node(1, 3, 1), solver::StageError);
  EXPECT_THROW(d.node(3, 1, 1), solver::StageError);

  // Three load cases, two nodes, analysis type 1.
  const std::string two = t.write("t.RVP",
                                  "2,1\n1,2\n3,4\n\"END\"\n5,6\n7,8\n\"END\"\n9,10\n11,12\n\"END\"\n");
  const Displacements e = readdisplacements(two, {2, 1, 3}, 1);
  EXPECT_EQ(e.ndof, 2);
  EXPECT_EQ(e(3, 2, 2), 12.0);
  EXPECT_EQ(e(2, 1, 1), 5.0);
}

TEST(DisplacementReader, MissingShortOrForeignFilesAreRefused) {
  TempDir t;
  const std::string good = "2,0\n1,2,3\n4,5,6\n\"END\"\n";
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    DispExpect expect;
  };
  const Case cases[] = {
      {"no file", "", {2, 0, 1}},
      {"other node count", good, {3, 0, 1}},
      {"other analysis type", good, {2, 3, 1}},
      {"unknown analysis type", "2,7\n1,2,3\n4,5,6\n\"END\"\n", {2, 7, 1}},
      {"fewer blocks than load cases", good, {2, 0, 2}},
      {"more blocks than load cases", good + "1,2,3\n4,5,6\n\"END\"\n", {2, 0, 1}},
      {"block one value short", "2,0\n1,2,3\n4,5\n\"END\"\n", {2, 0, 1}},
      {"block one value long", "2,0\n1,2,3\n4,5,6,7\n\"END\"\n", {2, 0, 1}},
      {"value not a number", "2,0\n1,x,3\n4,5,6\n\"END\"\n", {2, 0, 1}},
      {"file cut short", "2,0\n1,2,3\n4,5", {2, 0, 1}},
      {"empty file", " \r\n", {2, 0, 1}},
  };
  for (const auto& c : cases) {
    const std::string path =
        c.text.empty() ? (t.dir / "none.RVP").string() : t.write("case.RVP", c.text);
    try {
      readdisplacements(path, c.expect, 4020);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const solver::StageError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Displacements not found", 0), 0u) << c.name;
      EXPECT_EQ(e.line, 4020) << c.name;
      EXPECT_NE(e.errnum, 0) << c.name;
    }
  }
}
