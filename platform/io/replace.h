#pragma once
// Replacing files: one file or a whole set, all or nothing, with a
// journal that puts a set right after a crash.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io/folderlock.h"
#include "platform/io/readfile.h"

namespace pio {

// How long a replacement waits: until the disk holds the new content (files
// a crash of the machine must not take, the model files above all), or
// until the file system holds it (work and result files that a run makes
// again). Either way a process that dies midway leaves the old file or the
// new one, never a part.
enum class Durability { Disk, FileSystem };

// Replaces `path` with `content` atomically: writes a temporary file in the
// same folder, flushes it (to the disk with Durability::Disk) and renames
// it over the target. On failure the previous file is left as it was, the
// temporary is removed, and `error` (if given) says why. A symbolic link is
// followed: its target is replaced and the link stays; a replaced file
// keeps its permissions. Only a regular file is replaced: a folder, a
// device, a pipe or a socket at `path`, or at the end of its link, is
// refused by name before anything is written (no temporary is made beside
// it).
bool atomicWrite(const std::filesystem::path& path, std::string_view content,
                 std::string* error = nullptr, Durability durable = Durability::Disk);

// How atomicWrite names its temporary and what it tells of the new file.
struct WriteOptions {
  Durability durable = Durability::Disk;
  // The temporary is markedTemp(path, mark) instead of ".<name>.XXXXXX":
  // a program that clears away its own stale temporaries tells them by it.
  std::string_view mark;
  // Receive the identity of the new file as it was written, before it
  // replaced the target, and the pio::contenthash of its content.
  FileIdentity* written = nullptr;
  std::uint64_t* hash = nullptr;
};
bool atomicWrite(const std::filesystem::path& path, std::string_view content, std::string* error,
                 const WriteOptions& options);

// A name for a new temporary beside `target` that says whose it is:
// ".<name>.<mark>.<process id>.<six characters>".
std::filesystem::path markedTemp(const std::filesystem::path& target, std::string_view mark);

// The process that made `name`, when `name` is a temporary that markedTemp
// gives the file named `file` (compared without regard to case) under
// `mark`; 0 when it is none. The number says nothing of whether that
// process still writes it: it names a process of the machine, and of the
// process namespace, that made it.
long markedTempOwner(std::string_view name, std::string_view file, std::string_view mark);

// Every temporary that atomicWrite, replaceFileSet and StreamedFile write
// holds a lock (flock) from its creation until it has replaced its target
// or is removed; the system lets go of it when the writing process ends,
// however it ends. Every process that shares the folder sees the lock, also
// one in another process namespace, and, where the file system passes locks
// on, one on another machine.
//
// Removes the temporary `temp` when no process holds its lock: the process
// that wrote it ended before the temporary replaced its target. True when
// it was removed; false when it is still being written, or there is no
// telling (it cannot be opened, or its file system has no locks).
bool removeStaleTemp(const std::filesystem::path& temp);

// A file replaced as atomicWrite replaces it, its content written in parts
// as it is made, so that a large result is never held whole in memory: the
// parts go to a temporary beside the target, and commit() gives it its
// permissions and renames it over the target. A file destroyed before its
// commit removes the temporary and leaves the target as it was.
class StreamedFile {
 public:
  explicit StreamedFile(const std::filesystem::path& path, Durability durable = Durability::Disk);
  // The temporary named, and what commit() tells of the new file, as
  // `options` say (the places it names must outlive the commit).
  StreamedFile(const std::filesystem::path& path, const WriteOptions& options);
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // Appends `part`. False when it or an earlier step failed; nothing is
  // written after a failure.
  bool write(std::string_view part);
  // Replaces the target with what was written. False when that or any
  // write failed; the temporary is then removed.
  bool commit();
  // No step failed so far.
  bool ok() const;
  // What failed, with the file and the system's reason.
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// One file of a set that is replaced as a whole.
struct FileReplacement {
  std::filesystem::path path;
  std::string content;
};

// What became of a file set.
struct FileSetOutcome {
  bool ok = true;
  std::filesystem::path file;  // the file whose write or replacement failed
  std::string reason;          // the system's reason
  std::string message;         // what failed, with the file and the reason
  bool permissions = false;    // the new file could not take the permissions it must have
  // Files that were replaced and could not be put back, each with the
  // copy of its previous version that was kept (empty: it did not exist).
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> notrestored;
  // The journal stays beside the set: the next recovery puts these files
  // back.
  bool journalkept = false;
  // Something that no save wrote stands under the journal's name (a
  // folder, a pipe, a device, a link to one or one that leads nowhere, a
  // file that is no journal; `file`, and `reason` says what it is):
  // nothing was written.
  bool journalblocked = false;
  // Another process held the folder's lock longer than the caller waited:
  // nothing was written (`holder` as lockHolder gives it).
  bool busy = false;
  std::string holder;
};

// Replaces every file of the set or none: all contents are written to
// temporaries beside their targets first; only when all were written are
// the targets replaced, each by a rename, with the previous versions kept
// until the end. When a replacement fails, the files already replaced are
// put back and files that did not exist before are removed again, so the
// set on disk is as it was. Symbolic links are followed as by atomicWrite,
// and a target that is no regular file refuses the set before anything is
// written.
//
// With a `journal` (a file beside the set, named after it), a crash of the
// program cannot leave a mixed set either: the journal names the set's
// temporaries and kept versions while they exist and says how far the
// replacement went; recoverFileSet puts the set right from it. Until every
// target is replaced and the journal says so, that is the set as it was:
// a replacement that fails, also one whose own undoing fails, leaves a
// journal that puts the previous files back, never one that completes it.
// Saves that name the same journal's folder run one at a time; one waits
// for another as `wait` says, and gives up (busy) when it says so.
FileSetOutcome replaceFileSet(const std::vector<FileReplacement>& files,
                              const std::filesystem::path& journal = {}, const LockWait& wait = {});

// The mark of the temporaries of a journal in their names (markedTemp):
// ".<journal name>.new.<process id>.<six characters>". A save or a
// recovery that holds the folder's lock removes those that a save made and
// left (and those of earlier versions that hold a journal), never a file
// that only looks like one by its name.
inline constexpr std::string_view kJournalTempMark = "new";

// replaceFileSet with the journal of `held`, whose lock the caller holds
// (or could not take: Unlockable). A lock that was given up (Busy) writes
// nothing.
FileSetOutcome replaceFileSet(const std::vector<FileReplacement>& files, const FileSetLock& held);

// What recoverFileSet found and did.
struct FileSetRecovery {
  enum class Code {
    None,       // no journal: no replacement was interrupted
    Unchanged,  // interrupted before any file was replaced; the set is as it was
    Completed,  // interrupted once every file was replaced; the leftovers are gone
    Restored,   // interrupted while the files were replaced, or put back; now all are old
    Failed,     // the journal cannot be read or the set cannot be put right
    NoJournal,  // what stands under the journal's name is no journal a save wrote
    Busy,       // another process held the folder's lock longer than the caller waited
  };
  Code code = Code::None;
  std::vector<std::filesystem::path> files;  // the files of the interrupted replacement
  // Failed: what went wrong, with the file; NoJournal: what stands there
  // ("Is a directory", "No such file or directory (a link to ..., which
  // leads nowhere)", "it holds 2.00 MiB (...), more than a journal holds
  // (1 MiB)", ...); Busy: what holds the lock (lockHolder).
  std::string reason;
  std::chrono::milliseconds waited{0};  // Busy: how long the lock was waited for
  // Failed: the journal itself cannot be read or acted on (damaged, or
  // naming files that are not its set's), so the set is left as it is.
  bool journalunread = false;
};

// Puts right the file set of an interrupted replaceFileSet from its
// journal, removes the temporaries and kept versions it names and then the
// journal. A journal that cannot be read, or names files that are not its
// set's (another folder, another name), is left alone: Failed. Anything
// under the journal's name that no save wrote (a folder, a device, a pipe,
// a link to one or one that leads nowhere, a file larger than any journal
// or one that does not begin as a journal) is left alone too: NoJournal.
// The folder's lock is waited for as `wait` says.
FileSetRecovery recoverFileSet(const std::filesystem::path& journal, const LockWait& wait = {});

// Whether `path` is an existing file that its permissions protect from
// writing (no write permission bit, or not writable for this user).
bool isWriteProtected(const std::filesystem::path& path);

// For tests: makes a step of the file replacements fail. The function is
// called before each step with the step and the file it works on; a
// non-zero return is taken as the step failing with that error number. An
// empty function (the default) injects nothing. Steps: writing a temporary,
// giving it the permissions of the file it replaces, keeping the previous
// version, writing the journal, renaming a temporary over its target,
// putting a previous version back, removing a temporary, kept version or
// journal.
enum class FileStep { Write, Mode, Keep, Journal, Replace, Restore, Remove };
void setFileFault(std::function<int(FileStep, const std::filesystem::path&)> fault);

// For tests: whether the file replacements wait until the disk holds what
// they wrote (fsync) before they go on; on by default. A test that kills
// replacements by the hundred turns it off: the order of the steps, which
// is what a killed process leaves, stays the same.
void setWaitForDisk(bool wait);

// Removes a file; a missing file is no error. False only when a file that
// exists could not be removed.
bool removeIfExists(const std::filesystem::path& path);

}  // namespace pio
