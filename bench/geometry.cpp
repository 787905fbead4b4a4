// Speed of the patch mesher and of the patch search on large inputs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/findpatch.h"
#include "geometry/patchmesh.h"
#include "model/document.h"
#include "tests/support/scene.h"

namespace {

using geometry::Point;

// The fixed 10, 2 and 2 go to the third, fourth and seventh table sizes; the caller chooses the
// other four.
void size(model::Document& d, int nn, int ne, int ngr, int nedge) {
  testscene::sizetables(d, {nn, ne, 10, 2, ngr, nedge, 2});
  testscene::settypes(d.model);
}

// Takes the next index, entitycount + 1, and stores the division count at (g, 0, 1) and three
// points. Point c is stored even for lines, whose callers pass {}. Writing g into (0, 0, 0) makes
// it the highest index in use.
int addentity(model::Model& m, int kind, Point a, Point b, Point c, int ndiv) {
  const int g = geometry::entitycount(m.graphics) + 1;
  geometry::newentity(m.graphics, g, kind);
  m.graphics(g, 0, 1) = static_cast<float>(ndiv);
  geometry::setentitypoint(m.graphics, g, 1, a);
  geometry::setentitypoint(m.graphics, g, 2, b);
  geometry::setentitypoint(m.graphics, g, 3, c);
  m.graphics(0, 0, 0) = static_cast<float>(g);
  return g;
}

// A 200 x 200 quadrilateral patch with two curved edges: 40 000 elements.
void MeshPatch200x200(benchmark::State& state) {
  const int n = 200;
  model::Document d;
  model::Model& m = d.model;
  // For n = 200 this gives 42001 nodes, 40010 elements and 202 edges.
  size(d, (n + 1) * (n + 1) + 8 * n, n * n + 10, 10, n + 2);
  // Bottom line, top arc through (5, 12), left curve bowed out to x = -2 and right line, each cut
  // into 200 divisions.
  const int e1 = addentity(m, geometry::kLine, {0, 0, 0}, {10, 0, 0}, {}, n);
  const int e2 = addentity(m, geometry::kArc, {0, 10, 0}, {10, 10, 0}, {5, 12, 0}, n);
  const int e3 = addentity(m, geometry::kCurve, {0, 0, 0}, {0, 10, 0}, {-2, 5, 0}, n);
  const int e4 = addentity(m, geometry::kLine, {10, 0, 0}, {10, 10, 0}, {}, n);
  geometry::PatchDef def;
  def.kind = "Quad";
  def.elemtype = 9;
  def.group = 1;
  def.sides[1] = {e1};
  def.sides[2] = {e2};
  def.sides[3] = {e3};
  def.sides[4] = {e4};
  geometry::Mesher ms = geometry::drawnmesher(d);
  for (auto _ : state) {
    // Zeroed before each round, so each round meshes into empty work tables; after the loop,
    // tmpelements(0, 0) is read as the element total.
    d.work.tmpnodes(0, 0) = 0;
    d.work.tmpelements(0, 0) = 0;
    // A fresh list each round, so nothing buildpatches does to it carries into the next round.
    std::vector<geometry::PatchDef> defs{def};
    if (!geometry::buildpatches(ms, defs)) state.SkipWithError("not meshed");
    benchmark::DoNotOptimize(d.work.tmpelements(0, 0));
  }
  state.counters["elements"] = d.work.tmpelements(0, 0);
  state.SetItemsProcessed(state.iterations() * d.work.tmpelements(0, 0));
}
BENCHMARK(MeshPatch200x200)->Unit(benchmark::kMillisecond);

// The patch search among 10 000 lines: a grid of 70 x 70 squares (9940
// lines, 4900 loops) in a slanted plane, drawn in a shuffled order.
void FindPatches10000Lines(benchmark::State& state) {
  const int n = 70;
  model::Document d;
  model::Model& m = d.model;
  // 2 * 70 * 71 = 9940 lines plus 10 to spare.
  size(d, 10, 10, 2 * n * (n + 1) + 10, 10);
  std::vector<std::pair<Point, Point>> lines;
  // z = 0.3 * i tilts the grid out of the xy plane.
  auto at = [](int i, int j) { return Point{1.0 * i, 1.0 * j, 0.3 * i}; };
  for (int i = 0; i <= n; ++i)
    for (int k = 0; k < n; ++k) {
      // For each i, one edge along row i and one along column i, drawn from k + 1 back to k; 71 *
      // 70 * 2 = 9940 lines.
      lines.push_back({at(k, i), at(k + 1, i)});
      lines.push_back({at(i, k + 1), at(i, k)});
    }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A fixed, repeatable shuffle: for i = 2, j = 15838 % 9940 = 5898.
    const std::size_t j = (i * 7919) % lines.size();
    std::swap(lines[i], lines[j]);
  }
  for (const auto& [a, b] : lines) addentity(m, geometry::kLine, a, b, {}, 1);
  std::size_t loops = 0;
  for (auto _ : state) {
    const geometry::PatchSearch r = geometry::findpatches(m.graphics, 0.001);
    loops = r.loops.size();
    benchmark::DoNotOptimize(loops);
  }
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["loops"] = static_cast<double>(loops);
}
BENCHMARK(FindPatches10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
