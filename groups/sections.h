#pragma once
// The standard-section table: the section families of the calculator, the
// length units, the text table "sections.dat" and its binary cache
// "sections.dig", and the two lookups on the table (the rows of a type code,
// the row of a name). No Qt.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/arrays.h"

namespace groups {

// ---- section families ---------------------------------------------------------

enum Family : int {
  kTubular = 0,
  kHBeamMetric = 1,
  kHBeamUS = 2,
  kTProfile = 3,
  kLProfile = 4,
  kDLProfile = 5,
  kCProfile = 6,
  kBoxSection = 7,
  kPrismaticBar = 8,
};
constexpr int kFamilyCount = 9;

struct FamilyInfo {
  const char* entry;                 // text of the family list
  int dimensions;                    // dimension rows shown (2 or 4)
  const char* sketch;                // caption of the sketch frame
  std::vector<const char*> codes;    // type codes of its table rows, in list order
};

// The nine families in list order.
const std::array<FamilyInfo, kFamilyCount>& families();
// The family of a list text; -1 for a text that is no entry.
int familyindex(std::string_view entry);

// Captions of the dimension rows of a family ("OD =", "WT =" for tubes).
std::array<const char*, 4> dimensioncaptions(int family);

// ---- length units ----------------------------------------------------------------

// The unit list of the calculator.
const std::array<const char*, 5>& unitnames();
// Metres per unit: "mm" 0.001, "cm" 0.01, "dm" 0.1, "m" 1, "Inch" 0.0254;
// any other text counts as metres.
double unitfactor(std::string_view unit);

// ---- the table ---------------------------------------------------------------------

// Rows 1..N; row 0 and column 0 stay empty (secvalues(0,0) holds N).
struct SectionTable {
  float seccount = 0;                   // N as read
  model::Array2<std::string> secnames;  // (r, 1 name | 2 type code | 3 unit)
  model::Array2<float> secvalues;       // (r, 1 area | 2 torsion | 3 Iyy | 4 Izz | 5 B | 6 H | 7 tw | 8 tf)

  int rows() const { return secvalues.data.empty() ? 0 : secvalues.ubound0(); }
  // Empty tables of N rows.
  void resize(int n);
};

// What reading or writing a table file gives: nothing, or the reason.
struct TableError {
  std::string reason;
};

// Reads the text table: N, three header fields, eight column titles, then N
// rows of name, type code, unit and the eight numbers. `error` says why a
// file could not be read (missing, malformed, truncated, N not a whole
// number from 0 up).
std::optional<SectionTable> readsectionsdat(const std::filesystem::path& file, std::string* error = nullptr);

// The cache as bytes: N as a 32-bit single, the names table (0..N, 0..3)
// with the row index varying fastest as 16-bit lengths and single-byte
// (Windows-1252) texts, then the values table (0..N, 0..8) as singles, all
// little-endian. Names that do not fit a 16-bit length are an error.
std::optional<std::string> sectionsdigbytes(const SectionTable& t, std::string* error = nullptr);
// Its size: 4 + 2 x 4 (N + 1) + the text bytes + 36 (N + 1).
std::size_t sectionsdigsize(const SectionTable& t);
// Writes the cache atomically.
bool writesectionsdig(const SectionTable& t, const std::filesystem::path& file, std::string* error = nullptr);
// Reads the cache. The file is checked against its size before anything is
// taken from it: a missing, short or damaged file (N not a whole number, a
// text running past the end, too few values, a value that is no finite
// number) is refused with the reason.
std::optional<SectionTable> readsectionsdig(const std::filesystem::path& file, std::string* error = nullptr);
std::optional<SectionTable> parsesectionsdig(std::string_view bytes, std::string* error = nullptr);

// The rebuild: reads `dat` and writes the cache `dig` from it. Returns the
// table read, or nothing with the reason.
std::optional<SectionTable> rebuildsections(const std::filesystem::path& dat, const std::filesystem::path& dig,
                                            std::string* error = nullptr);

// The names of the rows whose type code is `code` (exact, case-sensitive),
// in file order.
std::vector<std::string> rowsofcode(const SectionTable& t, std::string_view code);
// The last row whose name is exactly `name`; 0 when none.
int findsection(const SectionTable& t, std::string_view name);

// ---- single-byte texts ---------------------------------------------------------------

// Windows-1252 bytes to UTF-8 and back; characters outside the code page
// become "?".
std::string cp1252toutf8(std::string_view bytes);
std::string utf8tocp1252(std::string_view text);

}  // namespace groups
