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

namespace {

std::mutex faultMutex;
std::function<int(FileStep, const fs::path&)> faultHook;

// Error number injected for a step by a test; 0 for none.
int injected(FileStep step, const fs::path& file) {
  std::function<int(FileStep, const fs::path&)> f;
  {
    std::lock_guard<std::mutex> lock(faultMutex);
    f = faultHook;
  }
  return f ? f(step, file) : 0;
}

std::string folderOf(const fs::path& p) {
  return p.parent_path().empty() ? std::string(".") : p.parent_path().string();
}

// The file a write to `path` lands in: a symbolic link is followed, so the
// link stays and its target is replaced.
fs::path landing(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path target = fs::weakly_canonical(path, ec);
  return ec ? path : target;
}

// One file of a set on its way.
struct Pending {
  fs::path target;   // where the content goes (links followed)
  std::string temp;  // the written temporary; empty once renamed or removed
  std::string kept;  // the previous version, kept until the end; empty: none
  bool existed = false;
  bool replaced = false;
};

// Records in `out` the failure of a step on `file`: the system's reason for
// `err`, and "<what>: <reason>" as the message.
void recordFailure(FileSetOutcome& out, const fs::path& file, const std::string& what, int err) {
  out.ok = false;
  out.file = file;
  out.reason = std::strerror(err);
  out.message = what + ": " + out.reason;
}

// Writes `content` to a new temporary beside `p.target`, with the
// permissions of the file it replaces (those of a new file otherwise).
bool writeTemp(Pending& p, std::string_view content, FileSetOutcome& out) {
  auto fail = [&](const std::string& what, int err) {
    recordFailure(out, p.target, what, err);
    return false;
  };
  const std::string folder = folderOf(p.target);
  if (int err = injected(FileStep::Write, p.target)) return fail("cannot write " + p.target.string(), err);
  std::string tmpl = folder + "/." + p.target.filename().string() + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return fail("cannot create a file in " + folder, errno);
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(name.data());
      return fail("cannot write " + p.target.string(), err);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  struct stat st {};
  mode_t mode;
  if (p.existed && ::stat(p.target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The usual permissions of a new file rather than mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(name.data());
    return fail("cannot write " + p.target.string(), err);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(name.data());
    return fail("cannot write " + p.target.string(), err);
  }
  p.temp = name.data();
  return true;
}

// Keeps the previous version of `p.target` under a name of its own: a hard
// link where the file system has them, a copy otherwise.
int keepPrevious(Pending& p) {
  const std::string stem = folderOf(p.target) + "/." + p.target.filename().string() + "." +
                           std::to_string(::getpid()) + ".";
  for (int k = 0; k < 1000; ++k) {
    const std::string name = stem + std::to_string(k) + ".old";
    if (::link(p.target.c_str(), name.c_str()) == 0) {
      p.kept = name;
      return 0;
    }
    if (errno == EEXIST) continue;
    std::error_code ec;
    if (fs::copy_file(p.target, name, fs::copy_options::none, ec)) {
      fs::permissions(name, fs::status(p.target, ec).permissions(), ec);
      p.kept = name;
      return 0;
    }
    if (ec != std::errc::file_exists) return ec.value() ? ec.value() : EIO;
  }
  return EEXIST;
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void setFileFault(std::function<int(FileStep, const fs::path&)> fault) {
  std::lock_guard<std::mutex> lock(faultMutex);
  faultHook = std::move(fault);
}

bool isWriteProtected(const fs::path& path) {
  const fs::path target = landing(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0;
}

namespace {

FileSetOutcome replaceSet(const std::vector<fs::path>& paths, const std::vector<std::string_view>& contents) {
  FileSetOutcome out;
  std::vector<Pending> set(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    set[i].target = landing(paths[i]);
    std::error_code ec;
    set[i].existed = fs::exists(fs::symlink_status(set[i].target, ec));
  }
  auto cleanup = [&] {
    for (Pending& p : set) {
      if (!p.temp.empty()) ::unlink(p.temp.c_str());
      p.temp.clear();
    }
  };

  // 1. Every content into its temporary.
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (!writeTemp(set[i], contents[i], out)) {
      cleanup();
      return out;
    }
  }

  // 2. The targets replaced, each previous version kept until all are.
  //    The last file needs no kept version: nothing follows that can fail.
  std::size_t failed = set.size();
  for (std::size_t i = 0; i < set.size(); ++i) {
    Pending& p = set[i];
    if (int err = p.existed && i + 1 < set.size() ? keepPrevious(p) : 0) {
      recordFailure(out, p.target, "cannot keep the previous version of " + p.target.string(), err);
      failed = i;
      break;
    }
    int err = injected(FileStep::Replace, p.target);
    if (err == 0 && ::rename(p.temp.c_str(), p.target.c_str()) != 0) err = errno;
    if (err != 0) {
      recordFailure(out, p.target, "cannot replace " + p.target.string(), err);
      failed = i;
      break;
    }
    p.temp.clear();
    p.replaced = true;
  }

  // 3. On a failure the files already replaced are put back.
  if (failed < set.size()) {
    for (std::size_t j = failed; j-- > 0;) {
      Pending& p = set[j];
      int err = injected(FileStep::Restore, p.target);
      if (err == 0) {
        if (!p.kept.empty()) {
          if (::rename(p.kept.c_str(), p.target.c_str()) != 0) err = errno;
        } else if (!p.existed) {
          if (::unlink(p.target.c_str()) != 0 && errno != ENOENT) err = errno;
        }
      }
      if (err == 0) {
        p.kept.clear();
      } else {
        out.notrestored.emplace_back(p.target, p.kept);
        p.kept.clear();  // the copy stays: it is the only previous version
      }
    }
  }
  cleanup();
  for (Pending& p : set)
    if (!p.kept.empty()) ::unlink(p.kept.c_str());
  std::vector<std::string> folders;
  for (const Pending& p : set)
    if (p.replaced) folders.push_back(folderOf(p.target));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& f : folders) syncFolder(f);
  return out;
}

}  // namespace

FileSetOutcome replaceFileSet(const std::vector<FileReplacement>& files) {
  std::vector<fs::path> paths;
  std::vector<std::string_view> contents;
  for (const FileReplacement& f : files) {
    paths.push_back(f.path);
    contents.emplace_back(f.content);
  }
  return replaceSet(paths, contents);
}

bool atomicWrite(const fs::path& path, std::string_view content, std::string* error) {
  const FileSetOutcome r = replaceSet({path}, {content});
  if (!r.ok && error) *error = r.message;
  return r.ok;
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
