#pragma once
// The drawing surface of the views and the printer. Coordinates are
// centimetres from the upper-left corner, y downward; line widths and
// polygon points are device pixels. The same operations draw into a view's
// retained image, onto a printer page or into a recording kept for tests.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace pui {

enum class LineStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Invisible = 5, InsideSolid = 6 };
enum class LineMode { Copy, Xor, Invert };
enum class FillStyle { Solid, Transparent };

// Operations recorded by a drawer and drawn in one call. Each draws as the
// primitive of the same name does with the state it carries (a polygon its
// outline colour, fill colour, fill style and line width; a circle its fill
// colour, fill style and line width; a line or point its line width); line
// style and line mode are the surface's own.
struct DrawBatch {
  enum class Kind : unsigned char { Polygon, Circle, Line, Point };
  struct Op {
    Kind kind = Kind::Point;
    FillStyle fillStyle = FillStyle::Transparent;
    int lineWidth = 1;
    int color = 0;  // outline (polygon), line or point colour
    int fillColor = 0;
    int first = 0, count = 0;            // polygon: points[first .. first + count)
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // circle: centre x1, y1, radius x2
  };
  std::vector<Op> ops;
  std::vector<QPoint> points;
  std::size_t polygons = 0, circles = 0;  // of the operations

  void clear() {
    ops.clear();
    points.clear();
    polygons = circles = 0;
  }
  bool empty() const { return ops.empty(); }
  void polygon(const QPoint* p, int n, int outline, int fill, FillStyle style, int width);
  void circle(double x, double y, double r, int color, int fill, FillStyle style, int width);
  void line(double x1, double y1, double x2, double y2, int color, int width);
  void point(double x, double y, int color, int width);
};

// What a surface drew while it kept this record, in centimetres: the
// segments of its lines and the boxes of everything else (points, circles,
// rectangles, polygons, texts, pictures). A drawing that must find room
// beside what is there already (the printed result legend) asks it.
struct Covered {
  struct Segment {
    double x1, y1, x2, y2;
  };
  struct Box {
    double x1, y1, x2, y2;  // x1 <= x2, y1 <= y2
  };
  std::vector<Segment> segments;
  std::vector<Box> boxes;
  // How many of the shapes reach into `r` (its edges included).
  std::size_t within(const Box& r) const;
};

class DrawSurface {
 public:
  virtual ~DrawSurface() = default;

  // Size of the drawing area in centimetres, and device pixels per centimetre.
  virtual double scaleWidth() const = 0;
  virtual double scaleHeight() const = 0;
  virtual double pixelsPerCm() const = 0;

  // Fills the whole area with the background colour; the pen goes to (0, 0).
  virtual void clear() = 0;
  // A point; the pen position becomes (x, y).
  virtual void point(double x, double y, int color) = 0;
  // A line from the pen position; the pen moves to (x, y).
  void lineTo(double x, double y, int color);
  // A line between two points; the pen moves to the second.
  virtual void line(double x1, double y1, double x2, double y2, int color) = 0;
  // A rectangle outline, or filled with the colour.
  virtual void rectangle(double x1, double y1, double x2, double y2, int color, bool filled) = 0;
  // A circle outline in the colour, filled by the fill colour and style.
  virtual void circle(double x, double y, double r, int color) = 0;
  // A closed polygon in device pixels, outlined in the text colour with the
  // line width and filled by the fill colour and style; two points draw a line.
  virtual void polygon(const std::vector<QPoint>& pts) = 0;
  // Text at the text position in the text colour and font, as one line;
  // afterwards the text position is at the start of the next line. With
  // `fontTransparent` off the text's own rectangle is filled with the
  // background colour first.
  virtual void print(const QString& text) = 0;
  // A picture scaled into a rectangle.
  virtual void paintPicture(const QImage& img, double x, double y, double w, double h) = 0;
  // Size of a text in the current font, in centimetres.
  virtual double textWidth(const QString& text) const = 0;
  virtual double textHeight(const QString& text) const = 0;
  // The operations of the batch in order, as the primitives draw them; the
  // state they carry stays set, as after the same primitive calls.
  virtual void draw(const DrawBatch& batch);
  // A rubber band: a dotted rectangle in the colour, shown over the picture
  // without becoming part of it, so that moving or hiding it leaves the
  // picture as it was. Surfaces that are not shown on a screen ignore it.
  virtual void showBand(double x1, double y1, double x2, double y2, int color);
  virtual void hideBand() {}

  // State shared by the operations.
  double currentX = 0, currentY = 0;  // pen and text position
  int foreColor = 0;                  // text colour, polygon outline
  int backColor = 0xFFFFFF;
  int fillColor = 0;
  FillStyle fillStyle = FillStyle::Transparent;
  int lineWidth = 1;
  LineStyle lineStyle = LineStyle::Solid;
  LineMode lineMode = LineMode::Copy;
  QString fontName;
  double fontSize = 8.25;
  bool fontBold = false, fontItalic = false;
  bool fontTransparent = true;
  // When set, every drawing operation adds what it covers.
  Covered* covered = nullptr;

  QFont currentFont() const;

 protected:
  // What an operation covers, into `covered` when it is set: a box, a line,
  // a text at the text position (before it moves), polygon points in
  // device pixels, and the operations of a batch.
  void cover(double x1, double y1, double x2, double y2);
  void coverline(double x1, double y1, double x2, double y2);
  void covertext(const QString& text);
  void coverpixels(const QPoint* pts, std::size_t n);
  void coverbatch(const DrawBatch& batch);
};

// Draws through a painter on a paint device.
class PainterSurface : public DrawSurface {
 public:
  double scaleWidth() const override;
  double scaleHeight() const override;
  double pixelsPerCm() const override { return pxPerCm_; }
  void clear() override;
  void point(double x, double y, int color) override;
  void line(double x1, double y1, double x2, double y2, int color) override;
  void rectangle(double x1, double y1, double x2, double y2, int color, bool filled) override;
  void circle(double x, double y, double r, int color) override;
  void polygon(const std::vector<QPoint>& pts) override;
  void print(const QString& text) override;
  void paintPicture(const QImage& img, double x, double y, double w, double h) override;
  double textWidth(const QString& text) const override;
  double textHeight(const QString& text) const override;
  // Sets the painter's pen and brush only where an operation changes them.
  void draw(const DrawBatch& batch) override;

 protected:
  virtual QPainter* painter() = 0;  // nullptr: no output
  // The state the batch leaves, as its primitive calls would.
  void takestate(const DrawBatch& batch);
  virtual int deviceWidth() const = 0;
  virtual int deviceHeight() const = 0;
  // The device drawn on, whose resolution the text is measured at.
  virtual const QPaintDevice* device() const = 0;
  void prepare(QPainter& p, int color) const;
  double pxPerCm_ = 37.8;
};

// A view's retained picture: an image that the view paints in its paint
// event. The image keeps what was drawn until the next clear or resize.
class ImageSurface : public PainterSurface {
 public:
  ImageSurface(int width = 1, int height = 1, double pxPerCm = 37.8);
  ~ImageSurface() override;
  // New size in pixels; the picture is cleared to the background colour.
  void resize(int width, int height);
  void setPixelsPerCm(double v) { pxPerCm_ = v; }
  const QImage& image();  // ends pending drawing first
  // A large batch is drawn by several threads, each its share of the
  // operations in order into a layer of its own, and the layers put over
  // the picture in their order: as every colour drawn is opaque, every
  // pixel comes out as the drawing on one thread makes it. Small polygons
  // are copied from the pixels the same shape covered when the painter last
  // drew it.
  void draw(const DrawBatch& batch) override;
  void showBand(double x1, double y1, double x2, double y2, int color) override;
  void hideBand() override;
  // The rubber band shown over the picture, in pixels.
  struct Band {
    bool shown = false;
    QRect rect;
    int color = 0;
  };
  const Band& band() const { return band_; }
  // Set by the image each time something was drawn or the band changed;
  // the view clears it.
  bool dirty = false;

 protected:
  QPainter* painter() override;
  int deviceWidth() const override { return image_.width(); }
  int deviceHeight() const override { return image_.height(); }
  const QPaintDevice* device() const override { return &image_; }

 private:
  void finish();
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  Band band_;
};

// A printer page; drawing starts the print job, finish() ends it.
class PrinterSurface : public PainterSurface {
 public:
  explicit PrinterSurface(QPrinter& printer);
  ~PrinterSurface() override;
  bool finish();  // false when the printer could not be started
  void clear() override {}  // a page cannot be cleared

 protected:
  QPainter* painter() override;
  int deviceWidth() const override;
  int deviceHeight() const override;
  const QPaintDevice* device() const override;

 private:
  QPrinter& printer_;
  std::unique_ptr<QPainter> painter_;
  bool failed_ = false;
};

// Records every operation as a line of text, for tests:
// "line 1 2 3 4 #0000ff", "print 0.5 1 #000000 Arial 8.25 \"12\"", ...
// Numbers are written with up to 6 significant digits.
class RecordingSurface : public DrawSurface {
 public:
  RecordingSurface(double widthCm = 20, double heightCm = 15, double pxPerCm = 37.8)
      : w_(widthCm), h_(heightCm), ppc_(pxPerCm) {}
  double scaleWidth() const override { return w_; }
  double scaleHeight() const override { return h_; }
  double pixelsPerCm() const override { return ppc_; }
  void clear() override;
  void point(double x, double y, int color) override;
  void line(double x1, double y1, double x2, double y2, int color) override;
  void rectangle(double x1, double y1, double x2, double y2, int color, bool filled) override;
  void circle(double x, double y, double r, int color) override;
  void polygon(const std::vector<QPoint>& pts) override;
  void print(const QString& text) override;
  void paintPicture(const QImage& img, double x, double y, double w, double h) override;
  // A fixed measure: 0.2 cm per character, 0.4 cm per line.
  double textWidth(const QString& text) const override { return 0.2 * text.size(); }
  double textHeight(const QString&) const override { return 0.4; }

  std::vector<std::string> ops;

 private:
  double w_, h_, ppc_;
};

// "#rrggbb" of a colour number.
std::string colorText(int c);

}  // namespace pui
