#include "post/report.h"

#include <algorithm>

#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "post/reportwriter.h"
#include "model/analysistypes.h"

namespace post {

namespace report {

namespace {
constexpr std::string_view kPageRule =
    "+------------------------------------------------------------------------------------------------------------------";
}

int Writer::nodecount() const { return std::clamp(m.nodecount(), 0, m.nodes.ubound1()); }
int Writer::slotcount() const { return std::clamp(m.slotcount(), 0, m.elements.ubound0()); }
int Writer::groupcount() const {
  const int bound = std::min({m.groupprop.ubound0(), static_cast<int>(m.groupname.size()) - 1});
  return std::clamp(m.groupcount(), 0, bound);
}
int Writer::loadcasecount() const {
  const int bound = std::min({m.loadnode.ubound0(), static_cast<int>(m.lcname.size()) - 1,
                              static_cast<int>(m.lctype.size()) - 1, m.lcparam.ubound0(),
                              m.combfactor.ubound1()});
  return std::clamp(m.loadcasecount(), 0, bound);
}
int Writer::combcount() const {
  const int bound = std::min(m.combfactor.ubound0(), static_cast<int>(m.combname.size()) - 1);
  return std::clamp(m.combcount(), 0, bound);
}
const std::string& Writer::combname(int c) const { return m.combname[c]; }
const std::string& Writer::groupname(int g) const { return m.groupname[g]; }

void Writer::pageheader() {
  ++pagenumber;
  line(kPageRule);
  line(pio::PrintLine()
           .item("                                       C A L V O R N   R E P O R T   F I L E                   Page Number")
           .number(pagenumber));
  line("                                      Model Name = " + m.modelbase);
  line(kPageRule);
  line("  Version number: " + doc.apptitle);
  line(kPageRule);
}

namespace {

// The three counts at the head of the element geometry file; false when
// the file cannot be opened.
bool geometrycounts(const Writer& w, int& nodes, int& band, int& records) {
  try {
    const model::GeometryHeader h = model::readgeometryheader(w.resultfile(".DAT"));
    nodes = h.nnodes;
    band = h.halfband;
    records = h.nelemrec;
  } catch (const model::ReadError& e) {
    if (e.kind == model::ReadError::Kind::Missing) return false;
    throw Stop(e.what());
  }
  return true;
}

// The analysis type at the head of the displacement file; false when the
// file cannot be opened or read.
bool displacementtype(const Writer& w, int& type) {
  try {
    std::optional<pio::FieldReader> file = w.resultreader(".RVP");
    if (!file) return false;
    pio::FieldReader& r = *file;
    r.readInt();
    type = r.readInt();
    return true;
  } catch (const pio::FieldError&) {
    return false;
  }
}

void banner(Writer& w) {
  w.line("************ C A L V O R N  ***********");
  w.line(w.doc.apptitle);
  w.line("             FINITE ELEMENT STRESS ANALYSIS      ");
  w.line("  ");
  w.line(" - 2-D OR 3-D STATIC ANALYSIS                      ");
  w.empty();
  for (int i = 0; i < 11; ++i) w.line(std::string(49, ' '));
  for (int i = 0; i < 3; ++i) w.empty();
}

void generalinformation(Writer& w) {
  w.line("************* GENERAL INFORMATION *************************");
  w.line("MODEL NAME = " + w.m.modelbase);
  int nodes = 0, band = 0, records = 0;
  if (!geometrycounts(w, nodes, band, records)) {
    w.line("NO ANALYSIS DONE");
    return;
  }
  w.textnumber("             NODES= ", nodes);
  w.textnumber("          ELEMENTS= ", records);
  w.textnumber("         BANDWIDTH= ", band);
  for (int i = 0; i < 4; ++i) w.empty();
  w.line("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ MODEL INPUT DATA ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
  w.empty();
}

void heading(Writer& w, std::string_view text) {
  w.pageheader();
  w.line(text);
  w.empty();
}

// The heading of a stress page: one blank after it, then a line of one blank.
void stressheading(Writer& w, std::string_view text) {
  w.pageheader();
  w.line(std::string(text) + " ");
  w.blank();
}

// `periods`: the modes of a frequency analysis (empty without one).
void analysisblock(Writer& w, bool analysed, const std::vector<double>& periods) {
  w.pageheader();
  w.empty();
  w.empty();
  w.line("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ ANALYSIS REPORT ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
  w.empty();
  if (!analysed && periods.empty()) {
    w.line("NO ANALYSIS PERFORMED");
  } else {
    // "Two Dimensional analysis X Y RZ degree of freedom": the freedoms
    // without the D of the translations.
    const model::AnalysisType& t = model::freedomsof(w.resultdofmode);
    if (t.valid()) {
      std::string text = std::string(t.spatial() ? "Three" : "Two") + " Dimensional analysis";
      for (int d = 1; d <= t.ndof; ++d) text += std::string(" ") + (t.freedomname(d) + (d <= t.translations ? 1 : 0));
      w.line(text + " degree of freedom");
    }
  }
  if (!periods.empty()) {
    w.empty();
    w.line("FREQUENCY ANALYSIS PERFORMED");
    w.empty();
    w.line("MODE          PERIOD");
    w.line("              [T]");
    w.empty();
    for (std::size_t k = 0; k < periods.size(); ++k)
      w.line(pio::PrintLine().number(static_cast<double>(k + 1)).zone().number(periods[k]));
  }
  w.empty();
  w.empty();
  w.line("******************  MASS REPORT *******************");
  w.empty();
  w.mass();
}

void sections(Writer& w, const ReportChoice& c) {
  if (c[kReportGroups]) {
    heading(w, "******************  ELEMENT GROUP DEFENITION *******************");
    w.groups();
  }
  if (c[kReportNodesElements]) {
    heading(w, "******************  NODAL COORDINATES    *******************");
    w.nodetable();
    heading(w, "******************  ELEMENT DEFINITION   *******************");
    w.elementtable();
  }
  if (c[kReportConstraints]) {
    heading(w, "******************  NODAL CONSTRAINS     *******************");
    w.constraints();
  }
  if (c[kReportLoads]) {
    heading(w, "******************     LOAD CASES        *******************");
    w.loadcases();
    heading(w, "******************     LOAD COMBINATIONS    *******************");
    w.combinations();
  }

  int type = 0, modetype = 0;
  std::vector<double> periods;
  const bool analysed = displacementtype(w, type);
  const bool frequencies = w.modeperiods(modetype, periods);
  if (analysed)
    w.resultdofmode = type;
  else if (frequencies)
    w.resultdofmode = modetype;
  analysisblock(w, analysed, periods);

  if (c[kReportDisplacements]) {
    w.pageheader();
    if (!w.displacements()) {
      w.line(frequencies ? "NO STATIC ANALYSIS PERFORMED" : "NO ANALYSIS PERFORMED");
      return;
    }
  }
  if (c[kReportNodalForces]) {
    heading(w, "******************  NODAL FORCES REPORT  *******************");
    w.nodalforces();
  }
  if (c[kReportElementStresses]) {
    if (w.m.haslineelems) {
      stressheading(w, "******************  LINE ELEMENT LOCAL STRESS REPORT  *******************");
      w.linestresses();
    }
    if (w.m.hasareaelems) {
      stressheading(w, "******************  FINITE ELEMENT LOCAL STRESS REPORT  *******************");
      w.elementstresses(false, false);
      stressheading(w, "******************  FINITE ELEMENT GLOBAL STRESS REPORT  *******************");
      w.elementstresses(false, true);
    }
  }
  if (c[kReportNodalAverages] && w.m.hasareaelems) {
    stressheading(w, "******************  NODAL STRESS AVERAGE LOCAL STRESS REPORT  *******************");
    w.elementstresses(true, false);
    stressheading(w, "******************  NODAL STRESS AVERAGE GLOBAL STRESS REPORT  *******************");
    w.elementstresses(true, true);
  }
}

}  // namespace

}  // namespace report

ReportOutcome reporttext(model::Document& p, const ReportChoice& choice, std::string& out) {
  out.clear();
  report::Writer w(p, out);
  ReportOutcome result;
  try {
    report::banner(w);
    report::generalinformation(w);
    report::sections(w, choice);
    w.empty();
    w.line("END");
  } catch (const report::Stop& e) {
    result.status = ReportOutcome::Status::Incomplete;
    result.reason = e.what();
  } catch (const pio::FieldError& e) {
    result.status = ReportOutcome::Status::Incomplete;
    result.reason = e.what();
  }
  result.pages = w.pagenumber;
  // The result tables now hold what the report read last.
  p.results.resultsloaded = false;
  return result;
}

ReportOutcome writereport(model::Document& p, const ReportChoice& choice,
                          const std::filesystem::path& file) {
  std::string text;
  ReportOutcome result = reporttext(p, choice, text);
  std::string error;
  if (!pio::atomicWrite(file, text, &error)) {
    result.status = ReportOutcome::Status::NotWritten;
    result.reason = error;
  }
  return result;
}

}  // namespace post
