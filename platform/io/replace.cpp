#include "platform/io/replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "platform/io/digest.h"
#include "platform/io/files_internal.h"

namespace pio {

namespace fs = std::filesystem;
using namespace detail;

namespace {

std::mutex faultMutex;
std::function<int(FileStep, const fs::path&)> faultHook;
std::atomic<bool> waitForDisk{true};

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
  return detail::folderOf(target) + "/." + target.filename().string() + "." + randomtag();
}

}  // namespace

int detail::injected(FileStep step, const fs::path& file) {
  std::function<int(FileStep, const fs::path&)> f;
  {
    std::lock_guard<std::mutex> lock(faultMutex);
    f = faultHook;
  }
  return f ? f(step, file) : 0;
}

std::string detail::folderOf(const fs::path& p) {
  return p.parent_path().empty() ? std::string(".") : p.parent_path().string();
}

fs::path detail::landing(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path target = fs::weakly_canonical(path, ec);
  return ec ? path : target;
}

bool detail::exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

bool detail::removefile(const std::string& p) {
  if (p.empty()) return true;
  if (injected(FileStep::Remove, p) != 0) return false;
  return ::unlink(p.c_str()) == 0 || errno == ENOENT;
}

int detail::syncfile(int fd) { return waitForDisk ? ::fsync(fd) : 0; }

void detail::syncFolder(const std::string& folder) {
  if (!waitForDisk) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int detail::writeall(int fd, std::string_view data) {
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

void detail::removeLeftovers(std::vector<Pending>& set) {
  for (Pending& p : set) {
    if (p.tempmade && removefile(p.temp)) p.tempmade = false;
    if (p.keptmade && removefile(p.kept)) p.keptmade = false;
  }
}

namespace {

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

// Lets go of the locks of a set's temporaries when the replacement ends,
// each temporary in place or removed by then.
struct Releasing {
  std::vector<Pending>& set;
  ~Releasing() {
    for (Pending& p : set) release(p);
  }
};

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

}  // namespace pio
