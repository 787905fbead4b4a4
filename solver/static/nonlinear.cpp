// Stage "Non-Linear 1.0": the gap iteration.
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/shared.h"
#include "solver/static/gap.h"
#include "solver/static/statics.h"
#include "solver/core/modelinput.h"
#include "solver/stiffness/elemwork.h"
#include "solver/stiffness/stiffness.h"

namespace solver::statics {

namespace {

// The pattern of the elements of ".DAT" (values zero).
sparse::SparseMatrix elementpattern(const RunState& rs, int label) {
  const std::string path = modelfilepath(rs.modelfiles(), ".DAT");
  std::string content;
  if (!pio::readWholeFile(path, content)) throw filenotfound(path, label);
  pio::FieldReader dat(std::move(content), path);
  const int nnodes = reading(label, [&] { return dat.readInt(); });
  reading(label, [&] { return dat.readInt(); });
  const int nelemrec = reading(label, [&] { return dat.readInt(); });
  if (nnodes != rs.nnodes) throw StageError(err::kSubscript, label, "the geometry file " + path + " changed");
  return sparse::pattern(rs.nnodes, rs.ndof, stiffness::connectivity(dat, nelemrec, rs.nnodes));
}

// Adds the base matrix into k, whose pattern holds the base's. The rows
// of a column ascend in both, so each column of the base is found in k's
// by one walk down it rather than a search per entry.
void addbase(sparse::SparseMatrix& k, const sparse::SparseMatrix& base, int label) {
  for (int j = 0; j < base.n; ++j) {
    const int kb = j < k.n ? k.colptr[j] : 0, ke = j < k.n ? k.colptr[j + 1] : 0;
    const int* krows = j < k.n ? k.rows(j) : nullptr;
    int p = kb;
    for (int q = base.colptr[j]; q < base.colptr[j + 1]; ++q) {
      const int r = base.rowind[q];
      while (p < ke && krows[p - kb] < r) ++p;
      if (p < ke && krows[p - kb] == r) {
        k.values[static_cast<std::size_t>(p)] += base.values[q];
        continue;
      }
      if (!sparse::addentry(k, r + 1, j + 1, base.values[q]))
        throw StageError(err::kSubscript, label,
                         "the stiffness matrix couples equations " + std::to_string(r + 1) + " and " +
                             std::to_string(j + 1) + ", which no element of the geometry file joins");
    }
  }
}

}  // namespace

bool nonlinear(RunState& rs, StageReporter& rep, int passlimit) {
  bool converged = false;
  StageFrame frame{Window::Stage, "Non-Linear 1.0", {"CALCULATION STOPPED"}};
  // No displacements of a failed iteration stand for the later stages.
  frame.cleanup = [&] { deletemodelfile(rs, ".RVP"); };
  // A failed pass is shown at the iteration's step.
  frame.ownlabel = true;
  runstage(frame, rep, [&](Stage& st) {
    st.label = gapline::kWindow;
    st.step("Declaring working Space");

    rs.ndof = checkedfreedoms(rs.anatype, gapline::kNdof);
    st.label = gapline::kIterHeader;
    readdatheader(rs, st.label);
    bandbounds(rs, rs.ndof, st.label);

    st.label = gapline::kIterPasses;
    // The static stage compares each pass with the displacement file of the
    // pass before it (in a gap run, which this is); the first pass has none.
    deletemodelfile(rs, ".RVP");
    rs.gapflag = true;
    rs.iter = 0;
    std::vector<double> lastdisp(static_cast<std::size_t>(rs.neq) + 1, 0.0);
    std::vector<double> gapload;
    // Each pass adds its closed gaps to a copy of the unconstrained matrix
    // whose pattern joins the nodes of every element, the gaps included (a
    // matrix file of the band layout holds only the couplings that were not
    // zero, and the stiffness stage gives a gap no stiffness).
    sparse::SparseMatrix k;
    // The group table, built by the first pass for all of them.
    stiffness::GroupTable groups;
    for (;;) {
      const sparse::SparseMatrix& base = basematrix(rs);
      if (k.colptr.empty()) k = elementpattern(rs, st.label);
      std::fill(k.values.begin(), k.values.end(), 0.0);
      addbase(k, base, st.label);
      const GapPass pass = gapstiff(rs, rep, k, lastdisp, gapload, &groups);
      // A pass whose change the static stage does not measure never ends
      // the iteration.
      rs.dnorm = std::numeric_limits<double>::infinity();
      solvesys(rs, rep, &k, &gapload);
      if (rs.iter != 0 && pass.changed == 0 && rs.dnorm < kGapTolerance) {
        converged = true;
        return;
      }
      // The states of the next pass follow load case 1.
      const double* u = rs.loadvec.row(1);
      lastdisp.assign(u, u + rs.neq + 1);
      ++rs.iter;
      if (rs.iter > passlimit) {
        st.step("Maximum number of itteration exceeded");
        rep.message("Maximum number of itteration exceeded");
        // The displacements of the last pass stand for the later stages, but
        // the run does not end as a converged solution.
        endfailed(rs, FailedEnd::GapPasses);
        return;
      }
    }
  });
  return converged;
}

}  // namespace solver::statics

namespace solver::stages {

void nonlinear(RunState& rs, StageReporter& rep) { statics::nonlinear(rs, rep); }

}  // namespace solver::stages
