// calvorn --analysis-type: the analysis type the analysis request would
// give the solver, for the scripts that start the solver themselves.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "apps/calvorn/commandline.h"
#include "fixture.h"

namespace launchtest {
namespace {

TEST_F(ProgramFolder, AnalysisTypeOfAModelOnDisk) {
  // Bars only: three translations; beams: six freedoms, as the control file
  // of the analysis request says.
  struct Case {
    int type;
    const char* line;
  };
  for (const Case& c : {Case{1, "0\n"}, Case{7, "3\n"}}) {
    model::Document d;
    model::PlainMarks marks;
    ASSERT_EQ(model::startup(d, marks, {}), model::StartResult::Ready);
    buildframe(d.model, c.type);
    const fs::path base = models / ("frame" + std::to_string(c.type));
    ASSERT_TRUE(model::writetek(d.model, base).ok());
    std::ostringstream out, err;
    EXPECT_EQ(calvorn::printanalysistype(base.string() + ".tek", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), c.line) << c.type;
  }
  // The bundled shell plate: six freedoms.
  for (const char* ext : {".tek", ".mlt", ".rot"})
    fs::copy_file(fs::path(FEA_EXAMPLES_DIR) / (std::string("plate") + ext), models / (std::string("plate") + ext));
  std::ostringstream out, err;
  EXPECT_EQ(calvorn::printanalysistype(models / "plate.tek", out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "3\n");

  // No such model: nothing on the output, a failing status.
  std::ostringstream none, why;
  EXPECT_EQ(calvorn::printanalysistype(models / "missing.tek", none, why), 1);
  EXPECT_EQ(none.str(), "");
  EXPECT_NE(why.str(), "");
}

// The model on calvorn's command line, whatever its name looks like: Qt
// takes its own options (-style, -platform, ...) out of what it is given,
// so a name after "--" and an argument that names something on disk are
// kept from it, unless the argument is the value of the Qt option before
// it. Otherwise the model is the first argument Qt leaves (-1).
TEST(CommandLine, TheModelIsKeptFromQtsOptions) {
  const std::vector<std::string> disk = {"-style=fusion.tek", "frame.tek", "dark.qss"};
  auto exists = [&](const std::string& a) { return std::find(disk.begin(), disk.end(), a) != disk.end(); };
  struct Case {
    std::vector<std::string> args;  // after the program
    std::vector<int> qt;            // given to Qt, after the program
    int model;
  };
  const Case cases[] = {
      {{"-style=fusion.tek"}, {}, 1},
      {{"frame.tek"}, {}, 1},
      {{"-style=fusion"}, {1}, -1},
      {{"missing.tek"}, {1}, -1},
      {{"--", "-style=gone.tek"}, {}, 2},
      {{"-platform", "offscreen", "--", "-platform"}, {1, 2}, 4},
      {{"-reverse", "frame.tek", "-style=fusion.tek"}, {1, 3}, 2},
      // The value of a Qt option is Qt's, also where it names a file.
      {{"-stylesheet", "dark.qss", "frame.tek"}, {1, 2}, 3},
      {{"--platform", "offscreen", "frame.tek"}, {1, 2}, 3},
      {{"-style=fusion", "--"}, {1}, -1},
      {{}, {}, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"calvorn"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string trace;
    for (const auto& a : args) trace += a + " ";
    SCOPED_TRACE(trace);
    const calvorn::Arguments a = calvorn::splitarguments(args, exists);
    std::vector<int> qt = {0};
    qt.insert(qt.end(), c.qt.begin(), c.qt.end());
    EXPECT_EQ(a.qt, qt);
    EXPECT_EQ(a.model, c.model);
  }
}

// What is on disk: a file, a link also where it leads nowhere, not a folder.
TEST_F(ProgramFolder, AnArgumentOnDiskIsAFileOrALink) {
  const fs::path file = models / "-style=fusion.tek";
  std::ofstream(file) << "";
  fs::create_symlink(models / "nowhere.tek", models / "dangling.tek");
  EXPECT_TRUE(calvorn::ondisk(file.string()));
  EXPECT_TRUE(calvorn::ondisk((models / "dangling.tek").string()));
  EXPECT_FALSE(calvorn::ondisk(models.string()));
  EXPECT_FALSE(calvorn::ondisk((models / "missing.tek").string()));
}

}  // namespace
}  // namespace launchtest
