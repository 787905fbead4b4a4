// Hidden-line redraw of a div x div shell mesh (10 000, 40 000 and 90 000
// four-node shells) in one view of 1000 x 700 pixels: the full redraw of
// the view (clear, depth order, shaded faces with their node markers,
// triad, constraints), drawn in batches and face by face as before, and the
// depth order alone. The mesh is a gently curved roof of the same size at
// every division, so the depth keys differ, seen in the default view 1
// (elevation 45, azimuth 45). Prints the time per shell and the speed-up.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>

#include "bench/perface.h"
#include "platform/ui/surface.h"
#include "tests/support/scene.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace {

struct Roof {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::ImageSurface picture{1000, 700, 37.8};
  int shells = 0;

  explicit Roof(int div) : shells(div * div) {
    const int nodes = (div + 1) * (div + 1);
    testscene::startscene(doc, s,
                          {.nn = nodes, .ne = div * div, .nbc = 100, .ng = 2, .ngr = 10, .nedge = 5, .nlc = 1});
    s.surface[1] = &picture;
    views::setlayout(s, {1000 / 37.8, 700 / 37.8, 1, 1});
    testscene::addgridmesh(m, div);
    const double step = 100.0 / div;  // the roof of the 100 x 100 mesh at every division
    for (int i = 0; i <= div; ++i)
      for (int j = 0; j <= div; ++j) {
        const int n = i * (div + 1) + j + 1;
        const double x = (i - div / 2.0) * step, y = (j - div / 2.0) * step;
        m.nodes(0, n, 0) = static_cast<float>(x);
        m.nodes(0, n, 1) = static_cast<float>(y);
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

void redraw(benchmark::State& state, bool reference) {
  Roof& r = perface::scene<Roof>(static_cast<int>(state.range(0)));
  r.s.referencedraw = reference;
  views::drawview(r.s, 1);  // buffers sized before the timing
  for (auto _ : state) {
    views::drawview(r.s, 1);
    benchmark::DoNotOptimize(r.picture.image().constBits());
  }
  perface::count(state, r.shells);
  state.SetLabel(std::to_string(r.shells) + " shells, one view 1000 x 700 px");
}

void BM_HiddenLineRedraw_reference(benchmark::State& state) { redraw(state, true); }
void BM_HiddenLineRedraw_fast(benchmark::State& state) { redraw(state, false); }
BENCHMARK(BM_HiddenLineRedraw_reference)->Name("HiddenLineRedraw/reference")->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HiddenLineRedraw_fast)->Name("HiddenLineRedraw/fast")->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void depthsort(benchmark::State& state, bool reference) {
  Roof& r = perface::scene<Roof>(static_cast<int>(state.range(0)));
  r.s.referencedraw = reference;
  for (auto _ : state) benchmark::DoNotOptimize(views::depthsort(r.s, 1));
  perface::count(state, r.shells);
}

void BM_DepthSort_reference(benchmark::State& state) { depthsort(state, true); }
void BM_DepthSort_fast(benchmark::State& state) { depthsort(state, false); }
BENCHMARK(BM_DepthSort_reference)->Name("DepthSort/reference")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DepthSort_fast)->Name("DepthSort/fast")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return perface::run(argc, argv);
}
