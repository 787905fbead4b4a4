// A portal of three beams picked between four typed nodes: with Snap on the
// picks take the nodes; with Snap off each pick makes a node beside the one
// meant, the status line says so with the distance, and the look-over
// before an analysis names the nodes and merges them on request.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "editing/add.h"
#include "editing/editcommands.h"
#include "editing/joincheck.h"
#include "mouse/fixture.h"
#include "platform/ui/questions.h"
#include "shell/modes.h"

namespace {

struct PortalPicks : MouseFixture {
  PortalPicks() : MouseFixture({.nn = 20, .ne = 6, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1}) {
    // Typed nodes of a portal 4 high and 5 wide.
    testscene::addnode(m, 0, 0, 0);
    testscene::addnode(m, 0, 4, 0);
    testscene::addnode(m, 5, 4, 0);
    testscene::addnode(m, 5, 0, 0);
    m.eltypename[7] = "Beam";
    sh.mode = model::Mode::AddElement;
    doc.current.curelemtype = 7;
    doc.current.curgroup = 1;
    editing::elementpickprompt(doc);
  }
  std::string status() const { return shell::statusline(sh); }

  // The six picks of the portal, each a few pixels beside its node (some
  // farther than a thousandth of the portal's size from it), and the
  // status line after each.
  std::vector<std::string> pickportal() {
    const double picks[6][2] = {{0.002, 0.003}, {-0.0011, 3.9994}, {0.008, 4.006},
                                {4.993, 4.004}, {5.0004, 3.9987},  {4.9995, 0.0006}};
    std::vector<std::string> said;
    for (const auto& p : picks) {
      press(2, 1, p[0], p[1]);
      said.push_back(status());
    }
    return said;
  }
};

TEST_F(PortalPicks, TheStatusLineSaysWhatIsPickedForAndWhereAPickMadeANode) {
  EXPECT_EQ(status(), "Pick node 1 of 2 of a new Beam; " + std::string(editing::kElementPickHint));
  sh.snap = false;
  const std::vector<std::string> said = pickportal();
  ASSERT_EQ(m.nodecount(), 10);
  ASSERT_EQ(m.slotcount(), 3);
  EXPECT_EQ(said[0], "Pick node 2 of 2 of a new Beam; New node 5 lies 0.00361 from node 1: Snap is off (Select > Snap "
                     "picks node 1)");
  EXPECT_EQ(said[1], "Pick node 1 of 2 of a new Beam; New node 6 lies 0.00125 from node 2: Snap is off (Select > Snap "
                     "picks node 2)");
  // A pick far from every node makes a node without a word.
  press(2, 1, 2.5, 2);
  EXPECT_EQ(status(), "Pick node 2 of 2 of a new Beam; " + std::string(editing::kElementPickHint));
}

TEST_F(PortalPicks, WithSnapOnThePicksTakeTheTypedNodes) {
  sh.snap = true;
  for (const std::string& s : pickportal()) EXPECT_EQ(s.find("New node"), std::string::npos) << s;
  EXPECT_EQ(m.nodecount(), 4);
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(m.elements(e, 1), e);
    EXPECT_EQ(m.elements(e, 2), e + 1);
  }
}

TEST_F(PortalPicks, BeforeTheAnalysisTheUnjoinedNodesAreNamedAndMergedOrLetPass) {
  sh.snap = false;
  pickportal();
  ASSERT_EQ(m.nodecount(), 10);
  int redraws = 0;
  editing::EditCommands edit(doc, vs, menus, picks);
  edit.hooks.redrawall = [&] { ++redraws; };
  edit.hooks.setundo = [&](bool on) { undoenabled = on; };
  std::string note;
  edit.hooks.status = [&](const std::string& t) { note = t; };

  // Cancel: back to the model, nothing changed; asked again next time.
  {
    pui::ScriptedQuestions q{pui::Answer::Cancel};
    pui::ScopedQuestions use(q);
    EXPECT_FALSE(edit.checkjoins());
    ASSERT_EQ(q.asked.size(), 1u);
    const std::string text = q.asked[0].text.toStdString();
    EXPECT_EQ(text.find("Nodes 1, 2, 3 and 4 belong to no element."), 0u) << text;
    EXPECT_NE(text.find("\n\n8 pairs of nodes lie closer together than their tolerance"), std::string::npos) << text;
    for (const char* pair : {"(1, 5) ", "(2, 6) ", "(2, 7) ", "(3, 8) ", "(3, 9) ", "(4, 10) ", "(6, 7) ", "(8, 9) "})
      EXPECT_NE(text.find(pair), std::string::npos) << pair;
    EXPECT_EQ(q.asked[0].buttons, pui::Buttons::YesNoCancel);
    EXPECT_EQ(m.nodecount(), 10);
  }
  // No: analysed as it is, and not asked again while nothing changes.
  {
    pui::ScriptedQuestions q{pui::Answer::No};
    pui::ScopedQuestions use(q);
    EXPECT_TRUE(edit.checkjoins());
    EXPECT_TRUE(edit.checkjoins());
    EXPECT_EQ(q.asked.size(), 1u);
    EXPECT_EQ(m.nodecount(), 10);
  }
  // Another unjoined node: asked again; Yes merges the pairs, the portal
  // stands on the typed nodes and a free node is left. The views show the
  // merged model, the question says what the look-over still finds, and
  // the user says whether to analyse it now.
  press(2, 1, 2.5, 2);
  {
    pui::ScriptedQuestions q{pui::Answer::Yes, pui::Answer::No};
    pui::ScopedQuestions use(q);
    EXPECT_FALSE(edit.checkjoins());
    ASSERT_EQ(q.asked.size(), 2u);
    EXPECT_EQ(q.unexpected, 0);
    EXPECT_EQ(q.asked[1].text.toStdString(),
              "6 nodes merged: the views show the merged model, and Edit > Undo brings back the model as it "
              "was.\n\nThe look-over still finds in the merged model:\n\nNode 5 belongs to no element.\n\nAnalyse "
              "the merged model now?");
    EXPECT_EQ(q.asked[1].buttons, pui::Buttons::YesNo);
  }
  ASSERT_EQ(m.nodecount(), 5);
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(m.elements(e, 1), e);
    EXPECT_EQ(m.elements(e, 2), e + 1);
  }
  expectnear(at(3), P3{5, 4, 0});
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(note, "6 nodes merged");
  EXPECT_TRUE(undoenabled);
  // The node of the unfinished element alone is left, and said so.
  {
    pui::ScriptedQuestions q{pui::Answer::No};
    pui::ScopedQuestions use(q);
    EXPECT_FALSE(edit.checkjoins());
    ASSERT_EQ(q.asked.size(), 1u);
    EXPECT_EQ(q.asked[0].text.toStdString(), "Node 5 belongs to no element.\n\nAnalyse the model as it is?");
  }
  // One undo brings the picked portal back.
  edit.undo();
  EXPECT_EQ(m.nodecount(), 11);
  EXPECT_EQ(redraws, 2);
  EXPECT_FALSE(undoenabled);
  pui::ScriptedQuestions q{pui::Answer::Cancel};
  pui::ScopedQuestions use(q);
  EXPECT_FALSE(edit.checkjoins());
  EXPECT_NE(q.asked.at(0).text.toStdString().find("8 pairs of nodes"), std::string::npos);
}

// The pixels of a screen of 96 dots to the inch, in the views' centimetres.
constexpr double kPixel = 2.54 / 96;

// A frame of ten bays 6000 wide and 3000 high (60 m), its columns typed,
// its beams picked with Snap off in a view that shows the whole frame, each
// end two pixels (176) beside the column top meant: the look-over names
// every end with its column top, within a tenth of the column, and the
// merge joins the frame on the typed nodes.
struct FramePicks : MouseFixture {
  FramePicks() : MouseFixture({.nn = 60, .ne = 30, .nbc = 2, .ng = 2, .ngr = 4, .nedge = 2, .nlc = 1}) {
    for (int i = 0; i <= 10; ++i) {
      const int base = testscene::addnode(m, 6000.0f * i - 30000, 0, 0);
      testscene::addelement(m, 7, {base, testscene::addnode(m, 6000.0f * i - 30000, 3000, 0)});
    }
    m.eltypename[7] = "Beam";
    zoom(2, 0.0003f);  // 60 m drawn 18 cm wide
    sh.mode = model::Mode::AddElement;
    sh.snap = false;
    doc.current.curelemtype = 7;
    doc.current.curgroup = 1;
  }
  // A press in view v at drawing offset (dx, dy) cm from the picture of
  // the model point.
  void pressbeside(int v, double x, double y, double z, double dx, double dy) {
    const double s = views::camera(vs, v).viewzoom;
    const views::Projected p = views::projection(vs, v)(s * x, s * y, s * z);
    views::pointat(vs, v, p.x + dx, p.y + dy);
    doc.viewsets.activeview = v;
    editing::mousedown(e, v, 1);
  }
};

TEST_F(FramePicks, PicksTwoPixelsBesideTheNodesAreNamedAndMerged) {
  for (int i = 0; i < 10; ++i) {
    pressbeside(2, 6000.0 * i - 30000, 3000, 0, 2 * kPixel, 0);
    pressbeside(2, 6000.0 * (i + 1) - 30000, 3000, 0, -2 * kPixel, 0);
  }
  ASSERT_EQ(m.nodecount(), 42);
  ASSERT_EQ(m.slotcount(), 21);
  const editing::JoinCheck c = editing::checkjoins(m);
  // Each beam end with its column top (20), and at each inner column the
  // two beam ends, four pixels apart, with each other (9).
  EXPECT_EQ(c.pairs.size(), 29u);
  EXPECT_EQ(c.pairs.front(), (std::pair<int, int>{2, 23}));
  // The view zoomed in or out changes nothing.
  for (const float zoom : {0.0003f * 256, 0.0003f / 16}) {
    this->zoom(2, zoom);
    EXPECT_EQ(editing::checkjoins(m).pairs, c.pairs);
  }

  editing::EditCommands edit(doc, vs, menus, picks);
  pui::ScriptedQuestions q{pui::Answer::Yes, pui::Answer::Yes};
  pui::ScopedQuestions use(q);
  EXPECT_TRUE(edit.checkjoins());
  EXPECT_EQ(q.unexpected, 0);
  ASSERT_EQ(m.nodecount(), 22);
  for (int e = 12; e <= 21; ++e) {
    const int i = e - 12;
    EXPECT_EQ(at(m.elements(e, 1)), (P3{6000.0f * i - 30000, 3000, 0})) << e;
    EXPECT_EQ(at(m.elements(e, 2)), (P3{6000.0f * (i + 1) - 30000, 3000, 0})) << e;
  }
  EXPECT_TRUE(editing::checkjoins(m).clean());
}

// Two shells 1000 square built by hand in a view that draws them 20 cm
// wide, the last corner of the second picked two pixels (5.3) beside the
// corner of the first meant, with Snap off: the two shells share the node
// beside it, two elements apart, and the pair is named; the merge joins
// the shells.
TEST_F(FramePicks, ACornerPickedBesideTheNodeMeantIsNamedThoughTheShellsShareANode) {
  m.nodes(0, 0, 0) = 0;
  m.elements(0, 0) = 0;
  m.eltypename[9] = "Shell";
  doc.current.curelemtype = 9;
  zoom(2, 0.01f);
  sh.snap = true;
  const double first[4][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  for (const auto& c : first) pressbeside(2, c[0], c[1], 0, 0, 0);
  const double second[3][2] = {{1000, 0}, {2000, 0}, {2000, 1000}};
  for (const auto& c : second) pressbeside(2, c[0], c[1], 0, 0, 0);
  sh.snap = false;
  pressbeside(2, 1000, 1000, 0, 0, 2 * kPixel);
  ASSERT_EQ(m.slotcount(), 2);
  ASSERT_EQ(m.nodecount(), 7);
  EXPECT_NEAR(1000 - at(7)[1], 2 * kPixel / 0.01, 1e-3);  // the drawing's y runs down
  EXPECT_EQ(editing::checkjoins(m).pairs, (std::vector<std::pair<int, int>>{{3, 7}}));

  editing::EditCommands edit(doc, vs, menus, picks);
  pui::ScriptedQuestions q{pui::Answer::Yes, pui::Answer::No};
  pui::ScopedQuestions use(q);
  EXPECT_FALSE(edit.checkjoins());
  ASSERT_EQ(q.asked.size(), 2u);
  EXPECT_EQ(q.asked[0].text.toStdString().find("Nodes 3 and 7 lie 5.29 apart, and no element joins them"), 0u)
      << q.asked[0].text.toStdString();
  ASSERT_EQ(m.nodecount(), 6);
  EXPECT_EQ(m.elements(2, 4), 3);
  EXPECT_EQ(at(3), (P3{1000, 1000, 0}));
  EXPECT_TRUE(editing::checkjoins(m).clean());
}

// calvorn starts with view 1 at 45/45 degrees. There a click with Snap off
// on the picture of a node takes the node, and a click beside it puts the
// new node in the plane of the view through it: what is drawn is built.
TEST_F(FramePicks, SnapOffPicksInTheThreeDViewBuildTheFrameDrawn) {
  m.nodes(0, 0, 0) = 0;
  m.elements(0, 0) = 0;
  // A portal 4000 high and 5000 wide in the X-Z plane.
  const float corners[4][3] = {{0, 0, 0}, {0, 0, 4000}, {5000, 0, 4000}, {5000, 0, 0}};
  for (const auto& c : corners) testscene::addnode(m, c[0], c[1], c[2]);
  views::Camera iso = views::defaultcamera(1);
  iso.viewzoom = 0.002f;
  views::storecamera(vs, 1, iso);
  ASSERT_FALSE(views::planeview(iso));
  // Each pick a pixel or two off the node's picture, within its ring.
  const double off[6][2] = {{kPixel, 0}, {-kPixel, kPixel}, {0, -2 * kPixel},
                            {2 * kPixel, 0}, {kPixel, kPixel}, {0, kPixel}};
  const int meant[6] = {1, 2, 2, 3, 3, 4};
  for (int k = 0; k < 6; ++k) {
    const float* c = corners[meant[k] - 1];
    pressbeside(1, c[0], c[1], c[2], off[k][0], off[k][1]);
  }
  ASSERT_EQ(m.nodecount(), 4);
  ASSERT_EQ(m.slotcount(), 3);
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(m.elements(e, 1), e);
    EXPECT_EQ(m.elements(e, 2), e + 1);
  }
  EXPECT_TRUE(editing::checkjoins(m).clean());

  // A click beside the picture of node 3, outside its ring: a new node in
  // the plane of the view through node 3, as far from it as drawn, and the
  // look-over names the two.
  const double beside = 0.12;  // cm, between the ring and twice its radius
  pressbeside(1, 5000, 0, 4000, beside, 0);
  ASSERT_EQ(m.nodecount(), 5);
  const views::Projection proj = views::projection(vs, 1);
  const float s = iso.viewzoom;
  const views::Projected p3 = proj(s * 5000.0, 0, s * 4000.0);
  const views::Projected p5 = proj(s * at(5)[0], s * at(5)[1], s * at(5)[2]);
  EXPECT_NEAR(p5.w, p3.w, 1e-5);
  EXPECT_NEAR(std::hypot(at(5)[0] - 5000.0, at(5)[1], at(5)[2] - 4000.0), beside / s, 0.01);
  pressbeside(1, 0, 0, 0, kPixel, 0);  // the element ends on node 1
  const editing::JoinCheck c = editing::checkjoins(m);
  EXPECT_EQ(c.pairs, (std::vector<std::pair<int, int>>{{3, 5}}));
}

}  // namespace
