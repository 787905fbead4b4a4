// Speed of the DXF import: a drawing of n x n 3DFACE squares, read as
// construction lines only and meshed face by face, and of n * n LINEs.
#include <benchmark/benchmark.h>

#include <string>

#include "exchange/dxf.h"
#include "geometry/patchmesh.h"
#include "model/startup.h"

namespace {

// Builds DXF text with one 3DFACE per unit square of an n x n grid, on layer "Plate" at z 0. Group
// codes 10/20/30 through 13/23/33 give the four corners, (i, j), (i+1, j), (i+1, j+1) and (i,
// j+1), so n = 2 gives four faces.
std::string faces(int n) {
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const std::string x0 = std::to_string(i), x1 = std::to_string(i + 1);
      const std::string y0 = std::to_string(j), y1 = std::to_string(j + 1);
      s += "0\n3DFACE\n8\nPlate\n10\n" + x0 + "\n20\n" + y0 + "\n30\n0\n11\n" + x1 + "\n21\n" + y0 +
           "\n31\n0\n12\n" + x1 + "\n22\n" + y1 + "\n32\n0\n13\n" + x0 + "\n23\n" + y1 + "\n33\n0\n";
    }
  return s + "0\nENDSEC\n0\nEOF\n";
}

// Builds n * n LINEs on layer "Frame". Line i runs from (i, 0) to (i, 10), so no two lines share
// an end.
std::string lines(int n) {
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < n * n; ++i)
    s += "0\nLINE\n8\nFrame\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n11\n" + std::to_string(i) +
         "\n21\n10\n31\n0\n";
  return s + "0\nENDSEC\n0\nEOF\n";
}

// Table sizes grow with n * n so that every entity fits. For n = 50, slots 1 to 7 get 20010,
// 10010, 10, 10, 10010, 200 and 2; slot 0 of values is never read.
void setup(model::Document& p, int n) {
  model::Model& m = p.model;
  const int entities = 4 * n * n + 10;
  const int values[8] = {0, 8 * n * n + 10, 4 * n * n + 10, 10, 10, entities, 200, 2};
  for (int k = 1; k <= 7; ++k) m.modelsize[k] = model::Variant(values[k]);
  model::redimmodel(p);
  m.neltypes = 17;
  const int nodes[18] = {0, 2, 3, 3, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 2, 2, 1, 2};
  for (int t = 0; t <= 17; ++t) m.eltypenodes[t] = nodes[t];
  model::newmodeldefaults(p, {});
  p.work.dxfsettings(0, 0) = 1;
  for (int k = 1; k <= 4; ++k) p.work.dxfsettings(k, 0) = 1;
}

void Faces(benchmark::State& state, bool meshed) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = faces(n);
  model::Document p;
  setup(p, n);
  // The face setting's column 1 is 2 when meshed and 0 otherwise; this is the only difference
  // between the two face benchmarks.
  p.work.dxfsettings(exchange::kDxfFace, 1) = meshed ? 2 : 0;
  for (auto _ : state) {
    // Reset at the start of every round, so each import begins from the same value rather than the
    // one the previous import left.
    p.model.patches(0, 0, 0) = 0;
    const exchange::DxfImport r = exchange::importdxftext(p, text, "bench.dxf", geometry::meshimportedpatch);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  // One item per face, n * n per round.
  state.SetItemsProcessed(state.iterations() * n * n);
}
void FacesAsLines(benchmark::State& state) { Faces(state, false); }
void FacesMeshed(benchmark::State& state) { Faces(state, true); }
BENCHMARK(FacesAsLines)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(FacesMeshed)->Arg(50)->Arg(70)->Unit(benchmark::kMillisecond);

// Lines passes no mesher and resets nothing between rounds.
void Lines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = lines(n);
  model::Document p;
  setup(p, n);
  for (auto _ : state) {
    const exchange::DxfImport r = exchange::importdxftext(p, text, "bench.dxf");
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(Lines)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
