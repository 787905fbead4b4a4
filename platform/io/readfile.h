#pragma once
// Reading files: what stands at a path, a regular file read whole and
// refused whole when it cannot be, and the identity of what was read.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pio {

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

}  // namespace pio
