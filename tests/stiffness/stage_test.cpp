// The stiffness stage from model files: the matrix file, the gap file, the
// failure reports, and whole structures solved from the matrix file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>

#include "platform/io/fieldio.h"
#include "solver/stiffness/stiffness.h"
#include "support.h"

using namespace stifftest;
namespace fs = std::filesystem;

namespace {

struct Group {
  std::array<double, 13> p{};  // properties 1 .. 12
};

std::string mltText(const std::vector<Group>& groups) {
  pio::FieldWriter w;
  w.integer(long(groups.size())).endl();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    w.text("group " + std::to_string(g + 1)).endl();
    for (int k = 1; k <= 12; ++k) w.num(groups[g].p[k]).endl();
  }
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= 6; ++j) w.single(0.0f);
      w.endl();
    }
  return w.take();
}

using Vec3 = std::array<double, 3>;

// Geometry file of line elements between numbered points.
struct LineModel {
  std::vector<Vec3> nodes;  // node n at nodes[n - 1]
  struct El {
    int type, n1, n2, group;
  };
  std::vector<El> elements;
  int ndof = 6;

  std::string datText() const {
    pio::FieldWriter w;
    int s = 0;
    for (const El& e : elements) s = std::max(s, std::abs(e.n1 - e.n2));
    w.integer(long(nodes.size())).endl();
    w.integer(ndof * s + ndof).endl();
    w.integer(long(elements.size())).endl();
    for (const El& e : elements) {
      const Vec3 a = nodes[e.n1 - 1], b = nodes[e.n2 - 1];
      const Vec3 d = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      w.integer(e.type).integer(e.n1).integer(e.n2);
      for (double c : d) w.num(L == 0 ? 0.0 : c / L);
      w.num(L).integer(e.group).endl();
      for (int k = 0; k < 3; ++k) w.num((a[k] + b[k]) / 2);
      w.endl();
    }
    return w.take();
  }
};

struct StageRun {
  fs::path dir;
  std::string base;
  Recorder rep;
  explicit StageRun(const std::string& name) : dir(freshDir(name)), base((dir / "model").string()) {}
  void files(const std::string& dat, const std::string& mlt) {
    writeText(dir / "model.DAT", dat);
    writeText(dir / "model.mlt", mlt);  // found without regard to case
  }
  StiffnessResult go(int anatype) {
    return solver::stiffness::stiffness(StiffnessInput{base, anatype, dir, false, {}}, rep);
  }
  solver::sparse::SparseMatrix readMat(int nnodes, int ndof) {
    return solver::sparse::readmatrixfile((dir / "model.MAT").string(), nnodes, ndof, 1);
  }
};

std::string fileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

double relErr(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

}  // namespace

TEST(StiffnessStage, EmptyModelMatrixFile) {
  // Analysis type 1, 10 nodes, header band width 6, no records: neq 22,
  // bandwidth 8; a matrix of 20 equations holding their zero diagonals.
  StageRun r("empty");
  r.files("10\r\n6\r\n0\r\n", mltText({Group{}}));
  const StiffnessResult res = r.go(1);
  EXPECT_EQ(res.neq, 22);
  EXPECT_EQ(res.bandwidth, 8);
  EXPECT_EQ(r.rep.bannerText, "VOD 3.1");
  EXPECT_EQ(r.rep.neq, 20);
  EXPECT_EQ(r.rep.band, 6);
  EXPECT_EQ(r.rep.kb, 0.0);
  EXPECT_EQ(r.rep.steps, (std::vector<std::string>{"Declaring working Space",
                                                    "Generating Stiffness Matrix ", "Saving Matrix"}));
  const solver::sparse::SparseMatrix k = r.readMat(10, 2);
  EXPECT_EQ(k.n, 20);
  EXPECT_EQ(k.nnz(), 30u);  // per node: two diagonals and their coupling
  for (double v : k.values) EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(fs::exists(r.dir / "model.GPD"));
}

TEST(StiffnessStage, MatrixFileLayout) {
  // One bar (3,4,0) in analysis type 1: k = 4 with E = 10, A = 2.
  StageRun r("layout");
  LineModel m;
  m.ndof = 2;
  m.nodes = {{0, 0, 0}, {0, 0, 0}, {3, 4, 0}};
  m.elements = {{1, 1, 3, 1}};
  Group g;
  g.p[1] = 10;
  g.p[4] = 2;
  r.files(m.datText(), mltText({g}));
  const StiffnessResult res = r.go(1);
  EXPECT_EQ(res.neq, 8);        // 3 * 2 + 2
  EXPECT_EQ(res.bandwidth, 8);  // 2 * (2 + 1) + 2
  // The compressed layout: its mark, node count and freedoms, equations
  // and stored couplings, then the three arrays.
  const std::string bytes = fileBytes(r.dir / "model.MAT");
  const std::size_t nnz = res.kmatrix.nnz();
  ASSERT_EQ(bytes.size(), 8 + 8 + 16 + 4 * 7 + 12 * nnz);
  EXPECT_EQ(bytes.substr(0, 8), "KSPARSE1");
  std::int32_t head32[2];
  std::int64_t head64[2];
  std::memcpy(head32, bytes.data() + 8, 8);
  std::memcpy(head64, bytes.data() + 16, 16);
  EXPECT_EQ(head32[0], 3);
  EXPECT_EQ(head32[1], 2);
  EXPECT_EQ(head64[0], 6);
  EXPECT_EQ(head64[1], static_cast<std::int64_t>(nnz));
  const solver::sparse::SparseMatrix k = r.readMat(3, 2);
  EXPECT_EQ(k.colptr, res.kmatrix.colptr);
  EXPECT_EQ(k.rowind, res.kmatrix.rowind);
  EXPECT_EQ(k.values, res.kmatrix.values);
  EXPECT_DOUBLE_EQ(entry(k, 1, 1), 1.44);   // ux1 diagonal
  EXPECT_DOUBLE_EQ(entry(k, 1, 2), 1.92);   // ux1 - uy1
  EXPECT_DOUBLE_EQ(entry(k, 1, 6), -1.92);  // ux1 - uy3
  EXPECT_EQ(entry(k, 3, 3), 0.0);           // node 2 has no element
  EXPECT_LT(k.find(1, 3), 0);               // and couples with nothing
  ASSERT_FALSE(r.rep.progressTexts.empty());
  EXPECT_EQ(r.rep.progressTexts.back(), "1");  // the record counter
  // A matrix of another model is refused.
  EXPECT_THROW(r.readMat(4, 2), std::runtime_error);
  EXPECT_THROW(r.readMat(3, 3), std::runtime_error);
}

TEST(StiffnessStage, GapFile) {
  StageRun r("gap");
  LineModel m;
  m.ndof = 3;
  m.nodes = {{0, 0, 0}, {3, 4, 0}, {3, 4, 2}};
  m.elements = {{14, 1, 2, 1}, {1, 2, 3, 1}, {14, 3, 2, 1}};
  Group g;
  g.p[1] = 1;
  g.p[4] = 0.5;
  r.files(m.datText(), mltText({g}));
  const StiffnessResult res = r.go(0);
  EXPECT_EQ(res.ngaprecords, 2);
  EXPECT_EQ(fileBytes(r.dir / "model.GPD"), "1,2,0.6,0.8,0,5,0.5\r\n3,2,0,0,-1,2,0.5\r\n");
  // Only the bar is in the matrix; the gaps have their places in it.
  EXPECT_EQ(entry(res.kmatrix, 1, 1), 0.0);
  EXPECT_GE(res.kmatrix.find(1, 4), 0);
  EXPECT_DOUBLE_EQ(entry(res.kmatrix, 6, 6), 0.25);

  // A model without gap elements leaves an earlier gap file alone.
  StageRun r2("nogap");
  writeText(r2.dir / "model.GPD", "old");
  m.elements = {{1, 1, 2, 1}};
  r2.files(m.datText(), mltText({g}));
  r2.go(0);
  EXPECT_EQ(fileBytes(r2.dir / "model.GPD"), "old");
}

TEST(StiffnessStage, FailuresReportAndKeepTheOldMatrix) {
  LineModel ok;
  ok.ndof = 3;
  ok.nodes = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  ok.elements = {{1, 1, 2, 1}, {1, 2, 3, 1}};
  Group g;
  g.p[1] = 1;
  g.p[4] = 1;
  const std::string goodDat = ok.datText(), goodMlt = mltText({g});
  struct Case {
    const char* what;
    std::string dat, mlt;
    bool writeMlt;
    std::vector<std::string> messages;  // empty: the error display
  };
  std::string badNode = goodDat;
  badNode.replace(badNode.find("1,2,3"), 5, "1,2,4");
  std::string badType = goodDat;
  badType.replace(badType.find("1,2,3"), 5, "99,2,3");
  std::string badGroup = goodDat;
  badGroup.replace(badGroup.rfind(",1\r\n"), 4, ",2\r\n");
  const std::string shortDat = goodDat.substr(0, goodDat.size() - 12);
  const std::vector<Case> cases = {
      {"no group file", goodDat, "", false, {"FILE NOT FOUND: ", "FATAL ERROR, RUN ABORTED"}},
      {"empty group file", goodDat, "", true, {"NO MATERIALS DEFINED", "FATAL ERROR, RUN ABORTED"}},
      {"group file without spring matrices", goodDat, goodMlt.substr(0, goodMlt.find("0,0,0")), true, {}},
      {"node beyond the model", badNode, goodMlt, true, {}},
      {"unknown type code", badType, goodMlt, true, {}},
      {"group beyond the group file", badGroup, goodMlt, true, {}},
      {"geometry file cut short", shortDat, goodMlt, true, {}},
      {"no geometry file", "", goodMlt, true, {}},
      {"negative count in the header", "3\r\n-3\r\n0\r\n", goodMlt, true, {}},
      {"equations beyond 32-bit counts", "800000000\r\n3\r\n0\r\n", goodMlt, true, {}},
      {"more couplings than 32-bit counts", "400000000\r\n3\r\n0\r\n", goodMlt, true,
       {"NOT ENOUGH MEMORY FOR THE STIFFNESS MATRIX ("}},
  };
  for (const Case& c : cases) {
    StageRun r("fail");
    if (!c.dat.empty()) writeText(r.dir / "model.DAT", c.dat);
    if (c.writeMlt) writeText(r.dir / "model.MLT", c.mlt);
    writeText(r.dir / "model.MAT", "earlier");
    EXPECT_THROW(r.go(0), StageError) << c.what;
    EXPECT_EQ(fileBytes(r.dir / "model.MAT"), "earlier") << c.what;
    if (c.messages.empty()) {
      EXPECT_NE(r.rep.errnum, 0) << c.what;
      EXPECT_NE(r.rep.errline, 0) << c.what;
      EXPECT_EQ(r.rep.messages, std::vector<std::string>{"CALCULATION STOPPED"}) << c.what;
    } else {
      ASSERT_EQ(r.rep.messages.size(), c.messages.size()) << c.what;
      for (std::size_t i = 0; i < c.messages.size(); ++i)
        EXPECT_EQ(r.rep.messages[i].rfind(c.messages[i], 0), 0u) << c.what << ": " << r.rep.messages[i];
      EXPECT_EQ(r.rep.errnum, 0) << c.what;
    }
  }
}

// ---- whole structures solved from the matrix file -------------------------------------

TEST(StiffnessStage, TwoBarTruss) {
  // Supports at (-3, 0) and (3, 0), apex (0, 4) loaded by P = 1 downwards;
  // E A / L = 4 per bar: the apex sinks by P / (2 k sin^2) = 0.1953125.
  StageRun r("truss");
  LineModel m;
  m.ndof = 2;
  m.nodes = {{-3, 0, 0}, {3, 0, 0}, {0, 4, 0}};
  m.elements = {{1, 1, 3, 1}, {1, 2, 3, 1}};
  Group g;
  g.p[1] = 10;
  g.p[4] = 2;
  r.files(m.datText(), mltText({g}));
  const StiffnessResult res = r.go(1);
  const solver::sparse::SparseMatrix k = r.readMat(3, 2);
  const int n = 6;
  std::vector<double> f(n, 0.0);
  f[5] = -1.0;
  const auto u = solveDense(fullMatrix(k, n), n, f, {1, 2, 3, 4});
  EXPECT_NEAR(u[4], 0.0, 1e-15);
  EXPECT_NEAR(relErr(u[5], -0.1953125), 0.0, 1e-12);
}

TEST(StiffnessStage, BeamCantilever) {
  // Eight beam elements, clamped at node 1; tip loads one at a time.
  const double E = 210.0, nu = 0.3, A = 3.5, J = 0.9, Iyy = 2.5, Izz = 1.25, L = 6.0;
  const double G = E / 2 / (1 + nu);
  struct Case {
    const char* what;
    Vec3 dir;
    double rotation;  // section rotation, degrees
  };
  const Case cases[] = {{"along X", {1, 0, 0}, 0},
                        {"skew, section turned 30 degrees", {1, 2, 2}, 30},
                        {"vertical", {0, 0, -1}, 0}};
  for (const Case& c : cases) {
    const double dl = std::sqrt(c.dir[0] * c.dir[0] + c.dir[1] * c.dir[1] + c.dir[2] * c.dir[2]);
    const Vec3 x = {c.dir[0] / dl, c.dir[1] / dl, c.dir[2] / dl};
    // Section axes: y0 horizontal normal of the axis (global Y for a
    // vertical member), z0 = x cross y0, both turned by the rotation.
    Vec3 y0 = (x[0] == 0 && x[1] == 0) ? Vec3{0, 1, 0} : Vec3{-x[1], x[0], 0};
    const double yl = std::sqrt(y0[0] * y0[0] + y0[1] * y0[1]);
    for (double& v : y0) v /= yl;
    const Vec3 z0 = {x[1] * y0[2] - x[2] * y0[1], x[2] * y0[0] - x[0] * y0[2],
                     x[0] * y0[1] - x[1] * y0[0]};
    const double a = std::numbers::pi * c.rotation / 180, ca = std::cos(a), sa = std::sin(a);
    Vec3 y, z;
    for (int k = 0; k < 3; ++k) {
      y[k] = ca * y0[k] + sa * z0[k];
      z[k] = ca * z0[k] - sa * y0[k];
    }

    StageRun r("cantilever");
    LineModel m;
    const int nel = 8;
    for (int i = 0; i <= nel; ++i)
      m.nodes.push_back({x[0] * L * i / nel + 1, x[1] * L * i / nel - 2, x[2] * L * i / nel});
    for (int i = 1; i <= nel; ++i) m.elements.push_back({7, i, i + 1, 1});
    Group g;
    g.p[1] = E, g.p[2] = nu, g.p[4] = A, g.p[6] = c.rotation;
    g.p[7] = J, g.p[9] = Iyy, g.p[11] = Izz;
    r.files(m.datText(), mltText({g}));
    const StiffnessResult res = r.go(3);
    const solver::sparse::SparseMatrix k = r.readMat(nel + 1, 6);
    const int n = 6 * (nel + 1);
    const auto K = fullMatrix(k, n);
    const int tip = 6 * nel;  // index of the tip's first freedom (0-based)

    auto solve = [&](Vec3 force, Vec3 moment) {
      std::vector<double> f(n, 0.0);
      for (int i = 0; i < 3; ++i) f[tip + i] = force[i], f[tip + 3 + i] = moment[i];
      return solveDense(K, n, f, {1, 2, 3, 4, 5, 6});
    };
    auto along = [&](const std::vector<double>& u, int off, Vec3 d) {
      return u[tip + off] * d[0] + u[tip + off + 1] * d[1] + u[tip + off + 2] * d[2];
    };
    const double P = 0.7, T = 1.3;
    // Force along local y: bending about local z (I zz).
    auto u = solve({P * y[0], P * y[1], P * y[2]}, {});
    EXPECT_LT(relErr(along(u, 0, y), P * L * L * L / (3 * E * Izz)), 1e-9) << c.what;
    EXPECT_LT(relErr(along(u, 3, z), P * L * L / (2 * E * Izz)), 1e-9) << c.what;
    // Force along local z: bending about local y (I yy), rotation -y.
    u = solve({P * z[0], P * z[1], P * z[2]}, {});
    EXPECT_LT(relErr(along(u, 0, z), P * L * L * L / (3 * E * Iyy)), 1e-9) << c.what;
    EXPECT_LT(relErr(along(u, 3, y), -P * L * L / (2 * E * Iyy)), 1e-9) << c.what;
    // Torque about the axis and axial force.
    u = solve({}, {T * x[0], T * x[1], T * x[2]});
    EXPECT_LT(relErr(along(u, 3, x), T * L / (G * J)), 1e-9) << c.what;
    u = solve({P * x[0], P * x[1], P * x[2]}, {});
    EXPECT_LT(relErr(along(u, 0, x), P * L / (E * A)), 1e-9) << c.what;
  }
}

// A plane frame bends every beam about its local z axis with I zz and
// ignores the section rotation: the stage names the groups of beams whose
// rotation it ignores and those that bend about the smaller of their two
// second moments (an I-section with its web across the plane), judged by
// the digits each value is given with. Bars, other analysis types and
// sections as stiff both ways are not named.
TEST(StiffnessStage, PlaneFrameNamesTheSectionsItBendsTheWeakWay) {
  struct Case {
    const char* what;
    int anatype;
    double rotation, iyy, izz;  // of the columns' group 1; the beam's group 3 alike where `both`
    bool both;
    std::vector<std::string> notes;  // the parts each note holds, in order
  };
  const std::string weak1 = "GROUP 1 \"group 1\" (I ZZ 6027060 AGAINST I YY 79989870) BEND ABOUT THE SMALLER";
  const Case cases[] = {
      {"web across the plane", 2, 0, 7.998987e7, 6027060, false, {weak1}},
      {"turned to the strong axis", 2, 90, 7.998987e7, 6027060, false,
       {"IGNORES THE SECTION ROTATION OF GROUP 1 \"group 1\" (90 DEGREES):", weak1}},
      {"web in the plane", 2, 0, 6027060, 7.998987e7, false, {}},
      {"two groups", 2, 0, 7.998987e7, 6027060, true,
       {"THE BEAMS OF GROUPS 1 \"group 1\" (I ZZ 6027060 AGAINST I YY 79989870) AND 3 \"group 3\" (I ZZ 6027060 "
        "AGAINST I YY 79989870) BEND"}},
      {"in space", 3, 90, 7.998987e7, 6027060, false, {}},
      // 1688115.2 may stand for anything from 1688115.15 to 1688115.25
      {"a tube, within the digits given", 2, 0, 1688115.2, 1688115.15, false, {}},
      {"a tube, just beyond them", 2, 0, 1688115.2, 1688115.14, false,
       {"GROUP 1 \"group 1\" (I ZZ 1688115.14 AGAINST I YY 1688115.2) BEND ABOUT THE SMALLER"}},
  };
  for (const Case& c : cases) {
    StageRun r("planeframe");
    LineModel m;
    m.ndof = c.anatype == 2 ? 3 : 6;
    m.nodes = {{0, 0, 0}, {0, 4000, 0}, {6000, 4000, 0}, {6000, 0, 0}};
    // columns in group 1, the beam in group 3, a bar across in group 2
    m.elements = {{7, 1, 2, 1}, {7, 2, 3, 3}, {7, 3, 4, 1}, {1, 1, 3, 2}};
    Group column, bar, beam;
    column.p[1] = bar.p[1] = beam.p[1] = 210000;
    column.p[4] = bar.p[4] = beam.p[4] = 5188.06;
    column.p[6] = c.rotation;
    column.p[7] = beam.p[7] = 155742.3;
    column.p[9] = c.iyy;
    column.p[11] = c.izz;
    beam.p[9] = c.both ? c.iyy : 6027060;
    beam.p[11] = c.both ? c.izz : 7.998987e7;
    bar.p[9] = 1000;  // a bar bends about nothing
    bar.p[11] = 10;
    r.files(m.datText(), mltText({column, bar, beam}));
    r.go(c.anatype);
    std::vector<std::string> notes;
    for (const std::string& t : r.rep.messages)
      if (t.find("PLANE FRAME") != std::string::npos) notes.push_back(t);
    ASSERT_EQ(notes.size(), c.notes.size()) << c.what << ": " << (notes.empty() ? "" : notes[0]);
    for (std::size_t i = 0; i < notes.size(); ++i)
      EXPECT_NE(notes[i].find(c.notes[i]), std::string::npos) << c.what << ": " << notes[i];
  }
}
