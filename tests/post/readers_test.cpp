// Result readers on files written here: superposition with the factors of a
// combination, the record layouts of the analysis types, damaged files,
// stress blocks and the combined stress.
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include "postfixture.h"
#include "post/resultreaders.h"

using namespace posttest;
using post::ReadCode;

namespace {

// Two load cases of three nodes, six values per node.
const std::string kRvp = lines({
    "3,3",
    "1,2,3,0.1,0.2,0.3", "0,0,0,0,0,0", "-4,0.5,2,0,0,0", "\"END\"",
    "2,2,2,9,9,9", "1,-1,0,0,0,0", "0,0,4,0,0,0", "\"END\""});

class Readers : public Folder {};

TEST_F(Readers, DisplacementsAreTheFactorWeightedSumOfTheBlocks) {
  put(".RVP", kRvp);
  post::ResultInfo info;
  // Combination 2: 1 x case 1 - 1.5 x case 2; rotations are not kept.
  ASSERT_TRUE(post::readrvp(p, base, post::combrow(p.model, 2), &info).ok());
  const float want[3][3] = {{1 - 3.f, 2 - 3.f, 3 - 3.f}, {-1.5f, 1.5f, 0}, {-4, 0.5f, 2 - 6.f}};
  for (int n = 1; n <= 3; ++n)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(disp(n, c), want[n - 1][c]) << n << "," << c;
  EXPECT_NEAR(info.maxdisp, std::sqrt(16 + 0.25 + 16), 1e-6);
  EXPECT_EQ(info.blocks, 2);
  EXPECT_EQ(info.dofmode, 3);

  // Every factor 0: zero displacements, largest length 0.
  p.model.combfactor(2, 1) = 0;
  p.model.combfactor(2, 2) = 0;
  ASSERT_TRUE(post::readrvp(p, base, post::combrow(p.model, 2), &info).ok());
  EXPECT_EQ(disp(3, 0), 0);
  EXPECT_EQ(info.maxdisp, 0);
}

TEST_F(Readers, RecordLayoutsOfTheAnalysisTypes) {
  struct Case {
    int type;
    const char* record;
    float x, y, z;
  } cases[] = {
      {0, "1,2,3", 1, 2, 3},
      {1, "1,2", 1, 2, 0},
      {2, "1,2,0.7", 1, 2, 0},  // the third value is the rotation about z
      {3, "1,2,3,4,5,6", 1, 2, 3},
  };
  for (const Case& c : cases) {
    put(".RVP", lines({("1," + std::to_string(c.type)).c_str(), c.record, "\"END\""}));
    p.model.nodes(1, 1, 2) = 99;
    ASSERT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok()) << c.type;
    EXPECT_EQ(disp(1, 0), c.x) << c.type;
    EXPECT_EQ(disp(1, 1), c.y) << c.type;
    EXPECT_EQ(disp(1, 2), c.z) << c.type;
  }
}

TEST_F(Readers, DamagedDisplacementFilesLeaveNoDisplacements) {
  struct Case {
    const char* name;
    std::string text;
    ReadCode code;
  } cases[] = {
      {"header only", "3,3\r\n", ReadCode::Ok},
      {"cut in a block", lines({"3,3", "1,2,3,0,0,0", "1,2"}), ReadCode::Malformed},
      {"no end line", lines({"3,3", "1,2,3,0,0,0", "1,2,3,0,0,0", "1,2,3,0,0,0"}),
       ReadCode::Malformed},
      {"word for a number", lines({"1,3", "1,x,3,0,0,0", "\"END\""}), ReadCode::Malformed},
      {"type 7", lines({"1,7", "1", "\"END\""}), ReadCode::Malformed},
      {"fractional node count", lines({"1.5,3"}), ReadCode::Malformed},
      {"nodes beyond the table", lines({"11,0"}), ReadCode::Capacity},
      {"more blocks than load cases",
       lines({"1,0", "1,1,1", "\"END\"", "1,1,1", "\"END\"", "1,1,1", "\"END\""}),
       ReadCode::Capacity},
      {"empty", "", ReadCode::Malformed},
      {"value beyond single precision", lines({"1,0", "1,-3.5E+38,0", "\"END\""}), ReadCode::Malformed},
  };
  for (const Case& c : cases) {
    put(".RVP", c.text);
    p.model.nodes(1, 1, 0) = 42;  // an earlier result
    post::ResultInfo info;
    info.maxdisp = 7;
    const post::ReadStatus s = post::readrvp(p, base, post::combrow(p.model, 1), &info);
    EXPECT_EQ(s.code, c.code) << c.name << ": " << s.detail;
    EXPECT_EQ(disp(1, 0), 0) << c.name;  // never the earlier result
    EXPECT_EQ(info.maxdisp, 0) << c.name;
  }
  fs::remove(base.string() + ".RVP");
  EXPECT_EQ(post::readrvp(p, base, post::combrow(p.model, 1)).code, ReadCode::Missing);
}

TEST_F(Readers, NodalForcesPerBlockAndCombinedWithTotals) {
  // Node records carry a blank, not a comma, after the record number.
  put(".KRT", lines({" 2             3 ",
                     " 1 -1000,0,20,0,5,0", " 2 0,0,0,0,0,1", "0,-1000,0,20,0,5,1", "\"END\"",
                     " 1 10,0,0,0,0,0", " 2 0,10,0,0,0,0", "0,10,10,0,0,0,0", "\"END\""}));
  post::ResultInfo info;
  ASSERT_TRUE(post::readkrt(p, base, post::combrow(p.model, 2), &info).ok());
  const auto& f = p.results.nodalforces;
  EXPECT_EQ(f(1, 1, 1), -1000);
  EXPECT_EQ(f(1, 1, 3), 20);
  EXPECT_EQ(f(2, 2, 2), 10);
  EXPECT_EQ(f(1, 3, 6), 1);           // totals record of load case 1
  EXPECT_EQ(f(0, 1, 1), -1000 - 15);  // 1 x case 1 - 1.5 x case 2
  EXPECT_EQ(f(0, 3, 1), -1000 - 15);  // combined totals
  EXPECT_EQ(f(0, 3, 2), -15);
  EXPECT_EQ(p.results.forcenodes, 2);  // row 3 holds the totals, not a node

  // A plane model: FZ, MX, MY are 0 whatever the table held.
  put(".KRT", lines({"1,2", "1 5,6,7", "0,5,6,7", "\"END\""}));
  ASSERT_TRUE(post::readkrt(p, base, post::combrow(p.model, 1)).ok());
  EXPECT_EQ(f(1, 1, 1), 5);
  EXPECT_EQ(f(1, 1, 3), 0);
  EXPECT_EQ(f(1, 1, 6), 7);
  EXPECT_EQ(f(2, 2, 2), 0);  // the earlier second block is gone

  // The totals row needs row N + 1: ten nodes do not fit a table of ten.
  put(".KRT", lines({"10,0"}));
  EXPECT_EQ(post::readkrt(p, base, post::combrow(p.model, 1)).code, ReadCode::Capacity);
  EXPECT_EQ(f(1, 1, 1), 0);
  EXPECT_EQ(p.results.forcenodes, 0);
}

// A file of megabytes, whose tokens are found and parsed a window at a
// time, reads as a small one: the values, and the fault and its line when
// a record deep in the file, in a later window, is damaged.
TEST_F(Readers, ALargeForceFileReadsAsASmallOne) {
  constexpr int kNodes = 25000;  // two blocks of 25 001 records, beyond the first window
  posttest::smallmodel(p, kNodes + 2);
  auto value = [](int block, int node, int c) { return block * 1000.0 + node * 0.015625 + c; };
  auto record = [&](int block, int node) {
    std::string r = " " + std::to_string(node) + " ";
    for (int c = 1; c <= 6; ++c) r += (c > 1 ? "," : "") + std::to_string(value(block, node, c));
    return r + "\r\n";
  };
  // Line 1 the header; block b's record of node k on line 1 + (b - 1) * (kNodes + 2) + k.
  auto file = [&](const std::function<std::string(int, int)>& rec) {
    std::string t = " " + std::to_string(kNodes) + "             3 \r\n";
    for (int b = 1; b <= 2; ++b) {
      for (int k = 1; k <= kNodes; ++k) t += rec(b, k);
      t += "0," + std::to_string(b) + ",0,0,0,0,0\r\n\"END\"\r\n";
    }
    return t;
  };
  struct Case {
    const char* name;
    std::function<std::string(int, int)> rec;
    ReadCode code;
    const char* detail;  // how the detail ends
  };
  const int far = 20000;  // in block 2: line 1 + 25002 + 20000
  const Case cases[] = {
      {"intact", record, ReadCode::Ok, ""},
      {"a word for a number far in", [&](int b, int k) { return b == 2 && k == far ? " 20000 0,x,0,0,0,0\r\n" : record(b, k); },
       ReadCode::Malformed, "not a number: force value \"x\" (line 45003)"},
      {"a value beyond single precision far in",
       [&](int b, int k) { return b == 2 && k == far ? " 20000 0,0,0,0,-3.5E+38,0\r\n" : record(b, k); },
       ReadCode::Malformed, "out of range: force value \"-3.5E+38\" (line 45003)"},
      {"a quoted number far in",
       [&](int b, int k) { return b == 2 && k == far ? " 20000 0,0,\"7\",0,0,0\r\n" : record(b, k); },
       ReadCode::Malformed, "not a number: force value \"7\" (line 45003)"},
  };
  for (const Case& c : cases) {
    std::string text = file(c.rec);
    ASSERT_GT(text.size(), std::size_t{2} << 20) << c.name;
    put(".KRT", text);
    const post::ReadStatus s = post::readkrt(p, base, post::combrow(p.model, 2));
    EXPECT_EQ(s.code, c.code) << c.name << ": " << s.detail;
    const std::string d = s.detail, want = c.detail;
    EXPECT_EQ(d.substr(d.size() - std::min(d.size(), want.size())), want) << c.name;
    if (c.code != ReadCode::Ok) {
      EXPECT_EQ(p.results.forcenodes, 0) << c.name;
      continue;
    }
    const auto& f = p.results.nodalforces;
    EXPECT_EQ(p.results.forcenodes, kNodes);
    for (int k : {1, 18000, 18725, far, kNodes})
      for (int c6 = 1; c6 <= 6; ++c6) {
        EXPECT_EQ(f(1, k, c6), value(1, k, c6)) << k;
        EXPECT_EQ(f(2, k, c6), value(2, k, c6)) << k;
        EXPECT_EQ(f(0, k, c6), static_cast<double>(1.0f) * value(1, k, c6) + static_cast<double>(-1.5f) * value(2, k, c6))
            << k;
      }
    EXPECT_EQ(f(2, kNodes + 1, 1), 2);  // the totals of block 2
  }
  // Cut in the last record: the end comes before its values.
  std::string cut = file(record);
  cut.resize(cut.size() - 30);
  put(".KRT", cut);
  const post::ReadStatus s = post::readkrt(p, base, post::combrow(p.model, 1));
  EXPECT_EQ(s.code, ReadCode::Malformed) << s.detail;
  EXPECT_NE(s.detail.find("file ends before"), std::string::npos) << s.detail;
}

TEST_F(Readers, ModeShapesAreReadWithTheFilesNodeCount) {
  // Analysis type 0, two nodes, two modes; one value per line, print zones.
  put(".EIG", lines({" 0             2 ", " 0.5 ", " 1 ", " 0 ", " 0 ", " 0 ", " 2 ", " 0 ",
                     " 0.25 ", " 0 ", " 3 ", " 0 ", " 0 ", " 0 ", "-4 "}));
  post::ResultInfo info;
  post::ReadStatus s = post::readeig(p, base, 2, &info);
  ASSERT_TRUE(s.ok()) << s.detail;
  EXPECT_EQ(info.blocks, 2);
  EXPECT_EQ(disp(1, 1), 3);
  EXPECT_EQ(disp(2, 2), -4);
  EXPECT_EQ(info.maxdisp, 4);
  EXPECT_NE(s.warning.find("2 nodes"), std::string::npos);  // the model has 0 nodes

  // Mode 0 and a mode beyond the file match nothing: the shape stays.
  for (int mode : {0, 3, -1}) {
    s = post::readeig(p, base, mode, &info);
    EXPECT_EQ(s.code, ReadCode::NoMode) << mode;
    EXPECT_EQ(disp(2, 2), -4) << mode;
    EXPECT_EQ(info.maxdisp, 0) << mode;
  }

  // A cut mode block is a bad file and shows nothing of the earlier shape.
  put(".EIG", lines({" 0             2 ", " 0.5 ", " 1 ", " 0 "}));
  EXPECT_EQ(post::readeig(p, base, 1).code, ReadCode::Malformed);
  EXPECT_EQ(disp(2, 2), 0);
}

TEST_F(Readers, ModeZeroReadsThePeriodsAndLeavesTheShapeShown) {
  p.model.nodes(1, 2, 2) = 7;  // a shape on show
  put(".EIG", lines({"0,2", "0.5", "1,0,0", "0,2,0", "0.25", "0,3,0", "0,0,-4"}));
  post::ResultInfo info;
  EXPECT_EQ(post::readeig(p, base, 0, &info).code, ReadCode::NoMode);
  EXPECT_EQ(info.dofmode, 0);
  EXPECT_EQ(info.periods, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(disp(2, 2), 7);
  // A damaged, an oversized or a missing file: no periods, and the shape
  // shown stays too.
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    ReadCode code;
  } cases[] = {{"cut", lines({"0,2", "0.5", "1,0,0"}), ReadCode::Malformed},
               {"period beyond single precision", lines({"0,1", "1e39", "1,0,0"}), ReadCode::Malformed},
               {"more nodes than the table holds", lines({"0,99999999", "0.5", "1,0,0"}), ReadCode::Capacity},
               {"missing", "", ReadCode::Missing}};
  for (const Case& c : cases) {
    if (c.text.empty())
      fs::remove(base.string() + ".EIG");
    else
      put(".EIG", c.text);
    info = post::ResultInfo{};
    EXPECT_EQ(post::readeig(p, base, 0, &info).code, c.code) << c.name;
    EXPECT_TRUE(info.periods.empty()) << c.name;
    EXPECT_EQ(disp(2, 2), 7) << c.name;
  }
}

// Element 1 a triangle (three records), element 2 a quadrilateral; the
// second block starts again with element 1.
std::string nsrblock(double scale) {
  auto rec = [&](int e, int node, double s1) {
    std::string r = std::to_string(e) + "," + std::to_string(node) + ",0,0";
    for (int c = 1; c <= 13; ++c) r += "," + std::to_string(c == 1 ? s1 * scale : 0.0);
    return r + "\r\n";
  };
  return rec(1, 1, 1) + rec(1, 2, 2) + rec(1, 3, 3) + rec(2, 1, 10) + rec(2, 2, 20) + rec(2, 3, 30) +
         rec(2, 4, 40) + "\"END\"\r\n";
}

TEST_F(Readers, ElementStressBlocksAndLocalNodes) {
  p.model.elements(0, 0) = 2;
  p.model.elements(1, 0) = 2;
  p.model.elements(2, 0) = 4;
  put(".NSR", nsrblock(1) + nsrblock(2));
  ASSERT_TRUE(post::readstresses(p, base, ".NSR", post::combrow(p.model, 2)).ok());
  const auto& r = p.results.elemresults;
  EXPECT_TRUE(p.results.resultsloaded);
  EXPECT_DOUBLE_EQ(r(1, 1, 1), 1 - 1.5 * 2);
  EXPECT_DOUBLE_EQ(r(1, 1, 3), 3 - 1.5 * 6);
  EXPECT_DOUBLE_EQ(r(1, 2, 4), 40 - 1.5 * 80);
  EXPECT_EQ(r(0, 1, 0), 3);
  EXPECT_EQ(r(0, 2, 0), 4);
  EXPECT_EQ(r(1, 1, 4), 0);   // a triangle has no fourth node
  EXPECT_EQ(r(13, 1, 4), 0);
  EXPECT_DOUBLE_EQ(r(13, 2, 4), 80);  // uniaxial: the combined stress is |Sx|

  // Line elements: 13 values at end 1, then 13 at end 2.
  std::string les = "1,1,2,0";
  for (int v = 1; v <= 26; ++v) les += "," + std::to_string(v == 1 ? 5 : v == 14 ? -7 : 0);
  put(".LES", les + "\r\nEND\r\n");
  ASSERT_TRUE(post::readstresses(p, base, ".LES", post::combrow(p.model, 1)).ok());
  EXPECT_EQ(r(1, 1, 1), 5);
  EXPECT_EQ(r(1, 1, 2), -7);
  EXPECT_EQ(r(0, 1, 0), 1);
  EXPECT_EQ(r(1, 2, 1), 0);  // the earlier read is gone

  // A line element has one record per block: a second one is a damaged file
  // (the values would otherwise be added).
  put(".LES", les + "\r\n" + les + "\r\nEND\r\n");
  EXPECT_EQ(post::readstresses(p, base, ".LES", post::combrow(p.model, 1)).code, ReadCode::Malformed);
  EXPECT_FALSE(p.results.resultsloaded);
}

// Line elements: the combined stress of a combination is that of the
// extreme fibre of the combined components (the file's own combined
// stresses are not added up).
TEST_F(Readers, LineElementCombinedStressIsTheExtremeFibreOfTheCombination) {
  p.model.elements(0, 0) = 1;
  p.model.elements(1, 0) = 7;
  auto record = [](std::vector<std::pair<int, int>> end1) {
    std::string out = "1,1,2,0";
    for (int v = 1; v <= 26; ++v) {
      int x = v == 13 || v == 26 ? 999 : 0;
      for (auto [k, val] : end1)
        if (k == v) x = val;
      out += "," + std::to_string(x);
    }
    return out + "\r\nEND\r\n";
  };
  // Combination 2 is case 1 - 1.5 x case 2: Sx 10, Sby 20, Sbz 30, Sxy 3.
  put(".LES", record({{1, 10}, {8, 20}}) + record({{9, -20}, {4, -2}}));
  ASSERT_TRUE(post::readstresses(p, base, ".LES", post::combrow(p.model, 2)).ok());
  const auto& r = p.results.elemresults;
  EXPECT_DOUBLE_EQ(r(9, 1, 1), 30);
  EXPECT_NEAR(r(13, 1, 1), std::sqrt(60.0 * 60 + 3 * 9), 1e-4);
  EXPECT_EQ(r(13, 1, 2), 0);
}

TEST_F(Readers, DamagedStressFilesLeaveAnEmptyTable) {
  p.model.elements(0, 0) = 2;
  const std::string rest = ",0,0,0,1,2,3,4,5,6,7,8,9,10,11,12,13\r\n";
  struct Case {
    const char* name;
    std::string text;
    ReadCode code;
  } cases[] = {
      {"element beyond the table", "11" + rest + "END\r\n", ReadCode::Capacity},
      {"element 0", "0" + rest + "END\r\n", ReadCode::Malformed},
      {"five records of one element",
       "1" + rest + "1" + rest + "1" + rest + "1" + rest + "1" + rest + "END\r\n",
       ReadCode::Malformed},
      {"cut record", "1,0,0,0,1,2\r\n", ReadCode::Malformed},
      {"no end", "1" + rest, ReadCode::Malformed},
      {"three blocks, two load cases", "1" + rest + "END\r\n1" + rest + "END\r\n1" + rest + "END\r\n",
       ReadCode::Capacity},
      // Element 1 again after element 2: not more nodes of element 1.
      {"element named twice", "1" + rest + "2" + rest + "1" + rest + "END\r\n", ReadCode::Malformed},
      {"value beyond single precision", "1,0,0,0,1e39,2,3,4,5,6,7,8,9,10,11,12,13\r\nEND\r\n",
       ReadCode::Malformed},
      {"empty file", "", ReadCode::Missing},
  };
  for (const Case& c : cases) {
    put(".NSL", nsrblock(1));
    ASSERT_TRUE(post::readstresses(p, base, ".NSL", post::combrow(p.model, 1)).ok());
    put(".NSL", c.text);
    const post::ReadStatus s = post::readstresses(p, base, ".NSL", post::combrow(p.model, 1));
    EXPECT_EQ(s.code, c.code) << c.name << ": " << s.detail;
    EXPECT_FALSE(p.results.resultsloaded) << c.name;
    const auto& d = p.results.elemresults.data;
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](double v) { return v == 0; })) << c.name;
  }
}

TEST(CombinedStress, LargestVonMisesOverTheSignCombinations) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> s;  // component (1..12), value
    double sc;
  } cases[] = {
      {"direct stress only", {{1, 100}}, 100},
      {"with bending about x", {{1, 100}, {7, 10}}, std::sqrt(100.0 * 100 + 10 * 10 + 100 * 10)},
      {"pure shear", {{4, 10}}, std::sqrt(300.0)},
      {"bending about y adds to x", {{1, 100}, {8, 10}}, 110},
      {"torsion differences", {{10, 10}, {11, -10}}, std::sqrt(3.0 * (400 + 100 + 100))},
      // One sign turns both bending parts: sx = 20 c, sy = 10 c.
      {"bending parts together", {{7, 10}, {8, 20}}, std::sqrt(400.0 + 100 - 200)},
      // S10 and S12 cancel in the xz shear.
      {"torsion cancelling", {{10, 10}, {12, 10}}, std::sqrt(3.0 * (100 + 0 + 100))},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    float s[12] = {};
    for (auto [k, v] : c.s) s[k - 1] = v;
    EXPECT_NEAR(post::combinedvalue(s), c.sc, 1e-4) << c.name;
  }
  EXPECT_NEAR(std::sqrt(100.0 * 100 + 10 * 10 + 100 * 10), 105.357, 1e-3);
}

// Line elements: the stress at the extreme fibre, axial and both bending
// stresses added whatever their signs, the shear by the von Mises rule.
TEST(CombinedStress, LineElementsTakeTheExtremeFibre) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> s;  // component (1..12), value
    double sc;
  } cases[] = {
      {"axial only", {{1, -100}}, 100},
      {"equal bending about both axes", {{8, 50}, {9, -50}}, 100},
      {"axial and bending of opposite signs", {{1, -10}, {8, 20}, {9, 5}}, 35},
      {"shear of both planes", {{1, 30}, {4, 4}, {5, -3}}, std::sqrt(900.0 + 3 * 25)},
      {"bending with shear", {{9, 40}, {4, 10}}, std::sqrt(1600.0 + 300)},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    float s[12] = {};
    for (auto [k, v] : c.s) s[k - 1] = v;
    EXPECT_NEAR(post::combinedlinevalue(s), c.sc, 1e-4) << c.name;
  }
  // The plate rule puts the bending about z into both normal stresses and
  // gives 13 % less for equal bending about both axes.
  const float equal[12] = {0, 0, 0, 0, 0, 0, 0, 50, 50};
  EXPECT_NEAR(post::combinedvalue(equal), std::sqrt(100.0 * 100 + 50 * 50 - 100 * 50), 1e-4);
}

TEST_F(Readers, ResultsOfAnEarlierNumberingAreNotRead) {
  put(".RVP", kRvp);
  ASSERT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok());
  model::clearresults(p);  // an edit renumbered or deleted nodes
  EXPECT_EQ(disp(1, 0), 0);
  EXPECT_EQ(post::readrvp(p, base, post::combrow(p.model, 1)).code, ReadCode::Stale);
  // A new analysis writes the file again: it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  put(".RVP", kRvp);
  EXPECT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok());
  EXPECT_EQ(disp(1, 0), 1);
}

// Results are read only while their stamp names the model files on disk:
// without a stamp, or after a file the solver reads changed, they belong to
// another version of the model and the reader says so; a result file that
// changed under a stamp of the model files on disk is said to be no longer
// the analysis's, not the model files. A file the solver does not read (the
// description) changes nothing.
TEST_F(Readers, ResultsOfAnotherVersionOfTheModelFilesAreNotRead) {
  const fs::path knk = base.string() + ".knk", txt = base.string() + ".txt", rvp = base.string() + ".RVP";
  std::ofstream(knk, std::ios::binary) << "1\r\n1,1,100\r\n";
  put(".RVP", kRvp);
  ASSERT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok());
  std::ofstream(txt, std::ios::binary) << "a description";
  EXPECT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok());
  // A copy of what the run wrote is its results still.
  fs::remove(rvp);
  std::ofstream(rvp, std::ios::binary) << kRvp;
  EXPECT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok());

  const std::string othermodel = "belong to another version of the model: the model files changed";
  const std::string replaced = "is not the one that the analysis of the model wrote: another program cut it short";
  const std::string cutshort = "was cut short: it holds 5 of the " + std::to_string(std::string(kRvp).size()) +
                               " bytes that the analysis wrote. Analyse the model again";
  struct Case {
    const char* what;
    std::function<void()> change;
    const std::string& says;
  };
  const Case cases[] = {
      {"a load changed", [&] { std::ofstream(knk, std::ios::binary) << "1\r\n1,1,200\r\n"; }, othermodel},
      {"the constraints added", [&] { std::ofstream(base.string() + ".vpl", std::ios::binary) << "0\r\n"; },
       othermodel},
      {"the load file removed", [&] { fs::remove(knk); }, othermodel},
      {"no stamp", [&] { fs::remove(base.string() + ".STAMP"); }, othermodel},
      // Another run's file the stamp does not vouch for, whatever its size.
      {"the results replaced", [&] { std::ofstream(rvp, std::ios::binary) << kRvp << "\r\n"; }, replaced},
      {"the results replaced at their size", [&] {
         std::string other = kRvp;
         other[other.find('3')] = '4';
         std::ofstream(rvp, std::ios::binary) << other;
       }, replaced},
      {"the results cut short", [&] { std::ofstream(rvp, std::ios::binary) << kRvp.substr(0, 5); }, cutshort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(".RVP", kRvp);
    ASSERT_TRUE(post::readrvp(p, base, post::combrow(p.model, 1)).ok());
    c.change();
    const post::ReadStatus r = post::readrvp(p, base, post::combrow(p.model, 1));
    EXPECT_EQ(r.code, ReadCode::OtherModel);
    EXPECT_NE(post::readproblem(r).find(c.says), std::string::npos) << post::readproblem(r);
    fs::remove(base.string() + ".vpl");
    std::ofstream(knk, std::ios::binary) << "1\r\n1,1,100\r\n";
  }
}

TEST(StressFile, ChosenByKindAveragesAndAxes) {
  struct Case {
    int les, avg, global;
    const char* ext;
  } cases[] = {{1, 1, 1, ".LES"}, {1, 0, 0, ".LES"}, {0, 1, 1, ".NSA"},
               {0, 1, 0, ".NLA"}, {0, 0, 1, ".NSR"}, {0, 0, 0, ".NSL"}};
  for (const Case& c : cases) EXPECT_EQ(post::stressext(c.les, c.avg, c.global), c.ext);
}

}  // namespace
