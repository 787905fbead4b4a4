#include "platform/io/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/io/files_internal.h"

namespace pio {

namespace fs = std::filesystem;
using namespace detail;

namespace {

FileIdentity identityof(const struct stat& st) {
  FileIdentity id;
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return identityof(st);
}

namespace {

// The rest of the regular file open on `fd`, whose status is `st`, by one
// read of the size it has, at most `limit` bytes; 0, or the error number
// of a read that failed or of a file longer than `limit` (EFBIG), `out`
// then left as it was.
int readall(int fd, const struct stat& st, std::string& out, FileIdentity* identity, std::size_t limit) {
  // One read of the size the file has; a file that grows meanwhile, or
  // tells a size of 0 (a file of the system), is read on to its end, or to
  // the limit.
  if (static_cast<std::uint64_t>(st.st_size) > limit) return EFBIG;
  std::string data;
  std::size_t have = 0;
  data.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : std::min<std::size_t>(65536, limit));
  for (;;) {
    char* into = data.data() + have;
    std::size_t room = data.size() - have;
    // Full: whether the file goes on is asked of a small buffer, so that a
    // file read whole is not followed by a larger buffer for nothing.
    char more[4096];
    if (room == 0) {
      into = more;
      room = sizeof more;
    }
    const ssize_t n = ::read(fd, into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > limit - have) return EFBIG;
    if (into == more) {
      data.resize(data.size() + std::max<std::size_t>(65536, data.size() / 2));
      std::memcpy(data.data() + have, more, static_cast<std::size_t>(n));
    }
    have += static_cast<std::size_t>(n);
  }
  data.resize(have);
  if (identity) *identity = identityof(st);
  out = std::move(data);
  return 0;
}

// The injected read fault, built on first use: readers run from other
// files' static initialisers (tables read once at start) reach it before
// a namespace-scope object here would be constructed.
struct ReadFault {
  std::mutex mutex;
  std::function<int(const fs::path&)> hook;
};

ReadFault& readfault() {
  static ReadFault fault;
  return fault;
}

}  // namespace

int detail::injectedread(const fs::path& file) {
  std::function<int(const fs::path&)> f;
  {
    ReadFault& rf = readfault();
    std::lock_guard<std::mutex> lock(rf.mutex);
    f = rf.hook;
  }
  return f ? f(file) : 0;
}

std::string detail::notafile(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISCHR(mode)) return "Is a character device, not a regular file";
  if (S_ISBLK(mode)) return "Is a block device, not a regular file";
  if (S_ISFIFO(mode)) return "Is a pipe, not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  return "Is not a regular file";
}

std::string detail::linknote(const fs::path& path, bool nowhere) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return {};
  const fs::path target = fs::read_symlink(path, ec);
  const std::string tail = nowhere ? ", which leads nowhere)" : ")";
  return ec ? " (a link" + tail : " (a link to " + target.string() + tail;
}

bool detail::leadsnowhere(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

namespace {

// What stands at `path` for a program that reads it, and on Unreadable
// and Absent why; `st` gets its status when it is a file. A link that
// leads nowhere is there: it is not taken for a missing file, which the
// programs would go without and a save would put in its place.
Presence presence(const fs::path& path, std::string* why, struct stat& st) {
  auto say = [&](const std::string& reason) {
    if (why) *why = reason;
  };
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    const bool nowhere = err == ENOENT && leadsnowhere(path);
    say(std::strerror(err) + linknote(path, nowhere));
    return err == ENOENT && !nowhere ? Presence::Absent : Presence::Unreadable;
  }
  if (const std::string kind = notafile(st.st_mode); !kind.empty()) {
    say(kind + linknote(path));
    return Presence::Unreadable;
  }
  return Presence::File;
}

// Opens the regular file `path` for reading, without waiting on a pipe
// that took its place meanwhile: its descriptor and, in `st`, its status;
// or -1 with the reason in `why`. A file that is no longer a regular file
// when it is opened (replaced meanwhile) is refused as probeFile refuses
// it. `inject`: the test's read fault applies.
int openregular(const fs::path& path, std::string* why, struct stat& st, bool inject = true) {
  if (const int err = inject ? injectedread(path) : 0) {
    if (why) *why = std::strerror(err);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return -1;
  }
  std::string refused;
  if (::fstat(fd, &st) != 0) refused = std::strerror(errno);
  else refused = notafile(st.st_mode);
  if (!refused.empty()) {
    if (why) *why = refused;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool detail::readwhole(const fs::path& path, std::string& out, std::string* why, bool* absent,
                       FileIdentity* identity, std::size_t limit, bool inject) {
  if (absent) *absent = false;
  struct stat st {};
  const Presence p = presence(path, why, st);
  if (p != Presence::File) {
    if (absent) *absent = p == Presence::Absent;
    return false;
  }
  const int fd = openregular(path, why, st, inject);
  if (fd < 0) return false;
  const int err = readall(fd, st, out, identity, limit);
  ::close(fd);
  if (err != 0 && why) *why = std::strerror(err);
  return err == 0;
}

bool readWholeFile(const fs::path& path, std::string& out, FileIdentity* identity, std::size_t limit) {
  return readwhole(path, out, nullptr, nullptr, identity, limit, false);
}

std::FILE* openRegularFile(const fs::path& path, std::string* why) {
  struct stat st {};
  if (presence(path, why, st) != Presence::File) return nullptr;
  const int fd = openregular(path, why, st, false);
  if (fd < 0) return nullptr;
  // The file is read as any file is: waiting for the disk.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    if (why) *why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    if (why) *why = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

Presence probeFile(const fs::path& path, std::string* why) {
  struct stat st {};
  const Presence p = presence(path, why, st);
  if (p != Presence::File) return p;
  const int fd = openregular(path, why, st);
  if (fd < 0) return Presence::Unreadable;
  ::close(fd);
  return Presence::File;
}

bool readRegularFile(const fs::path& path, std::string& out, std::string* why, bool* absent, FileIdentity* identity,
                     std::size_t limit) {
  return readwhole(path, out, why, absent, identity, limit, true);
}

void setReadFault(std::function<int(const fs::path&)> fault) {
  ReadFault& rf = readfault();
  std::lock_guard<std::mutex> lock(rf.mutex);
  rf.hook = std::move(fault);
}

namespace {

const char* const kByteUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

}  // namespace

std::string bytestext(std::uint64_t bytes) {
  double v = static_cast<double>(bytes);
  int u = 0;
  while (v >= 1024 && u < 6) {
    v /= 1024;
    ++u;
  }
  if (u == 0) return std::to_string(bytes) + " bytes";
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.2f %s", v, kByteUnits[u]);
  return std::string(shown) + " (" + std::to_string(bytes) + " bytes)";
}

std::string limittext(std::uint64_t bytes) {
  int u = 0;
  while (u < 6 && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++u;
  }
  return u == 0 ? bytestext(bytes) : std::to_string(bytes) + " " + kByteUnits[u];
}

}  // namespace pio
