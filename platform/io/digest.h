#pragma once
// SHA-256 digests of file contents: what ties the solver's results to the
// model files they were computed from, and what tells a program that a
// file changed on disk since it read it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pio {

// The SHA-256 digest of `data` as 64 lower-case hexadecimal digits.
std::string sha256hex(std::string_view data);

// The digest of a whole file; empty when the file cannot be read. A file
// read before at the same size and modification time is not read again.
std::optional<std::string> filedigest(const std::filesystem::path& path);

}  // namespace pio
