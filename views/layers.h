#pragma once
// What a full redraw of a view draws, and in which order, as a function of
// the check marks of the View, Post-Process and Settings menus.
#include <array>

namespace views {

// The menu check marks the redraw reads. The start-up marks are the
// defaults: View "&Nodes", "&Elements", "&Constrains", "Graphic Elements",
// Loads "All Loadcases" (so "Off" carries none), Settings "Global Axis".
struct LayerMarks {
  bool nodes = true;        // View "&Nodes"
  bool elements = true;     // View "&Elements"
  bool constrains = true;   // View "&Constrains"
  bool loadsoff = false;    // View > "&Loads" > "Off"
  bool graphics = true;     // View "Graphic Elements"
  bool patches = false;     // View "Patches"
  bool hiddenline = false;  // View "Hidden Line"
  bool deformed = false;    // Post-Process "Deformed Shape"
  bool contour = false;     // Post-Process "Contour plot"
  bool modeshape = false;   // Post-Process "Mode Shape"
  bool elemstress = false;  // Post-Process "Element Stress "
  bool localaxis = false;   // Settings "Local Axis"
  bool endreleases = false; // Settings "End Releases"
  bool globalaxis = true;   // Settings "Global Axis" (colours of the triad)
};

enum class Layer {
  Contour,           // result display, view 1 only
  GraphicNodes,      // division nodes of the graphic entities
  Nodes,             // node layer
  Mesh,              // elements as a wireframe
  HiddenLine,        // elements as a hidden-line picture
  Triad,             // axis triad, always
  Graphics,          // shapes of the graphic entities
  Patches,           // patch edges
  Loads,             // load display
  Constraints,       // constraint symbols
  DeformedMesh,      // displaced geometry as a wireframe
  DeformedHidden,    // displaced geometry as a hidden-line picture
  ElementStress,     // element-stress display
  LocalAxes,         // local axes of the elements
  EndReleases,       // end-release marks
  SelectedPatches,   // the selection, drawn last
  SelectedElements,
  SelectedNodes,
  SelectedGraphics,
  SelectedPoints,
};

// A fixed-capacity list, so a redraw allocates nothing for it.
struct LayerList {
  std::array<Layer, 24> items{};
  int count = 0;
  void add(Layer l) { items[count++] = l; }
  const Layer* begin() const { return items.data(); }
  const Layer* end() const { return items.data() + count; }
};

// The layers of a full redraw of view v, in drawing order. `allelements`:
// the view shows all elements (not one group or a selection).
LayerList layerorder(const LayerMarks& m, int v, bool allelements);

const char* layername(Layer l);

}  // namespace views
