#pragma once
// A model folder in a fresh temporary directory with the files the static
// stage reads, written from small tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "support/files.h"
#include "support/folders.h"
#include "support/recorder.h"

namespace statictest {

namespace fs = std::filesystem;

using testfiles::readFile;
using testfiles::writeFile;

// Lines joined with CR LF, each ending in one.
inline std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\r\n";
  return s;
}

using testreport::Recorder;

class ModelFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testfolders::freshFolder("static");
    // Each set-up is a run of its own: the run's list of the model's files
    // starts afresh.
    rs = solver::RunState{};
    rs.modelbase = (root / "m").string();
    rs.apppath = root.string() + "/";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path file(const std::string& ext) const { return root / ("m" + ext); }
  void write(const std::string& ext, const std::string& text) { writeFile(file(ext), text); }

  // One group with no properties, and `nlc` applied-load cases.
  void writeGroupsAndCases(int nlc) {
    std::string mlt = "1\r\n\"G\"\r\n";
    for (int k = 0; k < 12; ++k) mlt += "0\r\n";
    for (int k = 0; k < 6; ++k) mlt += "0,0,0,0,0,0\r\n";
    write(".mlt", mlt);
    std::string lcd = std::to_string(nlc) + "\r\n";
    for (int lc = 1; lc <= nlc; ++lc) lcd += "\"LC" + std::to_string(lc) + "\",0,0,0,0,0,0\r\n";
    write(".lcd", lcd);
  }

  fs::path root;
  solver::RunState rs;
};

}  // namespace statictest
