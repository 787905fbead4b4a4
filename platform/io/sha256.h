#pragma once
// The two ways SHA-256 blocks are compressed: by the processor's SHA
// instructions where it has them, and by portable code everywhere.
// pio::sha256hex takes the first where it can; the two give the same
// digest, and the tests hold them against each other.
#include <string>
#include <string_view>

namespace pio::sha256 {

enum class Path { Portable, Instructions };

// Whether this machine can take `path` (Portable always).
bool available(Path path);

// The digest of `data` as sha256hex writes it, by `path` (by portable code
// where the path is not available).
std::string hex(std::string_view data, Path path);

}  // namespace pio::sha256
