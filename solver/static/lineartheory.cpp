// What linear theory leaves out of the bars' forces (lineartheory.h).
#include "solver/static/lineartheory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model/analysistypes.h"
#include "model/groupproperties.h"
#include "solver/core/elementtypes.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/statics.h"

namespace solver::statics {

namespace {

using V3 = std::array<double, 3>;

// A member: a line element with an axial stiffness between two nodes that
// no plane element meets.
struct Member {
  int element = 0, a = 0, b = 0;
  double length = 0.0;
  V3 axis{};              // unit, from a to b
  double k = 0.0;         // E A / L
  double radius = 0.0;    // a beam's larger radius of gyration, 0 for a bar
  bool beam = false;
  int line = 0;           // the first member of its line of beams (its own index for a bar)
};

// The first member of the line of beams that member i lies in (`line`
// as a forest, each entry pointing toward its first), the path shortened
// on the way.
std::size_t firstof(std::vector<Member>& members, std::size_t i) {
  std::size_t r = i;
  while (members[r].line != static_cast<int>(r)) r = static_cast<std::size_t>(members[r].line);
  while (members[i].line != static_cast<int>(r)) {
    const std::size_t next = static_cast<std::size_t>(members[i].line);
    members[i].line = static_cast<int>(r);
    i = next;
  }
  return r;
}

// Beams joined end to end at nodes that no other line element meets are
// one member, whatever their mesh: `line` of each is the first of them.
void joinbeams(const RunState& rs, std::vector<Member>& members, int nnodes) {
  // The line elements at each node, and the first two members there.
  std::vector<int> count(static_cast<std::size_t>(nnodes) + 1, 0);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    if (!type.member()) continue;
    const int a = rs.elements(e, 1), b = rs.elements(e, 2);
    if (a >= 1 && a <= nnodes) ++count[static_cast<std::size_t>(a)];
    if (b >= 1 && b <= nnodes && b != a) ++count[static_cast<std::size_t>(b)];
  }
  std::vector<int> first(count.size(), -1);
  for (std::size_t i = 0; i < members.size(); ++i) {
    members[i].line = static_cast<int>(i);
    if (!members[i].beam) continue;
    for (const int n : {members[i].a, members[i].b}) {
      if (count[static_cast<std::size_t>(n)] != 2) continue;
      int& other = first[static_cast<std::size_t>(n)];
      if (other < 0) {
        other = static_cast<int>(i);
        continue;
      }
      const std::size_t x = firstof(members, i), y = firstof(members, static_cast<std::size_t>(other));
      members[std::max(x, y)].line = static_cast<int>(std::min(x, y));
    }
  }
  for (std::size_t i = 0; i < members.size(); ++i) members[i].line = static_cast<int>(firstof(members, i));
}

// The axial stiffness E A / L of line element e of length L, 0 where its
// group gives none.
double axialstiffness(const RunState& rs, int e, double length) {
  const std::size_t at = static_cast<std::size_t>(e);
  const int g = e >= 0 && at < rs.elemgroup.size() ? rs.elemgroup[at] : 0;
  if (g < 1 || g >= rs.groupprop.rows || !(length > 0.0)) return 0.0;
  const double k = rs.groupprop(g, model::kModulus) * rs.groupprop(g, model::kArea) / length;
  return k > 0.0 && std::isfinite(k) ? k : 0.0;
}

std::vector<Member> membersof(const RunState& rs, int nnodes) {
  // The nodes that a plane element meets.
  std::vector<char> plane(static_cast<std::size_t>(nnodes) + 1, 0);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    if (type.family == Family::None || type.member() || type.groupmatrix()) continue;
    for (int c = 1; c <= std::min(type.nodes, 4); ++c) {
      const int n = rs.elements(e, c);
      if (n >= 1 && n <= nnodes) plane[static_cast<std::size_t>(n)] = 1;
    }
  }
  std::vector<Member> out;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    if (!type.member() || type.gap()) continue;
    Member m;
    m.element = e;
    m.a = rs.elements(e, 1);
    m.b = rs.elements(e, 2);
    if (m.a == m.b || m.a < 1 || m.b < 1 || m.a > nnodes || m.b > nnodes) continue;
    if (plane[static_cast<std::size_t>(m.a)] || plane[static_cast<std::size_t>(m.b)]) continue;
    for (int c = 0; c < 3; ++c) m.axis[c] = rs.xyz(m.b, c + 1) - rs.xyz(m.a, c + 1);
    m.length = std::hypot(m.axis[0], m.axis[1], m.axis[2]);
    m.k = axialstiffness(rs, e, m.length);
    if (!(m.k > 0.0)) continue;
    for (double& x : m.axis) x /= m.length;
    const int g = rs.elemgroup[static_cast<std::size_t>(e)];
    const double area = rs.groupprop(g, model::kArea);
    m.beam = type.beam();
    if (m.beam)
      m.radius = std::sqrt(std::max({rs.groupprop(g, model::kIyy), rs.groupprop(g, model::kIzz), 0.0}) / area);
    out.push_back(m);
  }
  joinbeams(rs, out, nnodes);
  return out;
}

// The translation of node n in the displacements v (equation e at v[e]):
// its first freedoms, DX, DY (and DZ).
V3 moveof(const model::AnalysisType& at, const double* v, int n) {
  const double* u = v + static_cast<std::size_t>(n - 1) * at.ndof;
  return {u[1], u[2], at.translations > 2 ? u[3] : 0.0};
}

// The rotation of node n in the displacements v, about X, Y and Z.
V3 turnof(const model::AnalysisType& at, const double* v, int n) {
  V3 r{};
  const double* u = v + static_cast<std::size_t>(n - 1) * at.ndof;
  for (int d = at.translations + 1; d <= at.ndof; ++d)
    r[static_cast<std::size_t>(at.freedom[static_cast<std::size_t>(d - 1)] - 4)] = u[d];
  return r;
}

double dot(const V3& x, const V3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

}  // namespace

std::vector<LeftOut> leftoutforces(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                   const std::vector<double>& original, const sparse::Factorization& f,
                                   const SolveOptions& opt) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  if (at.ndof <= 0 || nnodes <= 0 || rs.nloadcases < 1 || rs.loadvec.cols < nnodes * at.ndof + 1) return {};
  const std::vector<Member> members = membersof(rs, nnodes);
  if (members.empty()) return {};
  const int n = nnodes * at.ndof;
  const std::size_t stride = static_cast<std::size_t>(rs.loadvec.cols);
  // What the displacements leave out of the members' forces, every load
  // case side by side, then the motion that takes it up.
  std::vector<double> left(static_cast<std::size_t>(rs.nloadcases) * stride, 0.0);
  std::vector<double> shortening(members.size() * static_cast<std::size_t>(rs.nloadcases), 0.0);
  std::vector<double> elongation(shortening.size(), 0.0);
  // The work over u of what linear theory leaves out, per load case, and
  // the member that softens most.
  std::vector<double> leftwork(static_cast<std::size_t>(rs.nloadcases) + 1, 0.0);
  std::vector<double> softest(leftwork.size(), 0.0);
  std::vector<std::size_t> softestat(leftwork.size(), members.size());
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* u = rs.loadvec.row(lc);
    double* g = left.data() + static_cast<std::size_t>(lc - 1) * stride;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      const V3 ua = moveof(at, u, m.a), ub = moveof(at, u, m.b);
      V3 d{}, across{};
      for (int c = 0; c < 3; ++c) d[c] = ub[c] - ua[c];
      const double along = dot(d, m.axis);
      for (int c = 0; c < 3; ++c) across[c] = d[c] - along * m.axis[c];
      const double s = dot(across, across) / (2.0 * m.length);
      const std::size_t at_lc = i * static_cast<std::size_t>(rs.nloadcases) + static_cast<std::size_t>(lc - 1);
      shortening[at_lc] = s;
      elongation[at_lc] = along;
      // The work of the forces below over d: E A / L (s along + along 2s),
      // E A / L times three times the member's elongation and shortening:
      // a member in compression softens the structure along its motion.
      const double work = 3.0 * m.k * along * s;
      leftwork[static_cast<std::size_t>(lc)] += work;
      if (work < softest[static_cast<std::size_t>(lc)]) {
        softest[static_cast<std::size_t>(lc)] = work;
        softestat[static_cast<std::size_t>(lc)] = i;
      }
      // The member's force at its end b beyond what K u gives it: along it
      // that of its shortening, across it the turn of its force; at a the
      // opposite. The structure takes them up by du, K du = -g.
      for (int t = 0; t < at.translations; ++t) {
        const double force = m.k * (s * m.axis[t] + along * across[t] / m.length);
        g[(m.b - 1) * at.ndof + t + 1] -= force;
        g[(m.a - 1) * at.ndof + t + 1] += force;
      }
    }
    // A support takes what acts on the freedoms it holds.
    for (int e = 1; e <= n; ++e)
      if (isheld(held, e)) g[e] = 0.0;
  }
  if (!quietsolve(f, opt)(left.data(), rs.nloadcases, stride)) return {};

  // The work of the linear forces over u, u.K u, the held freedoms with
  // their own diagonals: that of the supports that move them included.
  // Column by column of the upper triangle, each load case in turn.
  std::vector<double> linearwork(leftwork.size(), 0.0);
  for (sparse::ValueBlocks block(k); block.next();)
    for (int j = block.j0; j < std::min(block.j1, n); ++j) {
      const int first = k.colptr[j], end = k.colptr[j + 1];
      const int* rows = k.rows(j);
      const double* values = block.values + (first - k.colptr[block.j0]);
      for (int lc = 1; lc <= rs.nloadcases; ++lc) {
        const double* u = rs.loadvec.row(lc);
        const double uj = u[j + 1];
        if (uj == 0.0) continue;
        double across = 0.0, diagonal = 0.0;
        for (int p = 0; p < end - first; ++p) {
          const int i = rows[p] + 1;
          if (i == j + 1) diagonal = isheld(held, i) ? original[static_cast<std::size_t>(i)] : values[p];
          else if (i <= n) across += values[p] * u[i];
        }
        linearwork[static_cast<std::size_t>(lc)] += uj * (2.0 * across + diagonal * uj);
      }
    }

  // The springs to the ground, for the forces they take at their nodes.
  std::vector<std::pair<int, elements::SpringMatrix>> springs;
  eachgroundspring(rs, [&](int node, const elements::SpringMatrix& sm) {
    if (node >= 1 && node <= nnodes) springs.push_back({node, sm});
  });
  const bool loads = rs.appliedloads.rows > rs.nloadcases && rs.appliedloads.cols > n;

  std::vector<LeftOut> out;
  std::vector<double> takes(static_cast<std::size_t>(nnodes) + 1, 0.0), lineforce(members.size(), 0.0);
  auto take = [&](int node, double force) {
    double& t = takes[static_cast<std::size_t>(node)];
    t = std::isnan(force) ? HUGE_VAL : std::max(t, force);
  };
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* u = rs.loadvec.row(lc);
    const double* du = left.data() + static_cast<std::size_t>(lc - 1) * stride;
    // The largest force each node takes: of its members (a beam's bending
    // as the force at the radius of gyration of its section that makes
    // its moment), its springs and its load.
    std::fill(takes.begin(), takes.end(), 0.0);
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      double stretch = std::fabs(elongation[i * static_cast<std::size_t>(rs.nloadcases) + static_cast<std::size_t>(lc - 1)]);
      if (m.radius > 0.0) {
        const V3 ta = turnof(at, u, m.a), tb = turnof(at, u, m.b);
        V3 turn{};
        for (int c = 0; c < 3; ++c) turn[c] = tb[c] - ta[c];
        const double about = dot(turn, m.axis);
        double bend = 0.0;
        for (int c = 0; c < 3; ++c) bend += (turn[c] - about * m.axis[c]) * (turn[c] - about * m.axis[c]);
        stretch += std::sqrt(bend) * m.radius;
      }
      take(m.a, m.k * stretch);
      take(m.b, m.k * stretch);
    }
    for (const auto& [node, sm] : springs) {
      const double* un = u + static_cast<std::size_t>(node - 1) * at.ndof;
      double force = 0.0;
      for (int r = 1; r <= std::min(sm.n, at.translations); ++r) {
        double f = 0.0;
        for (int c = 1; c <= std::min(sm.n, at.ndof); ++c) f += sm.k[r][c] * un[c];
        force += f * f;
      }
      take(node, std::sqrt(force));
    }
    if (loads)
      for (int node = 1; node <= nnodes; ++node) {
        const double* f = rs.appliedloads.row(lc) + static_cast<std::size_t>(node - 1) * at.ndof;
        double force = 0.0;
        for (int t = 1; t <= at.translations; ++t) force += f[t] * f[t];
        take(node, std::sqrt(force));
      }
    LeftOut most{lc, 0, 0, 0, 0.0};
    {
      const double left = leftwork[static_cast<std::size_t>(lc)], linear = linearwork[static_cast<std::size_t>(lc)];
      // A motion the linear forces do no work on (a matrix that is not
      // positive, said as such) gives no measure.
      if (left < 0.0 && linear > 0.0) most.rests = -left / linear;
      const std::size_t i = softestat[static_cast<std::size_t>(lc)];
      if (i < members.size()) {
        most.softest = members[i].element;
        most.sa = members[i].a;
        most.sb = members[i].b;
      }
    }
    // The largest force along each member: over the nodes of its line of
    // beams, or at a bar's ends.
    std::fill(lineforce.begin(), lineforce.end(), 0.0);
    for (const Member& m : members) {
      double& most = lineforce[static_cast<std::size_t>(m.line)];
      most = std::max({most, takes[static_cast<std::size_t>(m.a)], takes[static_cast<std::size_t>(m.b)]});
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      const std::size_t at_lc = i * static_cast<std::size_t>(rs.nloadcases) + static_cast<std::size_t>(lc - 1);
      const V3 da = moveof(at, du, m.a), db = moveof(at, du, m.b);
      double taken = 0.0;
      for (int c = 0; c < 3; ++c) taken += (db[c] - da[c]) * m.axis[c];
      const double kept = m.k * std::fabs(shortening[at_lc] + taken);
      const double force = lineforce[static_cast<std::size_t>(m.line)];
      double share = kept == 0.0 ? 0.0 : kept / force;
      if (std::isnan(share)) share = HUGE_VAL;
      if (share > most.share) {
        most.element = m.element;
        most.a = m.a;
        most.b = m.b;
        most.share = share;
      }
    }
    out.push_back(most);
  }
  return out;
}

bool restsonkinks(const RunState& rs, const Kinks& kinks, std::vector<LeftOut>& leftout) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int nnodes = std::min(rs.nnodes, rs.xyz.rows - 1);
  if (kinks.at.empty() || at.ndof <= 0 || rs.loadvec.cols < nnodes * at.ndof + 1) return false;
  for (int lc = static_cast<int>(leftout.size()) + 1; lc <= rs.nloadcases; ++lc) leftout.push_back(LeftOut{lc});
  bool rests = false;
  for (LeftOut& o : leftout) {
    const double* u = rs.loadvec.row(o.loadcase);
    for (const Kink& kink : kinks.at) {
      if (kink.node < 1 || kink.node > nnodes || kink.first < 0 ||
          static_cast<std::size_t>(kink.first) + static_cast<std::size_t>(kink.count) > kinks.ends.size())
        continue;
      const V3 v{kink.v[0], kink.v[1], kink.v[2]}, un = moveof(at, u, kink.node);
      double figure = 0.0, most = -1.0;
      const KinkEnd* turning = nullptr;
      for (int i = kink.first; i < kink.first + kink.count; ++i) {
        const KinkEnd& end = kinks.ends[static_cast<std::size_t>(i)];
        if (end.other < 1 || end.other > nnodes) continue;
        V3 x{};
        for (int c = 0; c < 3; ++c) x[c] = rs.xyz(end.other, c + 1) - rs.xyz(kink.node, c + 1);
        const double length = std::hypot(x[0], x[1], x[2]);
        const double k = axialstiffness(rs, end.element, length);
        if (!(length > 0.0) || !(k > 0.0)) continue;
        for (double& c : x) c /= length;
        // The part of the kink's direction across the bar, and the turn of
        // the bar along it: the motion of the node against the bar's far
        // end, over the bar's length.
        const V3 uo = moveof(at, u, end.other);
        const double along = dot(v, x);
        V3 across{};
        for (int c = 0; c < 3; ++c) across[c] = v[c] - along * x[c];
        const double turn = std::fabs(dot(across, un) - dot(across, uo)) / length;
        // A motion m of the node along v lengthens the bar by m |along| and
        // shortens it by (m |across|)^2 / 2L, what linear theory leaves out
        // doing 3 k m^3 |along| |across|^2 / 2L of work, whichever way the
        // bar's force acts; over m^2, with m |across|^2 / L its turn: the
        // bar's share of the figure, before the node's stiffness along v.
        double part = 1.5 * k * std::fabs(along) * turn;
        if (std::isnan(part)) part = HUGE_VAL;
        figure += part;
        if (part > most) {
          most = part;
          turning = &end;
        }
      }
      if (!turning || !(figure > 0.0)) continue;
      figure = kink.stiffness > 0.0 ? figure / kink.stiffness : HUGE_VAL;
      if (std::isnan(figure)) figure = HUGE_VAL;
      rests = rests || figure >= kRestsOnShare;
      if (!(figure > o.rests)) continue;
      o.rests = figure;
      o.softest = turning->element;
      o.sa = kink.node;
      o.sb = turning->other;
    }
  }
  return rests;
}

std::string restsonleftout(const std::vector<LeftOut>& leftout) {
  for (const LeftOut& o : leftout) {
    if (!(o.rests >= kRestsOnShare)) continue;
    std::string text = "NEARLY A MECHANISM: IN LOAD CASE " + std::to_string(o.loadcase) +
                       " WHAT LINEAR THEORY LEAVES OUT OF THE MEMBERS' FORCES (THE SHORTENING THAT THE MOTION ACROSS "
                       "THEM MAKES, AND THE TURN OF THEIR FORCES) TAKES " + figure(o.rests) +
                       " OF THE WORK OF THEIR LINEAR FORCES ALONG THE MOTION, ALL OF IT OR MORE";
    if (o.softest != 0)
      text += " (ELEMENT " + std::to_string(o.softest) + ", NODES " + std::to_string(o.sa) + " AND " +
              std::to_string(o.sb) + ", MOST)";
    return text + ": THE STRUCTURE'S STIFFNESS ALONG THAT MOTION RESTS ON IT, AND LINEAR THEORY DOES NOT HOLD THERE; "
                  "GIVE THE MODEL ITS REAL STIFFNESS AND LOADS, OR HOLD THE PART THAT MOVES";
  }
  return {};
}

}  // namespace solver::statics
