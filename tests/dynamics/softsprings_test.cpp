// Structures that only springs far softer than themselves hold: a steel
// cube frame on springs at its bottom corners, whose six lowest modes are
// its rigid motions on the springs, close together and near the
// round-off of the frame's matrix. They are written, with a warning where
// round-off reaches them, above them the frame's own modes, the same
// verdict in both solvers and in every placement, no period below 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "densemodes.h"
#include "model.h"
#include "model/groupproperties.h"

namespace dyntest {
namespace {

constexpr double kSide = 1000;
constexpr int kPerEdge = 4;  // beams along each edge

// The cube frame of 100 x 100 steel beams, kPerEdge along each of its
// twelve edges, placed by p; the springs along X, Y and Z of `k[c]` at
// bottom corner c (0 for none). Nodes 1 to 4 are the bottom corners.
Model cube(const Placement& p, const std::array<double, 4>& k) {
  Model m;
  Group frame;
  frame.prop[model::kModulus] = 210000;
  frame.prop[model::kPoisson] = 0.3;
  frame.prop[model::kSpecificMass] = 7.85e-9;
  frame.prop[model::kArea] = 1e4;
  frame.prop[model::kIxx] = 1.406e7;
  frame.prop[model::kIyy] = frame.prop[model::kIzz] = 1e8 / 12;
  m.groups = {frame};
  auto place = [&](V3 v) {
    const V3 at = p.turn(v);
    return m.node(at[0] + p.shift[0], at[1] + p.shift[1], at[2] + p.shift[2]);
  };
  std::vector<V3> corner;
  for (int z = 0; z < 2; ++z)
    for (const auto& xy : {std::array<int, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
      corner.push_back({kSide * xy[0], kSide * xy[1], kSide * z});
  for (const V3& c : corner) place(c);
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) {
    int last = e[0] + 1;
    for (int s = 1; s <= kPerEdge; ++s) {
      int next = e[1] + 1;
      if (s < kPerEdge) {
        V3 v;
        for (int d = 0; d < 3; ++d) v[d] = corner[e[0]][d] + (corner[e[1]][d] - corner[e[0]][d]) * s / kPerEdge;
        next = place(v);
      }
      m.elements.push_back({7, {last, next}, 1});
      last = next;
    }
  }
  for (int c = 0; c < 4; ++c) {
    if (k[c] == 0.0) continue;
    Group spring;
    for (int d = 0; d < 3; ++d) spring.spring[d][d] = k[c];
    m.groups.push_back(spring);
    m.elements.push_back({16, {c + 1}, static_cast<int>(m.groups.size())});
  }
  return m;
}

// Eigenvalues of the frame held as a rigid body on its springs: the
// rigid motions R (about the origin) of the run's own masses (".MAS" and
// the beams' products of inertia) and of the springs, R^T K R v = lambda
// R^T M R v, ascending.
std::vector<double> rigidonsprings(const fs::path& base, const Model& m, const std::array<double, 4>& k) {
  const int nnodes = static_cast<int>(m.nodes.size()), n = nnodes * 6;
  pio::FieldReader mas(readFile(base.string() + ".MAS"), "MAS");
  std::vector<Real> mm(static_cast<std::size_t>(n) * n, 0.0);
  for (int e = 0; e < n; ++e) mm[static_cast<std::size_t>(e) * n + e] = mas.readDouble();
  addBeamProductsOfInertia(base, n, mm);
  // Row e of R for rigid motion c: a translation along c, or a turn about
  // axis c - 3.
  auto r = [&](int e, int c) -> Real {
    const int node = e / 6, f = e % 6;
    if (c < 3) return f == c ? 1 : 0;
    const int a = c - 3;
    if (f >= 3) return f - 3 == a ? 1 : 0;
    const V3& x = m.nodes[static_cast<std::size_t>(node)];
    // (e_a x x) along f.
    const int b = (a + 1) % 3, d = (a + 2) % 3;
    if (f == b) return -x[d];
    if (f == d) return x[b];
    return 0;
  };
  std::vector<Real> m6(36, 0.0), k6(36, 0.0);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      for (int e = 0; e < n; ++e) {
        const Real re = r(e, i);
        if (re == 0) continue;
        for (int f = 0; f < n; ++f) m6[i * 6 + j] += re * mm[static_cast<std::size_t>(e) * n + f] * r(f, j);
      }
      for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 3; ++d) k6[i * 6 + j] += k[c] * r(c * 6 + d, i) * r(c * 6 + d, j);
    }
  // L^-1 K L^-T, M = L L^T.
  std::vector<Real> l(36, 0.0), w(36), s(36);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j <= i; ++j) {
      Real v = m6[i * 6 + j];
      for (int q = 0; q < j; ++q) v -= l[i * 6 + q] * l[j * 6 + q];
      l[i * 6 + j] = i == j ? std::sqrt(v) : v / l[j * 6 + j];
    }
  for (int c = 0; c < 6; ++c)
    for (int i = 0; i < 6; ++i) {
      Real v = k6[i * 6 + c];
      for (int q = 0; q < i; ++q) v -= l[i * 6 + q] * w[q * 6 + c];
      w[i * 6 + c] = v / l[i * 6 + i];
    }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      Real v = w[i * 6 + j];
      for (int q = 0; q < j; ++q) v -= s[i * 6 + q] * l[j * 6 + q];
      s[i * 6 + j] = v / l[j * 6 + j];
    }
  return jacobiEigenvalues(s, 6);
}

class SoftSprings : public ModeRuns {};

TEST_F(SoftSprings, ACubeFrameOnSoftSpringsHasItsSpringModesAndItsOwn) {
  // On four springs of 1e-6 N/mm every mode was refused ("MODE 2 ...
  // 3.2E-03"); on two springs of 1e-7 among them, and on four of 1e-7, one
  // solver found a pivot below 0 where nothing pushes; on four of 1e-8 the
  // eigenvalues that round-off puts below 0 were written as periods below
  // 0; on two alone, which leave the frame a rigid turn about the line
  // through them, one solver took the turn for an elastic mode.
  struct Case {
    const char* name;
    std::array<double, 4> k;
    bool exact;  // the six spring modes against those of the frame held rigid
  };
  const Case cases[] = {
      {"four springs of 1e-6", {1e-6, 1e-6, 1e-6, 1e-6}, true},
      {"two of 1e-7, two of 1e-6", {1e-7, 1e-7, 1e-6, 1e-6}, false},
      {"four springs of 1e-7", {1e-7, 1e-7, 1e-7, 1e-7}, false},
      {"four springs of 1e-8", {1e-8, 1e-8, 1e-8, 1e-8}, false},
      {"two springs of 1e-7 alone", {1e-7, 1e-7, 0, 0}, false},
  };
  const Placement placements[] = {turnedabout({0, 0, 1}, 0, {0, 0, 0}), turnedabout({1, 2, 3}, 0.7, {1e4, -2e4, 3e4})};
  // The frame's own modes, from the first run, against the dense solution
  // of its matrices.
  std::vector<double> frame;
  for (const Case& c : cases)
    for (const Placement& p : placements)
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(std::string(c.name) + (p.shift[0] != 0 ? ", turned and moved, " : ", along the axes, ") + method);
        const Model m = cube(p, c.k);
        std::string said;
        std::vector<double> periods;
        if (!modes(m, method, said, periods) || periods.size() != 10) {
          ADD_FAILURE() << periods.size() << " modes written: " << said;
          continue;
        }
        for (double t : periods) EXPECT_GE(t, 0.0) << said;
        if (frame.empty()) {
          const std::vector<double> dense = denseEigenvalues(models / "m", 6);
          for (int j = 6; j < 10; ++j) {
            EXPECT_NEAR(std::pow(2 * std::numbers::pi / periods[j], 2), dense[j], 1e-9 * dense[j]) << "mode " << j + 1;
            frame.push_back(periods[j]);
          }
          EXPECT_NEAR(1 / frame[0], 97.405, 1e-3);
        }
        // Above the spring modes, the frame's, whatever holds it.
        for (int j = 6; j < 10; ++j) EXPECT_NEAR(periods[j], frame[j - 6], 1e-8 * frame[j - 6]) << "mode " << j + 1;
        for (int j = 0; j < 6; ++j) {
          if (periods[j] != 0.0) {
            EXPECT_GT(1 / periods[j], 1e-6) << "mode " << j + 1;
          }
        }
        if (c.exact) {
          // Round-off reaches them: estimated errors of their frequencies
          // up to 5e-3 (turned), their eigenvalues 2e-2 off.
          const std::vector<double> exact = rigidonsprings(models / "m", m, c.k);
          for (int j = 0; j < 6; ++j)
            EXPECT_NEAR(std::pow(2 * std::numbers::pi / periods[j], 2), exact[j], 3e-2 * exact[j]) << "mode " << j + 1;
          EXPECT_NEAR(std::sqrt(exact[0]) / (2 * std::numbers::pi), 1.87e-4, 0.01e-4);
          EXPECT_NEAR(std::sqrt(exact[5]) / (2 * std::numbers::pi), 4.56e-4, 0.01e-4);
        }
      }
}

// Two cube frames side by side, unconnected, on the springs k1 and k2.
Model twocubes(const std::array<double, 4>& k1, const std::array<double, 4>& k2) {
  Model m = cube(turnedabout({0, 0, 1}, 0), k1);
  const Model b = cube(turnedabout({0, 0, 1}, 0, {3 * kSide, 0, 0}), k2);
  const int nodes = static_cast<int>(m.nodes.size()), groups = static_cast<int>(m.groups.size());
  m.nodes.insert(m.nodes.end(), b.nodes.begin(), b.nodes.end());
  m.groups.insert(m.groups.end(), b.groups.begin(), b.groups.end());
  for (Element e : b.elements) {
    for (int& n : e.nodes) n += nodes;
    e.group += groups;
    m.elements.push_back(e);
  }
  return m;
}

TEST_F(SoftSprings, TwoFramesOnSoftSpringsAreCountedAndJudgedAlikeByBothSolvers) {
  // The ten modes asked of two frames are all spring modes, the tenth
  // 1e-3 below the eleventh: closer than the round-off of K tells apart,
  // so that K - sigma M was singular at every shift just above the tenth
  // and the run ended "THE NUMBER OF MODES CANNOT BE CHECKED" (in one
  // solver only, with the second frame's springs doubled). The count is
  // taken in a gap above; the modes, none clear above the round-off, get
  // one verdict in both solvers.
  struct Case {
    const char* name;
    std::array<double, 4> second;
  };
  const Case cases[] = {{"the same springs", {1e-6, 1e-6, 1e-6, 1e-6}},
                        {"the second frame's springs doubled", {2e-6, 2e-6, 2e-6, 2e-6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Model m = twocubes({1e-6, 1e-6, 1e-6, 1e-6}, c.second);
    std::string verdict[2];
    bool done[2] = {};
    for (int s = 0; s < 2; ++s) {
      std::string said;
      std::vector<double> periods;
      done[s] = modes(m, s == 0 ? "band" : "sparse", said, periods);
      EXPECT_EQ(said.find("CANNOT BE CHECKED"), std::string::npos) << said;
      // The verdict's words, without the figures and modes it names
      // (of two frames alike, either one's).
      verdict[s] = said.substr(0, said.find(':'));
    }
    EXPECT_EQ(done[0], done[1]);
    EXPECT_EQ(verdict[0], verdict[1]);
  }
}

// A plate of 8 x 8 steel shells with a 50 x 50 stiffener along one edge
// `ratio` times stiffer than steel, held by the translations of one corner
// or clamped along the opposite edge.
Model stiffened(double ratio, bool corner) {
  Model m = squarePlate(8);
  Group st;
  st.prop[model::kModulus] = 210000 * ratio;
  st.prop[model::kPoisson] = 0.3;
  st.prop[model::kSpecificMass] = 7.85e-9;
  st.prop[model::kArea] = 2500;
  st.prop[model::kIxx] = 878750;
  st.prop[model::kIyy] = st.prop[model::kIzz] = 520833.333;
  m.groups.push_back(st);
  for (int j = 0; j < 8; ++j) m.elements.push_back({7, {9 * j + 9, 9 * j + 18}, 2});
  if (corner) {
    m.fix(1, {1, 2, 3});
  } else {
    for (int j = 0; j <= 8; ++j) m.fix(9 * j + 1, {1, 2, 3, 4, 5, 6});
  }
  return m;
}

// A suite of its own, run beside the one above.
class StiffenedPlateModes : public SoftSprings {};

TEST_F(StiffenedPlateModes, AStiffenerTooStiffForTheModesIsRefusedAsSuchWhateverHoldsThePlate) {
  // Held at a point, the plate with a stiffener 1e9 or 1e10 times stiffer
  // ran 300 iterations and said the modes did not converge: the modes of
  // the least shift were refused by their check, and the iteration with
  // the safe shift, far below them, could not converge. Clamped, it was
  // refused by the check, naming the stiffness ratio.
  for (const double ratio : {1e9, 1e10})
    for (const bool corner : {true, false})
      for (const char* method : {"band", "sparse"}) {
        SCOPED_TRACE(std::to_string(ratio) + (corner ? ", held at a corner, " : ", clamped, ") + method);
        std::string said;
        std::vector<double> periods;
        EXPECT_FALSE(modes(stiffened(ratio, corner), method, said, periods));
        EXPECT_NE(said.find("THE MODEL IS TOO BADLY CONDITIONED FOR ITS MODES TO BE TRUSTED"), std::string::npos) << said;
        EXPECT_NE(said.find("VERY STIFF PARTS NEXT TO SOFT ONES"), std::string::npos) << said;
        EXPECT_EQ(said.find("NOT CONVERGED"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(file(".EIG")));
      }
}

// Three steel plates 500 x 500 x 5 of 4 x 4 shells side by side along X,
// 100 apart, joined across each gap by three 20 x 20 beams whose modulus
// is `soft` of steel's (at y = 0, 250 and 500), placed by p; nothing held.
Model softlyjoined(const Placement& p, double soft) {
  constexpr int kMesh = 4;
  Model m;
  m.groups = {plateGroup(210000, 0.3, 7.85e-9, 5), lineGroup(210000 * soft, 400, 7.85e-9, 13333.3)};
  m.groups[1].prop[model::kIxx] = 22500;
  auto place = [&](V3 v) {
    const V3 at = p.turn(v);
    return m.node(at[0] + p.shift[0], at[1] + p.shift[1], at[2] + p.shift[2]);
  };
  const int row = kMesh + 1, plate = row * row;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j <= kMesh; ++j)
      for (int i = 0; i <= kMesh; ++i) place({600.0 * k + 500.0 * i / kMesh, 500.0 * j / kMesh, 0});
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < kMesh; ++j)
      for (int i = 0; i < kMesh; ++i) {
        const int a = k * plate + j * row + i + 1;
        m.elements.push_back({9, {a, a + 1, a + row + 1, a + row}, 1});
      }
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j <= kMesh; j += kMesh / 2)
      m.elements.push_back({7, {k * plate + j * row + kMesh + 1, (k + 1) * plate + j * row + 1}, 2});
  return m;
}

// The modes a run's warning says are nearly rigid (numbers 1-based).
std::vector<int> nearlyrigid(const std::string& said) {
  std::vector<int> out;
  const std::size_t end = said.find(" NEARLY ");
  if (end == std::string::npos) return out;
  const std::size_t at = said.rfind("WARNING: MODE", end);
  if (at == std::string::npos) return out;
  std::istringstream words(said.substr(at + 13, end - at - 13));
  std::string w;
  while (words >> w)
    if (std::isdigit(static_cast<unsigned char>(w[0]))) out.push_back(std::stoi(w));
  return out;
}

// The model `m` of softlyjoined in N, m and kg.
Model inmetres(Model m) {
  for (auto& n : m.nodes)
    for (double& x : n) x /= 1000;
  for (Group& g : m.groups) {
    g.prop[model::kModulus] *= 1e6;
    g.prop[model::kSpecificMass] *= 1e12;
  }
  m.groups[0].prop[model::kThickness] /= 1000;
  m.groups[1].prop[model::kArea] /= 1e6;
  for (const auto k : {model::kIxx, model::kIyy, model::kIzz}) m.groups[1].prop[k] /= 1e12;
  return m;
}

class SoftlyJoinedPlates : public SoftSprings {};

TEST_F(SoftlyJoinedPlates, TheirModesOnTheBeamsAreWrittenInEveryPlacementAndBothSolvers) {
  // Joined by beams 1e10 times softer than steel, and softer, the plates
  // were refused when turned ("THE FREQUENCY OF MODE 7 HAS AN ESTIMATED
  // RELATIVE ERROR OF 2.2E-03"), and at 1e-12 along the axes too: their
  // twelve motions on the beams lie together below the plates' own modes,
  // so that none of the ten modes found lay clear of them to measure a
  // nearly rigid one against.
  //
  // The modes on the beams scale with the beams' modulus: their exact
  // values are those of the model with beams of 1e-9, solved dense, where
  // they lie far above the round-off of the plates' rigid motions.
  std::vector<double> exact;
  {
    std::string said;
    std::vector<double> periods;
    ASSERT_TRUE(modes(softlyjoined(turnedabout({0, 0, 1}, 0), 1e-9), "band", said, periods)) << said;
    const std::vector<double> dense = denseEigenvalues(models / "m", 6);
    exact.assign(dense.begin() + 6, dense.begin() + 18);
    // The plates' own modes, far above.
    EXPECT_GT(dense[18], 1e5 * exact.back());
  }
  struct Place {
    Placement p;
    bool metres;  // in N, m and kg
  };
  const Place placements[] = {{turnedabout({0, 0, 1}, 0), false},
                              {turnedabout({1, 2, 3}, 0.7, {1e4, -2e4, 3e4}), false},
                              {turnedabout({0, 0, 1}, 0.5, {-3e3, 0, 0}), false},
                              {turnedabout({1, 2, 3}, 0.7, {1e4, -2e4, 3e4}), true}};
  for (const double soft : {1e-10, 1e-11, 1e-12})
    for (const Place& p : placements)
      for (const char* method : {"band", "sparse"}) {
        // In metres, beams of 1e-12 leave round-off to tell a rigid motion
        // from the lowest motion on them.
        if (p.metres && soft < 1e-11) continue;
        std::ostringstream trace;
        trace << "beams of " << soft << " of steel's modulus, placed with a shift of " << p.p.shift[0]
              << (p.metres ? ", in metres, " : ", ") << method;
        SCOPED_TRACE(trace.str());
        std::string said;
        std::vector<double> periods;
        const Model m = softlyjoined(p.p, soft);
        if (!modes(p.metres ? inmetres(m) : m, method, said, periods) || periods.size() != 10) {
          ADD_FAILURE() << periods.size() << " modes written: " << said;
          continue;
        }
        // The six rigid motions at 0 Hz, and at 1e-12 perhaps the lowest
        // motion on the beams, which lies below the round-off of a rigid
        // turn of the plates.
        int rigid = 0;
        while (rigid < 10 && periods[rigid] == 0.0) ++rigid;
        EXPECT_GE(rigid, 6) << said;
        EXPECT_LE(rigid, soft < 1e-11 ? 7 : 6) << said;
        const std::vector<int> nearly = nearlyrigid(said);
        for (int j = rigid; j < 10; ++j) {
          ASSERT_GT(periods[j], 0.0) << "mode " << j + 1 << ": " << said;
          const double lambda = std::pow(2 * std::numbers::pi / periods[j], 2);
          double off = HUGE_VAL;
          double nearest = 0;
          for (double x : exact)
            if (const double d = std::fabs(lambda / (x * soft / 1e-9) - 1); d < off) {
              off = d;
              nearest = x * soft / 1e-9;
            }
          const bool warned = std::find(nearly.begin(), nearly.end(), j + 1) != nearly.end();
          // Where round-off reaches a mode, its estimated error (up to
          // 1.4e-1 of its frequency) says so; one below the round-off of
          // the plates' rigid turns (1.1e-4 Hz) is known only to that.
          if (warned && std::sqrt(lambda) / (2 * std::numbers::pi) < 1.1e-4)
            EXPECT_LT(std::fabs(std::sqrt(lambda) - std::sqrt(nearest)) / (2 * std::numbers::pi), 1.1e-4)
                << "mode " << j + 1 << ": " << said;
          else
            EXPECT_LT(off, warned ? 0.3 : 4e-3) << "mode " << j + 1 << ": " << said;
        }
      }
}

}  // namespace
}  // namespace dyntest

namespace dyntest {
namespace {

// A spring to the ground at `node` whose translational matrix is `s` in
// the model's own axes, turned with it by p: R s R^T, as a user would
// give a spring of the structure turned in space.
void addspring(Model& m, int node, const Placement& p, const std::array<std::array<double, 3>, 3>& s) {
  Group spring;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) spring.spring[i][j] += p.r[i][a] * s[a][b] * p.r[j][b];
  m.groups.push_back(spring);
  m.elements.push_back({16, {node}, static_cast<int>(m.groups.size())});
}

// The 8 x 8 steel plate placed by p, held by the translations of its
// corner node 1.
Model cornerplate(const Placement& p) {
  Model m = squarePlate(8);
  for (auto& n : m.nodes) {
    const V3 at = p.turn({n[0], n[1], n[2]});
    for (int i = 0; i < 3; ++i) n[i] = at[i] + p.shift[i];
  }
  m.fix(1, {1, 2, 3});
  return m;
}

class PushingSprings : public ModeRuns {};

TEST_F(PushingSprings, AreRefusedHoweverSoftAndWhereverTheStructureLies) {
  // Where nothing else holds the structure, a spring that pushes makes an
  // eigenvalue below 0, however soft it is: it was lifted above 0 by the
  // shift of a structure that nothing holds and written as a mode that
  // next to nothing holds (the free cube on -1e-6 along X: 2.5e-4 Hz; the
  // plate turned on -1e-6 across it: 0.0029686 Hz, as the spring of
  // +1e-6), or, softer than the round-off of the structure's rigid
  // motions (-1e-9), taken for a rigid-body mode at 0 Hz. Springs that
  // hold are solved, also along a turned direction, whose single
  // precision pushes across it by some 1e-7 of their stiffness: a plate on
  // one of 1e-9 across it was refused in some placements as a matrix
  // that is not positive.
  using S3 = std::array<std::array<double, 3>, 3>;
  auto along = [](int axis, double k) {
    S3 s{};
    s[axis][axis] = k;
    return s;
  };
  const S3 coupled{{{0, 1e-6, 0}, {1e-6, 0, 0}, {0, 0, 0}}};
  struct Case {
    const char* name;
    bool plate;  // the plate held at a corner, the spring at the far one; else the free cube frame at a corner
    S3 spring;
    bool pushes;
  };
  const Case cases[] = {
      {"cube, -1e-5 along X", false, along(0, -1e-5), true},
      {"cube, -1e-7 along X", false, along(0, -1e-7), true},
      {"cube, -1e-9 along X", false, along(0, -1e-9), true},
      {"cube, 1e-6 coupling X and Y", false, coupled, true},
      {"plate, -1e-6 across it", true, along(2, -1e-6), true},
      {"plate, -1e-9 across it", true, along(2, -1e-9), true},
      {"cube, 1e-6 along X", false, along(0, 1e-6), false},
      {"plate, 1e-6 across it", true, along(2, 1e-6), false},
      {"plate, 1e-9 across it", true, along(2, 1e-9), false},
  };
  // Along the axes, 37 m off, and two placements in which the plate on
  // the spring of 1e-9 was refused by both solvers.
  const Placement placements[] = {
      turnedabout({0, 0, 1}, 0), turnedabout({1, 2, 3}, 0.7, {1e4, -2e4, 3e4}),
      turnedabout({-0.037220613328523555, -0.5856079942537411, -0.35023431073976563}, 2.5302778922166711,
                  {-34127.498993432688, -37452.113108167287, 41291.959954028353}),
      turnedabout({-0.096000559211217418, -0.87780708363832827, 0.87031304231645268}, 2.3039917379020634,
                  {-10942.284632965246, -8485.6643167142247, 45748.533791595939})};
  for (const Case& c : cases)
    for (const Placement& p : placements)
      for (const char* method : {"band", "sparse"}) {
        std::ostringstream trace;
        trace << c.name << ", placed " << p.shift[0] << ", " << method;
        SCOPED_TRACE(trace.str());
        Model m = c.plate ? cornerplate(p) : cube(p, {0, 0, 0, 0});
        addspring(m, c.plate ? 81 : 1, p, c.spring);
        std::string said;
        std::vector<double> periods;
        const bool done = modes(m, method, said, periods);
        if (c.pushes) {
          EXPECT_FALSE(done);
          EXPECT_NE(said.find("THE SPRING MATRIX OF GROUP 2 PUSHES"), std::string::npos) << said;
          EXPECT_NE(said.find("NO MODES WERE WRITTEN"), std::string::npos) << said;
          EXPECT_FALSE(fs::exists(file(".EIG")));
          continue;
        }
        ASSERT_TRUE(done) << said;
        ASSERT_EQ(periods.size(), 10u);
        for (double t : periods) EXPECT_GE(t, 0.0);
        // The plate's spring holds one of its three turns about the
        // corner: 0.0029686 Hz on 1e-6, wherever it lies.
        if (c.plate && c.spring[2][2] == 1e-6) {
          EXPECT_NEAR(1 / periods[2], 0.0029686, 2e-6) << said;
        }
      }
}

}  // namespace
}  // namespace dyntest
