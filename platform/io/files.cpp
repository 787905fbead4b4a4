#include "platform/io/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/io/digest.h"

namespace pio {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) { return lowerascii(s); }

std::mutex folderMutex;
fs::path folderOverride;

}  // namespace

std::string lowerascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// The entry `name` of `folder`, matched without regard to case: a regular
// file (a link followed), the exact name first; with `anything`, when there
// is none, whatever else stands under such a name (a folder, a device, a
// link that leads nowhere), the exact name first.
// With `stem`, a file of another model whose name differs from it in case
// only is passed over (anothermodels).
std::optional<fs::path> findNoCase(const fs::path& folder, std::string_view name, bool anything,
                                   std::string_view stem = {}) {
  fs::path dir = folder.empty() ? fs::path(".") : folder;
  std::error_code ec;
  fs::path exact = dir / fs::path(std::string(name));
  auto given = [&](const fs::path& found) { return folder.empty() ? found.filename() : found; };
  if (fs::is_regular_file(exact, ec)) return given(exact);
  std::string want = lower(name);
  std::vector<fs::path> files, others;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) != want) continue;
    if (!stem.empty() && anothermodels(dir, stem, it->path().filename().string())) continue;
    std::error_code ec2;
    (it->is_regular_file(ec2) ? files : others).push_back(it->path());
  }
  if (!files.empty()) return given(*std::min_element(files.begin(), files.end()));
  if (!anything) return std::nullopt;
  if (std::error_code ec2; fs::symlink_status(exact, ec2).type() != fs::file_type::not_found && !ec2)
    return given(exact);
  if (!others.empty()) return given(*std::min_element(others.begin(), others.end()));
  return std::nullopt;
}

// Whether `folder` holds a regular ".tek" (extension in any case) of the
// base name `stem`, spelt exactly so.
bool hasowntek(const fs::path& folder, std::string_view stem) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != stem.size() + 4 || name.compare(0, stem.size(), stem) != 0) continue;
    if (lower(std::string_view(name).substr(stem.size())) != ".tek") continue;
    std::error_code ec2;
    if (it->is_regular_file(ec2)) return true;
  }
  return false;
}

}  // namespace

bool anothermodels(const fs::path& folder, std::string_view stem, std::string_view name) {
  const std::size_t at = !name.empty() && name[0] == '.' && (stem.empty() || stem[0] != '.') ? 1 : 0;
  if (name.size() < at + stem.size()) return false;
  const std::string_view spelt = name.substr(at, stem.size());
  if (spelt == stem || lower(spelt) != lower(stem)) return false;
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  return hasowntek(dir, spelt) && hasowntek(dir, stem);
}

std::optional<fs::path> findFileNoCase(const fs::path& folder, std::string_view name) {
  return findNoCase(folder, name, false);
}

fs::path modelFile(const fs::path& base, std::string_view ext) {
  std::string name = base.filename().string() + std::string(ext);
  if (auto found = findNoCase(base.parent_path(), name, true, base.filename().string())) return *found;
  return fs::path(base.string() + std::string(ext));
}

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

// Error number injected for opening `file` for reading; 0 for none.
int injectedread(const fs::path& file) {
  std::function<int(const fs::path&)> f;
  {
    ReadFault& rf = readfault();
    std::lock_guard<std::mutex> lock(rf.mutex);
    f = rf.hook;
  }
  return f ? f(file) : 0;
}

// What stands at a path instead of a regular file, in the words of the
// system's reasons; empty for a regular file.
std::string notafile(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISCHR(mode)) return "Is a character device, not a regular file";
  if (S_ISBLK(mode)) return "Is a block device, not a regular file";
  if (S_ISFIFO(mode)) return "Is a pipe, not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  return "Is not a regular file";
}

// " (a link to <target>)" when `path` is a symbolic link; empty otherwise.
// `nowhere`: the link leads to nothing.
std::string linknote(const fs::path& path, bool nowhere = false) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return {};
  const fs::path target = fs::read_symlink(path, ec);
  const std::string tail = nowhere ? ", which leads nowhere)" : ")";
  return ec ? " (a link" + tail : " (a link to " + target.string() + tail;
}

// Whether `path` is a symbolic link that leads to nothing: its target,
// or one on the way, does not exist (a share not mounted, a folder moved).
bool leadsnowhere(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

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

// Reads a regular file whole, saying in `why` why it failed and in
// `absent` whether nothing is there; `inject`: subject to the injected read
// faults (readRegularFile), or not (readWholeFile).
bool readwhole(const fs::path& path, std::string& out, std::string* why, bool* absent, FileIdentity* identity,
               std::size_t limit, bool inject) {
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

}  // namespace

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

namespace {

std::atomic<long long> patienceMs{10000};

// A process of the machine as a user can tell it: "process 4242
// (calvorn) of the user ann", as much of it as the system tells.
std::string describeprocess(long pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string text = "process " + std::to_string(pid);
  std::string comm;
  if (readWholeFile(proc + "/comm", comm, nullptr, 4096)) {
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
    if (!comm.empty()) text += " (" + comm + ")";
  }
  struct stat st {};
  if (::stat(proc.c_str(), &st) != 0) return text;
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return text + " of the user " + found->pw_name;
  return text + " of the user with id " + std::to_string(st.st_uid);
}

}  // namespace

std::chrono::milliseconds lockPatience() { return std::chrono::milliseconds(patienceMs.load()); }

void setLockPatience(std::chrono::milliseconds patience) { patienceMs = patience.count(); }

std::string lockHolder(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  std::string locks;
  if (!readWholeFile("/proc/locks", locks, nullptr, std::size_t{64} << 20)) return {};
  // A line of the list: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"
  // (the device's numbers in hexadecimal); a request that waits for a
  // lock has "->" after its number.
  char want[64];
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const long self = static_cast<long>(::getpid());
  long holder = 0;
  bool mine = false;
  for (std::size_t pos = 0; pos < locks.size();) {
    std::size_t e = locks.find('\n', pos);
    if (e == std::string::npos) e = locks.size();
    std::vector<std::string_view> field;
    const std::string_view line(locks.data() + pos, e - pos);
    for (std::size_t a = 0; a < line.size();) {
      while (a < line.size() && line[a] == ' ') ++a;
      std::size_t b = a;
      while (b < line.size() && line[b] != ' ') ++b;
      if (b > a) field.push_back(line.substr(a, b - a));
      a = b;
    }
    pos = e + 1;
    if (field.size() < 6 || field[1] != "FLOCK" || field[5] != want) continue;
    long pid = 0;
    for (char c : field[4]) {
      if (c < '0' || c > '9' || pid > 100000000) {
        pid = -1;
        break;
      }
      pid = pid * 10 + (c - '0');
    }
    if (pid <= 0) continue;
    if (pid == self) {
      mine = true;
      continue;
    }
    holder = pid;
    break;
  }
  if (holder > 0) return describeprocess(holder);
  if (mine) return "this program (process " + std::to_string(self) + ")";
  return {};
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

// Six characters for a new file name, as mkstemp chooses them.
std::string randomtag() {
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mutex m;
  static std::mt19937_64 g{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::lock_guard<std::mutex> lock(m);
  std::string out(6, 'x');
  for (char& c : out) c = chars[g() % (sizeof chars - 1)];
  return out;
}

// The hidden names beside a target: ".<name>.XXXXXX" for the new content,
// ".<name>.XXXXXX.old" for the previous version.
std::string tempname(const fs::path& target) {
  return folderOf(target) + "/." + target.filename().string() + "." + randomtag();
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Removes a file of the replacement; a missing file is no error.
bool removefile(const std::string& p) {
  if (p.empty()) return true;
  if (injected(FileStep::Remove, p) != 0) return false;
  return ::unlink(p.c_str()) == 0 || errno == ENOENT;
}

std::atomic<bool> waitForDisk{true};

// fsync, unless a test said not to wait for the disk.
int syncfile(int fd) { return waitForDisk ? ::fsync(fd) : 0; }

void syncFolder(const std::string& folder) {
  if (!waitForDisk) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes all of `data` to `fd`; the error number of a write that failed, 0
// when all went.
int writeall(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// One file of a set on its way.
struct Pending {
  fs::path given;    // the path asked for (a link stays a link)
  fs::path target;   // where the content goes (links followed)
  std::string mark;  // the temporary is named by markedTemp with it (empty: tempname)
  std::string temp;  // the temporary with the new content
  std::string kept;  // the previous version, kept until the end; empty: none
  bool existed = false;
  bool tempmade = false;
  bool keptmade = false;
  bool replaced = false;
  FileIdentity written;  // the temporary as it was written
  // Holds the lock on the temporary (a descriptor of its own, so that the
  // one written through can be closed) until it has replaced its target or
  // is removed; -1 when none is held.
  int holder = -1;
};

// A new name for the temporary of `p`, one no file has.
std::string newtemp(const Pending& p) {
  std::string name;
  do name = p.mark.empty() ? tempname(p.target) : markedTemp(p.target, p.mark).string();
  while (exists(name));
  return name;
}

// Lets go of the lock on the temporary of `p`.
void release(Pending& p) {
  if (p.holder >= 0) ::close(p.holder);
  p.holder = -1;
}

// Takes the lock that tells every process, here or on another machine
// sharing the folder, that the temporary just created on `fd` under `name`
// is being written. False when the file is no longer ours: one that clears
// away stale temporaries took it for one (it holds the lock, or removed
// the file) before this process locked it. A file system without locks
// lends none: the temporary is then written unlocked.
bool locktemp(int fd, const std::string& name) {
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r != 0) return errno != EWOULDBLOCK;
  struct stat mine {}, named {};
  return ::fstat(fd, &mine) == 0 && ::stat(name.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
         mine.st_ino == named.st_ino;
}

// Records in `out` the failure of a step on `file`: the system's reason for
// `err`, and "<what>: <reason>" as the message.
void recordFailure(FileSetOutcome& out, const fs::path& file, const std::string& what, int err) {
  out.ok = false;
  out.file = file;
  out.reason = std::strerror(err);
  out.message = what + ": " + out.reason;
}

// Whether the file `p` replaces may be replaced: nothing, or a regular
// file, stands at the path asked for (a link followed). A folder, a
// device, a pipe or a socket is not replaced by a file, nor is a link that
// leads nowhere: `out` names it and says what it is.
bool replaceable(const Pending& p, FileSetOutcome& out) {
  struct stat st {};
  std::string refused;
  if (::stat(p.given.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return true;
    refused = notafile(st.st_mode) + linknote(p.given);
  } else if (errno == ENOENT && leadsnowhere(p.given)) {
    // Written neither through the link (a file made where it leads, on
    // another disk or in a folder since moved) nor over it.
    refused = std::strerror(ENOENT) + linknote(p.given, true);
  } else {
    return true;
  }
  out.ok = false;
  out.file = p.given;
  out.reason = refused;
  out.message = "cannot write " + p.given.string() + ": " + out.reason;
  return false;
}

// Creates the new temporary `p.temp` (another name when that one was
// taken meanwhile) and holds its lock: its descriptor, or -1 (`out` says
// why).
int openTemp(Pending& p, FileSetOutcome& out) {
  if (int err = injected(FileStep::Write, p.target)) {
    recordFailure(out, p.target, "cannot write " + p.target.string(), err);
    return -1;
  }
  for (int tries = 1;; ++tries) {
    const int fd = ::open(p.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
      if (locktemp(fd, p.temp)) {
        p.holder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (p.holder >= 0) {
          p.tempmade = true;
          return fd;
        }
        err = errno;
        ::unlink(p.temp.c_str());
      }
      ::close(fd);
    }
    // A name taken meanwhile, or a temporary taken for a stale one before
    // it was locked: another name. Any other failure is the folder's.
    if ((err != 0 && err != EEXIST) || tries == 100) {
      recordFailure(out, p.target, "cannot write " + p.target.string(), err ? err : EEXIST);
      return -1;
    }
    p.temp = newtemp(p);
  }
}

// Gives the temporary on `fd`, its content written, the permissions of the
// file it replaces (those of a new file otherwise), waits for the disk when
// asked and closes it (also on failure).
bool finishTemp(Pending& p, int fd, FileSetOutcome& out, Durability durable) {
  auto fail = [&](const std::string& what, int err) {
    recordFailure(out, p.target, what, err);
    return false;
  };
  auto failclosing = [&](const std::string& what, int err) {
    ::close(fd);
    return fail(what, err);
  };
  struct stat st {};
  mode_t mode;
  if (p.existed && ::stat(p.target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The usual permissions of a new file rather than the temporary's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A file system that keeps no permissions of its own may refuse the
  // change and still give the file the mode wanted: only the outcome counts.
  int moderr = injected(FileStep::Mode, p.target);
  if (moderr == 0 && ::fchmod(fd, mode) != 0) moderr = errno;
  if (moderr != 0) {
    struct stat now {};
    out.permissions = true;
    if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode)
      return failclosing("cannot give the new " + p.target.string() + " the permissions of " +
                             (p.existed ? "the file it replaces" : "a new file"),
                         moderr);
    out.permissions = false;
  }
  if (durable == Durability::Disk && syncfile(fd) != 0) return failclosing("cannot write " + p.target.string(), errno);
  if (::close(fd) != 0) return fail("cannot write " + p.target.string(), errno);
  // What the temporary is, once closed, its target is after the rename.
  if (const std::optional<FileIdentity> id = fileIdentity(p.temp)) p.written = *id;
  return true;
}

// Writes `content` to the new temporary `p.temp`, with the permissions of
// the file it replaces (those of a new file otherwise).
bool writeTemp(Pending& p, std::string_view content, FileSetOutcome& out, Durability durable) {
  const int fd = openTemp(p, out);
  if (fd < 0) return false;
  if (int err = writeall(fd, content)) {
    ::close(fd);
    recordFailure(out, p.target, "cannot write " + p.target.string(), err);
    return false;
  }
  return finishTemp(p, fd, out, durable);
}

// Keeps the previous version of `p.target` under `p.kept`: a hard link
// where the file system has them, a copy otherwise.
int keepPrevious(Pending& p) {
  if (int err = injected(FileStep::Keep, p.target)) return err;
  if (::link(p.target.c_str(), p.kept.c_str()) == 0) {
    p.keptmade = true;
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  std::error_code ec;
  if (fs::copy_file(p.target, p.kept, fs::copy_options::none, ec)) {
    p.keptmade = true;
    fs::permissions(p.kept, fs::status(p.target, ec).permissions(), ec);
    return 0;
  }
  return ec.value() ? ec.value() : EIO;
}

// ---- the journal ------------------------------------------------------------
//
// A text file: the line "file set journal", the state, the number of
// files, then per file one line: 1 or 0 (the target existed), then the
// path asked for, the target, the temporary and the kept version, each as
// its length, a colon and the bytes.
//
// The states: "prepare", the temporaries and kept versions are being made;
// "replace", all are made and the targets are being replaced; "done", all
// targets are replaced and what is left is removed. Until "done" stands
// the set goes back to its previous files: a replacement that fails, or is
// cut short by a crash, ends with the set as it was, so that a save that
// says it failed is never completed by the next open. ("restore", written
// by earlier versions while they undid a failed replacement, goes back as
// "replace" does.)

enum class JournalState { Prepare, Replace, Restore, Done };

const char* statename(JournalState s) {
  switch (s) {
    case JournalState::Prepare: return "prepare";
    case JournalState::Replace: return "replace";
    case JournalState::Restore: return "restore";
    case JournalState::Done: return "done";
  }
  return "";
}

std::string journaltext(JournalState state, const std::vector<Pending>& set) {
  std::string out = "file set journal\n";
  out += std::string(statename(state)) + "\n" + std::to_string(set.size()) + "\n";
  auto field = [&](const std::string& v) { out += std::to_string(v.size()) + ":" + v; };
  for (const Pending& p : set) {
    out += p.existed ? "1" : "0";
    field(p.given.string());
    field(p.target.string());
    field(p.temp);
    field(p.kept);
    out += "\n";
  }
  return out;
}

// The line every journal begins with.
constexpr std::string_view kJournalHead = "file set journal\n";

// The most a journal holds: a line per file of a set, each naming four
// paths.
constexpr std::size_t kJournalLimit = 1 << 20;

// Whether `name` (a file name) is named as earlier versions named the
// journal's temporaries: ".<journal name>.XXXXXX", or ".<journal
// name>.new".
bool olderjournaltempname(const std::string& name, const std::string& journalname) {
  const std::string stem = "." + journalname + ".";
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  const std::string tail = name.substr(stem.size());
  if (tail == "new") return true;
  return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// The first bytes of the regular file `path` (never a link), at most
// `n`; nothing when it cannot be read.
std::optional<std::string> filehead(const fs::path& path, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string head(n, '\0');
  std::size_t have = 0;
  while (have < n) {
    const ssize_t got = ::read(fd, head.data() + have, n - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  head.resize(have);
  return head;
}

// Whether `path` is a temporary of the journal `journalname` that a save
// made and left: named as a save names one, a regular file (not a link),
// and holding the beginning of a journal, or nothing at all where a save
// of now named it (one that ended between making it and writing it). A
// file of the user's own that only looks like one by its name
// (".<journal name>.backup") is none.
bool leftjournaltemp(const fs::path& path, const std::string& journalname) {
  const std::string name = path.filename().string();
  const bool marked = markedTempOwner(name, journalname, kJournalTempMark) > 0;
  if (!marked && !olderjournaltempname(name, journalname)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return marked;
  const std::optional<std::string> head = filehead(path, kJournalHead.size());
  return head && *head == kJournalHead;
}

// Removes the journal temporaries that a save ended before it renamed
// them left in the folder. Only a save that holds the folder's lock writes
// one, so under that lock every one there is a leftover; one that cannot
// be removed (another user's, in a shared folder) stays, and is in no
// save's way: each save makes a temporary of a name of its own.
void removejournaltemps(const fs::path& journal) {
  const std::string name = journal.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(folderOf(journal), ec), end; !ec && it != end; it.increment(ec))
    if (leftjournaltemp(it->path(), name)) ::unlink(it->path().c_str());
}

// Why what stands under the journal's name is no journal that a save
// wrote, in the words of the system's reasons: a folder, a pipe, a device
// or a socket, a link to one, a link that leads nowhere or round in a
// loop, a file larger than any journal, a file that does not begin as a
// journal does. Empty when nothing stands there, or a file (a link
// followed) that begins as a journal, or one that cannot be read to tell
// (its reader says why).
std::string notajournal(const fs::path& journal) {
  struct stat st {};
  if (::lstat(journal.c_str(), &st) != 0) return {};
  const bool link = S_ISLNK(st.st_mode);
  if (link && ::stat(journal.c_str(), &st) != 0) {
    const int err = errno;
    if (err != ENOENT && err != ELOOP) return {};
    return std::strerror(err) + linknote(journal, err == ENOENT);
  }
  if (!S_ISREG(st.st_mode)) return notafile(st.st_mode) + linknote(journal);
  if (static_cast<std::uint64_t>(st.st_size) > kJournalLimit)
    return "it holds " + bytestext(static_cast<std::uint64_t>(st.st_size)) + ", more than a journal of a save holds (" +
           limittext(kJournalLimit) + ")" + linknote(journal);
  const std::optional<std::string> head = filehead(link ? landing(journal) : journal, kJournalHead.size());
  if (!head || *head == kJournalHead) return {};
  return "it does not begin as a journal of a save does" + linknote(journal);
}

int writeJournal(const fs::path& journal, JournalState state, const std::vector<Pending>& set) {
  if (int err = injected(FileStep::Journal, journal)) return err;
  const std::string text = journaltext(state, set);
  // Made new under a name of its own, never opened where something stands
  // (a file another user left, a link to a file elsewhere or to a pipe):
  // nothing is written through, waited on or in the way.
  std::string tmp;
  int fd = -1;
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    tmp = markedTemp(journal, kJournalTempMark).string();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int err = writeall(fd, text);
  if (err == 0 && syncfile(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), journal.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return err;
  }
  syncFolder(folderOf(journal));
  return 0;
}

// False when the journal cannot be read (`why` then says why) or is no
// journal.
bool readJournal(const fs::path& journal, JournalState& state, std::vector<Pending>& set, std::string* why) {
  std::string text;
  if (!readwhole(journal, text, why, nullptr, nullptr, kJournalLimit, false)) return false;
  std::size_t pos = 0;
  auto line = [&](std::string& out) {
    const std::size_t e = text.find('\n', pos);
    if (e == std::string::npos) return false;
    out = text.substr(pos, e - pos);
    pos = e + 1;
    return true;
  };
  auto field = [&](std::string& out) {
    const std::size_t colon = text.find(':', pos);
    if (colon == std::string::npos || colon == pos || colon - pos > 6) return false;
    std::size_t len = 0;
    for (std::size_t i = pos; i < colon; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      len = len * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    if (len > text.size() - colon - 1) return false;
    out = text.substr(colon + 1, len);
    pos = colon + 1 + len;
    return true;
  };
  std::string head, st, count;
  if (!line(head) || head != "file set journal" || !line(st) || !line(count)) return false;
  if (st == "prepare")
    state = JournalState::Prepare;
  else if (st == "replace")
    state = JournalState::Replace;
  else if (st == "restore")
    state = JournalState::Restore;
  else if (st == "done")
    state = JournalState::Done;
  else
    return false;
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::stoi(count);
  set.assign(static_cast<std::size_t>(n), Pending{});
  for (Pending& p : set) {
    if (pos >= text.size() || (text[pos] != '0' && text[pos] != '1')) return false;
    p.existed = text[pos++] == '1';
    std::string given, target;
    if (!field(given) || !field(target) || !field(p.temp) || !field(p.kept)) return false;
    if (pos >= text.size() || text[pos] != '\n') return false;
    ++pos;
    p.given = given;
    p.target = target;
  }
  return pos == text.size();
}

// Whether `name` (a file name) is `stem` followed by "." and one more
// extension (the stem without regard to case, as model files are found).
bool setmember(const std::string& name, const std::string& stem) {
  return name.size() > stem.size() + 1 && lower(name.substr(0, stem.size())) == lower(stem) &&
         name[stem.size()] == '.' && name.find('/', stem.size()) == std::string::npos;
}

// Whether `hidden` is a temporary or kept version of `target`, as this
// file names them.
bool besidename(const std::string& hidden, const fs::path& target, bool kept) {
  if (hidden.empty()) return kept;
  const std::string stem = folderOf(target) + "/." + target.filename().string() + ".";
  const std::size_t tail = kept ? 10 : 6;  // "XXXXXX" or "XXXXXX.old"
  if (hidden.size() != stem.size() + tail || hidden.compare(0, stem.size(), stem) != 0) return false;
  if (kept && hidden.compare(hidden.size() - 4, 4, ".old") != 0) return false;
  for (std::size_t i = stem.size(); i < stem.size() + 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(hidden[i]))) return false;
  return true;
}

// A journal names only files of its own set: each file is the journal's
// name less its extension plus one extension, in the journal's folder,
// lands where it lands now, and its temporaries are beside its target.
bool plausible(const fs::path& journal, const std::vector<Pending>& set) {
  const std::string folder = folderOf(journal);
  const std::string stem = journal.stem().string();
  for (const Pending& p : set) {
    if (folderOf(p.given) != folder || !setmember(p.given.filename().string(), stem)) return false;
    if (landing(p.given) != p.target && p.given != p.target) return false;
    if (!besidename(p.temp, p.target, false) || !besidename(p.kept, p.target, true)) return false;
  }
  return true;
}

// Holds an exclusive lock on a folder while a set with a journal is
// replaced or recovered there. Another process that holds it is waited for
// as the LockWait says; a folder that cannot be opened to be locked (one
// that can be written but not read) or a file system without locks leaves
// it Unlockable.
class FolderLock {
 public:
  FolderLock(const std::string& folder, const LockWait& wait) {
    using std::chrono::milliseconds;
    if (const int err = injectedread(folder)) {
      unlockable(err);
      return;
    }
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      unlockable(errno);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start); };
    milliseconds ask = wait.patience, pause{2};
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        waited_ = since();
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        unlockable(err);
        return;
      }
      if (since() >= ask) {
        const std::string holder = lockHolder(folder);
        if (!wait.again || !wait.again(holder, since())) {
          ::close(fd_);
          fd_ = -1;
          state_ = FileSetLock::State::Busy;
          reason_ = holder;
          // The time it was to wait, as the caller set it.
          waited_ = ask;
          return;
        }
        ask = since() + wait.patience;
      }
      std::this_thread::sleep_for(std::max(milliseconds(1), std::min(pause, ask - since())));
      pause = std::min(pause * 2, milliseconds(100));
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }
  FileSetLock::State state() const { return state_; }
  const std::string& reason() const { return reason_; }
  std::chrono::milliseconds waited() const { return waited_; }

 private:
  void unlockable(int err) {
    state_ = FileSetLock::State::Unlockable;
    reason_ = std::strerror(err);
  }
  int fd_ = -1;
  FileSetLock::State state_ = FileSetLock::State::Held;
  std::string reason_;
  std::chrono::milliseconds waited_{0};
};

// Removes what a replacement left of its temporaries and kept versions.
void removeLeftovers(std::vector<Pending>& set) {
  for (Pending& p : set) {
    if (p.tempmade && removefile(p.temp)) p.tempmade = false;
    if (p.keptmade && removefile(p.kept)) p.keptmade = false;
  }
}

// Lets go of the locks of a set's temporaries when the replacement ends,
// each temporary in place or removed by then.
struct Releasing {
  std::vector<Pending>& set;
  ~Releasing() {
    for (Pending& p : set) release(p);
  }
};

// `held`: the folder's lock is held, so that the journal's temporaries
// there are leftovers.
FileSetRecovery recoverLocked(const fs::path& journal, bool held) {
  FileSetRecovery r;
  if (held) removejournaltemps(journal);
  if (!exists(journal.string())) return r;
  // What no save wrote is left as it is, and named.
  if (std::string no = notajournal(journal); !no.empty()) {
    r.code = FileSetRecovery::Code::NoJournal;
    r.reason = std::move(no);
    return r;
  }
  JournalState state = JournalState::Prepare;
  std::vector<Pending> set;
  std::string why;
  if (!readJournal(journal, state, set, &why) || !plausible(journal, set)) {
    r.code = FileSetRecovery::Code::Failed;
    r.reason = "the journal " + journal.string() + " cannot be read" + (why.empty() ? "" : ": " + why);
    return r;
  }
  for (const Pending& p : set) r.files.push_back(p.given);
  auto fail = [&](const fs::path& file, const std::string& what, int err) {
    if (r.code == FileSetRecovery::Code::Failed) return;
    r.code = FileSetRecovery::Code::Failed;
    r.reason = what + " " + file.string() + ": " + std::strerror(err);
  };
  // Every temporary was written before the journal said "replace": one
  // that is gone has replaced its target (or was removed once the target
  // was put back).
  bool replacedany = false, forward = false;
  for (const Pending& p : set) {
    if (exists(p.temp)) continue;
    replacedany = true;
    // A journal of an earlier version keeps no previous version of the
    // last file: once that file is replaced the set can only go forward.
    if (state == JournalState::Replace && p.existed && p.kept.empty()) forward = true;
  }
  if (state == JournalState::Done) forward = true;
  switch (state) {
    case JournalState::Prepare:
      r.code = FileSetRecovery::Code::Unchanged;
      break;
    case JournalState::Replace:
    case JournalState::Restore:
    case JournalState::Done:
      if (forward) {
        r.code = FileSetRecovery::Code::Completed;
        for (Pending& p : set) {
          if (!exists(p.temp)) continue;
          int err = injected(FileStep::Replace, p.target);
          if (err == 0 && ::rename(p.temp.c_str(), p.target.c_str()) != 0) err = errno;
          if (err != 0) fail(p.target, "cannot replace", err);
        }
        break;
      }
      r.code = replacedany ? FileSetRecovery::Code::Restored : FileSetRecovery::Code::Unchanged;
      for (Pending& p : set) {
        if (exists(p.temp)) continue;  // not replaced
        int err = 0;
        if (!p.kept.empty() && exists(p.kept)) {
          err = injected(FileStep::Restore, p.target);
          if (err == 0 && ::rename(p.kept.c_str(), p.target.c_str()) != 0) err = errno;
        } else if (!p.existed) {
          // A file that was new and has been put in place: it goes again.
          err = injected(FileStep::Restore, p.target);
          if (err == 0 && ::unlink(p.target.c_str()) != 0 && errno != ENOENT) err = errno;
        }
        // Otherwise the previous version is back in place already.
        if (err != 0) fail(p.target, "cannot put back", err);
      }
      break;
  }
  if (r.code == FileSetRecovery::Code::Failed) return r;
  for (Pending& p : set) {
    p.tempmade = true;
    p.keptmade = !p.kept.empty();
  }
  removeLeftovers(set);
  for (const Pending& p : set)
    if (p.tempmade || p.keptmade) fail(p.tempmade ? p.temp : p.kept, "cannot remove", errno ? errno : EIO);
  if (r.code == FileSetRecovery::Code::Failed) return r;
  for (const Pending& p : set) syncFolder(folderOf(p.target));
  if (!removefile(journal.string())) {
    fail(journal, "cannot remove", errno ? errno : EIO);
    return r;
  }
  syncFolder(folderOf(journal));
  return r;
}

}  // namespace

void setWaitForDisk(bool wait) { waitForDisk = wait; }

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

FileSetRecovery recoverFileSet(const fs::path& journal, const LockWait& wait) {
  FolderLock lock(folderOf(journal), wait);
  if (lock.state() == FileSetLock::State::Busy) {
    FileSetRecovery r;
    r.code = FileSetRecovery::Code::Busy;
    r.reason = lock.reason();
    r.waited = lock.waited();
    return r;
  }
  return recoverLocked(journal, lock.held());
}

struct FileSetLock::Held {
  Held(const fs::path& journal, const LockWait& wait) : lock(folderOf(journal), wait) {}
  FolderLock lock;
};

FileSetLock::FileSetLock(const fs::path& journal, const LockWait& wait)
    : journal_(journal), held_(std::make_unique<Held>(journal, wait)) {
  // What an earlier replacement left unfinished is put right first.
  if (state() != State::Busy) recoverLocked(journal_, held_->lock.held());
}

FileSetLock::~FileSetLock() = default;

FileSetLock::State FileSetLock::state() const { return held_->lock.state(); }

const std::string& FileSetLock::reason() const { return held_->lock.reason(); }

std::chrono::milliseconds FileSetLock::waited() const { return held_->lock.waited(); }

namespace {

// `locked`: the caller holds the folder's lock (a FileSetLock on `journal`).
// The outcome of a replacement that did not run: another process held the
// folder's lock longer than it waited.
FileSetOutcome busyoutcome(const fs::path& journal, const std::string& holder) {
  FileSetOutcome out;
  out.ok = false;
  out.busy = true;
  out.holder = holder;
  out.file = folderOf(journal);
  out.reason = "the folder is locked by " + (holder.empty() ? std::string("another process") : holder);
  out.message = "cannot lock the folder " + out.file.string() + ": " + out.reason;
  return out;
}

FileSetOutcome replaceSet(const std::vector<fs::path>& paths, const std::vector<std::string_view>& contents,
                          const fs::path& journal, Durability durable = Durability::Disk,
                          std::string_view mark = {}, FileIdentity* written = nullptr, bool locked = false,
                          const LockWait& wait = {}) {
  FileSetOutcome out;
  std::optional<FolderLock> lock;
  if (!journal.empty() && !locked) {
    lock.emplace(folderOf(journal), wait);
    if (lock->state() == FileSetLock::State::Busy) return busyoutcome(journal, lock->reason());
    // What an earlier replacement left unfinished is put right first.
    recoverLocked(journal, lock->held());
  }
  // Something that no save wrote, under the journal's name, is named for
  // what it is before anything is written.
  if (!journal.empty()) {
    if (const std::string what = notajournal(journal); !what.empty()) {
      out.ok = false;
      out.file = journal;
      out.reason = what;
      out.journalblocked = true;
      out.message = "cannot keep the journal " + journal.string() + ": " + what;
      return out;
    }
  }
  std::vector<Pending> set(paths.size());
  const Releasing releasing{set};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Pending& p = set[i];
    p.given = paths[i];
    p.target = landing(paths[i]);
    p.existed = exists(p.target.string());
    p.mark = std::string(mark);
    p.temp = newtemp(p);
    // Without a journal the last file needs no kept version: nothing
    // follows that can fail. With one, the set goes back to its previous
    // files until the journal says "done".
    if (p.existed && (!journal.empty() || i + 1 < paths.size())) {
      do p.kept = tempname(p.target) + ".old";
      while (exists(p.kept));
    }
  }
  const bool journaled = !journal.empty();
  auto abandon = [&] {
    removeLeftovers(set);
    if (journaled) removefile(journal.string());
    return out;
  };
  for (const Pending& p : set)
    if (!replaceable(p, out)) return out;

  // 1. The journal names what is about to be made, then every content goes
  //    into its temporary and every previous version is kept.
  if (journaled) {
    if (int err = writeJournal(journal, JournalState::Prepare, set)) {
      recordFailure(out, journal, "cannot write " + journal.string(), err);
      return abandon();
    }
  }
  for (std::size_t i = 0; i < set.size(); ++i)
    if (!writeTemp(set[i], contents[i], out, durable)) return abandon();
  for (Pending& p : set) {
    if (p.kept.empty()) continue;
    if (int err = keepPrevious(p)) {
      recordFailure(out, p.target, "cannot keep the previous version of " + p.target.string(), err);
      return abandon();
    }
  }
  if (journaled) {
    if (int err = writeJournal(journal, JournalState::Replace, set)) {
      recordFailure(out, journal, "cannot write " + journal.string(), err);
      return abandon();
    }
  }

  // 2. The targets replaced; with a journal, the replacement holds once
  //    the journal says so.
  std::size_t failed = set.size();
  bool done = true;
  for (std::size_t i = 0; i < set.size(); ++i) {
    Pending& p = set[i];
    int err = injected(FileStep::Replace, p.target);
    if (err == 0 && ::rename(p.temp.c_str(), p.target.c_str()) != 0) err = errno;
    if (err != 0) {
      recordFailure(out, p.target, "cannot replace " + p.target.string(), err);
      failed = i;
      done = false;
      break;
    }
    p.tempmade = false;
    p.replaced = true;
    if (written && i == 0) *written = p.written;
  }
  // The folders of the replaced targets hold the renames before the
  // journal says they are done, and again after any was put back.
  auto syncreplaced = [&] {
    if (durable != Durability::Disk) return;
    std::vector<std::string> folders;
    for (const Pending& p : set)
      if (p.replaced) folders.push_back(folderOf(p.target));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& f : folders) syncFolder(f);
  };
  syncreplaced();
  if (done && journaled) {
    if (int err = writeJournal(journal, JournalState::Done, set)) {
      recordFailure(out, journal, "cannot write " + journal.string(), err);
      done = false;
    }
  }

  // 3. On a failure the files already replaced are put back. The journal
  //    still says "replace": whatever cannot be put back now is put back
  //    by the next recovery.
  if (!done) {
    for (std::size_t j = failed; j-- > 0;) {
      Pending& p = set[j];
      int err = injected(FileStep::Restore, p.target);
      if (err == 0) {
        if (p.keptmade) {
          if (::rename(p.kept.c_str(), p.target.c_str()) != 0) err = errno;
        } else if (!p.existed) {
          if (::unlink(p.target.c_str()) != 0 && errno != ENOENT) err = errno;
        }
      }
      if (err == 0) {
        p.keptmade = false;
      } else {
        out.notrestored.emplace_back(p.target, p.keptmade ? fs::path(p.kept) : fs::path());
        p.kept.clear();  // the copy stays: it is the only previous version
        p.keptmade = false;
      }
    }
    syncreplaced();
  }
  removeLeftovers(set);
  // A set that could not be put back keeps its journal: the next recovery
  // tries again.
  if (journaled && out.notrestored.empty() && removefile(journal.string())) syncFolder(folderOf(journal));
  out.journalkept = journaled && !out.notrestored.empty();
  return out;
}

}  // namespace

FileSetOutcome replaceFileSet(const std::vector<FileReplacement>& files, const fs::path& journal,
                              const LockWait& wait) {
  std::vector<fs::path> paths;
  std::vector<std::string_view> contents;
  for (const FileReplacement& f : files) {
    paths.push_back(f.path);
    contents.emplace_back(f.content);
  }
  return replaceSet(paths, contents, journal, Durability::Disk, {}, nullptr, false, wait);
}

FileSetOutcome replaceFileSet(const std::vector<FileReplacement>& files, const FileSetLock& held) {
  if (held.state() == FileSetLock::State::Busy) return busyoutcome(held.journal(), held.reason());
  std::vector<fs::path> paths;
  std::vector<std::string_view> contents;
  for (const FileReplacement& f : files) {
    paths.push_back(f.path);
    contents.emplace_back(f.content);
  }
  return replaceSet(paths, contents, held.journal(), Durability::Disk, {}, nullptr, true);
}

bool atomicWrite(const fs::path& path, std::string_view content, std::string* error, Durability durable) {
  WriteOptions options;
  options.durable = durable;
  return atomicWrite(path, content, error, options);
}

bool atomicWrite(const fs::path& path, std::string_view content, std::string* error, const WriteOptions& options) {
  const FileSetOutcome r = replaceSet({path}, {content}, {}, options.durable, options.mark, options.written);
  if (!r.ok && error) *error = r.message;
  if (r.ok && options.hash) *options.hash = contenthash(content);
  return r.ok;
}

fs::path markedTemp(const fs::path& target, std::string_view mark) {
  return folderOf(target) + "/." + target.filename().string() + "." + std::string(mark) + "." +
         std::to_string(::getpid()) + "." + randomtag();
}

bool removeStaleTemp(const fs::path& temp) {
  // Never waiting on a pipe under such a name: what is no regular file
  // is no temporary of these programs.
  int fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A lock for writing is what a file system that passes locks on to other
  // machines asks of an exclusive lock; locally a file open for reading
  // takes one too.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  struct stat mine {}, named {};
  // Removed while this process holds the lock: the writer that might come
  // upon it between creating and locking it sees it gone and takes another.
  const bool stale = r == 0 && ::fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) &&
                     ::lstat(temp.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
                     mine.st_ino == named.st_ino && ::unlink(temp.c_str()) == 0;
  ::close(fd);
  return stale;
}

long markedTempOwner(std::string_view name, std::string_view file, std::string_view mark) {
  // "." file "." mark "." process id "." six characters
  const std::size_t head = 1 + file.size() + 1 + mark.size() + 1;
  if (mark.empty() || name.size() < head + 1 + 1 + 6 || name[0] != '.' ||
      lowerascii(name.substr(1, file.size())) != lowerascii(file) || name[1 + file.size()] != '.' ||
      name.substr(2 + file.size(), mark.size()) != mark || name[head - 1] != '.')
    return 0;
  const std::string_view rest = name.substr(head);
  const std::string_view digits = rest.substr(0, rest.size() - 7), tag = rest.substr(rest.size() - 6);
  if (rest[rest.size() - 7] != '.' || digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid;
}

struct StreamedFile::State {
  Pending p;
  FileSetOutcome out;
  Durability durable = Durability::Disk;
  int fd = -1;
  bool done = false;  // committed or failed for good
  FileIdentity* written = nullptr;
  std::uint64_t* hash = nullptr;
  ContentHash content;  // of what was written, when asked for
};

StreamedFile::StreamedFile(const fs::path& path, Durability durable)
    : StreamedFile(path, WriteOptions{durable, {}, nullptr, nullptr}) {}

StreamedFile::StreamedFile(const fs::path& path, const WriteOptions& options) : s_(std::make_unique<State>()) {
  Pending& p = s_->p;
  s_->durable = options.durable;
  s_->written = options.written;
  s_->hash = options.hash;
  p.given = path;
  p.target = landing(path);
  p.existed = exists(p.target.string());
  p.mark = std::string(options.mark);
  p.temp = newtemp(p);
  if (replaceable(p, s_->out)) s_->fd = openTemp(p, s_->out);
}

StreamedFile::~StreamedFile() {
  if (s_->fd >= 0) ::close(s_->fd);
  if (s_->p.tempmade) removefile(s_->p.temp);
  release(s_->p);
}

bool StreamedFile::write(std::string_view part) {
  State& s = *s_;
  if (s.fd < 0 || !s.out.ok) return false;
  if (s.hash) s.content.add(part);
  if (int err = writeall(s.fd, part)) {
    recordFailure(s.out, s.p.target, "cannot write " + s.p.target.string(), err);
    ::close(s.fd);
    s.fd = -1;
    return false;
  }
  return true;
}

bool StreamedFile::commit() {
  State& s = *s_;
  if (s.done) return s.out.ok && s.p.replaced;
  s.done = true;
  auto fail = [&] {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    if (s.p.tempmade && removefile(s.p.temp)) s.p.tempmade = false;
    release(s.p);
    return false;
  };
  if (s.fd < 0 || !s.out.ok) return fail();
  const int fd = s.fd;
  s.fd = -1;
  if (!finishTemp(s.p, fd, s.out, s.durable)) return fail();
  int err = injected(FileStep::Replace, s.p.target);
  if (err == 0 && ::rename(s.p.temp.c_str(), s.p.target.c_str()) != 0) err = errno;
  if (err != 0) {
    recordFailure(s.out, s.p.target, "cannot replace " + s.p.target.string(), err);
    return fail();
  }
  s.p.tempmade = false;
  s.p.replaced = true;
  release(s.p);
  if (s.written) *s.written = s.p.written;
  if (s.hash) *s.hash = s.content.value();
  if (s.durable == Durability::Disk) syncFolder(folderOf(s.p.target));
  return true;
}

bool StreamedFile::ok() const { return s_->out.ok; }

const std::string& StreamedFile::error() const { return s_->out.message; }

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
