#include "model/typed.h"

#include <cmath>
#include <limits>

#include "platform/io/fieldio.h"

namespace model {

std::optional<std::string> namerefusal(const std::string& name) {
  if (name.find_first_not_of(" \t") == std::string::npos) return std::string("the name is empty");
  if (name.find_first_of("\",\r\n") != std::string::npos)
    return "the name " + pio::quotedStart(name) + " holds a double quote, a comma or a line break";
  if (name.size() > kLongestName)
    return "the name " + pio::quotedStart(name) + " is longer than " + std::to_string(kLongestName) + " characters";
  return std::nullopt;
}

TypedNumber typednumber(const std::string& text, bool single) {
  TypedNumber out;
  if (text.find_first_not_of(" \t") == std::string::npos) return out;
  if (!pio::parseNumber(text, out.value)) {
    out.verdict = TypedNumber::Verdict::NotANumber;
    out.why = pio::quotedStart(text) + " is not a number";
    out.value = 0;
  } else if (single && std::fabs(out.value) > std::numeric_limits<float>::max()) {
    out.verdict = TypedNumber::Verdict::OutOfRange;
    out.why = "the number " + pio::quotedStart(text) + " is out of range";
    out.value = 0;
  }
  return out;
}

}  // namespace model
