// Stage "Sys 2.4" and the displacement file ".RVP".
#include <algorithm>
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

std::vector<Constraint> holdfreedoms(const RunState& rs, sparse::SparseMatrix& k, int n,
                                     std::vector<char>& held, std::vector<double>& original, int* dropped) {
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
    // lost without trace: nothing in the model can carry it.
    for (int i = 1; i <= n; ++i)
      if (held[i] == 2) {
        for (int lc = 1; lc <= rs.nloadcases; ++lc)
          if (rs.loadvec(lc, i) != 0.0)
            throw StageError(err::kDivisionByZero, label,
                             "LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE " +
                                 std::to_string((i - 1) / ndof + 1) + ", " +
                                 freedomName(rs.anatype, (i - 1) % ndof + 1) + " (LOAD CASE " +
                                 std::to_string(lc) + ")");
      }

    rep.step(win, "Check Model");
    label = kLineElimination;
    SolveOptions opt;
    opt.rep = &rep;
    opt.window = win;
    opt.ndof = ndof;
    opt.anatype = rs.anatype;
    sparse::Factorization f;
    f.analyse(*k, held, sparse::methodfromenvironment(), rs.nloadcases);
    // The base matrix is what the stiffness stage wrote to ".MAT": its
    // values are read back from there after the factorisation. The gap
    // iteration's matrix is in memory only.
    if (inMemory)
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
                                 negativemotion(*k, held, opt, sparse::methodfromenvironment(), negatives)) +
                 ", SO THE DISPLACEMENTS MAY BE FAR FROM THOSE OF THE STRUCTURE MEANT" +
                 (cause.empty() ? "" : "; " + cause));
      rs.notpositivewarned = true;
    }

    // Every solution is checked before it is written.
    label = line::kCheck;
    rep.step(win, "Checking the Solution");
    const bool prescribed = std::any_of(hold.constraints.begin(), hold.constraints.end(),
                                        [](const Constraint& c) { return c.value != 0.0; });
    const SolutionCheck check = checksolution(rs, *k, held, hold.original, f, rhs, applied, opt, prescribed);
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
