#pragma once
// A dense eigen solver on the very matrices of a derbin run: the stiffness
// of ".MAT" and the masses of ".MAS" with the products of inertia of the
// beams' rotations, the held freedoms of ".vpl" and the zero-diagonal rule.
// Freedoms without mass are condensed out; the rest is the symmetric
// problem L^-1 K L^-T (M = L L^T) solved by Jacobi rotations.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model.h"
#include "model/groupproperties.h"
#include "platform/io/fieldio.h"
#include "solver/core/band.h"
#include "solver/core/elementtypes.h"
#include "solver/core/sparsematrix.h"

namespace dyntest {

// The stiffness matrix of a run in either layout of ".MAT".
inline solver::sparse::SparseMatrix readStiffness(const fs::path& base, int nnodes, int ndof, int halfband) {
  const std::string path = base.string() + ".MAT";
  if (solver::sparse::isSparseFile(path)) return solver::sparse::readSparseFile(path, nnodes, ndof);
  solver::BandMatrix k;
  k.resize(nnodes * ndof + ndof, halfband + ndof);
  solver::readMatrixFile(path, k);
  return solver::sparse::fromband(k.a.data(), k.stride(), nnodes * ndof);
}

// The dense solution works in extended precision: the round-off of a
// double would move the eigenvalues by some machine epsilons of the
// largest, which a part 1e6 times stiffer than the rest makes as large as
// 1e-4 of the lowest elastic one.
using Real = long double;

// Eigenvalues of the symmetric matrix a (n x n, row-major), ascending.
inline std::vector<double> jacobiEigenvalues(std::vector<Real> a, int n) {
  auto A = [&](int i, int j) -> Real& { return a[static_cast<std::size_t>(i) * n + j]; };
  // Sweeps until the off-diagonal part is gone, or no longer falls: it
  // falls quadratically, and at the round-off no sweep lowers it more.
  Real before = -1;
  for (int sweep = 0; sweep < 200; ++sweep) {
    Real off = 0, all = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (i == j ? all : off) += A(i, j) * A(i, j);
    if (off <= 1e-36L * all || (before >= 0 && off > 0.25L * before && off <= 1e-24L * all)) break;
    before = off;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (A(p, q) == 0) continue;
        const Real th = (A(q, q) - A(p, p)) / (2 * A(p, q));
        const Real t = (th >= 0 ? 1 : -1) / (std::fabs(th) + std::sqrt(th * th + 1));
        const Real c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const Real kp = A(k, p), kq = A(k, q);
          A(k, p) = c * kp - s * kq;
          A(k, q) = s * kp + c * kq;
        }
        for (int k = 0; k < n; ++k) {
          const Real pk = A(p, k), qk = A(q, k);
          A(p, k) = c * pk - s * qk;
          A(q, k) = s * pk + c * qk;
        }
      }
  }
  std::vector<double> w(n);
  for (int i = 0; i < n; ++i) w[i] = static_cast<double>(A(i, i));
  std::sort(w.begin(), w.end());
  return w;
}

// Adds to the dense mass matrix `mm` (n x n, space frame) what ".MAS", a
// diagonal, has no place for: the products of inertia between the
// rotations of a beam's end. About its end, half a beam has the polar
// inertia along = rho (Iyy + Izz) L / 2 about its axis c and
// across = m L^2 / 24 (m = rho A L / 2) about the axes across it: the
// tensor across I + (along - across) c c^T in global axes.
inline void addBeamProductsOfInertia(const fs::path& base, int n, std::vector<Real>& mm) {
  pio::FieldReader mlt(readFile(base.string() + ".mlt"), "mlt");
  std::vector<model::GroupRow> prop(static_cast<std::size_t>(mlt.readInt()) + 1);
  for (std::size_t g = 1; g < prop.size(); ++g) {
    mlt.next();  // name
    for (int k = 1; k <= model::kGroupProperties; ++k) prop[g][k] = mlt.readDouble();
  }
  pio::FieldReader tek(readFile(base.string() + ".tek"), "tek");
  const int nnodes = tek.readInt(), nelements = tek.readInt();
  std::vector<std::array<double, 3>> xyz(static_cast<std::size_t>(nnodes) + 1);
  for (int k = 1; k <= nnodes; ++k)
    for (double& v : xyz[k]) v = tek.readDouble();
  for (int e = 1; e <= nelements; ++e) {
    const int type = tek.readInt();
    std::vector<int> nodes(static_cast<std::size_t>(solver::elementtype(type).nodes));
    for (int& k : nodes) k = tek.readInt();
    const int g = tek.readInt();
    if (type != 7) continue;
    std::array<double, 3> c{};
    double len = 0;
    for (int d = 0; d < 3; ++d) {
      c[d] = xyz[nodes[1]][d] - xyz[nodes[0]][d];
      len += c[d] * c[d];
    }
    len = std::sqrt(len);
    const double rho = prop[g][model::kSpecificMass], m = rho * prop[g][model::kArea] * len / 2;
    const double along = rho * (prop[g][model::kIyy] + prop[g][model::kIzz]) * len / 2;
    const double across = m * len * len / 24;
    for (int node : nodes)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          if (a == b) continue;
          const int i = (node - 1) * 6 + 3 + a, j = (node - 1) * 6 + 3 + b;
          mm[static_cast<std::size_t>(i) * n + j] += (along - across) * c[a] * c[b] / (len * len);
        }
  }
}

// Eigenvalues omega^2 of the run's K and M, dense, ascending.
inline std::vector<double> denseEigenvalues(const fs::path& base, int ndof) {
  pio::FieldReader dat(readFile(base.string() + ".DAT"), "DAT");
  const int nnodes = dat.readInt(), halfband = dat.readInt();
  const int n = nnodes * ndof;
  const solver::sparse::SparseMatrix a = readStiffness(base, nnodes, ndof, halfband);
  std::vector<Real> k(static_cast<std::size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p) {
      const int i = a.rowind[p];
      k[i * n + j] = k[j * n + i] = a.values[p];
    }
  pio::FieldReader mas(readFile(base.string() + ".MAS"), "MAS");
  std::vector<Real> m(n), mm(static_cast<std::size_t>(n) * n, 0.0);
  for (int e = 0; e < n; ++e) mm[static_cast<std::size_t>(e) * n + e] = m[e] = mas.readDouble();
  if (ndof == 6) addBeamProductsOfInertia(base, n, mm);
  std::vector<char> held(n, 0);
  pio::FieldReader vpl(readFile(base.string() + ".vpl"), "vpl");
  for (int c = vpl.readInt(); c > 0; --c) {
    const int node = vpl.readInt(), code = vpl.readInt();
    vpl.readDouble();
    if (code <= ndof) held[(node - 1) * ndof + code - 1] = 1;
  }
  for (int e = 0; e < n; ++e)
    if (std::fabs(k[e * n + e]) <= 1e-10) held[e] = 1;
  std::vector<int> massed, light;
  for (int e = 0; e < n; ++e)
    if (!held[e]) (m[e] > 0 ? massed : light).push_back(e);
  // Condense the free freedoms without mass: Gauss elimination of each.
  for (int z : light) {
    const Real d = k[z * n + z];
    for (int i = 0; i < n; ++i) {
      if (i == z || held[i] || k[i * n + z] == 0) continue;
      const Real f = k[i * n + z] / d;
      for (int j = 0; j < n; ++j)
        if (!held[j]) k[i * n + j] -= f * k[z * n + j];
    }
  }
  // S = L^-1 K L^-T of the massed freedoms, M = L L^T (Cholesky).
  const int r = static_cast<int>(massed.size());
  std::vector<Real> l(static_cast<std::size_t>(r) * r, 0.0), s(static_cast<std::size_t>(r) * r);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j <= i; ++j) {
      Real v = mm[static_cast<std::size_t>(massed[i]) * n + massed[j]];
      for (int q = 0; q < j; ++q) v -= l[i * r + q] * l[j * r + q];
      l[i * r + j] = i == j ? std::sqrt(v) : v / l[j * r + j];
    }
  // W = L^-1 K (forward substitution per column), then S = W L^-T.
  std::vector<Real> w(static_cast<std::size_t>(r) * r);
  for (int c = 0; c < r; ++c)
    for (int i = 0; i < r; ++i) {
      Real v = k[massed[i] * n + massed[c]];
      for (int q = 0; q < i; ++q) v -= l[i * r + q] * w[q * r + c];
      w[i * r + c] = v / l[i * r + i];
    }
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j) {
      Real v = w[i * r + j];
      for (int q = 0; q < j; ++q) v -= s[i * r + q] * l[j * r + q];
      s[i * r + j] = v / l[j * r + j];
    }
  return jacobiEigenvalues(s, r);
}

// Periods 2 pi / omega of the lowest modes of the run's K and M, dense.
inline std::vector<double> densePeriods(const fs::path& base, int ndof) {
  std::vector<double> periods;
  for (double lam : denseEigenvalues(base, ndof)) periods.push_back(2 * std::numbers::pi / std::sqrt(lam));
  return periods;
}

// The ten lowest modes of a run against the dense solution of its own
// matrices: the first `rigid` at 0 Hz, where the dense ones lie within
// `rigidfloor` of the first elastic eigenvalue (the round-off of the
// stored matrix), the others' eigenvalues within `within` of the dense
// ones.
inline void expectModesAsDense(const Modes& modes, const std::vector<double>& dense, int rigid, double rigidfloor,
                               double within) {
  ASSERT_EQ(modes.period.size(), 10u);
  ASSERT_GE(dense.size(), 10u);
  const double first = dense[static_cast<std::size_t>(rigid)];
  for (int j = 0; j < 10; ++j) {
    if (j < rigid) {
      EXPECT_EQ(modes.period[j], 0.0) << "mode " << j + 1;
      EXPECT_LT(std::fabs(dense[j]), rigidfloor * first) << "mode " << j + 1;
      continue;
    }
    ASSERT_GT(modes.period[j], 0.0) << "mode " << j + 1;
    const double omega = 2 * std::numbers::pi / modes.period[j];
    EXPECT_NEAR(omega * omega, dense[j], within * dense[j]) << "mode " << j + 1;
  }
}

}  // namespace dyntest
