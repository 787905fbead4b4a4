// The geometry stage: the geometry file of small models against values
// worked out by hand, the tables it leaves, and its failure cases.
#include <cmath>

#include "fixture.h"
#include "platform/io/fieldio.h"
#include "solver/driver/driver.h"
#include "solver/stiffness/geometry.h"

namespace drivertest {
namespace {

using solver::RunState;

// All fields of a text file as numbers.
std::vector<double> numbers(const fs::path& p) {
  pio::FieldReader r(readFile(p), p.string());
  std::vector<double> v;
  while (!r.atEnd()) v.push_back(r.readDouble());
  return v;
}

void expectFields(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "field " << i;
}

// A group file of `n` groups.
std::string groupfile(int n) {
  std::string mlt = std::to_string(n) + "\r\n";
  for (int g = 1; g <= n; ++g) {
    mlt += "\"GR" + std::to_string(g) + "\"\r\n";
    for (int p = 1; p <= 12; ++p) mlt += "1\r\n";
  }
  for (int r = 0; r < 6 * n; ++r) mlt += "0,0,0,0,0,0\r\n";
  return mlt;
}

class Geometry : public Folders {
 protected:
  // Runs the start window on a model of the given .tek text and returns the
  // run state; `flags` is line 2 of the control file. The model has the
  // groups 1 to 7 (`groups`, -1: no group file).
  RunState run(const std::string& tek, const std::string& flags = "0,1,0,0,1,1,1,1", bool vpl = true,
               int groups = 7) {
    writeFile(models / "m.tek", tek);
    fs::remove(models / "m.mlt");
    if (groups >= 0) writeFile(models / "m.mlt", groupfile(groups));
    if (vpl) writeFile(models / "m.vpl", "0\r\n");
    writeCtr(base("m"), flags);
    RunState rs;
    solver::startwindow(rs, appDir(), rec);
    return rs;
  }
  Recorder rec;
};

TEST_F(Geometry, WorkedExamplesGiveTheDocumentedRecords) {
  struct Case {
    const char* name;
    std::string tek;
    std::string flags;
    std::vector<double> dat;
  };
  const std::vector<Case> cases = {
      {"bar 3-4-5", "2,1\r\n0,0,0\r\n3,4,0\r\n1\r\n1,2,7\r\n", "0,1,0,0,1,1,1,1",
       {2, 6, 1, 1, 1, 2, 0.6, 0.8, 0, 5, 7, 1.5, 2, 0}},
      {"unit square type 4", "4,1\r\n0,0,0\r\n1,0,0\r\n1,1,0\r\n0,1,0\r\n4\r\n1,2,3,4,1\r\n", "0,1,0,0,1,1,1,1",
       {4, 12, 1, 4, 1, 2, 3, 4, 1, 0, 0, 0, 1, 0, 1, 0.5, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0}},
      {"triangle area 2", "3,1\r\n0,0,0\r\n2,0,0\r\n0,2,0\r\n2\r\n1,2,3,3\r\n", "0,1,0,0,1,1,1,1",
       // local corners from the centroid (2/3, 2/3): a (-2/3,-2/3) b (4/3,-2/3) c (-2/3,4/3)
       {3, 9, 1, 2, 1, 2, 3, -2, 0, 2, 0, -2, -2, 1, 0, 0, 0, 1, 0, 2, 3, 2.0 / 3, 2.0 / 3, 0}},
      {"spring", "1,1\r\n1,2,3\r\n16\r\n1,5\r\n", "0,1,3,0,1,1,1,1", {1, 6, 1, 16, 1, 5, 1, 2, 3}},
      {"link has no record", "2,2\r\n0,0,0\r\n1,0,0\r\n15\r\n1,2,1\r\n1\r\n1,2,1\r\n", "0,1,0,0,1,1,1,1",
       {2, 6, 1, 1, 1, 2, 1, 0, 0, 1, 1, 0.5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec = Recorder{};
    RunState rs = run(c.tek, c.flags);
    EXPECT_FALSE(rs.stopflag);
    EXPECT_TRUE(rec.errors.empty());
    expectFields(numbers(models / "m.DAT"), c.dat);
  }
}

TEST_F(Geometry, HalfBandFollowsLargestNodeSpanAndFreedoms) {
  // Element nodes 5 and 12 with six freedoms per node: 6 * (7 + 1).
  std::string tek = "12,1\r\n";
  for (int n = 1; n <= 12; ++n) tek += std::to_string(n) + ",0,0\r\n";
  tek += "7\r\n5,12,1\r\n";
  RunState rs = run(tek, "0,1,3,0,1,1,1,1");
  EXPECT_EQ(rs.ndof, 6);
  EXPECT_EQ(rs.halfband, 48);
  EXPECT_EQ(numbers(models / "m.DAT")[1], 48);
}

TEST_F(Geometry, Type13GivesFourTriangleRecords) {
  RunState rs = run("4,1\r\n0,0,0\r\n2,0,0\r\n2,2,0\r\n0,2,0\r\n13\r\n1,2,3,4,1\r\n");
  ASSERT_FALSE(rs.stopflag);
  EXPECT_EQ(rs.nelemrec, 4);
  solver::GeomReader rd((models / "m.DAT").string());
  const solver::GeomHeader h = rd.header();
  EXPECT_EQ(h.nelemrec, 4);
  const int corners[4][3] = {{1, 2, 3}, {1, 3, 4}, {1, 2, 4}, {2, 3, 4}};
  for (const auto& c : corners) {
    solver::GeomRecord r;
    rd.next(r);
    EXPECT_EQ(r.type, 13);
    EXPECT_EQ(r.node[0], c[0]);
    EXPECT_EQ(r.node[1], c[1]);
    EXPECT_EQ(r.node[2], c[2]);
    EXPECT_NEAR(r.area, 2.0, 1e-12);
  }
}

TEST_F(Geometry, GapFlagComesFromTheModelEvenWithoutGeometryFile) {
  const std::string gap = "2,1\r\n0,0,0\r\n1,0,0\r\n14\r\n1,2,1\r\n";
  const std::string bar = "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,1\r\n";
  EXPECT_TRUE(run(gap).gapflag);
  EXPECT_FALSE(run(bar).gapflag);
  // Stiffness and mass flags 0: no geometry file written, the old one kept,
  // the gap flag set all the same.
  writeFile(models / "m.DAT", "old");
  RunState rs = run(gap, "0,0,0,0,0,1,1,1");
  EXPECT_FALSE(rs.stopflag);
  EXPECT_TRUE(rs.gapflag);
  EXPECT_EQ(readFile(models / "m.DAT"), "old");
}

TEST_F(Geometry, FailuresSetStopFlagWithTheirDisplay) {
  struct Case {
    const char* name;
    std::string tek;
    bool vpl;
    std::vector<std::pair<int, int>> errors;
    std::vector<std::string> messages;
    int groups = 7;
  };
  const std::vector<Case> cases = {
      {"degenerate quad", "4,1\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n4\r\n1,2,3,4,1\r\n", true, {{11, 1560}}, {}},
      {"collinear triangle", "3,1\r\n0,0,0\r\n1,0,0\r\n2,0,0\r\n2\r\n1,2,3,1\r\n", true, {{11, 1180}}, {}},
      {"node beyond count", "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,3,1\r\n", true, {{9, 11110}}, {}},
      {"type outside catalogue", "2,1\r\n0,0,0\r\n1,0,0\r\n30\r\n1,2,1\r\n", true, {{9, 15010}}, {}},
      {"super element", "2,1\r\n0,0,0\r\n1,0,0\r\n100\r\n\"s\",0,2,1,2\r\n", true, {{9, 20010}}, {}},
      {"file ends early", "2,1\r\n0,0,0\r\n1,0\r\n", true, {{62, 280}}, {}},
      {"a node line with a field more", "2,1\r\n0,0,0,1\r\n1,0,0\r\n1\r\n1,2,1\r\n", true, {{13, 280}}, {}},
      {"count beyond the file", "2000000000,1\r\n0,0,0\r\n", true, {{62, 260}}, {}},
      {"missing constraints", "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,1\r\n", false, {}, {"NO CONSTRAINS DEFINED"}},
      // An element of a group that the model's files do not define, as the
      // main program refuses it.
      {"group beyond the group file", "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,3\r\n", true, {{9, 11130}}, {}, 2},
      {"group 2 without a group file", "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,2\r\n", true, {{9, 11130}}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(models / "m.vpl");
    rec = Recorder{};
    RunState rs = run(c.tek, "0,1,0,0,1,1,1,1", c.vpl, c.groups);
    EXPECT_TRUE(rs.stopflag);
    EXPECT_EQ(rec.errors, c.errors);
    EXPECT_EQ(rec.messages, c.messages);
  }
  // With the constraints missing the geometry file is complete.
  fs::remove(models / "m.vpl");
  rec = Recorder{};
  run("2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,1\r\n", "0,1,0,0,1,1,1,1", false);
  EXPECT_EQ(numbers(models / "m.DAT").size(), 3u + 11u);
}

TEST_F(Geometry, CountsBeyondSixteenBitsAreAccepted) {
  // 40001 nodes in a row, 40000 bars between neighbours.
  const int n = 40001;
  std::string tek = std::to_string(n) + "," + std::to_string(n - 1) + "\r\n";
  for (int i = 1; i <= n; ++i) tek += std::to_string(i) + ",0,0\r\n";
  for (int e = 1; e < n; ++e) tek += "1\r\n" + std::to_string(e) + "," + std::to_string(e + 1) + ",1\r\n";
  RunState rs = run(tek);
  ASSERT_FALSE(rs.stopflag);
  EXPECT_EQ(rs.nelemrec, n - 1);
  EXPECT_EQ(rs.halfband, 6);
  solver::GeomReader rd((models / "m.DAT").string());
  EXPECT_EQ(rd.header().nelemrec, n - 1);
  solver::GeomRecord r;
  for (int e = 1; e < n; ++e) rd.next(r);
  EXPECT_EQ(r.node[0], n - 1);
  EXPECT_EQ(r.node[1], n);
  EXPECT_NEAR(r.centre[0], n - 0.5, 1e-9);
}

// A bar whose nodes coincide would add nothing and leave a mechanism
// elsewhere: the stage stops and names it.
TEST_F(Geometry, ZeroLengthBarStopsTheStage) {
  RunState rs = run("2,1\r\n1,1,1\r\n1,1,1\r\n1\r\n1,2,1\r\n");
  EXPECT_TRUE(rs.stopflag);
  EXPECT_FALSE(fs::exists(models / "m.DAT"));
}

}  // namespace
}  // namespace drivertest
