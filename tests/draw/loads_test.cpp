#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include <filesystem>

#include "model/buoyancy.h"
#include "model/filecommands.h"
#include "scene.h"
#include "views/loads.h"

using namespace views;

namespace {

double length(const std::string& op) {
  const auto n = numbers(op);
  return std::hypot(n[2] - n[0], n[3] - n[1]);
}

// Scene seen from above with unit length 1: a symbol of the largest value
// is 1 cm long when it lies in the picture plane.
struct LoadScene : Scene {
  LoadScene() {
    topview(2);
    s.options.unitlength = 1;
    m.loadnode(0, 0) = 2;  // two load cases
  }
  void nodal(int lc, int node, int dof, float value) {
    const int j = ++m.loadnode(lc, 0);
    m.loadnode(lc, j) = node;
    m.loaddof(lc, j) = dof;
    m.loadval(lc, j) = value;
  }
  void elemload(int lc, int e, int dir, float value) {
    const int j = static_cast<int>(++m.elemloads(lc, 0, 0));
    m.elemloads(lc, j, 0) = static_cast<float>(e);
    m.elemloads(lc, j, 1) = static_cast<float>(dir);
    m.elemloads(lc, j, 2) = value;
  }
  void mode(int item) {
    model::checkonly(marks, model::kLoadsMarks, item);
  }
};

}  // namespace

TEST(LoadDisplay, ActiveLoadCaseScales) {
  LoadScene sc;
  const int n = sc.addnode(0, 0, 0);
  sc.nodal(1, n, 1, 10);  // FX
  sc.nodal(1, n, 5, -5);  // MY: about Y, drawn along -Y
  showloads(sc.s, 2);
  auto lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 2u);
  // the moment first, in "Moments", 2 x 5 / 10 = 1 long, along -Y (down)
  EXPECT_TRUE(has(lines[0], pui::colorText(sc.s.colors.colmoments)));
  EXPECT_NEAR(numbers(lines[0])[3] - numbers(lines[0])[1], 1, 1e-5);
  EXPECT_TRUE(has(lines[1], pui::colorText(sc.s.colors.colloads)) && has(lines[1], " w2"));
  EXPECT_NEAR(numbers(lines[1])[2] - numbers(lines[1])[0], 1, 1e-5);
  EXPECT_EQ(sc.rec[2].lineWidth, 1);

  // An element load of 2 has its own scale: full length too, along local x
  // from the element centre.
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(0, 4, 0);
  const int e = sc.addelement(7, {a, b});
  sc.elemload(1, e, 1, 2);
  sc.clearrecords();
  showloads(sc.s, 2);
  lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 3u);
  const auto el = numbers(lines[2]);
  EXPECT_NEAR(el[0], 10, 1e-5);
  EXPECT_NEAR(el[1], 5.5, 1e-5);  // centre (0, 2)
  EXPECT_NEAR(el[3], 4.5, 1e-5);  // one unit along +Y, the member axis
  // erasing: everything in the view colour
  sc.clearrecords();
  sc.s.curcolor = sc.s.colors.colview;
  showloads(sc.s, 2);
  for (const auto& l : sc.ops(2, "line")) EXPECT_TRUE(has(l, "#ffffff")) << l;
  // "Off"
  sc.clearrecords();
  sc.mode(0);
  showloads(sc.s, 2);
  EXPECT_TRUE(sc.rec[2].ops.empty());
}

TEST(LoadDisplay, CommonScaleOfAllCasesAndOfACombination) {
  struct Case {
    const char* name;
    int mode;
    float f1, f2;
    float elemvalue;
    double fx, fy;  // drawn lengths
  };
  const Case cases[] = {
      {"all load cases", 2, 1, 1, 0, 0.5, 1},
      {"combination 1.5 and 0", 3, 1.5f, 0, 0, 1, 0},
      {"element load takes part in the scale", 2, 1, 1, 80, 0.05, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadScene sc;
    sc.mode(c.mode);
    const int n = sc.addnode(0, 0, 0), n2 = sc.addnode(1, 0, 0);
    sc.nodal(1, n, 1, 4);  // FX = 4 in load case 1
    sc.nodal(2, n, 2, 8);  // FY = 8 in load case 2
    if (c.elemvalue != 0) sc.elemload(1, sc.addelement(7, {n, n2}), 1, c.elemvalue);
    sc.s.doc.current.curcomb = 1;
    sc.m.combfactor(1, 1) = c.f1;
    sc.m.combfactor(1, 2) = c.f2;
    showloads(sc.s, 2);
    // no element-load line, no forces without results; a load of 0 (a
    // factor of 0) draws nothing
    const auto lines = sc.ops(2, "line");
    std::vector<double> want;
    for (double l : {c.fx, c.fy})
      if (l > 0) want.push_back(l);
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(length(lines[i]), want[i], 1e-5);
  }
}

TEST(LoadDisplay, MassesAndNodalForces) {
  LoadScene sc;
  sc.mode(2);
  const int n = sc.addnode(0, 0, 0), n2 = sc.addnode(3, 0, 0);
  sc.m.lctype[1] = 1;  // acceleration: the entries are masses
  sc.nodal(1, n, 1, 2);
  sc.nodal(1, 0, 1, 50);  // node 0: skipped in the drawing
  sc.nodal(1, 99, 1, 7);  // no such node: skipped
  sc.doc.results.nodalforces(0, n, 1) = 3;
  sc.doc.results.nodalforces(0, n, 2) = 4;
  sc.doc.results.forcenodes = 2;
  sc.doc.results.nodalforces(0, 3, 3) = 100;  // the totals row: not a node
  const int added = sc.addnode(6, 0, 0);      // a node added after the analysis
  showloads(sc.s, 2);
  const auto lines = sc.ops(2, "line");
  // the mass, then a force line per node with a force (a node without
  // force, or with next to none, leaves no dot)
  ASSERT_EQ(lines.size(), 1u + 1u);
  EXPECT_TRUE(has(lines[0], pui::colorText(sc.s.colors.colloads)));
  EXPECT_NEAR(length(lines[0]), 2.0 / 50, 1e-5);
  EXPECT_TRUE(has(lines[1], "#ff0000"));
  EXPECT_NEAR(length(lines[1]), 1, 1e-5);  // resultant 5 of at most 5
  (void)n2;
  (void)added;
}

TEST(LoadDisplay, BuoyancyPressuresComeFromTheModelStep) {
  LoadScene sc;
  sc.m.lctype[1] = 9;
  sc.m.lcparam(1, 0) = 0;       // WL
  sc.m.lcparam(1, 1) = 100000;  // WD
  sc.m.lcparam(1, 2) = 1;       // Density
  const int below = sc.addquad({{0, 0, -10}, {1, 0, -10}, {1, 1, -10}, {0, 1, -10}});
  const int above = sc.addquad({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}});
  sc.elemload(1, below, 3, 1);
  sc.elemload(1, above, 3, 1);
  sc.elemload(1, 77, 3, 1);  // no such element: left alone
  model::buoyancypressures(sc.m);
  EXPECT_FLOAT_EQ(sc.m.elemloads(1, 1, 2), 10);
  EXPECT_FLOAT_EQ(sc.m.elemloads(1, 2, 2), 0);
  EXPECT_FLOAT_EQ(sc.m.elemloads(1, 3, 2), 1);

  // The drawer reads and never writes; scale Density x WD (a unit length
  // that draws it 1 cm long). The pressure of 0 draws nothing.
  views::storecamera(sc.s, 2, views::defaultcamera(4));  // side view: local z lies in the picture
  sc.s.options.unitlength = 10000;
  const auto before = sc.m.elemloads.data;
  showloads(sc.s, 2);
  EXPECT_EQ(sc.m.elemloads.data, before);
  const auto lines = sc.ops(2, "line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(length(lines[0]), 10.0 * 10000 / 100000, 1e-5);

  // A raised water plane is followed by the next model step.
  sc.m.lcparam(1, 0) = 10;
  model::buoyancypressures(sc.m);
  EXPECT_FLOAT_EQ(sc.m.elemloads(1, 1, 2), 20);
  EXPECT_FLOAT_EQ(sc.m.elemloads(1, 2, 2), 5);

  // Water depth 0: nothing drawn for the case.
  sc.m.lcparam(1, 1) = 0;
  sc.clearrecords();
  showloads(sc.s, 2);
  EXPECT_TRUE(sc.ops(2, "line").empty());
}

TEST(LoadDisplay, SavingTheModelStoresTheBuoyancyPressures) {
  LoadScene sc;
  sc.m.lctype[1] = 9;
  sc.m.lcparam(1, 0) = 2;  // WL
  sc.m.lcparam(1, 1) = 50;
  sc.m.lcparam(1, 2) = 3;
  const int e = sc.addquad({{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}});
  sc.elemload(1, e, 3, 1);
  sc.m.groupprop(0, 0) = 1;  // the element's group
  const auto folder = std::filesystem::temp_directory_path() / ("draw_buoyancy_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(model::savemodel(sc.doc, folder / "b").ok());
  EXPECT_FLOAT_EQ(sc.m.elemloads(1, 1, 2), 9);  // 3 x (2 - (-1))
  std::filesystem::remove_all(folder);
}
