// The static stage on small hand-made models: a stored matrix, loads,
// constraints and the displacement file.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "fixture.h"
#include "platform/io/fieldio.h"
#include "solver/static/nodalforce.h"
#include "solver/static/statics.h"
#include "solver/core/band.h"

using namespace statictest;
using namespace solver;
using namespace solver::statics;

namespace {

// Displacement file as read back: blocks[lc][eq - 1].
struct Rvp {
  int nnodes = 0, anatype = 0;
  std::vector<std::vector<double>> blocks;
};

Rvp readRvp(const fs::path& p, int ndof) {
  pio::FieldReader r = pio::FieldReader::fromFile(p);
  Rvp out;
  out.nnodes = r.readInt();
  out.anatype = r.readInt();
  while (!r.atEnd()) {
    std::vector<double> b;
    for (int i = 0; i < out.nnodes * ndof; ++i) b.push_back(r.readDouble());
    EXPECT_EQ(r.readString(), "END");
    out.blocks.push_back(b);
  }
  return out;
}

// Two nodes, analysis type 1 (DX, DY): a spring of 10 between the DX
// freedoms (equations 1 and 3), a spring to the ground (type 16) of 5 at
// node 1 DY (equation 2) and one at node 2 DY (equation 4) of nothing
// unless `diag4` says.
class SpringModel : public ModelFolder {
 protected:
  void SetUp() override {
    ModelFolder::SetUp();
    rs.anatype = 1;
    rs.nelements = 2;
    rs.elements.dim(2, 4);
    for (int e = 1; e <= 2; ++e) {
      rs.elements(e, 0) = 16;
      rs.elements(e, 1) = e;
    }
    rs.elemgroup = {0, 1, 2};
    write(".DAT", lines({"2", "4", "0"}));
    writeGroupsAndCases(2);
    write(".ell", lines({"0", "0"}));
    write(".vpl", lines({"1", "1,1,0"}));
    writeMatrix();
  }
  // `scale` multiplies the stiffnesses 10, `ground1` (node 1's spring,
  // 5) and 10.
  void writeMatrix(double diag4 = 0.0, bool coupleDx = true, double scale = 1.0, double ground1 = 5.0) {
    // The springs to the ground, groups 1 and 2: their DY terms.
    std::string mlt = "2\r\n";
    for (int g = 1; g <= 2; ++g) {
      mlt += "\"G" + std::to_string(g) + "\"\r\n";
      for (int k = 0; k < 12; ++k) mlt += "0\r\n";
    }
    for (const double dy : {ground1 * scale, diag4}) {
      std::ostringstream row;
      row.precision(17);
      row << "0," << dy << ",0,0,0,0\r\n";
      mlt += "0,0,0,0,0,0\r\n" + row.str();
      for (int k = 0; k < 4; ++k) mlt += "0,0,0,0,0,0\r\n";
    }
    write(".mlt", mlt);
    BandMatrix k;
    k.resize(6, 6);
    auto set = [&](int i, int j, double v) {
      const int m = j - i + 1;
      k.at(i, m) = v;
      if (m > k.at(i, 0)) k.at(i, 0) = m;
    };
    set(1, 1, 10 * scale);
    if (coupleDx) set(1, 3, -10 * scale);
    set(2, 2, ground1 * scale);
    set(3, 3, 10 * scale);
    set(4, 4, diag4);
    writeMatrixFile(file(".MAT").string(), k);
    // The stages take the matrix of this file, not one of an earlier solve.
    rs.kmatrix = solver::sparse::SparseMatrix();
  }
  Rvp solve() {
    solvesys(rs, rep);
    return readRvp(file(".RVP"), 2);
  }
  Recorder rep;
};

TEST_F(SpringModel, DisplacementsOfEveryLoadCaseInTheFile) {
  // Case 1: 20 along DX at node 2 (node 2 DY has no stiffness and no
  // load); case 2: 10 along DY at node 1.
  write(".knk", lines({"1", "2,1,20", "1", "1,2,10"}));
  const Rvp r = solve();
  EXPECT_EQ(r.nnodes, 2);
  EXPECT_EQ(r.anatype, 1);
  ASSERT_EQ(r.blocks.size(), 2u);
  const double want[2][4] = {{0, 0, 2, 0}, {0, 2, 0, 0}};
  for (int lc = 0; lc < 2; ++lc)
    for (int e = 0; e < 4; ++e) EXPECT_NEAR(r.blocks[lc][e], want[lc][e], 1e-12) << lc << " " << e;
  // The freedom without stiffness is exactly zero; the node lines hold two
  // values each.
  EXPECT_EQ(r.blocks[0][3], 0.0);
  const std::string text = readFile(file(".RVP"));
  EXPECT_EQ(text.substr(0, 5), "2,1\r\n");
  EXPECT_NE(text.find("\r\n\"END\"\r\n"), std::string::npos);
  // The run leaves the displacements in memory and shows its last steps.
  EXPECT_NEAR(rs.loadvec(1, 3), 2.0, 1e-12);
  EXPECT_EQ(rep.steps.back(), "Writing Solution to file");
  EXPECT_EQ(rep.percents.back(), " 100 %");
  EXPECT_TRUE(rep.errors.empty());
}

TEST_F(SpringModel, PenaltyRules) {
  const std::string loads = lines({"1", "2,1,20", "1", "1,2,10"});
  const std::string withDy = lines({"2", "2,1,20", "2,2,7", "1", "1,2,10"});
  const std::string noDxLoad = lines({"0", "1", "1,2,10"});
  // The limit of "no stiffness" is kZeroDiagonal of the largest
  // translation's diagonal, 10 here.
  const double limit = kZeroDiagonal * 10;
  struct Case {
    const char* name;
    std::string vpl, knk;
    double diag4;
    double want1[4], want2[4];
    double scale = 1.0;
    double ground1 = 5.0;
  };
  const Case cases[] = {
      // Node 2 DX prescribed 0.5: case 1 moves by it, case 2 is held.
      {"prescribed value", lines({"2", "1,1,0", "2,1,0.5"}), noDxLoad, 0, {0, 0, 0.5, 0}, {0, 2, 0, 0}},
      // Two records of one freedom with one value: taken once (the
      // readers refuse two values, tests/files/constraints_test.cpp).
      {"one freedom given twice", lines({"3", "1,1,0", "2,1,0.5", "2,1,0.5"}), noDxLoad, 0, {0, 0, 0.5, 0},
       {0, 2, 0, 0}},
      // A diagonal of exactly the limit counts as no stiffness...
      {"diagonal at the limit", lines({"1", "1,1,0"}), loads, limit, {0, 0, 2, 0}, {0, 2, 0, 0}},
      // ... one just above it does not: 7 / (limit (1 + 1e-7)).
      {"diagonal above the limit", lines({"1", "1,1,0"}), withDy, limit * (1 + 1e-7),
       {0, 0, 2, 7 / (limit * (1 + 1e-7))}, {0, 2, 0, 0}},
      // The limit is the matrix's own: stiffnesses of 1e-11 are no less
      // stiff for being small numbers (other units).
      {"every stiffness small", lines({"1", "1,1,0"}), loads, 0, {0, 0, 2e12, 0}, {0, 2e12, 0, 0}, 1e-12},
      // Nor does a spring to the ground far stiffer than the rest (a
      // support by penalty, 1e20 at node 1 DY) make them small: it had
      // held every other freedom at zero.
      {"stiff spring to the ground", lines({"1", "1,1,0"}), withDy, 1, {0, 0, 2, 7}, {0, 1e-19, 0, 0}, 1, 1e20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(".vpl", c.vpl);
    write(".knk", c.knk);
    writeMatrix(c.diag4, true, c.scale, c.ground1);
    const Rvp r = solve();
    ASSERT_EQ(r.blocks.size(), 2u);
    for (int e = 0; e < 4; ++e) {
      EXPECT_NEAR(r.blocks[0][e], c.want1[e], 1e-12 * std::max(1.0, std::fabs(c.want1[e]))) << e;
      EXPECT_NEAR(r.blocks[1][e], c.want2[e], 1e-12) << e;
    }
  }
}

TEST_F(SpringModel, LoadOnAFreedomWithoutStiffnessStopsTheStage) {
  // Node 2 DY has no stiffness (a diagonal of at most the limit): the load
  // of case 2 there cannot be carried and would otherwise vanish.
  for (const double diag4 : {0.0, kZeroDiagonal * 10}) {
    SCOPED_TRACE(diag4);
    writeMatrix(diag4);
    write(".knk", lines({"1", "2,1,20", "1", "2,2,7"}));
    rep = Recorder();
    EXPECT_THROW(solvesys(rs, rep), StageError);
    EXPECT_FALSE(fs::exists(file(".RVP")));
    // The notice of the freedom held, then the refusal, in words alone:
    // no error display before it.
    EXPECT_TRUE(rep.errors.empty());
    ASSERT_EQ(rep.messages.size(), 2u);
    EXPECT_EQ(rep.messages[0], "1 FREEDOM WITHOUT STIFFNESS, AT NODE 2, DY: NO ELEMENT OR SPRING STIFFENS IT, SO IT IS "
                               "HELD AT ZERO");
    EXPECT_EQ(rep.messages[1], "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE 2, DY (LOAD CASE 2)");
  }
}

TEST_F(SpringModel, MechanismStopsWithoutDisplacementFile) {
  // No support: the DX pair is a rigid-body motion and its second pivot
  // becomes exactly zero. Both solvers name the freedom that moves.
  write(".vpl", lines({"0"}));
  write(".knk", lines({"1", "2,1,20", "0"}));
  for (const sparse::Method method : {sparse::Method::Band, sparse::Method::Sparse}) {
    SCOPED_TRACE(method == sparse::Method::Band ? "band" : "sparse");
    rs.solver = method;
    rep = Recorder();
    EXPECT_THROW(solvesys(rs, rep), StageError);
    EXPECT_FALSE(fs::exists(file(".RVP")));
    // Said in words alone, as every refusal of the check: no error display.
    EXPECT_TRUE(rep.errors.empty());
    // After the notice of node 2 DY, which nothing stiffens.
    ASSERT_EQ(rep.messages.size(), 2u);
    EXPECT_EQ(rep.messages[1], "MECHANISM AT NODE 2, DX: THE STRUCTURE, OR A PART OF IT, IS NOT HELD AGAINST A RIGID "
                               "MOTION ALONG THIS FREEDOM (A SUPPORT OR A CONNECTION IS MISSING)");
  }
}

TEST_F(SpringModel, LoadAndModelFileFaultsStopTheStage) {
  struct Case {
    const char* name;
    const char* ext;
    std::string text;  // empty: the file is removed
    int errnum;
  };
  const Case cases[] = {
      {"no nodal-load file", ".knk", "", 53},
      {"fewer nodal-load blocks than load cases", ".knk", lines({"1", "2,1,20"}), 62},
      {"node 0", ".knk", lines({"1", "0,1,20", "0"}), 9},
      {"node past the model", ".knk", lines({"1", "3,1,20", "0"}), 9},
      {"DOF code 7", ".knk", lines({"1", "2,7,20", "0"}), 9},
      {"no element-load file", ".ell", "", 53},
      {"element loads past the load cases", ".ell", lines({"0", "0", "1", "1,3,5"}), 9},
      {"constraint on a missing node", ".vpl", lines({"1", "9,1,0"}), 9},
      {"stored matrix of another size", ".DAT", lines({"2", "5", "0"}), 62},
      {"no load cases", ".lcd", lines({"0"}), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    write(".knk", lines({"1", "2,1,20", "0"}));
    if (c.text.empty())
      fs::remove(file(c.ext));
    else
      write(c.ext, c.text);
    rep = Recorder();
    try {
      solvesys(rs, rep);
      ADD_FAILURE() << "no error";
    } catch (const StageError& e) {
      EXPECT_EQ(e.errnum, c.errnum) << e.what();
    }
    EXPECT_EQ(rep.errors.size(), 1u);
    EXPECT_FALSE(fs::exists(file(".RVP")));
    TearDown();
  }
}

TEST_F(SpringModel, NodalLoadsOfOneFreedomAddUp) {
  write(".knk", lines({"2", "2,1,5", "2,1,15", "0"}));
  const Rvp r = solve();
  EXPECT_NEAR(r.blocks[0][2], 2.0, 1e-12);
}

TEST_F(SpringModel, NodalForcesBalanceTheLoadsTheSolutionApplied) {
  // The loads are built once in a run: the nodal-force stage takes those
  // the solution applied, even when the load file changed in between.
  write(".knk", lines({"1", "2,1,20", "1", "1,2,10"}));
  solvesys(rs, rep);
  write(".knk", lines({"1", "2,1,50", "1", "1,2,40"}));
  nodalforce(rs, rep);
  EXPECT_FALSE(solver::endedfailed(rs));
  // Per load case: a line per node (node, then K u - F for DX, DY), the
  // totals line, "END". The free freedoms show no residual; the support
  // of node 1 DX takes the 20 of case 1, the spring of node 1 DY the 10
  // of case 2.
  std::istringstream krt(readFile(file(".KRT")));
  std::string line;
  std::getline(krt, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(krt, line)) {
    for (char& c : line)
      if (c == ',' || c == '\r') c = ' ';
    std::istringstream in(line);
    std::vector<double> row;
    for (double v; in >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_NEAR(rows[0][1], -20.0, 1e-9);  // case 1, node 1 DX: the reaction
  EXPECT_NEAR(rows[1][1], 0.0, 1e-9);    // case 1, node 2 DX: no residual
  EXPECT_NEAR(rows[3][2], -10.0, 1e-9);  // case 2, node 1 DY: the spring's reaction
  EXPECT_NEAR(rows[4][2], 0.0, 1e-9);    // case 2, node 2 DY: no residual
}

TEST_F(ModelFolder, DofCodesOfTheAnalysisTypes) {
  // Freedom hit by codes 1..6 (0: none).
  const int want[4][6] = {
      {1, 2, 3, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 3}, {1, 2, 3, 4, 5, 6}};
  for (int t = 0; t < 4; ++t)
    for (int code = 1; code <= 6; ++code)
      EXPECT_EQ(freedomOfCode(t, code), want[t][code - 1]) << "type " << t << " code " << code;
}

TEST_F(ModelFolder, ConstraintsAndLoadsFollowTheFreedomMapping) {
  // Analysis type 2 (DX, DY, RZ): a pinned support (DZ) must not clamp RZ,
  // and an FZ load must not become a moment.
  rs.anatype = 2;
  rs.ndof = 3;
  rs.nnodes = 2;
  rs.neq = 9;
  rs.nloadcases = 1;
  rs.lctype = {0, 0};
  write(".vpl", lines({"3", "1,3,0", "1,6,0.25", "2,2,0"}));
  const std::vector<Constraint> c = readconstraints(rs);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].eq, 3);
  EXPECT_EQ(c[0].value, 0.25);
  EXPECT_EQ(c[1].eq, 5);

  write(".ell", lines({"0"}));
  write(".knk", lines({"3", "2,3,100", "2,6,7", "2,5,9"}));
  rs.loadvec.dim(1, 9);
  loadvector(rs);
  for (int e = 1; e <= 9; ++e) EXPECT_EQ(rs.loadvec(1, e), e == 6 ? 7.0 : 0.0) << e;
}

TEST_F(ModelFolder, PrescribedDzIsReadBackAsALength) {
  // The file holds DZ and rotations multiplied by pi / 180.
  rs.anatype = 3;
  rs.ndof = 6;
  rs.nnodes = 1;
  write(".vpl", lines({"3", "1,1,0.5", "1,3,0.0349065850398866", "1,4,1.5707963267949"}));
  const std::vector<Constraint> c = readconstraints(rs);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].value, 0.5);
  EXPECT_NEAR(c[1].value, 2.0, 1e-13);
  EXPECT_EQ(c[2].value, pio::FieldReader("1.5707963267949").readDouble());
}

TEST_F(ModelFolder, StoredMatrixInEitherLayout) {
  // Three nodes of two freedoms: equations 1..6 (8 with the spare rows of
  // the band layout), band width 5.
  rs.nnodes = 3;
  rs.ndof = 2;
  rs.neq = 8;
  rs.bandwidth = 5;
  BandMatrix k;
  k.resize(8, 5);
  for (int i = 1; i <= 6; ++i)
    for (int m = 1; m <= 3 && i + m - 1 <= 6; ++m) k.at(i, m) = i * 10 + m;
  for (int i = 1; i <= 6; ++i) k.at(i, 0) = 3;
  const auto same = [&](const solver::sparse::SparseMatrix& a) {
    ASSERT_EQ(a.n, 6);
    for (int i = 1; i <= 6; ++i)
      for (int j = i; j <= 6; ++j) {
        const long long p = a.find(i, j);
        const double v = p < 0 ? 0.0 : a.values[static_cast<std::size_t>(p)];
        EXPECT_EQ(v, j - i + 1 <= 5 ? k.at(i, j - i + 1) : 0.0) << i << "," << j;
      }
  };
  // The band layout of earlier runs, then the compressed layout written
  // from what was read.
  writeMatrixFile(file(".MAT").string(), k);
  solver::sparse::SparseMatrix back;
  loadmatrix(rs, back);
  same(back);
  solver::sparse::writeSparseFile(file(".MAT").string(), back, rs.nnodes, rs.ndof);
  solver::sparse::SparseMatrix again;
  loadmatrix(rs, again);
  same(again);

  // A file of another model, a band file of another width, no file.
  rs.nnodes = 4;
  EXPECT_THROW(loadmatrix(rs, back), StageError);
  rs.nnodes = 3;
  writeMatrixFile(file(".MAT").string(), k);
  rs.bandwidth = 6;
  EXPECT_THROW(loadmatrix(rs, back), StageError);
  fs::remove(file(".MAT"));
  EXPECT_THROW(loadmatrix(rs, back), StageError);
}

TEST_F(ModelFolder, DisplacementChangeAgainstThePreviousFile) {
  rs.anatype = 1;
  rs.ndof = 2;
  rs.nnodes = 2;
  rs.nloadcases = 2;
  write(".RVP", lines({"2,1", "1,2", "3,4", "\"END\"", "5,6", "7,8", "\"END\""}));
  struct Case {
    const char* name;
    int lc, eq;
    double delta, dnorm;
  };
  const Case cases[] = {
      {"same displacements", 1, 1, 0.0, 0.0},
      {"one freedom of case 1", 1, 3, 0.001, 1e-6},
      {"case 2 is not compared", 2, 2, 0.5, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rs.loadvec.dim(2, 6);
    for (int e = 1; e <= 4; ++e) {
      rs.loadvec(1, e) = e;
      rs.loadvec(2, e) = e + 4;
    }
    rs.loadvec(c.lc, c.eq) += c.delta;
    dispchange(rs);
    EXPECT_NEAR(rs.dnorm, c.dnorm, 1e-15);
  }
  rs.nnodes = 3;
  EXPECT_THROW(dispchange(rs), StageError);
}

}  // namespace
