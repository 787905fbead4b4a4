// derbin checks every static solution before it writes it: the estimated
// relative error of the displacements and the balance of the reactions
// with the loads, per load case. A solution whose estimate lies above a
// part in a million is written with a warning; one that cannot be trusted
// is refused and nothing is written. The summary of the run gives the
// worst figures.


#include <algorithm>
#include <cmath>

#include "fixture.h"

using namespace loadtest;

namespace {

class DerbinEquilibrium : public DerbinModelRun {
 protected:
  DerbinEquilibrium() : DerbinModelRun("derbin_equilibrium") {}

  // The reported cantilever of four soft beams carrying four stiff ones
  // (loads 1000 along Y and Z at the tip), the stiff group's E modulus set
  // to `stiffE`.
  int runratio(const std::string& stiffE) {
    const fs::path from = fs::path(FEA_SOURCE_DIR) / "tests" / "loads" / "fixtures" / "stiffness-ratio-1e12";
    for (const auto& f : fs::directory_iterator(from))
      if (f.path().filename() != "flags")
        fs::copy_file(f.path(), root / "models" / ("m" + f.path().extension().string()),
                      fs::copy_options::overwrite_existing);
    std::string mlt = readFile(file(".mlt"));
    const std::size_t at = mlt.find("2.1E+17");
    EXPECT_NE(at, std::string::npos);
    mlt.replace(at, 7, stiffE);
    writeFile(file(".mlt"), mlt);
    return runflags("0,1,3,0,1,1,1,1");
  }

  // The figure after `label` in the summary on standard output.
  double summaryfigure(const std::string& label) {
    const std::size_t at = out.find(label + " ");
    const std::size_t from = at == std::string::npos ? at : at + label.size() + 1;
    const std::size_t to = from == std::string::npos ? from : out.find_first_not_of("0123456789.E+-", from);
    if (from == std::string::npos || to == from) {
      ADD_FAILURE() << "no \"" << label << "\" in: " << out;
      return -1;
    }
    return std::stod(out.substr(from, to - from));
  }
};

TEST_F(DerbinEquilibrium, BadlyConditionedModelsAreStatedOrRefused) {
  struct Case {
    const char* name;
    const char* stiffE;
    const char* verdict;  // "" silent, else the words of the statement or refusal
    bool written;
  };
  // Refinement brings the solutions to their equations; the round-off of
  // the matrix itself, which it does not remove, moves the results of the
  // ratio 1e9 by about 1e-5, which is stated (too small to change a result
  // in its first four digits), and those of 1e12 by percents.
  const Case cases[] = {
      {"one material", "210000", "", true},
      {"stiffness ratio 1e6", "2.1E+11", "", true},
      {"stiffness ratio 1e9", "2.1E+14", "THE DISPLACEMENTS HAVE AN ESTIMATED RELATIVE ERROR OF ", true},
      {"stiffness ratio 1e12", "2.1E+17",
       "THE MODEL IS TOO BADLY CONDITIONED FOR ITS RESULTS TO BE TRUSTED: THE DISPLACEMENTS OF LOAD CASE 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int rc = runratio(c.stiffE);
    EXPECT_EQ(rc == 0, c.written) << err;
    if (*c.verdict)
      EXPECT_NE(err.find(c.verdict), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
    for (const char* ext : {".RVP", ".KRT", ".LES"}) EXPECT_EQ(fs::exists(file(ext)), c.written) << ext;
    if (!c.written) {
      // The refusal names the range of the stiffnesses.
      EXPECT_NE(err.find("RANGE OVER A RATIO OF"), std::string::npos) << err;
      continue;
    }
    // The tip of the cantilever (Izz 720000 along Y, Iyy 320000 along Z):
    // P L^3 / (3 E I) of one material; with a rigid outer half the
    // deflection and rotation of the soft half at a = L / 2 carried to the
    // tip.
    const auto rvp = readRvp(file(".RVP"), 9, 6);
    ASSERT_EQ(rvp.size(), 1u);
    const double E = 210000, a = 500, L = 1000, P = 1000;
    const bool uniform = c.stiffE == std::string("210000");
    auto tip = [&](double I) {
      if (uniform) return P * L * L * L / (3 * E * I);
      return P * a * a * (3 * L - a) / (6 * E * I) + P * a * (2 * L - a) / (2 * E * I) * (L - a);
    };
    EXPECT_NEAR(rvp[0][8 * 6 + 1], -tip(720000), 1e-4 * tip(720000));
    EXPECT_NEAR(rvp[0][8 * 6 + 2], -tip(320000), 1e-4 * tip(320000));
    const auto krt = readKrt(file(".KRT"), 9, 6);
    ASSERT_EQ(krt.size(), 1u);
    EXPECT_NEAR(krt[0].totals[1], P, 1e-3 * P);
    EXPECT_NEAR(krt[0].totals[2], P, 1e-3 * P);
  }
}

TEST_F(DerbinEquilibrium, NodalForcesOfStiffModelsAreTheirReactions) {
  // ".KRT" gives K u - F at every node: the reactions at the held node and
  // nothing at the free ones, together, however stiff the members; its
  // totals are the reactions' sum and balance the load P along Y and Z.
  // The cantilever of ratio 1e9 balances only to the round-off of its
  // matrix where the stiff half meets the soft one (its displacements lie
  // about 2e-5 off beam theory); a uniform chain of 1000 short beams, whose
  // element matrices are exact, balances to round-off.
  struct Case {
    const char* name;
    int nnodes;
    double balance;  // relative bound of reactions + P
  };
  const Case cases[] = {{"stiffness ratio 1e9", 9, 1e-4}, {"uniform chain of 1000 beams", 1001, 1e-9}};
  const double P = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.nnodes == 9) {
      ASSERT_EQ(runratio("2.1E+14"), 0) << err;
    } else {
      Model m;
      for (int i = 0; i < c.nnodes; ++i) m.nodes.push_back({static_cast<double>(i), 0, 0});
      for (int i = 1; i < c.nnodes; ++i) m.elements.push_back({7, {i, i + 1}});
      m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
      LoadCase tip;
      tip.nodal = {std::to_string(c.nnodes) + ",2,-1000", std::to_string(c.nnodes) + ",3,-1000"};
      m.cases = {tip};
      m.write(base);
      ASSERT_EQ(runflags("0,1,3,0,1,1,0,0"), 0) << err;
    }
    const auto krt = readKrt(file(".KRT"), c.nnodes, 6);
    ASSERT_EQ(krt.size(), 1u);
    double miss = 0;
    for (int d : {1, 2}) {  // DY, DZ
      double free = 0;
      for (int node = 2; node <= c.nnodes; ++node) free += krt[0].values[(node - 1) * 6 + d];
      EXPECT_NEAR(free, 0, 1e-8 * P) << "freedom " << d + 1;
      EXPECT_NEAR(krt[0].values[d], P, c.balance * P) << "freedom " << d + 1;
      EXPECT_NEAR(krt[0].totals[d], P, c.balance * P) << "freedom " << d + 1;
      miss = std::max(miss, std::fabs(krt[0].totals[d] - P) / P);
    }
    // The imbalance the run states is what the totals miss the load by,
    // against the load (not against the reactions and forces beside it):
    // 3.4e-5 for the ratio 1e9, stated.
    const double imbalance = summaryfigure("worst imbalance of reactions and loads");
    EXPECT_NEAR(imbalance, miss, 0.05 * miss + 1e-15);
    if (c.nnodes == 9) {
      EXPECT_NE(err.find("THE REACTIONS BALANCE THE LOADS TO 3.4E-05 IN LOAD CASE 1"),
                std::string::npos)
          << err;
    }
  }
}

TEST_F(DerbinEquilibrium, SummaryGivesTheWorstEstimateOfTheRun) {
  // Two load cases on a cantilever: the summary names the figures of the
  // worse, and they lie below the limit of refinement.
  Model m;
  m.nodes = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}};
  m.elements = {{7, {1, 2}}, {7, {2, 3}}};
  m.constraints = testmodel::clamp(1, {1, 2, 3, 4, 5, 6});
  LoadCase a, b;
  a.nodal = {"3,2,-1000"};
  b.nodal = {"3,3,500", "2,1,200"};
  m.cases = {a, b};
  m.write(base);
  ASSERT_EQ(runflags("0,0,3,0,1,1,0,0"), 0) << err;
  const double error = summaryfigure("worst estimated relative error");
  EXPECT_GE(error, 0.0);
  EXPECT_LT(error, 1e-9);
  const double imbalance = summaryfigure("worst imbalance of reactions and loads");
  EXPECT_GE(imbalance, 0.0);
  EXPECT_LT(imbalance, 1e-9);
  EXPECT_NE(out.find("(load case "), std::string::npos) << out;
}

}  // namespace
