#pragma once
// Cameras of the views and the projection between model space and a view's
// drawing area. Drawing coordinates are centimetres from the upper-left
// corner of a view, y downward. A view's picture is centred on its view
// point; one model unit at the picture plane is drawn viewzoom x scalex cm.
//
// The projection state is one shared set of values, as every drawer and
// picker passes points through it: load a view's coefficients with setview,
// put viewzoom x the model point into curx/cury/curz, call projectpoint and
// read scrx/scry.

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

struct Projection {
  // current point (scaled units) and its components along the view's right,
  // up and depth axes (depth grows toward the eye)
  double curx = 0, cury = 0, curz = 0;
  double curu = 0, curv = 0, curw = 0;
  double projx = 0, projy = 0;  // curu, curv times the perspective factor
  double scrx = 0, scry = 0;    // drawing coordinates, cm
  double prevu = 0, prevv = 0, prevw = 0;  // other end of a segment (clipline)
  int penup = 0;
  // model point of the last unprojection made for the user (mouse press,
  // pan, zoom window); a move command takes its reference point from it
  double refx = 0, refy = 0, refz = 0;
  // coefficients of the view loaded last by setview
  double ca = 1, sa = 0, ce = 1, se = 0, ceca = 1, cesa = 0, case_ = 0, sase = 0;
  float ex = 0, ey = 0, ez = 0;  // scaled view point
};

// Loads the camera's coefficients.
void setview(Projection& p, const Camera& c);
// Projects (curx, cury, curz) with the coefficients loaded last and the
// camera's AW and Distance.
void projectpoint(Projection& p, const Camera& c, const Layout& l);
// Turns (scrx, scry) into the point of the picture plane drawn there: sets
// projx, projy, curu, curv, curw and curx, cury, curz (scaled units). Needs
// no setview. Leaves refx, refy, refz alone.
void unproject(Projection& p, const Camera& c, const Layout& l);
// unproject, then refx, refy, refz := the model point (curx... / scale).
void unprojectpoint(Projection& p, const Camera& c, const Layout& l);
// Whether the point projected last lies inside the camera's depth slab.
bool insideslab(const Projection& p, const Camera& c);
// For a segment whose other end (prevu, prevv, prevw) lies outside the
// depth slab, called right after projectpoint of this end: sets penup when
// this end is outside too, else puts the point where the segment enters the
// slab into projx, projy, scrx, scry.
void clipline(Projection& p, const Camera& c, const Layout& l);

// The "View Window" zoom: `to` becomes a copy of `from` re-centred on the
// window with corners (x1, y1), (x2, y2) (drawing coordinates) and
// re-scaled so the window's larger side fills the shorter side of the view.
// Writes refx, refy, refz (the new view point).
void zoomwindow(Projection& p, const Camera& from, Camera& to, const Layout& l, double x1,
                double y1, double x2, double y2);

}  // namespace views
