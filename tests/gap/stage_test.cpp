// Stage "Gap" on geometry files written by the geometry stage: the state of
// a gap against its clearance, what a closed gap adds, the records of every
// other type read past in step, and the stage's failures.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "fixture.h"
#include "solver/static/gap.h"
#include "solver/core/band.h"

using namespace gaptest;
using solver::statics::GapPass;
using solver::statics::gapstiff;

namespace {

class GapStage : public GapFolder {
 protected:
  // Geometry file only; an empty base matrix and zero last displacements
  // with the bounds of the model.
  void geometry(const Model& m) {
    prepare(m, false);
    const int neq = rs.nnodes * rs.ndof + rs.ndof;
    // A pattern joining every node with every other.
    solver::sparse::Connectivity all;
    all.first.push_back(rs.nnodes);
    for (int n = 1; n <= rs.nnodes; ++n) all.nodes.push_back(n);
    k = solver::sparse::pattern(rs.nnodes, rs.ndof, all);
    last.assign(static_cast<std::size_t>(neq) + 1, 0.0);
  }
  GapPass run(int iter) {
    rs.iter = iter;
    return gapstiff(rs, rep, k, last, load);
  }
  // Coupling of equation i with equation i + m - 1.
  double at(int i, int m) const {
    const long long p = k.find(i, i + m - 1);
    return p < 0 ? 0.0 : k.values[static_cast<std::size_t>(p)];
  }
  // Sum of the magnitudes of the matrix entries.
  double matrixWeight() const {
    double s = 0;
    for (double v : k.values) s += std::fabs(v);
    return s;
  }
  solver::sparse::SparseMatrix k;
  std::vector<double> last, load;
};

// One gap of stiffness 200 * 50 / 100 = 100 and clearance 0.5 from node 1
// to node 2, along `axis` (1 X, 2 Y, 3 Z) in analysis type `anatype`.
Model oneGap(int anatype, int axis, double g = 0.5) {
  Model m;
  m.anatype = anatype;
  std::array<double, 3> end{0, 0, 0};
  end[axis - 1] = 100;
  m.nodes = {{0, 0, 0}, end};
  m.elements = {{14, {1, 2}, 1}};
  m.groups = {gapGroup(200, 50, g)};
  return m;
}

TEST_F(GapStage, StateByApproachAgainstClearance) {
  struct Case {
    const char* name;
    int anatype, axis, iter;
    double approach;
    bool closed;
  };
  const Case cases[] = {
      {"below the clearance", 0, 3, 1, 0.25, false},
      {"at the clearance", 0, 3, 1, 0.5, true},
      {"beyond the clearance", 0, 3, 1, 0.75, true},
      {"ends moving apart", 0, 3, 1, -0.25, false},
      {"first pass: closed whatever the displacements", 0, 3, 0, 0.25, true},
      {"plane, below", 1, 2, 1, 0.25, false},
      {"plane, at", 1, 2, 1, 0.5, true},
      {"plane, beyond", 1, 2, 1, 0.75, true},
  };
  const double stiff = 100, g = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    geometry(oneGap(c.anatype, c.axis));
    const int ndof = rs.ndof;
    const int eq1 = c.axis, eq2 = ndof + c.axis;
    // Node 1 moves too: only the relative movement counts.
    last[eq1] = 3.0;
    last[eq2] = 3.0 - c.approach;
    rs.elemstate[1] = 1.0;
    const GapPass p = run(c.iter);
    EXPECT_EQ(p.gaps, 1);
    EXPECT_EQ(p.closed, c.closed ? 1 : 0);
    EXPECT_EQ(p.changed, c.closed ? 0 : 1);
    EXPECT_EQ(rs.elemstate[1], c.closed ? 1.0 : 0.0);
    ASSERT_EQ(load.size(), static_cast<std::size_t>(3 * ndof + 1));
    if (c.closed) {
      EXPECT_DOUBLE_EQ(at(eq1, 1), stiff);
      EXPECT_DOUBLE_EQ(at(eq2, 1), stiff);
      EXPECT_DOUBLE_EQ(at(eq1, eq2 - eq1 + 1), -stiff);
      EXPECT_DOUBLE_EQ(matrixWeight(), 3 * stiff);  // upper triangle: two diagonals, one coupling
      // The clearance force pair: along the member at node 1, against it
      // at node 2.
      EXPECT_DOUBLE_EQ(load[eq1], stiff * g);
      EXPECT_DOUBLE_EQ(load[eq2], -stiff * g);
    } else {
      EXPECT_EQ(matrixWeight(), 0.0);
    }
    double others = 0;
    for (int i = 0; i < static_cast<int>(load.size()); ++i)
      if (i != eq1 && i != eq2) others += std::fabs(load[i]);
    EXPECT_EQ(others, 0.0);
    EXPECT_TRUE(rep.errors.empty());
    TearDown();
  }
}

TEST_F(GapStage, OtherRecordsAreReadPastInStep) {
  // Anatype 3. A square 1-2-3-4 carries an element of every type with a
  // record; gap A (5-6, closed) follows the type-13 element's four records,
  // gap B (7-8, open) is the last record.
  Model m;
  m.anatype = 3;
  m.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 10}, {0, 0, 11}, {5, 0, 0}, {5, 0, 1}};
  m.groups = {{1000, 0.3, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}, gapGroup(200, 50, 0.5)};
  const std::vector<int> quad{1, 2, 3, 4};
  m.elements = {{13, quad, 1}, {14, {5, 6}, 2}, {1, {1, 2}, 1}, {2, {1, 2, 3}, 1},
                {3, {1, 3, 4}, 1}, {4, quad, 1},    {5, quad, 1},       {6, quad, 1},
                {8, quad, 1},  {9, quad, 1},      {10, quad, 1},     {11, quad, 1},
                {12, quad, 1}, {7, {2, 3}, 1},    {16, {4}, 1},      {17, {3, 4}, 1},
                {15, {1, 3}, 1}, {14, {7, 8}, 2}};
  geometry(m);
  ASSERT_EQ(rs.nelemrec, 20);
  const int gapB = 20;  // gap A is record 5
  const int z5 = 4 * 6 + 3, z6 = 5 * 6 + 3, z8 = 7 * 6 + 3;
  last[z6] = -0.6;  // approach 0.6: closed
  last[z8] = -0.1;  // approach 0.1: open
  std::fill(rs.elemstate.begin(), rs.elemstate.end(), 1.0);

  for (int iter : {0, 1}) {
    SCOPED_TRACE(iter);
    std::fill(k.values.begin(), k.values.end(), 0.0);
    rep = Recorder{};
    const GapPass p = run(iter);
    EXPECT_EQ(p.gaps, 2);
    EXPECT_EQ(p.closed, iter == 0 ? 2 : 1);
    EXPECT_EQ(p.changed, iter == 0 ? 0 : 1);
    for (int i = 1; i <= rs.nelemrec; ++i)
      EXPECT_EQ(rs.elemstate[i], (iter == 1 && i == gapB) ? 0.0 : 1.0) << "record " << i;
    // Only the gaps are in the matrix: E A / L = 200 * 50 / 1.
    EXPECT_DOUBLE_EQ(at(z5, 1), 10000);
    EXPECT_DOUBLE_EQ(at(z5, z6 - z5 + 1), -10000);
    EXPECT_DOUBLE_EQ(matrixWeight(), (iter == 0 ? 6 : 3) * 10000.0);
    // The type-3 notice: on the first pass only, once.
    EXPECT_EQ(rep.messages, iter == 0 ? std::vector<std::string>{"TRIMS ELEMENT IS NOT SUPPORTED"}
                                      : std::vector<std::string>{});
    EXPECT_TRUE(rep.errors.empty());
  }
}

TEST_F(GapStage, PassesOfARunShareTheGroupsReadByTheFirst) {
  // The material file goes after the first pass: the second takes the
  // groups the first read, the stiffness 200 * 50 / 100 among them.
  geometry(oneGap(0, 3));
  solver::stiffness::GroupTable groups;
  rs.iter = 0;
  EXPECT_EQ(gapstiff(rs, rep, k, last, load, &groups).closed, 1);
  fs::remove(file(".mlt"));
  std::fill(k.values.begin(), k.values.end(), 0.0);
  last[6] = -0.5;  // approach 0.5: closed
  rs.iter = 1;
  EXPECT_EQ(gapstiff(rs, rep, k, last, load, &groups).closed, 1);
  EXPECT_TRUE(rep.errors.empty());
  EXPECT_TRUE(rep.messages.empty());
  EXPECT_DOUBLE_EQ(at(3, 1), 100.0);
}

TEST_F(GapStage, FailuresStopTheStage) {
  struct Case {
    const char* name;
    Model model;
    std::function<void(GapStage&)> spoil;
    std::pair<int, int> error;            // error display, {0, 0} for none
    std::vector<std::string> messages;
  };
  Model zeroLength = oneGap(0, 3);
  zeroLength.nodes[1] = {0, 0, 0};
  // The geometry of an element of group 2, then the group file of the
  // first group alone (the geometry stage refuses a group no file defines).
  Model undefinedGroup = oneGap(0, 3);
  undefinedGroup.elements[0].group = 2;
  undefinedGroup.groups.push_back(undefinedGroup.groups[0]);
  auto firstgrouponly = [](GapStage& t) {
    Model one = oneGap(0, 3);
    testmodel::writeMlt(fs::path(t.file("")), {{"G", one.groups[0]}});
  };
  auto nothing = [](GapStage&) {};
  const std::string mlt = "FILE NOT FOUND: " + file(".MLT").string();
  const Case cases[] = {
      {"gap of length 0", zeroLength, nothing, {11, 10120}, {"CALCULATION STOPPED"}},
      {"negative clearance", oneGap(0, 3, -0.1), nothing, {5, 10115}, {"CALCULATION STOPPED"}},
      {"group not in the material file", undefinedGroup, firstgrouponly, {9, 5010}, {"CALCULATION STOPPED"}},
      {"no material file", oneGap(0, 3), [](GapStage& t) { fs::remove(t.file(".mlt")); },
       {0, 0}, {mlt, "FATAL ERROR, RUN ABORTED"}},
      {"empty material file", oneGap(0, 3), [](GapStage& t) { writeFile(t.file(".mlt"), ""); },
       {0, 0}, {"NO MATERIALS DEFINED: the group file " + file(".mlt").string() + " is empty", "FATAL ERROR, RUN ABORTED"}},
      {"geometry file ends inside a record", oneGap(0, 3),
       [](GapStage& t) {
         std::ifstream in(t.file(".DAT"), std::ios::binary);
         std::stringstream ss;
         ss << in.rdbuf();
         std::string s = ss.str();
         s.resize(s.rfind('\n', s.size() - 2) + 1);  // the centre line goes
         in.close();
         writeFile(t.file(".DAT"), s);
       },
       {62, 10100}, {"CALCULATION STOPPED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    geometry(c.model);
    c.spoil(*this);
    EXPECT_THROW(run(0), solver::StageError);
    if (c.error.first == 0)
      EXPECT_TRUE(rep.errors.empty());
    else
      EXPECT_EQ(rep.errors, (std::vector<std::pair<int, int>>{c.error}));
    EXPECT_EQ(rep.messages, c.messages);
    TearDown();
  }
}

}  // namespace
