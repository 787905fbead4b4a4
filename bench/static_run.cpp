// derbin's whole run on a simply supported square plate of N x N four-node
// shells (type 9, analysis type 3), solved by the band solver and by the
// sparse solver (DERBIN_SOLVER), each run a process of its own: wall time
// and peak memory (the largest resident set of the process).
//
//   bench_static_run [--sizes=100,200] [--modes=100] [--repeat=1] [--keep=DIR]
//                    [--band-program=PATH]
//
// --band-program=PATH runs the band column with another derbin (an earlier
// build, to compare with the program as it was before the sparse solver)
// instead of this build with DERBIN_SOLVER=band.
//
// --keep=DIR leaves the program folder and the models in DIR (for a
// profiler) instead of a temporary folder that is removed at the end.
//
// For every size: the static run (stiffness, static solution, nodal
// forces, line and nodal stresses; two load cases). For the --modes size:
// ten natural modes (stiffness, mass and frequency stages). The plate is
// steel, 1000 x 1000 x 10 in any N, its membrane freedoms and drilling
// rotation held everywhere and DZ held on the edges; load case 1 is a
// uniform pressure as nodal forces, load case 2 a force at the middle.
// Nodes are numbered row by row as calvorn's renumbering leaves a square.
//
// Prints, per run, the time and peak memory of each method and their
// ratios, and the growth exponent of the time between the first two sizes.
// The runs of one size follow each other, so that the ratios are measured
// under the same load of a shared machine.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

// The model "plate" of n x n elements in `dir`.
void writePlate(const fs::path& dir, int n) {
  const int side = n + 1;
  auto node = [&](int i, int j) { return j * side + i + 1; };
  const double h = 1000.0 / n;
  std::ostringstream tek, vpl, knk;
  tek << side * side << "," << n * n << "\r\n";
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) tek << h * i << "," << h * j << ",0\r\n";
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      tek << "9\r\n" << node(i, j) << "," << node(i + 1, j) << "," << node(i + 1, j + 1) << "," << node(i, j + 1)
          << ",1\r\n";
  std::ostringstream recs;
  int ncons = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const bool edge = i == 0 || j == 0 || i == n || j == n;
      for (int d : {1, 2, 6}) recs << node(i, j) << "," << d << ",0\r\n", ++ncons;
      if (edge) recs << node(i, j) << ",3,0\r\n", ++ncons;
    }
  vpl << ncons << "\r\n" << recs.str();
  // Load case 1: 0.01 per unit area on the free nodes; load case 2: 1000
  // at the middle.
  knk << (n - 1) * (n - 1) << "\r\n";
  for (int j = 1; j < n; ++j)
    for (int i = 1; i < n; ++i) knk << node(i, j) << ",3," << -0.01 * h * h << "\r\n";
  knk << "1\r\n" << node(n / 2, n / 2) << ",3,-1000\r\n";
  std::string mlt = "1\r\n\"Plate\"\r\n210000\r\n0.3\r\n7.85E-09\r\n10\r\n0\r\n0\r\n";
  for (int k = 7; k <= 12; ++k) mlt += "0\r\n";
  for (int k = 0; k < 6; ++k) mlt += "0,0,0,0,0,0\r\n";
  const fs::path base = dir / "plate";
  writeFile(base.string() + ".tek", tek.str());
  writeFile(base.string() + ".vpl", vpl.str());
  writeFile(base.string() + ".knk", knk.str());
  writeFile(base.string() + ".mlt", mlt);
  writeFile(base.string() + ".lcd",
            "2\r\n\"Pressure\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\"Point\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  writeFile(base.string() + ".ell", "0\r\n0\r\n");
}

struct Run {
  double seconds = 0;
  double peakmb = 0;
  int status = -1;
};

// Runs derbin in `app` with the control file `flags` on the plate and the
// solver `method`.
Run runderbin(const fs::path& app, const fs::path& model, const std::string& flags, const char* method) {
  writeFile(app / "VOD.CTR", "\"" + (model / "plate").string() + "\"\r\n" + flags + "\r\n");
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(app.c_str()) != 0) _exit(127);
    setenv("DERBIN_SOLVER", method, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);
    execl((app / "derbin").c_str(), "derbin", static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) == pid) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakmb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::vector<int> parseList(const char* s) {
  std::vector<int> v;
  for (const char* p = s; *p;) {
    v.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {100, 200};
  int modes = 100, repeat = 1;
  fs::path keep, bandprogram;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--band-program=", 15) == 0) bandprogram = argv[i] + 15;
    if (std::strncmp(argv[i], "--sizes=", 8) == 0) sizes = parseList(argv[i] + 8);
    else if (std::strncmp(argv[i], "--modes=", 8) == 0) modes = std::atoi(argv[i] + 8);
    else if (std::strncmp(argv[i], "--repeat=", 9) == 0) repeat = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--keep=", 7) == 0) keep = argv[i] + 7;
  }
  // The program folder beside this benchmark's folder in the build.
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
  const fs::path root =
      keep.empty() ? fs::temp_directory_path() / ("bench_static_run_" + std::to_string(getpid())) : keep;
  fs::remove_all(root / "bin");
  fs::create_directories(root / "bin");
  for (const char* f : {"derbin", "ELTYP.DAT", "ELDES.DAT", "PLAT.ELM", "decmem.DAT"})
    if (fs::exists(bin / f)) fs::copy_file(bin / f, root / "bin" / f);
  writeFile(root / "bin" / "decmem.DAT", "1000000\r\n1000000\r\n1000000\r\n100\r\n100\r\n100\r\n4\r\n");
  // The program folder of the band runs: this one, or a copy with the
  // other program in it.
  fs::path bandbin = root / "bin";
  if (!bandprogram.empty()) {
    bandbin = root / "bandbin";
    fs::remove_all(bandbin);
    fs::copy(root / "bin", bandbin);
    fs::copy_file(bandprogram, bandbin / "derbin", fs::copy_options::overwrite_existing);
  }

  std::printf("%-26s %10s %10s %8s %12s %12s %8s\n", "run", "band s", "sparse s", "ratio", "band MB",
              "sparse MB", "ratio");
  std::vector<double> sparseTimes, bandTimes;
  auto row = [&](const std::string& name, const fs::path& model, const std::string& flags) {
    Run best[2];
    for (int k = 0; k < repeat; ++k) {
      int m = 0;
      for (const char* method : {"band", "sparse"}) {
        const Run r = runderbin(m == 0 ? bandbin : root / "bin", model, flags, method);
        if (r.status != 0) std::printf("  %s %s: exit status %d\n", name.c_str(), method, r.status);
        if (k == 0 || r.seconds < best[m].seconds) best[m] = r;
        ++m;
      }
    }
    std::printf("%-26s %10.2f %10.2f %8.3f %12.0f %12.0f %8.3f\n", name.c_str(), best[0].seconds, best[1].seconds,
                best[1].seconds / best[0].seconds, best[0].peakmb, best[1].peakmb, best[1].peakmb / best[0].peakmb);
    std::fflush(stdout);
    return std::make_pair(best[0].seconds, best[1].seconds);
  };
  for (int n : sizes) {
    const fs::path model = root / ("plate" + std::to_string(n));
    fs::create_directories(model);
    writePlate(model, n);
    const auto t = row("static N=" + std::to_string(n), model, "0,0,3,0,1,1,1,1");
    bandTimes.push_back(t.first);
    sparseTimes.push_back(t.second);
    if (n == modes) row("10 modes N=" + std::to_string(n), model, "1,1,3,0,1,0,0,0");
  }
  if (sizes.size() >= 2) {
    const double g = std::log(static_cast<double>(sizes[1]) / sizes[0]);
    std::printf("growth N=%d -> %d: band N^%.2f, sparse N^%.2f\n", sizes[0], sizes[1],
                std::log(bandTimes[1] / bandTimes[0]) / g, std::log(sparseTimes[1] / sparseTimes[0]) / g);
  }
  if (keep.empty()) fs::remove_all(root);
  return 0;
}
