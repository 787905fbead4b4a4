#include "model/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace model {

std::optional<double> Variant::tonumber() const {
  if (kind == Kind::Number) return number;
  if (kind == Kind::Empty) return std::nullopt;
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  std::size_t e = text.find_last_not_of(" \t");
  std::istringstream in(text.substr(b, e - b + 1));
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  if (in.fail() || !in.eof() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool Variant::operator==(const Variant& o) const {
  if (isempty() && o.isempty()) return true;
  if (kind != o.kind) return false;
  return kind == Kind::Number ? number == o.number : text == o.text;
}

}  // namespace model
