// Selection on a brick-like mesh of 100 x 100 x 10 four-node shells
// (100 000 shells in ten storeys, 112 211 nodes): select-all of elements and
// of nodes, a window selection of nodes and of elements over about a
// quarter of the view, and the picks of a node and of an element. The
// operations alone, without drawing the highlight.
#include <benchmark/benchmark.h>

#include "editing/pick.h"
#include "editing/selection.h"
#include "editing/window.h"
#include "tests/editing/fixture.h"

namespace {

constexpr int kDiv = 100, kStoreys = 10;

struct Brick : EditFixture {
  Brick()
      : EditFixture({.nn = (kDiv + 1) * (kDiv + 1) * (kStoreys + 1),
                     .ne = kDiv * kDiv * kStoreys,
                     .nbc = 10,
                     .ng = 2,
                     .ngr = 10,
                     .nedge = 5,
                     .nlc = 1}) {
    auto id = [](int i, int j, int k) { return (k * (kDiv + 1) + i) * (kDiv + 1) + j + 1; };
    for (int k = 0; k <= kStoreys; ++k)
      for (int i = 0; i <= kDiv; ++i)
        for (int j = 0; j <= kDiv; ++j) {
          const int n = id(i, j, k);
          m.nodes(0, n, 0) = static_cast<float>(i);
          m.nodes(0, n, 1) = static_cast<float>(j);
          m.nodes(0, n, 2) = static_cast<float>(3 * k);
        }
    m.nodes(0, 0, 0) = static_cast<float>(id(kDiv, kDiv, kStoreys));
    int e = 0;
    for (int k = 1; k <= kStoreys; ++k)
      for (int i = 0; i < kDiv; ++i)
        for (int j = 0; j < kDiv; ++j) {
          ++e;
          m.elements(e, 0) = 6;
          m.elements(e, 1) = id(i, j, k);
          m.elements(e, 2) = id(i + 1, j, k);
          m.elements(e, 3) = id(i + 1, j + 1, k);
          m.elements(e, 4) = id(i, j + 1, k);
          m.elemgroup[e] = 1;
        }
    m.elements(0, 0) = e;
    cam = views::defaultcamera(1);
    cam.viewzoom = 0.1f;
    cam.viewx = 50;
    cam.viewy = 50;
    cam.viewz = 15;
  }
};

Brick& brick() {
  static Brick b;
  return b;
}

void BM_SelectAllElements(benchmark::State& state) {
  Brick& b = brick();
  for (auto _ : state) {
    editing::selectallelements(b.sel, b.m, b.set);
    benchmark::DoNotOptimize(b.sel.selelems[0]);
  }
}
BENCHMARK(BM_SelectAllElements)->Unit(benchmark::kMillisecond);

void BM_SelectAllNodes(benchmark::State& state) {
  Brick& b = brick();
  for (auto _ : state) {
    editing::selectallnodes(b.sel, b.m, b.set, b.ps);
    benchmark::DoNotOptimize(b.sel.selnodes[0]);
  }
}
BENCHMARK(BM_SelectAllNodes)->Unit(benchmark::kMillisecond);

// Each iteration toggles the same window: selects, then deselects.
void BM_WindowSelect(benchmark::State& state) {
  Brick& b = brick();
  editing::clearall(b.sel);
  const editing::WindowKinds kinds{state.range(0) == 0, false, state.range(0) == 1};
  const editing::WindowCorners w{b.layout.viewwidth * 0.25, b.layout.viewheight * 0.25,
                                 b.layout.viewwidth * 0.75, b.layout.viewheight * 0.75};
  for (auto _ : state) {
    auto pv = b.view();
    editing::windowselect(b.m, b.sel, b.ps, pv, w, kinds, false, false);
    benchmark::DoNotOptimize(b.sel.selnodes[0]);
  }
  state.counters["selected"] = kinds.nodes ? editing::nodecount(b.sel) : editing::elemcount(b.sel);
}
BENCHMARK(BM_WindowSelect)->Arg(0)->Arg(1)->ArgNames({"elements"})->Unit(benchmark::kMillisecond);

void BM_PickNode(benchmark::State& state) {
  Brick& b = brick();
  for (auto _ : state) {
    b.clickscreen(b.layout.viewwidth * 0.4, b.layout.viewheight * 0.6);
    auto pv = b.view();
    editing::findnode(b.m, b.ps, pv, editing::PickKinds{});
    benchmark::DoNotOptimize(b.ps.picknode);
  }
}
BENCHMARK(BM_PickNode)->Unit(benchmark::kMillisecond);

void BM_PickElement(benchmark::State& state) {
  Brick& b = brick();
  for (auto _ : state) {
    b.clickscreen(b.layout.viewwidth * 0.4, b.layout.viewheight * 0.6);
    auto pv = b.view();
    editing::findelement(b.m, b.ps, pv);
    benchmark::DoNotOptimize(b.ps.pickelem);
  }
}
BENCHMARK(BM_PickElement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
