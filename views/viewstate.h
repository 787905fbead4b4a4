#pragma once
// The program-wide state of the views and their drawing, and the
// operations of the views by view number (1..4): projection, the drawing
// primitives with their output switch (view picture or printer), the node,
// selection, triad, rubber-band and temporary-mesh drawers, the constraint
// symbols, the full redraw in its fixed layer order, zoom to extents, zoom
// window and pan.
//
// Drawers draw in `curcolor`; a caller highlights an item by drawing it in
// colors.colselection and erases it by drawing it in colors.colview.
#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/startup.h"
#include "views/colors.h"
#include "views/layers.h"
#include "views/projection.h"

namespace pui {
class DrawSurface;
}

namespace views {

enum class NodeLabels { Off, Numbers, Names };  // View > "Node labels"

// Layers drawn by other parts of the program. Each gets the view number;
// an empty hook draws nothing. None may read files: everything a redraw
// shows is in memory.
struct LayerHooks {
  std::function<void(int v)> showresults;        // contour display, view 1
  std::function<void(int v, int color)> drawgraphicsnodes;
  std::function<void(int v, int color)> drawgraphics;
  std::function<void(int v)> drawmesh;           // wireframe; reads `undeformed`
  std::function<void(int v)> drawhidden;         // hidden-line picture; reads `undeformed`
  std::function<void(int v)> drawallpatches;
  std::function<void(int v)> showloads;
  std::function<void(int v)> showelemstress;
  std::function<void(int v)> drawallaxes;
  std::function<void(int v)> drawendreleases;
  std::function<void()> drawselpatches;
  std::function<void()> drawselelements;
  std::function<void()> drawselgraphics;
  std::function<void()> drawselpoints;
  // Called at the start of every full redraw, before the marks are read:
  // it may take a result display away.
  std::function<void()> readmarks;
  // Called after view v was drawn, so its widget shows the new picture.
  std::function<void(int v)> present;
  // Called with true before a view, or the views of a full redraw, are
  // drawn and with false when they are (in pairs, nested): nothing edits
  // the model in between.
  std::function<void(bool)> drawing;
};

struct ViewState {
  // The document holds the model with the cameras, the colours with the
  // current drawing colour, the options (unit length, label fonts, symbol
  // sizes, printer permission), the element sets of the views and the
  // largest displacement on show (results.maxdisp); the views' own values
  // are below.
  explicit ViewState(model::Document& d);
  ViewState(const ViewState&) = delete;
  ViewState& operator=(const ViewState&) = delete;

  model::Document& doc;
  model::Model* m;
  model::Colors& colors;
  int& curcolor;
  model::Options& options;
  model::ViewSets& viewsets;
  model::InputState& input;

  // Where the pointer was last pressed, or moved with a button held, in the
  // view it was in: its drawing point, picture-plane point and model point.
  Pointer pointer;

  // Outputs: the pictures of views 1..4 and the printer.
  std::array<pui::DrawSurface*, 5> surface{};
  pui::DrawSurface* printer = nullptr;
  // Symbol pictures of the one-node elements: spring, gap, link.
  std::array<QImage, 3> symbolnormal, symbolselected;

  // The menu marks the redraw reads; taken from `menus` at every full
  // redraw when it is set.
  const model::MenuMarks* menus = nullptr;
  LayerMarks marks;
  NodeLabels nodelabels = NodeLabels::Off;

  // The layout in force: the drawing area of one view and its scales (the
  // one-view or four-view layout, or the printer page while printing).
  Layout layout{0, 0, 1, 1};
  // The strips along the left and the bottom edge of every view that its
  // scroll bars and zoom buttons cover, cm (0 while they are hidden): "Auto"
  // keeps the picture clear of them.
  double coverleft = 0, coverbottom = 0;
  // View 1 is drawn on the printer (output) while this is not 0.
  int printing = 0;
  // While the page is drawn: the result legend, which a result display
  // leaves here instead of drawing it, so that the page draws it last,
  // clear of everything else.
  std::function<void()> pagelegend;

  // The deformed drawing: the drawers take the model positions while
  // `undeformed` is 1, else the positions displaced by the view's
  // deformation scale (deformscale[v], from the largest displacement).
  int undeformed = 1;
  std::array<float, 5> deformscale{};

  // The model check's shading by a local axis of the elements (1..3; 0:
  // the ordinary shading).
  int shadeaxis = 0;

  // The rubber band: whether one is being drawn, its fixed corner, the
  // view it was started in (0 none) and its last drawn corner.
  bool rubberon = false;
  double anchorx = 0, anchory = 0;
  int zoomview = 0;
  double mousex = 0, mousey = 0;
  double linex1 = 0, liney1 = 0, linex2 = 0, liney2 = 0;  // plotsegment

  // ---- pan ----
  std::array<int, 5> lastscrollx{}, lastscrolly{};
  struct PanBase {
    bool valid = false;
    float x = 0, y = 0, z = 0;  // view point at scroll values (h, v)
    int h = 0, v = 0;
    Camera after;                // the camera the last pan left
  };
  std::array<PanBase, 5> pan{};

  LayerHooks hooks;

  // The node-label and element-label font names as the surfaces take them.
  std::string fontsource;
  QString fontname;
  std::string elemfontsource;
  QString elemfontname;

  // Corner pixels of the filled face being drawn, kept between faces.
  std::vector<QPoint> facepoints;

  // The elements just deleted, as their corners (model points): the redraw
  // that follows the delete marks where they were, since an element whose
  // edges its neighbours share leaves the wireframe as it was.
  std::vector<std::vector<Point3>> deleted;

  // The hidden-line picture, the wireframe and the filled contour drawn
  // face by face through the primitives instead of in batches: the same
  // picture, kept to compare the batches with.
  bool referencedraw = false;
};

// Radius of a node marker, cm.
inline constexpr double kNodeMarkerRadius = 3 * 0.1 / 4;

// Sizes and scales of the current layout.
Layout layoutof(const ViewState& s);
void setlayout(ViewState& s, const Layout& l);
// The views' values of a new start (File > New, the demonstration): the
// scales of one view, not printing, the model positions drawn, the
// ordinary shading, no rubber band.
void resetviews(ViewState& s);
// The marks of the View, Post-Process and Settings menus that the redraw reads.
LayerMarks marksfrom(const model::MenuMarks& menus);
NodeLabels nodelabelsfrom(const model::MenuMarks& menus);

// ---- cameras ----
Camera camera(const ViewState& s, int v);
void storecamera(ViewState& s, int v, const Camera& c);
// The four default cameras and element sets.
void setdefaultviews(ViewState& s);

// ---- projection by view number ----
// The projection of view v in the current layout.
Projection projection(const ViewState& s, int v);
// The pointer at drawing point (x, y) of view v; it becomes `pointer` and its
// model point the reference point of the move commands (refx, refy, refz).
const Pointer& pointat(ViewState& s, int v, double x, double y);

// ---- drawing primitives ----
// The output of view n: its picture, or the printer for view 1 while
// printing (nothing when printer output is not allowed); nullptr for a view
// number outside 1..4.
pui::DrawSurface* output(ViewState& s, int n);
void plotpoint(ViewState& s, int n, double x, double y, int color);
void plotline(ViewState& s, int n, double x, double y, int color);
void plotsegment(ViewState& s, int n);
void printlabel(ViewState& s, int n, double x, double y, const QString& text);
// The node-label font and colour of the options on d (nothing for null).
void setnodefont(ViewState& s, pui::DrawSurface* d);
// The picture of a one-node element (types 16, 14, 15) at (x, y).
void drawsymbol(ViewState& s, int type, int n, double x, double y);
// The node marker at (x, y) and, in view 1, the label of `node`.
void drawnode(ViewState& s, int n, int node, double x, double y);
// The node marker alone.
void drawmarker(ViewState& s, int n, double x, double y);

// ---- nodes, selection, triad, rubber band, temporary mesh ----
void drawnodes(ViewState& s, int v);
void drawselnodes(ViewState& s);
void drawtriad(ViewState& s, int v);
void drawtriadall(ViewState& s);
// Moves the rubber band of view v (from the anchor to (x, y)) over the
// picture; in the background colour it takes the band away.
void rubberband(ViewState& s, int v, double x, double y);
// Outline of temporary element e in view v.
void drawtemp(ViewState& s, int e, int v);

// ---- constraint symbols ----
void drawconstraints(ViewState& s, int v);

// ---- deleted elements ----
// Notes the selected elements, about to be deleted, for the next full
// redraw to mark; that redraw forgets them.
void notedeleted(ViewState& s);
// Marks in view v where the noted elements were, in the selection colour
// and never as an element is drawn: dashed lines from the corners to the
// centre, a small cross at the middle of a line element.
void drawdeleted(ViewState& s, int v);

// ---- full redraw ----
float deformscalefor(double unitlength, double maxdisp, float viewzoom);
// The deformation scale of view v for the displacements on show: a mode
// shape drawn to its model length (results.drawnlength), the displacements
// of loads to the unit vector length on the screen.
float deformscaleof(const ViewState& s, int v);
void drawview(ViewState& s, int v);
void redraw(ViewState& s);
// Whether a full redraw draws results: a deformed shape, a mode shape, a
// contour or the element stresses, or nodal forces with the loads. A
// command that changes the model without drawing the views anew draws them
// anew then: results are drawn only over the model they belong to.
bool resultsonshow(const ViewState& s);

// ---- camera commands ----
// Zoom to extents of view v ("Auto"): what the view shows (its elements'
// nodes, the graphic entities when drawn, the temporary geometry) in sight
// with a margin, clear of the scroll bars; the caller redraws.
void scaletofit(ViewState& s, int v);
// The "View Window" zoom from view a into view b with the window corners
// (anchorx, anchory) and (mousex, mousey); the caller redraws view b.
void zoomwindow(ViewState& s, int a, int b);
// Pans view v to the scroll values (h, vv): the view point moves by the
// model distance between the picture-plane points drawn at the last and the
// new values; returning to earlier values returns exactly to the view point
// they showed. Redraws view v.
void scrollpan(ViewState& s, int v, int h, int vv);
// The scroll values of the shown views are back at 0 (setscrollbars).
void resetscroll(ViewState& s);

}  // namespace views
