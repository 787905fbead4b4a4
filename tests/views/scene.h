#pragma once
// A small model with recording surfaces for the views.
#include <algorithm>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/startup.h"
#include "platform/ui/surface.h"
#include "views/viewstate.h"

struct Scene {
  model::Program prog;
  model::Model& m = prog.model;
  views::ViewState s{prog};
  pui::RecordingSurface rec[5];

  explicit Scene(int nn = 50) {
    using model::Variant;
    m.modelsize[model::kNN] = Variant(nn);
    m.modelsize[model::kNE] = Variant(20);
    m.modelsize[model::kNBC] = Variant(20);
    m.modelsize[model::kNG] = Variant(3);
    m.modelsize[model::kNGR] = Variant(10);
    m.modelsize[model::kNEDGE] = Variant(5);
    m.modelsize[model::kNLC] = Variant(2);
    model::redimmodel(m);
    m.neltypes = 17;
    const int nodes[18] = {0, 2, 3, 3, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 2, 2, 1, 2};
    for (int t = 0; t <= 17; ++t) m.eltypenodes[t] = nodes[t];
    model::setdefaultcolors(prog);
    for (int k = 0; k <= 2; ++k) prog.options.symboltext[k] = 1;
    views::setdefaultviews(s);
    for (int v = 1; v <= 4; ++v) s.surface[v] = &rec[v];
    views::setlayout(s, {20, 15, 1, 1});
    s.curcolor = s.colors.colmesh;
  }

  void fourviews() {
    prog.options.singleview = false;
    views::setlayout(s, {10, 7.5, 0.5, 0.5});
  }

  int addnode(float x, float y, float z) {
    const int n = m.nodecount() + 1;
    m.nodes(0, n, 0) = x;
    m.nodes(0, n, 1) = y;
    m.nodes(0, n, 2) = z;
    m.nodes(0, 0, 0) = static_cast<float>(n);
    return n;
  }

  int addelement(int type, std::vector<int> nodes, int group = 1) {
    const int e = m.slotcount() + 1;
    m.elements(e, 0) = type;
    for (size_t k = 0; k < nodes.size(); ++k) m.elements(e, static_cast<int>(k) + 1) = nodes[k];
    m.elemgroup[e] = group;
    m.elements(0, 0) = e;
    return e;
  }

  void addconstraint(int node, int dof) {
    ++m.ncons;
    m.consnode[m.ncons] = node;
    m.consdof[m.ncons] = dof;
  }

  void select(std::vector<int> nodes) {
    m.selnodes[0] = static_cast<int>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) m.selnodes[i + 1] = nodes[i];
  }

  void clearrecords() {
    for (auto& r : rec) r.ops.clear();
  }

  // Operations of one kind ("line", "circle", ...) recorded on view v.
  std::vector<std::string> ops(int v, const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& op : rec[v].ops)
      if (op.rfind(kind + " ", 0) == 0) out.push_back(op);
    return out;
  }
};

// Numbers of a recorded operation after its name ("line 1 2 3 4 #..." -> 1 2 3 4).
std::vector<double> numbers(const std::string& op);
