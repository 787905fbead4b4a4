// The stress stages as the driver runs them from the stress window: the
// run state in, the results into the model's files, errors shown in the
// stress window.
#include <string>

#include "solver/stress/stages.h"
#include "solver/core/frame.h"
#include "solver/stress/average.h"
#include "solver/stress/linestress.h"
#include "solver/stress/nodalstress.h"

namespace solver::stages {

namespace {

stress::StressInput inputof(RunState& rs) {
  stress::StressInput in;
  in.modelbase = rs.modelbase;
  in.files = rs.modelfiles();
  in.apppath = rs.apppath;
  in.anatype = rs.anatype;
  in.nloadcases = rs.nloadcases;
  in.dispgone = rs.displacementsgone;
  in.pi = rs.pi;
  in.elemstate = rs.elemstate;
  in.xyz = rs.xyz.empty() ? nullptr : &rs.xyz;
  if (in.xyz && !rs.elements.empty()) {
    in.elements = &rs.elements;
    in.elemgroup = &rs.elemgroup;
    in.typenodes = &rs.eltypenodes;
  }
  in.model = &rs.stressmodel;
  return in;
}

// The displacement table moves between the run state and the stage.
stress::Displacements takedisp(RunState& rs) {
  stress::Displacements d;
  if (rs.disp.v.empty()) return d;
  d.nloadcases = rs.disp.n1 - 1;
  d.nnodes = rs.disp.n2 - 1;
  d.ndof = rs.disp.n3 - 1;
  d.anatype = rs.anatype;
  d.v = std::move(rs.disp.v);
  rs.disp = Table3<double>{};
  return d;
}

void givedisp(RunState& rs, stress::Displacements& d) {
  if (d.empty()) return;
  rs.disp.n1 = d.nloadcases + 1;
  rs.disp.n2 = d.nnodes + 1;
  rs.disp.n3 = d.ndof + 1;
  rs.disp.v = std::move(d.v);
}

// The stress stages report a failure in the stress window: the error
// display, then "Error occured" with the stage, the model and the reason
// as a message box.
StageFrame stressframe(const RunState& rs, const char* banner, std::vector<std::string> closing,
                       bool goeson) {
  StageFrame f{Window::Stress, banner, std::move(closing)};
  f.reasonasmessage = true;
  f.goeson = goeson;
  f.closingmodel = rs.modelbase;
  return f;
}

}  // namespace

void killresults(RunState& rs, StageReporter&) {
  // A new stress window reads the model afresh.
  rs.stressmodel.reset();
  stress::killresults(rs.modelfiles());
}

void linestress(RunState& rs, StageReporter& rep) {
  stress::Displacements d = takedisp(rs);
  // The run goes on with the nodal stresses; it ends as failed.
  const bool done = runstage(stressframe(rs, "Line Element stress 3.1", {"Error occured"}, true), rep,
                             [&](Stage&) { stress::linestress(inputof(rs), d, rep); });
  givedisp(rs, d);
  if (!done) endfailed(rs, FailedEnd::LineStresses);
}

void nodalstress(RunState& rs, StageReporter& rep) {
  stress::Displacements d = takedisp(rs);
  NodalSums sums;
  rs.nodalsums = NodalSums{};
  // The run started well and stops here: it says so, as the other stages
  // that stop it do.
  runstage(stressframe(rs, "Nodal Stress 2.1", {"Error occured", "CALCULATION STOPPED"}, false), rep,
           [&](Stage&) { stress::nodalstress(inputof(rs), d, rep, &sums); });
  // For the averaging stage, which would otherwise read both files back.
  rs.nodalsums = std::move(sums);
  givedisp(rs, d);
}

void stressaverage(RunState& rs, StageReporter& rep) {
  NodalSums sums = std::move(rs.nodalsums);
  rs.nodalsums = NodalSums{};
  const bool inmemory = !sums.empty();
  runstage(stressframe(rs, "Nodal Stress Average 3.0", {"Error occured"}, false), rep,
           [&](Stage&) { stress::stressaverage(inputof(rs), rep, inmemory ? &sums : nullptr); });
}

}  // namespace solver::stages
