// The printed result legend: its place follows the legend panel, its
// values are rounded down, and it leaves the page's text and fill settings
// as the drawing expects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/surface.h"
#include "post/legendprint.h"
#include "views/scene.h"

namespace {

post::PrintedLegend legend(int contourtype, double dispmin, double dispmax) {
  post::PrintedLegend l;
  l.contourtype = contourtype;
  l.kind = "Global Displacements";
  l.title = "XYZ Displacements";
  l.combination = "Wind";
  l.dispmin = dispmin;
  l.dispmax = dispmax;
  for (int k = 0; k < 10; ++k) l.colors[k] = 1000 * k;
  l.fontsize = 9;
  // the panel in the lower right quarter of a 10 x 10 view
  l.viewwidth = l.viewheight = 10;
  l.left = 7.5;
  l.top = 5;
  l.width = 2.5;
  l.height = 5;
  return l;
}

// The texts printed, in order.
std::vector<std::string> texts(const pui::RecordingSurface& page) {
  std::vector<std::string> out;
  for (const auto& op : testscene::ops(page, "print")) {
    const auto q = op.find('"');
    out.push_back(op.substr(q + 1, op.size() - q - 2));
  }
  return out;
}

// Font size of a recorded "print": the last word before the text (and its styles).
double fontsize(const std::string& op) {
  std::string head = op.substr(0, op.find(" \""));
  for (const char* style : {" italic", " bold"})
    if (head.ends_with(style)) head.erase(head.size() - std::string(style).size());
  return std::stod(head.substr(head.rfind(' ') + 1));
}

}  // namespace

TEST(PrintedLegend, PlacedAtThePanelsFractionsOfThePage) {
  pui::RecordingSurface page(20, 30);
  post::stresslegend(page, legend(0, 0, 127));
  // X1 = 20 x 0.75, Y1 = 30 x 0.5, W = 20 x 0.25, H = 30 x 0.5
  ASSERT_FALSE(page.ops.empty());
  EXPECT_EQ(page.ops[0], "box 15 15 20 30 #000000");
  const auto printed = testscene::ops(page, "print");
  ASSERT_GE(printed.size(), 4u);
  EXPECT_EQ(numbers(printed[0]), (std::vector<double>{16, 15}));      // "Stress Index"
  EXPECT_EQ(numbers(printed[3]), (std::vector<double>{16, 28.5}));    // the combination
  const auto boxes = testscene::ops(page, "box-filled");
  ASSERT_EQ(boxes.size(), 10u);
  const auto top = numbers(boxes[0]);
  EXPECT_NEAR(top[0], 15.5, 1e-9);
  EXPECT_NEAR(top[1], 15 + 15 * 0.3, 1e-4);
  EXPECT_NEAR(top[2], 17.5, 1e-9);
  EXPECT_NEAR(top[3], 15 + 15 * (0.3 + 0.8 / 17), 1e-4);
  EXPECT_EQ(boxes[0].substr(boxes[0].rfind(' ') + 1), pui::colorText(9000));  // highest band on top
  EXPECT_EQ(boxes[9].substr(boxes[9].rfind(' ') + 1), pui::colorText(0));
}

// The legend hides nothing of the model but its texts and colour boxes:
// the box is an outline without fill, each text has a white ground of its
// own; afterwards the page prints transparent text on its own background.
TEST(PrintedLegend, TransparentOutsideItsTexts) {
  for (int contourtype : {0, 1}) {
    SCOPED_TRACE(contourtype);
    pui::RecordingSurface page(20, 30);
    page.fillStyle = pui::FillStyle::Solid;  // as the model's faces leave it
    page.fillColor = 0x00FF00;
    page.backColor = 0x123456;
    post::stresslegend(page, legend(contourtype, 0, 127));
    const auto frames = testscene::ops(page, "box");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].find("fill"), std::string::npos) << frames[0];
    const auto printed = testscene::ops(page, "print");
    ASSERT_FALSE(printed.empty());
    for (const auto& p : printed) EXPECT_NE(p.find(" opaque #ffffff "), std::string::npos) << p;
    EXPECT_TRUE(page.fontTransparent);
    EXPECT_EQ(page.backColor, 0x123456);
  }
}

TEST(PrintedLegend, ValuesHeadersAndFonts) {
  struct Case {
    const char* name;
    int contourtype;
    double dispmin, dispmax;
    std::vector<std::string> values;  // from the top
    double headersize;
  };
  const Case cases[] = {
      // 12.7 is written 12 (the screen writes 13)
      {"filled bands", 0, 0, 127,
       {"127 E0", "114 E0", "101 E0", "88 E0", "76 E0", "63 E0", "50 E0", "38 E0", "25 E0", "12 E0", "0 E0"}, 9},
      // -12.3 is written -13
      {"negative values", 0, -123, 0,
       {"0 E0", "-13 E0", "-25 E0", "-37 E0", "-50 E0", "-62 E0", "-74 E0", "-87 E0", "-99 E0", "-111 E0", "-123 E0"}, 9},
      {"contour lines", 1, 0, 127,
       {"127 E0", "112 E0", "98 E0", "84 E0", "70 E0", "56 E0", "42 E0", "28 E0", "14 E0", "0 E0"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pui::RecordingSurface page(20, 30);
    page.fontBold = true;
    page.fontSize = 20;
    post::stresslegend(page, legend(c.contourtype, c.dispmin, c.dispmax));
    const auto t = texts(page);
    ASSERT_EQ(t.size(), 4 + c.values.size());
    EXPECT_EQ(t[0], "Stress Index");
    EXPECT_EQ(t[1], "Global Displacements");
    EXPECT_EQ(t[2], "XYZ Displacements");
    EXPECT_EQ(t[3], "Wind");
    EXPECT_EQ(std::vector<std::string>(t.begin() + 4, t.end()), c.values);
    const auto printed = testscene::ops(page, "print");
    EXPECT_EQ(fontsize(printed[0]), c.headersize);
    EXPECT_EQ(fontsize(printed[4]), 9);
    for (const auto& p : printed) EXPECT_EQ(p.find(" bold \""), std::string::npos);
    // the maximum at the upper edge of the top box (filled) or level with it
    const double y = numbers(printed[4])[1];
    EXPECT_NEAR(y, c.contourtype == 0 ? 15 + 15 * 0.3 - 15.0 / 34 : 15 + 15 * 0.3, 1e-4);
    EXPECT_FALSE(page.fontBold);
    EXPECT_EQ(page.fontSize, 9);
    EXPECT_EQ(page.fillStyle, pui::FillStyle::Transparent);
  }
}

// Wherever the panel's share of the page is smaller than the texts need
// (a small page, a narrow panel, long values), the box grows to hold them
// and stays on the page: no text crosses its border, and neither header
// lines nor value lines run into each other. The recording page measures
// 0.2 cm a character and 0.4 cm a line.
TEST(PrintedLegend, BoxFitsItsTextAtEveryPageScale) {
  struct Case {
    const char* name;
    double pagew, pageh;
    double panelw, panelh;  // of the 10 x 10 view, at its lower right corner
    double dispmin, dispmax;
  };
  const Case cases[] = {
      {"large page", 20, 30, 2.5, 5, 0, 127},
      {"small page", 10, 7, 2.5, 5, 0, 127},
      {"narrow panel, small values", 20, 30, 1, 5, -1.234e-5, 9.876e-3},
      {"short panel", 20, 8, 2.5, 1, -5000, 5000},
  };
  for (const Case& c : cases)
    for (int type : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (type == 0 ? ", bands" : ", lines"));
      pui::RecordingSurface page(c.pagew, c.pageh);
      post::PrintedLegend l = legend(type, c.dispmin, c.dispmax);
      l.title = "Combined Stress (Von Mises)";
      l.width = c.panelw;
      l.height = c.panelh;
      l.left = 10 - c.panelw;
      l.top = 10 - c.panelh;
      post::stresslegend(page, l);
      ASSERT_EQ(page.ops[0].rfind("box ", 0), 0u);
      const std::vector<double> box = numbers(page.ops[0]);
      EXPECT_GE(box[0], -1e-9);
      EXPECT_GE(box[1], -1e-9);
      EXPECT_LE(box[2], c.pagew + 1e-4);
      EXPECT_LE(box[3], c.pageh + 1e-4);
      const auto printed = testscene::ops(page, "print");
      const auto t = texts(page);
      ASSERT_EQ(printed.size(), t.size());
      std::vector<double> tops;
      for (std::size_t i = 0; i < printed.size(); ++i) {
        SCOPED_TRACE(t[i]);
        const std::vector<double> at = numbers(printed[i]);
        EXPECT_GE(at[0], box[0]);
        EXPECT_GE(at[1], box[1] - 1e-4);
        EXPECT_LT(at[0] + 0.2 * t[i].size(), box[2]);
        EXPECT_LE(at[1] + 0.4, box[3] + 1e-4);
        tops.push_back(at[1]);
      }
      for (std::size_t i = 1; i < 3; ++i) EXPECT_GE(tops[i] - tops[i - 1], 0.4 - 1e-4);  // header lines
      for (std::size_t i = 5; i < tops.size(); ++i) EXPECT_GE(tops[i] - tops[i - 1], 0.4 - 1e-4);  // values
    }
}

// The legend keeps clear of what the page holds already: at the panel's
// place when nothing is drawn there, else at the free place nearest to it
// (a line through the place counts as well as a filled face), half a line
// of its values away from the drawing; on a page the model fills, at the
// panel's place, which covers no more than any other.
TEST(PrintedLegend, KeepsClearOfTheModel) {
  struct Case {
    const char* name;
    std::vector<pui::Covered::Box> faces;
    std::vector<pui::Covered::Segment> lines;
    bool moves;
  };
  const Case cases[] = {
      {"the model left of the panel", {{2, 2, 14, 28}}, {}, false},
      {"the model's top row under the panel", {{6, 14, 18, 20}}, {}, true},
      {"a beam across the panel", {}, {{0, 30, 20, 14}}, true},
      {"a model that fills the page", {{0, 0, 20, 30}}, {}, false},
  };
  for (const Case& c : cases)
    for (int type : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (type == 0 ? ", bands" : ", lines"));
      pui::RecordingSurface page(20, 30);
      pui::Covered drawn;
      drawn.boxes = c.faces;
      drawn.segments = c.lines;
      post::PrintedLegend l = legend(type, 0, 127);
      l.drawn = &drawn;
      post::stresslegend(page, l);
      ASSERT_EQ(page.ops[0].rfind("box ", 0), 0u);
      const std::vector<double> box = numbers(page.ops[0]);
      const bool moved = std::fabs(box[0] - 15) > 1e-9 || std::fabs(box[1] - 15) > 1e-9;
      EXPECT_EQ(moved, c.moves) << page.ops[0];
      EXPECT_GE(box[0], -1e-9);
      EXPECT_GE(box[1], -1e-9);
      EXPECT_LE(box[2], 20 + 1e-9);
      EXPECT_LE(box[3], 30 + 1e-9);
      if (!c.moves) continue;
      const double gap = 0.2;  // half a line of the recording page
      EXPECT_EQ(drawn.within({box[0] - gap + 1e-9, box[1] - gap + 1e-9, box[2] + gap - 1e-9, box[3] + gap - 1e-9}),
                0u)
          << page.ops[0];
    }
}
