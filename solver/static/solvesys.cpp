// Stage "Sys 2.4" and the displacement file ".RVP".
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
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
// alone stiffen (HeldDirection): `held` as holdfreedoms leaves it, `sprung`
// the freedoms that springs to the ground stiffen, `largest` the largest
// translational diagonal of the model and `nodelargest` that of the node
// of an equation.
template <class NodeLargest>
void stifflessdirections(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                         const std::vector<char>& sprung, double largest, NodeLargest nodelargest,
                         std::vector<HeldDirection>& out) {
  out.clear();
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof, t = at.translations;
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  if (t < 2 || nnodes <= 0 || static_cast<long long>(nnodes) * ndof > k.n) return;
  // The bars at each node, by the node at their other end; the nodes where
  // anything else acts (a zero-length bar among them).
  std::vector<std::pair<int, int>> ends;
  std::vector<char> other(static_cast<std::size_t>(nnodes) + 1, 0);
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    const ElementType& type = elementtype(rs.elements(el, 0));
    if (type.family == Family::None) continue;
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
  if (ends.empty()) return;
  std::sort(ends.begin(), ends.end());
  std::vector<std::array<double, 3>> dirs;
  std::vector<double> p, w, v;
  for (std::size_t from = 0, to = 0; from < ends.size(); from = to) {
    const int nd = ends[from].first;
    for (to = from; to < ends.size() && ends[to].first == nd; ++to) {}
    if (other[static_cast<std::size_t>(nd)]) continue;
    const int base = (nd - 1) * ndof;
    bool axis[3] = {false, false, false};  // held at zero already
    bool skip = false;
    for (int a = 0; a < t; ++a) {
      const std::size_t e = static_cast<std::size_t>(base + a + 1);
      skip = skip || held[e] == 1 || sprung[e];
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
    // The projector onto the directions without stiffness.
    p.assign(static_cast<std::size_t>(t) * t, 0.0);
    auto add = [&](const std::array<double, 3>& q) {
      for (int a = 0; a < t; ++a)
        for (int b = 0; b < t; ++b) p[static_cast<std::size_t>(a * t + b)] += q[a] * q[b];
    };
    if (most <= kAcrossBars) {
      // In one line: every direction across it.
      for (int a = 0; a < t; ++a)
        for (int b = 0; b < t; ++b) p[static_cast<std::size_t>(a * t + b)] = (a == b ? 1.0 : 0.0) - d1[a] * d1[b];
    } else if (t == 3) {
      for (double& c : normal) c /= most;
      bool plane = true;
      for (const auto& d : dirs) plane = plane && std::fabs(normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) <= kAcrossBars;
      if (!plane) continue;
      add(normal);
    } else {
      continue;
    }
    // Without the freedoms held at zero already.
    for (int a = 0; a < t; ++a)
      for (int b = 0; b < t; ++b)
        if (axis[a] || axis[b]) p[static_cast<std::size_t>(a * t + b)] = 0.0;
    statics::symmetriceigen(t, p, w, v);
    const double atnode = nodelargest(base + 1);
    for (int c = 0; c < t; ++c) {
      if (!(w[static_cast<std::size_t>(c)] > 0.5)) continue;
      HeldDirection h;
      h.node = nd;
      h.scale = atnode;
      double norm = 0.0;
      for (int a = 0; a < t; ++a) {
        h.v[a] = axis[a] ? 0.0 : v[static_cast<std::size_t>(a * t + c)];
        norm += h.v[a] * h.v[a];
      }
      norm = std::sqrt(norm);
      int big = 0;
      for (int a = 0; a < t; ++a) {
        h.v[a] /= norm;
        if (std::fabs(h.v[a]) > std::fabs(h.v[big])) big = a;
      }
      h.eq = base + big + 1;
      // Its stiffness, as a diagonal.
      double along = 0.0;
      for (int a = 0; a < t; ++a)
        for (int b = a; b < t; ++b) {
          if (h.v[a] == 0.0 || h.v[b] == 0.0) continue;
          const long long pos = k.find(base + a + 1, base + b + 1);
          if (pos >= 0) along += (a == b ? 1.0 : 2.0) * h.v[a] * h.v[b] * k.values[static_cast<std::size_t>(pos)];
        }
      if (std::fabs(along) <= kZeroDiagonal * largest && std::fabs(along) <= kZeroDiagonal * atnode) out.push_back(h);
    }
  }
}

}  // namespace

void holddirections(sparse::SparseMatrix& k, int ndof, int translations, const std::vector<HeldDirection>& directions,
                    std::vector<std::pair<std::size_t, double>>& kept) {
  kept.clear();
  for (std::size_t from = 0, to = 0; from < directions.size(); from = to) {
    const int nd = directions[from].node;
    for (to = from; to < directions.size() && directions[to].node == nd; ++to) {}
    const int base = (nd - 1) * ndof;
    for (int a = 0; a < translations; ++a)
      for (int b = a; b < translations; ++b) {
        double add = 0.0;
        for (std::size_t q = from; q < to; ++q) add += directions[q].v[a] * directions[q].v[b];
        add *= directions[from].scale;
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

int loadacross(const RunState& rs, int ndof, int translations, const std::vector<HeldDirection>& directions,
               int* loadcase) {
  for (std::size_t from = 0, to = 0; from < directions.size(); from = to) {
    const int nd = directions[from].node;
    for (to = from; to < directions.size() && directions[to].node == nd; ++to) {}
    const int base = (nd - 1) * ndof;
    for (int lc = 1; lc <= rs.nloadcases; ++lc) {
      double f[3] = {0.0, 0.0, 0.0}, across[3] = {0.0, 0.0, 0.0}, big = 0.0;
      for (int a = 0; a < translations; ++a) {
        f[a] = rs.loadvec(lc, base + a + 1);
        big = std::max(big, std::fabs(f[a]));
      }
      if (big == 0.0) continue;
      for (std::size_t q = from; q < to; ++q) {
        const double* v = directions[q].v;
        const double along = v[0] * f[0] + v[1] * f[1] + v[2] * f[2];
        for (int a = 0; a < translations; ++a) across[a] += along * v[a];
      }
      int most = 0;
      for (int a = 1; a < translations; ++a)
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
                                     std::vector<HeldDirection>* directions) {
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
  if (directions) stifflessdirections(rs, k, held, sprung, largest[0], nodelargest, *directions);
  return cons;
}

std::string stifflessnotice(int anatype, int ndof, int count, int first) {
  if (count == 0) return {};
  const bool one = count == 1;
  return std::to_string(count) + (one ? " FREEDOM WITHOUT STIFFNESS, AT NODE " : " FREEDOMS WITHOUT STIFFNESS, THE FIRST AT NODE ") +
         std::to_string((first - 1) / ndof + 1) + ", " + freedomName(anatype, (first - 1) % ndof + 1) +
         ": NO ELEMENT OR SPRING STIFFENS " + (one ? "IT, SO IT IS" : "THEM, SO THEY ARE") + " HELD AT ZERO";
}

std::string heldnormalrotationnotice(const RunState& rs, const std::vector<char>& held) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  if (!at.spatial() || !at.allrotations()) return {};
  const int ndof = at.ndof;
  // What the constraints hold at a node: freedom f (DX .. RZ).
  auto holds = [&](int node, int f) {
    const std::size_t e = static_cast<std::size_t>(node - 1) * ndof + at.nodefreedom(f);
    return e < held.size() && held[e] == 1;
  };
  std::vector<char> told(static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1, 0);
  int count = 0, first = 0;
  std::vector<char> tied;
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    if (!elementtype(rs.elements(el, 0)).shell()) continue;
    int node[4];
    bool inside = true;
    for (int c = 0; c < 4; ++c) {
      node[c] = rs.elements(el, c + 1);
      inside = inside && node[c] >= 1 && node[c] <= rs.nnodes && node[c] < rs.xyz.rows;
    }
    if (!inside) continue;
    // The normal: across the diagonals (of a corner repeated, across two
    // sides of the triangle).
    double d1[3], d2[3];
    for (int a = 0; a < 3; ++a) {
      d1[a] = rs.xyz(node[2], a + 1) - rs.xyz(node[0], a + 1);
      d2[a] = rs.xyz(node[3], a + 1) - rs.xyz(node[1], a + 1);
    }
    double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
    const double length = std::hypot(n[0], n[1], n[2]);
    if (!(length > 0.0)) continue;
    for (double& v : n) v /= length;
    for (const int nd : node) {
      if (told[nd]) continue;
      // The rotation about the normal is held when the rotations left free
      // turn (next to) nothing about it; a translation holds the node in
      // the plane when it does not lie along the normal.
      double free = 0.0;
      bool inplane = false, any = false;
      for (int a = 0; a < 3; ++a) {
        if (holds(nd, model::RX + a)) any = true;
        else free += n[a] * n[a];
        if (holds(nd, model::DX + a) && n[a] * n[a] < 1.0 - kAlongNormal * kAlongNormal) inplane = true;
      }
      if (!any || free > kAlongNormal * kAlongNormal || inplane) continue;
      // Only where something besides the shells acts on the rotations, or
      // where the shells turn against each other, are they tied to the
      // membrane's (found at the first such node).
      if (tied.empty()) tied = stiffness::tiednodes(rs);
      if (static_cast<std::size_t>(nd) >= tied.size() || !tied[static_cast<std::size_t>(nd)]) continue;
      told[nd] = 1;
      if (count++ == 0 || nd < first) first = nd;
    }
  }
  if (count == 0) return {};
  const std::string where = count == 1 ? "AT NODE " + std::to_string(first) + ", WHICH IS"
                                       : "AT " + std::to_string(count) + " NODES, THE FIRST NODE " +
                                             std::to_string(first) + ", WHICH ARE";
  return "THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " + where +
         " FREE TO MOVE IN THE SHELL'S PLANE: IT HOLDS THE MEMBRANE'S OWN ROTATION THERE, WHICH STIFFENS THE "
         "SHELL IN ITS PLANE; FREE THAT ROTATION UNLESS THE MEMBRANE'S ROTATION IS MEANT TO BE HELD";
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

// What the refusal of a mechanism adds.
constexpr const char* kNotHeld =
    ": THE STRUCTURE, OR A PART OF IT, IS NOT HELD AGAINST A RIGID MOTION ALONG THIS FREEDOM (A SUPPORT OR A "
    "CONNECTION IS MISSING)";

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
    const HeldFreedoms hold(rs, *k, n);
    const std::vector<char>& held = hold.held;
    if (!rs.gapflag || rs.iter == 0) {
      const std::string notice = droppedloadsnotice(rs, rs.droppedconstraintsshown ? 0 : hold.dropped);
      if (!notice.empty()) rep.notice(notice);
      rs.droppedconstraintsshown = true;
      if (const std::string held = stifflessnotice(rs.anatype, ndof, hold.stiffless, hold.firststiffless);
          !held.empty())
        rep.notice(held);
      if (const std::string notice = heldnormalrotationnotice(rs, held); !notice.empty()) rep.notice(notice);
    }
    for (const Constraint& c : hold.constraints) rs.loadvec(1, c.eq) = c.value * kPenalty;
    // Freedoms without stiffness are held at zero. A load on one would be
    // lost without trace: nothing in the model can carry it. The same for
    // a load along a direction without stiffness at a node of bars, beyond
    // the round-off of the load, named by the freedom of its largest part.
    const auto loadwithoutstiffness = [&](int i, int lc) {
      return StageError(err::kDivisionByZero, label,
                        "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE " + std::to_string((i - 1) / ndof + 1) + ", " +
                            freedomName(rs.anatype, (i - 1) % ndof + 1) + " (LOAD CASE " + std::to_string(lc) + ")");
    };
    for (int i = 1; i <= n; ++i)
      if (held[i] == 2) {
        for (int lc = 1; lc <= rs.nloadcases; ++lc)
          if (rs.loadvec(lc, i) != 0.0) throw loadwithoutstiffness(i, lc);
      }
    if (int lc = 0; const int i = loadacross(rs, ndof, model::freedomsof(rs.anatype).translations, hold.directions, &lc))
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
      f.lendvalues(*k, sparse::valuesreader(findmodelfile(rs, ".MAT"), *k, rs.nnodes, ndof));
    rep.step(win, "Solving System Matrix (" + f.description() + ")");
    rep.progress(win, "Busy");
    // A structure that nothing holds, whatever its loads, is refused,
    // naming a freedom of the motion: the factor meets a zero pivot, or
    // the solution of a load in any direction is a motion that the matrix
    // holds by round-off alone. The band solver solves the loads beside
    // the test's first vector, in one pass over its factor.
    const Table2<double> rhs = rs.loadvec;
    const LoadSet loads{rs.loadvec.row(1), rs.nloadcases, static_cast<std::size_t>(rs.loadvec.cols)};
    if (!factorholding(rs, *k, held, hold.original, f, opt, false, kNotHeld, f.band() ? &loads : nullptr)) {
      std::copy(rhs.v.begin(), rhs.v.end(), rs.loadvec.v.begin());
      f.solve(loads, opt);
    }

    // A matrix with negative pivots has negative eigenvalues: the
    // displacements solve it, but no elastic structure has such a
    // stiffness. Said, with the spring groups that may cause it.
    if (const int negatives = f.negativepivotcount(); negatives > 0 && !rs.notpositivewarned) {
      const std::string cause = negativespringtext(rs);
      rep.notice("WARNING: " + notpositivetext(opt, negatives,
                                 negativemotion(*k, held, opt, rs.solver, negatives)) +
                 ", SO THE DISPLACEMENTS MAY BE FAR FROM THOSE OF THE STRUCTURE MEANT" +
                 (cause.empty() ? "" : "; " + cause));
      rs.notpositivewarned = true;
    }

    // Every solution is checked before it is written.
    label = line::kCheck;
    rep.step(win, "Checking the Solution");
    const bool prescribed = std::any_of(hold.constraints.begin(), hold.constraints.end(),
                                        [](const Constraint& c) { return c.value != 0.0; });
    SolutionCheck check = checksolution(rs, *k, held, hold.original, f, rhs, applied, opt, prescribed);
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
  });
}

}  // namespace solver::statics

namespace solver::stages {

void solvesys(RunState& rs, StageReporter& rep) { statics::solvesys(rs, rep); }

}  // namespace solver::stages
