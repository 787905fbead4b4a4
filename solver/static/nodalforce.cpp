// Stage "Nodal Force 1.0" and the nodal-force file ".KRT".
#include "solver/static/nodalforce.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/shared.h"
#include "solver/static/equilibrium.h"
#include "solver/static/statics.h"
#include "solver/elements/spring.h"
#include "solver/core/elementtypes.h"

namespace solver::statics {

void stiffnessproduct(const RunState& rs, const sparse::SparseMatrix& k, Table2<double>& forcevec) {
  forcevec.dim(rs.nloadcases, rs.neq);
  if (rs.nloadcases < 1) return;
  const std::size_t stride = static_cast<std::size_t>(rs.loadvec.cols);
  // The check of the solution found the rows of the free freedoms already,
  // for these very displacements: only the held ones are summed here.
  const Table2<double>& kept = rs.checkedforces;
  // The cached forces are reused only when every shape agrees, checkedheld has one flag per matrix
  // equation plus slot 0, and the stored displacements are bitwise equal to loadvec; any change,
  // even in the last bit, falls back to the full product.
  if (kept.rows == forcevec.rows && kept.cols == forcevec.cols && forcevec.cols == rs.loadvec.cols &&
      rs.checkedheld.size() == static_cast<std::size_t>(k.n) + 1 && k.n <= rs.neq &&
      rs.checkeddisp.rows == rs.loadvec.rows && rs.checkeddisp.cols == rs.loadvec.cols &&
      std::memcmp(rs.checkeddisp.v.data(), rs.loadvec.v.data(), rs.loadvec.v.size() * sizeof(double)) == 0) {
    forcevec.v = kept.v;
    productrows(k, rs.checkedheld, rs.loadvec.row(1), forcevec.row(1), rs.nloadcases, stride);
    return;
  }
  // In doubled precision: where a stiff part meets a soft one, plain sums
  // of its rows would leave forces of their round-off at free nodes.
  product(k, rs.loadvec.row(1), forcevec.row(1), rs.nloadcases, stride);
}

// Each element whose type carries a group matrix has the product of its spring matrix and its
// node's displacements subtracted from that node's forces, for every load case. A bad node, a bad
// group or a group table that is not 7 by 7 stops the stage rather than being skipped.
void springreactions(const RunState& rs, Table2<double>& forcevec) {
  const int ndof = rs.ndof;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    if (!elementtype(rs.elements(e, 0)).groupmatrix()) continue;
    const int node = rs.elements(e, 1);
    const int g = e < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[e] : -1;
    if (node < 1 || node > rs.nnodes || g < 1 || g >= rs.groupmatrix.n1 || rs.groupmatrix.n2 != 7 ||
        rs.groupmatrix.n3 != 7)
      throw StageError(err::kSubscript, line::kForceProduct,
                       "spring element " + std::to_string(e) + " has a node or group outside the model");
    // The matrix as the stiffness stage assembled it.
    const elements::SpringMatrix s = groupspring(rs, g);
    if (!s.ok())
      throw StageError(err::kSubscript, line::kForceProduct,
                       elements::unequalspringtext("SPRING ELEMENT " + std::to_string(e), g, s));
    // Freedoms are numbered node by node: with ndof 6, node 3 gives b = 12 and its freedoms are 13
    // to 18.
    const int b = (node - 1) * ndof;
    for (int lc = 1; lc <= rs.nloadcases; ++lc) {
      const double* u = rs.loadvec.row(lc);
      double* f = forcevec.row(lc);
      // Both loops stop at the smaller of ndof and the spring's own size s.n, so a spring with
      // fewer freedoms touches only the leading ones.
      for (int i = 1; i <= ndof && i <= s.n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= ndof && j <= s.n; ++j) sum += s.k[i][j] * u[b + j];
        f[b + i] -= sum;
      }
    }
  }
}

elements::SpringMatrix groupspring(const RunState& rs, int g) {
  // The rounding table is passed only when it has as many entries as the group matrix; otherwise
  // the spring is built without it.
  const bool rounding = rs.groupmatrixrounding.v.size() == rs.groupmatrix.v.size();
  return elements::springmatrix(&rs.groupmatrix(g, 0, 0), rounding ? &rs.groupmatrixrounding(g, 0, 0) : nullptr,
                                rs.anatype);
}

// Walks the same elements as springreactions, but silently skips any element with a bad node,
// group or spring instead of throwing. It does nothing unless the group table is 7 by 7.
void eachgroundspring(const RunState& rs, const std::function<void(int node, const elements::SpringMatrix& s)>& f) {
  if (rs.groupmatrix.n2 != 7 || rs.groupmatrix.n3 != 7) return;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    if (!elementtype(rs.elements(e, 0)).groupmatrix()) continue;
    const int node = rs.elements(e, 1);
    const int g = e < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[e] : -1;
    if (node < 1 || node > rs.nnodes || g < 1 || g >= rs.groupmatrix.n1) continue;
    const elements::SpringMatrix s = groupspring(rs, g);
    if (s.ok()) f(node, s);
  }
}

// Flags equation (node-1)*ndof+d wherever a ground spring has a nonzero diagonal term. Slot 0 is
// unused, equations above n are dropped, and a node shared by several springs is simply flagged
// again.
std::vector<char> groundspringfreedoms(const RunState& rs, int ndof, int n) {
  std::vector<char> sprung(static_cast<std::size_t>(n) + 1, 0);
  eachgroundspring(rs, [&](int node, const elements::SpringMatrix& s) {
    for (int d = 1; d <= ndof && d <= s.n; ++d) {
      const int i = (node - 1) * ndof + d;
      if (i <= n && s.k[d][d] != 0.0) sprung[i] = 1;
    }
  });
  return sprung;
}

PushingSprings pushingsprings(RunState& rs) {
  PushingSprings out;
  // With no group table loaded, one is read here; a failed read means no spring is reported as
  // pushing, not an error.
  if (rs.groupmatrix.v.empty()) {
    try {
      readgrouptable(rs);
    } catch (const StageError&) {
      return out;
    }
  }
  if (rs.groupmatrix.n2 != 7 || rs.groupmatrix.n3 != 7) return out;
  std::vector<char> seen(static_cast<std::size_t>(std::max(rs.groupmatrix.n1, 0)), 0);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    if (!elementtype(rs.elements(e, 0)).groupmatrix()) continue;
    const int g = e < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[e] : -1;
    // seen makes each group count once, however many elements use it.
    if (g < 1 || g >= rs.groupmatrix.n1 || seen[static_cast<std::size_t>(g)]) continue;
    seen[static_cast<std::size_t>(g)] = 1;
    const elements::SpringMatrix given = groupspring(rs, g);
    if (!given.ok()) continue;
    const elements::SpringSpectrum sp =
        elements::springspectrum(unroundedspring(given, model::freedomsof(rs.anatype).translations));
    // A group counts when its smallest eigenvalue lies below -kNegativeSpring times the larger
    // magnitude of its two extreme eigenvalues. Written negated, the test also skips a spectrum
    // holding NaN.
    if (!(sp.smallest < -kNegativeSpring * std::max(std::fabs(sp.largest), std::fabs(sp.smallest)))) continue;
    // first keeps the spectrum of the group met at the lowest element number; the sort below
    // reorders only the group numbers.
    if (out.groups.empty()) out.first = sp;
    out.groups.push_back(g);
  }
  std::sort(out.groups.begin(), out.groups.end());
  return out;
}

std::string negativespringtext(RunState& rs) {
  const PushingSprings pushing = pushingsprings(rs);
  // An empty string means no group pushes.
  if (pushing.groups.empty()) return {};
  const elements::SpringSpectrum& first = pushing.first;
  const std::string list = andlist(pushing.groups);
  char figures[96];
  std::snprintf(figures, sizeof figures, "%.1E AGAINST ITS LARGEST %.1E", first.smallest, first.largest);
  const bool one = pushing.groups.size() == 1;
  // Its rounding taken out, what a spring pushes by was given.
  const std::string what =
      "; A SPRING TO THE GROUND ONLY HOLDS: GIVE " + std::string(one ? "IT" : "EACH") + " NO STIFFNESS BELOW 0 IN ANY DIRECTION";
  return std::string(one ? "THE SPRING MATRIX OF GROUP " : "THE SPRING MATRICES OF GROUPS ") + list +
         (one ? " PUSHES (IT IS NOT POSITIVE): ITS" : " PUSH (THEY ARE NOT POSITIVE): THE FIRST ONE'S") +
         " SMALLEST EIGENVALUE IS " + figures + what;
}

// Per load case, writes one line per node holding the stiffness product minus the applied load for
// each freedom. Then comes a line led by 0 with those values summed per freedom, then END. The
// header holds the node count and the analysis type.
std::string krttext(const RunState& rs, const Table2<double>& forcevec) {
  pio::FieldWriter w;
  pio::PrintLine head;
  head.number(rs.nnodes, true).number(rs.anatype);
  w.append(head.str()).endl();
  const int ndof = rs.ndof;
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    // forcesum is indexed 1 to ndof.
    double forcesum[7] = {};
    const double* f = forcevec.row(lc);
    const double* load = rs.loadvec.row(lc);
    for (int node = 1; node <= rs.nnodes; ++node) {
      w.append(pio::strNumber(node) + " ");
      for (int d = 1; d <= ndof; ++d) {
        const int e = (node - 1) * ndof + d;
        const double v = f[e] - load[e];
        forcesum[d] += v;
        w.num(v);
      }
      w.endl();
    }
    w.integer(0);
    for (int d = 1; d <= ndof; ++d) w.num(forcesum[d]);
    w.endl();
    w.text("END").endl();
  }
  return w.take();
}

void nodalforce(RunState& rs, StageReporter& rep) {
  const Window win = Window::Stage;
  // A failure is shown and the run goes on with the stress stages; it ends
  // as failed, without a ".KRT".
  StageFrame frame{win, "Nodal Force 1.0", {"PROCESS STOPPED"}};
  // The run goes on after a failure here, and cleanup removes any partly written ".KRT".
  frame.goeson = true;
  frame.cleanup = [&] { deletemodelfile(rs, ".KRT"); };
  // The step of the stage is shown; the error number is the cause's.
  frame.ownlabel = true;
  const bool done = runstage(frame, rep, [&](Stage& st) {
    int& label = st.label;
    label = line::kForceSizes;
    st.step("Declaring working Space");
    st.progress(percentshown(0));

    const int ndof = checkedfreedoms(rs.anatype, label);
    bandbounds(rs, ndof, label);
    const long long neq = rs.neq, bandwidth = rs.bandwidth;
    // n is the size of the unconstrained system, all freedoms of all nodes. A kmatrix of any other
    // size is not the one wanted, so basematrix reads it.
    const int n = rs.nnodes * ndof;
    // The displacements of every load case, as the static stage left them.
    if (rs.nloadcases < 1 || rs.loadvec.rows != rs.nloadcases + 1 || rs.loadvec.cols != rs.neq + 1)
      throw StageError(err::kSubscript, label, "MODEL SHOULD BE SOLVED FIRST");

    label = line::kForceMatrix;
    // The unconstrained matrix the static stage solved with, or ".MAT".
    if (rs.kmatrix.n != n) rep.step(win, "Reading Stiffness Matrix from file");
    // The figures shown are the sizes less one node's freedoms, plus an estimate
    // neq/1024*bandwidth*4: for neq 2048 and bandwidth 100 that is 800.
    rep.sizes(neq - ndof, bandwidth - ndof,
              std::floor(static_cast<double>(neq) / 1024.0 * static_cast<double>(bandwidth) * 4.0));
    const sparse::SparseMatrix& k = basematrix(rs);

    label = line::kForceProduct;
    rep.step(win, "Calculating Nodal Forces");
    Table2<double> forcevec;
    // The product must come before loadvec is replaced below, while it still holds the
    // displacements.
    stiffnessproduct(rs, k, forcevec);
    // The check's products served only this; their memory goes back
    // before the stress stages.
    rs.checkedforces = {};
    rs.checkedheld = {};
    rs.checkeddisp = {};
    // springreactions reads the group table, so it is loaded first if the static stage left none.
    if (rs.groupmatrix.v.empty()) readgrouptable(rs);
    springreactions(rs, forcevec);
    rep.progress(win, percentshown(100));

    // The loads the static stage of this run applied; built again only
    // without one.
    label = line::kForceLoads;
    // From here on, loadvec holds the applied loads instead of the displacements; krttext
    // subtracts them from the forces. The move leaves appliedloads to be emptied on the next line.
    if (rs.appliedloads.rows == rs.loadvec.rows && rs.appliedloads.cols == rs.loadvec.cols)
      rs.loadvec = std::move(rs.appliedloads);
    else
      loadvector(rs);
    rs.appliedloads = {};

    label = line::kForceWrite;
    const std::string path = outputmodelfile(rs, ".KRT");
    std::string why;
    if (!writerunfile(path, krttext(rs, forcevec), &why))
      throw StageError(err::kFileAccess, label, why);
  });
  // A failed stage still ends the run as failed for nodal forces, after the stress stages that
  // goeson lets run.
  if (!done) endfailed(rs, FailedEnd::NodalForces);
}

}  // namespace solver::statics

namespace solver::stages {

// Forwards the stage entry point to the statics implementation.
void nodalforce(RunState& rs, StageReporter& rep) { statics::nodalforce(rs, rep); }

}  // namespace solver::stages
