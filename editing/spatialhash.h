#pragma once
// Points 1..n in cells at least twice a search radius wide along each axis
// (a cell's middle on the origin, so that a model in a coordinate plane
// lies in one layer of cells), for "every point within the radius of p".
// Where the points fill their box, the cells are a grid over it: while
// there are more than twice as many cells as points, the cells are made
// twice as wide along one axis (up to 2^6 times), first along an axis
// across which most points crowd in one layer (a slab with a column
// standing on it), else along the axis of the most cells, as long as the
// cells hold a few points each; each cell's points are one run, a row of
// cells one run. Else an open-addressing table of cubic cells maps each
// occupied cell to its run. One pass counts the points of each cell, one
// places them; the points of a cell keep the order given. A search visits
// the at most 2 x 2 x 2 cells that meet the cube of the radius around p.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "model/model.h"

namespace editing {

// The model coordinates of nodes 1..n (entry 0 unused), as the hash takes
// them.
struct NodePoints {
  std::vector<float> x, y, z;
};
NodePoints nodepoints(const model::Model& m);

// The distance of points i and j as the merge tolerance takes it: the
// differences in single precision, the distance in double.
inline double pointdistance(const NodePoints& p, int i, int j) {
  const float dx = p.x[i] - p.x[j], dy = p.y[i] - p.y[j], dz = p.z[i] - p.z[j];
  return std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
}

class SpatialHash {
 public:
  // x, y, z indexed 1..n (entry 0 unused); `radius` > 0. Points with a
  // coordinate that is not finite are left out.
  SpatialHash(const std::vector<float>& x, const std::vector<float>& y,
              const std::vector<float>& z, double radius);
  // Only the points listed (numbers in 1..n, each once), a run holding
  // them in the order listed.
  SpatialHash(const NodePoints& p, std::span<const int> points, double radius);

  // Calls f(i) for every point i in the cells that meet the cube of the
  // radius around (px, py, pz): a superset of the points closer than the
  // radius. Each point once.
  template <class F>
  void near(double px, double py, double pz, F f) const {
    near(px, py, pz, radius_, f);
  }
  // The same for the cube of a radius r no larger than the hash's: often
  // fewer cells.
  template <class F>
  void near(double px, double py, double pz, double r, F f) const {
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz)) return;
    r = std::min(r, radius_);
    const Cell lo = cellof(px - r, py - r, pz - r);
    const Cell hi = cellof(px + r, py + r, pz + r);
    if (grid_) {
      // A row of cells along x is one run.
      const std::int64_t x0 = std::max<std::int64_t>(lo.x, box_.x), x1 = std::min<std::int64_t>(hi.x, box_.x + nx_ - 1);
      const std::int64_t y0 = std::max<std::int64_t>(lo.y, box_.y), y1 = std::min<std::int64_t>(hi.y, box_.y + ny_ - 1);
      const std::int64_t z0 = std::max<std::int64_t>(lo.z, box_.z), z1 = std::min<std::int64_t>(hi.z, box_.z + nz_ - 1);
      if (x0 > x1 || y0 > y1 || z0 > z1) return;
      for (std::int64_t cz = z0; cz <= z1; ++cz)
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
          const std::int64_t row = ((cz - box_.z) * ny_ + (cy - box_.y)) * nx_ - box_.x;
          const int end = start_[static_cast<std::size_t>(row + x1 + 1)];
          for (int k = start_[static_cast<std::size_t>(row + x0)]; k < end; ++k) f(order_[static_cast<std::size_t>(k)]);
        }
      return;
    }
    for (std::int32_t cx = lo.x; cx <= hi.x; ++cx)
      for (std::int32_t cy = lo.y; cy <= hi.y; ++cy)
        for (std::int32_t cz = lo.z; cz <= hi.z; ++cz) {
          const int u = lookup(Cell{cx, cy, cz});
          if (u < 0) continue;
          for (int k = start_[u]; k < start_[u + 1]; ++k) f(order_[k]);
        }
  }

 private:
  struct Cell {
    std::int32_t x, y, z;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct Slot {
    Cell cell;
    std::int32_t run;  // index into start_; -1 while the slot is free
  };

  // The points a hash holds: 1..all, or those listed.
  struct Points {
    std::span<const int> listed;
    int all = 0;
    std::size_t size() const { return all > 0 ? static_cast<std::size_t>(all) : listed.size(); }
    int operator[](std::size_t k) const { return all > 0 ? static_cast<int>(k) + 1 : listed[k]; }
  };
  void build(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
             const Points& points);
  bool buildgrid(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                 const Points& points);
  void buildtable(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                  const Points& points);
  // Cell indexes are clamped well inside int32, so that a neighbour index
  // never overflows; far points then share the outermost cells.
  static constexpr double kLimit = 1 << 30;
  std::int32_t index(double v, int axis) const {
    const double c = v * inv_[axis] + 0.5;
    if (!(c < kLimit)) return static_cast<std::int32_t>(kLimit);
    if (!(c > -kLimit)) return -static_cast<std::int32_t>(kLimit);
    const auto i = static_cast<std::int32_t>(c);  // toward zero, then down
    return i > c ? i - 1 : i;
  }
  Cell cellof(double px, double py, double pz) const { return Cell{index(px, 0), index(py, 1), index(pz, 2)}; }
  static std::uint64_t hash(const Cell& c) {
    const std::uint64_t h = static_cast<std::uint32_t>(c.x) * 0x9E3779B97F4A7C15ULL ^
                            static_cast<std::uint32_t>(c.y) * 0xC2B2AE3D27D4EB4FULL ^
                            static_cast<std::uint32_t>(c.z) * 0x165667B19E3779F9ULL;
    return h ^ (h >> 29);
  }
  int lookup(const Cell& c) const {
    for (std::uint64_t s = hash(c) & mask_;; s = (s + 1) & mask_) {
      const Slot& t = table_[s];
      if (t.run < 0) return -1;
      if (t.cell == c) return t.run;
    }
  }

  double radius_ = 0;
  double inv_[3] = {1, 1, 1};  // one over the cells' width along each axis
  std::vector<int> order_;       // point numbers, cell by cell
  // The grid: cell (x, y, z) of the box is run ((z * ny + y) * nx + x),
  // order_[start_[r] .. start_[r + 1]). The table: its runs in the order
  // met, each occupied cell's in a slot.
  bool grid_ = false;
  Cell box_{0, 0, 0};  // the grid's first cell
  std::int64_t nx_ = 0, ny_ = 0, nz_ = 0;
  std::vector<int> start_;
  std::vector<Slot> table_;  // size a power of two, at least twice the points
  std::uint64_t mask_ = 0;
};

// Calls f(i, j) for every two points i < j closer than `tol` (> 0, as
// pointdistance takes it), i rising, the partners of one i in no set
// order. The search is a little wider than the tolerance, so that rounding
// never hides a pair closer than it.
template <class F>
void closepairs(const NodePoints& p, double tol, F f) {
  const SpatialHash hash(p.x, p.y, p.z, tol * (1 + 1e-6));
  const int n = static_cast<int>(p.x.size()) - 1;
  for (int i = 1; i <= n; ++i)
    hash.near(p.x[i], p.y[i], p.z[i], [&](int j) {
      if (j > i && pointdistance(p, i, j) < tol) f(i, j);
    });
}

}  // namespace editing
