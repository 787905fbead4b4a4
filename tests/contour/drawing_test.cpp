// Drawing of the contour bands and lines of a face, the plot over the model
// and the line-element colouring, on recording surfaces.
#include <gtest/gtest.h>

#include "draw/scene.h"
#include "post/contour.h"

using namespace post;

namespace {

std::string hex(int c) { return pui::colorText(c); }

struct ContourScene : Scene {
  Contour c{s};
  ContourScene() {
    topview(1);  // X to the right, Y up; view centre (10, 8) cm, 37.8 px/cm
    views::setlayout(s, {20, 16, 1, 1});
    s.colors.colhiddenfill = 0x808080;
    s.colors.colmesh = 0x000001;
    s.marks.hiddenline = false;
    s.marks.elements = true;
    doc.results.elemresults.redim(13, 30, 4);
  }
  // A face of the tables from nodes and values.
  void face(std::vector<int> nodes, std::vector<float> values) {
    c.face.facecount = static_cast<int>(nodes.size()) + 1;
    for (size_t i = 0; i < nodes.size(); ++i) {
      c.face.facenodes[i + 1] = nodes[i];
      c.face.facevalues[i + 1] = values[i];
    }
  }
  std::vector<std::string> kinds(int v) const {
    std::vector<std::string> out;
    for (const auto& op : rec[v].ops) out.push_back(op.substr(0, op.find(' ')));
    return out;
  }
};

}  // namespace

TEST(ContourFace, FilledBandsInDevicePixelsAndSettingsAfterwards) {
  ContourScene sc;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(1, 0, 0), c = sc.addnode(0, 1, 0);
  sc.c.s.doc.results.shown.min = 0;
  sc.c.s.doc.results.shown.max = 10;
  // every value in band 3: the face in one polygon of its corners
  sc.face({a, b, c}, {3.5f, 3.5f, 3.5f});
  sc.c.contourfill(1);
  auto polys = sc.ops(1, "polygon");
  ASSERT_EQ(polys.size(), 1u);
  const std::string band3 = hex(resultcolor(sc.m, 3));
  EXPECT_EQ(polys[0], "polygon 378,302 416,302 378,265 " + band3 + " fill " + band3 + " w2");
  // values 3.5, 7.5, 3.5: bands 3 to 7; band 3 traced along the corners
  // sorted by value (a, c, b): a -> c whole (flat), c -> b, then b -> a back
  sc.clearrecords();
  sc.face({a, b, c}, {3.5f, 7.5f, 3.5f});
  sc.c.contourfill(1);
  polys = sc.ops(1, "polygon");
  ASSERT_EQ(polys.size(), 5u);
  EXPECT_EQ(polys[0], "polygon 378,302 378,265 378,265 383,269 383,302 378,302 " + band3 + " fill " +
                          band3 + " w2");
  EXPECT_EQ(sc.rec[1].lineWidth, 1);
  EXPECT_EQ(sc.rec[1].fillStyle, pui::FillStyle::Transparent);

  // a quadrilateral in one band whose picture crosses itself: the four
  // triangles around its centre, not the crossed outline
  sc.clearrecords();
  const int d = sc.addnode(1, 1, 0);
  sc.face({a, b, c, d}, {3.5f, 3.5f, 3.5f, 3.5f});  // corners a, b, c, d cross
  sc.c.contourfill(1);
  EXPECT_EQ(sc.ops(1, "polygon").size(), 4u);
  sc.clearrecords();
  sc.face({a, b, d, c}, {3.5f, 3.5f, 3.5f, 3.5f});  // the square in order: one polygon
  sc.c.contourfill(1);
  ASSERT_EQ(sc.ops(1, "polygon").size(), 1u);
  EXPECT_EQ(sc.ops(1, "polygon")[0].substr(0, 36), "polygon 378,302 416,302 416,265 378,");

  // values beyond a manual range: only the part inside band 9 is filled
  sc.clearrecords();
  sc.face({a, b, c}, {9.5f, 15.5f, 9.5f});
  sc.c.contourfill(1);
  polys = sc.ops(1, "polygon");
  ASSERT_EQ(polys.size(), 1u);
  // a -> c whole, c -> b and a -> b up to value 10, at 1/12 of the way to b
  EXPECT_EQ(polys[0].substr(0, 40), "polygon 378,302 378,265 378,265 381,268 ");

  // a value on the boundary of bands 4 and 5: both, the higher last
  sc.clearrecords();
  sc.face({a, b, c}, {5, 5, 5});
  sc.c.contourfill(1);
  const auto two = sc.ops(1, "polygon");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(has(two[1], "fill " + hex(resultcolor(sc.m, 5))));

  // an empty range: a face at the value is filled ten times and shows colour 9
  sc.clearrecords();
  sc.c.s.doc.results.shown.min = sc.c.s.doc.results.shown.max = 5;
  sc.c.contourfill(1);
  const auto ten = sc.ops(1, "polygon");
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_TRUE(has(ten.back(), "fill " + hex(resultcolor(sc.m, 9))));
  // a face crossing it: a stroke of two vertices in colour 9 drawn last
  sc.clearrecords();
  sc.face({a, b, c}, {4, 6, 6});
  sc.c.contourfill(1);
  const auto strokes = sc.ops(1, "polygon");
  ASSERT_FALSE(strokes.empty());
  EXPECT_TRUE(has(strokes.back(), hex(resultcolor(sc.m, 9))));
}

TEST(ContourFace, NoFaceDrawsNothingAndChangesNothing) {
  ContourScene sc;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(1, 0, 0);
  sc.c.s.doc.results.shown.min = 0;
  sc.c.s.doc.results.shown.max = 1;
  sc.rec[1].lineWidth = 3;
  for (int count : {0, 1, 2, 3, 6}) {
    sc.c.face.facecount = count;
    sc.c.face.facenodes[1] = a;
    sc.c.face.facenodes[2] = b;
    sc.c.contourfill(1);
    sc.c.contourlines(1);
  }
  // a node outside the node table
  sc.face({a, b, 99}, {0, 1, 0.5f});
  sc.c.contourfill(1);
  sc.c.contourlines(1);
  EXPECT_TRUE(sc.rec[1].ops.empty());
  EXPECT_EQ(sc.rec[1].lineWidth, 3);
}

TEST(ContourFace, LinesAtNinthsTwoPixelsWide) {
  ContourScene sc;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(9, 0, 0), c = sc.addnode(0, 9, 0);
  sc.c.s.doc.results.shown.min = 0;
  sc.c.s.doc.results.shown.max = 9;
  // value = x: level k is the segment from (k, 0) to (k, 9 - k)
  sc.face({a, b, c}, {0, 9, 0});
  sc.c.contourlines(1);
  const auto lines = sc.ops(1, "line");
  const auto points = sc.ops(1, "point");
  // levels 0 and 9 pass through corners; every level starts with a point
  ASSERT_EQ(points.size(), 10u);
  const auto p4 = numbers(points[4]);
  EXPECT_NEAR(p4[0], 10 + 4, 1e-9);
  EXPECT_NEAR(p4[1], 8, 1e-6);
  EXPECT_TRUE(has(points[4], hex(resultcolor(sc.m, 4))));
  for (const auto& l : lines) EXPECT_TRUE(has(l, " w2")) << l;
  EXPECT_EQ(sc.rec[1].lineWidth, 1);
}

TEST(ContourPlot, PainterOrderHiddenLineAndElementSets) {
  ContourScene sc;
  // two quads side by side, a line element and an empty slot
  const int q1 = sc.addquad({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});
  const int q2 = sc.addquad({{{2, 0, 1}}, {{3, 0, 1}}, {{3, 1, 1}}, {{2, 1, 1}}});  // nearer
  const int bar = sc.addelement(1, {1, 5});
  sc.m.elements(0, 0) = bar + 1;  // slot bar + 1 is empty
  for (int j = 1; j <= 4; ++j) {
    sc.doc.results.elemresults(13, q1, j) = static_cast<float>(j);
    sc.doc.results.elemresults(13, q2, j) = 10;
  }
  sc.c.s.doc.results.shown.min = 0;
  sc.c.s.doc.results.shown.max = 10;
  sc.doc.results.shown.stresscomp = 13;

  // filled, no hidden line: bands only, both quads
  sc.doc.results.shown.contourtype = 0;
  sc.c.contourstress();
  auto polys = sc.ops(1, "polygon");
  ASSERT_FALSE(polys.empty());
  // the nearer quad last: its one band (10 lies in band 9)
  EXPECT_TRUE(has(polys.back(), "fill " + hex(resultcolor(sc.m, 9))));
  EXPECT_FLOAT_EQ(sc.c.face.facevalues[5], 10);
  sc.c.contourelemstress(q1);
  EXPECT_FLOAT_EQ(sc.c.face.facevalues[5], 2.5f);  // 1, 2, 3, 4 at the corners
  for (const auto& p : polys) EXPECT_FALSE(has(p, "fill " + hex(0x808080))) << p;
  EXPECT_EQ(sc.s.curcolor, 0x000001);

  // q2 outside the post-processing set: not drawn at all without hidden line
  sc.clearrecords();
  sc.doc.results.postset = 2;
  sc.doc.results.postelems.assign(sc.doc.results.postelems.size(), 0);
  sc.doc.results.postelems[q1] = 1;
  sc.c.contourstress();
  const size_t onlyq1 = sc.ops(1, "polygon").size();
  EXPECT_LT(onlyq1, polys.size());

  // hidden line, filled: q2 painted in the hidden fill, every element outlined
  sc.clearrecords();
  sc.s.marks.hiddenline = true;
  sc.c.contourstress();
  polys = sc.ops(1, "polygon");
  int solidfill = 0, outlines = 0;
  for (const auto& p : polys) {
    if (has(p, "fill " + hex(0x808080))) ++solidfill;
    if (!has(p, " fill ")) {
      ++outlines;
      EXPECT_TRUE(has(p, hex(0x000001))) << p;  // in the mesh colour
    }
  }
  EXPECT_EQ(solidfill, 2);  // q2 and the bar, outside the set
  EXPECT_EQ(outlines, 3);   // q1, q2 and the bar
  // the outline of q1 comes after its bands
  EXPECT_FALSE(has(polys.back(), " fill "));

  // hidden line, contour lines: every element painted first, lines on top
  sc.clearrecords();
  sc.doc.results.shown.contourtype = 1;
  sc.c.contourstress();
  const auto& ops = sc.rec[1].ops;
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().substr(0, 7), "polygon");
  int painted = 0;
  for (const auto& op : ops)
    if (has(op, "fill " + hex(0x808080))) ++painted;
  EXPECT_EQ(painted, 5);  // all three first; q2 and the bar again, outside the set
  EXPECT_FALSE(sc.ops(1, "line").empty());

  // elements of the set that view 1 does not show are skipped
  sc.clearrecords();
  sc.s.marks.hiddenline = false;
  sc.doc.results.shown.contourtype = 0;
  sc.doc.viewsets.viewset[1] = 1;
  sc.doc.viewsets.viewcount[1] = 1;
  sc.doc.work.elemviewflag(1, q2) = 1;
  sc.c.contourstress();
  EXPECT_TRUE(sc.ops(1, "polygon").empty());
}

TEST(ContourPlot, DisplacementsOnTheDisplacedPositionsAndEmptyModel) {
  ContourScene sc;
  sc.c.contourdisp(0);
  EXPECT_TRUE(sc.rec[1].ops.empty());  // no elements: nothing
  const int q = sc.addquad({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});
  const float d[4][3] = {{3, 4, 0}, {0, 0, 0}, {0, 0, 2}, {1, 0, 0}};
  for (int n = 1; n <= 4; ++n)
    for (int k = 0; k < 3; ++k) sc.m.nodes(1, n, k) = d[n - 1][k];
  struct Case {
    int comp;
    std::array<float, 5> values;
  } const cases[] = {{0, {0, 5, 0, 2, 1}}, {1, {0, 3, 0, 0, 1}}, {3, {0, 0, 0, 2, 0}}};
  for (const Case& c : cases) {
    sc.c.contourelemdisp(q, c.comp);
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(sc.c.face.facevalues[i], c.values[i]) << c.comp << " " << i;
  }
  // deformed drawing moves the face by deformscale x displacement
  sc.clearrecords();
  sc.c.s.doc.results.shown.min = 0;
  sc.c.s.doc.results.shown.max = 10;
  sc.s.undeformed = 0;
  sc.s.deformscale[1] = 0.5f;
  sc.c.face.facecount = 4;
  sc.c.face.facenodes = {0, 4, 2, 3};
  sc.c.face.facevalues = {0, 1.5f, 1.5f, 1.5f};
  sc.c.contourfill(1);
  const auto polys = sc.ops(1, "polygon");
  ASSERT_EQ(polys.size(), 1u);
  // node 4 at (0 + 0.5, 1): 10.5 cm, 7 cm
  EXPECT_EQ(polys[0].substr(0, 16), "polygon 397,265 ");
}

TEST(ElementStress, PiecesColoursAndEnds) {
  ContourScene sc;
  // the scene declares three groups: the colour table holds entries 0..3 only
  ASSERT_EQ(sc.m.groupcolor.size(), 4u);
  EXPECT_EQ(resultcolor(sc.m, 9), model::rgbcolor(255, 0, 0));
  EXPECT_EQ(resultcolor(sc.m, 6), model::rgbcolor(100, 0, 0));
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(9, 0, 0);
  const int e = sc.addelement(1, {a, b});
  sc.c.s.doc.results.shown.min = 0;
  sc.c.s.doc.results.shown.max = 9;
  sc.c.drawelemstress(1, e, 0, 9);
  auto pts = sc.ops(1, "point");
  auto lines = sc.ops(1, "line");
  ASSERT_EQ(pts.size(), 1u);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_NEAR(numbers(pts[0])[0], 10, 1e-9);
  EXPECT_TRUE(has(pts[0], hex(resultcolor(sc.m, 0))));
  for (int k = 0; k < 10; ++k) {
    const auto n = numbers(lines[k]);
    const double len = n[2] - n[0];
    EXPECT_NEAR(len, (k == 0 || k == 9) ? 0.5 : 1.0, 1e-9) << k;
    EXPECT_TRUE(has(lines[k], hex(resultcolor(sc.m, k)))) << k << " " << lines[k];
  }
  EXPECT_NEAR(numbers(lines[9])[2], 19, 1e-9);
  // the same element with its nodes and end values the other way round
  sc.clearrecords();
  const int r = sc.addelement(1, {b, a});
  sc.c.drawelemstress(1, r, 9, 0);
  const auto back = sc.ops(1, "line");
  ASSERT_EQ(back.size(), 10u);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(back[k], lines[k]);
  // empty range: one line in colour 9
  sc.clearrecords();
  sc.c.s.doc.results.shown.min = sc.c.s.doc.results.shown.max = 2;
  sc.c.drawelemstress(1, e, 1, 3);
  lines = sc.ops(1, "line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(has(lines[0], hex(resultcolor(sc.m, 9))));
  // a bad element or node: nothing
  sc.clearrecords();
  sc.m.elements(e, 2) = 999;
  sc.c.drawelemstress(1, e, 0, 1);
  sc.c.drawelemstress(1, 0, 0, 1);
  sc.c.drawelemstress(1, 1000, 0, 1);
  EXPECT_TRUE(sc.rec[1].ops.empty());
}
