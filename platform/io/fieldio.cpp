#include "platform/io/fieldio.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/io/files.h"
#include "platform/io/numfmt.h"

namespace pio {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string position(const std::string& name, std::size_t line, std::size_t column) {
  std::string where = name.empty() ? std::string("input") : name;
  return where + ", line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number in the form FieldWriter::num and ::integer write it, read in
// one pass: an optional minus, digits with perhaps a point among, before
// or after them, perhaps an exponent (E or e, perhaps a sign, digits), and
// right behind it the end of the field (a comma, a line end or `end`, the
// end of the text, where a '\0' stands). Its digits (19 significant ones
// at most) make a whole number m, its value is m x 10^k; when m <= 2^53
// and |k| <= 22, m and 10^|k| are exact doubles and one multiplication or
// division rounds the exact value as the general conversion does. Returns
// the end of the number with its value in `out`, or null for every other
// text (the general reading then takes it, and accepts or refuses it as
// ever).
inline const char* plainnumber(const char* p, const char* end, double& out) {
  auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9; };
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* start = p;
  while (*p == '0') ++p;  // leading zeros add nothing
  std::uint64_t m = 0;
  const char* first = p;  // the first significant digit, when m is not 0
  for (; digit(*p); ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
  std::ptrdiff_t significant = p - first;
  int scale = 0;  // the value is m x 10^scale
  bool anydigit = p > start;
  if (*p == '.') {
    const char* point = ++p;
    if (m == 0)
      while (*p == '0') ++p;
    const char* from = p;
    for (; digit(*p); ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
    significant += p - from;
    if (p - point > 400) return nullptr;
    scale = -static_cast<int>(p - point);
    anydigit = anydigit || p > point;
  }
  // More than 19 digits may have run beyond 64 bits.
  if (!anydigit || significant > 19) return nullptr;
  if (*p == 'E' || *p == 'e') {
    ++p;
    const bool down = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* from = p;
    int exponent = 0;
    for (; digit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (p == from) return nullptr;
    scale += down ? -exponent : exponent;
  }
  if (p != end && *p != ',' && !isLineEnd(*p)) return nullptr;
  double v = 0.0;
  if (m != 0) {
    if (m > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return nullptr;
    v = static_cast<double>(m);
    v = scale < 0 ? v / kExactTens[-scale] : v * kExactTens[scale];
  }
  out = negative ? -v : v;
  return p;
}

// The commonest field of the files, a few digits and right behind them
// the end of the field: their whole number in `out` and the end of the
// field, or null for every other text (plainnumber then reads it). At most
// `most` digits, so that the number is exact as a double and fits an int.
inline const char* plaindigits(const char* p, const char* end, int most, std::uint64_t& out) {
  const char* q = p;
  std::uint64_t m = 0;
  for (; q < p + most && static_cast<unsigned>(*q - '0') <= 9; ++q) m = m * 10 + static_cast<unsigned>(*q - '0');
  if (q == p || (q != end && *q != ',' && !isLineEnd(*q))) return nullptr;
  out = m;
  return q;
}

// What the typed reads do with a field that is not in the writer's form
// (each stands where the reader did before it).
[[gnu::noinline]] float singleField(FieldReader& in) {
  const std::size_t l = in.line(), c = in.column();
  const double v = in.readDouble();
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw FieldError("number out of range (" + position(in.name(), l, c) + ")", l, c);
  return static_cast<float>(v);
}

[[gnu::noinline]] double wholeField(FieldReader& in) {
  const std::size_t l = in.line(), c = in.column();
  const double v = in.readDouble();
  if (v != std::floor(v)) throw FieldError("a whole number was expected (" + position(in.name(), l, c) + ")", l, c);
  return v;
}

[[gnu::noinline]] int intField(FieldReader& in) {
  const std::size_t l = in.line(), c = in.column();
  const double v = wholeField(in);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw FieldError("the whole number " + fieldDouble(v) + " is beyond the range -2147483648 to 2147483647 of a field (" +
                         position(in.name(), l, c) + ")",
                     l, c);
  return static_cast<int>(v);
}

}  // namespace

FieldError::FieldError(const std::string& what, std::size_t line_, std::size_t column_, bool unreadable_)
    : std::runtime_error(what), line(line_), column(column_), unreadable(unreadable_) {}

std::string quotedStart(std::string_view field) {
  return "\"" + visibleText(field.substr(0, 80)) + (field.size() > 80 ? "...\"" : "\"");
}

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return out;
}

ShownDigits showndigits(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (isBlank(text[b]) || text[b] == '"')) ++b;
  while (e > b && (isBlank(text[e - 1]) || text[e - 1] == '"')) --e;
  if (b < e && (text[b] == '-' || text[b] == '+')) ++b;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The digits of the mantissa, the point left out: where the first that
  // is not 0 stands, where the last that is not 0 stands, how many there
  // are and how many stand behind the point.
  long count = 0, behind = 0, first = -1, lastnonzero = -1;
  bool point = false, nonzerobehind = false;
  std::size_t p = b;
  for (; p < e; ++p) {
    const char c = text[p];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!digit(c)) break;
    if (c != '0') {
      if (first < 0) first = count;
      lastnonzero = count;
      nonzerobehind = nonzerobehind || point;
    }
    ++count;
    if (point) ++behind;
  }
  if (count == 0) return {};
  long exponent = 0;
  if (p < e) {
    const char c = text[p];
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return {};
    ++p;
    const bool down = p < e && text[p] == '-';
    if (p < e && (text[p] == '-' || text[p] == '+')) ++p;
    if (p >= e) return {};
    for (; p < e; ++p) {
      if (!digit(text[p])) return {};
      if (exponent < 100000) exponent = exponent * 10 + (text[p] - '0');
    }
    if (down) exponent = -exponent;
  }
  ShownDigits out;
  out.fraction = behind > 0;
  out.nonzerofraction = nonzerobehind;
  // The last digit: the last behind the point, or the last that is not 0
  // of a whole number (none for 0 written whole).
  const long last = out.fraction ? count - 1 : lastnonzero;
  if (last < 0) return out;
  out.significant = first < 0 ? 0 : static_cast<int>(last - first + 1);
  // Digit i of the mantissa stands for 10^(count - behind - 1 - i).
  const double unit = std::pow(10.0, static_cast<double>(exponent + count - behind - 1 - last));
  out.unit = std::isfinite(unit) ? unit : 0.0;
  return out;
}

bool parseNumber(std::string_view s, double& out) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  if (b < e && s[b] == '+') ++b;
  if (b >= e) return false;
  {
    // The commonest forms, those the writer writes, in one pass.
    char text[64];
    if (e - b < sizeof text) {
      std::memcpy(text, s.data() + b, e - b);
      text[e - b] = '\0';
      double v = 0.0;
      if (plainnumber(text, text + (e - b), v) == text + (e - b)) {
        out = v;
        return true;
      }
    }
  }
  bool dExponent = false;
  // Only decimal forms: no hex, no inf or nan texts.
  for (std::size_t i = b; i < e; ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == 'E' || c == 'e' || c == '-' || c == '+') continue;
    if (c == 'D' || c == 'd') {  // a double-precision exponent written with D
      dExponent = true;
      continue;
    }
    return false;
  }
  double v = 0.0;
  std::from_chars_result res;
  std::size_t len = e - b;
  if (dExponent) {
    std::string t(s.substr(b, len));
    for (char& c : t)
      if (c == 'D' || c == 'd') c = 'E';
    res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  } else {
    res = std::from_chars(s.data() + b, s.data() + e, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != s.data() + e) return false;
  }
  if (!std::isfinite(v) || std::fabs(v) > kLargestNumber) return false;
  out = v;
  return true;
}

bool writableNumber(double v, bool single) {
  return std::isfinite(v) && std::fabs(v) <= (single ? std::numeric_limits<float>::max() : kLargestNumber);
}

bool Field::toNumber(double& out) const {
  switch (kind) {
    case Kind::Number:
    case Kind::Bool:
      out = number;
      return true;
    case Kind::Text:
      return parseNumber(text, out);
    case Kind::Empty:
      return false;
  }
  return false;
}

FieldReader::FieldReader(std::string content, std::string name)
    : data_(std::move(content)), name_(std::move(name)) {
  // A UTF-8 byte-order mark that an editor put in front of the first field
  // is no part of it.
  if (data_.compare(0, 3, "\xEF\xBB\xBF") == 0) data_.erase(0, 3);
}

FieldReader FieldReader::fromFile(const std::filesystem::path& path) {
  std::string content, why;
  bool absent = false;
  if (!readRegularFile(path, content, &why, &absent)) {
    if (absent) throw FieldError("cannot read " + path.string(), 0, 0);
    throw FieldError("cannot read " + path.string() + ": " + why, 0, 0, true);
  }
  return FieldReader(std::move(content), path.string());
}

void FieldReader::fail(const std::string& what) const {
  throw FieldError(what + " (" + position(name_, line_, column()) + ")", line_, column());
}

std::size_t FieldReader::openLastLine() const {
  // The data ends where the reader stops: at its end, or at an end-of-file
  // mark.
  std::size_t end = data_.find('\x1a');
  if (end == std::string::npos) end = data_.size();
  while (end > 0 && isBlank(data_[end - 1])) --end;
  if (end == 0 || isLineEnd(data_[end - 1])) return 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < end; ++i)
    if (data_[i] == '\n' || (data_[i] == '\r' && (i + 1 >= data_.size() || data_[i + 1] != '\n'))) ++line;
  return line;
}

bool FieldReader::atEnd() const {
  for (std::size_t i = pos_; i < data_.size(); ++i) {
    char c = data_[i];
    if (!isBlank(c) && !isLineEnd(c) && c != '\x1a') return false;
  }
  return true;
}

void FieldReader::skipBlanks() {
  while (pos_ < data_.size() && isBlank(data_[pos_])) ++pos_;
}

void FieldReader::newLine(std::size_t nextPos) {
  pos_ = nextPos;
  ++line_;
  lineStart_ = pos_;
}

Field FieldReader::next() {
  skipBlanks();
  if (pos_ >= data_.size() || data_[pos_] == '\x1a') {
    // Named at the end of the last line, not on the empty line after it.
    if (pos_ == lineStart_ && line_ > 1) {
      std::size_t end = lineStart_ - 1;
      if (end > 0 && data_[end] == '\n' && data_[end - 1] == '\r') --end;
      const std::size_t start = data_.find_last_of("\r\n", end == 0 ? 0 : end - 1);
      const std::size_t b = (start == std::string::npos || end == 0) ? 0 : start + 1;
      const std::size_t c = end - b + 1;
      throw FieldError("unexpected end of file (" + position(name_, line_ - 1, c) + ")", line_ - 1, c);
    }
    fail("unexpected end of file");
  }
  Field f;
  char c = data_[pos_];
  if (c == '"') {
    std::size_t close = data_.find('"', pos_ + 1);
    std::size_t eol = data_.find_first_of("\r\n", pos_ + 1);
    if (close == std::string::npos || (eol != std::string::npos && eol < close))
      fail("text without its closing quote");
    f.kind = Field::Kind::Text;
    f.quoted = true;
    f.text = data_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    // Anything between the closing quote and the separator is dropped.
    while (pos_ < data_.size() && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
  } else {
    std::size_t end = pos_;
    while (end < data_.size() && data_[end] != ',' && !isLineEnd(data_[end])) ++end;
    std::string raw = trimBlanks(std::string_view(data_).substr(pos_, end - pos_));
    pos_ = end;
    if (raw.empty()) {
      f.kind = Field::Kind::Empty;
    } else if (raw == "#TRUE#" || raw == "#FALSE#") {
      f.kind = Field::Kind::Bool;
      f.number = raw == "#TRUE#" ? -1.0 : 0.0;
      f.text = raw;
    } else {
      double v = 0.0;
      if (parseNumber(raw, v)) {
        f.kind = Field::Kind::Number;
        f.number = v;
      } else {
        f.kind = Field::Kind::Text;
      }
      f.text = raw;
    }
  }
  // The separator: a comma, or a line end (CR LF, LF or CR).
  endField();
  return f;
}

void FieldReader::endField() {
  if (pos_ < data_.size()) {
    if (data_[pos_] == ',') {
      ++pos_;
    } else if (data_[pos_] == '\r') {
      newLine(pos_ + ((pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ? 2 : 1));
    } else if (data_[pos_] == '\n') {
      newLine(pos_ + 1);
    }
  }
}

std::size_t FieldReader::plainAt(double& v) const {
  // The text ends in the '\0' that std::string keeps behind its content.
  const char* begin = data_.c_str();
  const char* p = begin + pos_;
  while (isBlank(*p)) ++p;
  const char* stop = plainnumber(p, begin + data_.size(), v);
  return stop ? static_cast<std::size_t>(stop - begin) : std::string::npos;
}

void FieldReader::passTo(std::size_t stop) {
  pos_ = stop;
  endField();
}

inline bool FieldReader::digitsAlone(int most, std::uint64_t& m) {
  const char* const begin = data_.c_str();
  const char* stop = plaindigits(begin + pos_, begin + data_.size(), most, m);
  if (stop) passTo(static_cast<std::size_t>(stop - begin));
  return stop != nullptr;
}

double FieldReader::readDouble() {
  std::uint64_t m = 0;
  return digitsAlone(15, m) ? static_cast<double>(m) : readOtherDouble();
}

double FieldReader::readOtherDouble() {
  double v = 0.0;
  if (const std::size_t stop = plainAt(v); stop != std::string::npos) {
    passTo(stop);
    return v;
  }
  return readNumberField();
}

std::size_t FieldReader::fieldStart() {
  skipBlanks();
  return pos_;
}

ShownDigits FieldReader::shownSince(std::size_t start) const {
  // The field's text: up to the separator or line end that ended it (a
  // quoted number ends at its closing quote).
  std::size_t to = start;
  for (bool quoted = false; to < data_.size(); ++to) {
    if (data_[to] == '"') quoted = !quoted;
    else if (!quoted && (data_[to] == ',' || isLineEnd(data_[to]))) break;
  }
  return showndigits(std::string_view(data_).substr(start, to - start));
}

double FieldReader::readNumberField() {
  skipBlanks();
  std::size_t l = line_, c = column();
  double v = 0.0;
  // The common case, a bare number, without building a Field.
  if (pos_ < data_.size() && data_[pos_] != '"') {
    std::size_t end = pos_;
    while (end < data_.size() && data_[end] != ',' && !isLineEnd(data_[end])) ++end;
    if (end > pos_ && parseNumber(std::string_view(data_).substr(pos_, end - pos_), v)) {
      pos_ = end;
      endField();
      return v;
    }
  }
  Field f = next();
  if (f.kind == Field::Kind::Number || (f.kind == Field::Kind::Text && f.toNumber(v))) {
    return f.kind == Field::Kind::Number ? f.number : v;
  }
  throw FieldError("a number was expected, found " + quotedStart(f.text) + " (" + position(name_, l, c) + ")", l, c);
}

float FieldReader::readSingle() {
  double v = 0.0;
  if (const std::size_t stop = plainAt(v); stop != std::string::npos && std::fabs(v) <= std::numeric_limits<float>::max()) {
    passTo(stop);
    return static_cast<float>(v);
  }
  return singleField(*this);
}

double FieldReader::readWholeNumber() {
  double v = 0.0;
  if (const std::size_t stop = plainAt(v); stop != std::string::npos && v == std::floor(v)) {
    passTo(stop);
    return v;
  }
  return wholeField(*this);
}

int FieldReader::readInt() {
  std::uint64_t m = 0;
  return digitsAlone(9, m) ? static_cast<int>(m) : readOtherInt();
}

int FieldReader::readOtherInt() {
  double v = 0.0;
  if (const std::size_t stop = plainAt(v); stop != std::string::npos && v >= std::numeric_limits<int>::min() &&
                                            v <= std::numeric_limits<int>::max()) {
    const int i = static_cast<int>(v);
    if (i == v) {
      passTo(stop);
      return i;
    }
  }
  return intField(*this);
}

std::string FieldReader::readString() { return next().text; }

bool FieldReader::readBool() {
  std::size_t l = line_, c = column();
  Field f = next();
  double v = 0.0;
  if (f.kind == Field::Kind::Bool || f.kind == Field::Kind::Number) return f.number != 0.0;
  if (f.kind == Field::Kind::Text && f.toNumber(v)) return v != 0.0;
  throw FieldError("#TRUE# or #FALSE# was expected (" + position(name_, l, c) + ")", l, c);
}

std::string FieldReader::readLine() {
  if (pos_ >= data_.size()) fail("unexpected end of file");
  std::size_t end = data_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) end = data_.size();
  std::string s = data_.substr(pos_, end - pos_);
  std::size_t nextPos = end;
  if (nextPos < data_.size()) {
    if (data_[nextPos] == '\r' && nextPos + 1 < data_.size() && data_[nextPos + 1] == '\n')
      nextPos += 2;
    else
      nextPos += 1;
    newLine(nextPos);
  } else {
    pos_ = nextPos;
  }
  return s;
}

bool FieldReader::recordEnded(std::size_t firstLine, std::size_t lines) const {
  const bool dataEnd = pos_ >= data_.size() || data_[pos_] == '\x1a';
  const bool lineStart = pos_ == lineStart_;
  // Lines the record took, counting a last line without its line end.
  const std::size_t took = line_ - firstLine + (dataEnd && !lineStart ? 1 : 0);
  if (took > lines || (took == lines && !lineStart && !dataEnd)) return false;
  return lineStart || dataEnd;
}

void FieldReader::endRecord(std::size_t firstLine, const std::string& what, std::size_t lines) {
  if (recordEnded(firstLine, lines)) return;
  const bool dataEnd = pos_ >= data_.size() || data_[pos_] == '\x1a';
  const bool lineStart = pos_ == lineStart_;
  // Lines the record took, counting a last line without its line end.
  const std::size_t took = line_ - firstLine + (dataEnd && !lineStart ? 1 : 0);
  if (took > lines || (took == lines && !lineStart && !dataEnd)) {
    const std::size_t c = 1;
    throw FieldError(what + " has too few fields on its line (" + position(name_, firstLine, c) + ")", firstLine, c);
  }
  if (!lineStart && !dataEnd) fail("the line holds more fields than " + what);
}

void FieldReader::endData(const std::string& what) {
  if (atEnd()) return;
  // The message names the line of the data, not the blank lines before it.
  while (pos_ < data_.size() && (isBlank(data_[pos_]) || isLineEnd(data_[pos_]))) {
    if (isBlank(data_[pos_])) ++pos_;
    else endField();
  }
  fail("more data after " + what);
}

// ---------------------------------------------------------------------------

std::string quotableText(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '"') c = '\'';
    else if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

FieldWriter::FieldWriter(StreamedFile& file, std::size_t block) : file_(&file), block_(block) {
  // A line or a text appended runs past the block by its own length.
  out_.reserve(block + block / 8);
}

void FieldWriter::spill() const {
  out_.append(pending_, npending_);
  npending_ = 0;
}

bool FieldWriter::flush() {
  if (!file_) return true;
  spill();
  const bool ok = file_->write(out_);
  out_.clear();
  return ok;
}

FieldWriter& FieldWriter::text(std::string_view s) {
  sep();
  spill();
  out_ += '"';
  out_ += quotableText(s);
  out_ += '"';
  return *this;
}

void FieldWriter::check(const char* text, std::size_t size, bool single) {
  if (!fault_.empty()) return;
  double back = 0;
  const std::string_view t(text, size);
  if (parseNumber(t, back) && (!single || std::fabs(back) <= std::numeric_limits<float>::max())) return;
  fault_ = "line " + std::to_string(line_) + " would hold the number " + quotedStart(t) +
           ", which cannot be read back";
}

namespace {

// Numbers whose text reads back whatever it is: finite, far from the ends of
// their type's range. Only the others are read back to be sure.
bool plainlyreadable(double v, double limit) {
  const double a = std::fabs(v);
  return a == 0.0 || (a > 1e-300 && a < limit);
}

}  // namespace

FieldWriter& FieldWriter::nonzero(double v) {
  char* p = field(kMaxNumberChars);
  const std::size_t n = generalChars(p, v, 15);
  if (!plainlyreadable(v, 1e300)) check(p, n, false);
  npending_ += n;
  return *this;
}

FieldWriter& FieldWriter::single(float v) {
  char* p = field(kMaxNumberChars);
  const std::size_t n = generalChars(p, static_cast<double>(v), 7);
  if (!plainlyreadable(v, 1e38)) check(p, n, true);
  npending_ += n;
  return *this;
}

FieldWriter& FieldWriter::wideinteger(long long v) {
  char* p = field(24);
  npending_ += static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
  return *this;
}

FieldWriter& FieldWriter::flag(bool v) {
  const std::string_view t = v ? "#TRUE#" : "#FALSE#";
  std::memcpy(field(t.size()), t.data(), t.size());
  npending_ += t.size();
  return *this;
}

FieldWriter& FieldWriter::raw(std::string_view s) {
  // A short text joins the pending fields; a long one goes straight on.
  if (s.size() < kPending / 2) {
    std::memcpy(field(s.size()), s.data(), s.size());
    npending_ += s.size();
    return *this;
  }
  sep();
  spill();
  out_ += s;
  return *this;
}

FieldWriter& FieldWriter::endl() {
  if (npending_ + 2 > kPending) spill();
  pending_[npending_++] = '\r';
  pending_[npending_++] = '\n';
  ++line_;
  lineOpen_ = false;
  // Written to a file: the lines join out_ as the pending room fills, and
  // go to the file a block at a time, each block ending with a line.
  if (file_ && out_.size() + npending_ >= block_) {
    spill();
    handover();
  }
  return *this;
}

FieldWriter& FieldWriter::append(std::string_view s) {
  if (s.size() < kPending / 2) {
    if (npending_ + s.size() > kPending) spill();
    std::memcpy(pending_ + npending_, s.data(), s.size());
    npending_ += s.size();
    return *this;
  }
  spill();
  out_ += s;
  handover();
  return *this;
}

}  // namespace pio
