#include "model/linecombinedstress.h"

#include <cmath>

namespace model {

double linecombinedstress(std::span<const double, 12> s) {
  auto a = [&](int component) { return std::fabs(s[static_cast<std::size_t>(component - 1)]); };
  const double normal = a(1) + a(8) + a(9);  // Sx, Sby, Sbz
  const double xy = a(4) + a(12);            // Sxy, Stz
  const double xz = a(5) + a(11);            // Sxz, Sty
  const double yz = a(6) + a(10);            // Syz, Stx
  return std::sqrt(normal * normal + 3.0 * xy * xy + 3.0 * xz * xz + 3.0 * yz * yz);
}

}  // namespace model
