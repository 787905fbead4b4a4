// Whole files read at once, and what tells one version of a file from
// another.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/io/files.h"
#include "support/pipes.h"

namespace {

namespace fs = std::filesystem;

class ReadFile : public ::testing::Test {
 protected:
  void SetUp() override { dir = fs::path(tmp.path().toStdString()); }
  void write(const fs::path& f, const std::string& text) {
    FILE* out = std::fopen(f.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  QTemporaryDir tmp;
  fs::path dir;
};

// Every size comes back byte for byte, with the identity of the file read.
TEST_F(ReadFile, ContentAndIdentity) {
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  for (const std::string& text : {std::string(), std::string("a"), std::string("1,2\r\n\0x", 7), big}) {
    SCOPED_TRACE(text.size());
    const fs::path f = dir / "r.RVP";
    write(f, text);
    std::string got = "earlier";
    pio::FileIdentity id;
    ASSERT_TRUE(pio::readWholeFile(f, got, &id));
    EXPECT_EQ(got, text);
    EXPECT_EQ(id.size, text.size());
    EXPECT_EQ(pio::fileIdentity(f), id);
  }
}

// A file of the system that tells a size of 0 is read to its end.
TEST_F(ReadFile, AFileThatTellsASizeOf0IsReadToItsEnd) {
  std::string got;
  ASSERT_TRUE(pio::readWholeFile("/proc/self/status", got));
  EXPECT_EQ(got.rfind("Name:", 0), 0u);
  EXPECT_EQ(got.back(), '\n');
}

// A pipe, a device that never ends and a link to either are refused at
// once, unread, by every read of a file: a pipe that no program writes
// would keep the reader waiting for good (and with it the lock of the
// folder that a save or its recovery holds), /dev/zero would fill memory.
// A pipe that a program does write is refused all the same.
TEST_F(ReadFile, APipeOrADeviceIsRefusedAtOnce) {
  const fs::path fifo = dir / "m.STAMP", tofifo = dir / "m.journal", tozero = dir / "z.journal";
  ASSERT_TRUE(pipes::makepipe(fifo));
  fs::create_symlink(fifo, tofifo);
  fs::create_symlink("/dev/zero", tozero);
  const char* kinds[] = {"Is a pipe, not a regular file", "Is a pipe, not a regular file",
                         "Is a character device, not a regular file"};
  const fs::path paths[] = {fifo, tofifo, tozero};
  for (int k = 0; k < 3; ++k) {
    const fs::path& f = paths[k];
    SCOPED_TRACE(f);
    pipes::Watch watch({fifo});
    std::string got = "earlier", why;
    bool absent = true;
    EXPECT_FALSE(pio::readWholeFile(f, got));
    EXPECT_FALSE(pio::readWholeFile(f, got, nullptr, 1 << 20));
    EXPECT_FALSE(pio::readRegularFile(f, got, &why, &absent));
    EXPECT_EQ(why.rfind(kinds[k], 0), 0u) << why;
    EXPECT_FALSE(absent);
    EXPECT_EQ(pio::probeFile(f), pio::Presence::Unreadable);
    EXPECT_EQ(pio::openRegularFile(f, &why), nullptr);
    EXPECT_EQ(why.rfind(kinds[k], 0), 0u) << why;
    EXPECT_FALSE(pio::fileIdentity(f));
    EXPECT_EQ(got, "earlier");
    EXPECT_FALSE(watch.stop()) << "a read waited on the pipe";
  }
  // Written meanwhile by another program: still no file.
  std::thread writer([&] {
    if (FILE* out = std::fopen(fifo.c_str(), "wb")) {
      std::fputs("text", out);
      std::fclose(out);
    }
  });
  std::string got = "earlier";
  EXPECT_FALSE(pio::readWholeFile(fifo, got));
  EXPECT_EQ(got, "earlier");
  // The writer waits for a reader: let it go.
  if (const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) {
    writer.join();
    ::close(fd);
  } else {
    writer.join();
  }
}

// A file longer than the bound asked for is refused, unread beyond it;
// one of the bound's length is read.
TEST_F(ReadFile, AFileBeyondTheBoundIsRefused) {
  const fs::path f = dir / "m.STAMP";
  write(f, std::string(5000, 'x'));
  std::string got = "earlier", why;
  EXPECT_FALSE(pio::readWholeFile(f, got, nullptr, 4999));
  EXPECT_FALSE(pio::readRegularFile(f, got, &why, nullptr, nullptr, 4999));
  EXPECT_EQ(why, std::strerror(EFBIG));
  EXPECT_EQ(got, "earlier");
  EXPECT_TRUE(pio::readWholeFile(f, got, nullptr, 5000));
  EXPECT_EQ(got.size(), 5000u);
  // A file of the system that tells no size is held to the bound as it is
  // read.
  EXPECT_FALSE(pio::readWholeFile("/proc/self/status", got, nullptr, 16));
  EXPECT_EQ(got.size(), 5000u);
}

// A link that leads nowhere (a share not mounted, a project moved) is no
// missing file: something is there that cannot be read, named with where
// it leads. A model file is found under it in any case of its name, as a
// regular file would be, so that a reader does not take it for missing and
// a save does not put a file of the other case beside it; a regular file
// of the name in another case is found first.
TEST_F(ReadFile, ALinkThatLeadsNowhereIsThereAndCannotBeRead) {
  const fs::path link = dir / "m.knk", gone = dir / "share" / "m.knk";
  fs::create_symlink(gone, link);
  std::string got = "earlier", why;
  bool absent = true;
  EXPECT_FALSE(pio::readRegularFile(link, got, &why, &absent));
  EXPECT_FALSE(absent);
  const std::string says = std::string(std::strerror(ENOENT)) + " (a link to " + gone.string() + ", which leads nowhere)";
  EXPECT_EQ(why, says);
  EXPECT_EQ(pio::probeFile(link, &why), pio::Presence::Unreadable);
  EXPECT_EQ(why, says);
  EXPECT_FALSE(pio::readWholeFile(link, got));
  EXPECT_EQ(got, "earlier");
  EXPECT_EQ(pio::modelFile(dir / "m", ".KNK"), link);
  EXPECT_EQ(pio::modelFile(dir / "m", ".knk"), link);
  EXPECT_FALSE(pio::findFileNoCase(dir, "m.KNK").has_value());
  // A link on the way to a link that leads nowhere.
  fs::create_symlink(link, dir / "m.vpl");
  EXPECT_EQ(pio::probeFile(dir / "m.vpl"), pio::Presence::Unreadable);
  // Nothing at all: absent.
  EXPECT_EQ(pio::probeFile(dir / "m.ell", &why), pio::Presence::Absent);
  EXPECT_EQ(why, std::strerror(ENOENT));
  EXPECT_EQ(pio::modelFile(dir / "m", ".ell"), dir / "m.ell");
  // A regular file of another case wins over the link.
  write(dir / "m.KNK", "1");
  EXPECT_EQ(pio::modelFile(dir / "m", ".knk"), dir / "m.KNK");
}

// A model's file is found in any case of its name, but not a file of
// another model whose name differs in case only: one with a ".tek" of its
// own beside this model's own ".tek".
TEST_F(ReadFile, AFileOfAModelNamedInAnotherCaseIsAnothers) {
  write(dir / "a.tek", "1");
  write(dir / "A.TEK", "1");
  write(dir / "A.knk", "1");
  write(dir / "a.MLT", "1");
  EXPECT_EQ(pio::modelFile(dir / "a", ".knk"), dir / "a.knk");
  EXPECT_EQ(pio::modelFile(dir / "a", ".mlt"), dir / "a.MLT");
  EXPECT_EQ(pio::modelFile(dir / "A", ".knk"), dir / "A.knk");
  EXPECT_EQ(pio::modelFile(dir / "A", ".mlt"), dir / "A.mlt");
  EXPECT_TRUE(pio::anothermodels(dir, "a", ".A.knk.derbin.1.aBcDeF"));
  EXPECT_FALSE(pio::anothermodels(dir, "a", "a.KNK"));
  // "A"'s own ".tek" may be a link that leads nowhere (its share not
  // mounted): "A" is still a model of its own, whose loads "a" never takes.
  fs::remove(dir / "A.TEK");
  fs::create_symlink(dir / "share" / "A.tek", dir / "A.tek");
  EXPECT_EQ(pio::modelFile(dir / "a", ".knk"), dir / "a.knk");
  EXPECT_TRUE(pio::anothermodels(dir, "a", "A.knk"));
  // Without a ".tek" of its own, "a" is the set spelt "A".
  fs::remove(dir / "a.tek");
  EXPECT_EQ(pio::modelFile(dir / "a", ".knk"), dir / "A.knk");
}

// What cannot be read leaves the text as it was.
TEST_F(ReadFile, WhatCannotBeReadLeavesTheTextAsItWas) {
  fs::create_directory(dir / "folder");
  for (const fs::path& f : {dir / "none.RVP", dir / "folder"}) {
    std::string got = "earlier";
    EXPECT_FALSE(pio::readWholeFile(f, got)) << f;
    EXPECT_EQ(got, "earlier");
    EXPECT_FALSE(pio::fileIdentity(f)) << f;
  }
}

// A file replaced by a rename, at the same size and with the time of the
// file it replaced (a clock too coarse to tell them apart), is another file.
TEST_F(ReadFile, AFileReplacedAtTheSameSizeAndTimeIsAnother) {
  const fs::path f = dir / "r.NSA", next = dir / ".r.NSA.new";
  write(f, "1111");
  const std::optional<pio::FileIdentity> first = pio::fileIdentity(f);
  ASSERT_TRUE(first);
  write(next, "2222");
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = first->mtime / 1000000000;
  times[0].tv_nsec = times[1].tv_nsec = first->mtime % 1000000000;
  ASSERT_EQ(::utimensat(AT_FDCWD, next.c_str(), times, 0), 0);
  fs::rename(next, f);
  const std::optional<pio::FileIdentity> second = pio::fileIdentity(f);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->size, first->size);
  EXPECT_EQ(second->mtime, first->mtime);
  EXPECT_NE(*second, *first);
}

}  // namespace
