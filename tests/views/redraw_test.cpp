#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <random>

#include "platform/ui/viewbox.h"
#include "scene.h"
#include "views/screen.h"
#include "views/viewwidgets.h"

using namespace views;

namespace {

// Every layer drawn by another part of the program writes its name.
void installhooks(Scene& sc, int& drawing) {
  auto mark = [&sc, &drawing](const char* name) {
    sc.rec[drawing].ops.push_back(std::string("layer ") + name);
  };
  LayerHooks& h = sc.s.hooks;
  h.showresults = [=](int) { mark("contour"); };
  h.drawgraphicsnodes = [=](int, int) { mark("graphicnodes"); };
  h.drawgraphics = [=](int, int) { mark("graphics"); };
  h.drawmesh = [=, &sc](int) { mark(sc.s.undeformed ? "mesh" : "deformedmesh"); };
  h.drawhidden = [=, &sc](int) { mark(sc.s.undeformed ? "hiddenline" : "deformedhidden"); };
  h.drawallpatches = [=](int) { mark("patches"); };
  h.showloads = [=](int) { mark("loads"); };
  h.showelemstress = [=](int) { mark("elementstress"); };
  h.drawallaxes = [=](int) { mark("localaxes"); };
  h.drawendreleases = [=](int) { mark("endreleases"); };
  h.drawselpatches = [=] { mark("selpatches"); };
  h.drawselelements = [=] { mark("selelements"); };
  h.drawselgraphics = [=] { mark("selgraphics"); };
  h.drawselpoints = [=] { mark("selpoints"); };
}

// The recorded picture of view v as the sequence of layers that drew it.
std::string layersof(const Scene& sc, int v) {
  std::string out, last;
  for (const std::string& op : sc.rec[v].ops) {
    std::string name;
    if (op.rfind("layer ", 0) == 0) {
      name = op.substr(6);
    } else if (op.rfind("circle ", 0) == 0) {
      name = op.find("#ff0000") != std::string::npos ? "selnodes" : "nodes";
    } else if (op.rfind("line ", 0) == 0) {
      const bool cons = op.find("#ff00ff") != std::string::npos ||
                        op.find("#00ffff") != std::string::npos;
      name = cons ? "constraints" : "triad";
    } else if (op.rfind("print ", 0) == 0) {
      name = "triad";
    } else {
      continue;  // the clear
    }
    if (name != last) {
      if (!out.empty()) out += ' ';
      out += name;
      last = name;
    }
  }
  return out;
}

std::string expected(const LayerMarks& m, int v, bool all) {
  std::string out;
  for (Layer l : layerorder(m, v, all)) {
    if (!out.empty()) out += ' ';
    out += layername(l);
  }
  return out;
}

}  // namespace

TEST(Redraw, DrawsTheLayersInOrderForEveryCombinationOfMarks) {
  Scene sc;
  sc.fourviews();
  const int n1 = sc.addnode(0, 0, 0);
  sc.addnode(1, 2, 3);
  sc.addconstraint(n1, 1);
  sc.addconstraint(n1, 5);
  sc.select({2});
  int drawing = 1;
  installhooks(sc, drawing);
  for (int bits = 0; bits < 512; ++bits) {
    LayerMarks m;
    m.nodes = bits & 1;
    m.elements = bits & 2;
    m.constrains = bits & 4;
    m.loadsoff = bits & 8;
    m.graphics = bits & 16;
    m.patches = bits & 32;
    m.hiddenline = bits & 64;
    m.contour = bits & 128;
    m.deformed = bits & 256;
    m.elemstress = m.localaxis = m.endreleases = bits % 3 == 0;
    sc.s.marks = m;
    for (int v : {1, 3}) {
      for (int set : {0, 1}) {
        sc.s.viewsets.viewset[v] = set;
        sc.clearrecords();
        drawing = v;
        drawview(sc.s, v);
        ASSERT_EQ(layersof(sc, v), expected(m, v, set == 0))
            << "marks " << bits << " view " << v << " set " << set;
        ASSERT_EQ(sc.rec[v].ops.front(), "clear #ffffff");
        EXPECT_EQ(sc.s.curcolor, sc.s.colors.colmesh);
        EXPECT_EQ(sc.s.undeformed, 1);
      }
      sc.s.viewsets.viewset[v] = 0;
    }
  }
}

TEST(Redraw, ViewsOfTheLayout) {
  Scene sc;
  sc.addnode(0, 0, 0);
  redraw(sc.s);  // one view: view 1 alone
  EXPECT_FALSE(sc.rec[1].ops.empty());
  for (int v = 2; v <= 4; ++v) EXPECT_TRUE(sc.rec[v].ops.empty());
  drawtriadall(sc.s);  // still into the hidden views
  for (int v = 2; v <= 4; ++v) EXPECT_EQ(sc.ops(v, "line").size(), 3u);
  sc.fourviews();
  sc.clearrecords();
  redraw(sc.s);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(sc.ops(v, "circle").size(), 1u);
  // A view number outside 1..4 draws nothing and does not fail.
  sc.clearrecords();
  drawview(sc.s, 0);
  drawview(sc.s, 5);
  for (auto& r : sc.rec) EXPECT_TRUE(r.ops.empty());
}

TEST(Redraw, DeformationScale) {
  EXPECT_FLOAT_EQ(deformscalefor(0.5, 0.01, 2), 25);
  EXPECT_FLOAT_EQ(deformscalefor(0.5, 0, 2), 1);
  EXPECT_FLOAT_EQ(deformscalefor(0.5, 0.01, 0), 1);
  const float big = deformscalefor(0.5, 1e-30, kMinZoom);
  EXPECT_TRUE(std::isfinite(big));
  EXPECT_GT(big, 1e30f);
  Scene sc;
  sc.s.doc.results.maxdisp = 0.01;
  Camera c = camera(sc.s, 3);
  c.viewzoom = 2;
  storecamera(sc.s, 3, c);
  drawview(sc.s, 3);
  EXPECT_FLOAT_EQ(sc.s.deformscale[3], 25);
}

// A mode shape is drawn to its model length whatever the view's scale and
// the mode's amplitude; the displacements of loads the unit vector length
// on the screen.
TEST(DeformScale, AModeShapeIsDrawnToItsModelLength) {
  Scene sc;
  sc.s.doc.results.maxdisp = 1e6;
  sc.s.doc.results.drawnlength = 400;
  for (float zoom : {0.001f, 1.0f, 50.0f}) {
    Camera c = camera(sc.s, 1);
    c.viewzoom = zoom;
    storecamera(sc.s, 1, c);
    drawview(sc.s, 1);
    EXPECT_FLOAT_EQ(sc.s.deformscale[1], 4e-4f) << zoom;
  }
  sc.s.doc.results.drawnlength = 0;
  drawview(sc.s, 1);
  EXPECT_FLOAT_EQ(sc.s.deformscale[1], 0.5f / 1e6f / 50);
}

TEST(ScaleToFit, MeasuresWhatTheViewShows) {
  Scene sc;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(10, 0, 0);
  const int c = sc.addnode(0, 40, 0), d = sc.addnode(0, 40, 20);
  sc.addnode(500, 500, 500);  // a free node
  sc.addelement(1, {a, b}, 2);
  sc.addelement(1, {c, d}, 1);
  sc.s.viewsets.viewgroup[1] = 2;
  scaletofit(sc.s, 1);
  Camera cam = camera(sc.s, 1);
  EXPECT_FLOAT_EQ(cam.viewx, 5);
  EXPECT_FLOAT_EQ(cam.viewy, 0);
  EXPECT_FLOAT_EQ(cam.viewzoom, 1.4f);
  // All groups: y range 40 decides.
  sc.s.viewsets.viewgroup[1] = 0;
  scaletofit(sc.s, 1);
  cam = camera(sc.s, 1);
  EXPECT_FLOAT_EQ(cam.viewy, 20);
  EXPECT_FLOAT_EQ(cam.viewzoom, 14.0f / 40);
  // Four views: same scale, drawn at half the size.
  sc.fourviews();
  scaletofit(sc.s, 2);
  EXPECT_FLOAT_EQ(camera(sc.s, 2).viewzoom, 14.0f / 40);

  // Nodes and elements not shown: only the graphic entities and temporary
  // geometry count; an imported line alone decides the fit.
  sc.s.marks.nodes = sc.s.marks.elements = false;
  sc.doc.work.tmpgraphics(1, 0, 0) = 1;
  const float line[2][3] = {{10, 10, 0}, {20, 10, 0}};
  for (int k = 1; k <= 2; ++k)
    for (int i = 0; i < 3; ++i) sc.doc.work.tmpgraphics(1, k, i + 1) = line[k - 1][i];
  sc.doc.work.tmpgraphics(0, 0, 0) = 1;
  scaletofit(sc.s, 3);
  cam = camera(sc.s, 3);
  EXPECT_FLOAT_EQ(cam.viewx, 15);
  EXPECT_FLOAT_EQ(cam.viewy, 10);
  EXPECT_FLOAT_EQ(cam.viewz, 0);
  // A mesh not yet accepted is fitted too.
  sc.doc.work.tmpnodes(1, 1) = 40;
  sc.doc.work.tmpnodes(1, 2) = 10;
  sc.doc.work.tmpnodes(0, 0) = 1;
  scaletofit(sc.s, 3);
  EXPECT_FLOAT_EQ(camera(sc.s, 3).viewx, 25);
  // Nothing at all: origin and scale 1.
  Scene none;
  none.s.marks.nodes = none.s.marks.elements = none.s.marks.graphics = false;
  Camera moved = camera(none.s, 1);
  moved.viewx = 3;
  moved.viewzoom = 8;
  storecamera(none.s, 1, moved);
  scaletofit(none.s, 1);
  EXPECT_EQ(camera(none.s, 1).viewx, 0);
  EXPECT_EQ(camera(none.s, 1).viewzoom, 1);
}

// An inner element of a mesh deleted: its edges are its neighbours' too,
// so the wireframe alone would not change; the redraw after the delete
// marks where it was, in the selection colour, and only that redraw. The
// mark never passes for an element: lines from the corners to the centre,
// and at the middle of a deleted beam a small cross, nothing along it (a
// beam drawn where none is any more).
TEST(DeletedElements, TheRedrawAfterTheDeleteMarksWhereTheyWere) {
  Scene sc;
  // A 3 x 3 mesh of quads on a 4 x 4 grid of nodes, 1 apart; a beam beside it.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) sc.addnode(static_cast<float>(i), static_cast<float>(j), 0);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int n = 4 * j + i + 1;
      sc.addelement(4, {n, n + 1, n + 5, n + 4});
    }
  const int beam = sc.addelement(7, {sc.addnode(5, 0, 0), sc.addnode(5, 3, 0)});
  scaletofit(sc.s, 1);
  auto marks = [&] {
    char sel[16];
    const int c = sc.s.colors.colselection;
    std::snprintf(sel, sizeof sel, "#%02x%02x%02x", c & 255, (c >> 8) & 255, (c >> 16) & 255);
    std::vector<std::vector<double>> out;
    for (const std::string& op : sc.ops(1, "line"))
      if (op.find(sel) != std::string::npos) out.push_back(numbers(op));
    return out;
  };
  redraw(sc.s);
  const std::size_t triad = marks().size();  // the x axis of the triad is red too
  const Projection proj = projection(sc.s, 1);
  const Camera cam = camera(sc.s, 1);
  const Projected centre = proj(cam.viewzoom * 1.5, cam.viewzoom * 1.5, 0);
  const Projected beammid = proj(cam.viewzoom * 5, cam.viewzoom * 1.5, 0);
  const double beamlength = proj(cam.viewzoom * 5, cam.viewzoom * 3, 0).y - proj(cam.viewzoom * 5, 0, 0).y;
  sc.clearrecords();
  // The centre element (5) and the beam selected and deleted.
  sc.doc.selection.selelems = {2, 5, beam};
  notedeleted(sc.s);
  sc.m.elements(5, 0) = 0;
  sc.m.elements(beam, 0) = 0;
  sc.doc.selection.selelems[0] = 0;
  redraw(sc.s);
  const auto marked = marks();
  ASSERT_EQ(marked.size() - triad, 4u + 2u);
  int tocentre = 0, acrossbeam = 0;
  for (const std::vector<double>& l : marked) {
    ASSERT_EQ(l.size(), 4u);
    auto near = [](double x, double y, const Projected& p, double within) {
      return std::hypot(x - p.x, y - p.y) <= within;
    };
    if (near(l[2], l[3], centre, 1e-3)) ++tocentre;
    // Through the beam's middle, far shorter than the beam.
    if (near((l[0] + l[2]) / 2, (l[1] + l[3]) / 2, beammid, 1e-3) &&
        std::hypot(l[2] - l[0], l[3] - l[1]) < 0.2 * std::fabs(beamlength))
      ++acrossbeam;
  }
  EXPECT_EQ(tocentre, 4);
  EXPECT_EQ(acrossbeam, 2);
  sc.clearrecords();
  redraw(sc.s);
  EXPECT_EQ(marks().size(), triad);
}

// A model of nodes alone (four nodes typed for a portal): "Auto" fits the
// nodes, which are all the view shows; with View > "Nodes" off there is
// nothing to fit. Beside an element the free nodes do not count.
TEST(ScaleToFit, NodesAloneAreFitted) {
  Scene sc;
  for (const auto& p : {std::array<float, 3>{0, 0, 0}, {0, 3000, 0}, {4000, 3000, 0}, {4000, 0, 0}})
    sc.addnode(p[0], p[1], p[2]);
  setlayout(sc.s, {20, 15, 1, 1});
  scaletofit(sc.s, 1);
  Camera c = camera(sc.s, 1);
  EXPECT_FLOAT_EQ(c.viewx, 2000);
  EXPECT_FLOAT_EQ(c.viewy, 1500);
  // The wider side, 4000, spans the shorter side of the view less the margins.
  EXPECT_NEAR(c.viewzoom, (15 - 1) / 4000.0, 1e-6);
  const Projection proj = projection(sc.s, 1);
  for (int n = 1; n <= 4; ++n) {
    const Projected q = proj(scalednode(sc.m, c, n));
    EXPECT_TRUE(proj.inside(q)) << n;
  }
  sc.s.marks.nodes = false;
  scaletofit(sc.s, 1);
  EXPECT_EQ(camera(sc.s, 1).viewzoom, 1);
  sc.s.marks.nodes = true;
  sc.addelement(1, {1, 2}, 1);
  scaletofit(sc.s, 1);
  EXPECT_FLOAT_EQ(camera(sc.s, 1).viewx, 0);
}

// "Auto" shows the whole of what it measures in every view and layout,
// whatever the view's angles: a flat plate and a cube seen obliquely (the
// largest coordinate range is less than what such a view draws), and
// construction geometry alone with a circle section that bulges far beyond
// its three points. Every point lies inside the view.
TEST(ScaleToFit, AutoShowsTheWholeModelInEveryView) {
  struct Model {
    const char* name;
    std::vector<std::array<float, 3>> nodes;  // the corners of shells
    bool arc;                                  // a three-quarter circle, alone
  };
  const Model models[] = {
      {"plate", {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}}, false},
      {"cube",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}},
       false},
      {"construction geometry", {}, true},
  };
  const Layout layouts[] = {{20, 15, 1, 1}, {10, 7.5, 0.5, 0.5}, {8, 7.5, 0.5, 0.5}, {12, 5, 0.5, 0.5}};
  for (const Model& md : models) {
    Scene sc;
    std::vector<std::array<double, 3>> shown;
    for (std::size_t i = 0; i + 4 <= md.nodes.size(); i += 4) {
      std::vector<int> corners;
      for (std::size_t k = i; k < i + 4; ++k) {
        corners.push_back(sc.addnode(md.nodes[k][0], md.nodes[k][1], md.nodes[k][2]));
        shown.push_back({md.nodes[k][0], md.nodes[k][1], md.nodes[k][2]});
      }
      sc.addelement(8, corners);
    }
    if (md.arc) {
      // From (10, 0) through (5, 5) to (5, -5): centre (5, 0), radius 5.
      const float pts[3][3] = {{10, 0, 0}, {5, -5, 0}, {5, 5, 0}};
      sc.m.graphics(1, 0, 0) = 3;
      for (int k = 1; k <= 3; ++k)
        for (int c = 0; c < 3; ++c) sc.m.graphics(1, k, c + 1) = pts[k - 1][c];
      sc.m.graphics(0, 0, 0) = 1;
      for (int deg = 0; deg <= 270; ++deg) {
        const double a = deg * std::numbers::pi / 180;
        shown.push_back({5 + 5 * std::cos(a), 5 * std::sin(a), 0});
      }
      sc.s.marks.graphics = true;
    }
    for (const Layout& l : layouts) {
      setlayout(sc.s, l);
      for (int v = 1; v <= 4; ++v) {
        SCOPED_TRACE(testing::Message() << md.name << ", view " << v << ", layout " << l.viewwidth << " x "
                                        << l.viewheight);
        scaletofit(sc.s, v);
        const Camera c = camera(sc.s, v);
        const Projection proj = projection(sc.s, v);
        for (const auto& p : shown) {
          const Projected q = proj(c.viewzoom * p[0], c.viewzoom * p[1], c.viewzoom * p[2]);
          EXPECT_GE(q.x, -1e-6);
          EXPECT_LE(q.x, l.viewwidth + 1e-6);
          EXPECT_GE(q.y, -1e-6);
          EXPECT_LE(q.y, l.viewheight + 1e-6);
        }
      }
    }
  }
}

TEST(Pan, OneStepMovesThePictureByOneCentimetre) {
  Scene sc;
  sc.fourviews();
  sc.addnode(3, 4, 5);
  auto drawn = [&](int v) {
    const float z = camera(sc.s, v).viewzoom;
    const Projected p = projection(sc.s, v)(z * 3.0, z * 4.0, z * 5.0);
    return std::pair<double, double>(p.x, p.y);
  };
  auto before2 = drawn(2), before3 = drawn(3);
  scrollpan(sc.s, 2, 1, 0);
  scrollpan(sc.s, 3, 0, 1);
  auto after2 = drawn(2), after3 = drawn(3);
  EXPECT_NEAR(after2.first - before2.first, -1, 1e-5);  // the picture moves left
  EXPECT_NEAR(after2.second - before2.second, 0, 1e-5);
  EXPECT_NEAR(after3.first - before3.first, 0, 1e-5);
  EXPECT_NEAR(after3.second - before3.second, -1, 1e-5);  // and up
  EXPECT_FALSE(sc.rec[2].ops.empty());  // each pan redraws its view
}

TEST(Pan, ReturnsExactlyAndFollowsOtherCameraChanges) {
  Scene sc;
  Camera c = camera(sc.s, 1);
  c.viewx = 123.456f;
  c.viewy = -7.89f;
  c.viewz = 3.21f;
  c.viewzoom = 0.37f;
  storecamera(sc.s, 1, c);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> step(-4, 4);
  int h = 0, v = 0;
  for (int i = 0; i < 1000; ++i) {
    h += step(rng);
    v += step(rng);
    scrollpan(sc.s, 1, h, v);
  }
  scrollpan(sc.s, 1, 0, 0);
  Camera back = camera(sc.s, 1);
  EXPECT_EQ(back.viewx, c.viewx);
  EXPECT_EQ(back.viewy, c.viewy);
  EXPECT_EQ(back.viewz, c.viewz);
  EXPECT_EQ(sc.s.input.refx, 0);  // panning does not move the reference point

  // A camera changed by other means ("Auto", the view dialog) is panned
  // from where it now is.
  scrollpan(sc.s, 1, 10, 0);
  Camera other = camera(sc.s, 1);
  other.viewx = 1000;
  other.viewy = 0;
  other.viewz = 0;
  other.viewzoom = 1;
  storecamera(sc.s, 1, other);
  scrollpan(sc.s, 1, 11, 0);
  Camera now = camera(sc.s, 1);
  const double dx = now.viewx - 1000.0, dy = now.viewy, dz = now.viewz;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0, 1e-4);  // one step
}

TEST(ViewWidgets, LayoutsScrollBarsAndButtons) {
  Scene sc;
  sc.addelement(1, {sc.addnode(0, 0, 0), sc.addnode(10, 0, 0)});
  QWidget window;
  window.resize(1200, 800);
  ViewWidgets vw(sc.s, createviewcontrols(&window), &window);
  int redraws = 0;
  sc.s.hooks.readmarks = [&] { ++redraws; };
  const double k = vw.twipsperpixel();
  WindowMetrics w;
  w.innerwidth = 1200 * k;
  w.innerheight = 800 * k;
  w.outerwidth = 15540;
  vw.setoneview(w);
  const double ppc = vw.view[1]->pixelsPerCm();
  EXPECT_NEAR(sc.s.layout.viewwidth * ppc, (w.innerwidth - 2080) / k, 1);
  EXPECT_EQ(sc.s.layout.scalex, 1);
  EXPECT_TRUE(sc.s.options.singleview);
  EXPECT_EQ(redraws, 0);  // a layout never redraws
  EXPECT_EQ(vw.fitButton[1]->text(), "Auto");
  EXPECT_EQ(vw.shrinkButton[1]->text(), "-");
  EXPECT_EQ(vw.enlargeButton[1]->text(), "+");

  // The user moves a bar: the view pans and redraws.
  const Camera start = camera(sc.s, 1);
  vw.hscrollBar[1]->setValue(5);
  EXPECT_EQ(redraws, 1);
  const Camera panned = camera(sc.s, 1);
  EXPECT_NE(panned.viewx, start.viewx);
  // Re-placing the bars puts them back at 0 without another pan.
  vw.setscrollbars();
  EXPECT_EQ(vw.hscrollBar[1]->value(), 0);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(camera(sc.s, 1).viewx, panned.viewx);
  EXPECT_EQ(sc.s.lastscrollx[1], 0);
  // After "+" the scale is doubled and the bars are at 0 again.
  vw.vscrollBar[1]->setValue(-3);
  vw.enlargeButton[1]->click();
  EXPECT_EQ(camera(sc.s, 1).viewzoom, 2 * panned.viewzoom);
  EXPECT_EQ(vw.vscrollBar[1]->value(), 0);
  vw.shrinkButton[1]->click();
  EXPECT_EQ(camera(sc.s, 1).viewzoom, panned.viewzoom);
  // "Auto" fits the view and redraws it.
  const int before = redraws;
  vw.fitButton[1]->click();
  EXPECT_EQ(redraws, before + 1);
  EXPECT_FLOAT_EQ(camera(sc.s, 1).viewx, 5);

  vw.setfourview(w);
  EXPECT_FALSE(sc.s.options.singleview);
  EXPECT_EQ(sc.s.layout.scalex, 0.5);
  for (int v = 1; v <= 4; ++v) EXPECT_TRUE(vw.view[v]->isVisibleTo(&window));
  EXPECT_EQ(vw.view[2]->x(), vw.view[1]->x() + vw.view[1]->width());
  vw.setoneview(w);
  EXPECT_FALSE(vw.view[2]->isVisibleTo(&window));
}

// "Auto" of a view whose scroll bars and buttons are shown keeps the
// picture clear of them, in both layouts: every corner of a square plate,
// seen from above and obliquely, is drawn where the bars leave the view
// free. With the bars hidden the picture may take their strips.
TEST(ViewWidgets, AutoKeepsThePictureClearOfTheBars) {
  Scene sc;
  const int a = sc.addnode(0, 0, 0), b = sc.addnode(1000, 0, 0), c = sc.addnode(1000, 1000, 0),
            d = sc.addnode(0, 1000, 0);
  sc.addelement(8, {a, b, c, d});
  QWidget window;
  window.resize(1600, 1000);
  ViewWidgets vw(sc.s, createviewcontrols(&window), &window);
  const double k = vw.twipsperpixel();
  WindowMetrics w;
  w.innerwidth = 1600 * k;
  w.innerheight = 1000 * k;
  w.outerwidth = 1600 * k;
  for (bool four : {false, true}) {
    if (four)
      vw.setfourview(w);
    else
      vw.setoneview(w);
    const double ppc = vw.view[1]->pixelsPerCm();
    const double bar = vw.vscrollBar[1]->width() / ppc;  // the strip a bar covers, cm
    ASSERT_GT(bar, 0.3);
    EXPECT_NEAR(sc.s.coverleft, bar, 0.05);
    EXPECT_NEAR(sc.s.coverbottom, vw.hscrollBar[1]->height() / ppc, 0.05);
    const Layout l = layoutof(sc.s);
    for (int v : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (four ? "four views" : "one view") << ", view " << v);
      vw.fitButton[v]->click();
      const Camera cam = camera(sc.s, v);
      for (int n : {a, b, c, d}) {
        const Projected p = projection(sc.s, v)(cam.viewzoom * sc.m.nodes(0, n, 0),
                                                cam.viewzoom * sc.m.nodes(0, n, 1), 0);
        EXPECT_GE(p.x, sc.s.coverleft) << "node " << n;
        EXPECT_LE(p.x, l.viewwidth) << "node " << n;
        EXPECT_GE(p.y, 0) << "node " << n;
        EXPECT_LE(p.y, l.viewheight - sc.s.coverbottom) << "node " << n;
      }
    }
  }
  vw.showscrollbars(false);
  EXPECT_EQ(sc.s.coverleft, 0);
  EXPECT_EQ(sc.s.coverbottom, 0);
}

TEST(Redraw, ReadsTheMenuMarks) {
  Scene sc;
  model::PlainMarks menus;
  model::setmainoptions(sc.doc, menus, {});
  model::setdefaultcolors(sc.doc);
  sc.s.menus = &menus;
  const int n = sc.addnode(0, 0, 0);
  sc.addconstraint(n, 3);
  drawview(sc.s, 1);
  EXPECT_EQ(layersof(sc, 1), "nodes triad constraints");
  EXPECT_TRUE(sc.ops(1, "print").size() == 3u);  // the axis letters, no node labels

  menus.setchecked(model::Mark::NodeLabelsOff, false);
  menus.setchecked(model::Mark::NodeNumbers, true);
  menus.setchecked(model::Mark::DrawConstraints, false);   // "&Constrains"
  menus.setchecked(model::Mark::GlobalAxis, false);   // "Global Axis"
  sc.clearrecords();
  drawview(sc.s, 1);
  auto prints = sc.ops(1, "print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_NE(prints[0].find("\"1\""), std::string::npos);
  for (const auto& op : sc.ops(1, "line")) EXPECT_NE(op.find("#ffffff"), std::string::npos);
}

TEST(ZoomWindow, ViewBTakesViewAsCameraAndElementSet) {
  Scene sc;
  sc.s.viewsets.viewset[1] = 1;
  sc.s.viewsets.viewgroup[1] = 2;
  sc.s.viewsets.viewcount[1] = 0;
  sc.doc.work.elemviewflag(1, 3) = 1;
  Camera a = camera(sc.s, 1);
  a.viewzoom = 2;
  a.viewdepth = 9;
  storecamera(sc.s, 1, a);
  // A 2 x 1 cm window right of the centre of view 1, closed in view 4.
  sc.s.anchorx = 13;
  sc.s.anchory = 7;
  sc.s.mousex = 15;
  sc.s.mousey = 8;
  zoomwindow(sc.s, 1, 4);
  const Camera b = camera(sc.s, 4);
  EXPECT_EQ(b.viewelev, a.viewelev);
  EXPECT_EQ(b.viewazim, a.viewazim);
  EXPECT_EQ(b.viewdepth, 9);
  EXPECT_FLOAT_EQ(b.viewzoom, 15.0f);  // 2 x 15 / 2
  EXPECT_EQ(sc.s.viewsets.viewset[4], 1);
  EXPECT_EQ(sc.s.viewsets.viewgroup[4], 2);
  EXPECT_EQ(sc.doc.work.elemviewflag(4, 3), 0);  // the marks are not copied
  // The new view point is the model point under the window's centre, and
  // it is the reference point of a move.
  EXPECT_FLOAT_EQ(b.viewx, static_cast<float>(sc.s.input.refx));
  EXPECT_FLOAT_EQ(b.viewy, static_cast<float>(sc.s.input.refy));
  const Projected centre = projection(sc.s, 1)(2.0 * b.viewx, 2.0 * b.viewy, 2.0 * b.viewz);
  EXPECT_NEAR(centre.x, 14, 1e-4);
  EXPECT_NEAR(centre.y, 7.5, 1e-4);
}
