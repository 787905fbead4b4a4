#include "toolbars/buttons.h"

#include <algorithm>
#include <numbers>

#include "views/projection.h"

namespace toolbars {

namespace {

constexpr int kPressOffset = 10;
constexpr int kPressShrink = 40;

Rect* button(ToolbarModel& t, int bar, int index) {
  if (bar < 1 || bar > kLastBar) return nullptr;
  Unit& u = t.bar(bar);
  if (index < 0 || index >= static_cast<int>(u.buttons.size())) return nullptr;
  return &u.buttons[index];
}

bool buttonenabled(const ToolbarModel& t, int bar, int index) {
  const Unit& u = t.bar(bar);
  return u.enabled[static_cast<std::size_t>(index)];
}

// The select toolbar's buttons and the Select menu items whose marks they show.
constexpr std::pair<int, model::Mark> kSelectMarks[] = {{0, model::Mark::SelectNodes},
                                                         {1, model::Mark::SelectElements},
                                                         {2, model::Mark::SelectPatches},
                                                         {3, model::Mark::SelectGraphics},
                                                         {4, model::Mark::SelectSnap}};

}  // namespace

void barmousemove(ToolbarModel& t, int bar, int index) {
  if (!button(t, bar, index)) return;
  if (t.hoverbutton != index) refreshbars(t);
  t.hoverbutton = index;
  if (buttonenabled(t, bar, index)) t.bar(bar).border[static_cast<std::size_t>(index)] = 1;
}

void barmousedown(ToolbarModel& t, int bar, int index) {
  Rect* r = button(t, bar, index);
  if (!r || !buttonenabled(t, bar, index)) return;
  if (r->height != t.raisedheight || r->width != t.raisedwidth) return;
  r->left += kPressOffset;
  r->top += kPressOffset;
  r->height -= kPressShrink;
  r->width -= kPressShrink;
}

void barmouseup(ToolbarModel& t, int bar, int index) {
  Rect* r = button(t, bar, index);
  if (!r) return;
  if (r->height != t.raisedheight - kPressShrink || r->width != t.raisedwidth - kPressShrink) return;
  r->left -= kPressOffset;
  r->top -= kPressOffset;
  r->height += kPressShrink;
  r->width += kPressShrink;
}

void refreshbars(ToolbarModel& t) {
  const int hover = t.hoverbutton;
  for (int b : {kFileBar, kEditBar, kAddBar, kGraphicsBar, kViewBar, kResultBar, kHiddenLineBar}) {
    std::vector<int>& border = t.bar(b).border;
    if (hover >= 0 && hover < static_cast<int>(border.size())) border[static_cast<std::size_t>(hover)] = 0;
  }
  t.hoverbutton = -1;
  setbarstate(t);
}

void setbarstate(ToolbarModel& t) {
  std::vector<int>& border = t.bar(kSelectBar).border;
  for (auto [index, item] : kSelectMarks)
    border[static_cast<std::size_t>(index)] = t.hooks.selectmarked && t.hooks.selectmarked(item) ? 1 : 0;
}

void setbuttonenabled(ToolbarModel& t, int bar, int index, bool on) {
  Rect* r = button(t, bar, index);
  if (!r) return;
  Unit& u = t.bar(bar);
  const auto i = static_cast<std::size_t>(index);
  if (u.enabled[i] == on) return;
  u.enabled[i] = on;
  if (!on && bar != kSelectBar) u.border[i] = 0;
}

const std::array<const char*, 12> kViewCommands = {
    "view.redraw",          "viewbar.fit",     "viewbar.zoomout",       "viewbar.zoomin",
    "viewbar.isoview",      "viewbar.xyview",  "viewbar.xzview",        "viewbar.zyview",
    "viewbar.rotatehorplus", "viewbar.rotatehorminus", "viewbar.rotateup", "viewbar.rotatedown"};
const std::array<const char*, 2> kHiddenLineCommands = {"hiddenline.on", "hiddenline.off"};

std::string buttoncommand(int bar, int index) {
  static const std::vector<const char*> file = {"file.new", "file.open", "file.saveas", "file.print"};
  static const std::vector<const char*> edit = {"edit.delete", "edit.cut",  "edit.copy",
                                                "edit.paste",  "edit.undo", "popup.move"};
  static const std::vector<const char*> select = {"select.nodes", "select.elements", "select.patches",
                                                  "select.graphics", "select.snap"};
  static const std::vector<const char*> add = {"add.freenode",    "add.element", "add.mesh",      "add.object",
                                               "add.constraints", "loads.nodal", "loads.pressure"};
  // "Draw Circle" is the Graphics menu's "Circle Section" and "Draw Curve"
  // its "Curve".
  static const std::vector<const char*> graphics = {"graphics.line", "graphics.circlesection", "graphics.curve",
                                                    "graphics.intersection", "graphics.extend"};
  static const std::vector<const char*> post = {"post.deformed", "post.contour", "post.elemstress"};
  static const std::vector<const char*> view(kViewCommands.begin(), kViewCommands.end());
  static const std::vector<const char*> hidden(kHiddenLineCommands.begin(), kHiddenLineCommands.end());
  const std::vector<const char*>* ids = nullptr;
  switch (bar) {
    case kFileBar: ids = &file; break;
    case kEditBar: ids = &edit; break;
    case kSelectBar: ids = &select; break;
    case kAddBar: ids = &add; break;
    case kGraphicsBar: ids = &graphics; break;
    case kViewBar: ids = &view; break;
    case kResultBar: ids = &post; break;
    case kHiddenLineBar: ids = &hidden; break;
    default: return {};
  }
  if (index < 0 || index >= static_cast<int>(ids->size())) return {};
  return (*ids)[static_cast<std::size_t>(index)];
}

void barclick(ToolbarModel& t, ButtonActions& a) {
  t.doc.input.cmdactive = false;
  a.zoompointer(false);
}

bool clickbutton(ToolbarModel& t, ButtonActions& a, int bar, int index) {
  barclick(t, a);
  const std::string id = buttoncommand(bar, index);
  if (id.empty() || !a.enabled(id)) return false;
  a.run(id);
  if (bar == kSelectBar) setbarstate(t);
  return true;
}

void hiddenlinebutton(ButtonActions& a, int index) {
  a.sethiddenline(index == 0);
  a.redraw();
}

namespace {
// Angles are kept in radians in single precision; a step is added in double.
void turn(float& angle, double degrees) {
  angle = static_cast<float>(static_cast<double>(angle) + degrees / 180.0 * std::numbers::pi);
}
}  // namespace

void viewbutton(ToolbarModel& t, ButtonActions& a, int index) {
  model::Model& m = t.doc.model;
  const int v = std::clamp(t.doc.viewsets.activeview, 1, 4);
  const auto preset = [&](double elevation, double azimuth) {
    m.viewelev[v] = views::degtorad(elevation);
    m.viewazim[v] = views::degtorad(azimuth);
  };
  switch (index) {
    case kRedraw: a.redraw(); return;
    case kFit: a.scaletofit(v); break;
    case kZoomOut: m.viewzoom[v] = views::zoomhalf(m.viewzoom[v]); break;
    case kZoomIn:
      a.zoompointer(true);
      t.doc.input.cmdactive = true;
      return;
    case kIsoView: preset(45, 45); break;
    case kXYView: preset(90, -90); break;
    case kXZView: preset(0, 90); break;
    case kZYView: preset(0, 0); break;
    case kRotateHorPlus: turn(m.viewazim[v], 5); break;
    case kRotateHorMinus: turn(m.viewazim[v], -5); break;
    case kRotateUp: turn(m.viewelev[v], 5); break;
    case kRotateDown: turn(m.viewelev[v], -5); break;
    default: return;
  }
  a.drawview(v);
}

}  // namespace toolbars
