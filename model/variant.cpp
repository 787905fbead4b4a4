#include "model/variant.h"

#include "platform/io/fieldio.h"

namespace model {

std::optional<double> Variant::tonumber() const {
  if (kind == Kind::Number) return number;
  double v = 0.0;
  if (kind == Kind::Text && pio::parseNumber(text, v)) return v;
  return std::nullopt;
}

bool Variant::operator==(const Variant& o) const {
  if (isempty() && o.isempty()) return true;
  if (kind != o.kind) return false;
  return kind == Kind::Number ? number == o.number : text == o.text;
}

}  // namespace model
