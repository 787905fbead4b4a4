// Routines shared by the stages (axes, load cases) and the stand-alone
// mode's control file.
#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>

#include "fixture.h"
#include "solver/driver/driver.h"
#include "solver/core/shared.h"
#include "solver/driver/standalone.h"
#include "solver/stiffness/geometry.h"

namespace drivertest {
namespace {

using solver::RunState;
using solver::Vec3;

void expectVec(const Vec3& got, const Vec3& want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "component " << i;
}

TEST(SharedRoutines, RotaxesTurnsBothSectionAxes) {
  const double pi = 3.14159265358979;
  struct Case {
    double angle;
    Vec3 s1, s2;
  };
  const Vec3 a{0, 1, 0}, b{0, 0, 1};
  const double h = std::sqrt(0.5);
  for (const Case& c : std::vector<Case>{{0, a, b}, {pi / 2, b, {0, -1, 0}}, {pi / 4, {0, h, h}, {0, -h, h}}}) {
    SCOPED_TRACE(c.angle);
    Vec3 s1 = a, s2 = b;
    solver::rotaxes(c.angle, s1, s2);
    expectVec(s1, c.s1);
    expectVec(s2, c.s2);
  }
}

TEST(SharedRoutines, LocalaxesTurnsByGroupRotationOrElementAngle) {
  RunState rs;
  rs.eltypenodes = {0, 2, 3, 3, 4};
  rs.elements.dim(3, 4);
  rs.elements(1, 0) = 0;  // empty slot
  rs.elements(2, 0) = 1;  // bar, group 1
  rs.elements(3, 0) = 4;  // quad, group 2
  rs.elemgroup = {0, 1, 1, 2};
  rs.elemvalue = {0, 0, 0, 0};
  rs.groupprop.dim(2, 12);
  rs.groupprop(1, 6) = 90;
  const Vec3 x{1, 0, 0}, n{0, 0, 1}, y{0, 1, 0};
  auto reset = [&] {
    rs.axis1 = x;
    rs.axis2 = n;
    rs.axis3 = y;
  };
  reset();
  solver::localaxes(rs, 1);
  expectVec(rs.axis1, x), expectVec(rs.axis2, n), expectVec(rs.axis3, y);

  reset();  // section rotation 90: y becomes the old normal, the normal the old y negated
  solver::localaxes(rs, 2);
  expectVec(rs.axis1, x), expectVec(rs.axis3, n), expectVec(rs.axis2, {0, -1, 0});

  reset();  // four-node element with angle 0: unchanged
  solver::localaxes(rs, 3);
  expectVec(rs.axis1, x), expectVec(rs.axis2, n), expectVec(rs.axis3, y);

  rs.elemvalue[3] = 3.14159265358979 / 2;  // in-plane quarter turn
  reset();
  solver::localaxes(rs, 3);
  expectVec(rs.axis3, x), expectVec(rs.axis1, {0, -1, 0}), expectVec(rs.axis2, n);

  // Indices outside the tables are errors, not reads past the end.
  rs.elemgroup[2] = 5;
  EXPECT_THROW(solver::localaxes(rs, 2, 700), solver::StageError);
  EXPECT_THROW(solver::localaxes(rs, 4), solver::StageError);
  rs.elements(3, 0) = 40;
  EXPECT_THROW(solver::localaxes(rs, 3), solver::StageError);
}

TEST(SharedRoutines, StageFailureIsShownOnceAndEndsTheStage) {
  // A stage error keeps its number, label and text; running out of memory
  // becomes error 7 at the stage's label; anything else goes on unshown.
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::vector<std::pair<int, int>> errors;
    std::vector<std::string> messages;
    int errnum, line;  // of the StageError that ends the stage; -1: another exception
  };
  const Case cases[] = {
      {"stage error", [] { throw solver::StageError(53, 6020, "FILE NOT FOUND: m.MAT"); }, {{53, 6020}},
       {"FILE NOT FOUND: m.MAT"}, 53, 6020},
      {"no memory", [] { throw std::bad_alloc(); }, {{7, 300}}, {"NOT ENOUGH MEMORY"}, 7, 300},
      {"size beyond reach", [] { std::vector<double>(1).reserve(std::size_t(-1)); }, {{7, 300}},
       {"NOT ENOUGH MEMORY"}, 7, 300},
      {"other", [] { throw std::runtime_error("other"); }, {}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    try {
      try {
        c.fail();
      } catch (...) {
        solver::showstagefailure(rec, solver::Window::Stage, 300);
      }
      ADD_FAILURE() << "the stage went on";
    } catch (const solver::StageError& e) {
      EXPECT_EQ(e.errnum, c.errnum);
      EXPECT_EQ(e.line, c.line);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.errnum, -1) << e.what();
    }
    EXPECT_EQ(rec.errors, c.errors);
    EXPECT_EQ(rec.messages, c.messages);
  }
}

class Standalone : public Folders {};

TEST_F(Standalone, ReadloadcasesReadsExactlyTheCountGiven) {
  RunState rs;
  rs.modelbase = base("m");
  writeFile(models / "m.LCD",
            "2\r\n\"dead\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\"acc\"\r\n3\r\n9.81\r\n1\r\n2\r\n3\r\n1\r\n\"extra\"\r\n");
  solver::readloadcases(rs, 50);
  ASSERT_EQ(rs.nloadcases, 2);
  EXPECT_EQ(rs.lcname[2], "acc");
  EXPECT_EQ(rs.lctype[2], 3);
  EXPECT_FLOAT_EQ(rs.lcparam(2, 0), 9.81f);
  EXPECT_FLOAT_EQ(rs.lcparam(2, 4), 1.0f);

  struct Case {
    const char* content;
    int errnum;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 53}, {"2\r\n\"a\",0,0,0,0,0,0\r\n\"b\",0,0\r\n", 62},
                                          {"1\r\n\"a\",x,0,0,0,0,0\r\n", 13}}) {
    fs::remove(models / "m.LCD");
    if (c.content) writeFile(models / "m.lcd", c.content);
    try {
      solver::readloadcases(rs, 50);
      ADD_FAILURE() << "no error for " << (c.content ? c.content : "missing file");
    } catch (const solver::StageError& e) {
      EXPECT_EQ(e.errnum, c.errnum);
      EXPECT_EQ(e.line, 50);
    }
  }
}

TEST_F(Standalone, PickedFileLosesItsExtensionOnly) {
  EXPECT_EQ(solver::stripextension("/models/frame.tek"), "/models/frame");
  EXPECT_EQ(solver::stripextension("/models/job.bat"), "/models/job");
  EXPECT_EQ(solver::stripextension("/models/a.b/frame.TEK"), "/models/a.b/frame");
  EXPECT_EQ(solver::stripextension("/models/x.mod.tek"), "/models/x.mod");
  EXPECT_EQ(solver::stripextension("/models/fr"), "/models/fr");  // no four characters to lose
}

TEST_F(Standalone, WritectrScansTheModelForTheAnalysisType) {
  const std::string beam = "2,1\r\n0,0,0\r\n1,0,0\r\n7\r\n1,2,1\r\n";
  const std::string bars = "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,1\r\n";
  struct Case {
    std::string tek;
    bool twod;
    const char* line2;
  };
  for (const Case& c : std::vector<Case>{{beam, true, "0,1,2,0,1,1,1,1"},
                                         {beam, false, "0,1,3,0,1,1,1,1"},
                                         {bars, true, "0,1,1,0,1,1,1,1"},
                                         {bars, false, "0,1,0,0,1,1,1,1"}}) {
    SCOPED_TRACE(c.line2);
    writeFile(models / "job.tek", c.tek);
    RunState rs;
    rs.apppath = appDir();
    rs.pickedmodel = solver::stripextension(base("job.bat"));
    rs.twodflag = c.twod;
    EXPECT_EQ(solver::writectr(rs), "");
    EXPECT_EQ(readFile(app / "VOD.CTR"), "\"" + base("job") + "\"\r\n" + c.line2 + "\r\n");
  }
}

TEST_F(Standalone, WritectrRefusesWhatCannotRun) {
  writeFile(models / "job.tek", "2,1\r\n0,0,0\r\n1,0,0\r\n1\r\n1,2,1\r\n");
  struct Case {
    const char* name;
    std::string picked;
    bool catalogue;
  };
  for (const Case& c : std::vector<Case>{{"nothing picked", "", true},
                                         {"no .tek", base("other"), true},
                                         {"no catalogue", base("job"), false},
                                         {"quote in the name", base("jo\"b"), true}}) {
    SCOPED_TRACE(c.name);
    if (!c.catalogue) fs::remove(app / "ELTYP.DAT");
    if (c.picked.find('"') != std::string::npos) writeFile(models / "jo\"b.tek", "0,0\r\n");
    RunState rs;
    rs.apppath = appDir();
    rs.pickedmodel = c.picked;
    EXPECT_NE(solver::writectr(rs), "");
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  }
}

}  // namespace
}  // namespace drivertest
