// A whole model file set on any bytes: the input, cut at each NUL byte,
// gives the files of the set in the order .tek .rot .gra .vpl .knk .mlt
// .lcd .lco .ell .pat .txt (files past the last piece are the example's).
// The set is opened as File > Open opens it. A set refused leaves the model
// open before as it was (its name stays); a set taken is saved, and the saved set must open
// again as the same text: no writer writes what its reader refuses.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzset.h"
#include "model/filecommands.h"

using fuzzset::kExts;

namespace {

std::string slurp(const fuzzset::fs::path& p) {
  std::string s;
  pio::readWholeFile(p, s);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A model open (the example, or the set an earlier input saved), the
  // fuzzed set beside it, over the example's files.
  model::Document& d = fuzzset::document();
  static const bool examples = [] {
    fuzzset::put(".txt", reinterpret_cast<const uint8_t*>("Portal\r\n"), 8);
    // What reaches the disk when is of no interest here.
    pio::setWaitForDisk(false);
    return true;
  }();
  (void)examples;
  static const fuzzset::fs::path set = fuzzset::setbase("set");
  static const fuzzset::fs::path saved = fuzzset::setbase("saved");
  for (const char* ext : kExts) {
    fuzzset::fs::copy_file(fuzzset::base().string() + ext, set.string() + ext,
                           fuzzset::fs::copy_options::overwrite_existing);
  }
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  for (int k = 0; k < 11 && p <= end; ++k) {
    const char* cut = p;
    while (cut < end && *cut != '\0') ++cut;
    fuzzset::write(set, kExts[k], reinterpret_cast<const uint8_t*>(p), static_cast<size_t>(cut - p));
    p = cut + 1;
  }

  const std::string before = d.model.modelbase;
  const model::OpenResult r = model::openmodel(d, set);
  if (!r.opened()) {
    // Nothing of a refused set is kept.
    if (d.model.modelbase != before) std::abort();
    return 0;
  }
  // Saved without renumbering, so that two saves give the same numbers.
  d.model.analysis.renumber = 0;
  if (!model::savemodel(d, saved).ok()) return 0;  // said why; nothing written
  std::vector<std::string> first;
  for (const char* ext : kExts) first.push_back(slurp(saved.string() + ext));
  if (!model::openmodel(d, saved).opened()) std::abort();
  // Saved again, the set is the same text.
  d.model.analysis.renumber = 0;
  if (!model::savemodel(d, saved).ok()) std::abort();
  for (int k = 0; k < 11; ++k)
    if (slurp(saved.string() + kExts[k]) != first[k]) std::abort();
  return 0;
}
