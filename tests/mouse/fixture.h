#pragma once
// The mouse dispatcher on a document of its own: four views drawn on
// recording surfaces, every view looking down the Z axis, the Select menu's
// marks, and hooks that record what the dispatcher asks of the window.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editing/dispatch.h"
#include "editing/selection.h"
#include "model/startup.h"
#include "platform/ui/surface.h"
#include "support/scene.h"
#include "views/viewstate.h"

struct MouseFixture : ::testing::Test {
  model::Document doc;
  model::Model& m = doc.model;
  model::InputState& sh = doc.input;
  model::Selection& sel = doc.selection;
  views::ViewState vs{doc};
  pui::RecordingSurface rec[5];
  model::PlainMarks menus;
  editing::PickState picks;
  editing::Editor e{doc, vs, menus, picks};

  std::string selecttype = "Single";
  bool dragdrop = false;
  int addreadys = 0, helps = 0;
  bool undoenabled = false;
  std::vector<std::string> said;
  std::vector<editing::PickDialog> reshown;
  std::vector<int> graphicbuttons;

  explicit MouseFixture(testscene::Sizes z = {.nn = 40, .ne = 30, .nbc = 5, .ng = 3, .ngr = 10,
                                               .nedge = 5, .nlc = 1}) {
    testscene::startscene(doc, vs, z);
    for (int v = 1; v <= 4; ++v) {
      vs.surface[v] = &rec[v];
      views::storecamera(vs, v, views::defaultcamera(2));
    }
    views::setlayout(vs, {20, 15, 1, 1});
    m.groupprop(0, 0) = 1;
    menus.setchecked(model::Mark::SelectNodes, true);  // Nodes
    menus.setchecked(model::Mark::DrawNodes, true);
    menus.setchecked(model::Mark::DrawElements, true);
    menus.setchecked(model::Mark::DrawGraphics, true);
    editing::EditorHooks& h = e.hooks;
    h.selecttype = [this] { return selecttype; };
    h.dragdrop = [this] { return dragdrop; };
    // What the main window's idle mode does to the shared state.
    h.addready = [this] {
      ++addreadys;
      sh.clickreset = false;
      if (model::adding(sh) || sh.mode == model::Mode::AddElement) sh.mode = model::Mode::Select;
      sh.promptverb = "Select";
      sh.promptqualifier = "for editing";
      sh.prompthint = "";
      model::leave(sh, model::Mode::Move);
    };
    h.say = [this](const std::string& t) { said.push_back(t); };
    h.reshow = [this](editing::PickDialog d) { reshown.push_back(d); };
    h.graphicsinput = [this](int b) { graphicbuttons.push_back(b); };
    h.setundo = [this](bool on) { undoenabled = on; };
    h.showhelp = [this] { ++helps; };
  }

  void selectkinds(bool nodes, bool elements, bool patches = false, bool graphics = false) {
    menus.setchecked(model::Mark::SelectNodes, nodes);
    menus.setchecked(model::Mark::SelectElements, elements);
    menus.setchecked(model::Mark::SelectPatches, patches);
    menus.setchecked(model::Mark::SelectGraphics, graphics);
  }
  void zoom(int v, float z) {
    views::Camera c = views::camera(vs, v);
    c.viewzoom = z;
    views::storecamera(vs, v, c);
  }

  // The pointer over the model point (x, y, z) of view v, as the view's
  // mouse handler leaves it before it calls the dispatcher.
  void pointat(int v, double x, double y, double z = 0) {
    const double s = views::camera(vs, v).viewzoom;
    const views::Projected p = views::projection(vs, v)(s * x, s * y, s * z);
    views::pointat(vs, v, p.x, p.y);
    doc.viewsets.activeview = v;
  }
  void press(int v, int button, double x, double y, double z = 0) {
    pointat(v, x, y, z);
    editing::mousedown(e, v, button);
  }
  // A press with no position of its own (Esc and Enter).
  void button(int b) { editing::mousedown(e, doc.viewsets.activeview, b); }

  std::array<float, 3> at(int n) const { return {m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2)}; }
  std::vector<int> selnodes() const { return list(sel.selnodes); }
  std::vector<int> selelems() const { return list(sel.selelems); }
  static std::vector<int> list(const std::vector<int>& l) {
    return std::vector<int>(l.begin() + 1, l.begin() + 1 + l[0]);
  }
};

using P3 = std::array<float, 3>;

// Clicked points carry the rounding of the view's sines and cosines.
inline void expectnear(const P3& got, const P3& want, float tol = 1e-5f) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "coordinate " << k;
}
