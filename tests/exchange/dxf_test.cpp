// DXF import: pairs, the helpers, the entity readers over drawings written
// by an independent DXF writer (tests/exchange/dxf, made by
// tools/make_dxf_fixtures.py), and the refusals that leave the model as it
// was.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <sstream>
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
  void SetUp() override { size({50, 50, 10, 5, 100, 50, 4}); }

  void size(const testscene::Sizes& z) {
    testscene::sizetables(p, z);
    calls.clear();
    model::Model& m = p.model;
    testcatalogue::settypes(m);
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
    Call c{prog.current.patchkind, type, group, {}};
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
    m.tmpnodes(n, 1) = static_cast<float>(n), m.tmpnodes(n, 2) = 0, m.tmpnodes(n, 3) = 0;  // apart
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

// The maximum element size is a maximum: the count is rounded up, so that
// no division is longer.
TEST(DxfHelpers, SegmentCountRoundsUpToAtLeastOne) {
  struct Case {
    double length, size;
    int n;
  } cases[] = {{2.9, 1, 3}, {0.4, 1, 1}, {3, 1, 3}, {10, 3, 4}, {11.18, 10, 2}, {10, 5, 2}, {3.0000000001, 1, 3},
               {0, 1, 1}, {5, 0, 1}, {5, -2, 1}, {5, NAN, 1}, {1e12, 1e-3, 2147483647}};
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
  EXPECT_EQ(m.groupprop(2, model::kModulus), 210000);  // a usable material, as a new model's group
  EXPECT_EQ(m.groupprop(2, model::kPoisson), 0.3);
  EXPECT_EQ(m.groupprop(2, model::kThickness), 1);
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

// What every shapes drawing holds, in file order: the model space, whose
// INSERT places the block HOLE (base point 100, 0, 0: a circle, an arc and
// a line) at 50, 50; then its splines, which are checked apart.
std::vector<Entity> shapesentities() {
  const double h = std::sqrt(0.5);
  const double c10 = 3 * std::cos(10 * std::numbers::pi / 180), s10 = 3 * std::sin(10 * std::numbers::pi / 180);
  return {
      {1, 10, {0, 0, 0}, {10, 0, 0}, {}},              // length 10, size 1
      {1, 3, {0, 0, 0}, {0, 2.9, 0}, {}},              // 2.9 rounds up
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
      {1, 4, {0, 0, 0}, {1, 2, 3}, {}},  // the 3D polyline's segments, 3.74 and 5.20 long
      {1, 6, {1, 2, 3}, {4, 5, 6}, {}},
      {3, 1, {-49.5, 50, 0}, {-50.5, 50, 0}, {-50, 50.5, 0}},  // the block at the INSERT
      {3, 1, {-50.5, 50, 0}, {-49.5, 50, 0}, {-50, 49.5, 0}},
      {3, 1, {-49, 50, 0}, {-50, 51, 0}, {-50 + h, 50 + h, 0}},
      {1, 1, {-50, 50, 0}, {-49, 50, 0}, {}},
  };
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
    std::vector<Entity> got = entities();
    const std::vector<Entity> want = shapesentities();
    // Two splines, each a chain of 16 lines from its first control point
    // to its last.
    ASSERT_EQ(got.size(), want.size() + (r12 ? 0 : 32)) << f;
    if (!r12) {
      const std::size_t a = want.size();
      expectnear(got[a].p1, {0, 0, 0}, f);
      expectnear(got[a + 15].p2, {3, 1, 0}, f);
      expectnear(got[a + 16].p1, {0, 0, 0}, f);
      expectnear(got[a + 31].p2, {4, 0, 0}, f);
      for (std::size_t i = a; i + 1 < got.size(); ++i)
        if (i != a + 15) expectnear(got[i].p2, got[i + 1].p1, f);
    }
    got.resize(want.size());
    expectentities(got, want, f);
    // No node of its own, no element type chosen: no mesh, no patch, no group.
    const model::Model& m = p.model;
    EXPECT_EQ(m.nodecount(), 0) << f;
    EXPECT_TRUE(calls.empty()) << f;
    EXPECT_EQ(m.patchcount(), 0) << f;
    EXPECT_EQ(m.groupcount(), 1) << f;
    EXPECT_EQ(p.work.tmpnodes(0, 0), 0) << f;
    EXPECT_EQ(m.modelchanged, 0) << f;
    ASSERT_EQ(r.notices.size(), 1u) << f;
    EXPECT_EQ(r.notices[0], "Read from " + kFixtures + f + ": " + (r12 ? "12 lines" : "44 lines") + " and 7 arcs.");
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

// The entities the writer computed for a drawing (<name>.expect, made by
// tools/make_dxf_fixtures.py): "L" and the ends of a line, "A" and the ends
// and middle of an arc, whose ends may come in either order.
std::vector<Entity> expected(const std::string& name) {
  std::string text;
  EXPECT_TRUE(pio::readWholeFile(kFixtures + name, text)) << name;
  std::vector<Entity> out;
  std::istringstream in(text);
  std::string kind;
  while (in >> kind) {
    Entity e{kind == "A" ? 3 : 1, 1, {}, {}, {}};
    in >> e.p1.x >> e.p1.y >> e.p1.z >> e.p2.x >> e.p2.y >> e.p2.z;
    if (e.kind == 3) in >> e.p3.x >> e.p3.y >> e.p3.z;
    out.push_back(e);
  }
  return out;
}

void expectdrawn(const std::vector<Entity>& got, const std::vector<Entity>& want, const std::string& file) {
  ASSERT_EQ(got.size(), want.size()) << file;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string what = file + ", entity " + std::to_string(i + 1);
    EXPECT_EQ(got[i].kind, want[i].kind) << what;
    const bool swapped = want[i].kind == 3 && std::abs(got[i].p1.x - want[i].p1.x) + std::abs(got[i].p1.y - want[i].p1.y) +
                                                      std::abs(got[i].p1.z - want[i].p1.z) > 1e-3;
    expectnear(got[i].p1, swapped ? want[i].p2 : want[i].p1, what + " point 1");
    expectnear(got[i].p2, swapped ? want[i].p1 : want[i].p2, what + " point 2");
    if (want[i].kind == 3) expectnear(got[i].p3, want[i].p3, what + " middle");
  }
}

// Outlines: an R12 POLYLINE of 7 vertices gives its 6 segments, a closed
// one its closing segment and arcs for its bulges, a 3D one its segments;
// LWPOLYLINEs the same, in a tilted plane at an elevation too; a segment
// of length 0 is left out and said.
TEST_F(Dxf, OutlinesAsTheWriterDrewThem) {
  struct Case {
    const char* file;
    const char* read;
    const char* leftout;
  } cases[] = {
      {"polyline_r12.dxf", "11 lines and 2 arcs", ""},
      {"lwpolyline.dxf", "6 lines and 2 arcs", "1 polyline segment shorter than the merge tolerance left out."},
  };
  for (const Case& c : cases) {
    SetUp();
    const DxfImport r = importfile(c.file);
    ASSERT_TRUE(r.ok) << c.file << ": " << r.message;
    std::string stem = c.file;
    stem.resize(stem.size() - 4);
    expectdrawn(entities(), expected(stem + ".expect"), c.file);
    ASSERT_FALSE(r.notices.empty());
    EXPECT_EQ(r.notices[0], "Read from " + kFixtures + c.file + ": " + c.read + ".");
    EXPECT_EQ(r.notices.size() > 1 ? r.notices[1] : "", c.leftout);
  }
}

// Splines become chains of lines through points on the curve, as the
// writer evaluates it (rational too); a spline of fit points only runs
// through them.
TEST_F(Dxf, SplinesRunThroughPointsOnTheCurve) {
  const DxfImport r = importfile("spline.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  expectdrawn(entities(), expected("spline.expect"), "spline.dxf");
}

// Blocks where INSERTs put them: offset, rotation and scale; mirrored;
// scales that differ on a block of lines; a block inside a block; an array
// of 2 x 2. The INSERT that would turn an arc into an ellipse is left out
// and said.
TEST_F(Dxf, BlocksWhereTheWriterInsertedThem) {
  const DxfImport r = importfile("insert.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  expectdrawn(entities(), expected("insert.expect"), "insert.dxf");
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_NE(r.notices[1].find("The INSERT of block \"FRAME\" on line "), std::string::npos) << r.notices[1];
  EXPECT_NE(r.notices[1].find("its scales 1, 2, 1 differ"), std::string::npos) << r.notices[1];
}

TEST_F(Dxf, EntityKindsNotReadAreNamedWithTheirCounts) {
  const DxfImport r = importfile("hatchtext.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  expectentities(entities(), {{1, 5, {0, 0, 0}, {5, 0, 0}, {}}, {1, 5, {0, 0, 0}, {0, 5, 0}, {}}}, "hatchtext.dxf");
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_EQ(r.notices[1], "2 HATCH, 3 TEXT, 1 MTEXT not read.");
}

// A drawing that gives nothing, and one cut short between two entities,
// import nothing and say why.
TEST_F(Dxf, DrawingsThatGiveNothingSaySo) {
  std::string frame;
  ASSERT_TRUE(pio::readWholeFile(kFixtures + "frame.dxf", frame));
  const std::size_t cut = frame.find("\n  0\nLINE\n", frame.find("ENTITIES")) + 1;
  const std::size_t tenth = frame.find("\n  0\nLINE\n", cut + 500) + 1;
  std::string empty;
  ASSERT_TRUE(pio::readWholeFile(kFixtures + "empty.dxf", empty));
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"a drawing without entities", empty, "The drawing holds nothing the import reads."},
      {"a file of nothing", "", "The file is empty."},
      {"cut between two entities", frame.substr(0, tenth), "without the end of the drawing (0, EOF): it was cut short."},
      {"only kinds switched off", frame, "The drawing holds nothing the import reads.\nSwitched off in the options: 21 LINE."},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.name == std::string("only kinds switched off")) options(true, 0, false, 0, true, true, 1);
    const DxfImport r = exchange::importdxftext(p, c.text, "part.dxf", mesher);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << c.name << ": " << r.message;
    EXPECT_NE(r.message.find("Nothing was imported from part.dxf."), std::string::npos) << c.name;
    EXPECT_EQ(p.work.tmpgraphics(0, 0, 0), 0) << c.name;
  }
}

TEST_F(Dxf, KindsSwitchedOffArePassedOver) {
  options(false, 0, false, 0, false, false, 1);
  const DxfImport r = importfile("shapes_r2000.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  // Polylines and splines are always read.
  std::vector<Entity> got = entities();
  ASSERT_EQ(got.size(), 34u);
  got.resize(2);
  expectentities(got, {{1, 4, {0, 0, 0}, {1, 2, 3}, {}}, {1, 6, {1, 2, 3}, {4, 5, 6}, {}}}, "switched off");
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_EQ(r.notices[1], "Switched off in the options: 3 LINE, 3 ARC, 2 CIRCLE, 2 3DFACE.");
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
  // Meshed: the two lines, the two faces, the polyline's segments and the
  // block's line where the INSERT puts it (layer 0).
  ASSERT_EQ(calls.size(), 7u);
  struct Want {
    const char* kind;
    int type;
    const char* group;
    std::vector<std::vector<int>> sides;  // temporary entity numbers
  } want[] = {
      {"Line", 1, "Plate, top", {{1}}},
      {"Line", 1, "Edges", {{2}}},
      {"Triang", 2, "Plate, top", {{7}, {8}, {9}}},
      // Sides 1 and 2 run the same way, as do 3 and 4.
      {"Quad", 4, "Edges", {{10}, {12}, {13}, {11}}},
      {"Line", 1, "0", {{14}}},
      {"Line", 1, "0", {{15}}},
      {"Line", 1, "0", {{19}}},
  };
  ASSERT_EQ(m.patchcount(), 7);
  for (int i = 0; i < 7; ++i) {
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
  // Layers "Plate, top", "Edges" and "0" each became one group.
  EXPECT_EQ(m.groupcount(), 4);
  EXPECT_EQ(r.groups, 3);
  EXPECT_EQ(r.patches, 7);
  EXPECT_EQ(p.work.tmpelements(0, 0), 7);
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
      // Corners closer than the merge tolerance (0.001) are one point.
      {"closest corners 0.001 apart: quadrilateral", "10|0|20|0|11|0.001|21|0|12|1|22|1|13|0|23|1",
       {{1, 1, {0, 0, 0}, {0.001, 0, 0}, {}}, {1, 1, {0.001, 0, 0}, {1, 1, 0}, {}},
        {1, 1, {0, 1, 0}, {1, 1, 0}, {}}, {1, 1, {0, 1, 0}, {0, 0, 0}, {}}}},
      {"closest corners 0.00099 apart: triangle", "10|0|20|0|11|0.00099|21|0|12|1|22|1|13|0|23|1",
       {{1, 1, {0, 1, 0}, {0.00099, 0, 0}, {}}, {1, 1, {0.00099, 0, 0}, {1, 1, 0}, {}},
        {1, 1, {1, 1, 0}, {0, 1, 0}, {}}}},
      {"a square of 0.008 (8 mm in metres): quadrilateral", "10|0|20|0|11|0.008|21|0|12|0.008|22|0.008|13|0|23|0.008",
       {{1, 1, {0, 0, 0}, {0.008, 0, 0}, {}}, {1, 1, {0.008, 0, 0}, {0.008, 0.008, 0}, {}},
        {1, 1, {0, 0.008, 0}, {0.008, 0.008, 0}, {}}, {1, 1, {0, 0.008, 0}, {0, 0, 0}, {}}}},
      {"all corners in one point", "10|2|20|2|11|2|21|2|12|2|22|2|13|2|23|2",
       {{1, 1, {2, 2, 0}, {2, 2, 0}, {}}, {1, 1, {2, 2, 0}, {2, 2, 0}, {}}, {1, 1, {2, 2, 0}, {2, 2, 0}, {}}}},
      {"no third corner: no face", "10|0|20|0|11|1|21|0", {}},
  };
  for (const Case& c : cases) {
    SetUp();
    const DxfImport r = importtext("0|3DFACE|" + c.corners + "|0|EOF");
    // A drawing that gives nothing says so.
    ASSERT_EQ(r.ok, !c.lines.empty()) << c.name << ": " << r.message;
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
      {"knots that do not match the control points", "0|SPLINE|71|1|40|0|40|1|10|0|20|0|30|0|10|1|20|1|30|0", 0},
      // A value that reads like a point code is a value: a straight spline
      // of degree 1 from (0, 30) to (1, 1), 16 lines.
      {"values like codes", "0|SPLINE|8|10|71|1|73|2|40|0|40|0|40|1|40|1|10|0|20|30|30|0|10|1|20|1|30|0", 16},
  };
  for (const Case& c : cases) {
    SetUp();
    // The line after the spline must still be read as a LINE.
    const DxfImport r = importtext(c.entity + "|0|LINE|10|7|20|7|11|8|21|7|0|EOF");
    ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
    const std::vector<Entity> got = entities();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.lines + 1)) << c.name;
    expectnear(got.back().p1, {7, 7, 0}, c.name);
    if (c.lines == 0) {
      ASSERT_EQ(r.notices.size(), 2u) << c.name;
      EXPECT_EQ(r.notices[1], "1 SPLINE (no curve to read) not read.") << c.name;
    } else {
      expectnear(got[0].p1, {0, 30, 0}, c.name);
      expectnear(got[7].p2, {0.5, 15.5, 0}, c.name);
      expectnear(got[15].p2, {1, 1, 0}, c.name);
    }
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

// A block's entities stand where an INSERT puts them: insert point +
// (definition - base point); a block no INSERT names adds nothing.
TEST_F(Dxf, BlockEntitiesStandWhereTheInsertPutsThem) {
  const std::string blocks =
      "0|SECTION|2|BLOCKS|0|BLOCK|2|B|10|100|20|0|30|5|"
      "0|LINE|10|100|20|0|30|5|11|101|21|0|31|5|0|3DFACE|10|100|20|0|30|5|11|101|21|0|31|5|12|100|22|1|32|5|"
      "0|ENDBLK|0|BLOCK|2|UNUSED|0|LINE|10|0|20|0|11|9|21|9|0|ENDBLK|0|ENDSEC|";
  struct Case {
    const char* name;
    std::string entities;
    std::vector<Entity> want;
  } cases[] = {
      {"no INSERT", "0|LINE|10|0|20|0|11|1|21|0", {{1, 1, {0, 0, 0}, {1, 0, 0}, {}}}},
      {"INSERT at 10, 20, 30", "0|INSERT|2|B|10|10|20|20|30|30|0|LINE|10|0|20|0|11|1|21|0",
       {{1, 1, {10, 20, 30}, {11, 20, 30}, {}},
        {1, 1, {10, 20, 30}, {11, 20, 30}, {}},
        {1, 1, {11, 20, 30}, {10, 21, 30}, {}},
        {1, 1, {10, 21, 30}, {10, 20, 30}, {}},
        {1, 1, {0, 0, 0}, {1, 0, 0}, {}}}},
      {"block name in other capitals, turned 90 degrees and scaled by 3", "0|INSERT|2|b|41|3|42|3|43|3|50|90",
       {{1, 1, {0, 0, 0}, {0, 3, 0}, {}},
        {1, 1, {0, 0, 0}, {0, 3, 0}, {}},
        {1, 1, {0, 3, 0}, {-3, 0, 0}, {}},
        {1, 1, {-3, 0, 0}, {0, 0, 0}, {}}}},
  };
  for (const Case& c : cases) {
    SetUp();
    options(true, 0, true, 0, true, true, 10);
    const DxfImport r = importtext(blocks + "0|SECTION|2|ENTITIES|" + c.entities + "|0|ENDSEC|0|EOF");
    ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
    expectentities(entities(), c.want, c.name);
  }
}

// What the INSERTs of a drawing leave out, and why.
TEST_F(Dxf, InsertsThatCannotBeHeldAreSaid) {
  const std::string blocks =
      "0|SECTION|2|BLOCKS|0|BLOCK|2|ROUND|0|CIRCLE|10|0|20|0|40|1|0|ENDBLK|"
      "0|BLOCK|2|SELF|0|INSERT|2|SELF|0|ENDBLK|0|ENDSEC|";
  struct Case {
    const char* name;
    std::string insert;
    const char* says;
  } cases[] = {
      {"unknown block", "0|INSERT|2|NONE|10|1",
       "The INSERT of block \"NONE\" on line 45 was not read: the file does not define the block."},
      {"a block inside itself", "0|INSERT|2|SELF",
       "The INSERT of block \"SELF\" on line 23 was not read: the block inserts itself."},
      {"circle scaled 2 by 1", "0|INSERT|2|ROUND|41|2|42|1|43|1",
       "The INSERT of block \"ROUND\" on line 45 was not read: its scales 2, 1, 1 differ, and the block holds arcs "
       "or circles, which such a scale makes ellipses."},
  };
  for (const Case& c : cases) {
    SetUp();
    const DxfImport r = importtext(blocks + "0|SECTION|2|ENTITIES|0|LINE|10|0|20|0|11|1|21|0|" + c.insert +
                                   "|0|ENDSEC|0|EOF");
    ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
    EXPECT_EQ(entities().size(), 1u) << c.name;
    ASSERT_EQ(r.notices.size(), 2u) << c.name;
    EXPECT_EQ(r.notices[1], c.says) << c.name;
  }
}

// Arrays inside arrays multiply: a few lines of a drawing may ask for
// billions of copies. What the INSERTs place in all is bounded; the copies
// beyond it are left out and said, and the import ends at once.
TEST_F(Dxf, ArraysInsideArraysAreBounded) {
  std::string texts;
  for (int k = 0; k < 10; ++k) texts += "0|TEXT|1|x|";
  const std::string drawing =
      "0|SECTION|2|BLOCKS|0|BLOCK|2|A|" + texts + "0|ENDBLK|"
      "0|BLOCK|2|B|0|INSERT|2|A|70|1000|71|600|44|1|45|1|0|ENDBLK|0|ENDSEC|"
      "0|SECTION|2|ENTITIES|0|LINE|10|0|20|0|11|1|21|0|0|INSERT|2|B|70|100|71|100|44|1|45|1|0|ENDSEC|0|EOF";
  const auto start = std::chrono::steady_clock::now();
  const DxfImport r = importtext(drawing);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(entities().size(), 1u);
  ASSERT_EQ(r.notices.size(), 2u);
  // The first copy of B places A's 6 000 000 texts; the 9 999 others would
  // pass ten million and are left out, said once.
  EXPECT_NE(r.notices[1].find("6000000 TEXT not read."), std::string::npos) << r.notices[1];
  EXPECT_NE(r.notices[1].find("The INSERT of block \"A\" on line 55 was not read: with the INSERTs read before it, "
                              "its copies would place more than ten million entities of blocks."),
            std::string::npos)
      << r.notices[1];
  EXPECT_NE(r.notices[1].find("... and 9998 more INSERTs not read."), std::string::npos) << r.notices[1];
}

// A polyface mesh's faces and a polygon mesh's quadrilaterals are faces:
// read with the face switch, said when it is off.
TEST_F(Dxf, PolylineMeshesAreFaces) {
  const std::string polyface =
      "0|POLYLINE|70|64|"
      "0|VERTEX|70|192|10|0|20|0|30|0|0|VERTEX|70|192|10|1|20|0|30|0|0|VERTEX|70|192|10|1|20|1|30|0|"
      "0|VERTEX|70|192|10|0|20|1|30|0|0|VERTEX|70|192|10|2|20|0|30|0|"
      "0|VERTEX|70|128|71|1|72|2|73|3|74|4|0|VERTEX|70|128|71|2|72|-5|73|3|0|SEQEND|0|EOF";
  const std::string grid =
      "0|POLYLINE|70|16|71|2|72|3|"
      "0|VERTEX|70|64|10|0|20|0|0|VERTEX|70|64|10|1|20|0|0|VERTEX|70|64|10|2|20|0|"
      "0|VERTEX|70|64|10|0|20|1|0|VERTEX|70|64|10|1|20|1|0|VERTEX|70|64|10|2|20|1|0|SEQEND|0|EOF";
  const std::vector<Entity> faces = {
      {1, 1, {0, 0, 0}, {1, 0, 0}, {}}, {1, 1, {1, 0, 0}, {1, 1, 0}, {}}, {1, 1, {0, 1, 0}, {1, 1, 0}, {}},
      {1, 1, {0, 1, 0}, {0, 0, 0}, {}}, {1, 1, {1, 0, 0}, {2, 0, 0}, {}}, {1, 1, {2, 0, 0}, {1, 1, 0}, {}},
      {1, 1, {1, 1, 0}, {1, 0, 0}, {}}};
  const std::vector<Entity> quads = {
      {1, 1, {0, 0, 0}, {1, 0, 0}, {}}, {1, 1, {1, 0, 0}, {1, 1, 0}, {}}, {1, 1, {0, 1, 0}, {1, 1, 0}, {}},
      {1, 1, {0, 1, 0}, {0, 0, 0}, {}}, {1, 1, {1, 0, 0}, {2, 0, 0}, {}}, {1, 1, {2, 0, 0}, {2, 1, 0}, {}},
      {1, 1, {1, 1, 0}, {2, 1, 0}, {}}, {1, 1, {1, 1, 0}, {1, 0, 0}, {}}};
  ASSERT_TRUE(importtext(polyface).ok);
  expectentities(entities(), faces, "polyface mesh");
  ASSERT_TRUE(importtext(grid).ok);
  expectentities(entities(), quads, "polygon mesh");
  options(false, 0, true, 0, true, true, 1);
  const DxfImport r = importtext(polyface);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("Switched off in the options: 1 POLYLINE (polyface mesh)."), std::string::npos)
      << r.message;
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
  // Length 10, size 3: four beams of 2.5 between five evenly spaced nodes.
  EXPECT_EQ(p.work.tmpgraphics(1, 0, 1), 4);
  ASSERT_EQ(p.work.tmpelements(0, 0), 4);
  ASSERT_EQ(p.work.tmpnodes(0, 0), 5);
  for (int n = 1; n <= 5; ++n) EXPECT_NEAR(p.work.tmpnodes(n, 1), (n - 1) * 2.5, 1e-5) << n;
  for (int e = 1; e <= 4; ++e) {
    EXPECT_EQ(p.work.tmpelements(e, 0), 7) << e;
    EXPECT_EQ(p.work.tmpelements(e, 1), e) << e;
    EXPECT_EQ(p.work.tmpelements(e, 2), e + 1) << e;
    EXPECT_EQ(m.groupname[p.work.tmpelements(e, 5)], "Beams") << e;
  }
  ASSERT_EQ(m.patchcount(), 1);
  EXPECT_EQ(m.patches(1, 0, 0), 1);
  EXPECT_EQ(m.patches(1, 1, 1), 1);
}

// ARCs, CIRCLEs and the arcs of polylines are meshed as the options say:
// with the type chosen for their kind, divided along their length so that
// no element is longer than the maximum size, the nodes on the curve, in
// the group of the layer, one line patch each (a circle's two halves one).
TEST_F(Dxf, ArcsAndCirclesAreMeshedAsTheOptionsSay) {
  struct Case {
    const char* name;
    std::string drawing;
    exchange::DxfKind kind;
    double radius, cx, cy;
    int elements, nodes, entities;
  };
  const Case cases[] = {
      {"quarter ARC of radius 10, length 15.7", "0|ARC|8|Ring|10|0|20|0|30|0|40|10|50|0|51|90|0|EOF",
       exchange::kDxfArc, 10, 0, 0, 4, 5, 1},
      {"CIRCLE of radius 10 about (5, 5): two halves of 31.4", "0|CIRCLE|8|Ring|10|5|20|5|30|0|40|10|0|EOF",
       exchange::kDxfCircle, 10, 5, 5, 14, 14, 2},
      {"LWPOLYLINE: a half circle of radius 5 by its bulge", "0|LWPOLYLINE|8|Ring|90|2|70|0|10|0|20|0|42|1|10|10|20|0|0|EOF",
       exchange::kDxfLine, 5, 5, 0, 4, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    options(false, 0, true, 0, true, true, 5);
    p.work.dxfsettings(c.kind, 1) = 7;
    const DxfImport r = exchange::importdxftext(p, dxftext(c.drawing), "curves.dxf", geometry::meshimportedpatch);
    ASSERT_TRUE(r.ok) << r.message;
    const model::WorkTables& t = p.work;
    ASSERT_EQ(t.tmpelements(0, 0), c.elements);
    ASSERT_EQ(t.tmpnodes(0, 0), c.nodes);
    for (int n = 1; n <= c.nodes; ++n)
      EXPECT_NEAR(std::hypot(t.tmpnodes(n, 1) - c.cx, t.tmpnodes(n, 2) - c.cy), c.radius, 1e-4) << n;
    for (int e = 1; e <= c.elements; ++e) {
      const int a = t.tmpelements(e, 1), b = t.tmpelements(e, 2);
      EXPECT_EQ(t.tmpelements(e, 0), 7) << e;
      EXPECT_NE(a, b) << e;
      EXPECT_LE(std::hypot(t.tmpnodes(a, 1) - t.tmpnodes(b, 1), t.tmpnodes(a, 2) - t.tmpnodes(b, 2)), 5.0) << e;
      EXPECT_EQ(p.model.groupname[t.tmpelements(e, 5)], "Ring") << e;
    }
    // A ring closes: every node holds two elements.
    if (c.kind == exchange::kDxfCircle)
      for (int n = 1; n <= c.nodes; ++n) {
        int held = 0;
        for (int e = 1; e <= c.elements; ++e) held += (t.tmpelements(e, 1) == n) + (t.tmpelements(e, 2) == n);
        EXPECT_EQ(held, 2) << n;
      }
    ASSERT_EQ(p.model.patchcount(), 1);
    EXPECT_EQ(p.model.patches(1, 0, 0), 1);
    EXPECT_EQ(p.model.patches(1, 1, 0), c.entities);
    EXPECT_EQ(r.tmpelements, c.elements);
  }
  // With "None" an arc stays construction geometry, one division.
  SetUp();
  const DxfImport r = importtext("0|ARC|10|0|20|0|30|0|40|10|50|0|51|90|0|EOF");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(p.work.tmpelements(0, 0), 0);
  EXPECT_EQ(p.work.tmpgraphics(1, 0, 1), 1);
}

// A plane frame of LINEs meshed as beams comes in as one structure: the
// ends the lines share are one node each, so a save or an analysis right
// after the import finds every joint closed.
TEST_F(Dxf, FrameOfLinesComesInConnected) {
  size({100, 100, 10, 5, 100, 50, 4});
  options(false, 0, true, 7, false, false, 1500);
  const DxfImport r = exchange::importdxf(p, kFixtures + "frame.dxf", geometry::meshimportedpatch);
  ASSERT_TRUE(r.ok) << r.message;
  const model::WorkTables& t = p.work;
  // 12 columns of two beams (3000 / 1500 gives 2) and 9 girders of three
  // (4000 / 1500 rounds up to 3, no beam longer than 1500): 72 nodes as
  // meshed, 16 corners, 12 column middles and 18 girder inner nodes once
  // merged.
  ASSERT_EQ(t.tmpelements(0, 0), 51);
  ASSERT_EQ(t.tmpnodes(0, 0), 46);
  EXPECT_EQ(r.merged, 26);
  EXPECT_EQ(r.notices[0], "Read from " + kFixtures +
                              "frame.dxf: 21 lines and 0 arcs.\nMeshed into 46 nodes and 51 elements in 21 patches. "
                              "26 coincident nodes were merged (merge tolerance 0.001).");
  // Each node where the lines meet carries the beams of all of them.
  auto degree = [&](double x, double z) {
    int n = 0;
    for (int k = 1; k <= 46; ++k)
      if (std::abs(t.tmpnodes(k, 1) - x) < 1e-3 && std::abs(t.tmpnodes(k, 3) - z) < 1e-3) {
        EXPECT_EQ(n, 0) << "two nodes at " << x << ", " << z;
        for (int e = 1; e <= 51; ++e) n += (t.tmpelements(e, 1) == k) + (t.tmpelements(e, 2) == k);
      }
    return n;
  };
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 3; ++j) {
      const int want = (j > 0) + (j < 3) + (j > 0 && i > 0) + (j > 0 && i < 3);
      EXPECT_EQ(degree(4000.0 * i, 3000.0 * j), want) << i << " " << j;
    }
  EXPECT_EQ(degree(4000.0 / 3, 3000), 2);
  EXPECT_EQ(degree(8000.0 / 3, 3000), 2);
  EXPECT_EQ(degree(4000, 1500), 2);
  for (int e = 1; e <= 51; ++e) {
    EXPECT_EQ(t.tmpelements(e, 0), 7) << e;
    EXPECT_NE(t.tmpelements(e, 1), t.tmpelements(e, 2)) << e;
  }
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
      {"ends inside an entity", {50, 50, 10, 5, 100, 50, 4}, truncated, 0, "ends at the SPLINE entity"},
      {"graphic entities", {50, 50, 10, 5, 20, 50, 4}, text, 0, "To much graphic Elements"},
      {"groups", {50, 50, 10, 2, 100, 50, 4}, text, 1, "To much material groups"},
      {"a polyface face naming a vertex the mesh lacks", {50, 50, 10, 5, 100, 50, 4},
       dxftext("0|POLYLINE|70|64|0|VERTEX|70|192|10|0|20|0|0|VERTEX|70|128|71|1|72|2|73|1|0|SEQEND|0|EOF"), 0,
       "names vertex 2, which the mesh does not have (1)"},
      {"meshed nodes", {5, 50, 10, 5, 100, 50, 4}, text, 1, "Increase number of nodes"},
      {"not a DXF file", {50, 50, 10, 5, 100, 50, 4}, "NODES\n1,2,3\n", 0, "holds no group code"},
      // Coordinates a model cannot hold: saved, they could not be read again.
      {"a polyline vertex beyond single precision", {50, 50, 10, 5, 100, 50, 4},
       dxftext("0|POLYLINE|8|0|66|1|70|8|0|VERTEX|8|0|10|1e39|20|0|30|0|70|32|0|VERTEX|10|0|20|0|30|0|70|32|"
               "0|SEQEND|0|EOF"),
       0, kBeyond},
      {"a meshed line end beyond single precision", {50, 50, 10, 5, 100, 50, 4},
       dxftext("0|LINE|8|0|10|0|20|0|30|0|11|-1e39|21|0|31|0|0|EOF"), 1, kBeyond},
      {"a circle radius beyond single precision", {50, 50, 10, 5, 100, 50, 4},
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
