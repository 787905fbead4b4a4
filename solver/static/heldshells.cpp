#include "solver/static/heldshells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "model/analysistypes.h"
#include "solver/core/elementtypes.h"
#include "solver/static/deflation.h"
#include "solver/stiffness/actednodes.h"

namespace solver::statics {

namespace {

// The end of the passes (heldshells.h).
constexpr double kFreedTolerance = 1e-2, kFreedShare = 0.1, kFreedWork = 1e7;
// The smooth fields solved for together, at most (the room of their
// solutions).
constexpr std::size_t kFreedBlock = 8;
// The degree of the smooth fields: polynomials of the node's position.
constexpr int kFreedDegree = 1;

// The freed coordinates: coordinate c turns its node about a unit
// direction, its components `along` the node's held rotations (equation,
// component; equation 0 where that rotation is free), the column K E_c in
// entry[start[c]] .. entry[start[c + 1]] (the rows that the held model
// solves for up to mid[c], then the freed rotations'; those held
// otherwise left out), and the count[c] coordinates of its node, which
// follow each other from first[c] on.
struct Freed {
  using Entry = std::pair<int, double>;
  std::vector<std::array<Entry, 3>> along;
  std::vector<std::size_t> start{0}, mid, count, first;
  std::vector<int> node;
  std::vector<Entry> entry;
  std::size_t size() const { return along.size(); }
  // out = s E^T K_g w, K_g the rows that the held model solves for.
  void ktranspose(const double* w, double* out, double s) const {
    for (std::size_t c = 0; c < size(); ++c) {
      double sum = 0.0;
      for (std::size_t e = start[c]; e < mid[c]; ++e) sum += entry[e].second * w[entry[e].first];
      out[c] = s * sum;
    }
  }
};

Freed freedof(const RunState& rs, const HeldFreedoms& hold) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const sparse::SparseMatrix& k = hold.k;
  // The columns of the held rotations, whole: the stored upper triangle
  // gives a column's rows above the diagonal and, in the later columns,
  // those below; the diagonal its own, not the penalty.
  std::vector<int> axisof(static_cast<std::size_t>(k.n) + 1, -1);
  std::vector<std::vector<Freed::Entry>> column;
  Freed fr;
  for (const stiffness::ShellHold& h : hold.shells.at) {
    std::array<Freed::Entry, 3> eqs{};
    for (std::size_t a = 0; a < 3; ++a) {
      const int eq = (h.node - 1) * at.ndof + at.translations + static_cast<int>(a) + 1;
      if (eq > k.n || !hold.held[static_cast<std::size_t>(eq)]) continue;
      eqs[a].first = eq;  // a node is held once
      axisof[static_cast<std::size_t>(eq)] = static_cast<int>(column.size());
      column.emplace_back();
    }
    for (std::size_t c = 0; c < static_cast<std::size_t>(h.count); ++c) {
      fr.count.push_back(static_cast<std::size_t>(h.count));
      fr.node.push_back(h.node);
      fr.first.push_back(fr.size() - c);
      fr.along.push_back(eqs);
      for (std::size_t a = 0; a < 3; ++a) fr.along.back()[a].second = h.dir[c][a];
    }
  }
  eachentry(k, [&](int i, int j, double v) {
    if (const int a = axisof[static_cast<std::size_t>(j)]; a >= 0)
      column[static_cast<std::size_t>(a)].push_back({i, i == j ? hold.original[static_cast<std::size_t>(j)] : v});
    if (const int a = axisof[static_cast<std::size_t>(i)]; a >= 0 && i != j)
      column[static_cast<std::size_t>(a)].push_back({j, v});
  });
  for (std::size_t c = 0; c < fr.size(); ++c)
    for (const bool freed : {false, true}) {
      for (const auto& [eq, d] : fr.along[c])
        if (eq > 0 && d != 0.0)
          for (const auto& [row, v] : column[static_cast<std::size_t>(axisof[static_cast<std::size_t>(eq)])])
            if (freed ? axisof[static_cast<std::size_t>(row)] >= 0 : !hold.held[static_cast<std::size_t>(row)])
              fr.entry.push_back({row, d * v});
      (freed ? fr.start : fr.mid).push_back(fr.entry.size());
    }
  return fr;
}

// The inverse of each node's block E^T K E (order 1 to 3, filled to 3
// by the identity), row by row into `inv` (three to a coordinate), where
// it is positive; else the identity.
std::vector<double> nodeblocks(const Freed& fr) {
  std::vector<double> inv(fr.size() * 3, 0.0);
  for (std::size_t c = 0; c < fr.size(); c += fr.count[c]) {
    const std::size_t count = fr.count[c];
    double a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (std::size_t r = 0; r < count; ++r) {
      a[r][r] = 0.0;
      for (std::size_t e = fr.start[c + r]; e < fr.start[c + r + 1]; ++e)
        for (std::size_t l = 0; l < count; ++l)
          for (const auto& [eq, d] : fr.along[c + l]) a[r][l] += eq == fr.entry[e].first ? d * fr.entry[e].second : 0.0;
    }
    const auto minor = [&](std::size_t i, std::size_t j) {  // the cofactor of a[j][i]
      const std::size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      return a[j1][i1] * a[j2][i2] - a[j1][i2] * a[j2][i1];
    };
    const double det = a[0][0] * minor(0, 0) + a[0][1] * minor(1, 0) + a[0][2] * minor(2, 0);
    const bool positive = a[0][0] > 0.0 && a[0][0] * a[1][1] - a[0][1] * a[1][0] > 0.0 && det > 0.0;
    for (std::size_t r = 0; r < count; ++r)
      for (std::size_t l = 0; l < count; ++l) inv[(c + r) * 3 + l] = positive ? minor(r, l) / det : r == l;
  }
  return inv;
}


// S v = E^T K E v - E^T K_g A^-1 K_g E v for `count` vectors v (m each,
// vector j from j m on) into sv, v^T E^T K E v into terms[j] where given; the
// factor's solutions A^-1 K_g E v stay in w (`stride` each). One solution
// of the factor for all.
void schur(const Freed& fr, const HeldSolve& solve, const double* v, double* sv, double* terms, std::size_t count,
           std::vector<double>& w, std::size_t stride) {
  const std::size_t m = fr.size();
  w.assign(stride * count, 0.0);
  for (std::size_t j = 0; j < count; ++j) {
    double* wj = w.data() + j * stride;
    for (std::size_t i = 0; i < m; ++i)  // K E v
      for (std::size_t e = fr.start[i]; e < fr.start[i + 1]; ++e) wj[fr.entry[e].first] += v[j * m + i] * fr.entry[e].second;
    for (std::size_t i = 0; i < m; ++i) {  // E^T K E v
      sv[j * m + i] = 0.0;
      for (const auto& [eq, d] : fr.along[i]) sv[j * m + i] += eq > 0 ? d * wj[eq] : 0.0;
    }
    for (std::size_t i = 0; i < m; ++i)
      for (const auto& a : fr.along[i]) wj[a.first] = 0.0;
    if (terms) terms[j] = std::inner_product(v + j * m, v + j * m + m, sv + j * m, 0.0);
  }
  solve(w.data(), static_cast<int>(count), stride);
  std::vector<double> coupled(m);
  for (std::size_t j = 0; j < count; ++j) {
    fr.ktranspose(w.data() + j * stride, coupled.data(), -1.0);
    for (std::size_t i = 0; i < m; ++i) sv[j * m + i] += coupled[i];
  }
}

}  // namespace

stiffness::ShellHolds everyrotationheld(const RunState& rs, const std::vector<stiffness::HeldMask>& held,
                                        const std::vector<char>& prescribed, stiffness::ShellHolds holds) {
  const auto n1 = static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1;
  const auto every = [&](int nd) {
    const auto i = static_cast<std::size_t>(nd);
    return nd >= 1 && i < held.size() && i < n1 && (held[i] >> (model::RX - model::DX) & 7u) == 7u &&
           !(i < prescribed.size() && prescribed[i]);
  };
  // Per node: the first shell's normal, whether another meets it or one
  // lies at an angle to the axes (beyond its slack), whether each is held
  // as on a line of symmetry or a clamped edge, the largest such angle.
  struct At { Vec3 n{}; int shells = 0; double angle = 0.0; bool differ = false, off = false, mirror = true, plain = false; };
  std::vector<At> at(n1);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    std::array<int, 4> node{};
    std::array<Vec3, 4> corner{};
    for (std::size_t k = 0; k < 4; ++k) {
      node[k] = rs.elements(e, static_cast<int>(k) + 1);
      if (every(node[k]) && (type.beam() || type.groupmatrix()) && static_cast<int>(k) < type.nodes)
        at[static_cast<std::size_t>(node[k])].plain = true;
    }
    Vec3 n{};
    if (!type.shell() || std::none_of(node.begin(), node.begin() + std::min(type.nodes, 4), every) ||
        !(stiffness::shellnormal(rs.xyz, node.data(), n) > 0.0))
      continue;
    for (std::size_t k = 0; k < 12; ++k) corner[k / 3][k % 3] = rs.xyz(node[k / 3], static_cast<int>(k % 3) + 1);
    const double s2 = std::pow(stiffness::normalslack(corner), 2);
    // The parts of the normal off its nearest axis and across another
    // normal, summed from the components (1 - a square is round-off).
    const auto mag = [&](std::size_t i) { return std::fabs(n[i]); };
    const std::size_t axis = mag(0) >= mag(1) && mag(0) >= mag(2) ? 0 : mag(1) >= mag(2) ? 1 : 2;
    const auto others = static_cast<stiffness::HeldMask>(7u << (model::RX - model::DX) & ~(1u << (model::RX - model::DX + axis)));
    const double off = stiffness::heldpart(others, n), along = n[axis] * n[axis];
    for (std::size_t k = 0; k < 4; ++k) {
      if (!every(node[k]) || std::count(node.begin(), node.begin() + static_cast<long>(k), node[k]) > 0) continue;
      At& a = at[static_cast<std::size_t>(node[k])];
      if (a.shells++ == 0) a.n = n;
      const double c = std::min(std::fabs(a.n[0] * n[0] + a.n[1] * n[1] + a.n[2] * n[2]), 1.0);
      const Vec3 x{a.n[1] * n[2] - a.n[2] * n[1], a.n[2] * n[0] - a.n[0] * n[2], a.n[0] * n[1] - a.n[1] * n[0]};
      a.differ = a.differ || x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > s2;
      a.off = a.off || off > s2;
      a.mirror = a.mirror && stiffness::mirrorhold(held[static_cast<std::size_t>(node[k])], n) >= 1.0;
      a.angle = std::max({a.angle, std::acos(c), std::acos(std::sqrt(along))});
    }
  }
  // Freed: every rotation where shells meet at an angle, else those in
  // their plane (the axis least along the normal less its part along it,
  // and the normal across that).
  std::erase_if(holds.at, [&](const stiffness::ShellHold& h) { return every(h.node); });
  for (std::size_t nd = 1; nd < n1; ++nd) {
    const At& a = at[nd];
    if (a.shells == 0 || a.plain || a.mirror || !(a.off || a.differ)) continue;
    stiffness::ShellHold h{static_cast<int>(nd), 3, {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}, 0.0, 0.0};
    h.least = h.most = a.angle * 180.0 / std::numbers::pi;
    if (!a.differ) {
      const Vec3& n = a.n;
      Vec3& u = h.dir[0];
      const auto least = [&](std::size_t i, std::size_t j) { return std::fabs(n[i]) <= std::fabs(n[j]) ? i : j; };
      u = h.dir[least(least(0, 1), 2)];
      const double un = u[0] * n[0] + u[1] * n[1] + u[2] * n[2], l = std::sqrt(1.0 - un * un);
      for (std::size_t j = 0; j < 3; ++j) u[j] = (u[j] - un * n[j]) / l;
      h.dir[1] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
      h.count = 2;
    }
    holds.at.push_back(h);
  }
  std::sort(holds.at.begin(), holds.at.end(), [](const auto& x, const auto& y) { return x.node < y.node; });
  return holds;
}

bool freedsolutions(const RunState& rs, const HeldFreedoms& hold, const HeldSolve& solve, const sparse::Estimate& e,
                    const double* x, double* dx, int nv, std::size_t stride) {
  const std::vector<char>& held = hold.held;
  const auto vectors = static_cast<std::size_t>(std::max(nv, 0));
  std::fill(dx, dx + stride * vectors, 0.0);
  const Freed fr = freedof(rs, hold);
  const std::size_t m = fr.size();
  if (m == 0 || vectors == 0) return true;
  // Per vector (from o = m v on): the coordinates y, the reactions r, the
  // preconditioned z, the direction p, S p; what the holds carry of the
  // structure's deformation, -E^T K_g x (the loads on the held rotations
  // go to the supports, held or freed).
  std::vector<double> y(m * vectors, 0.0), r(y.size()), z(y.size()), p(y.size()), sp(y.size()), rz(vectors), first(vectors);
  for (std::size_t v = 0; v < vectors; ++v) fr.ktranspose(x + v * stride, r.data() + v * m, -1.0);
  if (std::all_of(r.begin(), r.end(), [](double f) { return f == 0.0; })) return true;
  const std::vector<double> inv = nodeblocks(fr);
  std::vector<double> w;
  // The smooth fields Z and S Z: a field that S holds by no more than the
  // round-off of its own terms is a mechanism of the model so freed.
  Deflation d;
  {
    std::vector<std::array<double, 3>> at(m), dir(m);
    for (std::size_t c = 0; c < m; ++c)
      for (std::size_t a = 0; a < 3; ++a) {
        at[c][a] = rs.xyz(fr.node[c], static_cast<int>(a) + 1);
        dir[c][a] = fr.along[c][a].second;
      }
    d.z = polynomialfields(at, dir, kFreedDegree);
  }
  d.m = m;
  d.k = d.z.size() / m;
  const std::size_t k = d.k;
  d.sz.resize(d.z.size());
  std::vector<double> terms(k);
  for (std::size_t j = 0; j < k; j += kFreedBlock)
    schur(fr, solve, d.z.data() + j * m, d.sz.data() + j * m, terms.data() + j, std::min(kFreedBlock, k - j), w, stride);
  if (!d.factor(terms)) return false;
  // The passes that the factor affords beyond the smooth fields and the
  // last solution: a vector costs a solution (twice the factor's entries,
  // a quarter of its bytes) and the products with K E.
  const double work = e.sparse ? e.sparsework : e.bandwork;
  const double vector = 0.25 * (e.sparse ? e.sparsebytes : e.bandbytes) + 2.0 * static_cast<double>(fr.entry.size());
  const double passes =
      std::floor(((kFreedShare * work + kFreedWork) / (vector + 1.0) - static_cast<double>(k)) / std::max(nv, 1)) - 1;
  // z = M^-1 r and rz = r^T z for vector v, and whether its reactions
  // left are above kFreedTolerance of the first.
  const auto precondition = [&](std::size_t v) {
    const std::size_t o = v * m;
    for (std::size_t i = 0; i < m; ++i)
      z[o + i] = std::inner_product(inv.begin() + 3 * i, inv.begin() + 3 * i + fr.count[i], r.begin() + o + fr.first[i], 0.0);
    rz[v] = std::inner_product(r.begin() + o, r.begin() + o + m, z.begin() + o, 0.0);
    return rz[v] > kFreedTolerance * kFreedTolerance * first[v];
  };
  // The next direction p = z + beta p, less its part that S couples to
  // the smooth fields: p - Z (Z^T S Z)^-1 (S Z)^T z.
  const auto direction = [&](std::size_t v, double beta) {
    const std::size_t o = v * m;
    for (std::size_t i = o; i < o + m; ++i) p[i] = z[i] + beta * p[i];
    d.solve(z.data() + o, d.sz);
    d.spread(p.data() + o, d.z, -1.0);
  };
  // The smooth part of each solved at once.
  std::vector<char> going(vectors);
  for (std::size_t v = 0; v < vectors; ++v) {
    const std::size_t o = v * m;
    precondition(v);  // first[v] is 0 yet
    first[v] = rz[v];
    d.solve(r.data() + o, d.z);
    d.spread(y.data() + o, d.z, 1.0);
    d.spread(r.data() + o, d.sz, -1.0);
    going[v] = precondition(v);
    direction(v, 0.0);
  }
  for (int pass = 0; pass < passes && std::count(going.begin(), going.end(), 1) > 0; ++pass) {
    schur(fr, solve, p.data(), sp.data(), nullptr, vectors, w, stride);
    for (std::size_t v = 0, o = 0; v < vectors; ++v, o += m) {
      if (!going[v]) continue;
      const double psp = std::inner_product(p.begin() + o, p.begin() + o + m, sp.begin() + o, 0.0);
      // Free, these directions would move without stiffness.
      if (!(psp > 0.0)) return false;
      const double alpha = rz[v] / psp, last = rz[v];
      for (std::size_t i = o; i < o + m; ++i) {
        y[i] += alpha * p[i];
        r[i] -= alpha * sp[i];
      }
      going[v] = precondition(v);
      direction(v, rz[v] / last);
    }
  }
  // The freedoms move by E y - A^-1 K_g E y.
  schur(fr, solve, y.data(), sp.data(), nullptr, vectors, w, stride);
  for (std::size_t v = 0; v < vectors; ++v) {
    double* dv = dx + v * stride;
    const double* wv = w.data() + v * stride;
    for (std::size_t eq = 1; eq < held.size() && eq < stride; ++eq) dv[eq] = held[eq] ? 0.0 : -wv[eq];
    for (std::size_t i = 0; i < m; ++i)
      for (const auto& [eq, d] : fr.along[i]) dv[eq] += eq > 0 ? y[v * m + i] * d : 0.0;
  }
  return true;
}

double freedchange(const RunState& rs, const HeldFreedoms& hold, const sparse::Factorization& f,
                   const SolveOptions& opt, const Table2<double>& applied) {
  const std::size_t stride = static_cast<std::size_t>(rs.loadvec.cols);
  std::vector<double> dx(stride * static_cast<std::size_t>(rs.nloadcases), 0.0);
  SolveOptions quiet = opt;
  quiet.rep = nullptr;
  quiet.heldresults = false;
  const HeldSolve solve = [&](double* x, int p, std::size_t ld) { f.solve({x, p, ld}, quiet); };
  if (!freedsolutions(rs, hold, solve, f.estimate(), rs.loadvec.row(1), dx.data(), rs.nloadcases, stride))
    return HUGE_VAL;
  // The largest move of a node against the largest displacement, over the
  // load cases but those whose loads all lie on held freedoms (and none
  // held at a value): they move by the penalty's slack alone.
  double change = 0.0;
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    bool acts = false;
    for (int e = 1; e <= hold.k.n && !acts; ++e) acts = applied(lc, e) != 0.0 && !hold.held[std::size_t(e)];
    for (const Constraint& c : hold.constraints) acts = acts || (lc == 1 && c.value != 0.0);
    if (!acts) continue;
    double largest = 0.0, moved = 0.0;
    for (int node = 1; node <= rs.nnodes; ++node) {
      largest = std::max(largest, nodetranslation(rs, rs.loadvec.row(lc), node));
      moved = std::max(moved, nodetranslation(rs, dx.data() + std::size_t(lc - 1) * stride, node));
    }
    if (largest > 0.0 || moved > 0.0) change = std::max(change, largest > 0.0 ? moved / largest : HUGE_VAL);
  }
  return change;
}

std::string heldshellwarning(const RunState& rs, const HeldFreedoms& hold, double change, const std::string& what) {
  const stiffness::ShellHolds& shells = hold.shells;
  if (!shells.any() || !(change >= kHeldWarned)) return {};
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  // The angles between the shells' normals and the held directions;
  // whether every rotation is held at every node measured.
  double least = HUGE_VAL, most = 0.0;
  bool every = true;
  for (const stiffness::ShellHold& h : shells.at) {
    least = std::min(least, h.least);
    most = std::max(most, h.most);
    for (int a = 1; a <= 3; ++a) every = every && hold.held[std::size_t((h.node - 1) * at.ndof + at.translations + a)];
  }
  // The figure to two significant digits.
  const double p = 100.0 * change, unit = p < 10.0 ? 0.1 : std::pow(10.0, std::floor(std::log10(p)) - 1.0);
  char text[48];
  std::snprintf(text, sizeof text, p < 10.0 ? "%.1f %%" : "%.0f %%", p < 10.0 ? p : std::round(p / unit) * unit);
  const std::string figure = std::isinf(p) ? "MORE THAN ANY FIGURE (FREE, THEY LEAVE A MECHANISM)" : text;
  const bool one = shells.at.size() == 1;
  const std::string first = std::to_string(shells.at.front().node), where = "AT " + std::to_string(shells.at.size()) + " NODES";
  char angles[64];
  const bool single = every || std::round(least) == std::round(most);
  std::snprintf(angles, sizeof angles, every ? "%.3g" : single ? "%.0f DEGREES" : "%.0f TO %.0f DEGREES",
                single ? most : least, most);
  if (every)
    return "WARNING: THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " +
           (one ? "AT NODE " + first : where + ", THE FIRST NODE " + first) +
           ", WHERE SHELLS MEET AT AN ANGLE OR LIE AT ONE TO A HELD DIRECTION (UP TO " + angles +
           " DEGREES): THERE THE HELD ROTATION IS IN PART THE SHELLS' BENDING ROTATION, SO THAT THE HOLD HOLDS THE "
           "SHELLS IN THEIR PLANE THROUGH THEIR BENDING AND THE RESULTS ARE STIFFER THAN THE STRUCTURE'S, BY AN "
           "ESTIMATED " + figure + "; FREE THE ROTATIONS THERE UNLESS THEY ARE MEANT TO BE HELD";
  return "WARNING: " + (one ? "AT NODE " + first + " OF SHELLS" : where + " OF SHELLS, THE FIRST NODE " + first + ",") +
         " THE HELD ROTATIONS SPAN A PART OF A SHELL'S NORMAL (AT " + angles +
         " TO THE SHELLS' NORMAL): THERE THE ROTATION ABOUT A SHELL'S NORMAL IS IN PART ITS OR ANOTHER SHELL'S "
         "BENDING, AND THE HOLD HOLDS THAT BENDING, WHERE SHELLS LIE IN ONE PLANE ONLY BY THE STIFFNESS THAT STANDS "
         "FOR THEIR ROTATION ABOUT THEIR NORMAL, WHICH THEY HAVE NOT; FREEING " +
         (one ? "THAT HOLD " : "THESE HOLDS ") + what + " BY " + figure +
         "; HOLD ROTATIONS ABOUT AXES IN THE SHELLS' PLANE OR ALONG THEIR NORMAL THERE, OR NONE";
}

}  // namespace solver::statics
