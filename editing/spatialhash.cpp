#include "editing/spatialhash.h"

#include <algorithm>
#include <tuple>

namespace editing {

namespace {

// Cell indexes are clamped well inside int64, so that a neighbour index
// never overflows; far points then share the outermost cells.
constexpr double kLimit = 4.0e18;

}  // namespace

std::int64_t SpatialHash::index(double v) const {
  const double c = std::floor(v * inv_);
  if (c > kLimit) return static_cast<std::int64_t>(kLimit);
  if (c < -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(c);
}

SpatialHash::Cell SpatialHash::cellof(double px, double py, double pz) const {
  return Cell{index(px), index(py), index(pz)};
}

std::uint64_t SpatialHash::hash(const Cell& c) {
  std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ULL;
  h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
  return h ^ (h >> 31);
}

int SpatialHash::lookup(const Cell& c) const {
  if (runs_.empty()) return -1;
  for (std::uint64_t s = hash(c) & mask_;; s = (s + 1) & mask_) {
    const Run& r = runs_[s];
    if (!r.used) return -1;
    if (r.cell == c) return static_cast<int>(s);
  }
}

SpatialHash::SpatialHash(const std::vector<float>& x, const std::vector<float>& y,
                         const std::vector<float>& z, double cell)
    : inv_(1 / cell) {
  const int n = static_cast<int>(x.size()) - 1;
  std::vector<Cell> cells(x.size());
  order_.reserve(x.size());
  for (int i = 1; i <= n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i])) continue;
    cells[i] = cellof(x[i], y[i], z[i]);
    order_.push_back(i);
  }
  std::sort(order_.begin(), order_.end(), [&](int a, int b) {
    const Cell& p = cells[a];
    const Cell& q = cells[b];
    return std::tie(p.x, p.y, p.z, a) < std::tie(q.x, q.y, q.z, b);
  });
  std::size_t size = 16;
  while (size < 2 * order_.size()) size *= 2;
  runs_.assign(size, Run{});
  mask_ = size - 1;
  for (std::size_t k = 0; k < order_.size();) {
    std::size_t end = k + 1;
    const Cell& c = cells[order_[k]];
    while (end < order_.size() && cells[order_[end]] == c) ++end;
    std::uint64_t s = hash(c) & mask_;
    while (runs_[s].used) s = (s + 1) & mask_;
    runs_[s] = Run{c, static_cast<int>(k), static_cast<int>(end), true};
    k = end;
  }
}

}  // namespace editing
