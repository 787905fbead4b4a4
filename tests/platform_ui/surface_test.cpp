#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QMouseEvent>

#include "platform/ui/fonts.h"
#include "platform/ui/surface.h"
#include "platform/ui/viewbox.h"

using namespace pui;

namespace {

// Draws the same small picture on any surface: it exercises the pen
// position, the text position and the fill state.
void drawSample(DrawSurface& s) {
  s.backColor = rgb(255, 255, 255);
  s.clear();
  s.point(1, 1, rgb(0, 0, 255));
  s.lineTo(3, 1, rgb(255, 0, 0));
  s.lineTo(3, 2, rgb(255, 0, 0));
  s.fillStyle = FillStyle::Solid;
  s.fillColor = rgb(0, 255, 0);
  s.circle(5, 5, 0.5, rgb(0, 0, 0));
  s.fillStyle = FillStyle::Transparent;
  s.currentX = 1;
  s.currentY = 4;
  s.foreColor = rgb(0, 0, 0);
  s.fontName = "Arial";
  s.print("12");
  s.print("13");
}

TEST(RecordingSurface, RecordsOperationsAndPenPositions) {
  RecordingSurface r;
  drawSample(r);
  const std::vector<std::string> want = {
      "clear #ffffff",
      "point 1 1 #0000ff",
      "line 1 1 3 1 #ff0000",
      "line 3 1 3 2 #ff0000",
      "circle 5 5 0.5 #000000 fill #00ff00",
      "print 1 4 #000000 Arial 8.25 \"12\"",
      "print 0 4.4 #000000 Arial 8.25 \"13\"",
  };
  EXPECT_EQ(r.ops, want);
  EXPECT_DOUBLE_EQ(r.currentY, 4.8);
}

QColor pixelAt(ImageSurface& s, double xcm, double ycm) {
  const QImage& img = s.image();
  return img.pixelColor(int(xcm * s.pixelsPerCm()), int(ycm * s.pixelsPerCm()));
}

TEST(ImageSurface, KeepsWhatWasDrawn) {
  ImageSurface s(400, 300, 20.0);  // 20 x 15 cm
  EXPECT_DOUBLE_EQ(s.scaleWidth(), 20.0);
  EXPECT_DOUBLE_EQ(s.scaleHeight(), 15.0);
  drawSample(s);
  EXPECT_EQ(pixelAt(s, 2, 1), QColor(255, 0, 0));    // on the first line
  EXPECT_EQ(pixelAt(s, 3, 1.5), QColor(255, 0, 0));  // on the second
  EXPECT_EQ(pixelAt(s, 5, 5), QColor(0, 255, 0));    // inside the filled circle
  EXPECT_EQ(pixelAt(s, 10, 10), QColor(255, 255, 255));
  // Erasing by drawing in the background colour.
  s.line(1, 1, 3, 1, rgb(255, 255, 255));
  EXPECT_EQ(pixelAt(s, 2, 1), QColor(255, 255, 255));
  // Xor twice restores the picture.
  s.lineMode = LineMode::Xor;
  s.line(0, 8, 10, 8, rgb(255, 255, 0));
  EXPECT_NE(pixelAt(s, 5, 8), QColor(255, 255, 255));
  s.line(0, 8, 10, 8, rgb(255, 255, 0));
  EXPECT_EQ(pixelAt(s, 5, 8), QColor(255, 255, 255));
  s.lineMode = LineMode::Copy;
  // A filled polygon in device pixels.
  s.fillStyle = FillStyle::Solid;
  s.fillColor = rgb(0, 0, 255);
  s.polygon({QPoint(200, 200), QPoint(260, 200), QPoint(260, 260), QPoint(200, 260)});
  EXPECT_EQ(s.image().pixelColor(230, 230), QColor(0, 0, 255));
  // A resize clears the picture.
  s.resize(100, 100);
  EXPECT_EQ(s.image().pixelColor(40, 20), QColor(255, 255, 255));
}

TEST(PrinterSurface, PrintsToAFile) {
  QTemporaryDir dir;
  const QString out = dir.filePath("page.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(out);
  PrinterSurface s(printer);
  EXPECT_GT(s.scaleWidth(), 10.0);  // a page is wider than 10 cm
  drawSample(s);
  EXPECT_TRUE(s.finish());
  EXPECT_GT(QFile(out).size(), 100);
}

TEST(ViewBox, ShowsItsSurfaceAndReportsCentimetres) {
  ViewBox v;
  v.resize(200, 100);
  v.show();
  EXPECT_EQ(v.surface().image().size(), QSize(200, 100));
  double gotX = -1;
  int gotButton = 0;
  QObject::connect(&v, &ViewBox::mousePressed, [&](int b, int, double x, double) {
    gotButton = b;
    gotX = x;
  });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(v.pixelsPerCm() * 2, 5), QPointF(), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&v, &press);
  EXPECT_EQ(gotButton, 2);
  EXPECT_NEAR(gotX, 2.0, 1e-9);
}

}  // namespace
