#pragma once
// A program folder of its own for each test (the program data files copied
// into a temporary folder), the program state after its start-up, and the
// stand-in solver that the tests start instead of the real one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/modelfiles.h"
#include "model/startup.h"
#include "platform/io/files.h"
#include "platform/ui/questions.h"
#include "support/programfolder.h"

namespace launchtest {

namespace fs = std::filesystem;

inline std::string readtext(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writetext(const fs::path& f, const std::string& text) {
  std::ofstream out(f, std::ios::binary);
  out << text;
}

// The stand-in solver beside the test program.
inline QString standin() { return QCoreApplication::applicationDirPath() + "/launch_standin"; }

// Sets FEA_STANDIN for the stand-in started during the test.
class StandinMode {
 public:
  explicit StandinMode(const char* mode) {
    if (mode)
      setenv("FEA_STANDIN", mode, 1);
    else
      unsetenv("FEA_STANDIN");
  }
  ~StandinMode() { unsetenv("FEA_STANDIN"); }
};

// A class of its own, so that ProgramFolder:: in the tests names this one
// and not the common base.
class ProgramFolder : public ::ModelsFolder {};

// A small frame in memory: nodes 1 (0,0,0), 2 (0,0,3), 3 (4,0,3), beams
// 1-2 and 2-3 (type 7) of group 1, or bars (type 1).
inline void buildframe(model::Model& m, int type) {
  const float xyz[3][3] = {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}};
  for (int n = 1; n <= 3; ++n)
    for (int c = 0; c < 3; ++c) m.nodes(0, n, c) = xyz[n - 1][c];
  m.nodes(0, 0, 0) = 3;
  const int el[2][2] = {{1, 2}, {2, 3}};
  for (int e = 1; e <= 2; ++e) {
    m.elements(e, 0) = type;
    m.elements(e, 1) = el[e - 1][0];
    m.elements(e, 2) = el[e - 1][1];
    m.elemgroup[e] = 1;
  }
  m.elements(0, 0) = 2;
}

}  // namespace launchtest
