#pragma once
// Small models written as model files, run through the stages in process,
// and the reader of the mode file.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "driver/fixture.h"
#include "solver/driver/driver.h"
#include "solver/core/runstate.h"

namespace dyntest {

namespace fs = std::filesystem;
using drivertest::readFile;
using drivertest::writeFile;

struct Element {
  int type;
  std::vector<int> nodes;
  int group;
};

struct Group {
  // Properties 1..12: E, nu, specific mass, thickness or area, stress
  // condition, section rotation, Ixx, Wxx, Iyy, Wyy, Izz, Wzz.
  std::array<double, 13> prop{};
  std::array<std::array<double, 6>, 6> spring{};
};

struct Entry {
  int node, code;
  double value;
};

// A number as a model file holds it: the fewest digits that read back as
// the value, as a program that writes what it holds writes it (866.025
// typed is 866.025, not 866.02499999999998, whose digits would tell
// another precision).
inline std::string numtext(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

struct LoadCase {
  int type = 0;  // 0 applied loads; an acceleration (1 to 6) lists nodal masses
  std::vector<Entry> entries;
  std::array<double, 5> param{};  // type parameters 0..4
  // Element loads: element, direction (1..3 in the element's axes, 3 its
  // normal) and value per area or length.
  std::vector<Entry> elementloads;
};

struct Model {
  std::vector<std::array<double, 3>> nodes;
  // The coordinates as typed, written in place of `nodes` where there are
  // as many (a placement written to so many digits).
  std::vector<std::array<std::string, 3>> typednodes;
  // The significant digits the spring matrices are written to, the zeros
  // that end them dropped (0: as numtext writes them).
  int springdigits = 0;
  std::vector<Element> elements;
  std::vector<Group> groups;
  std::vector<Entry> constraints;
  std::vector<LoadCase> loadcases{LoadCase{}};

  int node(double x, double y, double z) {
    nodes.push_back({x, y, z});
    return static_cast<int>(nodes.size());
  }
  void fix(int node, std::initializer_list<int> codes) {
    for (int c : codes) constraints.push_back({node, c, 0.0});
  }

  void write(const fs::path& base) const {
    std::ostringstream tek, vpl, mlt, lcd, knk, ell;
    vpl.precision(17);
    tek << nodes.size() << "," << elements.size() << "\r\n";
    const bool typed = typednodes.size() == nodes.size();
    for (std::size_t i = 0; i < nodes.size(); ++i)
      for (int c = 0; c < 3; ++c)
        tek << (typed ? typednodes[i][c] : numtext(nodes[i][c])) << (c < 2 ? "," : "\r\n");
    for (const Element& e : elements) {
      tek << e.type << "\r\n";
      for (int n : e.nodes) tek << n << ",";
      tek << e.group << "\r\n";
    }
    vpl << constraints.size() << "\r\n";
    for (const Entry& c : constraints) vpl << c.node << "," << c.code << "," << c.value << "\r\n";
    mlt << groups.size() << "\r\n";
    for (std::size_t g = 0; g < groups.size(); ++g) {
      mlt << "\"G" << g + 1 << "\"\r\n";
      for (int k = 1; k <= 12; ++k) mlt << numtext(groups[g].prop[k]) << "\r\n";
    }
    for (const Group& g : groups)
      for (const auto& row : g.spring)
        for (int c = 0; c < 6; ++c) {
          char typed[48];
          std::snprintf(typed, sizeof typed, "%.*g", springdigits, row[c]);
          mlt << (springdigits > 0 ? std::string(typed) : numtext(row[c])) << (c < 5 ? "," : "\r\n");
        }
    lcd << loadcases.size() << "\r\n";
    for (std::size_t lc = 0; lc < loadcases.size(); ++lc) {
      lcd << "\"LC" << lc + 1 << "\"\r\n" << loadcases[lc].type << "\r\n";
      for (int k = 0; k < 5; ++k) lcd << numtext(loadcases[lc].param[k]) << "\r\n";
      knk << loadcases[lc].entries.size() << "\r\n";
      for (const Entry& e : loadcases[lc].entries) knk << e.node << "," << e.code << "," << numtext(e.value) << "\r\n";
      ell << loadcases[lc].elementloads.size() << "\r\n";
      for (const Entry& e : loadcases[lc].elementloads) ell << e.node << "," << e.code << "," << e.value << "\r\n";
    }
    const std::string b = base.string();
    writeFile(b + ".tek", tek.str());
    writeFile(b + ".vpl", vpl.str());
    writeFile(b + ".mlt", mlt.str());
    writeFile(b + ".lcd", lcd.str());
    writeFile(b + ".knk", knk.str());
    writeFile(b + ".ell", ell.str());
  }
};

// Group of a line element: E, area, specific mass, I about both section axes
// and the torsion constant.
inline Group lineGroup(double e, double area, double rho, double inertia = 0) {
  Group g;
  g.prop[1] = e;
  g.prop[2] = 0.3;
  g.prop[3] = rho;
  g.prop[4] = area;
  g.prop[7] = 2 * inertia;
  g.prop[9] = inertia;
  g.prop[11] = inertia;
  return g;
}

// Group of a plane or shell element.
inline Group plateGroup(double e, double nu, double rho, double t) {
  Group g;
  g.prop[1] = e;
  g.prop[2] = nu;
  g.prop[3] = rho;
  g.prop[4] = t;
  return g;
}

// A square steel plate 500 x 500 x 5 of m x m type-9 shells, nodes row by
// row from the corner at the origin.
inline Model squarePlate(int m) {
  Model md;
  md.groups = {plateGroup(210000, 0.3, 7.85e-9, 5)};
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= m; ++i) md.node(500.0 * i / m, 500.0 * j / m, 0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      const int a = j * (m + 1) + i + 1;
      md.elements.push_back({9, {a, a + 1, a + m + 2, a + m + 1}, 1});
    }
  return md;
}

// A model placed in space: turned by the rotation r, then shifted.
using V3 = std::array<double, 3>;
struct Placement {
  double r[3][3];
  V3 shift;
  V3 turn(const V3& v) const {
    V3 out{};
    for (int i = 0; i < 3; ++i) out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return out;
  }
  // A vector turned back into the model's own axes.
  V3 back(const V3& v) const {
    V3 out{};
    for (int i = 0; i < 3; ++i) out[i] = r[0][i] * v[0] + r[1][i] * v[1] + r[2][i] * v[2];
    return out;
  }
};

// A turn by `radians` about `axis`, then a shift.
inline Placement turnedabout(V3 axis, double radians, V3 shift = {0, 0, 0}) {
  const double norm = std::hypot(axis[0], axis[1], axis[2]);
  for (double& c : axis) c /= norm;
  const double c = std::cos(radians), s = std::sin(radians);
  const double w[3][3] = {{0, -axis[2], axis[1]}, {axis[2], 0, -axis[0]}, {-axis[1], axis[0], 0}};
  Placement p{{}, shift};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.r[i][j] = (i == j ? c : 0.0) + s * w[i][j] + (1 - c) * axis[i] * axis[j];
  return p;
}

// The mode file: analysis type, node count, then per mode the value and
// the shape (equations 1..n).
struct Modes {
  int anatype = -1, nnodes = -1;
  std::vector<double> period;
  std::vector<std::vector<double>> shape;
};

inline Modes readModes(const fs::path& file, int ndof) {
  Modes m;
  std::istringstream in(readFile(file));
  in >> m.anatype >> m.nnodes;
  const int n = m.nnodes * ndof;
  double v;
  while (in >> v) {
    m.period.push_back(v);
    std::vector<double> s(static_cast<std::size_t>(n) + 1, 0.0);
    for (int e = 1; e <= n; ++e) in >> s[e];
    m.shape.push_back(std::move(s));
  }
  return m;
}

// A program folder and a model "m" in a fresh temporary folder; run()
// takes the model through start-up, geometry and the stage window in
// process with the given control-file flags.
class Stages : public drivertest::Folders {
 protected:
  // flags: frequencies, mass, analysis type, renumber, stiffness, solve,
  // line stress, nodal stress.
  bool run(const Model& m, int anatype, const std::string& flags = "") {
    m.write(models / "m");
    return runOnly(flags.empty() ? "1,1," + std::to_string(anatype) + ",0,1,0,0,0" : flags);
  }
  bool runOnly(const std::string& flags) {
    writeCtr(base("m"), flags);
    rs = solver::RunState{};
    rec = drivertest::Recorder{};
    if (!solver::startwindow(rs, appDir(), rec)) return false;
    try {
      solver::stagewindow(rs, rec);
    } catch (const solver::StageError&) {
      return false;
    }
    // As a complete run ends: its results tied to the model files it read.
    return solver::stampresults(rs, rec);
  }
  fs::path file(const std::string& ext) const { return models / ("m" + ext); }

  solver::RunState rs;
  drivertest::Recorder rec;
};

// Frequency runs of a space model with the solver `method`: the run's
// notices in `said`, one a line, and the periods written; false when it
// failed.
class ModeRuns : public Stages {
 protected:
  void TearDown() override {
    unsetenv("DERBIN_SOLVER");
    Stages::TearDown();
  }
  bool modes(const Model& m, const char* method, std::string& said, std::vector<double>& periods) {
    setenv("DERBIN_SOLVER", method, 1);
    const bool done = run(m, 3);
    said.clear();
    for (const std::string& text : rec.messages) said += text + "\n";
    periods = done ? readModes(file(".EIG"), 6).period : std::vector<double>{};
    return done;
  }
};

}  // namespace dyntest
