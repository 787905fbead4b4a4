// The standard-section table: the text table, the binary cache and its size,
// damaged caches, single-byte names and the two lookups.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "groups/sections.h"
#include "support/files.h"
#include "support/folders.h"

using namespace groups;
namespace fs = std::filesystem;

namespace {

// Starts with the row count 2, then a line of three header fields and a line of eight captions;
// each row then gives name, code, unit and eight values, and the second row's values continue on
// the next line.
const char* kTwoRows =
    "2\r\n"
    "\"header one\",\"header two\",3\r\n"
    "\"Area\",\"J\",\"Iyy\",\"Izz\",\"B\",\"H\",\"tw\",\"tf\"\r\n"
    "\"HEA 200\",\"HM\",\"mm\",5105,148895.4,3.509454E+07,1.333722E+07,200,190,6.5,10\r\n"
    "\"W8x31\",\"W\",\"Inch\"\r\n8.9877,0.4937454,108.2349,37.0642,7.995,8,0.285,0.435\r\n";

// Each test gets a fresh folder, which is removed afterwards together with every file written into
// it.
class SectionFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir = testfolders::freshFolder("sections"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Compares row counts, names exactly, and each value by its four bytes rather than by float
// equality, so a value must come back with the same bits (a -0 against a 0, or differing NaNs,
// would fail).
void expectSameTable(const SectionTable& a, const SectionTable& b) {
  ASSERT_EQ(a.rows(), b.rows());
  EXPECT_EQ(a.secnames.data, b.secnames.data);
  ASSERT_EQ(a.secvalues.data.size(), b.secvalues.data.size());
  for (std::size_t k = 0; k < a.secvalues.data.size(); ++k)
    EXPECT_EQ(std::memcmp(&a.secvalues.data[k], &b.secvalues.data[k], 4), 0) << k;
}

TEST_F(SectionFiles, CacheRoundTripHasTheSizeOfItsFormula) {
  testfiles::writeFile(dir / "sections.dat", kTwoRows);
  std::string why;
  const auto t = rebuildsections(dir / "sections.dat", dir / "sections.dig", &why);
  ASSERT_TRUE(t) << why;
  ASSERT_EQ(t->rows(), 2);
  EXPECT_EQ(t->secnames(2, 1), "W8x31");
  EXPECT_EQ(t->secnames(2, 3), "Inch");
  EXPECT_FLOAT_EQ(t->secvalues(2, 8), 0.435f);
  // Row 0 is a header row: its column 0 holds the row count, while row 1's column 0 stays 0.
  EXPECT_EQ(t->secvalues(0, 0), 2.0f);
  EXPECT_EQ(t->secvalues(1, 0), 0.0f);

  // One byte per character: "HEA 200" 7, "HM" 2, "mm" 2, "W8x31" 5, "W" 1, "Inch" 4, giving 21.
  const std::size_t text = 7 + 2 + 2 + 5 + 1 + 4;  // names, codes and units
  // Four leading bytes, then 8 and 36 bytes for each of the three rows 0 to 2, plus the text: 4 +
  // 24 + 21 + 108 = 157.
  EXPECT_EQ(fs::file_size(dir / "sections.dig"), 4 + 8 * 3 + text + 36 * 3);
  EXPECT_EQ(sectionsdigsize(*t), 4 + 8 * 3 + text + 36 * 3);

  const auto back = readsectionsdig(dir / "sections.dig", &why);
  ASSERT_TRUE(back) << why;
  expectSameTable(*t, *back);

  // Bytes after the values are ignored.
  std::string bytes = *sectionsdigbytes(*t);
  bytes += "trailing";
  const auto longer = parsesectionsdig(bytes);
  ASSERT_TRUE(longer);
  expectSameTable(*t, *longer);
}

TEST_F(SectionFiles, EmptyTableHasOnlyRowZero) {
  // A row count of 0 with header and captions on one line; only row 0 remains, so the cache is 4 +
  // 8 + 36 = 48 bytes.
  testfiles::writeFile(dir / "sections.dat", "0,\"a\",\"b\",\"c\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"\r\n");
  const auto t = rebuildsections(dir / "sections.dat", dir / "sections.dig");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows(), 0);
  EXPECT_EQ(fs::file_size(dir / "sections.dig"), 4u + 8 + 36);
  const auto back = readsectionsdig(dir / "sections.dig");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rows(), 0);
  EXPECT_TRUE(rowsofcode(*back, "HM").empty());
}

TEST_F(SectionFiles, DamagedCachesAreRefusedBeforeTheyAreRead) {
  testfiles::writeFile(dir / "sections.dat", kTwoRows);
  const auto t = readsectionsdat(dir / "sections.dat");
  ASSERT_TRUE(t);
  const std::string good = *sectionsdigbytes(*t);
  // Every shortened cache.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::string why;
    EXPECT_FALSE(parsesectionsdig(good.substr(0, n), &why)) << n;
    EXPECT_FALSE(why.empty());
  }
  // A row count far beyond the file, negative, not a number; a value that
  // is not a number.
  const auto withcount = [&](float n) {
    std::string b = good;
    std::memcpy(b.data(), &n, 4);
    return b;
  };
  for (float n : {3.0f, 1e9f, -1.0f, NAN, INFINITY}) EXPECT_FALSE(parsesectionsdig(withcount(n))) << n;
  std::string nan = good;
  const float bad = NAN;
  // The last four bytes are the final value of the last row.
  std::memcpy(nan.data() + nan.size() - 4, &bad, 4);
  EXPECT_FALSE(parsesectionsdig(nan));
  // A missing file.
  std::string why;
  EXPECT_FALSE(readsectionsdig(dir / "nothing.dig", &why));
  EXPECT_NE(why.find("nothing.dig"), std::string::npos);
}

TEST_F(SectionFiles, DamagedTextTablesAreRefused) {
  // A negative count, a count of 3 with one row given, a value "three", and a huge count with
  // almost no data.
  const char* cases[] = {
      "-1,\"a\",\"b\",\"c\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"\r\n",
      "3\r\n\"h\",\"h\",\"h\"\r\n\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"\r\n\"A\",\"HM\",\"mm\",1,2,3,4,5,6,7,8\r\n",
      "1\r\n\"h\",\"h\",\"h\"\r\n\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"\r\n\"A\",\"HM\",\"mm\",1,2,three,4,5,6,7,8\r\n",
      "1000000000\r\n\"h\"\r\n",
  };
  for (const char* c : cases) {
    testfiles::writeFile(dir / "sections.dat", c);
    std::string why;
    EXPECT_FALSE(readsectionsdat(dir / "sections.dat", &why)) << c;
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(SectionFiles, NamesAreSingleByteTextInTheCache) {
  // "Träger µ 1" and "€ row": one byte per character in the cache.
  SectionTable t;
  t.resize(2);
  // The names are given as UTF-8; the cache holds them in a single-byte code page, so "Träger µ 1"
  // takes 10 bytes and "€ row" 5.
  t.secnames(1, 1) = "Tr\xC3\xA4ger \xC2\xB5 1";
  t.secnames(2, 1) = "\xE2\x82\xAC row";
  const std::string bytes = *sectionsdigbytes(t);
  // 4 + 8*3 + (10 + 5) + 36*3 = 151 for two rows plus row 0.
  EXPECT_EQ(bytes.size(), 4u + 8 * 3 + 10 + 5 + 36 * 3);
  EXPECT_NE(bytes.find("Tr\xE4ger \xB5 1"), std::string::npos);
  EXPECT_NE(bytes.find("\x80 row"), std::string::npos);
  const auto back = parsesectionsdig(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->secnames(1, 1), t.secnames(1, 1));
  EXPECT_EQ(back->secnames(2, 1), t.secnames(2, 1));
  // A text table written in the single-byte code page reads the same.
  testfiles::writeFile(dir / "sections.dat",
                       "1,\"h\",\"h\",\"h\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"Tr\xE4ger\",\"HM\",\"mm\","
                       "1,2,3,4,5,6,7,8\r\n");
  const auto dat = readsectionsdat(dir / "sections.dat");
  ASSERT_TRUE(dat);
  // A single-byte name in the text table reads back as its UTF-8 form.
  EXPECT_EQ(dat->secnames(1, 1), "Tr\xC3\xA4ger");
}

TEST(SectionLookups, RowsByCodeAndByName) {
  SectionTable t;
  t.resize(5);
  const char* rows[5][2] = {{"A", "W"}, {"B", "HP"}, {"C", "W"}, {"B", "C"}, {"D", "X"}};
  for (int r = 1; r <= 5; ++r) {
    t.secnames(r, 1) = rows[r - 1][0];
    t.secnames(r, 2) = rows[r - 1][1];
  }
  EXPECT_EQ(rowsofcode(t, "W"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(rowsofcode(t, "w"), std::vector<std::string>{});  // codes are case-sensitive
  // With "B" on rows 2 and 4, the search returns 4; a name that matches no row, including the
  // empty one, gives 0.
  EXPECT_EQ(findsection(t, "B"), 4);                          // the later row of the file wins
  EXPECT_EQ(findsection(t, "A"), 1);
  EXPECT_EQ(findsection(t, "b"), 0);
  EXPECT_EQ(findsection(t, ""), 0);
  // A row whose code belongs to no family is never listed.
  for (const FamilyInfo& f : families())
    for (const char* code : f.codes) EXPECT_TRUE(rowsofcode(t, code) != std::vector<std::string>{"D"});
}

TEST(SectionUnits, FactorsInMetres) {
  EXPECT_EQ(unitfactor("mm"), 0.001);
  EXPECT_EQ(unitfactor("cm"), 0.01);
  EXPECT_EQ(unitfactor("dm"), 0.1);
  EXPECT_EQ(unitfactor("m"), 1.0);
  EXPECT_EQ(unitfactor("Inch"), 0.0254);
  // Unit names match case-sensitively, and an unknown or empty unit falls back to 1.
  EXPECT_EQ(unitfactor("inch"), 1.0);
  EXPECT_EQ(unitfactor(""), 1.0);
}

// The build turns the shipped text table into the program folder's cache.
TEST(SectionCache, ProgramFolderHoldsTheShippedTable) {
  std::string why;
  // Both folders come from build-defined macros, so this test checks that the cache the build made
  // matches the shipped text table value for value.
  const auto dat = readsectionsdat(fs::path(FEA_DATA_DIR) / "sections.dat", &why);
  ASSERT_TRUE(dat) << why;
  const auto dig = readsectionsdig(fs::path(FEA_BIN_DIR) / "sections.dig", &why);
  ASSERT_TRUE(dig) << why;
  expectSameTable(*dat, *dig);
}

}  // namespace
