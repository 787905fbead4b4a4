// The numeric data grid on a model of 100 000 nodes and 99 000 bars: the
// window opened on the node table (both grids laid out and shown), and one
// coordinate typed and stored (the edit closed with Enter, the node written
// back and both grids shown again).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <cstdlib>

#include "grid/gridwindow.h"
#include "tests/support/scene.h"

namespace {

constexpr int kNodes = 100000;

model::Document& bigmodel() {
  static model::Document d = [] {
    model::Document doc;
    testscene::sizetables(doc, {kNodes, kNodes, 100, 5, 10, 10, 4});
    testscene::settypes(doc.model);
    model::Model& m = doc.model;
    m.eltypename[1] = "Bar";
    m.groupprop(0, 0) = 1;
    m.groupname[1] = "GR 1";
    for (int n = 1; n <= kNodes; ++n) testscene::addnode(m, 0.001f * n, 1.0f / n, -0.5f * n);
    for (int e = 1; e < kNodes - 1000; ++e) testscene::addelement(m, 1, {e, e + 1}, 1);
    return doc;
  }();
  return d;
}

void BM_OpenNodeTable(benchmark::State& state) {
  model::Document& d = bigmodel();
  for (auto _ : state) {
    grid::GridWindow w(d, {});
    w.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w.models[0]->rowCount());
  }
}
BENCHMARK(BM_OpenNodeTable)->Unit(benchmark::kMillisecond);

void BM_SaveOneEdit(benchmark::State& state) {
  model::Document& d = bigmodel();
  grid::GridWindow w(d, {});
  w.tabs[1]->setCurrentIndex(grid::kNodes);
  w.show();
  QApplication::processEvents();
  int row = 50000;
  for (auto _ : state) {
    w.selectcells(1, row, row, 2, 2);
    w.startedit(1);
    w.textEditor->setText("12.5");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.textEditor, &enter);
    QApplication::processEvents();
    ++row;
  }
  if (d.model.nodes(0, 50000, 0) != 12.5f) state.SkipWithError("the edit was not stored");
}
BENCHMARK(BM_SaveOneEdit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
