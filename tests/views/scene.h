#pragma once
// A small model with recording surfaces for the views.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/surface.h"
#include "support/scene.h"
#include "views/viewstate.h"

struct Scene {
  model::Document doc;
  model::Model& m = doc.model;
  views::ViewState s{doc};
  pui::RecordingSurface rec[5];

  explicit Scene(int nn = 50) {
    testscene::startscene(doc, s, {.nn = nn, .ne = 20, .nbc = 20, .ng = 3, .ngr = 10, .nedge = 5, .nlc = 2});
    for (int k = 0; k <= 2; ++k) doc.options.symboltext[k] = 1;
    for (int v = 1; v <= 4; ++v) s.surface[v] = &rec[v];
    views::setlayout(s, {20, 15, 1, 1});
    s.curcolor = s.colors.colmesh;
  }

  void fourviews() {
    doc.options.singleview = false;
    views::setlayout(s, {10, 7.5, 0.5, 0.5});
  }

  int addnode(float x, float y, float z) { return testscene::addnode(m, x, y, z); }

  int addelement(int type, std::vector<int> nodes, int group = 1) {
    return testscene::addelement(m, type, nodes, group);
  }

  void addconstraint(int node, int dof) {
    ++m.ncons;
    m.consnode[m.ncons] = node;
    m.consdof[m.ncons] = dof;
  }

  void select(std::vector<int> nodes) {
    doc.selection.selnodes[0] = static_cast<int>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) doc.selection.selnodes[i + 1] = nodes[i];
  }

  void clearrecords() {
    for (auto& r : rec) r.ops.clear();
  }

  // Operations of one kind ("line", "circle", ...) recorded on view v.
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
    if (word.empty() || word[0] == '#' || word[0] == '"') break;
    out.push_back(std::stod(word));
  }
  return out;
}
