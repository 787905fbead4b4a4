// The lock of a file set's folder: how a wait for it is told and given up,
// the shared lock that reads a set, and what holds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/files.h"
#include "support/files.h"

namespace fs = std::filesystem;
using namespace pio;
using std::chrono::milliseconds;

namespace {

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pio_folderlock_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "m.tek", std::ios::binary) << "old tek";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::vector<FileReplacement> newset() const { return {{dir / "m.tek", "new tek"}}; }
  fs::path dir;
  fs::path journal() const { return dir / "m.journal"; }
};

// A wait for the folder that another process holds is told at once, with
// what holds it, and then as it goes on, long before the caller would ask
// whether to wait on; the one told can give the wait up at any moment
// (nothing is written), and hears when the wait has ended, either way.
TEST_F(FolderLockTest, AWaitIsToldAtOnceAndCanBeGivenUpAtAnyMoment) {
  testfiles::FolderHeldElsewhere other(dir);
  ASSERT_TRUE(other.held());
  const std::string holder = lockHolder(dir);
  ASSERT_FALSE(holder.empty());
  std::vector<std::string> holders;
  std::vector<milliseconds> told;
  int done = 0, asked = 0;
  LockWait wait;
  wait.patience = std::chrono::seconds(20);
  wait.again = [&](const std::string&, milliseconds) { return ++asked, true; };
  wait.waiting = [&](const std::string& h, milliseconds waited) {
    holders.push_back(h);
    told.push_back(waited);
    return told.size() < 4;
  };
  wait.done = [&] { ++done; };
  const auto start = std::chrono::steady_clock::now();
  {
    FileSetLock lock(journal(), wait);
    EXPECT_EQ(lock.state(), FileSetLock::State::Busy);
    EXPECT_EQ(lock.reason(), holder);
    EXPECT_LT(lock.waited(), milliseconds(2000));
    EXPECT_FALSE(replaceFileSet(newset(), lock).ok);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  ASSERT_EQ(told.size(), 4u);
  EXPECT_LT(told[0], milliseconds(500));
  EXPECT_EQ(holders, std::vector<std::string>(4, holder));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(testfiles::readFile(dir / "m.tek"), "old tek");

  // Waited on, the lock is taken once the other process lets go.
  told.clear();
  done = 0;
  wait.waiting = [&](const std::string&, milliseconds waited) {
    told.push_back(waited);
    if (told.size() == 2) other.release();
    return true;
  };
  const FileSetOutcome r = replaceFileSet(newset(), journal(), wait);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_GE(told.size(), 2u);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(testfiles::readFile(dir / "m.tek"), "new tek");

  // A folder no one holds is taken without a word.
  told.clear();
  done = 0;
  EXPECT_EQ(FileSetLock(journal(), wait).state(), FileSetLock::State::Held);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(done, 0);
}

// The lock to read a set with is shared: readers go on side by side, and a
// replacement waits until every reader has let go. Taking it puts right
// what an interrupted replacement left first, and says what it found.
TEST_F(FolderLockTest, ReadersShareTheLockAndAReplacementWaitsForThem) {
  LockWait brief;
  brief.patience = milliseconds(80);
  {
    FileSetLock first(journal(), brief, FileSetLock::Access::Read);
    ASSERT_EQ(first.state(), FileSetLock::State::Held);
    FileSetLock second(journal(), brief, FileSetLock::Access::Read);
    EXPECT_EQ(second.state(), FileSetLock::State::Held);
    // A replacement from another thread, as from another process: the
    // folder's lock is that of each open folder.
    FileSetOutcome r;
    std::thread writer([&] { r = replaceFileSet(newset(), journal(), brief); });
    writer.join();
    EXPECT_TRUE(r.busy);
    EXPECT_EQ(testfiles::readFile(dir / "m.tek"), "old tek");
    // What holds it is named as a reader is.
    EXPECT_EQ(lockHolder(dir), "this program (process " + std::to_string(::getpid()) + ")");
  }
  const FileSetOutcome r = replaceFileSet(newset(), journal(), brief);
  EXPECT_TRUE(r.ok) << r.message;

  // A save cut short before it replaced anything: the reader's lock puts
  // the set back as it was and tells so.
  std::ofstream(journal(), std::ios::binary) << "file set journal\nprepare\n0\n";
  FileSetLock reader(journal(), brief, FileSetLock::Access::Read);
  EXPECT_EQ(reader.state(), FileSetLock::State::Held);
  EXPECT_EQ(reader.recovery().code, FileSetRecovery::Code::Unchanged);
  EXPECT_FALSE(fs::exists(journal()));
}

// The line of the system's list of locks that holds the folder's lock, as
// the list gives it on a file system whose files tell stat another device
// than the list names (a subvolume of btrfs): the number of the device
// replaced.
std::string onanotherdevice(const std::string& locks, const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return {};
  char want[64];
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string out = locks;
  const std::size_t at = out.find(want);
  if (at == std::string::npos) return {};
  const std::size_t inode = out.find(':', out.find(':', at) + 1);
  out.replace(at, inode - at, ::major(st.st_dev) == 0x99 ? "00:98" : "00:99");
  return out;
}

// What holds the lock is named where the list of locks names the folder
// by another device than stat tells (btrfs), and where the process that
// took the lock has ended and a process it started keeps it: the process
// that holds it, never none or the one that ended.
TEST_F(FolderLockTest, TheProcessThatKeepsTheLockIsNamed) {
  {
    testfiles::FolderHeldElsewhere other(dir);
    ASSERT_TRUE(other.held());
    std::string locks;
    ASSERT_TRUE(readWholeFile("/proc/locks", locks));
    const std::string moved = onanotherdevice(locks, dir);
    ASSERT_FALSE(moved.empty()) << locks;
    const std::string named = lockHolderIn(dir, moved);
    EXPECT_EQ(named.rfind("process " + std::to_string(other.pid()) + " (", 0), 0u) << named;
    // A file of another device that has the folder's number, held by a
    // process that does not hold the folder, is not the folder.
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    const std::string stranger =
        "1: FLOCK  ADVISORY  WRITE 1 00:97:" + std::to_string(static_cast<unsigned long long>(st.st_ino)) + " 0 EOF\n";
    const std::string none = lockHolderIn(dir, stranger);
    EXPECT_EQ(none.find("process 1 "), std::string::npos) << none;
  }

  // A holder that took the lock, handed its open folder to a child and
  // ended.
  int ready[2], hold[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const std::string path = dir.string();
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    const pid_t keeper = ::fork();
    if (keeper == 0) {
      const int pid = static_cast<int>(::getpid());
      if (::write(ready[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
      char c;
      while (::read(hold[0], &c, 1) < 0) {
      }
      ::_exit(0);
    }
    ::_exit(keeper > 0 ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  int keeper = 0;
  ASSERT_EQ(::read(ready[0], &keeper, sizeof keeper), static_cast<ssize_t>(sizeof keeper));
  ::close(ready[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(parent, &status, 0), parent);
  const std::string named = lockHolder(dir);
  // The keeper is no child of this process: it ends once the pipe closes.
  ::close(hold[1]);
  EXPECT_EQ(named.rfind("process " + std::to_string(keeper) + " (", 0), 0u) << named;
  EXPECT_EQ(named.find(std::to_string(parent)), std::string::npos) << named;
}

}  // namespace
