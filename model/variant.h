#pragma once
// A cell that holds nothing, a number or a text. Empty compares equal to
// the empty text.

#include <optional>
#include <string>

namespace model {

struct Variant {
  enum class Kind { Empty, Number, Text };
  Kind kind = Kind::Empty;
  double number = 0.0;
  std::string text;

  Variant() = default;
  Variant(double v) : kind(Kind::Number), number(v) {}
  Variant(int v) : kind(Kind::Number), number(v) {}
  Variant(std::string s) : kind(Kind::Text), text(std::move(s)) {}
  Variant(const char* s) : kind(Kind::Text), text(s) {}

  bool isempty() const { return kind == Kind::Empty || (kind == Kind::Text && text.empty()); }
  bool isnumber() const { return kind == Kind::Number; }

  // The numeric value: a number as is, a text only when the whole text
  // (surrounding blanks allowed) is a number; nothing otherwise.
  std::optional<double> tonumber() const;

  bool operator==(const Variant& o) const;
};

}  // namespace model
