// derbin itself, started the way the main program starts it: with a control
// file in its program folder, on the offscreen platform.

#include "fixture.h"
#include "support/derbin_run.h"

namespace drivertest {
namespace {

class Derbin : public Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    fs::copy_file(fs::path(FEA_BIN_DIR) / "derbin", app / "derbin");
  }
  // Runs the copy of derbin in the test's program folder.
  int run() {
    const derbinrun::Outcome r = derbinrun::run(app, 30000);
    EXPECT_TRUE(r.finished);
    err = r.err;
    return r.status();
  }
  // Fully supported: every freedom of every node is constrained.
  void model(const std::string& tek) {
    std::string vpl = "12\r\n";
    for (int n = 1; n <= 4; ++n)
      for (int d = 1; d <= 3; ++d) vpl += std::to_string(n) + "," + std::to_string(d) + ",0\r\n";
    writeModel(tek, vpl);
    writeCtr(base("m"), "0,1,0,0,1,1,1,1");
  }
  std::string err;
};

TEST_F(Derbin, CompleteRunExitsZeroWithGeometryFile) {
  model("4,1\r\n0,0,0\r\n1,0,0\r\n1,1,0\r\n0,1,0\r\n4\r\n1,2,3,4,1\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(readFile(models / "m.DAT"),
            "4\r\n12\r\n1\r\n4,1,2,3,4,1,0,0,0,1,0,1\r\n0.5,0,0,0,0.5,0\r\n0.5,0.5,0\r\n");
  EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
}

TEST_F(Derbin, FailuresExitNonZeroWithOneLine) {
  struct Case {
    const char* name;
    bool ctr;
    std::string tek;
    std::string line;  // what the one line on standard error holds
  };
  const std::vector<Case> cases = {
      {"degenerate quadrilateral", true, "4,1\r\n0,0,0\r\n1,0,0\r\n1,0,0\r\n0,0,0\r\n4\r\n1,2,3,4,1\r\n",
       "Error No. 11, Errorlijn 1690: element 1 has no extent"},
      // the reason stands on the same line as the error display
      {"node beyond the model", true, "4,1\r\n0,0,0\r\n1,0,0\r\n1,1,0\r\n0,1,0\r\n4\r\n1,2,3,9,1\r\n",
       "Error No. 9, Errorlijn 11110: the model names a node"},
      {"missing control file", false, "4,1\r\n0,0,0\r\n1,0,0\r\n1,1,0\r\n0,1,0\r\n4\r\n1,2,3,4,1\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model(c.tek);
    if (!c.ctr) fs::remove(app / "VOD.CTR");
    EXPECT_NE(run(), 0);
    if (c.line.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  }
}

}  // namespace
}  // namespace drivertest
