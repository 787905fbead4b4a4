/*
 * Builds small finite-element models in memory, writes them as the seven input files derbin reads,
 * runs derbin as a child process and parses its result files back into nested vectors for the
 * tests to check. A test fills a Model through node(), fix() and its lists, then calls
 * DerbinRun::run, which writes the files with Model::write, puts a control file naming the model
 * and flags in the program folder and waits for derbin. The readers cut each result file into
 * blocks ended by "END" lines, turn each line into numbers and differ only in how they index them.
 * TearDown removes each test's folder.
 */
#pragma once
// Whole models written by hand into a temporary folder, analysed by the
// derbin program as the main program starts it (control file in its
// program folder, no window), and the result files read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/fieldio.h"
#include "support/folders.h"

namespace qatest {

namespace fs = std::filesystem;

struct Group {
  // E, nu, density, area or thickness, stress condition, section rotation
  // (degrees), Ixx, Wxx, Iyy, Wyy, Izz, Wzz.
  std::array<double, 12> props{};
  // Written for every group, even when all zero, as six lines of six numbers after all groups'
  // property lists.
  std::array<std::array<double, 6>, 6> spring{};  // type-16 matrix
};

struct Element {
  int type;
  std::vector<int> nodes;
  // Group numbers are 1-based as written to the .tek file, so the default is the first group.
  int group = 1;
};

struct NodalLoad {
  int node, dof;
  double value;
};

struct ElementLoad {
  int element, direction;
  double value;
};

struct LoadCase {
  std::vector<NodalLoad> loads;
  std::vector<ElementLoad> elementLoads;
};

struct Model {
  std::vector<std::array<double, 3>> nodes;
  std::vector<Element> elements;
  std::vector<Group> groups;
  // fix() stores 0 here; a nonzero value is pushed directly by a test.
  std::vector<NodalLoad> constraints;  // node, DOF code, stored value
  std::vector<LoadCase> cases;

  // Returns the 1-based number of the node just added, the numbering elements, loads and
  // constraints use: the third call returns 3.
  int node(double x, double y, double z) {
    nodes.push_back({x, y, z});
    return static_cast<int>(nodes.size());
  }
  // One constraint per listed freedom code, each with value 0; repeated calls are not merged.
  void fix(int n, std::initializer_list<int> dofs) {
    for (int d : dofs) constraints.push_back({n, d, 0.0});
  }

  void write(const std::string& base) const {
    // Each writer only collects one file's text; nothing reaches disk until the loop at the end.
    pio::FieldWriter tek, rot, vpl, knk, ell, mlt, lcd;
    // The node and element counts head the file, then the coordinates, then per element a type
    // line and a line of node numbers ending with the group.
    tek.integer(static_cast<long long>(nodes.size())).integer(static_cast<long long>(elements.size())).endl();
    for (const auto& n : nodes) tek.num(n[0]).num(n[1]).num(n[2]).endl();
    for (const Element& e : elements) {
      tek.integer(e.type).endl();
      for (int n : e.nodes) tek.integer(n);
      tek.integer(e.group).endl();
      rot.num(0).endl();
    }
    vpl.integer(static_cast<long long>(constraints.size())).endl();
    for (const NodalLoad& c : constraints) vpl.integer(c.node).integer(c.dof).num(c.value).endl();
    // knk and ell get one count-prefixed block per load case in the same order, so an empty case
    // still writes a zero count to each.
    for (const LoadCase& lc : cases) {
      knk.integer(static_cast<long long>(lc.loads.size())).endl();
      for (const NodalLoad& l : lc.loads) knk.integer(l.node).integer(l.dof).num(l.value).endl();
      ell.integer(static_cast<long long>(lc.elementLoads.size())).endl();
      for (const ElementLoad& l : lc.elementLoads)
        ell.integer(l.element).integer(l.direction).num(l.value).endl();
    }
    mlt.integer(static_cast<long long>(groups.size())).endl();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // Groups are named G1, G2, ... and each of the twelve properties goes on its own line.
      mlt.text("G" + std::to_string(g + 1)).endl();
      for (double p : groups[g].props) mlt.num(p).endl();
    }
    for (const Group& g : groups)
      for (const auto& row : g.spring) {
        for (double v : row) mlt.num(v);
        mlt.endl();
      }
    lcd.integer(static_cast<long long>(cases.size())).endl();
    for (std::size_t lc = 0; lc < cases.size(); ++lc)
      lcd.text("LC" + std::to_string(lc + 1)).integer(0).num(0).num(0).num(0).num(0).num(0).endl();
    const std::pair<const char*, const pio::FieldWriter*> files[] = {
        {".tek", &tek}, {".rot", &rot}, {".vpl", &vpl}, {".knk", &knk},
        {".ell", &ell}, {".mlt", &mlt}, {".lcd", &lcd}};
    for (const auto& [ext, w] : files) {
      // Binary mode keeps the writers' line endings; an existing file is overwritten.
      std::ofstream out(base + ext, std::ios::binary);
      out << w->str();
    }
  }
};

// Blocks of a result file, each a list of lines (without "END").
inline std::vector<std::vector<std::string>> resultBlocks(const fs::path& p, bool header) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::vector<std::string>> blocks;
  std::vector<std::string> cur;
  std::string l;
  bool first = header;
  while (std::getline(in, l)) {
    // Result files use CRLF endings, so the CR left by getline is dropped before comparing with
    // "END".
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (first) {
      first = false;
      continue;
    }
    // Lines after the last "END" are not returned, and a file without one yields no blocks.
    if (l == "\"END\"") {
      blocks.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(l);
    }
  }
  return blocks;
}

inline std::vector<double> numbers(const std::string& line) {
  pio::FieldReader r(line);
  std::vector<double> v;
  while (!r.atEnd()) v.push_back(r.readDouble());
  return v;
}

// Displacements: [load case][node - 1][freedom - 1].
inline std::vector<std::vector<std::vector<double>>> readRvp(const std::string& base) {
  std::vector<std::vector<std::vector<double>>> out;
  for (const auto& b : resultBlocks(base + ".RVP", true)) {
    out.emplace_back();
    for (const auto& l : b) out.back().push_back(numbers(l));
  }
  return out;
}

// Nodal forces: [load case][node] (node 0 = the totals line).
inline std::vector<std::map<int, std::vector<double>>> readKrt(const std::string& base) {
  std::vector<std::map<int, std::vector<double>>> out;
  for (const auto& b : resultBlocks(base + ".KRT", true)) {
    out.emplace_back();
    for (std::string l : b) {
      const std::size_t s = l.find_first_not_of(' ');
      l = l.substr(s);
      // The totals line starts with "0,"; every other line starts with its node number and a
      // space, so "  3 1.5,..." is stored under key 3.
      if (l.rfind("0,", 0) == 0) {
        out.back()[0] = numbers(l.substr(2));
      } else {
        const std::size_t sp = l.find(' ');
        out.back()[std::stoi(l.substr(0, sp))] = numbers(l.substr(sp + 1));
      }
    }
  }
  return out;
}

// Line stresses: [load case][record] = {end 1 components, end 2 components}.
inline std::vector<std::vector<std::array<std::vector<double>, 2>>> readLes(const std::string& base) {
  std::vector<std::vector<std::array<std::vector<double>, 2>>> out;
  for (const auto& b : resultBlocks(base + ".LES", false)) {
    out.emplace_back();
    // Records come in line pairs; an unpaired last line is ignored.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      std::vector<double> a = numbers(b[i]);
      // The first four fields of the end-1 line are dropped, leaving only the components after
      // them.
      a.erase(a.begin(), a.begin() + 4);
      out.back().push_back({a, numbers(b[i + 1])});
    }
  }
  return out;
}

class DerbinRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const testfolders::DerbinFolder f = testfolders::derbinFolder("qa");
    root = f.root;
    app = f.app;
  }
  void TearDown() override { fs::remove_all(root); }

  // A fresh model folder `name` and the model's path and base name in it.
  std::string base(const std::string& name) {
    // Does nothing if the folder exists; the base name inside it is always "m".
    fs::create_directories(root / name);
    return (root / name / "m").string();
  }

  // Writes the model, runs derbin with the eight run flags, returns its
  // exit status; its error output is left in `err`.
  int run(const Model& m, const std::string& b, const std::string& flags) {
    m.write(b);
    {
      std::ofstream ctr(app / "VOD.CTR", std::ios::binary);
      ctr << "\"" << b << "\"\r\n" << flags << "\r\n";
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen platform so derbin needs no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(app.string()));
    p.start(QString::fromStdString((app / "derbin").string()), {});
    // A timeout records a failure but the exit status is still read.
    EXPECT_TRUE(p.waitForFinished(60000));
    err = p.readAllStandardError().toStdString();
    // derbin is expected to consume the control file whether the run succeeds or not.
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
    // A crash gives -1 instead of the exit code, so it is never taken for success.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  fs::path root, app;
  std::string err;
};

}  // namespace qatest
