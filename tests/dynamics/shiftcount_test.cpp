// The count of eigenvalues below a shift, the negative pivots of K - sigma M
// that the frequency run takes to account for every mode, by the sparse and
// the band factorisation, on the stiffness and masses of derbin's own runs
// at shifts right beside their eigenvalues, against the eigenvalues of a
// dense solution of the same matrices in extended precision (densemodes.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "densemodes.h"
#include "model.h"
#include "platform/io/fieldio.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/sparsesolver.h"

namespace dyntest {
namespace {

class ShiftCount : public Stages {
 protected:
  // K - sigma M of the run: the stiffness of ".MAT", the masses of ".MAS",
  // the freedoms of ".vpl" and those without stiffness held by a penalty
  // (as the frequency run holds them).
  struct Pencil {
    solver::sparse::SparseMatrix k;
    std::vector<double> mass;
    std::vector<char> held;
    void shift(solver::sparse::SparseMatrix& a, double sigma) const {
      for (int e = 1; e <= k.n; ++e) a.diag(e) = held[e] ? 1e30 : k.diag(e) - sigma * mass[e];
    }
  };
  Pencil pencil() const {
    pio::FieldReader dat(readFile(file(".DAT")), "DAT");
    const int nnodes = dat.readInt(), halfband = dat.readInt();
    Pencil p;
    p.k = readStiffness(models / "m", nnodes, 6, halfband);
    const int n = p.k.n;
    pio::FieldReader mas(readFile(file(".MAS")), "MAS");
    p.mass.assign(static_cast<std::size_t>(n) + 1, 0.0);
    for (int e = 1; e <= n; ++e) p.mass[e] = mas.readDouble();
    p.held.assign(static_cast<std::size_t>(n) + 1, 0);
    pio::FieldReader vpl(readFile(file(".vpl")), "vpl");
    for (int c = vpl.readInt(); c > 0; --c) {
      const int node = vpl.readInt(), code = vpl.readInt();
      vpl.readDouble();
      if (code <= 6) p.held[static_cast<std::size_t>((node - 1) * 6 + code)] = 1;
    }
    for (int e = 1; e <= n; ++e)
      if (std::fabs(p.k.diag(e)) <= 1e-10) p.held[e] = 1;
    return p;
  }
};

TEST_F(ShiftCount, NegativePivotsCountTheEigenvaluesRightBesideEachShift) {
  // Plates of type-9 shells with masses on their translations alone (the
  // rotations massless), held along edges or at points: the count just
  // below and just above an eigenvalue (1e-7 of it apart) differs by its
  // multiplicity, the square's pairs of equal eigenvalues included.
  struct Case {
    const char* name;
    Model model;
  };
  std::vector<Case> cases;
  {
    Model m = squarePlate(8);  // simply supported on its edges
    for (int j = 0; j <= 8; ++j)
      for (int i = 0; i <= 8; ++i)
        if (i == 0 || j == 0 || i == 8 || j == 8) m.fix(j * 9 + i + 1, {3});
    m.fix(1, {1, 2});
    m.fix(9, {2});
    cases.push_back({"simply supported", m});
  }
  {
    Model m = squarePlate(6);  // clamped along one edge
    for (int i = 1; i <= 7; ++i) m.fix(i, {1, 2, 3, 4, 5, 6});
    cases.push_back({"clamped edge", m});
  }
  {
    Model m = squarePlate(7);  // on three corners
    m.fix(1, {1, 2, 3});
    m.fix(8, {2, 3});
    m.fix(64, {1, 3});
    cases.push_back({"three corners", m});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run(c.model, 3, "0,1,3,0,1,0,0,0"));
    const std::vector<double> lambda = denseEigenvalues(models / "m", 6);
    ASSERT_GE(lambda.size(), 20u);
    const Pencil p = pencil();
    // The lowest modes, some in the middle and the highest.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < 8; ++i) at.push_back(i);
    for (std::size_t i = lambda.size() / 2; i < lambda.size() / 2 + 3; ++i) at.push_back(i);
    for (std::size_t i = lambda.size() - 3; i < lambda.size(); ++i) at.push_back(i);
    for (solver::sparse::Method method : {solver::sparse::Method::Band, solver::sparse::Method::Sparse}) {
      SCOPED_TRACE(method == solver::sparse::Method::Band ? "band" : "sparse");
      solver::sparse::SparseMatrix a = p.k;
      p.shift(a, 0.0);
      solver::sparse::Factorization f;
      f.analyse(a, p.held, method);
      f.factor({});
      for (std::size_t i : at)
        for (double side : {-1e-7, 1e-7}) {
          const double sigma = lambda[i] * (1 + side);
          const long below = std::lower_bound(lambda.begin(), lambda.end(), sigma) - lambda.begin();
          p.shift(a, sigma);
          EXPECT_EQ(f.negativepivots({}), below) << "mode " << i + 1 << ", shift " << sigma;
        }
    }
  }
}

}  // namespace
}  // namespace dyntest
