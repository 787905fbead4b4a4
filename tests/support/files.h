#pragma once
// Whole files written and read back by the tests, byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

inline void writeFile(const std::filesystem::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testfiles
