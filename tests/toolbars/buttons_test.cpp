// What every toolbar button runs, the looks of the buttons and the view
// toolbar's camera steps.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bars.h"
#include "toolbars/buttons.h"
#include "views/projection.h"

using namespace toolbars;

namespace {

// Records every call a click makes.
class RecordingActions : public ButtonActions {
 public:
  // Returns true when no prefix is set; otherwise true only when the id does not start with that
  // prefix, since rfind at position 0 tests for a prefix. With "file." set, "file.new" is refused
  // and "edit.cut" runs.
  bool enabled(const std::string& id) const override { return disabled.empty() || id.rfind(disabled, 0) != 0; }
  // The id is logged before the onrun hook runs, so anything the hook does appears after the
  // command in the log.
  void run(const std::string& id) override {
    log.push_back(id);
    if (onrun) onrun(id);
  }
  void sethiddenline(bool on) override { log.push_back(on ? "hidden line on" : "hidden line off"); }
  void redraw() override { log.push_back("redraw"); }
  void drawview(int v) override { log.push_back("draw " + std::to_string(v)); }
  void scaletofit(int v) override { log.push_back("fit " + std::to_string(v)); }
  void zoompointer(bool on) override { log.push_back(on ? "zoom pointer" : "normal pointer"); }

  // Joins the log with "; " and empties it, so each check sees only the calls made since the
  // previous take. For example, {"normal pointer", "edit.cut"} gives "normal pointer; edit.cut".
  std::string take() {
    std::string s;
    for (const auto& l : log) s += (s.empty() ? "" : "; ") + l;
    log.clear();
    return s;
  }
  std::vector<std::string> log;
  std::string disabled;  // commands whose id starts so cannot run
  // Optional hook called after a command is logged. When empty, run only records the id.
  std::function<void(const std::string&)> onrun;
};

// Converts a float angle in radians to double degrees so the view steps can be checked with
// EXPECT_NEAR.
double degrees(float radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

class Buttons : public Bars {
 protected:
  // Each test starts from the layout of a 30000 x 12000 window, so the button rectangles that
  // clicks and look steps read are already placed.
  void SetUp() override {
    Bars::SetUp();
    resize(30000, 12000);
  }
  RecordingActions a;
};

TEST_F(Buttons, EveryButtonRunsItsCommand) {
  struct Case {
    int bar, index;
    const char* runs;
  };
  const Case cases[] = {
      {kFileBar, 0, "file.new"},         {kFileBar, 1, "file.open"},
      {kFileBar, 2, "file.saveas"},      {kFileBar, 3, "file.print"},
      {kEditBar, 0, "edit.delete"},      {kEditBar, 1, "edit.cut"},
      {kEditBar, 2, "edit.copy"},        {kEditBar, 3, "edit.paste"},
      {kEditBar, 4, "edit.undo"},        {kEditBar, 5, "popup.move"},
      {kSelectBar, 0, "select.nodes"},   {kSelectBar, 1, "select.elements"},
      {kSelectBar, 2, "select.patches"}, {kSelectBar, 3, "select.graphics"},
      {kSelectBar, 4, "select.snap"},    {kAddBar, 0, "add.freenode"},
      {kAddBar, 1, "add.element"},       {kAddBar, 2, "add.mesh"},
      {kAddBar, 3, "add.object"},        {kAddBar, 4, "add.constraints"},
      {kAddBar, 5, "loads.nodal"},       {kAddBar, 6, "loads.pressure"},
      // "Draw Circle" is the menu's "Circle Section", "Draw Curve" its "Curve".
      {kGraphicsBar, 0, "graphics.line"}, {kGraphicsBar, 1, "graphics.circlesection"},
      {kGraphicsBar, 2, "graphics.curve"}, {kGraphicsBar, 3, "graphics.intersection"},
      {kGraphicsBar, 4, "graphics.extend"}, {kResultBar, 0, "post.deformed"},
      {kResultBar, 1, "post.contour"},   {kResultBar, 2, "post.elemstress"},
      {kHiddenLineBar, 0, "hiddenline.on"}, {kHiddenLineBar, 1, "hiddenline.off"},
      {kViewBar, 0, "view.redraw"},      {kViewBar, 1, "viewbar.fit"},
      {kViewBar, 3, "viewbar.zoomin"},   {kViewBar, 11, "viewbar.rotatedown"},
  };
  // Each case must return true and log "normal pointer" followed by the command id. The trace tags
  // any failure with its bar and index.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bar << ", " << c.index);
    EXPECT_TRUE(clickbutton(t, a, c.bar, c.index));
    // Every click first ends a pending click-zoom command.
    EXPECT_EQ(a.take(), std::string("normal pointer; ") + c.runs);
  }
  // Buttons that do not exist run nothing.
  for (auto [bar, index] : {std::pair{kFileBar, 4}, {kViewBar, 12}, {kCoordinatesPanel, 0}, {kEditBar, -1}}) {
    // The pairs are an index past the file bar's last button, an index past the view bar's twelve
    // commands, a panel that has no buttons, and a negative index. Each one must return false and
    // map to an empty command.
    EXPECT_FALSE(clickbutton(t, a, bar, index));
    EXPECT_EQ(buttoncommand(bar, index), "");
  }
}

TEST_F(Buttons, ViewAndHiddenLineCommands) {
  struct Case {
    int button;
    const char* does;
  };
  // Fit scales view 1 and then draws it. Zoom in only switches the pointer, leaving the zoom to a
  // later click. The other steps change the active view and draw it.
  const Case cases[] = {{kRedraw, "redraw"},      {kFit, "fit 1; draw 1"}, {kZoomOut, "draw 1"},
                        {kZoomIn, "zoom pointer"}, {kIsoView, "draw 1"},    {kRotateDown, "draw 1"}};
  for (const Case& c : cases) {
    viewbutton(t, a, c.button);
    EXPECT_EQ(a.take(), c.does) << c.button;
  }
  // Index 0 turns hidden lines on and index 1 turns them off. Both are followed by a redraw.
  hiddenlinebutton(a, 0);
  EXPECT_EQ(a.take(), "hidden line on; redraw");
  hiddenlinebutton(a, 1);
  EXPECT_EQ(a.take(), "hidden line off; redraw");
}

TEST_F(Buttons, ADisabledCommandDoesNotRun) {
  // The prefix refuses every file bar command. cmdactive is set to show that even a refused click
  // logs "normal pointer", ends the pending command and returns false.
  a.disabled = "file.";
  p.input.cmdactive = true;
  EXPECT_FALSE(clickbutton(t, a, kFileBar, 0));
  EXPECT_EQ(a.take(), "normal pointer");
  EXPECT_FALSE(p.input.cmdactive);
  EXPECT_TRUE(clickbutton(t, a, kEditBar, 1));
  EXPECT_EQ(a.take(), "normal pointer; edit.cut");
}

TEST_F(Buttons, ClickZoomEndsAtTheNextClick) {
  // Sends view bar command ids back to viewbutton by their index in kViewCommands. This lets
  // "viewbar.zoomin" switch to the zoom pointer, and the next click must end that mode before
  // running "view.redraw".
  a.onrun = [this](const std::string& id) {
    for (int i = 0; i < 12; ++i)
      if (id == kViewCommands[i]) viewbutton(t, a, i);
  };
  EXPECT_TRUE(clickbutton(t, a, kViewBar, kZoomIn));
  EXPECT_TRUE(p.input.cmdactive);
  EXPECT_TRUE(clickbutton(t, a, kViewBar, kRedraw));
  EXPECT_FALSE(p.input.cmdactive);
  EXPECT_EQ(a.take(), "normal pointer; viewbar.zoomin; zoom pointer; normal pointer; view.redraw; redraw");
}

TEST_F(Buttons, SelectToolbarShowsTheMarksAfterItsClick) {
  // Acts as the Select menu would: it toggles the graphics mark and clears the nodes mark that
  // SetUp checked. The border right after the click shows the bar rereads the marks once the
  // command has run.
  a.onrun = [this](const std::string& id) {
    ASSERT_EQ(id, "select.graphics");
    marks.setchecked(model::Mark::SelectGraphics, !marks.checked(model::Mark::SelectGraphics));
    marks.setchecked(model::Mark::SelectNodes, false);
  };
  clickbutton(t, a, kSelectBar, 3);  // "Graphics"
  EXPECT_EQ(t.bar(kSelectBar).border, (std::vector<int>{0, 0, 0, 1, 0}));
  // A change made in the Select menu itself shows at the next refresh.
  marks.setchecked(model::Mark::SelectGraphics, false);
  marks.setchecked(model::Mark::SelectSnap, true);
  EXPECT_EQ(t.bar(kSelectBar).border, (std::vector<int>{0, 0, 0, 1, 0}));
  refreshbars(t);
  EXPECT_EQ(t.bar(kSelectBar).border, (std::vector<int>{0, 0, 0, 0, 1}));
}

TEST_F(Buttons, LookStateMachine) {
  std::vector<int>& file = t.bar(kFileBar).border;
  const Rect placed = t.bar(kFileBar).buttons[2];
  // The pressed look moves the button 10 down and right and makes it 40 narrower and shorter. A
  // 300 x 300 button becomes 260 x 260.
  const Rect pressed{placed.left + 10, placed.top + 10, placed.width - 40, placed.height - 40};
  struct Step {
    const char* what;
    std::function<void()> act;
    int border2;
    Rect geometry;
    int hover;
  };
  // Each step gives the expected border of button 2, its rectangle and the remembered hover index.
  // Repeated presses or releases do not shrink or grow the button twice. A refresh flattens the
  // button and sets hover to -1, and a release with no press leaves the placed rectangle.
  const Step steps[] = {
      {"hover", [&] { barmousemove(t, kFileBar, 2); }, 1, placed, 2},
      {"press", [&] { barmousedown(t, kFileBar, 2); }, 1, pressed, 2},
      {"second press", [&] { barmousedown(t, kFileBar, 2); }, 1, pressed, 2},
      {"release", [&] { barmouseup(t, kFileBar, 2); }, 1, placed, 2},
      {"second release", [&] { barmouseup(t, kFileBar, 2); }, 1, placed, 2},
      {"hover on", [&] { barmousemove(t, kFileBar, 2); }, 1, placed, 2},
      {"next button", [&] { barmousemove(t, kFileBar, 3); }, 0, placed, 3},
      {"back", [&] { barmousemove(t, kFileBar, 2); }, 1, placed, 2},
      {"leave", [&] { refreshbars(t); }, 0, placed, -1},
      {"release unpressed", [&] { barmouseup(t, kFileBar, 2); }, 0, placed, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(file[2], s.border2);
    EXPECT_EQ(t.bar(kFileBar).buttons[2], s.geometry);
    EXPECT_EQ(t.hoverbutton, s.hover);
  }
  // Button 3 ends flat because the pointer went back to button 2 before the refresh.
  EXPECT_EQ(file[3], 0);

  // Only the index is remembered: the same index on another toolbar keeps
  // both raised until the next refresh.
  barmousemove(t, kFileBar, 2);
  barmousemove(t, kEditBar, 2);
  EXPECT_EQ(file[2], 1);
  EXPECT_EQ(t.bar(kEditBar).border[2], 1);
  refreshbars(t);
  EXPECT_EQ(file[2] + t.bar(kEditBar).border[2], 0);

  // A marked select button keeps its border when the pointer leaves; an
  // unmarked one loses it.
  barmousemove(t, kSelectBar, 0);
  // SetUp checked the nodes mark, so button 0 keeps its border through the refresh while button 1
  // loses it.
  barmousemove(t, kSelectBar, 1);
  EXPECT_EQ(t.bar(kSelectBar).border, (std::vector<int>{1, 1, 0, 0, 0}));
  refreshbars(t);
  EXPECT_EQ(t.bar(kSelectBar).border, (std::vector<int>{1, 0, 0, 0, 0}));

  // A disabled button takes no raised or pressed look.
  setbuttonenabled(t, kEditBar, 1, false);
  // The hover index is still recorded, but the button gets neither a border nor the 40 narrower
  // pressed width.
  barmousemove(t, kEditBar, 1);
  barmousedown(t, kEditBar, 1);
  EXPECT_EQ(t.bar(kEditBar).border[1], 0);
  EXPECT_EQ(t.bar(kEditBar).buttons[1].width, 300);
  EXPECT_EQ(t.hoverbutton, 1);
  // An index no toolbar has is flattened without harm.
  t.hoverbutton = 11;
  refreshbars(t);
  EXPECT_EQ(t.hoverbutton, -1);
}

TEST_F(Buttons, ViewToolbarTurnsTheActiveViewOnly) {
  model::Model& m = p.model;
  for (int v = 1; v <= 4; ++v) {
    // Views 1 to 4 start at zero angles and zoom 1, so the step counts below give exact totals.
    m.viewelev[v] = m.viewazim[v] = 0;
    m.viewzoom[v] = 1;
  }
  p.viewsets.activeview = 3;
  // Nineteen steps reach 95 degrees and eighty reach -400, so each rotate step is 5 degrees.
  for (int i = 0; i < 19; ++i) viewbutton(t, a, kRotateUp);
  EXPECT_NEAR(degrees(m.viewelev[3]), 95.0, 1e-4);  // no limit, no wrap
  for (int i = 0; i < 80; ++i) viewbutton(t, a, kRotateHorMinus);
  EXPECT_NEAR(degrees(m.viewazim[3]), -400.0, 1e-3);
  EXPECT_EQ(m.viewelev[1], 0.0f);
  EXPECT_EQ(a.log.back(), "draw 3");

  struct Preset {
    int button;
    double elevation, azimuth;
  };
  for (const Preset& c : {Preset{kIsoView, 45, 45}, Preset{kXYView, 90, -90}, Preset{kXZView, 0, 90},
                          Preset{kZYView, 0, 0}}) {
    viewbutton(t, a, c.button);
    // Exact equality holds because a preset writes the converted angle directly instead of
    // stepping to it.
    EXPECT_EQ(m.viewelev[3], views::degtorad(c.elevation));
    EXPECT_EQ(m.viewazim[3], views::degtorad(c.azimuth));
  }

  // "Zoom out" halves the scale down to a bound, never to 0.
  viewbutton(t, a, kZoomOut);
  EXPECT_EQ(m.viewzoom[3], 0.5f);
  // Two hundred more halvings would underflow a float, so the zoom must stop at kMinZoom.
  for (int i = 0; i < 200; ++i) viewbutton(t, a, kZoomOut);
  EXPECT_GT(m.viewzoom[3], 0.0f);
  EXPECT_EQ(m.viewzoom[3], views::kMinZoom);
  EXPECT_EQ(m.viewzoom[1], 1.0f);

  // An active view out of range acts on a view that exists.
  p.viewsets.activeview = 9;
  a.log.clear();
  // With the active view set to 9, the log shows view 4, the last of the four views.
  viewbutton(t, a, kFit);
  EXPECT_EQ(a.take(), "fit 4; draw 4");
}
