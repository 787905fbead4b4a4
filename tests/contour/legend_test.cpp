// The legend texts: exponent, band-edge and level labels, titles; the
// panel's boxes, label places and colours.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <limits>

#include "model/startup.h"
#include "platform/ui/fonts.h"
#include "post/contour.h"
#include "post/legend.h"
#include "post/legendpanel.h"

using namespace post;

namespace {

// Labels from the bottom to the top.
std::vector<std::string> bottomup(const LegendLabels& l) {
  std::vector<std::string> out;
  for (int i = l.count - 1; i >= 0; --i) out.push_back(l.text[i]);
  return out;
}

}  // namespace

TEST(LegendLabels, Tables) {
  using V = std::vector<std::string>;
  struct Case {
    double lo, hi;
    int type, exponent;
    V labels;  // bottom to top
  } const cases[] = {
      {-250, 40, 0, 0,
       {"-250 E0", "-221 E0", "-192 E0", "-163 E0", "-134 E0", "-105 E0", "-76 E0", "-47 E0", "-18 E0",
        "11 E0", "40 E0"}},
      {-250, 40, 1, 0,
       {"-250 E0", "-218 E0", "-186 E0", "-154 E0", "-122 E0", "-89 E0", "-57 E0", "-25 E0", "7 E0",
        "40 E0"}},
      {0, 0, 0, -2, V(11, "0 E-2")},
      {0, 0, 1, -2, V(10, "0 E-2")},
      {-500, 20, 0, 0,
       {"-500 E0", "-448 E0", "-396 E0", "-344 E0", "-292 E0", "-240 E0", "-188 E0", "-136 E0", "-84 E0",
        "-32 E0", "20 E0"}},
      {5, 5, 0, -2, V(11, "500 E-2")},     // zero width: the same text everywhere
      {0, 250000, 0, 3, {"0 E3", "25 E3", "50 E3", "75 E3", "100 E3", "125 E3", "150 E3", "175 E3",
                         "200 E3", "225 E3", "250 E3"}},
  };
  for (const Case& c : cases) {
    const LegendLabels l = legendlabels(c.lo, c.hi, c.type);
    EXPECT_EQ(l.exponent, c.exponent) << c.lo << " .. " << c.hi;
    EXPECT_EQ(bottomup(l), c.labels) << c.lo << " .. " << c.hi << " type " << c.type;
  }
  const LegendLabels small = legendlabels(0, 0.0123, 0);
  EXPECT_EQ(small.exponent, -4);
  EXPECT_EQ(small.text[10], "0 E-4");
  EXPECT_EQ(small.text[9], "12 E-4");
  EXPECT_EQ(small.text[8], "25 E-4");
  EXPECT_EQ(small.text[1], "111 E-4");
  EXPECT_EQ(small.text[0], "123 E-4");
  // negative values go down: -12.3 is -12 to the nearest, -13 rounded down
  EXPECT_EQ(legendlabels(-12.3, 500, 0).text[10], "-12 E0");
  EXPECT_EQ(legendlabels(-12.3, 500, 1).text[9], "-13 E0");
  // an exact power of ten shows three digits
  EXPECT_EQ(legendexponent(0, 1000), 1);
  EXPECT_EQ(legendexponent(-0.001, 0), -5);
}

TEST(LegendLabels, RangesThatAreNotFiniteStayHarmless) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [lo, hi] : {std::pair{0.0, inf}, {-inf, inf}, {nan, 1.0}, {1e30, -1e30}, {0.0, 1e-320}}) {
    for (int type : {0, 1}) {
      const LegendLabels l = legendlabels(lo, hi, type);
      EXPECT_EQ(l.count, type == 0 ? 11 : 10);
      for (int i = 0; i < l.count; ++i) EXPECT_FALSE(l.text[i].empty());
    }
  }
}

TEST(LegendTitle, StressCaptionsAndDisplacementTitles) {
  auto legendtitle = [](int data, int stresscomp, int dispcomp, bool elemstress) {
    model::ShownResult r;
    r.data = data;
    r.stresscomp = stresscomp;
    r.dispcomp = dispcomp;
    return post::legendtitle(r, elemstress);
  };
  EXPECT_EQ(legendtitle(0, 1, 0, false), "Direct Stress X-direction");
  EXPECT_EQ(legendtitle(0, 5, 0, false), "Shear stress XZ-plane ");
  EXPECT_EQ(legendtitle(0, 13, 2, false), "Combined Stress (Von Mises)");
  EXPECT_EQ(legendtitle(1, 13, 0, false), "XYZ Displacements");
  EXPECT_EQ(legendtitle(1, 13, 3, false), "Z Displacements");
  // the element-stress display always names its stress component
  EXPECT_EQ(legendtitle(1, 10, 3, true), "Torsion Shear around X-Axis");
  EXPECT_EQ(legendtitle(0, 14, 0, false), "");
}

TEST(LegendPanel, BoxesLabelsAndPlacesOfBothTypes) {
  model::Document p;
  p.model.groupcolor.assign(10, 0);
  for (int k = 0; k < 10; ++k) p.model.groupcolor[k] = static_cast<float>(k * 0x111111);
  QGroupBox frame;
  auto* combo = new QComboBox;
  LegendPanel panel(&frame, combo, 15);
  EXPECT_EQ(combo->parentWidget(), &frame);
  EXPECT_EQ(panel.combinationLabel->text(), "Load Combination");

  p.results.shown.contourtype = 0;
  p.results.shown.stresscomp = 13;
  p.results.shown.min = -250;
  p.results.shown.max = 40;
  panel.displegend(p, false);
  EXPECT_EQ(panel.titleLabel->text(), "Combined Stress (Von Mises)");
  EXPECT_EQ(panel.valueLabels[0]->text(), "40 E0");
  EXPECT_EQ(panel.valueLabels[10]->text(), "-250 E0");
  EXPECT_FALSE(panel.valueLabels[10]->isHidden());
  // the top box shows the highest band; labels 120 twips (8 px) above their boxes
  EXPECT_EQ(pui::fromQColor(panel.colorBoxes[0]->palette().color(QPalette::Window)), 9 * 0x111111);
  EXPECT_EQ(pui::fromQColor(panel.colorBoxes[9]->palette().color(QPalette::Window)), 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(panel.valueLabels[k]->y(), panel.colorBoxes[k]->y() - 8) << k;

  p.results.shown.contourtype = 1;
  p.results.shown.data = 1;
  p.results.shown.dispcomp = 2;
  p.results.shown.min = -250;
  p.results.shown.max = 40;
  panel.displegend(p, false);
  EXPECT_EQ(panel.titleLabel->text(), "Y Displacements");
  EXPECT_EQ(panel.valueLabels[0]->text(), "40 E0");
  EXPECT_EQ(panel.valueLabels[9]->text(), "-250 E0");
  EXPECT_TRUE(panel.valueLabels[10]->isHidden());
  for (int k = 0; k < 10; ++k) EXPECT_EQ(panel.valueLabels[k]->y(), panel.colorBoxes[k]->y()) << k;

  // back to bands: label 10 shown again and the labels move up
  p.results.shown.contourtype = 0;
  p.results.shown.min = 0;
  p.results.shown.max = 0.0123;
  panel.displegend(p, false);
  EXPECT_FALSE(panel.valueLabels[10]->isHidden());
  EXPECT_EQ(panel.valueLabels[5]->y(), panel.colorBoxes[5]->y() - 8);
  EXPECT_EQ(panel.valueLabels[0]->text(), "123 E-4");

  panel.setcaption("Local Nodal Stress Average");
  EXPECT_EQ(panel.kindLabel->text(), "Local Nodal Stress Average");
  panel.setlegendcolor(0x00FFFF);
  EXPECT_EQ(pui::fromQColor(frame.palette().color(QPalette::Window)), 0x00FFFF);
  EXPECT_EQ(pui::fromQColor(panel.valueLabels[3]->palette().color(QPalette::Window)), 0x00FFFF);
}
