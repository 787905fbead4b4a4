// Band solver against LAPACK's band Cholesky (dpbtrf/dpbtrs) on the static
// system of a square plate of four-node shell elements, clamped on all four
// edges, with two load cases. Nodes are numbered row by row, so an element
// joins nodes n + 2 apart and the band is 6 x (n + 3) columns, diagonal
// included, for n x n elements.
//
//   bench_band_solver [--plate=N] [google benchmark flags]
//
// N = 100 (the default) gives 10 201 nodes and 61 206 equations. Both
// solvers use every core (OMP_NUM_THREADS / OPENBLAS_NUM_THREADS limit
// them). The program prints the time ratio and the largest difference of
// the two answers, relative to the largest displacement of each load case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "solver/static/bandsolver.h"

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info,
             std::size_t uplolen);
void dpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab,
             const int* ldab, double* b, const int* ldb, int* info, std::size_t uplolen);
}

namespace {

constexpr int kDof = 6;
constexpr int kCases = 2;
constexpr double kPenalty = 1e30;

// Stiffness of a square shell element of side h in the XY plane, freedoms
// per node DX, DY, DZ, RX, RY, RZ: plane-stress membrane and thick-plate
// bending with transverse shear, both with 2 x 2 Gauss points. RZ has no
// stiffness.
std::vector<double> shellElement(double h, double e, double nu, double t) {
  std::vector<double> ke(24 * 24, 0.0);
  const double g = 0.5773502691896258;
  const double xi[4] = {-1, 1, 1, -1}, eta[4] = {-1, -1, 1, 1};
  const double dm = e * t / (1 - nu * nu);
  const double db = e * t * t * t / (12 * (1 - nu * nu));
  const double ds = 5.0 / 6.0 * e / (2 * (1 + nu)) * t;
  const double jac = h * h / 4.0;
  for (int gp = 0; gp < 4; ++gp) {
    const double s = xi[gp] * g, r = eta[gp] * g;
    double n[4], nx[4], ny[4];
    for (int a = 0; a < 4; ++a) {
      n[a] = 0.25 * (1 + xi[a] * s) * (1 + eta[a] * r);
      nx[a] = 0.25 * xi[a] * (1 + eta[a] * r) * 2.0 / h;
      ny[a] = 0.25 * eta[a] * (1 + xi[a] * s) * 2.0 / h;
    }
    // Strain rows over the 24 freedoms: membrane (3), curvature (3), shear (2).
    double bm[3][24] = {}, bb[3][24] = {}, bs[2][24] = {};
    for (int a = 0; a < 4; ++a) {
      const int o = a * kDof;
      bm[0][o + 0] = nx[a];
      bm[1][o + 1] = ny[a];
      bm[2][o + 0] = ny[a];
      bm[2][o + 1] = nx[a];
      // Normal rotations: beta_x = RY, beta_y = -RX.
      bb[0][o + 4] = nx[a];
      bb[1][o + 3] = -ny[a];
      bb[2][o + 4] = ny[a];
      bb[2][o + 3] = -nx[a];
      bs[0][o + 2] = nx[a];
      bs[0][o + 4] = -n[a];
      bs[1][o + 2] = ny[a];
      bs[1][o + 3] = n[a];
    }
    const double d3[3][3] = {{1, nu, 0}, {nu, 1, 0}, {0, 0, (1 - nu) / 2}};
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) {
        double v = 0;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q)
            v += d3[p][q] * (dm * bm[p][i] * bm[q][j] + db * bb[p][i] * bb[q][j]);
        v += ds * (bs[0][i] * bs[0][j] + bs[1][i] * bs[1][j]);
        ke[i * 24 + j] += v * jac;
      }
  }
  return ke;
}

struct Plate {
  int n = 0;           // elements per side
  int neq = 0;         // equations solved
  int cols = 0;        // band columns
  std::vector<double> band;   // rows 0..neq, (cols + 1) values each
  std::vector<double> loads;  // case c, equation e at c * (neq + 1) + e
  std::size_t stride() const { return static_cast<std::size_t>(cols) + 1; }
};

// Assembles, constrains and loads the plate as the static stage does:
// clamped edges by the penalty method, freedoms without stiffness (RZ)
// fixed by the zero-diagonal rule.
Plate buildPlate(int n) {
  Plate p;
  p.n = n;
  const int side = n + 1;
  const int nnodes = side * side;
  p.neq = nnodes * kDof;
  p.cols = kDof * (n + 3);
  p.band.assign((static_cast<std::size_t>(p.neq) + 1) * p.stride(), 0.0);
  p.loads.assign(static_cast<std::size_t>(kCases) * (p.neq + 1), 0.0);
  const std::vector<double> ke = shellElement(1.0 / n, 2.1e5, 0.3, 0.02);
  auto at = [&](int i, int c) -> double& { return p.band[static_cast<std::size_t>(i) * p.stride() + c]; };
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const int nodes[4] = {r * side + c + 1, r * side + c + 2, (r + 1) * side + c + 2,
                            (r + 1) * side + c + 1};
      int eq[24];
      for (int a = 0; a < 4; ++a)
        for (int d = 0; d < kDof; ++d) eq[a * kDof + d] = (nodes[a] - 1) * kDof + d + 1;
      for (int i = 0; i < 24; ++i)
        for (int j = i; j < 24; ++j) {
          const int lo = std::min(eq[i], eq[j]), hi = std::max(eq[i], eq[j]);
          const int m = hi - lo + 1;
          at(lo, m) += ke[i * 24 + j];
          if (m > at(lo, 0)) at(lo, 0) = m;
        }
    }
  // Load case 1: a uniform pressure; case 2: an in-plane force and a
  // moment near the middle.
  for (int node = 1; node <= nnodes; ++node) p.loads[(node - 1) * kDof + 3] = -1.0 / nnodes;
  const int mid = (side / 2) * side + side / 2 + 1;
  p.loads[(p.neq + 1) + (mid - 1) * kDof + 1] = 50.0;
  p.loads[(p.neq + 1) + (mid - 1) * kDof + 4] = 2.0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      if (r != 0 && c != 0 && r != n && c != n) continue;
      for (int d = 1; d <= kDof; ++d) {
        const int e = (r * side + c) * kDof + d;
        at(e, 1) = kPenalty;
        p.loads[e] = 0.0 * kPenalty;
      }
    }
  for (int e = 1; e <= p.neq; ++e)
    if (std::fabs(at(e, 1)) <= 1e-10) {
      at(e, 1) = kPenalty;
      for (int c = 0; c < kCases; ++c) p.loads[c * (p.neq + 1) + e] = 0.0;
    }
  return p;
}

int plateSize = 100;
const Plate& plate() {
  static const Plate p = buildPlate(plateSize);
  return p;
}

std::vector<double> oursAnswer, lapackAnswer;
// Ratio of the largest to the smallest pivot of the Cholesky factor over
// the freedoms not held by a penalty: a lower estimate of the condition of
// the system the two solvers share.
double pivotRatio = 1.0;
double oursBest = 0, lapackBest = 0;        // wall time
double oursCpuBest = 0, lapackCpuBest = 0;  // processor time of all threads

void record(double& best, double t) { best = best == 0 ? t : std::min(best, t); }

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void BM_BandSolver(benchmark::State& state) {
  const Plate& p = plate();
  for (auto _ : state) {
    std::vector<double> k = p.band, l = p.loads;
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    solver::statics::solveBand({k.data(), p.stride(), p.neq},
                               {l.data(), kCases, static_cast<std::size_t>(p.neq) + 1});
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    record(oursBest, t);
    record(oursCpuBest, cpuSeconds() - c0);
    if (std::getenv("FEA_BENCH_VERBOSE")) std::printf("  band solver %.3f s\n", t);
    oursAnswer = std::move(l);
  }
  state.counters["equations"] = p.neq;
  state.counters["band"] = p.cols;
}

void BM_LapackDpbtrf(benchmark::State& state) {
  const Plate& p = plate();
  int kd = 0;
  for (int i = 1; i <= p.neq; ++i)
    kd = std::max(kd, static_cast<int>(p.band[i * p.stride()]) - 1);
  const int ldab = kd + 1, n = p.neq, nrhs = kCases, ldb = p.neq;
  for (auto _ : state) {
    // Lower storage: column j of AB is row j of the upper band.
    std::vector<double> ab(static_cast<std::size_t>(ldab) * n, 0.0);
    for (int j = 1; j <= n; ++j)
      std::memcpy(&ab[static_cast<std::size_t>(j - 1) * ldab], &p.band[j * p.stride() + 1],
                  sizeof(double) * ldab);
    std::vector<double> b(static_cast<std::size_t>(ldb) * nrhs);
    for (int c = 0; c < nrhs; ++c)
      for (int e = 1; e <= n; ++e) b[c * ldb + e - 1] = p.loads[c * (n + 1) + e];
    int info = 0;
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    dpbtrf_("L", &n, &kd, ab.data(), &ldab, &info, 1);
    if (info == 0) dpbtrs_("L", &n, &kd, &nrhs, ab.data(), &ldab, b.data(), &ldb, &info, 1);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (info != 0) {
      state.SkipWithError("dpbtrf/dpbtrs failed");
      return;
    }
    double big = 0.0, small = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (p.band[j * p.stride() + 1] >= 1e20) continue;  // held by the penalty
      const double d = ab[static_cast<std::size_t>(j - 1) * ldab] * ab[static_cast<std::size_t>(j - 1) * ldab];
      big = std::max(big, d);
      small = small == 0.0 ? d : std::min(small, d);
    }
    if (small > 0.0) pivotRatio = big / small;
    state.SetIterationTime(t);
    record(lapackBest, t);
    record(lapackCpuBest, cpuSeconds() - c0);
    if (std::getenv("FEA_BENCH_VERBOSE")) std::printf("  LAPACK %.3f s\n", t);
    lapackAnswer.assign(static_cast<std::size_t>(kCases) * (n + 1), 0.0);
    for (int c = 0; c < nrhs; ++c)
      for (int e = 1; e <= n; ++e) lapackAnswer[c * (n + 1) + e] = b[c * ldb + e - 1];
  }
}

}  // namespace

BENCHMARK(BM_BandSolver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LapackDpbtrf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--plate=", 8) == 0)
      plateSize = std::max(2, std::atoi(argv[i] + 8));
    else
      args.push_back(argv[i]);
  }
  int nargs = static_cast<int>(args.size());
  benchmark::Initialize(&nargs, args.data());
  const Plate& p = plate();
  int threads = 1;
#ifdef _OPENMP
  threads = omp_get_max_threads();
#endif
  std::printf("plate %d x %d shell elements: %d equations, band %d, %d load cases, %d threads\n",
              p.n, p.n, p.neq, p.cols, kCases, threads);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (oursBest > 0 && lapackBest > 0) {
    double worst = 0;
    for (int c = 0; c < kCases; ++c) {
      double scale = 0, diff = 0;
      for (int e = 1; e <= p.neq; ++e) {
        const std::size_t k = static_cast<std::size_t>(c) * (p.neq + 1) + e;
        scale = std::max(scale, std::fabs(lapackAnswer[k]));
        diff = std::max(diff, std::fabs(oursAnswer[k] - lapackAnswer[k]));
      }
      worst = std::max(worst, scale > 0 ? diff / scale : diff);
    }
    std::printf("best time: band solver %.3f s, LAPACK dpbtrf+dpbtrs %.3f s, ratio %.2f\n", oursBest,
                lapackBest, oursBest / lapackBest);
    std::printf("processor time of all threads: band solver %.3f s, LAPACK %.3f s, ratio %.2f\n",
                oursCpuBest, lapackCpuBest, oursCpuBest / lapackCpuBest);
    // Two stable eliminations of one system differ by round-off times its
    // condition: the limit grows with the pivot ratio.
    const double limit = std::max(1e-12, 64.0 * std::numeric_limits<double>::epsilon() * pivotRatio);
    std::printf("largest relative difference of the answers: %.2e (%s %.1e, pivot ratio %.2e)\n", worst,
                worst <= limit ? "within" : "NOT within", limit, pivotRatio);
  }
  return 0;
}
