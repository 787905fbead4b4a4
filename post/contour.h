#pragma once
// Contour plots of view 1: one element face cut into ten filled colour bands
// or crossed by ten contour lines, the plot over the model in painter's
// order (farthest element first), and the colouring of line elements by a
// stress component along their length.
//
// The displayed range (dispmin .. dispmax) is divided into ten bands of a
// tenth each (band k from k/10 to (k + 1)/10 of the range) and ten levels at
// ninths (level k at k/9); band k, contour line k and level k are drawn in
// entry k of the result colours `groupcolor` (0 blue, lowest, to 9 red).
//
// The pure parts (levels, bands, clipping, crossings, line pieces) are free
// functions; the drawing goes through the view state like every drawer.
#include <array>
#include <vector>

#include <QPoint>

#include "views/viewstate.h"

namespace post {

constexpr int kLevels = 10;

// ---- levels and bands -------------------------------------------------------

// Whether the range cannot be divided: zero width, or an end or the width
// not finite (then every value takes level 9).
bool emptyrange(double dispmin, double dispmax);

// Level 0..9 of value v: the nearest of the ten levels at ninths of the
// range (halfway goes to the higher one), clamped to 0..9. An empty range
// gives 9; a NaN value gives 9; no NaN or infinity is converted to an
// integer.
int colorlevel(double v, double dispmin, double dispmax);

// Bounds of band k (0..9): dispmin + k/10 .. (k + 1)/10 of the range. With
// a reversed range (dispmax below dispmin) lo and hi are swapped, so lo is
// never above hi.
struct Band {
  double lo = 0, hi = 0;
};
Band bandbounds(int k, double dispmin, double dispmax);

// Value of contour line k (0..9): dispmin + k/9 of the range.
double contourlevel(int k, double dispmin, double dispmax);

// Result colour k (0..9) of the model's colour table; the start-up colour
// when the table, sized by the declared number of groups, does not hold it.
int resultcolor(const model::Model& m, int k);

// ---- one triangle ------------------------------------------------------------

struct Point3 {
  double x = 0, y = 0, z = 0;
};
// A corner of a face: its position (single precision, as the nodes are
// stored) and its value.
struct FacePoint {
  float x = 0, y = 0, z = 0;
  float value = 0;
};

// The part of triangle (a, b, c) whose values lie in the closed interval
// lo .. hi, as a convex polygon following the triangle's boundary in the
// order lowest -> middle -> highest corner -> lowest. Up to six vertices
// (coincident vertices included); fewer than three when the band only
// touches the triangle. Returns the vertex count.
int clipband(const FacePoint tri[3], double lo, double hi, std::array<Point3, 6>& out);

// The points where the level crosses the edges a->b, b->c, c->a of the
// triangle, in that order (a level through a corner crosses both its edges
// there). Flat edges are skipped. Returns the count (0..3).
int contourcrossings(const FacePoint tri[3], double level, std::array<Point3, 3>& out);

// ---- one line element --------------------------------------------------------

// A piece of a line element in one colour level, as fractions of the way
// from the end with the lower level to the other end.
struct LinePiece {
  double from = 0, to = 0;
  int level = 0;
};
struct LinePieces {
  bool swapped = false;  // the second end has the lower level: drawn from it
  int count = 0;
  std::array<LinePiece, kLevels> piece{};
};
// The pieces of a line whose values change linearly from f1 to f2, cut
// where the nearest level changes. At most ten pieces, one per level; parts
// beyond the range take level 0 or 9.
LinePieces linepieces(float f1, float f2, double dispmin, double dispmax);

// ---- shared face tables ------------------------------------------------------

// The face handed to the band and line drawing: facecount is the number of
// corners plus one (4 a triangle, 5 a quadrilateral; anything else is no
// face); facenodes(1..n) the corner nodes; facevalues(1..n) the corner
// values, entry 5 the centre value written by the drawing.
struct FaceTables {
  int facecount = 0;
  std::array<int, 11> facenodes{};
  std::array<float, 11> facevalues{};
};

// A face ready for drawing: corners 1..n and the centre at index 5, the
// triangles it is cut into (one for a triangle, four around the centre for
// a quadrilateral), and the smallest and largest corner value.
struct Face {
  int n = 0;
  std::array<FacePoint, 6> corner{};
  int ntri = 0;
  std::array<std::array<int, 3>, 4> tri{};
  double minvalue = 0, maxvalue = 0;
};

// Builds the face from the tables: corner positions from the model table
// plus `deformfactor` x the displacement (0 for the model positions), the
// centre as the mean of the corners (position and value; the value also
// goes to facevalues(5)). False, with nothing changed, when there is no face
// (facecount not 4 or 5) or a node lies outside the node table.
bool prepareface(const model::Model& m, FaceTables& f, float deformfactor, Face& out);

// ---- drawing -------------------------------------------------------------------

// The contour drawing of view 1 (and the printer while the drawing is
// printed) of the result on show (the document's Results::shown: its
// component, range and contour type); the view state's marks tell whether
// "Hidden Line" and "&Elements" carry check marks.
class Contour {
 public:
  explicit Contour(views::ViewState& s) : s(s) {}

  views::ViewState& s;
  FaceTables face;

  // One face (the tables above) in view `view`: ten filled bands, or ten
  // contour lines. A face with other than three or four corners draws
  // nothing and changes no setting.
  void contourfill(int view);
  void contourlines(int view);

  // The plot over the model in view 1: the stress component on show of
  // the element stress table, or displacement component `comp` (0 length,
  // 1..3 X, Y, Z) of the nodes, by the options' contour type.
  void contourstress();
  void contourdisp(int comp);
  void contourelemstress(int e);
  void contourelemdisp(int e, int comp);

  // Line element e (two nodes) with end values f1 (first node) and f2, in
  // pieces by colour level, on the model positions.
  void drawelemstress(int view, int e, float f1, float f2);

 private:
  // The plot with the face tables of element e loaded by load(e, tables),
  // false when e has no face tables.
  template <class Load>
  void plot(Load load);
  template <class Load>
  void plotbatched(Load load);
  bool loadstress(int e, FaceTables& f) const;
  bool loaddisp(int e, int comp, FaceTables& f) const;
  // `bare`: a face that gives way to the bands (views::smallfaces).
  void finishelement(int e, bool bare = false);
  void hiddenface(int e, bool solid, bool bare = false);
  // The face of the tables, deformed as view `view` shows the model, into f;
  // then the pen at width 2 and the view loaded. False: no face to draw.
  bool startface(int view, Face& f);
  std::vector<QPoint> pts_;
};

}  // namespace post
