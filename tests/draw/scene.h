#pragma once
// A small model drawn on recording surfaces that also note line widths.
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/surface.h"
#include "support/scene.h"
#include "views/elements.h"
#include "views/viewstate.h"

// Records like RecordingSurface and adds " w<width>" to lines and polygons.
class WidthRecorder : public pui::RecordingSurface {
 public:
  using RecordingSurface::RecordingSurface;
  void line(double x1, double y1, double x2, double y2, int color) override {
    RecordingSurface::line(x1, y1, x2, y2, color);
    ops.back() += " w" + std::to_string(lineWidth);
  }
  void polygon(const std::vector<QPoint>& pts) override {
    RecordingSurface::polygon(pts);
    ops.back() += " w" + std::to_string(lineWidth);
  }
};

struct Scene {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  WidthRecorder rec[5];
  model::PlainMarks marks;

  Scene() {
    testscene::startscene(doc, s, {.nn = 60, .ne = 30, .nbc = 20, .ng = 3, .ngr = 10, .nedge = 5, .nlc = 3});
    doc.options.symboltext = {1, 1, 1};
    doc.options.elemfontname = "Arial";
    doc.options.elemfontsize = 8;
    for (int v = 1; v <= 4; ++v) s.surface[v] = &rec[v];
    views::setlayout(s, {20, 15, 1, 1});
    s.curcolor = s.colors.colmesh;
    m.modelchanged = 1;
    marks.setchecked(model::Mark::ElemLabelsOff, true);  // labels off
    marks.setchecked(model::Mark::LoadsActive, true);  // active load case
    s.menus = &marks;
  }

  // View v looks down the Z axis: X to the right, Y up, depth = z.
  void topview(int v) { views::storecamera(s, v, views::defaultcamera(2)); }

  int addnode(float x, float y, float z) { return testscene::addnode(m, x, y, z); }

  int addelement(int type, std::vector<int> nodes, int group = 1) {
    return testscene::addelement(m, type, nodes, group);
  }

  // A four-node element with corners (x, y, z) .. in the given order.
  int addquad(std::vector<std::array<float, 3>> c, int type = 6) {
    std::vector<int> n;
    for (auto& p : c) n.push_back(addnode(p[0], p[1], p[2]));
    return addelement(type, n);
  }

  void label(int item) {
    model::checkonly(marks, model::kElemLabelMarks, item);
  }

  void clearrecords() {
    for (auto& r : rec) r.ops.clear();
  }

  std::vector<std::string> ops(int v, const std::string& kind) const {
    return testscene::ops(rec[v], kind);
  }
};

// Numbers of a recorded operation after its name ("line 1 2 3 4 #..." -> 1 2 3 4).
inline std::vector<double> numbers(const std::string& op) {
  std::istringstream in(op);
  std::string word;
  in >> word;
  std::vector<double> out;
  while (in >> word) {
    if (word.empty() || word[0] == '#' || word[0] == '"' || word[0] == 'w') break;
    out.push_back(std::stod(word));
  }
  return out;
}

inline bool has(const std::string& op, const std::string& part) {
  return op.find(part) != std::string::npos;
}
