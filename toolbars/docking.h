#pragma once
// Dragging and docking of the toolbars and docking panels, the two panels
// that are dragged but never dock, and the visibility of the bars (the
// toolbar options dialog and the close boxes).
//
// A unit is picked up by a press on its frame or drag handle, follows the
// pointer while the left button alone is held, and on release docks into
// the first or second row of the top dock, the bottom dock or the side dock
// (snapping to the edges already there), or floats where it was released.
#include <array>

#include "toolbars/barmodel.h"

namespace toolbars {

// Dock decision for a unit whose edges lie at (left, top): sets `dockrow`
// and returns the unit's new top edge.
int dockbar(ToolbarModel& t, int left, int top);
// The unit's new left edge in `row`: the nearest recorded edge of the row
// less than 500 twips away (0, the window's edge, counts), else `left`
// (never left of the window's edge).
int findbarslot(const ToolbarModel& t, int row, int left);

// The pointer position within the pressed control at the last press on a
// dockable unit (twips), and on one of the two free panels.
struct DragState {
  int bardragx = 0, bardragy = 0;
  int paneldragx = 0, paneldragy = 0;
};

// Mouse button states as the handlers receive them: left 1, right 2,
// middle 4, added together.
constexpr int kLeftButton = 1;

// A press on unit b (frame or drag handle) at (x, y) within the control.
void pressunit(DragState& d, int x, int y);
// A pointer move over the pressed control: moves the unit while the left
// button alone is held. Returns whether it moved.
bool moveunit(ToolbarModel& t, const DragState& d, int bar, int buttons, int x, int y);
// The release: docks the unit or leaves it floating, then `dropbar`.
void dropunit(ToolbarModel& t, int bar);

// The two panels that are dragged but never dock, with their position in
// their container, in twips.
struct FreePanel {
  int left = 0, top = 0, width = 0, height = 0;
};
void presspanel(DragState& d, int x, int y);
// Moves the panel by the pointer's offset from the grip point while the
// left button alone is held.
bool movepanel(FreePanel& p, const DragState& d, int buttons, int x, int y);
// The release: the last offset, then the panel kept inside its container of
// inner size W x H: at least 2 cm of it (or all of a smaller panel) stays in.
void droppanel(FreePanel& p, const DragState& d, int x, int y, int W, int H);
constexpr int kPanelKeep = 1134;  // 2 cm in twips

// ---- visibility -------------------------------------------------------------

// The check boxes of the toolbar options: File, Edit, Select, Add, Graphics,
// View, "Post-Process", "Options" (0 cleared, anything else checked), and
// the side dock.
struct BarChoices {
  std::array<int, 8> toolbar{};
  int sidebar = 0;
};
// The bars each of the first six boxes stands for.
constexpr std::array<int, 6> kChoiceBars = {kFileBar, kEditBar, kSelectBar, kAddBar, kGraphicsBar, kViewBar};

// The boxes from the bars' current visibility ("Options" is left as it is).
void getsettings(const ToolbarModel& t, BarChoices& c);
// Shows or hides the bars by the boxes, clears "Post-Process", shows or
// hides the side dock frame, re-docks every bar and lays the docks out.
void applysettings(ToolbarModel& t, BarChoices& c);
// Re-docks every visible bar where it stands, as a drop does, and removes
// the hidden ones from the dock rows.
void applybaroptions(ToolbarModel& t);
// The close box of a floating toolbar: hides it (the select toolbar with
// its selection-type box).
void closebar(ToolbarModel& t, int bar);

}  // namespace toolbars
