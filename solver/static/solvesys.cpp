// Stage "Sys 2.4" and the displacement file ".RVP".
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/displacements.h"
#include "solver/core/elementtypes.h"
#include "solver/core/files.h"
#include "solver/core/geomfile.h"
#include "solver/core/modelinput.h"
#include "solver/core/frame.h"
#include "solver/core/shared.h"
#include "solver/static/bandsolver.h"
#include "solver/static/equilibrium.h"
#include "solver/static/loadshares.h"
#include "solver/static/loadparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/smalleigen.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"
#include "solver/static/waveloads.h"
#include "solver/stiffness/actednodes.h"
#include "model/analysistypes.h"

namespace solver::statics {

void readdatheader(RunState& rs, int label) {
  const std::string path = modelfilepath(rs.modelfiles(), ".DAT");
  GeomReader dat(path);
  if (!dat.ok()) throw filenotfound(path, label);
  const GeomHeader h = reading(label, [&] { return dat.header(); });
  if (h.nnodes < 0 || h.halfband < 0 || h.nelemrec < 0)
    throw StageError(err::kSubscript, label, "negative count in the header of " + path);
  rs.nnodes = h.nnodes;
  rs.halfband = h.halfband;
  rs.nelemrec = h.nelemrec;
}

void bandbounds(RunState& rs, int ndof, int label) {
  const long long neq = static_cast<long long>(rs.nnodes) * ndof + ndof;
  const long long bandwidth = static_cast<long long>(rs.halfband) + ndof;
  if (neq > std::numeric_limits<int>::max() || bandwidth > std::numeric_limits<int>::max())
    throw StageError(err::kOverflow, label, "model too large for the solver");
  rs.ndof = ndof;
  rs.neq = static_cast<int>(neq);
  rs.bandwidth = static_cast<int>(bandwidth);
}

void loadmatrix(const RunState& rs, sparse::SparseMatrix& k) {
  const int label = line::kMatrix;
  const std::string path = findmodelfile(rs, ".MAT");
  if (path.empty()) throw StageError(err::kFileNotFound, label, "FILE NOT FOUND: " + rs.modelbase + ".MAT");
  try {
    k = sparse::readmatrixfile(path, rs.nnodes, rs.ndof, rs.bandwidth);
  } catch (const std::runtime_error& e) {
    throw StageError(err::kPastEnd, label, "STIFFNESS MATRIX FILE DOES NOT FIT THE MODEL: " + path);
  }
}

sparse::SparseMatrix& basematrix(RunState& rs) {
  if (rs.kmatrix.n != rs.nnodes * rs.ndof || rs.kmatrix.colptr.empty()) {
    rs.kmatrix = sparse::SparseMatrix();
    loadmatrix(rs, rs.kmatrix);
  }
  return rs.kmatrix;
}

namespace {

// The directions without stiffness at the nodes whose translations bars
// alone stiffen, with or without springs to the ground, or springs alone
// (HeldDirection):
// `held` as holdfreedoms leaves it, `largest` the largest translational
// diagonal of the model and `nodelargest` that of the node of an equation.
template <class NodeLargest>
void stifflessdirections(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                         double largest, NodeLargest nodelargest, std::vector<HeldDirection>& out) {
  out.clear();
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof, t = at.translations;
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  if (t < 2 || nnodes <= 0 || static_cast<long long>(nnodes) * ndof > k.n) return;
  // The bars at each node, by the node at their other end; the nodes where
  // anything else acts (a zero-length bar among them) but springs to the
  // ground, whose matrices are looked at below.
  std::vector<std::pair<int, int>> ends;
  std::vector<char> other(static_cast<std::size_t>(nnodes) + 1, 0);
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    const ElementType& type = elementtype(rs.elements(el, 0));
    if (type.family == Family::None || type.groupmatrix()) continue;
    const int a = rs.elements(el, 1), b = rs.elements(el, 2);
    if (type.line == LinePart::Bar && a != b) {
      if (a >= 1 && a <= nnodes && b >= 1 && b <= nnodes) {
        ends.push_back({a, b});
        ends.push_back({b, a});
      }
      continue;
    }
    for (int c = 1; c <= std::min(type.nodes, 4); ++c) {
      const int nd = rs.elements(el, c);
      if (nd >= 1 && nd <= nnodes) other[static_cast<std::size_t>(nd)] = 1;
    }
  }
  std::sort(ends.begin(), ends.end());
  // The springs to the ground, by node.
  std::vector<std::pair<int, elements::SpringMatrix>> springs;
  eachgroundspring(rs, [&](int node, const elements::SpringMatrix& s) {
    if (node <= nnodes) springs.push_back({node, s});
  });
  std::stable_sort(springs.begin(), springs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::array<double, 3>> dirs;
  std::vector<double> p, w, v, g, gw, gv, block;
  // Node by node, those of bars and those of springs: its bars from..to
  // of `ends`, its springs first..last of `springs`.
  for (std::size_t to = 0, next = 0; to < ends.size() || next < springs.size();) {
    const int nd = std::min(to < ends.size() ? ends[to].first : nnodes + 1,
                            next < springs.size() ? springs[next].first : nnodes + 1);
    const std::size_t from = to;
    const auto first = springs.begin() + static_cast<std::ptrdiff_t>(next);
    while (to < ends.size() && ends[to].first == nd) ++to;
    while (next < springs.size() && springs[next].first == nd) ++next;
    const auto last = springs.begin() + static_cast<std::ptrdiff_t>(next);
    if (other[static_cast<std::size_t>(nd)]) continue;
    const int base = (nd - 1) * ndof;
    bool axis[3] = {false, false, false};  // held at zero already
    bool skip = false;
    for (int a = 0; a < t; ++a) {
      const std::size_t e = static_cast<std::size_t>(base + a + 1);
      skip = skip || held[e] == 1;
      axis[a] = held[e] == 2;
    }
    if (skip) continue;
    dirs.clear();
    for (std::size_t q = from; q < to && !skip; ++q) {
      std::array<double, 3> d{0.0, 0.0, 0.0};
      for (int a = 0; a < t; ++a) d[a] = rs.xyz(ends[q].second, a + 1) - rs.xyz(nd, a + 1);
      const double length = std::hypot(d[0], d[1], d[2]);
      skip = !(length > 0.0) || !std::isfinite(length);
      for (double& c : d) c /= length;
      dirs.push_back(d);
    }
    if (skip) continue;
    // The projector onto the directions without stiffness: every one at a
    // node of springs alone.
    p.assign(static_cast<std::size_t>(t) * t, 0.0);
    auto add = [&](const std::array<double, 3>& q) {
      for (int a = 0; a < t; ++a)
        for (int b = 0; b < t; ++b) p[static_cast<std::size_t>(a * t + b)] += q[a] * q[b];
    };
    if (dirs.empty()) {
      for (int a = 0; a < t; ++a) p[static_cast<std::size_t>(a * t + a)] = 1.0;
    } else {
      // The bar most across the first.
      const std::array<double, 3>& d1 = dirs[0];
      auto cross = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
        return std::array<double, 3>{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
      };
      double most = 0.0;
      std::array<double, 3> normal{0.0, 0.0, 0.0};
      for (const auto& d : dirs) {
        const std::array<double, 3> c = cross(d1, d);
        const double s = std::hypot(c[0], c[1], c[2]);
        if (s > most) {
          most = s;
          normal = c;
        }
      }
      if (most <= kAcrossBars) {
        // In one line: every direction across it.
        for (int a = 0; a < t; ++a)
          for (int b = 0; b < t; ++b) p[static_cast<std::size_t>(a * t + b)] = (a == b ? 1.0 : 0.0) - d1[a] * d1[b];
      } else if (t == 3) {
        for (double& c : normal) c /= most;
        bool plane = true;
        for (const auto& d : dirs)
          plane = plane && std::fabs(normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) <= kAcrossBars;
        if (!plane) continue;
        add(normal);
      } else {
        continue;
      }
    }
    // Without the freedoms held at zero already.
    for (int a = 0; a < t; ++a)
      for (int b = 0; b < t; ++b)
        if (axis[a] || axis[b]) p[static_cast<std::size_t>(a * t + b)] = 0.0;
    statics::symmetriceigen(t, p, w, v);
    // Its directions, the columns of `across` (t x m).
    std::vector<std::array<double, 3>> across;
    for (int c = 0; c < t; ++c) {
      if (!(w[static_cast<std::size_t>(c)] > 0.5)) continue;
      std::array<double, 3> q{0.0, 0.0, 0.0};
      for (int a = 0; a < t; ++a) q[a] = v[static_cast<std::size_t>(a * t + c)];
      across.push_back(q);
    }
    // The springs at the node: the directions of that span along which
    // the force of each spring's matrix lies within its rounding.
    if (first != last && !across.empty()) {
      const int m = static_cast<int>(across.size());
      // The sum over the springs of the Gram matrix of their forces on the
      // span, each force against the spring's rounding.
      g.assign(static_cast<std::size_t>(m) * m, 0.0);
      for (auto it = first; it != last; ++it) {
        const elements::SpringMatrix& s = it->second;
        const int n = std::min(s.n, ndof);
        double stiffest[2] = {0.0, 0.0};  // translations, rotations
        for (int r = 0; r < 2; ++r) {
          const int lo = r == 0 ? 0 : t, hi = r == 0 ? t : n;
          if (hi <= lo) continue;
          block.assign(static_cast<std::size_t>(hi - lo) * (hi - lo), 0.0);
          for (int a = lo; a < hi; ++a)
            for (int b = lo; b < hi; ++b)
              block[static_cast<std::size_t>((a - lo) * (hi - lo) + b - lo)] = s.k[a + 1][b + 1];
          statics::symmetriceigen(hi - lo, block, gw, gv);
          for (const double x : gw) stiffest[r] = std::max(stiffest[r], std::fabs(x));
        }
        for (int row = 0; row < n; ++row) {
          const bool moment = row >= t;
          const double limit = kRoundedSpring * (moment ? std::sqrt(stiffest[0] * stiffest[1]) : stiffest[0]);
          std::array<double, 3> f{0.0, 0.0, 0.0};
          bool any = false;
          for (int c = 0; c < m; ++c) {
            for (int a = 0; a < t; ++a) f[c] += s.k[row + 1][a + 1] * across[c][a];
            any = any || f[c] != 0.0;
          }
          if (!any) continue;
          // A force where the spring has no stiffness to set its rounding
          // holds the direction.
          const double weight = limit > 0.0 ? 1.0 / (limit * limit) : std::numeric_limits<double>::infinity();
          for (int c = 0; c < m; ++c)
            for (int e = 0; e < m; ++e) {
              const double x = f[c] * f[e];
              if (x != 0.0) g[static_cast<std::size_t>(c * m + e)] += weight * x;
            }
        }
      }
      bool finite = true;
      for (const double x : g) finite = finite && std::isfinite(x);
      std::vector<std::array<double, 3>> unsprung;
      if (finite) {
        statics::symmetriceigen(m, g, gw, gv);
        for (int c = 0; c < m; ++c) {
          if (!(gw[static_cast<std::size_t>(c)] <= 1.0)) continue;
          std::array<double, 3> q{0.0, 0.0, 0.0};
          for (int e = 0; e < m; ++e)
            for (int a = 0; a < t; ++a) q[a] += gv[static_cast<std::size_t>(e * m + c)] * across[e][a];
          unsprung.push_back(q);
        }
      }
      across = std::move(unsprung);
    }
    const double atnode = nodelargest(base + 1);
    for (const std::array<double, 3>& q : across) {
      HeldDirection h;
      h.node = nd;
      h.scale = atnode;
      double norm = 0.0;
      for (int a = 0; a < t; ++a) {
        h.v[a] = axis[a] ? 0.0 : q[a];
        norm += h.v[a] * h.v[a];
      }
      norm = std::sqrt(norm);
      int big = 0;
      for (int a = 0; a < t; ++a) {
        h.v[a] /= norm;
        if (std::fabs(h.v[a]) > std::fabs(h.v[big])) big = a;
      }
      h.eq = base + big + 1;
      // The springs' force along it, and their stiffness along it, which
      // the bars' is without.
      double sprung = 0.0;
      for (auto it = first; it != last; ++it) {
        const elements::SpringMatrix& s = it->second;
        for (int row = 0; row < std::min(s.n, ndof); ++row) {
          double f = 0.0;
          for (int a = 0; a < t; ++a) f += s.k[row + 1][a + 1] * h.v[a];
          h.force[row] += f;
          if (row < t) sprung += h.v[row] * f;
        }
      }
      // Its stiffness, as a diagonal.
      double along = 0.0;
      for (int a = 0; a < t; ++a)
        for (int b = a; b < t; ++b) {
          if (h.v[a] == 0.0 || h.v[b] == 0.0) continue;
          const long long pos = k.find(base + a + 1, base + b + 1);
          if (pos >= 0) along += (a == b ? 1.0 : 2.0) * h.v[a] * h.v[b] * k.values[static_cast<std::size_t>(pos)];
        }
      along -= sprung;
      if (std::fabs(along) <= kZeroDiagonal * largest && std::fabs(along) <= kZeroDiagonal * atnode) out.push_back(h);
    }
  }
}

// The directions without stiffness at the nodes that only beams (and bars)
// meet, one of them of a group with a section property of 0, of their
// rotations and of their translations apart (HeldDirection): `held` as
// holdfreedoms leaves it, `largest` the largest diagonal of each kind
// (translations, rotations) of the model and `nodelargest` that of the
// node of an equation; appended to `out`.
template <class NodeLargest>
void sectionlessdirections(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                           const double largest[2], NodeLargest nodelargest, std::vector<HeldDirection>& out) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof, t = at.translations;
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  if (!at.spatial() || !at.allrotations() || t != 3 || ndof != 6 || nnodes <= 0 ||
      static_cast<long long>(nnodes) * ndof > k.n)
    return;
  // Per node: 1 where a beam without section meets it, 2 where anything
  // but beams and bars (a spring too) does.
  std::vector<char> kind(static_cast<std::size_t>(nnodes) + 1, 0);
  constexpr model::GroupProperty section[3] = {model::kIxx, model::kIyy, model::kIzz};
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    const ElementType& type = elementtype(rs.elements(el, 0));
    if (type.family == Family::None) continue;
    const bool beam = type.beam(), bar = type.line == LinePart::Bar;
    const int g = el < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(el)] : 0;
    bool bare = false;
    for (const model::GroupProperty p : section)
      bare = bare || (beam && g >= 1 && g < rs.groupprop.rows && !(rs.groupprop(g, p) > 0.0));
    for (int c = 1; c <= std::min(type.nodes, 4); ++c) {
      const int nd = rs.elements(el, c);
      if (nd < 1 || nd > nnodes) continue;
      char& kd = kind[static_cast<std::size_t>(nd)];
      if ((!beam && !bar) || type.groupmatrix() || rs.elements(el, 1) == rs.elements(el, 2)) kd = 2;
      else if (bare && kd == 0) kd = 1;
    }
  }
  std::vector<double> block, w, v;
  for (int nd = 1; nd <= nnodes; ++nd) {
    if (kind[static_cast<std::size_t>(nd)] != 1) continue;
    for (int r = 0; r < 2; ++r) {
      const int base = (nd - 1) * ndof + r * t;
      // The freedoms of the kind not held at zero already; none held by a
      // support.
      int free[3], m = 0;
      bool supported = false;
      for (int a = 0; a < 3; ++a) {
        const char h = held[static_cast<std::size_t>(base + a + 1)];
        supported = supported || h == 1;
        if (h == 0) free[m++] = a;
      }
      const double atnode = nodelargest(base + 1);
      if (supported || m == 0 || !(atnode > 0.0)) continue;
      block.assign(static_cast<std::size_t>(m) * m, 0.0);
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
          const int i = base + free[a] + 1, j = base + free[b] + 1;
          const long long pos = k.find(std::min(i, j), std::max(i, j));
          if (pos >= 0) block[static_cast<std::size_t>(a * m + b)] = k.values[static_cast<std::size_t>(pos)];
        }
      statics::symmetriceigen(m, block, w, v);
      for (int c = 0; c < m; ++c) {
        const double along = std::fabs(w[static_cast<std::size_t>(c)]);
        if (!(along <= kZeroDiagonal * largest[r] && along <= kZeroDiagonal * atnode)) continue;
        HeldDirection h;
        h.node = nd;
        h.first = r * t;
        h.scale = atnode;
        int big = free[0];
        for (int a = 0; a < m; ++a) {
          h.v[free[a]] = v[static_cast<std::size_t>(a * m + c)];
          if (std::fabs(h.v[free[a]]) > std::fabs(h.v[big])) big = free[a];
        }
        h.eq = base + big + 1;
        out.push_back(h);
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const HeldDirection& x, const HeldDirection& y) { return x.node < y.node; });
}

}  // namespace

void holddirections(sparse::SparseMatrix& k, int ndof, int translations, const std::vector<HeldDirection>& directions,
                    std::vector<std::pair<std::size_t, double>>& kept) {
  kept.clear();
  for (std::size_t from = 0, to = 0; from < directions.size(); from = to) {
    const int nd = directions[from].node;
    for (to = from; to < directions.size() && directions[to].node == nd; ++to) {}
    const int base = (nd - 1) * ndof;
    // The springs' matrices S become P S P, P = I - Q Q^T over the
    // directions Q of the node, F = S Q their forces:
    // - Q F^T - F Q^T + Q (Q^T F) Q^T.
    auto q = [&](std::size_t i, int a) {
      return directions[i].first == 0 && a < translations ? directions[i].v[a] : 0.0;
    };
    auto unrounded = [&](int a, int b) {
      double change = 0.0;
      for (std::size_t i = from; i < to; ++i) {
        const double* f = directions[i].force;
        change -= q(i, a) * f[b] + f[a] * q(i, b);
        for (std::size_t j = from; j < to; ++j) {
          double qf = 0.0;
          for (int c = 0; c < translations; ++c) qf += directions[i].v[c] * directions[j].force[c];
          change += q(i, a) * qf * q(j, b);
        }
      }
      return change;
    };
    for (int a = 0; a < ndof; ++a)
      for (int b = a; b < ndof; ++b) {
        double add = 0.0, turn = 0.0, turnscale = 0.0;
        for (std::size_t i = from; i < to; ++i) {
          const HeldDirection& d = directions[i];
          if (a < d.first || b >= d.first + (d.first == 0 ? translations : 3)) continue;
          if (d.first == 0) {
            add += d.v[a] * d.v[b];
          } else {
            turn += d.v[a - d.first] * d.v[b - d.first];
            turnscale = d.scale;
          }
        }
        if (add != 0.0) add *= directions[from].scale;
        add += turn * turnscale;
        add += unrounded(a, b);
        if (add == 0.0) continue;
        const long long pos = k.find(base + a + 1, base + b + 1);
        if (pos < 0) continue;
        kept.push_back({static_cast<std::size_t>(pos), k.values[static_cast<std::size_t>(pos)]});
        k.values[static_cast<std::size_t>(pos)] += add;
      }
  }
}

void releasedirections(sparse::SparseMatrix& k, const std::vector<std::pair<std::size_t, double>>& kept) {
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) k.values[it->first] = it->second;
}

void directionreactions(const RunState& rs, const sparse::SparseMatrix& k,
                        const std::vector<std::pair<std::size_t, double>>& kept, Table2<double>& forcevec) {
  for (const auto& [pos, was] : kept) {
    const double change = k.values[pos] - was;
    // The coupling's equations: its column by the column starts, its row.
    const int j = static_cast<int>(std::upper_bound(k.colptr.begin(), k.colptr.end(), static_cast<int>(pos)) -
                                   k.colptr.begin());
    const int i = k.rowind[pos] + 1;
    for (int lc = 1; lc <= rs.nloadcases; ++lc) {
      forcevec(lc, i) -= change * rs.loadvec(lc, j);
      if (i != j) forcevec(lc, j) -= change * rs.loadvec(lc, i);
    }
  }
}

int loadacross(const RunState& rs, int ndof, int translations, const std::vector<HeldDirection>& directions,
               int* loadcase) {
  // The directions of a node and kind (forces, moments) together.
  for (std::size_t from = 0, to = 0; from < directions.size(); from = to) {
    const int nd = directions[from].node, first = directions[from].first;
    for (to = from; to < directions.size() && directions[to].node == nd && directions[to].first == first; ++to) {}
    const int base = (nd - 1) * ndof + first;
    const int kind = first == 0 ? translations : std::min(3, ndof - first);
    for (int lc = 1; lc <= rs.nloadcases; ++lc) {
      double f[3] = {0.0, 0.0, 0.0}, across[3] = {0.0, 0.0, 0.0}, big = 0.0;
      for (int a = 0; a < kind; ++a) {
        f[a] = rs.loadvec(lc, base + a + 1);
        big = std::max(big, std::fabs(f[a]));
      }
      if (big == 0.0) continue;
      for (std::size_t q = from; q < to; ++q) {
        const double* v = directions[q].v;
        const double along = v[0] * f[0] + v[1] * f[1] + v[2] * f[2];
        for (int a = 0; a < kind; ++a) across[a] += along * v[a];
      }
      int most = 0;
      for (int a = 1; a < kind; ++a)
        if (std::fabs(across[a]) > std::fabs(across[most])) most = a;
      if (std::fabs(across[most]) > kAcrossLoad * big) {
        if (loadcase) *loadcase = lc;
        return base + most + 1;
      }
    }
  }
  return 0;
}

std::vector<Constraint> holdfreedoms(const RunState& rs, sparse::SparseMatrix& k, int n,
                                     std::vector<char>& held, std::vector<double>& original, int* dropped,
                                     std::vector<HeldDirection>* directions, bool turns) {
  held.assign(static_cast<std::size_t>(n) + 1, 0);
  original.assign(static_cast<std::size_t>(n) + 1, 0.0);
  std::vector<Constraint> cons = readconstraints(rs, dropped);
  for (const Constraint& c : cons) {
    if (!held[c.eq]) original[c.eq] = k.diag(c.eq);
    k.diag(c.eq) = kPenalty;
    held[c.eq] = 1;
  }
  // The largest diagonal of each kind, translations and rotations, of
  // the matrix as assembled, over the freedoms that no spring to the
  // ground stiffens: a spring far stiffer than the elements (a support by
  // penalty) sets no scale for their stiffness. All freedoms of the kind
  // where a spring stiffens each.
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = std::max(at.ndof, 1), ntrans = at.translations;
  auto rotation = [&](int i) { return (i - 1) % ndof >= ntrans; };
  const std::vector<char> sprung = groundspringfreedoms(rs, ndof, n);
  double largest[2] = {0.0, 0.0}, withsprings[2] = {0.0, 0.0};
  for (int i = 1; i <= n; ++i) {
    const double d = std::fabs(held[i] ? original[i] : k.diag(i));
    withsprings[rotation(i)] = std::max(withsprings[rotation(i)], d);
    if (!sprung[i]) largest[rotation(i)] = std::max(largest[rotation(i)], d);
  }
  for (int r = 0; r < 2; ++r)
    if (largest[r] == 0.0) largest[r] = withsprings[r];
  // The largest of the same kind at the freedom's own node as well: a part
  // of the model far softer than the rest is stiff for its own nodes (a
  // light appendage 1e13 times softer than the frame it hangs from had its
  // freedoms held at zero), while a freedom that nothing stiffens lies far
  // below the node's others, or is exactly 0 with them.
  auto nodelargest = [&](int i) {
    const int first = (i - 1) / ndof * ndof + 1;
    double m = 0.0;
    for (int j = first; j < first + ndof && j <= n; ++j)
      if (rotation(j) == rotation(i)) m = std::max(m, std::fabs(held[j] ? original[j] : k.diag(j)));
    return m;
  };
  for (int i = 1; i <= n; ++i) {
    if (held[i]) continue;
    const double d = std::fabs(k.diag(i));
    if (d <= kZeroDiagonal * largest[rotation(i)] && d <= kZeroDiagonal * nodelargest(i)) {
      original[i] = k.diag(i);
      k.diag(i) = kPenalty;
      held[i] = 2;
    }
  }
  if (directions) stifflessdirections(rs, k, held, largest[0], nodelargest, *directions);
  if (directions && turns) sectionlessdirections(rs, k, held, largest, nodelargest, *directions);
  return cons;
}

std::string stifflessnotice(int anatype, int ndof, int count, int first) {
  if (count == 0) return {};
  const bool one = count == 1;
  return std::to_string(count) + (one ? " FREEDOM WITHOUT STIFFNESS, AT NODE " : " FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE ") +
         std::to_string((first - 1) / ndof + 1) + ", " + freedomName(anatype, (first - 1) % ndof + 1) +
         ": NO ELEMENT OR SPRING STIFFENS " + (one ? "IT, SO IT IS" : "THEM, SO THEY ARE") + " HELD AT ZERO";
}

std::vector<std::string> heldnormalrotationnotice(RunState& rs, const std::vector<char>& held) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  if (rs.heldnormalshown || !at.spatial() || !at.allrotations()) return {};
  rs.heldnormalshown = true;
  // What the constraints hold at each node.
  std::vector<stiffness::HeldMask> nodes(static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1, 0);
  for (int node = 1; node <= rs.nnodes; ++node)
    for (int f = model::DX; f <= model::RZ; ++f) {
      const std::size_t e = static_cast<std::size_t>(node - 1) * at.ndof + at.nodefreedom(f);
      if (e < held.size() && held[e] == 1) nodes[static_cast<std::size_t>(node)] |= 1u << (f - model::DX);
    }
  return stiffness::heldnormalmessages(rs, nodes);
}

void releasefreedoms(sparse::SparseMatrix& k, const std::vector<char>& held,
                     const std::vector<double>& original) {
  for (std::size_t i = 1; i < held.size(); ++i)
    if (held[i]) k.diag(static_cast<int>(i)) = original[i];
}

void dispchange(RunState& rs) {
  const int label = line::kDispChange;
  const Displacements last =
      readdisplacements(modelfilepath(rs.modelfiles(), ".RVP"), {rs.nnodes, rs.anatype, rs.nloadcases}, label);
  double dnorm = 0.0;
  for (int n = 1; n <= rs.nnodes; ++n)
    for (int d = 1; d <= rs.ndof; ++d) {
      const double dv = rs.loadvec(1, (n - 1) * rs.ndof + d) - last(1, n, d);
      dnorm += dv * dv;
    }
  rs.dnorm = dnorm;
}

void writervp(const RunState& rs) {
  pio::FieldWriter w;
  w.integer(rs.nnodes).integer(rs.anatype).endl();
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* v = rs.loadvec.row(lc);
    for (int n = 1; n <= rs.nnodes; ++n) {
      for (int d = 1; d <= rs.ndof; ++d) w.num(v[(n - 1) * rs.ndof + d]);
      w.endl();
    }
    w.text("END").endl();
  }
  const std::string path = outputmodelfile(rs, ".RVP");
  std::string why;
  if (!writerunfile(path, w.str(), &why))
    throw StageError(err::kFileAccess, line::kWriteRvp, why);
}

void solvesys(RunState& rs, StageReporter& rep, sparse::SparseMatrix* inMemory,
              const std::vector<double>* addload) {
  const Window win = Window::Stage;
  // A failure shows the error display and the reason. Inside the gap
  // iteration (which hands over its own matrix) the stage traps nothing:
  // the iteration reports the failure as its own.
  StageFrame frame{win, "Sys 2.4"};
  frame.reasonasmessage = true;
  frame.traps = inMemory == nullptr;
  runstage(frame, rep, [&](Stage& st) {
    int& label = st.label;
    label = line::kHeader;
    st.step("Declaring working Space");
    st.progress(percentshown(0));

    const int ndof = checkedfreedoms(rs.anatype, label);
    rs.ndof = ndof;
    readdatheader(rs, label);

    label = line::kSizes;
    bandbounds(rs, ndof, label);
    const long long neq = rs.neq, bandwidth = rs.bandwidth;
    const int n = rs.nnodes * ndof;

    label = line::kLoadCases;
    readloadcases(rs, label);
    if (rs.nloadcases < 1) throw StageError(err::kSubscript, label, "NO LOAD CASES DEFINED");
    rs.loadvec.dim(rs.nloadcases, rs.neq);

    label = line::kGroups;
    readgrouptable(rs);

    label = line::kMatrix;
    sparse::SparseMatrix* k = inMemory;
    if (!k) {
      rep.step(win, "Reading Stiffness Matrix from file");
      rep.sizes(neq - ndof, bandwidth - ndof,
                std::floor(static_cast<double>(neq) / 1024.0 * static_cast<double>(bandwidth) * 4.0));
      k = &basematrix(rs);
    } else if (k->n != n) {
      throw StageError(err::kSubscript, label, "stiffness matrix of another size than the model");
    }

    rep.step(win, "Applying boundary Conditions");
    label = line::kElemLoads;
    const ElementLoadBlocks elementrecords = loadvector(rs);
    if (!rs.gapflag || rs.iter == 0) {
      reportunloadedcases(rs, rep);
      if (const std::string notice = ignoredloadsnotice(rs); !notice.empty()) rep.notice(notice);
    }
    rs.appliedloads = rs.loadvec;
    Table2<double> withgapforces;
    if (addload) {
      if (addload->size() != static_cast<std::size_t>(rs.neq) + 1)
        throw StageError(err::kSubscript, label, "added loads not sized for the model");
      for (int lc = 1; lc <= rs.nloadcases; ++lc) {
        double* v = rs.loadvec.row(lc);
        for (int i = 1; i <= rs.neq; ++i) v[i] += (*addload)[i];
      }
      withgapforces = rs.loadvec;
    }

    // The loads as applied, for the balance with the reactions.
    const Table2<double>& applied = addload ? withgapforces : rs.appliedloads;

    // Constraints by the penalty method: the diagonal is replaced, the
    // prescribed value enters load case 1.
    label = line::kConstraints;
    const HeldFreedoms hold(rs, *k, n, true);
    const std::vector<char>& held = hold.held;
    if (!rs.gapflag || rs.iter == 0) {
      const std::string notice = droppedloadsnotice(rs, rs.droppedconstraintsshown ? 0 : hold.dropped);
      if (!notice.empty()) rep.notice(notice);
      rs.droppedconstraintsshown = true;
      if (const std::string held = stifflessnotice(rs.anatype, ndof, hold.stiffless, hold.firststiffless);
          !held.empty())
        rep.notice(held);
      for (const std::string& notice : heldnormalrotationnotice(rs, held)) rep.notice(notice);
    }
    for (const Constraint& c : hold.constraints) rs.loadvec(1, c.eq) = c.value * kPenalty;
    // Freedoms without stiffness are held at zero. A load on one would be
    // lost without trace: nothing in the model can carry it. The same for
    // a load along a direction without stiffness at a node of bars, beyond
    // the round-off of the load, named by the freedom of its largest part.
    // Refused in words alone, as a mechanism is: the error display would
    // tell nothing more.
    const auto loadwithoutstiffness = [&](int i, int lc) {
      const std::string text = "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE " + std::to_string((i - 1) / ndof + 1) +
                               ", " + freedomName(rs.anatype, (i - 1) % ndof + 1) + " (LOAD CASE " +
                               std::to_string(lc) + ")" + sectionlessnodetext(rs, i);
      return StageError(err::kDivisionByZero, label, text, {text});
    };
    // A load there within kAcrossLoad of the largest of its kind at its
    // node (forces, moments) is the round-off of a load meant along the
    // node's stiff freedoms (a model turned by a right angle), as along a
    // direction.
    const model::AnalysisType& at = model::freedomsof(rs.anatype);
    for (int i = 1; i <= n; ++i)
      if (held[i] == 2) {
        const int first = (i - 1) / ndof * ndof + 1;
        const bool moment = (i - 1) % ndof >= at.translations;
        for (int lc = 1; lc <= rs.nloadcases; ++lc) {
          if (applied(lc, i) == 0.0) continue;
          double big = 0.0;
          for (int j = first; j < first + ndof; ++j)
            if (((j - 1) % ndof >= at.translations) == moment) big = std::max(big, std::fabs(applied(lc, j)));
          if (!(std::fabs(applied(lc, i)) <= kAcrossLoad * big)) throw loadwithoutstiffness(i, lc);
        }
      }
    if (int lc = 0; const int i = loadacross(rs, ndof, at.translations, hold.directions, &lc))
      throw loadwithoutstiffness(i, lc);

    rep.step(win, "Check Model");
    label = kLineElimination;
    SolveOptions opt;
    opt.rep = &rep;
    opt.window = win;
    opt.ndof = ndof;
    opt.anatype = rs.anatype;
    sparse::Factorization f;
    f.analyse(*k, held, rs.solver, rs.nloadcases);
    // The base matrix is what the stiffness stage wrote to ".MAT": its
    // values are read back from there after the factorisation. The gap
    // iteration's matrix is in memory only.
    // The directions held at nodes of bars change values of the matrix
    // that the file holds: they are moved back from the factorisation.
    if (inMemory || !hold.kept.empty())
      f.lendvalues(*k);
    else
      f.lendvalues(*k, sparse::matrixreader(findmodelfile(rs, ".MAT"), *k, rs.nnodes, ndof));
    rep.step(win, "Solving System Matrix (" + f.description() + ")");
    rep.progress(win, "Busy");
    // A structure that nothing holds, whatever its loads, is refused,
    // naming a freedom of the motion: the factor meets a zero pivot, or
    // the solution of a load in any direction is a motion that the matrix
    // holds by round-off alone. The band solver solves the loads beside
    // the test's first vector, in one pass over its factor.
    // The loads are kept for the check. Only the band solver's test solves
    // them in place; the sparse one leaves them as they are until the
    // solution, so their copy is made after its factorisation.
    Table2<double> rhs;
    if (f.band()) rhs = rs.loadvec;
    const LoadSet loads{rs.loadvec.row(1), rs.nloadcases, static_cast<std::size_t>(rs.loadvec.cols)};
    if (!factorholding(rs, *k, held, hold.original, f, opt, false, f.band() ? &loads : nullptr)) {
      if (f.band())
        std::copy(rhs.v.begin(), rhs.v.end(), rs.loadvec.v.begin());
      else
        rhs = rs.loadvec;
      f.solve(loads, opt);
      f.freesolvework();
    }

    // A matrix with negative pivots has negative eigenvalues: a structure
    // that a spring makes unstable is refused; else said.
    if (const std::string warning = unstablestructure(rs, *k, held, opt, f.negativepivotcount());
        !warning.empty() && !rs.notpositivewarned) {
      rep.notice(warning);
      rs.notpositivewarned = true;
    }

    // The check walks the matrix column by column: its row indices are
    // kept by node meanwhile, some ndof times fewer, beside the factor. They
    // are given back once the factor is freed.
    struct RowsByNode {
      sparse::SparseMatrix* k = nullptr;
      ~RowsByNode() {
        try {
          if (k) k->expandrows();
        } catch (const std::bad_alloc&) {
          // Only a stage that fails already ends here (the way through
          // gives the rows back itself): the run ends with it.
        }
      }
    } rowsbynode;
    if (!inMemory && hold.kept.empty() && k->compactrows(ndof)) rowsbynode.k = k;

    // Every solution is checked before it is written.
    label = line::kCheck;
    rep.step(win, "Checking the Solution");
    const bool prescribed = std::any_of(hold.constraints.begin(), hold.constraints.end(),
                                        [](const Constraint& c) { return c.value != 0.0; });
    SolutionCheck check =
        checksolution(rs, *k, held, hold.original, f, rhs, applied, opt, prescribed,
                      [&](Table2<double>& forcevec) { directionreactions(rs, *k, hold.kept, forcevec); });
    // Its K u serves the nodal forces, where the matrix is the run's own
    // with its constraints on the diagonal alone.
    rs.checkedforces.clear();
    rs.checkedheld.clear();
    rs.checkeddisp.clear();
    if (!inMemory && hold.kept.empty()) {
      rs.checkedforces = std::move(check.forces);
      rs.checkedheld = held;
      rs.checkeddisp = rs.loadvec;
    }
    rs.solutionsummary = checksummary(check);
    const Verdict verdict = judge(check);
    const std::string ratio = verdict < Verdict::Warned ? std::string() : stiffnessratio(rs, *k, held);
    if (const std::string refusal = checkrefusal(check, ratio); !refusal.empty())
      throw StageError(err::kOverflow, label, refusal, {refusal});
    if (const std::string warning = checkwarning(check, ratio); !warning.empty() && !rs.solutionwarned) {
      rep.notice(warning);
      rs.solutionwarned = true;
    }

    if (const std::string warning = largedisplacementwarning(rs); !warning.empty() && !rs.largedisplacementwarned) {
      rep.notice(warning);
      rs.largedisplacementwarned = true;
    }

    // A thin curved shell of uneven elements: how far its displacements
    // depend on how its loads per area are shared among the corners.
    if (!rs.gapflag || rs.iter == 0)
      if (const std::string warning = loadsharecheck(rs, elementrecords, f, held, opt); !warning.empty())
        rep.notice(warning);

    rep.step(win, "Writing Solution to file");
    if (rs.gapflag && rs.iter != 0) {
      label = line::kDispChange;
      dispchange(rs);
    }
    label = line::kWriteRvp;
    writervp(rs);
    f.release();
    if (rowsbynode.k) {
      k->expandrows();
      rowsbynode.k = nullptr;
    }
  });
}

}  // namespace solver::statics

namespace solver::stages {

void solvesys(RunState& rs, StageReporter& rep) { statics::solvesys(rs, rep); }

}  // namespace solver::stages
