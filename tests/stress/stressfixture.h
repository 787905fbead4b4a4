#pragma once
// A program folder and a model folder in a fresh temporary directory, and
// the writing of the model files that a solver run reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/fieldio.h"
#include "solver/core/stage.h"
#include "support/files.h"
#include "support/folders.h"
#include "support/recorder.h"

namespace stresstest {

namespace fs = std::filesystem;

using testfiles::readFile;
using testfiles::writeFile;

using testreport::Recorder;

// The records of a result file, block by block: each record its fields as
// numbers; a block ends at its "END" line.
using Record = std::vector<double>;
using Block = std::vector<Record>;
inline std::vector<Block> readBlocks(const fs::path& p) {
  std::vector<Block> blocks(1);
  std::istringstream in(readFile(p));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line == "\"END\"") {
      blocks.emplace_back();
      continue;
    }
    pio::FieldReader r(line);
    Record rec;
    while (!r.atEnd()) rec.push_back(r.readDouble());
    blocks.back().push_back(rec);
  }
  blocks.pop_back();  // after the last END
  return blocks;
}

struct Group {
  double E, nu, thickness, condition, rotation = 0;
  double Iyy = 0, Wyy = 0, Izz = 0, Wzz = 0;
};

struct Element {
  int type;
  std::vector<int> nodes;
  int group;
  double angle = 0;
};

// The model files of a small model.
struct ModelFiles {
  std::vector<std::array<double, 3>> nodes;
  std::vector<Element> elements;
  std::vector<Group> groups;
  int nloadcases = 1;

  void write(const std::string& base) const {
    pio::FieldWriter tek, rot, mlt, lcd;
    tek.integer(static_cast<long long>(nodes.size())).integer(static_cast<long long>(elements.size())).endl();
    for (const auto& n : nodes) tek.num(n[0]).num(n[1]).num(n[2]).endl();
    for (const auto& e : elements) {
      tek.integer(e.type).endl();
      for (int n : e.nodes) tek.integer(n);
      tek.integer(e.group).endl();
      rot.num(e.angle).endl();
    }
    for (int v = 0; v < 4; ++v) tek.raw("0,0,0,0.7,0.7,0,100000,1").endl();
    mlt.integer(static_cast<long long>(groups.size())).endl();
    int k = 0;
    for (const auto& g : groups) {
      mlt.text("G" + std::to_string(++k)).num(g.E).num(g.nu).num(7.85).num(g.thickness);
      mlt.num(g.condition).num(g.rotation).num(1).num(1).num(g.Iyy).num(g.Wyy).num(g.Izz).num(g.Wzz).endl();
    }
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) mlt.num(0);
        mlt.endl();
      }
    lcd.integer(nloadcases).endl();
    for (int lc = 1; lc <= nloadcases; ++lc)
      lcd.text("LC" + std::to_string(lc)).integer(0).num(0).num(0).num(0).num(0).num(0).endl();
    writeFile(base + ".tek", tek.str());
    writeFile(base + ".rot", rot.str());
    writeFile(base + ".mlt", mlt.str());
    writeFile(base + ".lcd", lcd.str());
  }
};

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    const testfolders::DerbinFolder f = testfolders::derbinFolder("stress", false);
    root = f.root;
    app = f.app;
    models = f.models;
  }
  void TearDown() override { fs::remove_all(root); }

  std::string appDir() const { return app.string() + "/"; }
  std::string base(const std::string& name) const { return (models / name).string(); }
  void writeCtr(const std::string& model, const std::string& flags) const {
    testfolders::writeControl(app, model, flags);
  }

  fs::path root, app, models;
};

}  // namespace stresstest
