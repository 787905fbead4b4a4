// derbin on whole models with element loads, accelerations and waves,
// started the way the main program starts it: displacements against beam
// theory, and the nodal forces of ".KRT" against the applied loads.

#include <cmath>

#include "fixture.h"

using namespace loadtest;

namespace {

class DerbinLoads : public DerbinModelRun {
 protected:
  DerbinLoads() : DerbinModelRun("derbin_loads") {}
  // Writes the model, runs derbin with stiffness and solution and returns
  // its exit status.
  int run(const Model& m) {
    m.write(base);
    return runflags("0,0," + std::to_string(m.anatype) + ",0,1,1,0,0");
  }
};

constexpr double kEI = 210000 * 1e6;

// Beams along X from 0 to 2000 in `n` elements, under a uniform element
// load q = 1 in local direction `dir` on every element.
Model uniformBeam(int anatype, int n, int dir, std::vector<std::string> supports) {
  Model m;
  m.anatype = anatype;
  for (int i = 0; i <= n; ++i) m.nodes.push_back({2000.0 * i / n, 0, 0});
  LoadCase lc;
  for (int i = 1; i <= n; ++i) {
    m.elements.push_back({7, {i, i + 1}});
    lc.element.push_back(std::to_string(i) + "," + std::to_string(dir) + ",1");
  }
  m.constraints = std::move(supports);
  m.cases = {lc};
  return m;
}


TEST_F(DerbinLoads, UniformElementLoadDeflectsAsBeamTheorySays) {
  const double q = 1, L = 2000;
  const double cantilever = q * L * L * L * L / (8 * kEI);
  const double simple = 5 * q * L * L * L * L / (384 * kEI);
  struct Case {
    const char* name;
    Model model;
    int node, freedom;  // where the deflection is read
    double want;
  };
  const Case cases[] = {
      {"cantilever of one beam, local y", uniformBeam(3, 1, 2, clamp(1, {1, 2, 3, 4, 5, 6})), 2, 2, cantilever},
      {"cantilever of one beam, local z", uniformBeam(3, 1, 3, clamp(1, {1, 2, 3, 4, 5, 6})), 2, 3, cantilever},
      {"cantilever of four beams", uniformBeam(3, 4, 2, clamp(1, {1, 2, 3, 4, 5, 6})), 5, 2, cantilever},
      {"cantilever in the plane frame", uniformBeam(2, 4, 2, clamp(1, {1, 2, 6})), 5, 2, cantilever},
      {"simply supported, local z", uniformBeam(3, 4, 3, join(clamp(1, {1, 2, 3, 4}), clamp(5, {2, 3}))), 3, 3,
       simple},
      {"simply supported in the plane frame", uniformBeam(2, 4, 2, join(clamp(1, {1, 2}), clamp(5, {2}))), 3, 2,
       simple},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(c.model), 0) << err;
    const int ndof = c.model.anatype == 3 ? 6 : 3;
    const auto b = readRvp(file(".RVP"), static_cast<int>(c.model.nodes.size()), ndof);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(b[0][(c.node - 1) * ndof + c.freedom - 1], c.want, 1e-9 * c.want);
  }
}

TEST_F(DerbinLoads, ClampedEndOfACantileverTakesForceAndMoment) {
  // One beam, q = 1 along +Y: the support holds -qL and -qL^2/2 about Z.
  ASSERT_EQ(run(uniformBeam(3, 1, 2, clamp(1, {1, 2, 3, 4, 5, 6}))), 0) << err;
  const auto b = readKrt(file(".KRT"), 2, 6);
  ASSERT_EQ(b.size(), 1u);
  const double want[6] = {0, -2000, 0, 0, 0, -2000.0 * 2000 / 2};
  for (int d = 0; d < 6; ++d) {
    EXPECT_NEAR(b[0].values[d], want[d], 1e-9 * 2e6) << "support " << d + 1;
    EXPECT_NEAR(b[0].values[6 + d], 0.0, 1e-9 * 2e6) << "tip " << d + 1;
  }
  EXPECT_NEAR(b[0].totals[1], -2000, 1e-9 * 2000);
}

TEST_F(DerbinLoads, KrtOfABarHoldsTheReactionAndItsTotal) {
  Model m;
  m.anatype = 0;
  m.nodes = {{0, 0, 0}, {1000, 0, 0}};
  m.elements = {{1, {1, 2}}};
  m.constraints = join(clamp(1, {1, 2, 3}), clamp(2, {2, 3}));
  m.cases = {{0, {}, {"2,1,1000"}, {}}};
  ASSERT_EQ(run(m), 0) << err;
  const auto b = readKrt(file(".KRT"), 2, 3);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(b[0].values[0], -1000, 1e-9);
  EXPECT_NEAR(b[0].values[3], 0.0, 1e-9);
  EXPECT_NEAR(b[0].totals[0], -1000, 1e-9);
  // Node count, then the analysis type in the second print zone.
  EXPECT_EQ(readFile(file(".KRT")).substr(0, 23), " 2" + std::string(13, ' ') + "0 \r\n 1 -");
}

// A frame on three clamped feet with a roof shell, under one load case of
// every kind. Each case's translational totals in ".KRT" must be minus the
// resultant of what was applied.
TEST_F(DerbinLoads, ReactionsBalanceTheAppliedLoadsInEveryLoadCase) {
  Model m;
  m.anatype = 3;
  m.nodes = {{0, 0, 0},       {0, 0, 3000},    {4000, 0, 3000},    {4000, 0, 0},
             {4000, 3000, 3000}, {4000, 3000, 0}, {0, 3000, 3000}, {0, 3000, 0}};
  m.elements = {{7, {1, 2}}, {7, {2, 3}}, {7, {4, 3}}, {7, {3, 5}}, {7, {6, 5}},
                {7, {8, 7}}, {7, {7, 5}}, {7, {2, 7}}, {6, {2, 3, 5, 7}}};
  for (int n : {1, 4, 6, 8}) m.constraints = join(m.constraints, clamp(n, {1, 2, 3, 4, 5, 6}));
  struct Case {
    LoadCase lc;
    std::array<double, 3> resultant;
  };
  const std::vector<Case> cases = {
      {{0, {}, {"3,1,5000", "5,2,-2000", "2,6,1e6"}, {"2,2,1.5", "4,3,-2"}}, {5000, 4000, -6000}},
      // element-load values are singles
      {{0, {}, {}, {"9,3,-0.01", "1,1,4"}}, {0, 0, static_cast<float>(-0.01) * 12e6 + 12000}},
      // gravity: the mass at DX of node 3 takes no part
      {{3, {-9810, 0, 0, 0, 0}, {"2,3,0.5", "3,3,0.5", "5,3,0.25", "7,3,0.25", "3,1,9"}, {}}, {0, 0, -14715}},
      // about Z through (2000, 1500): nodes 3 and 5 at arms (2000, -1500)
      // and (2000, 1500)
      {{6, {2, 2000, 1500, 0, 0}, {"3,1,0.5", "3,2,0.5", "5,1,0.5", "5,2,0.5"}, {}}, {0, 4000, 0}},
      {{7, {2, 8, 0, 0, 20}, {"3,1,700"}, {}}, {700, 0, 0}},
      {{8, {}, {}, {"1,2,3"}}, {0, 9000, 0}},
      {{9, {}, {"5,3,100"}, {}}, {0, 0, 100}},
  };
  for (const Case& c : cases) m.cases.push_back(c.lc);
  ASSERT_EQ(run(m), 0) << err;
  EXPECT_NE(err.find("load cases 5, 6, 7 carry their nodal and element loads only"), std::string::npos) << err;
  const auto b = readKrt(file(".KRT"), 8, 6);
  ASSERT_EQ(b.size(), cases.size());
  for (std::size_t lc = 0; lc < cases.size(); ++lc) {
    SCOPED_TRACE("load case " + std::to_string(lc + 1));
    double scale = 0;
    for (double v : cases[lc].resultant) scale = std::max(scale, std::fabs(v));
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(b[lc].totals[d], -cases[lc].resultant[d], 1e-9 * scale) << d;
    // The free nodes are in equilibrium.
    for (int n : {2, 3, 5, 7})
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(b[lc].values[(n - 1) * 6 + d], 0.0, 1e-9 * scale) << n << "," << d;
  }
}

}  // namespace

namespace {

class DerbinDroppedLoads : public DerbinModelRun {
 protected:
  DerbinDroppedLoads() : DerbinModelRun("derbin_dropped") {}
};

TEST_F(DerbinDroppedLoads, LoadsAndSupportsOnMissingFreedomsAreNoticedOnce) {
  // A bar along X from node 1 (held) to node 2 (pulled), and one more
  // load case that only loads a freedom the analysis type lacks.
  struct Case {
    const char* name;
    int anatype;
    const char* flags;  // run flags after the analysis type
    std::vector<std::string> constraints, case1, case2;
    const char* notice;  // "" none
  };
  const Case cases[] = {
      {"every freedom there", 3, "0,1,1,0,0", {"1,1,0", "1,2,0", "1,3,0", "1,4,0", "1,5,0", "1,6,0"},
       {"2,1,10", "2,4,5"}, {"2,2,3"}, ""},
      {"plane frame: DZ and RX", 2, "0,1,1,0,0", {"1,1,0", "1,2,0", "1,6,0", "1,3,0"}, {"2,1,10", "2,3,7"},
       {"2,4,5"},
       "2 NODAL LOADS AND 1 CONSTRAINT IGNORED: THEY ACT ON FREEDOMS THAT ANALYSIS TYPE 2 (DX, DY, RZ) DOES NOT "
       "HAVE; LOAD CASE 2 HAS NO LOAD LEFT"},
      {"plane stress: a load of value 0 is no lost load", 1, "0,1,1,0,0", {"1,1,0", "1,2,0"}, {"2,1,10", "2,3,0"},
       {"2,6,5"},
       "1 NODAL LOAD IGNORED: IT ACTS ON FREEDOMS THAT ANALYSIS TYPE 1 (DX, DY) DOES NOT HAVE; LOAD CASE 2 HAS NO "
       "LOAD LEFT"},
      {"three freedoms: supports of rotations", 0, "0,1,1,0,0", {"1,1,0", "1,2,0", "1,3,0", "1,5,0", "2,3,0", "2,6,0"},
       {"2,1,10"}, {"2,1,1"},
       "2 CONSTRAINTS IGNORED: THEY ACT ON FREEDOMS THAT ANALYSIS TYPE 0 (DX, DY, DZ) DOES NOT HAVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.anatype = c.anatype;
    m.nodes = {{0, 0, 0}, {1000, 0, 0}};
    m.elements = {{c.anatype >= 2 ? 7 : 1, {1, 2}}};
    m.constraints = c.constraints;
    if (c.anatype < 2) m.constraints.push_back("2,2,0");
    if (c.anatype == 2) m.constraints.push_back("2,2,0");
    LoadCase a, b;
    a.nodal = c.case1;
    b.nodal = c.case2;
    m.cases = {a, b};
    m.write(base);
    ASSERT_EQ(runflags("0,0," + std::to_string(c.anatype) + "," + c.flags), 0) << err;
    if (*c.notice) {
      const std::size_t at = err.find(c.notice);
      EXPECT_NE(at, std::string::npos) << err;
      EXPECT_EQ(err.find(c.notice, at + 1), std::string::npos) << "noticed twice: " << err;
    } else {
      EXPECT_EQ(err.find("IGNORED"), std::string::npos) << err;
    }
  }
}

TEST_F(DerbinDroppedLoads, ReportedPlaneFrameNamesItsEmptyLoadCases) {
  const fs::path from = fs::path(FEA_SOURCE_DIR) / "tests" / "loads" / "fixtures" / "twod-fz-load-dropped";
  for (const auto& f : fs::directory_iterator(from))
    if (f.path().filename() != "flags")
      fs::copy_file(f.path(), root / "models" / ("m" + f.path().extension().string()),
                    fs::copy_options::overwrite_existing);
  ASSERT_EQ(runflags("0,1,2,0,1,1,1,1"), 0) << err;
  EXPECT_NE(err.find("2 NODAL LOADS IGNORED: THEY ACT ON FREEDOMS THAT ANALYSIS TYPE 2 (DX, DY, RZ) DOES NOT HAVE; "
                     "LOAD CASES 1 AND 4 HAVE NO LOAD LEFT"),
            std::string::npos)
      << err;
}

TEST_F(DerbinDroppedLoads, LoadsAcrossThePlaneAreCountedAndTheirEmptyCasesNamed) {
  // The plane frame of the report: nodal loads out of its plane (cases 1
  // and 2), an element load across it (3), an acceleration along Z (4) and
  // a support of DZ.
  const fs::path from = fs::path(FEA_SOURCE_DIR) / "tests" / "loads" / "fixtures" / "dropped-element-loads-plane-frame";
  for (const auto& f : fs::directory_iterator(from))
    if (f.path().filename() != "flags")
      fs::copy_file(f.path(), root / "models" / ("m" + f.path().extension().string()),
                    fs::copy_options::overwrite_existing);
  ASSERT_EQ(runflags("0,1,2,0,1,1,1,1"), 0) << err;
  EXPECT_NE(err.find("4 NODAL LOADS, 1 ELEMENT LOAD, 1 ACCELERATION AND 1 CONSTRAINT IGNORED: THEY ACT ON FREEDOMS "
                     "THAT ANALYSIS TYPE 2 (DX, DY, RZ) DOES NOT HAVE; LOAD CASES 1, 3 AND 4 HAVE NO LOAD LEFT"),
            std::string::npos)
      << err;

  // A membrane square in plane stress under a pressure across its plane
  // (case 1) and a load along its local y (case 2); a bar pulled along its
  // axis under an acceleration about X (case 1) and along Y (case 2).
  struct Case {
    const char* name;
    Model model;
    const char* notice;
  };
  Model membrane;
  membrane.anatype = 1;
  membrane.nodes = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  membrane.elements = {{4, {1, 2, 3, 4}}};
  membrane.constraints = {"1,1,0", "1,2,0", "2,2,0", "4,1,0"};
  membrane.cases = {LoadCase{0, {}, {}, {"1,3,-0.01"}}, LoadCase{0, {}, {}, {"1,2,0.01"}}};
  Model bar;
  bar.anatype = 2;
  bar.nodes = {{0, 0, 0}, {1000, 0, 0}};
  bar.elements = {{1, {1, 2}}};
  bar.constraints = {"1,1,0", "1,2,0", "1,6,0", "2,2,0", "2,6,0"};
  bar.cases = {LoadCase{4, {1000, 0, 0, 0, 1}, {"2,1,5"}, {}}, LoadCase{2, {1000, 0, 0, 0, 1}, {"2,1,5"}, {}}};
  const Case cases[] = {
      {"membrane", membrane,
       "1 ELEMENT LOAD IGNORED: IT ACTS ON FREEDOMS THAT ANALYSIS TYPE 1 (DX, DY) DOES NOT HAVE; LOAD CASE 1 HAS NO "
       "LOAD LEFT"},
      {"bar", bar,
       "1 ACCELERATION IGNORED: IT ACTS ON FREEDOMS THAT ANALYSIS TYPE 2 (DX, DY, RZ) DOES NOT HAVE; LOAD CASE 1 HAS "
       "NO LOAD LEFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.model.write(base);
    ASSERT_EQ(runflags("0,1," + std::to_string(c.model.anatype) + ",0,1,1,0,0"), 0) << err;
    const std::size_t at = err.find(c.notice);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("IGNORED", at + std::string(c.notice).size()), std::string::npos) << "noticed twice: " << err;
  }
}

TEST_F(DerbinDroppedLoads, FrequencyRunNoticesSupportsItDrops) {
  // Natural modes and the static solution of a plane frame whose support
  // lists DZ, RX and RY too: the first stage that holds the supports says
  // so, the second does not again.
  Model m;
  m.anatype = 2;
  m.nodes = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}};
  m.elements = {{7, {1, 2}}, {7, {2, 3}}};
  m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
  m.cases = {LoadCase{}};
  m.write(base);
  m.cases[0].nodal = {"3,2,-100"};
  m.write(base);
  for (const char* flags : {"1,1,2,0,1,0,0,0", "1,1,2,0,1,1,0,0"}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(runflags(flags), 0) << err;
    const std::string notice = "3 CONSTRAINTS IGNORED: THEY ACT ON FREEDOMS THAT ANALYSIS TYPE 2 (DX, DY, RZ) DOES NOT HAVE";
    const std::size_t at = err.find(notice);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(notice, at + 1), std::string::npos) << err;
  }
}

}  // namespace
