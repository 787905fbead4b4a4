#pragma once
// What the file helpers share among their sources: the faults tests inject,
// the words for what stands at a path, the steps of a replacement, the
// journal of a set and the lock of its folder.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/filenames.h"
#include "platform/io/folderlock.h"
#include "platform/io/readfile.h"
#include "platform/io/replace.h"

namespace pio::detail {

// ---- reading (readfile.cpp) ----

// Error number injected for opening `file` for reading (setReadFault); 0
// for none.
int injectedread(const std::filesystem::path& file);

// What stands at a path instead of a regular file, in the words of the
// system's reasons; empty for a regular file.
std::string notafile(mode_t mode);

// " (a link to <target>)" when `path` is a symbolic link; empty otherwise.
// `nowhere`: the link leads to nothing.
std::string linknote(const std::filesystem::path& path, bool nowhere = false);

// Whether `path` is a symbolic link that leads to nothing: its target,
// or one on the way, does not exist (a share not mounted, a folder moved).
bool leadsnowhere(const std::filesystem::path& path);

// Reads a regular file whole, saying in `why` why it failed and in
// `absent` whether nothing is there; `inject`: subject to the injected read
// faults (readRegularFile), or not (readWholeFile).
bool readwhole(const std::filesystem::path& path, std::string& out, std::string* why, bool* absent,
               FileIdentity* identity, std::size_t limit, bool inject);

// ---- replacing (replace.cpp) ----

// Error number injected for a step by a test (setFileFault); 0 for none.
int injected(FileStep step, const std::filesystem::path& file);

// The folder of `p`, "." for a bare name.
std::string folderOf(const std::filesystem::path& p);

// The file a write to `path` lands in: a symbolic link is followed, so the
// link stays and its target is replaced.
std::filesystem::path landing(const std::filesystem::path& path);

// Whether anything stands at `p` (a link not followed).
bool exists(const std::string& p);

// Removes a file of the replacement; a missing file is no error.
bool removefile(const std::string& p);

// fsync, unless a test said not to wait for the disk (setWaitForDisk).
int syncfile(int fd);
void syncFolder(const std::string& folder);

// Writes all of `data` to `fd`; the error number of a write that failed, 0
// when all went.
int writeall(int fd, std::string_view data);

// One file of a set on its way.
struct Pending {
  std::filesystem::path given;   // the path asked for (a link stays a link)
  std::filesystem::path target;  // where the content goes (links followed)
  std::string mark;              // the temporary is named by markedTemp with it (empty: tempname)
  std::string temp;              // the temporary with the new content
  std::string kept;              // the previous version, kept until the end; empty: none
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

// Removes what a replacement left of its temporaries and kept versions.
void removeLeftovers(std::vector<Pending>& set);

// ---- the journal (journal.cpp) ----

// The states of a journal: "prepare", the temporaries and kept versions
// are being made; "replace", all are made and the targets are being
// replaced; "done", all targets are replaced and what is left is removed.
// ("restore", written by earlier versions while they undid a failed
// replacement, goes back as "replace" does.)
enum class JournalState { Prepare, Replace, Restore, Done };

// Writes the journal of `set` in `state`, replacing the one there; 0, or
// the error number of the step that failed.
int writeJournal(const std::filesystem::path& journal, JournalState state, const std::vector<Pending>& set);

// Why what stands under the journal's name is no journal that a save
// wrote; empty when nothing stands there, or a journal (or one that cannot
// be read to tell).
std::string notajournal(const std::filesystem::path& journal);

// Puts right the set of an interrupted replacement from its journal;
// `held`: the folder's lock is held, so that the journal's temporaries
// there are leftovers.
FileSetRecovery recoverLocked(const std::filesystem::path& journal, bool held);

// ---- the lock of the folder (folderlock.cpp) ----

// Holds an exclusive lock on a folder while a set with a journal is
// replaced or recovered there (`shared`: a shared one, while sets are read
// there). Another process that holds it is waited for as the LockWait
// says; a folder that cannot be opened to be locked (one that can be
// written but not read) or a file system without locks leaves it
// Unlockable.
class FolderLock {
 public:
  FolderLock(const std::string& folder, const LockWait& wait, bool shared = false);
  // Makes the exclusive lock held a shared one, waiting as the LockWait
  // says where a replacement took the folder in between. False when that
  // wait was given up (Busy): the lock is then let go.
  bool share(const LockWait& wait);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }
  FileSetLock::State state() const { return state_; }
  const std::string& reason() const { return reason_; }
  std::chrono::milliseconds waited() const { return waited_; }

 private:
  void unlockable(int err);
  // Takes the lock (`how`: LOCK_EX or LOCK_SH) on the open folder, waiting
  // as `wait` says; false when it was given up or cannot be taken.
  bool take(const LockWait& wait, int how);
  // Lets go of the folder: Busy, what held it and how long was waited.
  void giveup(const std::string& holder, std::chrono::milliseconds waited);
  std::string folder_;
  int fd_ = -1;
  FileSetLock::State state_ = FileSetLock::State::Held;
  std::string reason_;
  std::chrono::milliseconds waited_{0};
};

}  // namespace pio::detail
