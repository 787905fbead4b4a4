// DXF import: pairs, the helpers, the entity readers over drawings written
// by an independent DXF writer (tests/exchange/dxf, made by
// tools/make_dxf_fixtures.py), and the refusals that leave the model as it
// was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "exchange/dxf.h"
#include "geometry/patchmesh.h"
#include "model/startup.h"
#include "platform/io/files.h"
#include "support/scene.h"

namespace {

using exchange::DxfImport;

const std::string kFixtures = std::string(FEA_SOURCE_DIR) + "/tests/exchange/dxf/";

// "0|LINE|10|1" -> the lines of a DXF text.
std::string dxftext(const std::string& compact) {
  std::string s = compact;
  for (char& c : s)
    if (c == '|') c = '\n';
  return s + "\n";
}

struct Point {
  double x, y, z;
};

// One temporary graphic entity as the tests compare it.
struct Entity {
  int kind, divisions;
  Point p1, p2, p3;
};

class Dxf : public ::testing::Test {
 protected:
  void SetUp() override { size({50, 50, 10, 5, 40, 50, 4}); }

  void size(const testscene::Sizes& z) {
    testscene::sizetables(p, z);
    calls.clear();
    model::Model& m = p.model;
    m.neltypes = 17;
    const int nodes[18] = {0, 2, 3, 3, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 2, 2, 1, 2};
    for (int t = 0; t <= 17; ++t) m.eltypenodes[t] = nodes[t];
    model::newmodeldefaults(p, {});
    options(true, 0, true, 0, true, true, 1);
  }

  void options(bool face, int facetype, bool line, int linetype, bool circle, bool arc,
               double maxsize) {
    p.work.dxfsettings(0, 0) = static_cast<float>(maxsize);
    p.work.dxfsettings(exchange::kDxfFace, 0) = face, p.work.dxfsettings(exchange::kDxfFace, 1) = facetype;
    p.work.dxfsettings(exchange::kDxfLine, 0) = line, p.work.dxfsettings(exchange::kDxfLine, 1) = linetype;
    p.work.dxfsettings(exchange::kDxfCircle, 0) = circle, p.work.dxfsettings(exchange::kDxfCircle, 1) = 0;
    p.work.dxfsettings(exchange::kDxfArc, 0) = arc, p.work.dxfsettings(exchange::kDxfArc, 1) = 0;
  }

  DxfImport importfile(const std::string& name) {
    return exchange::importdxf(p, kFixtures + name, mesher);
  }
  DxfImport importtext(const std::string& compact) {
    return exchange::importdxftext(p, dxftext(compact), "test.dxf", mesher);
  }

  std::vector<Entity> entities() const {
    std::vector<Entity> out;
    for (int g = 1; g <= static_cast<int>(p.work.tmpgraphics(0, 0, 0)); ++g) {
      auto pt = [&](int k) { return Point{p.work.tmpgraphics(g, k, 1), p.work.tmpgraphics(g, k, 2), p.work.tmpgraphics(g, k, 3)}; };
      out.push_back({static_cast<int>(p.work.tmpgraphics(g, 0, 0)), static_cast<int>(p.work.tmpgraphics(g, 0, 1)),
                     pt(1), pt(2), pt(3)});
    }
    return out;
  }

  // Meshing stand-in: records what the import asks to mesh and makes one
  // node and one element, as a mesher would add to the temporary tables.
  struct Call {
    std::string kind;
    int type, group;
    std::vector<std::vector<int>> sides;
  };
  std::vector<Call> calls;
  exchange::DxfMesher mesher = [this](model::Document& prog, int type, int group) {
    model::WorkTables& m = prog.work;
    Call c{prog.shared.patchkind, type, group, {}};
    const int nsides = c.kind == "Quad" ? 4 : c.kind == "Triang" ? 3 : 1;
    for (int s = 1; s <= nsides; ++s) {
      std::vector<int> side;
      for (int k = 1; k <= m.patchsides(s, 0); ++k) side.push_back(m.patchsides(s, k));
      c.sides.push_back(side);
    }
    calls.push_back(c);
    const int n = static_cast<int>(m.tmpnodes(0, 0)) + 1;
    if (n > m.tmpnodes.ubound0()) return false;
    m.tmpnodes(0, 0) = static_cast<float>(n);
    const int e = m.tmpelements(0, 0) + 1;
    m.tmpelements(e, 0) = type;
    m.tmpelements(e, 1) = n;
    m.tmpelements(e, 5) = group;
    m.tmpelements(0, 0) = e;
    return true;
  };

  model::Document p;
};

void expectnear(const Point& a, const Point& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

void expectentities(const std::vector<Entity>& got, const std::vector<Entity>& want,
                    const std::string& file) {
  ASSERT_EQ(got.size(), want.size()) << file;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string what = file + ", entity " + std::to_string(i + 1);
    EXPECT_EQ(got[i].kind, want[i].kind) << what;
    EXPECT_EQ(got[i].divisions, want[i].divisions) << what;
    expectnear(got[i].p1, want[i].p1, what + " point 1");
    expectnear(got[i].p2, want[i].p2, what + " point 2");
    if (want[i].kind == 3) expectnear(got[i].p3, want[i].p3, what + " point 3");
  }
}

// ---- pairs ------------------------------------------------------------------------

TEST(DxfPairs, WholeTrimmedLinesWhateverTheLineEnds) {
  for (const std::string eol : {"\n", "\r\n"}) {
    const std::string text = "  0" + eol + "LINE" + eol + "  8" + eol + "Plate, top " + eol + " 10" + eol +
                             "1.5" + eol + "0" + eol + "EOF" + eol + "trailing junk";
    std::vector<exchange::DxfPair> pairs;
    std::string error;
    ASSERT_TRUE(exchange::readdxfpairs(text, pairs, error)) << error;
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].code, 0);
    EXPECT_EQ(pairs[0].value, "LINE");
    EXPECT_EQ(pairs[1].code, 8);
    EXPECT_EQ(pairs[1].value, "Plate, top");  // the comma stays in the value
    EXPECT_EQ(pairs[2].code, 10);
    EXPECT_EQ(pairs[2].line, 5);
    EXPECT_EQ(exchange::dxfnumber(pairs[2].value), 1.5);
  }
}

TEST(DxfPairs, RefusesWhatIsNoAsciiDxf) {
  struct Case {
    std::string text, says;
  } cases[] = {
      {"0\nLINE\nabc\n1\n", "Line 3 holds no group code"},
      {"0\nLINE\n10\n", "ends after the group code on line 3"},
      {"0\nLINE\n\n1\n", "Line 3 holds no group code"},
      {"AutoCAD Binary DXF\r\n\x1a", "binary DXF"},
  };
  for (const Case& c : cases) {
    std::vector<exchange::DxfPair> pairs;
    std::string error;
    EXPECT_FALSE(exchange::readdxfpairs(c.text, pairs, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(DxfPairs, ValuesThatAreNoNumbersReadAsZero) {
  EXPECT_EQ(exchange::dxfnumber("abc"), 0);
  EXPECT_EQ(exchange::dxfnumber(""), 0);
  EXPECT_EQ(exchange::dxfnumber("-2.5E+01"), -25);
}

// ---- helpers -------------------------------------------------------------------------

TEST(DxfHelpers, ArbitraryAxis) {
  const double h = std::sqrt(0.5);
  struct Case {
    Point extrusion, ax, ay, n;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{1, 0, 1}, {0, 1, 0}, {-h, 0, h}, {h, 0, h}},
      // Nx and Ny below 1/64: Ax from the world y axis.
      {{0.01, 0, 1}, {1 / std::sqrt(1.0001), 0, -0.01 / std::sqrt(1.0001)}, {0, 1, 0},
       {0.01 / std::sqrt(1.0001), 0, 1 / std::sqrt(1.0001)}},
  };
  for (const Case& c : cases) {
    exchange::DxfWork w;
    w.frame13 = c.extrusion.x, w.frame23 = c.extrusion.y, w.frame33 = c.extrusion.z;
    exchange::arbitraryaxis(w);
    const std::string what = "extrusion " + std::to_string(c.extrusion.x) + " " +
                             std::to_string(c.extrusion.y) + " " + std::to_string(c.extrusion.z);
    expectnear({w.frame11, w.frame21, w.frame31}, c.ax, what + " Ax");
    expectnear({w.frame12, w.frame22, w.frame32}, c.ay, what + " Ay");
    expectnear({w.frame13, w.frame23, w.frame33}, c.n, what + " N");
  }
  // (0, 0, -1): a point (x, y, z) of the entity is (-x, y, -z) in the world.
  exchange::DxfWork w;
  w.frame33 = -1;
  exchange::arbitraryaxis(w);
  w.e1x = 2, w.e2x = 3, w.e3x = 4;
  exchange::ocstowcs(w);
  expectnear({w.curx, w.cury, w.curz}, {-2, 3, -4}, "ocstowcs");
}

TEST(DxfHelpers, SegmentCountRoundsDownToAtLeastOne) {
  struct Case {
    double length, size;
    int n;
  } cases[] = {{2.9, 1, 2}, {0.4, 1, 1}, {3, 1, 3}, {10, 3, 3}, {0, 1, 1}, {5, 0, 1}, {5, -2, 1},
               {5, NAN, 1}, {1e12, 1e-3, 2147483647}};
  for (const Case& c : cases)
    EXPECT_EQ(exchange::segmentcount(0, 0, 0, 0, c.length, 0, c.size), c.n)
        << c.length << " / " << c.size;
}

TEST(DxfHelpers, SizeFieldCheck) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{"2.5", ""}, {" 1e3 ", ""}, {"abc", "Numerical input required"}, {"", "Numerical input required"},
               {"0", "Give a Value larger than 0"}, {"-3", "Give a Value larger than 0"},
               {"1,5", "Numerical input required"}};
  for (const Case& c : cases) EXPECT_EQ(exchange::checkdxfsize(c.text), c.message) << c.text;
  double size = 0;
  EXPECT_EQ(exchange::checkdxfsize("2.5", &size), "");
  EXPECT_EQ(size, 2.5);
}

TEST_F(Dxf, LayerGroups) {
  model::Model& m = p.model;
  ASSERT_EQ(m.groupcount(), 1);  // "GR 1"
  EXPECT_EQ(exchange::layergroup(m, "GR 1"), 1);
  EXPECT_EQ(exchange::layergroup(m, "Plate, top"), 2);
  EXPECT_EQ(exchange::layergroup(m, "Plate, top"), 2);
  EXPECT_EQ(exchange::layergroup(m, "plate, top"), 3);  // case counts
  EXPECT_EQ(m.groupname[2], "Plate, top");
  EXPECT_EQ(m.groupprop(2, 1), 210000);  // a usable material, as a new model's group
  EXPECT_EQ(m.groupprop(2, 2), 0.3);
  EXPECT_EQ(m.groupprop(2, 4), 1);
  // A quote cannot stand in a stored name; the same layer finds it again.
  EXPECT_EQ(exchange::layergroup(m, "say \"x\""), 4);
  EXPECT_EQ(m.groupname[4], "say 'x'");
  EXPECT_EQ(exchange::layergroup(m, "say \"x\""), 4);
  // Of two groups of one name the later is taken.
  m.groupname[1] = "Plate, top";
  EXPECT_EQ(exchange::layergroup(m, "Plate, top"), 2);
  m.groupname[3] = "Plate, top";
  EXPECT_EQ(exchange::layergroup(m, "Plate, top"), 3);
  // Full table (5 groups): no group.
  EXPECT_EQ(exchange::layergroup(m, "E"), 5);
  EXPECT_EQ(exchange::layergroup(m, "F"), 0);
  EXPECT_EQ(m.groupcount(), 5);
}

// ---- the drawings of the independent writer --------------------------------------------

// What every shapes drawing holds, in file order: the block HOLE (base point
// 100, 0, 0: a circle, an arc and a line), then the model space.
std::vector<Entity> shapesentities(bool splines) {
  const double h = std::sqrt(0.5);
  const double c10 = 3 * std::cos(10 * M_PI / 180), s10 = 3 * std::sin(10 * M_PI / 180);
  std::vector<Entity> e = {
      {3, 1, {100.5, 0, 0}, {99.5, 0, 0}, {100, 0.5, 0}},
      {3, 1, {99.5, 0, 0}, {100.5, 0, 0}, {100, -0.5, 0}},
      {3, 1, {101, 0, 0}, {100, 1, 0}, {100 + h, h, 0}},
      {1, 1, {100, 0, 0}, {101, 0, 0}, {}},
      {1, 10, {0, 0, 0}, {10, 0, 0}, {}},          // length 10, size 1
      {1, 2, {0, 0, 0}, {0, 2.9, 0}, {}},          // 2.9 rounds down
      {3, 1, {-6, 0, 0}, {-5, 1, 0}, {-5 - h, h, 0}},  // extrusion (0, 0, -1)
      {3, 1, {c10, -s10, 0}, {c10, s10, 0}, {3, 0, 0}},  // 350 to 10 degrees
      {3, 1, {2, 0, 0}, {-2, 0, 0}, {0, 2, 0}},
      {3, 1, {-2, 0, 0}, {2, 0, 0}, {0, -2, 0}},
      {1, 1, {0, 0, 0}, {1, 0, 0}, {}},  // triangle: sides 1 2 3
      {1, 1, {1, 0, 0}, {0, 1, 0}, {}},
      {1, 1, {0, 1, 0}, {0, 0, 0}, {}},
      {1, 1, {0, 0, 5}, {2, 0, 5}, {}},  // quadrilateral
      {1, 1, {2, 0, 5}, {2, 1, 5}, {}},
      {1, 1, {0, 1, 5}, {2, 1, 5}, {}},
      {1, 1, {0, 1, 5}, {0, 0, 5}, {}},
  };
  if (splines) {
    const Point control[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    for (int i = 0; i < 3; ++i) e.push_back({1, 1, control[i], control[i + 1], {}});
    const Point fit[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 0}};
    for (int i = 0; i < 4; ++i) e.push_back({1, 1, fit[i], fit[i + 1], {}});
  }
  return e;
}

TEST_F(Dxf, ShapesOfEveryVersionLineEndAndCase) {
  const char* files[] = {"shapes_r12.dxf",   "shapes_r2000.dxf", "shapes_r2004.dxf", "shapes_r2007.dxf",
                         "shapes_r2010.dxf", "shapes_r2013.dxf", "shapes_r2018.dxf", "shapes_crlf.dxf",
                         "shapes_lower.dxf"};
  for (const char* f : files) {
    SetUp();
    const DxfImport r = importfile(f);
    ASSERT_TRUE(r.ok) << f << ": " << r.message;
    const bool r12 = std::string(f) == "shapes_r12.dxf";
    expectentities(entities(), shapesentities(!r12), f);
    // The polyline's vertices are model nodes; its header makes nothing.
    const model::Model& m = p.model;
    ASSERT_EQ(m.nodecount(), 3) << f;
    const Point vertex[] = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
    for (int n = 1; n <= 3; ++n)
      expectnear({m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2)}, vertex[n - 1], f);
    // No element type chosen: no mesh, no patch, no group.
    EXPECT_TRUE(calls.empty()) << f;
    EXPECT_EQ(m.patchcount(), 0) << f;
    EXPECT_EQ(m.groupcount(), 1) << f;
    EXPECT_EQ(p.work.tmpnodes(0, 0), 0) << f;
    EXPECT_EQ(m.modelchanged, 0) << f;
  }
}

// Arcs and a circle in tilted planes (one normal close to z, which takes
// the other branch of the arbitrary axis), their centres and angles in each
// entity's own system: the world points are the ones the writer gives for
// the same angles (tools/make_dxf_fixtures.py prints them).
TEST_F(Dxf, ArcsInTiltedPlanesLieWhereTheWriterPutThem) {
  const DxfImport r = importfile("tilted.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  expectentities(entities(),
                 {{3, 1, {3, 3, 2}, {3, -1, 2}, {3, 1, 4}},
                  {3, 1, {3, -1, 2}, {3, 3, 2}, {3, 1, 0}},
                  {3, 1, {1.8, 2.59807621, 4.9}, {0.921539031, -1.5, 5.55884573}, {0.681778017, 0.776457135, 5.73866649}},
                  {3, 1, {4.76987621, -2.28901, 1.96387128}, {5.08040288, 0.0706587887, 1.94896767},
                   {5.50695149, -1.18577497, 1.95098436}}},
                 "tilted.dxf");
}

TEST_F(Dxf, KindsSwitchedOffArePassedOver) {
  options(false, 0, false, 0, false, false, 1);
  const DxfImport r = importfile("shapes_r2000.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  // Splines and polyline vertices are always read.
  std::vector<Entity> want = shapesentities(true);
  want.erase(want.begin(), want.begin() + 17);
  expectentities(entities(), want, "switched off");
  EXPECT_EQ(p.model.nodecount(), 3);
}

// ---- meshed entities, patches and groups ----------------------------------------------------

TEST_F(Dxf, MeshedLinesAndFacesRecordPatchesInLayerGroups) {
  model::Model& m = p.model;
  // The model already holds 5 graphic entities: the pasted entity i will be
  // 5 + i, and the patch records say so.
  m.graphics(0, 0, 0) = 5;
  options(true, 2, true, 1, true, true, 1);
  const DxfImport r = importfile("shapes_r2000.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  // Meshed: the block's line (layer 0), the two lines, the two faces.
  ASSERT_EQ(calls.size(), 5u);
  struct Want {
    const char* kind;
    int type;
    const char* group;
    std::vector<std::vector<int>> sides;  // temporary entity numbers
  } want[] = {
      {"Line", 1, "0", {{4}}},
      {"Line", 1, "Plate, top", {{5}}},
      {"Line", 1, "Edges", {{6}}},
      {"Triang", 2, "Plate, top", {{11}, {12}, {13}}},
      // Sides 1 and 2 run the same way, as do 3 and 4.
      {"Quad", 4, "Edges", {{14}, {16}, {17}, {15}}},
  };
  ASSERT_EQ(m.patchcount(), 5);
  for (int i = 0; i < 5; ++i) {
    const Call& c = calls[i];
    EXPECT_EQ(c.kind, want[i].kind) << i;
    EXPECT_EQ(c.type, want[i].type) << i;
    EXPECT_EQ(m.groupname[c.group], want[i].group) << i;
    EXPECT_EQ(c.sides, want[i].sides) << i;
    const int pn = i + 1;
    EXPECT_EQ(m.patches(pn, 0, 0), static_cast<int>(want[i].sides.size())) << i;
    EXPECT_EQ(m.patches(pn, 0, 1), want[i].type) << i;
    EXPECT_EQ(m.patches(pn, 0, 2), c.group) << i;
    for (std::size_t s = 0; s < want[i].sides.size(); ++s) {
      EXPECT_EQ(m.patches(pn, static_cast<int>(s) + 1, 0), 1) << i;
      EXPECT_EQ(m.patches(pn, static_cast<int>(s) + 1, 1), 5 + want[i].sides[s][0]) << i;
    }
  }
  // Layers "0", "Plate, top" and "Edges" each became one group.
  EXPECT_EQ(m.groupcount(), 4);
  EXPECT_EQ(r.groups, 3);
  EXPECT_EQ(r.patches, 5);
  EXPECT_EQ(p.work.tmpelements(0, 0), 5);
  EXPECT_EQ(m.modelchanged, 1);
}

TEST_F(Dxf, PolylineFacesMeshWithTheChosenType) {
  options(true, 3, false, 0, false, false, 1);
  const DxfImport r = importtext(
      "0|POLYLINE|8|P|10|0|20|0|30|0|11|1|21|0|31|0|12|1|22|1|32|0|13|0|23|1|33|0|0|EOF");
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "Quad");
  EXPECT_EQ(calls[0].type, 3);
}

TEST_F(Dxf, FaceCorners) {
  struct Case {
    const char* name;
    std::string corners;  // codes 10 .. 33 of the face
    std::vector<Entity> lines;
  } cases[] = {
      {"fourth repeats third", "10|0|20|0|11|1|21|0|12|1|22|1|13|1|23|1",
       {{1, 1, {0, 0, 0}, {1, 0, 0}, {}}, {1, 1, {1, 0, 0}, {1, 1, 0}, {}}, {1, 1, {1, 1, 0}, {0, 0, 0}, {}}}},
      {"no fourth corner", "10|0|20|0|11|1|21|0|12|1|22|1",
       {{1, 1, {0, 0, 0}, {1, 0, 0}, {}}, {1, 1, {1, 0, 0}, {1, 1, 0}, {}}, {1, 1, {1, 1, 0}, {0, 0, 0}, {}}}},
      {"third and fourth at the origin", "10|1|20|0|11|1|21|1|12|0|22|0|13|0|23|0",
       {{1, 1, {1, 0, 0}, {1, 1, 0}, {}}, {1, 1, {1, 1, 0}, {0, 0, 0}, {}}, {1, 1, {0, 0, 0}, {1, 0, 0}, {}}}},
      {"corners 1 and 2 together: 4 2 3", "10|0|20|0|11|0|21|0|12|1|22|1|13|0|23|1",
       {{1, 1, {0, 1, 0}, {0, 0, 0}, {}}, {1, 1, {0, 0, 0}, {1, 1, 0}, {}}, {1, 1, {1, 1, 0}, {0, 1, 0}, {}}}},
      {"closest corners 0.01 apart: quadrilateral", "10|0|20|0|11|0.01|21|0|12|1|22|1|13|0|23|1",
       {{1, 1, {0, 0, 0}, {0.01, 0, 0}, {}}, {1, 1, {0.01, 0, 0}, {1, 1, 0}, {}},
        {1, 1, {0, 1, 0}, {1, 1, 0}, {}}, {1, 1, {0, 1, 0}, {0, 0, 0}, {}}}},
      {"closest corners 0.0099 apart: triangle", "10|0|20|0|11|0.0099|21|0|12|1|22|1|13|0|23|1",
       {{1, 1, {0, 1, 0}, {0.0099, 0, 0}, {}}, {1, 1, {0.0099, 0, 0}, {1, 1, 0}, {}},
        {1, 1, {1, 1, 0}, {0, 1, 0}, {}}}},
      {"all corners in one point", "10|2|20|2|11|2|21|2|12|2|22|2|13|2|23|2",
       {{1, 1, {2, 2, 0}, {2, 2, 0}, {}}, {1, 1, {2, 2, 0}, {2, 2, 0}, {}}, {1, 1, {2, 2, 0}, {2, 2, 0}, {}}}},
      {"no third corner: no face", "10|0|20|0|11|1|21|0", {}},
  };
  for (const Case& c : cases) {
    SetUp();
    const DxfImport r = importtext("0|3DFACE|" + c.corners + "|0|EOF");
    ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
    expectentities(entities(), c.lines, c.name);
  }
}

TEST_F(Dxf, SplinePoints) {
  struct Case {
    const char* name;
    std::string entity;
    int lines;
  } cases[] = {
      {"one point", "0|SPLINE|73|1|10|1|20|1|30|0", 0},
      {"no point", "0|SPLINE|73|0|74|0", 0},
      {"fit count given, no fit points", "0|SPLINE|73|2|74|3|10|0|20|0|30|0|10|1|20|1|30|0", 0},
      // A value that reads like a point code is a value.
      {"values like codes", "0|SPLINE|8|10|73|2|10|0|20|30|30|0|10|1|20|1|30|0", 1},
  };
  for (const Case& c : cases) {
    SetUp();
    // The line after the spline must still be read as a LINE.
    const DxfImport r = importtext(c.entity + "|0|LINE|10|7|20|7|11|8|21|7|0|EOF");
    ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
    const std::vector<Entity> got = entities();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.lines + 1)) << c.name;
    expectnear(got.back().p1, {7, 7, 0}, c.name);
  }
}

TEST_F(Dxf, ValuesThatLookLikeEntityNamesStartNoReader) {
  // A TEXT whose text is "LINE", a layer called "ARC", a code 0 "LINE"
  // outside the entity sections.
  const DxfImport r = importtext(
      "0|SECTION|2|TABLES|0|LINE|10|9|20|9|11|9|21|8|0|ENDSEC|"
      "0|SECTION|2|ENTITIES|0|TEXT|1|LINE|10|0|20|0|0|LINE|8|ARC|10|1|20|2|11|3|21|2|0|ENDSEC|0|EOF");
  ASSERT_TRUE(r.ok) << r.message;
  expectentities(entities(), {{1, 2, {1, 2, 0}, {3, 2, 0}, {}}}, "text values");
}

TEST_F(Dxf, BlockBasePointAppliesInsideTheBlockOnly) {
  options(true, 0, true, 0, true, true, 10);
  const DxfImport r = importtext(
      "0|SECTION|2|BLOCKS|0|BLOCK|2|B|10|100|20|0|30|5|"
      "0|LINE|10|0|20|0|11|1|21|0|0|3DFACE|10|0|20|0|11|1|21|0|12|0|22|1|"
      "0|SPLINE|73|2|10|0|20|0|30|0|10|0|20|1|30|0|0|VERTEX|10|1|20|1|30|1|0|ENDBLK|0|ENDSEC|"
      "0|SECTION|2|ENTITIES|0|LINE|10|0|20|0|11|1|21|0|0|ENDSEC|0|EOF");
  ASSERT_TRUE(r.ok) << r.message;
  expectentities(entities(),
                 {{1, 1, {100, 0, 5}, {101, 0, 5}, {}},
                  {1, 1, {100, 0, 5}, {101, 0, 5}, {}},
                  {1, 1, {101, 0, 5}, {100, 1, 5}, {}},
                  {1, 1, {100, 1, 5}, {100, 0, 5}, {}},
                  {1, 1, {100, 0, 5}, {100, 1, 5}, {}},
                  {1, 1, {0, 0, 0}, {1, 0, 0}, {}}},
                 "block");
  const model::Model& m = p.model;
  ASSERT_EQ(m.nodecount(), 1);
  expectnear({m.nodes(0, 1, 0), m.nodes(0, 1, 1), m.nodes(0, 1, 2)}, {101, 1, 6}, "vertex");
}

TEST_F(Dxf, PolyfaceFaceRecordsMakeNoNodes) {
  const DxfImport r = importtext(
      "0|POLYLINE|70|64|0|VERTEX|70|192|10|1|20|2|30|3|0|VERTEX|70|128|10|0|20|0|30|0|71|1|72|1|73|1|"
      "0|SEQEND|0|EOF");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(p.model.nodecount(), 1);
}

// ---- meshed with the patch meshers -----------------------------------------------------------

TEST_F(Dxf, MeshedUnitSquare) {
  model::Model& m = p.model;
  options(true, 2, false, 0, false, false, 1);
  const DxfImport r = exchange::importdxf(p, kFixtures + "unitsquare.dxf", geometry::meshimportedpatch);
  ASSERT_TRUE(r.ok) << r.message;
  // One four-node membrane over the square, in the group of layer "Skin".
  ASSERT_EQ(p.work.tmpelements(0, 0), 1);
  EXPECT_EQ(p.work.tmpelements(1, 0), 4);
  const int group = p.work.tmpelements(1, 5);
  EXPECT_EQ(m.groupname[group], "Skin");
  std::vector<Point> corners;
  for (int k = 1; k <= 4; ++k) {
    const int n = p.work.tmpelements(1, k);
    ASSERT_TRUE(n >= 1 && n <= static_cast<int>(p.work.tmpnodes(0, 0))) << k;
    corners.push_back({p.work.tmpnodes(n, 1), p.work.tmpnodes(n, 2), p.work.tmpnodes(n, 3)});
  }
  // The corners go once round the square, anticlockwise seen from +z.
  double area = 0;
  for (int k = 0; k < 4; ++k) {
    const Point& a = corners[k];
    const Point& b = corners[(k + 1) % 4];
    area += a.x * b.y - b.x * a.y;
    EXPECT_TRUE((a.x == 0 || a.x == 1) && (a.y == 0 || a.y == 1) && a.z == 0) << k;
  }
  EXPECT_NEAR(std::abs(area) / 2, 1.0, 1e-6);
  ASSERT_EQ(m.patchcount(), 1);
  EXPECT_EQ(m.patches(1, 0, 0), 4);
  EXPECT_EQ(m.patches(1, 0, 1), 4);
  EXPECT_EQ(m.patches(1, 0, 2), group);
}

TEST_F(Dxf, MeshedLineGetsItsSegmentCount) {
  model::Model& m = p.model;
  options(false, 0, true, 7, false, false, 3);
  const DxfImport r = exchange::importdxftext(
      p, dxftext("0|LINE|8|Beams|10|0|20|0|30|0|11|10|21|0|31|0|0|EOF"), "beam.dxf",
      geometry::meshimportedpatch);
  ASSERT_TRUE(r.ok) << r.message;
  // Length 10, size 3: three beams between four evenly spaced nodes.
  EXPECT_EQ(p.work.tmpgraphics(1, 0, 1), 3);
  ASSERT_EQ(p.work.tmpelements(0, 0), 3);
  ASSERT_EQ(p.work.tmpnodes(0, 0), 4);
  for (int n = 1; n <= 4; ++n) EXPECT_NEAR(p.work.tmpnodes(n, 1), (n - 1) * 10.0 / 3, 1e-5) << n;
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(p.work.tmpelements(e, 0), 7) << e;
    EXPECT_EQ(p.work.tmpelements(e, 1), e) << e;
    EXPECT_EQ(p.work.tmpelements(e, 2), e + 1) << e;
    EXPECT_EQ(m.groupname[p.work.tmpelements(e, 5)], "Beams") << e;
  }
  ASSERT_EQ(m.patchcount(), 1);
  EXPECT_EQ(m.patches(1, 0, 0), 1);
  EXPECT_EQ(m.patches(1, 1, 1), 1);
}

// ---- refusals: nothing imported, the model as it was ------------------------------------------------

TEST_F(Dxf, RefusalsLeaveTheModelAsItWas) {
  const char* const kBeyond = "a coordinate beyond what a model holds";
  std::string text;
  ASSERT_TRUE(pio::readWholeFile(kFixtures + "shapes_r2000.dxf", text));
  // Cut inside the last spline.
  const std::string truncated = text.substr(0, text.rfind(" 21\n2.0"));

  struct Case {
    const char* name;
    testscene::Sizes sizes;
    std::string text;
    int linetype;
    const char* says;
  } cases[] = {
      {"ends inside an entity", {50, 50, 10, 5, 40, 50, 4}, truncated, 0, "ends inside the SPLINE"},
      {"graphic entities", {50, 50, 10, 5, 20, 50, 4}, text, 0, "To much graphic Elements"},
      {"groups", {50, 50, 10, 2, 40, 50, 4}, text, 1, "To much material groups"},
      {"nodes of the vertices", {3, 50, 10, 5, 40, 50, 4}, text, 0, "Increase number of nodes"},
      {"meshed nodes", {5, 50, 10, 5, 40, 50, 4}, text, 1, "Increase number of nodes"},
      {"not a DXF file", {50, 50, 10, 5, 40, 50, 4}, "NODES\n1,2,3\n", 0, "holds no group code"},
      // Coordinates a model cannot hold: saved, they could not be read again.
      {"a vertex beyond single precision", {50, 50, 10, 5, 40, 50, 4},
       dxftext("0|POLYLINE|8|0|66|1|70|8|0|VERTEX|8|0|10|1e39|20|0|30|0|70|32|0|SEQEND|0|EOF"), 0, kBeyond},
      {"a meshed line end beyond single precision", {50, 50, 10, 5, 40, 50, 4},
       dxftext("0|LINE|8|0|10|0|20|0|30|0|11|-1e39|21|0|31|0|0|EOF"), 1, kBeyond},
      {"a circle radius beyond single precision", {50, 50, 10, 5, 40, 50, 4},
       dxftext("0|CIRCLE|8|0|10|0|20|0|30|0|40|1e39|0|EOF"), 0, kBeyond},
  };
  for (const Case& c : cases) {
    size(c.sizes);
    options(true, 2, true, c.linetype, true, true, 1);
    model::Model& m = p.model;
    // A model with a node, a graphic entity, a patch and a pending copy.
    testscene::addnode(m, 1, 2, 3);
    m.graphics(0, 0, 0) = 1;
    m.patches(0, 0, 0) = 1;
    m.patches(1, 0, 0) = 1;
    p.work.tmpgraphics(0, 0, 0) = 1;
    const std::vector<std::string> groups(m.groupname.begin(), m.groupname.end());
    calls.clear();
    const DxfImport r = exchange::importdxftext(p, c.text, "part.dxf", mesher);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << c.name << ": " << r.message;
    EXPECT_NE(r.message.find("Nothing was imported from part.dxf."), std::string::npos) << c.name;
    EXPECT_EQ(m.nodecount(), 1) << c.name;
    EXPECT_EQ(m.groupcount(), 1) << c.name;
    EXPECT_EQ(std::vector<std::string>(m.groupname.begin(), m.groupname.end()), groups) << c.name;
    EXPECT_EQ(m.patchcount(), 1) << c.name;
    EXPECT_EQ(m.patches(2, 0, 0), 0) << c.name;
    EXPECT_EQ(m.graphiccount(), 1) << c.name;
    EXPECT_EQ(m.modelchanged, 0) << c.name;
    // Nothing waits to be pasted.
    EXPECT_EQ(p.work.tmpgraphics(0, 0, 0), 0) << c.name;
    EXPECT_EQ(p.work.tmpnodes(0, 0), 0) << c.name;
    EXPECT_EQ(p.work.tmpelements(0, 0), 0) << c.name;
  }
}

TEST_F(Dxf, AFileCutAnywhereIsReadWholeOrRefused) {
  std::string text;
  ASSERT_TRUE(pio::readWholeFile(kFixtures + "shapes_r2000.dxf", text));
  options(true, 2, true, 1, true, true, 1);
  model::Model& m = p.model;
  int refused = 0;
  for (std::size_t cut = text.find('\n'); cut != std::string::npos; cut = text.find('\n', cut + 1)) {
    const DxfImport r =
        exchange::importdxftext(p, std::string_view(text).substr(0, cut), "cut.dxf", geometry::meshimportedpatch);
    if (r.ok) {
      // Only entities before the cut: the vertex nodes stay; undo them for the next cut.
      m.nodes(0, 0, 0) = 0;
    } else {
      ++refused;
      ASSERT_EQ(m.nodecount(), 0) << cut;
      ASSERT_EQ(p.work.tmpgraphics(0, 0, 0), 0) << cut;
      ASSERT_EQ(p.work.tmpnodes(0, 0), 0) << cut;
    }
    // Groups and patches go back to the model's own before the next cut.
    m.groupprop(0, 0) = 1;
    m.patches(0, 0, 0) = 0;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(Dxf, MissingFile) {
  const DxfImport r = exchange::importdxf(p, kFixtures + "none.dxf", mesher);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("cannot be read"), std::string::npos);
}

}  // namespace
