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
#include "solver/driver/runstate.h"
#include "solver/driver/stage.h"
#include "solver/driver/stages.h"
#include "support/files.h"

namespace gaptest {

namespace fs = std::filesystem;

using testfiles::writeFile;

// Everything a reporter was asked to show.
struct Recorder : solver::StageReporter {
  std::vector<std::string> banners, steps, messages;
  std::vector<std::pair<int, int>> errors;
  void banner(solver::Window, const std::string& t) override { banners.push_back(t); }
  void step(solver::Window, const std::string& t) override { steps.push_back(t); }
  void progress(solver::Window, const std::string&) override {}
  void sizes(long long, long long, double) override {}
  void message(const std::string& t) override { messages.push_back(t); }
  void errorDisplay(solver::Window, int n, int l) override { errors.emplace_back(n, l); }
};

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
    pio::FieldWriter tek;
    tek.integer(static_cast<long long>(nodes.size())).integer(static_cast<long long>(elements.size())).endl();
    for (const auto& n : nodes) tek.num(n[0]).num(n[1]).num(n[2]).endl();
    for (const Element& e : elements) {
      tek.integer(e.type).endl();
      for (int n : e.nodes) tek.integer(n);
      tek.integer(e.group).endl();
    }
    writeFile(base.string() + ".tek", tek.str());
    pio::FieldWriter mlt;
    mlt.integer(static_cast<long long>(groups.size())).endl();
    for (const Props& p : groups) {
      mlt.text("G").endl();
      for (double v : p) mlt.num(v).endl();
    }
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) mlt.num(0);
        mlt.endl();
      }
    writeFile(base.string() + ".mlt", mlt.str());
    std::string vpl = std::to_string(constraints.size()) + "\r\n";
    for (const std::string& c : constraints) vpl += c + "\r\n";
    writeFile(base.string() + ".vpl", vpl);
    std::string lcd = std::to_string(loads.size()) + "\r\n", knk, ell;
    for (std::size_t lc = 0; lc < loads.size(); ++lc) {
      lcd += "\"LC" + std::to_string(lc + 1) + "\",0,0,0,0,0,0\r\n";
      knk += std::to_string(loads[lc].size()) + "\r\n";
      for (const std::string& l : loads[lc]) knk += l + "\r\n";
      ell += "0\r\n";
    }
    writeFile(base.string() + ".lcd", lcd);
    writeFile(base.string() + ".knk", knk);
    writeFile(base.string() + ".ell", ell);
  }
};

// Displacement file: blocks[lc][(node - 1) * ndof + d - 1].
inline std::vector<std::vector<double>> readRvp(const fs::path& p, int nnodes, int ndof) {
  std::vector<std::vector<double>> blocks;
  pio::FieldReader r = pio::FieldReader::fromFile(p);
  EXPECT_EQ(r.readInt(), nnodes);
  r.readInt();
  while (!r.atEnd()) {
    std::vector<double> b;
    for (int i = 0; i < nnodes * ndof; ++i) b.push_back(r.readDouble());
    EXPECT_EQ(r.readString(), "END");
    blocks.push_back(std::move(b));
  }
  return blocks;
}

// A model folder and a program folder holding the solver's data files.
class GapFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    rs = solver::RunState{};
    rep = Recorder{};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("gap_" + std::string(info->test_suite_name()) + "_" +
                                        info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    app = root / "bin";
    fs::create_directories(app);
    fs::create_directories(root / "models");
    for (const char* f : {"derbin", "ELTYP.DAT", "decmem.DAT", "PLAT.ELM"})
      fs::copy_file(fs::path(FEA_BIN_DIR) / f, app / f);
    base = root / "models" / "m";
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
