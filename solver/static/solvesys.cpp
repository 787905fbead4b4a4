// Stage "Sys 2.4" and the displacement file ".RVP".
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <numbers>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/bigalloc.h"
#include "solver/core/displacements.h"
#include "solver/core/elementtypes.h"
#include "solver/core/files.h"
#include "solver/core/geomfile.h"
#include "solver/core/modelinput.h"
#include "solver/core/frame.h"
#include "solver/core/shared.h"
#include "solver/static/bandsolver.h"
#include "solver/static/equilibrium.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/loadshares.h"
#include "solver/static/loadparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/smalleigen.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"
#include "solver/static/waveloads.h"
#include "solver/static/heldshells.h"
#include "solver/stiffness/actednodes.h"
#include "model/analysistypes.h"
#include "model/groupproperties.h"
#include "model/localaxes.h"

namespace solver::statics {

void readdatheader(RunState& rs, int label) {
  const std::string path = modelfilepath(rs.modelfiles(), ".DAT");
  GeomReader dat(path, label);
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
  if (path.empty())
    throw StageError(err::kFileNotFound, label,
                     rs.matrixgone.empty() ? "FILE NOT FOUND: " + rs.modelbase + ".MAT"
                                           : "Stiffness matrix not found: " + rs.matrixgone +
                                                 "; build it again (the stiffness stage) and solve");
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

using Dir = std::array<double, 3>;

// One end of a line element at a node: the node at its other end, the
// element, and whether it is a beam.
struct LineEnd {
  int node = 0, other = 0, element = 0;
  bool beam = false;
};

// What meets at the nodes: the ends of bars and beams ordered by node, the
// springs to the ground by node (without their rounding), and per node
// whether anything else does (`other`: a plane element, a gap, a line
// element of length 0, a beam outside the analysis type of beams in
// space).
struct NodeSpring {
  int node = 0;
  elements::SpringMatrix given;  // as the matrix holds it
  elements::SpringMatrix k;      // without its rounding
};
using SpringAt = std::vector<NodeSpring>::const_iterator;
struct NodeMembers {
  std::vector<LineEnd> ends;
  std::vector<NodeSpring> springs;
  std::vector<char> other;
};

NodeMembers nodemembers(const RunState& rs, int nnodes) {
  NodeMembers m;
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const bool spacebeams = at.spatial() && at.allrotations() && at.translations == 3 && at.ndof == 6;
  m.other.assign(static_cast<std::size_t>(nnodes) + 1, 0);
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    const ElementType& type = elementtype(rs.elements(el, 0));
    if (type.family == Family::None || type.groupmatrix()) continue;
    const int a = rs.elements(el, 1), b = rs.elements(el, 2);
    const bool line = type.line == LinePart::Bar || (type.beam() && spacebeams);
    if (line && a != b && a >= 1 && a <= nnodes && b >= 1 && b <= nnodes) {
      m.ends.push_back({a, b, el, type.beam()});
      m.ends.push_back({b, a, el, type.beam()});
      continue;
    }
    for (int c = 1; c <= std::min(type.nodes, 4); ++c) {
      const int nd = rs.elements(el, c);
      if (nd >= 1 && nd <= nnodes) m.other[static_cast<std::size_t>(nd)] = 1;
    }
  }
  std::stable_sort(m.ends.begin(), m.ends.end(), [](const LineEnd& x, const LineEnd& y) { return x.node < y.node; });
  eachgroundspring(rs, [&](int node, const elements::SpringMatrix& s) {
    if (node <= nnodes) m.springs.push_back({node, s, unroundedspring(s, at.translations)});
  });
  std::stable_sort(m.springs.begin(), m.springs.end(),
                   [](const NodeSpring& x, const NodeSpring& y) { return x.node < y.node; });
  return m;
}

// Whether the beam's group gives it no stiffness for some motion: a torsion
// constant or a moment of inertia of 0.
bool sectionless(const RunState& rs, int element) {
  const int g = element < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(element)] : 0;
  if (g < 1 || g >= rs.groupprop.rows) return false;
  for (const model::GroupProperty p : {model::kIxx, model::kIyy, model::kIzz})
    if (!(rs.groupprop(g, p) > 0.0)) return true;
  return false;
}

// The least kink by which bars hold their node across, whatever digits
// their coordinates show: a node held across by a kink a holds there
// a^2 of its stiffness along its bars, whose round-off (a machine epsilon
// of it) that hold resolves only to eps / a^2. Below the angle where that
// reaches kStateAbove, round-off decides the motion across, which the
// result then carries (a plane truss whose joints lie 1e-3 mm out of its
// plane, written in full digits turned in space, was refused as a
// mechanism, and solved along the axes): such bars lie in one line or
// plane. The same angle in every placement and in any units.
const double kLeastKink = std::sqrt(std::numeric_limits<double>::epsilon() / kStateAbove);

// The line from node a to node b: its unit direction into `d`, and the
// slack of that direction (directionslack).
double directionslack(const RunState& rs, int a, int b, Dir& d) {
  for (int c = 0; c < 3; ++c) d[static_cast<std::size_t>(c)] = rs.xyz(b, c + 1) - rs.xyz(a, c + 1);
  const double length = std::hypot(d[0], d[1], d[2]);
  if (!(length > 0.0) || !std::isfinite(length)) return 0.0;
  for (double& c : d) c /= length;
  // The components' own digits move it by no more than their share of
  // it: below the least kink they need no reading.
  const double shown = nodeshownof(rs, a) + nodeshownof(rs, b);
  if (std::max(shown / length, model::kDifferenceShare) <= kLeastKink) return kLeastKink;
  const auto at = [&](int n) { return std::array<double, 3>{rs.xyz(n, 1), rs.xyz(n, 2), rs.xyz(n, 3)}; };
  return std::max(model::linerounding(at(a), at(b), nodeshownof(rs, a), nodeshownof(rs, b)) / length, kLeastKink);
}

// The stiff parts of one line element at a node, for the node's
// translations (kind 0) or rotations (kind 1): the unit directions along
// which it stiffens them, into `dirs`; the slack of its direction.
double stiffparts(const RunState& rs, const LineEnd& end, int kind, std::vector<Dir>& dirs) {
  dirs.clear();
  Dir x{};
  const double slack = directionslack(rs, end.node, end.other, x);
  if (!(slack > 0.0)) return 0.0;
  if (!end.beam) {
    if (kind == 0) dirs.push_back(x);
    return slack;
  }
  const int g = end.element < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(end.element)] : 0;
  if (g < 1 || g >= rs.groupprop.rows) return 0.0;
  auto stiff = [&](model::GroupProperty p) { return rs.groupprop(g, p) > 0.0; };
  // The section axes: bending in the x-y plane against Izz moves along y
  // and turns about z; in the x-z plane against Iyy, along z and about y.
  model::Axis y{}, z{};
  model::linesectionaxes(x, y, z);
  model::turnsection(std::numbers::pi * rs.groupprop(g, model::kSectionRotation) / 180.0, y, z);
  if (kind == 0) {
    if (stiff(model::kArea)) dirs.push_back(x);
    if (stiff(model::kIzz)) dirs.push_back(y);
    if (stiff(model::kIyy)) dirs.push_back(z);
  } else {
    if (stiff(model::kIxx)) dirs.push_back(x);
    if (stiff(model::kIyy)) dirs.push_back(y);
    if (stiff(model::kIzz)) dirs.push_back(z);
  }
  return slack;
}

// The directions (of the m free freedoms of one kind at a node, columns of
// `free`) along which no line element at the node has
// stiff parts, within their slack: those of the sum over the stiff parts
// d of d d^T / slack^2 whose eigenvalue lies within the number of parts,
// which each part's lying across within its slack keeps it to. `slack`
// receives the largest slack.
using EndAt = std::vector<LineEnd>::const_iterator;
std::vector<Dir> acrosselements(const RunState& rs, EndAt first, EndAt last, int kind, const std::vector<int>& free,
                                double& slack) {
  const int m = static_cast<int>(free.size());
  std::vector<double> n(static_cast<std::size_t>(m) * m, 0.0), w, v;
  std::vector<Dir> dirs;
  int parts = 0;
  slack = 0.0;
  for (EndAt e = first; e != last; ++e) {
    const double s = stiffparts(rs, *e, kind, dirs);
    if (!(s > 0.0)) return {};
    slack = std::max(slack, s);
    for (const Dir& d : dirs) {
      ++parts;
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b)
          n[static_cast<std::size_t>(a * m + b)] +=
              d[static_cast<std::size_t>(free[a])] * d[static_cast<std::size_t>(free[b])] / (s * s);
    }
  }
  statics::symmetriceigen(m, n, w, v);
  std::vector<Dir> out;
  for (int c = 0; c < m; ++c) {
    if (!(w[static_cast<std::size_t>(c)] <= parts)) continue;
    Dir q{0.0, 0.0, 0.0};
    for (int a = 0; a < m; ++a) q[static_cast<std::size_t>(free[a])] = v[static_cast<std::size_t>(a * m + c)];
    out.push_back(q);
  }
  return out;
}

// The largest stiffness of the spring's translations and of its rotations
// (the freedoms from t to n), in magnitude, into `stiffest`.
void springstiffest(const elements::SpringMatrix& s, int t, int n, double stiffest[2]) {
  std::vector<double> block, w, v;
  for (int r = 0; r < 2; ++r) {
    const int lo = r == 0 ? 0 : t, hi = r == 0 ? t : n;
    if (hi <= lo) continue;
    block.assign(static_cast<std::size_t>(hi - lo) * (hi - lo), 0.0);
    for (int a = lo; a < hi; ++a)
      for (int b = lo; b < hi; ++b) block[static_cast<std::size_t>((a - lo) * (hi - lo) + b - lo)] = s.k[a + 1][b + 1];
    statics::symmetriceigen(hi - lo, block, w, v);
    for (const double x : w) stiffest[r] = std::max(stiffest[r], std::fabs(x));
  }
}

// Of the directions `across` (translations, t of them) those along which
// no spring at the node holds it: each spring's stiffness along them left
// after what its force along the others gives (S - S S / largest, none for
// a spring along one direction whatever its turn), its rounding taken out
// (NodeSpring::k), no more than the arithmetic of taking it out leaves
// (kZeroDiagonal of its largest stiffness), and its force on a unit motion
// along them within `slack` of that and the rounding of its values: a
// spring meant along the bars, the bars given by coordinates as typed,
// lies across them by their slack. A spring's moment is measured against
// the geometric mean of its largest translational and rotational
// stiffness. None where a spring has a force without stiffness to measure
// it by (a matrix that pushes).
std::vector<Dir> unsprung(const std::vector<Dir>& across, SpringAt first, SpringAt last, int t, int ndof,
                          double slack) {
  const int m = static_cast<int>(across.size());
  if (first == last || m == 0) return across;
  std::vector<double> g(static_cast<std::size_t>(m) * m, 0.0), own, w, v;
  int springs = 0;
  for (auto it = first; it != last; ++it, ++springs) {
    const elements::SpringMatrix& s = it->k;
    const int n = std::min(s.n, ndof);
    double stiffest[2] = {0.0, 0.0};  // translations, rotations
    springstiffest(s, t, n, stiffest);
    // Its forces on the directions, row by row.
    std::vector<std::array<double, 3>> f(static_cast<std::size_t>(n));
    bool any = false;
    for (int row = 0; row < n; ++row)
      for (int c = 0; c < m; ++c) {
        double x = 0.0;
        for (int a = 0; a < t; ++a) x += s.k[row + 1][a + 1] * across[static_cast<std::size_t>(c)][static_cast<std::size_t>(a)];
        f[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = x;
        any = any || x != 0.0;
      }
    if (!any) continue;
    const double k = stiffest[0];
    if (!(k > 0.0)) return {};
    // The forces against their limit: the slack, and the rounding of the
    // row's force on a unit motion.
    for (int row = 0; row < n; ++row) {
      const bool moment = row >= t;
      double rounding = 0.0;
      for (int a = 0; a < t; ++a) rounding += s.r[row + 1][a + 1] * s.r[row + 1][a + 1];
      const double scale = slack * (moment ? std::sqrt(stiffest[0] * stiffest[1]) : k) + std::sqrt(rounding);
      for (int c = 0; c < m; ++c)
        for (int e = 0; e < m; ++e) {
          const double x = f[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] *
                           f[static_cast<std::size_t>(row)][static_cast<std::size_t>(e)];
          if (x == 0.0) continue;
          if (!(scale > 0.0)) return {};
          g[static_cast<std::size_t>(c * m + e)] += x / (scale * scale);
        }
    }
    // Its own stiffness along them: Q^T S Q - (S Q)^T (S Q) / k over the
    // translations, in magnitude.
    own.assign(static_cast<std::size_t>(m) * m, 0.0);
    for (int c = 0; c < m; ++c)
      for (int e = 0; e < m; ++e) {
        double x = 0.0;
        for (int a = 0; a < t; ++a) {
          x += across[static_cast<std::size_t>(c)][static_cast<std::size_t>(a)] * f[static_cast<std::size_t>(a)][static_cast<std::size_t>(e)];
          x -= f[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)] * f[static_cast<std::size_t>(a)][static_cast<std::size_t>(e)] / k;
        }
        own[static_cast<std::size_t>(c * m + e)] = x;
      }
    statics::symmetriceigen(m, own, w, v);
    for (int c = 0; c < m; ++c)
      for (int e = 0; e < m; ++e) {
        double x = 0.0;
        for (int j = 0; j < m; ++j)
          x += v[static_cast<std::size_t>(c * m + j)] * std::fabs(w[static_cast<std::size_t>(j)]) * v[static_cast<std::size_t>(e * m + j)];
        g[static_cast<std::size_t>(c * m + e)] += x / (kZeroDiagonal * k);
      }
  }
  for (const double x : g)
    if (!std::isfinite(x)) return {};
  statics::symmetriceigen(m, g, w, v);
  std::vector<Dir> out;
  for (int c = 0; c < m; ++c) {
    if (!(w[static_cast<std::size_t>(c)] <= 2.0 * springs)) continue;
    Dir q{0.0, 0.0, 0.0};
    for (int e = 0; e < m; ++e)
      for (int a = 0; a < t; ++a) q[static_cast<std::size_t>(a)] += v[static_cast<std::size_t>(e * m + c)] * across[static_cast<std::size_t>(e)][static_cast<std::size_t>(a)];
    out.push_back(q);
  }
  return out;
}

// The weakest direction of a node of bars (and springs) (Kink): of the
// node's translational stiffness, its springs without their rounding,
// within the span of the freedoms `within` and across the directions
// `heldhere`, the direction of least stiffness, where that stiffness comes
// from the bars' directions and the springs' lying off them rather than
// from a spring's own stiffness across them; its angle against the
// node's stiffness over the freedoms `stiff`. The diagonal of a freedom
// that a support holds is its own (`original`), not the support's. False
// where there is none.
bool weakestdirection(const sparse::SparseMatrix& k, int base, int t, const std::vector<int>& within,
                      const std::vector<int>& stiff, const std::vector<Dir>& heldhere, SpringAt first, SpringAt last,
                      const std::vector<char>& held, const std::vector<double>& original, Kink& out) {
  const int m = static_cast<int>(within.size());
  if (m == 0) return false;
  // The node's translations, the springs' rounding taken out.
  double b[3][3] = {};
  for (int a = 0; a < t; ++a)
    for (int c = a; c < t; ++c) {
      const std::size_t eq = static_cast<std::size_t>(base + a + 1);
      const long long pos = k.find(base + a + 1, base + c + 1);
      b[a][c] = a == c && held[eq] == 1 ? original[eq] : pos >= 0 ? k.values[static_cast<std::size_t>(pos)] : 0.0;
      for (SpringAt it = first; it != last; ++it) b[a][c] += it->k.k[a + 1][c + 1] - it->given.k[a + 1][c + 1];
      b[c][a] = b[a][c];
    }
  double trace = 0.0;
  for (const int a : stiff) trace += b[a][a];
  // The directions within those freedoms across those held: the range of
  // the projector.
  std::vector<double> p(static_cast<std::size_t>(m) * m, 0.0), w, v;
  for (int a = 0; a < m; ++a)
    for (int c = 0; c < m; ++c) {
      double x = a == c ? 1.0 : 0.0;
      for (const Dir& q : heldhere) x -= q[static_cast<std::size_t>(within[a])] * q[static_cast<std::size_t>(within[c])];
      p[static_cast<std::size_t>(a * m + c)] = x;
    }
  statics::symmetriceigen(m, p, w, v);
  std::vector<Dir> basis;
  for (int c = 0; c < m; ++c) {
    if (!(w[static_cast<std::size_t>(c)] > 0.5)) continue;
    Dir q{0.0, 0.0, 0.0};
    for (int a = 0; a < m; ++a) q[static_cast<std::size_t>(within[a])] = v[static_cast<std::size_t>(a * m + c)];
    basis.push_back(q);
  }
  const int r = static_cast<int>(basis.size());
  if (r == 0 || !(trace > 0.0)) return false;
  std::vector<double> c(static_cast<std::size_t>(r) * r, 0.0);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j)
      for (int a = 0; a < t; ++a)
        for (int e = 0; e < t; ++e)
          c[static_cast<std::size_t>(i * r + j)] +=
              basis[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)] * b[a][e] * basis[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)];
  statics::symmetriceigen(r, c, w, v);
  int least = 0;
  for (int i = 1; i < r; ++i)
    if (w[static_cast<std::size_t>(i)] < w[static_cast<std::size_t>(least)]) least = i;
  Dir h{0.0, 0.0, 0.0};
  for (int i = 0; i < r; ++i)
    for (int a = 0; a < t; ++a)
      h[static_cast<std::size_t>(a)] += v[static_cast<std::size_t>(i * r + least)] * basis[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)];
  const double stiffness = std::max(w[static_cast<std::size_t>(least)], 0.0);
  // A spring's own stiffness along it, beyond what its lying off the
  // bars gives (S - S S / largest): a spring soft across the bars holds
  // the node with what it is given.
  double own = 0.0;
  for (SpringAt it = first; it != last; ++it) {
    double sh[3] = {0.0, 0.0, 0.0}, largest = 0.0, along = 0.0, force = 0.0;
    for (int a = 0; a < t; ++a) {
      for (int e = 0; e < t; ++e) sh[a] += it->k.k[a + 1][e + 1] * h[static_cast<std::size_t>(e)];
      along += h[static_cast<std::size_t>(a)] * sh[a];
      force += sh[a] * sh[a];
      largest = std::max(largest, std::fabs(it->k.k[a + 1][a + 1]));
    }
    if (largest > 0.0) own += std::max(along - force / largest, 0.0);
  }
  if (own >= 0.5 * stiffness) return false;
  for (int a = 0; a < 3; ++a) out.v[a] = h[static_cast<std::size_t>(a)];
  out.angle = std::sqrt(stiffness / trace);
  out.stiffness = stiffness;
  return true;
}

// What meets at one node: the ends of its line elements [from, to) and
// its springs [first, last).
struct NodeAt {
  int node = 0;
  EndAt from, to;
  SpringAt first, last;
  bool beams() const {
    return std::any_of(from, to, [](const LineEnd& e) { return e.beam; });
  }
};

// The nodes that only line elements and springs meet, in their order.
std::vector<NodeAt> linenodes(const NodeMembers& m, int nnodes) {
  std::vector<NodeAt> out;
  EndAt end = m.ends.begin();
  SpringAt spring = m.springs.begin();
  while (end != m.ends.end() || spring != m.springs.end()) {
    NodeAt at;
    at.node = std::min(end != m.ends.end() ? end->node : nnodes + 1, spring != m.springs.end() ? spring->node : nnodes + 1);
    at.from = end;
    at.first = spring;
    while (end != m.ends.end() && end->node == at.node) ++end;
    while (spring != m.springs.end() && spring->node == at.node) ++spring;
    at.to = end;
    at.last = spring;
    if (!m.other[static_cast<std::size_t>(at.node)]) out.push_back(at);
  }
  return out;
}

// The kinds of freedoms whose directions are looked for at the node: its
// translations at a node of bars and springs; its translations and
// rotations at a node of beams, one of them of a group without section,
// and no spring; none at another node of beams.
int kindslookedat(const RunState& rs, const NodeAt& at) {
  if (!at.beams()) return 1;
  const bool bare = std::any_of(at.from, at.to, [&](const LineEnd& e) { return e.beam && sectionless(rs, e.element); });
  return bare && at.first == at.last ? 2 : 0;
}

// The freedoms (0 .. size - 1) of one kind of the node from equation
// base + 1 that are not held at zero already, into `free`; false where a
// support holds one of them.
bool unsupported(const std::vector<char>& held, int base, int size, std::vector<int>& free) {
  free.clear();
  for (int a = 0; a < size; ++a) {
    const char h = held[static_cast<std::size_t>(base + a + 1)];
    if (h == 1) return false;
    if (h == 0) free.push_back(a);
  }
  return true;
}

// The hold of the direction q of one kind of the node (its freedoms from
// equation base + 1, `size` of them): its equation, the springs' force
// along it without their rounding, its scale and slack. False where the
// elements' terms of the matrix along it exceed what their slack allows
// (each of the `parts` stiff parts no stiffer than three times the node's
// largest diagonal `atnode`), where something stiffens it that the parts
// do not tell.
bool holdalong(const sparse::SparseMatrix& k, const NodeAt& at, int kind, int base, int size, int t, int ndof,
               const Dir& q, double atnode, double slack, int parts, HeldDirection& h) {
  h = HeldDirection{};
  h.node = at.node;
  h.first = kind * t;
  h.scale = atnode;
  h.slack = slack;
  int big = 0;
  for (int a = 0; a < size; ++a) {
    h.v[a] = q[static_cast<std::size_t>(a)];
    if (std::fabs(h.v[a]) > std::fabs(h.v[big])) big = a;
  }
  h.eq = base + big + 1;
  // The springs' force along it, without their rounding, and their
  // stiffness along it as the matrix holds them.
  double sprung = 0.0;
  for (SpringAt it = at.first; it != at.last; ++it) {
    for (int row = 0; row < std::min(it->k.n, ndof); ++row) {
      double f = 0.0;
      for (int a = 0; a < t; ++a) f += it->k.k[row + 1][a + 1] * h.v[a];
      h.force[row] += f;
    }
    for (int a = 0; a < t; ++a)
      for (int b = 0; b < t; ++b) sprung += h.v[a] * it->given.k[a + 1][b + 1] * h.v[b];
  }
  // The elements' stiffness along it, as a diagonal.
  double along = 0.0;
  for (int a = 0; a < size; ++a)
    for (int b = a; b < size; ++b) {
      if (h.v[a] == 0.0 || h.v[b] == 0.0) continue;
      const long long pos = k.find(base + a + 1, base + b + 1);
      if (pos >= 0) along += (a == b ? 1.0 : 2.0) * h.v[a] * h.v[b] * k.values[static_cast<std::size_t>(pos)];
    }
  along -= sprung;
  return std::fabs(along) <= (3.0 * parts * slack * slack + kZeroDiagonal) * atnode;
}

// The kink of a node of bars that no support holds (Kink), appended to
// `kinks` with the far ends of its bars: the weakest of its translations
// (across the directions held there, `heldhere`), against the node's
// whole stiffness, that of its freedoms held at zero for want of it left
// out.
void nodekinks(const sparse::SparseMatrix& k, const NodeAt& node, int base, int t, const std::vector<char>& held,
               const std::vector<double>& original, const std::vector<Dir>& heldhere, Kinks& kinks) {
  if (node.from == node.to) return;
  std::vector<int> stiff, free;
  for (int a = 0; a < t; ++a) {
    const char h = held[static_cast<std::size_t>(base + a + 1)];
    if (h != 2) stiff.push_back(a);
    if (h == 0) free.push_back(a);
  }
  Kink kink;
  if (!weakestdirection(k, base, t, free, stiff, heldhere, node.first, node.last, held, original, kink)) return;
  kink.node = node.node;
  kink.first = static_cast<int>(kinks.ends.size());
  for (EndAt e = node.from; e != node.to; ++e) kinks.ends.push_back({e->other, e->element});
  kink.count = static_cast<int>(node.to - node.from);
  kinks.at.push_back(kink);
}

// The directions without stiffness (HeldDirection) of the nodes that only
// bars and springs meet, and of those that only beams and bars meet, a beam
// of a group without section among them and no spring, with the
// directions that only a kink of bars holds (nodekinks): `held` and
// `original` as HeldFreedoms leaves them, `nodelargest` the largest
// diagonal of the kind of an equation at its node; appended in the order
// of the nodes.
template <class NodeLargest>
void stifflessdirections(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                         const std::vector<double>& original, NodeLargest nodelargest, std::vector<HeldDirection>& out,
                         Kinks& kinks) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof, t = at.translations;
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  if (t < 2 || nnodes <= 0 || static_cast<long long>(nnodes) * ndof > k.n) return;
  const NodeMembers members = nodemembers(rs, nnodes);
  std::vector<int> free;
  for (const NodeAt& node : linenodes(members, nnodes)) {
    const int kinds = kindslookedat(rs, node);
    for (int kind = 0; kind < kinds; ++kind) {
      const int base = (node.node - 1) * ndof + kind * t, size = kind == 0 ? t : 3;
      const double atnode = nodelargest(base + 1);
      if (!(atnode > 0.0)) continue;
      if (!unsupported(held, base, size, free)) continue;
      if (free.empty()) continue;
      double slack = 0.0;
      std::vector<Dir> across = acrosselements(rs, node.from, node.to, kind, free, slack);
      if (kind == 0) across = unsprung(across, node.first, node.last, t, ndof, slack);
      std::vector<Dir> heldhere;
      const int parts = static_cast<int>(node.to - node.from) * 3;
      for (const Dir& q : across) {
        HeldDirection h;
        if (!holdalong(k, node, kind, base, size, t, ndof, q, atnode, slack, parts, h)) continue;
        out.push_back(h);
        heldhere.push_back(q);
      }
      // A node of bars: the direction that only their kink holds, if any.
      if (kinds == 1) nodekinks(k, node, base, t, held, original, heldhere, kinks);
    }
  }
}

}  // namespace

double nodeshownof(const RunState& rs, int node) {
  return node >= 0 && static_cast<std::size_t>(node) < rs.nodeshown.size() ? rs.nodeshown[static_cast<std::size_t>(node)] : 0.0;
}

double directionslack(const RunState& rs, int a, int b) {
  Dir d{};
  return directionslack(rs, a, b, d);
}

void holddirections(sparse::SparseMatrix& k, int ndof, int translations, const std::vector<HeldDirection>& directions,
                    std::vector<std::pair<std::size_t, double>>& kept) {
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
  // Each position once, with its value before the first change (a spring's
  // rounding taken out before).
  std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  kept.erase(std::unique(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
             kept.end());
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
      if (std::fabs(across[most]) > std::max(kAcrossLoad, directions[from].slack) * big) {
        if (loadcase) *loadcase = lc;
        return base + most + 1;
      }
    }
  }
  return 0;
}

namespace {

// What the constraints (held[eq] == 1) hold at each node, entry n for node
// n, in a model with every rotation.
std::vector<stiffness::HeldMask> nodeholds(const RunState& rs, const std::vector<char>& held) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  std::vector<stiffness::HeldMask> nodes(static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1, 0);
  for (int node = 1; node <= rs.nnodes; ++node)
    for (int f = model::DX; f <= model::RZ; ++f) {
      const std::size_t e = static_cast<std::size_t>(node - 1) * at.ndof + at.nodefreedom(f);
      if (e < held.size() && held[e] == 1) nodes[static_cast<std::size_t>(node)] |= 1u << (f - model::DX);
    }
  return nodes;
}

// The holds of rotations at the shells' nodes that span part of a shell's
// normal, from the constraints `cons` and the freedoms they hold.
stiffness::ShellHolds shellholdsof(const RunState& rs, const std::vector<Constraint>& cons,
                                   const std::vector<char>& held) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  if (!at.allrotations() || rs.nnodes < 1) return {};
  // The nodes where a rotation is held at a value other than 0.
  std::vector<char> prescribed;
  for (const Constraint& c : cons)
    if ((c.eq - 1) % at.ndof >= at.translations && c.value != 0.0) {
      prescribed.resize(static_cast<std::size_t>(rs.nnodes) + 1, 0);
      prescribed[static_cast<std::size_t>((c.eq - 1) / at.ndof + 1)] = 1;
    }
  const std::vector<stiffness::HeldMask> masks = nodeholds(rs, held);
  return everyrotationheld(rs, masks, prescribed, stiffness::shellholds(rs, masks, prescribed));
}

}  // namespace

HeldFreedoms::HeldFreedoms(const RunState& rs, sparse::SparseMatrix& k_, int n) : k(k_) {
  held.assign(static_cast<std::size_t>(n) + 1, 0);
  original.assign(static_cast<std::size_t>(n) + 1, 0.0);
  constraints = readconstraints(rs, &dropped);
  for (const Constraint& c : constraints) {
    if (!held[c.eq]) original[c.eq] = k.diag(c.eq);
    k.diag(c.eq) = kPenalty;
    held[c.eq] = 1;
  }
  shells = shellholdsof(rs, constraints, held);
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
  stifflessdirections(rs, k, held, original, nodelargest, directions, kinks);
  unroundsprings(rs, k, kept);
  holddirections(k, at.ndof, at.translations, directions, kept);
  for (int e = 1; e <= n; ++e)
    if (held[static_cast<std::size_t>(e)] == 2 && stiffless++ == 0) firststiffless = e;
  for (const HeldDirection& d : directions)
    if (stiffless++ == 0 || d.eq < firststiffless) firststiffless = d.eq;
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
  if (std::string notice = stiffness::beamheldnotice(rs, nodeholds(rs, held)); !notice.empty()) return {notice};
  return {};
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
  const double* now = rs.loadvec.row(1);
  double dnorm = 0.0;
  for (int n = 1; n <= rs.nnodes; ++n)
    for (int d = 1; d <= rs.ndof; ++d) {
      const double dv = now[(n - 1) * rs.ndof + d] - last(1, n, d);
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

namespace {

// The sizes of the model (the geometry file's header, the equations and
// the band), its load cases, the load vectors sized for them, and its
// groups. Returns the number of equations solved.
int declaresizes(RunState& rs, Stage& st) {
  int& label = st.label;
  label = line::kHeader;
  st.step("Declaring working Space");
  st.progress(percentshown(0));

  const int ndof = checkedfreedoms(rs.anatype, label);
  rs.ndof = ndof;
  readdatheader(rs, label);

  label = line::kSizes;
  bandbounds(rs, ndof, label);

  label = line::kLoadCases;
  readloadcases(rs, label);
  if (rs.nloadcases < 1) throw StageError(err::kSubscript, label, "NO LOAD CASES DEFINED");
  rs.loadvec.dim(rs.nloadcases, rs.neq);

  label = line::kGroups;
  readgrouptable(rs);
  return rs.nnodes * ndof;
}

// The stiffness matrix of the stage: the gap iteration's own (`inMemory`),
// which must fit the model, or the one the stiffness stage assembled.
sparse::SparseMatrix& stagematrix(RunState& rs, StageReporter& rep, sparse::SparseMatrix* inMemory, int n,
                                  int& label) {
  label = line::kMatrix;
  if (inMemory) {
    if (inMemory->n != n) throw StageError(err::kSubscript, label, "stiffness matrix of another size than the model");
    return *inMemory;
  }
  const long long neq = rs.neq, bandwidth = rs.bandwidth, ndof = rs.ndof;
  rep.step(Window::Stage, "Reading Stiffness Matrix from file");
  rep.sizes(neq - ndof, bandwidth - ndof,
            std::floor(static_cast<double>(neq) / 1024.0 * static_cast<double>(bandwidth) * 4.0));
  return basematrix(rs);
}

// The load vectors of every load case (rs.loadvec), the loads as applied
// kept in rs.appliedloads, and `addload` added (the clearance forces of the
// closed gaps), the loads with them into `withgapforces`; the notices of
// the loads left out, once in a gap iteration. Returns the element-load
// records.
ElementLoadBlocks applyloads(RunState& rs, StageReporter& rep, const std::vector<double>* addload,
                             Table2<double>& withgapforces, int& label) {
  rep.step(Window::Stage, "Applying boundary Conditions");
  label = line::kElemLoads;
  ElementLoadBlocks elementrecords = loadvector(rs);
  if (!rs.gapflag || rs.iter == 0) {
    reportunloadedcases(rs, rep);
    if (const std::string notice = ignoredloadsnotice(rs); !notice.empty()) rep.notice(notice);
  }
  rs.appliedloads = rs.loadvec;
  if (addload) {
    if (addload->size() != static_cast<std::size_t>(rs.neq) + 1)
      throw StageError(err::kSubscript, label, "added loads not sized for the model");
    for (int lc = 1; lc <= rs.nloadcases; ++lc) {
      double* v = rs.loadvec.row(lc);
      for (int i = 1; i <= rs.neq; ++i) v[i] += (*addload)[i];
    }
    withgapforces = rs.loadvec;
  }
  return elementrecords;
}

// The notices of the holds, once in a gap iteration: constraints on
// freedoms the analysis type does not have, freedoms held for want of
// stiffness, rotations about a shell's normal held.
void holdnotices(RunState& rs, StageReporter& rep, const HeldFreedoms& hold) {
  if (rs.gapflag && rs.iter != 0) return;
  const std::string notice = droppedloadsnotice(rs, rs.droppedconstraintsshown ? 0 : hold.dropped);
  if (!notice.empty()) rep.notice(notice);
  rs.droppedconstraintsshown = true;
  if (const std::string held = stifflessnotice(rs.anatype, rs.ndof, hold.stiffless, hold.firststiffless); !held.empty())
    rep.notice(held);
  for (const std::string& text : heldnormalrotationnotice(rs, hold.held)) rep.notice(text);
}

// Freedoms without stiffness are held at zero. A load on one would be
// lost without trace: nothing in the model can carry it. The same for a
// load along a direction without stiffness at a node of bars, beyond the
// round-off of the load, named by the freedom of its largest part.
// Refused in words alone, as a mechanism is: the error display would tell
// nothing more.
void refuseloadswithoutstiffness(const RunState& rs, const HeldFreedoms& hold, const Table2<double>& applied, int n,
                                 int label) {
  const int ndof = rs.ndof;
  const auto loadwithoutstiffness = [&](int i, int lc) {
    const std::string text = "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE " + std::to_string((i - 1) / ndof + 1) +
                             ", " + freedomName(rs.anatype, (i - 1) % ndof + 1) + " (LOAD CASE " +
                             std::to_string(lc) + ")" + sectionlessnodetext(rs, i) + roundedspringtext(rs, i);
    return StageError(err::kDivisionByZero, label, text, {text});
  };
  // A load there within kAcrossLoad of the largest of its kind at its
  // node (forces, moments) is the round-off of a load meant along the
  // node's stiff freedoms (a model turned by a right angle), as along a
  // direction.
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const std::vector<char>& held = hold.held;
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
}

// The factor of the held matrix and the displacements of every load case
// (rs.loadvec), the loads kept in `rhs` for the check. A structure that
// nothing holds, whatever its loads, is refused, naming a freedom of the
// motion: the factor meets a zero pivot, or the solution of a load in any
// direction is a motion that the matrix holds by round-off alone. The
// band solver solves the loads beside the test's first vector, in one
// pass over its factor.
// The run's own matrix, as ".MAT" holds it, is read back from there after
// the factorisation and keeps its rows by node from then on (the gap
// iteration's is in memory only; the directions held at nodes of bars
// change values that the file holds).
bool rowsbynode(bool inMemory, const HeldFreedoms& hold) { return !inMemory && hold.kept.empty(); }

void factorandsolve(RunState& rs, StageReporter& rep, sparse::SparseMatrix& k, const HeldFreedoms& hold,
                    bool inMemory, sparse::Factorization& f, const SolveOptions& opt, Table2<double>& rhs) {
  const std::vector<char>& held = hold.held;
  const bool compact = rowsbynode(inMemory, hold);
  f.analyse(k, held, rs.solver, rs.nloadcases);
  // The base matrix is what the stiffness stage wrote to ".MAT": its
  // values are read back from there after the factorisation. The gap
  // iteration's matrix is in memory only.
  // The directions held at nodes of bars change values of the matrix
  // that the file holds: they are moved back from the factorisation.
  if (!compact)
    f.lendvalues(k);
  else
    f.lendvalues(k, sparse::matrixreader(findmodelfile(rs, ".MAT"), k, rs.nnodes, rs.ndof), rs.ndof);
  rep.step(Window::Stage, "Solving System Matrix (" + f.description() + ")");
  rep.progress(Window::Stage, "Busy");
  // The loads are kept for the check. Only the band solver's test solves
  // them in place; the sparse one leaves them as they are until the
  // solution, so their copy is made after its factorisation.
  if (f.band()) rhs = rs.loadvec;
  const LoadSet loads{rs.loadvec.row(1), rs.nloadcases, static_cast<std::size_t>(rs.loadvec.cols)};
  if (!factorholding(rs, k, held, hold.original, f, opt, false, f.band() ? &loads : nullptr,
                     compact && !f.band() ? rs.ndof : 0)) {
    if (f.band())
      std::copy(rhs.v.begin(), rhs.v.end(), rs.loadvec.v.begin());
    else
      rhs = rs.loadvec;
    f.solve(loads, opt);
    f.freesolvework();
  }
}

// A matrix with negative pivots has negative eigenvalues: a structure
// that a spring makes unstable is refused; else said, once a run.
void warnnotpositive(RunState& rs, StageReporter& rep, sparse::SparseMatrix& k, const std::vector<char>& held,
                     const sparse::Factorization& f, const SolveOptions& opt) {
  if (f.negativepivotcount() > 0) {  // the search factors shifted copies of k
    k.expandrows();
    sparse::bringback(k);
  }
  if (const std::string warning = unstablestructure(rs, k, held, opt, f.negativepivotcount());
      !warning.empty() && !rs.notpositivewarned) {
    rep.notice(warning);
    rs.notpositivewarned = true;
  }
}

// The mechanism test, the solution and the check walk the matrix column
// by column: its row indices are kept by node meanwhile, some ndof times
// fewer, beside the factor. They are given back once the factor is freed.
struct RowsByNode {
  sparse::SparseMatrix* k = nullptr;
  ~RowsByNode() {
    try {
      if (k) k->expandrows();
    } catch (const std::bad_alloc&) {
      // Only a stage that fails already ends here (the way through gives
      // the rows back itself): the run ends with it.
    }
  }
};

// Every solution is checked before it is written: its estimated error
// and balance (its K u kept for the nodal forces where the matrix is the
// run's own with its constraints on the diagonal alone), the verdict on
// them, and what linear theory leaves out of the members' forces; then the
// warnings of the check and of displacements beyond linear theory.
void checkandjudge(RunState& rs, StageReporter& rep, const sparse::SparseMatrix& k, const HeldFreedoms& hold,
                   bool inMemory, const sparse::Factorization& f, const Table2<double>& rhs,
                   const Table2<double>& applied, const SolveOptions& opt, int& label) {
  const std::vector<char>& held = hold.held;
  label = line::kCheck;
  rep.step(Window::Stage, "Checking the Solution");
  const bool prescribed = std::any_of(hold.constraints.begin(), hold.constraints.end(),
                                      [](const Constraint& c) { return c.value != 0.0; });
  SolutionCheck check =
      checksolution(rs, k, held, hold.original, f, rhs, applied, opt, prescribed,
                    [&](Table2<double>& forcevec) { directionreactions(rs, k, hold.kept, forcevec); });
  // What the rounding of the springs' values can change: the data, beside
  // the arithmetic.
  const SpringRoundingPart springs = springroundingpart(rs, k, held, hold.original, quietsolve(f, opt),
                                                        rs.loadvec.row(1), rs.nloadcases,
                                                        static_cast<std::size_t>(rs.loadvec.cols));
  addspringpart(check, springs.change, springholdtext(springs.hold));
  rs.checkedforces.clear();
  rs.checkedheld.clear();
  rs.checkeddisp.clear();
  if (!inMemory && hold.kept.empty()) {
    rs.checkedforces = std::move(check.forces);
    rs.checkedheld = held;
    rs.checkeddisp = rs.loadvec;
  }
  rs.solutionsummary = checksummary(check);
  rs.case1error = !check.error.empty() && std::isfinite(check.error[0]) ? check.error[0] : 0.0;
  const Verdict verdict = judge(check);
  const std::string ratio = verdict < Verdict::Warned ? std::string() : stiffnessratio(rs, k, held);
  // Bars that turn through the kink that alone holds their node are
  // refused before what the springs' digits leave open: exact digits would
  // not mend them.
  const std::string refusal = checkrefusal(check, ratio);
  std::vector<LeftOut> leftout = leftoutforces(rs, k, held, hold.original, f, opt);
  const bool kinked = restsonkinks(rs, hold.kinks, leftout);
  if (!refusal.empty() && (!kinked || !fromsprings(check))) throw StageError(err::kOverflow, label, refusal, {refusal});
  if (const std::string rests = restsonleftout(leftout); !rests.empty())
    throw StageError(err::kDivisionByZero, label, rests, {rests});
  if (const std::string warning = checkwarning(check, ratio); !warning.empty() && !rs.solutionwarned) {
    rep.notice(warning);
    rs.solutionwarned = true;
  }
  if (rs.largedisplacementwarned) return;
  if (const std::string warning = largedisplacementwarning(rs, leftout); !warning.empty()) {
    rep.notice(warning);
    rs.largedisplacementwarned = true;
  }
}

// ".RVP", after the change of the displacements of a gap pass.
void writesolution(RunState& rs, StageReporter& rep, int& label) {
  rep.step(Window::Stage, "Writing Solution to file");
  if (rs.gapflag && rs.iter != 0) {
    label = line::kDispChange;
    dispchange(rs);
  }
  label = line::kWriteRvp;
  writervp(rs);
}

}  // namespace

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
    const int n = declaresizes(rs, st);
    sparse::SparseMatrix& k = stagematrix(rs, rep, inMemory, n, label);
    Table2<double> withgapforces;
    const ElementLoadBlocks elementrecords = applyloads(rs, rep, addload, withgapforces, label);
    // The loads as applied, for the balance with the reactions.
    const Table2<double>& applied = addload ? withgapforces : rs.appliedloads;

    // Constraints by the penalty method: the diagonal is replaced, the
    // prescribed value enters load case 1.
    label = line::kConstraints;
    const HeldFreedoms hold(rs, k, n);
    holdnotices(rs, rep, hold);
    for (const Constraint& c : hold.constraints) rs.loadvec(1, c.eq) = c.value * kPenalty;
    refuseloadswithoutstiffness(rs, hold, applied, n, label);

    rep.step(win, "Check Model");
    label = kLineElimination;
    SolveOptions opt;
    opt.rep = &rep;
    opt.window = win;
    opt.ndof = rs.ndof;
    opt.anatype = rs.anatype;
    sparse::Factorization f;
    Table2<double> rhs;
    const bool compact = rowsbynode(inMemory != nullptr, hold);
    RowsByNode bynode;
    if (compact) bynode.k = &k;
    factorandsolve(rs, rep, k, hold, inMemory != nullptr, f, opt, rhs);
    warnnotpositive(rs, rep, k, hold.held, f, opt);
    if (compact) k.compactrows(rs.ndof);
    checkandjudge(rs, rep, k, hold, inMemory != nullptr, f, rhs, applied, opt, label);

    // A thin curved shell of uneven elements: how far its displacements
    // depend on how its loads per area are shared among the corners.
    if (!rs.gapflag || rs.iter == 0)
      if (const std::string warning = loadsharecheck(rs, elementrecords, f, hold.held, opt); !warning.empty())
        rep.notice(warning);
    // Holds of rotations that span part of a shell's normal: what freeing
    // them changes, measured on the factor (outside the gap iteration,
    // whose matrix changes from pass to pass).
    if (!rs.gapflag && hold.shells.any()) {
      rep.step(win, "Measuring the holds of the shells' rotations");
      if (const std::string warning =
              heldshellwarning(rs, hold, freedchange(rs, hold, f, opt, applied), "MOVES THE DISPLACEMENTS");
          !warning.empty())
        rep.notice(warning);
    }
    writesolution(rs, rep, label);
    {
      // The rows, expanded, take pages of the factor just freed. The run's
      // own matrix keeps its values in ".MAT" for the nodal forces, whose
      // one pass reads them there.
      const bigalloc::Deferred giveback(bynode.k ? k.nnz() * sizeof(int) : 0);
      if (compact)
        f.releaseaway();
      else
        f.release();
      if (bynode.k) {
        k.expandrows();
        bynode.k = nullptr;
      }
    }
  });
}

}  // namespace solver::statics

namespace solver::stages {

void solvesys(RunState& rs, StageReporter& rep) { statics::solvesys(rs, rep); }

}  // namespace solver::stages
