// Routines shared by the stages (axes, load cases) and the stand-alone
// mode's control file.
#include <cmath>
#include <functional>
#include <new>
#include <numbers>
#include <stdexcept>

#include "fixture.h"
#include "platform/io/fieldio.h"
#include "solver/core/frame.h"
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
  const double pi = std::numbers::pi;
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
  rs.groupprop(1, model::kSectionRotation) = 90;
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

  rs.elemvalue[3] = std::numbers::pi / 2;  // in-plane quarter turn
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

TEST(StageFrame, EveryFailureIsShownOnceThenEndsTheStage) {
  // Whatever fails in a stage ends as a StageError at the stage's label,
  // shown once: its message boxes, or the error display, the reason and the
  // stage's closing messages.
  using solver::StageError;
  struct Case {
    const char* name;
    std::function<void()> fail;
    solver::StageFrame frame;
    std::vector<std::pair<int, int>> errors;
    std::vector<std::string> messages;
    std::vector<std::string> details;
    int errnum, line;  // of the StageError that ends the stage; 0, 0: the stage goes on
  };
  const solver::StageFrame messageframe{solver::Window::Stage, "Sys 2.4", {}, true};
  const solver::StageFrame closingframe{solver::Window::Stage, "VOD 3.1", {"CALCULATION STOPPED"}};
  solver::StageFrame goeson = closingframe;
  goeson.goeson = true;
  goeson.ownlabel = true;
  const Case cases[] = {
      {"stage error", [] { throw StageError(53, 6020, "FILE NOT FOUND: m.MAT"); }, messageframe,
       {{53, 6020}}, {"FILE NOT FOUND: m.MAT"}, {}, 53, 6020},
      {"no memory", [] { throw std::bad_alloc(); }, messageframe, {{7, 300}}, {"NOT ENOUGH MEMORY"}, {}, 7, 300},
      {"size beyond reach", [] { std::vector<double>(1).reserve(std::size_t(-1)); }, messageframe, {{7, 300}},
       {"NOT ENOUGH MEMORY"}, {}, 7, 300},
      {"file cut short", [] { pio::FieldReader("", "m.lcd").readInt(); }, messageframe, {{62, 300}},
       {"unexpected end of file (m.lcd, line 1, column 1)"}, {}, 62, 300},
      {"other", [] { throw std::runtime_error("other"); }, messageframe, {{6, 300}}, {"other"}, {}, 6, 300},
      {"reason and closing message", [] { throw StageError(9, 5030, "node 7 is not in the model"); },
       closingframe, {{9, 5030}}, {"CALCULATION STOPPED"}, {"node 7 is not in the model"}, 9, 5030},
      {"a stop with message boxes of its own",
       [] { throw StageError(53, 400, "FILE NOT FOUND: m.MLT", {"FILE NOT FOUND: m.MLT", "FATAL ERROR, RUN ABORTED"}); },
       closingframe, {}, {"FILE NOT FOUND: m.MLT", "FATAL ERROR, RUN ABORTED"}, {}, 53, 400},
      {"shown at the stage's own label, the run goes on", [] { throw StageError(13, 7100, "bad load"); }, goeson,
       {{13, 300}}, {"PROCESS STOPPED"}, {"bad load"}, 0, 0},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (c.frame.goeson) c.frame.closing = {"PROCESS STOPPED"};
    Recorder rec;
    bool done = true;
    try {
      done = solver::runstage(c.frame, rec, [&](solver::Stage& st) {
        st.label = 300;
        c.fail();
      });
      EXPECT_EQ(c.errnum, 0) << "the stage went on";
      EXPECT_FALSE(done);
    } catch (const StageError& e) {
      EXPECT_EQ(e.errnum, c.errnum);
      EXPECT_EQ(e.line, c.line);
      EXPECT_TRUE(e.shown);
    }
    EXPECT_EQ(rec.errors, c.errors);
    EXPECT_EQ(rec.messages, c.messages);
    EXPECT_EQ(rec.details, c.details);
  }
}

TEST(StageFrame, AStageThatTrapsNothingLeavesItsFailureToTheStageAroundIt) {
  // The static solution inside the gap iteration: the iteration shows the
  // failure once, at its own step, with its closing message.
  Recorder rec;
  solver::StageFrame inner{solver::Window::Stage, "Sys 2.4", {}, true};
  inner.traps = false;
  solver::StageFrame outer{solver::Window::Stage, "Non-Linear 1.0", {"CALCULATION STOPPED"}};
  outer.ownlabel = true;
  int cleaned = 0;
  outer.cleanup = [&] { ++cleaned; };
  EXPECT_THROW(solver::runstage(outer, rec,
                                [&](solver::Stage& st) {
                                  st.label = 5008;
                                  solver::runstage(inner, rec, [](solver::Stage&) {
                                    throw solver::StageError(11, 10000, "MECHANISM AT NODE 5, DX");
                                  });
                                }),
               solver::StageError);
  EXPECT_EQ(rec.banners, (std::vector<std::string>{"Non-Linear 1.0", "Sys 2.4"}));
  EXPECT_EQ(rec.errors, (std::vector<std::pair<int, int>>{{11, 5008}}));
  EXPECT_EQ(rec.details, std::vector<std::string>{"MECHANISM AT NODE 5, DX"});
  EXPECT_EQ(rec.messages, std::vector<std::string>{"CALCULATION STOPPED"});
  EXPECT_EQ(cleaned, 1);
}

class Standalone : public Folders {};

TEST_F(Standalone, ReadloadcasesReadsExactlyTheCountGiven) {
  RunState rs;
  rs.modelbase = base("m");
  writeFile(models / "m.LCD",
            "2\r\n\"dead\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\"acc\"\r\n3\r\n9.81\r\n1\r\n2\r\n3\r\n1\r\n\r\n");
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
  // A count one short leaves a load case behind the last: damage, as a
  // record that does not end at its line end.
  for (const Case& c : std::vector<Case>{{nullptr, 53},
                                          {"2\r\n\"a\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\"b\"\r\n0\r\n0\r\n", 62},
                                          {"1\r\n\"a\"\r\nx\r\n0\r\n0\r\n0\r\n0\r\n0\r\n", 13},
                                          {"1\r\n\"a\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\"b\"\r\n", 13},
                                          {"1\r\n\"a\",0,0,0,0,0,0,0\r\n", 13}}) {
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
    rs.options.analysis2d = c.twod;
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
