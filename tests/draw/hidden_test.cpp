#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/ui/questions.h"
#include "scene.h"

using namespace views;

namespace {

// The far-to-near order by the literal selection procedure: move the first
// row with the largest key among rows 1..k to row k, k = n down to 2.
std::vector<int> selectionorder(std::vector<double> key) {
  const int n = static_cast<int>(key.size()) - 1;
  std::vector<int> slot(key.size());
  for (int i = 0; i <= n; ++i) slot[i] = i;
  for (int k = n; k > 1; --k) {
    double best = -1e30;
    int w = 1;
    for (int i = 1; i <= k; ++i)
      if (key[i] > best) best = key[i], w = i;
    std::swap(key[w], key[k]);
    std::swap(slot[w], slot[k]);
  }
  return slot;
}

std::vector<int> tail(const std::vector<int>& v) { return {v.begin() + 1, v.end()}; }

// Points of a recorded polygon.
std::vector<std::pair<int, int>> polypoints(const std::string& op) {
  std::vector<std::pair<int, int>> out;
  std::istringstream in(op.substr(8));
  std::string w;
  while (in >> w && w.find(',') != std::string::npos)
    out.push_back({std::stoi(w.substr(0, w.find(','))), std::stoi(w.substr(w.find(',') + 1))});
  return out;
}

// The fill colour of a recorded polygon ("" when transparent).
std::string fillof(const std::string& op) {
  const auto p = op.find(" fill ");
  return p == std::string::npos ? "" : op.substr(p + 6, 7);
}

}  // namespace

TEST(DepthOrder, TiesKeepTheSelectionOrder) {
  struct Case {
    std::vector<double> keys;  // rows 1..n
    std::vector<int> order;
  };
  const Case cases[] = {
      {{5, 5, 5, 5, 5, 5}, {2, 3, 4, 5, 6, 1}},
      {{0, 0}, {2, 1}},
      {{2, 2, 1}, {3, 2, 1}},
      {{1, 2, 2}, {1, 3, 2}},
      {{3, 1, 2}, {2, 3, 1}},
      {{7}, {1}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> keys{0};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(tail(depthorder(keys)), c.order);
  }
}

TEST(DepthOrder, SameAsTheSelectionProcedureOnRandomKeys) {
  std::mt19937 rng(16);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 60);
    const int distinct = 1 + static_cast<int>(rng() % 6);  // many ties
    std::vector<double> keys(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) keys[i] = static_cast<double>(rng() % distinct) - 2.5;
    if (round % 7 == 0) keys[1 + rng() % n] = -std::numeric_limits<double>::infinity();
    ASSERT_EQ(depthorder(keys), selectionorder(keys)) << "round " << round;
  }
}

TEST(Shading, LightTable) {
  const model::Axis up{0, 0, 1}, side{1, 0, 0}, fromabove{0, 0, 1}, frombelow{0, 0, -1};
  struct Case {
    const char* name;
    model::Axis n, eye;
    double intensity;
    int lightcolor;
    bool axisdisplay;
    int rgbvalue;
  };
  const Case cases[] = {
      {"lit side seen from above", up, fromabove, 255, 0, false, rgb(225, 225, 225)},
      {"seen from below", up, frombelow, 255, 0, false, rgb(29, 29, 29)},
      {"facing X toward the viewer", side, {1, 0, 0}, 255, 0, false, rgb(198, 198, 198)},
      {"intensity 128 from above", up, fromabove, 128, 0, false, rgb(240, 240, 240)},
      {"intensity 128 from below", up, frombelow, 128, 0, false, rgb(141, 141, 141)},
      {"red light", up, frombelow, 255, 1, false, rgb(255, 29, 29)},
      {"green light", up, frombelow, 255, 2, false, rgb(29, 255, 29)},
      {"blue light", up, frombelow, 255, 3, false, rgb(29, 29, 255)},
      {"intensity 0, red", up, frombelow, 0, 1, false, rgb(255, 255, 255)},
      {"intensity 0, grey", side, fromabove, 0, 0, false, rgb(255, 255, 255)},
      {"edge-on counts as behind", up, {1, 0, 0}, 255, 0, false, rgb(29, 29, 29)},
      {"axis display ignores the side", up, frombelow, 255, 0, true, rgb(225, 225, 225)},
      {"axis display, axis down", {0, 0, -1}, fromabove, 255, 0, true, rgb(29, 29, 29)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shadecolor(c.n, c.eye, -30, 50, c.intensity, c.lightcolor, c.axisdisplay), c.rgbvalue) << c.name;
}

TEST(FilledFace, PixelRoundingHalvesToEven) {
  struct Case {
    double cm, ppc;
    int px;
  } cases[] = {{2.5, 40, 100}, {0.0625, 40, 2}, {0.0875, 40, 4}, {0.1125, 40, 4}, {-0.0625, 40, -2},
               {1e30, 40, 1 << 30}, {-1e30, 40, -(1 << 30)}, {std::nan(""), 40, -(1 << 30)}};
  for (const Case& c : cases) EXPECT_EQ(topixel(c.cm, c.ppc), c.px) << c.cm;
}

TEST(FilledFace, PolygonLabelAndMarkers) {
  Scene sc;
  sc.rec[1] = WidthRecorder(20, 15, 40);
  sc.topview(1);
  sc.doc.options.elemfontsize = 10;
  for (int e = 1; e <= 11; ++e) sc.addelement(0, {});
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0), c = sc.addnode(2, 2, 0);
  const int e = sc.addelement(2, {a, b, c});
  ASSERT_EQ(e, 12);
  sc.label(1);
  sc.rec[1].fillStyle = pui::FillStyle::Solid;
  sc.rec[1].fillColor = rgb(1, 2, 3);
  drawfilledelem(sc.s, e, 1);
  const auto polys = sc.ops(1, "polygon");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polypoints(polys[0]), (std::vector<std::pair<int, int>>{{400, 300}, {480, 300}, {480, 220}}));
  EXPECT_EQ(fillof(polys[0]), pui::colorText(rgb(1, 2, 3)));
  EXPECT_TRUE(has(polys[0], "#000000") && has(polys[0], " w1"));
  const auto prints = sc.ops(1, "print");
  ASSERT_EQ(prints.size(), 1u);
  const auto n = numbers(prints[0]);
  const double cx = (10 + 12 + 12) / 3.0, cy = (7.5 + 7.5 + 5.5) / 3.0;
  EXPECT_NEAR(n[0], cx - 0.3, 1e-4);  // " 12" in 10 points: 3 / 2 x 10 / 50
  EXPECT_NEAR(n[1], cy - 0.2, 1e-4);  // 10 / 50 above the centroid

  // Several marks: the later item in the order Number, Name, Type, Group wins.
  sc.m.groupname[1] = "steel";
  sc.m.elemname[12] = "deck";
  sc.m.eltypename[2] = "plane";
  for (int i : {1, 2, 3, 5}) sc.marks.setchecked(model::kElemLabelMarks[i], true);
  sc.clearrecords();
  drawfilledelem(sc.s, e, 1);
  EXPECT_TRUE(has(sc.ops(1, "print")[0], "\"steel\""));
  sc.marks.setchecked(model::Mark::ElemGroups, false);
  sc.clearrecords();
  drawfilledelem(sc.s, e, 1);
  EXPECT_TRUE(has(sc.ops(1, "print")[0], "\"plane\""));

  // Deformed: the face moves, the markers stay, no label.
  sc.label(0);
  sc.s.marks.nodes = true;
  sc.s.marks.hiddenline = true;
  sc.m.nodes(1, c, 0) = 1;
  sc.s.doc.results.maxdisp = 1;
  sc.s.options.unitlength = 0.5;
  sc.s.deformscale[1] = 0.5f;
  sc.s.undeformed = 0;
  sc.clearrecords();
  drawfilledelem(sc.s, e, 1);
  EXPECT_EQ(polypoints(sc.ops(1, "polygon")[0])[2], std::make_pair(500, 220));
  const auto rings = sc.ops(1, "circle");
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_NEAR(numbers(rings[2])[0], 12, 1e-6);
  EXPECT_TRUE(sc.ops(1, "print").empty());
  EXPECT_EQ(sc.rec[1].fillStyle, pui::FillStyle::Transparent);
}

TEST(FilledFace, LineElementsAndNothingOutsideTheElementSet) {
  Scene sc;
  sc.topview(2);
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(2, 0, 0);
  const int e = sc.addelement(7, {a, b}, 2);
  sc.m.groupfill[2] = static_cast<float>(rgb(10, 20, 30));
  sc.s.curcolor = sc.s.colors.elemfill;
  drawfilledelem(sc.s, e, 2);
  auto polys = sc.ops(2, "polygon");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polypoints(polys[0]).size(), 2u);
  EXPECT_TRUE(has(polys[0], "#0096ff") && has(polys[0], " w2"));
  EXPECT_EQ(sc.rec[2].lineWidth, 1);
  sc.marks.setchecked(model::Mark::ElemColorCodes, true);  // "Color code"
  sc.clearrecords();
  drawfilledelem(sc.s, e, 2);
  EXPECT_TRUE(has(sc.ops(2, "polygon")[0], pui::colorText(rgb(10, 20, 30))));

  sc.clearrecords();
  sc.s.viewsets.viewset[2] = 1;
  sc.s.viewsets.viewcount[2] = 3;
  drawfilledelem(sc.s, e, 2);
  drawfilledelem(sc.s, 0, 2);
  EXPECT_TRUE(sc.ops(2, "polygon").empty());

  // View 1 while printing without a printer: nothing anywhere.
  sc.clearrecords();
  sc.s.viewsets.viewset[2] = 0;
  sc.s.printing = 1;
  sc.s.options.printerok = false;
  sc.topview(1);
  drawfilledelem(sc.s, e, 1);
  for (auto& r : sc.rec) EXPECT_TRUE(r.ops.empty());
}

TEST(HiddenLine, PaintersOrderShadesAndDeletedSlots) {
  Scene sc;
  sc.topview(2);
  // three squares stacked above one another, the nearest first in the table
  const int top = sc.addquad({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}});
  sc.addelement(0, {});  // deleted slot
  const int mid = sc.addquad({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
  const int low = sc.addquad({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});  // normal down
  sc.doc.work.hiddensort(2, 1) = 1e9;  // left over from an earlier picture
  Hiddenline(sc.s, 2);
  const auto polys = sc.ops(2, "polygon");
  ASSERT_EQ(polys.size(), 3u);
  // every face shows its lit side: the low one is seen from behind
  for (const auto& p : polys) EXPECT_EQ(fillof(p), pui::colorText(rgb(225, 225, 225)));
  EXPECT_EQ(polypoints(polys[0])[1], std::make_pair(416, 246));  // low, corner 2 at (1, 1)
  // the deleted slot sorts first and is skipped
  EXPECT_EQ(static_cast<int>(sc.doc.work.hiddensort(1, 0)), 2);
  EXPECT_EQ(static_cast<int>(sc.doc.work.hiddensort(2, 0)), low);
  EXPECT_EQ(static_cast<int>(sc.doc.work.hiddensort(3, 0)), mid);
  EXPECT_EQ(static_cast<int>(sc.doc.work.hiddensort(4, 0)), top);
  EXPECT_EQ(sc.rec[2].fillStyle, pui::FillStyle::Transparent);

  // Shading off: the hidden-line fill colour everywhere.
  sc.clearrecords();
  sc.doc.options.shadingon = false;
  sc.s.colors.colhiddenfill = rgb(7, 8, 9);
  Hiddenline(sc.s, 2);
  for (const auto& p : sc.ops(2, "polygon")) EXPECT_EQ(fillof(p), "#070809");

  // The model check's axis display shades by the axis whatever the side.
  sc.clearrecords();
  sc.s.shadeaxis = 3;
  Hiddenline(sc.s, 2);
  EXPECT_EQ(fillof(sc.ops(2, "polygon")[0]), pui::colorText(rgb(29, 29, 29)));
  EXPECT_EQ(fillof(sc.ops(2, "polygon")[1]), pui::colorText(rgb(225, 225, 225)));

  // Local axes right after each face, so nearer faces cover them.
  sc.clearrecords();
  sc.s.shadeaxis = 0;
  sc.s.marks.localaxis = true;
  Hiddenline(sc.s, 2);
  std::string kinds;
  for (const auto& op : sc.rec[2].ops) kinds += op.substr(0, op.find(' ')) + " ";
  EXPECT_EQ(kinds, "polygon line line line polygon line line line polygon line line line ");
}

TEST(HiddenLine, ColourCodeFillsTheScreenWithTheGroupAndThePrinterWithTheShade) {
  Scene sc;
  sc.topview(1);
  const int e = sc.addquad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  sc.m.elemgroup[e] = 2;
  sc.m.groupfill[2] = static_cast<float>(rgb(0, 128, 0));
  sc.marks.setchecked(model::Mark::ElemLabelsOff, false);
  sc.marks.setchecked(model::Mark::ElemColorCodes, true);
  Hiddenline(sc.s, 1);
  EXPECT_EQ(fillof(sc.ops(1, "polygon")[0]), "#008000");
  WidthRecorder paper;
  sc.s.printer = &paper;
  sc.s.printing = 1;
  Hiddenline(sc.s, 1);
  ASSERT_EQ(paper.ops.size(), 2u);  // the face and its (empty) label
  EXPECT_EQ(fillof(paper.ops[0]), pui::colorText(rgb(225, 225, 225)));
}

TEST(HiddenLine, EmptyModelLeavesTransparentFill) {
  Scene sc;
  sc.rec[3].fillStyle = pui::FillStyle::Solid;
  Hiddenline(sc.s, 3);
  EXPECT_TRUE(sc.ops(3, "polygon").empty());
  EXPECT_EQ(sc.rec[3].fillStyle, pui::FillStyle::Transparent);
}
