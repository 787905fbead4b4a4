// Ten natural modes of a square plate of 70 x 70 four-node shells (type 9,
// analysis type 3): 5041 nodes, 30 246 equations, band width 438. The model
// goes through the geometry, stiffness and mass stages once; the benchmark
// times the frequency stage (matrix file read, factorisation, iteration,
// mode file), and the mass stage separately.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "solver/driver/driver.h"
#include "solver/dynamics/dynamics.h"

using namespace solver;
namespace fs = std::filesystem;

namespace {

constexpr int kSpans = 70;
constexpr int kSide = kSpans + 1;

int node(int i, int j) { return j * kSide + i + 1; }

void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

struct Plate {
  fs::path root;
  RunState rs;
  NullReporter rep;

  Plate() {
    root = fs::temp_directory_path() / ("bench_frequencies_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::copy_file(fs::path(FEA_SOURCE_DIR) / "data" / "ELTYP.DAT", root / "bin" / "ELTYP.DAT");
    writeFile(root / "bin" / "decmem.DAT", "100000\r\n100000\r\n100000\r\n100\r\n100\r\n100\r\n4\r\n");
    const std::string base = (root / "plate").string();

    // Steel plate 7000 x 7000 x 20, edges held in DX, DY and DZ; one load
    // case of nodal masses on the middle node.
    std::ostringstream tek, vpl;
    tek << kSide * kSide << "," << kSpans * kSpans << "\r\n";
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) tek << 100 * i << "," << 100 * j << ",0\r\n";
    for (int j = 0; j < kSpans; ++j)
      for (int i = 0; i < kSpans; ++i)
        tek << "9\r\n" << node(i, j) << "," << node(i + 1, j) << "," << node(i + 1, j + 1) << ","
            << node(i, j + 1) << ",1\r\n";
    int ncons = 0;
    std::ostringstream recs;
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i)
        if (i == 0 || j == 0 || i == kSpans || j == kSpans)
          for (int d = 1; d <= 3; ++d, ++ncons) recs << node(i, j) << "," << d << ",0\r\n";
    vpl << ncons << "\r\n" << recs.str();
    std::string mlt = "1\r\n\"Plate\"\r\n210000\r\n0.3\r\n7.85E-09\r\n20\r\n0\r\n0\r\n";
    for (int k = 7; k <= 12; ++k) mlt += "0\r\n";
    for (int k = 0; k < 6; ++k) mlt += "0,0,0,0,0,0\r\n";
    writeFile(base + ".tek", tek.str());
    writeFile(base + ".vpl", vpl.str());
    writeFile(base + ".mlt", mlt);
    writeFile(base + ".lcd", "2\r\n\"Loads\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\"Mass\"\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    writeFile(base + ".knk", "0\r\n1\r\n" + std::to_string(node(kSpans / 2, kSpans / 2)) + ",3,0.001\r\n");
    writeFile(base + ".ell", "0\r\n0\r\n");
    writeFile(root / "bin" / "VOD.CTR", "\"" + base + "\"\r\n1,1,3,0,1,0,0,0\r\n");

    if (!startwindow(rs, (root / "bin").string() + "/", rep)) throw std::runtime_error("start failed");
    StageTable st = defaultstages();
    st.frequencies = [](RunState&, StageReporter&) {};
    stagewindow(rs, rep, st);
  }
  ~Plate() { fs::remove_all(root); }
};

Plate& plate() {
  static Plate p;
  return p;
}

void BM_FrequencyStage(benchmark::State& state) {
  Plate& p = plate();
  for (auto _ : state) dynamics::frequencies(p.rs, p.rep);
  state.counters["equations"] = static_cast<double>(p.rs.nnodes) * p.rs.ndof;
  state.counters["bandwidth"] = p.rs.bandwidth;
}
BENCHMARK(BM_FrequencyStage)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_MassStage(benchmark::State& state) {
  Plate& p = plate();
  for (auto _ : state) dynamics::massmatrix(p.rs, p.rep);
}
BENCHMARK(BM_MassStage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
