// derbin on loaded members: the end stresses of ".LES" include the
// element's own loads (closed forms of beam theory), springs to the ground
// show their reactions in ".KRT", element loads that add nothing are
// passed over with one notice, and the stage errors name what is wrong.
// The model sets under fixtures/ are the reported cases.

#include <cmath>

#include "fixture.h"

using namespace loadtest;

namespace {

// One element record of ".LES": its end values (13 each).
struct EndRecord {
  int element = 0;
  std::vector<double> end1, end2;
};

// Reads ".LES": per load case the records of the line elements (a line
// "element,node1,node2,0,<13 values>" and a line of 13 values), then "END".
std::vector<std::vector<EndRecord>> readLes(const fs::path& path) {
  const std::string text = readFile(path);
  std::vector<std::vector<EndRecord>> out(1);
  std::size_t at = 0;
  std::vector<std::string> lines;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == "\"END\"") {
      out.emplace_back();
      continue;
    }
    const std::vector<double> a = numbers(lines[k]);
    EXPECT_EQ(a.size(), 17u) << lines[k];
    if (a.size() != 17u || k + 1 >= lines.size()) break;
    EndRecord r;
    r.element = static_cast<int>(a[0]);
    r.end1.assign(a.begin() + 4, a.end());
    r.end2 = numbers(lines[++k]);
    out.back().push_back(std::move(r));
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

constexpr int kSx = 0, kSxz = 4, kSby = 7, kSbz = 8, kStx = 9, kSC = 12;

class DerbinEndStress : public DerbinModelRun {
 protected:
  DerbinEndStress() : DerbinModelRun("derbin_endstress") {}
  // Stiffness, solution, nodal forces and line-element stresses.
  int run(const Model& m) {
    m.write(base);
    return runflags("0,0," + std::to_string(m.anatype) + ",0,1,1,1,0");
  }
  // The same with the mass matrix, for the element masses of acceleration
  // load cases.
  int runwithmass(const Model& m) {
    m.write(base);
    return runflags("0,1," + std::to_string(m.anatype) + ",0,1,1,1,0");
  }
  // One of the reported model sets with its own run flags.
  int runcase(const std::string& name) {
    const fs::path from = fs::path(FEA_SOURCE_DIR) / "tests" / "loads" / "fixtures" / name;
    for (const auto& f : fs::directory_iterator(from))
      if (f.path().filename() != "flags")
        fs::copy_file(f.path(), root / "models" / ("m" + f.path().extension().string()),
                      fs::copy_options::overwrite_existing);
    std::string flags = readFile(from / "flags");
    while (!flags.empty() && (flags.back() == '\n' || flags.back() == '\r')) flags.pop_back();
    return runflags(flags);
  }
};

// Beam along X from 0 to L in n elements, the load q_i on element i in
// local direction dir.
Model beam(int anatype, const std::vector<double>& q, int dir, std::vector<std::string> supports) {
  Model m;
  m.anatype = anatype;
  const int n = static_cast<int>(q.size());
  for (int i = 0; i <= n; ++i) m.nodes.push_back({2000.0 * i / n, 0, 0});
  LoadCase lc;
  for (int i = 1; i <= n; ++i) {
    m.elements.push_back({7, {i, i + 1}});
    lc.element.push_back(std::to_string(i) + "," + std::to_string(dir) + "," + std::to_string(q[i - 1]));
  }
  m.constraints = std::move(supports);
  m.cases = {lc};
  return m;
}


TEST_F(DerbinEndStress, EndStressesOfLoadedBeamsAreThoseOfBeamTheory) {
  // Section moduli are 1: the bending stress is the moment; area 100.
  const double L = 2000, h = L / 2, A = 100;
  struct Case {
    const char* name;
    int anatype;
    std::vector<double> q;  // per element
    int dir;
    int ends;  // 1 clamped at node 1 (cantilever), 2 clamped at both, 3 pinned at both
    int comp;  // component read
    // |value| at the ends of element 1 and (two elements) element 2
    std::vector<double> want;
  };
  const double q = 1;
  const std::vector<Case> cases = {
      {"clamped both ends, one element, local y", 3, {q}, 2, 2, kSbz, {q * L * L / 12, q * L * L / 12}},
      {"clamped both ends, one element, local z", 3, {q}, 3, 2, kSby, {q * L * L / 12, q * L * L / 12}},
      {"clamped both ends, two elements, local y", 3, {q, q}, 2, 2, kSbz,
       {q * L * L / 12, q * L * L / 24, q * L * L / 24, q * L * L / 12}},
      {"pinned both ends, one element, local y", 3, {q}, 2, 3, kSbz, {0, 0}},
      {"pinned both ends, two elements, local z", 3, {q, q}, 3, 3, kSby, {0, q * L * L / 8, q * L * L / 8, 0}},
      {"cantilever, one element, local y", 3, {q}, 2, 1, kSbz, {q * L * L / 2, 0}},
      {"cantilever, two elements, local z", 3, {q, q}, 3, 1, kSby,
       {q * L * L / 2, q * h * h / 2, q * h * h / 2, 0}},
      {"cantilever, one element, axial", 3, {q}, 1, 1, kSx, {q * L / A, 0}},
      {"cantilever, two elements, axial", 3, {q, q}, 1, 1, kSx, {q * L / A, q * h / A, q * h / A, 0}},
      {"cantilever in the plane frame, one element", 2, {q}, 2, 1, kSbz, {q * L * L / 2, 0}},
      // A load stepping from q to 3q along the span.
      {"cantilever, stepped load", 3, {q, 3 * q}, 2, 1, kSbz,
       {q * h * h / 2 + 3 * q * h * (h + h / 2), 3 * q * h * h / 2, 3 * q * h * h / 2, 0}},
      {"pinned both ends, stepped load", 3, {q, 3 * q}, 2, 3, kSbz,
       {0, (q * h * 1.5 * h + 3 * q * h * 0.5 * h) / L * h - q * h * h / 2,
        (q * h * 1.5 * h + 3 * q * h * 0.5 * h) / L * h - q * h * h / 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.q.size());
    const int last = n + 1;
    std::vector<std::string> sup;
    auto held = [&](int node) {
      return c.anatype == 3 ? testmodel::clamp(node, {1, 2, 3, 4, 5, 6}) : testmodel::clamp(node, {1, 2, 6});
    };
    if (c.ends == 1) sup = held(1);
    if (c.ends == 2) sup = join(held(1), held(last));
    if (c.ends == 3)
      sup = c.anatype == 3 ? join(testmodel::clamp(1, {1, 2, 3, 4}), testmodel::clamp(last, {2, 3}))
                           : join(testmodel::clamp(1, {1, 2}), testmodel::clamp(last, {2}));
    ASSERT_EQ(run(beam(c.anatype, c.q, c.dir, sup)), 0) << err;
    const auto les = readLes(file(".LES"));
    ASSERT_EQ(les.size(), 1u);
    ASSERT_EQ(les[0].size(), static_cast<std::size_t>(n));
    double scale = q * L * L / 12;  // the tolerance's scale where the answer is 0
    for (double v : c.want) scale = std::max(scale, v);
    for (int e = 0; e < n; ++e) {
      EXPECT_NEAR(std::fabs(les[0][e].end1[c.comp]), c.want[2 * e], 1e-9 * scale) << "element " << e + 1;
      EXPECT_NEAR(std::fabs(les[0][e].end2[c.comp]), c.want[2 * e + 1], 1e-9 * scale) << "element " << e + 1;
    }
    // Both clamped ends hog alike.
    if (c.ends == 2 && c.comp != kSx) {
      EXPECT_GT(les[0][0].end1[c.comp] * les[0][n - 1].end2[c.comp], 0.0);
    }
  }
}

TEST_F(DerbinEndStress, ReportedBeamsShowTheirEndMoments) {
  // q = 1, L = 1000, W = 24000: q L^2 / 12 / W at both clamped ends, 0 at
  // the pinned one.
  struct Case {
    const char* name;
    double end1, end2;
  };
  for (const Case& c : {Case{"les-udl-fixed-fixed", 1e6 / 12 / 24000, 1e6 / 12 / 24000},
                        Case{"les-udl-simply-supported", 0, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(runcase(c.name), 0) << err;
    const auto les = readLes(file(".LES"));
    ASSERT_EQ(les.size(), 1u);
    ASSERT_EQ(les[0].size(), 1u);
    EXPECT_NEAR(les[0][0].end1[kSbz], c.end1, 1e-9);
    EXPECT_NEAR(les[0][0].end2[kSbz], c.end2, 1e-9);
  }
}

// A pipe of 20 beams (outer radius 0.11, wall 0.01, length 10) clamped at
// node 21, a torque of 1 about its axis at node 1: the tip turns by
// T L / (G J), and every beam end shows the torsional shear T r / J, with
// the sign of the torque on the face whose normal is the beam's +x axis
// (the beams run from the tip towards the clamp: -1), and in the combined
// stress as a shear stress, sqrt(3) T r / J. Without a torsion modulus the
// shear is left out and a notice names the group.
TEST_F(DerbinEndStress, APipeInTorsionShowsItsTorsionalShear) {
  const double J = 7.29006575265511e-05, r = 0.11, G = 1e7 / 2 / 1.3;
  ASSERT_EQ(runcase("beam-torsion-pipe-tip-torque"), 0) << err;
  EXPECT_EQ(err.find("TORSION"), std::string::npos) << err;
  const auto rvp = testresults::readRvp(file(".RVP"), 21, 6);
  ASSERT_EQ(rvp.size(), 1u);
  EXPECT_NEAR(rvp[0][5], 10 / (G * J), 1e-9);  // node 1, RZ
  auto les = readLes(file(".LES"));
  ASSERT_EQ(les.size(), 1u);
  ASSERT_EQ(les[0].size(), 20u);
  const double shear = r / J;  // 1508.9
  EXPECT_NEAR(shear, 1508.9, 0.05);
  for (const EndRecord& e : les[0])
    for (const auto* end : {&e.end1, &e.end2}) {
      EXPECT_NEAR((*end)[kStx], -shear, 1e-9 * shear) << "element " << e.element;
      EXPECT_NEAR((*end)[kSC], std::sqrt(3.0) * shear, 1e-9 * shear) << "element " << e.element;
      for (int k = 0; k < 12; ++k) {
        if (k == kStx) continue;
        EXPECT_NEAR((*end)[k], 0.0, 1e-9 * shear) << "element " << e.element << ", component " << k + 1;
      }
    }

  // The same group without its torsion modulus (line 10 of the group file).
  std::string mlt = readFile(file(".mlt"));
  std::size_t at = 0;
  for (int line = 1; line < 10; ++line) at = mlt.find("\r\n", at) + 2;
  mlt.replace(at, mlt.find("\r\n", at) - at, "0");
  writeFile(file(".mlt"), mlt);
  ASSERT_EQ(runflags("0,0,3,0,1,1,1,0"), 0) << err;
  EXPECT_NE(err.find("THE BEAMS OF GROUP 1 CARRY TORSION, BUT THE GROUP HAS NO TORSION MODULUS WXX"),
            std::string::npos)
      << err;
  les = readLes(file(".LES"));
  ASSERT_EQ(les.size(), 1u);
  for (const EndRecord& e : les[0]) {
    EXPECT_EQ(e.end1[kStx], 0.0);
    EXPECT_EQ(e.end2[kSC], 0.0);
  }
}

// A frame bent at a right angle in the X-Y plane, clamped at node 1, a
// force P down Z at its free end: the leg along X carries the torque
// P L2, the leg along Y none; at the clamp the torsional shear and the
// bending stress P L1 / W meet in the combined stress.
TEST_F(DerbinEndStress, TheLegOfABentFrameCarriesTheTorqueOfTheOther) {
  const double L1 = 2000, L2 = 1000, P = 1000;
  Model m;
  m.wxx = 2.0;  // the bending section moduli are 1
  m.nodes = {{0, 0, 0}, {L1, 0, 0}, {L1, L2, 0}};
  m.elements = {{7, {1, 2}}, {7, {2, 3}}};
  m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
  LoadCase lc;
  lc.nodal = {"3,3," + std::to_string(-P)};
  m.cases = {lc};
  ASSERT_EQ(run(m), 0) << err;
  EXPECT_EQ(err.find("TORSION"), std::string::npos) << err;
  const auto les = readLes(file(".LES"));
  ASSERT_EQ(les.size(), 1u);
  ASSERT_EQ(les[0].size(), 2u);
  const double stx = P * L2 / m.wxx, scale = P * L1;
  for (const auto* end : {&les[0][0].end1, &les[0][0].end2}) EXPECT_NEAR(std::fabs((*end)[kStx]), stx, 1e-9 * scale);
  for (const auto* end : {&les[0][1].end1, &les[0][1].end2}) EXPECT_NEAR((*end)[kStx], 0.0, 1e-9 * scale);
  const std::vector<double>& root = les[0][0].end1;
  EXPECT_NEAR(std::fabs(root[kSby]), P * L1, 1e-9 * scale);
  EXPECT_NEAR(std::fabs(root[kSxz]), P / m.area, 1e-9 * scale);
  EXPECT_NEAR(root[kSC], std::sqrt(P * L1 * P * L1 + 3 * (P / m.area) * (P / m.area) + 3 * stx * stx), 1e-9 * scale);
}

// Every value of two blocks alike, to `tol` times the largest of them (or
// `floor` when that is larger: displacements held by the penalty).
void expectSameBlocks(const std::vector<double>& a, const std::vector<double>& b, double tol, const char* what,
                      double floor = 0) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double scale = floor;
  for (double v : b) scale = std::max(scale, std::fabs(v));
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol * scale) << what << " value " << i;
}

TEST_F(DerbinEndStress, AccelerationCasesLoadLineElementsAsTheirElementLoadsDo) {
  // Load case 1 accelerates the structure; load case 2 gives the same
  // loads per length as element loads along the local axes. Mass per length
  // rho A = 0.78125 and accelerations of 8 keep every value exact in the
  // single precision of the load files.
  struct Case {
    const char* name;
    int anatype;
    std::vector<std::array<double, 3>> nodes;
    std::vector<Element> elements;
    std::vector<std::string> supports;
    int type;                           // acceleration load case type 1..3
    bool masses;                        // element-mass switch
    std::vector<std::string> accloads;  // element loads of the acceleration case
    std::vector<std::string> same;      // the element loads of load case 2
  };
  const auto clamped = [](int n) { return testmodel::clamp(n, {1, 2, 3, 4, 5, 6}); };
  const std::vector<Case> cases = {
      {"self-weight of a beam clamped at both ends", 3, {{0, 0, 0}, {1000, 0, 0}}, {{7, {1, 2}}},
       join(clamped(1), clamped(2)), 3, true, {}, {"1,3,-6.25"}},
      {"element load in an acceleration case on a cantilever", 3, {{0, 0, 0}, {1000, 0, 0}}, {{7, {1, 2}}},
       clamped(1), 3, false, {"1,3,0.78125"}, {"1,3,-6.25"}},
      {"self-weight of an inclined cantilever: along and across it", 3, {{0, 0, 0}, {600, 0, 800}},
       {{7, {1, 2}}}, clamped(1), 3, true, {}, {"1,1,-5", "1,3,-3.75"}},
      {"plane frame, acceleration along y", 2, {{0, 0, 0}, {1000, 0, 0}}, {{7, {1, 2}}},
       testmodel::clamp(1, {1, 2, 6}), 2, true, {}, {"1,2,-6.25"}},
      {"column of two beams clamped at both ends, acceleration along x", 3,
       {{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}}, {{7, {1, 2}}, {7, {2, 3}}}, join(clamped(1), clamped(3)), 1, true,
       {}, {"1,3,6.25", "2,3,6.25"}},
      {"hanging bar: its axial force grows towards the support", 0, {{0, 0, 0}, {0, 0, -1000}}, {{1, {1, 2}}},
       join(testmodel::clamp(1, {1, 2, 3}), testmodel::clamp(2, {1, 2})), 3, true, {}, {"1,1,6.25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.anatype = c.anatype;
    m.rho = 1.0 / 128;
    m.area = 100;
    m.nodes = c.nodes;
    m.elements = c.elements;
    m.constraints = c.supports;
    LoadCase acc;
    acc.type = c.type;
    acc.param = {-8, 0, 0, 0, c.masses ? 1.0 : 0.0};
    acc.element = c.accloads;
    LoadCase same;
    same.element = c.same;
    m.cases = {acc, same};
    ASSERT_EQ(runwithmass(m), 0) << err;
    const int nn = static_cast<int>(c.nodes.size()), ndof = solver::dofsOfAnalysisType(c.anatype);
    const auto rvp = readRvp(file(".RVP"), nn, ndof);
    ASSERT_EQ(rvp.size(), 2u);
    expectSameBlocks(rvp[0], rvp[1], 1e-9, ".RVP", 1e-3);
    const auto krt = readKrt(file(".KRT"), nn, ndof);
    ASSERT_EQ(krt.size(), 2u);
    expectSameBlocks(krt[0].values, krt[1].values, 1e-9, ".KRT");
    expectSameBlocks(krt[0].totals, krt[1].totals, 1e-9, ".KRT totals");
    const auto les = readLes(file(".LES"));
    ASSERT_EQ(les.size(), 2u);
    std::vector<double> ends[2];
    for (int lc = 0; lc < 2; ++lc)
      for (const EndRecord& r : les[lc]) {
        ends[lc].insert(ends[lc].end(), r.end1.begin(), r.end1.end());
        ends[lc].insert(ends[lc].end(), r.end2.begin(), r.end2.end());
      }
    expectSameBlocks(ends[0], ends[1], 1e-9, ".LES");
  }
}

TEST_F(DerbinEndStress, ReportedSelfWeightBeamHasItsEndMoments) {
  // Self-weight q = 0.18482 of a 1000 long beam clamped at both ends:
  // q L^2 / 12 = 15401.7 at either end, over Wyy = 16000 the stress 0.9626,
  // alike through the element masses (load case 1) and as an element load
  // (load case 2).
  ASSERT_EQ(runcase("accel-selfweight-fixed-fixed-1el"), 0) << err;
  const double q = 7.85e-9 * 2400 * 9810, m = q * 1000 * 1000 / 12;
  const auto les = readLes(file(".LES"));
  ASSERT_EQ(les.size(), 2u);
  const auto krt = readKrt(file(".KRT"), 2, 6);
  ASSERT_EQ(krt.size(), 2u);
  for (int lc = 0; lc < 2; ++lc) {
    SCOPED_TRACE("load case " + std::to_string(lc + 1));
    EXPECT_NEAR(std::fabs(les[lc][0].end1[kSby]), m / 16000, 1e-4);
    EXPECT_NEAR(std::fabs(les[lc][0].end2[kSby]), m / 16000, 1e-4);
    EXPECT_NEAR(krt[lc].values[4], -m, 1e-3 * m);
    EXPECT_NEAR(krt[lc].values[6 + 4], m, 1e-3 * m);
  }
}

TEST_F(DerbinEndStress, AngularAccelerationLoadsACantileverAsItsMassDistributionDoes) {
  // A cantilever along x clamped at the centre of an angular acceleration
  // alpha about z: the load per length rho A alpha x grows linearly to the
  // tip, which deflects 11 w0 L^4 / (120 E I) with w0 = rho A alpha L: the
  // consistent loads of beams give it at the nodes of any mesh.
  const double L = 2000, alpha = 0.5;
  for (int n : {1, 4}) {
    SCOPED_TRACE(std::to_string(n) + " elements");
    Model m;
    m.rho = 1e-6;
    for (int i = 0; i <= n; ++i) m.nodes.push_back({L * i / n, 0, 0});
    for (int i = 1; i <= n; ++i) m.elements.push_back({7, {i, i + 1}});
    m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
    LoadCase acc;
    acc.type = 6;
    acc.param = {alpha, 0, 0, 0, 1};
    m.cases = {acc};
    ASSERT_EQ(runwithmass(m), 0) << err;
    const auto rvp = readRvp(file(".RVP"), n + 1, 6);
    ASSERT_EQ(rvp.size(), 1u);
    const double w0 = m.rho * m.area * alpha * L;
    const double want = 11 * w0 * std::pow(L, 4) / (120 * m.E * m.izz);
    EXPECT_NEAR(rvp[0][6 * n + 1], want, 1e-6 * want);
  }
}

TEST_F(DerbinEndStress, AngularAccelerationOfAMemberInAnyDirectionLoadsItAsItsMassTurns) {
  // A cantilever of length L in 3 beams from the origin along c, clamped
  // there, under an angular acceleration alpha about x through the origin:
  // the support holds what the turning mass needs, the force
  // -mu L^2 / 2 alpha x c and the moment -(mu L^3 / 3 (I - c c^T) +
  // rho Ip L c c^T) alpha (mu = rho A, Ip = Iyy + Izz the polar moment of
  // the section), along the axes or inclined.
  const double L = 900, a = 2;
  const std::array<double, 3> dirs[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, -2}, {-2, 1, 3}};
  for (const auto& d : dirs) {
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const std::array<double, 3> c{d[0] / len, d[1] / len, d[2] / len};
    SCOPED_TRACE(std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]));
    Model m;
    for (int i = 0; i <= 3; ++i) m.nodes.push_back({c[0] * L * i / 3, c[1] * L * i / 3, c[2] * L * i / 3});
    for (int i = 1; i <= 3; ++i) m.elements.push_back({7, {i, i + 1}});
    m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
    LoadCase acc;
    acc.type = 4;
    acc.param = {a, 0, 0, 0, 1};
    m.cases = {acc};
    ASSERT_EQ(runwithmass(m), 0) << err;
    const auto krt = readKrt(file(".KRT"), 4, 6);
    ASSERT_EQ(krt.size(), 1u);
    const double mu = m.rho * m.area, polar = m.rho * (m.iyy + m.izz) * L;
    const std::array<double, 3> alpha{a, 0, 0};
    const double ca = c[0] * a;
    const std::array<double, 3> force{0, -mu * L * L / 2 * a * -c[2], -mu * L * L / 2 * a * c[1]};
    for (int k = 0; k < 3; ++k) {
      const double moment = -(mu * L * L * L / 3 * (alpha[k] - c[k] * ca) + polar * c[k] * ca);
      EXPECT_NEAR(krt[0].values[k], force[k], 1e-9 * mu * L * L * a) << "force " << k;
      EXPECT_NEAR(krt[0].values[3 + k], moment, 1e-9 * mu * L * L * L * a) << "moment " << k;
    }
  }
}

TEST_F(DerbinEndStress, SpringToTheGroundShowsItsReaction) {
  ASSERT_EQ(runcase("spring-reaction-missing-in-krt"), 0) << err;
  const auto b = readKrt(file(".KRT"), 3, 6);
  ASSERT_EQ(b.size(), 1u);
  // The spring at node 1 carries the loads 10 .. 60 applied there.
  for (int d = 0; d < 6; ++d) {
    EXPECT_NEAR(b[0].values[d], -10.0 * (d + 1), 1e-6) << d;
    EXPECT_NEAR(b[0].totals[d], -10.0 * (d + 1), 1e-6) << d;
  }
}

TEST_F(DerbinEndStress, ElementLoadsThatAddNothingArePassedOverWithOneNotice) {
  ASSERT_EQ(runcase("type17-element-load-aborts-run"), 0) << err;
  EXPECT_EQ(readRvp(file(".RVP"), 4, 3).size(), 2u);
  // Load case 1 held nothing but that load.
  EXPECT_NE(err.find("1 ELEMENT LOAD IGNORED: 1 ON ELEMENTS OF TYPE 15, 16 OR 17, WHICH TAKE NO ELEMENT LOADS; "
                     "LOAD CASE 1 HAS NO LOAD LEFT"),
            std::string::npos)
      << err;

  // A value of 0 on a beam adds nothing either; one notice counts both.
  Model m = beam(3, {1}, 2, testmodel::clamp(1, {1, 2, 3, 4, 5, 6}));
  m.nodes.push_back({0, 0, 1000});
  m.elements.push_back({16, {3}});
  m.constraints = join(m.constraints, testmodel::clamp(3, {1, 2, 3, 4, 5, 6}));
  m.cases[0].element = {"1,2,0", "2,1,5", "1,3,0"};
  m.cases[0].nodal = {"2,2,-1"};
  ASSERT_EQ(run(m), 0) << err;
  EXPECT_NE(err.find("3 ELEMENT LOADS IGNORED: 1 ON ELEMENTS OF TYPE 15, 16 OR 17, WHICH TAKE NO "
                     "ELEMENT LOADS; 2 OF VALUE 0"),
            std::string::npos)
      << err;
  const auto b = readKrt(file(".KRT"), 3, 6);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(b[0].totals[1], 1.0, 1e-9);
}

TEST_F(DerbinEndStress, StageErrorsNameWhatIsWrong) {
  ASSERT_NE(runcase("zero-length-beam-message"), 0);
  EXPECT_NE(err.find("element 1 has length 0: its nodes 1 and 2 coincide"), std::string::npos) << err;
  EXPECT_EQ(err.find("MECHANISM"), std::string::npos) << err;

  // A four-node element whose corners lie on one line.
  Model m;
  m.nodes = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}, {3000, 0, 0}};
  m.elements = {{4, {1, 2, 3, 4}}};
  m.constraints = testmodel::clamp(1, {1, 2, 3});
  m.cases = {LoadCase{}};
  m.anatype = 0;
  ASSERT_NE(run(m), 0);
  EXPECT_NE(err.find("element 1 has no extent"), std::string::npos) << err;

  // Both stress stages miss the geometry file: each says so once, in its
  // closing message, with its own name and the model's.
  fs::remove(file(".DAT"));
  ASSERT_NE(runflags("0,0,0,0,0,0,1,1"), 0);
  const std::string missing = "FILE NOT FOUND: " + file(".DAT").string();
  std::string model = file(".DAT").string();
  model.resize(model.size() - 4);
  std::size_t at = 0;
  for (const char* stage : {"Line Element stress 3.1", "Nodal Stress 2.1"}) {
    const std::string closing = std::string("Error occured in ") + stage + " for the model " + model + ": " + missing;
    at = err.find(closing, at);
    ASSERT_NE(at, std::string::npos) << closing << "\n" << err;
    ++at;
  }
  EXPECT_EQ(err.find(missing, err.find(missing, err.find(missing) + 1) + 1), std::string::npos) << err;
}

TEST_F(DerbinEndStress, ThinThickPlatesAreCounted) {
  // Type-6 plates of 2000 x 1000 elements, thickness the group's property 4:
  // the warning counts those whose longest side exceeds their thickness and
  // gives the worst ratio.
  struct Case {
    const char* name;
    int elements;
    double thickness;
    const char* warning;  // "" none
  };
  const Case cases[] = {
      {"thin", 1, 100, "1 ELEMENT OF TYPE 6 LONGER THAN IT IS THICK (LONGEST SIDE UP TO 20 TIMES THE THICKNESS)"},
      {"sides just beyond the thickness", 2, 1600,
       "2 ELEMENTS OF TYPE 6 LONGER THAN THEY ARE THICK (LONGEST SIDE UP TO 1.25 TIMES THE THICKNESS)"},
      {"as thick as its longest side", 2, 2000, ""},
      {"thicker", 1, 2500, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.nodes = {{0, 0, 0}, {2000, 0, 0}, {2000, 1000, 0}, {0, 1000, 0}, {0, 2000, 0}, {2000, 2000, 0}};
    m.elements = {{6, {1, 2, 3, 4}}};
    if (c.elements == 2) m.elements.push_back({6, {4, 3, 6, 5}});
    for (int n = 1; n <= 6; ++n) m.constraints = join(m.constraints, testmodel::clamp(n, {1, 2, 3, 4, 5, 6}));
    m.cases = {LoadCase{}};
    m.area = c.thickness;
    ASSERT_EQ(run(m), 0) << err;
    if (*c.warning) {
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
      EXPECT_NE(err.find("TYPES 8 TO 11 SUIT SUCH PLATES"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("TYPE 6"), std::string::npos) << err;
    }
  }
  // The reported plate: 16 x 16 elements of 62.5 on a thickness of 10.
  ASSERT_EQ(runcase("type6-thin-plate-no-warning"), 0) << err;
  EXPECT_NE(err.find("256 ELEMENTS OF TYPE 6 LONGER THAN THEY ARE THICK (LONGEST SIDE UP TO 6.25 TIMES"),
            std::string::npos)
      << err;
}

}  // namespace
