#include <gtest/gtest.h>

#include <cmath>

#include "scene.h"
#include "views/symbolpictures.h"

using namespace views;

namespace {

const char* kMeshColor = "#000000";   // "Mesh"
const char* kLineColor = "#0096ff";   // line elements, RGB(0, 150, 255)

// Drawn segments of view v as (x1, y1, x2, y2), following the pen from the
// points and lines recorded.
std::vector<std::array<double, 4>> segments(const Scene& sc, int v) {
  std::vector<std::array<double, 4>> out;
  double px = 0, py = 0;
  for (const std::string& op : sc.rec[v].ops) {
    const auto n = numbers(op);
    if (op.rfind("point ", 0) == 0) {
      px = n[0], py = n[1];
    } else if (op.rfind("line ", 0) == 0) {
      out.push_back({n[0], n[1], n[2], n[3]});
      px = n[2], py = n[3];
    }
  }
  (void)px, (void)py;
  return out;
}

}  // namespace

TEST(Wireframe, OutlinesWidthsAndColours) {
  Scene sc;
  sc.topview(2);
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0), c = sc.addnode(2, 2, 0), d = sc.addnode(0, 2, 0);
  sc.addelement(7, {a, b});
  sc.addelement(2, {a, b, c});
  sc.addelement(6, {a, b, c, d});
  sc.addelement(0, {});  // empty slot
  drawmesh(sc.s, 2);
  const auto lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 1u + 3u + 4u);
  EXPECT_TRUE(has(lines[0], kLineColor) && has(lines[0], " w2"));
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(has(lines[i], kMeshColor) && has(lines[i], " w1")) << i;
  // the quad closes back to node 1
  const auto q = numbers(lines.back());
  EXPECT_NEAR(q[2], 10, 1e-5);
  EXPECT_NEAR(q[3], 7.5, 1e-5);
  EXPECT_EQ(sc.ops(2, "point").size(), 3u);
  EXPECT_EQ(sc.rec[2].lineWidth, 1);

  // Nothing before a model exists.
  sc.clearrecords();
  sc.m.modelchanged = 0;
  drawmesh(sc.s, 2);
  EXPECT_TRUE(sc.rec[2].ops.empty());
}

TEST(Wireframe, EdgesAreCutToTheDepthSlab) {
  struct Case {
    const char* name;
    std::array<float, 3> p1, p2;
    std::vector<std::array<double, 4>> drawn;
  };
  const Case cases[] = {
      {"both ends outside, crossing the slab", {-4, 0, -4}, {4, 0, 4}, {}},
      {"inside to outside", {0, 0, 0}, {4, 0, 4}, {{10, 7.5, 11, 7.5}}},
      {"outside to inside", {4, 0, 4}, {0, 0, 0}, {{11, 7.5, 10, 7.5}}},
      {"outside below to inside", {0, 0, -3}, {0, 2, 0}, {{10, 6.1666667, 10, 5.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene sc;
    sc.topview(2);
    views::Camera cam = views::camera(sc.s, 2);
    cam.viewdepth = 2;  // |z| <= 1 is inside
    views::storecamera(sc.s, 2, cam);
    sc.addelement(7, {sc.addnode(c.p1[0], c.p1[1], c.p1[2]), sc.addnode(c.p2[0], c.p2[1], c.p2[2])});
    drawmesh(sc.s, 2);
    const auto seg = segments(sc, 2);
    ASSERT_EQ(seg.size(), c.drawn.size());
    for (size_t i = 0; i < seg.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(seg[i][k], c.drawn[i][k], 1e-5);
  }
}

TEST(Wireframe, LabelOffsetsAndOrder) {
  Scene sc;
  sc.topview(1);
  for (int e = 1; e <= 11; ++e) sc.addelement(0, {});
  const int e = sc.addquad({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  ASSERT_EQ(e, 12);
  sc.m.eltypename[6] = "shell";
  sc.m.groupname[1] = "steel";
  sc.m.elemname[12] = "deck";
  sc.label(1);  // Number
  drawmesh(sc.s, 1);
  auto prints = sc.ops(1, "print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_TRUE(has(prints[0], "\" 12\""));
  auto n = numbers(prints[0]);
  EXPECT_NEAR(n[0], 11 - 0.24, 1e-6);  // 3 characters / 2 x 8 / 50 left of the centre
  EXPECT_NEAR(n[1], 6.5 - 0.32, 1e-6);  // 8 / 25 above it
  EXPECT_TRUE(has(prints[0], "Arial 8"));

  // Several marks: the later item in the order Number, Type, Group, Name wins.
  struct Marks {
    std::vector<int> items;
    const char* text;
  };
  for (const Marks& mk : {Marks{{1, 2}, "shell"}, Marks{{1, 2, 3}, "steel"}, Marks{{1, 2, 3, 5}, "deck"},
                          Marks{{5, 3}, "deck"}, Marks{{4}, ""}}) {
    sc.clearrecords();
    for (model::Mark m : model::kElemLabelMarks) sc.marks.setchecked(m, false);
    for (int i : mk.items) sc.marks.setchecked(model::kElemLabelMarks[i], true);
    drawmesh(sc.s, 1);
    prints = sc.ops(1, "print");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_TRUE(has(prints[0], std::string("\"") + mk.text + "\"")) << prints[0];
  }

  // While printing, the label goes to the printer in the element-label font.
  sc.label(1);
  sc.clearrecords();
  WidthRecorder paper;
  paper.fontName = "Courier";
  sc.s.printer = &paper;
  sc.s.printing = 1;
  drawmesh(sc.s, 1);
  EXPECT_TRUE(sc.ops(1, "print").empty());
  ASSERT_EQ(paper.ops.size(), 6u);  // point, four edges, label
  EXPECT_TRUE(has(paper.ops[5], "Arial 8") && has(paper.ops[5], "\" 12\""));
  sc.s.printing = 0;

  // Labels only in view 1 and only on the undeformed drawing.
  sc.clearrecords();
  sc.topview(2);
  drawmesh(sc.s, 2);
  sc.s.undeformed = 0;
  drawmesh(sc.s, 1);
  EXPECT_TRUE(sc.ops(1, "print").empty());
  EXPECT_TRUE(sc.ops(2, "print").empty());
}

TEST(Wireframe, DeformedShapeAndNodeMarkers) {
  Scene sc;
  sc.topview(2);
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0);
  sc.addelement(7, {a, b});
  sc.m.nodes(1, b, 1) = 0.01f;  // node 2 moves 0.01 along Y
  sc.s.doc.results.maxdisp = 0.01;
  sc.s.options.unitlength = 0.5;
  sc.s.undeformed = 0;
  sc.s.curcolor = sc.s.colors.coldeformed;
  // a view showing one group marks the nodes, at their model positions
  sc.s.marks.nodes = true;
  sc.s.viewsets.viewset[2] = 1;
  drawmesh(sc.s, 2);
  const auto lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 1u);
  const auto n = numbers(lines[0]);
  EXPECT_NEAR(n[2], 12, 1e-5);
  EXPECT_NEAR(n[3], 7.5 - 0.5, 1e-5);  // the largest displacement drawn "Unit Vector Length" long
  EXPECT_TRUE(has(lines[0], "#0000ff"));  // "Deformed shape"
  const auto circles = sc.ops(2, "circle");
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_NEAR(numbers(circles[1])[1], 7.5, 1e-6);
  EXPECT_TRUE(has(circles[1], "#0000ff"));  // "Model Nodes"
}

TEST(Wireframe, SelectedElementsHighlightedAndRestoredInEveryView) {
  Scene sc;
  sc.doc.options.singleview = false;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0), c = sc.addnode(2, 2, 0);
  sc.addelement(7, {a, b}, 2);
  sc.addelement(2, {a, b, c}, 2);
  sc.doc.selection.selelems[0] = 3;
  sc.doc.selection.selelems[1] = 1;
  sc.doc.selection.selelems[2] = 2;
  sc.doc.selection.selelems[3] = 99;  // no such slot: skipped
  sc.s.curcolor = sc.s.colors.colselection;
  drawselelements(sc.s);
  for (int v = 1; v <= 4; ++v) {
    const auto lines = sc.ops(v, "line");
    ASSERT_EQ(lines.size(), 4u) << v;
    for (const auto& l : lines) EXPECT_TRUE(has(l, "#ff0000")) << l;
  }
  // "Color code": the inverse of the group colour
  sc.clearrecords();
  sc.m.groupfill[2] = static_cast<float>(rgb(100, 150, 200));
  sc.marks.setchecked(model::Mark::ElemColorCodes, true);
  drawselelements(sc.s);
  EXPECT_TRUE(has(sc.ops(3, "line")[0], pui::colorText(rgb(156, 106, 56))));
  // any other colour restores the normal colours, not the background
  sc.marks.setchecked(model::Mark::ElemColorCodes, false);
  sc.clearrecords();
  sc.s.curcolor = sc.s.colors.colview;
  drawselelements(sc.s);
  const auto lines = sc.ops(4, "line");
  EXPECT_TRUE(has(lines[0], kLineColor));
  EXPECT_TRUE(has(lines[1], kMeshColor));
}

// The selection is highlighted with a solid fill in view 1; what is drawn
// after it (the next redraw's graphic division nodes, a picked point) keeps
// ring markers, whether the selection was highlighted or restored.
TEST(Wireframe, SelectedElementsLeaveTheMarkersRings) {
  for (bool highlight : {true, false}) {
    SCOPED_TRACE(highlight);
    Scene sc;
    const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0), c = sc.addnode(2, 2, 0);
    sc.addelement(2, {a, b, c});
    sc.doc.selection.selelems[0] = 1;
    sc.doc.selection.selelems[1] = 1;
    sc.s.curcolor = highlight ? sc.s.colors.colselection : sc.s.colors.colview;
    drawselelements(sc.s);
    sc.clearrecords();
    sc.s.curcolor = sc.s.colors.colgraphics;
    drawmarker(sc.s, 1, 1, 1);
    const auto circles = sc.ops(1, "circle");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].find("fill"), std::string::npos) << circles[0];
  }
}

TEST(Wireframe, OneNodeElementsPaintTheirSymbol) {
  Scene sc;
  ASSERT_EQ(loadsymbolpictures(sc.s, FEA_DATA_DIR), 6);
  EXPECT_EQ(sc.s.symbolnormal[0].size(), QSize(96, 96));
  sc.topview(2);
  sc.addelement(16, {sc.addnode(1, 1, 0)});
  sc.doc.options.symboltext[0] = 0.5;
  drawmesh(sc.s, 2);
  ASSERT_EQ(sc.ops(2, "point").size(), 1u);
  const auto pics = sc.ops(2, "picture");
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_TRUE(has(pics[0], "picture 96x96 11 6.5 0.5 0.5"));
  EXPECT_TRUE(sc.ops(2, "line").empty());
  // without pictures only the point is drawn
  Scene bare;
  bare.addelement(16, {bare.addnode(1, 1, 0)});
  drawmesh(bare.s, 2);
  EXPECT_EQ(bare.ops(2, "point").size(), 1u);
  EXPECT_TRUE(bare.ops(2, "picture").empty());
}

TEST(Wireframe, ElementSetAndBadNodeNumbers) {
  Scene sc;
  sc.topview(2);
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0);
  sc.addelement(7, {a, b});
  sc.addelement(7, {b, a});
  sc.addelement(7, {a, 77});  // a node the model does not have
  sc.addelement(7, {-3, b});
  sc.s.viewsets.viewset[2] = 2;
  sc.s.viewsets.viewcount[2] = 1;
  sc.doc.work.elemviewflag(2, 2) = 1;
  drawmesh(sc.s, 2);
  ASSERT_EQ(sc.ops(2, "line").size(), 1u);
  EXPECT_NEAR(numbers(sc.ops(2, "line")[0])[2], 10, 1e-6);  // element 2 ends at node 1
  sc.clearrecords();
  sc.s.viewsets.viewcount[2] = 0;  // no marks: every element
  drawmesh(sc.s, 2);
  EXPECT_EQ(sc.ops(2, "line").size(), 2u);
}
