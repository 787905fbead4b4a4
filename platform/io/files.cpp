#include "platform/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace pio {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::mutex folderMutex;
fs::path folderOverride;

}  // namespace

std::optional<fs::path> findFileNoCase(const fs::path& folder, std::string_view name) {
  fs::path dir = folder.empty() ? fs::path(".") : folder;
  std::error_code ec;
  fs::path exact = dir / fs::path(std::string(name));
  if (fs::is_regular_file(exact, ec)) return folder.empty() ? fs::path(std::string(name)) : exact;
  std::string want = lower(name);
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == want && it->is_regular_file(ec))
      matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return folder.empty() ? matches.front().filename() : matches.front();
}

fs::path modelFile(const fs::path& base, std::string_view ext) {
  std::string name = base.filename().string() + std::string(ext);
  if (auto found = findFileNoCase(base.parent_path(), name)) return *found;
  return fs::path(base.string() + std::string(ext));
}

bool readWholeFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

bool atomicWrite(const fs::path& path, std::string_view content, std::string* error) {
  auto failWith = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  fs::path dir = path.parent_path();
  std::string tmpl = (dir.empty() ? fs::path(".") : dir).string() + "/." +
                     path.filename().string() + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return failWith("cannot create a file in " + dir.string() + ": " + std::strerror(errno));
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(name.data());
      return failWith("cannot write " + path.string() + ": " + why);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Keep the usual permissions of a new file rather than mkstemp's 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(name.data());
    return failWith("cannot write " + path.string() + ": " + why);
  }
  if (::rename(name.data(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(name.data());
    return failWith("cannot replace " + path.string() + ": " + why);
  }
  return true;
}

bool removeIfExists(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec || ec == std::errc::no_such_file_or_directory;
}

fs::path programFolder() {
  {
    std::lock_guard<std::mutex> lock(folderMutex);
    if (!folderOverride.empty()) return folderOverride;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
  return fs::current_path(ec);
}

void setProgramFolder(const fs::path& folder) {
  std::lock_guard<std::mutex> lock(folderMutex);
  folderOverride = folder;
}

}  // namespace pio
