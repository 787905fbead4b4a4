// The check of a static solution: residual, balance, refinement, verdict.
#include "solver/static/equilibrium.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "solver/static/nodalforce.h"
#include "solver/static/sparsesolver.h"

namespace solver::statics {

namespace {

std::string figure(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1E", v);
  return buf;
}

// y = K x of the symmetric matrix (upper triangle stored) for every case
// (equation e of case c at [c * stride + e]; y at [c * (n + 1) + e]),
// summed in extended precision, the matrix read once for all cases.
void productextended(const sparse::SparseMatrix& k, const double* x, int ncases, std::size_t stride,
                     std::vector<long double>& y) {
  const std::size_t ys = static_cast<std::size_t>(k.n) + 1;
  y.assign(ys * static_cast<std::size_t>(ncases), 0.0L);
  for (int j = 0; j < k.n; ++j) {
    for (int p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const int i = k.rowind[p];
      const long double v = k.values[p];
      for (int c = 0; c < ncases; ++c) {
        const double* xc = x + c * stride;
        long double* yc = y.data() + c * ys;
        yc[j + 1] += v * xc[i + 1];
        if (i != j) yc[i + 1] += v * xc[j + 1];
      }
    }
  }
}

bool isheld(const std::vector<char>& held, int e) {
  return e < static_cast<int>(held.size()) && held[e] != 0;
}

// y = K x of the matrix without its constraints: the held freedoms'
// own diagonals `original` in place of their penalties (which would wipe
// out the reactions of prescribed displacements in their round-off).
void unconstrainedproduct(const sparse::SparseMatrix& k, const std::vector<char>& held,
                          const std::vector<double>& original, const double* x, double* y) {
  std::fill(y + 1, y + k.n + 1, 0.0);
  for (int j = 0; j < k.n; ++j) {
    const double xj = x[j + 1];
    double s = 0.0;
    for (int p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const int i = k.rowind[p];
      if (i == j) {
        s += (isheld(held, j + 1) ? original[j + 1] : k.values[p]) * xj;
      } else {
        s += k.values[p] * x[i + 1];
        y[i + 1] += k.values[p] * xj;
      }
    }
    y[j + 1] += s;
  }
}

}  // namespace

std::vector<double> loadnorms(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* b,
                              const double* u, int ncases, std::size_t stride) {
  const int n = k.n;
  const std::size_t nc = static_cast<std::size_t>(std::max(ncases, 0));
  std::vector<double> f(nc * (static_cast<std::size_t>(n) + 1), 0.0);
  for (std::size_t c = 0; c < nc; ++c)
    for (int e = 1; e <= n; ++e) f[c * (n + 1) + e] = b[c * stride + e];
  // The couplings of free with held freedoms carry the prescribed
  // displacements into the loads of the free ones.
  for (int j = 0; j < n; ++j)
    for (int p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const int i = k.rowind[p];
      const bool hi = isheld(held, i + 1), hj = isheld(held, j + 1);
      if (hi == hj) continue;
      const int freeeq = hi ? j + 1 : i + 1, heldeq = hi ? i + 1 : j + 1;
      for (std::size_t c = 0; c < nc; ++c) f[c * (n + 1) + freeeq] -= k.values[p] * u[c * stride + heldeq];
    }
  std::vector<double> out(nc, 0.0);
  for (std::size_t c = 0; c < nc; ++c) {
    double s = 0.0;
    for (int e = 1; e <= n; ++e)
      if (!isheld(held, e)) s += f[c * (n + 1) + e] * f[c * (n + 1) + e];
    out[c] = std::sqrt(s);
  }
  return out;
}

std::vector<double> relativeresiduals(const sparse::SparseMatrix& k, const std::vector<char>& held,
                                      const double* b, const double* u, int ncases, std::size_t stride,
                                      const std::vector<double>& norms, std::vector<double>& r) {
  const int n = k.n;
  const std::size_t nc = static_cast<std::size_t>(std::max(ncases, 0));
  const std::size_t ys = static_cast<std::size_t>(n) + 1;
  std::vector<double> out(nc, 0.0);
  r.assign(nc * stride, 0.0);
  std::vector<long double> ku;
  productextended(k, u, ncases, stride, ku);
  for (std::size_t c = 0; c < nc; ++c) {
    long double rr = 0.0L;
    for (int e = 1; e <= n; ++e) {
      const long double re = static_cast<long double>(b[c * stride + e]) - ku[c * ys + e];
      r[c * stride + e] = static_cast<double>(re);
      if (!isheld(held, e)) rr += re * re;
    }
    const double rn = static_cast<double>(std::sqrt(rr));
    out[c] = c < norms.size() && norms[c] > 0.0 ? rn / norms[c] : 0.0;
    if (!std::isfinite(out[c])) out[c] = HUGE_VAL;
  }
  return out;
}

std::vector<double> imbalances(const RunState& rs, const Table2<double>& forcevec, const Table2<double>& applied) {
  const int ndof = rs.ndof;
  const int ntrans = (rs.anatype == 0 || rs.anatype == 3) ? 3 : 2;
  // Moments count against the forces over the size of the model: a load
  // case of moments alone has forces that balance at the round-off of its
  // moments over its size.
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int node = 1; node <= rs.nnodes && node < rs.xyz.rows; ++node)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], rs.xyz(node, k + 1));
      hi[k] = std::max(hi[k], rs.xyz(node, k + 1));
    }
  double size = 0.0;
  for (int k = 0; k < 3; ++k)
    if (hi[k] >= lo[k]) size += (hi[k] - lo[k]) * (hi[k] - lo[k]);
  size = std::sqrt(size);
  std::vector<double> out(static_cast<std::size_t>(std::max(rs.nloadcases, 0)), 0.0);
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* f = forcevec.row(lc);
    const double* a = applied.row(lc);
    double forces = 0.0, moments = 0.0;
    for (int node = 1; node <= rs.nnodes; ++node)
      for (int d = 1; d <= ndof; ++d) {
        const int e = (node - 1) * ndof + d;
        (d <= ntrans ? forces : moments) += std::fabs(f[e]) + std::fabs(a[e]);
      }
    const double scale = forces + (size > 0.0 ? moments / size : 0.0);
    double worst = 0.0;
    for (int d = 1; d <= ntrans; ++d) {
      double sum = 0.0;
      for (int node = 1; node <= rs.nnodes; ++node) sum += f[(node - 1) * ndof + d];
      if (!std::isfinite(sum)) worst = HUGE_VAL;
      else if (scale > 0.0) worst = std::max(worst, std::fabs(sum) / scale);
    }
    out[lc - 1] = worst;
  }
  return out;
}

std::string stiffnessratio(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held) {
  const int ndof = rs.ndof;
  const int ntrans = (rs.anatype == 0 || rs.anatype == 3) ? 3 : 2;
  int lo = 0, hi = 0;
  for (int e = 1; e <= k.n; ++e) {
    if (isheld(held, e) || (e - 1) % ndof + 1 > ntrans) continue;
    const double v = k.diag(e);
    if (!(v > 0.0) || !std::isfinite(v)) continue;
    if (lo == 0 || v < k.diag(lo)) lo = e;
    if (hi == 0 || v > k.diag(hi)) hi = e;
  }
  if (lo == 0 || hi == lo) return {};
  auto name = [&](int e) {
    return "NODE " + std::to_string((e - 1) / ndof + 1) + ", " + freedomName(rs.anatype, (e - 1) % ndof + 1);
  };
  return "THE TRANSLATIONAL STIFFNESSES ON THE DIAGONAL OF THE MATRIX RANGE OVER A RATIO OF " +
         figure(k.diag(hi) / k.diag(lo)) + " (" + name(hi) + " AGAINST " + name(lo) + ")";
}

double SolutionCheck::measure(int c) const {
  const std::size_t i = static_cast<std::size_t>(c - 1);
  double m = 0.0;
  if (i < residual.size()) m = std::max(m, residual[i]);
  if (i < imbalance.size()) m = std::max(m, imbalance[i]);
  return m;
}

SolutionCheck checksolution(RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                            const std::vector<double>& original, const sparse::Factorization& f,
                            const Table2<double>& rhs, const Table2<double>& applied, const SolveOptions& opt) {
  SolutionCheck out;
  const int nc = rs.nloadcases;
  const std::size_t stride = static_cast<std::size_t>(rs.loadvec.cols);
  double* u = rs.loadvec.row(1);
  std::vector<double> r;
  const std::vector<double> norms = loadnorms(k, held, rhs.row(1), u, nc, stride);
  out.residual = relativeresiduals(k, held, rhs.row(1), u, nc, stride, norms, r);

  // Refinement: solve for the correction of the residual with the factor
  // in hand, for every load case alike (so that load cases that are sums
  // of others stay their sums), while it lowers the worst residual.
  SolveOptions quiet = opt;
  quiet.showProgress = false;
  auto worst = [](const std::vector<double>& v) {
    double w = 0.0;
    for (double x : v) w = std::max(w, x);
    return w;
  };
  for (int step = 0; step < kRefinementSteps && worst(out.residual) > kRefineAbove; ++step) {
    const std::vector<double> before(u, u + static_cast<std::size_t>(nc) * stride);
    f.solve({r.data(), nc, stride}, quiet);
    for (int c = 0; c < nc; ++c)
      for (int e = 1; e <= k.n; ++e) u[c * stride + e] += r[c * stride + e];
    std::vector<double> rnew;
    const std::vector<double> now = relativeresiduals(k, held, rhs.row(1), u, nc, stride, norms, rnew);
    if (!(worst(now) < worst(out.residual))) {
      std::copy(before.begin(), before.end(), u);
      break;
    }
    // A step that does not halve the residual has met the round-off of
    // the displacements: another would not do better.
    const bool stalled = worst(now) > 0.5 * worst(out.residual);
    out.residual = now;
    r = std::move(rnew);
    ++out.refinements;
    if (stalled) break;
  }

  // The balance of the nodal forces K u of the matrix without its
  // constraints: the product of the held matrix with the held diagonals
  // given back.
  Table2<double> forcevec;
  forcevec.dim(nc, rs.neq);
  for (int c = 1; c <= nc; ++c) unconstrainedproduct(k, held, original, rs.loadvec.row(c), forcevec.row(c));
  springreactions(rs, forcevec);
  out.imbalance = imbalances(rs, forcevec, applied);
  return out;
}

std::string checkwarning(const SolutionCheck& c) {
  std::string list;
  const int n = static_cast<int>(c.residual.size());
  for (int lc = 1; lc <= n; ++lc) {
    if (!(c.measure(lc) > kWarnAbove) || c.residual[lc - 1] > kRefuseAbove) continue;
    if (!list.empty()) list += "; ";
    list += "LOAD CASE " + std::to_string(lc) + ": RELATIVE RESIDUAL " + figure(c.residual[lc - 1]) +
            ", REACTIONS OFF THE LOADS BY " + figure(c.imbalance[lc - 1]);
  }
  if (list.empty()) return {};
  return "WARNING: THE SOLUTION DOES NOT MEET ITS EQUATIONS TO " + figure(kWarnAbove) + " (" + list +
         "): ITS RESULTS MAY BE INACCURATE; THE MODEL IS BADLY CONDITIONED (VERY STIFF PARTS NEXT TO SOFT ONES)";
}

std::string checkrefusal(const SolutionCheck& c, const std::string& ratio) {
  int lc = 0;
  for (int i = 1; i <= static_cast<int>(c.residual.size()); ++i)
    if (lc == 0 || c.residual[i - 1] > c.residual[lc - 1]) lc = i;
  if (lc == 0 || !(c.residual[lc - 1] > kRefuseAbove)) return {};
  std::string text = "THE MODEL IS TOO BADLY CONDITIONED FOR ITS RESULTS TO BE TRUSTED: LOAD CASE " +
                     std::to_string(lc) + " LEAVES A RELATIVE RESIDUAL OF " + figure(c.residual[lc - 1]) +
                     " AND REACTIONS OFF THE LOADS BY " + figure(c.imbalance[lc - 1]);
  if (!ratio.empty()) text += "; " + ratio;
  return text + ". NO RESULTS WERE WRITTEN";
}

std::string checksummary(const SolutionCheck& c) {
  const int n = static_cast<int>(c.residual.size());
  if (n == 0) return {};
  int wr = 1, wi = 1;
  for (int lc = 2; lc <= n; ++lc) {
    if (c.residual[lc - 1] > c.residual[wr - 1]) wr = lc;
    if (c.imbalance[lc - 1] > c.imbalance[wi - 1]) wi = lc;
  }
  std::string text = "static solution: worst relative residual " + figure(c.residual[wr - 1]) + " (load case " +
                     std::to_string(wr) + "), worst imbalance of reactions and loads " +
                     figure(c.imbalance[wi - 1]) + " (load case " + std::to_string(wi) + ")";
  if (c.refinements > 0) text += ", " + std::to_string(c.refinements) + " refinement step" + (c.refinements == 1 ? "" : "s");
  return text;
}

}  // namespace solver::statics
