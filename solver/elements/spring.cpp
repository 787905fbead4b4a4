#include "solver/elements/spring.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

#include "model/analysistypes.h"
#include "model/modelreaders.h"

namespace solver::elements {

namespace {
// Values typed alike and stored in single precision differ by less, against
// the larger of them and of the stiffnesses they couple: couplings that are
// round-off of those stiffnesses (a matrix turned in space and written by
// another program) are one coupling, whatever their signs.
constexpr double kSameValue = 1e-6;
}  // namespace

SpringMatrix springmatrix(const float* m, const float* rounding, int anatype) {
  SpringMatrix s;
  const model::AnalysisType& at = model::freedomsof(anatype);
  s.n = at.ndof;
  auto code = [&](int i) { return at.freedom[static_cast<std::size_t>(i - 1)]; };
  auto entry = [&](int i, int j) { return static_cast<double>(m[i * 7 + j]); };
  auto round = [&](int i, int j) {
    return std::max(rounding ? static_cast<double>(rounding[i * 7 + j]) : 0.0, model::singlerounding(entry(i, j)));
  };
  for (int i = 1; i <= s.n; ++i) {
    s.k[i][i] = entry(code(i), code(i));
    s.r[i][i] = round(code(i), code(i));
    for (int j = i + 1; j <= s.n; ++j) {
      // The codes ascend with the node freedoms: (code(i), code(j)) lies
      // above the diagonal of the group's matrix.
      const double above = entry(code(i), code(j)), below = entry(code(j), code(i));
      const double v = above != 0.0 ? above : below;
      s.r[i][j] = s.r[j][i] = above == 0.0 ? round(code(j), code(i))
                              : below == 0.0 ? round(code(i), code(j))
                                             : std::max(round(code(i), code(j)), round(code(j), code(i)));
      const double scale = std::max({std::fabs(above), std::fabs(below),
                                     std::sqrt(std::fabs(entry(code(i), code(i)) * entry(code(j), code(j))))});
      if (above != 0.0 && below != 0.0 && std::fabs(above - below) > kSameValue * scale && s.ok()) {
        s.row = code(i);
        s.column = code(j);
        s.above = above;
        s.below = below;
      }
      s.k[i][j] = s.k[j][i] = v;
    }
  }
  return s;
}

SpringSpectrum springspectrum(const SpringMatrix& s) {
  // Cyclic Jacobi rotations on a copy, until the couplings vanish against
  // the diagonal.
  const int n = s.n;
  double a[7][7];
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = s.k[i][j];
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 1; i <= n; ++i) {
      diag += a[i][i] * a[i][i];
      for (int j = i + 1; j <= n; ++j) off += a[i][j] * a[i][j];
    }
    if (off == 0.0 || off <= 1e-32 * diag) break;
    for (int p = 1; p <= n; ++p)
      for (int q = p + 1; q <= n; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
        for (int k = 1; k <= n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - sn * akq;
          a[k][q] = sn * akp + c * akq;
        }
        for (int k = 1; k <= n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - sn * aqk;
          a[q][k] = sn * apk + c * aqk;
        }
      }
  }
  SpringSpectrum out;
  for (int i = 1; i <= n; ++i) {
    if (i == 1 || a[i][i] < out.smallest) out.smallest = a[i][i];
    if (i == 1 || a[i][i] > out.largest) out.largest = a[i][i];
  }
  return out;
}

std::string unequalspringtext(const std::string& which, int group, const SpringMatrix& s) {
  std::ostringstream t;
  t << which << ": THE SPRING MATRIX OF GROUP " << group << " COUPLES "
    << model::kDofLabels[static_cast<std::size_t>(s.row)] << " AND "
    << model::kDofLabels[static_cast<std::size_t>(s.column)] << " BY " << s.above << " ABOVE ITS DIAGONAL AND BY "
    << s.below << " BELOW IT: A SPRING MATRIX IS SYMMETRIC; GIVE EACH COUPLING ON ONE SIDE, OR THE SAME VALUE ON BOTH";
  return t.str();
}

}  // namespace solver::elements
