#include "solver/core/modelinput.h"

#include <filesystem>
#include <system_error>

#include <algorithm>
#include <climits>

#include "model/model.h"
#include "platform/io/files.h"
#include "solver/core/shared.h"

namespace solver {

namespace {

using Kind = model::ReadError::Kind;

}  // namespace

TellingReads::TellingReads(RunState& rs, StageReporter& rep)
    : notices_([&rs, &rep](const std::string& text) {
        if (std::find(rs.toldreads.begin(), rs.toldreads.end(), text) != rs.toldreads.end()) return;
        rs.toldreads.push_back(text);
        rep.notice(text);
      }) {}

StageError filenotfound(const std::string& file, int label) {
  // A folder that cannot be read (only written and entered) hides a file
  // under another case of its name: that is said, with the reason.
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  std::filesystem::directory_iterator listing(folder.empty() ? std::filesystem::path(".") : folder, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return StageError(err::kFileNotFound, label,
                      "FILE NOT FOUND: " + file + " (the folder " + (folder.empty() ? std::string(".") : folder.string()) +
                          " cannot be read to find it under another case of its name: " + ec.message() +
                          "; give yourself read permission on it)");
  return StageError(err::kFileNotFound, label, "FILE NOT FOUND: " + file);
}

StageError readfailure(const pio::FieldError& e, int label) {
  switch (model::readerrorkind(e)) {
    case Kind::Missing: {
      // The reader names the file it could not read.
      const std::string what = e.what();
      const std::string prefix = "cannot read ";
      return filenotfound(what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what, label);
    }
    case Kind::Unreadable: return StageError(err::kFileAccess, label, e.what());
    case Kind::PastEnd: return StageError(err::kPastEnd, label, e.what());
    case Kind::OutOfRange: return StageError(err::kSubscript, label, e.what());
    case Kind::Malformed: break;
  }
  return StageError(err::kTypeMismatch, label, e.what());
}

std::string modelfilepath(const ModelFiles& files, const std::string& ext) { return files.path(ext); }

model::Catalogue readcatalogue(const std::string& apppath, int label) {
  model::Catalogue c = reading(label, [&] { return model::readcatalogue(apppath, model::kCatalogueBound + 1); });
  if (c.name.empty()) throw StageError(err::kSubscript, label, "ELTYP.DAT holds no element types");
  return c;
}

void readeltyp(RunState& rs, int label) {
  model::Catalogue c = readcatalogue(rs.apppath, label);
  rs.eltypename = std::move(c.name);
  rs.eltypenodes = std::move(c.nodes);
}

model::TekRules tekrules(const std::vector<int>& typenodes) {
  model::TekRules r;
  r.typenodes = typenodes;
  // A record of type 0 or below is no element: the model is refused rather
  // than solved without it.
  r.mintype = 1;
  return r;
}

model::TekFile readtek(const ModelFiles& files, const std::vector<int>& typenodes, bool single,
                       int label) {
  model::TekRules rules = tekrules(typenodes);
  rules.singlecoordinates = single;
  model::TekFile tek;
  reading(label, [&] { model::readtek(modelfilepath(files, ".TEK"), rules, tek); });
  return tek;
}

Table2<double> coordinatetable(const model::TekFile& tek) {
  Table2<double> xyz;
  xyz.dim(tek.nnodes, 3);
  for (int n = 1; n <= tek.nnodes; ++n)
    for (int j = 1; j <= 3; ++j) xyz(n, j) = tek.xyz[n][j - 1];
  return xyz;
}

Table2<double> readcoordinates(const std::string& apppath, const ModelFiles& files, int label) {
  const model::Catalogue catalogue = readcatalogue(apppath, label);
  return coordinatetable(readtek(files, catalogue.nodes, false, label));
}

std::vector<double> readrot(const ModelFiles& files, int nelements, int label) {
  std::vector<double> angle;
  reading(label, [&] { model::readrot(modelfilepath(files, ".rot"), nelements, angle); });
  return angle;
}

model::GroupFile readgroups(const ModelFiles& files, model::GroupParts parts,
                            const GroupLabels& labels, bool fatal) {
  const std::string file = modelfilepath(files, ".MLT");
  model::GroupRules rules;
  rules.parts = parts;
  model::GroupFile g;
  try {
    model::readmlt(file, rules, g);
  } catch (const pio::FieldError& e) {
    const Kind kind = model::readerrorkind(e);
    int item = static_cast<int>(model::GroupItem::Count);
    if (const auto* r = dynamic_cast<const model::ReadError*>(&e)) item = r->item;
    if (kind == Kind::Missing) {
      StageError s = filenotfound(file, labels.open);
      if (fatal) s.messages = {s.what(), "FATAL ERROR, RUN ABORTED"};
      throw s;
    }
    switch (static_cast<model::GroupItem>(item)) {
      case model::GroupItem::Count:
        // A file without a group count defines no materials; a count that
        // is no count ("NaN", a word) is named where it stands.
        if (fatal && kind == Kind::PastEnd) {
          // The file ends before its count: nothing but blanks in it.
          const std::string text = "NO MATERIALS DEFINED: the group file " + file + " is empty";
          StageError s(err::kPastEnd, labels.count, text);
          s.messages = {text, "FATAL ERROR, RUN ABORTED"};
          throw s;
        }
        throw readfailure(e, labels.count);
      case model::GroupItem::Properties: throw readfailure(e, labels.properties);
      case model::GroupItem::Matrices: throw readfailure(e, labels.matrices);
    }
    throw readfailure(e, labels.count);
  }
  return g;
}

model::LoadCaseFile readloadcasefile(const ModelFiles& files, bool countonly, int label) {
  model::LoadCaseRules rules;
  rules.countonly = countonly;
  rules.singleparams = true;
  model::LoadCaseFile f;
  reading(label, [&] { model::readlcd(modelfilepath(files, ".lcd"), rules, f); });
  return f;
}

std::vector<model::NodeRecord> readvplfile(const ModelFiles& files, int nnodes, int label) {
  std::vector<model::NodeRecord> out;
  reading(label, [&] { model::readvpl(modelfilepath(files, ".vpl"), nnodes, out); });
  return out;
}

std::vector<std::vector<model::NodeRecord>> readknkfile(const ModelFiles& files, int nnodes, int label) {
  std::vector<std::vector<model::NodeRecord>> out;
  const int declared = model::declaredloadcases(modelfilepath(files, ".lcd"));
  reading(label, [&] { model::readknk(modelfilepath(files, ".KNK"), false, nnodes, out, declared); });
  return out;
}

std::vector<std::vector<model::ElementLoadRecord>> readellfile(const ModelFiles& files, int nelements,
                                                               int label) {
  std::vector<std::vector<model::ElementLoadRecord>> out;
  const int declared = model::declaredloadcases(modelfilepath(files, ".lcd"));
  reading(label, [&] { model::readell(modelfilepath(files, ".ell"), INT_MAX, nelements, out, declared); });
  return out;
}

}  // namespace solver
