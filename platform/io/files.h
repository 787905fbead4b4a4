#pragma once
// File helpers shared by both programs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pio {

// `s` with the ASCII capitals made small, as file names are compared
// without regard to case.
std::string lowerascii(std::string_view s);

// The file `name` in `folder`, matched without regard to case ("frame.TEK"
// finds "frame.tek"). An exact match wins. Empty when there is none.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// A model file: `base` (path and base name) plus `ext`, found without regard
// to case when it exists; otherwise `base` + `ext` as given. A regular file
// (a link followed) is found first; where there is none, whatever else
// stands under such a name (a folder, a device, a link that leads nowhere)
// is, so that a reader says what it is rather than take it for a missing
// file, and a writer does not put a file beside it under another case.
//
// A file whose base name is another model's (the same letters in another
// case, with a ".tek" of its own, beside a `base` with its own ".tek") is
// that model's, never this one's: two such models in one folder neither
// read nor write nor remove each other's files.
std::filesystem::path modelFile(const std::filesystem::path& base, std::string_view ext);

// Whether `name`, a file of `folder` whose name is `stem` and an extension
// in some case (or a hidden temporary "." + that), belongs to another model:
// its base name is `stem` in another case, and both that spelling and
// `stem` have a ".tek" (in any case) of their own in `folder`.
bool anothermodels(const std::filesystem::path& folder, std::string_view stem, std::string_view name);

// What tells one version of a file from another without reading it: its
// size, its time of last change and its file number. A file replaced by a
// rename has a new number even where the coarse clock of file times gives
// it the time of the file it replaced.
struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // nanoseconds since the epoch
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (a link followed); empty when there is
// no such file or it is no plain file.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// Whole regular file (a link followed) into `out`, by one read of the size
// the file has. False when the file cannot be read; `out` is then left as
// it was. Anything but a regular file is refused unread, as readRegularFile
// refuses it: a device may never end, a pipe never answer. A file longer
// than `limit` bytes is refused too, unread beyond the limit. `identity`,
// when given, receives the identity of the file that was read (the one
// opened, whatever replaced it since).
bool readWholeFile(const std::filesystem::path& path, std::string& out, FileIdentity* identity = nullptr,
                   std::size_t limit = SIZE_MAX);

// ---- files read as model, control or result files ----

// What stands at a path that a program is to read as one of its files:
// nothing (no such file), a regular file (a link followed) that this
// process can open, or something it cannot read as a file: also a link
// that leads nowhere (a share not mounted, a project moved), which is not
// to be taken for a file the model does without.
enum class Presence { Absent, File, Unreadable };

// What stands at `path`; `why`, when given, gets the reason for Absent and
// Unreadable: the system's ("No such file or directory", "Permission
// denied", "Is a directory", "File name too long") or what stands there
// instead of a regular file ("Is a character device, not a regular file"),
// followed for a link by its target ("(a link to /dev/tty1)", "(a link to
// /mnt/share/m.knk, which leads nowhere)"). Anything but a regular file is
// told by its kind without being opened: opening a device may have
// effects of its own.
Presence probeFile(const std::filesystem::path& path, std::string* why = nullptr);

// Reads the regular file `path` (a link followed) whole. False when it
// cannot, with the reason as probeFile gives it in `why` and, in
// `absent`, whether nothing is there. Anything but a regular file (a
// folder, a device, a pipe) is refused unread: a device may never end, a
// pipe never answer. `identity` and `limit` as readWholeFile takes them
// (a file longer than the limit: "File too large").
bool readRegularFile(const std::filesystem::path& path, std::string& out, std::string* why = nullptr,
                     bool* absent = nullptr, FileIdentity* identity = nullptr, std::size_t limit = SIZE_MAX);

// The regular file `path` (a link followed) open for reading as
// std::fopen(path, "rb") opens it; null when it cannot be opened, or is
// anything but a regular file, which is refused unopened as readRegularFile
// refuses it (`why`, when given, says why as probeFile does).
std::FILE* openRegularFile(const std::filesystem::path& path, std::string* why = nullptr);

// For tests: makes opening a regular file for reading fail, as a file
// without read permission does for every user but the superuser. The
// function is called with each regular file probeFile or readRegularFile
// opens, and with each folder whose lock a save or a recovery of a file set
// takes (FileSetLock); a non-zero return is taken as the open failing with
// that error number. An empty function (the default) injects nothing.
void setReadFault(std::function<int(const std::filesystem::path&)> fault);

// A number of bytes as a user reads it: "4.00 GiB (4294967296 bytes)",
// "310 bytes".
std::string bytestext(std::uint64_t bytes);
// A limit as a user reads it: whole units where it is a whole number of
// them ("256 MiB"), else as bytestext.
std::string limittext(std::uint64_t bytes);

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

// ---- the lock of a file set's folder ----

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

// The program folder: the folder of the running executable, unless the
// start-up or a test set another one.
std::filesystem::path programFolder();
void setProgramFolder(const std::filesystem::path& folder);

}  // namespace pio
