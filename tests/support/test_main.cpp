#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

// Every test program gets an application object on the offscreen
// platform, so widget tests and plain tests share one main.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
