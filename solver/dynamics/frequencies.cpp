// Stage "Freq 1.0": the natural modes of the model into ".EIG".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/elementtypes.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"
#include "solver/dynamics/dynamics.h"
#include "solver/dynamics/eigen.h"
#include "solver/static/bandsolver.h"
#include "solver/static/equilibrium.h"
#include "solver/static/equilibriumparts.h"
#include "solver/static/loadparts.h"
#include "solver/static/nodalforce.h"
#include "solver/static/smalleigen.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/heldshells.h"
#include "solver/static/statics.h"
#include "model/analysistypes.h"
#include "model/loadcasekinds.h"

namespace solver::dynamics {

namespace {

constexpr int kMaxModes = 10;

std::string nodeandfreedom(int anatype, int ndof, int eq) {
  return "NODE " + std::to_string((eq - 1) / ndof + 1) + ", " +
         statics::freedomName(anatype, (eq - 1) % ndof + 1);
}

// The products of inertia of the beams' rotary inertia at each node: those
// the mass stage of this run left, or, for the element masses of an
// earlier run's ".MAS", which holds only the diagonal, those of the
// geometry file. Only analysis type 3 has them.
std::vector<double> rotarycouplings(RunState& rs, StageReporter& rep, int& label) {
  if (!model::freedomsof(rs.anatype).allrotations()) return {};
  if (rs.massbuilt) return rs.rotarycoupling;
  bool beams = false;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows && !beams; ++e)
    beams = elementtype(rs.elements(e, 0)).beam();
  if (!beams) return {};
  return lumpelementmasses(rs, rep, Window::Stage, label, false).rotarycoupling;
}

// The values of the matrix `a` of a frequency run, K with its held
// freedoms' penalties, shifted by the lumped masses: set(sigma) makes them
// K - sigma M, from the values of K kept here (the diagonal of every
// freedom with mass and the places of the mass couplings).
class MassShift {
 public:
  template <class NoPlace>
  MassShift(sparse::SparseMatrix& a, const MassMatrix& mass, int n, NoPlace noplace) : a_(a), mass_(mass) {
    diagonal_.assign(static_cast<std::size_t>(n) + 1, 0.0);
    for (int e = 1; e <= n; ++e) diagonal_[e] = a.diag(e);
    // A node couples all its freedoms in the stiffness matrix.
    for (const MassMatrix::Coupling& c : mass.couplings) {
      const long long pos = a.find(c.i, c.j);
      if (pos < 0) throw noplace(c.i);
      pos_.push_back(pos);
      k_.push_back(a.values[static_cast<std::size_t>(pos)]);
    }
  }
  void set(double sigma) {
    sigma_ = sigma;
    const std::vector<double>& m = mass_.diag;
    for (int e = 1; e < static_cast<int>(diagonal_.size()); ++e)
      if (m[e] > 0.0) a_.diag(e) = diagonal_[e] - sigma * m[e];
    for (std::size_t c = 0; c < pos_.size(); ++c)
      a_.values[static_cast<std::size_t>(pos_[c])] = k_[c] - sigma * mass_.couplings[c].m;
  }
  // The diagonal of K (0..n).
  const std::vector<double>& diagonal() const { return diagonal_; }
  // The shift the values hold.
  double sigma() const { return sigma_; }

 private:
  sparse::SparseMatrix& a_;
  const MassMatrix& mass_;
  std::vector<double> diagonal_;
  std::vector<long long> pos_;
  std::vector<double> k_;
  double sigma_ = 0.0;
};

// Factors K. False when it is singular: a zero pivot, or a motion that
// the matrix holds by round-off alone (statics::unheldmotion), where
// nothing holds the structure, or a part of it, against a rigid motion (a
// plate held at one corner turns about it). False too where the factor
// has pivots below 0 that no spring explains: the round-off of a motion
// that next to nothing holds put them there (a frame on springs of 1e-7
// N/mm, whose pivot one solver takes below 0 and the other not), as it
// would leave another such motion a pivot just above 0. A spring explains
// them when the user gave it a stiffness below 0 beyond its rounding
// (statics::pushingsprings); its rounding, taken out of the matrix, pushes
// nothing (a spring along a turned direction, a plate on a spring of 1e-9
// along its turned normal).
bool factorsupported(sparse::Factorization& f, const statics::SolveOptions& so, RunState& rs, sparse::SparseMatrix& a,
                     const statics::HeldFreedoms& hold) {
  try {
    f.factor(so);
  } catch (const StageError& e) {
    if (e.errnum != err::kDivisionByZero) throw;
    return false;
  }
  if (f.negativepivotcount() > 0 && statics::pushingsprings(rs).groups.empty()) return false;
  return !statics::unheldmotion(rs, a, hold.held, hold.original, f, so).found;
}

// The shifts of a structure that nothing holds against some rigid motion,
// whose K is singular: it is solved with K - shift M, shift below 0.
//
// The least: kAboveRoundoff machine epsilons of the largest ratio, over
// the rigid motions r of each part that the matrix joins (its translations
// and its rotations about the centre of its mass), of r.|K|.r to r.M.r,
// |K| the magnitudes of the terms of K: the most that the round-off of K
// can give such a motion, so that the shifted matrix holds each with some 1e4 of
// its round-off, clear of the limit of a motion held by round-off alone
// (statics::kRigidEnergy), and the factor keeps its pivots. A stiff part
// raises it only by its share of the motion's terms, and a light one not
// at all, so that it stays below the elastic modes, which it would slow,
// and that it is the same in any units. Springs to the ground are left
// out, as in the safe shift.
//
// The safe: kSafeShift of the largest ratio of stiffness to mass on the
// diagonal, which every motion of the shifted matrix keeps (a part of the
// structure that moves as a rigid body on its own, a light part with a
// stiff one), but which a stiff or light part puts far above the elastic
// modes. Taken where the least does not hold the structure, and where the
// modes are found directly: a shift far below the highest mode of the
// model would lose the others to the round-off of the flexibilities.
constexpr double kAboveRoundoff = 1e4;
constexpr double kSafeShift = 1e-8;

double safeshift(const std::vector<char>& sprung, const MassShift& values, int n, const MassMatrix& mass) {
  double top = 0.0, withsprings = 0.0;
  for (int e = 1; e <= n; ++e)
    if (mass.diag[e] > 0.0) {
      const double r = std::fabs(values.diagonal()[e]) / mass.diag[e];
      withsprings = std::max(withsprings, r);
      if (!sprung[e]) top = std::max(top, r);
    }
  return -kSafeShift * (top > 0.0 ? top : withsprings);
}

double leastshift(const RunState& rs, const std::vector<char>& sprung, const sparse::SparseMatrix& k,
                  const std::vector<char>& held, const MassMatrix& mass, int n) {
  const model::AnalysisType& at = model::freedomsof(rs.anatype);
  const int ndof = at.ndof;
  if (ndof <= 0 || n <= 0) return 0.0;
  const int nnodes = std::min(n / ndof, rs.xyz.rows - 1);
  if (nnodes <= 0) return 0.0;
  // The node of each equation (0 beyond the nodes).
  std::vector<int> nodeofeq(static_cast<std::size_t>(n) + 1, 0);
  for (int e = 1; e <= n && (e - 1) / ndof < nnodes; ++e) nodeofeq[static_cast<std::size_t>(e)] = (e - 1) / ndof + 1;
  auto nodeof = [&](int e) { return nodeofeq[static_cast<std::size_t>(e)]; };
  // The parts of the structure: the nodes that the matrix joins. Each
  // moves as a rigid body of its own.
  std::vector<int> part(static_cast<std::size_t>(nnodes) + 1);
  for (int node = 0; node <= nnodes; ++node) part[node] = node;
  auto root = [&](int x) {
    while (part[x] != x) x = part[x] = part[part[x]];
    return x;
  };
  for (int j = 0; j < k.n; ++j) {
    const int b = nodeof(j + 1);
    if (b == 0) continue;
    for (int p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const int a = nodeof(k.rowind[p] + 1);
      if (a == b || a == 0 || k.values[p] == 0.0) continue;
      const int ra = root(a), rb = root(b);
      if (ra != rb) part[std::max(ra, rb)] = std::min(ra, rb);
    }
  }
  for (int node = 1; node <= nnodes; ++node) part[node] = root(node);
  // The freedoms of the motions: free, and, where some freedom with mass
  // is not, not sprung to the ground.
  bool unsprung = false;
  for (int e = 1; e <= n && !unsprung; ++e) unsprung = !held[e] && mass.diag[e] > 0.0 && !sprung[e];
  auto moves = [&](int e) { return nodeof(e) != 0 && !held[e] && !(unsprung && sprung[e]); };
  // The centre of each part's translational masses.
  std::vector<double> centre(static_cast<std::size_t>(nnodes + 1) * 6, 0.0);  // sums m x, then m
  for (int node = 1; node <= nnodes; ++node)
    for (int d = 1; d <= at.translations; ++d) {
      const int f = at.freedom[static_cast<std::size_t>(d - 1)];
      const double m = mass.diag[static_cast<std::size_t>((node - 1) * ndof + d)];
      double* c = &centre[static_cast<std::size_t>(part[node]) * 6];
      c[f - 1] += m * rs.xyz(node, f);
      c[f + 2] += m;
    }
  auto centreof = [&](int node, int f) {
    const double* c = &centre[static_cast<std::size_t>(part[node]) * 6];
    return c[f + 2] > 0.0 ? c[f - 1] / c[f + 2] : 0.0;
  };
  // The rigid motions the analysis type has: a translation along each of
  // its translations, a rotation about each axis across which it has two
  // translations or about which it has a rotation; the magnitudes of their
  // displacements, those of one freedom side by side (kMotions at most).
  constexpr int kMotions = 6;
  const std::size_t ld = static_cast<std::size_t>(n) + 1;
  std::vector<double> r(ld * kMotions, 0.0);
  int motions = 0;
  for (int f = 1; f <= 3; ++f) {
    const int d = at.nodefreedom(f);
    if (d == 0) continue;
    for (int node = 1; node <= nnodes; ++node) r[static_cast<std::size_t>((node - 1) * ndof + d) * kMotions + motions] = 1.0;
    ++motions;
  }
  for (int axis = 1; axis <= 3; ++axis) {
    const int p = axis % 3 + 1, q = (axis + 1) % 3 + 1;  // w x (x - c) along p is -(x_q - c_q), along q x_p - c_p
    const int dp = at.nodefreedom(p), dq = at.nodefreedom(q), dr = at.nodefreedom(axis + 3);
    if (dr == 0 && (dp == 0 || dq == 0)) continue;
    for (int node = 1; node <= nnodes; ++node) {
      const std::size_t b = static_cast<std::size_t>(node - 1) * ndof;
      if (dp) r[(b + dp) * kMotions + motions] = std::fabs(rs.xyz(node, q) - centreof(node, q));
      if (dq) r[(b + dq) * kMotions + motions] = std::fabs(rs.xyz(node, p) - centreof(node, p));
      if (dr) r[(b + dr) * kMotions + motions] = 1.0;
    }
    ++motions;
  }
  for (int e = 1; e <= n; ++e)
    if (!moves(e)) std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(e) * kMotions, kMotions, 0.0);
  // r.|K|.r of every motion of every part in one pass over the matrix, and
  // r.M.r (a motion turns each node about one axis only, so that the
  // products of inertia of its rotations take no part, and the magnitudes
  // give the squares).
  std::vector<double> terms(static_cast<std::size_t>(nnodes + 1) * kMotions, 0.0), inertia(terms.size(), 0.0);
  for (int j = 0; j < k.n; ++j) {
    if (!moves(j + 1)) continue;
    const double* rj = &r[static_cast<std::size_t>(j + 1) * kMotions];
    const std::size_t at = static_cast<std::size_t>(part[nodeof(j + 1)]) * kMotions;
    double t[kMotions] = {};
    const int last = k.colptr[j + 1] - 1;  // the diagonal, counted once
    for (int p = k.colptr[j]; p < last; ++p) {
      const double v = std::fabs(k.values[p]);
      const double* ri = &r[static_cast<std::size_t>(k.rowind[p] + 1) * kMotions];
      for (int m = 0; m < kMotions; ++m) t[m] += v * ri[m];
    }
    const double d = last >= k.colptr[j] ? std::fabs(k.values[last]) : 0.0;
    const double mj = mass.diag[static_cast<std::size_t>(j + 1)];
    for (int m = 0; m < kMotions; ++m) {
      terms[at + m] += (2.0 * t[m] + d * rj[m]) * rj[m];
      inertia[at + m] += mj * rj[m] * rj[m];
    }
  }
  double worst = 0.0;
  for (std::size_t i = 0; i < terms.size(); ++i)
    if (inertia[i] > 0.0) worst = std::max(worst, terms[i] / inertia[i]);
  return -kAboveRoundoff * std::numeric_limits<double>::epsilon() * worst;
}

// A mode whose eigenvalue lies below kNearlyRigid of another's lies so far
// below it that next to nothing holds it (nearlyrigidmodes).
constexpr double kNearlyRigid = 1e-6;

// The lowest modes of a free structure that are rigid motions, which the
// matrix holds by round-off alone (statics::heldbyroundoff): their
// eigenvalues become 0 and they go first. The round-off of a rigid motion
// may put it above a mode that a spring far softer than the rest holds (a
// plate whose rotations about its normal the shells hold weakly, on a
// spring of 1e-9): the modes are looked at while they lie below
// kNearlyRigid of the highest one, or within `roundoff`, the most that
// round-off gives the eigenvalue of a rigid motion (0 where not known),
// where every mode found lies near them (the modes of plates joined by
// beams far softer than them, turned at 2e-4 Hz as the beams hold other
// motions at 1.6e-4). Returns how many.
int rigidmodes(const RunState& rs, const sparse::SparseMatrix& k, const statics::HeldFreedoms& hold, int n,
               double roundoff, EigenResult& modes) {
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  const std::size_t count = modes.lambda.size();
  if (count == 0) return 0;
  const double highest = std::fabs(modes.lambda[count - 1]);
  const double within = std::max(kNearlyRigid * highest, roundoff);
  std::vector<char> rigid(count, 0);
  int found = 0;
  bool others = false;  // a mode below that is not one
  for (std::size_t j = 0; j < count; ++j) {
    if (others && !(std::fabs(modes.lambda[j]) <= within)) break;
    if (statics::heldbyroundoff(rs, k, hold.held, hold.original, modes.shapes.data() + j * cs)) {
      rigid[j] = 1;
      ++found;
    } else {
      others = true;
    }
  }
  // The rigid ones first, each group in its order: mode from[k] goes to
  // place k, the shapes moved in place along the cycles of that order.
  std::vector<std::size_t> from;
  from.reserve(count);
  for (int pass = 1; pass >= 0; --pass)
    for (std::size_t j = 0; j < count; ++j)
      if (rigid[j] == pass) from.push_back(j);
  std::vector<double> lambda(count), shape(cs);
  std::vector<char> placed(count, 0);
  for (std::size_t k = 0; k < count; ++k) {
    lambda[k] = rigid[from[k]] ? 0.0 : modes.lambda[from[k]];
    if (placed[k] || from[k] == k) continue;
    double* s = modes.shapes.data();
    std::copy_n(s + k * cs, cs, shape.data());
    std::size_t at = k;
    while (from[at] != k) {
      std::copy_n(s + from[at] * cs, cs, s + at * cs);
      placed[at] = 1;
      at = from[at];
    }
    std::copy_n(shape.data(), cs, s + at * cs);
    placed[at] = 1;
  }
  modes.lambda = std::move(lambda);
  return found;
}

std::string rigidmodesnotice(int rigid, int modes) {
  const std::string count = std::to_string(rigid);
  // When every mode written is one, there may be more.
  return "NOTHING HOLDS THE STRUCTURE AGAINST " + std::string(modes > rigid ? "" : "AT LEAST ") + count +
         (rigid == 1 ? " RIGID MOTION" : " RIGID MOTIONS") +
         ": MODE" + (rigid == 1 ? " 1 IS A RIGID-BODY MODE" : "S 1 TO " + count + " ARE RIGID-BODY MODES") +
         " AT 0 HZ (PERIOD WRITTEN AS 0)" +
         (modes > rigid ? ", THE ELASTIC MODES FOLLOW FROM MODE " + std::to_string(rigid + 1) : "");
}

// The modes that springs to the ground push (statics::springwork): those
// on which their work lies below 0 beyond what their rounding gives, the
// work of a spring the user gave a stiffness below 0 (0 or 1 per mode);
// and the rigid-body modes' span (the first `rigid`), whose motions the
// structure itself holds by round-off alone: the eigenvalue (their work
// over their mass) of the motion of that span that the springs push most,
// where they push one beyond their rounding; 0 where none. However soft
// the spring, such a motion has an eigenvalue below 0, one its round-off
// would take for 0, or a shift below 0 lift above it.
struct SpringPush {
  std::vector<char> mode;
  double rigid = 0.0;
};
SpringPush springpush(const RunState& rs, const EigenResult& modes, int rigid, int n, const MassMatrix& mass) {
  SpringPush out;
  const int count = static_cast<int>(modes.lambda.size());
  out.mode.assign(static_cast<std::size_t>(count), 0);
  if (count == 0) return out;
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  const statics::SpringWork w = statics::springwork(rs, modes.shapes.data(), count, cs);
  // Beyond the round-off of the sums.
  auto beyond = [&](double value, double bound) { return value < -statics::kRigidEnergy * bound; };
  for (int j = 0; j < count; ++j) {
    const std::size_t jj = static_cast<std::size_t>(j) * count + j;
    out.mode[static_cast<std::size_t>(j)] = beyond(w.work[jj] + w.rounding[jj], w.bound[jj]);
  }
  if (rigid <= 0) return out;
  std::vector<double> c(static_cast<std::size_t>(rigid) * rigid), values, vectors;
  double bound = 0.0;
  for (int i = 0; i < rigid; ++i) {
    bound = std::max(bound, w.bound[static_cast<std::size_t>(i) * count + i]);
    for (int j = 0; j < rigid; ++j) {
      const std::size_t ij = static_cast<std::size_t>(i) * count + j;
      c[static_cast<std::size_t>(i) * rigid + j] = w.work[ij] + w.rounding[ij];
    }
  }
  statics::symmetriceigen(rigid, c, values, vectors);
  int least = 0;
  for (int i = 1; i < rigid; ++i)
    if (values[static_cast<std::size_t>(i)] < values[static_cast<std::size_t>(least)]) least = i;
  if (!beyond(values[static_cast<std::size_t>(least)], bound)) return out;
  // The motion y = sum v_i phi_i, its work and its mass.
  std::vector<double> y(cs, 0.0);
  double work = 0.0;
  for (int i = 0; i < rigid; ++i) {
    const double vi = vectors[static_cast<std::size_t>(i) * rigid + least];
    for (int e = 1; e <= n; ++e) y[e] += vi * modes.shapes[static_cast<std::size_t>(i) * cs + e];
    for (int j = 0; j < rigid; ++j)
      work += vi * w.work[static_cast<std::size_t>(i) * count + j] * vectors[static_cast<std::size_t>(j) * rigid + least];
  }
  const double m = mass.product(y.data(), y.data(), n);
  out.rigid = m > 0.0 ? std::min(work / m, -std::numeric_limits<double>::min()) : -std::numeric_limits<double>::min();
  return out;
}

// The modes whose eigenvalues lie below 0 beyond the round-off of their
// strain energy (statics::energyratio), or that a spring the user gave a
// stiffness below 0 pushes (`pushed`): a stiffness matrix with such an
// eigenvalue is not positive semi-definite, and none of its modes is a
// natural mode of a structure. Numbers 1-based, ascending.
std::vector<int> negativemodes(const sparse::SparseMatrix& k, const std::vector<char>& held, int n,
                               const EigenResult& modes, const std::vector<char>& pushed) {
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  std::vector<int> out;
  for (std::size_t j = 0; j < modes.lambda.size(); ++j)
    if (modes.lambda[j] < 0.0 &&
        ((j < pushed.size() && pushed[j]) ||
         statics::energyratio(k, held, modes.shapes.data() + j * cs) > statics::kRigidEnergy))
      out.push_back(static_cast<int>(j) + 1);
  return out;
}

// The refusal of modes with negative eigenvalues: which, the lowest
// eigenvalue, why (`notpositive`) and the likely cause (`cause`, may be
// empty).
std::string negativemodestext(const std::vector<int>& negative, double lowest, const std::string& notpositive,
                              const std::string& cause) {
  const std::string list = andlist(negative);
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.1E", lowest);
  const bool one = negative.size() == 1;
  return (one ? "MODE " + list + " HAS A NEGATIVE EIGENVALUE, " : "MODES " + list + " HAVE NEGATIVE EIGENVALUES, THE LOWEST ") +
         figure + ": " + notpositive + ", AND NONE OF ITS MODES IS A NATURAL MODE" +
         (cause.empty() ? "" : "; " + cause) + ". NO MODES WERE WRITTEN";
}

// What the check of the modes found, per mode (index j - 1 for mode j):
// the estimated relative error of its frequency and the part of it from
// the round-off of the matrix, and how many frequencies were refined.
struct ModeCheck {
  std::vector<double> error, matrix;
  int refined = 0;
  double zero = 0.0;  // what the rigid-body modes are measured against
  // The rigid-body modes (the first `rigid`) measured against `scale`
  // instead.
  void rescale(int rigid, double scale) {
    if (!(scale > zero) || !(zero > 0.0)) return;
    for (std::size_t j = 0; j < static_cast<std::size_t>(rigid) && j < error.size(); ++j) {
      error[j] *= zero / scale;
      matrix[j] *= zero / scale;
    }
    zero = scale;
  }
  double worst() const {
    double w = 0.0;
    for (double e : error) w = std::isnan(e) ? HUGE_VAL : std::max(w, e);
    return w;
  }
};

// Checks the modes (held freedoms 0 in their shapes), the first `rigid`
// of them the rigid-body modes of a free structure solved with the shift
// `shift` below 0. The factor's error moves an eigenvalue it gives to
// first order and the Rayleigh quotient of its shape with the matrix
// itself (in doubled precision) only to second order: where their
// relative difference lies above kRefineAbove, the eigenvalue becomes the
// Rayleigh quotient (when it has the eigenvalue's sign), so that the
// frequency no longer depends on the factor, and the modes are put in
// ascending order again. The Rayleigh quotient's own error is that of the
// shape phi to second order, estimated from its residual r = K phi - rho M
// phi (in doubled precision) and the correction d the factor gives for it:
// r.d over phi.K phi. Half of the eigenvalue's estimate, the solution's
// part and the matrix's (statics::eigenvalueroundoff), is the frequency's.
// A rigid-body mode, at 0, is measured against the first elastic mode, or
// `scale` (the safe shift) where that lies further from 0 (`zero` of the
// result): its Rayleigh quotient and the work of the forces of round-off
// on it, which say how far it lies from 0 against the elastic modes.
ModeCheck checkmodes(const RunState& rs, const sparse::SparseMatrix& a, const statics::HeldFreedoms& hold,
                     const MassMatrix& mass, const BlockSolve& solve, int n, int rigid, double scale,
                     EigenResult& modes) {
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  const std::size_t count = modes.lambda.size();
  const double zero =
      std::max(std::fabs(scale), rigid < static_cast<int>(count) ? std::fabs(modes.lambda[static_cast<std::size_t>(rigid)]) : 0.0);
  std::vector<double> solution(count), massnorm(count);
  std::vector<std::size_t> refined;
  ModeCheck out;
  out.zero = zero;
  for (std::size_t j = 0; j < count; ++j) {
    const double* s = modes.shapes.data() + j * cs;
    massnorm[j] = mass.product(s, s, n);
    double& lambda = modes.lambda[j];
    const double rho = statics::rayleighquotient(a, s, massnorm[j]);
    if (static_cast<int>(j) < rigid) {
      solution[j] = std::fabs(rho / zero);
      continue;
    }
    solution[j] = statics::eigenvalueerror(a, lambda, s, massnorm[j]);
    if (solution[j] > statics::kRefineAbove && solution[j] < 1.0 && rho * lambda > 0.0) {
      lambda = rho;
      refined.push_back(j);
    }
  }
  out.refined = static_cast<int>(refined.size());
  if (!refined.empty()) {
    // The residuals of the refined modes and their corrections, in one
    // solution.
    const int p = out.refined;
    std::vector<double> mphi(cs), r(cs * p), d;
    for (int q = 0; q < p; ++q) {
      const std::size_t j = refined[q];
      const double* s = modes.shapes.data() + j * cs;
      mass.apply(s, mphi.data(), n);
      for (int e = 1; e <= n; ++e) mphi[e] *= modes.lambda[j];
      statics::residual(a, mphi.data(), s, r.data() + q * cs);
      for (int e = 1; e <= n; ++e)
        if (hold.held[e]) r[q * cs + e] = 0.0;
    }
    d = r;
    bool solved = true;
    try {
      solve(d.data(), p, cs);
    } catch (const StageError&) {
      solved = false;
    }
    for (int q = 0; q < p; ++q) {
      const std::size_t j = refined[q];
      double work = 0.0;
      for (int e = 1; e <= n; ++e) work += r[q * cs + e] * d[q * cs + e];
      const double e = std::fabs(work / (modes.lambda[j] * massnorm[j]));
      solution[j] = solved && std::isfinite(e) ? e : HUGE_VAL;
    }
  }
  // Ascending again, shapes with their eigenvalues, the rigid-body modes
  // first still: a mode of a soft spring whose round-off puts its
  // eigenvalue below 0 goes after them.
  std::vector<std::size_t> order(count);
  for (std::size_t j = 0; j < count; ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const bool rx = static_cast<int>(x) < rigid, ry = static_cast<int>(y) < rigid;
    return rx != ry ? rx : modes.lambda[x] < modes.lambda[y];
  });
  EigenResult sorted = modes;
  for (std::size_t j = 0; j < count; ++j) {
    sorted.lambda[j] = modes.lambda[order[j]];
    std::copy_n(modes.shapes.data() + order[j] * cs, cs, sorted.shapes.data() + j * cs);
  }
  modes = std::move(sorted);
  out.error.resize(count);
  out.matrix.resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    const double* s = modes.shapes.data() + j * cs;
    const double lambda = static_cast<int>(order[j]) < rigid ? zero : modes.lambda[j];
    out.matrix[j] = 0.5 * statics::eigenvalueroundoff(rs, a, hold.held, hold.original, lambda, s, massnorm[order[j]]);
    out.error[j] = 0.5 * solution[order[j]] + out.matrix[j];
  }
  return out;
}

// The modes (numbers 1-based, ascending; after the `rigid` rigid-body
// modes) that next to nothing holds: the estimated error of a frequency
// lies beyond kRefuseAbove, but the eigenvalue lies below kNearlyRigid of
// that of the next mode whose estimate passes and that lies so far above
// it, and its error within kWarnAbove of that. A spring far softer than
// the rest that alone holds the structure against a rigid motion (1e-10
// at a corner of a plate that a spring holds at another) gives such a
// mode: its strain energy is not much more than the round-off of the
// rest, but it lies so far below the elastic modes (at a frequency below a
// thousandth of theirs) that it does not disturb them. Several such modes
// lie together (a frame on soft springs at four corners has six, within a
// factor of 6 of each other): each is measured against the first mode
// clear of them, and those between whose estimates pass are judged as
// they are. The low modes of a structure itself, however far below the
// next, are not among them (a chain of rigid offsets 1e11 times stiffer
// than its beams bends at a fortieth of its next mode's eigenvalue).
//
// Parts of a free structure that only soft members join (plates joined by
// beams 1e10 times softer than steel) move on them as rigid bodies, six
// motions a part, of which only six are the whole structure's rigid
// motions: the others are modes that next to nothing holds, too many for
// the modes found to reach one clear above them. Where the structure was
// solved with the least shift (`below`, its magnitude; 0 where it was
// not), that stands for the next mode: it lies below the elastic modes
// and some 1e4 times above the round-off of a rigid motion's eigenvalue,
// so that a mode whose error lies within kWarnAbove of it is reached by
// round-off much as a rigid motion is, and cannot disturb the elastic
// modes. Not so where very stiff parts lie next to soft ones
// (statics::stiffnessratio: the chain above, a plate with a stiffener 1e12
// times stiffer): the round-off of the stiff parts' rigid motions, which
// the least shift measures, then reaches the modes of the soft parts that
// carry them, which are the structure's own: they are judged as such.
std::vector<int> nearlyrigidmodes(const ModeCheck& check, const std::vector<double>& lambda, int rigid, double below) {
  std::vector<int> out;
  const int count = static_cast<int>(std::min(lambda.size(), check.error.size()));
  for (int j = rigid; j < count; ++j) {
    const double e = check.error[static_cast<std::size_t>(j)];
    if (!(e > statics::kRefuseAbove) || !std::isfinite(e)) continue;
    const double l = std::fabs(lambda[static_cast<std::size_t>(j)]);
    int next = j + 1;
    while (next < count && !(check.error[static_cast<std::size_t>(next)] <= statics::kRefuseAbove &&
                             l <= kNearlyRigid * lambda[static_cast<std::size_t>(next)]))
      ++next;
    const double against = next < count ? lambda[static_cast<std::size_t>(next)] : below;
    if (l * e <= statics::kWarnAbove * against) out.push_back(j + 1);
  }
  return out;
}

// The warning of the modes that next to nothing holds (nearlyrigidmodes):
// which, their frequencies and the estimated errors.
std::string nearlyrigidnotice(const std::vector<int>& nearly, const ModeCheck& check, const std::vector<double>& lambda) {
  const bool one = nearly.size() == 1;
  std::string hz, errors;
  for (std::size_t i = 0; i < nearly.size(); ++i) {
    const std::size_t j = static_cast<std::size_t>(nearly[i] - 1);
    char f[32], e[32];
    std::snprintf(f, sizeof f, "%.1E", std::sqrt(std::fabs(lambda[j])) / (2.0 * std::numbers::pi));
    std::snprintf(e, sizeof e, "%.1E", check.error[j]);
    const std::string sep = i == 0 ? "" : i + 1 == nearly.size() ? " AND " : ", ";
    hz += sep + f;
    errors += sep + e;
  }
  return "WARNING: " + std::string(one ? "MODE " : "MODES ") + andlist(nearly) +
         (one ? " IS NEARLY A RIGID-BODY MODE: NEXT TO NOTHING HOLDS THE STRUCTURE AGAINST IT"
              : " ARE NEARLY RIGID-BODY MODES: NEXT TO NOTHING HOLDS THE STRUCTURE AGAINST THEM") +
         " (A STIFFNESS NOT MUCH ABOVE THE ROUND-OFF OF THE REST), SO " + (one ? "ITS FREQUENCY, " : "THEIR FREQUENCIES, ") +
         hz + " HZ, " + (one ? "HAS AN ESTIMATED RELATIVE ERROR OF " : "HAVE ESTIMATED RELATIVE ERRORS OF ") + errors + "; " +
         (one ? "IT LIES" : "THEY LIE") + " SO FAR BELOW THE NEXT MODE THAT THE OTHER MODES ARE NOT DISTURBED";
}

}  // namespace

std::vector<double> readnodalmass(const RunState& rs, const std::vector<double>& elementmass,
                                  RepeatedMasses* repeated) {
  const int label = line::kLumpedMass;
  const int ndof = dofsOfAnalysisType(rs.anatype);
  const std::size_t n = static_cast<std::size_t>(rs.nnodes) * ndof;
  if (repeated) *repeated = RepeatedMasses{};

  const auto blocks = readknkfile(rs.modelfiles(), rs.nnodes, label);
  const std::string file = modelfilepath(rs.modelfiles(), ".KNK");
  // The mass of each freedom in the load case at hand (the sum of its
  // records) and the load case that gave the freedom a mass first.
  std::vector<double> given(n + 1, 0.0), incase(n + 1, 0.0);
  std::vector<int> firstcase(n + 1, 0), touched;
  std::vector<char> inseveral(n + 1, 0), namedcase(static_cast<std::size_t>(std::max(rs.nloadcases, 0)) + 1, 0);
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    if (lc > static_cast<int>(blocks.size()))
      throw StageError(err::kPastEnd, label,
                       "no nodal loads for load case " + std::to_string(lc) + " in " + file);
    // Only acceleration load cases hold nodal masses; the records of the
    // other kinds are forces.
    const int type = lc < static_cast<int>(rs.lctype.size()) ? rs.lctype[lc] : model::kAppliedLoads;
    if (!model::loadcasekind(type).masses()) continue;
    touched.clear();
    for (const model::NodeRecord& r : blocks[lc - 1]) {
      if (r.node < 1 || r.node > rs.nnodes)
        throw StageError(err::kSubscript, label,
                         "node " + std::to_string(r.node) + " outside the model in " + file);
      const int f = statics::freedomOfCode(rs.anatype, r.dof);
      if (f == 0 || r.value == 0.0) continue;
      const std::size_t e = static_cast<std::size_t>(r.node - 1) * ndof + f;
      if (incase[e] == 0.0) touched.push_back(static_cast<int>(e));
      incase[e] += r.value;
    }
    // The same mass given in several acceleration cases (gravity and the
    // horizontal cases) is one mass: the largest counts.
    for (int e : touched) {
      const double v = incase[e];
      incase[e] = 0.0;
      if (v == 0.0) continue;
      if (firstcase[e] == 0) {
        firstcase[e] = lc;
        given[e] = v;
        continue;
      }
      given[e] = std::max(given[e], v);
      if (!inseveral[e] && repeated) {
        ++repeated->freedoms;
        namedcase[firstcase[e]] = 1;
      }
      inseveral[e] = 1;
      namedcase[lc] = 1;
    }
  }
  if (repeated)
    for (int lc = 1; lc < static_cast<int>(namedcase.size()); ++lc)
      if (namedcase[lc]) repeated->cases.push_back(lc);

  std::vector<double> m(n + 1, 0.0);
  for (std::size_t e = 1; e <= n; ++e) m[e] = (e < elementmass.size() ? elementmass[e] : 0.0) + given[e];
  return m;
}

std::string repeatedmassnotice(const RepeatedMasses& r) {
  if (r.freedoms == 0) return {};
  const std::string list = andlist(r.cases);
  return "NODAL MASSES ON " + std::to_string(r.freedoms) + (r.freedoms == 1 ? " FREEDOM ARE" : " FREEDOMS ARE") +
         " GIVEN IN MORE THAN ONE ACCELERATION LOAD CASE (LOAD CASES " + list + "): " +
         (r.freedoms == 1 ? "IT TAKES" : "EACH TAKES") + " THE LARGEST OF THEM, NOT THEIR SUM";
}

std::string stifflessmassnotice(int anatype, int ndof, int count, int first) {
  if (count == 0) return {};
  const bool one = count == 1;
  return "MASS ON " + std::to_string(count) + (one ? " FREEDOM WITHOUT STIFFNESS, AT " : " FREEDOMS WITHOUT STIFFNESS, THE FIRST AT ") +
         nodeandfreedom(anatype, ndof, first) + ": NOTHING IN THE MODEL HOLDS " + (one ? "IT, SO IT IS" : "THEM, SO THEY ARE") +
         " HELD AT ZERO AND " + (one ? "ITS" : "THEIR") + " MASS TAKES NO PART IN THE MODES";
}

std::string eigfiletext(int anatype, int nnodes, int n, const std::vector<double>& periods,
                        const std::vector<double>& shapes) {
  std::string out;
  out += pio::PrintLine().number(anatype, true).number(nnodes).str() + "\r\n";
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  for (std::size_t j = 0; j < periods.size(); ++j) {
    out += pio::PrintLine().number(periods[j]).str() + "\r\n";
    for (int e = 1; e <= n; ++e) out += pio::PrintLine().number(shapes[j * cs + e]).str() + "\r\n";
  }
  return out;
}

void writemodes(RunState& rs, StageReporter& rep, int n, EigenResult& modes, const std::vector<char>& held,
                const std::string& notpositive) {
  // Each mode as its period 2 pi / omega and its shape at unit length,
  // held freedoms exactly 0, the largest component positive. A mode that
  // next to nothing holds may have an eigenvalue a little below 0 from the
  // round-off of the matrix: its period is that of its magnitude, as its
  // warning gives its frequency.
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  std::vector<double> periods(modes.lambda.size());
  std::vector<double> shapes = std::move(modes.shapes);
  for (std::size_t j = 0; j < periods.size(); ++j) {
    const double lam = modes.lambda[j];
    periods[j] = lam == 0.0 ? 0.0 : 2.0 * std::numbers::pi / std::sqrt(std::fabs(lam));
    double* s = shapes.data() + j * cs;
    double norm = 0.0, big = 0.0;
    for (int e = 1; e <= n; ++e) {
      if (held[e]) s[e] = 0.0;
      norm += s[e] * s[e];
      if (std::fabs(s[e]) > std::fabs(big)) big = s[e];
    }
    const double f = norm > 0.0 ? (big < 0 ? -1.0 : 1.0) / std::sqrt(norm) : 0.0;
    for (int e = 1; e <= n; ++e) s[e] *= f;
  }
  // Modes that did not converge, or above a mode that was skipped, are
  // left out of the file; the run then ends with a failure, so that the
  // main program does not take the file for the whole result. A failed
  // run without a mode to write leaves no file.
  const bool failed = modes.missed > 0 || modes.converged < modes.wanted;
  if (!failed || !periods.empty()) {
    const std::string eig = outputmodelfile(rs, ".EIG");
    std::string why;
    if (!writerunfile(eig, eigfiletext(rs.anatype, rs.nnodes, n, periods, shapes), &why))
      throw StageError(err::kFileAccess, line::kModeFile, why);
  }
  const std::string cause = notpositive.empty() ? "" : ": " + notpositive;
  if (modes.missed > 0) {
    char hz[32];
    std::snprintf(hz, sizeof hz, "%.1f", std::sqrt(std::fabs(modes.checkedbelow)) / (2.0 * std::numbers::pi));
    const std::string written =
        modes.converged > 0 ? "THE " + std::to_string(modes.converged) + " LOWEST MODES ARE WRITTEN, " +
                                  std::to_string(modes.wanted - modes.converged) + " OF " +
                                  std::to_string(modes.wanted) + " ARE MISSING"
                            : "NOT ONE OF THEM IS CONFIRMED, AND NO MODES WERE WRITTEN";
    rep.message("MODES MISSED: " + std::to_string(modes.counted) + " MODES LIE BELOW " + hz + " HZ, " +
                std::to_string(modes.counted - modes.missed) + " WERE FOUND; " + written + cause);
    endfailed(rs, FailedEnd::ModesMissed);
  } else if (modes.converged < modes.wanted) {
    rep.message("MODES NOT CONVERGED AFTER " + std::to_string(modes.iterations) + " ITERATIONS: " +
                std::to_string(modes.converged) + " OF " + std::to_string(modes.wanted) +
                (modes.converged > 0 ? " MODES CONVERGED AND WRITTEN" : " MODES CONVERGED, AND NO MODES WERE WRITTEN") +
                cause);
    endfailed(rs, FailedEnd::ModesNotConverged);
  }
}

namespace {

// What the steps of a frequency run share.
struct ModeRun {
  ModeRun(RunState& rs_, StageReporter& rep_, int& label_) : rs(rs_), rep(rep_), label(label_) {}
  RunState& rs;
  StageReporter& rep;
  int& label;  // the step the error display names
  const Window win = Window::Stage;
  int ndof = 0;
  int n = 0;  // equations
  // The lumped masses; from freemasses on, those of the free freedoms
  // with the products of inertia between them.
  MassMatrix mass;
  // The products of inertia of the rotations of each node
  // (rotarycouplings).
  std::vector<double> coupling;
  int nmassed = 0;  // the free freedoms with mass, as directions
  int nmodes = 0;   // the modes wanted
  int shown = -1;   // the mode the progress shows
};

// The sizes, the load cases and the lumped masses: the element masses of
// this run, or of the earlier run whose ".MAS" is beside the model, and
// the nodal masses of the acceleration load cases.
void readmasses(ModeRun& r) {
  RunState& rs = r.rs;
  r.rep.step(r.win, "Declaring working Space");
  r.rep.progress(r.win, percentshown(0));

  r.label = line::kFreqSizes;
  r.ndof = checkedfreedoms(rs.anatype, r.label);
  statics::bandbounds(rs, r.ndof, r.label);
  r.n = rs.nnodes * r.ndof;

  r.label = line::kLoadCases;
  readloadcases(rs, r.label);

  r.label = line::kLumpedMass;
  RepeatedMasses repeated;
  r.mass = rs.massbuilt ? readnodalmass(rs, rs.nodalmass, &repeated) : readnodalmass(rs, readmassfile(rs), &repeated);
  r.coupling = rotarycouplings(rs, r.rep, r.label);
  if (const std::string notice = repeatedmassnotice(repeated); !notice.empty()) r.rep.notice(notice);
  r.label = line::kLumpedMass;
  r.rep.step(r.win, "Loading mass matrix");
}

// The stiffness matrix, and the matrices of the springs to the ground,
// whose forces the check of the modes tells from round-off, where no stage
// of this run read them.
sparse::SparseMatrix& readstiffness(ModeRun& r) {
  RunState& rs = r.rs;
  r.label = line::kMatrix;
  r.rep.step(r.win, "Reading Stiffness Matrix from file");
  sparse::SparseMatrix& a = statics::basematrix(rs);
  bool springs = false;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows && !springs; ++e)
    springs = elementtype(rs.elements(e, 0)).groupmatrix();
  if (springs && rs.groupmatrix.v.empty()) {
    try {
      statics::readgrouptable(rs);
    } catch (const StageError&) {
      // Left unread: the check then takes every spring's force whole.
    }
  }
  return a;
}

// The masses that nothing stiff holds, held at zero with their freedoms
// (said in a notice): how many, and the first equation.
struct HeldMasses {
  int count = 0;
  int first = 0;
};

// The masses of the held freedoms taken out: they carry no inertia.
// Returns the free freedoms; r.nmassed counts those with mass.
int massesoffree(ModeRun& r, const std::vector<char>& held, HeldMasses& lost) {
  std::vector<double>& diag = r.mass.diag;
  int nfree = 0;
  for (int e = 1; e <= r.n; ++e) {
    if (held[e]) {
      // A mass where nothing is stiff is held with its freedom: said.
      if (held[e] == 2 && diag[e] != 0.0 && lost.count++ == 0) lost.first = e;
      diag[e] = 0.0;
      continue;
    }
    if (diag[e] < 0.0 || !std::isfinite(diag[e]))
      throw StageError(err::kOverflow, r.label, "NEGATIVE MASS AT " + nodeandfreedom(r.rs.anatype, r.ndof, e));
    ++nfree;
    if (diag[e] > 0.0) ++r.nmassed;
  }
  return nfree;
}

// The masses of one kind (translations, or rotations with their products
// of inertia) of node `nd` without its directions [from, to) of
// hold.directions, all of that kind: M becomes P M P, P the projector
// across them. Its couplings go to `across` (the rotations' own are taken
// out of r.coupling); returns the rank of P M P less the freedoms of the
// kind that had mass.
int massacrossnode(ModeRun& r, const statics::HeldFreedoms& hold, std::size_t from, std::size_t to, int nd,
                   HeldMasses& lost, std::vector<MassMatrix::Coupling>& across) {
  std::vector<double>& diag = r.mass.diag;
  const model::AnalysisType& at = model::freedomsof(r.rs.anatype);
  const int first = hold.directions[from].first;
  const int size = first == 0 ? at.translations : std::min(3, r.ndof - first);
  const int base = (nd - 1) * r.ndof + first;
  // The kind's mass matrix: the translations' is diagonal, the rotations'
  // hold the products of inertia RX-RY, RX-RZ, RY-RZ.
  double m[3][3] = {}, p[3][3] = {};
  int before = 0;
  for (int a = 0; a < size; ++a) {
    m[a][a] = diag[base + a + 1];
    if (m[a][a] > 0.0) ++before;
    for (int b = 0; b < size; ++b) p[a][b] = a == b ? 1.0 : 0.0;
  }
  const std::size_t products = static_cast<std::size_t>(nd - 1) * 3;
  if (first != 0 && size == 3 && products + 2 < r.coupling.size()) {
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int q = 0; q < 3; ++q) {
      const int a = kPairs[q][0], b = kPairs[q][1];
      // Between freedoms that keep their mass, as addcouplings takes them.
      if (m[a][a] > 0.0 && m[b][b] > 0.0) m[a][b] = m[b][a] = r.coupling[products + q];
      r.coupling[products + q] = 0.0;
    }
  }
  for (std::size_t q = from; q < to; ++q) {
    const statics::HeldDirection& d = hold.directions[q];
    double along = 0.0;
    for (int a = 0; a < size; ++a)
      for (int b = 0; b < size; ++b) {
        along += d.v[a] * m[a][b] * d.v[b];
        p[a][b] -= d.v[a] * d.v[b];
      }
    if (along > 0.0 && (lost.count++ == 0 || d.eq < lost.first)) lost.first = d.eq;
  }
  std::vector<double> pmp(static_cast<std::size_t>(size) * size, 0.0), w, v;
  for (int a = 0; a < size; ++a)
    for (int b = 0; b < size; ++b)
      for (int c = 0; c < size; ++c)
        for (int e = 0; e < size; ++e) pmp[static_cast<std::size_t>(a * size + b)] += p[a][c] * m[c][e] * p[e][b];
  // What is left of a mass of the kind within kMassRank of its largest
  // term is the round-off of the projection (every rotary inertia of a
  // node of beams without section taken out).
  double scale = 0.0;
  for (int a = 0; a < size; ++a)
    for (int b = 0; b < size; ++b) scale = std::max(scale, std::fabs(m[a][b]));
  const double none = kMassRank * scale;
  for (int a = 0; a < size; ++a) {
    // The diagonal as a sum of squares where M is diagonal, never below 0.
    double d = 0.0;
    if (first == 0)
      for (int c = 0; c < size; ++c) d += p[a][c] * p[a][c] * m[c][c];
    else
      d = pmp[static_cast<std::size_t>(a * size + a)];
    diag[base + a + 1] = d > none ? d : 0.0;
  }
  for (int a = 0; a < size; ++a)
    for (int b = a + 1; b < size; ++b) {
      const double c = pmp[static_cast<std::size_t>(a * size + b)];
      if (std::fabs(c) > none && diag[base + a + 1] > 0.0 && diag[base + b + 1] > 0.0)
        across.push_back({base + a + 1, base + b + 1, c});
    }
  statics::symmetriceigen(size, pmp, w, v);
  int rank = 0;
  for (const double x : w)
    if (x > none) ++rank;
  return rank - before;
}

// The products of inertia of the rotations of each node, between freedoms
// that keep their mass, and the couplings `across` of the translational
// masses, in the order of MassMatrix.
void addcouplings(ModeRun& r, const std::vector<MassMatrix::Coupling>& across) {
  const std::vector<double>& coupling = r.coupling;
  const std::vector<double>& diag = r.mass.diag;
  MassMatrix& mass = r.mass;
  for (std::size_t k = 0; k + 2 < coupling.size() && k / 3 < static_cast<std::size_t>(r.rs.nnodes); k += 3) {
    const int b = static_cast<int>(k / 3) * r.ndof;
    static constexpr int kPairs[3][2] = {{4, 5}, {4, 6}, {5, 6}};
    for (int q = 0; q < 3; ++q) {
      const int i = b + kPairs[q][0], j = b + kPairs[q][1];
      if (coupling[k + q] != 0.0 && diag[i] > 0.0 && diag[j] > 0.0) mass.couplings.push_back({i, j, coupling[k + q]});
    }
  }
  if (!across.empty()) {
    mass.couplings.insert(mass.couplings.end(), across.begin(), across.end());
    std::sort(mass.couplings.begin(), mass.couplings.end(), [](const MassMatrix::Coupling& x, const MassMatrix::Coupling& y) {
      return x.i < y.i || (x.i == y.i && x.j < y.j);
    });
  }
}

// The masses of the free freedoms (r.mass, r.nmassed): held freedoms lose
// theirs. A direction without stiffness (at a node of bars, or of beams
// without section) is held as a support along it would hold it: its mass
// is taken out along it, as a freedom held at zero loses its own, so that
// it has no mode. The node's translational masses (its rotary inertia) M
// become P M P, P the projector across its directions of that kind; the
// freedoms with mass count as the rank of that.
void freemasses(ModeRun& r, const statics::HeldFreedoms& hold) {
  r.label = line::kMassScaling;
  HeldMasses lost;
  const int nfree = massesoffree(r, hold.held, lost);
  std::vector<MassMatrix::Coupling> across;
  const std::vector<statics::HeldDirection>& dirs = hold.directions;
  for (std::size_t from = 0, to = 0; from < dirs.size(); from = to) {
    const int nd = dirs[from].node, first = dirs[from].first;
    for (to = from; to < dirs.size() && dirs[to].node == nd && dirs[to].first == first; ++to) {}
    r.nmassed += massacrossnode(r, hold, from, to, nd, lost, across);
  }
  if (const std::string notice = stifflessmassnotice(r.rs.anatype, r.ndof, lost.count, lost.first); !notice.empty())
    r.rep.notice(notice);
  if (nfree > 0 && r.nmassed == 0) throw StageError(err::kDivisionByZero, r.label, "NO MASS ON ANY FREE FREEDOM");
  addcouplings(r, across);
}

// The options of the solutions of a frequency run.
statics::SolveOptions modesolveoptions(const ModeRun& r) {
  statics::SolveOptions so;
  so.rep = &r.rep;
  so.window = r.win;
  so.ndof = r.ndof;
  so.anatype = r.rs.anatype;
  so.showProgress = false;
  // One thread for the band solver: the block iteration that follows
  // takes most of the time, and a factorisation spread over cores that
  // other work keeps busy was measured 15 times slower than on one.
  so.threads = 1;
  return so;
}

// The factor of a frequency run: of K with its held freedoms' penalties,
// or, for a structure that nothing holds against some rigid motion, whose
// K is singular, of K - shift M with a shift below 0, whose lowest modes
// are those of K, its rigid motions at 0 first; meanwhile of K - sigma M
// after a Sturm count. The matrix may hold K meanwhile.
struct ModeFactor {
  ModeFactor(sparse::Factorization& f_, const statics::SolveOptions& so_, MassShift& values_)
      : f(f_), so(so_), values(values_) {}
  sparse::Factorization& f;
  const statics::SolveOptions& so;
  MassShift& values;
  double shift = 0.0;
  double fallback = 0.0;  // the shift to take where the modes of `shift` fail, or 0
  double safe = 0.0;
  // The most that round-off gives the eigenvalue of a rigid motion, where
  // the least shift was looked for: a kAboveRoundoff-th of it.
  double roundoff = 0.0;
  // The iteration of close modes solves with K - speed M, speed above
  // `shift` and below every eigenvalue, while `sped`.
  double speed = 0.0;
  bool sped = false;
  bool stale = false;  // a count took the factor's place

  // Factors K - to M. A mechanism that remains moves no mass: it has no
  // mode, and is named as the static solution names one.
  void factorat(const RunState& rs, sparse::SparseMatrix& a, const statics::HeldFreedoms& hold, double to) {
    shift = to;
    sped = stale = false;
    values.set(shift);
    statics::factorholding(rs, a, hold.held, hold.original, f, so, true);
  }
  // The values K - sigma M while it lives, those before afterwards.
  struct ValuesAt {
    ValuesAt(MassShift& v, double sigma) : values(v), was(v.sigma()) { values.set(sigma); }
    ~ValuesAt() { values.set(was); }
    ValuesAt(const ValuesAt&) = delete;
    ValuesAt& operator=(const ValuesAt&) = delete;
    MassShift& values;
    double was;
  };
  void solve(double* x, int p, std::size_t ld) {
    if (stale) {
      const ValuesAt at(values, sped ? speed : shift);
      f.factor(so);
      stale = false;
    }
    f.solve({x, p, ld}, so);
  }
  // Sturm count: the negative pivots of K - sigma M, factored in the
  // place of the factor.
  int count(double sigma) {
    const ValuesAt at(values, sigma);
    stale = true;
    return f.negativepivots(so);
  }
  // The solutions with K - sigma M from now on; false where its factor
  // fails, and the solutions keep their shift.
  bool speedto(double sigma) {
    const ValuesAt at(values, sigma);
    try {
      f.factor(so);
    } catch (const StageError& e) {
      if (e.errnum != err::kDivisionByZero) throw;
      stale = true;
      return false;
    }
    speed = sigma;
    sped = true;
    stale = false;
    return true;
  }
  // The solutions with K - shift M again.
  void unspeed() {
    stale = stale || sped;
    sped = false;
  }
};

// A structure that nothing holds against some rigid motion: the least
// shift, and the safe one where that does not hold it, or where the modes
// it gives fail (a part that moves as a rigid body of its own may be held
// by it with little more than its round-off).
void chooseshift(const ModeRun& r, sparse::SparseMatrix& a, const statics::HeldFreedoms& hold, ModeFactor& mf) {
  if (factorsupported(mf.f, mf.so, r.rs, a, hold)) return;
  const std::vector<char> sprung = statics::groundspringfreedoms(r.rs, r.ndof, r.n);
  mf.safe = safeshift(sprung, mf.values, r.n, r.mass);
  // Found directly, the modes take the safe shift: the least is not
  // looked for.
  const double least = solvesdirectly(r.nmodes, r.nmassed) ? 0.0 : leastshift(r.rs, sprung, a, hold.held, r.mass, r.n);
  mf.roundoff = -least / kAboveRoundoff;
  bool factored = false;
  if (least < 0.0 && least > mf.safe) {
    mf.shift = least;
    mf.values.set(mf.shift);
    factored = factorsupported(mf.f, mf.so, r.rs, a, hold);
  }
  if (factored)
    mf.fallback = mf.safe;
  else
    mf.factorat(r.rs, a, hold, mf.safe);
}

// The options of the iteration: the modes wanted, its progress and the
// Sturm count.
EigenOptions eigenoptions(ModeRun& r, ModeFactor& mf) {
  EigenOptions eo;
  eo.nmodes = r.nmodes;
  eo.solve = mf.so;
  eo.progress = [&r](int converged) {
    const int k = std::min(converged + 1, r.nmodes);
    if (k != r.shown) r.rep.progress(r.win, std::to_string(k));
    r.shown = k;
  };
  eo.count = [&r, &mf](double sigma) {
    r.rep.step(r.win, "Checking the number of modes");
    return mf.count(sigma);
  };
  eo.speedto = [&r, &mf](double sigma) {
    r.rep.step(r.win, "Computing natural modes");
    return mf.speedto(sigma);
  };
  return eo;
}

// The modes of one factor, as checked.
struct Outcome {
  EigenResult modes;
  int negatives = 0;  // pivots of K (or of K - shift M) below 0
  int rigid = 0;
  ModeCheck check, judged;
  std::vector<int> negative, nearly;
  double pushedrigid = 0.0;  // SpringPush::rigid
  bool failed() const {
    return negatives > 0 || !negative.empty() || pushedrigid < 0.0 ||
           statics::judge(judged.worst()) == statics::Verdict::Refused ||
           modes.missed > 0 || modes.converged < modes.wanted;
  }
};

// The modes of the factor in hand, each checked before it is written by
// the limits of the static solution's check; the rigid motions of a free
// structure are modes at 0 Hz.
Outcome modesof(ModeRun& r, sparse::SparseMatrix& a, const statics::HeldFreedoms& hold, ModeFactor& mf,
                EigenOptions& eo) {
  const int n = r.n;
  const std::vector<char>& held = hold.held;
  const BlockSolve solve = [&mf](double* x, int p, std::size_t ld) { mf.solve(x, p, ld); };
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  Outcome o;
  r.label = line::kSolution;
  o.negatives = mf.f.negativepivotcount();
  eo.shift = mf.shift;
  o.modes = lowestmodes(n, solve, mf.values.diagonal(), r.mass, eo);
  mf.unspeed();
  mf.values.set(0.0);
  r.label = statics::line::kCheck;
  EigenResult& modes = o.modes;
  for (std::size_t j = 0; j < modes.lambda.size(); ++j) {
    double* s = modes.shapes.data() + j * cs;
    for (int e = 1; e <= n; ++e)
      if (held[e]) s[e] = 0.0;
  }
  // A factor without a shift may hold a rigid motion too, with a pivot of
  // round-off that a soft spring elsewhere lets pass (a frame on springs at
  // two corners turns freely about the line through them).
  o.rigid = rigidmodes(r.rs, a, hold, n, mf.roundoff, modes);
  o.check = checkmodes(r.rs, a, hold, r.mass, solve, n, o.rigid, mf.safe, modes);
  const SpringPush push = springpush(r.rs, modes, o.rigid, n, r.mass);
  o.negative = negativemodes(a, held, n, modes, push.mode);
  o.pushedrigid = push.rigid;
  // Modes that next to nothing holds are written with a warning; the
  // others are judged without them, and the rigid-body modes against the
  // first mode that is neither.
  // The least shift stands for the next mode where nothing stiff lies
  // next to soft parts (nearlyrigidmodes).
  const double below =
      mf.roundoff > 0.0 && statics::stiffnessratio(r.rs, a, held).empty() ? mf.roundoff * kAboveRoundoff : 0.0;
  o.nearly = nearlyrigidmodes(o.check, modes.lambda, o.rigid, below);
  o.judged = o.check;
  for (int j : o.nearly)
    o.judged.error[static_cast<std::size_t>(j - 1)] = o.judged.matrix[static_cast<std::size_t>(j - 1)] = 0.0;
  for (int j = o.rigid + 1; j <= static_cast<int>(modes.lambda.size()); ++j)
    if (std::find(o.nearly.begin(), o.nearly.end(), j) == o.nearly.end()) {
      o.judged.rescale(o.rigid, std::fabs(modes.lambda[static_cast<std::size_t>(j - 1)]));
      break;
    }
  return o;
}

// The modes of a matrix with eigenvalues below 0 refused: it has no
// natural modes, whether or not the iteration found them; the count holds
// them, and says that modes are missing where it did not. The words say
// that the matrix is not positive definite, and name the spring groups
// that may make it so.
void refusenegative(const ModeRun& r, sparse::SparseMatrix& a, const statics::HeldFreedoms& hold,
                    const ModeFactor& mf, const Outcome& o) {
  if (o.negative.empty() && o.negatives == 0 && !(o.pushedrigid < 0.0)) return;
  const bool unshifted = o.negatives > 0 && mf.shift == 0.0;
  std::vector<double> lowest;
  const int negativeeq =
      unshifted ? statics::negativemotion(a, hold.held, mf.so, r.rs.solver, o.negatives, &lowest) : 0;
  const std::string why = unshifted ? statics::notpositivetext(mf.so, o.negatives, negativeeq)
                                    : "THE STIFFNESS MATRIX IS NOT POSITIVE DEFINITE";
  // Where the springs' rounding would hold the motion of negative
  // stiffness, the data cannot decide whether the structure stands.
  if (!o.negative.empty()) {
    const std::size_t cs = static_cast<std::size_t>(r.n) + 1, j = static_cast<std::size_t>(o.negative[0] - 1);
    lowest.assign(o.modes.shapes.begin() + static_cast<std::ptrdiff_t>(j * cs),
                  o.modes.shapes.begin() + static_cast<std::ptrdiff_t>((j + 1) * cs));
  }
  if (const std::string undecided = statics::undecidedpush(r.rs, a, lowest); !undecided.empty()) {
    const std::string text = "THE DATA CANNOT DECIDE THE MODES: " + why + "; " + undecided + ". NO MODES WERE WRITTEN";
    throw StageError(err::kInvalidValue, r.label, text, {text});
  }
  const std::string cause = statics::negativespringtext(r.rs);
  std::string text;
  if (!o.negative.empty()) {
    text = negativemodestext(o.negative, o.modes.lambda[static_cast<std::size_t>(o.negative[0] - 1)], why, cause);
  } else if (o.pushedrigid < 0.0) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1E", o.pushedrigid);
    text = std::string("A RIGID MOTION THAT ONLY SPRINGS MEET HAS A NEGATIVE EIGENVALUE, ") + figure + ": " + why +
           ", AND NONE OF ITS MODES IS A NATURAL MODE" + (cause.empty() ? "" : "; " + cause) + ". NO MODES WERE WRITTEN";
  } else {
    text = why + ", AND NONE OF ITS MODES IS A NATURAL MODE" + (cause.empty() ? "" : "; " + cause) +
           ". NO MODES WERE WRITTEN";
  }
  throw StageError(err::kInvalidValue, r.label, text, {text});
}

// What the rounding of the springs' values can change in the modes: a
// stiffness of its rounding along each spring's principal directions
// (statics::springroundingforces) raises each mode's eigenvalue by its
// work over the mode's mass at most. An elastic mode's frequency changes
// by half that against its eigenvalue: beyond the limits of the check the
// modes rest on digits the model does not give, refused or warned of,
// naming the spring. A rigid-body mode stays one while that rounding
// cannot lift it to the first elastic mode (`zero`): beyond, it may be no
// rigid motion at all, and the modes are refused (a frame on turned
// foundation springs whose soft terms lie within the single precision of
// their stiff ones had two rigid-body modes and a first mode of 1.25 Hz,
// 3.67 Hz meant); within, what the rounding changes shows in the elastic
// modes (a plate on springs along one turned direction, whose rounding
// across them gives its rigid motions some 1e-3 of its first elastic
// eigenvalue, keeps them).
void judgespringrounding(ModeRun& r, const Outcome& o) {
  const EigenResult& modes = o.modes;
  const int count = static_cast<int>(modes.lambda.size());
  if (count == 0) return;
  const std::size_t cs = static_cast<std::size_t>(r.n) + 1;
  std::vector<double> forces(static_cast<std::size_t>(count) * cs, 0.0);
  const statics::SpringHold hold =
      statics::springroundingforces(r.rs, modes.shapes.data(), count, cs, forces.data());
  if (hold.group <= 0) return;
  double worst = 0.0;
  int at = 0;
  for (int j = 0; j < count; ++j) {
    const double* x = modes.shapes.data() + static_cast<std::size_t>(j) * cs;
    double work = 0.0;
    for (int e = 1; e <= r.n; ++e) work += x[e] * forces[static_cast<std::size_t>(j) * cs + e];
    const double m = r.mass.product(x, x, r.n);
    const bool rigid = j < o.rigid;
    const double against = rigid ? o.judged.zero : std::fabs(modes.lambda[static_cast<std::size_t>(j)]);
    if (!(m > 0.0) || !(against > 0.0)) continue;
    const double change = (rigid ? 1.0 : 0.5) * std::fabs(work) / m / against;
    // A rigid-body mode counts where it could be lifted among the elastic
    // ones, as a refusal.
    const double judged = rigid ? (change > 1.0 ? HUGE_VAL : 0.0) : change;
    if (!(judged <= worst)) {
      worst = judged;
      at = j + 1;
    }
  }
  const statics::Verdict v = statics::judge(worst);
  if (v < statics::Verdict::Warned) return;
  const bool rigid = at <= o.rigid;
  const double limit = v == statics::Verdict::Refused ? statics::kRefuseAbove : statics::kWarnAbove;
  std::string text;
  if (rigid) {
    const double* x = modes.shapes.data() + static_cast<std::size_t>(at - 1) * cs;
    double work = 0.0;
    for (int e = 1; e <= r.n; ++e) work += x[e] * forces[static_cast<std::size_t>(at - 1) * cs + e];
    text = "MODE " + std::to_string(at) +
           ", A RIGID-BODY MODE, MOVES A SPRING ALONG A DIRECTION THAT ONLY THE ROUNDING OF ITS VALUES LEAVES OPEN: A "
           "STIFFNESS OF THAT ROUNDING GIVES IT " + statics::figure(std::fabs(work) / r.mass.product(x, x, r.n) / o.judged.zero) +
           " OF THE EIGENVALUE OF THE FIRST ELASTIC MODE (MORE THAN ALL OF IT), SO IT MAY BE NO RIGID MOTION AT ALL";
  } else {
    text = "THE ROUNDING OF THE SPRINGS' VALUES CAN CHANGE THE FREQUENCY OF MODE " + std::to_string(at) + " BY " +
           statics::figure(worst) + " (ABOVE " + statics::figure(limit) + ")";
  }
  text += ": " + statics::springholdtext(hold);
  if (v == statics::Verdict::Refused) {
    const std::string refusal = "THE DATA CANNOT DECIDE THE MODES: " + text + ". NO MODES WERE WRITTEN";
    throw StageError(err::kOverflow, r.label, refusal, {refusal});
  }
  r.rep.notice("WARNING: THE FREQUENCIES MAY BE INACCURATE: " + text);
}

// The verdict on the modes, and the notices of the rigid-body modes and of
// those that next to nothing holds.
void judgemodes(ModeRun& r, const sparse::SparseMatrix& a, const statics::HeldFreedoms& hold, const Outcome& o) {
  judgespringrounding(r, o);
  const ModeCheck& judged = o.judged;
  r.rs.modesummary = statics::modesummary(judged.error, judged.matrix, judged.refined);
  if (const statics::Verdict v = statics::judge(judged.worst()); v != statics::Verdict::Sound) {
    const std::string text =
        statics::modeverdicttext(judged.error, statics::stiffnessratio(r.rs, a, hold.held), judged.matrix);
    if (v == statics::Verdict::Refused) throw StageError(err::kOverflow, r.label, text, {text});
    r.rep.notice(text);
  }
  const EigenResult& modes = o.modes;
  if (o.rigid > 0) r.rep.notice(rigidmodesnotice(o.rigid, static_cast<int>(modes.lambda.size())));
  if (!o.nearly.empty()) r.rep.notice(nearlyrigidnotice(o.nearly, o.check, modes.lambda));
}

// Writes the modes. Modes missed or not converged: the cause measured,
// stiff parts next to soft ones, whose round-off moves the eigenvalues the
// iteration and the count see.
void writefound(ModeRun& r, const sparse::SparseMatrix& a, const statics::HeldFreedoms& hold, Outcome& o) {
  r.label = line::kAppend;
  EigenResult& modes = o.modes;
  std::string missedcause;
  if (modes.missed > 0 || modes.converged < modes.wanted)
    if (const std::string ratio = statics::stiffnessratio(r.rs, a, hold.held); !ratio.empty())
      missedcause = "THE MODEL IS BADLY CONDITIONED: " + ratio;
  writemodes(r.rs, r.rep, r.n, modes, hold.held, missedcause);
}

// How far the frequencies of the lowest modes found change when the holds
// of hold.shells are freed: for each of up to ten modes phi (of the held
// model, factored at the shift sigma), v = (K - sigma M)^-1 M phi of the
// model so freed (that of the held model and its change), one step of
// inverse iteration, and the Ritz values of
// the model so freed on those v against the modes' eigenvalues in order;
// the largest relative change of a frequency (infinite where the model so
// freed is a mechanism).
double freedmodes(ModeRun& r, const statics::HeldFreedoms& hold, ModeFactor& mf,
                  const EigenResult& modes) {
  const int n = r.n;
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  std::vector<int> which;
  for (std::size_t j = 0; j < modes.lambda.size() && which.size() < 10; ++j)
    if (modes.lambda[j] > mf.shift && modes.lambda[j] > 0.0) which.push_back(static_cast<int>(j));
  if (which.empty()) return 0.0;
  const int nv = static_cast<int>(which.size());
  std::vector<double> b(cs * which.size(), 0.0), x(b.size(), 0.0), dx(b.size(), 0.0);
  for (std::size_t c = 0; c < which.size(); ++c)
    r.mass.apply(modes.shapes.data() + static_cast<std::size_t>(which[c]) * cs, b.data() + c * cs, n);
  mf.values.set(mf.shift);
  const statics::HeldSolve solve = [&mf](double* v, int p, std::size_t ld) { mf.solve(v, p, ld); };
  x = b;
  solve(x.data(), nv, cs);
  if (!statics::freedsolutions(r.rs, hold, solve, mf.f.estimate(), x.data(), dx.data(), nv, cs)) return HUGE_VAL;
  // The Ritz values of the model so freed on V = x + dx: V^T K V = V^T M
  // Phi + sigma V^T M V, beside V^T M V, against the modes' eigenvalues in
  // order.
  const std::size_t p = which.size();
  std::vector<double> mv(cs), kr(p * p), mr(p * p), ritz, q;
  for (std::size_t c = 0; c < p; ++c)
    for (std::size_t e = 1; e < cs; ++e) x[c * cs + e] += dx[c * cs + e];
  for (std::size_t c = 0; c < p; ++c) {
    r.mass.apply(x.data() + c * cs, mv.data(), n);
    for (std::size_t d = 0; d < p; ++d) {
      double vmphi = 0.0, vmv = 0.0;
      for (std::size_t e = 1; e < cs; ++e) {
        vmphi += x[d * cs + e] * b[c * cs + e];
        vmv += x[d * cs + e] * mv[e];
      }
      mr[d * p + c] = vmv;
      kr[d * p + c] = vmphi + mf.shift * vmv;
    }
  }
  for (std::size_t c = 0; c < p; ++c)
    for (std::size_t d = 0; d < c; ++d) kr[c * p + d] = kr[d * p + c] = 0.5 * (kr[c * p + d] + kr[d * p + c]);
  const int found = statics::smalleigen(static_cast<int>(p), kr, mr, ritz, q);
  // The lower half of the block's Ritz values are near their eigenvalues
  // after one step.
  double change = 0.0;
  for (int j = 0; j < (found + 1) / 2; ++j) {
    const double held = modes.lambda[static_cast<std::size_t>(which[static_cast<std::size_t>(j)])];
    const double freed = ritz[static_cast<std::size_t>(j)];
    change = freed > 0.0 ? std::max(change, std::fabs(std::sqrt(freed / held) - 1.0)) : HUGE_VAL;
  }
  return change;
}

}  // namespace

void frequencies(RunState& rs, StageReporter& rep) {
  const Window win = Window::Stage;
  // A failure shows the error display and the reason.
  StageFrame frame{win, "Freq 1.0"};
  frame.reasonasmessage = true;
  runstage(frame, rep, [&](Stage& st) {
    ModeRun r(rs, rep, st.label);
    readmasses(r);
    sparse::SparseMatrix& a = readstiffness(r);
    // Constrained freedoms and freedoms without stiffness are held at zero
    // (by the penalty diagonal); they carry no inertia.
    r.label = line::kConstraints;
    const statics::HeldFreedoms hold(rs, a, r.n);
    if (hold.dropped > 0 && !rs.droppedconstraintsshown) {
      rep.notice(statics::droppedloadsnotice(rs, hold.dropped));
      rs.droppedconstraintsshown = true;
    }
    for (const std::string& notice : statics::heldnormalrotationnotice(rs, hold.held)) rep.notice(notice);
    freemasses(r, hold);

    r.label = line::kSolution;
    const statics::SolveOptions so = modesolveoptions(r);
    sparse::Factorization f;
    r.nmodes = std::min(kMaxModes, r.nmassed);
    // The block iteration solves some twenty vectors some thirty times.
    f.analyse(a, hold.held, rs.solver, 600.0);
    rep.step(win, "Solving System Matrix (" + f.description() + ")");
    MassShift values(a, r.mass, r.n, [&](int e) {
      return StageError(err::kSubscript, r.label,
                        "THE STIFFNESS MATRIX HAS NO PLACE FOR THE ROTARY INERTIA AT " +
                            nodeandfreedom(rs.anatype, r.ndof, e) + ": BUILD THE STIFFNESS MATRIX AGAIN");
    });
    ModeFactor mf(f, so, values);
    chooseshift(r, a, hold, mf);
    EigenOptions eo = eigenoptions(r, mf);
    rep.step(win, "Computing natural modes");
    Outcome o = modesof(r, a, hold, mf, eo);
    if (o.failed() && mf.fallback < 0.0) {
      values.set(0.0);
      const double first = mf.shift;
      mf.factorat(rs, a, hold, mf.fallback);
      Outcome second = modesof(r, a, hold, mf, eo);
      // The safe shift may lie so far below the modes that the iteration
      // does not converge where the least one did (a plate held at a point
      // with a stiffener 1e9 times stiffer, too badly conditioned for its
      // modes): the modes of the least shift are then judged.
      if (!second.failed() || o.modes.converged < o.modes.wanted || second.modes.converged == second.modes.wanted)
        o = std::move(second);
      else
        mf.shift = first;
    }
    refusenegative(r, a, hold, mf, o);
    judgemodes(r, a, hold, o);
    // Holds of rotations that span part of a shell's normal: what freeing
    // them changes of the frequencies, measured on the factor.
    const double freed = hold.shells.any() ? freedmodes(r, hold, mf, o.modes) : 0.0;
    writefound(r, a, hold, o);
    values.set(0.0);
    f.release();
    if (const std::string warning =
            statics::heldshellwarning(rs, hold, freed, "CHANGES THE FREQUENCIES");
        !warning.empty())
      rep.notice(warning);

  });
}

}  // namespace solver::dynamics

namespace solver::stages {

void frequencies(RunState& rs, StageReporter& rep) { dynamics::frequencies(rs, rep); }

}  // namespace solver::stages
