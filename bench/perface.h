#pragma once
// Time per shell of the drawing benchmarks, and the speed-up of the fast
// drawing over the per-face path kept for comparison, from one run.
//
// A benchmark named "<name>/<path>/<div>" with <path> "reference" or
// "fast" reports the time per shell in the counter "per_shell"; after the
// run, main prints fast against reference for each name and size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace perface {

// The scene of one division, made on first use and kept for the run.
template <class Scene>
Scene& scene(int div) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  auto& p = scenes[div];
  if (!p) p = std::make_unique<Scene>(div);
  return *p;
}

// Seconds per shell: shown as a time per shell next to the time per redraw.
inline void count(benchmark::State& state, int shells) {
  state.counters["per_shell"] =
      benchmark::Counter(shells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      // name/path/div (google benchmark may add "/real_time" and the like)
      const auto a = name.find('/');
      const auto b = a == std::string::npos ? a : name.find('/', a + 1);
      if (b == std::string::npos) continue;
      const std::string path = name.substr(a + 1, b - a - 1);
      const std::string key = name.substr(0, a) + " " + name.substr(b + 1);
      const auto c = r.counters.find("per_shell");
      if (c == r.counters.end()) continue;
      (path == "fast" ? fast_ : reference_)[key] = c->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %14s %14s %8s\n", "per shell", "reference us", "fast us", "ratio");
    for (const auto& [key, ref] : reference_) {
      const auto f = fast_.find(key);
      if (f == fast_.end() || f->second <= 0) continue;
      std::printf("%-44s %14.3f %14.3f %8.2f\n", key.c_str(), ref * 1e6, f->second * 1e6, ref / f->second);
    }
  }

 private:
  std::map<std::string, double> reference_, fast_;
};

inline int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace perface
