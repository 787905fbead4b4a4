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

}  // namespace

FieldError::FieldError(const std::string& what, std::size_t line_, std::size_t column_, bool unreadable_)
    : std::runtime_error(what), line(line_), column(column_), unreadable(unreadable_) {}

std::string quotedStart(std::string_view field) {
  return "\"" + std::string(field.substr(0, 80)) + (field.size() > 80 ? "...\"" : "\"");
}

bool parseNumber(std::string_view s, double& out) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  if (b < e && s[b] == '+') ++b;
  if (b >= e) return false;
  {
    // A whole number of up to 15 digits, the commonest field, is exact in
    // a double: taken as it stands.
    const bool negative = s[b] == '-';
    const std::size_t first = b + (negative ? 1 : 0);
    if (first < e && e - first <= 15) {
      std::int64_t whole = 0;
      std::size_t i = first;
      for (; i < e && s[i] >= '0' && s[i] <= '9'; ++i) whole = whole * 10 + (s[i] - '0');
      if (i == e) {
        const double v = static_cast<double>(whole);
        out = negative ? -v : v;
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

double FieldReader::readDouble() {
  skipBlanks();
  {
    // The commonest field: a whole number of up to 15 digits, perhaps
    // negative, right before its separator. It reads as parseNumber reads
    // it; anything else goes the general way.
    const std::size_t size = data_.size();
    std::size_t p = pos_;
    const bool negative = p < size && data_[p] == '-';
    if (negative) ++p;
    const std::size_t first = p;
    std::int64_t whole = 0;
    for (; p < size && p - first < 16 && data_[p] >= '0' && data_[p] <= '9'; ++p) whole = whole * 10 + (data_[p] - '0');
    if (p > first && p - first <= 15 && (p == size || data_[p] == ',' || isLineEnd(data_[p]))) {
      const double v = static_cast<double>(whole);
      pos_ = p;
      endField();
      return negative ? -v : v;
    }
  }
  std::size_t l = line_, c = column();
  // The common case, a bare number, without building a Field.
  if (pos_ < data_.size() && data_[pos_] != '"') {
    std::size_t end = pos_;
    while (end < data_.size() && data_[end] != ',' && !isLineEnd(data_[end])) ++end;
    double v = 0.0;
    if (end > pos_ && parseNumber(std::string_view(data_).substr(pos_, end - pos_), v)) {
      pos_ = end;
      endField();
      return v;
    }
  }
  Field f = next();
  double v = 0.0;
  if (f.kind == Field::Kind::Number || (f.kind == Field::Kind::Text && f.toNumber(v))) {
    return f.kind == Field::Kind::Number ? f.number : v;
  }
  throw FieldError("a number was expected, found " + quotedStart(f.text) + " (" + position(name_, l, c) + ")", l, c);
}

float FieldReader::readSingle() {
  std::size_t l = line_, c = column();
  double v = readDouble();
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw FieldError("number out of range (" + position(name_, l, c) + ")", l, c);
  return static_cast<float>(v);
}

double FieldReader::readWholeNumber() {
  std::size_t l = line_, c = column();
  double v = readDouble();
  if (v != std::floor(v)) throw FieldError("a whole number was expected (" + position(name_, l, c) + ")", l, c);
  return v;
}

int FieldReader::readInt() {
  std::size_t l = line_, c = column();
  double v = readWholeNumber();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw FieldError("the whole number " + fieldDouble(v) + " is beyond the range -2147483648 to 2147483647 of a field (" +
                         position(name_, l, c) + ")",
                     l, c);
  return static_cast<int>(v);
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

FieldWriter& FieldWriter::num(double v) {
  char* p = field(kMaxNumberChars);
  if (v == 0.0) {  // the commonest number of the result files
    *p = '0';
    ++npending_;
    return *this;
  }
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

FieldWriter& FieldWriter::integer(long long v) {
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
  if (file_) {
    spill();
    handover();
  }
  return *this;
}

FieldWriter& FieldWriter::append(std::string_view s) {
  spill();
  out_ += s;
  handover();
  return *this;
}

}  // namespace pio
