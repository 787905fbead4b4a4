// Replacing a set of files as a whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "support/pipes.h"

namespace fs = std::filesystem;
using namespace pio;

namespace {

class FileSet : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pio_fileset_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    setFileFault(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  // Every entry of the folder with its content (links as "-> target").
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string s;
      if (fs::is_symlink(e.symlink_status()))
        s = "-> " + fs::read_symlink(e.path()).string();
      else
        readWholeFile(e.path(), s);
      out[e.path().filename().string()] = s;
    }
    return out;
  }
  std::vector<FileReplacement> newset() const {
    return {{dir / "m.tek", "new tek"}, {dir / "m.vpl", "new vpl"}, {dir / "m.knk", "new knk"}};
  }
  fs::path dir;
};

// A failure at any step of any file leaves the folder exactly as it was:
// the files already replaced are put back, a file that was new is removed
// again, and no temporary or kept copy stays behind.
TEST_F(FileSet, AFailureAnywhereLeavesTheFolderAsItWas) {
  write("m.tek", "old tek");
  write("m.knk", "old knk");  // m.vpl does not exist yet
  const auto before = folder();
  for (FileStep step : {FileStep::Write, FileStep::Replace}) {
    for (const char* failing : {"m.tek", "m.vpl", "m.knk"}) {
      SCOPED_TRACE(std::string(failing) + (step == FileStep::Write ? " write" : " replace"));
      setFileFault([&](FileStep s, const fs::path& f) { return s == step && f.filename() == failing ? EIO : 0; });
      const FileSetOutcome r = replaceFileSet(newset());
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.file.filename(), failing);
      EXPECT_EQ(r.reason, std::strerror(EIO));
      EXPECT_TRUE(r.notrestored.empty());
      EXPECT_EQ(folder(), before);
    }
  }
  setFileFault(nullptr);
  ASSERT_TRUE(replaceFileSet(newset()).ok);
  EXPECT_EQ(folder(), (std::map<std::string, std::string>{
                          {"m.tek", "new tek"}, {"m.vpl", "new vpl"}, {"m.knk", "new knk"}}));
}

// When a file cannot be put back, the outcome names it and its previous
// version is kept where the outcome says.
TEST_F(FileSet, AFileThatCannotBePutBackIsNamedWithItsKeptCopy) {
  write("m.tek", "old tek");
  write("m.vpl", "old vpl");
  write("m.knk", "old knk");
  setFileFault([](FileStep s, const fs::path& f) {
    if (s == FileStep::Replace && f.filename() == "m.knk") return EIO;
    if (s == FileStep::Restore && f.filename() == "m.tek") return EIO;
    return 0;
  });
  const FileSetOutcome r = replaceFileSet(newset());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.notrestored.size(), 1u);
  EXPECT_EQ(r.notrestored[0].first, dir / "m.tek");
  std::string kept;
  ASSERT_TRUE(readWholeFile(r.notrestored[0].second, kept));
  EXPECT_EQ(kept, "old tek");
  const auto now = folder();
  EXPECT_EQ(now.at("m.vpl"), "old vpl");
  EXPECT_EQ(now.at("m.knk"), "old knk");
  EXPECT_EQ(now.size(), 4u);  // the three files and the kept copy
}

// A link is followed: its target gets the content, the link stays. A
// replaced file keeps its permissions.
TEST_F(FileSet, LinksAndPermissionsStay) {
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "m.tek", std::ios::binary) << "old";
  fs::create_symlink("real/m.tek", dir / "m.tek");
  fs::permissions(dir / "real" / "m.tek", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(replaceFileSet({{dir / "m.tek", "new"}, {dir / "m.vpl", "vpl"}}).ok);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "m.tek")));
  std::string s;
  ASSERT_TRUE(readWholeFile(dir / "real" / "m.tek", s));
  EXPECT_EQ(s, "new");
  EXPECT_EQ(fs::status(dir / "real" / "m.tek").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "m.tek");  // nothing left beside it
}

// A file written in blocks as its fields are made: the bytes are those the
// writer would hold whole; the target keeps its old content until the
// commit, a link and the permissions stay, and nothing is left beside it.
TEST_F(FileSet, StreamedFileHoldsWhatTheWriterWouldHold) {
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "m.NSR", std::ios::binary) << "old";
  fs::create_symlink("real/m.NSR", dir / "m.NSR");
  fs::permissions(dir / "real" / "m.NSR", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  FieldWriter whole;
  StreamedFile file(dir / "m.NSR", Durability::FileSystem);
  FieldWriter blocks(file, 16);
  for (FieldWriter* w : {&whole, &blocks}) {
    for (int i = 0; i < 50; ++i) w->integer(i).num(i / 7.0).text("r").endl();
    w->append("END\r\n");
  }
  std::string s;
  ASSERT_TRUE(readWholeFile(dir / "real" / "m.NSR", s));
  EXPECT_EQ(s, "old");
  EXPECT_LT(blocks.str().size(), 64u);  // handed over as it grew
  ASSERT_TRUE(blocks.flush());
  ASSERT_TRUE(file.commit()) << file.error();
  ASSERT_TRUE(readWholeFile(dir / "m.NSR", s));
  EXPECT_EQ(s, whole.str());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "m.NSR")));
  EXPECT_EQ(fs::status(dir / "real" / "m.NSR").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "m.NSR");
}

// A streamed file that fails (creating it, or replacing the target) or is
// given up before its commit leaves the folder as it was and says why.
TEST_F(FileSet, AStreamedFileThatFailsLeavesTheFolderAsItWas) {
  write("m.NSR", "old");
  const std::map<std::string, std::string> before = folder();
  for (FileStep step : {FileStep::Write, FileStep::Replace}) {
    SCOPED_TRACE(step == FileStep::Write ? "write" : "replace");
    setFileFault([&](FileStep st, const fs::path&) { return st == step ? EIO : 0; });
    StreamedFile file(dir / "m.NSR");
    FieldWriter w(file, 4);
    w.integer(1).integer(2).endl();
    w.flush();
    EXPECT_FALSE(file.commit());
    EXPECT_NE(file.error().find("m.NSR"), std::string::npos) << file.error();
    EXPECT_EQ(folder(), before);
  }
  setFileFault(nullptr);
  {
    StreamedFile file(dir / "m.NSR");
    ASSERT_TRUE(file.write("new"));
  }
  EXPECT_EQ(folder(), before);
}

// A temporary holds its lock while it is written: it is no stale one to
// remove, whatever its name says. Once its writer has ended without
// putting it in place (killed here), no process holds it and it goes.
TEST_F(FileSet, ATemporaryIsHeldWhileItIsWritten) {
  const auto temporaries = [&] {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind(".m.RVP.run.", 0) == 0) out.push_back(e.path());
    return out;
  };
  WriteOptions options;
  options.mark = "run";
  {
    StreamedFile file(dir / "m.RVP", options);
    ASSERT_TRUE(file.write("being written"));
    const std::vector<fs::path> t = temporaries();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(removeStaleTemp(t[0]));
    EXPECT_TRUE(fs::exists(t[0]));
    ASSERT_TRUE(file.commit()) << file.error();
  }
  EXPECT_TRUE(temporaries().empty());
  const pid_t writer = ::fork();
  if (writer == 0) {
    StreamedFile file(dir / "m.RVP", options);
    file.write("cut short");
    ::kill(::getpid(), SIGKILL);
  }
  ASSERT_GT(writer, 0);
  ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
  const std::vector<fs::path> left = temporaries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(removeStaleTemp(left[0]));
  EXPECT_TRUE(temporaries().empty());
  std::string s;
  ASSERT_TRUE(readWholeFile(dir / "m.RVP", s));
  EXPECT_EQ(s, "being written");
}

TEST_F(FileSet, WriteProtection) {
  write("free.tek", "x");
  write("locked.tek", "x");
  fs::permissions(dir / "locked.tek", fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink("locked.tek", dir / "link.tek");
  EXPECT_FALSE(isWriteProtected(dir / "free.tek"));
  EXPECT_TRUE(isWriteProtected(dir / "locked.tek"));
  EXPECT_TRUE(isWriteProtected(dir / "link.tek"));
  EXPECT_FALSE(isWriteProtected(dir / "missing.tek"));
}

// A journal field as the file layer writes it: its length, a colon, the bytes.
std::string field(const std::string& v) { return std::to_string(v.size()) + ":" + v; }

// A journal that names files outside its own set (another folder, another
// model's name, a "temporary" that is no temporary of its target) or that
// cannot be read is not acted on: the recovery fails, names the journal and
// every file stays as it is, the journal too.
TEST_F(FileSet, AJournalNamingOtherFilesIsNotActedOn) {
  write("m.tek", "tek");
  write("m.knk", "knk");
  write("other.tek", "other");
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "m.tek", std::ios::binary) << "sub";
  const std::string d = dir.string();
  auto entry = [&](const std::string& target, const std::string& temp) {
    return "0" + field(target) + field(target) + field(temp) + field("") + "\n";
  };
  const std::string head = "file set journal\nreplace\n1\n";
  const std::string journals[] = {
      head + entry(d + "/sub/m.tek", d + "/sub/.m.tek.abcdef"),   // another folder
      head + entry(d + "/other.tek", d + "/.other.tek.abcdef"),   // another model
      head + entry(d + "/m.tek", d + "/m.knk"),                   // no temporary of m.tek
      head + entry(d + "/m.tek", d + "/.m.tek.abc/ef"),
      "file set journal\nreplace\n2\n" + entry(d + "/m.tek", d + "/.m.tek.abcdef"),  // cut short
      "something else\n",
  };
  write(".m.tek.abcdef", "new tek");
  write(".other.tek.abcdef", "new other");
  for (const std::string& j : journals) {
    SCOPED_TRACE(j);
    write("m.journal", j);
    const auto before = folder();
    const FileSetRecovery r = recoverFileSet(dir / "m.journal");
    EXPECT_EQ(r.code, FileSetRecovery::Code::Failed);
    EXPECT_NE(r.reason.find((dir / "m.journal").string()), std::string::npos) << r.reason;
    EXPECT_EQ(folder(), before);
    std::string s;
    ASSERT_TRUE(readWholeFile(dir / "sub" / "m.tek", s));
    EXPECT_EQ(s, "sub");
  }
  // The same journal naming the set's own temporary is acted on: the
  // temporary has not replaced its target, so the set stays as it was and
  // the temporary goes with the journal.
  write("m.journal", head + entry(d + "/m.tek", d + "/.m.tek.abcdef"));
  const FileSetRecovery r = recoverFileSet(dir / "m.journal");
  EXPECT_EQ(r.code, FileSetRecovery::Code::Unchanged);
  EXPECT_EQ(r.files, std::vector<fs::path>{dir / "m.tek"});
  const auto now = folder();
  EXPECT_EQ(now.at("m.tek"), "tek");
  EXPECT_EQ(now.count("m.journal"), 0u);
  EXPECT_EQ(now.count(".m.tek.abcdef"), 0u);
}

// A storage that refuses every operation from any one of a replacement's
// steps on (as a crash there leaves it), then recovers: a replacement that
// said it failed leaves the set as it was once the journal is acted on,
// one that went through leaves the new set; a recovery never completes a
// replacement that said it failed, and nothing is left beside the set.
TEST_F(FileSet, AReplacementThatSaidItFailedIsPutBackByTheRecovery) {
  write("m.tek", "old tek");
  write("m.knk", "old knk");  // m.vpl does not exist yet
  const auto before = folder();
  const std::map<std::string, std::string> after = {{"m.tek", "new tek"}, {"m.vpl", "new vpl"}, {"m.knk", "new knk"}};
  bool failedlate = false;  // a replacement failed after a target was replaced
  for (int k = 1;; ++k) {
    SCOPED_TRACE("every step from step " + std::to_string(k) + " on fails");
    int steps = 0;
    bool replaced = false;
    setFileFault([&](FileStep s, const fs::path&) {
      if (++steps >= k) return EIO;
      replaced = replaced || s == FileStep::Replace;
      return 0;
    });
    const FileSetOutcome out = replaceFileSet(newset(), dir / "m.journal");
    setFileFault(nullptr);
    const FileSetRecovery r = recoverFileSet(dir / "m.journal");
    EXPECT_NE(r.code, FileSetRecovery::Code::Failed) << r.reason;
    EXPECT_EQ(folder(), out.ok ? after : before);
    if (!out.ok) {
      EXPECT_NE(r.code, FileSetRecovery::Code::Completed);
    }
    failedlate = failedlate || (!out.ok && replaced);
    if (out.ok && steps < k) break;  // no step failed
    ASSERT_TRUE(replaceFileSet({{dir / "m.tek", "old tek"}, {dir / "m.knk", "old knk"}}).ok);
    fs::remove(dir / "m.vpl");
  }
  EXPECT_TRUE(failedlate);
}

// The journal's own temporary is made new beside it under a name of its
// own, whatever stands under the names such temporaries had: a link to a
// file in another folder is not written through (that file stays as it
// was), a pipe is not waited on, a link that leads nowhere makes no file
// where it leads, and what cannot be removed (another user's file in a
// shared folder, a folder) is in no save's way. The save goes on and
// leaves nothing of its own behind. Only what stands under the journal's
// own name and can be no journal (a folder) fails the save, named for
// what it is, untouched.
TEST_F(FileSet, TheJournalsTemporaryIsMadeNewWhateverHasItsName) {
  const fs::path journal = dir / "m.journal", temp = dir / ".m.journal.new";
  fs::create_directories(dir / "elsewhere");
  const fs::path notes = dir / "elsewhere" / "notes.txt", gone = dir / "elsewhere" / "gone.txt";
  std::ofstream(notes, std::ios::binary) << "the user's own notes, 38 bytes long..";
  const std::string things[] = {"a link to a file elsewhere", "a pipe", "a link to a pipe", "a link that leads nowhere",
                                "a file a crash left"};
  for (const std::string& thing : things) {
    SCOPED_TRACE(thing);
    fs::remove_all(temp);
    fs::remove(dir / "pipe");
    if (thing == "a link to a file elsewhere") fs::create_symlink(notes, temp);
    if (thing == "a pipe") {
      ASSERT_TRUE(pipes::makepipe(temp));
    }
    if (thing == "a link to a pipe") {
      ASSERT_TRUE(pipes::makepipe(dir / "pipe"));
      fs::create_symlink(dir / "pipe", temp);
    }
    if (thing == "a link that leads nowhere") fs::create_symlink(gone, temp);
    if (thing == "a file a crash left") write(".m.journal.new", "file set journal\nprepare\n0\n");
    pipes::Watch watch({temp, dir / "pipe"}, pipes::Watch::Side::Writes);
    const FileSetOutcome r = replaceFileSet(newset(), journal);
    EXPECT_FALSE(watch.stop()) << "the save waited on the pipe";
    EXPECT_TRUE(r.ok) << r.message;
    std::string s;
    ASSERT_TRUE(readWholeFile(notes, s));
    EXPECT_EQ(s, "the user's own notes, 38 bytes long..");
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
    ASSERT_TRUE(readWholeFile(dir / "m.vpl", s));
    EXPECT_EQ(s, "new vpl");
  }
  // A leftover that cannot be removed, under the old name and under one a
  // save of now might give.
  fs::create_directories(temp / "inside");
  fs::create_directories(dir / ".m.journal.a1B2c3" / "inside");
  FileSetOutcome r = replaceFileSet({{dir / "m.tek", "newer tek"}}, journal);
  EXPECT_TRUE(r.ok) << r.message;
  std::string s;
  ASSERT_TRUE(readWholeFile(dir / "m.tek", s));
  EXPECT_EQ(s, "newer tek");
  EXPECT_TRUE(fs::is_directory(temp / "inside"));
  // A folder under the journal's name.
  fs::create_directories(journal / "inside");
  r = replaceFileSet({{dir / "m.tek", "newest tek"}}, journal);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.journalblocked);
  EXPECT_EQ(r.file, journal);
  EXPECT_EQ(r.reason, std::strerror(EISDIR));
  ASSERT_TRUE(readWholeFile(dir / "m.tek", s));
  EXPECT_EQ(s, "newer tek");
  EXPECT_TRUE(fs::is_directory(journal / "inside"));
  // Only the leftovers that could not be removed stay.
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename().string());
  std::sort(hidden.begin(), hidden.end());
  EXPECT_EQ(hidden, (std::vector<std::string>{".m.journal.a1B2c3", ".m.journal.new"}));
}

// A journal that is no file (a pipe, a link to a pipe or to a device that
// never ends, a link that leads nowhere) is not read: the recovery fails
// at once, naming the journal and what it is, lets go of the folder's
// lock, and leaves it where it is.
TEST_F(FileSet, AJournalThatIsNoFileIsRefusedAtOnce) {
  write("m.tek", "tek");
  const fs::path journal = dir / "m.journal", pipe = dir / "pipe";
  ASSERT_TRUE(pipes::makepipe(pipe));
  struct Case {
    const char* what;
    fs::path target;  // empty: the pipe itself is the journal
    std::string says;
  };
  const Case cases[] = {
      {"a pipe", {}, "Is a pipe, not a regular file"},
      {"a link to a pipe", pipe, "Is a pipe, not a regular file (a link to " + pipe.string() + ")"},
      {"a link to a device that never ends", "/dev/zero",
       "Is a character device, not a regular file (a link to /dev/zero)"},
      {"a link that leads nowhere", dir / "share" / "m.journal",
       std::string(std::strerror(ENOENT)) + " (a link to " + (dir / "share" / "m.journal").string() +
           ", which leads nowhere)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(journal);
    if (c.target.empty())
      ASSERT_TRUE(pipes::makepipe(journal));
    else
      fs::create_symlink(c.target, journal);
    pipes::Watch watch({journal, pipe});
    const FileSetRecovery r = recoverFileSet(journal);
    EXPECT_FALSE(watch.stop()) << "the recovery waited on the pipe";
    EXPECT_EQ(r.code, FileSetRecovery::Code::Failed);
    EXPECT_EQ(r.reason, "the journal " + journal.string() + " cannot be read: " + c.says);
    EXPECT_TRUE(fs::exists(fs::symlink_status(journal)));
    // The folder's lock is free again.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    ::close(fd);
  }
}

// A file whose place holds a link that leads nowhere is not replaced: the
// set is refused before anything is written, naming the link and where it
// leads; the link stays and nothing is made where it leads.
TEST_F(FileSet, ALinkThatLeadsNowhereIsNeitherReplacedNorWrittenThrough) {
  write("m.tek", "old tek");
  const fs::path gone = dir / "share" / "m.knk", moved = dir / "moved.vpl";
  fs::create_symlink(gone, dir / "m.knk");
  fs::create_symlink(moved, dir / "m.vpl");
  const auto before = folder();
  const FileSetOutcome r = replaceFileSet(newset(), dir / "m.journal");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.file, dir / "m.vpl");
  EXPECT_EQ(r.message, "cannot write " + (dir / "m.vpl").string() + ": " + std::strerror(ENOENT) + " (a link to " +
                           moved.string() + ", which leads nowhere)");
  std::string why;
  EXPECT_FALSE(atomicWrite(dir / "m.knk", "knk", &why));
  EXPECT_NE(why.find(gone.string() + ", which leads nowhere"), std::string::npos) << why;
  {
    StreamedFile f(dir / "m.knk");
    f.write("knk");
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(folder(), before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(moved)));
  EXPECT_FALSE(fs::exists(dir / "share"));
}

}  // namespace
