#pragma once
// A small model for the grid tests: nodes, bar and plane elements, two
// groups, constraints, two load cases with nodal and element loads, one
// combination, and the direction and load-case type labels of the program.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "editing/selection.h"
#include "grid/gridcore.h"
#include "support/scene.h"

class GridModel : public ::testing::Test {
 protected:
  void SetUp() override {
    testscene::sizetables(doc, {20, 20, 10, 5, 10, 10, 4});
    testscene::settypes(m);
    for (int t = 0; t <= m.neltypes; ++t) m.eltypename[t] = t == 0 ? "" : "T" + std::to_string(t);
    m.eltypename[1] = "Bar";
    m.eltypename[2] = "Tri";
    m.eltypename[4] = "Quad";

    // Coordinates with more digits than the cells show.
    const float xyz[5][3] = {{1.23456f, 0.004f, -6.8512f},
                             {2.46912f, 0.008f, -5.8512f},
                             {3.70368f, 0.012f, -4.8512f},
                             {4.93824f, 0.016f, -3.8512f},
                             {6.1728f, 0.02f, -2.8512f}};
    for (const auto& p : xyz) testscene::addnode(m, p[0], p[1], p[2]);
    m.nodename[3] = "top";
    testscene::addelement(m, 1, {1, 2}, 1);
    testscene::addelement(m, 2, {2, 3, 4}, 2);
    testscene::addelement(m, 1, {4, 5}, 1);
    m.elemrot[1] = std::numbers::pi / 4;  // 45 degrees

    m.groupprop(0, 0) = 2;
    m.groupname[1] = "GR 1";
    m.groupname[2] = "GR 2";
    for (int k = 1; k <= 12; ++k) {
      m.groupprop(1, k) = 1.2345 * k;
      m.groupprop(2, k) = 7.8512 * k;
    }
    m.groupmatrix(2, 1, 1) = 5;

    m.ncons = 3;
    for (int i = 1; i <= 3; ++i) {
      m.consnode[i] = i;
      m.consdof[i] = i;
      m.consval[i] = 1.2345f * i;
    }

    m.loadnode(0, 0) = 2;
    m.elemloads(0, 0, 0) = 2;
    m.lcname[1] = "Dead";
    m.lcname[2] = "Live";
    m.lctype[2] = 8;
    for (int k = 0; k <= 4; ++k) m.lcparam(1, k) = 0.1 * (k + 1);
    testscene::addnodalload(m, 1, 2, 2, 1234.5f);
    testscene::addnodalload(m, 1, 3, 3, -0.001234f);
    testscene::addnodalload(m, 2, 5, 6, 9.87654f);
    testscene::addelementload(m, 1, 2, 1, 3.25f);
    testscene::addelementload(m, 2, 3, 3, -2.71828f);

    m.combfactor(0, 0) = 1;
    m.combname[1] = "Both";
    m.combfactor(1, 1) = 1.35f;
    m.combfactor(1, 2) = 1.5f;
    editing::reindex(doc.selection);
  }

  static std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  }

  // The grid with table t on the editable side.
  grid::Grid& open(grid::Table t) {
    g.open();
    g.choose(1, t);
    return g;
  }
  // One cell typed and stored, as Enter does on the editable grid.
  grid::Outcome type(int r, int c, const std::string& text) { return g.store(r, r, c, c, text, r); }

  model::Document doc;
  model::Model& m = doc.model;
  model::InputState& s = doc.input;
  grid::Grid g{doc};
};
