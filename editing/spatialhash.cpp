#include "editing/spatialhash.h"

#include <algorithm>
#include <numeric>

namespace editing {

NodePoints nodepoints(const model::Model& m) {
  const int n = model::nodelimit(m);
  NodePoints p;
  p.x.resize(n + 1);
  p.y.resize(n + 1);
  p.z.resize(n + 1);
  for (int i = 1; i <= n; ++i) {
    p.x[i] = m.nodes(0, i, 0);
    p.y[i] = m.nodes(0, i, 1);
    p.z[i] = m.nodes(0, i, 2);
  }
  return p;
}

SpatialHash::SpatialHash(const std::vector<float>& x, const std::vector<float>& y,
                         const std::vector<float>& z, double radius)
    : radius_(radius), inv_{1 / (2 * radius), 1 / (2 * radius), 1 / (2 * radius)} {
  build(x, y, z, Points{{}, x.empty() ? 0 : static_cast<int>(x.size()) - 1});
}

SpatialHash::SpatialHash(const NodePoints& p, std::span<const int> points, double radius)
    : radius_(radius), inv_{1 / (2 * radius), 1 / (2 * radius), 1 / (2 * radius)} {
  build(p.x, p.y, p.z, Points{points, 0});
}

void SpatialHash::build(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                        const Points& points) {
  if (!buildgrid(x, y, z, points)) buildtable(x, y, z, points);
}

bool SpatialHash::buildgrid(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                            const Points& points) {
  auto finite = [&](int i) { return std::isfinite(static_cast<double>(x[i]) + y[i] + z[i]); };
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  std::size_t count = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int i = points[k];
    if (!finite(i)) continue;
    ++count;
    const float c[3] = {x[i], y[i], z[i]};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  if (count == 0) return false;
  const double width = 1 / inv_[0];
  auto uniform = [&] {
    for (double& v : inv_) v = 1 / width;
  };
  const std::vector<float>* along[3] = {&x, &y, &z};
  std::int64_t cellsalong[3] = {0, 0, 0};
  auto measure = [&] {
    box_ = cellof(lo[0], lo[1], lo[2]);
    const Cell top = cellof(hi[0], hi[1], hi[2]);
    cellsalong[0] = std::int64_t{top.x} - box_.x + 1;
    cellsalong[1] = std::int64_t{top.y} - box_.y + 1;
    cellsalong[2] = std::int64_t{top.z} - box_.z + 1;
  };
  measure();
  // The share of the points in the fullest layer of cells across each
  // axis, from a sample of them: near 1 across a slab. Widening along the
  // axis keeps it.
  double crowd[3] = {0, 0, 0};
  {
    const std::size_t step = std::max<std::size_t>(1, points.size() / 4096);
    for (int a = 0; a < 3; ++a) {
      if (cellsalong[a] < 2 || cellsalong[a] > 4 * static_cast<std::int64_t>(count) + 64) continue;
      std::vector<int> layer(static_cast<std::size_t>(cellsalong[a]), 0);
      const std::int32_t first = a == 0 ? box_.x : a == 1 ? box_.y : box_.z;
      int sampled = 0, fullest = 0;
      for (std::size_t k = 0; k < points.size(); k += step) {
        const int i = points[k];
        if (!finite(i)) continue;
        int& c = layer[static_cast<std::size_t>(index((*along[a])[static_cast<std::size_t>(i)], a) - first)];
        fullest = std::max(fullest, ++c);
        ++sampled;
      }
      if (sampled > 0) crowd[a] = static_cast<double>(fullest) / sampled;
    }
  }
  // The cells widened one axis at a time while there are more than twice
  // as many as points.
  const double most = 2.0 * static_cast<double>(count) + 64;
  int widened[3] = {0, 0, 0};
  while (static_cast<double>(cellsalong[0]) * static_cast<double>(cellsalong[1]) * static_cast<double>(cellsalong[2]) >
         most) {
    int axis = -1;
    double best = 0;
    // An axis across which the points crowd in one layer first (the
    // fullest layer holding at least twice its share), the fullest first.
    for (int a = 0; a < 3; ++a)
      if (widened[a] < 6 && cellsalong[a] > 1 && crowd[a] * static_cast<double>(cellsalong[a]) >= 2 &&
          crowd[a] * static_cast<double>(cellsalong[a]) > best) {
        axis = a;
        best = crowd[a] * static_cast<double>(cellsalong[a]);
      }
    if (axis < 0)
      for (int a = 0; a < 3; ++a)
        if (widened[a] < 6 && cellsalong[a] > 1 && static_cast<double>(cellsalong[a]) > best) {
          axis = a;
          best = static_cast<double>(cellsalong[a]);
        }
    if (axis < 0) {
      uniform();
      return false;
    }
    ++widened[axis];
    inv_[axis] = 1 / (width * std::ldexp(1.0, widened[axis]));
    measure();
  }
  nx_ = cellsalong[0];
  ny_ = cellsalong[1];
  nz_ = cellsalong[2];
  auto cellno = [&](int i) {
    const Cell c = cellof(x[i], y[i], z[i]);
    return static_cast<std::size_t>(((std::int64_t{c.z} - box_.z) * ny_ + (std::int64_t{c.y} - box_.y)) * nx_ +
                                    (std::int64_t{c.x} - box_.x));
  };
  const std::size_t cells = static_cast<std::size_t>(nx_ * ny_ * nz_);
  start_.assign(cells + 1, 0);
  for (std::size_t k = 0; k < points.size(); ++k)
    if (const int i = points[k]; finite(i)) ++start_[cellno(i)];
  // Cells widened to hold many points each: the points crowd in a part of
  // their box, the table serves them better.
  if (widened[0] + widened[1] + widened[2] > 0) {
    std::size_t occupied = 0;
    for (std::size_t c = 0; c < cells; ++c) occupied += start_[c] != 0;
    if (8 * occupied < count) {
      uniform();
      start_.clear();
      return false;
    }
  }
  // Summed up to the end of each cell's run, then the points placed from
  // the end back: each run ends up from its start in the order given.
  std::partial_sum(start_.begin(), start_.end() - 1, start_.begin());
  start_[cells] = start_[cells - 1];
  order_.resize(count);
  for (std::size_t k = points.size(); k-- > 0;)
    if (const int i = points[k]; finite(i)) order_[static_cast<std::size_t>(--start_[cellno(i)])] = i;
  grid_ = true;
  return true;
}

void SpatialHash::buildtable(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                             const Points& points) {
  std::size_t size = 16;
  while (size < 2 * points.size()) size *= 2;
  table_.assign(size, Slot{Cell{0, 0, 0}, -1});
  mask_ = size - 1;
  // The run of each point's cell (-1: a coordinate that is not finite),
  // runs numbered as their cells are first met; the points of each run.
  std::vector<std::int32_t> runof(points.size(), -1);
  std::vector<int> count;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int i = points[k];
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i])) continue;
    const Cell c = cellof(x[i], y[i], z[i]);
    std::uint64_t s = hash(c) & mask_;
    while (table_[s].run >= 0 && !(table_[s].cell == c)) s = (s + 1) & mask_;
    if (table_[s].run < 0) {
      table_[s] = Slot{c, static_cast<std::int32_t>(count.size())};
      count.push_back(0);
    }
    runof[k] = table_[s].run;
    ++count[static_cast<std::size_t>(runof[k])];
  }
  start_.assign(count.size() + 1, 0);
  std::partial_sum(count.begin(), count.end(), start_.begin() + 1);
  order_.resize(static_cast<std::size_t>(start_.back()));
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < points.size(); ++k)
    if (runof[k] >= 0) order_[static_cast<std::size_t>(fill[static_cast<std::size_t>(runof[k])]++)] = points[k];
}

}  // namespace editing
