// Construction geometry through the model file set: the divisions and
// factors of the entities survive a save and an open, so a patch meshes to
// the same mesh before and after; the bundled plate's patch meshes, also
// when the model is written and rebuilt as a parametric object.
#include <string>
#include <vector>

#include "geometry/objects.h"
#include "geometry/patchmesh.h"
#include "model/filecommands.h"
#include "support.h"

using namespace filestest;

namespace {

struct Mesh {
  std::vector<std::array<float, 3>> nodes;
  std::vector<std::array<int, 6>> elements;
  bool operator==(const Mesh&) const = default;
};

Mesh tmpmesh(const model::Document& d) {
  Mesh out;
  const auto& w = d.work;
  for (int n = 1; n <= w.tmpnodes(0, 0); ++n) out.nodes.push_back({w.tmpnodes(n, 1), w.tmpnodes(n, 2), w.tmpnodes(n, 3)});
  for (int e = 1; e <= w.tmpelements(0, 0); ++e) {
    std::array<int, 6> row{};
    for (int c = 0; c <= 5; ++c) row[c] = w.tmpelements(e, c);
    out.elements.push_back(row);
  }
  return out;
}

// The stored patches of the model as definitions for the mesher.
std::vector<geometry::PatchDef> storedpatches(const model::Model& m) {
  std::vector<geometry::PatchDef> defs;
  for (int p = 1; p <= m.patchcount(); ++p) {
    geometry::PatchDef def;
    const int shape = m.patches(p, 0, 0);
    def.kind = shape == 4 ? "Quad" : shape == 3 ? "Triang" : "Line";
    def.elemtype = m.patches(p, 0, 1);
    def.group = m.patches(p, 0, 2);
    def.number = p;
    for (int s = 1; s <= shape; ++s)
      for (int k = 1; k <= m.patches(p, s, 0); ++k) def.sides[s].push_back(m.patches(p, s, k));
    defs.push_back(def);
  }
  return defs;
}

class ConstructionGeometry : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    listen(p);
    model::PlainMarks marks;
    ASSERT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
    p.model.analysis.renumber = 0;
  }

  int entity(int kind, geometry::Point a, geometry::Point b, geometry::Point c, float ndiv, float r) {
    auto& gr = p.model.graphics;
    const int g = p.model.graphiccount() + 1;
    geometry::newentity(gr, g, kind);
    gr(g, 0, 1) = ndiv;
    gr(g, 0, 2) = r;
    geometry::setentitypoint(gr, g, 1, a);
    geometry::setentitypoint(gr, g, 2, b);
    geometry::setentitypoint(gr, g, 3, c);
    gr(0, 0, 0) = static_cast<float>(g);
    return g;
  }

  // Meshes the stored patches into emptied temporary tables.
  Mesh meshstored() {
    p.work.tmpnodes(0, 0) = 0;
    p.work.tmpelements(0, 0) = 0;
    geometry::Mesher ms = geometry::drawnmesher(p);
    ms.say = [this](const std::string& s) { said.push_back(s); };
    std::vector<geometry::PatchDef> defs = storedpatches(p.model);
    EXPECT_TRUE(geometry::buildpatches(ms, defs)) << (said.empty() ? "" : said.back());
    return tmpmesh(p);
  }

  model::Document p;
  std::vector<std::string> said;
};

// A quadrilateral patch over a graded line, a curve, an arc and a line of
// two entities, each with its own divisions and factor.
TEST_F(ConstructionGeometry, APatchMeshesTheSameAfterSaveAndOpen) {
  using geometry::kArc;
  using geometry::kCurve;
  using geometry::kLine;
  const int bottom = entity(kLine, {0, 0, 0}, {10, 0, 0}, {}, 6, 2.5f);
  const int top = entity(kCurve, {0, 8, 0}, {10, 8, 0}, {5, 10, 0}, 6, 0.75f);
  const int left1 = entity(kLine, {0, 0, 0}, {0, 3, 0}, {}, 2, 1);
  const int left2 = entity(kLine, {0, 3, 0}, {0, 8, 0}, {}, 3, 0.5f);
  const int right = entity(kArc, {10, 0, 0}, {10, 8, 0}, {11, 4, 0}, 5, 1.25f);
  auto& pt = p.model.patches;
  pt(0, 0, 0) = 1;
  pt(1, 0, 0) = 4;
  pt(1, 0, 1) = 9;
  pt(1, 0, 2) = 1;
  const std::vector<std::vector<int>> sides = {{bottom}, {top}, {left1, left2}, {right}};
  for (int s = 1; s <= 4; ++s) {
    pt(1, s, 0) = static_cast<int>(sides[s - 1].size());
    for (std::size_t k = 0; k < sides[s - 1].size(); ++k) pt(1, s, static_cast<int>(k) + 1) = sides[s - 1][k];
  }
  const Mesh before = meshstored();
  ASSERT_EQ(before.elements.size(), 30u);

  const fs::path base = root / "geometry";
  ASSERT_TRUE(model::savemodel(p, base).ok());
  ASSERT_TRUE(model::clearmodel(p));
  ASSERT_EQ(model::openmodel(p, base).code, model::OpenResult::Code::Opened);
  ASSERT_EQ(p.model.graphiccount(), 5);
  EXPECT_EQ(p.model.graphics(top, 0, 1), 6);
  EXPECT_EQ(p.model.graphics(top, 0, 2), 0.75f);
  EXPECT_EQ(meshstored(), before);
  EXPECT_TRUE(messages.empty());
}

// The plate example's patch meshes 4 x 4 as it stands, and when the model is
// written as an object and the object built into an empty model.
TEST_F(ConstructionGeometry, TheBundledPlatePatchMeshesAlsoAsAnObject) {
  ASSERT_EQ(model::openmodel(p, example("plate")).code, model::OpenResult::Code::Opened);
  const Mesh stored = meshstored();
  EXPECT_EQ(stored.elements.size(), 16u);
  EXPECT_EQ(stored.nodes.size(), 29u);  // each edge makes its own corners

  std::string text, error;
  ASSERT_TRUE(geometry::writeobject(p.model, "plate", text, error)) << error;
  ASSERT_TRUE(model::clearmodel(p));
  const geometry::ObjectFile f = geometry::readobject(text, p.model);
  geometry::ObjectBuild build;
  geometry::buildobject(p, f, {"1", "1", "1", "1"}, build, [this](const std::string& s) { said.push_back(s); });
  ASSERT_TRUE(build.built) << (said.empty() ? "" : said.back());
  // The same mesh; its elements in the object's group, stored after the
  // groups of the model.
  Mesh object = tmpmesh(p);
  for (auto& e : object.elements) {
    EXPECT_EQ(e[5], p.model.groupcount() + 1);
    e[5] = 1;
  }
  EXPECT_EQ(object, stored);
}

}  // namespace
