// The load combination editor's tables: the equation text, the names of
// new combinations, add, copy, update and delete with the refusals.
#include <gtest/gtest.h>

#include "loads/combinations.h"
#include "loads/loadcases.h"
#include "support/scene.h"

using namespace loads;

namespace {

class Combinations : public ::testing::Test {
 protected:
  void SetUp() override {
    testscene::sizetables(m, {10, 10, 5, 2, 10, 10, 12});
    const char* names[] = {"A", "B", "C", "D"};
    m.loadnode(0, 0) = 4;
    for (int l = 1; l <= 4; ++l) m.lcname[l] = names[l - 1];
    m.combfactor(0, 0) = 1;
    m.combname[1] = "Lcomb1";
  }
  void factors(int c, std::vector<float> f) {
    for (int l = 1; l <= int(f.size()); ++l) m.combfactor(c, l) = f[l - 1];
  }

  model::Model m;
  int cur = 1;
  std::vector<std::string> asked;
  CombinationEditor ed{m, cur, [this](const std::string& q) {
                         asked.push_back(q);
                         return 6;
                       }};
};

TEST_F(Combinations, EquationText) {
  struct Case {
    std::vector<std::string> names;
    std::vector<float> f;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"A", "B", "C", "D"}, {1, -1.5f, 0, 2}, {"+ A - 1.5 x B + 2 x D "}},
      {{"A", "B", "C", "D"}, {-1, 0, 0, 0}, {"- A "}},
      {{"A", "B", "C", "D"}, {0, 0, 0, 0}, {""}},
      {{"LC 1", "LC 2", "LC 3", "LC 4", "LC 5", "LC 6", "LC 7", "LC 8"},
       {1, 1, 1, 1, 1, 1, 1, 1},
       {"+ LC 1 + LC 2 + LC 3 + LC 4 ", "+ LC 5 + LC 6 + LC 7 + LC 8 "}},
      {{"A very long load case name indeed", "B"}, {1.35f, 0.1f}, {"+ 1.35 x A very long load case name indeed ", "+ 0.1 x B "}},
  };
  for (const Case& c : cases) {
    m.loadnode(0, 0) = int(c.names.size());
    for (int l = 1; l <= int(c.names.size()); ++l) m.lcname[l] = c.names[l - 1];
    factors(1, c.f);
    EXPECT_EQ(equationlines(m, 1), c.lines);
  }
}

TEST_F(Combinations, AddAndAddCopy) {
  factors(1, {1, -1.5f, 0, 2});
  ed.open();
  EXPECT_EQ(ed.form.caption, "Equation of Load Combination: Lcomb1");
  EXPECT_EQ(ed.form.equation, (std::vector<std::string>{"+ A - 1.5 x B + 2 x D "}));
  ed.add(false);
  EXPECT_EQ(cur, 2);
  EXPECT_EQ(ed.form.name, "Lcomb2");
  EXPECT_EQ(ed.form.factor, "0");
  EXPECT_EQ(ed.form.equation, (std::vector<std::string>{""}));
  ed.choosecombination(0);
  ed.add(true);
  EXPECT_EQ(cur, 3);
  EXPECT_EQ(ed.form.name, "Lcomb3");
  for (int l = 1; l <= 4; ++l) EXPECT_EQ(m.combfactor(3, l), m.combfactor(1, l));
  EXPECT_EQ(ed.form.equation, (std::vector<std::string>{"+ A - 1.5 x B + 2 x D "}));
  // Lcomb1 deleted: the next new one is Lcomb3, which is taken.
  ed.choosecombination(0);
  ASSERT_TRUE(ed.remove());
  ed.add(false);
  EXPECT_EQ(ed.form.name, "Lcomb3*");
}

TEST_F(Combinations, AddStopsAtTenOrAtTheTables) {
  ed.open();
  for (int i = 0; i < 12; ++i) ed.add(false);
  EXPECT_EQ(m.combcount(), 10);
  EXPECT_EQ(ed.form.message, kMaximumCombinations);

  model::Model small;
  testscene::sizetables(small, {10, 10, 5, 2, 10, 10, 3});
  small.loadnode(0, 0) = 1;
  small.combfactor(0, 0) = 1;
  int c = 1;
  CombinationEditor e(small, c, {});
  e.open();
  for (int i = 0; i < 5; ++i) e.add(true);
  EXPECT_EQ(small.combcount(), 3);
  EXPECT_EQ(e.form.message, kMaximumCombinations);
}

TEST_F(Combinations, UpdateStoresNameAndFactorOrNothing) {
  ed.open();
  ed.add(false);  // Lcomb2 current
  ed.chooseloadcase(1);
  ed.form.name = "ULS";
  ed.form.factor = "1.35";
  ed.update();
  EXPECT_EQ(m.combname[2], "ULS");
  EXPECT_EQ(m.combfactor(2, 2), 1.35f);
  EXPECT_EQ(ed.form.combinations, (std::vector<std::string>{"Lcomb1", "ULS"}));
  EXPECT_EQ(ed.form.equation, (std::vector<std::string>{"+ 1.35 x B "}));

  // A typed factor is discarded by choosing another load case.
  ed.form.factor = "9";
  ed.chooseloadcase(0);
  ed.chooseloadcase(1);
  EXPECT_EQ(ed.form.factor, "1.35");

  ed.form.name = "Lcomb1";
  ed.form.factor = "5";
  ed.update();
  EXPECT_EQ(ed.form.message, kNameExists);
  EXPECT_EQ(m.combname[2], "ULS");
  EXPECT_EQ(m.combfactor(2, 2), 1.35f);
  EXPECT_EQ(ed.form.factor, "1.35");

  // What the combination file cannot hold as typed stores nothing, and
  // the message line says what; leaving the field says it already.
  ed.form.name = "ULS";
  ed.form.factor = "1,5";
  ed.factorleft();
  EXPECT_EQ(ed.form.factor, "1,5");
  EXPECT_EQ(ed.form.message, "Multiplier: \"1,5\" is not a number");
  struct Refused {
    std::string name, factor, why;
  };
  const Refused refused[] = {
      {"ULS", "4e38", "Multiplier: the number \"4e38\" is out of range"},
      {"ULS", "-1e39", "Multiplier: the number \"-1e39\" is out of range"},
      {"ULS", "1,5", "Multiplier: \"1,5\" is not a number"},
      {"ULS \"A\"", "2", "the name \"ULS \"A\"\" holds a double quote, a comma or a line break"},
      {"ULS\nA", "2", "the name \"ULS\nA\" holds a double quote, a comma or a line break"},
      {"", "2", "the name is empty"},
      {std::string(81, 'u'), "2", "the name \"" + std::string(80, 'u') + "...\" is longer than 80 characters"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.why);
    ed.form.name = r.name;
    ed.form.factor = r.factor;
    ed.update();
    EXPECT_EQ(ed.form.message, "Not stored: " + r.why + ".");
    EXPECT_EQ(m.combname[2], "ULS");
    EXPECT_EQ(m.combfactor(2, 2), 1.35f);
    EXPECT_EQ(ed.form.factor, r.factor);
  }
  // The largest single-precision number and an empty field (0) are taken.
  ed.form.name = "ULS";
  ed.form.factor = "3.4e38";
  ed.update();
  EXPECT_EQ(ed.form.message, "");
  EXPECT_EQ(m.combfactor(2, 2), 3.4e38f);
  ed.form.factor = "";
  ed.update();
  EXPECT_EQ(m.combfactor(2, 2), 0.0f);
}

TEST_F(Combinations, DeleteMovesTheLaterCombinations) {
  m.combfactor(0, 0) = 4;
  for (int c = 1; c <= 4; ++c) {
    m.combname[c] = "C" + std::to_string(c);
    factors(c, {float(c), float(-c), 0, float(2 * c)});
  }
  cur = 3;
  ed.open();
  ASSERT_TRUE(ed.remove());
  EXPECT_EQ(cur, 2);
  EXPECT_EQ(m.combcount(), 3);
  EXPECT_EQ(m.combname[3], "C4");
  EXPECT_EQ(m.combfactor(3, 4), 8);
  EXPECT_EQ(m.combname[4], "");
  EXPECT_EQ(ed.form.name, "C2");
  EXPECT_EQ(ed.form.equation, (std::vector<std::string>{"+ 2 x A - 2 x B + 4 x D "}));

  m.combfactor(0, 0) = 1;
  ed.open();
  EXPECT_FALSE(ed.remove());
  EXPECT_EQ(ed.form.message, kOneCombinationMinimum);
  EXPECT_EQ(asked, (std::vector<std::string>{kDeleteCombination}));
}

TEST_F(Combinations, OpensOnTheFirstWhenTheCurrentNumberIsNoCombination) {
  cur = 7;  // a mode number left by the mode shapes
  ed.open();
  EXPECT_EQ(cur, 1);
  EXPECT_EQ(ed.form.comb, 0);
  EXPECT_EQ(ed.form.loadcase, 0);
}

}  // namespace
