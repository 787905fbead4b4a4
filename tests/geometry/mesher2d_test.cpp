// The 2-D mesh generator without its window: the edges stored from the
// picked entities, the messages of its checks, and Generate, Accept and
// Reset with what they leave in the model.
#include <gtest/gtest.h>

#include "editing/selection.h"
#include "geometry/fixture.h"
#include "geometry/mesher2d.h"

using namespace geometry;
using geotest::GeoModel;

namespace {

void pick(model::Document& d, std::vector<int> entities) {
  editing::cleargraphics(d.selection);
  for (int g : entities) editing::appendgraphic(d.selection, g, 1);
}

TEST(Mesh2dEdges, StoresThePickOnlyOnTheWayBackFromPicking) {
  GeoModel gm;
  const int a = gm.line({0, 0, 0}, {1, 0, 0}, 3), b = gm.line({1, 0, 0}, {2, 0, 0}, 2);
  Mesh2d w;
  pick(gm.doc, {a, b});
  EXPECT_EQ(storeedge(gm.doc, w), 0);  // not picking: nothing stored
  EXPECT_EQ(gm.doc.work.patchsides(1, 0), 0);

  w.picking = 1;  // edge 2
  EXPECT_EQ(storeedge(gm.doc, w), 2);
  EXPECT_EQ(w.edgelabel[2], "6");
  EXPECT_EQ(gm.doc.work.patchsides(2, 0), 2);
  EXPECT_EQ(gm.doc.work.patchsides(2, 2), b);
  EXPECT_EQ(w.picking, -1);
  // A later activation (the window shown again) stores nothing.
  pick(gm.doc, {a});
  EXPECT_EQ(storeedge(gm.doc, w), 0);
  EXPECT_EQ(gm.doc.work.patchsides(2, 0), 2);

  // Coming back with nothing picked empties the edge and says so.
  w.picking = 1;
  pick(gm.doc, {});
  EXPECT_EQ(storeedge(gm.doc, w), 2);
  EXPECT_EQ(w.edgelabel[2], kNotDefined);
  EXPECT_EQ(gm.doc.work.patchsides(2, 0), 0);
  EXPECT_EQ(w.message, " No graphic elements picked: Edge 2 is not defined. ");
}

TEST(Mesh2dChecks, MessageTable) {
  const std::string N = kNotDefined;
  struct Case {
    const char* kind;
    std::array<std::string, 5> labels;
    bool ok;
    std::string message;
  } cases[] = {
      {"Quad", {"", "5", "5", "3", "3"}, true, ""},
      {"Quad", {"", "5", "4", "3", "3"}, false, " Number of nodes of Edge 1 and Edge 2 should be equal. "},
      {"Quad", {"", "5", "4", "3", "2"}, false,
       " Number of nodes of Edge 1 and Edge 2 should be equal.  Number of nodes of Edge 3 and Edge 4 should be equal. "},
      {"Quad", {"", "5", "5", "3", N}, false, " Number of nodes of Edge 3 and Edge 4 should be equal. "},
      {"Triang", {"", "4", "4", "4", N}, true, ""},
      {"Triang", {"", "4", "4", "5", N}, false, " Number of nodes of Edge 1, Edge 2 and Edge 3 should be equal. "},
      // Any edge above the edge capacity (60 nodes), also one the type does not show.
      {"Triang", {"", "4", "4", "4", "61"}, false, " To many nodes on edge  4 "},
      {"Quad", {"", "61", "61", "3", "3"}, false, " To many nodes on edge  2 "},
      {"Line", {"", "5", N, N, N}, true, ""},
  };
  for (const Case& c : cases) {
    GeoModel gm;
    gm.doc.current.patchkind = c.kind;
    Mesh2d w;
    w.edgelabel = c.labels;
    EXPECT_EQ(checkedges(gm.doc, w), c.ok) << c.kind << " " << c.message;
    EXPECT_EQ(w.message, c.message);
    EXPECT_EQ(w.message.empty(), c.ok);  // a refusal says why
  }
}

TEST(Mesh2dChecks, SizeCheckNeedsItsEdgesAndRoom) {
  struct Case {
    const char* kind;
    std::string a, c;
    int nn, ne;
    bool ok;
    std::string message;
    int boxes;  // model-full message boxes
  } cases[] = {
      {"Quad", "5", "3", 100, 100, true, "", 0},
      {"Quad", "5", "3", 30, 100, false, " Too many nodes, increase node declaration. ", 1},  // 15 + 10 + 6 = 31
      {"Quad", "5", "3", 30, 7, false, " Too many elements, increase element declaration. ", 2},  // 8 elements
      {"Triang", "4", "4", 27, 100, false, " Too many nodes, increase node declaration. ", 1},  // 16 + 12
      {"Line", "5", kNotDefined, 10, 4, true, "", 0},
      {"Quad", "5", kNotDefined, 100, 100, false, " Edge 3 is not defined. ", 0},
  };
  for (const Case& c : cases) {
    GeoModel gm(c.nn, c.ne);
    gm.doc.current.patchkind = c.kind;
    Mesh2d w;
    w.edgelabel[1] = c.a;
    w.edgelabel[3] = c.c;
    EXPECT_EQ(checksize(gm.doc, w), c.ok) << c.kind << c.message;
    EXPECT_EQ(w.message, c.message);
    EXPECT_EQ(static_cast<int>(gm.said.size()), c.boxes) << c.message;
  }
}

// The unit square of four lines with 2 divisions each, its edges picked,
// beside an existing element of group 1 drawn with its normal down.
struct SquareMesh : GeoModel {
  Mesh2d w;
  editing::PickState picks;
  model::PlainMarks menus;
  SquareMesh() {
    m.groupprop(0, 0) = 1;
    m.groupname[1] = "plate";
    doc.current.patchkind = "Quad";
    doc.current.curelemtype = 9;
    doc.current.curgroup = 1;
    const int e1 = line({0, 0, 0}, {1, 0, 0}, 2), e2 = line({1, 1, 0}, {0, 1, 0}, 2);
    const int e3 = line({0, 1, 0}, {0, 0, 0}, 2), e4 = line({1, 0, 0}, {1, 1, 0}, 2);
    int edge = 0;
    for (int g : {e1, e2, e3, e4}) {
      pick(doc, {g});
      w.picking = edge++;
      storeedge(doc, w);
    }
    // Element 1 left of the square, nodes 1..4 clockwise seen from +z.
    const float xy[4][2] = {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}};
    for (int n = 1; n <= 4; ++n) {
      m.nodes(0, n, 0) = xy[n - 1][0];
      m.nodes(0, n, 1) = xy[n - 1][1];
    }
    m.nodes(0, 0, 0) = 4;
    m.elements(1, 0) = 9;
    for (int k = 1; k <= 4; ++k) m.elements(1, k) = k;
    m.elemgroup[1] = 1;
    m.elements(0, 0) = 1;
  }
  // Twice the signed area of element e in the x-y plane: positive when its
  // normal points up.
  double normalz(int e) {
    double a = 0;
    for (int k = 1; k <= 4; ++k) {
      const int p = m.elements(e, k), q = m.elements(e, k % 4 + 1);
      a += m.nodes(0, p, 0) * m.nodes(0, q, 1) - m.nodes(0, q, 0) * m.nodes(0, p, 1);
    }
    return a;
  }
};

TEST(Mesh2dAccept, WritesThePatchPastesMergesAndWalks) {
  SquareMesh sq;
  ASSERT_LT(sq.normalz(1), 0);
  ASSERT_TRUE(generatemesh(sq.doc, sq.w)) << sq.w.message;
  const int nodes = sq.tmpnodecount();
  EXPECT_EQ(sq.tmpelementcount(), 4);
  // A second Generate replaces the preview.
  ASSERT_TRUE(generatemesh(sq.doc, sq.w));
  EXPECT_EQ(sq.tmpnodecount(), nodes);
  EXPECT_EQ(sq.tmpelementcount(), 4);

  ASSERT_TRUE(acceptmesh(sq.doc, sq.w, sq.picks, &sq.menus));
  const model::Model& m = sq.m;
  ASSERT_EQ(m.patchcount(), 1);
  EXPECT_EQ(m.patches(1, 0, 0), 4);
  EXPECT_EQ(m.patches(1, 0, 1), 9);
  EXPECT_EQ(m.patches(1, 0, 2), 1);
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(m.patches(1, s, 1), s);
  // 9 nodes of the square, two of them shared with element 1.
  EXPECT_EQ(m.nodecount(), 4 + 9 - 2);
  EXPECT_EQ(m.slotcount(), 5);
  for (int e = 2; e <= 5; ++e) EXPECT_EQ(m.elemgroup[e], 1);
  // The walk turned element 1 to agree with the new mesh.
  for (int e = 1; e <= 5; ++e) EXPECT_GT(sq.normalz(e), 0) << e;
  // Nothing left to paste, the selections empty, graphics picked again.
  EXPECT_EQ(sq.tmpnodecount(), 0);
  EXPECT_EQ(editing::nodecount(sq.doc.selection), 0);
  EXPECT_TRUE(sq.menus.checked(model::Mark::SelectGraphics));
  EXPECT_FALSE(sq.menus.checked(model::Mark::SelectNodes));
  EXPECT_FALSE(sq.doc.input.pasted);

  // A second Accept adds nothing; the edges stay for another Generate.
  EXPECT_FALSE(acceptmesh(sq.doc, sq.w, sq.picks, &sq.menus));
  EXPECT_EQ(m.patchcount(), 1);
  EXPECT_EQ(m.slotcount(), 5);
  EXPECT_EQ(sq.w.edgelabel[3], "3");
}

TEST(Mesh2dGenerate, RefusesWhatCannotBeMade) {
  {
    SquareMesh sq;  // an element type of the wrong node count
    sq.doc.current.curelemtype = 2;
    EXPECT_FALSE(generatemesh(sq.doc, sq.w));
    EXPECT_EQ(sq.tmpelementcount(), 0);
  }
  {
    SquareMesh sq;  // a transition mesh is never generated
    sq.doc.current.patchkind = "Transit";
    EXPECT_FALSE(generatemesh(sq.doc, sq.w));
  }
  {
    SquareMesh sq;  // edges that do not meet: the chain check speaks
    sq.m.graphics(4, 2, 2) = 5;
    sq.w.picking = 3;
    pick(sq.doc, {4});
    storeedge(sq.doc, sq.w);
    EXPECT_FALSE(generatemesh(sq.doc, sq.w));
    EXPECT_FALSE(sq.w.message.empty());
    EXPECT_FALSE(acceptmesh(sq.doc, sq.w, sq.picks, &sq.menus));
    EXPECT_EQ(sq.m.patchcount(), 0);
  }
}

}  // namespace
