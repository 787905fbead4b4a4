// SHA-256 digests of texts and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/io/digest.h"
#include "platform/io/sha256.h"

namespace {

namespace fs = std::filesystem;

// The published test vectors, around the block and padding boundaries.
TEST(Digest, KnownVectors) {
  struct Case {
    std::string data, digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pio::sha256hex(c.data), c.digest) << c.data.size() << " bytes";
    for (auto path : {pio::sha256::Path::Portable, pio::sha256::Path::Instructions})
      EXPECT_EQ(pio::sha256::hex(c.data, path), c.digest) << c.data.size() << " bytes, path " << int(path);
  }
}

// The processor's SHA instructions give the digest of the portable code
// for every length of a final block and its padding (0 to 200 bytes, all
// byte values), and for large contents that are no whole number of blocks.
TEST(Digest, TheSHAInstructionsGiveThePortableDigest) {
  using pio::sha256::Path;
  if (!pio::sha256::available(Path::Instructions)) GTEST_SKIP() << "no SHA instructions on this processor";
  std::mt19937 random(20261215);
  std::string data;
  for (std::size_t n = 0; n <= 200; ++n) {
    const std::string portable = pio::sha256::hex(data, Path::Portable);
    ASSERT_EQ(pio::sha256::hex(data, Path::Instructions), portable) << n << " bytes";
    ASSERT_EQ(pio::sha256hex(data), portable) << n << " bytes";
    data += static_cast<char>(random());
  }
  for (std::size_t n : {std::size_t{4096}, std::size_t{65536 + 55}, std::size_t{1500017}}) {
    std::string big(n, '\0');
    for (char& c : big) c = static_cast<char>(random());
    EXPECT_EQ(pio::sha256::hex(big, Path::Instructions), pio::sha256::hex(big, Path::Portable)) << n << " bytes";
  }
}

// A file written again at once with the same size (the file times are too
// coarse to tell the two writes apart) gives the digest of its new content.
TEST(Digest, AFileWrittenAgainAtOnceIsReadAgain) {
  const fs::path f = fs::temp_directory_path() / ("digest_" + std::to_string(::getpid()));
  for (const char* content : {"aaaa", "bbbb", "cccc"}) {
    std::ofstream(f, std::ios::binary) << content;
    EXPECT_EQ(pio::filedigest(f), pio::sha256hex(content)) << content;
  }
  fs::remove(f);
  EXPECT_FALSE(pio::filedigest(f));
}

// A time of whole seconds may come from a file system that keeps no finer
// times: a second write within those seconds, at the same size, leaves the
// time as it was, and the digest must be of the new content.
TEST(Digest, AWholeSecondTimeIsNotTrustedWithinTwoSeconds) {
  const fs::path f = fs::temp_directory_path() / ("digest_whole_" + std::to_string(::getpid()));
  const auto now = fs::file_time_type::clock::now();
  const auto whole = std::chrono::floor<std::chrono::seconds>(now) - std::chrono::seconds(1);
  for (const char* content : {"aaaa", "bbbb", "cccc"}) {
    std::ofstream(f, std::ios::binary) << content;
    fs::last_write_time(f, whole);
    EXPECT_EQ(pio::filedigest(f), pio::sha256hex(content)) << content;
  }
  fs::remove(f);
}

// The hash of a content taken in pieces, split anywhere, is the hash of
// the whole; a change of any one byte, or of the length alone, changes it.
TEST(ContentHash, PiecesMakeTheWholeAndEveryByteCounts) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + (i * 7) % 43);
  const std::uint64_t whole = pio::contenthash(text);
  for (std::size_t a = 0; a <= text.size(); ++a)
    for (std::size_t b = a; b <= text.size(); b += 13) {
      pio::ContentHash h;
      h.add(std::string_view(text).substr(0, a));
      h.add(std::string_view(text).substr(a, b - a));
      h.add(std::string_view(text).substr(b));
      ASSERT_EQ(h.value(), whole) << "split at " << a << " and " << b;
    }
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_NE(pio::contenthash(changed), whole) << "byte " << i;
  }
  // Zero bytes that only lengthen the content.
  EXPECT_NE(pio::contenthash(std::string(40, '\0')), pio::contenthash(std::string(41, '\0')));
  EXPECT_NE(pio::contenthash(""), pio::contenthash(std::string(1, '\0')));
  EXPECT_EQ(pio::hashhex(0x0123456789abcdefULL), "0123456789abcdef");
}

// The hash is written into the stamps of result files, which both programs
// read back: its values are a format, kept around the stripes of 32 bytes
// and the turns of four, whole and taken in pieces.
TEST(ContentHash, GivesTheValuesTheStampsHold) {
  std::string data(100003, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * i + 7 * i + 3) & 255);
  struct Case {
    std::size_t size;
    std::uint64_t hash;
  };
  const Case cases[] = {{0, 0x3fdf455f9dcf1e62ull},    {1, 0x3bf0057bb82bae76ull},      {7, 0x5aaa0b080d048857ull},
                        {8, 0x423b84cb80c3ad39ull},    {31, 0xbaf89e809d1b320full},     {32, 0x6e110801eeeaf7c8ull},
                        {33, 0xc29756a35d78df17ull},   {63, 0xfb8604930d807564ull},     {64, 0xa4102a8c8c51e2b4ull},
                        {127, 0xadadd0f8010202c5ull},  {128, 0xdc39bd7dfbf2adbcull},    {129, 0xe35fb9d669a57891ull},
                        {255, 0x66ce5fe21e0fe0cbull},  {1000, 0xd1fa83cb03a9542aull},   {4097, 0x4d2d46a83f43a167ull},
                        {100003, 0x16b02912ebd21644ull}};
  for (const Case& c : cases) {
    const std::string_view part = std::string_view(data).substr(0, c.size);
    EXPECT_EQ(pio::contenthash(part), c.hash) << c.size << " bytes";
    pio::ContentHash pieces;
    for (std::size_t at = 0; at < part.size(); at += 45) pieces.add(part.substr(at, 45));
    EXPECT_EQ(pieces.value(), c.hash) << c.size << " bytes in pieces";
  }
}

}  // namespace
