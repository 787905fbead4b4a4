// The rounding of a spring's matrix, taken out before a solution: a
// stiffness is its rounding only where the digits of its entries as
// written, and the single precision of its group, cannot tell it from
// nothing; tried from both sides of that bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/modelreaders.h"
#include "solver/elements/spring.h"
#include "solver/static/nodalforce.h"
#include "solver/static/smalleigen.h"

namespace {

using Texts = std::array<std::array<const char*, 3>, 3>;

// The spring of the translations `texts` (a three-freedom analysis) as
// the group file would give it: each entry with the rounding its text
// shows.
solver::elements::SpringMatrix spring(const Texts& texts) {
  std::array<float, 49> m{}, r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double x = 0;
      EXPECT_TRUE(pio::parseNumber(texts[i][j], x)) << texts[i][j];
      m[(i + 1) * 7 + j + 1] = static_cast<float>(x);
      r[(i + 1) * 7 + j + 1] = static_cast<float>(model::entryrounding(static_cast<float>(x), pio::showndigits(texts[i][j])));
    }
  return solver::elements::springmatrix(m.data(), r.data(), 0);
}

// The eigenvalues of its translations, ascending.
std::vector<double> eigenvalues(const solver::elements::SpringMatrix& s) {
  std::vector<double> a(9), w, v;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[static_cast<std::size_t>(i * 3 + j)] = s.k[i + 1][j + 1];
  solver::statics::symmetriceigen(3, a, w, v);
  std::sort(w.begin(), w.end());
  return w;
}

TEST(SpringRounding, ASpringAlongTheAxesKeepsEveryTermWhateverItsRatio) {
  // A bearing rigid one way and elastic the others, its other entries 0:
  // nothing of it is rounding, bit for bit.
  for (const Texts& t : {Texts{{{"5", "0", "0"}, {"0", "1000", "0"}, {"0", "0", "1E+09"}}},
                         Texts{{{"1E+12", "0", "0"}, {"0", "0.001", "0"}, {"0", "0", "-327"}}},
                         // its zeros written with decimals, as a writer that ends
                         // every number in .0 or writes fixed decimals writes them
                         Texts{{{"10000.0", "0.0", "0.0"}, {"0.0", "-1e-06", "0.0"}, {"0.0", "0.0", "0.000"}}}}) {
    const solver::elements::SpringMatrix given = spring(t);
    const solver::elements::SpringMatrix out = solver::statics::unroundedspring(given, 3);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(out.k[i][j], given.k[i][j]) << i << ", " << j;
  }
}

TEST(SpringRounding, ACouplingWithinTheDigitsOfItsEntriesIsTheirRounding) {
  // 1e8 along X and Y coupled by b: the eigenvalue a - b across (1, 1, 0)
  // is the rounding of a spring along (1, 1, 0) where it lies within what
  // the entries' digits and single precision leave it, half the sum of
  // their roundings (1E+08 to six digits, 500, and single precision, 4
  // each): 508.5 with b written in full. Within it the spring holds
  // nothing across; beyond it, it pushes by what it was given.
  struct Row {
    const char* coupling;
    bool rounding;
  };
  const Row rows[] = {{"100000504", true},    // -504, within
                      {"100000512", false},   // -512, just beyond
                      {"99999496", true},     // +504, within: it holds nothing across either
                      {"1.00001E+08", true},  // -1000, both to six digits: within 1008
                      {"100010000", false}};  // -1e4
  for (const Row& row : rows) {
    SCOPED_TRACE(row.coupling);
    const solver::elements::SpringMatrix given =
        spring(Texts{{{"1E+08", row.coupling, "0"}, {row.coupling, "1E+08", "0"}, {"0", "0", "0"}}});
    const std::vector<double> w = eigenvalues(solver::statics::unroundedspring(given, 3));
    const std::vector<double> was = eigenvalues(given);
    const double across = std::fabs(was[0]) < std::fabs(was[1]) ? was[0] : was[1];
    if (row.rounding) {
      // Only the direction along (1, 1, 0) and the one of 0 are left.
      EXPECT_NEAR(w[0], 0.0, 1e-6);
      EXPECT_NEAR(w[1], 0.0, 1e-6);
    } else {
      EXPECT_NEAR(std::fabs(w[0]) < std::fabs(w[1]) ? w[0] : w[1], across, 1e-6 * std::fabs(across));
    }
  }
}

TEST(SpringRounding, ASpringTurnedHoldsAcrossBeyondItsDigitsAndNothingWithin) {
  // A spring of 1e6 along (1, 2, 3), and beside it `soft` across, written
  // to six significant digits or in full: across, what its digits leave
  // of it is taken out (its entries rounded to 5 in the sixth digit move
  // its eigenvalues by up to some 30); a stiffness across of 1000 holds.
  const double n[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  struct Row {
    double soft;
    int digits;  // 0 in full
    bool held;
  };
  const Row rows[] = {{0, 6, false}, {0, 0, false}, {1000, 6, true}, {1000, 0, true}, {5, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.soft) + " across, " + std::to_string(row.digits) + " digits");
    std::array<std::array<std::string, 3>, 3> text;
    Texts t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double x = 1e6 * n[i] * n[j] + row.soft * ((i == j ? 1.0 : 0.0) - n[i] * n[j]);
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*g", row.digits > 0 ? row.digits : 17, x);
        text[i][j] = buf;
        t[i][j] = text[i][j].c_str();
      }
    const std::vector<double> w = eigenvalues(solver::statics::unroundedspring(spring(t), 3));
    const double within = row.digits > 0 ? 30 : 0.2;
    if (row.held) {
      EXPECT_NEAR(w[0], row.soft, within);
      EXPECT_NEAR(w[1], row.soft, within);
    } else {
      EXPECT_NEAR(w[0], 0.0, 1e-6);
      EXPECT_NEAR(w[1], 0.0, 1e-6);
    }
    EXPECT_NEAR(w[2], 1e6, 30);
  }
}

}  // namespace
