/*
 * Sizes a band matrix of neq + 1 rows and bandwidth + 1 values per row, and moves it to and from a
 * file. The file holds the values column by column (each column all its rows), each as a
 * little-endian 64-bit word; the matrix keeps them row by row, stride() apart. The reader expects
 * a matrix already sized to the file.
 */
#include "solver/stiffness/band.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace solver::stiffness {

namespace {

std::uint64_t toLittle(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  // The file is little-endian on any host: a big-endian host swaps the bytes of the bit copy.
  if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap64(u);
  return u;
}

double fromLittle(std::uint64_t u) {
  if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap64(u);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace

std::size_t bandValues(int neq, int bandwidth) {
  if (neq < 0 || bandwidth < 0) return 0;
  const std::size_t r = static_cast<std::size_t>(neq) + 1;
  const std::size_t c = static_cast<std::size_t>(bandwidth) + 1;
  // Returns 0 when the byte count (rows x columns x 8) would overflow size_t. Since both factors
  // are at least 1, 0 marks only failure; neq 3 and bandwidth 2 give 12.
  if (r > std::numeric_limits<std::size_t>::max() / sizeof(double) / c) return 0;
  return r * c;
}

void BandMatrix::resize(int neq_, int bandwidth_) {
  const std::size_t n = bandValues(neq_, bandwidth_);
  if (n == 0) throw std::length_error("band matrix bounds out of range");
  // The bounds are stored only after the size check, so a throw leaves the matrix as it was.
  neq = neq_;
  bandwidth = bandwidth_;
  a.assign(n, 0.0);
}

void writeMatrixFile(const std::string& path, const BandMatrix& k) {
  // The whole file is written under a temporary name and renamed onto `path` only once written and
  // closed.
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + tmp + ": " + std::strerror(errno));
  // One column of the file at a time: rows 0 .. neq of column m.
  std::vector<std::uint64_t> col(k.rows());
  bool ok = true;
  const std::size_t stride = k.stride();
  for (std::size_t m = 0; ok && m < stride; ++m) {
    for (std::size_t i = 0; i < col.size(); ++i) col[i] = toLittle(k.a[i * stride + m]);
    ok = std::fwrite(col.data(), sizeof(std::uint64_t), col.size(), f) == col.size();
  }
  // Both calls run even after a failed write, so the file is always closed; the temporary file is
  // removed on any failure.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

void readMatrixFile(const std::string& path, BandMatrix& k) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint64_t> col(k.rows());
  const std::size_t stride = k.stride();
  // An empty matrix or one whose size differs from rows x stride is refused before reading.
  bool ok = !k.a.empty() && k.a.size() == col.size() * stride;
  for (std::size_t m = 0; ok && m < stride; ++m) {
    ok = std::fread(col.data(), sizeof(std::uint64_t), col.size(), f) == col.size();
    if (ok)
      for (std::size_t i = 0; i < col.size(); ++i) k.a[i * stride + m] = fromLittle(col[i]);
  }
  // The file must end exactly here.
  if (ok) ok = std::fgetc(f) == EOF;
  std::fclose(f);
  if (!ok) throw std::runtime_error("matrix file " + path + " does not match the model's size");
}

}  // namespace solver::stiffness
