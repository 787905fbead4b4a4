// The check of results that the round-off of the assembled stiffness
// matrix moves (cantilevers.h): uniform chains of slender beams and
// cantilevers whose outer half is many times stiffer, solved by the band
// and by the sparse solver, static and modes. The estimate each run states
// lies within a factor of ten of the real error, and the verdict (silent,
// stated, warned, refused) follows it, the same with either solver. A
// spring to the ground at the tip holds it by its own stiffness: its force
// is no round-off, however soft it is beside the chain's terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cantilevers.h"
#include "model.h"
#include "model/groupproperties.h"

namespace dyntest {
namespace {

using cantilevers::Cantilever;

enum class Verdict { Silent, Stated, Warned, Refused };

const char* name(Verdict v) {
  return v == Verdict::Silent ? "silent" : v == Verdict::Stated ? "stated" : v == Verdict::Warned ? "warned" : "refused";
}

// The model of cantilever c: tip loads for the static solution, the steel's
// masses for the modes, the tip's spring along X, Y and Z.
Model cantilevermodel(const Cantilever& c) {
  Model m;
  for (const double e : {Cantilever::kE, Cantilever::kE * c.ratio}) {
    Group g;
    g.prop[model::kModulus] = e;
    g.prop[model::kPoisson] = Cantilever::kNu;
    g.prop[model::kSpecificMass] = Cantilever::kRho;
    g.prop[model::kArea] = Cantilever::kArea;
    g.prop[model::kIxx] = Cantilever::kIxx;
    g.prop[model::kIyy] = Cantilever::kIyy;
    g.prop[model::kIzz] = Cantilever::kIzz;
    m.groups.push_back(g);
  }
  for (int i = 1; i <= c.beams + 1; ++i) m.node(c.x(i), 0, 0);
  for (int b = 1; b <= c.beams; ++b) m.elements.push_back({7, {b, b + 1}, c.stiffhalf(b) ? 2 : 1});
  if (c.tipspring > 0) {
    Group spring;
    for (int a = 0; a < 3; ++a) spring.spring[a][a] = c.tipspring;
    m.groups.push_back(spring);
    m.elements.push_back({16, {c.beams + 1}, 3});
  }
  m.fix(1, {1, 2, 3, 4, 5, 6});
  m.loadcases[0].entries = {{c.beams + 1, 2, -Cantilever::kLoad}, {c.beams + 1, 3, -Cantilever::kLoad}};
  return m;
}

// The figure after `label` in a summary line.
double figureafter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// Within a factor of ten of each other, or both at round-off.
void expectnear(double estimate, double real) {
  if (estimate < 1e-10 && real < 1e-10) return;
  EXPECT_LT(estimate, 10 * real) << "real error " << real;
  EXPECT_GT(estimate, 0.1 * real) << "real error " << real;
}

class MatrixRoundoff : public Stages {
 protected:
  void TearDown() override {
    unsetenv("DERBIN_SOLVER");
    Stages::TearDown();
  }
  // The verdict of a run of the model of c with `flags` by `method`.
  Verdict run(const Cantilever& c, const std::string& flags, const char* method) {
    setenv("DERBIN_SOLVER", method, 1);
    if (!Stages::run(cantilevermodel(c), 3, flags)) return Verdict::Refused;
    Verdict v = Verdict::Silent;
    for (const std::string& m : rec.messages) {
      if (m.find("WARNING") != std::string::npos) return Verdict::Warned;
      if (m.find("ESTIMATED RELATIVE ERROR OF") != std::string::npos ||
          m.find("BALANCE THE LOADS TO") != std::string::npos)
        v = Verdict::Stated;
    }
    return v;
  }
};

struct Row {
  const char* name;
  int beams;
  double ratio;
  Verdict verdict;
  double tipspring = 0.0;
};

TEST_F(MatrixRoundoff, StaticResultsAreJudgedByTheirRealError) {
  // Real errors (tip, beam theory): 1.1e-5 for 1200 beams, 8.8e-3 for
  // 3000; 1.2e-8, 1.2e-5 and 8e-4 for outer halves 1e6, 1e9 and 1e11
  // times stiffer, whose reactions miss the load by 3e-8, 3e-5 and 5e-3,
  // and 2e-4 for 1e10. Figures below 1e-4 are stated, above it warned.
  const Row rows[] = {
      {"chain of 1200 beams", 1200, 1, Verdict::Stated},
      {"chain of 3000 beams", 3000, 1, Verdict::Refused},
      {"outer half 1e6 times stiffer", 8, 1e6, Verdict::Silent},
      {"outer half 1e9 times stiffer", 8, 1e9, Verdict::Stated},
      {"outer half 1e10 times stiffer", 8, 1e10, Verdict::Warned},
      // The displacements are right to 1e-3, the reactions are not.
      {"outer half 1e11 times stiffer", 8, 1e11, Verdict::Refused},
      // Right to 1e-9; its spring's force, 1 against terms of 1e13, had
      // been taken for round-off and the run refused (4.9e-3).
      {"chain of 2000 beams on a soft spring", 2000, 1, Verdict::Silent, 1.0},
      {"chain of 1200 beams on a soft spring", 1200, 1, Verdict::Stated, 1.0},
  };
  for (const Row& r : rows)
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(r.name) + ", " + method);
      const Cantilever c{r.beams, r.ratio, 1000.0, r.tipspring};
      const Verdict v = run(c, "0,1,3,0,1,1,0,0", method);
      EXPECT_EQ(v, r.verdict) << name(v) << ": " << (rec.messages.empty() ? "" : rec.messages.back());
      // The tip displacements DY, DZ written, or those the check refused.
      double dy, dz;
      if (v != Verdict::Refused) {
        std::string rvp = readFile(file(".RVP"));
        std::replace(rvp.begin(), rvp.end(), ',', ' ');
        std::istringstream in(rvp);
        std::vector<double> u(2 + static_cast<std::size_t>(r.beams + 1) * 6);
        for (double& x : u) in >> x;
        dy = u[2 + r.beams * 6 + 1];
        dz = u[2 + r.beams * 6 + 2];
      } else {
        EXPECT_FALSE(fs::exists(file(".RVP")));
        dy = rs.loadvec(1, r.beams * 6 + 2);
        dz = rs.loadvec(1, r.beams * 6 + 3);
      }
      const double real = std::max(std::fabs(-dy - c.tip(Cantilever::kIzz)) / c.tip(Cantilever::kIzz),
                                   std::fabs(-dz - c.tip(Cantilever::kIyy)) / c.tip(Cantilever::kIyy));
      expectnear(figureafter(rs.solutionsummary, "worst estimated relative error "), real);
    }
}

TEST_F(MatrixRoundoff, FrequenciesAreJudgedByTheirRealError) {
  // Real errors of the ten lowest frequencies (the model's own, in
  // quadruple precision): 6e-6 for 1200 beams; 6e-9, 7e-6 and 5e-4 for
  // outer halves 1e6, 1e9 and 1e11 times stiffer, percents for 1e12.
  const Row rows[] = {
      {"chain of 1200 beams", 1200, 1, Verdict::Stated},
      {"outer half 1e6 times stiffer", 8, 1e6, Verdict::Silent},
      {"outer half 1e9 times stiffer", 8, 1e9, Verdict::Stated},
      {"outer half 1e11 times stiffer", 8, 1e11, Verdict::Warned},
      {"outer half 1e12 times stiffer", 8, 1e12, Verdict::Refused},
      // Right to 5e-9; had been refused (2.4e-3) as above.
      {"chain of 2000 beams on a soft spring", 2000, 1, Verdict::Silent, 1.0},
  };
  for (const Row& r : rows) {
    const Cantilever c{r.beams, r.ratio, 1000.0, r.tipspring};
    const std::vector<double> exact = c.frequencies(10);
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(r.name) + ", " + method);
      const Verdict v = run(c, "1,1,3,0,1,0,0,0", method);
      EXPECT_EQ(v, r.verdict) << name(v) << ": " << (rec.messages.empty() ? "" : rec.messages.back());
      const double estimate = figureafter(rs.modesummary, "worst estimated relative error ");
      if (v == Verdict::Refused) {
        EXPECT_FALSE(fs::exists(file(".EIG")));
        EXPECT_GT(estimate, 1e-3);
        continue;
      }
      const Modes modes = readModes(file(".EIG"), 6);
      ASSERT_EQ(modes.period.size(), exact.size());
      double real = 0.0;
      for (std::size_t j = 0; j < exact.size(); ++j)
        real = std::max(real, std::fabs(1.0 / modes.period[j] - exact[j]) / exact[j]);
      expectnear(estimate, real);
    }
  }
}

TEST_F(MatrixRoundoff, APartFarSofterThanTheRestIsNoFreedomWithoutStiffness) {
  // The outer half of the cantilever far softer than its root half and
  // without load (the force at node 5, where they meet): it follows node 5
  // as a body, deflection and slope of beam theory at 500 carried to the
  // tip. Its freedoms had been held at zero for lying below 1e-14 of the
  // root's stiffness, the tip written at 0, exit 0.
  const double a = 500, ei = Cantilever::kE * Cantilever::kIyy;
  const double w = Cantilever::kLoad * a * a * a / (3 * ei), slope = Cantilever::kLoad * a * a / (2 * ei);
  for (const double ratio : {1e-13, 1e-16})
    for (const char* method : {"band", "sparse"}) {
      SCOPED_TRACE(std::string(method) + ", outer half " + ::testing::PrintToString(ratio) + " as stiff");
      Model m = cantilevermodel(Cantilever{8, ratio});
      m.loadcases[0].entries = {{5, 3, -Cantilever::kLoad}};
      setenv("DERBIN_SOLVER", method, 1);
      ASSERT_TRUE(Stages::run(m, 3, "0,1,3,0,1,1,0,0")) << ::testing::PrintToString(rec.messages);
      EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messages);
      // ".RVP": node count and analysis type, then six values a node.
      std::string rvp = readFile(file(".RVP"));
      std::replace(rvp.begin(), rvp.end(), ',', ' ');
      std::istringstream in(rvp);
      std::vector<double> u(2 + 9 * 6);
      for (double& x : u) in >> x;
      EXPECT_NEAR(-u[2 + 4 * 6 + 2], w, 1e-12 * w);
      EXPECT_NEAR(-u[2 + 8 * 6 + 2], w + slope * a, 1e-12 * (w + slope * a));
    }
}

}  // namespace
}  // namespace dyntest
