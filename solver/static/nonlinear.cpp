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
#include "solver/stiffness/elemwork.h"

namespace solver::statics {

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
    // Each pass adds its closed gaps to a copy of the unconstrained matrix.
    sparse::SparseMatrix k;
    for (;;) {
      const sparse::SparseMatrix& base = basematrix(rs);
      if (k.colptr.empty()) k = base;
      else k.values.assign(base.values.begin(), base.values.end());
      const GapPass pass = gapstiff(rs, rep, k, lastdisp, gapload);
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
        rs.stagefailed = true;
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
