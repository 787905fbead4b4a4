#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/twips.h"

namespace {

// 1440 twips to the inch: 15 to a pixel at 96 dots per inch; lengths round
// to the nearest pixel both ways.
TEST(Twips, OneConversionBetweenTwipsAndPixels) {
  QWidget w;
  EXPECT_DOUBLE_EQ(pui::twipsperpixel(&w), 1440.0 / w.logicalDpiX());
  EXPECT_DOUBLE_EQ(pui::twipsperpixel(nullptr), 15.0);
  struct Case {
    double twips;
    int pixels;
  };
  for (const Case& c : {Case{1500, 100}, Case{100, 7}, Case{97, 6}, Case{-100, -7}, Case{0, 0}})
    EXPECT_EQ(pui::topixels({c.twips}, 15), c.pixels) << c.twips;
  EXPECT_DOUBLE_EQ(pui::totwips(100, 15).value, 1500);
}

}  // namespace
