#include <cstdio>

int main() {
  std::puts("Derbin 3.2");
  return 0;
}
