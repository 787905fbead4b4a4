// Small structures solved densely: membrane cantilevers in pure bending and
// square plates, on meshes of rectangles and of other shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "plate_fixtures.h"
#include "solver/elements/membranes.h"
#include "solver/elements/plates.h"

using namespace solver::elements;
using namespace platetest;

namespace {

using Bending = std::function<void(const QuadShape&, LocalMatrix&)>;

// The centre deflection of a square plate of side 1 on n x n elements of
// the given plate bending, all edges clamped, a unit load at the centre.
double clampedCentreDeflection(int n, const Bending& bending) {
  const Mesh m = grid(spaced(0, 1, n), spaced(0, 1, n));
  const GlobalMatrix k = assembleMesh(m, 3, [&](const QuadShape& s) {
    LocalMatrix tm{};
    bending(s, tm);
    return full(tm, 12);
  });
  std::vector<bool> fixed(k.n, false);
  std::vector<double> u(k.n, 0.0), f(k.n, 0.0);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      if (i == 0 || j == 0 || i == n || j == n)
        for (int d = 0; d < 3; ++d) fixed[3 * (j * (n + 1) + i) + d] = true;
  const int centre = (n / 2) * (n + 1) + n / 2;
  f[3 * centre] = 1;
  solve(k, fixed, f, u);
  return u[3 * centre];
}

}  // namespace

TEST(MembraneCantilever, IncompatibleModesBendExactly) {
  // One row of four 2.5 x 1 elements clamped at x = 0, end couple M as the
  // forces -+M/h at the two tip nodes.
  const double len = 10, h = 1, t = 0.1, e = 1000, nu = 0.3, moment = 2;
  const Mesh m = grid(spaced(0, len, 4), {0, h});
  for (double pls : {0.0, 1.0}) {
    SCOPED_TRACE(pls == 0 ? "plane stress" : "plane strain");
    const QuadMaterial mat{e, nu, t, pls};
    const GlobalMatrix k = assembleMesh(m, 2, [&](const QuadShape& s) {
      LocalMatrix tm{};
      membrane5(s, mat, tm);
      return full(tm, 8);
    });
    std::vector<bool> fixed(k.n, false);
    std::vector<double> u(k.n, 0.0), f(k.n, 0.0);
    for (int n : {0, 5}) fixed[2 * n] = fixed[2 * n + 1] = true;
    f[2 * 9] = -moment / h;  // top tip node
    f[2 * 4] = moment / h;   // bottom tip node
    solve(k, fixed, f, u);
    const double eEff = pls == 0 ? e : e / (1 - nu * nu);
    const double inertia = t * h * h * h / 12;
    const double v = moment * len * len / (2 * eEff * inertia);
    const double ut = moment * len * (h / 2) / (eEff * inertia);
    EXPECT_NEAR(u[2 * 4 + 1], v, 1e-9 * v);
    EXPECT_NEAR(u[2 * 9 + 1], v, 1e-9 * v);
    EXPECT_NEAR(u[2 * 4], ut, 1e-9 * ut);
    EXPECT_NEAR(u[2 * 9], -ut, 1e-9 * ut);
  }
}

TEST(MembraneCantilever, IrregularMeshesConvergeAsRectanglesDo) {
  // A cantilever 5 x 1 clamped at x = 0 under an end couple (nu = 0, so the
  // clamp holds no lateral strain back): the tip deflection M L^2 / (2 E I).
  // Meshes of 10 x 2, 20 x 4 and 40 x 8 elements of rectangles and with the
  // interior nodes moved at random by up to 8 % of the element size.
  const double len = 5, h = 1, t = 0.1, e = 1000, moment = 1;
  const double exact = moment * len * len / (2 * e * t * h * h * h / 12);
  struct Type {
    const char* name;
    void (*fn)(const QuadShape&, const QuadMaterial&, LocalMatrix&);
    double finest;  // bound of the error on the finest irregular mesh
  };
  const Type types[] = {{"type 4", membrane4, 0.01}, {"type 5", membrane5, 0.001}, {"type 12", membrane12, 0.01}};
  const QuadMaterial mat{e, 0, t, 0};
  for (const Type& type : types) {
    double last = 1;
    for (int n : {10, 20, 40}) {
      const int ny = n / 5;
      const Mesh regular = grid(spaced(0, len, n), spaced(0, h, ny));
      double err[2];
      for (int irregular = 0; irregular < 2; ++irregular) {
        const Mesh m = irregular ? disturbed(regular, n, ny, len / n, h / ny, 0.08, 11) : regular;
        const GlobalMatrix k = assembleMesh(m, 2, [&](const QuadShape& s) {
          LocalMatrix tm{};
          type.fn(s, mat, tm);
          return full(tm, 8);
        });
        std::vector<bool> fixed(k.n, false);
        std::vector<double> u(k.n, 0.0), f(k.n, 0.0);
        // The couple as the consistent nodal forces of the axial stress
        // -M y / I over the tip (times t: -12 M y / h^3), y from the middle.
        auto stress = [&](int j) { return -12 * moment / (h * h * h) * (m.nodes[j * (n + 1) + n].y - h / 2); };
        for (int j = 0; j <= ny; ++j) {
          const int root = j * (n + 1);
          fixed[2 * root] = fixed[2 * root + 1] = true;
        }
        for (int j = 0; j < ny; ++j) {
          const double seg = h / ny;
          f[2 * (j * (n + 1) + n)] += seg / 6 * (2 * stress(j) + stress(j + 1));
          f[2 * ((j + 1) * (n + 1) + n)] += seg / 6 * (stress(j) + 2 * stress(j + 1));
        }
        solve(k, fixed, f, u);
        double tipv = 0;
        for (int j = 0; j <= ny; ++j) tipv += u[2 * (j * (n + 1) + n) + 1] / (ny + 1);
        err[irregular] = (tipv - exact) / exact;
      }
      std::printf("%s %2d x %d: error %+.3f%% on rectangles, %+.3f%% irregular\n", type.name, n, ny,
                  100 * err[0], 100 * err[1]);
      SCOPED_TRACE(std::string(type.name) + ", " + std::to_string(n) + " elements along");
      EXPECT_LT(std::fabs(err[1]), last);
      last = std::fabs(err[1]);
    }
    EXPECT_LT(last, type.finest) << type.name;
  }
}

TEST(ClampedPlate, CentralLoadConvergesToPlateTheory) {
  // Square plate of side 1, all edges clamped, unit load at the centre:
  // w = 0.005612 P a^2 / D.
  const double e = 2.1e5, nu = 0.3, t = 0.002, side = 1;
  const QuadMaterial mat{e, nu, t, 0};
  const double dr = e * t * t * t / (12 * (1 - nu * nu));
  const double exact = 0.005612 * side * side / dr;
  const LocalMatrix w = referencePlateTable();
  struct Type {
    const char* name;
    Bending fn;
    double tol8;  // bound of the relative error with 8 x 8 elements
  };
  const std::vector<Type> types = {
      {"type 8", [&](const QuadShape& s, LocalMatrix& k) { bending8(s, mat, k); }, 0.05},
      {"type 9", [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMoment, s, mat, k); },
       0.015},
      {"type 10",
       [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMomentShear, s, mat, k); }, 0.015},
      {"type 11", [&](const QuadShape& s, LocalMatrix& k) { bending11(s, mat, w, k); }, 0.05},
  };
  for (const auto& type : types) {
    SCOPED_TRACE(type.name);
    double err[2];
    int idx = 0;
    for (int n : {8, 16}) {
      const double centre = clampedCentreDeflection(n, type.fn);
      err[idx++] = (centre - exact) / exact;
      std::printf("%s %dx%d: w = %.6g, plate theory %.6g, error %+.3f%%\n", type.name, n, n,
                  centre * dr / (side * side), 0.005612, 100 * err[idx - 1]);
    }
    EXPECT_LT(std::fabs(err[0]), type.tol8);
    EXPECT_LT(std::fabs(err[1]), std::fabs(err[0]));
  }
}

TEST(SimplySupportedPlate, IrregularMeshesConvergeAsRectanglesDo) {
  // A simply supported square plate of side 1 under a uniform pressure
  // (nodal loads by the elements' real areas), side over thickness 100:
  // the centre deflection against the thin-plate value 0.00406235 q a^4 / D,
  // on meshes of n x n rectangles and of the same with the interior nodes
  // (not the centre) moved at random by up to 8 % of the element size and
  // along curved grid lines (corners up to 17 degrees off a right angle).
  // The thick plate (type 6), too stiff on thin plates, is taken ten times
  // as thick and held against its own result on the rectangles.
  const double e = 2.1e5, nu = 0.3, t = 0.01, q = 1;
  const QuadMaterial mat{e, nu, t, 0}, thick{e, nu, 10 * t, 0};
  const double exact = 0.00406235 * q / (e * t * t * t / (12 * (1 - nu * nu)));
  const LocalMatrix table = referencePlateTable();
  struct Type {
    const char* name;
    Bending fn;
    double finest;  // bound of the error on the finest irregular meshes
    bool againstrectangles = false;
  };
  const std::vector<Type> types = {
      {"type 8", [&](const QuadShape& s, LocalMatrix& k) { bending8(s, mat, k); }, 0.005},
      {"type 9", [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMoment, s, mat, k); },
       0.005},
      {"type 10",
       [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMomentShear, s, mat, k); }, 0.005},
      {"type 11", [&](const QuadShape& s, LocalMatrix& k) { bending11(s, mat, table, k); }, 0.005},
      {"type 6", [&](const QuadShape& s, LocalMatrix& k) { bending6(s, thick, k); }, 0.005, true},
  };
  auto curved = [](Mesh m) {
    const double a = 0.15 / (2 * std::numbers::pi);
    for (Pt& p : m.nodes) {
      const double x = p.x, y = p.y;
      p.x = x + a * std::sin(std::numbers::pi * x) * std::sin(2 * std::numbers::pi * y);
      p.y = y + a * std::sin(std::numbers::pi * y) * std::sin(2 * std::numbers::pi * x);
    }
    return m;
  };
  for (const auto& type : types) {
    std::vector<double> coarse[2];  // |error| of the random and curved meshes by size
    for (int n : {4, 8, 16}) {
      const int centre = (n / 2) * (n + 1) + n / 2;
      const Mesh regular = grid(spaced(0, 1, n), spaced(0, 1, n));
      const Mesh meshes[3] = {regular, disturbed(regular, n, n, 1.0 / n, 1.0 / n, 0.08, 5, {centre}), curved(regular)};
      double w[3], err[3];
      for (int kind = 0; kind < 3; ++kind) {
        const Mesh& m = meshes[kind];
        const GlobalMatrix k = assembleMesh(m, 3, [&](const QuadShape& s) {
          LocalMatrix tm{};
          type.fn(s, tm);
          return full(tm, 12);
        });
        std::vector<bool> fixed(k.n, false);
        std::vector<double> u(k.n, 0.0), f(k.n, 0.0);
        for (int j = 0; j <= n; ++j)
          for (int i = 0; i <= n; ++i)
            if (i == 0 || j == 0 || i == n || j == n) fixed[3 * (j * (n + 1) + i)] = true;
        for (const auto& el : m.elements) {
          const QuadShape s = shapeOf({m.nodes[el[0]], m.nodes[el[1]], m.nodes[el[2]], m.nodes[el[3]]});
          const auto w = solver::elements::quadloadweights(
              {s.quadx[2], s.quadx[3], s.quadx[4], s.quady[2], s.quady[3], s.quady[4]});
          for (int c = 0; c < 4; ++c) f[3 * el[c]] += q * w[c];
        }
        solve(k, fixed, f, u);
        w[kind] = u[3 * centre];
      }
      for (int kind = 0; kind < 3; ++kind)
        err[kind] = type.againstrectangles ? w[kind] / w[0] - 1 : (w[kind] - exact) / exact;
      std::printf("%s %2d x %-2d: error %+.3f%% on rectangles, %+.3f%% random, %+.3f%% curved%s\n", type.name, n, n,
                  100 * err[0], 100 * err[1], 100 * err[2], type.againstrectangles ? " (against the rectangles)" : "");
      for (int kind = 1; kind < 3; ++kind) coarse[kind - 1].push_back(std::fabs(err[kind]));
    }
    // The finest irregular meshes come closest, and close.
    for (const auto& errors : coarse) {
      SCOPED_TRACE(type.name);
      EXPECT_LT(errors[2], errors[1]);
      EXPECT_LT(errors[2], errors[0]);
      EXPECT_LT(errors[2], type.finest);
    }
  }
}

TEST(SimplySupportedPlate, SkewedMeshesConverge) {
  // The plate of IrregularMeshesConvergeAsRectanglesDo on rows of
  // parallelograms leaning by 30 degrees in turn (every other row of nodes
  // moved along x by the element height times tan 30 degrees) and on
  // trapezoids whose parallel sides are 1 : 2 (every other node moved along
  // x by a third of the element width, in a chequerboard); the nodes on the
  // edges x = 0 and x = 1 and the centre stay. The thin plates converge to
  // the thin-plate value.
  const double e = 2.1e5, nu = 0.3, t = 0.01, q = 1;
  const QuadMaterial mat{e, nu, t, 0};
  const double exact = 0.00406235 * q / (e * t * t * t / (12 * (1 - nu * nu)));
  const LocalMatrix table = referencePlateTable();
  struct Type {
    const char* name;
    Bending fn;
  };
  const std::vector<Type> types = {
      {"type 8", [&](const QuadShape& s, LocalMatrix& k) { bending8(s, mat, k); }},
      {"type 9", [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMoment, s, mat, k); }},
      {"type 10",
       [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMomentShear, s, mat, k); }},
      {"type 11", [&](const QuadShape& s, LocalMatrix& k) { bending11(s, mat, table, k); }},
  };
  struct Layout {
    const char* name;
    double (*shift)(int i, int j);  // along x of node (i, j), in element widths
  };
  const Layout layouts[] = {
      {"zig-zag 30", [](int, int j) { return j % 2 ? std::tan(std::numbers::pi / 6) : 0.0; }},
      {"trapezoids", [](int i, int j) { return (i + j) % 2 ? 1.0 / 3 : 0.0; }},
  };
  for (const auto& type : types)
    for (const Layout& layout : layouts) {
      std::vector<double> errors;
      for (int n : {4, 8, 16}) {
        Mesh m = grid(spaced(0, 1, n), spaced(0, 1, n));
        for (int j = 0; j <= n; ++j)
          for (int i = 1; i < n; ++i) m.nodes[j * (n + 1) + i].x += layout.shift(i, j) / n;
        const GlobalMatrix k = assembleMesh(m, 3, [&](const QuadShape& s) {
          LocalMatrix tm{};
          type.fn(s, tm);
          return full(tm, 12);
        });
        std::vector<bool> fixed(k.n, false);
        std::vector<double> u(k.n, 0.0), f(k.n, 0.0);
        for (int j = 0; j <= n; ++j)
          for (int i = 0; i <= n; ++i)
            if (i == 0 || j == 0 || i == n || j == n) fixed[3 * (j * (n + 1) + i)] = true;
        for (const auto& el : m.elements) {
          const QuadShape s = shapeOf({m.nodes[el[0]], m.nodes[el[1]], m.nodes[el[2]], m.nodes[el[3]]});
          const auto w = solver::elements::quadloadweights(
              {s.quadx[2], s.quadx[3], s.quadx[4], s.quady[2], s.quady[3], s.quady[4]});
          for (int c = 0; c < 4; ++c) f[3 * el[c]] += q * w[c];
        }
        solve(k, fixed, f, u);
        errors.push_back(u[3 * ((n / 2) * (n + 1) + n / 2)] / exact - 1);
        std::printf("%s %-10s %2d x %-2d: error %+.3f%%\n", type.name, layout.name, n, n, 100 * errors.back());
      }
      // Each halving of the elements takes off about three quarters of the
      // error, as on rectangles.
      SCOPED_TRACE(std::string(type.name) + ", " + layout.name);
      EXPECT_LT(std::fabs(errors[1]), std::fabs(errors[0]) / 3);
      EXPECT_LT(std::fabs(errors[2]), std::fabs(errors[1]) / 3);
      EXPECT_LT(std::fabs(errors[2]), 0.006);
    }
}

TEST(ClampedPlate, ThickPlateTypesAgree) {
  // t/a = 0.1: the thick plate (type 6) and the assumed-moment plate with
  // shear (type 10) both add the shear deflection under the load.
  const QuadMaterial mat{2.1e5, 0.3, 0.1, 0};
  const double thick = clampedCentreDeflection(16, [&](const QuadShape& s, LocalMatrix& k) { bending6(s, mat, k); });
  const double shear = clampedCentreDeflection(
      16, [&](const QuadShape& s, LocalMatrix& k) { bending910(solver::Bending::AssumedMomentShear, s, mat, k); });
  EXPECT_NEAR(thick, shear, 0.02 * shear);
}
