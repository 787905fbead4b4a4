// Every way a stage ends a run as failed while the run goes on
// (solver::FailedEnd) is reached by a model of tools/testmodels.py, the
// models that tools/compare-results.sh runs: a way that no model reaches
// could stop failing a run, or fail a sound one, and no comparison would
// see it. Each model that is made to fail ends with the exit status it is
// made to end with ("status" beside it), run through derbin's stages in
// this process as derbin runs them, every stage switched on.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "solver/driver/driver.h"

namespace drivertest {
namespace {

// The ways by name, for the listing.
constexpr std::array<const char*, solver::kFailedEnds> kWays = {
    "the nodal-force stage stopped", "modes missed", "modes not converged", "the gap iteration out of passes",
    "the line-element stress stage stopped"};

std::string trimmed(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == ' '; }), s.end());
  return s;
}

TEST(GeneratedModels, EveryWayARunEndsFailedIsReachedByOne) {
  const testfolders::DerbinFolder folder = testfolders::derbinFolder("failedends", false);
  const fs::path generated = folder.root / "generated";
  const std::string command = "python3 '" + std::string(FEA_SOURCE_DIR) + "/tools/testmodels.py' '" +
                              generated.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::vector<fs::path> models;
  for (const auto& d : fs::directory_iterator(generated))
    if (d.is_directory()) models.push_back(d.path());
  std::sort(models.begin(), models.end());
  std::array<std::vector<std::string>, solver::kFailedEnds> reached;
  int failing = 0;
  for (const fs::path& d : models) {
    const std::string name = d.filename().string();
    SCOPED_TRACE(name);
    const std::string status = trimmed(readFile(d / "status"));
    ASSERT_FALSE(status.empty());
    if (status == "0") continue;  // a sound run: the comparison holds it
    ++failing;
    const fs::path own = folder.models / name;
    fs::create_directories(own);
    for (const auto& f : fs::directory_iterator(d)) {
      const fs::path target = own / f.path().filename();
      if (f.is_directory()) fs::create_directories(target);  // a folder in the way of a result file
      else if (f.path().stem() == "model") fs::copy_file(f.path(), target);
    }
    testfolders::writeControl(folder.app, (own / "model").string(),
                              "1,1," + trimmed(readFile(d / "anatype")) + ",0,1,1,1,1");
    Recorder rec;
    solver::RunState rs;
    const int rc = solver::runbatch(rs, folder.app.string() + "/", rec);
    std::string said;
    for (const std::string& m : rec.messages) said += m + "\n";
    EXPECT_EQ(std::to_string(rc), status) << said;
    for (std::size_t w = 0; w < solver::kFailedEnds; ++w)
      if (rs.failedends[w]) reached[w].push_back(name);
  }
  EXPECT_GT(failing, 0);
  for (std::size_t w = 0; w < solver::kFailedEnds; ++w)
    EXPECT_FALSE(reached[w].empty()) << "no model of tools/testmodels.py ends a run as failed by " << kWays[w]
                                     << ": give it one, with the exit status it ends with";
}

}  // namespace
}  // namespace drivertest
