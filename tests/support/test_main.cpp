#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if FEA_TEST_WIDGETS
#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

// A test program linked to OpenBLAS would start a thread per core when the
// library loads, each spinning a while before it sleeps: the tests call the
// BLAS on one thread, as derbin does, and the library is set to one thread
// before its start-up code runs (a count in the environment is left to the
// library). A test of more threads sets its count itself.
extern "C" {
extern int blas_cpu_number __attribute__((weak));
extern int blas_num_threads __attribute__((weak));
}

namespace {

void oneblasthread(int, char**, char** envp) {
  if (&blas_cpu_number == nullptr || &blas_num_threads == nullptr) return;
  static constexpr char kName[] = "OPENBLAS_NUM_THREADS=";
  for (std::size_t n = 0; envp && envp[n]; ++n)
    if (std::strncmp(envp[n], kName, sizeof kName - 1) == 0) return;
  if (blas_cpu_number == 0) {
    blas_cpu_number = 1;
    blas_num_threads = 1;
  }
}

}  // namespace

#if defined(__linux__)
__attribute__((section(".preinit_array"), used)) static void (*testblasthreads)(int, char**, char**) = oneblasthread;
#endif

// Every test program gets an application object: the tests of the window
// layers one of the widgets on the offscreen platform, the others a core
// one (for the processes some of them start).
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
