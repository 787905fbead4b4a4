// Displacement contour of a div x div shell mesh (10 000, 40 000 and 90 000
// four-node shells) in one view of 1000 x 700 pixels: the full redraw of
// view 1 with the contour layer (clear, depth order, ten filled bands per
// face, element outlines over it, triad), drawn in batches and face by face
// as before, and the contour-line variant. The displacements are in memory
// (a bowl-shaped deflection), so the figure is the drawing alone, without
// reading the displacement file. Prints the time per shell and the
// speed-up.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "bench/perface.h"

#include "platform/ui/surface.h"
#include "post/contour.h"
#include "views/elements.h"
#include "tests/support/scene.h"
#include "views/viewstate.h"

namespace {

struct Plate {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::ImageSurface picture{1000, 700, 37.8};
  post::Contour contour{s};
  int shells = 0;

  explicit Plate(int div) : shells(div * div) {
    const int nodes = (div + 1) * (div + 1);
    testscene::startscene(doc, s,
                          {.nn = nodes, .ne = div * div, .nbc = 100, .ng = 10, .ngr = 10, .nedge = 5, .nlc = 1});
    s.surface[1] = &picture;
    views::setlayout(s, {1000 / 37.8, 700 / 37.8, 1, 1});
    testscene::addgridmesh(m, div);
    const double step = 100.0 / div;  // the plate of the 100 x 100 mesh at every division
    for (int i = 0; i <= div; ++i)
      for (int j = 0; j <= div; ++j) {
        const int n = i * (div + 1) + j + 1;
        const double x = (i - div / 2.0) * step;
        m.nodes(0, n, 0) = static_cast<float>(x);
        m.nodes(0, n, 1) = static_cast<float>((j - div / 2.0) * step);
        const double w = std::sin(std::numbers::pi * i / div) * std::sin(std::numbers::pi * j / div);
        m.nodes(1, n, 0) = static_cast<float>(0.01 * x / 100);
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
      contour.s.doc.results.shown.min = lo;
      contour.s.doc.results.shown.max = hi;
      contour.contourdisp(0);
      s.undeformed = 1;
      s.curcolor = s.colors.colmesh;
      if (s.hooks.drawmesh) s.hooks.drawmesh(1);
    };
  }
};

void run(benchmark::State& state, int type, bool reference) {
  Plate& p = perface::scene<Plate>(static_cast<int>(state.range(0)));
  p.doc.results.shown.contourtype = type;
  p.s.referencedraw = reference;
  views::drawview(p.s, 1);  // buffers sized before the timing
  for (auto _ : state) {
    views::drawview(p.s, 1);
    benchmark::DoNotOptimize(p.picture.image().constBits());
  }
  perface::count(state, p.shells);
  state.SetLabel(std::to_string(p.shells) + " shells, one view 1000 x 700 px");
}

void BM_FilledReference(benchmark::State& state) { run(state, 0, true); }
void BM_FilledFast(benchmark::State& state) { run(state, 0, false); }
BENCHMARK(BM_FilledReference)->Name("DisplacementContourFilled/reference")->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilledFast)->Name("DisplacementContourFilled/fast")->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinesReference(benchmark::State& state) { run(state, 1, true); }
void BM_LinesFast(benchmark::State& state) { run(state, 1, false); }
BENCHMARK(BM_LinesReference)->Name("DisplacementContourLines/reference")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinesFast)->Name("DisplacementContourLines/fast")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return perface::run(argc, argv);
}
