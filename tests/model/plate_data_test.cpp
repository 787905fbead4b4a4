#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Mat = std::array<std::array<double, 12>, 12>;

// Values of the 12 polynomial terms 1, x, y, x², xy, y², x³, x²y, xy², y³,
// x³y, xy³ and of their derivatives.
std::array<double, 12> terms(double x, double y) {
  return {1, x, y, x * x, x * y, y * y, x * x * x, x * x * y, x * y * y, y * y * y,
          x * x * x * y, x * y * y * y};
}
std::array<double, 12> dx(double x, double y) {
  return {0, 1, 0, 2 * x, y, 0, 3 * x * x, 2 * x * y, y * y, 0, 3 * x * x * y, y * y * y};
}
std::array<double, 12> dy(double x, double y) {
  return {0, 0, 1, 0, x, 2 * y, 0, x * x, 2 * x * y, 3 * y * y, x * x * x, 3 * x * y * y};
}

Mat inverse(Mat a) {
  Mat inv{};
  for (int i = 0; i < 12; ++i) inv[i][i] = 1;
  for (int c = 0; c < 12; ++c) {
    int p = c;
    for (int r = c + 1; r < 12; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[p], a[c]);
    std::swap(inv[p], inv[c]);
    const double d = a[c][c];
    for (int k = 0; k < 12; ++k) {
      a[c][k] /= d;
      inv[c][k] /= d;
    }
    for (int r = 0; r < 12; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 12; ++k) {
        a[r][k] -= f * a[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  return inv;
}

// The shipped plate table must be 8 times the inverse of the corner matrix:
// row i of that matrix holds, for freedom i of corner k, the terms (w), their
// y-derivatives (B·θx) and their negative x-derivatives (A·θy, the
// right-handed rotation about the local y axis).
TEST(PlateData, TableIsEightTimesTheInverseCornerMatrix) {
  std::ifstream in(std::string(FEA_DATA_DIR) + "/PLAT.ELM", std::ios::binary);
  ASSERT_TRUE(in) << "PLAT.ELM missing";
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : all)
    if (c == ',' || c == '\r' || c == '\n') c = ' ';
  std::istringstream fields(all);
  std::vector<double> values;
  for (double v; fields >> v;) values.push_back(v);
  ASSERT_TRUE(fields.eof());
  ASSERT_EQ(values.size(), 144u);

  const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  Mat c{};
  for (int k = 0; k < 4; ++k) {
    const double x = corner[k][0], y = corner[k][1];
    const auto p = terms(x, y), px = dx(x, y), py = dy(x, y);
    for (int l = 0; l < 12; ++l) {
      c[3 * k][l] = p[l];
      c[3 * k + 1][l] = py[l];
      c[3 * k + 2][l] = -px[l];
    }
  }
  const Mat inv = inverse(c);
  for (int l = 0; l < 12; ++l)
    for (int i = 0; i < 12; ++i)
      EXPECT_NEAR(values[l * 12 + i], 8 * inv[l][i], 1e-12) << "row " << l + 1 << " col " << i + 1;
}

}  // namespace
