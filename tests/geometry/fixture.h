#pragma once
// A model with sized tables and the element-type node counts, and helpers
// that add graphic entities and read the temporary mesh back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entities.h"
#include "geometry/patchmesh.h"
#include "model/model.h"
#include "platform/ui/surface.h"
#include "views/viewstate.h"
#include "support/scene.h"

namespace geotest {

using geometry::Point;

// A graphic entity after the last one; returns its number.
inline int addentity(model::Model& m, int kind, Point p1, Point p2, Point p3 = {}, float ndiv = 1,
                     float r = 1) {
  auto& gr = m.graphics;
  const int g = geometry::entitycount(gr) + 1;
  geometry::newentity(gr, g, kind);
  gr(g, 0, 1) = ndiv;
  gr(g, 0, 2) = r;
  geometry::setentitypoint(gr, g, 1, p1);
  geometry::setentitypoint(gr, g, 2, p2);
  geometry::setentitypoint(gr, g, 3, p3);
  gr(0, 0, 0) = static_cast<float>(g);
  return g;
}

// The unit square as four lines of 2 divisions: bottom, top, left, right.
inline void unitsquare(model::Model& m) {
  addentity(m, geometry::kLine, {0, 0, 0}, {1, 0, 0}, {}, 2);
  addentity(m, geometry::kLine, {0, 1, 0}, {1, 1, 0}, {}, 2);
  addentity(m, geometry::kLine, {0, 0, 0}, {0, 1, 0}, {}, 2);
  addentity(m, geometry::kLine, {1, 0, 0}, {1, 1, 0}, {}, 2);
}

// The square with its patch record: four-node shells (type 9) of group 1
// over entities 1 to 4, one per side.
inline void unitsquarepatch(model::Model& m) {
  unitsquare(m);
  auto& pt = m.patches;
  pt(1, 0, 0) = 4;
  pt(1, 0, 1) = 9;
  pt(1, 0, 2) = 1;
  for (int s = 1; s <= 4; ++s) {
    pt(1, s, 0) = 1;
    pt(1, s, 1) = s;
  }
  pt(0, 0, 0) = 1;
}

struct GeoModel {
  model::Document doc;
  model::Model& m = doc.model;
  std::vector<std::string> said;  // messages of the model layer (modelfull)

  explicit GeoModel(int nn = 5000, int ne = 5000, int ngr = 200, int nedge = 60) {
    testscene::sizetables(doc, {nn, ne, 10, 5, ngr, nedge, 2});
    testscene::settypes(m);
    m.hooks.message = [this](const std::string& text, model::MessageIcon) { said.push_back(text); };
  }

  int add(int kind, Point p1, Point p2, Point p3, float ndiv, float r) {
    return addentity(m, kind, p1, p2, p3, ndiv, r);
  }
  int line(Point a, Point b, float ndiv = 1, float r = 1) { return add(geometry::kLine, a, b, {}, ndiv, r); }
  int curve(Point a, Point b, Point ctrl, float ndiv = 1, float r = 1) {
    return add(geometry::kCurve, a, b, ctrl, ndiv, r);
  }
  int arc(Point a, Point b, Point on, float ndiv = 1, float r = 1) {
    return add(geometry::kArc, a, b, on, ndiv, r);
  }

  Point tmpnode(int n) const {
    const auto& t = doc.work.tmpnodes;
    return {t(n, 1), t(n, 2), t(n, 3)};
  }
  int tmpnodecount() const { return static_cast<int>(doc.work.tmpnodes(0, 0)); }
  int tmpelementcount() const { return doc.work.tmpelements(0, 0); }
};

// A document drawn on recording surfaces, every view looking down the Z
// axis at scale 1.
struct DrawScene {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::RecordingSurface rec[5];

  DrawScene() {
    testscene::startscene(doc, s, {.nn = 20, .ne = 20, .nbc = 5, .ng = 2, .ngr = 20, .nedge = 10, .nlc = 2});
    for (int v = 1; v <= 4; ++v) s.surface[v] = &rec[v];
    views::setlayout(s, {20, 15, 1, 1});
    for (int v = 1; v <= 4; ++v) views::storecamera(s, v, views::defaultcamera(2));
  }
  int add(int kind, Point p1, Point p2, Point p3 = {}, float ndiv = 1, float r = 1) {
    return addentity(m, kind, p1, p2, p3, ndiv, r);
  }
  void zoom(int v, float z) {
    views::Camera c = views::camera(s, v);
    c.viewzoom = z;
    views::storecamera(s, v, c);
  }
  void clear() {
    for (auto& r : rec) r.ops.clear();
  }
};

// A mesher of the drawn entities that keeps its messages.
struct Messages {
  std::vector<std::string> lines;
  void attach(geometry::Mesher& ms) {
    ms.say = [this](const std::string& t) { lines.push_back(t); };
  }
};

inline void expectNear(Point got, Point want, double tol, const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

}  // namespace geotest
