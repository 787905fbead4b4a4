#pragma once
// The drawing colours of the views. Colours are RGB numbers,
// red + 256 x green + 65536 x blue.

namespace views {

constexpr int rgb(int r, int g, int b) {
  auto c = [](int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); };
  return c(r) + 256 * c(g) + 65536 * c(b);
}

// The named drawing colours, with their start-up values. Drawing an item in
// colview (the background) erases it.
struct Colors {
  int colview = rgb(255, 255, 255);        // "View"
  int colmesh = rgb(0, 0, 0);              // "Mesh"
  int colnodes = rgb(0, 0, 255);           // "Model Nodes"
  int colextra = rgb(0, 255, 0);
  int colselection = rgb(255, 0, 0);       // "Selection"
  int coltriad = rgb(0, 0, 255);
  int colgraphics = rgb(0, 255, 0);        // "Graphics"
  int colconstraints = rgb(255, 0, 255);   // "Constrains"
  int colrotations = rgb(0, 255, 255);     // "Rotations"
  int colloads = rgb(255, 100, 0);         // "Loads"
  int colmoments = rgb(0, 100, 255);       // "Moments"
  int coledges = rgb(0, 0, 255);           // "Edges"
  int coldeformed = rgb(0, 0, 255);        // "Deformed shape"
  int colhiddenfill = rgb(255, 255, 255);  // "Hiddenline fill color"
  int colnodelabels = rgb(0, 0, 0);        // "Node labels"
  int colelemlabels = rgb(0, 0, 0);        // "Element labels"
  int elemfill = rgb(0, 150, 255);         // line elements
};

// The component-wise inverse, 256 minus each component, a component above
// 255 taken as 255: black gives white, white gives (1, 1, 1).
int inversecolor(int c);

}  // namespace views
