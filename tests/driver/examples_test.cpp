// The bundled example models through the start window: the geometry file
// checked against the model itself (counts, band, nodes, centres, axes and
// the bilinear map reproducing the corners).
#include <algorithm>
#include <cmath>

#include "fixture.h"
#include "platform/io/fieldio.h"
#include "solver/driver/driver.h"
#include "solver/driver/standalone.h"
#include "solver/stiffness/geometry.h"

namespace drivertest {
namespace {

using solver::Vec3;

struct Tek {
  std::vector<Vec3> xyz{Vec3{}};
  std::vector<std::vector<int>> elems{{}};  // type, nodes...
};

Tek readTek(const fs::path& p, const std::vector<int>& nodesOfType) {
  pio::FieldReader r(readFile(p), p.string());
  Tek t;
  const int nn = r.readInt(), ne = r.readInt();
  for (int i = 0; i < nn; ++i) t.xyz.push_back({r.readDouble(), r.readDouble(), r.readDouble()});
  for (int e = 0; e < ne; ++e) {
    std::vector<int> el{r.readInt()};
    for (int k = 0; k < nodesOfType.at(el[0]); ++k) el.push_back(r.readInt());
    r.readInt();  // group
    t.elems.push_back(el);
  }
  return t;
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

class Examples : public Folders {};

TEST_F(Examples, GeometryFileMatchesTheModel) {
  fs::copy_file(fs::path(FEA_DATA_DIR) / "ELTYP.DAT", app / "ELTYP.DAT", fs::copy_options::overwrite_existing);
  solver::StageTable noop;
  auto nothing = [](solver::RunState&, solver::StageReporter&) {};
  noop.stiffness = noop.massmatrix = noop.frequencies = noop.solvesys = noop.nodalforce = noop.nonlinear =
      noop.killresults = noop.linestress = noop.nodalstress = noop.stressaverage = nothing;

  for (const char* name : {"cantilever", "plate", "portal"}) {
    SCOPED_TRACE(name);
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == name) fs::copy_file(f.path(), models / f.path().filename(), fs::copy_options::overwrite_existing);

    // The control file as the main program writes it.
    solver::RunState scan;
    scan.apppath = appDir();
    scan.pickedmodel = base(name);
    ASSERT_EQ(solver::writectr(scan), "");

    Recorder rec;
    solver::RunState rs;
    ASSERT_EQ(solver::runbatch(rs, appDir(), rec, noop), 0);
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));

    const Tek tek = readTek(models / (std::string(name) + ".tek"), rs.eltypenodes);
    solver::GeomReader rd(base(name) + ".DAT");
    const solver::GeomHeader h = rd.header();
    EXPECT_EQ(h.nnodes, static_cast<int>(tek.xyz.size()) - 1);
    int span = 0;
    for (std::size_t e = 1; e < tek.elems.size(); ++e) {
      const auto& el = tek.elems[e];
      const auto [lo, hi] = std::minmax_element(el.begin() + 1, el.end());
      span = std::max(span, *hi - *lo);
    }
    EXPECT_EQ(h.halfband, rs.ndof * (span + 1));
    EXPECT_EQ(h.nelemrec, static_cast<int>(tek.elems.size()) - 1);

    for (std::size_t e = 1; e < tek.elems.size(); ++e) {
      const auto& el = tek.elems[e];
      solver::GeomRecord r;
      rd.next(r);
      ASSERT_EQ(r.type, el[0]);
      ASSERT_EQ(r.nodecount, static_cast<int>(el.size()) - 1);
      Vec3 c{};
      for (int k = 0; k < r.nodecount; ++k) {
        EXPECT_EQ(r.node[k], el[k + 1]);
        for (int i = 0; i < 3; ++i) c[i] += tek.xyz[el[k + 1]][i] / r.nodecount;
      }
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.centre[i], c[i], 1e-9);
      if (r.shape == solver::GeomShape::Line) {
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(r.cosines[i] * r.length, tek.xyz[el[2]][i] - tek.xyz[el[1]][i], 1e-9);
      }
      if (r.shape == solver::GeomShape::Quad) {
        EXPECT_NEAR(dot(r.xaxis, r.xaxis), 1, 1e-12);
        EXPECT_NEAR(dot(r.yaxis, r.yaxis), 1, 1e-12);
        EXPECT_NEAR(dot(r.xaxis, r.yaxis), 0, 1e-12);
        const double rr[4] = {-1, 1, 1, -1}, ss[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
          Vec3 d;
          for (int i = 0; i < 3; ++i) d[i] = tek.xyz[el[k + 1]][i] - c[i];
          const auto& m = r.quadmap;
          EXPECT_NEAR(m[0] * rr[k] + m[1] * ss[k] + m[2] * rr[k] * ss[k], dot(d, r.xaxis), 1e-9);
          EXPECT_NEAR(m[3] * rr[k] + m[4] * ss[k] + m[5] * rr[k] * ss[k], dot(d, r.yaxis), 1e-9);
        }
      }
    }
  }
}

}  // namespace
}  // namespace drivertest
