// Interactive input of graphic entities: event scripts and the prompts.
#include <gtest/gtest.h>

#include "geometry/fixture.h"
#include "geometry/input.h"

using namespace geometry;
using geotest::expectNear;

namespace {

struct Input {
  geotest::GeoModel gm;
  model::InputState sh;
  InputHooks hooks;
  std::vector<int> shown;
  std::vector<Point> marked;
  int readies = 0;
  std::vector<std::string> said;

  explicit Input(int ngr = 200) : gm(100, 100, ngr) {
    hooks.showentity = [this](int g) { shown.push_back(g); };
    hooks.markpoint = [this](Point p) { marked.push_back(p); };
    hooks.addready = [this] {
      ++readies;
      if (model::graphicinput(sh)) sh.mode = model::Mode::Select;
      sh.npicked = 0;
    };
    hooks.say = [this](const std::string& s) { said.push_back(s); };
  }
  InputStep click(Point p, int button = 1) {
    sh.refx = p.x;
    sh.refy = p.y;
    sh.refz = p.z;
    return graphicsinput(gm.m, sh, hooks, button);
  }
  InputStep right() { return graphicsinput(gm.m, sh, hooks, 2); }
  int count() const { return entitycount(gm.m.graphics); }
  void expectEntity(int g, int kind, Point p1, Point p2, Point p3 = {}) {
    SCOPED_TRACE("entity " + std::to_string(g));
    auto& gr = gm.m.graphics;
    EXPECT_EQ(kindof(gr, g), kind);
    EXPECT_EQ(gr(g, 0, 1), 1);
    EXPECT_EQ(gr(g, 0, 2), 1);
    EXPECT_EQ(gr(g, 0, 3), 0);
    expectNear(entitypoint(gr, g, 1), p1, 0);
    expectNear(entitypoint(gr, g, 2), p2, 0);
    expectNear(entitypoint(gr, g, 3), p3, 0);
  }
};

const Point A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{5, 5, 0}, E{6, 5, 0};

TEST(GraphicsInput, LinesAreEnteredAsAChain) {
  Input in;
  in.sh.mode = model::Mode::AddLines;
  in.sh.promptobject = "First point";
  EXPECT_EQ(in.click(A), InputStep::Added);
  EXPECT_EQ(in.count(), 0);  // unfinished: not counted
  EXPECT_EQ(in.sh.promptobject, "Next point");
  EXPECT_EQ(in.sh.prompthint, "<ESC> to stop, <Enter> to restart");
  EXPECT_EQ(in.click(B), InputStep::Completed);
  EXPECT_EQ(in.click(C), InputStep::Completed);
  ASSERT_EQ(in.count(), 2);
  in.expectEntity(1, kLine, A, B);
  in.expectEntity(2, kLine, B, C);
  EXPECT_EQ(in.shown, (std::vector<int>{1, 2}));
  EXPECT_EQ(in.marked.size(), 3u);
  EXPECT_EQ(in.sh.promptobject, "Next point");

  // Enter restarts: the next line is D-E, not C-D.
  EXPECT_EQ(in.right(), InputStep::SteppedBack);
  EXPECT_EQ(in.sh.promptobject, "First point");
  EXPECT_EQ(in.sh.prompthint, "<ESC> to stop");
  in.click(D);
  in.click(E);
  in.expectEntity(3, kLine, D, E);
  // The right button in state 0 ends the mode.
  in.right();
  EXPECT_EQ(in.right(), InputStep::Ended);
  EXPECT_EQ(in.readies, 1);
  EXPECT_EQ(in.count(), 3);
}

TEST(GraphicsInput, CurvesAndArcsTakeThreePoints) {
  for (bool circle : {false, true}) {
    SCOPED_TRACE(circle ? "arcs" : "curves");
    Input in;
    in.sh.mode = circle ? model::Mode::AddCircles : model::Mode::AddArcs;
    in.click(A);
    EXPECT_EQ(in.sh.promptobject, "End point");
    // The right button in state 1 goes back to state 0: the next click
    // replaces the start point.
    in.right();
    EXPECT_EQ(in.sh.promptobject, "Start point");
    in.click(D);
    in.click(B);
    EXPECT_EQ(in.sh.promptobject, circle ? "Point on Circle" : "Point");
    EXPECT_EQ(in.click(C), InputStep::Completed);
    in.expectEntity(1, circle ? kArc : kCurve, D, B, C);
    // The next one starts at the end point and asks for its end point.
    EXPECT_EQ(in.sh.promptobject, "End point");
    EXPECT_EQ(in.sh.prompthint, circle ? "<ESC> to stop" : "<ESC> to stop, <Enter> to restart");
    in.click(E);
    in.click(A);
    in.expectEntity(2, circle ? kArc : kCurve, B, E, A);
  }
}

// A left click asks where its point goes (the snap, or with Snap off the
// node whose picture it is on); the middle button and a typed point are
// taken as they are.
TEST(GraphicsInput, OnlyTheLeftButtonAsksWhereItsPointGoes) {
  Input in;
  in.sh.mode = model::Mode::AddLines;
  int places = 0;
  in.hooks.place = [&] {
    ++places;
    in.sh.refx = 7;  // the node found
  };
  in.click(A, 4);  // middle button: the point as clicked
  in.click(B, 1);
  in.expectEntity(1, kLine, A, {7, 0, 0});
  EXPECT_EQ(places, 1);
  // A typed point (button 0) is taken as it is.
  in.sh.refx = 9;
  graphicsinput(in.gm.m, in.sh, in.hooks, 0);
  in.expectEntity(2, kLine, {7, 0, 0}, {9, 0, 0});
  EXPECT_EQ(places, 1);
}

TEST(GraphicsInput, FullTableRefusesThePoint) {
  Input in(2);
  in.sh.mode = model::Mode::AddLines;
  in.click(A);
  in.click(B);
  in.click(C);
  EXPECT_EQ(in.count(), 2);
  EXPECT_EQ(in.click(D), InputStep::Refused);
  EXPECT_EQ(in.count(), 2);
  ASSERT_EQ(in.said.size(), 1u);
  EXPECT_EQ(in.said[0], kGraphicsFull);
}

// A typed point ("ax=1e39") beyond what a coordinate holds would make an
// infinite entity, saved as "Inf": it is refused with a message.
TEST(GraphicsInput, PointBeyondTheCoordinatesIsRefused) {
  Input in;
  in.sh.mode = model::Mode::AddLines;
  EXPECT_EQ(in.click(A, 0), InputStep::Added);
  EXPECT_EQ(in.click({1e39, 0, 0}, 0), InputStep::Refused);
  EXPECT_EQ(in.count(), 0);
  ASSERT_EQ(in.said.size(), 1u);
  EXPECT_EQ(in.said[0], kPointOutOfRange);
  EXPECT_EQ(in.click(B, 0), InputStep::Completed);
  in.expectEntity(1, kLine, A, B);
}

TEST(GraphicsInput, PromptTable) {
  using model::Mode;
  struct Case {
    Mode mode;
    int npicked;
    const char* object;
    const char* hint;
  };
  const Case cases[] = {
      {Mode::AddLines, 0, "First point", "<ESC> to stop"},
      {Mode::AddLines, 1, "Next point", "<ESC> to stop, <Enter> to restart"},
      {Mode::AddArcs, 0, "Start point", "<ESC> to stop"},
      {Mode::AddArcs, 1, "End point", "<ESC> to stop, <Enter> to restart"},
      {Mode::AddArcs, 2, "Point", "kept"},
      {Mode::AddCircles, 0, "Start point", "<ESC> to stop"},
      {Mode::AddCircles, 1, "End point", "<ESC> to stop"},
      {Mode::AddCircles, 2, "Point on Circle", "<ESC> to stop, <Enter> to restart"},
      {Mode::AddLines, 2, "kept", "kept"},
      // Circles started over a line input: the circle's prompt.
      {Mode::AddCircles, 2, "Point on Circle", "<ESC> to stop, <Enter> to restart"},
  };
  for (const Case& c : cases) {
    model::InputState sh;
    sh.mode = c.mode;
    sh.npicked = c.npicked;
    sh.promptobject = sh.prompthint = "kept";
    inputprompt(sh);
    EXPECT_EQ(sh.promptobject, c.object);
    EXPECT_EQ(sh.prompthint, c.hint);
  }
}

}  // namespace
