#pragma once
// Points 1..n in cubic cells of a given size, for "every point within that
// distance of p" in O(1) per cell visited: the points are sorted by cell
// once, and an open-addressing table maps each occupied cell to its run.
#include <cmath>
#include <cstdint>
#include <vector>

namespace editing {

class SpatialHash {
 public:
  // x, y, z indexed 1..n (entry 0 unused); `cell` > 0. Points with a
  // coordinate that is not finite are left out.
  SpatialHash(const std::vector<float>& x, const std::vector<float>& y,
              const std::vector<float>& z, double cell);

  // Calls f(i) for every point i in the 27 cells around (px, py, pz): a
  // superset of the points closer than the cell size. Each point once.
  template <class F>
  void near(double px, double py, double pz, F f) const {
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz)) return;
    const Cell c = cellof(px, py, pz);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const Cell q{c.x + dx, c.y + dy, c.z + dz};
          const int slot = lookup(q);
          if (slot < 0) continue;
          for (int k = runs_[slot].begin; k < runs_[slot].end; ++k) f(order_[k]);
        }
  }

 private:
  struct Cell {
    std::int64_t x, y, z;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct Run {
    Cell cell{};
    int begin = 0, end = 0;  // range of order_
    bool used = false;
  };

  Cell cellof(double px, double py, double pz) const;
  std::int64_t index(double v) const;
  static std::uint64_t hash(const Cell& c);
  int lookup(const Cell& c) const;

  double inv_ = 1;
  std::vector<int> order_;  // point numbers sorted by cell
  std::vector<Run> runs_;   // open-addressing table, size a power of two
  std::uint64_t mask_ = 0;
};

}  // namespace editing
