// Stage "Non-Linear 1.0": the gap iteration.
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/files.h"
#include "solver/core/shared.h"
#include "solver/static/gap.h"
#include "solver/static/statics.h"
#include "solver/stiffness/elemwork.h"

namespace solver::statics {

bool nonlinear(RunState& rs, StageReporter& rep, int passlimit) {
  const Window win = Window::Stage;
  int label = gapline::kWindow;
  // Shows a failure of the stage and gives the error it ends with.
  const auto stopped = [&](int errnum, const char* what) {
    rep.errorDisplay(win, errnum, label);
    rep.message("CALCULATION STOPPED");
    deletemodelfile(rs, ".RVP");
    return StageError(errnum, label, what);
  };
  try {
    rep.clearError(win);
    rep.banner(win, "Non-Linear 1.0");
    rep.step(win, "Declaring working Space");

    rs.ndof = checkedfreedoms(rs.anatype, gapline::kNdof);
    label = gapline::kIterHeader;
    readdatheader(rs, label);
    bandbounds(rs, rs.ndof, label);

    label = gapline::kIterPasses;
    // The static stage compares each pass with the displacement file of the
    // pass before it (in a gap run, which this is); the first pass has none.
    deletemodelfile(rs, ".RVP");
    rs.gapflag = true;
    rs.iter = 0;
    std::vector<double> lastdisp(static_cast<std::size_t>(rs.neq) + 1, 0.0);
    std::vector<double> gapload;
    BandMatrix k;
    for (;;) {
      basematrix(rs, k);
      const GapPass pass = gapstiff(rs, rep, k, lastdisp, gapload);
      // A pass whose change the static stage does not measure never ends
      // the iteration.
      rs.dnorm = std::numeric_limits<double>::infinity();
      solvesys(rs, rep, &k, &gapload);
      if (rs.iter != 0 && pass.changed == 0 && rs.dnorm < kGapTolerance) return true;
      // The states of the next pass follow load case 1.
      const double* u = rs.loadvec.row(1);
      lastdisp.assign(u, u + rs.neq + 1);
      ++rs.iter;
      if (rs.iter > passlimit) {
        rep.step(win, "Maximum number of itteration exceeded");
        rep.message("Maximum number of itteration exceeded");
        // The displacements of the last pass stand for the later stages, but
        // the run does not end as a converged solution.
        rs.stagefailed = true;
        return false;
      }
    }
  } catch (const stiffness::ReportedStop&) {
    // Stage "Gap" has shown its messages.
    deletemodelfile(rs, ".RVP");
    throw;
  } catch (const StageError& e) {
    throw stopped(e.errnum, e.what());
  } catch (const std::bad_alloc&) {
    throw stopped(err::kOutOfMemory, "NOT ENOUGH MEMORY");
  } catch (const std::length_error& e) {
    throw stopped(err::kOutOfMemory, e.what());
  }
}

}  // namespace solver::statics

namespace solver::stages {

void nonlinear(RunState& rs, StageReporter& rep) { statics::nonlinear(rs, rep); }

}  // namespace solver::stages
