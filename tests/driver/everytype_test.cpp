// Every element type code of the catalogue run through derbin's stages
// (geometry, stiffness, masses, solution, stresses) on the smallest models
// it can carry, loaded so that every part of its stiffness carries load: a
// bar pulled (a type-17 bar pushed across as well), a beam bent in both of
// its planes, twisted and pulled, a plane element pulled, sheared and bent
// in its plane, a shell besides bent both ways and twisted as a plate, and
// sheared across where its plate has a transverse shear of its own. Each
// plane element is run on shapes that are not rectangles too (a general
// quadrilateral, skewed triangles, a leaning parallelogram), on which the
// closed forms of rectangles do not serve, against the states it takes
// exactly on any such shape; each element's masses are held to its mass
// and the place of its centre, and its element loads to their resultant
// and moment. Its displacements and stresses are held to the closed form
// of its kind of element: a type that takes another type's routines, or
// none, or a part of its stiffness off by a factor or a sign, is caught
// here. A code without a row fails, so a new type needs one. Every row's
// first model is run once more held at every freedom under an
// acceleration of its element masses, whose reactions are held to the
// masses' closed form: their resultant, and a beam's consistent end
// moments.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "model/elementtypes.h"
#include "model/groupproperties.h"
#include "model/loadcasekinds.h"
#include "platform/io/numfmt.h"
#include "solver/driver/driver.h"
#include "stress/stressfixture.h"
#include "support/modelfiles.h"
#include "support/resultfiles.h"

namespace drivertest {
namespace {

constexpr double E = 210000, nu = 0.3;
constexpr double Gm = E / (2 * (1 + nu));  // shear modulus
constexpr double Rho = 7.85e-9;            // specific mass of every group

struct Model {
  int anatype = 0;
  std::vector<std::array<double, 3>> nodes;
  std::vector<testmodel::TekElement> elements;
  testmodel::MltGroup group{"G", {}};
  std::vector<std::string> constraints;
  std::vector<std::vector<std::string>> loads;
  // The element loads of each load case ("element,direction,value"); none
  // where not given.
  std::vector<std::vector<std::string>> elementloads;
  // The type and parameters of each load case ("type,p1,...,p5"); applied
  // loads where not given.
  std::vector<std::string> kinds;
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
  m.group.prop = {E, nu, Rho, A, 0, 0, 0, 0, 0, 0, 0, 0};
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
  m.group.prop = {E, nu, Rho, A, 0, 0, Ixx, Wxx, Iyy, Wyy, Izz, Wzz};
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
  // A plane frame bends with I zz alone: I yy below it, which a run that
  // took it instead would show, and which is no weaker axis to be named.
  m.group.prop[8] = Izz / 4;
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
  m.group.prop = {E, nu, Rho, t, 0, 0, 0, 0, 0, 0, 0, 0};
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

// ---- shapes that are not rectangles ----------------------------------------
// Corners counterclockwise in the XY plane, corner 1 at the origin: a
// general quadrilateral (no two sides parallel; side 1-2 along X) and a
// parallelogram leaning by 3/10 of its height along X. Neither takes the
// closed forms of rectangles, and the general one has both cross terms of
// its map's Jacobian. A plane element on any such shape takes a constant
// strain exactly, and a plate of types 8 to 11 a constant curvature; the
// elements with the incompatible modes (5, 9, 10) take the bending of a
// parallelogram about the axis along its sides exactly, whose displacements
// are quadratic in its own coordinates.
using Point = std::array<double, 2>;
using Outline = std::array<Point, 4>;
const Outline kGeneral = {{{0, 0}, {1100, 0}, {900, 950}, {-150, 800}}};
const Outline kLeaning = {{{0, 0}, {L, 0}, {1.3 * L, L}, {0.3 * L, L}}};
// The thick plate (type 6) is thicker than the longest side of either.
constexpr double kThickPlate = 1200;

// The area of a polygon whose corners run counterclockwise, and its
// centroid (the shoelace sums).
struct Polygon {
  double area = 0;
  Point centroid{};
};
Polygon polygon(const std::vector<Point>& corners) {
  Polygon out;
  double cx = 0, cy = 0;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Point &a = corners[k], &b = corners[(k + 1) % corners.size()];
    const double c = a[0] * b[1] - b[0] * a[1];
    out.area += c / 2;
    cx += (a[0] + b[0]) * c;
    cy += (a[1] + b[1]) * c;
  }
  out.centroid = {cx / (6 * out.area), cy / (6 * out.area)};
  return out;
}

// A plane state whose stresses vary at most linearly in x and y, with the
// displacements that go with them in plane stress, rigid motion aside.
struct PlaneState {
  std::array<double, 3> (*stress)(const Point&);  // Sx, Sy, Sxy
  std::array<double, 2> (*disp)(const Point&);    // u, v
};
using Stress3 = std::array<double, 3>;
using Disp2 = std::array<double, 2>;
const PlaneState kPulled{[](const Point&) { return Stress3{S, 0, 0}; },
                         [](const Point& p) { return Disp2{S * p[0] / E, -nu * S * p[1] / E}; }};
const PlaneState kSheared{[](const Point&) { return Stress3{0, 0, S}; },
                          [](const Point& p) { return Disp2{S * p[1] / (2 * Gm), S * p[0] / (2 * Gm)}; }};
// Bent in its plane about Z: Sx from -S at y = 0 to S at y = L, as the
// square's load case 3 (c = 2 S / E L).
const PlaneState kBentInPlane{[](const Point& p) { return Stress3{S * (2 * p[1] / L - 1), 0, 0}; },
                              [](const Point& p) {
                                const double c = 2 * S / (E * L), y = p[1] - L / 2;
                                return Disp2{c * p[0] * y, -c * p[0] * p[0] / 2 - nu * c * y * y / 2};
                              }};

// The nodal forces of the state's tractions on the outline's sides, for
// thickness t: on side i-j the traction T = S n, linear along it, shares
// (2 T_i + T_j) l / 6 and (T_i + 2 T_j) l / 6.
std::array<Disp2, 4> sideforces(const Outline& o, const PlaneState& state, double t) {
  std::array<Disp2, 4> f{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t j = (i + 1) % 4;
    const double dx = o[j][0] - o[i][0], dy = o[j][1] - o[i][1];  // n l = (dy, -dx)
    auto traction = [&](const Point& p) {
      const Stress3 s = state.stress(p);
      return Disp2{s[0] * dy - s[2] * dx, s[2] * dy - s[1] * dx};
    };
    const Disp2 ti = traction(o[i]), tj = traction(o[j]);
    for (std::size_t k = 0; k < 2; ++k) {
      f[i][k] += t * (2 * ti[k] + tj[k]) / 6;
      f[j][k] += t * (ti[k] + 2 * tj[k]) / 6;
    }
  }
  return f;
}

// The state's displacements at the corners, moved rigidly so that corner 1
// stays and corner 4 moves along Y alone: the supports of `outline`.
std::array<Disp2, 4> heldstate(const Outline& o, const PlaneState& state) {
  std::array<Disp2, 4> d{};
  for (std::size_t k = 0; k < 4; ++k) d[k] = state.disp(o[k]);
  const Disp2 d1 = d[0];
  const double turn = (d[3][0] - d1[0]) / (o[3][1] - o[0][1]);
  for (std::size_t k = 0; k < 4; ++k) {
    d[k][0] -= d1[0] + turn * (o[k][1] - o[0][1]);
    d[k][1] -= d1[1] - turn * (o[k][0] - o[0][0]);
  }
  d[0] = {0, 0};  // held, without the round-off of the sums above
  d[3][0] = 0;
  return d;
}

// The outline as elements of `code` (one four-node element, or the
// triangles 1-2-3 and 1-3-4), held at corner 1 and along X at corner 4,
// one load case per state: its tractions on the sides.
Model outline(int code, int anatype, double t, const Outline& o, std::vector<std::vector<int>> elements,
              const std::vector<PlaneState>& states) {
  Model m;
  m.anatype = anatype;
  for (const Point& p : o) m.nodes.push_back({p[0], p[1], 0});
  for (auto& e : elements) m.elements.push_back({code, std::move(e), 1});
  m.group.prop = {E, nu, Rho, t, 0, 0, 0, 0, 0, 0, 0, 0};
  m.constraints = {rec(1, 1, 0), rec(1, 2, 0), rec(4, 1, 0)};
  for (const PlaneState& s : states) {
    const std::array<Disp2, 4> f = sideforces(o, s, t);
    std::vector<std::string> lc;
    for (int k = 0; k < 4; ++k)
      for (int d = 0; d < 2; ++d) lc.push_back(rec(k + 1, d + 1, f[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)]));
    m.loads.push_back(lc);
  }
  return m;
}
// A shell's plate held against its rigid motions at corner 1, and against
// the rotation about X at corner 2 for the thick plate (see `shell`).
Model asshell(Model m, int code) {
  m.anatype = 3;
  for (const char* r : {"1,3,0", "1,4,0", "1,5,0"}) m.constraints.push_back(r);
  if (code == 6) m.constraints.push_back("2,4,0");
  return m;
}
double platethickness(int code) { return code == 6 ? kThickPlate : T; }

Model quadpatch(int code) { return outline(code, 1, T, kGeneral, {{1, 2, 3, 4}}, {kPulled, kSheared}); }
Model trianglepatch(int code) { return outline(code, 1, T, kGeneral, {{1, 2, 3}, {1, 3, 4}}, {kPulled, kSheared}); }
Model shellpatch(int code) {
  return asshell(outline(code, 3, platethickness(code), kGeneral, {{1, 2, 3, 4}}, {kPulled, kSheared}), code);
}
Model leaningmembrane(int code) { return outline(code, 1, T, kLeaning, {{1, 2, 3, 4}}, {kBentInPlane}); }
Model leaningshell(int code) {
  return asshell(outline(code, 3, platethickness(code), kLeaning, {{1, 2, 3, 4}}, {kBentInPlane}), code);
}

// A plate state of constant moments per length Mx, My, Mxy, in units of
// S t^2 / 6 (the bending stress at its faces), with the deflection w and
// the rotations RX = dw/dy, RY = -dw/dx that go with them for thickness t,
// nothing at the origin: the curvatures (kx, ky, kxy) = (-w,xx, -w,yy,
// -w,xy) from Mx = D (kx + nu ky), My = D (ky + nu kx), Mxy = D (1 - nu)
// kxy, D = E t^3 / 12 (1 - nu^2) (the twisted square's corner force P
// is Mxy = -P / 2).
struct Moments {
  double x, y, xy;
};
std::array<double, 3> platestate(const Moments& m, double t, const Point& p) {
  const double m0 = S * t * t / 6, d = E * t * t * t / (12 * (1 - nu * nu));
  const double kx = m0 * (m.x - nu * m.y) / (d * (1 - nu * nu)), ky = m0 * (m.y - nu * m.x) / (d * (1 - nu * nu));
  const double kxy = m0 * m.xy / (d * (1 - nu));
  const double x = p[0], y = p[1];
  return {-(kx * x * x + ky * y * y + 2 * kxy * x * y) / 2, -(ky * y + kxy * x), kx * x + kxy * y};
}

// The nodal loads (force along Z, moments about X and Y) of the moments on
// the outline's sides, as a thin plate takes them. On a side of outward
// normal n and direction s the moment per length is m = Z x (M n): its
// component along s goes to the rotations of the side's ends (l / 2
// each), its component along n, the twisting moment, to forces at the
// ends (the work of a constant twisting moment is the difference of the
// deflections at the ends).
std::array<std::array<double, 3>, 4> sidemoments(const Outline& o, const Moments& mo, double t) {
  const double m0 = S * t * t / 6, mx = m0 * mo.x, my = m0 * mo.y, mxy = m0 * mo.xy;
  std::array<std::array<double, 3>, 4> f{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t j = (i + 1) % 4;
    const double dx = o[j][0] - o[i][0], dy = o[j][1] - o[i][1], l = std::hypot(dx, dy);
    const double n[2] = {dy / l, -dx / l}, s[2] = {dx / l, dy / l};
    const double mn[2] = {mx * n[0] + mxy * n[1], mxy * n[0] + my * n[1]};
    const double m[2] = {-mn[1], mn[0]};
    const double along = m[0] * s[0] + m[1] * s[1], twist = m[0] * n[0] + m[1] * n[1];
    for (std::size_t k : {i, j})
      for (std::size_t a = 0; a < 2; ++a) f[k][a + 1] += l / 2 * along * s[a];
    f[i][0] -= twist;
    f[j][0] += twist;
  }
  return f;
}

// The general quadrilateral as a thin shell, bent as a plate by the
// moments of each state on its sides (one load case each); held as a
// shell's membrane and plate (asshell).
Model bentoutline(int code, const std::vector<Moments>& states) {
  Model m = asshell(outline(code, 3, T, kGeneral, {{1, 2, 3, 4}}, {}), code);
  for (const Moments& mo : states) {
    const auto f = sidemoments(kGeneral, mo, T);
    std::vector<std::string> lc;
    for (int k = 0; k < 4; ++k)
      for (int d = 0; d < 3; ++d) lc.push_back(rec(k + 1, d + 3, f[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)]));
    m.loads.push_back(lc);
  }
  return m;
}
// Bent about Y, about X, and twisted.
const std::vector<Moments> kPlateStates = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
Model bentquad(int code) { return bentoutline(code, kPlateStates); }

// The thick plate on the leaning parallelogram in a constant transverse
// shear S: the sides carry S t n_x per length (S t dy / 2 at each end),
// balanced by a moment S t per area about Y, a quarter of the
// parallelogram's at each corner; it moves across by S x / Gm, turning
// nowhere.
Model shearedleaning(int code) {
  const double t = platethickness(code), area = L * L;
  Model m = asshell(outline(code, 3, t, kLeaning, {{1, 2, 3, 4}}, {}), code);
  std::array<double, 4> w{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t j = (i + 1) % 4;
    const double dy = kLeaning[j][1] - kLeaning[i][1];
    w[i] += S * t * dy / 2;
    w[j] += S * t * dy / 2;
  }
  std::vector<std::string> lc;
  for (int k = 0; k < 4; ++k) {
    lc.push_back(rec(k + 1, 3, w[static_cast<std::size_t>(k)]));
    lc.push_back(rec(k + 1, 5, S * t * area / 4));
  }
  m.loads = {lc};
  return m;
}

// ---- element loads ---------------------------------------------------------
// A load q per area along the normal of each plane element, or per length
// along a member: the model held at every freedom, so that its reactions
// are the loads' nodal shares with their signs turned. The load case file
// holds them in single precision: these are exact in it.
constexpr double Qa = 1.0 / 64, Ql = 2;  // per area, per length

void holdall(Model& m) {
  m.constraints.clear();
  const int ndof = m.anatype == 1 ? 2 : m.anatype == 3 ? 6 : 3;
  for (std::size_t n = 1; n <= m.nodes.size(); ++n)
    for (int d = 1; d <= ndof; ++d) m.constraints.push_back(rec(static_cast<int>(n), d, 0));
}
Model pressed(Model m) {
  holdall(m);
  m.loads = {{}};
  m.elementloads = {{}};
  for (std::size_t e = 1; e <= m.elements.size(); ++e) m.elementloads[0].push_back(std::to_string(e) + ",3," + pio::fieldDouble(Qa));
  return m;
}
Model pressedquad(int code) { return pressed(outline(code, 0, T, kGeneral, {{1, 2, 3, 4}}, {})); }
Model pressedtriangles(int code) { return pressed(outline(code, 0, T, kGeneral, {{1, 2, 3}, {1, 3, 4}}, {})); }
Model pressedshell(int code) { return pressed(outline(code, 3, platethickness(code), kGeneral, {{1, 2, 3, 4}}, {})); }

// A member along (1, 2, 2) / 3 held at both ends, loaded along its local
// axes: load case d along axis d (x, y, z), q per length.
Model loadedmember(int code) {
  Model m = cantileveralong(code, turnedinspace());
  holdall(m);
  m.loads = {{}, {}, {}};
  m.elementloads = {{"1,1," + pio::fieldDouble(Ql)}, {"1,2," + pio::fieldDouble(Ql)}, {"1,3," + pio::fieldDouble(Ql)}};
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

// The resultant of the reactions of a load case: freedom 1 to 3 the force
// along X, Y, Z, 4 to 6 the moment about X, Y, Z about the origin.
struct Resultant {
  int lc, dof;
  double value;
};

// One model of a type and what its run gives: its displacements, its
// stresses, and the reactions of its nodes (".KRT") one by one and as a
// resultant.
struct Loading {
  std::function<Model(int code)> model;
  std::vector<Disp> disp;
  std::vector<Stress> stress;
  std::vector<Disp> reactions = {};
  std::vector<Resultant> resultants = {};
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

    // Shapes that are not rectangles: the corners' displacements along X
    // and Y under each state (load case 1, 2, ...) and the stresses at
    // each corner.
    auto patch = [](Model (*model)(int), const Outline& o, const std::vector<PlaneState>& states) {
      Loading l{model, {}, {}};
      for (int lc = 1; lc <= static_cast<int>(states.size()); ++lc) {
        const PlaneState& st = states[static_cast<std::size_t>(lc - 1)];
        const std::array<Disp2, 4> d = heldstate(o, st);
        for (int k = 1; k <= 4; ++k) {
          const std::size_t c = static_cast<std::size_t>(k - 1);
          const Stress3 s = st.stress(o[c]);
          l.disp.push_back({lc, k, 1, d[c][0]});
          l.disp.push_back({lc, k, 2, d[c][1]});
          l.stress.push_back({lc, k, Sx, s[0]});
          l.stress.push_back({lc, k, Sy, s[1]});
          l.stress.push_back({lc, k, Sxy, s[2]});
        }
      }
      return l;
    };
    const Loading quadpatched = patch(quadpatch, kGeneral, {kPulled, kSheared});
    const Loading trianglepatched = patch(trianglepatch, kGeneral, {kPulled, kSheared});
    const Loading shellpatched = patch(shellpatch, kGeneral, {kPulled, kSheared});
    const Loading leaningbent = patch(leaningmembrane, kLeaning, {kBentInPlane});
    const Loading leaningshellbent = patch(leaningshell, kLeaning, {kBentInPlane});
    // The general plate bent and twisted: its corners' deflections and
    // rotations, the bending stresses at its faces along X and Y.
    Loading bentgeneral{bentquad, {}, {}};
    for (int lc = 1; lc <= static_cast<int>(kPlateStates.size()); ++lc) {
      const Moments& mo = kPlateStates[static_cast<std::size_t>(lc - 1)];
      for (int k = 1; k <= 4; ++k) {
        const std::array<double, 3> w = platestate(mo, T, kGeneral[static_cast<std::size_t>(k - 1)]);
        for (int f = 0; f < 3; ++f) bentgeneral.disp.push_back({lc, k, f + 3, w[static_cast<std::size_t>(f)]});
      }
      bentgeneral.stress.push_back({lc, 0, Sby, S * mo.x});
      bentgeneral.stress.push_back({lc, 0, Sbx, S * mo.y});
    }
    Loading shearedthick{shearedleaning, {}, {{1, 0, Sbx, 0}, {1, 0, Sby, 0}}};
    for (int k = 1; k <= 4; ++k) {
      shearedthick.disp.push_back({1, k, 3, S * kLeaning[static_cast<std::size_t>(k - 1)][0] / Gm});
      for (int f = 4; f <= 5; ++f) shearedthick.disp.push_back({1, k, f, 0});
    }

    // Element loads: a pressure's resultant, the load's with its sign
    // turned, and its moment about the origin, the resultant's at the
    // outline's centroid.
    const Polygon general = polygon({kGeneral.begin(), kGeneral.end()});
    const double fz = -Qa * general.area, cx = general.centroid[0], cy = general.centroid[1];
    const std::vector<Resultant> pressure = {{1, 1, 0}, {1, 2, 0}, {1, 3, fz}, {1, 4, cy * fz}, {1, 5, -cx * fz}, {1, 6, 0}};
    const Loading pressedquads{pressedquad, {}, {}, {}, pressure};
    const Loading pressedtriangleset{pressedtriangles, {}, {}, {}, pressure};
    const Loading pressedshells{pressedshell, {}, {}, {}, pressure};
    // A member held at both ends: each end carries half the load, and a
    // beam's ends the moments q L^2 / 12 of a beam clamped at both ends,
    // about the axis across the load (their signs turned at the
    // reactions). Along the member the half towards end 1 is pulled, the
    // other pushed: Sx = +-q L / 2 A at the ends. The gap iteration
    // writes no reactions: a gap is held to its stresses alone.
    enum class Kind { Bar, Gap, Beam };
    auto memberloads = [](Kind kind) {
      const Member& a = turnedinspace();
      const Vec* axes[3] = {&a.x, &a.y, &a.z};
      const double half = Ql * L / 2, end = Ql * L * L / 12;
      Loading l{loadedmember, {}, {{1, 1, Sx, half / A}, {1, 2, Sx, -half / A}}};
      if (kind == Kind::Gap) return l;
      const bool beam = kind == Kind::Beam;
      for (int lc = 1; lc <= 3; ++lc) {
        const Vec& along = *axes[lc - 1];
        // The loads' own end moments: along y q L^2 / 12 about z at end 1
        // and its opposite at end 2, along z the same about -y.
        const Vec none{};
        const Vec& about = lc == 2 ? a.z : lc == 3 ? a.y : none;
        const double sign = lc == 2 ? -1 : 1;
        for (int node = 1; node <= 2; ++node) {
          for (int i = 0; i < 3; ++i) {
            l.reactions.push_back({lc, node, i + 1, -half * along[static_cast<std::size_t>(i)]});
            const double m = beam ? (node == 1 ? sign : -sign) * end * about[static_cast<std::size_t>(i)] : 0;
            l.reactions.push_back({lc, node, i + 4, m});
          }
        }
      }
      return l;
    };

    // Type 13 and the triangles are bent in their plane too, without a
    // closed form of their own. The thick plate (type 6) is held to
    // constant curvatures on the square and a constant shear: its shear
    // takes the terms of the deflection at four points and those of the
    // rotations at the centre, which a constant twist or a moment that
    // varies strains beyond the plate's own shear (in a constant twist one
    // element as thick as it is long turns by a quarter of the plate's
    // twist, 16 x 16 by 99 %), and so does a constant curvature on a shape
    // that is not a rectangle, whose bilinear deflection does not follow
    // the curvature's. Its constant shear runs on the parallelogram,
    // whose corners share a moment per area by quarters, as the element
    // takes its rotations at its centre.
    std::vector<Row> t = {
        // code, its models with their displacements and stresses, geometry records, stress file, notice
        {0, {{barbeside, {}, {}}}, 0, nullptr, "type 0 is out of range", true},
        {1, {{pulledbar, {{1, 2, 1, kAxial}}, {{1, 0, Sx, P / A}}}, memberloads(Kind::Bar)}, 1, ".LES", nullptr},
        {2, {pulledshearedtriangles, strainedpulltriangles, trianglepatched, pressedtriangleset}, 2, ".NSR", nullptr},
        {3,
         {pulledshearedtriangles, strainedpulltriangles, trianglepatched, pressedtriangleset},
         2,
         ".NSR",
         "NOT SUPPORTED"},
        {4, {bilinearmembrane(membrane), strainedpull, quadpatched, pressedquads}, 1, ".NSR", nullptr},
        {5, {modesmembrane(membrane), strainedpull, quadpatched, leaningbent, pressedquads}, 1, ".NSR", nullptr},
        {6,
         {bilinearmembrane(shell), bent(L), shearedacross, shellpatched, shearedthick, pressedshells},
         1,
         ".NSR",
         nullptr},
        {7,
         {beamchecks(cantilever, alongx()), beamchecks(turnedcantilever, turnedinspace()),
          planebeamchecks(planecantilever, alongx()), planebeamchecks(turnedplanecantilever, turnedinplane()),
          memberloads(Kind::Beam)},
         1,
         ".LES",
         nullptr},
        {8,
         {bilinearmembrane(shell), bent(T), twisted, cantilevered(false), shellpatched, bentgeneral, pressedshells},
         1,
         ".NSR",
         nullptr},
        {9,
         {modesmembrane(shell), bent(T), twisted, cantilevered(false), shellpatched, leaningshellbent, bentgeneral,
          pressedshells},
         1,
         ".NSR",
         nullptr},
        {10,
         {modesmembrane(shell), bent(T), twisted, cantilevered(true), shellpatched, leaningshellbent, bentgeneral,
          pressedshells},
         1,
         ".NSR",
         nullptr},
        {11,
         {bilinearmembrane(shell), bent(T), twisted, cantilevered(false), shellpatched, bentgeneral, pressedshells},
         1,
         ".NSR",
         nullptr},
        {12, {bilinearmembrane(membrane), strainedpull, quadpatched, pressedquads}, 1, ".NSR", nullptr},
        {13, {pulledsheared, strainedpull, quadpatched, pressedquads}, 4, ".NSR", nullptr},
        {14, {{pushedgap, {{1, 2, 1, -G - kAxial}}, pushedstress}, memberloads(Kind::Gap)}, 1, ".LES", nullptr},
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

// The mass of a model's elements and the first moments of their lumped
// masses about the origin, in closed form: a member rho A L at its middle,
// a triangle rho t A at its centroid, a four-node element rho t A at the
// mean of its corners (a quarter of it at each) but type 13 at its
// centroid (its four triangles, each lumped by thirds, cover it twice).
// The plane elements lie in the XY plane. A beam's ends take the rotary
// inertia of its halves: about the member's axis the polar moment of its
// section, rho (Iyy + Izz) L / 2, across it that of the half's mass
// rho A L / 2 spread over L / 2, rho A L^3 / 48; in global axes the tensor
// across (I - x x^T) + along x x^T, whose diagonal lies on RX, RY, RZ (a
// plane frame's RZ turns across every member).
struct Masses {
  double total = 0;
  Vec first{};  // sums of m x, m y, m z
  std::vector<Vec> rotary;  // at each node (from 0), about X, Y, Z
};
Masses massof(const Model& m) {
  Masses out;
  out.rotary.assign(m.nodes.size(), Vec{});
  const double rho = m.group.prop[model::kSpecificMass - 1], size = m.group.prop[model::kThickness - 1];
  for (const testmodel::TekElement& e : m.elements) {
    const model::ElementType& type = model::elementtype(e.type);
    if (!type.masses()) continue;
    auto at = [&](std::size_t k) { return m.nodes[static_cast<std::size_t>(e.nodes[k] - 1)]; };
    double mass = 0;
    Vec centre{};
    if (type.member()) {
      const auto a = at(0), b = at(1);
      const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
      mass = rho * size * length;
      for (std::size_t i = 0; i < 3; ++i) centre[i] = (a[i] + b[i]) / 2;
      if (type.beam()) {
        const double across = rho * size * length * length * length / 48;
        const double along = rho * (m.group.prop[model::kIyy - 1] + m.group.prop[model::kIzz - 1]) * length / 2;
        for (const int node : e.nodes)
          for (std::size_t d = 0; d < 3; ++d) {
            const double x = (b[d] - a[d]) / length;
            out.rotary[static_cast<std::size_t>(node - 1)][d] += m.anatype == 2 ? (d == 2 ? across : 0)
                                                                                  : across * (1 - x * x) + along * x * x;
          }
      }
    } else {
      std::vector<Point> corners;
      for (std::size_t k = 0; k < e.nodes.size(); ++k) corners.push_back({at(k)[0], at(k)[1]});
      const Polygon shape = polygon(corners);
      mass = rho * size * shape.area;
      centre = {shape.centroid[0], shape.centroid[1], 0};
      if (type.family == model::Family::Quad) {
        centre = {};
        for (std::size_t k = 0; k < 4; ++k)
          for (std::size_t i = 0; i < 3; ++i) centre[i] += at(k)[i] / 4;
      }
    }
    out.total += mass;
    for (std::size_t i = 0; i < 3; ++i) out.first[i] += mass * centre[i];
  }
  return out;
}

// The numbers of a result file line by line, whatever separates them
// (commas in ".MAS", print zones and commas in ".KRT"); a line of text
// ("END") holds none.
std::vector<std::vector<double>> numberlines(const fs::path& file) {
  std::vector<std::vector<double>> out;
  std::istringstream in(testfiles::readFile(file));
  std::string line;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    std::vector<double> v;
    for (double x; fields >> x;) v.push_back(x);
    out.push_back(v);
  }
  return out;
}

int freedoms(int anatype) { return anatype == 1 ? 2 : anatype == 3 ? 6 : 3; }

// The lumped masses of ".MAS" against the model's closed form: their sum
// along X and their first moments, and the rotary inertia on the rotations
// of each node (none but a beam's).
void checkmasses(const fs::path& base, const Model& m) {
  const int nnodes = static_cast<int>(m.nodes.size());
  const auto lines = numberlines(base.string() + ".MAS");
  ASSERT_GE(lines.size(), m.nodes.size());
  Masses got;
  for (int n = 0; n < nnodes; ++n) {
    const double mn = lines[static_cast<std::size_t>(n)].at(0);
    got.total += mn;
    for (std::size_t i = 0; i < 3; ++i) got.first[i] += mn * m.nodes[static_cast<std::size_t>(n)][i];
  }
  const Masses want = massof(m);
  double size = 0;
  for (const auto& p : m.nodes) size = std::max({size, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
  EXPECT_NEAR(got.total, want.total, 1e-9 * want.total) << "mass";
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(got.first[i], want.first[i], 1e-9 * want.total * size) << "first moment along axis " << i + 1;
  // The rotations: RX RY RZ after the translations, a plane frame's RZ
  // third; held to a part in 1e9 of the model's mass turning at its size.
  const std::size_t ndof = static_cast<std::size_t>(freedoms(m.anatype));
  if (m.anatype != 2 && m.anatype != 3) return;
  const double inertia = 1e-9 * std::max(want.total, got.total) * size * size;
  for (std::size_t n = 0; n < m.nodes.size(); ++n)
    for (std::size_t d = m.anatype == 2 ? 2 : 0; d < 3; ++d)
      EXPECT_NEAR(lines[n].at(ndof - 3 + d), want.rotary[n][d], inertia)
          << "rotary inertia of node " << n + 1 << " about axis " << d + 1;
}

// The reactions of ".KRT", node by node and as a resultant about the
// origin, against the loading's.
void checkreactions(const fs::path& base, const Model& m, const Loading& loading) {
  if (loading.reactions.empty() && loading.resultants.empty()) return;
  const std::size_t nnodes = m.nodes.size(), ndof = static_cast<std::size_t>(freedoms(m.anatype));
  // The node count and analysis type; per load case a line a node (its
  // number and values), the sums and "END".
  const auto lines = numberlines(base.string() + ".KRT");
  ASSERT_EQ(lines.size(), 1 + m.loads.size() * (nnodes + 2));
  for (std::size_t lc = 1; lc <= m.loads.size(); ++lc) {
    const std::size_t first = 1 + (lc - 1) * (nnodes + 2);
    auto value = [&](std::size_t node, std::size_t dof) { return lines[first + node - 1].at(dof); };
    for (const Disp& d : loading.reactions) {
      if (d.lc != static_cast<int>(lc)) continue;
      EXPECT_NEAR(value(static_cast<std::size_t>(d.node), static_cast<std::size_t>(d.dof)), d.value,
                  tolerance(loading.reactions, d))
          << "reaction of load case " << lc << ", node " << d.node << ", freedom " << d.dof;
    }
    // Forces and their moments about the origin by axis, with the moments
    // at the nodes of the analysis types that have rotations.
    std::array<double, 7> sum{};
    for (std::size_t n = 1; n <= nnodes; ++n) {
      const auto& p = m.nodes[n - 1];
      const double fx = value(n, 1), fy = value(n, 2), fz = ndof == 6 || m.anatype == 0 ? value(n, 3) : 0;
      sum[1] += fx;
      sum[2] += fy;
      sum[3] += fz;
      sum[4] += p[1] * fz - p[2] * fy;
      sum[5] += p[2] * fx - p[0] * fz;
      sum[6] += p[0] * fy - p[1] * fx;
      if (m.anatype == 2) sum[6] += value(n, 3);
      if (ndof == 6)
        for (std::size_t i = 0; i < 3; ++i) sum[4 + i] += value(n, 4 + i);
    }
    for (const Resultant& s : loading.resultants) {
      if (s.lc != static_cast<int>(lc)) continue;
      EXPECT_NEAR(sum[static_cast<std::size_t>(s.dof)], s.value, tolerance(loading.resultants, s))
          << "resultant of load case " << lc << ", freedom " << s.dof;
    }
  }
}

// A run of the model m as `base`, its masses included, with the run flags
// after the analysis type: its exit status, what it said (one message a line) and its run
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
  testmodel::writeNodalLoadCases(base, m.loads, m.elementloads, m.kinds);
  testfolders::writeControl(folder.app, base.string(), "0,1," + std::to_string(m.anatype) + "," + flags);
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
  checkmasses(base, m);
  checkreactions(base, m, loading);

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

// The first model of each row held at every freedom and accelerated along
// one axis (Y in the plane analysis types, Z in the others) by a load case
// of its element masses alone. The reactions take the inertia loads whole,
// their signs turned: the resultant of the masses' -M a along the axis,
// its moment about the origin -a (first moments x the axis); a member's
// ends -rho A L a / 2 each, and a beam's besides the end moments of its
// consistent load across it, q = rho A a less its part along the member,
// -L^2 / 12 x X q at end 1 and the opposite at end 2 (x the member's
// direction). A gap, which the gap iteration solves, writes no reactions.
TEST_F(EveryType, AnAccelerationLoadsTheElementMassesAsTheirClosedForm) {
  constexpr double a = 9810;
  for (const Row& row : rows()) {
    if (row.refused) continue;
    const int code = row.code;
    SCOPED_TRACE("type " + std::to_string(code));
    Model m = row.loadings.front().model(code);
    holdall(m);
    m.loads = {{}};
    m.elementloads = {};
    const std::size_t axis = m.anatype == 1 || m.anatype == 2 ? 1 : 2;
    m.kinds = {std::to_string(model::accelerationcode(static_cast<int>(axis), false)) + "," + pio::fieldDouble(a) +
               ",0,0,0,1"};
    const fs::path base = folder.models / ("a" + std::to_string(code));
    const Ran ran = runmodel(folder, base, m, "0,1,1,1,1");
    ASSERT_EQ(ran.rc, 0) << ran.said;
    checkmasses(base, m);
    if (model::elementtype(code).gap()) continue;

    const Masses mass = massof(m);
    Vec e{};
    e[axis] = 1;
    Loading l{nullptr, {}, {}};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t j = (i + 1) % 3, k = (i + 2) % 3;
      l.resultants.push_back({1, static_cast<int>(i) + 1, -mass.total * a * e[i]});
      l.resultants.push_back({1, static_cast<int>(i) + 4, -a * (mass.first[j] * e[k] - mass.first[k] * e[j])});
    }
    const double rho = m.group.prop[model::kSpecificMass - 1], area = m.group.prop[model::kArea - 1];
    for (const testmodel::TekElement& el : m.elements) {
      const model::ElementType& type = model::elementtype(el.type);
      if (!type.member() || !type.masses()) continue;
      ASSERT_EQ(el.nodes, (std::vector<int>{1, 2})) << "a member from node 1 to node 2";
      Vec x{};
      for (std::size_t i = 0; i < 3; ++i) x[i] = m.nodes[1][i] - m.nodes[0][i];
      const double length = std::hypot(x[0], x[1], x[2]);
      for (double& c : x) c /= length;
      const double q = rho * area * a;
      const int translations = m.anatype == 1 || m.anatype == 2 ? 2 : 3;
      for (int node = 1; node <= 2; ++node)
        for (int i = 0; i < translations; ++i)
          l.reactions.push_back({1, node, i + 1, -q * length / 2 * e[static_cast<std::size_t>(i)]});
      if (!type.beam()) continue;
      Vec across{}, end{};
      for (std::size_t i = 0; i < 3; ++i) across[i] = q * (e[i] - x[axis] * x[i]);
      for (std::size_t i = 0; i < 3; ++i)
        end[i] = length * length / 12 * (x[(i + 1) % 3] * across[(i + 2) % 3] - x[(i + 2) % 3] * across[(i + 1) % 3]);
      for (int node = 1; node <= 2; ++node) {
        const double sign = node == 1 ? -1 : 1;
        if (m.anatype == 2) {
          l.reactions.push_back({1, node, 3, sign * end[2]});
          continue;
        }
        for (int i = 0; i < 3; ++i) l.reactions.push_back({1, node, i + 4, sign * end[static_cast<std::size_t>(i)]});
      }
    }
    checkreactions(base, m, l);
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
