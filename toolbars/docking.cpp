#include "toolbars/docking.h"

#include <algorithm>
#include <cstdlib>

#include "toolbars/placement.h"

namespace toolbars {

namespace {

constexpr int kSnap = 500;           // nearest edge accepted
constexpr int kSearchStart = 10000;  // best distance a search starts from
constexpr int kBottomBand = 500;
constexpr int kSideZone = 300;

// The entry of the row nearest to `at` (entries of 0 take part; a tie goes
// to the lower bar number), and its distance.
std::pair<int, int> nearestentry(const ToolbarModel& t, int row, int at) {
  int best = kSearchStart, value = 0;
  for (int b = 1; b < kBarColumns; ++b) {
    const int d = std::abs(t.cell(row, b) - at);
    if (d < best) {
      best = d;
      value = t.cell(row, b);
    }
  }
  return {value, best};
}

}  // namespace

int dockbar(ToolbarModel& t, int left, int top) {
  t.dockrow = kFloating;
  const int brh = t.barrowheight;
  if (2 * top < brh) {
    t.dockrow = kTopRow;
    return t.toolbar.top;
  }
  if (2 * top < 3 * brh) {
    t.dockrow = kSecondRow;
    return brh + 3;
  }
  // Rows a narrow window has added to the top dock take bars as well.
  for (int k = 2; k < t.toprowsused(); ++k) {
    if (2 * top < 2 * t.toprowtop(k) + brh) {
      t.dockrow = toprow(k);
      return t.toprowtop(k);
    }
  }
  if (top > t.bottombar.top - kBottomBand) {
    t.dockrow = kBottomDock;
    return t.bottombar.top;
  }
  if (left >= kSideZone) return top;
  t.dockrow = kSideDock;
  const auto [entry, distance] = nearestentry(t, kSideDock, top);
  if (distance < kSnap) return entry;  // stacked under the unit that ends there
  if (top < t.toolbar.bottom()) return t.toolbar.bottom();
  return top;
}

int findbarslot(const ToolbarModel& t, int row, int left) {
  if (row == kFloating) return left;
  const auto [entry, distance] = nearestentry(t, row, left);
  if (distance < kSnap) return entry;
  return std::max(0, left);
}

void pressunit(DragState& d, int x, int y) {
  d.bardragx = x;
  d.bardragy = y;
}

bool moveunit(ToolbarModel& t, const DragState& d, int bar, int buttons, int x, int y) {
  if (buttons != kLeftButton) return false;
  Rect& f = t.bar(bar).frame;
  f.left += x - d.bardragx;
  f.top += y - d.bardragy;
  if (bar == kSelectBar) placeselecttype(t);
  return true;
}

namespace {
// Docks a unit where its frame stands (or leaves it floating).
void dockwhereitstands(ToolbarModel& t, int bar) {
  Rect& f = t.bar(bar).frame;
  f.top = dockbar(t, f.left, f.top);
  f.left = findbarslot(t, t.dockrow, f.left);
  t.record(bar, t.dockrow);
  t.home[bar] = {t.dockrow, f.left};
  t.lastdropped = bar;
  if (bar == kSelectBar) placeselecttype(t);
  // A floating toolbar shows its drag handle and close box, a docked one not.
  Unit& u = t.bar(bar);
  if (u.hashandle) u.handleshown = t.dockrow == kFloating;
}
}  // namespace

void dropunit(ToolbarModel& t, int bar) {
  dockwhereitstands(t, bar);
  dropbar(t);
}

void presspanel(DragState& d, int x, int y) {
  d.paneldragx = x;
  d.paneldragy = y;
}

bool movepanel(FreePanel& p, const DragState& d, int buttons, int x, int y) {
  if (buttons != kLeftButton) return false;
  p.top += y - d.paneldragy;
  p.left += x - d.paneldragx;
  return true;
}

void droppanel(FreePanel& p, const DragState& d, int x, int y, int W, int H) {
  p.top += y - d.paneldragy;
  p.left += x - d.paneldragx;
  p.top = std::max(0, std::min(p.top, H - std::min(kPanelKeep, p.height)));
  p.left = std::max(0, std::min(p.left, W - std::min(kPanelKeep, p.width)));
}

// ---- visibility -------------------------------------------------------------

void getsettings(const ToolbarModel& t, BarChoices& c) {
  for (std::size_t i = 0; i < kChoiceBars.size(); ++i) c.toolbar[i] = t.bar(kChoiceBars[i]).visible ? 1 : 0;
  c.toolbar[6] = 0;
  c.sidebar = t.sidebarshown ? 1 : 0;
}

void applysettings(ToolbarModel& t, BarChoices& c) {
  for (std::size_t i = 0; i < kChoiceBars.size(); ++i) {
    t.bar(kChoiceBars[i]).visible = c.toolbar[i] != 0;
    if (kChoiceBars[i] == kSelectBar) t.selecttypeshown = t.bar(kSelectBar).visible;
  }
  c.toolbar[6] = 0;
  t.sidebarshown = c.sidebar != 0;
  applybaroptions(t);
  dropbar(t);
}

void applybaroptions(ToolbarModel& t) {
  static constexpr std::array<int, 10> order = {kCoordinatesPanel, kStatusPanel, kFileBar,   kEditBar,   kSelectBar,
                                                kAddBar,           kGraphicsBar, kViewBar,   kResultBar, kHiddenLineBar};
  for (int b : order) {
    if (!t.bar(b).visible) {
      t.showbarlist(b);
      continue;
    }
    dockwhereitstands(t, b);
  }
}

void closebar(ToolbarModel& t, int bar) {
  t.bar(bar).visible = false;
  if (bar == kSelectBar) t.selecttypeshown = false;
  // Only floating toolbars show a close box; one that lies in a row all the
  // same leaves it, so that no hidden bar keeps a dock open.
  if (t.rowof(bar) != kFloating) {
    t.showbarlist(bar);
    dropbar(t);
  }
}

}  // namespace toolbars
