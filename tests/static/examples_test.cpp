// The bundled examples solved by derbin with the band solver and with the
// sparse solver, and once more from the matrix file of a run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver/fixture.h"
#include "platform/io/fieldio.h"
#include "support/derbin_run.h"
#include "support/folders.h"

namespace {

namespace fs = std::filesystem;

// Every number of a result file, in order.
std::vector<double> numbers(const fs::path& p) {
  pio::FieldReader in = pio::FieldReader::fromFile(p);
  std::vector<double> v;
  while (!in.atEnd()) {
    double x = 0;
    if (in.next().toNumber(x)) v.push_back(x);
  }
  return v;
}

// Two result files agree to `tol` of their largest value.
void expectClose(const std::vector<double>& a, const std::vector<double>& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  double scale = 0;
  for (double x : a) scale = std::max(scale, std::fabs(x));
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol * scale) << "number " << i + 1;
}

class Examples : public drivertest::Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    testfolders::installDerbin(app, {"ELTYP.DAT", "decmem.DAT", "PLAT.ELM"});
  }

  // The example `stem` as model "m", alone in the model folder.
  void copyExample(const std::string& stem) {
    for (const auto& f : fs::directory_iterator(models)) fs::remove(f.path());
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == stem) fs::copy_file(f.path(), models / ("m" + f.path().extension().string()));
  }
  // One derbin run with the eight control flags and the solver forced.
  void run(const std::string& flags, const char* method) {
    writeCtr(base("m"), flags);
    const derbinrun::Outcome r = derbinrun::run(app, 60000, {{"DERBIN_SOLVER", method}});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.status(), 0) << r.err;
  }
};

TEST_F(Examples, BandAndSparseSolversAgreeAndTheMatrixFileSolvesAgain) {
  // Stiffness, static solution and nodal forces (analysis type 3: beams
  // and shells) with each solver, then with each the solution alone from
  // the ".MAT" of the run before: the same numbers as from the matrix the
  // run assembled.
  for (const char* stem : {"cantilever", "plate", "portal"}) {
    SCOPED_TRACE(stem);
    copyExample(stem);
    ASSERT_TRUE(fs::exists(models / "m.tek"));
    std::vector<double> displacements[2], forces[2];
    const char* methods[2] = {"band", "sparse"};
    for (int m = 0; m < 2; ++m) {
      run("0,0,3,0,1,1,0,0", methods[m]);
      displacements[m] = numbers(models / "m.RVP");
      forces[m] = numbers(models / "m.KRT");
      ASSERT_FALSE(displacements[m].empty());
      ASSERT_FALSE(forces[m].empty());
    }
    expectClose(displacements[0], displacements[1], 1e-8);
    expectClose(forces[0], forces[1], 1e-8);
    for (int m = 0; m < 2; ++m) {
      SCOPED_TRACE(methods[m]);
      fs::remove(models / "m.RVP");
      fs::remove(models / "m.KRT");
      run("0,0,3,0,0,1,0,0", methods[m]);
      EXPECT_EQ(numbers(models / "m.RVP"), displacements[m]);
      EXPECT_EQ(numbers(models / "m.KRT"), forces[m]);
    }
  }
}

}  // namespace
