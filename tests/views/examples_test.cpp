// The bundled example models are the writers' own output: each is built
// here, written, compared with the copy in examples/, read back and written
// again byte for byte. FEA_WRITE_EXAMPLES=1 rewrites examples/ from the
// models below.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

#include "model/model_support.h"
#include "views/extents.h"

namespace {

using model::Model;
using namespace modeltest;

void defaultviews(Model& m) {
  const double deg[5][2] = {{0, 0}, {45, 45}, {90, -90}, {0, 90}, {0, 0}};
  for (int v = 1; v <= 4; ++v) {
    m.viewelev[v] = static_cast<float>(deg[v][0] / 180 * std::numbers::pi);
    m.viewazim[v] = static_cast<float>(deg[v][1] / 180 * std::numbers::pi);
    m.viewzoom[v] = 1;
    m.viewaw[v] = 0;
    m.viewdist[v] = 1000000;
  }
}

// Every view fitted to the model ("Auto" in a single view), so an example
// opens with the whole model in sight.
void fitviews(Model& m) {
  views::Extents e;
  for (int n = 1; n <= m.nodecount(); ++n) e.add(m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2));
  for (int v = 1; v <= 4; ++v) {
    views::Camera c;
    c.viewelev = m.viewelev[v];
    c.viewazim = m.viewazim[v];
    c.viewaw = m.viewaw[v];
    c.viewdist = m.viewdist[v];
    views::fitcamera(e, views::Layout{}, 0.5, c);
    m.viewx[v] = c.viewx;
    m.viewy[v] = c.viewy;
    m.viewz[v] = c.viewz;
    m.viewzoom[v] = c.viewzoom;
  }
}

int addnode(Model& m, float x, float y, float z) {
  const int n = m.nodecount() + 1;
  m.nodes(0, n, 0) = x;
  m.nodes(0, n, 1) = y;
  m.nodes(0, n, 2) = z;
  m.nodes(0, 0, 0) = static_cast<float>(n);
  return n;
}

int addelement(Model& m, int type, std::initializer_list<int> nodes, int group) {
  const int e = m.slotcount() + 1;
  m.elements(e, 0) = type;
  int j = 1;
  for (int n : nodes) m.elements(e, j++) = n;
  m.elemgroup[e] = group;
  m.elements(0, 0) = e;
  return e;
}

void fix(Model& m, int node, std::initializer_list<int> dofs) {
  for (int d : dofs) {
    ++m.ncons;
    m.consnode[m.ncons] = node;
    m.consdof[m.ncons] = d;
    m.consval[m.ncons] = 0;
  }
}

void nodalload(Model& m, int lc, int node, int dof, float value) {
  const int j = ++m.loadnode(lc, 0);
  m.loadnode(lc, j) = node;
  m.loaddof(lc, j) = dof;
  m.loadval(lc, j) = value;
}

// Properties 7..12 are Ixx, Wxx, Iyy, Wyy, Izz, Wzz.
void section(Model& m, int g, const char* name, double area, double ixx, double wxx, double iyy,
             double wyy, double izz, double wzz) {
  m.groupname[g] = name;
  const double props[13] = {0, 210000, 0.3, 7.85e-09, area, 0, 0, ixx, wxx, iyy, wyy, izz, wzz};
  for (int p = 1; p <= 12; ++p) m.groupprop(g, p) = props[p];
}

// Cantilever of four beams along x, clamped at x = 0, tip load -1000 in z.
void cantilever(Model& m) {
  for (int i = 0; i <= 4; ++i) addnode(m, 1000.f * i, 0, 0);
  for (int e = 1; e <= 4; ++e) addelement(m, 7, {e, e + 1}, 1);
  section(m, 1, "Tube 100x100x5", 1900, 4.6e6, 8.6e4, 2.9e6, 5.8e4, 2.9e6, 5.8e4);
  fix(m, 1, {1, 2, 3, 4, 5, 6});
  nodalload(m, 1, 5, 3, -1000);
  m.lcname[1] = "Tip load";
  m.combname[1] = "Tip load";
  m.description = "Cantilever of four beams, 4000 long, clamped at node 1.\r\n"
                  "Tip load of 1000 downwards at node 5.";
}

// Square plate 1000 x 1000, 10 thick, of 4 x 4 shells, simply supported on
// its four edges, with nodal loads of -100 in z at the nine inner nodes.
void plate(Model& m) {
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i) addnode(m, 250.f * i, 250.f * j, 0);
  auto node = [](int i, int j) { return j * 5 + i + 1; };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      addelement(m, 9, {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)}, 1);
  m.groupname[1] = "Plate t=10";
  m.groupprop(1, model::kThickness) = 10;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i)
      if (i == 0 || j == 0 || i == 4 || j == 4) fix(m, node(i, j), {3});
  fix(m, node(0, 0), {1, 2});
  fix(m, node(4, 0), {2});
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) nodalload(m, 1, node(i, j), 3, -100);
  m.lcname[1] = "Nodal loads";
  m.combname[1] = "Nodal loads";
  // The outline as construction lines of four divisions each, and one
  // quadrilateral patch on them with its sides in the mesher's order: side 1
  // and side 2 opposite (bottom, top), sides 3 and 4 the left and right,
  // side 3 meeting side 1 at the origin.
  const float corner[5][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
  for (int g = 1; g <= 4; ++g) {
    m.graphics(g, 0, 0) = 1;
    m.graphics(g, 0, 1) = 4;
    m.graphics(g, 0, 2) = 1;
    m.graphics(g, 1, 1) = corner[g - 1][0];
    m.graphics(g, 1, 2) = corner[g - 1][1];
    m.graphics(g, 2, 1) = corner[g][0];
    m.graphics(g, 2, 2) = corner[g][1];
  }
  m.graphics(0, 0, 0) = 4;
  m.patches(0, 0, 0) = 1;
  m.patches(1, 0, 0) = 4;
  m.patches(1, 0, 1) = 9;
  m.patches(1, 0, 2) = 1;
  const int sideentity[5] = {0, 1, 3, 4, 2};  // bottom, top, left, right
  for (int s = 1; s <= 4; ++s) {
    m.patches(1, s, 0) = 1;
    m.patches(1, s, 1) = sideentity[s];
  }
  m.description = "Simply supported square plate of 4 x 4 shell elements under nodal loads.";
}

// Portal frame in the x-z plane: two columns 3000 high, a beam 6000 long in
// two elements, clamped feet. Load case 1: dead load on the beam (element
// loads) and a point load at mid span; load case 2: wind at the left top.
// Combinations: each case alone and both with factors.
void portal(Model& m) {
  addnode(m, 0, 0, 0);
  addnode(m, 0, 0, 3000);
  addnode(m, 3000, 0, 3000);
  addnode(m, 6000, 0, 3000);
  addnode(m, 6000, 0, 0);
  addelement(m, 7, {1, 2}, 1);
  addelement(m, 7, {2, 3}, 2);
  addelement(m, 7, {3, 4}, 2);
  addelement(m, 7, {4, 5}, 1);
  m.groupprop(0, 0) = 2;
  section(m, 1, "Column HE200A", 5380, 2.1e5, 2.1e4, 3.69e7, 3.89e5, 1.34e7, 1.34e5);
  section(m, 2, "Beam IPE300", 5380, 2.01e5, 1.9e4, 8.36e7, 5.57e5, 6.04e6, 8.05e4);
  fix(m, 1, {1, 2, 3, 4, 5, 6});
  fix(m, 5, {1, 2, 3, 4, 5, 6});
  m.loadnode(0, 0) = 2;
  m.lcname[1] = "Dead";
  m.lcname[2] = "Wind";
  m.lcparam(2, 0) = 1;
  m.lcparam(2, 4) = 1;
  nodalload(m, 1, 3, 3, -10000);
  nodalload(m, 2, 2, 1, 5000);
  for (int e : {2, 3}) {
    const int j = static_cast<int>(++m.elemloads(1, 0, 0));
    m.elemloads(1, j, 0) = static_cast<float>(e);
    m.elemloads(1, j, 1) = 3;
    m.elemloads(1, j, 2) = -5;
  }
  m.elemloads(0, 0, 0) = 2;
  m.combfactor(0, 0) = 3;
  m.combname[1] = "Dead";
  m.combfactor(1, 1) = 1;
  m.combname[2] = "Wind";
  m.combfactor(2, 2) = 1;
  m.combname[3] = "Dead + Wind";
  m.combfactor(3, 1) = 1.35f;
  m.combfactor(3, 2) = 1.5f;
  m.description = "Portal frame with a dead load case, a wind load case and their combination.";
}

struct Example {
  const char* name;
  void (*build)(Model&);
};
const Example kExamples[] = {{"cantilever", cantilever}, {"plate", plate}, {"portal", portal}};

TEST(Examples, WrittenFilesMatchTheBundledSetsAndRoundTrip) {
  const bool regenerate = std::getenv("FEA_WRITE_EXAMPLES") != nullptr;
  for (const Example& ex : kExamples) {
    SCOPED_TRACE(ex.name);
    Folder first(std::string("ex1_") + ex.name), second(std::string("ex2_") + ex.name);
    Model m;
    emptymodel(m);
    defaultviews(m);
    ex.build(m);
    fitviews(m);
    ASSERT_TRUE(writeall(m, first.base(ex.name)).ok());
    if (regenerate) {
      ASSERT_TRUE(writeall(m, fs::path(FEA_EXAMPLES_DIR) / ex.name).ok());
    }

    Model back;
    emptymodel(back);
    for (const model::FileStatus& s : readall(back, first.base(ex.name)))
      EXPECT_TRUE(s.ok()) << s.message;
    EXPECT_FALSE(back.sizeerror);
    ASSERT_TRUE(writeall(back, second.base(ex.name)).ok());

    for (const std::string& ext : extensions()) {
      SCOPED_TRACE(ext);
      const std::string file = ex.name + ext;
      const std::string written = first.get(file);
      if (ext != ".gra") {
        EXPECT_FALSE(written.empty());
      }
      EXPECT_EQ(second.get(file), written);
      std::string bundled;
      ASSERT_TRUE(pio::readWholeFile(fs::path(FEA_EXAMPLES_DIR) / file, bundled));
      EXPECT_EQ(bundled, written);
    }
  }
}

}  // namespace
