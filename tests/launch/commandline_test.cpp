// calvorn --analysis-type: the analysis type the analysis request would
// give the solver, for the scripts that start the solver themselves.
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

}  // namespace
}  // namespace launchtest
