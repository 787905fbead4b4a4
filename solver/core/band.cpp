#include "solver/core/band.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "solver/core/files.h"

namespace solver {

namespace {

std::uint64_t toLittle(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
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
  if (r > std::numeric_limits<std::size_t>::max() / sizeof(double) / c) return 0;
  return r * c;
}

void BandMatrix::resize(int neq_, int bandwidth_) {
  const std::size_t n = bandValues(neq_, bandwidth_);
  if (n == 0) throw std::length_error("band matrix bounds out of range");
  neq = neq_;
  bandwidth = bandwidth_;
  a.assign(n, 0.0);
}

void writeMatrixFile(const std::string& path, const BandMatrix& k) {
  RunStream file(path);
  // The file holds the array column by column. Columns are gathered eight
  // at a time (one cache line of each row) and then written one after the
  // other, so the rows are swept once per eight columns.
  constexpr std::size_t kBlock = 8;
  const std::size_t nrows = k.rows(), stride = k.stride();
  std::vector<std::uint64_t> cols(nrows * kBlock);
  for (std::size_t m0 = 0; file.ok() && m0 < stride; m0 += kBlock) {
    const std::size_t nb = std::min(kBlock, stride - m0);
    for (std::size_t i = 0; i < nrows; ++i) {
      const double* r = k.a.data() + i * stride + m0;
      for (std::size_t b = 0; b < nb; ++b) cols[b * nrows + i] = toLittle(r[b]);
    }
    file.write({reinterpret_cast<const char*>(cols.data()), nb * nrows * sizeof(std::uint64_t)});
  }
  if (!file.commit()) throw std::runtime_error(file.error());
}

void readMatrixFile(const std::string& path, BandMatrix& k) {
  std::string why;
  std::FILE* f = pio::openRegularFile(path, &why);
  if (!f) throw std::runtime_error("cannot open " + path + ": " + why);
  constexpr std::size_t kBlock = 8;
  const std::size_t nrows = k.rows(), stride = k.stride();
  std::vector<std::uint64_t> cols(nrows * kBlock);
  bool ok = !k.a.empty() && k.a.size() == nrows * stride;
  for (std::size_t m0 = 0; ok && m0 < stride; m0 += kBlock) {
    const std::size_t nb = std::min(kBlock, stride - m0);
    ok = std::fread(cols.data(), sizeof(std::uint64_t), nb * nrows, f) == nb * nrows;
    if (!ok) break;
    for (std::size_t i = 0; i < nrows; ++i) {
      double* r = k.a.data() + i * stride + m0;
      for (std::size_t b = 0; b < nb; ++b) r[b] = fromLittle(cols[b * nrows + i]);
    }
  }
  // The file must end exactly here.
  if (ok) ok = std::fgetc(f) == EOF;
  std::fclose(f);
  if (!ok) throw std::runtime_error("matrix file " + path + " does not match the model's size");
}

}  // namespace solver
