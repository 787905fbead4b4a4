#include "solver/core/files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/io/files.h"

namespace solver {

namespace fs = std::filesystem;

namespace {

bool sameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && pio::lowerascii(a) == pio::lowerascii(b);
}

}  // namespace

std::string findmodelfile(const RunState& rs, const std::string& ext) {
  return rs.modelfiles().find(ext);
}

std::string outputmodelfile(const RunState& rs, const std::string& ext) {
  return rs.modelfiles().path(ext);
}

void deletemodelfile(const RunState& rs, const std::string& ext) { rs.modelfiles().remove(ext); }

std::string worktemp(const std::string& path) { return path + "." + std::to_string(::getpid()) + ".tmp"; }

namespace {

// Whether `name` is `file` + ".<pid>.tmp" of a process that no longer runs.
bool deadworktemp(const std::string& name, const std::string& file) {
  if (name.size() < file.size() + 6 || !sameNoCase(name.substr(0, file.size()), file) || name[file.size()] != '.' ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return false;
  const std::string digits = name.substr(file.size() + 1, name.size() - file.size() - 5);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long pid = std::stol(digits);
  if (pid <= 0) return false;
  return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void deletestaletemporaries(const RunState& rs, const std::vector<std::string>& exts) {
  if (rs.modelbase.empty()) return;
  const ModelFiles& files = rs.modelfiles();
  const std::string stem = fs::path(rs.modelbase).filename().string();
  auto stale = [&](const std::string& name) {
    for (const std::string& ext : exts) {
      const std::string file = stem + ext;
      if (sameNoCase(name, file + ".tmp") || deadworktemp(name, file)) return true;
      // mkstemp's six characters after ".<file>."
      if (name.size() == file.size() + 8 && name[0] == '.' && name[file.size() + 1] == '.' &&
          sameNoCase(name.substr(1, file.size()), file))
        return true;
    }
    return false;
  };
  for (const std::string& name : files.names())
    if (stale(name)) pio::removeIfExists(files.folderpath(name));
}

bool writerunfile(const std::string& path, std::string_view content, std::string* why) {
  return pio::atomicWrite(path, content, why, pio::Durability::FileSystem);
}

}  // namespace solver
