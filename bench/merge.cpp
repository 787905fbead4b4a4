// Merging a pasted n x n mesh of four-node shells onto itself: the mesh is
// copied and pasted where it lies, then the pasted nodes (the selection
// the paste leaves) are merged into the originals and the pasted elements
// into theirs. Arguments: mesh divisions n; (n + 1)^2 nodes are pasted.
// 316 pastes about 100 000 nodes, 446 about twice as many.
//
// BM_CheckJoins: the look-over before an analysis (nodes of no element,
// nodes closer than their tolerance with no element joining them, ends and
// free edges on other elements) on the mesh alone, joined (argument 0),
// and with its pasted copy lying on it, every node of it one such pair
// (argument 1), with a node of no element beside every tenth node of the
// mesh (argument 2), with one node of no element far off, at (4e7, 4e7, 0)
// (argument 3), with a second part far off there, 10 x 10 shells 1000
// wide (argument 4), and with a column of ten beams standing on the
// middle of a shell, named as an end on its face (argument 5: every
// element looked up for the column's ends), and the mesh alone moved
// along x to 1e6, 4e6 and 1.6e7 (arguments 6, 7, 8: its unit elements at
// six digits of their coordinates, then finer than their digits, then one
// unit of the last place of a single-precision coordinate, said once and
// not looked into); and the merge of the pairs it names, once. 250 is a plate of 250 x 250 shells; 316 has 100 489
// nodes, 547 300 304.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "editing/clipboard.h"
#include "editing/joincheck.h"
#include "editing/merge.h"
#include "editing/selection.h"
#include "tests/editing/fixture.h"

namespace {

// CPU time of this thread: the figure on a machine shared with other jobs.
double threadcpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Mesh : EditFixture {
  explicit Mesh(int n, bool paste = true, float x0 = 0)
      : EditFixture({.nn = 2 * (n + 1) * (n + 1), .ne = 2 * n * n, .nbc = 10, .ng = 2, .ngr = 10,
                     .nedge = 5, .nlc = 1}) {
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) node(x0 + static_cast<float>(i), static_cast<float>(j), 0);
    auto id = [n](int i, int j) { return i * (n + 1) + j + 1; };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) element(6, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
    if (!paste) return;
    editing::selectallnodes(sel, m, set, ps);
    editing::selectallelements(sel, m, set);
    editing::copyselected(d, editing::SelectKinds{.nodes = true, .elements = true});
    editing::clearall(sel);
    if (editing::pasteselected(d, ps, nullptr) != editing::PasteResult::Pasted) std::abort();
  }
};

void BM_MergePastedMesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Mesh pasted(n);
  int merged = 0, removed = 0;
  double nodetime = 0, cpu = 0;
  for (auto _ : state) {
    model::Document d = pasted.d;  // not timed
    const double c0 = threadcpu();
    const auto t0 = std::chrono::steady_clock::now();
    merged = editing::findmergenodes(d, d.options.mergetol);
    const auto tn = std::chrono::steady_clock::now();
    removed = editing::mergeelements(d);
    const auto t1 = std::chrono::steady_clock::now();
    cpu = (threadcpu() - c0) * 1e3;
    nodetime = std::chrono::duration<double, std::milli>(tn - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["pasted nodes"] = (n + 1) * (n + 1);
  state.counters["merged nodes"] = merged;
  state.counters["removed elements"] = removed;
  state.counters["node merge ms"] = nodetime;
  state.counters["cpu ms"] = cpu;
}
BENCHMARK(BM_MergePastedMesh)
    ->Arg(100)
    ->Arg(316)
    ->Arg(446)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CheckJoins(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const float far[] = {1e6f, 4e6f, 1.6e7f};
  Mesh mesh(n, kind == 1, kind >= 6 ? far[kind - 6] : 0);
  if (kind == 2) {
    const int count = mesh.m.nodecount();
    for (int i = 1; i <= count; i += 10) mesh.node(mesh.m.nodes(0, i, 0) + 0.3f, mesh.m.nodes(0, i, 1), 0);
  }
  if (kind == 3) mesh.node(4e7f, 4e7f, 0);
  if (kind == 4) {
    const int first = mesh.m.nodecount() + 1;
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) mesh.node(4e7f + 1000.0f * i, 4e7f + 1000.0f * j, 0);
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) {
        const int a = first + i * 11 + j;
        mesh.element(6, {a, a + 11, a + 12, a + 1});
      }
  }
  if (kind == 5) {
    const float at = static_cast<float>(n / 2) + 0.5f;
    int below = mesh.node(at, at, 0);
    for (int k = 1; k <= 10; ++k) {
      const int above = mesh.node(at, at, static_cast<float>(k));
      mesh.element(7, {below, above});
      below = above;
    }
  }
  editing::JoinCheck c;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = threadcpu();
    c = editing::checkjoins(mesh.m);
    cpu = (threadcpu() - c0) * 1e3;
  }
  // The merge the check offers, once, on a copy.
  model::Document d = mesh.d;
  const double c1 = threadcpu();
  state.counters["merged"] = editing::mergepairs(d, c.pairs);
  state.counters["merge cpu ms"] = (threadcpu() - c1) * 1e3;
  state.counters["nodes"] = mesh.m.nodecount();
  state.counters["loose"] = static_cast<double>(c.loose.size());
  state.counters["pairs"] = static_cast<double>(c.pairs.size());
  state.counters["tees"] = static_cast<double>(c.tees.size());
  state.counters["cracks"] = static_cast<double>(c.cracks.size());
  state.counters["finer than digits"] = static_cast<double>(c.fine.size());
  state.counters["cpu ms"] = cpu;
}
BENCHMARK(BM_CheckJoins)
    ->ArgsProduct({{100, 250, 316, 446, 547}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
