#pragma once
// Colours are RGB numbers, red + 256 x green + 65536 x blue.

namespace views {

constexpr int rgb(int r, int g, int b) {
  auto c = [](int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); };
  return c(r) + 256 * c(g) + 65536 * c(b);
}

// The component-wise inverse, 256 minus each component, a component above
// 255 taken as 255: black gives white, white gives (1, 1, 1).
int inversecolor(int c);

}  // namespace views
