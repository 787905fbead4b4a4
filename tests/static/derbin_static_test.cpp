// derbin on whole models, started the way the main program starts it: the
// displacements it writes against hand results.

#include <cmath>
#include <sstream>

#include "fixture.h"
#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "support/derbin_run.h"
#include "support/folders.h"
#include "support/modelfiles.h"

using namespace statictest;

namespace {

// A small model file set, written the way the main program writes it.
struct Model {
  int anatype = 3;
  std::vector<std::array<double, 3>> nodes;
  struct Element {
    int type;
    std::vector<int> nodes;
  };
  std::vector<Element> elements;
  double E = 210000, nu = 0.3, area = 100, ixx = 2e6, iyy = 1e6, izz = 1e6;
  std::vector<std::string> constraints;          // "node,code,stored value"
  std::vector<std::vector<std::string>> loads;   // per load case: "node,code,value"

  void write(const fs::path& base) const {
    std::vector<testmodel::TekElement> tek;
    for (const Element& e : elements) tek.push_back({e.type, e.nodes, 1});
    testmodel::writeTek(base, nodes, tek);
    testmodel::writeMlt(base, {{"STEEL", {E, nu, 7.85e-9, area, 0.0, 0.0, ixx, 1.0, iyy, 1.0, izz, 1.0}}});
    testmodel::writeVpl(base, constraints);
    testmodel::writeNodalLoadCases(base, loads);
  }
};

using testmodel::clamp;

class DerbinStatic : public ::testing::Test {
 protected:
  void SetUp() override {
    const testfolders::DerbinFolder f = testfolders::derbinFolder("derbin_static");
    root = f.root;
    app = f.app;
  }
  void TearDown() override { fs::remove_all(root); }

  // Writes the model and the control file, runs derbin and reads ".RVP":
  // blocks[lc][(node - 1) * ndof + d - 1].
  std::vector<std::vector<double>> run(const Model& m, int ndof) {
    const fs::path base = root / "models" / "m";
    m.write(base);
    writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0," + std::to_string(m.anatype) +
                                   ",0,1,1,0,0\r\n");
    derbinrun::expectComplete(app);
    std::vector<std::vector<double>> blocks;
    pio::FieldReader r = pio::FieldReader::fromFile(base.string() + ".RVP");
    EXPECT_EQ(r.readInt(), static_cast<int>(m.nodes.size()));
    EXPECT_EQ(r.readInt(), m.anatype);
    while (!r.atEnd()) {
      std::vector<double> b;
      for (std::size_t i = 0; i < m.nodes.size() * ndof; ++i) b.push_back(r.readDouble());
      EXPECT_EQ(r.readString(), "END");
      blocks.push_back(b);
    }
    EXPECT_EQ(blocks.size(), m.loads.size());
    return blocks;
  }

  fs::path root, app;
};

// Four beams along X, clamped at node 1.
Model cantilever(int anatype, std::vector<std::string> supports, std::string load) {
  Model m;
  m.anatype = anatype;
  for (int i = 0; i <= 4; ++i) m.nodes.push_back({500.0 * i, 0, 0});
  for (int i = 1; i <= 4; ++i) m.elements.push_back({7, {i, i + 1}});
  m.constraints = std::move(supports);
  m.loads = {{std::move(load)}};
  return m;
}

TEST_F(DerbinStatic, CantileverTipDeflection) {
  const double P = 1000, L = 2000, EI = 210000 * 1e6;
  const double tip = P * L * L * L / (3 * EI), slope = P * L * L / (2 * EI);
  struct Case {
    const char* name;
    Model model;
    int ndof, deflection, rotation;  // freedoms of node 5, counted from 1
  };
  const Case cases[] = {
      {"six freedoms, load along Z", cantilever(3, clamp(1, {1, 2, 3, 4, 5, 6}), "5,3,1000"), 6, 3, 5},
      {"six freedoms, load along Y", cantilever(3, clamp(1, {1, 2, 3, 4, 5, 6}), "5,2,1000"), 6, 2, 6},
      {"plane frame", cantilever(2, clamp(1, {1, 2, 6}), "5,2,1000"), 3, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = run(c.model, c.ndof);
    ASSERT_EQ(b.size(), 1u);
    const int at = 4 * c.ndof;
    EXPECT_NEAR(b[0][at + c.deflection - 1], tip, 1e-9 * tip);
    EXPECT_NEAR(std::fabs(b[0][at + c.rotation - 1]), slope, 1e-9 * slope);
    EXPECT_LT(std::fabs(b[0][0]), 1e-20);  // the clamped end
  }
}

TEST_F(DerbinStatic, PlaneFrameDzSupportDoesNotClampRotation) {
  // Simply supported beam in the plane: a DZ record at the left support
  // has no freedom in this analysis type and must leave RZ free, so the
  // midspan deflection is P L^3 / 48 EI.
  Model m = cantilever(2, {"1,1,0", "1,2,0", "1,3,0", "5,2,0"}, "3,2,-1000");
  const auto b = run(m, 3);
  const double want = -1000.0 * 2000.0 * 2000.0 * 2000.0 / (48 * 210000 * 1e6);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(b[0][2 * 3 + 1], want, 1e-9 * std::fabs(want));
  EXPECT_GT(std::fabs(b[0][2]), 1e-4);  // the support rotates
}

TEST_F(DerbinStatic, TwoLoadCasesOfAFrameSuperpose) {
  // Portal frame in the plane, clamped feet; case 3 holds the loads of
  // cases 1 and 2 together.
  Model m;
  m.anatype = 2;
  m.nodes = {{0, 0, 0}, {0, 3000, 0}, {4000, 3000, 0}, {4000, 0, 0}};
  m.elements = {{7, {1, 2}}, {7, {2, 3}}, {7, {3, 4}}};
  m.constraints = clamp(1, {1, 2, 6});
  for (const std::string& s : clamp(4, {1, 2, 6})) m.constraints.push_back(s);
  m.loads = {{"2,1,1000"}, {"3,2,-2000", "2,6,5e5"}, {"2,1,1000", "3,2,-2000", "2,6,5e5"}};
  const auto b = run(m, 3);
  ASSERT_EQ(b.size(), 3u);
  double scale = 0;
  for (double v : b[2]) scale = std::max(scale, std::fabs(v));
  ASSERT_GT(scale, 0.0);
  for (std::size_t e = 0; e < b[2].size(); ++e) EXPECT_NEAR(b[2][e], b[0][e] + b[1][e], 1e-10 * scale) << e;
  EXPECT_NE(b[0], b[1]);
}

TEST_F(DerbinStatic, PlateDeflectsAlikeInAnyUnits) {
  // A quarter of a simply supported steel sheet 100 x 100 x 0.1 mm, 8 x 8
  // type-9 shells, with 1 N at the centre, given in four consistent unit
  // systems: a length of 1 mm is `len` units and a force of 1 N `force`.
  // The centre deflection is the same length in every system, near the
  // thin-plate value 0.0116 P a^2 / D. In GN and m the rotations' diagonals
  // are some 1e-11: an absolute limit took them for freedoms without
  // stiffness and held them (1.7 % of the deflection).
  struct Units {
    const char* name;
    double len, force;
  };
  const Units systems[] = {{"N and mm", 1, 1}, {"N and m", 1e-3, 1}, {"kN and mm", 1, 1e-3}, {"GN and m", 1e-3, 1e-9}};
  const double a = 100, t = 0.1, E = 210000, nu = 0.3, P = 1;
  const double D = E * t * t * t / (12 * (1 - nu * nu));
  const int n = 8;
  double first = 0;
  for (const Units& u : systems) {
    SCOPED_TRACE(u.name);
    Model m;
    m.anatype = 3;
    m.E = E * u.force / (u.len * u.len);
    m.nu = nu;
    m.area = t * u.len;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) m.nodes.push_back({a / 2 * i / n * u.len, a / 2 * j / n * u.len, 0});
    auto node = [&](int i, int j) { return j * (n + 1) + i + 1; };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) m.elements.push_back({9, {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)}});
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const int k = node(i, j);
        std::vector<int> held = {1, 2, 6};          // no membrane action
        if (i == 0 || j == 0) held.push_back(3);    // the supported edges
        if (i == 0 || j == n) held.push_back(4);    // no twist along x = 0, symmetry at y = a / 2
        if (j == 0 || i == n) held.push_back(5);    // no twist along y = 0, symmetry at x = a / 2
        for (int c : held) m.constraints.push_back(std::to_string(k) + "," + std::to_string(c) + ",0");
      }
    std::ostringstream load;
    load.precision(17);
    load << node(n, n) << ",3," << -P / 4 * u.force;
    m.loads = {{load.str()}};
    const auto b = run(m, 6);
    ASSERT_EQ(b.size(), 1u);
    const double w = -b[0][(node(n, n) - 1) * 6 + 2] / u.len;
    if (first == 0) {
      first = w;
      EXPECT_NEAR(w, 0.0116 * P * a * a / D, 0.01 * w);
    }
    EXPECT_NEAR(w, first, 1e-9 * first);
  }
}

TEST_F(DerbinStatic, FreedomsWithoutStiffnessAreNamed) {
  // Bars along X in space: nothing stiffens DY, DZ and the rotations of
  // the free nodes 2 to 5 (the support holds node 1). They are held at
  // zero, with one notice that counts them and names the first.
  Model m = cantilever(3, clamp(1, {1, 2, 3, 4, 5, 6}), "5,1,1000");
  for (auto& e : m.elements) e.type = 1;
  const fs::path base = root / "models" / "m";
  m.write(base);
  writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0,3,0,1,1,0,0\r\n");
  const derbinrun::Outcome r = derbinrun::run(app);
  EXPECT_EQ(r.status(), 0) << r.err;
  EXPECT_NE(r.err.find("20 FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE 2, DY: NO ELEMENT OR SPRING STIFFENS "
                       "THEM, SO THEY ARE HELD AT ZERO"),
            std::string::npos)
      << r.err;
}

TEST_F(DerbinStatic, DisplacementsBeyondLinearTheoryAreWrittenWithAWarning) {
  // The cantilever of 2000 under a tip force across it turns its tip by
  // P L^2 / (2 E I): 0.0095 rad under 1000, 1.43 rad under 150000, 0.93
  // rad under 97638, where its tip moves 1240 (0.62 of its length, within
  // the size of the model, the turn within 1 rad: written without a word
  // before); pulled along its axis by 1e9 each of its beams stretches by
  // P L / (E A) = 23810, 48 times its length. Each load case is named with
  // what lies furthest beyond its limit: a node's turn beyond 0.1 rad, the
  // ends of a beam that move against each other by more than 0.1 of its
  // length; translations and rotations taken as vectors, so that the
  // verdict does not depend on how the model lies in space: turned so that
  // the tip turns about (1, 1, 1), no component of the rotation exceeds 1
  // rad; in the plane, pulled along (1, 1) by 2.52e7, each beam stretches
  // by 600. The results are written.
  const double r2 = std::sqrt(0.5), r6 = std::sqrt(1.0 / 6.0);
  auto force = [](int node, std::array<double, 3> direction, double p, int freedoms) {
    std::vector<std::string> l;
    for (int a = 0; a < freedoms; ++a) {
      std::ostringstream s;
      s.precision(17);
      s << node << "," << a + 1 << "," << direction[a] * p;
      l.push_back(s.str());
    }
    return l;
  };
  struct Case {
    const char* name;
    int anatype;
    std::array<double, 3> axis, across;  // of the beams, and of the force across them
    std::vector<std::string> supports;
    double stretch;                     // the force along the axis of the last load case
    std::string said;
  };
  const Case cases[] = {
      {"along X", 3, {1, 0, 0}, {0, 1, 0}, clamp(1, {1, 2, 3, 4, 5, 6}), 1e9,
       "IN LOAD CASE 2 NODE 5 TURNS BY 1.4E+00 RAD ABOUT THE AXIS (0.00, 0.00, 1.00) (MORE THAN 0.1 RAD); IN "
       "LOAD CASE 3 NODES 1 AND 2 OF ELEMENT 1 MOVE BY 2.4E+04 AGAINST EACH OTHER, 4.8E+01 OF THEIR DISTANCE "
       "(MORE THAN 0.1 OF IT); IN LOAD CASE 4 NODE 5 TURNS BY 9.3E-01 RAD ABOUT THE AXIS (0.00, 0.00, 1.00) "
       "(MORE THAN 0.1 RAD). LINEAR THEORY DOES NOT HOLD THERE"},
      {"turned in space", 3, {r2, -r2, 0}, {r6, r6, -2 * r6}, clamp(1, {1, 2, 3, 4, 5, 6}), 1e9,
       "IN LOAD CASE 2 NODE 5 TURNS BY 1.4E+00 RAD ABOUT THE AXIS (0.58, 0.58, 0.58) (MORE THAN 0.1 RAD); IN "
       "LOAD CASE 3 NODES 1 AND 2 OF ELEMENT 1 MOVE BY 2.4E+04 AGAINST EACH OTHER, 4.8E+01 OF THEIR DISTANCE "
       "(MORE THAN 0.1 OF IT); IN LOAD CASE 4 NODE 5 TURNS BY 9.3E-01 RAD ABOUT THE AXIS (0.58, 0.58, 0.58) "
       "(MORE THAN 0.1 RAD). LINEAR THEORY DOES NOT HOLD THERE"},
      {"in the plane", 2, {r2, r2, 0}, {-r2, r2, 0}, clamp(1, {1, 2, 6}), 2.52e7,
       "IN LOAD CASE 2 NODE 5 TURNS BY 1.4E+00 RAD ABOUT THE AXIS (0.00, 0.00, 1.00) (MORE THAN 0.1 RAD); IN "
       "LOAD CASE 3 NODES 1 AND 2 OF ELEMENT 1 MOVE BY 6.0E+02 AGAINST EACH OTHER, 1.2E+00 OF THEIR DISTANCE "
       "(MORE THAN 0.1 OF IT); IN LOAD CASE 4 NODE 5 TURNS BY 9.3E-01 RAD ABOUT THE AXIS (0.00, 0.00, 1.00) "
       "(MORE THAN 0.1 RAD). LINEAR THEORY DOES NOT HOLD THERE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = cantilever(c.anatype, c.supports, "");
    for (int i = 0; i <= 4; ++i)
      for (int a = 0; a < 3; ++a) m.nodes[i][a] = 500.0 * i * c.axis[a];
    const int freedoms = c.anatype == 3 ? 3 : 2;
    m.loads = {force(5, c.across, 1000, freedoms), force(5, c.across, 150000, freedoms),
               force(5, c.axis, c.stretch, freedoms), force(5, c.across, 97638, freedoms)};
    const fs::path base = root / "models" / "m";
    const std::string ctr = "\"" + base.string() + "\"\r\n0,0," + std::to_string(c.anatype) + ",0,1,1,0,0\r\n";
    m.write(base);
    writeFile(app / "VOD.CTR", ctr);
    const derbinrun::Outcome r = derbinrun::run(app);
    EXPECT_EQ(r.status(), 0) << r.err;
    EXPECT_NE(r.err.find("WARNING: DISPLACEMENTS BEYOND LINEAR THEORY: " + c.said), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(base.string() + ".RVP"));
    // A tenth of the load that turns the tip by 0.93 rad, within every
    // limit (0.093 rad, its last beam's ends 0.075 of its length against
    // each other): nothing said.
    m.loads = {force(5, c.across, 9763.8, freedoms)};
    m.write(base);
    writeFile(app / "VOD.CTR", ctr);
    const derbinrun::Outcome small = derbinrun::run(app);
    EXPECT_EQ(small.status(), 0) << small.err;
    EXPECT_EQ(small.err.find("LINEAR THEORY"), std::string::npos) << small.err;
  }
}

TEST_F(DerbinStatic, RotationsHeldAboutAShellsNormalWhereItMovesInItsPlaneAreSaid) {
  // A plate 1000 x 200 of 4 x 2 type-9 shells, nodes 1, 2, 3 along its
  // clamped edge x = 0, 13, 14, 15 along x = 1000 (node i * 3 + j + 1 at
  // x 250 i, y 100 j), in the X-Y plane or turned into the X-Z plane, a
  // beam across the plate from every node. Where a beam acts on the
  // rotations, the rotation about the normal held where the node is free
  // to move in the plane holds the membrane's own rotation: said, with the
  // count and the first node. Clamped edges, simple supports, lines of
  // symmetry and rotations held that turn the plate out of its plane are
  // not, nor are the nodes that only shells meet, where that rotation is
  // tied to nothing, nor those where moments act on it (in a second load
  // case, about X, Y and Z at every node): held, it takes them to the
  // supports. (Those had been said, and held the membrane.)
  struct Case {
    const char* name;
    bool xz;  // in the X-Z plane
    std::vector<std::string> supports;
    std::string said;  // "" nothing
    bool beams = true;
    int beamat = 0;  // a beam in the plate's plane from this node
    bool moments = false;
  };
  std::vector<std::string> clamped;
  for (int n = 1; n <= 3; ++n)
    for (const std::string& c : clamp(n, {1, 2, 3, 4, 5, 6})) clamped.push_back(c);
  auto with = [&](std::vector<std::string> supports, const std::vector<int>& nodes, std::initializer_list<int> codes) {
    for (int n : nodes)
      for (const std::string& c : clamp(n, codes)) supports.push_back(c);
    return supports;
  };
  std::vector<int> all, free, far = {13, 14, 15}, edge = {1, 2, 3};
  for (int n = 1; n <= 15; ++n) all.push_back(n);
  for (int n = 4; n <= 15; ++n) free.push_back(n);
  std::vector<std::string> simple;
  for (int n : {1, 2, 3, 13, 14, 15}) simple.push_back(std::to_string(n) + ",3,0");
  simple.push_back("1,1,0");
  simple.push_back("1,2,0");
  simple.push_back("13,2,0");
  const std::string notice = "THE ROTATION ABOUT A SHELL'S NORMAL IS HELD AT ";
  const std::string what =
      " FREE TO MOVE IN THE SHELL'S PLANE: IT HOLDS THE MEMBRANE'S OWN ROTATION THERE, WHICH STIFFENS THE SHELL IN "
      "ITS PLANE; FREE THAT ROTATION UNLESS THE MEMBRANE'S ROTATION IS MEANT TO BE HELD";
  const Case cases[] = {
      {"clamped", false, clamped, ""},
      {"rotation about Z held everywhere", false, with(clamped, free, {6}),
       notice + "12 NODES, THE FIRST NODE 4, WHICH ARE" + what},
      {"far edge held along Z and about Z", false, with(clamped, far, {3, 6}),
       notice + "3 NODES, THE FIRST NODE 13, WHICH ARE" + what},
      {"one node", false, with(clamped, {8}, {4, 5, 6}), notice + "NODE 8, WHICH IS" + what},
      {"simply supported", false, simple, ""},
      {"line of symmetry y = 0", false, with(clamped, {4, 7, 10, 13}, {2, 4, 6}), ""},
      {"turned, every rotation held", true, with(clamped, free, {4, 5, 6}),
       notice + "12 NODES, THE FIRST NODE 4, WHICH ARE" + what},
      {"turned, rotation about Z held", true, with(clamped, free, {6}), ""},
      {"rotation about Z held everywhere, shells alone", false, with(clamped, free, {6}), "", false},
      {"rotation about Z held everywhere, a beam at node 8", false, with(clamped, free, {6}),
       notice + "NODE 8, WHICH IS" + what, false, 8},
      {"rotation about Z held everywhere, moments at every node", false, with(clamped, free, {6}), "", false, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 2; ++j)
        m.nodes.push_back({250.0 * i, c.xz ? 0.0 : 100.0 * j, c.xz ? 100.0 * j : 0.0});
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 2; ++j) {
        const int n = i * 3 + j + 1;
        m.elements.push_back({9, {n, n + 3, n + 4, n + 1}});
      }
    if (c.beams)
      for (int n = 1; n <= 15; ++n) {
        const auto at = m.nodes[static_cast<std::size_t>(n - 1)];
        m.nodes.push_back({at[0], at[1] + (c.xz ? 100.0 : 0.0), at[2] + (c.xz ? 0.0 : 100.0)});
        m.elements.push_back({7, {n, static_cast<int>(m.nodes.size())}});
      }
    if (c.beamat > 0) {
      m.nodes.push_back({500.0, 300.0, 0.0});
      m.elements.push_back({7, {c.beamat, static_cast<int>(m.nodes.size())}});
    }
    m.area = 10;
    m.constraints = c.supports;
    m.loads = {{"15,3,1000", "15,1,1000"}};
    if (c.moments) {
      m.loads.push_back({});
      for (int n = 1; n <= 15; ++n)
        for (int code : {4, 5, 6}) m.loads.back().push_back(std::to_string(n) + "," + std::to_string(code) + ",1");
    }
    const fs::path base = root / "models" / "m";
    m.write(base);
    writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0,3,0,1,1,0,0\r\n");
    const derbinrun::Outcome r = derbinrun::run(app);
    EXPECT_EQ(r.status(), 0) << r.err;
    if (c.said.empty())
      EXPECT_EQ(r.err.find("NORMAL"), std::string::npos) << r.err;
    else
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

TEST_F(DerbinStatic, BarMovesByPrescribedEndDisplacement) {
  // An axial bar with its free end prescribed; the file holds DZ scaled
  // like an angle (2 * pi / 180).
  struct Case {
    const char* name;
    std::array<double, 3> end;
    std::string prescribed;
    int freedom;
    double value;
  };
  const Case cases[] = {
      {"along X", {1000, 0, 0}, "2,1,0.5", 1, 0.5},
      {"along Z", {0, 0, 1000}, "2,3,0.0349065850398866", 3, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.anatype = 0;
    m.nodes = {{0, 0, 0}, c.end};
    m.elements = {{1, {1, 2}}};
    m.constraints = clamp(1, {1, 2, 3});
    m.constraints.push_back(c.prescribed);
    m.loads = {{}, {"2," + std::to_string(c.freedom) + ",500"}};
    const auto b = run(m, 3);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0][3 + c.freedom - 1], c.value, 1e-12 * c.value);
    // The other case holds the freedom.
    EXPECT_LT(std::fabs(b[1][3 + c.freedom - 1]), 1e-20);
  }
}

TEST_F(DerbinStatic, SupportsThatSettleLoadTheModelThroughTheirMotion) {
  // Four beams 500 long, both ends settling along Z (prescribed DZ, held
  // as the file holds it, scaled like an angle) and no loads: the beam
  // follows them as a whole, its reactions nothing but round-off. They are
  // judged against the forces the supports' motion puts on the beam (some
  // 2e6 here), as the loads of a settlement: turned in space they had
  // been taken against themselves, their own round-off, and the model
  // refused as out of balance. The same on three supports, the middle one
  // settling 10: the beam bends, and the middle reaction, 48 E I 10 /
  // 2000^3, and the quarter points, 11/16 of the settlement, are real.
  const double s6 = 1.0 / 7.0;
  struct Case {
    const char* name;
    std::array<double, 3> axis;
    double moved;  // along X and -Y
    double len;    // a millimetre in the model's units
    bool middle;   // three supports, the middle one settling
  };
  const Case cases[] = {
      {"followed as a whole, along X", {1, 0, 0}, 0, 1, false},
      {"followed as a whole, turned in space", {2 * s6, 3 * s6, 6 * s6}, 0, 1, false},
      {"followed as a whole, turned and 10 km away", {2 * s6, 3 * s6, 6 * s6}, 1e7, 1, false},
      {"followed as a whole, turned, in metres", {2 * s6, 3 * s6, 6 * s6}, 0, 1e-3, false},
      {"bending over the middle support", {1, 0, 0}, 0, 1, true},
      {"bending over the middle support, 10 km away", {1, 0, 0}, 1e7, 1, true},
      {"bending over the middle support, in metres", {1, 0, 0}, 0, 1e-3, true},
  };
  auto dz = [](int node, double value) {
    std::ostringstream s;
    s.precision(17);
    s << node << ",3," << value * model::kFilePi / 180.0;
    return s.str();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = cantilever(3, {}, "");
    m.loads = {{}};
    for (int i = 0; i <= 4; ++i)
      for (int a = 0; a < 3; ++a)
        m.nodes[i][a] = (500.0 * i * c.axis[a] + (a == 0 ? c.moved : a == 1 ? -c.moved : 0.0)) * c.len;
    m.E = 210000 / (c.len * c.len);
    m.area = 100 * c.len * c.len;
    m.ixx = 2e6 * std::pow(c.len, 4);
    m.iyy = m.izz = 1e6 * std::pow(c.len, 4);
    const double settle = (c.middle ? -10.0 : -50.0) * c.len;
    if (c.middle)  // simply supported at its ends and its middle
      m.constraints = {"1,1,0", "1,2,0", dz(1, 0), "1,4,0", "3,2,0", dz(3, settle), "5,2,0", dz(5, 0)};
    else  // clamped at one end, pinned at the other
      m.constraints = {"1,1,0", "1,2,0", dz(1, settle), "1,4,0", "1,5,0", "1,6,0", "5,1,0", "5,2,0", dz(5, settle)};
    const auto b = run(m, 6);
    ASSERT_EQ(b.size(), 1u);
    // The reactions of ".KRT", node by node, its lines "node, six forces".
    std::vector<std::array<double, 6>> reactions;
    {
      std::istringstream krt(readFile(root / "models" / "m.KRT"));
      std::string line;
      std::getline(krt, line);
      while (std::getline(krt, line) && reactions.size() < 5) {
        for (char& ch : line)
          if (ch == ',') ch = ' ';
        std::istringstream in(line);
        int node = 0;
        std::array<double, 6> r{};
        in >> node;
        for (double& v : r) in >> v;
        EXPECT_EQ(node, static_cast<int>(reactions.size()) + 1);
        reactions.push_back(r);
      }
      ASSERT_EQ(reactions.size(), 5u);
    }
    if (!c.middle) {
      for (int node = 1; node <= 5; ++node) {
        for (int a = 0; a < 3; ++a)
          EXPECT_NEAR(b[0][(node - 1) * 6 + a], a == 2 ? settle : 0.0, 1e-9 * 50 * c.len) << node << " " << a;
        for (int a = 0; a < 3; ++a) EXPECT_LT(std::fabs(reactions[node - 1][a]), 1e-6) << node << " " << a;
      }
    } else {
      const double EI = 210000 * 1e6, R = 48 * EI * 10 / (2000.0 * 2000.0 * 2000.0);  // 12 600
      EXPECT_NEAR(b[0][6 + 2], settle * 11 / 16, 1e-9 * 10 * c.len);
      EXPECT_NEAR(reactions[2][2], -R, 1e-6 * R);
      EXPECT_NEAR(reactions[0][2], R / 2, 1e-6 * R);
    }
  }
}

TEST_F(DerbinStatic, AnApexPushedDownByItsSupportIsSolved) {
  // Two bars of a shallow truss, feet pinned 2000 apart, the apex 100
  // above them pushed down 10 by a prescribed DZ: the only free freedom
  // across, DX of the apex, stays where it is, and the estimate measures
  // its correction against the motion of the model, the apex's own
  // included (against DX alone, round-off over round-off, the model was
  // refused as too badly conditioned). The push is real: each foot takes
  // E A 10 100^2 / L^3 along Z (L^2 = 1010000). A load across the apex
  // moves it by P / (2 E A 1000^2 / L^3).
  const double L3 = std::pow(1010000.0, 1.5), EA = 210000.0 * 100;
  struct Case {
    const char* name;
    double across;  // the load along X at the apex
  };
  const Case cases[] = {{"pushed down alone", 0}, {"pushed down beside a load across", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.anatype = 0;
    m.nodes = {{0, 0, 100}, {-1000, 0, 0}, {1000, 0, 0}};
    m.elements = {{1, {2, 1}}, {1, {3, 1}}};
    m.constraints = clamp(2, {1, 2, 3});
    for (const std::string& h : clamp(3, {1, 2, 3})) m.constraints.push_back(h);
    std::ostringstream pushed;
    pushed.precision(17);
    pushed << "1,3," << -10 * model::kFilePi / 180.0;
    m.constraints.push_back(pushed.str());
    m.loads = {{}};
    if (c.across != 0) m.loads[0].push_back("1,1," + std::to_string(c.across));
    const auto b = run(m, 3);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(b[0][2], -10, 1e-12);
    EXPECT_NEAR(b[0][0], c.across * L3 / (2 * EA * 1e6), 1e-12 + 1e-9 * c.across);
    const std::string krt = readFile(root / "models" / "m.KRT");
    std::istringstream in(krt);
    std::string line;
    std::getline(in, line);  // the counts
    std::getline(in, line);  // node 1
    // The feet along Z: the load across takes from one what it gives the
    // other.
    double feet = 0;
    for (int foot = 2; foot <= 3; ++foot) {
      std::getline(in, line);
      for (char& ch : line)
        if (ch == ',') ch = ' ';
      std::istringstream at(line);
      int node = 0;
      double rx = 0, ry = 0, rz = 0;
      at >> node >> rx >> ry >> rz;
      EXPECT_EQ(node, foot);
      feet += rz;
    }
    EXPECT_NEAR(std::fabs(feet), 2 * EA * 10 * 1e4 / L3, 2e-6 * EA * 10 * 1e4 / L3);
  }
}

}  // namespace
