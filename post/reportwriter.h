#pragma once
// Inside the report writer: the text being built, the page counter and the
// sections, shared by the files of the report.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"
#include "post/report.h"

namespace post::report {

// A file the report reads is damaged: the report ends where it stands.
struct Stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The rule of 54 dashes between combinations and load cases.
inline constexpr std::string_view kRule54 = "------------------------------------------------------";

class Writer {
 public:
  Writer(model::Document& p, std::string& out) : doc(p), m(p.model), out_(out) {}

  model::Document& doc;
  model::Model& m;
  int pagenumber = 0;
  // Analysis type of the result file last read: 0 X Y Z, 1 X Y, 2 X Y RZ,
  // 3 all six freedoms.
  int resultdofmode = 0;

  // One whole line as it stands.
  void line(std::string_view text) {
    out_ += text;
    out_ += "\r\n";
  }
  void line(const pio::PrintLine& l) { line(l.str()); }
  void empty() { out_ += "\r\n"; }
  // A line holding one blank.
  void blank() { line(" "); }
  // A text directly followed by a number in its sign-position form and a blank.
  void textnumber(std::string_view text, double v, int digits = 15) {
    line(pio::PrintLine().item(text).number(v, false, digits));
  }

  void pageheader();

  // Sections of the model input.
  void groups();
  void nodetable();
  void elementtable();
  void constraints();
  void loadcases();
  void combinations();
  // Sections of the results.
  void mass();
  bool displacements();  // false: no displacement file
  // The analysis type and the value of each mode block (the period) of the
  // mode shape file; false when there is none or it is damaged.
  bool modeperiods(int& type, std::vector<double>& periods);
  void nodalforces();
  void linestresses();
  void elementstresses(bool averaged, bool global);

  // The result readers for combination c (those of the display). False
  // when the file is missing or holds no results of this model; the tables
  // then hold no values of the combination. A damaged file throws Stop
  // naming it.
  bool readforces(int c);  // nodalforces(0, n, 1..6); sets forcenodes
  bool readstresses(int c, bool line, bool averaged, bool global);  // elemresults
  int forcenodes = 0;  // node records of the nodal-force file

  // A result or solver file beside the model; empty when the file was
  // written before the model was last renumbered or edited.
  std::filesystem::path resultfile(std::string_view ext) const;
  // A reader of the whole result file as it was read, when it is this
  // model's and its stamp vouches for what was read; empty otherwise.
  std::optional<pio::FieldReader> resultreader(std::string_view ext) const;

  // Limits of the tables as the counts give them, kept inside the bounds.
  int nodecount() const;
  int slotcount() const;
  int groupcount() const;
  int loadcasecount() const;
  int combcount() const;
  const std::string& combname(int c) const;
  const std::string& groupname(int g) const;

 private:
  std::string& out_;
};

}  // namespace post::report
