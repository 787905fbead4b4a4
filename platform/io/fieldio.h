#pragma once
// Text-field codec of the model, control and result files.
//
// Files are sequences of fields: a field ends at a comma or a line end,
// leading blanks are dropped, a field in double quotes is a text (a comma
// inside the quotes stays in the text), #TRUE# and #FALSE# are flags, and
// numbers are written in plain or exponent form with a point as decimal
// separator. Readers depend only on the order of the fields, not on how
// they are spread over lines. Always the C locale.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/io/numfmt.h"

namespace pio {

class StreamedFile;

// A malformed or truncated file. `line` and `column` count from 1 (line 0:
// the file could not be opened; `unreadable` then tells that something is
// there that cannot be read as a file, where otherwise nothing is).
struct FieldError : std::runtime_error {
  std::size_t line;
  std::size_t column;
  bool unreadable;
  FieldError(const std::string& what, std::size_t line_, std::size_t column_, bool unreadable_ = false);
};

// One field as read: nothing (an empty field), a number, a text or a flag.
struct Field {
  enum class Kind { Empty, Number, Text, Bool };
  Kind kind = Kind::Empty;
  double number = 0.0;   // Number; Bool as -1 (true) or 0 (false)
  std::string text;      // Text without its quotes; the raw text of a Number
  bool quoted = false;   // the field stood in double quotes

  bool empty() const { return kind == Kind::Empty; }
  // The field as a number: a number, a flag, or a text that reads wholly as
  // a number. Returns false (and leaves `out`) when it is none of these.
  bool toNumber(double& out) const;
};

// A bad field as a message quotes it: in double quotes, at most its first
// 80 characters, "..." behind them when there were more; NUL bytes
// written visibly, as visibleText writes them.
std::string quotedStart(std::string_view field);

// `text` with its NUL bytes (what a crash can leave in a file) written
// visibly, as "\0": a message that quotes them is shown whole, not cut
// where the first one stands.
std::string visibleText(std::string_view text);

// The largest magnitude a number field holds: the largest double that its
// 15-digit text reads back as a number.
inline constexpr double kLargestNumber = 1.79769313486231e308;

// Parses a whole text as a number in plain or exponent form (blanks around
// it allowed). False when it is not one, or beyond kLargestNumber.
bool parseNumber(std::string_view s, double& out);

// Whether `v` can be written to a number field and read back: finite and
// within kLargestNumber, within single precision when `single`.
bool writableNumber(double v, bool single = false);

// What a number's text shows of its precision: its significant digits,
// from the first that is not 0 to the last it shows (the zeros that end a
// whole number not counted: they may stand for places), the unit of the
// last of them, whether it shows digits behind a point, and whether one of
// those is not 0. "866.025": 6, 0.001; "1.00087E+06": 6, 10; "-2000": 1,
// 1000; "12.50": 4, 0.01; "998.0": 4, 0.1, only zeros behind its point;
// "0.000": 0, 0.001; "0": 0, 0. Blanks around the text and double quotes
// are passed over; a text that is no number shows nothing.
struct ShownDigits {
  int significant = 0;
  double unit = 0.0;
  bool fraction = false;
  bool nonzerofraction = false;
};
ShownDigits showndigits(std::string_view text);

class FieldReader {
 public:
  FieldReader() = default;
  explicit FieldReader(std::string content, std::string name = {});
  // Reads a whole regular file; throws FieldError (line 0) when there is
  // none ("cannot read <file>") or it cannot be read ("cannot read <file>:
  // <reason>", `unreadable`), as pio::readRegularFile tells.
  static FieldReader fromFile(const std::filesystem::path& path);

  // True when nothing but blanks and line ends remains.
  bool atEnd() const;
  // Reads the next field. Throws FieldError at the end of the data or on a
  // quoted text without its closing quote.
  Field next();

  // Typed reads; each throws FieldError naming the file and position when
  // the field is missing or not of the kind asked for.
  double readDouble();
  float readSingle();
  double readWholeNumber();  // a whole number of any size
  int readInt();             // a whole number that fits 32 bits (one beyond is named)
  std::string readString();  // a text field, or a bare field's text
  bool readBool();           // #TRUE#/#FALSE#, or a number (non-zero = true)
  // The rest of the current line as it stands (without its line end); the
  // reader then stands at the start of the next line.
  std::string readLine();

  // Records: the fields of one record stand on one line (`lines` lines at
  // most) and the record ends at its line end. Call with the line on which
  // the record began (line() before its first field) after its last field;
  // throws FieldError naming `what` when the line holds more fields, or the
  // record ran on into a further line (a field missing).
  void endRecord(std::size_t firstLine, const std::string& what, std::size_t lines = 1);
  // Whether endRecord would find the record ended as it should: a reader
  // that reads many records names one only when it does not.
  bool recordEnded(std::size_t firstLine, std::size_t lines = 1) const;
  // Throws FieldError when anything but blank lines remains after the last
  // record (`what` names the records).
  void endData(const std::string& what);

  // The last line that holds anything but blanks, when the data ends
  // inside it, without its line end; 0 when it ends in one (or there is no
  // such line). A program that ends every line it writes leaves no such
  // line: the file may have been cut short inside it.
  std::size_t openLastLine() const;

  // What a number field shows of its precision (showndigits): where the
  // next field begins (its blanks passed over), then, once it is read, what
  // it showed.
  std::size_t fieldStart();
  ShownDigits shownSince(std::size_t start) const;

  std::size_t line() const { return line_; }
  std::size_t column() const { return pos_ - lineStart_ + 1; }
  const std::string& name() const { return name_; }

  [[noreturn]] void fail(const std::string& what) const;

 private:
  void skipBlanks();
  void newLine(std::size_t nextPos);
  void endField();
  // Where the field at the reader's position ends when it is a number in
  // the form the writer writes (its value then in `v`), npos when it is
  // not; the reader does not move. passTo(stop) then takes the field.
  std::size_t plainAt(double& v) const;
  void passTo(std::size_t stop);
  // readDouble of a field in any other form.
  double readNumberField();
  // Takes a field of at most `most` digits alone (plaindigits), its whole
  // number into m; false, the reader not moved, for any other field.
  bool digitsAlone(int most, std::uint64_t& m);
  // readDouble and readInt of a field that is not a few digits alone (out
  // of line: the commonest fields then take only what they need).
  [[gnu::noinline]] double readOtherDouble();
  [[gnu::noinline]] int readOtherInt();

  std::string data_;
  std::string name_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

// Builds file content field by field: fields on one line are separated by
// commas, lines end in CR LF.
class FieldWriter {
 public:
  FieldWriter() = default;
  // A writer that hands its content to `file` a block of about `block`
  // bytes at a time as it grows, instead of holding it whole:
  // str() holds only what was not handed over yet, and flush() hands over
  // the rest. The bytes that reach the file are those str() would hold.
  explicit FieldWriter(StreamedFile& file, std::size_t block = kBlock);
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  FieldWriter& text(std::string_view s);  // in double quotes (see quotableText)
  FieldWriter& num(double v) {            // up to 15 significant digits
    if (v != 0.0) return nonzero(v);
    *field(1) = '0';  // the commonest number of the result files (-0 too)
    ++npending_;
    return *this;
  }
  FieldWriter& single(float v);           // up to 7 significant digits
  FieldWriter& integer(long long v) {
    // Element, node, group and type numbers, the commonest whole numbers
    // of the files, are small and not negative; the others go the general
    // way.
    if (v < 0 || v > 0xFFFFFFFFLL) return wideinteger(v);
    char* p = field(10);
    npending_ += wholeChars(p, static_cast<std::uint32_t>(v));
    return *this;
  }
  FieldWriter& flag(bool v);              // #TRUE# / #FALSE#
  FieldWriter& raw(std::string_view s);   // a field already formatted
  FieldWriter& endl();                    // CR LF
  // Text written as it stands, without separators (print-zone lines).
  FieldWriter& append(std::string_view s);

  const std::string& str() const {
    spill();
    return out_;
  }
  // The size of str(), without gathering the content; and the content
  // written since such a size was taken (no line ended in between, so that
  // nothing went to the file), valid until the next write.
  std::size_t size() const { return out_.size() + npending_; }
  std::string_view since(std::size_t mark) const {
    if (mark < out_.size()) return std::string_view(str()).substr(mark);
    return std::string_view(pending_ + (mark - out_.size()), size() - mark);
  }
  std::string take() {
    spill();
    return std::move(out_);
  }
  // Hands what the writer holds to its file (nothing without one). False
  // when a write to the file failed, now or before.
  bool flush();

  // A number that no reader takes back (infinite, not a number, or beyond
  // the range of its precision once written) is written as it stands but
  // marks the content unsound; fault() then names its line and text.
  bool sound() const { return fault_.empty(); }
  const std::string& fault() const { return fault_; }

 private:
  // The separator before a field, in pending_; then room for n bytes.
  char* field(std::size_t n) {
    if (npending_ + n + 1 > kPending) spill();
    if (lineOpen_) pending_[npending_++] = ',';
    lineOpen_ = true;
    return pending_ + npending_;
  }
  void sep() { field(0); }
  // What pending_ holds joins out_ (out of line: the fields ask for it
  // only once in many).
  [[gnu::noinline]] void spill() const;
  void check(const char* text, std::size_t size, bool single);
  FieldWriter& nonzero(double v);
  [[gnu::noinline]] FieldWriter& wideinteger(long long v);
  void handover() {
    if (file_ && out_.size() >= block_) flush();
  }
  StreamedFile* file_ = nullptr;
  std::size_t block_ = 0;
  // The content: out_, then the short fields written last, which gather in
  // pending_ and join out_ a line or a few hundred bytes at a time (and
  // whenever the content is asked for).
  static constexpr std::size_t kPending = 512;
  mutable std::string out_;
  mutable char pending_[kPending];
  mutable std::size_t npending_ = 0;
  std::string fault_;
  std::size_t line_ = 1;
  bool lineOpen_ = false;
};

// A text made safe to stand between double quotes: a double quote becomes a
// single quote, line breaks become blanks, so it cannot shift the fields
// after it.
std::string quotableText(std::string_view s);

}  // namespace pio
