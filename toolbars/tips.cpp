#include "toolbars/tips.h"

#include <algorithm>
#include <initializer_list>

namespace toolbars {

namespace {
void fillrow(TipTable& t, int row, std::initializer_list<const char*> texts) {
  int c = 0;
  for (const char* s : texts) t.tiptext[static_cast<std::size_t>(row)][static_cast<std::size_t>(c++)] = s;
}
}  // namespace

void settooltips(TipTable& t) {
  for (auto& row : t.tiptext) row.fill(std::string());
  fillrow(t, 1, {"New Model", "Open File", "Save file", "Print"});
  fillrow(t, 2, {"Delete", "Cut", "Copy", "Paste", "Undo", "Move"});
  fillrow(t, 3, {"Select Nodes", "Select Elements", "Select Patches", "Select Graphics", "Snap nodes"});
  t.tiptext[3][kSelectTypeTip] = "Change selection method";
  fillrow(t, 4,
          {"Add Nodes ", "Add Elements", "Add Mesh", "Add Object", "Nodal Constraints", "Nodal Loads",
           "Element Loads"});
  fillrow(t, 5, {"Draw Line", "Draw Circle", "Draw Curve", "Intersect", "Extend"});
  fillrow(t, 6,
          {"Redraw", "Fit", "Zoom out", "Zoom in", "Iso view", "X-Y View", "X-Z View", "Z-Y View",
           "Rotate Hor. +", "Rotate Hor. -", "Rotate Up", "Rotate Down"});
  fillrow(t, 7, {"Deformed Shape", "Contour plot", "Member stress"});
  fillrow(t, 8, {"Hiddenline on", "Hiddenline off"});
  fillrow(t, kHelpRow,
          {"n=1 for line elements and  n=2 for other elements", "Loads defined in Global axis",
           "Constraints defined in global axis",
           "Note: Distributed load directions are defined in local element axis.", "Select loadcase", "Units",
           "Change selection"});
  t.helplinecount = 7;
}

const std::string& tiptextat(const TipTable& t, int row, int column) {
  static const std::string empty;
  if (row < 0 || row >= static_cast<int>(t.tiptext.size())) return empty;
  const auto& r = t.tiptext[static_cast<std::size_t>(row)];
  if (column < 0 || column >= static_cast<int>(r.size())) return empty;
  return r[static_cast<std::size_t>(column)];
}

int tiprow(int bar) {
  switch (bar) {
    case kFileBar: return 1;
    case kEditBar: return 2;
    case kSelectBar: return 3;
    case kAddBar: return 4;
    case kGraphicsBar: return 5;
    case kViewBar: return 6;
    case kResultBar: return 7;
    case kHiddenLineBar: return 8;
    default: return 0;
  }
}

void showtooltip(TipBox& tip, const TipTable& t, int row, int column, int x, int y, int textwidth,
                 int clientwidth, int layoutleftmin) {
  const std::string& text = tiptextat(t, row, column);
  tip.box.width = textwidth + 100;
  tip.box.top = y + 250;
  // Right of the pointer when the box ends before the window's right
  // margin, else ending 125 twips right of it.
  if (x + 125 + tip.box.width < clientwidth - layoutleftmin)
    tip.box.left = x + 125;
  else
    tip.box.left = std::max(0, x + 125 - tip.box.width);
  tip.text = text;
  tip.box.height = 200;
  if (tip.timer && tip.visible) return;  // a tip showing moves at once
  ++tip.raises;
  tip.visible = false;
  tip.timer = true;
}

void hidehelp(TipBox& tip, HelpBox& help) {
  tip.visible = false;
  tip.timer = false;
  help.timer = false;
  help.visible = false;
}

void showhelp(HelpBox& help, const TipTable& t, int line, int x, int y, int textwidth, int textheight,
              const Rect& screen) {
  if (help.timer && help.visible) return;  // a line once shown stays until hidden
  help.text = tiptextat(t, kHelpRow, line);
  help.window.width = textwidth;
  help.window.height = textheight;
  help.window.left = x + 200;
  help.window.top = y + 800;
  // Kept on the screen: to the other side of the pointer where it would
  // pass the screen's right or bottom edge.
  if (help.window.right() > screen.right()) {
    help.window.left = x - 200 - textwidth;
    if (help.window.left < screen.left) help.window.left = screen.right() - textwidth;
  }
  if (help.window.bottom() > screen.bottom()) {
    help.window.top = y - 200 - textheight;
    if (help.window.top < screen.top) help.window.top = screen.bottom() - textheight;
  }
  help.window.left = std::max(screen.left, std::min(help.window.left, screen.right() - textwidth));
  help.window.top = std::max(screen.top, std::min(help.window.top, screen.bottom() - textheight));
  help.timer = true;
}

void tiptick(TipBox& tip) {
  if (tip.timer) tip.visible = true;
}

void helptick(HelpBox& help) {
  if (help.timer) help.visible = true;
}

}  // namespace toolbars
