// Every element type code of the catalogue run through derbin's stages
// (geometry, stiffness, solution, stresses) on the smallest models it can
// carry, loaded so that every part of its stiffness carries load: a bar
// pulled (a type-17 bar pushed across as well), a beam bent in both of its
// planes, twisted and pulled, a plane element pulled, sheared and bent in
// its plane, a shell besides bent both ways and twisted as a plate, and
// sheared across where its plate has a transverse shear of its own. Its
// displacements and stresses are held to the closed form of its kind of
// element: a type that takes another type's routines, or none, or a part
// of its stiffness off by a factor or a sign, is caught here. A code
// without a row fails, so a new type needs one.
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "model/elementtypes.h"
#include "model/groupproperties.h"
#include "platform/io/numfmt.h"
#include "solver/driver/driver.h"
#include "stress/stressfixture.h"
#include "support/modelfiles.h"
#include "support/resultfiles.h"

namespace drivertest {
namespace {

constexpr double E = 210000, nu = 0.3;
constexpr double Gm = E / (2 * (1 + nu));  // shear modulus

struct Model {
  int anatype = 0;
  std::vector<std::array<double, 3>> nodes;
  std::vector<testmodel::TekElement> elements;
  testmodel::MltGroup group{"G", {}};
  std::vector<std::string> constraints;
  std::vector<std::vector<std::string>> loads;
};

std::string rec(int node, int code, double value) {
  return std::to_string(node) + "," + std::to_string(code) + "," + pio::fieldDouble(value);
}

// A bar of length L along X and area A, held at node 1, pulled at node 2
// by P (pushed where P < 0); the plane freedoms DX DY.
constexpr double L = 1000, A = 100, P = 1000;
Model bar(int code, double p) {
  Model m;
  m.anatype = 1;
  m.nodes = {{0, 0, 0}, {L, 0, 0}};
  m.elements = {{code, {1, 2}, 1}};
  m.group.prop = {E, nu, 0, A, 0, 0, 0, 0, 0, 0, 0, 0};
  m.constraints = {rec(1, 1, 0), rec(1, 2, 0), rec(2, 2, 0)};
  m.loads = {{rec(2, 1, p)}};
  return m;
}
Model pulledbar(int code) { return bar(code, P); }

// A gap of clearance G closed by a push: it moves by G before it carries.
constexpr double G = 0.1;
Model pushedgap(int code) {
  Model m = bar(code, -P);
  m.group.prop[model::kClearance - 1] = G;
  return m;
}

// A pushed bar beside an element of `code`, which adds nothing or is
// refused.
Model barbeside(int code) {
  Model m = bar(1, -P);
  m.elements.push_back({code, {1, 2}, 1});
  return m;
}

// A member's direction x and its section's axes y and z: y the
// horizontal normal (-x_Y, x_X, 0) normalised, z = x × y
// (model/localaxes.h). Along X, and turned: a plane frame's member along
// (3, 4, 0) / 5, a space frame's along (1, 2, 2) / 3.
using Vec = std::array<double, 3>;
struct Member {
  Vec x, y, z;
};
const Member& alongx() {
  static const Member m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  return m;
}
const Member& turnedinplane() {
  static const Member m{{0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1}};
  return m;
}
const Member& turnedinspace() {
  static const double r5 = std::sqrt(5.0);
  static const Member m{{1.0 / 3, 2.0 / 3, 2.0 / 3}, {-2 / r5, 1 / r5, 0}, {-2 / (3 * r5), -4 / (3 * r5), 5 / (3 * r5)}};
  return m;
}

// The loads `size` times v on the freedoms `first` to first + n - 1 of
// `node`.
std::vector<std::string> along(int node, int first, int n, const Vec& v, double size) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(rec(node, first + i, size * v[static_cast<std::size_t>(i)]));
  return out;
}

// A type-17 bar along the member under a tension N with its ends H apart
// across it, held at node 1 (DX DY): load case 1 pulls it by P, load case
// 2 pushes node 2 by P across it, along its lateral direction (the
// member's normal in the X-Y plane, -y), which its lateral stiffness
// carries: that of the string, N / L, and the secant stiffness of the
// offset ends, (1 - L / s) E A / L with s = sqrt(L^2 + H^2).
constexpr double N = 1e5, H = 100;
Model lateralbaralong(int code, const Member& a) {
  Model m = bar(code, P);
  m.nodes[1] = {L * a.x[0], L * a.x[1], L * a.x[2]};
  m.group.prop[model::kTension - 1] = N;
  m.group.prop[model::kLateralOffset - 1] = H;
  m.constraints = {rec(1, 1, 0), rec(1, 2, 0)};
  m.loads = {along(2, 1, 2, a.x, P), along(2, 1, 2, a.y, -P)};
  return m;
}
Model lateralbar(int code) { return lateralbaralong(code, alongx()); }
Model turnedlateralbar(int code) { return lateralbaralong(code, turnedinplane()); }

// A cantilever beam along the member, clamped at node 1, stiffer about its
// section's y than about z. At its tip load case 1 a force P along y
// (bending about z), load case 2 the force along z (bending about y), load
// case 3 a torque Mt about x, load case 4 a pull P.
constexpr double Ixx = 2e6, Wxx = 1e5, Iyy = 4e6, Wyy = 3e4, Izz = 1e6, Wzz = 2e4, Mt = P * L;
Model cantileveralong(int code, const Member& a) {
  Model m;
  m.anatype = 3;
  m.nodes = {{0, 0, 0}, {L * a.x[0], L * a.x[1], L * a.x[2]}};
  m.elements = {{code, {1, 2}, 1}};
  m.group.prop = {E, nu, 0, A, 0, 0, Ixx, Wxx, Iyy, Wyy, Izz, Wzz};
  m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
  m.loads = {along(2, 1, 3, a.y, P), along(2, 1, 3, a.z, P), along(2, 4, 3, a.x, Mt), along(2, 1, 3, a.x, P)};
  return m;
}
Model cantilever(int code) { return cantileveralong(code, alongx()); }
Model turnedcantilever(int code) { return cantileveralong(code, turnedinspace()); }
// The cantilever in a plane frame (DX DY RZ): load case 1 the force along
// y, load case 2 the pull.
Model planecantileveralong(int code, const Member& a) {
  Model m = cantileveralong(code, a);
  m.anatype = 2;
  m.constraints = testmodel::clamp(1, {1, 2, 6});
  m.loads = {along(2, 1, 2, a.y, P), along(2, 1, 2, a.x, P)};
  return m;
}
Model planecantilever(int code) { return planecantileveralong(code, alongx()); }
Model turnedplanecantilever(int code) { return planecantileveralong(code, turnedinplane()); }

// A square L x L of thickness t in the XY plane, nodes 1 to 4 counter-
// clockwise from the origin, as one four-node element or two triangles;
// the edge x = 0 held along X, node 1 along Y too. Load case 1 pulls the
// edge x = L by a stress S, free to contract across; load case 2 shears the
// square by S along its edges (u = 0, v = S x / Gm; what falls on the held
// freedoms goes to the supports); load case 3 bends it in its plane by the
// end moment of a stress from -S at y = 0 to S at y = L on the edge x = L
// (u = c x (y - L/2), v = -c x^2 / 2 - nu c (y - L/2)^2 / 2 + nu c L^2 / 8,
// c = 2 S / E L: the corners move by S L / E).
constexpr double T = 50, S = 100;
Model square(int code, int anatype, double t, std::vector<std::vector<int>> elements) {
  Model m;
  m.anatype = anatype;
  m.nodes = {{0, 0, 0}, {L, 0, 0}, {L, L, 0}, {0, L, 0}};
  for (auto& e : elements) m.elements.push_back({code, std::move(e), 1});
  m.group.prop = {E, nu, 0, t, 0, 0, 0, 0, 0, 0, 0, 0};
  m.constraints = {rec(1, 1, 0), rec(1, 2, 0), rec(4, 1, 0)};
  const double f = S * t * L / 2, b = S * t * L / 6;
  m.loads = {{rec(2, 1, f), rec(3, 1, f)},
             {rec(2, 1, -f), rec(2, 2, f), rec(3, 1, f), rec(3, 2, f), rec(4, 2, -f)},
             {rec(2, 1, -b), rec(3, 1, b)}};
  return m;
}
Model membrane(int code) { return square(code, 1, T, {{1, 2, 3, 4}}); }
Model triangles(int code) { return square(code, 1, T, {{1, 2, 3}, {1, 3, 4}}); }

// The square in plane strain, pulled (load case 1 alone).
Model planestrain(Model m) {
  m.group.prop[model::kStressCondition - 1] = 1;
  m.loads.resize(1);
  return m;
}
Model strainedmembrane(int code) { return planestrain(membrane(code)); }
Model strainedtriangles(int code) { return planestrain(triangles(code)); }

// The square as a shell, held at node 1 across the plane and about X and Y
// and at node 2 about X, which neither the membrane's load cases nor the
// bent plate move: one element of the thick plate (type 6), whose shear
// sees its rotations at its centre alone, has a fourth motion without
// strain (the rotations turning about that centre) that a third corner
// held across the plane would leave free. The thick plate is as thick as
// it is long (thinner, it is too stiff in bending, and says so), the
// others are thin.
double thickness(int code) { return code == 6 ? L : T; }
Model shell(int code) {
  Model m = square(code, 3, thickness(code), {{1, 2, 3, 4}});
  for (const char* r : {"1,3,0", "1,4,0", "1,5,0", "2,4,0"}) m.constraints.push_back(r);
  return m;
}
// The shell bent as a plate, a model of its own (a moment on a node ties
// the rotation about the normal to the membrane there, shell.h, which
// leaves the membrane exact to some 1e-6 only): load case 1 by a moment
// M = S t^2 / 6 per length on the edges x = 0 and x = L (bending stress S
// at its faces), load case 2 by the same on the edges y = 0 and y = L. The
// curvature 12 M / E t^3 along the bending is 2 c / L, and -2 nu c / L
// across it.
Model bentshell(int code) {
  Model m = shell(code);
  const double t = thickness(code), end = S * t * t / 6 * L / 2;
  m.loads = {{rec(1, 5, -end), rec(4, 5, -end), rec(2, 5, end), rec(3, 5, end)},
             {rec(1, 4, end), rec(2, 4, end), rec(3, 4, -end), rec(4, 4, -end)}};
  return m;
}
double halfcurvature(double t) { return S / (E * t); }  // c / L

// The thin plate twisted: held across its plane at nodes 1, 2 and 4 and
// pushed across at node 3 by P, the corner forces of a twisting moment
// P / 2 per length: w = k x y, k = P / 2 D (1 - nu), D = E t^3 / 12 (1 -
// nu^2).
Model twistedshell(int code) {
  Model m = square(code, 3, T, {{1, 2, 3, 4}});
  for (const char* r : {"1,3,0", "2,3,0", "4,3,0"}) m.constraints.push_back(r);
  m.loads = {{rec(3, 3, P)}};
  return m;
}

// The plate as thick as it is long as a cantilever, Poisson's ratio 0 (a
// beam of width L and depth L), clamped along x = 0; the edge x = L carries
// a shear Q = S L^2 spread evenly along it: Q / 2 at each corner with the
// moments +-Q L / 12 about X that an even load gives corners whose edges
// bend as cubics. Its tip moves Q L^3 / 3 E I, I = L^4 / 12, and by
// Q L / (5/6 G L^2) more (G = E / 2) where the plate has the shear
// flexibility of its moments (type 10); its root bending stress is 6 Q / L^2.
constexpr double Q = S * L * L;
Model cantileverplate(int code) {
  Model m = square(code, 3, L, {{1, 2, 3, 4}});
  m.group.prop[model::kPoisson - 1] = 0;
  m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5});
  for (const std::string& r : testmodel::clamp(4, {1, 2, 3, 4, 5})) m.constraints.push_back(r);
  m.loads = {{rec(2, 3, Q / 2), rec(2, 4, Q * L / 12), rec(3, 3, Q / 2), rec(3, 4, -Q * L / 12)}};
  return m;
}

// The thick plate in a constant transverse shear: clamped along x = 0, the
// edge x = L carrying a shear S t per length, balanced by a moment S t per
// area about Y spread over the nodes (S t L^2 / 4 each): it moves across
// by S x / Gm, turning and bending nowhere.
Model shearedplate(int code) {
  Model m = cantileverplate(code);
  m.group.prop[model::kPoisson - 1] = nu;
  const double t = L, edge = S * t * L / 2, moment = S * t * L * L / 4;
  m.loads = {{rec(2, 3, edge), rec(3, 3, edge), rec(2, 5, moment), rec(3, 5, moment)}};
  return m;
}

// A node on a spring (analysis type 3): stiffnesses Kx, Ky, Kz along the
// axes with a coupling Kc of X and Y, Kr, 2 Kr and 3 Kr about them. Load
// case 1 pulls it along X by P, load case 2 pushes it along Z by P and
// turns it about X, Y and Z by Mt.
constexpr double Kx = 2000, Ky = 3000, Kz = 5000, Kc = 1000, Kr = 1e9;
Model spring(int code) {
  Model m;
  m.anatype = 3;
  m.nodes = {{0, 0, 0}};
  m.elements = {{code, {1}, 1}};
  const double k[6] = {Kx, Ky, Kz, Kr, 2 * Kr, 3 * Kr};
  for (std::size_t i = 0; i < 6; ++i) m.group.spring[7 * i] = k[i];
  m.group.spring[1] = m.group.spring[6] = Kc;
  m.loads = {{rec(1, 1, P)}, {rec(1, 3, P), rec(1, 4, Mt), rec(1, 5, Mt), rec(1, 6, Mt)}};
  return m;
}

// A displacement of a load case (node, freedom counted from 1 among the
// node's) and a stress component of the records of a load case at a node
// (0: at every node). A value is held to 1e-9 of itself; a value of 0 to
// 1e-9 of the largest of its kind in the load case (1 where all are 0).
struct Disp {
  int lc, node, dof;
  double value;
};
struct Stress {
  int lc, node, comp;
  double value;
};
enum Comp { Sx = 0, Sy = 1, Sxy = 3, Sxz = 4, Sbx = 6, Sby = 7, Sbz = 8, Stx = 9 };

// One model of a type and what its run gives.
struct Loading {
  Model (*model)(int code);
  std::vector<Disp> disp;
  std::vector<Stress> stress;
};

struct Row {
  int code;
  std::vector<Loading> loadings;
  // Its records in the geometry file, which the stages take up one by one.
  int records;
  // The file of its stresses (".LES" or ".NSR"), or none: the other file
  // holds no record.
  const char* stressfile;
  // A part of a message of its runs, or none: the runs say nothing.
  const char* notice;
  bool refused = false;  // the run is refused, saying `notice`
};

// A list of checks joined with more.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr double kAxial = P * L / (E * A);  // P L / E A
constexpr double kStretch = S * L / E;      // S L / E

const std::vector<Row>& rows() {
  static const std::vector<Row> r = [] {
    // The plane square (load cases 1 to 3 of `square`); a shell's membrane
    // gives the same.
    const std::vector<Disp> pulled = {
        {1, 2, 1, kStretch}, {1, 3, 1, kStretch}, {1, 4, 2, -nu * kStretch}, {1, 3, 2, -nu * kStretch}};
    const std::vector<Stress> uniform = {{1, 0, Sx, S}, {1, 0, Sy, 0}, {1, 0, Sxy, 0}};
    const double slide = S * L / Gm;
    const std::vector<Disp> sheared = {{2, 2, 1, 0}, {2, 2, 2, slide}, {2, 3, 1, 0}, {2, 3, 2, slide}, {2, 4, 2, 0}};
    const std::vector<Stress> shearstress = {{2, 0, Sx, 0}, {2, 0, Sy, 0}, {2, 0, Sxy, S}};
    // Bent in its plane, the corners move by f S L / E: f = 1 with the
    // incompatible modes, which take the bending exactly; the bilinear
    // element (no strain but u = c x y in its bending mode, and a shear
    // strain c x beside the bending strain c y) takes
    // f = 1 / (1 / (1 - nu^2) + 1 / 2 (1 + nu)) of it, with the stresses
    // f S (1, nu) / (1 - nu^2) and the shear f S / 2 (1 + nu) at its corners.
    auto bentinplane = [](double f) {
      const double d = f * kStretch;
      return std::vector<Disp>{{3, 2, 1, -d}, {3, 3, 1, d}, {3, 2, 2, -d}, {3, 3, 2, -d}, {3, 4, 2, 0}};
    };
    const double bilinear = 1 / (1 / (1 - nu * nu) + 1 / (2 * (1 + nu)));
    const std::vector<Stress> bendingexact = {{3, 1, Sx, -S}, {3, 2, Sx, -S}, {3, 3, Sx, S}, {3, 4, Sx, S},
                                              {3, 0, Sy, 0},  {3, 0, Sxy, 0}};
    const double bx = bilinear * S / (1 - nu * nu), by = nu * bx, bs = bilinear * S / (2 * (1 + nu));
    const std::vector<Stress> bendingbilinear = {
        {3, 1, Sx, -bx}, {3, 2, Sx, -bx}, {3, 3, Sx, bx}, {3, 4, Sx, bx}, {3, 1, Sy, -by}, {3, 2, Sy, -by},
        {3, 3, Sy, by},  {3, 4, Sy, by},  {3, 1, Sxy, -bs}, {3, 2, Sxy, bs}, {3, 3, Sxy, bs}, {3, 4, Sxy, -bs}};
    // Pulled in plane strain: the stretch (1 - nu^2) S / E, the contraction
    // nu (1 + nu) S / E.
    const std::vector<Disp> strained = {{1, 2, 1, (1 - nu * nu) * kStretch},
                                        {1, 3, 1, (1 - nu * nu) * kStretch},
                                        {1, 4, 2, -nu * (1 + nu) * kStretch},
                                        {1, 3, 2, -nu * (1 + nu) * kStretch}};
    const std::vector<Stress> strainedstress = {{1, 0, Sx, S}, {1, 0, Sy, 0}};

    const Loading pulledsheared{membrane, pulled + sheared, uniform + shearstress};
    const Loading pulledshearedtriangles{triangles, pulled + sheared, uniform + shearstress};
    const Loading strainedpull{strainedmembrane, strained, strainedstress};
    const Loading strainedpulltriangles{strainedtriangles, strained, strainedstress};
    auto bilinearmembrane = [&](Model (*model)(int)) {
      return Loading{model, pulled + sheared + bentinplane(bilinear), uniform + shearstress + bendingbilinear};
    };
    auto modesmembrane = [&](Model (*model)(int)) {
      return Loading{model, pulled + sheared + bentinplane(1), uniform + shearstress + bendingexact};
    };

    // The plate bent along X (load case 1) and along Y (load case 2).
    auto bent = [](double t) {
      const double c = halfcurvature(t) * L;
      return Loading{bentshell,
                     {{1, 2, 5, 2 * c},
                      {1, 3, 5, 2 * c},
                      {1, 4, 4, 2 * nu * c},
                      {1, 2, 3, -c * L},
                      {1, 3, 3, -(1 - nu) * c * L},
                      {1, 4, 3, nu * c * L},
                      {2, 3, 4, -2 * c},
                      {2, 4, 4, -2 * c},
                      {2, 2, 5, -2 * nu * c},
                      {2, 4, 3, -c * L},
                      {2, 3, 3, -(1 - nu) * c * L},
                      {2, 2, 3, nu * c * L}},
                     {{1, 0, Sby, S}, {1, 0, Sbx, 0}, {1, 0, Sx, 0}, {2, 0, Sbx, S}, {2, 0, Sby, 0}, {2, 0, Sx, 0}}};
    };
    const double k = P / (2 * (E * T * T * T / (12 * (1 - nu * nu))) * (1 - nu));
    const Loading twisted{twistedshell,
                          {{1, 3, 3, k * L * L},
                           {1, 2, 4, k * L},
                           {1, 3, 4, k * L},
                           {1, 3, 5, -k * L},
                           {1, 4, 5, -k * L},
                           {1, 2, 5, 0},
                           {1, 4, 4, 0}},
                          {}};
    // The cantilever plate: its tip moves Q L^3 / 3 E I (and Q L / (5/6 G
    // L^2) more with the shear, G = E / 2 at Poisson's ratio 0) and turns by
    // Q L^2 / 2 E I.
    auto cantilevered = [](bool shear) {
      const double I = L * L * L * L / 12, turn = -Q * L * L / (2 * E * I);
      const double tip = Q * L * L * L / (3 * E * I) + (shear ? Q * L / (5.0 / 6 * E / 2 * L * L) : 0);
      return Loading{cantileverplate,
                     {{1, 2, 3, tip}, {1, 3, 3, tip}, {1, 2, 5, turn}, {1, 3, 5, turn}},
                     {{1, 1, Sby, -6 * Q / (L * L)}, {1, 4, Sby, -6 * Q / (L * L)}, {1, 2, Sby, 0}, {1, 3, Sby, 0}}};
    };
    const Loading shearedacross{
        shearedplate,
        {{1, 2, 3, slide}, {1, 3, 3, slide}, {1, 2, 4, 0}, {1, 2, 5, 0}, {1, 3, 4, 0}, {1, 3, 5, 0}},
        {{1, 0, Sbx, 0}, {1, 0, Sby, 0}}};

    // A vector of `size` along v on the freedoms `first` to first + n - 1
    // of node 2.
    auto moves = [](int lc, int first, int n, const Vec& v, double size) {
      std::vector<Disp> d;
      for (int i = 0; i < n; ++i) d.push_back({lc, 2, first + i, size * v[static_cast<std::size_t>(i)]});
      return d;
    };
    const double lateral = N / L + (1 - L / std::hypot(L, H)) * E * A / L;
    auto lateralchecks = [&](Model (*model)(int), const Member& a) {
      return Loading{model, moves(1, 1, 2, a.x, kAxial) + moves(2, 1, 2, a.y, -P / lateral), {}};
    };
    const std::vector<Stress> pushedstress = {{1, 0, Sx, -P / A}};
    // The cantilever: the tip moves P L^3 / 3 E I and turns by P L^2 / 2 E I
    // in each plane, turns by Mt L / Gm J, stretches by P L / E A.
    const double bendz = P * L * L * L / (3 * E * Izz), turnz = P * L * L / (2 * E * Izz);
    const double bendy = P * L * L * L / (3 * E * Iyy), turny = P * L * L / (2 * E * Iyy);
    const Vec none{};
    auto beamchecks = [&](Model (*model)(int), const Member& a) {
      return Loading{model,
                     moves(1, 1, 3, a.y, bendz) + moves(1, 4, 3, a.z, turnz) + moves(2, 1, 3, a.z, bendy) +
                         moves(2, 4, 3, a.y, -turny) + moves(3, 4, 3, a.x, Mt * L / (Gm * Ixx)) +
                         moves(3, 1, 3, none, 0) + moves(4, 1, 3, a.x, kAxial) + moves(4, 4, 3, none, 0),
                     {{1, 1, Sbz, -P * L / Wzz},
                      {1, 2, Sbz, 0},
                      {1, 0, Sxy, P / A},
                      {1, 0, Sby, 0},
                      {2, 1, Sby, -P * L / Wyy},
                      {2, 2, Sby, 0},
                      {2, 0, Sxz, P / A},
                      {2, 0, Sbz, 0},
                      {3, 0, Stx, Mt / Wxx},
                      {3, 0, Sx, 0},
                      {4, 0, Sx, P / A},
                      {4, 0, Stx, 0}}};
    };
    auto planebeamchecks = [&](Model (*model)(int), const Member& a) {
      return Loading{model,
                     moves(1, 1, 2, a.y, bendz) + std::vector<Disp>{{1, 2, 3, turnz}} + moves(2, 1, 2, a.x, kAxial),
                     {{1, 1, Sbz, -P * L / Wzz}, {1, 2, Sbz, 0}, {1, 0, Sxy, P / A}, {2, 0, Sx, P / A}}};
    };
    const double det = Kx * Ky - Kc * Kc;
    const Loading sprung{spring,
                         {{1, 1, 1, P * Ky / det},
                          {1, 1, 2, -P * Kc / det},
                          {1, 1, 3, 0},
                          {2, 1, 3, P / Kz},
                          {2, 1, 4, Mt / Kr},
                          {2, 1, 5, Mt / (2 * Kr)},
                          {2, 1, 6, Mt / (3 * Kr)},
                          {2, 1, 1, 0}},
                         {}};

    // Type 13 and the triangles are bent in their plane too, without a
    // closed form of their own. The thick plate (type 6) is held to
    // constant curvatures and a constant shear: its shear takes the terms
    // of the deflection at four points and those of the rotations at the
    // centre, which a constant twist or a moment that varies strains beyond
    // the plate's own shear (in a constant twist one element as thick as it
    // is long turns by a quarter of the plate's twist, 16 x 16 by 99 %).
    std::vector<Row> t = {
        // code, its models with their displacements and stresses, geometry records, stress file, notice
        {0, {{barbeside, {}, {}}}, 0, nullptr, "type 0 is out of range", true},
        {1, {{pulledbar, {{1, 2, 1, kAxial}}, {{1, 0, Sx, P / A}}}}, 1, ".LES", nullptr},
        {2, {pulledshearedtriangles, strainedpulltriangles}, 2, ".NSR", nullptr},
        {3, {pulledshearedtriangles, strainedpulltriangles}, 2, ".NSR", "NOT SUPPORTED"},
        {4, {bilinearmembrane(membrane), strainedpull}, 1, ".NSR", nullptr},
        {5, {modesmembrane(membrane), strainedpull}, 1, ".NSR", nullptr},
        {6, {bilinearmembrane(shell), bent(L), shearedacross}, 1, ".NSR", nullptr},
        {7,
         {beamchecks(cantilever, alongx()), beamchecks(turnedcantilever, turnedinspace()),
          planebeamchecks(planecantilever, alongx()), planebeamchecks(turnedplanecantilever, turnedinplane())},
         1,
         ".LES",
         nullptr},
        {8, {bilinearmembrane(shell), bent(T), twisted, cantilevered(false)}, 1, ".NSR", nullptr},
        {9, {modesmembrane(shell), bent(T), twisted, cantilevered(false)}, 1, ".NSR", nullptr},
        {10, {modesmembrane(shell), bent(T), twisted, cantilevered(true)}, 1, ".NSR", nullptr},
        {11, {bilinearmembrane(shell), bent(T), twisted, cantilevered(false)}, 1, ".NSR", nullptr},
        {12, {bilinearmembrane(membrane), strainedpull}, 1, ".NSR", nullptr},
        {13, {pulledsheared, strainedpull}, 4, ".NSR", nullptr},
        {14, {{pushedgap, {{1, 2, 1, -G - kAxial}}, pushedstress}}, 1, ".LES", nullptr},
        {15, {{barbeside, {{1, 2, 1, -kAxial}}, pushedstress}}, 1, ".LES", nullptr},
        {16, {sprung}, 1, nullptr, nullptr},
        {17, {lateralchecks(lateralbar, alongx()), lateralchecks(turnedlateralbar, turnedinplane())}, 1, nullptr, nullptr},
    };
    return t;
  }();
  return r;
}

// The stress records of a ".LES" (two lines an element: its number and end
// nodes, then the 13 components of each end) or a ".NSR" (a line a record:
// element, node, group, type and the components), by load case: the node
// and its components.
struct NodeStress {
  int node;
  std::vector<double> s;
};
std::vector<std::vector<NodeStress>> stressrecords(const fs::path& file) {
  const bool les = file.extension() == ".LES";
  std::vector<std::vector<NodeStress>> out;
  for (const stresstest::Block& b : stresstest::readBlocks(file)) {
    std::vector<NodeStress> lc;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const stresstest::Record& r = b[i];
      if (les && i + 1 < b.size()) {
        lc.push_back({static_cast<int>(r[1]), {r.begin() + 4, r.end()}});
        lc.push_back({static_cast<int>(r[2]), b[++i]});
      } else if (!les) {
        lc.push_back({static_cast<int>(r[1]), {r.begin() + 4, r.end()}});
      }
    }
    out.push_back(std::move(lc));
  }
  return out;
}

int freedoms(int anatype) { return anatype == 1 ? 2 : anatype == 3 ? 6 : 3; }

// What a value of 0 is held to in load case `lc` of `checks`.
template <typename Check>
double scaleof(const std::vector<Check>& checks, int lc) {
  double scale = 0;
  for (const Check& c : checks)
    if (c.lc == lc) scale = std::max(scale, std::fabs(c.value));
  return scale > 0 ? scale : 1;
}
template <typename Check>
double tolerance(const std::vector<Check>& checks, const Check& c) {
  return 1e-9 * (c.value != 0 ? std::fabs(c.value) : scaleof(checks, c.lc));
}

// A run of the model m as `base`, with the run flags after the analysis
// type: its exit status, what it said (one message a line) and its run
// state.
struct Ran {
  int rc = 0;
  std::string said;
  bool quiet = true;  // no message
  solver::RunState rs;
};
Ran runmodel(const testfolders::DerbinFolder& folder, const fs::path& base, const Model& m, const std::string& flags) {
  testmodel::writeTek(base, m.nodes, m.elements);
  testmodel::writeMlt(base, {m.group});
  testmodel::writeVpl(base, m.constraints);
  testmodel::writeNodalLoadCases(base, m.loads);
  testfolders::writeControl(folder.app, base.string(), "0,0," + std::to_string(m.anatype) + "," + flags);
  Recorder rec;
  Ran out;
  out.rc = solver::runbatch(out.rs, folder.app.string() + "/", rec);
  for (const auto& t : rec.messages) out.said += t + "\n";
  for (const auto& t : rec.details) out.said += t + "\n";
  out.quiet = rec.messages.empty();
  return out;
}

// Runs one model of the row's type `code` and checks its results.
void runloading(const testfolders::DerbinFolder& folder, const Row& row, const Loading& loading, int code) {
  const Model m = loading.model(code);
  const fs::path base = folder.models / ("t" + std::to_string(code));
  const Ran ran = runmodel(folder, base, m, "0,1,1,1,1");
  const int rc = ran.rc;
  const std::string& said = ran.said;
  const solver::RunState& rs = ran.rs;
  if (row.refused) {
    EXPECT_NE(rc, 0);
    EXPECT_NE(said.find(row.notice), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(base.string() + ".RVP"));
    return;
  }
  ASSERT_EQ(rc, 0) << said;
  EXPECT_EQ(rs.nelemrec, row.records);
  if (row.notice == nullptr)
    EXPECT_TRUE(ran.quiet) << said;
  else
    EXPECT_NE(said.find(row.notice), std::string::npos) << said;

  const int ndof = freedoms(m.anatype);
  const auto rvp = testresults::readRvp(base.string() + ".RVP", static_cast<int>(m.nodes.size()), ndof);
  ASSERT_EQ(rvp.size(), m.loads.size());
  for (const Disp& d : loading.disp)
    EXPECT_NEAR(rvp.at(static_cast<std::size_t>(d.lc - 1)).at(static_cast<std::size_t>((d.node - 1) * ndof + d.dof - 1)),
                d.value, tolerance(loading.disp, d))
        << "load case " << d.lc << ", node " << d.node << ", freedom " << d.dof;

  for (const char* ext : {".LES", ".NSR"}) {
    const auto records = stressrecords(base.string() + ext);
    ASSERT_EQ(records.size(), m.loads.size()) << ext;
    const bool its = row.stressfile != nullptr && std::string(ext) == row.stressfile;
    for (std::size_t lc = 0; lc < records.size(); ++lc) {
      EXPECT_EQ(records[lc].empty(), !its) << ext << ", load case " << lc + 1;
      for (const Stress& s : loading.stress) {
        if (!its || s.lc != static_cast<int>(lc) + 1) continue;
        for (const NodeStress& r : records[lc]) {
          if (s.node != 0 && r.node != s.node) continue;
          EXPECT_NEAR(r.s.at(static_cast<std::size_t>(s.comp)), s.value, tolerance(loading.stress, s))
              << ext << ", load case " << s.lc << ", node " << r.node << ", component " << s.comp;
        }
      }
    }
  }
}

class EveryType : public ::testing::Test {
 protected:
  void SetUp() override { folder = testfolders::derbinFolder("everytype", false); }
  void TearDown() override { fs::remove_all(folder.root); }
  testfolders::DerbinFolder folder;
};

TEST_F(EveryType, RunsItsSmallestModelToTheClosedForm) {
  for (int code = 0; code <= model::kLastElementType; ++code) {
    SCOPED_TRACE("type " + std::to_string(code));
    const Row* row = nullptr;
    for (const Row& r : rows())
      if (r.code == code) row = &r;
    if (row == nullptr) {
      ADD_FAILURE() << "no model for type " << code << ": give it a row";
      continue;
    }
    for (std::size_t i = 0; i < row->loadings.size(); ++i) {
      SCOPED_TRACE("model " + std::to_string(i + 1));
      runloading(folder, *row, row->loadings[i], code);
    }
  }
}

TEST_F(EveryType, APoissonRatioOutsideTheElementsLawIsRefusedByName) {
  // Poisson's ratio of an elastic material lies above -1 and at most 0.5,
  // below it in plane strain. 0.7, and 0.5 in plane strain, were solved
  // without a word, a ratio of 1e6 was called a mechanism. Refused now by
  // every element that reads it, naming the group, as a modulus below 0
  // is; a bar, which does not read it, is solved.
  struct Case {
    const char* name;
    Model (*model)(int code);
    int code;
    double ratio;
    bool refused;
  };
  const Case cases[] = {
      {"bar", pulledbar, 1, 5.0, false},
      {"triangles in plane stress", triangles, 2, 0.5, false},
      {"triangles in plane stress", triangles, 2, 0.7, true},
      {"triangles in plane strain", strainedtriangles, 2, 0.5, true},
      {"membrane in plane stress", membrane, 4, -1.0, true},
      {"membrane in plane strain", strainedmembrane, 5, 0.4999, false},
      {"membrane in plane strain", strainedmembrane, 5, 0.5, true},
      {"four triangles in plane stress", membrane, 13, 0.7, true},
      {"shell", shell, 9, 0.5, false},
      {"shell", shell, 8, 0.7, true},
      {"thick shell", shell, 6, -1.0, true},
      {"beam", cantilever, 7, 0.5, false},
      {"beam", cantilever, 7, 1e6, true},
      {"beam", cantilever, 7, -1.5, true},
  };
  for (const Case& c : cases) {
    std::ostringstream trace;
    trace << c.name << ", type " << c.code << ", ratio " << c.ratio;
    SCOPED_TRACE(trace.str());
    Model m = c.model(c.code);
    m.group.prop[model::kPoisson - 1] = c.ratio;
    const fs::path base = folder.models / "nu";
    const Ran ran = runmodel(folder, base, m, "0,1,1,0,0");
    const std::string& said = ran.said;
    EXPECT_EQ(ran.rc != 0, c.refused) << said;
    EXPECT_EQ(fs::exists(base.string() + ".RVP"), !c.refused);
    if (c.refused) {
      std::ostringstream named;
      named << "group 1: Poisson's ratio " << c.ratio << " is outside -1 < ratio ";
      EXPECT_NE(said.find(named.str()), std::string::npos) << said;
      EXPECT_EQ(said.find("MECHANISM"), std::string::npos) << said;
    }
    fs::remove(base.string() + ".RVP");
  }
}

}  // namespace
}  // namespace drivertest
