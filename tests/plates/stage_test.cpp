// The four-node elements through the stiffness stage: geometry file in,
// banded matrix out, solved densely here.
#include <gtest/gtest.h>

#include <cstdio>

#include "stage_fixture.h"
#include "solver/elements/membranes.h"
#include "solver/elements/plates.h"

using namespace platetest;
using solver::StageError;

namespace {

// A rotation of the X-Y plane into a general orientation.
struct Frame {
  V3 ex, ey, ez;  // images of X, Y, Z
  V3 place(double x, double y) const {
    return {x * ex[0] + y * ey[0] + 0.3, x * ex[1] + y * ey[1] - 0.2, x * ex[2] + y * ey[2] + 1.1};
  }
};

Frame tilted() {
  // Rotation about (1, 2, 2)/3 by 40 degrees.
  const V3 a = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double c = std::cos(0.7), s = std::sin(0.7);
  auto rot = [&](V3 v) {
    const V3 axv = cross(a, v);
    const double ad = dot(a, v);
    return V3{v[0] * c + axv[0] * s + a[0] * ad * (1 - c), v[1] * c + axv[1] * s + a[1] * ad * (1 - c),
              v[2] * c + axv[2] * s + a[2] * ad * (1 - c)};
  };
  return {rot({1, 0, 0}), rot({0, 1, 0}), rot({0, 0, 1})};
}

const Frame kFlat{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

}  // namespace

TEST_F(StageRun, ShellPassesInTheirFreedoms) {
  // One type-8 unit square in the X-Y plane, six freedoms per node (E 12,
  // nu 0, t 1: D = 1, G t A = 6): bending in uz, rx, ry; membrane in ux,
  // uy; rz tied to the membrane's rotation, so that the four corners turned
  // together about Z over the membrane at rest take 1e-6 of G t A where
  // only the shell acts on them, G t A more where moments act on them too; no
  // part of the membrane couples with the bending.
  const Mesh mesh = grid({0, 1}, {0, 1});
  for (bool moments : {false, true}) {
    SCOPED_TRACE(moments ? "moments at the corners" : "the shell alone");
    QuadModel m = flatModel(mesh, 8, groupOf(12, 0, 1), [](double x, double y) { return kFlat.place(x, y); });
    if (moments) m.moments = {1, 2, 3, 4};
    Recorder rep;
    const GlobalMatrix k = run(m, 3, rep);
    EXPECT_NEAR(k.at(2, 2), 10, 1e-8);   // uz1
    EXPECT_NEAR(k.at(2, 3), 2, 1e-8);    // uz1-rx1: +dw/dy
    EXPECT_NEAR(k.at(2, 4), -2, 1e-8);   // uz1-ry1: -dw/dx
    EXPECT_NEAR(k.at(3, 3), 1.5, 1e-8);  // rx1
    double turn = 0;
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) turn += k.at(6 * a + 5, 6 * b + 5);
    EXPECT_NEAR(turn, (moments ? 6.0 : 0.0) + 6e-6, moments ? 1e-12 : 1e-15);
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        for (int d : {2, 3, 4}) EXPECT_EQ(k.at(6 * a + d, 6 * b), 0.0) << a << "-" << b << ", " << d;
    EXPECT_TRUE(rep.messages.empty());
  }
}

TEST_F(StageRun, ShellWithTwoCornersOnOneNodeTiesTheRotationsOfItsTriangle) {
  // One triangle of nodes 1 (0, 0), 2 (3, 0.5), 3 (1, 2) as a shell of type
  // 9 or 10 whose node list repeats each node in turn (E 12, nu 0, t 1,
  // area 2.75: D = 1, G t A = 16.5), with moments at its nodes or without.
  // Each of the three nodes' rotations about the normal counts once: the
  // three turned together over the membrane at rest take 1e-6 of G t A,
  // G t A more with the moments, as a quadrilateral's four corners do; and the
  // in-plane freedoms (ux, uy, rz) take the same matrix whichever node the
  // list repeats.
  const std::array<int, 4> lists[] = {{1, 2, 3, 3}, {1, 1, 2, 3}, {1, 2, 2, 3}};
  struct Case {
    int type;
    bool moments;
  };
  for (const auto [type, moments] : {Case{9, true}, Case{10, true}, Case{9, false}}) {
    std::vector<GlobalMatrix> k;
    for (const auto& list : lists) {
      SCOPED_TRACE("type " + std::to_string(type) + ", nodes " + std::to_string(list[0]) + "-" +
                   std::to_string(list[1]) + "-" + std::to_string(list[2]) + "-" + std::to_string(list[3]));
      QuadModel m;
      m.nodes = {{0, 0, 0}, {3, 0.5, 0}, {1, 2, 0}};
      m.elems = {{type, list, 1}};
      m.groups = {groupOf(12, 0, 1)};
      if (moments) m.moments = {1, 2, 3};
      Recorder rep;
      k.push_back(run(m, 3, rep));
      double turn = 0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) turn += k.back().at(6 * a + 5, 6 * b + 5);
      EXPECT_NEAR(turn, (moments ? 16.5 : 0.0) + 1.65e-5, moments ? 1e-10 : 1e-15);
    }
    const int inplane[] = {0, 1, 5};
    for (std::size_t r = 1; r < k.size(); ++r)
      for (int a = 0; a < 3; ++a)
        for (int p : inplane)
          for (int b = 0; b < 3; ++b)
            for (int q : inplane) {
              const int i = 6 * a + p, j = 6 * b + q;
              EXPECT_NEAR(k[r].at(i, j), k[0].at(i, j), 1e-12 * std::sqrt(k[0].at(i, i) * k[0].at(j, j)))
                  << "type " << type << ", list " << r + 1 << ": " << i << "-" << j;
            }
  }
}

TEST_F(StageRun, RigidMotionsOfATiltedElement) {
  // Every four-node type in a general orientation: a rigid motion gives no
  // forces, also about the normal of a shell.
  const Frame f = tilted();
  const Mesh mesh = grid({0, 2}, {0, 1.2});
  for (int type : {4, 5, 6, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const QuadModel m = flatModel(mesh, type, groupOf(200, 0.3, 0.1),
                                  [&](double x, double y) { return f.place(x, y); });
    Recorder rep;
    const GlobalMatrix k = run(m, 3, rep);
    double scale = 0;
    for (double v : k.a) scale = std::max(scale, std::fabs(v));
    const std::vector<std::pair<V3, V3>> motions = {
        {{1, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}}};
    for (const auto& [t, w] : motions) {
      std::vector<double> u(k.n);
      for (int n = 0; n < 4; ++n) {
        const V3 r = m.nodes[n];
        const V3 wr = cross(w, r);
        for (int d = 0; d < 3; ++d) {
          u[6 * n + d] = t[d] + wr[d];
          u[6 * n + 3 + d] = w[d];
        }
      }
      for (int i = 0; i < k.n; ++i) {
        double r = 0;
        for (int j = 0; j < k.n; ++j) r += k.at(i, j) * u[j];
        EXPECT_NEAR(r, 0.0, 1e-11 * scale) << "freedom " << i;
      }
    }
  }
}

TEST_F(StageRun, CantileverOfRectangularMembranes) {
  // Type-5 cantilever in the X-Z plane (three translations per node, Y held),
  // end couple: exact in plane stress and in plane strain.
  const double len = 10, h = 1, t = 0.1, e = 1000, nu = 0.3, moment = 2;
  const Mesh mesh = grid(spaced(0, len, 4), {0, h});
  for (double pls : {0.0, 1.0}) {
    SCOPED_TRACE(pls == 0 ? "plane stress" : "plane strain");
    const QuadModel m = flatModel(mesh, 5, groupOf(e, nu, t, pls),
                                  [](double x, double y) { return V3{x, 0, y}; });
    Recorder rep;
    const GlobalMatrix k = run(m, 0, rep);
    std::vector<bool> fixed(k.n, false);
    std::vector<double> u(k.n, 0.0), f(k.n, 0.0);
    for (int n = 0; n < 10; ++n) fixed[3 * n + 1] = true;
    for (int n : {0, 5})
      for (int d = 0; d < 3; ++d) fixed[3 * n + d] = true;
    f[3 * 9] = -moment / h;
    f[3 * 4] = moment / h;
    solve(k, fixed, f, u);
    const double eEff = pls == 0 ? e : e / (1 - nu * nu);
    const double v = moment * len * len / (2 * eEff * t * h * h * h / 12);
    EXPECT_NEAR(u[3 * 4 + 2], v, 1e-9 * v);
    EXPECT_NEAR(u[3 * 9 + 2], v, 1e-9 * v);
  }
}

TEST_F(StageRun, ClampedPlateInAGeneralPlane) {
  // 8 x 8 elements on a unit square, clamped, unit load along the normal at
  // the centre; six freedoms per node, the plate turned out of the X-Y plane.
  const double e = 2.1e5, nu = 0.3, t = 0.002;
  const double dr = e * t * t * t / (12 * (1 - nu * nu));
  const Frame f = tilted();
  const int n = 8;
  const Mesh mesh = grid(spaced(0, 1, n), spaced(0, 1, n));
  const int centre = (n / 2) * (n + 1) + n / 2;
  struct Case {
    int type;
    double error;  // measured relative error against 0.005612 P a^2 / D
  };
  for (const Case c : {Case{8, 0.03562}, Case{9, 0.00861}, Case{10, 0.00870}, Case{11, 0.03396}}) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const QuadModel m = flatModel(mesh, c.type, groupOf(e, nu, t),
                                  [&](double x, double y) { return f.place(x, y); });
    Recorder rep;
    const GlobalMatrix k = run(m, 3, rep);
    std::vector<bool> fixed(k.n, false);
    std::vector<double> u(k.n, 0.0), load(k.n, 0.0);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        if (i == 0 || j == 0 || i == n || j == n)
          for (int d = 0; d < 6; ++d) fixed[6 * (j * (n + 1) + i) + d] = true;
    for (int d = 0; d < 3; ++d) load[6 * centre + d] = f.ez[d];
    solve(k, fixed, load, u);
    const V3 uc = {u[6 * centre], u[6 * centre + 1], u[6 * centre + 2]};
    const double w = dot(uc, f.ez) * dr;
    std::printf("type %d, 8 x 8, through the stage: w D / (P a^2) = %.6f\n", c.type, w);
    EXPECT_NEAR(w, 0.005612 * (1 + c.error), 2e-7);
    EXPECT_NEAR(dot(uc, f.ex), 0, 1e-9 * std::fabs(w / dr));  // no in-plane motion
  }
}

TEST_F(StageRun, PlateTableOnlyWhenAType11ElementNeedsIt) {
  fs::remove(app / "PLAT.ELM");
  const Mesh mesh = grid({0, 1}, {0, 1});
  auto model = [&](int type) {
    return flatModel(mesh, type, groupOf(12, 0.3, 0.1), [](double x, double y) {
      return kFlat.place(x, y);
    });
  };
  {
    Recorder rep;
    EXPECT_NO_THROW(run(model(8), 3, rep));
    fs::remove(root / "model.MAT");
  }
  const std::string expected = "FILE NOT FOUND: " + (app / "PLAT.ELM").string();
  for (const char* content : {"", "short"}) {
    SCOPED_TRACE(*content ? "short file" : "missing file");
    if (*content) {
      // 143 numbers: one short.
      std::string text = plateTableText(referencePlateTable(), 12);
      text = text.substr(0, text.rfind(','));
      writeText(app / "PLAT.ELM", text);
    }
    Recorder rep;
    try {
      run(model(11), 3, rep);
      ADD_FAILURE() << "the stage ran without the plate table";
    } catch (const StageError& e) {
      EXPECT_EQ(e.errnum, 53);
    }
    EXPECT_EQ(rep.messages, std::vector<std::string>{expected});
    EXPECT_TRUE(rep.errors.empty());
    EXPECT_FALSE(fs::exists(root / "model.MAT"));
  }
}

TEST_F(StageRun, MaterialFaultsStopTheStage) {
  // Ratios without a material stop the stage by name, before an element
  // divides by zero (1 - nu^2, or 1 - 2 nu in plane strain).
  const Mesh mesh = grid({0, 1}, {0, 1});
  struct Case {
    const char* name;
    int type;
    std::array<double, 12> group;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"Poisson ratio 1", 4, groupOf(10, 1, 0.1), "group 1: Poisson's ratio 1 is outside -1 < ratio <= 0.5"},
      {"Poisson ratio -1, shell", 8, groupOf(10, -1, 0.1), "group 1: Poisson's ratio -1 is outside -1 < ratio <= 0.5"},
      {"plane strain, Poisson ratio 0.5", 4, groupOf(10, 0.5, 0.1, 1),
       "group 1: Poisson's ratio 0.5 is outside -1 < ratio < 0.5, the range of an elastic material in plane strain"},
      {"plane strain, Poisson ratio 0.5, type 5", 5, groupOf(10, 0.5, 0.1, 1),
       "group 1: Poisson's ratio 0.5 is outside -1 < ratio < 0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QuadModel m = flatModel(mesh, c.type, c.group, [](double x, double y) {
      return kFlat.place(x, y);
    });
    Recorder rep;
    try {
      run(m, 3, rep);
      ADD_FAILURE() << "not refused";
    } catch (const StageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    ASSERT_EQ(rep.errors.size(), 1u);
    ASSERT_FALSE(rep.messages.empty());
    EXPECT_EQ(rep.messages.back(), "CALCULATION STOPPED");
  }
}

TEST_F(StageRun, ElementsThatAddNothing) {
  const Mesh mesh = grid({0, 1}, {0, 1});
  auto allZero = [](const GlobalMatrix& k) {
    return std::all_of(k.a.begin(), k.a.end(), [](double v) { return v == 0.0; });
  };
  {
    // No extent along the local x axis: neither bending, rotation nor membrane.
    const QuadModel m = flatModel(mesh, 11, groupOf(10, 0.3, 0.1), [](double x, double y) {
      return kFlat.place(x, y);
    });
    Recorder rep;
    fs::remove(app / "PLAT.ELM");  // and the plate table is not needed
    EXPECT_TRUE(allZero(run(m, 3, rep, [](solver::GeomRecord& r) { r.quadmap[0] = 0; })));
  }
}

// A group without stiffness is refused, naming the group, rather than
// solved as elements that add nothing.
TEST_F(StageRun, AGroupWithoutModulusOrThicknessIsRefused) {
  const Mesh mesh = grid({0, 1}, {0, 1});
  struct Case {
    const char* name;
    int type, group;
    std::array<double, 12> props;
    const char* says;
  };
  const std::vector<Case> cases = {
      // Group 0 names no group: its row holds zeros.
      {"group 0", 4, 0, groupOf(10, 0.3, 0.1), "element record 1 refers to group 0, which is not defined"},
      {"modulus 0, assumed-moment plate", 9, 1, groupOf(0, 0.3, 0.1), "group 1: Young's modulus 0 is not positive"},
      {"negative thickness", 8, 1, groupOf(10, 0.3, -0.1), "group 1: thickness -0.1 is not positive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuadModel m = flatModel(mesh, c.type, c.props, [](double x, double y) { return kFlat.place(x, y); });
    m.elems[0].group = c.group;
    Recorder rep;
    try {
      run(m, 3, rep);
      ADD_FAILURE() << "not refused";
    } catch (const StageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}
