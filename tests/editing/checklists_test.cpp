// The coincident-node and node-number difference lists: exact lines in
// print zones of 14 columns, and the files they go to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editing/checklists.h"
#include "editing/fixture.h"
#include "support/files.h"
#include "support/folders.h"

using namespace editing;

namespace {

// One line of four zones: each of the first three fields padded to 14
// columns.
std::string line(const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
  auto zone = [](std::string s) {
    s.resize(14, ' ');
    return s;
  };
  return zone(a) + zone(b) + zone(c) + d + "\r\n";
}

TEST(CheckLists, CoincidentNodes) {
  EditFixture f;
  for (int n = 1; n <= 12; ++n) f.node(static_cast<float>(n), 0, 0);
  f.m.nodes(0, 3, 0) = f.m.nodes(0, 8, 0) = 20;
  f.m.nodes(0, 12, 0) = 20.0005f;
  f.m.nodes(0, 5, 0) = 0;
  f.m.nodes(0, 6, 0) = 0.001f;  // the tolerance apart, as near as a single holds it
  f.m.nodename[8] = "Top";
  EXPECT_EQ(coincidentlist(f.m, 0.001),
            line(" 3 ", " 8 ", "", "Top") + line(" 3 ", " 12 ", "", "") + line(" 8 ", " 12 ", "Top", ""));
  EditFixture apart;
  apart.node(0, 0, 0);
  apart.node(0.25f, 0, 0);
  EXPECT_EQ(coincidentlist(apart.m, 0.25), "");  // exactly the tolerance apart
  EXPECT_EQ(coincidentlist(apart.m, 0.2500001), line(" 1 ", " 2 ", "", ""));
}

TEST(CheckLists, NumberDifferences) {
  struct Case {
    const char* name;
    int nodes;
    std::vector<std::vector<int>> elements;  // type, nodes
    std::vector<std::string> first;          // the first lines, then rows of 0
  };
  const Case cases[] = {
      {"one beam", 40, {{7, 2, 40}}, {line(" 1 ", " 2 ", " 38 ", " 40 ")}},
      {"a quadrilateral",
       30,
       {{6, 5, 9, 6, 30}},
       {line(" 1 ", " 5 ", " 25 ", " 30 "), line(" 2 ", " 6 ", " 24 ", " 30 "),
        line(" 3 ", " 9 ", " 21 ", " 30 ")}},
      {"equal differences in the order the swaps leave them",
       8,
       {{7, 1, 2}, {7, 2, 3}, {7, 3, 8}},
       {line(" 1 ", " 3 ", " 5 ", " 8 "), line(" 2 ", " 2 ", " 1 ", " 3 "),
        line(" 3 ", " 1 ", " 1 ", " 2 ")}},
      {"no elements", 3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    for (int n = 1; n <= c.nodes; ++n) f.node(static_cast<float>(n), 0, 0);
    for (const auto& e : c.elements) f.element(e[0], std::vector<int>(e.begin() + 1, e.end()));
    std::string expected;
    for (const std::string& l : c.first) expected += l;
    for (int j = static_cast<int>(c.first.size()) + 1; j <= c.nodes; ++j)
      expected += line(" " + std::to_string(j) + " ", " 0 ", " 0 ", " 0 ");
    EXPECT_EQ(numberinglist(f.m), expected);
  }
}

TEST(CheckLists, FilesBesideTheModel) {
  const std::filesystem::path dir = testfolders::freshFolder("checklists");
  const std::string base = (dir / "frame").string();
  testfiles::writeFile(base + ".txt", "the description");
  EXPECT_EQ(coincidentfile(base), dir / "frame_coincident.txt");
  EXPECT_EQ(numberingfile(base), dir / "frame_numbering.txt");
  EXPECT_EQ(writechecklist(base, numberingfile(base), "x\r\n"), "");
  EXPECT_EQ(testfiles::readFile(base + "_numbering.txt"), "x\r\n");
  EXPECT_EQ(testfiles::readFile(base + ".txt"), "the description");

  EXPECT_NE(writechecklist("", coincidentfile(""), "x"), "");  // no model name yet
  EXPECT_NE(writechecklist("None", coincidentfile("None"), "x"), "");
  const std::string missing = (dir / "gone" / "frame").string();
  const std::string error = writechecklist(missing, coincidentfile(missing), "x");
  EXPECT_NE(error.find("frame_coincident.txt"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
