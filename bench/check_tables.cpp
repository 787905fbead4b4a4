// The check of the results on models whose matrix's own round-off moves
// them: uniform cantilever chains of N beams (L 1000) and cantilevers of 8
// beams whose outer half is R times stiffer (tests/dynamics/cantilevers.h),
// each solved by the band solver and by the sparse solver (DERBIN_SOLVER),
// each run a process of its own.
//
//   bench_check_tables [--bin=DIR] [--chains=500,1000,2000,3000,5000]
//                      [--ratios=1,1e3,1e6,1e8,1e9,1e10,1e11,1e12]
//                      [--static-only] [--modes-only] [--keep=DIR]
//
// --bin=DIR runs the derbin of another program folder (an earlier build,
// for the figures before a change) instead of this build's.
//
// Static rows (tip force 1000 along -Y and -Z): the real error of the tip
// (the worse of Y and Z against beam theory) and of the reaction totals of
// ".KRT" (against the load), the estimated relative error and the
// imbalance the run states in its summary, and the verdict. Mode rows (ten
// lowest modes of the steel beams' lumped masses): the real error of the
// frequencies written (the worst of the ten against the model's own
// eigenvalues in quadruple precision) and of the first, the worst estimate
// stated (its summary, or its warning or refusal where it has no summary)
// and the verdict. A refused run writes nothing: its real error is "-".
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/cantilevers.h"

namespace fs = std::filesystem;
using cantilevers::Cantilever;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The model "m" of cantilever c in `dir`; with masses for the modes.
void writeModel(const fs::path& dir, const Cantilever& c, bool masses) {
  std::ostringstream tek, mlt;
  tek << c.beams + 1 << "," << c.beams << "\r\n";
  for (int i = 1; i <= c.beams + 1; ++i) tek << num(c.x(i)) << ",0,0\r\n";
  for (int b = 1; b <= c.beams; ++b) tek << "7\r\n" << b << "," << b + 1 << "," << (c.stiffhalf(b) ? 2 : 1) << "\r\n";
  mlt << "2\r\n";
  for (const double e : {Cantilever::kE, Cantilever::kE * c.ratio}) {
    mlt << "\"G\"\r\n" << num(e) << "\r\n" << Cantilever::kNu << "\r\n" << num(masses ? Cantilever::kRho : 0.0)
        << "\r\n" << Cantilever::kArea << "\r\n0\r\n0\r\n" << Cantilever::kIxx << "\r\n0\r\n" << Cantilever::kIyy
        << "\r\n0\r\n" << Cantilever::kIzz << "\r\n0\r\n";
  }
  for (int k = 0; k < 12; ++k) mlt << "0,0,0,0,0,0\r\n";
  const std::string tip = std::to_string(c.beams + 1);
  const fs::path base = dir / "m";
  writeFile(base.string() + ".tek", tek.str());
  writeFile(base.string() + ".mlt", mlt.str());
  writeFile(base.string() + ".vpl", "6\r\n1,1,0\r\n1,2,0\r\n1,3,0\r\n1,4,0\r\n1,5,0\r\n1,6,0\r\n");
  writeFile(base.string() + ".lcd", "1\r\n\"P\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  writeFile(base.string() + ".knk", "2\r\n" + tip + ",2,-1000\r\n" + tip + ",3,-1000\r\n");
  writeFile(base.string() + ".ell", "0\r\n");
}

struct Run {
  int status = -1;
  std::string out, err;
};

// Runs derbin in `app` on the model in `dir` with the control-file flags
// and the solver `method`.
Run runderbin(const fs::path& app, const fs::path& dir, const std::string& flags, const char* method) {
  writeFile(app / "VOD.CTR", "\"" + (dir / "m").string() + "\"\r\n" + flags + "\r\n");
  const fs::path out = dir / "stdout", err = dir / "stderr";
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(app.c_str()) != 0) _exit(127);
    setenv("DERBIN_SOLVER", method, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(127);
    execl((app / "derbin").c_str(), "derbin", static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

// The number after `label` in `text`, or NaN.
double figureafter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

const char* verdict(const Run& r) {
  if (r.status != 0) return "refused";
  if (r.err.find("WARNING") != std::string::npos) return "warned";
  const bool stated = r.err.find("ESTIMATED RELATIVE ERROR OF") != std::string::npos ||
                      r.err.find("BALANCE THE LOADS TO") != std::string::npos;
  return stated ? "stated" : "silent";
}

std::string fig(double v) {
  if (std::isnan(v)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1e", v);
  return buf;
}

// The whitespace-separated values of a file.
std::vector<double> values(const fs::path& p) {
  std::istringstream in(readFile(p));
  std::vector<double> v;
  std::string s;
  while (in >> s) v.push_back(std::strtod(s.c_str(), nullptr));
  return v;
}

void staticrow(const fs::path& app, const fs::path& dir, const std::string& name, const Cantilever& c) {
  writeModel(dir, c, false);
  for (const char* method : {"band", "sparse"}) {
    const Run r = runderbin(app, dir, "0,1,3,0,1,1,0,0", method);
    double tip = NAN, reaction = NAN;
    if (r.status == 0) {
      // ".RVP": node count and analysis type, then six values a node.
      std::string rvp = readFile(dir / "m.RVP");
      for (char& ch : rvp)
        if (ch == ',') ch = ' ';
      std::istringstream in(rvp);
      std::vector<double> v;
      std::string s;
      while (in >> s && s != "\"END\"") v.push_back(std::strtod(s.c_str(), nullptr));
      const std::size_t at = 2 + static_cast<std::size_t>(c.beams) * 6;
      if (v.size() >= at + 3) {
        const double ey = std::fabs(-v[at + 1] - c.tip(Cantilever::kIzz)) / c.tip(Cantilever::kIzz);
        const double ez = std::fabs(-v[at + 2] - c.tip(Cantilever::kIyy)) / c.tip(Cantilever::kIyy);
        tip = std::max(ey, ez);
      }
      // ".KRT": the totals line "0,FX,FY,FZ,...".
      const std::string krt = readFile(dir / "m.KRT");
      const std::size_t t = krt.find("\n0,");
      if (t != std::string::npos) {
        double f[4] = {};
        std::sscanf(krt.c_str() + t + 3, "%lf,%lf,%lf", &f[0], &f[1], &f[2]);
        reaction = std::max(std::fabs(f[1] - Cantilever::kLoad), std::fabs(f[2] - Cantilever::kLoad)) / Cantilever::kLoad;
      }
    }
    const std::string all = r.out + r.err;
    std::printf("%-14s %-6s %9s %9s %10s %10s  %s\n", name.c_str(), method, fig(tip).c_str(), fig(reaction).c_str(),
                fig(figureafter(all, "worst estimated relative error ")).c_str(),
                fig(figureafter(all, "worst imbalance of reactions and loads ")).c_str(), verdict(r));
    std::fflush(stdout);
  }
}

// The worst estimate of the modes the run states: its summary, or the
// figures of its warning or refusal.
double modeestimate(const Run& r) {
  const std::string all = r.out + r.err;
  if (const double s = figureafter(all, "natural modes: worst estimated relative error "); !std::isnan(s)) return s;
  if (const double s = figureafter(all, "HAS AN ESTIMATED RELATIVE ERROR OF "); !std::isnan(s)) return s;
  // The warning: "ESTIMATED RELATIVE ERROR X IN MODE j, Y IN MODE k (ABOVE ...".
  const std::string label = "FREQUENCIES MAY BE INACCURATE: ESTIMATED RELATIVE ERROR ";
  std::size_t at = all.find(label);
  if (at == std::string::npos) return NAN;
  double worst = 0.0;
  for (at += label.size(); at < all.size() && all[at] != '(';) {
    worst = std::max(worst, std::strtod(all.c_str() + at, nullptr));
    const std::size_t next = all.find(", ", at);
    if (next == std::string::npos || next > all.find('(', at)) break;
    at = next + 2;
  }
  return worst;
}

void moderow(const fs::path& app, const fs::path& dir, const std::string& name, const Cantilever& c) {
  writeModel(dir, c, true);
  const std::vector<double> exact = c.frequencies(10);
  for (const char* method : {"band", "sparse"}) {
    const Run r = runderbin(app, dir, "1,1,3,0,1,0,0,0", method);
    double first = NAN, worst = NAN;
    if (r.status == 0) {
      // ".EIG": analysis type and node count, then per mode its period
      // and shape.
      const std::vector<double> v = values(dir / "m.EIG");
      const std::size_t n = static_cast<std::size_t>(c.beams + 1) * 6;
      worst = 0.0;
      for (std::size_t j = 0; j < exact.size() && 2 + j * (n + 1) < v.size(); ++j) {
        const double e = std::fabs(1.0 / v[2 + j * (n + 1)] - exact[j]) / exact[j];
        if (j == 0) first = e;
        worst = std::max(worst, e);
      }
    }
    std::printf("%-14s %-6s %9s %9s %10s  %s\n", name.c_str(), method, fig(first).c_str(), fig(worst).c_str(),
                fig(modeestimate(r)).c_str(), verdict(r));
    std::fflush(stdout);
  }
}

std::vector<double> parseList(const char* s) {
  std::vector<double> v;
  for (const char* p = s; *p;) {
    v.push_back(std::strtod(p, nullptr));
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> chains = {500, 1000, 2000, 3000, 5000};
  std::vector<double> ratios = {1, 1e3, 1e6, 1e8, 1e9, 1e10, 1e11, 1e12};
  bool statics = true, modes = true;
  fs::path keep, bin = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
  const char* usage =
      "usage: bench_check_tables [--bin=DIR] [--chains=500,1000,2000,3000,5000]\n"
      "                          [--ratios=1,1e3,1e6,1e8,1e9,1e10,1e11,1e12]\n"
      "                          [--static-only] [--modes-only] [--keep=DIR]\n"
      "The real error of cantilever chains and of cantilevers with a stiff outer half\n"
      "beside the estimate derbin states and its verdict, band and sparse, static and modes.\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--bin=", 6) == 0) bin = fs::absolute(argv[i] + 6);
    else if (std::strncmp(argv[i], "--chains=", 9) == 0) chains = parseList(argv[i] + 9);
    else if (std::strncmp(argv[i], "--ratios=", 9) == 0) ratios = parseList(argv[i] + 9);
    else if (std::strcmp(argv[i], "--static-only") == 0) modes = false;
    else if (std::strcmp(argv[i], "--modes-only") == 0) statics = false;
    else if (std::strncmp(argv[i], "--keep=", 7) == 0) keep = argv[i] + 7;
    else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(usage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "bench_check_tables: unknown argument %s\n%s", argv[i], usage);
      return 2;
    }
  }
  for (const double n : chains)
    if (!(n >= 2 && n <= 1e6 && n == std::floor(n))) {
      std::fprintf(stderr, "bench_check_tables: a chain of %g beams: give a whole number from 2 to 1000000\n", n);
      return 2;
    }
  for (const double r : ratios)
    if (!(r > 0 && std::isfinite(r))) {
      std::fprintf(stderr, "bench_check_tables: a ratio of %g: give a positive number\n", r);
      return 2;
    }
  if (!fs::exists(bin / "derbin")) {
    std::fprintf(stderr, "bench_check_tables: no derbin in %s\n", bin.c_str());
    return 2;
  }
  const fs::path root =
      keep.empty() ? fs::temp_directory_path() / ("bench_check_tables_" + std::to_string(getpid())) : keep;
  const fs::path app = root / "bin", dir = root / "model";
  fs::remove_all(app);
  fs::create_directories(app);
  fs::create_directories(dir);
  for (const char* f : {"derbin", "ELTYP.DAT", "ELDES.DAT", "PLAT.ELM"})
    if (fs::exists(bin / f)) fs::copy_file(bin / f, app / f);
  writeFile(app / "decmem.DAT", "1000000\r\n1000000\r\n1000000\r\n100\r\n100\r\n100\r\n4\r\n");

  std::vector<std::pair<std::string, Cantilever>> rows;
  for (const double n : chains) rows.push_back({"chain " + std::to_string(static_cast<int>(n)), Cantilever{static_cast<int>(n), 1.0}});
  for (const double r : ratios) {
    char name[32];
    std::snprintf(name, sizeof name, "ratio %g", r);
    rows.push_back({name, Cantilever{8, r}});
  }
  if (statics) {
    std::printf("static: real error of the tip and of the reactions, stated estimate and imbalance, verdict\n");
    std::printf("%-14s %-6s %9s %9s %10s %10s  %s\n", "model", "solver", "tip", "reaction", "estimate", "imbalance",
                "verdict");
    for (const auto& [name, c] : rows) staticrow(app, dir, name, c);
  }
  if (modes) {
    std::printf("modes: real error of the first and of the worst of ten frequencies, stated estimate, verdict\n");
    std::printf("%-14s %-6s %9s %9s %10s  %s\n", "model", "solver", "first", "worst", "estimate", "verdict");
    for (const auto& [name, c] : rows) moderow(app, dir, name, c);
  }
  if (keep.empty()) fs::remove_all(root);
  return 0;
}
