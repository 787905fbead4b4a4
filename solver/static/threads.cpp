#include "solver/static/threads.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace solver::threads {

int freecores() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const int cores = online > 0 ? static_cast<int>(online) : 1;
  double load[1] = {0.0};
  if (getloadavg(load, 1) != 1) return cores;
  const int others = static_cast<int>(std::lround(std::max(0.0, load[0] - 1.0)));
  return std::clamp(cores - others, 1, cores);
}

void limitlibrarythreads(int n) {
  n = std::max(1, n);
#ifdef _OPENMP
  omp_set_dynamic(1);
#endif
  // The BLAS, when it is OpenBLAS, is told directly; another BLAS keeps its
  // own setting.
  using SetThreads = void (*)(int);
  static const auto openblas = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (openblas) openblas(n);
}

}  // namespace solver::threads
