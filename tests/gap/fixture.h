#pragma once
// Small models with gap elements written as the main program writes them,
// in a fresh folder with its own program folder, and the runs over them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"
#include "solver/driver/driver.h"
#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "solver/driver/stages.h"
#include "support/files.h"
#include "support/folders.h"
#include "support/modelfiles.h"
#include "support/recorder.h"
#include "support/resultfiles.h"

namespace gaptest {

namespace fs = std::filesystem;

using testfiles::writeFile;

using testreport::Recorder;

// Group properties 1..12: E, nu, density, area, -, rotation or clearance,
// J, -, Iyy, -, Izz, -.
using Props = std::array<double, 12>;

inline Props barGroup(double E, double A) { return {E, 0.3, 0, A, 0, 0, 0, 0, 0, 0, 0, 0}; }
inline Props gapGroup(double E, double A, double g) { return {E, 0.3, 0, A, 0, g, 0, 0, 0, 0, 0, 0}; }

struct Model {
  int anatype = 1;
  std::vector<std::array<double, 3>> nodes;
  struct Element {
    int type;
    std::vector<int> nodes;
    int group;
  };
  std::vector<Element> elements;
  std::vector<Props> groups;
  std::vector<std::string> constraints;         // "node,code,stored value"
  std::vector<std::vector<std::string>> loads;  // per load case: "node,code,value"

  void write(const fs::path& base) const {
    std::vector<testmodel::TekElement> tek;
    for (const Element& e : elements) tek.push_back({e.type, e.nodes, e.group});
    testmodel::writeTek(base, nodes, tek);
    std::vector<testmodel::MltGroup> mlt;
    for (const Props& p : groups) mlt.push_back({"G", p});
    testmodel::writeMlt(base, mlt);
    testmodel::writeVpl(base, constraints);
    testmodel::writeNodalLoadCases(base, loads);
  }
};

using testresults::readRvp;

// A model folder and a program folder holding the solver's data files.
class GapFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    rs = solver::RunState{};
    rep = Recorder{};
    const testfolders::DerbinFolder f = testfolders::derbinFolder("gap");
    root = f.root;
    app = f.app;
    base = f.models / "m";
  }
  void TearDown() override { fs::remove_all(root); }

 public:
  fs::path file(const std::string& ext) const { return base.string() + ext; }


 protected:
  // Control file for the model: stiffness flag 1 and the solve flag given.
  void writeControl(int anatype, int solve = 1) {
    writeFile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,0," + std::to_string(anatype) +
                                   ",0,1," + std::to_string(solve) + ",0,0\r\n");
  }

  // Geometry and stiffness stages in this process; the run state is then
  // ready for the gap stages.
  // Without `stiffness` only the geometry file is written.
  void prepare(const Model& m, bool stiffness = true) {
    m.write(base);
    writeControl(m.anatype);
    ASSERT_TRUE(solver::startwindow(rs, app.string() + "/", rep));
    if (stiffness) solver::stages::stiffness(rs, rep);
  }

  fs::path root, app, base;
  solver::RunState rs;
  Recorder rep;
};

}  // namespace gaptest
