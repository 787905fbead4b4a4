// The demonstration's state machine on a recording host: the steps in
// order with their texts, the step clock, the menus opened between steps,
// and "Quit" on every explanation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/steps.h"

namespace demo {
namespace {

class Recorder : public Host {
 public:
  bool prepare() override {
    ++prepared;
    return prepareok;
  }
  bool explain(const std::string& text, bool status) override {
    shown.push_back(text);
    statusbefore.push_back(status);
    stepof.push_back(machine->running());
    const bool go = quitat < 0 || static_cast<int>(shown.size()) - 1 != quitat;
    if (!go) stop = true;  // the panel's "Quit"
    return go;
  }
  void act(const Action& a) override { acts.push_back(a); }
  void starttimer() override { timer = true; }
  void stoptimer() override { timer = false; }
  void openmenu(char letter, const std::vector<Nav>& keys) override {
    menus.push_back(letter);
    lastkeys = keys;
  }
  void abort() override { ++aborts; }
  void finished() override { ++finishes; }

  // Runs the clock until it stops.
  void runclock() {
    for (int guard = 0; timer && guard < 100; ++guard) machine->tick();
  }

  int step = 0;
  bool stop = true;
  Machine* machine = nullptr;
  bool prepareok = true;
  int quitat = -1;  // index of the explanation answered with "Quit"
  int prepared = 0, aborts = 0, finishes = 0;
  bool timer = false;
  std::vector<std::string> shown;
  std::vector<bool> statusbefore;
  std::vector<int> stepof;
  std::vector<Action> acts;
  std::string menus;
  std::vector<Nav> lastkeys;
};

struct Fixture {
  Fixture() { r.machine = &m; }
  Recorder r;
  Machine m{r, r.step, r.stop};
};

TEST(DemoSteps, RunsEveryStepInOrderWithEveryText) {
  Fixture f;
  f.m.start();
  EXPECT_EQ(f.r.stepof.front(), 0);
  EXPECT_TRUE(f.r.timer);  // step 0 ended by starting the clock
  f.r.runclock();

  // Every text once, in order, each shown by the step that owns it.
  ASSERT_EQ(f.r.shown, texts());
  ASSERT_EQ(texts().size(), 61u);
  const std::vector<int> firsttext = {0, 1, 4, 13, 19, 21, 25, 28, 41, 43, 48, 51, 54, 55, 56, 57, 58, 59, 60};
  for (int s = 0; s <= kLastStep; ++s) EXPECT_EQ(f.r.stepof[firsttext[s]], s) << "step " << s;
  EXPECT_TRUE(f.r.statusbefore[0]);
  EXPECT_FALSE(f.r.statusbefore[1]);

  // The menus opened for the next step: Alt and the letter.
  EXPECT_EQ(f.r.menus, "vaasedasaannvvpppp");
  EXPECT_EQ(f.r.finishes, 1);
  EXPECT_EQ(f.r.aborts, 0);
  EXPECT_FALSE(f.r.timer);
  EXPECT_EQ(f.r.prepared, 1);
}

// The texts that the panel shows word for word.
TEST(DemoSteps, TextsAsWritten) {
  const struct {
    int n;
    const char* text;
  } exact[] = {
      {2, "This view setting is most convenient for a 2-D model. The form is closed by pressing <OK>."},
      {6, "The second point on the line is defined by typing ax=2;0;0 and <Enter>"},
      {8, "To start a new string of lines, the string is stopped by pressing the <Enter> once."},
      {13, "Calvorn is now ready to place a circle section. "},
      {20, "To change the properties of the selected graphic Modify selection from the edit menu is chosen: "},
      {30, " The first edge has been selected. <ESC> is pressed to stop and return to mesh generator. "},
      {39, " The mesh is ready and now the loads and constraints will be applied. "},
      {48, "The load is applied on the node by entering the numerical value and pressing <Apply> "},
      {53, "Now the analyses will be started by choosing [Analyses, Analyses] "},
      {60, "This is the end of the Demo. "},
  };
  for (const auto& e : exact) EXPECT_EQ(texts()[e.n], e.text) << "T" << e.n;
  const std::string t0 = texts()[0];
  EXPECT_EQ(t0.rfind("This demonstration will show how a model can be built.", 0), 0u);
  EXPECT_EQ(t0.substr(t0.size() - 26), "Press <Continue> or <Quit>");
}

// The third point of the circle section is typed with a decimal point.
TEST(DemoSteps, CirclePointTypedWithDecimalPoint) {
  std::vector<std::string> typed;
  for (const Action& a : steps()[3].actions)
    if (a.op == Op::Type) typed.push_back(a.text);
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(typed[2].rfind("ax=0;", 0), 0u);
  EXPECT_NE(typed[2].find("5.5;0"), std::string::npos) << typed[2];
  EXPECT_EQ(typed[2].find(','), std::string::npos);
}

// "Quit" on any explanation aborts at once: nothing more of the step is
// done, the clock stays off, and the step number stays where it was.
TEST(DemoSteps, QuitOnEveryExplanationAborts) {
  const int count = static_cast<int>(texts().size());
  for (int q = 0; q < count; ++q) {
    Fixture f;
    f.r.quitat = q;
    f.m.start();
    f.r.runclock();
    ASSERT_EQ(static_cast<int>(f.r.shown.size()), q + 1) << "T" << q;
    const int step = f.r.stepof[q];
    EXPECT_EQ(f.r.aborts, 1) << "T" << q;
    EXPECT_EQ(f.r.finishes, 0) << "T" << q;
    EXPECT_FALSE(f.r.timer) << "T" << q;
    EXPECT_EQ(f.r.step, step) << "T" << q;
    EXPECT_EQ(f.m.running(), -1);
    // Every action before the explanation that was quit, none after it.
    std::size_t before = 0;
    int seen = 0;
    for (int st = 0; st <= step && seen <= q; ++st)
      for (const Action& a : steps()[st].actions) {
        if (a.op == Op::Explain && seen++ == q) break;
        if (a.op != Op::Explain) ++before;
      }
    EXPECT_EQ(f.r.acts.size(), before) << "T" << q;
    // A later "Run Demo" starts at step 0 again.
    f.r.quitat = -1;
    f.r.shown.clear();
    f.r.stepof.clear();
    f.m.start();
    EXPECT_EQ(f.r.stepof.front(), 0);
  }
}

// The actions done before "Quit" are exactly those up to the explanation.
TEST(DemoSteps, QuitInsideAStepStopsItsActions) {
  Fixture f;
  f.m.start();
  f.r.runclock();
  const std::size_t all = f.r.acts.size();
  // Quit on T37 (step 7, before "Generate Mesh").
  Fixture g;
  g.r.quitat = 37;
  g.m.start();
  g.r.runclock();
  ASSERT_LT(g.r.acts.size(), all);
  EXPECT_EQ(g.r.acts.back().op, Op::MesherVisible);
  for (const Action& a : g.r.acts) EXPECT_NE(a.op, Op::MesherGenerate);
}

TEST(DemoSteps, CancelledPreparationStartsNothing) {
  Fixture f;
  f.r.prepareok = false;
  f.r.step = 5;
  f.m.start();
  EXPECT_TRUE(f.r.shown.empty());
  EXPECT_TRUE(f.r.acts.empty());
  EXPECT_FALSE(f.r.timer);
  EXPECT_EQ(f.r.step, 5);
}

// "Run Demo" while the clock waits for a later step starts again at 0.
TEST(DemoSteps, RunDemoWhileWaitingStartsAgain) {
  Fixture f;
  f.m.start();
  f.m.tick();
  f.m.tick();
  ASSERT_EQ(f.r.step, 3);
  f.r.stepof.clear();
  f.m.start();
  EXPECT_EQ(f.r.stepof.front(), 0);
  EXPECT_EQ(f.r.step, 1);
  EXPECT_EQ(f.r.prepared, 2);
}

TEST(DemoSteps, StepOutsideTheTableDoesNothing) {
  for (int s : {-1, kLastStep + 1}) {
    Fixture f;
    f.r.step = s;
    f.m.run();
    EXPECT_TRUE(f.r.shown.empty());
    EXPECT_TRUE(f.r.acts.empty());
    EXPECT_FALSE(f.r.stop);  // cleared at every run
  }
}

TEST(DemoSteps, NavigationKeys) {
  using N = Nav;
  const struct {
    const char* keys;
    std::vector<Nav> want;
  } cases[] = {
      {"{down}{up}", {N::Down, N::Up}},
      {"{down 6}{right}", {N::Down, N::Down, N::Down, N::Down, N::Down, N::Down, N::Right}},
      {"{down 6}{right}{down 1}", {N::Down, N::Down, N::Down, N::Down, N::Down, N::Down, N::Right, N::Down}},
      {"{DOWN 2}", {N::Down, N::Down}},
      {"", {}},
      {"{home}{down x}{down 99999}{left", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(navkeys(c.keys), c.want) << c.keys;
}

}  // namespace
}  // namespace demo
