#pragma once
// Tool tips of the toolbar buttons and the help window of the loads editor:
// one table of texts, a tip box placed beside the pointer that shows at the
// next tick of its one-second timer, and a help window that does the same
// in screen coordinates. The widgets measure the texts and copy the state.
#include <array>
#include <string>

#include "toolbars/barmodel.h"

namespace toolbars {

// Rows 1..8 the toolbars' tips by button index (1 file, 2 edit, 3 select,
// 4 add, 5 graphics, 6 view, 7 result, 8 hidden-line; row 3 column 10 the
// selection-type box), row 10 the help lines 0..6.
struct TipTable {
  std::array<std::array<std::string, 81>, 11> tiptext;
  int helplinecount = 0;
};
void settooltips(TipTable& t);
// The text of a cell; empty outside the table.
const std::string& tiptextat(const TipTable& t, int row, int column);
// The tip row of a toolbar's buttons (bar number to tip row).
int tiprow(int bar);
constexpr int kSelectTypeTip = 10;  // column of the selection-type box in row 3
constexpr int kHelpRow = 10;

// The tip box and its timer (main-window client twips).
struct TipBox {
  Rect box;
  std::string text;
  bool visible = false;
  bool timer = false;
  int raises = 0;  // times it was brought to the front
};

// The help window and its timer (screen twips).
struct HelpBox {
  Rect window;
  std::string text;
  bool visible = false;
  bool timer = false;
};

// Places the tip box with the text of (row, column) beside the point
// (x, y) of the client area `clientwidth` wide and arms its timer; a tip
// already showing moves at once. `textwidth` is the text's width in the
// tip box's font.
void showtooltip(TipBox& tip, const TipTable& t, int row, int column, int x, int y, int textwidth,
                 int clientwidth, int layoutleftmin);
// Hides the tip box and the help window and stops both timers.
void hidehelp(TipBox& tip, HelpBox& help);
// Fills and places the help window with help line `line` below and right
// of the screen point (x, y), kept on the screen `screen`, and arms its
// timer; a help window already showing stays as it is.
void showhelp(HelpBox& help, const TipTable& t, int line, int x, int y, int textwidth, int textheight,
              const Rect& screen);
// Timer ticks: the box or window becomes visible (neither timer stops).
void tiptick(TipBox& tip);
void helptick(HelpBox& help);

}  // namespace toolbars
