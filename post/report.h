#pragma once
// The text report: the model input and the results of every load
// combination in 14-column print zones, one section per page with a page
// header, ended by a line "END". Built in memory and written in one piece.
#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "model/startup.h"

namespace post {

// The boxes of the report options window, by their index (2 has no box).
enum ReportBox {
  kReportGroups = 0,
  kReportNodesElements = 1,
  kReportConstraints = 3,
  kReportLoads = 4,
  kReportDisplacements = 5,
  kReportNodalForces = 6,
  kReportElementStresses = 7,
  kReportNodalAverages = 8,
};
using ReportChoice = std::array<bool, 9>;

// The post-processing state the result sections step through and the
// readers they call. The writer sets `curcomb` and the stress switches as
// it goes and puts every one of them back before it returns.
struct ReportState {
  int* curcomb = nullptr;
  int* lesflag = nullptr;
  int* stressavg = nullptr;
  int* stressglobal = nullptr;
  bool* resultsloaded = nullptr;
  bool* postinit = nullptr;
  // Analysis type of the results last read (0 X Y Z, 1 X Y, 2 X Y RZ,
  // 3 all six); the readers set it, and so does the report.
  int* resultdofmode = nullptr;
  // Reads the nodal forces of combination *curcomb into nodalforces(0, n, 1..6).
  std::function<bool()> readkrt;
  // Reads the stresses of combination *curcomb chosen by the switches into
  // elemresults and sets *resultsloaded when the file was read completely.
  std::function<void()> readstresses;
};

// The state of a running main program: its post-processing values and the
// readers of the result files.
ReportState programstate(model::Program& p);

struct ReportOutcome {
  enum class Status {
    Complete,    // every line written
    Incomplete,  // a file it reads was damaged: the lines up to there written
    NotWritten,  // the report file could not be written
  };
  Status status = Status::Complete;
  std::string reason;  // what went wrong, for the message
  int pages = 0;       // page headers written
};

// The report text (CR LF line ends) with the sections chosen.
ReportOutcome reporttext(model::Program& p, const ReportChoice& choice, ReportState& state,
                         std::string& out);

// Writes the report to `file`, replacing it atomically.
ReportOutcome writereport(model::Program& p, const ReportChoice& choice, ReportState& state,
                          const std::filesystem::path& file);

// The equation of combination c: "+ LC 1 - 1.5 x LC 2 " for the factors
// 1 and -1.5 of two cases named "LC 1" and "LC 2".
std::string combinationtext(const model::Model& m, int c);

}  // namespace post
