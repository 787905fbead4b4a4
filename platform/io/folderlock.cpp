#include "platform/io/folderlock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/io/files_internal.h"

namespace pio {

namespace fs = std::filesystem;
using namespace detail;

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

detail::FolderLock::FolderLock(const std::string& folder, const LockWait& wait) {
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

detail::FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void detail::FolderLock::unlockable(int err) {
  state_ = FileSetLock::State::Unlockable;
  reason_ = std::strerror(err);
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

}  // namespace pio
