#include "solver/static/threads.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace solver::threads {

int freecores() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const int cores = online > 0 ? static_cast<int>(online) : 1;
  // The one-minute load average lags: work that started a few seconds ago
  // hardly shows in it. The count of threads runnable now (the fourth
  // field of /proc/loadavg, this one among them) shows it at once; the
  // larger of the two counts.
  double others = 0.0;
  double load[1] = {0.0};
  if (getloadavg(load, 1) == 1) others = std::max(others, load[0] - 1.0);
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    double a = 0, b = 0, c = 0;
    int running = 0, total = 0;
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &total) == 5)
      others = std::max(others, static_cast<double>(running - 1));
    std::fclose(f);
  }
  return std::clamp(cores - static_cast<int>(std::lround(others)), 1, cores);
}

namespace {

// A function of a library the process has loaded, or null.
template <class Fn>
Fn libraryfunction(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

void limitlibrarythreads(int n) {
  n = std::max(1, n);
  // The BLAS, when it is OpenBLAS, is told directly; another BLAS keeps its
  // own setting. OpenBLAS starts its threads again whenever it is told a
  // count: it is told only a change.
  using SetThreads = void (*)(int);
  using GetThreads = int (*)();
  static const auto set = libraryfunction<SetThreads>("openblas_set_num_threads");
  static const auto get = libraryfunction<GetThreads>("openblas_get_num_threads");
  if (set && (!get || get() != n)) set(n);
  // The OpenMP loops inside the libraries (CHOLMOD's) ask for a team of
  // their own size, and the runtime's idle threads spin for a while before
  // they sleep: on a busy machine they take the cores from the threads that
  // work. On one thread the loops run on the calling thread, without a team.
  using SetLevels = void (*)(int);
  static const auto levels = libraryfunction<SetLevels>("omp_set_max_active_levels");
  if (levels) levels(n == 1 ? 0 : 1);
}

void stopidlelibrarythreads() {
  // OpenBLAS starts a thread per core when it is loaded, and each spins for
  // a while before it sleeps. Derbin calls the BLAS on one thread: the
  // threads are stopped (OpenBLAS would start them again for a call on
  // more than one).
  limitlibrarythreads(1);
  using Shutdown = int (*)();
  static const auto shutdown = libraryfunction<Shutdown>("blas_thread_shutdown_");
  if (shutdown) shutdown();
}

}  // namespace solver::threads
