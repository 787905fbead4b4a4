#include "solver/core/files.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/io/files.h"

namespace solver {

namespace fs = std::filesystem;

namespace {

bool sameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string findmodelfile(const RunState& rs, const std::string& ext) {
  if (rs.modelbase.empty()) return {};
  const fs::path base(rs.modelbase);
  if (auto found = pio::findFileNoCase(base.parent_path(), base.filename().string() + ext))
    return found->string();
  return {};
}

std::string outputmodelfile(const RunState& rs, const std::string& ext) {
  std::string found = findmodelfile(rs, ext);
  return found.empty() ? rs.modelbase + ext : found;
}

void deletemodelfile(const RunState& rs, const std::string& ext) {
  if (rs.modelbase.empty()) return;
  const fs::path base(rs.modelbase);
  fs::path dir = base.parent_path();
  if (dir.empty()) dir = ".";
  const std::string want = base.filename().string() + ext;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!sameNoCase(it->path().filename().string(), want)) continue;
    std::error_code ec2;
    if (it->is_regular_file(ec2)) fs::remove(it->path(), ec2);
  }
}

void deletestaletemporaries(const RunState& rs, const std::vector<std::string>& exts) {
  if (rs.modelbase.empty()) return;
  const fs::path base(rs.modelbase);
  fs::path dir = base.parent_path();
  if (dir.empty()) dir = ".";
  const std::string stem = base.filename().string();
  auto stale = [&](const std::string& name) {
    for (const std::string& ext : exts) {
      const std::string file = stem + ext;
      if (sameNoCase(name, file + ".tmp")) return true;
      // mkstemp's six characters after ".<file>."
      if (name.size() == file.size() + 8 && name[0] == '.' && name[file.size() + 1] == '.' &&
          sameNoCase(name.substr(1, file.size()), file))
        return true;
    }
    return false;
  };
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_regular_file(ec2) && stale(it->path().filename().string())) fs::remove(it->path(), ec2);
  }
}

std::string programfile(const RunState& rs, const std::string& name) {
  if (auto found = pio::findFileNoCase(fs::path(rs.apppath), name)) return found->string();
  return rs.apppath + name;
}

}  // namespace solver
