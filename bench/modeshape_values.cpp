// Values of a mode-shape contour on a 100 x 100 shell mesh (10 201 nodes,
// six freedoms, ten modes in the mode-shape file, 8 MB): what each redraw
// of view 1 costs for them. "Redraw" is a redraw with the shape already in
// the node table (the read is kept until the file or the table changes);
// "Read" forgets the read first, as every redraw did when the file was
// read and parsed again each time.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>

#include "post/postprocess.h"
#include "tests/support/scene.h"

namespace {

constexpr int kDiv = 100, kModes = 10;

struct Plate {
  QTemporaryDir tmp;
  model::Document doc;
  model::PlainMarks marks;
  post::PostProcess pp{doc, marks};

  Plate() {
    const int nodes = (kDiv + 1) * (kDiv + 1);
    testscene::sizetables(doc, {.nn = nodes, .ne = kDiv * kDiv, .nbc = 10, .ng = 10, .ngr = 10, .nedge = 5, .nlc = 1});
    testscene::settypes(doc.model);
    testscene::addgridmesh(doc.model, kDiv);
    doc.model.modelchanged = 1;
    const std::string base = tmp.path().toStdString() + "/plate";
    doc.model.modelbase = base;
    std::string eig = "3," + std::to_string(nodes) + "\r\n";
    char line[160];
    for (int mode = 1; mode <= kModes; ++mode) {
      eig += std::to_string(1.0 / mode) + "\r\n";
      for (int n = 1; n <= nodes; ++n) {
        std::snprintf(line, sizeof line, "%.6E,%.6E,%.6E,%.6E,%.6E,%.6E\r\n", 1e-3 * n, 2e-3 * mode, -1e-3 * n,
                      1e-5, 2e-5, 3e-5);
        eig += line;
      }
    }
    FILE* f = std::fopen((base + ".EIG").c_str(), "wb");
    std::fwrite(eig.data(), 1, eig.size(), f);
    std::fclose(f);
    marks.setchecked(model::Mark::Contour, true);
    marks.setchecked(model::Mark::ModeShape, true);
    doc.results.shown.data = 1;
    pp.curmode = kModes;  // the last block of the file
  }
};

Plate& plate() {
  static Plate p;
  return p;
}

void BM_ModeShapeValuesRedraw(benchmark::State& state) {
  Plate& p = plate();
  for (auto _ : state) {
    p.pp.dispvalues(0);
    benchmark::DoNotOptimize(p.pp.doc.results.shown.max);
  }
  state.SetLabel("10201 nodes, mode 10 of 10");
}
BENCHMARK(BM_ModeShapeValuesRedraw)->Unit(benchmark::kMillisecond);

void BM_ModeShapeValuesRead(benchmark::State& state) {
  Plate& p = plate();
  for (auto _ : state) {
    p.pp.invalidate();
    p.pp.dispvalues(0);
    benchmark::DoNotOptimize(p.pp.doc.results.shown.max);
  }
  state.SetLabel("10201 nodes, mode 10 of 10");
}
BENCHMARK(BM_ModeShapeValuesRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
