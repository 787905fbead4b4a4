// Replacing a set of files as a whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "support/files.h"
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

// A wait of `patience`, asking `again` after it.
LockWait waitfor(std::chrono::milliseconds patience,
                 std::function<bool(const std::string&, std::chrono::milliseconds)> again) {
  LockWait w;
  w.patience = patience;
  w.again = std::move(again);
  return w;
}

// A journal field as the file layer writes it: its length, a colon, the bytes.
std::string field(const std::string& v) { return std::to_string(v.size()) + ":" + v; }

// A journal that names files outside its own set (another folder, another
// model's name, a "temporary" that is no temporary of its target) or that
// is cut short is not acted on: the recovery fails, names the journal and
// every file stays as it is, the journal too. (A file that does not begin
// as a journal is no journal at all: below.)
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
// A journal that a save wrote and a crash of the machine damaged (cut
// short, its end turned to bytes of zero, or one as large as a journal may
// be and no journal) is named with what is wrong with it: the recovery
// fails, says the journal itself cannot be read, and leaves every file,
// the journal too, as it is.
TEST_F(FileSet, ADamagedJournalIsNamedWithWhatIsWrongWithIt) {
  write("m.tek", "tek");
  write(".m.tek.abcdef", "new tek");
  const std::string d = dir.string();
  const std::string entry = "1" + field(d + "/m.tek") + field(d + "/m.tek") + field(d + "/.m.tek.abcdef") + field("") + "\n";
  const std::string head = "file set journal\nreplace\n2\n";
  std::string zeros = head + entry;
  zeros += std::string(40, '\0');
  std::string full = head + entry + entry;
  full += std::string((std::size_t{1} << 20) - full.size(), 'x');
  struct Case {
    const char* what;
    std::string journal;
    std::string why;
  };
  const Case cases[] = {
      {"cut short", head + entry + entry.substr(0, 20), "it is cut short: it ends within the entry of file 2 of 2"},
      {"its end turned to zeros", zeros,
       "it holds bytes of zero from byte " + std::to_string(head.size() + entry.size() + 1) + " of its " +
           bytestext(zeros.size()) + " on, where a save writes text"},
      {"1 MiB", full, "it goes on after the entry of its last file"},
      {"no state", "file set journal\nhalf\n1\n" + entry, "its second line names no state of a save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("m.journal", c.journal);
    const auto before = folder();
    const FileSetRecovery r = recoverFileSet(dir / "m.journal");
    EXPECT_EQ(r.code, FileSetRecovery::Code::Failed);
    EXPECT_TRUE(r.journalunread);
    EXPECT_EQ(r.reason, "the journal " + (dir / "m.journal").string() + " cannot be read: " + c.why);
    EXPECT_EQ(folder(), before);
  }
}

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
// own, whatever stands under the names such temporaries have or had: a
// link to a file in another folder is not written through (that file stays
// as it was), a pipe is not waited on, a link that leads nowhere makes no
// file where it leads. Of what stands under such names a save removes only
// what a save made and left (a file that holds a journal, or nothing, under
// a name a save gives its own, with its process number): a user's own file
// that only looks like one by its name, also a copy of a journal the user
// keeps under a name of their choosing, a link, a pipe or a folder stays,
// in no save's way.
TEST_F(FileSet, OnlyTheJournalTemporariesASaveLeftAreRemoved) {
  const fs::path journal = dir / "m.journal";
  const fs::path elsewhere = dir / "elsewhere", notes = elsewhere / "notes.txt", gone = elsewhere / "gone.txt",
                 pipe = elsewhere / "pipe";
  fs::create_directories(elsewhere);
  std::ofstream(notes, std::ios::binary) << "the user's own notes, 38 bytes long..";
  ASSERT_TRUE(pipes::makepipe(pipe));
  const std::string left = "file set journal\nprepare\n0\n";
  auto file = [](const std::string& content) {
    return [content](const fs::path& at) { std::ofstream(at, std::ios::binary) << content; };
  };
  auto link = [](const fs::path& to) { return [to](const fs::path& at) { fs::create_symlink(to, at); }; };
  struct Case {
    const char* what;
    std::string name;
    std::function<void(const fs::path&)> make;
    bool removed;
  };
  const Case cases[] = {
      {"a link to a file elsewhere", ".m.journal.new", link(notes), false},
      {"a pipe", ".m.journal.new", [](const fs::path& at) { ASSERT_TRUE(pipes::makepipe(at)); }, false},
      {"a link to a pipe", ".m.journal.new", link(pipe), false},
      {"a link that leads nowhere", ".m.journal.a1B2c3", link(gone), false},
      {"a folder", ".m.journal.new", [](const fs::path& at) { fs::create_directories(at / "inside"); }, false},
      {"a user's file named like one", ".m.journal.backup", file("my own backup"), false},
      {"a user's copy of a journal", ".m.journal.backup", file(left), false},
      {"a user's copy of a journal named as earlier versions named theirs", ".m.journal.new", file(left), false},
      {"one under a name of six characters", ".m.journal.Ab12Cd", file(left), false},
      {"one that a save of now left whole", ".m.journal.new.4242.Zz09aA", file(left), true},
      {"one that a save of now left empty", ".m.journal.new." + std::to_string(::getpid()) + ".a1B2c3", file(""),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path at = dir / c.name;
    c.make(at);
    pipes::Watch watch({at, pipe}, pipes::Watch::Side::Writes);
    const FileSetOutcome r = replaceFileSet(newset(), journal);
    EXPECT_FALSE(watch.stop()) << "the save waited on the pipe";
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(fs::exists(fs::symlink_status(at)), !c.removed);
    std::string s;
    ASSERT_TRUE(readWholeFile(notes, s));
    EXPECT_EQ(s, "the user's own notes, 38 bytes long..");
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
    ASSERT_TRUE(readWholeFile(dir / "m.vpl", s));
    EXPECT_EQ(s, "new vpl");
    // Nothing else of the save's own is left.
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "elsewhere" || name == c.name || name[0] != '.') << name;
    }
    fs::remove_all(at);
    fs::remove(dir / "m.vpl");
  }
}

// What stands under the journal's name and no save wrote (a pipe, a
// folder, a link to a pipe, to a folder or to a device that never ends, a
// link that leads nowhere or round in a loop, a file larger than any
// journal, a user's own notes) is not taken for a journal: the recovery
// names it for what it is at once, not as a save interrupted, a save
// refuses to write over it, both let go of the folder's lock, and it stays
// where it is, as it was.
TEST_F(FileSet, WhatNoSaveWroteUnderTheJournalsNameIsNamedAndLeftAlone) {
  write("m.tek", "tek");
  const fs::path journal = dir / "m.journal", pipe = dir / "pipe", folder2 = dir / "elsewhere",
                 gone = dir / "share" / "m.journal", loop = dir / "loop";
  ASSERT_TRUE(pipes::makepipe(pipe));
  fs::create_directories(folder2);
  fs::create_symlink(journal, loop);
  const std::string notafile = "Is a pipe, not a regular file";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  };
  const Case cases[] = {
      {"a pipe", [&] { ASSERT_TRUE(pipes::makepipe(journal)); }, notafile},
      {"a folder", [&] { fs::create_directories(journal / "inside"); }, std::strerror(EISDIR)},
      {"a link to a pipe", [&] { fs::create_symlink(pipe, journal); }, notafile + " (a link to " + pipe.string() + ")"},
      {"a link to a folder", [&] { fs::create_symlink(folder2, journal); },
       std::string(std::strerror(EISDIR)) + " (a link to " + folder2.string() + ")"},
      {"a link to a device that never ends", [&] { fs::create_symlink("/dev/zero", journal); },
       "Is a character device, not a regular file (a link to /dev/zero)"},
      {"a link that leads nowhere", [&] { fs::create_symlink(gone, journal); },
       std::string(std::strerror(ENOENT)) + " (a link to " + gone.string() + ", which leads nowhere)"},
      {"a link round in a loop", [&] { fs::create_symlink(loop, journal); },
       std::string(std::strerror(ELOOP)) + " (a link to " + loop.string() + ")"},
      {"a file larger than any journal",
       [&] {
         write("m.journal", "file set journal\n");
         fs::resize_file(journal, 2 << 20);
       },
       "it holds 2.00 MiB (2097152 bytes), more than a journal of a save holds (1 MiB)"},
      {"the user's own notes", [&] { write("m.journal", "Tuesday: meshed the flange.\n"); },
       "it does not begin as a journal of a save does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journal);
    c.make();
    const auto before = folder();
    pipes::Watch watch({journal, pipe});
    const FileSetRecovery r = recoverFileSet(journal);
    EXPECT_EQ(r.code, FileSetRecovery::Code::NoJournal);
    EXPECT_EQ(r.reason, c.says);
    const FileSetOutcome o = replaceFileSet(newset(), journal);
    EXPECT_FALSE(watch.stop()) << "waited on the pipe";
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.journalblocked);
    EXPECT_EQ(o.file, journal);
    EXPECT_EQ(o.reason, c.says);
    EXPECT_EQ(folder(), before);
    // The folder's lock is free again.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    ::close(fd);
  }
}

// The folder's lock held by another process (a save or an analysis of a
// model there, or one that holds it to hinder them): a recovery, a save
// and the lock a caller takes each wait as long as they are told, ask
// again each time with what holds it (the process by its number, name and
// user), give up when told so or when there is no one to ask, having
// written nothing, and go on once the other process lets go.
TEST_F(FileSet, ALockHeldElsewhereIsWaitedForAsLongAsTheCallerSays) {
  using std::chrono::milliseconds;
  write("m.tek", "old tek");
  const fs::path journal = dir / "m.journal";
  testfiles::FolderHeldElsewhere other(dir);
  ASSERT_TRUE(other.held());
  const std::string holder = lockHolder(dir);
  EXPECT_EQ(holder.rfind("process " + std::to_string(other.pid()) + " (", 0), 0u) << holder;
  EXPECT_NE(holder.find(") of the user "), std::string::npos) << holder;
  const auto before = folder();

  std::vector<std::string> holders;
  std::vector<milliseconds> waits;
  const LockWait thrice = waitfor(milliseconds(60), [&](const std::string& h, milliseconds waited) {
    holders.push_back(h);
    waits.push_back(waited);
    return holders.size() < 3;
  });
  const FileSetRecovery r = recoverFileSet(journal, thrice);
  EXPECT_EQ(r.code, FileSetRecovery::Code::Busy);
  EXPECT_EQ(r.reason, holder);
  EXPECT_EQ(holders, std::vector<std::string>(3, holder));
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_GE(waits[0], milliseconds(60));
  EXPECT_GE(waits[2] - waits[1], milliseconds(60));

  const LockWait noonetoask = waitfor(milliseconds(60), {});
  const FileSetOutcome o = replaceFileSet(newset(), journal, noonetoask);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.busy);
  EXPECT_EQ(o.holder, holder);
  {
    FileSetLock lock(journal, noonetoask);
    EXPECT_EQ(lock.state(), FileSetLock::State::Busy);
    EXPECT_EQ(lock.reason(), holder);
    EXPECT_EQ(lock.waited(), milliseconds(60));
    EXPECT_FALSE(replaceFileSet(newset(), lock).ok);
  }
  EXPECT_EQ(folder(), before);

  // Asked, and the other process lets go meanwhile: the save goes on.
  int asked = 0;
  const FileSetOutcome done = replaceFileSet(newset(), journal, waitfor(milliseconds(60), [&](auto&&...) {
                                                ++asked;
                                                other.release();
                                                return true;
                                              }));
  EXPECT_TRUE(done.ok) << done.message;
  EXPECT_EQ(asked, 1);
  std::string s;
  ASSERT_TRUE(readWholeFile(dir / "m.tek", s));
  EXPECT_EQ(s, "new tek");
  EXPECT_EQ(lockHolder(dir), "");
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
