// Displacement contour of a 100 x 100 shell mesh (10 000 four-node shells,
// 10 201 nodes) in one view of 1000 x 700 pixels: the full redraw of view 1
// with the contour layer (clear, depth order, ten filled bands per face,
// element outlines over it, triad), and the contour-line variant. The
// displacements are in memory (a bowl-shaped deflection), so the figure is
// the drawing alone, without reading the displacement file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>

#include "platform/ui/surface.h"
#include "post/contour.h"
#include "views/elements.h"
#include "tests/support/scene.h"
#include "views/viewstate.h"

namespace {

constexpr int kDiv = 100;

struct Plate {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::ImageSurface picture{1000, 700, 37.8};
  post::Contour contour{s};

  Plate() {
    const int nodes = (kDiv + 1) * (kDiv + 1);
    testscene::startscene(doc, s,
                          {.nn = nodes, .ne = kDiv * kDiv, .nbc = 100, .ng = 10, .ngr = 10, .nedge = 5, .nlc = 1});
    s.surface[1] = &picture;
    views::setlayout(s, {1000 / 37.8, 700 / 37.8, 1, 1});
    testscene::addgridmesh(m, kDiv);
    for (int i = 0; i <= kDiv; ++i)
      for (int j = 0; j <= kDiv; ++j) {
        const int n = i * (kDiv + 1) + j + 1;
        const double x = i - kDiv / 2.0;
        const double w = std::sin(M_PI * i / kDiv) * std::sin(M_PI * j / kDiv);
        m.nodes(1, n, 0) = static_cast<float>(0.01 * x / kDiv);
        m.nodes(1, n, 2) = static_cast<float>(-w);
      }
    m.modelchanged = 1;
    views::Camera c = views::camera(s, 1);
    c.viewzoom = 0.15f;
    views::storecamera(s, 1, c);
    s.marks.contour = true;
    s.marks.graphics = false;
    s.marks.loadsoff = true;
    s.marks.nodes = false;
    s.marks.constrains = false;
    views::installelementlayers(s);
    // the contour layer: range over the nodes of the elements, the plot,
    // then the element outlines on the model positions
    s.hooks.showresults = [this](int v) {
      if (v != 1) return;
      double lo = 1e30, hi = -1e30;
      for (int n = 1; n <= m.nodecount(); ++n) {
        const double d = std::sqrt(double(m.nodes(1, n, 0)) * m.nodes(1, n, 0) +
                                   double(m.nodes(1, n, 1)) * m.nodes(1, n, 1) +
                                   double(m.nodes(1, n, 2)) * m.nodes(1, n, 2));
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
      contour.dispmin = lo;
      contour.dispmax = hi;
      contour.contourdisp(0);
      s.shared.undeformed = 1;
      s.curcolor = s.colors.colmesh;
      if (s.hooks.drawmesh) s.hooks.drawmesh(1);
    };
  }
};

Plate& plate() {
  static Plate p;
  return p;
}

void run(benchmark::State& state, int type) {
  Plate& p = plate();
  p.doc.options.contourtype = type;
  for (auto _ : state) {
    views::drawview(p.s, 1);
    benchmark::DoNotOptimize(p.picture.image().constBits());
  }
  state.SetLabel("10000 shells, one view 1000 x 700 px");
}

void BM_DisplacementContourFilled(benchmark::State& state) { run(state, 0); }
BENCHMARK(BM_DisplacementContourFilled)->Unit(benchmark::kMillisecond);

void BM_DisplacementContourLines(benchmark::State& state) { run(state, 1); }
BENCHMARK(BM_DisplacementContourLines)->Unit(benchmark::kMillisecond);

// The bands alone: clear, depth order and the filled faces, no outlines.
void BM_FilledBandsOnly(benchmark::State& state) {
  Plate& p = plate();
  p.doc.options.contourtype = 0;
  p.contour.dispmin = 0;
  p.contour.dispmax = 1;
  for (auto _ : state) {
    p.picture.clear();
    p.contour.contourdisp(0);
    benchmark::DoNotOptimize(p.picture.image().constBits());
  }
}
BENCHMARK(BM_FilledBandsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
