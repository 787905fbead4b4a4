// The analysis options dialog: its opening and click rules, and what
// "Ready" and the close box store in the program's options.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "fixture.h"
#include "shell/aoptions.h"

namespace launchtest {
namespace {

using shell::Aoptions;
using model::AnalysisOptions;

enum Box { Stiff, Solve, Eigen, Renumber, Mass, LineStress, FeStress };

QCheckBox* box(Aoptions& d, Box b) {
  switch (b) {
    case Stiff: return d.stiffnessBox;
    case Solve: return d.solveBox;
    case Eigen: return d.eigenBox;
    case Renumber: return d.renumberBox;
    case Mass: return d.massBox;
    case LineStress: return d.lineStressBox;
    case FeStress: return d.elementStressBox;
  }
  return nullptr;
}

AnalysisOptions all(int renumber) {
  AnalysisOptions o;  // stiffness, solution, mass and both stresses on
  o.renumber = renumber;
  return o;
}

TEST(AnalysisOptionsDialog, OpeningAndClickRules) {
  struct State {
    Box b;
    bool checked, enabled;
  };
  struct Case {
    const char* name;
    AnalysisOptions start;
    std::vector<Box> clicks;
    std::vector<State> expect;
  };
  AnalysisOptions nostiff = all(1);
  nostiff.stiff = 0;
  nostiff.linestress = nostiff.festress = 0;
  AnalysisOptions nosolve = all(1);
  nosolve.solve = 0;
  nosolve.linestress = nosolve.festress = 0;
  AnalysisOptions eigen = all(1);  // as the dialog leaves them with eigen modes on
  eigen.eigen = 1;
  eigen.solve = eigen.linestress = eigen.festress = 0;
  const Case cases[] = {
      {"opens as set", all(1), {}, {{Renumber, true, true}, {Solve, true, true}}},
      {"opens without stiffness", nostiff, {}, {{Renumber, false, false}}},
      {"opens without solution, no stresses", nosolve, {}, {{Renumber, false, false}}},
      {"solution without new stiffness", all(1), {Stiff}, {{Renumber, false, false}}},
      {"stiffness back on", all(1), {Stiff, Stiff}, {{Renumber, false, true}}},
      // Eigen modes alone: no solution, so no renumbering, as the dialog
      // opens on such a run.
      {"eigen modes on", all(1), {Eigen},
       {{Solve, false, false}, {LineStress, false, false}, {FeStress, false, false}, {Renumber, false, false},
        {Stiff, true, true}, {Mass, true, true}}},
      {"eigen modes on, renumbering cannot be asked", all(1), {Eigen, Renumber}, {{Renumber, false, false}}},
      // Cleared again, the eigen modes give back the stages that were on:
      // a run must not be left computing nothing.
      {"eigen modes off again", all(1), {Eigen, Eigen},
       {{Solve, true, true}, {LineStress, true, true}, {FeStress, true, true}, {Eigen, false, true},
        {Renumber, true, true}}},
      {"eigen modes off again, no stresses before", nosolve, {LineStress, Eigen, Eigen},
       {{Solve, false, true}, {LineStress, true, true}, {FeStress, false, true}, {Renumber, false, false}}},
      {"opens with eigen modes", eigen, {},
       {{Eigen, true, true}, {Solve, false, false}, {LineStress, false, false}, {FeStress, false, false}}},
      {"opened with eigen modes, cleared", eigen, {Eigen},
       {{Solve, true, true}, {LineStress, true, true}, {FeStress, true, true}, {Renumber, true, true}}},
      {"stresses without solution", all(1), {Solve}, {{Renumber, false, false}}},
      {"a stress box without solution", nosolve, {LineStress},
       {{LineStress, true, true}, {Renumber, false, false}}},
      {"stress box cleared again", nosolve, {LineStress, LineStress},
       {{LineStress, false, true}, {Renumber, false, false}}},
      {"solution off and on again", all(1), {Solve, Solve}, {{Renumber, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Aoptions d;
    d.load(c.start);
    for (Box b : c.clicks) box(d, b)->click();
    for (const State& s : c.expect) {
      EXPECT_EQ(box(d, s.b)->isChecked(), s.checked) << s.b;
      EXPECT_EQ(box(d, s.b)->isEnabled(), s.enabled) << s.b;
    }
    // What "Ready" stores opens as it was left: nothing the boxes showed
    // is dropped on the way.
    Aoptions again;
    again.load(d.values());
    for (Box b : {Stiff, Solve, Eigen, Renumber, Mass, LineStress, FeStress})
      EXPECT_EQ(box(again, b)->isChecked(), box(d, b)->isChecked()) << "opened again: " << b;
  }
}

// Runs `act` on the dialog once it is shown modally.
void whenshown(const std::function<void(Aoptions&)>& act) {
  QTimer::singleShot(0, [act] {
    auto* d = dynamic_cast<Aoptions*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

TEST_F(ProgramFolder, OptionsReadyStoresCloseDoesNot) {
  model::PlainMarks marks;
  auto p = std::make_unique<model::Document>();
  ASSERT_EQ(model::startup(*p, marks, {}), model::StartResult::Ready);
  // The start values, as the dialog shows them.
  AnalysisOptions start;
  start.renumber = 1;
  start.clearmem = 1;
  EXPECT_EQ(p->model.analysis, start);

  // Close box: nothing stored, whatever was clicked.
  whenshown([](Aoptions& d) {
    EXPECT_EQ(d.windowTitle(), "Analysis Options");
    d.eigenBox->click();
    d.clearMemoryBox->click();
    d.twoDButton->click();
    d.reject();
  });
  EXPECT_FALSE(shell::editanalysisoptions(*p, nullptr));
  EXPECT_EQ(p->model.analysis, start);

  // Ready: every box into its option.
  whenshown([](Aoptions& d) {
    d.eigenBox->click();  // eigen modes: solution and stresses off
    d.massBox->click();  // no mass matrix
    d.clearMemoryBox->click();     // keep the model in memory
    d.twoDButton->click(); // 2-D
    d.readyButton->click();
  });
  EXPECT_TRUE(shell::editanalysisoptions(*p, nullptr));
  EXPECT_EQ(p->model.analysis.eigen, 1);
  EXPECT_EQ(p->model.analysis.solve, 0);
  EXPECT_EQ(p->model.analysis.linestress, 0);
  EXPECT_EQ(p->model.analysis.festress, 0);
  EXPECT_EQ(p->model.analysis.stiff, 1);
  EXPECT_EQ(p->model.analysis.mass, 0);
  EXPECT_EQ(p->model.analysis.renumber, 0);  // not offered without a solution
  EXPECT_EQ(p->model.analysis.clearmem, 0);
  EXPECT_TRUE(p->model.analysis.analysis2d);
}

}  // namespace
}  // namespace launchtest
