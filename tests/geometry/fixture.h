#pragma once
// A model with sized tables and the element-type node counts, and helpers
// that add graphic entities and read the temporary mesh back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/entities.h"
#include "geometry/patchmesh.h"
#include "model/model.h"
#include "support/scene.h"

namespace geotest {

using geometry::Point;

struct GeoModel {
  model::Document doc;
  model::Model& m = doc.model;
  std::vector<std::string> said;  // messages of the model layer (modelfull)

  explicit GeoModel(int nn = 5000, int ne = 5000, int ngr = 200, int nedge = 60) {
    testscene::sizetables(doc, {nn, ne, 10, 5, ngr, nedge, 2});
    m.neltypes = 17;
    const int nodes[18] = {0, 2, 3, 3, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 2, 2, 1, 2};
    for (int t = 0; t <= 17; ++t) m.eltypenodes[t] = nodes[t];
    m.hooks.message = [this](const std::string& text, model::MessageIcon) { said.push_back(text); };
  }

  int add(int kind, Point p1, Point p2, Point p3, float ndiv, float r) {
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
