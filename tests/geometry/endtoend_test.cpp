// From construction geometry to a solved plate: a square patch meshed into
// 10 x 10 four-node shells (type 9), pasted into the model, simply
// supported, loaded uniformly, saved as the model file set and analysed by
// derbin as the main program starts it. The centre deflection is compared
// with the series solution of the simply supported plate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "editing/clipboard.h"
#include "geometry/fixture.h"
#include "geometry/patchmesh.h"
#include "model/filecommands.h"
#include "model/startup.h"
#include "support/derbin_run.h"
#include "support/files.h"
#include "support/folders.h"
#include "support/resultfiles.h"

namespace fs = std::filesystem;
using namespace geometry;

namespace {

constexpr double kPi = std::numbers::pi;

// Centre deflection of the simply supported square plate of side a under
// the load q per area: w = 16 q a^4 / (pi^6 D) x the sum over odd m, n of
// (-1)^((m + n) / 2 - 1) / (m n (m^2 + n^2)^2).
double seriesdeflection(double q, double a, double d) {
  double sum = 0;
  for (int m = 1; m < 400; m += 2)
    for (int n = 1; n < 400; n += 2) {
      const double sign = ((m + n) / 2 - 1) % 2 == 0 ? 1 : -1;
      sum += sign / (m * n * std::pow(m * m + n * n, 2.0));
    }
  return 16 * q * std::pow(a, 4) / (std::pow(kPi, 6) * d) * sum;
}

TEST(EndToEnd, MeshedSquarePlateDeflectsAsTheSeriesSolution) {
  const double a = 1.0, t = 0.01, e = 2.1e5, nu = 0.3, q = 1.0;
  const int n = 10;

  model::Document doc;
  model::Model& m = doc.model;
  testscene::sizetables(doc, {500, 500, 1000, 5, 50, 40, 2});
  testscene::settypes(m);
  model::newmodeldefaults(doc, {});

  // The patch: four lines of 10 divisions, drawn in no particular order.
  auto line = [&](Point p1, Point p2) { return geotest::addentity(m, kLine, p1, p2, {}, n); };
  const int bottom = line({a, 0, 0}, {0, 0, 0});
  const int top = line({0, a, 0}, {a, a, 0});
  const int left = line({0, a, 0}, {0, 0, 0});
  const int right = line({a, 0, 0}, {a, a, 0});
  Mesher ms = drawnmesher(doc);
  std::vector<std::string> said;
  ms.say = [&](const std::string& s) { said.push_back(s); };
  PatchDef def;
  def.kind = "Quad";
  def.elemtype = 9;
  def.group = 1;
  def.sides[1] = {bottom};
  def.sides[2] = {top};
  def.sides[3] = {left};
  def.sides[4] = {right};
  std::vector<PatchDef> defs{def};
  ASSERT_TRUE(buildpatches(ms, defs)) << (said.empty() ? "" : said[0]);
  ASSERT_EQ(doc.work.tmpelements(0, 0), n * n);
  ASSERT_TRUE(addpatch(ms, 1));
  m.patches(0, 0, 0) = 1;
  editing::PickState picks;
  ASSERT_EQ(editing::pasteselected(doc, picks, nullptr), editing::PasteResult::Pasted);

  // The plate's group.
  const double props[12] = {e, nu, 7.85e-9, t, 0, 0, 1, 1, 1, 1, 1, 1};
  for (int k = 0; k < 12; ++k) m.groupprop(1, k + 1) = props[k];

  // Supports: w and the rotation about the edge's normal held on the
  // edges (the corner nodes each edge made are held in every freedom), the
  // in-plane freedoms and the drilling rotation held everywhere.
  auto hold = [&](int node, int dof) {
    ++m.ncons;
    m.consnode[m.ncons] = node;
    m.consdof[m.ncons] = dof;
    m.consval[m.ncons] = 0;
  };
  const double tol = 1e-6;
  int centre = 0;
  for (int k = 1; k <= m.nodecount(); ++k) {
    const double x = m.nodes(0, k, 0), y = m.nodes(0, k, 1);
    for (int dof : {1, 2, 6}) hold(k, dof);
    const bool xedge = std::fabs(x) < tol || std::fabs(x - a) < tol;
    const bool yedge = std::fabs(y) < tol || std::fabs(y - a) < tol;
    if (xedge || yedge) hold(k, 3);
    if (xedge) hold(k, 4);
    if (yedge) hold(k, 5);
    if (std::fabs(x - a / 2) < tol && std::fabs(y - a / 2) < tol) centre = k;
  }
  ASSERT_GT(centre, 0);

  // The uniform load as nodal loads: a quarter of every element's load on
  // each of its corners.
  std::vector<double> share(m.nodecount() + 1, 0.0);
  for (int el = 1; el <= m.slotcount(); ++el) {
    Point c[4];
    for (int k = 0; k < 4; ++k) {
      const int nd = m.elements(el, k + 1);
      c[k] = {m.nodes(0, nd, 0), m.nodes(0, nd, 1), 0};
    }
    const double area = 0.5 * std::fabs(cross(c[2] - c[0], c[3] - c[1]).z);
    for (int k = 0; k < 4; ++k) share[m.elements(el, k + 1)] += q * area / 4;
  }
  int loads = 0;
  for (int k = 1; k <= m.nodecount(); ++k) {
    if (share[k] == 0) continue;
    ++loads;
    m.loadnode(1, loads) = k;
    m.loaddof(1, loads) = 3;
    m.loadval(1, loads) = static_cast<float>(share[k]);
  }
  m.loadnode(1, 0) = loads;

  const testfolders::DerbinFolder folder = testfolders::derbinFolder("geometry");
  const fs::path root = folder.root, app = folder.app;
  const std::string base = (root / "plate").string();
  m.analysis.renumber = 0;  // keep the node numbers
  ASSERT_TRUE(model::savemodel(doc, base).ok());
  testfolders::writeControl(app, base, "0,0,3,0,1,1,0,0");
  const derbinrun::Outcome r = derbinrun::run(app, 120000, {{"OMP_NUM_THREADS", "1"}});
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitcode, 0) << r.err;

  const auto blocks = testresults::readRvp(base + ".RVP", m.nodecount(), 6);
  ASSERT_EQ(blocks.size(), 1u);
  const double w = blocks[0][(centre - 1) * 6 + 2];
  const double d = e * t * t * t / (12 * (1 - nu * nu));
  const double want = seriesdeflection(q, a, d);
  EXPECT_NEAR(want * d / (q * std::pow(a, 4)), 0.00406, 0.00001);
  std::printf("centre deflection %.6g, series %.6g, error %+.2f %%\n", w, want, 100 * (w / want - 1));
  EXPECT_NEAR(w, want, 0.03 * want);
  fs::remove_all(root);
}

}  // namespace
