#pragma once
// Cameras of the views and the projection between model space and a view's
// drawing area. Drawing coordinates are centimetres from the upper-left
// corner of a view, y downward. A view's picture is centred on its view
// point; one model unit at the picture plane is drawn viewzoom x scalex cm.
//
// A drawer projects through a `Projection` made from the view's camera and
// the layout: it takes viewzoom x the model point and returns where the
// point is drawn; nothing is kept between points.
#include <optional>

namespace views {

// Camera of one view. Angles in radians.
struct Camera {
  float viewx = 0, viewy = 0, viewz = 0;  // view point, drawn at the view centre
  float viewelev = 0;                     // elevation of the eye above the X-Y plane
  float viewazim = 0;                     // azimuth from the X axis toward the Y axis
  float viewzoom = 1;                     // "Scale": model units to scaled units
  float viewaw = 0;                       // "AW": depth of the picture plane
  float viewdist = 1000000;               // "Distance ": eye to picture plane
  float viewdepth = 1e30f;                // "View Depth": slab thickness, model units
};

// The default camera of view v (1..4): angles 45/45, 90/-90, 0/90, 0/0
// degrees (elevation/azimuth), view point at the origin, scale 1.
Camera defaultcamera(int v);

// Degrees as the cameras keep them (radians).
float degtorad(double deg);

// Cosine and sine of a camera angle. An angle that is a multiple of a right
// angle as far as single precision (or the six decimals of a model file)
// tells gives exactly 0 and +-1, so that a view of a principal plane mixes
// nothing of its depth into the picture and a click in it lies exactly in
// the plane.
struct CosSin {
  double c = 1, s = 0;
};
CosSin cossin(float angle);

// Sizes of the current layout (one view, four views, or the printer page).
struct Layout {
  double viewwidth = 20, viewheight = 15;  // drawing area of one view, cm
  double scalex = 1, scaley = 1;           // 1 with one view, 0.5 with four
};

// Scale bounds: no scale reaches 0 or overflows, and halving or doubling
// inside the bounds stays exact (both bounds are powers of two).
constexpr float kMinZoom = 1.0f / 1099511627776.0f;  // 2^-40
constexpr float kMaxZoom = 1099511627776.0f;         // 2^40
// A scale brought into the bounds (a scale of 0, a negative one or NaN
// becomes 1).
float clampzoom(double z);
// "-" and "+": the scale halved or doubled, or left as it is when the step
// would leave the bounds.
float zoomhalf(float z);
float zoomdouble(float z);

// A point of a view's scaled space: viewzoom x a model point.
struct Point3 {
  double x = 0, y = 0, z = 0;
};

// Where a view draws a point of its scaled space.
struct Projected {
  // components along the view's right, up and depth axes (depth grows
  // toward the eye), scaled units
  double u = 0, v = 0, w = 0;
  double px = 0, py = 0;  // on the picture plane: u, v times the perspective factor
  double x = 0, y = 0;    // drawing coordinates, cm
};

// The projection of one view: a pure function of its camera and the layout,
// with the camera's coefficients computed once so that a drawing of many
// points pays for them once.
class Projection {
 public:
  Projection(const Camera& c, const Layout& l);
  // The point (x, y, z) of the scaled space as the view draws it.
  Projected operator()(double x, double y, double z) const;
  Projected operator()(const Point3& p) const { return (*this)(p.x, p.y, p.z); }
  // The perspective factor at the depth of p: a length across the view at
  // that depth is drawn this many times as long on the picture plane (0
  // at the eye).
  double perspective(const Projected& p) const;
  // Whether p lies inside the camera's depth slab.
  bool inside(const Projected& p) const;
  // A segment from `from`, an end outside the depth slab, to `to`: the point
  // where it enters the slab (to's u, v, w with the picture-plane and drawing
  // point of the entry), or nothing when `to` lies outside the slab too.
  std::optional<Projected> entry(const Projected& from, const Projected& to) const;
  const Camera& camera() const { return cam_; }
  const Layout& layout() const { return layout_; }

 private:
  Camera cam_;
  Layout layout_;
  double ca_, sa_, ce_, se_, ceca_, cesa_, case_, sase_;
  float ex_, ey_, ez_;  // scaled view point
};

// One point projected: Projection(c, l)(p).
Projected project(const Camera& c, const Layout& l, const Point3& p);

// The pointer at a drawing point of a view: the picture-plane point drawn
// there and that point in the view's scaled space and in the model.
struct Pointer {
  double x = 0, y = 0;    // drawing coordinates, cm
  double px = 0, py = 0;  // on the picture plane
  Point3 scaled;          // viewzoom x `model`
  Point3 model;
};
// The point of the picture plane drawn at (x, y). In a view along an axis
// its depth coordinate is the plane's exactly (the view point's with the
// picture plane at depth 0), and the scaled point divided by the scale gives
// back that coordinate exactly.
Pointer unproject(const Camera& c, const Layout& l, double x, double y);

// Whether the camera looks along a coordinate axis (a plane view: the
// picture plane holds two axes and the third is its depth), as far as
// `cossin` tells right angles.
bool planeview(const Camera& c);

// The point of the view's scaled space at depth w (as Projected::w) that
// the view draws at the picture-plane point (px, py).
Point3 pointatdepth(const Camera& c, double px, double py, double w);

// The "View Window" zoom: a copy of `from` re-centred on the window with
// corners (x1, y1), (x2, y2) (drawing coordinates) and re-scaled so the
// window's larger side fills the shorter side of the view. `centre` becomes
// the model point of the new view point.
Camera zoomwindow(const Camera& from, const Layout& l, double x1, double y1, double x2, double y2,
                  Point3* centre = nullptr);

}  // namespace views
