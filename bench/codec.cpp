// Speed of the text-field codec: every result file goes through it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace {

std::vector<double> values(std::size_t n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> ex(-8, 8);
  std::vector<double> v(n);
  for (auto& x : v) x = mant(gen) * std::pow(10.0, ex(gen));
  return v;
}

void WriteDoubles(benchmark::State& state) {
  auto v = values(100000);
  for (auto _ : state) {
    pio::FieldWriter w;
    for (std::size_t i = 0; i < v.size(); ++i) {
      w.num(v[i]);
      if (i % 6 == 5) w.endl();
    }
    benchmark::DoNotOptimize(w.str().data());
  }
  state.SetItemsProcessed(state.iterations() * v.size());
}
BENCHMARK(WriteDoubles);

void ReadDoubles(benchmark::State& state) {
  auto v = values(100000);
  pio::FieldWriter w;
  for (std::size_t i = 0; i < v.size(); ++i) {
    w.num(v[i]);
    if (i % 6 == 5) w.endl();
  }
  std::string text = w.take();
  for (auto _ : state) {
    pio::FieldReader r(text);
    double sum = 0;
    for (std::size_t i = 0; i < v.size(); ++i) sum += r.readDouble();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * v.size());
}
BENCHMARK(ReadDoubles);

void Scientific(benchmark::State& state) {
  auto v = values(100000);
  for (auto _ : state) {
    std::size_t len = 0;
    for (double x : v) len += pio::scientific(x).size();
    benchmark::DoNotOptimize(len);
  }
  state.SetItemsProcessed(state.iterations() * v.size());
}
BENCHMARK(Scientific);

}  // namespace

BENCHMARK_MAIN();
