#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/io/files_internal.h"

namespace pio {

namespace fs = std::filesystem;
using namespace detail;

// The journal of a file set is a text file: the line "file set journal", the state, the number of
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

namespace {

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
// made and left: named as a save names one (with the mark and the number
// of its process), a regular file (not a link), and holding the beginning
// of a journal, or nothing at all (a save that ended between making it and
// writing it). A file that only looks like one by its name is the user's:
// a copy of a journal under a name of the user's choosing
// (".<journal name>.backup", ".<journal name>.new") stays.
bool leftjournaltemp(const fs::path& path, const std::string& journalname) {
  if (markedTempOwner(path.filename().string(), journalname, kJournalTempMark) <= 0) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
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

}  // namespace

// What stands under the journal's name, in the words of the system's
// reasons: a folder, a pipe, a device or a socket, a link to one, a link
// that leads nowhere or round in a loop, a file larger than any journal, a
// file that does not begin as a journal does. A file that cannot be read
// to tell is left to its reader, which says why.
std::string detail::notajournal(const fs::path& journal) {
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

int detail::writeJournal(const fs::path& journal, JournalState state, const std::vector<Pending>& set) {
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

namespace {

// False when the journal cannot be read or is damaged: `why` then says
// why ("Input/output error", "it is cut short: it ends within the entry of
// file 3 of 11").
bool readJournal(const fs::path& journal, JournalState& state, std::vector<Pending>& set, std::string* why) {
  std::string text;
  if (!readwhole(journal, text, why, nullptr, nullptr, kJournalLimit, false)) return false;
  auto damaged = [&](const std::string& what) {
    if (!why) return false;
    // Bytes of nothing where text belongs: what a crash of the machine
    // leaves of a file whose blocks never reached the disk.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
      *why = "it holds bytes of zero from byte " + std::to_string(nul + 1) + " of its " +
             bytestext(text.size()) + " on, where a save writes text";
    else
      *why = what;
    return false;
  };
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
  if (!line(head) || head != "file set journal") return damaged("it does not begin as a journal of a save does");
  if (!line(st) || !line(count)) return damaged("it is cut short: it ends before the number of its files");
  if (st == "prepare")
    state = JournalState::Prepare;
  else if (st == "replace")
    state = JournalState::Replace;
  else if (st == "restore")
    state = JournalState::Restore;
  else if (st == "done")
    state = JournalState::Done;
  else
    return damaged("its second line names no state of a save");
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos)
    return damaged("its third line is no number of files");
  const int n = std::stoi(count);
  set.assign(static_cast<std::size_t>(n), Pending{});
  for (int k = 0; k < n; ++k) {
    Pending& p = set[static_cast<std::size_t>(k)];
    const std::string within = " the entry of file " + std::to_string(k + 1) + " of " + std::to_string(n);
    const std::string cut = "it is cut short: it ends within" + within;
    if (pos >= text.size()) return damaged(cut);
    if (text[pos] != '0' && text[pos] != '1') return damaged("it is damaged at" + within);
    p.existed = text[pos++] == '1';
    std::string given, target;
    if (!field(given) || !field(target) || !field(p.temp) || !field(p.kept))
      return damaged(pos >= text.size() || text.find('\n', pos) == std::string::npos ? cut
                                                                                      : "it is damaged at" + within);
    if (pos >= text.size()) return damaged(cut);
    if (text[pos] != '\n') return damaged("it is damaged at" + within);
    ++pos;
    p.given = given;
    p.target = target;
  }
  if (pos != text.size()) return damaged("it goes on after the entry of its last file");
  return true;
}

// Whether `name` (a file name) is `stem` followed by "." and one more
// extension (the stem without regard to case, as model files are found).
bool setmember(const std::string& name, const std::string& stem) {
  return name.size() > stem.size() + 1 && lowerascii(name.substr(0, stem.size())) == lowerascii(stem) &&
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

}  // namespace

FileSetRecovery detail::recoverLocked(const fs::path& journal, bool held) {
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
  const bool read = readJournal(journal, state, set, &why);
  if (read && !plausible(journal, set)) why = "it names files that are not of its set";
  if (!read || !why.empty()) {
    r.code = FileSetRecovery::Code::Failed;
    r.journalunread = true;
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

}  // namespace pio
