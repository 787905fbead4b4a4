#include "solver/driver/driver.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"
#include "solver/driver/stages.h"
#include "solver/static/sparsesolver.h"
#include "solver/stiffness/geometry.h"

namespace solver {

namespace {

void setdecmemdefaults(RunState& rs, int nlc) {
  rs.modelsize = {0, 5000, 5000, 5000, 5000, 2000, 200, nlc};
}

// Path of "VOD.CTR" for the signal handler: written once per run, read by
// the handler only.
char g_ctrpath[4096] = {0};

extern "C" void onfatalsignal(int sig) {
  if (g_ctrpath[0]) ::unlink(g_ctrpath);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::terminate_handler g_previousterminate = nullptr;

void onterminate() {
  if (g_ctrpath[0]) ::unlink(g_ctrpath);
  if (g_previousterminate) g_previousterminate();
  std::abort();
}

}  // namespace

void solverstart(RunState& rs, const std::string& programFolder, StageReporter& rep) {
  // Everything back to its start value; only the picked model survives a
  // new start of the stand-alone mode.
  std::string picked = std::move(rs.pickedmodel);
  rs = RunState{};
  rs.pickedmodel = std::move(picked);
  rs.apppath = programFolder;
  if (rs.apppath.empty()) rs.apppath = "./";
  if (rs.apppath.back() != '/' && rs.apppath.back() != '\\') rs.apppath += '/';
  readdecmem(rs, rep);
}

void readdecmem(RunState& rs, StageReporter& rep) {
  try {
    rs.modelsize = model::readdeclaration(rs.apppath);
  } catch (const pio::FieldError&) {
    setdecmemdefaults(rs, 4);  // as the declaration shipped
    rep.message(model::modelsizemessage(rs.apppath));
  }
}

void installfinishhandlers(const RunState& rs) {
  const std::string path = ctrpath(rs);
  std::strncpy(g_ctrpath, path.c_str(), sizeof g_ctrpath - 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    std::signal(sig, onfatalsignal);
  if (!g_previousterminate) g_previousterminate = std::set_terminate(onterminate);
}

bool frequencyinput(const RunState& rs) {
  const bool stiff = rs.stiffnessbuilt || !findmodelfile(rs, ".MAT").empty();
  const bool mass = rs.massbuilt || !findmodelfile(rs, ".MAS").empty();
  return stiff && mass;
}

bool startwindow(RunState& rs, const std::string& programFolder, StageReporter& rep) {
  solverstart(rs, programFolder, rep);
  rs.stopflag = false;
  // The equation solver is chosen once, here, for every stage of the run;
  // a solver asked for by a name derbin does not know is refused before
  // anything is read or written, rather than left to a choice the user
  // did not ask for.
  std::string fault;
  rs.solver = sparse::methodnamed(std::getenv("DERBIN_SOLVER"), fault);
  if (!fault.empty()) {
    rep.message(fault);
    rs.stopflag = true;
    return false;
  }
  RecordingFiles recording(rs);
  TellingReads telling(rs, rep);
  geomprops(rs, rep);
  return !rs.stopflag;
}

const StageTable& defaultstages() {
  static const StageTable table{stages::stiffness,   stages::massmatrix, stages::frequencies,
                                stages::solvesys,    stages::nodalforce, stages::nonlinear,
                                stages::killresults, stages::linestress, stages::nodalstress,
                                stages::stressaverage};
  return table;
}

void stagewindow(RunState& rs, StageReporter& rep, const StageTable& st) {
  RecordingFiles recording(rs);
  TellingReads telling(rs, rep);
  if (rs.options.stiff == 1) {
    st.stiffness(rs, rep);
    rs.stiffnessbuilt = true;
    // The assembled matrix stays in memory only for a stage that takes it.
    if (rs.options.eigen != 1 && rs.options.solve != 1 && !rs.gapflag) rs.kmatrix = sparse::SparseMatrix();
  }
  if (rs.options.mass == 1) {
    st.massmatrix(rs, rep);
    rs.massbuilt = true;
  }
  if (rs.options.eigen == 1) {
    if (!frequencyinput(rs)) {
      const std::string text = "MODEL SHOULD BE SOLVED FIRST";
      StageError e(0, 0, text, {text});
      showfailure(rep, Window::Stage, e);
      e.shown = true;
      throw e;
    }
    st.frequencies(rs, rep);
  }
  if (!rs.gapflag) {
    if (rs.options.solve == 1) {
      st.solvesys(rs, rep);
      st.nodalforce(rs, rep);
    }
  } else {
    // The gap iteration writes the displacements and forces whatever the
    // solve flag says: clear the old ones first.
    deletemodelfile(rs, ".RVP");
    deletemodelfile(rs, ".KRT");
    st.nonlinear(rs, rep);
  }
  rs.kmatrix = sparse::SparseMatrix();
}

void stresswindow(RunState& rs, StageReporter& rep, const StageTable& st) {
  RecordingFiles recording(rs);
  TellingReads telling(rs, rep);
  st.killresults(rs, rep);
  if (rs.options.linestress != 1 && rs.options.festress != 1) return;
  // The stress stages need the number of load cases.
  rs.nloadcases = readloadcasefile(rs.modelfiles(), true, 0).nloadcases;
  if (rs.options.linestress == 1) st.linestress(rs, rep);
  if (rs.options.festress == 1) {
    st.nodalstress(rs, rep);
    st.stressaverage(rs, rep);
  }
  rs.stressmodel.reset();
}

namespace {

// `stopped`: a stage stopped the run (rather than the stamp of its results).
int stagesof(RunState& rs, StageReporter& rep, const StageTable& st, bool& stopped) {
  Window where = Window::Stage;
  stopped = true;
  try {
    stagewindow(rs, rep, st);
    where = Window::Stress;
    stresswindow(rs, rep, st);
    if (endedfailed(rs)) return 1;
    stopped = false;
    // The results of a complete run are tied to the model files it read.
    return stampresults(rs, rep) ? 0 : 1;
  } catch (const StageError& e) {
    // A stage that traps nothing leaves its failure to the driver.
    if (!e.shown) showfailure(rep, where, e);
    return 1;
  } catch (const std::bad_alloc&) {
    rep.errorDisplay(where, err::kOutOfMemory, 0);
    return 1;
  } catch (const std::exception& e) {
    rep.message(e.what());
    return 1;
  } catch (...) {
    rep.message("Unexplained error");
    return 1;
  }
}

}  // namespace

int runstages(RunState& rs, StageReporter& rep, const StageTable& st) {
  CtrGuard guard(rs);
  bool stopped = false;
  const int rc = stagesof(rs, rep, st, stopped);
  if (rc != 0) {
    // A file not found may be one this run wrote and another removed.
    if (stopped)
      if (const std::string why = takenbyanotherrun(rs); !why.empty()) rep.message(why);
    deletefailedrunfiles(rs);
  }
  if (!rs.modesummary.empty()) rep.summary(rs.modesummary);
  if (!rs.solutionsummary.empty()) rep.summary(rs.solutionsummary);
  return rc;
}

int runbatch(RunState& rs, const std::string& programFolder, StageReporter& rep,
             const StageTable& st) {
  bool started = false;
  try {
    started = startwindow(rs, programFolder, rep);
  } catch (const std::exception& e) {
    rep.message(e.what());
    started = false;
  }
  if (!started) {
    deletefailedrunfiles(rs);
    finish(rs);
    return 1;
  }
  return runstages(rs, rep, st);
}

}  // namespace solver
