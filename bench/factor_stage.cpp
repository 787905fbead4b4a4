// The factorisation of the static stage against the sparse library's own
// on the same matrix: the stiffness matrix a static run of derbin left in
// "<model>.MAT", its freedoms held by the constraints of "<model>.vpl" (the
// penalty on their diagonals) as the static stage holds them. Times, each
// after the symbolic analysis:
//
// - the static stage's factorisation (sparse method): the matrix's values
//   lent to it and given back from the matrix file, as the stage does;
// - the same with the values given back from the free freedoms' matrix;
// - CHOLMOD's cholmod_factorize on the free freedoms' matrix (its upper
//   triangle in the model's numbering), analysed by cholmod_analyze with
//   the same settings (supernodal, AMD with METIS where AMD leaves much
//   fill), the BLAS on one thread as in derbin.
//
//   bench_factor_stage --model=DIR/plate [--repeat=3]
//
// Run derbin on the model first (a static run writes ".MAT").
#include <cholmod.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/modelreaders.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/threads.h"

using namespace solver;
using namespace solver::sparse;

namespace {

// Wall and user seconds of a part of the run.
struct Times {
  double wall = 1e300, user = 1e300;
};
double usernow() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec) + 1e-6 * static_cast<double>(r.ru_utime.tv_usec);
}
struct Clock {
  std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
  double user0 = usernow();
  Times read() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(), usernow() - user0};
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string base;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--model=", 0) == 0) base = a.substr(8);
    else if (a.rfind("--repeat=", 0) == 0) repeat = std::max(1, std::atoi(a.c_str() + 9));
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (base.empty()) {
    std::fprintf(stderr, "--model=DIR/NAME is needed\n");
    return 2;
  }
  threads::limitlibrarythreads(1);
  const std::string mat = base + ".MAT";
  if (!isSparseFile(mat)) {
    std::fprintf(stderr, "%s is no matrix file of the sparse layout\n", mat.c_str());
    return 1;
  }
  // The node count and the freedoms per node from the file's header (after
  // its 8-byte mark).
  int nnodes = 0, ndof = 0;
  if (std::FILE* f = std::fopen(mat.c_str(), "rb")) {
    char head[16] = {};
    if (std::fread(head, 1, sizeof head, f) == sizeof head) {
      std::copy(head + 8, head + 12, reinterpret_cast<char*>(&nnodes));
      std::copy(head + 12, head + 16, reinterpret_cast<char*>(&ndof));
    }
    std::fclose(f);
  }
  SparseMatrix k = readSparseFile(mat, nnodes, ndof);
  const int n = k.n;
  std::vector<char> held(static_cast<std::size_t>(n) + 1, 0);
  std::vector<model::NodeRecord> cons;
  model::readvpl(base + ".vpl", nnodes, cons);
  for (const model::NodeRecord& c : cons)
    if (c.dof >= 1 && c.dof <= ndof) held[static_cast<std::size_t>((c.node - 1) * ndof + c.dof)] = 1;
  for (int e = 1; e <= n; ++e)
    if (held[e]) k.diag(e) = 1e30;
  const int nheld = static_cast<int>(std::count(held.begin() + 1, held.end(), 1));
  std::printf("%s: %d equations, %d held, %zu couplings\n", base.c_str(), n, nheld, k.nnz());

  // The free freedoms' upper triangle for the library.
  std::vector<int> reduced(static_cast<std::size_t>(n) + 1, -1);
  int rn = 0;
  for (int e = 1; e <= n; ++e)
    if (!held[e]) reduced[e] = rn++;
  std::vector<int> colptr(1, 0), rowind;
  std::vector<double> values;
  for (int j = 0; j < n; ++j) {
    if (held[j + 1]) continue;
    for (int p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const int i = k.rowind[p];
      if (held[i + 1]) continue;
      rowind.push_back(reduced[i + 1]);
      values.push_back(k.values[p]);
    }
    colptr.push_back(static_cast<int>(rowind.size()));
  }
  cholmod_common c;
  cholmod_start(&c);
  c.supernodal = CHOLMOD_SUPERNODAL;
  c.nmethods = 0;
  c.postorder = true;
  c.final_ll = true;
  cholmod_sparse a{};
  a.nrow = a.ncol = static_cast<std::size_t>(rn);
  a.nzmax = values.size();
  a.p = colptr.data();
  a.i = rowind.data();
  a.x = values.data();
  a.stype = 1;
  a.itype = CHOLMOD_INT;
  a.xtype = CHOLMOD_REAL;
  a.dtype = CHOLMOD_DOUBLE;
  a.sorted = true;
  a.packed = true;

  const BigVector<double> lent = k.values;
  // The shortest of the rounds (wall and user time apart): the machine's
  // other work adds, never takes away.
  auto best = [&](auto&& run) {
    Times t;
    for (int r = 0; r < repeat; ++r) {
      const Times x = run();
      t.wall = std::min(t.wall, x.wall);
      t.user = std::min(t.user, x.user);
    }
    return t;
  };
  // Each round analyses anew, so that every factorisation takes its factor's
  // memory afresh, as a run does.
  int status = 0;
  const Times library = best([&] {
    cholmod_factor* L = cholmod_analyze(&a, &c);
    const Clock clock;
    cholmod_factorize(&a, L, &c);
    const Times t = clock.read();
    status = c.status;
    cholmod_free_factor(&L, &c);
    return t;
  });
  auto stage = [&](bool fromfile) {
    return best([&] {
      Factorization f;
      f.analyse(k, held, Method::Sparse, 2);
      f.lendvalues(k, fromfile ? matrixreader(mat, k, nnodes, ndof) : MatrixReader{});
      const Clock clock;
      f.factor({});
      return clock.read();
    });
  };
  const Times fromfile = stage(true), fromcopy = stage(false);
  if (k.values != lent) std::printf("the values did not come back unchanged\n");
  std::printf("                                             wall s   x library   user s   x library\n");
  std::printf("factor, values kept in their file:       %8.3f   %8.3f   %8.3f   %8.3f\n", fromfile.wall,
              fromfile.wall / library.wall, fromfile.user, fromfile.user / library.user);
  std::printf("factor, values given back from its copy:  %8.3f   %8.3f   %8.3f   %8.3f\n", fromcopy.wall,
              fromcopy.wall / library.wall, fromcopy.user, fromcopy.user / library.user);
  std::printf("CHOLMOD cholmod_factorize (status %d):     %8.3f              %8.3f\n", status, library.wall,
              library.user);
  cholmod_finish(&c);
  return 0;
}
