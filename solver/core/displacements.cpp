#include "solver/core/displacements.h"

#include <filesystem>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/runstate.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"

namespace solver {

namespace {

[[noreturn]] void notfound(int errnum, int line, const std::string& why) {
  throw StageError(errnum, line, "Displacements not found: " + why);
}

}  // namespace

NodeDisp Displacements::node(int lc, int n, int line) const {
  if (lc < 1 || lc > nloadcases) throw StageError(err::kSubscript, line, "Subscript out of range: load case " + std::to_string(lc));
  if (n < 1 || n > nnodes) throw StageError(err::kSubscript, line, "Subscript out of range: node " + std::to_string(n));
  NodeDisp d{};
  for (int f = 1; f <= ndof && f <= 6; ++f) d[f - 1] = (*this)(lc, n, f);
  return d;
}

Displacements readdisplacements(const std::string& path, const DispExpect& expect, int line,
                                const std::string& gone) {
  std::string why;
  if (path.empty() || pio::probeFile(path, &why) == pio::Presence::Absent)
    notfound(err::kFileNotFound, line,
             gone.empty() ? "no displacement file " + path + "; solve the model first" : gone + "; solve the model again");
  if (!why.empty()) throw StageError(err::kFileAccess, line, "Displacements cannot be read: " + path + ": " + why);
  try {
    pio::FieldReader in = pio::FieldReader::fromFile(path);
    Displacements d;
    d.nnodes = in.readInt();
    d.anatype = in.readInt();
    d.ndof = dofsOfAnalysisType(d.anatype);
    if (d.nnodes != expect.nnodes)
      notfound(err::kTypeMismatch, line,
               path + " holds " + std::to_string(d.nnodes) + " nodes, the model " +
                   std::to_string(expect.nnodes));
    if (d.ndof == 0 || d.anatype != expect.anatype)
      notfound(err::kTypeMismatch, line,
               path + " was solved for analysis type " + std::to_string(d.anatype) +
                   ", this run is of type " + std::to_string(expect.anatype));
    d.nloadcases = expect.nloadcases;
    d.v.assign(static_cast<std::size_t>(d.nloadcases + 1) * (d.nnodes + 1) * (d.ndof + 1), 0.0);
    for (int lc = 1; lc <= d.nloadcases; ++lc) {
      for (int n = 1; n <= d.nnodes; ++n)
        for (int f = 1; f <= d.ndof; ++f) d.at(lc, n, f) = in.readDouble();
      const pio::Field end = in.next();
      if (end.kind != pio::Field::Kind::Text || end.text != "END")
        notfound(err::kTypeMismatch, line,
                 path + ": load case " + std::to_string(lc) + " does not end after " +
                     std::to_string(d.nnodes) + " nodes");
    }
    if (!in.atEnd())
      notfound(err::kTypeMismatch, line,
               path + " holds more than " + std::to_string(d.nloadcases) + " load cases");
    return d;
  } catch (const pio::FieldError& e) {
    // A read error of the disk is said as one, never as a file not found.
    if (model::readerrorkind(e) == model::ReadError::Kind::Unreadable) {
      const std::string what = e.what(), prefix = "cannot read ";
      throw StageError(err::kFileAccess, line,
                       "Displacements cannot be read: " + (what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what));
    }
    notfound(readfailure(e, line).errnum, line, e.what());
  }
}

}  // namespace solver
