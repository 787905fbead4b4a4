// The mass stage: lumped masses per analysis type, the group sums of the
// mass summary, the mass file and the stage's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "model.h"
#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace dyntest {
namespace {

// Fields of a text file in order.
std::vector<pio::Field> fields(const fs::path& p) {
  pio::FieldReader r(readFile(p));
  std::vector<pio::Field> out;
  while (!r.atEnd()) out.push_back(r.next());
  return out;
}

std::vector<double> numbers(const fs::path& p) {
  std::vector<double> out;
  for (const pio::Field& f : fields(p)) {
    double v = 0;
    EXPECT_TRUE(f.toNumber(v)) << f.text;
    out.push_back(v);
  }
  return out;
}

class Mass : public Stages {
 protected:
  bool runMass(const Model& m, int anatype) {
    return run(m, anatype, "0,1," + std::to_string(anatype) + ",0,0,0,0,0");
  }
};

TEST_F(Mass, LineElementMassGoesToTheFreedomsOfTheAnalysisType) {
  // One element of length 2 along x, A = 3, rho = 5, Iyy = Izz = 1: m = 15
  // per node; a beam (in the analysis types with rotations) has
  // J = m L^2 / 24 about the axes across it and rho (Iyy + Izz) L / 2 = 10
  // about its own axis, a bar (in the others) none.
  const double m = 15, j = 15 * 4 / 24.0, twist = 10;
  struct Case {
    int anatype;
    std::vector<double> node;  // freedoms 1..ndof of either node
  };
  const std::vector<Case> cases = {
      {0, {m, m, m}}, {1, {m, m}}, {2, {m, m, j}}, {3, {m, m, m, twist, j, j}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anatype);
    Model md;
    md.groups = {lineGroup(1000, 3, 5, 1)};
    md.node(0, 0, 0);
    md.node(2, 0, 0);
    md.elements.push_back({c.anatype >= 2 ? 7 : 1, {1, 2}, 1});
    md.fix(1, {1});
    ASSERT_TRUE(runMass(md, c.anatype));
    const std::vector<double> v = numbers(file(".MAS"));
    const std::size_t ndof = c.node.size();
    ASSERT_EQ(v.size(), 2 * ndof + 3 * ndof);
    for (std::size_t d = 0; d < ndof; ++d) {
      EXPECT_NEAR(v[d], c.node[d], 1e-12);
      EXPECT_NEAR(v[ndof + d], c.node[d], 1e-12);
      // Per freedom: total, moment about the origin, centre.
      EXPECT_NEAR(v[2 * ndof + 3 * d], 2 * c.node[d], 1e-12);
    }
    EXPECT_NEAR(v[2 * ndof + 1], 2 * m * 1.0, 1e-12);  // DX: both nodes' masses times x
    EXPECT_NEAR(v[2 * ndof + 2], 1.0, 1e-12);          // centre at x = 1
    ASSERT_EQ(rs.nodalmass.size(), 3 * ndof + 1);        // left for the static stage
    EXPECT_DOUBLE_EQ(rs.nodalmass[ndof + 1], m);
  }
}

TEST_F(Mass, BeamRotaryInertiaAboutItsOwnAxisIsThePolarInertiaOfTheSection) {
  // A beam of length 5, A = 2, rho = 3, Iyy = 4, Izz = 6 in a space frame:
  // m = 15 per node; about the beam's axis rho (Iyy + Izz) L / 2 = 75, about
  // the two axes across it m L^2 / 24 = 15.625. Along a global axis that
  // axis's rotation takes the 75; an inclined beam puts on each global
  // rotation the diagonal of the tensor in global axes, 15.625 + (75 -
  // 15.625) c^2 for its direction cosine c.
  const double jt = 15.0 * 25 / 24, it = 75;
  struct Case {
    const char* name;
    std::array<double, 3> end;
    std::array<double, 3> inertia;  // RX, RY, RZ of either node
  };
  const Case cases[] = {
      {"along x", {5, 0, 0}, {it, jt, jt}},
      {"along y", {0, 5, 0}, {jt, it, jt}},
      {"along z", {0, 0, 5}, {jt, jt, it}},
      {"in the y-z plane", {0, 3, -4}, {jt, jt + (it - jt) * 0.36, jt + (it - jt) * 0.64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model md;
    Group g = lineGroup(1000, 2, 3);
    g.prop[9] = 4;
    g.prop[11] = 6;
    md.groups = {g};
    md.node(0, 0, 0);
    md.node(c.end[0], c.end[1], c.end[2]);
    md.elements.push_back({7, {1, 2}, 1});
    md.fix(1, {1});
    ASSERT_TRUE(runMass(md, 3));
    const std::vector<double> v = numbers(file(".MAS"));
    ASSERT_GE(v.size(), 12u);
    for (int node = 0; node < 2; ++node) {
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(v[6 * node + d], 15.0, 1e-12);
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(v[6 * node + 3 + d], c.inertia[d], 1e-9) << "R" << "XYZ"[d];
    }
  }
}

TEST_F(Mass, SummaryHoldsEachGroupsMassAndMoments) {
  // Group 1: a bar and a beam; group 2: a quadrilateral that is no
  // parallelogram; group 3: a triangle and a four-triangle element; group 4
  // has no elements; a spring (group 5) has no mass.
  Model md;
  const double rho1 = 2, a = 0.5, rho2 = 3, t2 = 0.1, rho3 = 7, t3 = 0.2;
  md.groups = {lineGroup(1000, a, rho1, 1), plateGroup(1000, 0.3, rho2, t2), plateGroup(1000, 0.3, rho3, t3),
               plateGroup(1000, 0.3, 1, 1), Group{}};
  md.groups[4].spring[0][0] = 1;
  const int n1 = md.node(0, 0, 0), n2 = md.node(3, 0, 0), n3 = md.node(3, 4, 0);
  md.elements.push_back({1, {n1, n2}, 1});  // L = 3
  md.elements.push_back({7, {n2, n3}, 1});  // L = 4
  const int q1 = md.node(10, 0, 0), q2 = md.node(14, 0, 0), q3 = md.node(13, 3, 0), q4 = md.node(10, 2, 0);
  md.elements.push_back({4, {q1, q2, q3, q4}, 2});
  const int t1 = md.node(0, 10, 0), tt2 = md.node(2, 10, 0), tt3 = md.node(0, 13, 0);
  md.elements.push_back({2, {t1, tt2, tt3}, 3});
  const int s1 = md.node(20, 0, 0), s2 = md.node(22, 0, 0), s3 = md.node(22, 2, 0), s4 = md.node(20, 2, 0);
  md.elements.push_back({13, {s1, s2, s3, s4}, 3});
  md.elements.push_back({16, {n1}, 5});
  md.fix(1, {1});
  ASSERT_TRUE(runMass(md, 3));

  const double quadArea = 9.0;  // shoelace of (10,0) (14,0) (13,3) (10,2)
  const double expected[5] = {rho1 * a * (3 + 4), rho2 * t2 * quadArea, rho3 * t3 * (3 + 4), 0, 0};
  const std::vector<pio::Field> f = fields(file(".EMS"));
  ASSERT_EQ(f.size(), 5u * 8u);
  for (int g = 0; g < 5; ++g) {
    SCOPED_TRACE(g + 1);
    EXPECT_EQ(f[8 * g].text, std::to_string(g + 1));
    for (int k = 1; k <= 7; ++k) EXPECT_TRUE(f[8 * g + k].quoted);
    EXPECT_NEAR(std::stod(f[8 * g + 1].text), expected[g], 1e-14 * expected[g]);
  }
  // Group 1: m x summed at the element centres (1.5, 0, 0) and (3, 2, 0).
  EXPECT_NEAR(std::stod(f[2].text), rho1 * a * (3 * 1.5 + 4 * 3), 1e-13);
  EXPECT_NEAR(std::stod(f[3].text), rho1 * a * (4 * 2), 1e-13);
  EXPECT_NEAR(std::stod(f[7].text), rho1 * a * (3 * 1.5 * 1.5 + 4 * (9 + 4)), 1e-13);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(std::stod(f[8 * 3 + k].text), 0.0);

  // The element masses lumped on the nodes add up to the group masses.
  const std::vector<double> v = numbers(file(".MAS"));
  const std::size_t nn = md.nodes.size();
  double dx = 0;
  for (std::size_t n = 0; n < nn; ++n) dx += v[6 * n];
  EXPECT_NEAR(dx, expected[0] + expected[1] + expected[2], 1e-9);
  EXPECT_NEAR(v[6 * nn], dx, 1e-9);
}

TEST_F(Mass, SummaryGivesTheSameRadiiOfGyrationWhereverTheModelLies) {
  // A square plate 1000 across of 10 x 10 shells, at the origin and moved
  // by (40000, -25000, 3000). The radii of gyration are differences of the
  // summary's sums, I / m - c^2, which far from the origin cancel all but
  // the last digits of each: sums written to three digits gave 1290, 0 and
  // 1670 for 288.7, 288.7 and 408.2.
  const std::array<double, 3> shift{40000, -25000, 3000};
  std::array<double, 7> radii[2];
  for (int far = 0; far < 2; ++far) {
    Model md;
    md.groups = {plateGroup(210000, 0.3, 7.85e-9, 10)};
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) md.node(100.0 * i + far * shift[0], 100.0 * j + far * shift[1], far * shift[2]);
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        const int n = j * 11 + i + 1;
        md.elements.push_back({8, {n, n + 1, n + 12, n + 11}, 1});
      }
    md.fix(1, {1, 2, 3});
    ASSERT_TRUE(runMass(md, 3));
    const std::vector<pio::Field> f = fields(file(".EMS"));
    ASSERT_EQ(f.size(), 8u);
    double sum[7];
    for (int k = 0; k < 7; ++k) sum[k] = std::stod(f[k + 1].text);
    std::array<double, 7>& r = radii[far];
    for (int k = 1; k <= 3; ++k) r[k] = sum[k] / sum[0] - far * shift[k - 1];
    for (int k = 4; k <= 6; ++k) {
      const int a = k == 4 ? 2 : 1, b = k == 6 ? 2 : 3;
      const double ca = sum[a] / sum[0], cb = sum[b] / sum[0];
      r[k] = std::sqrt(sum[k] / sum[0] - ca * ca - cb * cb);
    }
  }
  // Lumped at the element centres: Kxx^2 = (1000^2 - 100^2) / 12.
  EXPECT_NEAR(radii[0][4], std::sqrt((1e6 - 1e4) / 12), 1e-9);
  EXPECT_NEAR(radii[0][6], std::sqrt((1e6 - 1e4) / 6), 1e-9);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(radii[1][k], radii[0][k], 1e-5) << "sum " << k;
}

TEST_F(Mass, ElementMassesCarryTheAccelerationLoadsOfTheStaticStage) {
  // A bar along x held at node 1: an acceleration along x with the
  // element-mass switch on pulls node 2 by m a L / (E A), m = rho A L / 2.
  const double e = 1000, area = 2, rho = 3, len = 5, acc = 7;
  for (double sw : {1.0, 0.0}) {
    SCOPED_TRACE(sw);
    Model md;
    md.groups = {lineGroup(e, area, rho)};
    md.node(0, 0, 0);
    md.node(len, 0, 0);
    md.elements.push_back({1, {1, 2}, 1});
    md.fix(1, {1, 2, 3});
    md.fix(2, {2, 3});
    md.loadcases[0].type = 1;
    md.loadcases[0].param = {acc, 0, 0, 0, sw};
    ASSERT_TRUE(run(md, 0, "0,1,0,0,1,1,0,0")) << (rec.messages.empty() ? "" : rec.messages.back());
    const double m = rho * area * len / 2;
    const std::vector<pio::Field> rvp = fields(file(".RVP"));  // nodes, type, node 1, node 2
    ASSERT_GE(rvp.size(), 6u);
    EXPECT_NEAR(std::fabs(rvp[5].number), sw * m * acc * len / (e * area), 1e-9);
  }
}

TEST_F(Mass, FourNodeElementWithTwoCornersOnOneNodeLumpsAsItsTriangle) {
  // A square 100 x 100 of steel 10 thick, held along x = 0, as two
  // triangles 1-2-3 and 1-3-4 of type 2, and as two four-node elements
  // with a repeated node in each of the three ways a node list can repeat
  // a corner: a third of each triangle's mass on each of its nodes, so the
  // same nodal masses, mass summary, frequencies and self-weight (an
  // acceleration along -Y that takes the element masses) as the triangles.
  const auto square = [](std::vector<Element> elements) {
    Model md;
    md.groups = {plateGroup(210000, 0.3, 7.85e-9, 10)};
    for (const auto& p : {std::array<double, 2>{0, 0}, {100, 0}, {100, 100}, {0, 100}}) md.node(p[0], p[1], 0);
    md.elements = std::move(elements);
    md.fix(1, {1, 2, 3});
    md.fix(2, {3});
    md.fix(3, {3});
    md.fix(4, {1, 2, 3});
    md.loadcases[0].type = 2;
    md.loadcases[0].param = {-9810, 0, 0, 0, 1};
    return md;
  };
  struct Results {
    std::vector<double> mas;
    std::vector<std::string> ems;
    std::vector<double> rvp;
    Modes modes;
  };
  const auto results = [&](const Model& md) {
    Results r;
    EXPECT_TRUE(run(md, 0, "1,1,0,0,1,1,0,0")) << (rec.messages.empty() ? "" : rec.messages.back());
    r.mas = numbers(file(".MAS"));
    for (const pio::Field& f : fields(file(".EMS"))) r.ems.push_back(f.text);
    for (const pio::Field& f : fields(file(".RVP")))
      if (f.kind == pio::Field::Kind::Number) r.rvp.push_back(f.number);
    r.modes = readModes(file(".EIG"), 3);
    return r;
  };
  const Results want = results(square({{2, {1, 2, 3}, 1}, {2, {1, 3, 4}, 1}}));
  const double third = 7.85e-9 * 10 * 5000 / 3;
  EXPECT_NEAR(want.mas[0], 2 * third, 1e-18);  // node 1, DX: a third of either triangle
  EXPECT_NEAR(want.mas[3], third, 1e-18);      // node 2
  ASSERT_EQ(want.modes.period.size(), 4u);

  struct Layout {
    const char* what;
    std::vector<int> first, second;
  };
  const Layout layouts[] = {
      {"corners 3 and 4 on one node", {1, 2, 3, 3}, {1, 3, 4, 4}},
      {"corners 1 and 2 on one node", {1, 1, 2, 3}, {3, 3, 4, 1}},
      {"corners 2 and 3, 4 and 1 on one node", {1, 2, 2, 3}, {1, 3, 4, 1}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    const Results got = results(square({{4, l.first, 1}, {4, l.second, 1}}));
    ASSERT_EQ(got.mas.size(), want.mas.size());
    for (std::size_t k = 0; k < want.mas.size(); ++k)
      EXPECT_NEAR(got.mas[k], want.mas[k], 1e-12 * std::fabs(want.mas[k])) << k;
    ASSERT_EQ(got.ems.size(), want.ems.size());
    for (std::size_t k = 0; k < want.ems.size(); ++k) {
      const double w = std::stod(want.ems[k]);
      EXPECT_NEAR(std::stod(got.ems[k]), w, 1e-12 * std::fabs(w)) << "field " << k;
    }
    ASSERT_EQ(got.rvp.size(), want.rvp.size());
    for (std::size_t k = 0; k < want.rvp.size(); ++k) EXPECT_NEAR(got.rvp[k], want.rvp[k], 1e-15) << k;
    ASSERT_EQ(got.modes.period.size(), want.modes.period.size());
    for (std::size_t k = 0; k < want.modes.period.size(); ++k)
      EXPECT_NEAR(got.modes.period[k], want.modes.period[k], 1e-9 * want.modes.period[k]) << "mode " << k + 1;
  }
}

TEST_F(Mass, FreedomWithoutMassGivesZeroLine) {
  // Bars only in analysis type 3: no rotational mass anywhere.
  Model md;
  md.groups = {lineGroup(1000, 1, 1)};
  md.node(0, 0, 0);
  md.node(1, 0, 0);
  md.elements.push_back({1, {1, 2}, 1});
  md.fix(1, {1});
  ASSERT_TRUE(runMass(md, 3));
  const std::string mas = readFile(file(".MAS"));
  EXPECT_NE(mas.find("\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n"), std::string::npos) << mas;
  EXPECT_EQ(mas.substr(mas.size() - 7), "0,0,0\r\n");
}

TEST_F(Mass, UnsupportedTriangleIsAnnouncedOncePerRun) {
  Model md;
  md.groups = {plateGroup(1000, 0.3, 1, 1)};
  for (int k = 0; k < 4; ++k) md.node(k % 2, k / 2, 0);
  md.elements.push_back({3, {1, 2, 3}, 1});
  md.elements.push_back({3, {2, 4, 3}, 1});
  md.fix(1, {1});
  // Two type-3 elements through the stiffness and the mass stage: one note.
  ASSERT_TRUE(run(md, 0, "0,1,0,0,1,0,0,0"));
  EXPECT_EQ(std::count(rec.messages.begin(), rec.messages.end(), "TRIMS ELEMENT IS NOT SUPPORTED"), 1);
  const std::vector<pio::Field> f = fields(file(".EMS"));
  EXPECT_EQ(std::stod(f[1].text), 1.0);  // handled as plane triangles: area 1, t 1, rho 1
}

TEST_F(Mass, MaterialFileFaultsStopWithTheirMessages) {
  Model md;
  md.groups = {lineGroup(1000, 1, 1)};
  md.node(0, 0, 0);
  md.node(1, 0, 0);
  md.elements.push_back({1, {1, 2}, 1});
  md.fix(1, {1});
  struct Case {
    const char* name;
    const char* mlt;  // nullptr: no material file
    std::vector<std::string> messages;
  };
  const std::string path = (models / "m.MLT").string();
  const std::vector<Case> cases = {
      {"missing", nullptr, {"FILE NOT FOUND: " + path, "FATAL ERROR, RUN ABORTED"}},
      {"empty", "", {"NO MATERIALS DEFINED: the group file " + path + " is empty", "FATAL ERROR, RUN ABORTED"}},
      {"group cut short", "1\r\n\"G\"\r\n1\r\n2\r\n", {"CALCULATION STOPPED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    md.write(models / "m");
    fs::remove(models / "m.mlt");
    if (c.mlt) writeFile(models / "m.MLT", c.mlt);
    EXPECT_FALSE(runOnly("0,1,0,0,0,0,0,0"));
    EXPECT_EQ(rec.messages, c.messages);
    EXPECT_FALSE(fs::exists(file(".MAS")));
    EXPECT_FALSE(fs::exists(file(".EMS")));
    fs::remove(models / "m.MLT");
  }
}

TEST_F(Mass, AnElementOfGroupZeroIsRefusedAsTheStiffnessStageRefusesIt) {
  // Group 0 names no group, and its row holds zeros. A portal of four
  // beams whose second names it: a run of the masses alone had written
  // them without it (0.380 t of the portal's 0.507 t) where a static run
  // refuses it; every run refuses it now, in the same words. So does a
  // spring of group 0, which had held nothing.
  Model portal;
  portal.groups = {lineGroup(210000, 5380, 7.85e-9, 3.69e7)};
  for (const auto& [x, z] : {std::pair{0, 0}, {0, 3000}, {3000, 3000}, {6000, 3000}, {6000, 0}}) portal.node(x, 0, z);
  portal.elements = {{7, {1, 2}, 1}, {7, {2, 3}, 0}, {7, {3, 4}, 1}, {7, {4, 5}, 1}};
  portal.fix(1, {1, 2, 3, 4, 5, 6});
  portal.fix(5, {1, 2, 3, 4, 5, 6});
  portal.loadcases[0].entries.push_back({2, 1, 1000.0});
  Model spring = portal;
  spring.elements[1].group = 1;
  spring.elements.push_back({16, {3}, 0});
  struct Case {
    const char* name;
    const Model& model;
    int record;
  };
  for (const Case& c : {Case{"a beam", portal, 2}, Case{"a spring", spring, 5}})
    for (const char* flags : {"0,1,3,0,0,0,0,0", "0,0,3,0,1,1,0,0", "1,1,3,0,1,0,0,0"}) {
      SCOPED_TRACE(std::string(c.name) + ", flags " + flags);
      EXPECT_FALSE(run(c.model, 3, flags));
      const std::string why = "element record " + std::to_string(c.record) +
                              " refers to group 0, which is not defined (the groups are numbered from 1)";
      EXPECT_NE(std::find(rec.details.begin(), rec.details.end(), why), rec.details.end())
          << ::testing::PrintToString(rec.details);
      EXPECT_FALSE(fs::exists(file(".MAS")));
      EXPECT_FALSE(fs::exists(file(".RVP")));
    }
}

}  // namespace
}  // namespace dyntest
