// Every element type code of the catalogue run through derbin's stages
// (geometry, stiffness, solution, stresses) on the smallest model it can
// carry, its displacements and stresses against the closed form of its
// kind of element: a type that takes another type's routines, or none, is
// caught here. A code without a row fails, so a new type needs one.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "model/elementtypes.h"
#include "platform/io/numfmt.h"
#include "solver/driver/driver.h"
#include "stress/stressfixture.h"
#include "support/modelfiles.h"
#include "support/resultfiles.h"

namespace drivertest {
namespace {

constexpr double E = 210000, nu = 0.3;

struct Model {
  int anatype = 0;
  std::vector<std::array<double, 3>> nodes;
  std::vector<testmodel::TekElement> elements;
  testmodel::MltGroup group{"G", {}};
  std::vector<std::string> constraints;
  std::vector<std::vector<std::string>> loads;
};

std::string rec(int node, int code, double value) {
  return std::to_string(node) + "," + std::to_string(code) + "," + pio::fieldDouble(value);
}

// A bar of length L along X and area A, held at node 1, pulled at node 2
// by P (pushed where P < 0); the plane freedoms DX DY.
constexpr double L = 1000, A = 100, P = 1000;
Model bar(int code, double p) {
  Model m;
  m.anatype = 1;
  m.nodes = {{0, 0, 0}, {L, 0, 0}};
  m.elements = {{code, {1, 2}, 1}};
  m.group.prop = {E, nu, 0, A, 0, 0, 0, 0, 0, 0, 0, 0};
  m.constraints = {rec(1, 1, 0), rec(1, 2, 0), rec(2, 2, 0)};
  m.loads = {{rec(2, 1, p)}};
  return m;
}
Model pulledbar(int code) { return bar(code, P); }

// A gap of clearance G closed by a push: it moves by G before it carries.
constexpr double G = 0.1;
Model pushedgap(int code) {
  Model m = bar(code, -P);
  m.group.prop[model::kClearance - 1] = G;
  return m;
}

// A pushed bar beside an element of `code`, which adds nothing or is
// refused.
Model barbeside(int code) {
  Model m = bar(1, -P);
  m.elements.push_back({code, {1, 2}, 1});
  return m;
}

// A cantilever beam along X, clamped at node 1, tip force P along Y:
// bending about local z.
constexpr double Izz = 1e6, Wzz = 2e4;
Model cantilever(int code) {
  Model m;
  m.anatype = 3;
  m.nodes = {{0, 0, 0}, {L, 0, 0}};
  m.elements = {{code, {1, 2}, 1}};
  m.group.prop = {E, nu, 0, A, 0, 0, 2e6, 1, 1e6, 1e4, Izz, Wzz};
  m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
  m.loads = {{rec(2, 2, P)}};
  return m;
}

// A square L x L of thickness t in the XY plane, nodes 1 to 4 counter-
// clockwise from the origin, as one four-node element or two triangles;
// the edge x = 0 held along X, node 1 along Y too, the edge x = L pulled
// by a stress S, free to contract across.
constexpr double T = 50, S = 100;
Model square(int code, int anatype, double t, std::vector<std::vector<int>> elements) {
  Model m;
  m.anatype = anatype;
  m.nodes = {{0, 0, 0}, {L, 0, 0}, {L, L, 0}, {0, L, 0}};
  for (auto& e : elements) m.elements.push_back({code, std::move(e), 1});
  m.group.prop = {E, nu, 0, t, 0, 0, 0, 0, 0, 0, 0, 0};
  m.constraints = {rec(1, 1, 0), rec(1, 2, 0), rec(4, 1, 0)};
  m.loads = {{rec(2, 1, S * t * L / 2), rec(3, 1, S * t * L / 2)}};
  return m;
}
Model membrane(int code) { return square(code, 1, T, {{1, 2, 3, 4}}); }
Model triangles(int code) { return square(code, 1, T, {{1, 2, 3}, {1, 3, 4}}); }

// The square as a shell: load case 1 the pull, load case 2 a bending
// moment M = S t^2 / 6 per length on the edges x = 0 and x = L (bending
// stress S at its faces). Node 1 is held across the plane and about X and
// Y, node 2 about X, which the bent plate leaves where they are: one
// element of the thick plate (type 6), whose shear sees its rotations at
// its centre alone, has a fourth motion without strain (the rotations
// turning about that centre) that a third corner held across the plane
// would leave free. The curvature 12 M / E t^3 along X is 2 c / L, and
// -2 nu c / L across it.
Model shell(int code, double t) {
  Model m = square(code, 3, t, {{1, 2, 3, 4}});
  for (const char* r : {"1,3,0", "1,4,0", "1,5,0", "2,4,0"}) m.constraints.push_back(r);
  const double end = S * t * t / 6 * L / 2;
  m.loads.push_back({rec(1, 5, -end), rec(4, 5, -end), rec(2, 5, end), rec(3, 5, end)});
  return m;
}
double halfcurvature(double t) { return S / (E * t); }  // c / L
Model thinshell(int code) { return shell(code, T); }
// The thick plate as thick as it is long: it is too stiff in bending
// beyond, and says so.
Model thickshell(int code) { return shell(code, L); }

// A node on a spring of stiffness K along X, Y and Z, pulled by P.
constexpr double K = 2000;
Model spring(int code) {
  Model m;
  m.nodes = {{0, 0, 0}};
  m.elements = {{code, {1}, 1}};
  for (int i : {0, 7, 14}) m.group.spring[static_cast<std::size_t>(i)] = K;
  m.loads = {{rec(1, 1, P)}};
  return m;
}

// A displacement of a load case (node, freedom counted from 1 among the
// node's) and a stress component of the records of a load case at a node
// (0: at every node).
struct Disp {
  int lc, node, dof;
  double value;
};
struct Stress {
  int lc, node, comp;
  double value;
};
enum Comp { Sx = 0, Sy = 1, Sxy = 3, Sby = 7, Sbz = 8 };

struct Row {
  int code;
  Model (*model)(int code);
  std::vector<Disp> disp;
  // Its records in the geometry file, which the stages take up one by one.
  int records;
  // The file of its stresses (".LES" or ".NSR"), or none: the other file
  // holds no record.
  const char* stressfile;
  std::vector<Stress> stress;
  // A part of a message of its run, or none: the run says nothing.
  const char* notice;
  bool refused = false;  // the run is refused, saying `notice`
};

constexpr double kAxial = P * L / (E * A);  // P L / E A
constexpr double kStretch = S * L / E;      // S L / E

const std::vector<Row>& rows() {
  static const std::vector<Row> r = [] {
    const std::vector<Disp> pulled = {{1, 2, 1, kStretch}, {1, 3, 1, kStretch}, {1, 4, 2, -nu * kStretch}};
    const std::vector<Stress> uniform = {{1, 0, Sx, S}, {1, 0, Sy, 0}, {1, 0, Sxy, 0}};
    auto bent = [&](double t) {
      std::vector<Disp> d = pulled;
      const double c = halfcurvature(t) * L;
      d.push_back({2, 2, 5, 2 * c});
      d.push_back({2, 3, 5, 2 * c});
      d.push_back({2, 4, 4, 2 * nu * c});
      d.push_back({2, 2, 3, -c * L});
      d.push_back({2, 3, 3, -(1 - nu) * c * L});
      return d;
    };
    std::vector<Stress> bending = uniform;
    bending.push_back({2, 0, Sby, S});
    bending.push_back({2, 0, Sx, 0});
    const std::vector<Disp> pushed = {{1, 2, 1, -kAxial}};
    const std::vector<Stress> pushedstress = {{1, 0, Sx, -P / A}};
    const std::vector<Stress> beam = {{1, 1, Sbz, -P * L / Wzz}, {1, 2, Sbz, 0}, {1, 0, Sxy, P / A}};
    std::vector<Row> t = {
        // code, model, displacements, geometry records, stresses, notice
        {0, barbeside, {}, 0, nullptr, {}, "type 0 is out of range", true},
        {1, pulledbar, {{1, 2, 1, kAxial}}, 1, ".LES", {{1, 0, Sx, P / A}}, nullptr},
        {2, triangles, pulled, 2, ".NSR", uniform, nullptr},
        {3, triangles, pulled, 2, ".NSR", uniform, "NOT SUPPORTED"},
        {4, membrane, pulled, 1, ".NSR", uniform, nullptr},
        {5, membrane, pulled, 1, ".NSR", uniform, nullptr},
        {6, thickshell, bent(L), 1, ".NSR", bending, nullptr},
        {7, cantilever, {{1, 2, 2, P * L * L * L / (3 * E * Izz)}, {1, 2, 6, P * L * L / (2 * E * Izz)}}, 1, ".LES",
         beam, nullptr},
        {8, thinshell, bent(T), 1, ".NSR", bending, nullptr},
        {9, thinshell, bent(T), 1, ".NSR", bending, nullptr},
        {10, thinshell, bent(T), 1, ".NSR", bending, nullptr},
        {11, thinshell, bent(T), 1, ".NSR", bending, nullptr},
        {12, membrane, pulled, 1, ".NSR", uniform, nullptr},
        {13, membrane, pulled, 4, ".NSR", uniform, nullptr},
        {14, pushedgap, {{1, 2, 1, -G - kAxial}}, 1, ".LES", pushedstress, nullptr},
        {15, barbeside, pushed, 1, ".LES", pushedstress, nullptr},
        {16, spring, {{1, 1, 1, P / K}, {1, 1, 2, 0}}, 1, nullptr, {}, nullptr},
        {17, pulledbar, {{1, 2, 1, kAxial}}, 1, nullptr, {}, nullptr},
    };
    return t;
  }();
  return r;
}

// The stress records of a ".LES" (two lines an element: its number and end
// nodes, then the 13 components of each end) or a ".NSR" (a line a record:
// element, node, group, type and the components), by load case: the node
// and its components.
struct NodeStress {
  int node;
  std::vector<double> s;
};
std::vector<std::vector<NodeStress>> stressrecords(const fs::path& file) {
  const bool les = file.extension() == ".LES";
  std::vector<std::vector<NodeStress>> out;
  for (const stresstest::Block& b : stresstest::readBlocks(file)) {
    std::vector<NodeStress> lc;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const stresstest::Record& r = b[i];
      if (les && i + 1 < b.size()) {
        lc.push_back({static_cast<int>(r[1]), {r.begin() + 4, r.end()}});
        lc.push_back({static_cast<int>(r[2]), b[++i]});
      } else if (!les) {
        lc.push_back({static_cast<int>(r[1]), {r.begin() + 4, r.end()}});
      }
    }
    out.push_back(std::move(lc));
  }
  return out;
}

int freedoms(int anatype) { return anatype == 1 ? 2 : anatype == 3 ? 6 : 3; }

// Runs the row's model of type `code` and checks its results.
void runrow(const testfolders::DerbinFolder& folder, const Row& row, int code) {
  const double tol = 1e-9;
  const Model m = row.model(code);
  const fs::path base = folder.models / ("t" + std::to_string(code));
  testmodel::writeTek(base, m.nodes, m.elements);
  testmodel::writeMlt(base, {m.group});
  testmodel::writeVpl(base, m.constraints);
  testmodel::writeNodalLoadCases(base, m.loads);
  testfolders::writeControl(folder.app, base.string(), "0,0," + std::to_string(m.anatype) + ",0,1,1,1,1");
  Recorder rec;
  solver::RunState rs;
  const int rc = solver::runbatch(rs, folder.app.string() + "/", rec);
  std::string said;
  for (const auto& t : rec.messages) said += t + "\n";
  for (const auto& t : rec.details) said += t + "\n";
  if (row.refused) {
    EXPECT_NE(rc, 0);
    EXPECT_NE(said.find(row.notice), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(base.string() + ".RVP"));
    return;
  }
  ASSERT_EQ(rc, 0) << said;
  EXPECT_EQ(rs.nelemrec, row.records);
  if (row.notice == nullptr)
    EXPECT_TRUE(rec.messages.empty()) << said;
  else
    EXPECT_NE(said.find(row.notice), std::string::npos) << said;

  const int ndof = freedoms(m.anatype);
  const auto rvp = testresults::readRvp(base.string() + ".RVP", static_cast<int>(m.nodes.size()), ndof);
  ASSERT_EQ(rvp.size(), m.loads.size());
  for (const Disp& d : row.disp)
    EXPECT_NEAR(rvp[d.lc - 1][(d.node - 1) * ndof + d.dof - 1], d.value, tol * std::max(std::fabs(d.value), 1e-3))
        << "load case " << d.lc << ", node " << d.node << ", freedom " << d.dof;

  for (const char* ext : {".LES", ".NSR"}) {
    const auto records = stressrecords(base.string() + ext);
    ASSERT_EQ(records.size(), m.loads.size()) << ext;
    const bool its = row.stressfile != nullptr && std::string(ext) == row.stressfile;
    for (std::size_t lc = 0; lc < records.size(); ++lc) {
      EXPECT_EQ(records[lc].empty(), !its) << ext << ", load case " << lc + 1;
      for (const Stress& s : row.stress) {
        if (!its || s.lc != static_cast<int>(lc) + 1) continue;
        for (const NodeStress& r : records[lc]) {
          if (s.node != 0 && r.node != s.node) continue;
          EXPECT_NEAR(r.s.at(static_cast<std::size_t>(s.comp)), s.value, tol * std::max(std::fabs(s.value), 1.0))
              << ext << ", load case " << s.lc << ", node " << r.node << ", component " << s.comp;
        }
      }
    }
  }
}

class EveryType : public ::testing::Test {
 protected:
  void SetUp() override { folder = testfolders::derbinFolder("everytype", false); }
  void TearDown() override { fs::remove_all(folder.root); }
  testfolders::DerbinFolder folder;
};

TEST_F(EveryType, RunsItsSmallestModelToTheClosedForm) {
  for (int code = 0; code <= model::kLastElementType; ++code) {
    SCOPED_TRACE("type " + std::to_string(code));
    const Row* row = nullptr;
    for (const Row& r : rows())
      if (r.code == code) row = &r;
    if (row == nullptr)
      ADD_FAILURE() << "no model for type " << code << ": give it a row";
    else
      runrow(folder, *row, code);
  }
}

}  // namespace
}  // namespace drivertest
