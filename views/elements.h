#pragma once
// The elements in a view: the wireframe (cut to the view's depth slab) with
// labels and node markers, the selected elements, the local axes of the
// elements, filled faces, the hidden-line picture with its depth order and
// shading, and the end-release marks.
//
// The drawers work through the view state (cameras, output switch,
// colours) like the other drawers of the views: callers set `curcolor`
// first.
#include <array>
#include <functional>
#include <vector>

#include "model/localaxes.h"
#include "views/viewstate.h"

namespace views {

// ---- menu marks the element drawers read ----

// View > "Element Label": items 0 "Off", 1 "Number", 2 "Type", 3 "Group",
// 4 "Color code", 5 "Name".
struct LabelMarks {
  bool off = true, number = false, type = false, group = false, colorcode = false, name = false;
};
LabelMarks labelmarksfrom(const ViewState& s);  // "Off" alone without menus

// Whether element e belongs to the element set of view v: the view shows
// all elements, or marks none, or marks e.
bool inviewset(const ViewState& s, int v, int e);

// Runs f on the picture of each of the four views that has one.
void forviews(ViewState& s, const std::function<void(pui::DrawSurface&)>& f);
// The element-label font and colour of the options on d (nothing for null).
void setelemfont(ViewState& s, pui::DrawSurface* d);
// Whether the elements drawn in view v carry the markers of their nodes,
// where the node layer does not draw them: View > "&Nodes" marked and the
// view showing an element set or the hidden-line picture.
bool facemarkers(const ViewState& s, int v);
// The node markers of an element's nodes (nodes[1..count]) at their model
// positions, in the node colour, when facemarkers holds. `clip`: only the
// nodes inside the view's depth slab.
void drawelementnodes(ViewState& s, int v, const int* nodes, int count, bool clip);

// ---- local axes ----

struct ElementAxes {
  bool valid = false;          // false: empty slot, one node, or degenerate
  model::Axis e1{}, e2{}, e3{};  // local x, y, z (zero vectors when not valid)
  float cx = 0, cy = 0, cz = 0;  // centre, model coordinates
  int type = 0, count = 0;       // type code and node count (0: nothing)
};

// Local axes and centre of element e from the model coordinates of its
// nodes, turned by the element's own rotation (elemaxes). One-node elements
// and elements outside the tables give valid = false and no centre;
// degenerate ones (coincident nodes, collinear corners) give the centre
// with valid = false.
ElementAxes elementaxes(const model::Model& m, int e);
// The turn by the element's own rotation: line elements about local x by
// the section rotation of their group (degrees), plane elements about local
// z by elemrot(e) (radians; a positive angle moves x toward -y).
void elemaxes(const model::Model& m, int e, ElementAxes& a);
// Computes the axes of e and draws them in view v (red x, green y, blue z,
// 2 x "Unit Vector Length" from the centre) when e belongs to the view's
// element set. Only on the view's picture, never on the printer.
ElementAxes drawelemaxes(ViewState& s, int e, int v);
// Draws axes already computed in view v on d (nothing for null): red x,
// green y, blue z, 2 x "Unit Vector Length" from the centre, the centre
// projected at the view's scale and the lengths not scaled.
void drawaxes(ViewState& s, const ElementAxes& a, int v, pui::DrawSurface* d);
void drawallaxes(ViewState& s, int v);

// ---- wireframe ----

// Drawing position of node n: viewzoom x (model position plus the scaled
// displacement while `undeformed` is 0).
Point3 drawpoint(const ViewState& s, const Camera& c, int v, int n);
// The same with the displacement scaled by `factor` ((1 - undeformed) x
// the view's deformation scale).
Point3 drawpoint(const model::Model& m, const Camera& c, float factor, int n);
// Element e in view v in `curcolor`.
void drawelement(ViewState& s, int e, int v);
// Every element in view v in its own colour.
void drawmesh(ViewState& s, int v);
// The selected elements in every shown view: highlighted when `curcolor`
// is the selection colour, else back in their normal colours.
void drawselelements(ViewState& s);

// ---- filled faces and the hidden-line picture ----

// A drawing coordinate (cm) in device pixels, halves to the even number.
int topixel(double cm, double pixelspercm);
// Element e in view v as a closed polygon filled as the caller set the
// outputs' fill, outlined in `curcolor`, then its label and node markers.
// `bare`: outlined in the fill colour and without node markers (a face that
// gives way to the contour bands).
void drawfilledelem(ViewState& s, int e, int v, bool bare = false);

// The far-to-near order of rows 1..n of keys[1..n] (keys[0] unused):
// exactly the order of repeatedly moving the first row with the largest
// key among rows 1..k to row k, for k = n down to 2 -- so equal keys keep
// that procedure's order (all equal: 2, 3, ..., n, 1) -- in O(n log n).
// Returns the slot order (order[0] unused). NaN keys sort as farthest.
std::vector<int> depthorder(const std::vector<double>& keys);
// Rows 1.. of the model's depth-order table in far-to-near order for view
// v: column 0 the slot, column 1 its depth key. Loads view v. Returns the
// number of rows.
int depthsort(ViewState& s, int v);

// Flat shade of a face with axis n: light from azimuth/elevation (degrees),
// intensity 0..255, light colour 0 grey, 1 red, 2 green, 3 blue. The face is
// seen from the side of `towardeye` unless `axisdisplay`.
int shadecolor(const model::Axis& n, const model::Axis& towardeye, double lightazimuth,
               double lightelevation, double intensity, int lightcolor, bool axisdisplay);
// The hidden-line picture of view v; reads `undeformed`.
void Hiddenline(ViewState& s, int v);

// ---- end releases ----

void drawendrelease(ViewState& s, int e, int end, int v);
void drawallreleases(ViewState& s, int v);

// ---- wiring ----

// Puts the element, hidden-line, local-axes, end-release, load and
// selected-element drawers into the view state's layer hooks.
void installelementlayers(ViewState& s);

}  // namespace views
