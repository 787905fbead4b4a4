#include "solver/core/control.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "model/resultfiles.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/files.h"

namespace solver {

namespace {

// Whether a model path can stand in the control file's quoted field and
// names a file of this model only.
bool validmodelpath(const std::string& base) {
  if (base.empty()) return false;
  for (char c : base)
    if (c == '"' || c == '\r' || c == '\n' || c == '\0') return false;
  const char last = base.back();
  return last != '/' && last != '\\';
}

}  // namespace

int dofsOfAnalysisType(int anatype) {
  switch (anatype) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 3;
    case 3: return 6;
    default: return 0;
  }
}

std::string ctrpath(const RunState& rs) { return rs.apppath + kControlFile; }

CtrStatus readctr(RunState& rs) {
  const std::string path = ctrpath(rs);
  std::string content;
  if (!pio::readWholeFile(path, content)) return CtrStatus::Missing;
  std::string base;
  std::array<int, 9> flag{};
  // Line 1 is the model path as one quoted string and nothing else: a path
  // with a quote of its own would end early and could name another model.
  const std::size_t eol = content.find_first_of("\r\n");
  std::string line1 = content.substr(0, eol);
  while (!line1.empty() && (line1.back() == ' ' || line1.back() == '\t')) line1.pop_back();
  std::size_t first = line1.find_first_not_of(" \t");
  if (first == std::string::npos || line1[first] != '"' || line1.size() - first < 2 || line1.back() != '"')
    return CtrStatus::Invalid;
  base = line1.substr(first + 1, line1.size() - first - 2);
  std::size_t next = eol == std::string::npos ? eol : content.find('\n', eol);
  if (next == std::string::npos) return CtrStatus::Invalid;
  try {
    pio::FieldReader r(content.substr(next + 1), path);
    for (int i = 1; i <= 8; ++i) flag[i] = r.readInt();
  } catch (const pio::FieldError&) {
    return CtrStatus::Invalid;
  }
  if (!validmodelpath(base)) return CtrStatus::Invalid;
  if (dofsOfAnalysisType(flag[3]) == 0) return CtrStatus::Invalid;
  RunState probe;
  probe.modelbase = base;
  const bool found = !findmodelfile(probe, ".tek").empty();

  rs.modelbase = base;
  rs.runfreq = flag[1];
  rs.runmass = flag[2];
  rs.anatype = flag[3];
  rs.runrenumber = flag[4];
  rs.runstiff = flag[5];
  rs.runsolve = flag[6];
  rs.runlinestress = flag[7];
  rs.runnodalstress = flag[8];
  rs.ndof = dofsOfAnalysisType(rs.anatype);

  return found ? CtrStatus::Ok : CtrStatus::NoModel;
}

bool writectrfile(const RunState& rs, const std::string& modelbase) {
  if (!validmodelpath(modelbase)) return false;
  pio::FieldWriter w;
  w.text(modelbase).endl();
  w.integer(rs.runfreq).integer(rs.runmass).integer(rs.anatype).integer(rs.runrenumber);
  w.integer(rs.runstiff).integer(rs.runsolve).integer(rs.runlinestress).integer(rs.runnodalstress);
  w.endl();
  return pio::atomicWrite(ctrpath(rs), w.str());
}

void finish(const RunState& rs) {
  if (rs.apppath.empty()) return;
  std::error_code ec;
  std::filesystem::remove(ctrpath(rs), ec);
}

void deleteoldresults(const RunState& rs) {
  // What a run killed while it wrote left behind is removed whatever runs.
  deletestaletemporaries(rs, {".DAT", ".MAT", ".GPD", ".MAS", ".EMS", ".EIG", ".RVP", ".KRT", ".RSA", ".RLA",
                              ".NSR", ".NSL", ".NSA", ".NLA", ".GSR", ".LSR", ".LES"});
  using model::ResultStage;
  auto del = [&](ResultStage stage) {
    for (std::string_view e : model::resultfilesof(stage)) deletemodelfile(rs, std::string(e));
  };
  if (rs.runstiff == 1 || rs.runmass == 1) del(ResultStage::Geometry);
  if (rs.runstiff == 1) del(ResultStage::Stiffness);
  if (rs.runmass == 1) del(ResultStage::Mass);
  // Modes of matrices about to be rebuilt no longer belong to the model,
  // whether or not this run computes them again.
  if (rs.runfreq == 1 || rs.runstiff == 1 || rs.runmass == 1) del(ResultStage::Frequency);
  if (rs.runsolve == 1) del(ResultStage::Solve);
  // The stress window removes every stress file in each run.
  del(ResultStage::Stress);
}

void deletefailedrunfiles(const RunState& rs) {
  if (rs.modelbase.empty()) return;
  using model::ResultStage;
  auto del = [&](ResultStage stage) {
    for (std::string_view e : model::resultfilesof(stage)) deletemodelfile(rs, std::string(e));
  };
  if (rs.runstiff == 1 || rs.runmass == 1) del(ResultStage::Geometry);
  if (rs.runstiff == 1) del(ResultStage::Stiffness);
  if (rs.runmass == 1) del(ResultStage::Mass);
}

}  // namespace solver
