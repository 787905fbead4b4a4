// Default of the stress window's first step: delete the stress result files
// of the model ("RSA" ... "LES"), each under any case of its extension, so
// that no earlier run's stresses survive. The stress stages may replace it
// (see solver/driver/stages.h).
#include <cctype>
#include <filesystem>
#include <system_error>

#include "solver/driver/stages.h"

namespace solver::stages {

namespace {
bool sameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

[[gnu::weak]] void killresults(RunState& rs, StageReporter&) {
  namespace fs = std::filesystem;
  if (rs.modelbase.empty()) return;
  const fs::path base(rs.modelbase);
  fs::path dir = base.parent_path();
  if (dir.empty()) dir = ".";
  const std::string stem = base.filename().string();
  static const char* const exts[] = {".RSA", ".RLA", ".NSR", ".NSL", ".NSA", ".NLA", ".GSR", ".LSR", ".LES"};
  std::error_code ec;
  for (const char* ext : exts) {
    const std::string want = stem + ext;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      if (sameNoCase(it->path().filename().string(), want)) fs::remove(it->path(), ec);
    }
  }
}

}  // namespace solver::stages
