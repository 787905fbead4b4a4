// Hidden-line redraw of a 100 x 100 shell mesh (10 000 four-node shells,
// 10 201 nodes) in one view of 1000 x 700 pixels: the full redraw of the
// view (clear, depth order, shaded faces, triad, constraints), and the
// depth order alone. The mesh is a gently curved roof, so the depth keys
// differ, seen in the default view 1 (elevation 45, azimuth 45).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>

#include "platform/ui/surface.h"
#include "views/elements.h"
#include "tests/support/scene.h"
#include "views/viewstate.h"

namespace {

constexpr int kDiv = 100;

struct Roof {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::ImageSurface picture{1000, 700, 37.8};

  Roof() {
    const int nodes = (kDiv + 1) * (kDiv + 1);
    testscene::startscene(doc, s,
                          {.nn = nodes, .ne = kDiv * kDiv, .nbc = 100, .ng = 2, .ngr = 10, .nedge = 5, .nlc = 1});
    s.surface[1] = &picture;
    views::setlayout(s, {1000 / 37.8, 700 / 37.8, 1, 1});
    testscene::addgridmesh(m, kDiv);
    for (int i = 0; i <= kDiv; ++i)
      for (int j = 0; j <= kDiv; ++j) {
        const int n = i * (kDiv + 1) + j + 1;
        const double x = i - kDiv / 2.0, y = j - kDiv / 2.0;
        m.nodes(0, n, 2) = static_cast<float>(20 - 0.004 * (x * x + y * y));
      }
    m.modelchanged = 1;
    views::Camera c = views::camera(s, 1);
    c.viewzoom = 0.15f;
    views::storecamera(s, 1, c);
    s.marks.hiddenline = true;
    s.marks.graphics = false;
    s.marks.loadsoff = true;
    views::installelementlayers(s);
  }
};

Roof& roof() {
  static Roof r;
  return r;
}

void BM_HiddenLineRedraw(benchmark::State& state) {
  Roof& r = roof();
  for (auto _ : state) {
    views::drawview(r.s, 1);
    benchmark::DoNotOptimize(r.picture.image().constBits());
  }
  state.SetLabel("10000 shells, one view 1000 x 700 px");
}
BENCHMARK(BM_HiddenLineRedraw)->Unit(benchmark::kMillisecond);

void BM_DepthSort(benchmark::State& state) {
  Roof& r = roof();
  for (auto _ : state) benchmark::DoNotOptimize(views::depthsort(r.s, 1));
}
BENCHMARK(BM_DepthSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
