// Whole files read at once, and what tells one version of a file from
// another.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/io/files.h"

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

// A file that tells no size (a pipe) or a size of 0 (a file of the system)
// is read to its end.
TEST_F(ReadFile, FilesThatTellNoSizeAreReadToTheirEnd) {
  std::string got;
  ASSERT_TRUE(pio::readWholeFile("/proc/self/status", got));
  EXPECT_EQ(got.rfind("Name:", 0), 0u);
  EXPECT_EQ(got.back(), '\n');

  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string sent(200 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 253);
  std::thread writer([&] {
    // Written in pieces, so that the reader sees several reads.
    FILE* out = std::fopen(fifo.c_str(), "wb");
    if (!out) return;
    for (std::size_t at = 0; at < sent.size(); at += 5000)
      std::fwrite(sent.data() + at, 1, std::min<std::size_t>(5000, sent.size() - at), out);
    std::fclose(out);
  });
  const bool read = pio::readWholeFile(fifo, got);
  writer.join();
  ASSERT_TRUE(read);
  EXPECT_TRUE(got == sent) << got.size();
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
