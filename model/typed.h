#pragma once
// What a value typed by the user may be to be stored: the one rule of the
// dialogs and the data grid for the names of groups, load cases and
// combinations and for typed numbers, so that nothing typed is changed on
// the way into the model files without a word.
#include <cstddef>
#include <optional>
#include <string>

namespace model {

// The longest name of a group, load case or combination.
inline constexpr std::size_t kLongestName = 80;

// Why `name` cannot be stored as the name of a group, load case or
// combination, or nothing when it can: a name is not empty and not longer
// than kLongestName characters, and holds no double quote, comma or line
// break, which would shift the fields of the model files. The reason
// quotes the start of the name ("the name \"A\"B\" holds ...").
std::optional<std::string> namerefusal(const std::string& name);

// A number typed into a field. An empty or blank text is 0. A text that
// is no number in plain or exponent form is refused, and so, for a value
// the files keep in single precision (`single`), is a number beyond its
// range. `why` quotes the start of the text: "\"abc\" is not a number",
// "the number \"4e38\" is out of range".
struct TypedNumber {
  enum class Verdict { Number, NotANumber, OutOfRange };
  Verdict verdict = Verdict::Number;
  double value = 0;
  std::string why;
  bool ok() const { return verdict == Verdict::Number; }
};
TypedNumber typednumber(const std::string& text, bool single);

}  // namespace model
