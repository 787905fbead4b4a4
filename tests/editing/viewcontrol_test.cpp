// The view settings dialog: the checks of its fields, the angle presets,
// the edited view, Copy / Paste, Single / Multi and the element set of a
// view, picked in the main window or taken from a group.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <numbers>

#include "editing/dispatch.h"
#include "platform/ui/questions.h"
#include "views/scene.h"
#include "views/viewcontrol.h"

using namespace views;

namespace {

struct ViewControlTest : ::testing::Test {
  Scene sc;
  model::PlainMarks menus;
  pui::ScriptedQuestions q;
  pui::ScopedQuestions qscope{q};
  int copyview = 0;
  int oneviews = 0, fourviews = 0, scrollbars = 0, endmoves = 0, prompts = 0;

  ViewControlTest() {
    model::Model& m = sc.m;
    m.groupprop(0, 0) = 3;
    m.groupname[1] = "Plates";
    m.groupname[2] = "Beams";
    m.groupname[3] = "Empty";
    // a strip of three plates (group 1) with a beam (group 2) along it
    for (int i = 0; i <= 3; ++i) {
      sc.addnode(static_cast<float>(i), 0, 0);
      sc.addnode(static_cast<float>(i), 1, 0);
    }
    for (int i = 0; i < 3; ++i) sc.addelement(6, {2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2}, 1);
    sc.addelement(7, {1, 7}, 2);
  }

  std::unique_ptr<ViewControl> open() {
    auto d = std::make_unique<ViewControl>(sc.s, copyview);
    d->hooks.startelementpick = [this](const std::string& qualifier) {
      editing::startelementpick(menus, sc.doc.input, qualifier);
    };
    d->hooks.setoneview = [this] { ++oneviews; };
    d->hooks.setfourview = [this] { ++fourviews; };
    d->hooks.setscrollbars = [this] { ++scrollbars; };
    d->hooks.endmove = [this] {
      ++endmoves;
      sc.doc.selection.selelems[0] = 0;
      model::leave(sc.doc.input, model::Mode::Move);
    };
    d->hooks.showprompt = [this] { ++prompts; };
    d->show();
    return d;
  }
  void select(std::vector<int> elems) {
    auto& sel = sc.doc.selection.selelems;
    sel[0] = static_cast<int>(elems.size());
    for (size_t i = 0; i < elems.size(); ++i) sel[i + 1] = elems[i];
  }
  QString text(ViewControl& d, int f) { return d.fields[f]->text(); }
};

}  // namespace

TEST_F(ViewControlTest, FieldChecks) {
  struct Case {
    int field;
    const char* typed;
    const char* shown;  // after leaving the field
  };
  const Case cases[] = {
      {kAW, "abc", "0"},          {kAW, "-3.5", "-3.5"},       {kScale, "0", "1"},
      {kScale, "-1", "1"},        {kScale, "1e-50", "1"},      {kScale, "0.25", "0.25"},
      {kUnitLength, "2", "2"},    {kUnitLength, "2.0001", "0.5"}, {kUnitLength, "0", "0.5"},
      {kViewX, "1,5", "0"},       {kViewX, " 12.5 ", " 12.5 "}, {kViewX, "1e39", "0"},
      {kElevation, "nan", "45"},  {kDistance, "", "1000000"},  {kDepth, "1E+20", "1E+20"},
      {kElementCount, "2.5", "0"},
  };
  auto d = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(viewfieldcaption(c.field)) + " <- \"" + c.typed + "\"");
    const size_t before = q.asked.size();
    d->fields[c.field]->setText(c.typed);
    const bool accepted = d->onFieldLeft(c.field);
    EXPECT_EQ(text(*d, c.field).toStdString(), c.shown);
    EXPECT_EQ(q.asked.size() - before, accepted ? 0u : 1u);
    d->showvalues();
  }
  // Nothing typed was stored by leaving the fields.
  EXPECT_EQ(sc.m.viewaw[1], 0);
  EXPECT_EQ(sc.doc.options.unitlength, 0.5);
}

TEST_F(ViewControlTest, AnglesInDegreesStoredInRadians) {
  auto d = open();
  EXPECT_EQ(d->editedViewLabel->text(), "View settings for view 1");
  d->fields[kElevation]->setText("45");
  d->fields[kAzimuth]->setText("-90");
  d->fields[kScale]->setText("2.5");
  d->getvalues();
  EXPECT_FLOAT_EQ(sc.m.viewelev[1], static_cast<float>(std::numbers::pi / 4));
  EXPECT_FLOAT_EQ(sc.m.viewzoom[1], 2.5f);
  d->showvalues();
  // The angle is kept in single precision: shown with its digits, not with
  // the noise of its double form (45.0000012522391).
  EXPECT_EQ(text(*d, kElevation), "45");
  EXPECT_EQ(text(*d, kAzimuth), "-90");
  EXPECT_EQ(text(*d, kScale), "2.5");
  // Angles that need them keep their digits, and read back as stored.
  for (const char* typed : {"33.3333", "-12.3456789", "0.001"}) {
    d->fields[kElevation]->setText(typed);
    d->getvalues();
    const float stored = sc.m.viewelev[1];
    d->showvalues();
    d->getvalues();
    EXPECT_EQ(sc.m.viewelev[1], stored) << typed << " shown as " << text(*d, kElevation).toStdString();
  }
}

TEST_F(ViewControlTest, PresetsFillTheAnglesUntilStored) {
  const float elev3 = sc.m.viewelev[3], azim3 = sc.m.viewazim[3];
  sc.m.viewelev[1] = sc.m.viewazim[1] = 0;
  {
    auto d = open();
    d->presetButtons[0]->click();  // "ISO"
    EXPECT_EQ(text(*d, kElevation), "45");
    EXPECT_EQ(text(*d, kAzimuth), "45");
    d->close();  // the close box stores nothing
  }
  EXPECT_EQ(sc.m.viewelev[1], 0);
  EXPECT_EQ(sc.m.viewazim[1], 0);
  EXPECT_EQ(scrollbars, 1);

  sc.fourviews();
  auto d = open();
  ASSERT_TRUE(d->previewBoxes[3]->isVisible());
  d->presetButtons[1]->click();  // "X-Y" on view 1
  QTest::mouseClick(d->previewBoxes[3], Qt::LeftButton);
  EXPECT_FLOAT_EQ(sc.m.viewelev[1], degtorad(90));
  EXPECT_FLOAT_EQ(sc.m.viewazim[1], degtorad(-90));
  EXPECT_EQ(d->editview, 3);
  EXPECT_EQ(d->editedViewLabel->text(), "View settings for view 3");
  EXPECT_EQ(sc.m.viewelev[3], elev3);
  EXPECT_EQ(sc.m.viewazim[3], azim3);
  // The text shown reads back as the stored angle.
  EXPECT_EQ(static_cast<float>(degtorad(text(*d, kAzimuth).toDouble())), azim3);
}

TEST_F(ViewControlTest, CopyAndPasteBetweenViews) {
  sc.fourviews();
  auto& flags = sc.doc.work.elemviewflag;
  flags(3, 2) = 1;  // view 3's own mark: a plate
  auto d = open();
  d->pasteButton->click();  // nothing copied yet: nothing shown or stored
  EXPECT_EQ(text(*d, kScale), "1");

  QTest::mouseClick(d->previewBoxes[2], Qt::LeftButton);
  d->fields[kViewX]->setText("7");
  d->fields[kScale]->setText("3");
  d->groupChooser->setEditText("Beams");
  d->setButtons[1]->click();  // "Group": the beam
  EXPECT_EQ(text(*d, kElementCount), "1");
  d->copyButton->click();
  EXPECT_EQ(copyview, 2);

  QTest::mouseClick(d->previewBoxes[3], Qt::LeftButton);
  d->fields[kUnitLength]->setText("1.5");  // typed, not stored: "Paste" shows the stored value
  d->pasteButton->click();
  EXPECT_EQ(d->editview, 3);
  EXPECT_EQ(text(*d, kViewX), "7");
  d->okButton->click();

  EXPECT_EQ(sc.m.viewx[3], 7);
  EXPECT_EQ(sc.m.viewzoom[3], 3);
  EXPECT_EQ(sc.doc.viewsets.viewset[3], 1);
  EXPECT_EQ(sc.doc.viewsets.viewgroup[3], 2);
  EXPECT_EQ(sc.doc.viewsets.viewcount[3], 1);
  // the marks are view 3's own until its set is noted again
  EXPECT_EQ(flags(3, 2), 1);
  EXPECT_EQ(flags(3, 4), 0);
  EXPECT_EQ(flags(2, 4), 1);
  EXPECT_EQ(sc.doc.options.unitlength, 0.5);
}

TEST_F(ViewControlTest, SingleAndMulti) {
  sc.m.viewzoom[2] = 0.001f;
  auto d = open();
  // The layouts as the main window makes them.
  d->hooks.setfourview = [this] {
    ++fourviews;
    sc.fourviews();
  };
  d->hooks.setoneview = [this] {
    ++oneviews;
    sc.doc.options.singleview = true;
    views::setlayout(sc.s, {20, 15, 1, 1});
  };
  sc.clearrecords();
  d->multiButton->click();
  EXPECT_EQ(fourviews, 1);
  for (int v = 1; v <= 4; ++v) EXPECT_GT(sc.m.viewzoom[v], 1) << v;  // a 3 x 1 strip in a 20 cm view
  EXPECT_EQ(d->editview, 1);
  EXPECT_EQ(text(*d, kScale).toFloat(), sc.m.viewzoom[1]);
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(d->previewBoxes[n]->isVisible());
  // The views laid out anew are drawn at once, while the dialog is open.
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(sc.ops(v, "clear").size(), 1u) << v;
  for (int v = 1; v <= 4; ++v) EXPECT_FALSE(sc.ops(v, "line").empty()) << v;

  QTest::mouseClick(d->previewBoxes[4], Qt::LeftButton);
  const float zoom4 = sc.m.viewzoom[4];
  sc.clearrecords();
  d->singleButton->click();
  EXPECT_EQ(oneviews, 1);
  EXPECT_EQ(d->editview, 1);
  EXPECT_EQ(sc.m.viewzoom[4], zoom4);
  EXPECT_FALSE(d->previewBoxes[2]->isVisible());
  EXPECT_EQ(sc.ops(1, "clear").size(), 1u);
  EXPECT_FALSE(sc.ops(1, "line").empty());
  for (int v = 2; v <= 4; ++v) EXPECT_TRUE(sc.ops(v, "clear").empty()) << v;
}

TEST_F(ViewControlTest, GroupSets) {
  auto d = open();
  d->groupChooser->setEditText("Plates");
  d->setButtons[1]->click();
  EXPECT_EQ(sc.doc.viewsets.viewset[1], 1);
  EXPECT_EQ(sc.doc.viewsets.viewcount[1], 3);
  EXPECT_EQ(sc.doc.viewsets.viewgroup[1], 1);
  EXPECT_EQ(sc.doc.work.elemviewflag(1, 4), 0);
  // a group without elements marks none: the view shows every element
  d->groupChooser->setEditText("Empty");
  d->onGroupChosen();
  EXPECT_EQ(sc.doc.viewsets.viewcount[1], 0);
  EXPECT_EQ(text(*d, kElementCount), "0");
  d->setButtons[0]->click();
  EXPECT_EQ(sc.doc.viewsets.viewset[1], 0);
  // an empty name gives no group
  d->groupChooser->setEditText("");
  d->getvalues();
  EXPECT_EQ(sc.doc.viewsets.viewgroup[1], 0);
}

TEST_F(ViewControlTest, PickingTheElementsOfAView) {
  model::InputState& sh = sc.doc.input;
  menus.setchecked(model::Mark::SelectNodes, true);
  menus.setchecked(model::Mark::SelectSnap, true);
  auto d = open();
  d->selectButton->click();
  EXPECT_EQ(sh.mode, model::Mode::ViewPick);
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(d->setButtons[2]->isChecked());
  EXPECT_TRUE(menus.checked(model::Mark::SelectElements));
  EXPECT_FALSE(menus.checked(model::Mark::SelectNodes));
  EXPECT_TRUE(menus.checked(model::Mark::SelectSnap));  // "Snap" as it was
  EXPECT_EQ(sh.promptqualifier, "to view");
  EXPECT_EQ(prompts, 1);

  // The right button brings the dialog back; it takes the selection once.
  select({2, 4});
  d->show();
  EXPECT_NE(sh.mode, model::Mode::ViewPick);
  EXPECT_EQ(sc.doc.viewsets.viewset[1], 2);
  EXPECT_EQ(sc.doc.viewsets.viewcount[1], 2);
  EXPECT_EQ(text(*d, kElementCount), "2");
  EXPECT_EQ(sc.doc.work.elemviewflag(1, 4), 1);
  EXPECT_EQ(sc.doc.work.elemviewflag(1, 1), 0);
  EXPECT_EQ(endmoves, 1);
  EXPECT_FALSE(sc.ops(1, "clear").empty());  // view 1 drawn with its set
  // coming on screen again does not wipe the set
  d->hide();
  d->show();
  EXPECT_EQ(sc.doc.viewsets.viewcount[1], 2);
  EXPECT_EQ(sc.doc.work.elemviewflag(1, 4), 1);

  // "Select" and back without selecting: count 0, every element shown
  d->selectButton->click();
  d->show();
  EXPECT_EQ(sc.doc.viewsets.viewset[1], 2);
  EXPECT_EQ(sc.doc.viewsets.viewcount[1], 0);
  d->okButton->click();
  EXPECT_NE(sh.mode, model::Mode::ViewPick);
  EXPECT_TRUE(d->unloaded());
}

TEST_F(ViewControlTest, OkStoresClosesAndRedraws) {
  sc.fourviews();
  auto d = open();
  d->fields[kViewY]->setText("-4");
  sc.clearrecords();
  d->okButton->click();
  EXPECT_EQ(sc.m.viewy[1], -4);
  EXPECT_EQ(endmoves, 1);
  EXPECT_EQ(scrollbars, 1);
  EXPECT_FALSE(d->isVisible());
  for (int v = 1; v <= 4; ++v) EXPECT_FALSE(sc.ops(v, "clear").empty()) << v;
}
