// Acceleration load cases: nodal masses (and element masses) times the
// acceleration of their node, in every analysis type.
#include <cmath>

#include "fixture.h"
#include "solver/core/stage.h"
#include "solver/static/loadparts.h"

using namespace loadtest;
using solver::RunState;

namespace {

struct Case {
  const char* name;
  int anatype;
  int type;       // load case type 1..6
  double a;       // acceleration
  std::array<double, 3> centre;
  std::vector<double> masses;  // freedoms 1..ndof of the node at (1, 0, 0)
  std::vector<double> want;
};

TEST(AccelerationLoads, ForcesAreMassTimesNodeAcceleration) {
  const Case cases[] = {
      {"gravity, three freedoms", 0, 3, -9.75, {}, {2, 2, 2}, {0, 0, -19.5}},
      {"gravity, six freedoms: rotational masses vanish", 3, 3, -9.75, {}, {2, 2, 2, 7, 7, 7},
       {0, 0, -19.5, 0, 0, 0}},
      {"x acceleration, plane stress", 1, 1, 3, {}, {2, 2}, {6, 0}},
      {"about z, three freedoms", 0, 6, 2, {}, {5, 5, 5}, {0, 10, 0}},
      {"about z, six freedoms", 3, 6, 2, {}, {5, 5, 5, 3, 3, 3}, {0, 10, 0, 0, 0, 6}},
      {"about z, plane frame takes the moment on RZ", 2, 6, 2, {}, {5, 5, 3}, {0, 10, 6}},
      {"about z, plane stress", 1, 6, 2, {}, {5, 5}, {0, 10}},
      {"about z, centre moved", 0, 6, 2, {1, -1, 0}, {5, 5, 5}, {-10, 0, 0}},
      {"about x, three freedoms", 0, 4, 2, {0, 0, -1}, {5, 5, 5}, {0, -10, 0}},
      {"about y, three freedoms", 0, 5, 2, {}, {5, 5, 5}, {0, 0, -10}},
      {"about y, plane stress keeps x and y", 1, 5, 2, {0, 0, 1}, {5, 5}, {-10, 0}},
      {"zero acceleration", 3, 2, 0, {}, {5, 5, 5, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState rs = memoryModel(c.anatype, {{1, 0, 0}}, {});
    rs.lctype[1] = c.type;
    rs.lcparam(1, 0) = static_cast<float>(c.a);
    for (int k = 0; k < 3; ++k) rs.lcparam(1, k + 1) = static_cast<float>(c.centre[k]);
    for (int d = 1; d <= rs.ndof; ++d) rs.loadvec(1, d) = c.masses[d - 1];
    solver::statics::accloads(rs, 1);
    for (int d = 1; d <= rs.ndof; ++d)
      EXPECT_NEAR(rs.loadvec(1, d), c.want[d - 1], 1e-12) << "freedom " << d;
  }
}

TEST(AccelerationLoads, ElementMassesOnlyWithTheSwitchAtExactlyOne) {
  struct Switch {
    const char* name;
    float value;
    double want;  // force at DZ of node 2
  };
  const Switch cases[] = {{"switch 1", 1.0f, (4 + 6) * -2.0}, {"switch 0.999", 0.999f, 4 * -2.0},
                          {"switch 0", 0.0f, 4 * -2.0}};
  for (const Switch& c : cases) {
    SCOPED_TRACE(c.name);
    RunState rs = memoryModel(0, {{0, 0, 0}, {1, 0, 0}}, {{1, {1, 2}}});
    rs.lctype[1] = 3;
    rs.lcparam(1, 0) = -2;
    rs.lcparam(1, 4) = c.value;
    rs.loadvec(1, 3 + 3) = 4;  // nodal mass of node 2 at DZ
    // The masses of the mass stage of this run.
    rs.nodalmass.assign(rs.neq + 1, 6.0);
    rs.massbuilt = true;
    solver::statics::accloads(rs, 1);
    EXPECT_DOUBLE_EQ(rs.loadvec(1, 3 + 3), c.want);
    EXPECT_DOUBLE_EQ(rs.loadvec(1, 3 + 1), 0.0);
    EXPECT_DOUBLE_EQ(rs.loadvec(1, 3), c.value == 1.0f ? -12.0 : 0.0);
  }
}

TEST(AccelerationLoads, ElementMassesWithoutTheMassStageStopTheStage) {
  struct Missing {
    const char* name;
    bool built;
    int size;  // -1: the model's equation count
  };
  const Missing cases[] = {{"mass stage not run", false, -1}, {"masses of another model", true, 4}};
  for (const Missing& c : cases) {
    SCOPED_TRACE(c.name);
    RunState rs = memoryModel(0, {{0, 0, 0}, {1, 0, 0}}, {{1, {1, 2}}});
    rs.lctype[1] = 3;
    rs.lcparam(1, 0) = -2;
    rs.lcparam(1, 4) = 1;
    rs.massbuilt = c.built;
    rs.nodalmass.assign(c.size < 0 ? rs.neq + 1 : c.size, 6.0);
    EXPECT_THROW(solver::statics::accloads(rs, 1), solver::StageError);
  }
}

}  // namespace
