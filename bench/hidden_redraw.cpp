// Hidden-line redraw of a 100 x 100 shell mesh (10 000 four-node shells,
// 10 201 nodes) in one view of 1000 x 700 pixels: the full redraw of the
// view (clear, depth order, shaded faces, triad, constraints), and the
// depth order alone. The mesh is a gently curved roof, so the depth keys
// differ, seen in the default view 1 (elevation 45, azimuth 45).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>

#include "model/model.h"
#include "model/startup.h"
#include "platform/ui/surface.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace {

constexpr int kDiv = 100;

struct Roof {
  model::Program prog;
  model::Model& m = prog.model;
  views::ViewState s{prog};
  pui::ImageSurface picture{1000, 700, 37.8};

  Roof() {
    using model::Variant;
    const int nodes = (kDiv + 1) * (kDiv + 1);
    m.modelsize[model::kNN] = Variant(nodes);
    m.modelsize[model::kNE] = Variant(kDiv * kDiv);
    m.modelsize[model::kNBC] = Variant(100);
    m.modelsize[model::kNG] = Variant(2);
    m.modelsize[model::kNGR] = Variant(10);
    m.modelsize[model::kNEDGE] = Variant(5);
    m.modelsize[model::kNLC] = Variant(1);
    model::redimmodel(m);
    m.neltypes = 17;
    const int nn[18] = {0, 2, 3, 3, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 2, 2, 1, 2};
    for (int t = 0; t <= 17; ++t) m.eltypenodes[t] = nn[t];
    model::setdefaultcolors(prog);
    views::setdefaultviews(s);
    s.surface[1] = &picture;
    views::setlayout(s, {1000 / 37.8, 700 / 37.8, 1, 1});
    for (int i = 0; i <= kDiv; ++i)
      for (int j = 0; j <= kDiv; ++j) {
        const int n = i * (kDiv + 1) + j + 1;
        const double x = i - kDiv / 2.0, y = j - kDiv / 2.0;
        m.nodes(0, n, 0) = static_cast<float>(x);
        m.nodes(0, n, 1) = static_cast<float>(y);
        m.nodes(0, n, 2) = static_cast<float>(20 - 0.004 * (x * x + y * y));
      }
    m.nodes(0, 0, 0) = static_cast<float>(nodes);
    int e = 0;
    for (int i = 0; i < kDiv; ++i)
      for (int j = 0; j < kDiv; ++j) {
        const int n = i * (kDiv + 1) + j + 1;
        ++e;
        m.elements(e, 0) = 6;
        m.elements(e, 1) = n;
        m.elements(e, 2) = n + kDiv + 1;
        m.elements(e, 3) = n + kDiv + 2;
        m.elements(e, 4) = n + 1;
        m.elemgroup[e] = 1;
      }
    m.elements(0, 0) = e;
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
