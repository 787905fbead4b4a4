// Moving the selection by reference and target clicks and by drag, with
// its one undo snapshot; adding nodes and single elements by picking and by
// typed points, with the capacity and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "editing/add.h"
#include "editing/dispatch.h"
#include "editing/move.h"
#include "editing/undo.h"
#include "mouse/fixture.h"
#include "platform/io/fieldio.h"

namespace {

struct MoveTest : MouseFixture {
  int a = 0, b = 0, c = 0;
  void SetUp() override {
    a = testscene::addnode(m, 0, 0, 0);
    b = testscene::addnode(m, 4, 0, 0);
    c = testscene::addnode(m, 0, 4, 0);
    testscene::addelement(m, 1, {a, b});
  }
  // Selects the nodes by clicks and asks for the reference point.
  void selectandstart(std::initializer_list<int> nodes) {
    for (int n : nodes) press(1, 1, m.nodes(0, n, 0), m.nodes(0, n, 1));
    press(1, 2, 9, 9);
    ASSERT_EQ(sh.mode, model::Mode::MoveReference);
  }
};

TEST_F(MoveTest, ReferenceAndTargetClicksMoveTheSelectionAgainAndAgainWithOneSnapshot) {
  selectandstart({a});
  press(1, 1, 0.1, 0.1);  // the reference snaps onto node a whatever the distance
  EXPECT_EQ(sh.mode, model::Mode::Move);
  EXPECT_EQ(sh.promptverb, "Enter or point location to move selected");
  EXPECT_EQ(sh.prompthint, " <ESC>, [Edit,Undo] to undo");
  press(1, 1, 1, 2);
  expectnear(at(a), P3{1, 2, 0});
  EXPECT_TRUE(undoenabled);
  press(1, 1, 3, 2);  // measured from the previous target
  expectnear(at(a), P3{3, 2, 0});
  expectnear(at(b), P3{4, 0, 0});
  // The right button ends the move: nothing selected, idle.
  press(1, 2, 0, 0);
  EXPECT_NE(sh.mode, model::Mode::Move);
  EXPECT_NE(sh.mode, model::Mode::MoveReference);
  EXPECT_TRUE(sel.empty());
  EXPECT_EQ(addreadys, 1);
  // The undo puts back the coordinates from before the first target.
  editing::undomove(doc, [](bool) {});
  expectnear(at(a), P3{0, 0, 0});
  // The next click selects again.
  press(1, 1, 4, 0);
  EXPECT_EQ(selnodes(), (std::vector<int>{b}));
  expectnear(at(b), P3{4, 0, 0});
}

TEST_F(MoveTest, ATargetSnappedOntoASelectedNodeLeavesThatNodeInPlace) {
  sh.snap = true;
  selectandstart({a, b});
  press(1, 1, 0, 0);      // reference: node a
  press(1, 1, 4.3, 0.2);  // snaps onto node b, within twice the unit length
  expectnear(at(b), P3{4, 0, 0});
  expectnear(at(a), P3{4, 0, 0});
  // The merge at the end of the move joins the two.
  press(1, 2, 0, 0);
  EXPECT_EQ(m.nodecount(), 2);
}

TEST_F(MoveTest, ASnapFartherThanTwiceTheUnitLengthIsDropped) {
  sh.snap = true;
  selectandstart({a});
  press(1, 1, 0, 0);
  press(1, 1, 4, 1.2);  // node b lies 1.2 away: more than 2 x 0.5
  expectnear(at(a), P3{4, 1.2f, 0});
}

TEST_F(MoveTest, MovingBothEndsOfALineTogetherDeletesIt) {
  selectkinds(false, false, false, true);
  const int g = 1;
  m.graphics(g, 0, 0) = 1;
  m.graphics(g, 0, 1) = 1;
  m.graphics(g, 2, 1) = 1;  // (0, 0, 0) to (1, 0, 0)
  m.graphics(0, 0, 0) = 1;
  editing::appendgpoint(sel, g, 2);
  editing::appendgraphic(sel, g, 2);
  press(1, 2, 9, 9);
  press(1, 1, 1, 0);  // reference: point 2 of the line
  press(1, 1, 0.0005, 0);
  EXPECT_EQ(m.graphics(g, 0, 0), 0);
}

TEST_F(MoveTest, DragMovesTheSelectionWithTheHandleUnderTheMouseAndWithoutAHandleNothing) {
  dragdrop = true;
  selectandstart({a, b});
  EXPECT_EQ(sh.promptverb, "Drag or Select Reference point of selected");
  press(1, 1, 4, 0);  // the reference press picks node b: the handle
  pointat(1, 5, 1);
  editing::dragmove(e, 1);
  expectnear(at(b), P3{5, 1, 0});
  expectnear(at(a), P3{1, 1, 0});
  pointat(1, 6, 1);
  editing::dragmove(e, 1);
  expectnear(at(b), P3{6, 1, 0});
  // Without a handle, or without Drag/Drop and no paste pending, a drag
  // changes nothing.
  picks.picknode = 0;
  picks.pickentity = 0;
  pointat(1, 7, 7);
  editing::dragmove(e, 1);
  expectnear(at(a), P3{2, 1, 0});
  dragdrop = false;
  picks.picknode = b;
  editing::dragmove(e, 1);
  expectnear(at(b), P3{6, 1, 0});
  // One snapshot for the whole drag.
  editing::undomove(doc, [](bool) {});
  expectnear(at(b), P3{4, 0, 0});
  expectnear(at(a), P3{0, 0, 0});
}

// In the 3-D view (view 1 at start-up) a dragged node stays at its depth
// under the mouse, as the view shows it; it does not jump into the picture
// plane through the view point.
TEST_F(MoveTest, ADragInTheThreeDViewKeepsTheHandlesDepth) {
  views::storecamera(vs, 1, views::defaultcamera(1));
  zoom(1, 0.5f);
  ASSERT_FALSE(views::planeview(views::camera(vs, 1)));
  testscene::addnode(m, 4, 0, 6);
  dragdrop = true;
  selectandstart({a, b});
  press(1, 1, 4, 0);  // the handle: node b
  const float s = views::camera(vs, 1).viewzoom;
  const views::Projection proj = views::projection(vs, 1);
  const views::Projected before = proj(s * 4.0, 0, 0);
  // The mouse goes over the picture of (4, 0, 6), far behind b's depth.
  const views::Projected over = proj(s * 4.0, 0, s * 6.0);
  views::pointat(vs, 1, over.x, over.y);
  editing::dragmove(e, 1);
  const views::Projected after = proj(s * at(b)[0], s * at(b)[1], s * at(b)[2]);
  EXPECT_NEAR(after.x, over.x, 1e-5);
  EXPECT_NEAR(after.y, over.y, 1e-5);
  EXPECT_NEAR(after.w, before.w, 1e-5);
  // Node a moved with it, by as much.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at(a)[k], at(b)[k] - (k == 0 ? 4 : 0), 1e-4) << k;
}

// A move typed on the command line is the last move as one made with the
// mouse is: Edit > Undo takes it back (it took back an earlier mouse move
// of other nodes, and a selection sent to one point by "ax=" could not be
// taken back at all), and the coordinate fields show where the node is now,
// not where it was picked. A command that moves nothing keeps the earlier
// undo.
TEST_F(MoveTest, ATypedMoveIsUndoneAsTheLastMoveAndTheFieldsShowItsResult) {
  std::vector<editing::CoordDisplay> shown;
  e.hooks.showcoords = [&](const editing::CoordDisplay& c) { shown.push_back(c); };
  // A mouse move of node c first.
  selectandstart({c});
  press(1, 1, 0, 4);
  press(1, 1, 1, 5);
  press(1, 2, 0, 0);
  expectnear(at(c), P3{1, 5, 0});
  struct Case {
    const char* typed;
    P3 a, b;  // where nodes a and b go
  };
  const Case cases[] = {
      {"dx=2;1;0", {2, 1, 0}, {6, 1, 0}},
      {"ax=7;7;*", {7, 7, 0}, {7, 7, 0}},
      {"sc=2;1;1", {0, 0, 0}, {8, 0, 0}},
      {"rz=90;0;0", {0, 0, 0}, {0, 4, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    editing::appendnode(sel, a);
    editing::appendnode(sel, b);
    shown.clear();
    undoenabled = false;
    editing::modifycommand(e, k.typed);
    expectnear(at(a), k.a);
    expectnear(at(b), k.b);
    EXPECT_TRUE(undoenabled);
    // The fields: node b less node a, and their distance, as they are now.
    ASSERT_FALSE(shown.empty());
    const editing::CoordDisplay& f = shown.back();
    EXPECT_TRUE(f.fill && f.relative);
    EXPECT_NEAR(std::stod(f.textx), k.b[0] - k.a[0], 1e-4);
    EXPECT_NEAR(std::stod(f.texty), k.b[1] - k.a[1], 1e-4);
    EXPECT_NEAR(std::stod(f.distance), std::hypot(k.b[0] - k.a[0], k.b[1] - k.a[1]), 1e-4);
    // A command that moves nothing leaves the undo of the move before.
    editing::modifycommand(e, "dx=x");
    editing::clearnodes(sel);
    ASSERT_EQ(editing::undomove(doc, [](bool) {}), editing::UndoResult::Restored);
    expectnear(at(a), P3{0, 0, 0});
    expectnear(at(b), P3{4, 0, 0});
    expectnear(at(c), P3{1, 5, 0});  // the mouse move before stays
  }
}

TEST_F(MoveTest, EndingASelectionMergesCoincidentNodesAndTheMoveUndoIsGone) {
  testscene::addnode(m, 4, 0, 0);  // node 4 on node b
  press(1, 1, 4, 0);
  ASSERT_EQ(selnodes().size(), 1u);
  selecttype = "Group";
  press(1, 2, 0, 0);
  EXPECT_EQ(m.nodecount(), 3);
  EXPECT_TRUE(sel.empty());
}

// ---- adding ------------------------------------------------------------------

struct AddTest : MouseFixture {
  AddTest() : MouseFixture({.nn = 6, .ne = 3, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1}) {}
};

TEST_F(AddTest, AddNodesModeAddsAtTheClickDividedByTheScaleAndMergesDuplicatesAtTheEnd) {
  testscene::addnode(m, 1, 1, 0);
  sh.mode = model::Mode::AddNodes;
  sh.snap = true;
  zoom(3, 2);
  press(3, 1, 3, -1);
  ASSERT_EQ(m.nodecount(), 2);
  expectnear(at(2), P3{3, -1, 0});
  EXPECT_EQ(m.nodes(0, 2, 3), 1.0f);
  press(3, 1, 1.1, 1);  // snaps onto node 1: a second node there
  ASSERT_EQ(m.nodecount(), 3);
  expectnear(at(3), P3{1, 1, 0});
  EXPECT_EQ(selnodes(), (std::vector<int>{2, 3}));
  press(3, 2, 0, 0);
  EXPECT_EQ(m.nodecount(), 2);
  EXPECT_TRUE(selnodes().empty());
  EXPECT_NE(sh.mode, model::Mode::AddNodes);
  // No node was marked for the view's element set.
  EXPECT_EQ(doc.viewsets.viewcount[3], 0);
}

// In a view of the X-Y plane whose angles and view point come from a model
// file, a click adds a node exactly at the plane's depth; the coordinate
// fields then show the node as it was added, whether clicked, snapped onto
// another node or typed.
TEST_F(AddTest, AddedNodesLieInThePlaneOfTheViewAndTheFieldsShowThem) {
  std::vector<editing::CoordDisplay> shown;
  e.hooks.showcoords = [&](const editing::CoordDisplay& c) { shown.push_back(c); };
  views::Camera cam = views::camera(vs, 2);
  // 90 and -90 degrees, as the model file keeps them.
  cam.viewelev = pio::FieldReader("1.570796").readSingle();
  cam.viewazim = -cam.viewelev;
  cam.viewx = 500;
  cam.viewy = 500;
  cam.viewz = -2.63f;
  cam.viewzoom = 0.014f;
  views::storecamera(vs, 2, cam);
  const int deep = testscene::addnode(m, 100, 100, -7.5f);
  sh.mode = model::Mode::AddNodes;
  struct Step {
    const char* name;
    bool snap;
    double x, y;  // the click; nothing for a typed point
    const char* typed;
    P3 node;
  };
  const Step steps[] = {
      {"a click far from the model", false, 840.5, 212.25, nullptr, {840.5f, 212.25f, -2.63f}},
      {"a click next to a node, snapping", true, 103, 98, nullptr, {100, 100, -7.5f}},
      {"a typed point", false, 0, 0, "ax=1;2;3", {1, 2, 3}},
  };
  for (const Step& k : steps) {
    SCOPED_TRACE(k.name);
    sh.snap = k.snap;
    if (k.typed) {
      editing::modifycommand(e, k.typed);
    } else {
      pointat(2, k.x, k.y);
      ASSERT_EQ(vs.pointer.model.z, -2.63f);  // the pointer lies in the plane
      editing::mousedown(e, 2, 1);
    }
    const int n = m.nodecount();
    ASSERT_NE(n, deep);
    EXPECT_EQ(m.nodes(0, n, 2), k.node[2]);
    expectnear(at(n), k.node, 1e-3f);
    ASSERT_FALSE(shown.empty());
    const editing::CoordDisplay& c = shown.back();
    EXPECT_TRUE(c.fill);
    EXPECT_FALSE(c.relative);
    EXPECT_EQ(std::stof(c.textz), k.node[2]);
    EXPECT_NEAR(std::stof(c.textx), k.node[0], 1e-3);
  }
}

TEST_F(AddTest, TypedPointsGiveTheNodesOfTheAddNodesMode) {
  sh.mode = model::Mode::AddNodes;
  for (const char* text : {"ax=0;0;0", "dx=1", "dx=1"}) editing::modifycommand(e, text);
  ASSERT_EQ(m.nodecount(), 3);
  for (int n = 1; n <= 3; ++n) expectnear(at(n), P3{static_cast<float>(n - 1), 0, 0});
  EXPECT_TRUE(said.empty());
}

TEST_F(AddTest, ElementsOfTwoThreeAndFourNodesByPicks) {
  struct Case {
    int type;
    std::vector<std::array<double, 2>> picks;
  };
  const Case cases[] = {
      {1, {{0, 0}, {2, 0}}},
      {2, {{0, 0}, {2, 0}, {1, 1}}},
      {4, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    testscene::sizetables(doc, {.nn = 10, .ne = 4, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1});
    testscene::settypes(m);
    m.groupprop(0, 0) = 1;
    sh.mode = model::Mode::AddElement;
    sh.snap = true;
    doc.current.curelemtype = k.type;
    doc.current.curgroup = 1;
    for (const auto& p : k.picks) press(2, 1, p[0], p[1]);
    const int count = static_cast<int>(k.picks.size());
    ASSERT_EQ(m.slotcount(), 1);
    EXPECT_EQ(m.elements(1, 0), k.type);
    for (int i = 1; i <= count; ++i) EXPECT_EQ(m.elements(1, i), i);
    EXPECT_EQ(m.elemgroup[1], 1);
    EXPECT_EQ(doc.work.elemviewflag(2, 1), 1);
    EXPECT_EQ(selelems(), (std::vector<int>{1}));
    EXPECT_TRUE(selnodes().empty());
    // The next element starts on a picked node: it is reused, not doubled.
    press(2, 1, 0.1, 0.1);
    EXPECT_EQ(m.nodecount(), count);
    EXPECT_EQ(selnodes(), (std::vector<int>{1}));
    model::leave(sh, model::Mode::AddElement);
  }
}

TEST_F(AddTest, TypedPointsDuringElementInput) {
  sh.mode = model::Mode::AddElement;
  doc.current.curelemtype = 1;
  doc.current.curgroup = 1;
  sh.refvalid = false;
  editing::modifycommand(e, "dx=1");  // nothing to start from yet
  EXPECT_EQ(said, (std::vector<std::string>{editing::kNothingSelected}));
  EXPECT_EQ(m.nodecount(), 0);
  editing::modifycommand(e, "ax=1;1;0");
  editing::modifycommand(e, "dx=0;3");
  ASSERT_EQ(m.slotcount(), 1);
  EXPECT_EQ(at(m.elements(1, 2)), (P3{1, 4, 0}));
  // A transform is refused while an element is input.
  editing::appendnode(sel, 1);
  editing::modifycommand(e, "sc=5;5;5");
  expectnear(at(1), P3{1, 1, 0});
}

// Typed numbers, or moves, that would put a coordinate beyond what the
// model files hold (single precision): nothing moves and no node is added,
// and the command line says why. Before, the node went to infinity, its
// elements vanished from the picture, and the next save was refused.
TEST_F(AddTest, TypedPointsBeyondWhatTheFilesHoldAreRefused) {
  const std::string field = "Error format direct input command: field 1: the number ";
  struct Case {
    const char* name;
    bool adding;  // in the Add Nodes mode, else on a selected node at (2, 3, 0)
    std::vector<const char*> commands;
    std::string says;  // the last message
    int nodes;         // the nodes afterwards
    P3 first;          // where node 1 is then
  };
  const Case cases[] = {
      {"move to", false, {"ax=1e39;*;*"}, field + "\"1e39\" is out of range", 1, {2, 3, 0}},
      {"rotate by", false, {"rz=4e38"}, field + "\"4e38\" is out of range", 1, {2, 3, 0}},
      {"move by", false, {"dx=3e38", "dx=3e38"}, editing::kMoveOutOfRange, 1, {3e38f, 3, 0}},
      {"scale by", false, {"sc=2e38"}, editing::kMoveOutOfRange, 1, {2, 3, 0}},
      {"node at", true, {"ax=-1e39;0;0"}, field + "\"-1e39\" is out of range", 0, {}},
      {"node beside", true, {"ax=3e38;0;0", "dx=3e38"}, editing::kNodeOutOfRange, 1, {3e38f, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testscene::sizetables(doc, {.nn = 6, .ne = 3, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1});
    said.clear();
    if (k.adding)
      sh.mode = model::Mode::AddNodes;
    else
      editing::appendnode(sel, testscene::addnode(m, 2, 3, 0));
    for (const char* text : k.commands) editing::modifycommand(e, text);
    EXPECT_EQ(said, (std::vector<std::string>{k.says}));
    ASSERT_EQ(m.nodecount(), k.nodes);
    if (k.nodes > 0) {
      EXPECT_EQ(at(1), k.first);
    }
    if (k.adding) model::leave(sh, model::Mode::AddNodes);
  }
}

TEST_F(AddTest, FullTablesRepeatedNodesAndTheEmptyTypeAreRefused) {
  // A two-node element whose picks repeat a node.
  sh.mode = model::Mode::AddElement;
  sh.snap = true;
  doc.current.curelemtype = 1;
  doc.current.curgroup = 1;
  press(1, 1, 0, 0);
  press(1, 1, 0.1, 0);
  EXPECT_EQ(m.slotcount(), 0);
  EXPECT_EQ(said, (std::vector<std::string>{editing::kRepeatedNode}));
  EXPECT_TRUE(selnodes().empty());

  // The empty-slot code is no element type.
  said.clear();
  doc.current.curelemtype = 0;
  press(1, 1, 0, 0);
  EXPECT_EQ(said, (std::vector<std::string>{editing::kNoElementType}));
  EXPECT_EQ(m.slotcount(), 0);
  model::leave(sh, model::Mode::AddElement);

  // The node table holds 6 nodes.
  said.clear();
  sh.mode = model::Mode::AddNodes;
  sh.snap = false;
  for (int i = 0; i < 8; ++i) press(1, 1, i, 5);
  EXPECT_EQ(m.nodecount(), 6);
  EXPECT_EQ(said.size(), 3u);
  EXPECT_EQ(said.back(), editing::kModelFullMessage);
  model::leave(sh, model::Mode::AddNodes);
  editing::clearall(sel);

  // The element table holds 3 slots.
  said.clear();
  for (int i = 1; i <= 3; ++i) testscene::addelement(m, 1, {1, 2});
  sh.mode = model::Mode::AddElement;
  sh.snap = true;
  doc.current.curelemtype = 1;
  press(1, 1, 0, 5);
  press(1, 1, 1, 5);
  EXPECT_EQ(m.slotcount(), 3);
  EXPECT_EQ(said, (std::vector<std::string>{editing::kModelFullMessage}));
}

}  // namespace
