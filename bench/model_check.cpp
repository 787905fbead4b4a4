// The model check's Homogenize walk on a flat shell mesh with scrambled
// node orders: neighbour table, reset of the angles and the walk.
#include <benchmark/benchmark.h>

#include <random>

#include "loads/modelcheck.h"
#include "tests/support/scene.h"

namespace {

void BM_Homogenize(benchmark::State& state) {
  const int div = static_cast<int>(state.range(0));
  model::Document doc;
  const int n = (div + 1) * (div + 1);
  testscene::sizetables(doc, {n, div * div, 5, 2, 10, 10, 2});
  testscene::settypes(doc.model);
  doc.model.groupprop(0, 0) = 1;
  testscene::addgridmesh(doc.model, div);
  std::mt19937 rng(3);
  for (int e = 1; e <= doc.model.slotcount(); ++e)
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) loads::rotateaxis(doc.model, e, true);
  for (auto _ : state) loads::browse(doc, true, true, {});
  state.counters["elements"] = div * div;
}

}  // namespace

BENCHMARK(BM_Homogenize)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
