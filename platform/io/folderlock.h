#pragma once
// The lock of a file set's folder, which saves, opens and recoveries of
// the sets there take while they work with the files, and how a program
// waits for it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pio {

// How long a program waits for the lock of a model's folder that another
// process holds before it asks whether to wait on, or gives up where no
// one can be asked: 10 seconds, the time a save of a large model takes on
// a slow disk. Tests set a shorter one.
std::chrono::milliseconds lockPatience();
void setLockPatience(std::chrono::milliseconds patience);

// How a program waits for the lock of a folder that another process holds.
struct LockWait {
  // How long it waits before `again` is asked.
  std::chrono::milliseconds patience = lockPatience();
  // Asked each time `patience` has passed without the lock, with what
  // holds it (lockHolder) and how long this program has waited so far:
  // true waits as long again, false gives up. Empty: give up.
  std::function<bool(const std::string& holder, std::chrono::milliseconds waited)> again;
};

// What holds the lock (flock) of the file or folder `path`, where the
// system tells it (/proc/locks): "process 4242 (calvorn) of the user ann";
// "this program (process 4242)" when it is this process. Empty when it
// cannot be told: no lock is held, the list of locks cannot be read, or
// the holder runs on another machine that shares the folder.
std::string lockHolder(const std::filesystem::path& path);

// The lock that replaceFileSet with a journal holds on the folder of the
// set, taken by a caller that decides what to write from the files there:
// while it is held no replacement with a journal in that folder runs, so
// that what the caller read is what its replacement (replaceFileSet with
// the lock) replaces. Taking it waits for the replacements running there
// and then puts right what an interrupted replacement of the set left, as
// recoverFileSet does. The lock goes when the object ends (or its process
// does). While it is held, the replacement that is to run under it is
// the only one of this process in the folder: another would wait for it.
//
// Another process may hold the lock: it is waited for as `wait` says, and
// given up when that says so (Busy). A folder whose lock cannot be taken
// at all (one that can be written but not read, a file system without
// locks) is Unlockable: the caller goes on without it, or not.
class FileSetLock {
 public:
  enum class State { Held, Busy, Unlockable };
  explicit FileSetLock(const std::filesystem::path& journal, const LockWait& wait = {});
  ~FileSetLock();
  FileSetLock(const FileSetLock&) = delete;
  FileSetLock& operator=(const FileSetLock&) = delete;
  const std::filesystem::path& journal() const { return journal_; }
  State state() const;
  // Busy: what held the lock (lockHolder); Unlockable: the system's reason.
  const std::string& reason() const;
  // How long the lock was waited for (Busy: as long as the caller was to
  // wait).
  std::chrono::milliseconds waited() const;

 private:
  struct Held;
  std::filesystem::path journal_;
  std::unique_ptr<Held> held_;
};

}  // namespace pio
