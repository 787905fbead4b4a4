// The post-processing options dialog, offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "model/model.h"
#include "model/startup.h"
#include "post/soptions.h"
#include "support/scene.h"

using namespace post;

namespace {

struct Fixture {
  model::Document doc;
  model::Model& m = doc.model;
  model::PlainMarks marks;
  int redraws = 0, cleared = 0;

  Fixture() {
    testscene::sizetables(doc, {.nn = 20, .ne = 10, .nbc = 5, .ng = 3, .ngr = 5, .nedge = 5, .nlc = 2});
    m.groupprop(0, 0) = 2;
    m.groupname[1] = "Steel";
    m.groupname[2] = "Alu";
    // elements 1..6: groups 1, 2, 1, 2, 2 and an empty slot
    const int groups[] = {1, 2, 1, 2, 2, 2};
    for (int e = 1; e <= 6; ++e) {
      m.elements(e, 0) = e == 6 ? 0 : 4;
      m.elemgroup[e] = groups[e - 1];
    }
    m.elements(0, 0) = 6;
    doc.current.curgroup = 1;
    doc.results.resultsloaded = true;
  }

  void hook(SoptionsHooks& h) {
    h.redraw = [this] { ++redraws; };
    h.clearresults = [this] {
      ++cleared;
      doc.results.resultsloaded = false;
    };
  }
  void select(std::vector<int> elems) {
    doc.selection.selelems[0] = static_cast<int>(elems.size());
    for (size_t i = 0; i < elems.size(); ++i) doc.selection.selelems[i + 1] = elems[i];
  }
  std::vector<int> marked() const {
    std::vector<int> out;
    for (size_t e = 0; e < doc.results.postelems.size(); ++e)
      if (doc.results.postelems[e]) out.push_back(static_cast<int>(e));
    return out;
  }
};

void focusout(QWidget* w) {
  QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(w, &e);
}
void focusin(QWidget* w) {
  QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(Soptions, OpensWithTheStateDefaults) {
  Fixture f;
  Soptions d(f.doc, f.marks);
  EXPECT_EQ(d.windowTitle(), "Post Process Options");
  EXPECT_TRUE(d.contourTypeButtons[0]->isChecked());  // "Filled Contour"
  EXPECT_TRUE(d.dataButtons[0]->isChecked());     // "Stresses contour plot"
  EXPECT_TRUE(d.scaleButtons[0]->isChecked());     // "Auto"
  EXPECT_EQ(d.maximumField->text(), "450");
  EXPECT_EQ(d.minimumField->text(), "0");
  EXPECT_TRUE(d.elementSetButtons[0]->isChecked());  // "All elements"
  EXPECT_TRUE(d.stressButtons[12]->isChecked());
  EXPECT_EQ(d.stressButtons[12]->text(), "Combined Stress (Von Mises)");
  EXPECT_TRUE(d.stressTypeButtons[1]->isChecked());     // "Nodal Stress Average"
  EXPECT_TRUE(d.axesButtons[0]->isChecked());     // "Local element coordinates"
  EXPECT_TRUE(d.displacementButtons[0]->isChecked());
  EXPECT_EQ(d.displacementButtons[0]->text(), "X, Y, Z, Displacement (Length of displacement vector)");
  EXPECT_TRUE(d.displacementFrame->isHidden());
  EXPECT_FALSE(d.stressFrame->isHidden());
  EXPECT_EQ(d.groupChooser->count(), 2);
  EXPECT_EQ(d.groupChooser->currentText(), "Steel");  // postgroup 1
  // loading writes nothing and clears nothing
  EXPECT_TRUE(f.doc.results.resultsloaded);

  // a state that is not the default shows as it is
  f.doc.results.shown.data = 1;
  f.doc.results.shown.dispcomp = 3;
  f.doc.results.shown.contourtype = 1;
  f.doc.results.shown.autorange = false;
  f.doc.results.shown.fixmax = 0.5;
  f.doc.results.shown.fixmin = -2;
  f.doc.results.postgroup = 2;
  Soptions e(f.doc, f.marks);
  EXPECT_TRUE(e.dataButtons[1]->isChecked());
  EXPECT_TRUE(e.displacementButtons[3]->isChecked());
  EXPECT_TRUE(e.contourTypeButtons[1]->isChecked());
  EXPECT_TRUE(e.scaleButtons[1]->isChecked());
  EXPECT_EQ(rangenumber(e.maximumField->text().toStdString()), 0.5);
  EXPECT_EQ(e.minimumField->text(), "-2");
  EXPECT_EQ(e.groupChooser->currentText(), "Alu");
  EXPECT_FALSE(e.displacementFrame->isHidden());
  EXPECT_TRUE(e.stressFrame->isHidden());
}

TEST(Soptions, EachControlWritesItsOptionAtOnce) {
  struct Case {
    const char* name;
    std::function<void(Soptions&)> use;
    std::function<bool(const model::Document&)> written;
    bool clears;  // the loaded stresses no longer match
  };
  const Case cases[] = {
      {"contour lines", [](Soptions& d) { d.contourTypeButtons[1]->click(); },
       [](const model::Document& p) { return p.results.shown.contourtype == 1; }, false},
      {"displacements", [](Soptions& d) { d.dataButtons[1]->click(); },
       [](const model::Document& p) { return p.results.shown.data == 1; }, false},
      {"component SX", [](Soptions& d) { d.stressButtons[0]->click(); },
       [](const model::Document& p) { return p.results.shown.stresscomp == 1; }, true},
      {"component STZ", [](Soptions& d) { d.stressButtons[11]->click(); },
       [](const model::Document& p) { return p.results.shown.stresscomp == 12; }, true},
      {"Y displacement", [](Soptions& d) { d.displacementButtons[2]->click(); },
       [](const model::Document& p) { return p.results.shown.dispcomp == 2; }, false},
      {"global axes", [](Soptions& d) { d.axesButtons[1]->click(); },
       [](const model::Document& p) { return p.results.shown.global == 1; }, true},
      {"element stress", [](Soptions& d) { d.stressTypeButtons[0]->click(); },
       [](const model::Document& p) { return p.results.shown.averaged == 0; }, true},
      {"same component again", [](Soptions& d) { d.stressButtons[12]->click(); },
       [](const model::Document& p) { return p.results.shown.stresscomp == 13; }, false},
      {"group set", [](Soptions& d) { d.elementSetButtons[1]->click(); },
       [](const model::Document& p) { return p.results.postset == 1 && p.results.npostelems == 2; }, false},
      {"manual range waits for Ready", [](Soptions& d) { d.scaleButtons[1]->click(); },
       [](const model::Document& p) { return p.results.shown.autorange; }, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    Soptions d(f.doc, f.marks);
    f.hook(d.hooks);
    c.use(d);
    EXPECT_TRUE(c.written(f.doc)) << c.name;
    EXPECT_EQ(f.cleared, c.clears ? 1 : 0) << c.name;
    EXPECT_EQ(f.doc.results.resultsloaded, !c.clears) << c.name;
  }
  // the data switch shows the other frame before "Ready"
  Fixture f;
  Soptions d(f.doc, f.marks);
  d.dataButtons[1]->click();
  EXPECT_TRUE(d.stressFrame->isHidden());
  EXPECT_FALSE(d.displacementFrame->isHidden());
  d.dataButtons[0]->click();
  EXPECT_FALSE(d.stressFrame->isHidden());
  EXPECT_EQ(f.doc.results.shown.data, 0);
}

TEST(Soptions, RangeFieldsAndReady) {
  struct Case {
    const char* typed;
    const char* shown;  // after the field lost the focus
  } const cases[] = {{"abc", "0"},   {"", "0"},     {" 12.5 ", " 12.5 "}, {"-3E2", "-3E2"},
                     {"0x10", "0"},  {"inf", "0"},  {"1,5", "0"},         {"7-", "0"}};
  for (const Case& c : cases) {
    Fixture f;
    Soptions d(f.doc, f.marks);
    d.maximumField->setText(c.typed);
    focusout(d.maximumField);  // moving on to "Minimum"
    EXPECT_EQ(d.maximumField->text().toStdString(), c.shown) << c.typed;
  }
  Fixture f;
  f.select({1});
  Soptions d(f.doc, f.marks);
  f.hook(d.hooks);
  d.scaleButtons[1]->click();
  d.maximumField->setText("abc");
  d.minimumField->setText("-40");
  d.readyButton->click();  // "Ready"
  EXPECT_FALSE(f.doc.results.shown.autorange);
  EXPECT_EQ(f.doc.results.shown.fixmax, 0);
  EXPECT_EQ(f.doc.results.shown.fixmin, -40);
  EXPECT_TRUE(d.unloaded());
  EXPECT_EQ(f.doc.selection.selelems[0], 0);  // the interaction ends with an empty selection
  EXPECT_EQ(f.redraws, 0);        // no picking: the menu redraws
  EXPECT_TRUE(f.doc.results.resultsloaded);
}

TEST(Soptions, GroupSetMarksTheGroupsElements) {
  Fixture f;
  Soptions d(f.doc, f.marks);
  focusin(d.groupChooser);  // entering the chooser sets "Group"
  EXPECT_TRUE(d.elementSetButtons[1]->isChecked());
  EXPECT_EQ(f.doc.results.postset, 1);
  d.groupChooser->setEditText("Alu");
  focusout(d.groupChooser);
  EXPECT_EQ(f.marked(), (std::vector<int>{2, 4, 5}));  // not the empty slot 6
  EXPECT_EQ(d.setCountField->text(), "3");
  EXPECT_EQ(f.doc.results.postgroup, 2);
  EXPECT_EQ(f.doc.current.curgroup, 2);  // also the current group of the other dialogs
  // a name that matches no group keeps the current group
  d.groupChooser->setEditText("Wood");
  focusout(d.groupChooser);
  EXPECT_EQ(f.doc.results.postgroup, 2);
  EXPECT_EQ(f.marked(), (std::vector<int>{2, 4, 5}));
}

TEST(Soptions, PickRoundTrip) {
  Fixture f;
  SoptionsHost host(f.doc, f.marks, nullptr);
  f.hook(host.hooks);
  bool prompted = false;
  host.hooks.showprompt = [&] { prompted = true; };
  f.doc.results.shown.averaged = 1;
  // "Options...", then "Select": the dialog hides and the menu returns
  QTimer::singleShot(0, [&] { host.dialog()->selectButton->click(); });
  host.show();
  ASSERT_NE(host.dialog(), nullptr);  // stays loaded while hidden
  EXPECT_EQ(f.doc.input.mode, model::Mode::PostPick);
  EXPECT_TRUE(host.dialog()->isHidden());
  EXPECT_TRUE(f.marks.checked(model::Mark::SelectElements));
  for (int i : {0, 2, 3, 4}) EXPECT_FALSE(f.marks.checked(model::kSelectKinds[i])) << i;
  EXPECT_TRUE(prompted);
  EXPECT_EQ(f.doc.input.promptqualifier, "for Post-process");
  EXPECT_EQ(f.doc.input.prompthint, "<Mouse Left Button> to select, <ESC> to stop");
  // three elements picked, right button: the dialog comes back and counts them
  f.select({1, 3, 5});
  int shown = -1;
  QTimer::singleShot(0, [&] {
    shown = host.dialog()->setCountField->text().toInt();
    host.dialog()->readyButton->click();  // "Ready"
  });
  host.pickreturn();
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(host.dialog(), nullptr);  // unloaded
  EXPECT_EQ(f.marked(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(f.doc.results.postset, 2);
  EXPECT_EQ(f.doc.results.npostelems, 3);
  EXPECT_NE(f.doc.input.mode, model::Mode::PostPick);
  EXPECT_EQ(f.doc.selection.selelems[0], 0);
  EXPECT_EQ(f.redraws, 1);
  EXPECT_TRUE(f.doc.results.resultsloaded);  // the set alone needs no new read
  // without picking there is nothing to come back to
  host.pickreturn();
  EXPECT_EQ(host.dialog(), nullptr);
}

TEST(Soptions, ClosedOtherwiseRunsOnlyTheUnloadStep) {
  Fixture f;
  f.select({2});
  Soptions d(f.doc, f.marks);
  f.hook(d.hooks);
  f.doc.input.mode = model::Mode::PostPick;
  d.elementSetButtons[2]->click();
  d.scaleButtons[1]->click();
  d.maximumField->setText("99");
  d.reject();  // Esc or the window's close box
  EXPECT_TRUE(d.unloaded());
  EXPECT_NE(f.doc.input.mode, model::Mode::PostPick);
  EXPECT_EQ(f.doc.results.postset, 2);
  EXPECT_EQ(f.doc.results.shown.fixmax, 450);  // range fields not taken
  EXPECT_TRUE(f.doc.results.shown.autorange);
  EXPECT_EQ(f.doc.selection.selelems[0], 1);  // selection kept
  EXPECT_EQ(f.redraws, 0);
}
