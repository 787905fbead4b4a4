/*
 * Tests the pure helpers behind the views: the order of drawing layers derived from the menu
 * marks, the geometry and pass of each constraint symbol, and the colour arithmetic. order() joins
 * the layer names with spaces, so one expectation checks a whole order. kSel lists the selection
 * layers, which end every order tested here.
 */
#include <gtest/gtest.h>

#include <string>

#include "views/colors.h"
#include "views/layers.h"
#include "views/symbols.h"

using namespace views;

namespace {

std::string order(const LayerMarks& m, int v, bool all = true) {
  std::string s;
  // all is passed straight to layerorder. The tests pass false for a view that shows one group or
  // a selection.
  for (Layer l : layerorder(m, v, all)) {
    if (!s.empty()) s += ' ';
    s += layername(l);
  }
  return s;
}

const std::string kSel = "selpatches selelements selnodes selgraphics selpoints";

// Clears every mark that adds a layer and turns loads off, leaving only the layers that no mark
// controls.
LayerMarks none() {
  LayerMarks m;
  m.nodes = m.elements = m.constrains = m.graphics = m.globalaxis = false;
  m.loadsoff = true;
  return m;
}

}  // namespace

TEST(LayerOrder, FollowsTheMenuMarks) {
  LayerMarks start;  // the start-up marks
  EXPECT_EQ(order(start, 1),
            "graphicnodes nodes mesh triad graphics loads constraints " + kSel);
  // Loads "Off" and nothing else: only the triad and the selection.
  EXPECT_EQ(order(none(), 1), "triad " + kSel);

  LayerMarks hidden = start;
  hidden.hiddenline = true;
  hidden.localaxis = hidden.endreleases = true;
  hidden.deformed = true;
  // With hidden lines on, hiddenline replaces nodes and mesh, and deformed becomes deformedhidden.
  // The localaxis and endreleases marks add no layer in this order.
  EXPECT_EQ(order(hidden, 2),
            "graphicnodes hiddenline triad graphics loads constraints deformedhidden " + kSel);

  LayerMarks post = start;
  post.contour = true;
  post.modeshape = true;
  post.elemstress = true;
  post.patches = true;
  post.localaxis = true;
  post.endreleases = true;
  // View 1 shows the contour picture in place of the mesh and the deformed shape.
  EXPECT_EQ(order(post, 1),
            "contour graphicnodes nodes triad graphics patches loads constraints elementstress "
            "localaxes endreleases " + kSel);
  // View 3 keeps the mesh and gets deformedmesh, where view 1 drew contour.
  EXPECT_EQ(order(post, 3),
            "graphicnodes nodes mesh triad graphics patches loads constraints deformedmesh "
            "elementstress localaxes endreleases " + kSel);
  // A view that shows one group or a selection has no node layer.
  EXPECT_EQ(order(start, 4, false),
            "graphicnodes mesh triad graphics loads constraints " + kSel);
}

TEST(ConstraintSymbols, LengthsAxesColoursAndPasses) {
  struct Case {
    int dof;
    double dx, dy, dz;
    bool rotation;
  };
  // A translation symbol is as long as the given size, 0.5, along its own axis. A rotation symbol
  // is twice as long, 1.
  const Case cases[] = {{1, 0.5, 0, 0, false}, {2, 0, 0.5, 0, false}, {3, 0, 0, 0.5, false},
                        {4, 1, 0, 0, true},    {5, 0, 1, 0, true},    {6, 0, 0, 1, true}};
  for (const Case& k : cases) {
    ConstraintSymbol s = constraintsymbol(k.dof, 0.5);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.dx, k.dx);
    EXPECT_EQ(s.dy, k.dy);
    EXPECT_EQ(s.dz, k.dz);
    EXPECT_EQ(s.rotation, k.rotation);
    // Rotations in the first pass, translations in the second, never both.
    EXPECT_EQ(inconstraintpass(k.dof, 0), k.rotation);
    EXPECT_EQ(inconstraintpass(k.dof, 1), !k.rotation);
  }
  // Only degrees of freedom 1 to 6 give a symbol.
  EXPECT_FALSE(constraintsymbol(0, 0.5).valid);
  EXPECT_FALSE(constraintsymbol(7, 0.5).valid);
}

TEST(Colors, InverseColor) {
  EXPECT_EQ(inversecolor(rgb(0, 0, 0)), rgb(255, 255, 255));
  EXPECT_EQ(inversecolor(rgb(255, 255, 255)), rgb(1, 1, 1));
  // Each channel becomes 256 minus its value, capped at 255. So 100 gives 156, black gives white,
  // and white gives 1, 1, 1.
  EXPECT_EQ(inversecolor(rgb(100, 150, 200)), rgb(156, 106, 56));
  EXPECT_EQ(rgb(255, 0, 0), 255);
  // Red sits in the low byte and blue at bit 16: 255 × 65536 = 16711680.
  EXPECT_EQ(rgb(0, 0, 255), 16711680);
}
