#pragma once
// The text report: the model input and the results of every load
// combination in 14-column print zones, one section per page with a page
// header, ended by a line "END". Built in memory and written in one piece.
#include <array>
#include <filesystem>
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

// The report text (CR LF line ends) with the sections chosen. The result
// sections read every load combination into the result tables of the model
// (`nodalforces`, `elemresults`) and leave `resultsloaded` cleared, so the
// displays read their own combination again; nothing else changes.
ReportOutcome reporttext(model::Document& p, const ReportChoice& choice, std::string& out);

// Writes the report to `file`, replacing it atomically.
ReportOutcome writereport(model::Document& p, const ReportChoice& choice,
                          const std::filesystem::path& file);

// The equation of combination c: "+ LC 1 - 1.5 x LC 2 " for the factors
// 1 and -1.5 of two cases named "LC 1" and "LC 2".
std::string combinationtext(const model::Model& m, int c);

}  // namespace post
