// The single element dialog and the element modification dialog: type and
// group names resolved to codes, the node-order pictures, the turn and the
// mirror of the node order, refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <array>
#include <string>
#include <vector>

#include "editing/add.h"
#include "editing/elementdialogs.h"
#include "editing/elementedit.h"
#include "editing/selection.h"
#include "platform/ui/questions.h"
#include "shell/modes.h"
#include "support/scene.h"

using namespace editing;

namespace {

// Four-node shells (6), a three-node shell (2), a beam (7), a one-node
// mass (16); the names of 8 and 9 are the same.
struct ElementEditTest : ::testing::Test {
  model::Document d;
  model::Model& m = d.model;

  void SetUp() override {
    testscene::sizetables(d, {.nn = 20, .ne = 10, .nbc = 2, .ng = 4, .ngr = 2, .nedge = 2, .nlc = 1});
    testscene::settypes(m);
    for (int t = 0; t <= m.neltypes; ++t) {
      m.eltypename[t] = "type" + std::to_string(t);
      m.eltypedesc[t] = "description " + std::to_string(t);
    }
    m.eltypename[0] = "empty";
    m.eltypename[9] = m.eltypename[8] = "plate";
    m.groupprop(0, 0) = 3;
    m.groupname[1] = "steel";
    m.groupname[2] = "alu";
    m.groupname[3] = "steel";
    for (int n = 0; n < 8; ++n) testscene::addnode(m, static_cast<float>(n), 0, 0);
  }
  std::vector<int> nodesof(int e) const {
    std::vector<int> r;
    for (int k = 1; k <= m.typenodes(m.elements(e, 0)); ++k) r.push_back(m.elements(e, k));
    return r;
  }
};

TEST_F(ElementEditTest, NamesResolveExactlyAndTheLastMatchWins) {
  struct Case {
    std::string text;
    int type, group;
  };
  const Case cases[] = {
      {"type6", 6, 0},   {"plate", 9, 0},  {"steel", 0, 3}, {"alu", 0, 2},  {"Type6", 0, 0},
      {"type6 ", 0, 0},  {"empty", 0, 0},  {"", 0, 0},      {"All", 0, 0},  {"type17", 17, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elementtypecode(m, c.text), c.type) << c.text;
    EXPECT_EQ(groupcode(m, c.text), c.group) << c.text;
  }
}

TEST(NodeOrder, TurnAndMirror) {
  struct Case {
    std::vector<int> nodes, turned, mirrored;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, {2, 3, 4, 1}, {2, 1, 4, 3}},
      {{1, 2, 3}, {2, 3, 1}, {1, 3, 2}},
      {{1, 2}, {2, 1}, {2, 1}},
      {{7}, {7}, {7}},
  };
  for (const Case& c : cases) {
    std::vector<int> t = c.nodes, mir = c.nodes;
    turnnodes(t.data(), static_cast<int>(t.size()));
    mirrornodes(mir.data(), static_cast<int>(mir.size()));
    EXPECT_EQ(t, c.turned);
    EXPECT_EQ(mir, c.mirrored);
    mirrornodes(mir.data(), static_cast<int>(mir.size()));
    EXPECT_EQ(mir, c.nodes) << "a second mirror undoes the first";
  }
}

TEST(NodeOrder, SketchPerNodeCount) {
  const std::array<NodeSketch, 6> want = {NodeSketch::None, NodeSketch::None, NodeSketch::Line,
                                          NodeSketch::Triangle, NodeSketch::Quadrilateral, NodeSketch::None};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(nodesketch(k), want[k]) << k;
}

TEST_F(ElementEditTest, ModifyChangesOnlyMatchingElements) {
  const int a = testscene::addelement(m, 6, {1, 2, 3, 4}, 1);
  const int b = testscene::addelement(m, 6, {5, 6, 7, 8}, 2);
  const int c = testscene::addelement(m, 2, {1, 2, 3}, 1);
  const int free = testscene::addelement(m, 6, {2, 3, 4, 5}, 1);  // not selected
  m.elemrot[a] = 0.5;
  for (int e : {a, b, c}) appendelem(d.selection, e);
  EXPECT_EQ(selectedtypes(m, d.selection), (std::vector<int>{6, 2}));
  EXPECT_EQ(selectedgroups(m, d.selection), (std::vector<int>{1, 2}));

  // Shells of group 1: mirrored and moved to group 3.
  ASSERT_EQ(modifyelements(m, d.selection, {.crittype = 6, .critgroup = 1, .newgroup = 3, .axis = AxisChange::Mirror}),
            ModifyOutcome::Modified);
  EXPECT_EQ(nodesof(a), (std::vector<int>{2, 1, 4, 3}));
  EXPECT_EQ(m.elemgroup[a], 3);
  EXPECT_DOUBLE_EQ(m.elemrot[a], -0.5);
  EXPECT_EQ(nodesof(b), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(nodesof(c), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(nodesof(free), (std::vector<int>{2, 3, 4, 5}));

  // Every selected element turned; types and groups stay.
  modifyelements(m, d.selection, {.axis = AxisChange::Turn});
  EXPECT_EQ(nodesof(a), (std::vector<int>{1, 4, 3, 2}));
  EXPECT_EQ(nodesof(b), (std::vector<int>{6, 7, 8, 5}));
  EXPECT_EQ(nodesof(c), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(m.elements(c, 0), 2);

  // A criterion naming nothing matches nothing.
  modifyelements(m, d.selection, {.crittype = -1, .newgroup = 2});
  EXPECT_EQ(m.elemgroup[a], 3);
}

TEST_F(ElementEditTest, ANewTypeOfAnotherNodeCountChangesNothing) {
  const int a = testscene::addelement(m, 6, {1, 2, 3, 4}, 1);
  const int c = testscene::addelement(m, 2, {1, 2, 3}, 1);
  appendelem(d.selection, a);
  appendelem(d.selection, c);
  struct Case {
    ElementChange change;
    ModifyOutcome want;
  };
  const Case cases[] = {
      // "All" over a 4-node and a 3-node element: the triangle cannot take type 8.
      {{.newtype = 8, .newgroup = 2, .axis = AxisChange::Turn}, ModifyOutcome::NotCompatible},
      // The criterion's node count differs from the new type's.
      {{.crittype = 2, .newtype = 8}, ModifyOutcome::NotCompatible},
      // Only the shell matches: it fits.
      {{.crittype = 6, .newtype = 8}, ModifyOutcome::Modified},
  };
  for (const Case& k : cases) {
    const model::Model before = m;
    EXPECT_EQ(modifyelements(m, d.selection, k.change), k.want);
    if (k.want == ModifyOutcome::NotCompatible) {
      EXPECT_EQ(m.elements.data, before.elements.data);
      EXPECT_EQ(m.elemgroup, before.elemgroup);
    }
  }
  EXPECT_EQ(m.elements(a, 0), 8);
  EXPECT_EQ(m.elements(c, 0), 2);
}

// ---- the dialogs, offscreen ----------------------------------------------------

struct DialogTest : ElementEditTest {
  model::PlainMarks menus;
  pui::ScriptedQuestions questions;
  pui::ScopedQuestions scoped{questions};
  int menusets = 0, readies = 0, escapes = 0;
  bool pickingAtEscape = true;

  SingleElementDialog::Hooks hooks() {
    SingleElementDialog::Hooks h;
    h.menuset = [this] { ++menusets; };
    h.addready = [this] { ++readies; };
    h.endmove = [this] {
      ++escapes;
      pickingAtEscape = d.input.mode == model::Mode::AddElement;
    };
    return h;
  }
  static std::vector<std::string> entries(const QComboBox* c) {
    std::vector<std::string> r;
    for (int i = 0; i < c->count(); ++i) r.push_back(c->itemText(i).toStdString());
    return r;
  }
  static int visiblesketches(const SingleElementDialog& dlg, NodeSketch* shown) {
    int n = 0;
    for (NodeSketchPicture* s : dlg.sketches)
      if (!s->parentWidget()->isHidden()) {
        ++n;
        *shown = s->shape;
      }
    return n;
  }
};

TEST_F(DialogTest, SingleElementListsAndPictures) {
  menus.setchecked(model::Mark::SelectElements, true);  // only Elements marked
  SingleElementDialog dlg(d, menus, hooks(), nullptr);
  // Types 1 to neltypes (never the empty slot 0), groups from 1.
  const auto types = entries(dlg.typeList);
  ASSERT_EQ(static_cast<int>(types.size()), m.neltypes);
  EXPECT_EQ(types.front(), "type1");
  EXPECT_EQ(entries(dlg.groupList), (std::vector<std::string>{"steel", "alu", "steel"}));
  EXPECT_EQ(d.current.curelemtype, 1);
  EXPECT_EQ(d.current.curgroup, 1);
  // Picking needs nodes: the Select menu moved from Elements to Nodes.
  EXPECT_TRUE(menus.checked(model::Mark::SelectNodes));
  EXPECT_FALSE(menus.checked(model::Mark::SelectElements));

  struct Case {
    const char* type;
    int code, nodes;
    NodeSketch sketch;
  };
  const Case cases[] = {{"type6", 6, 4, NodeSketch::Quadrilateral},
                        {"type2", 2, 3, NodeSketch::Triangle},
                        {"type7", 7, 2, NodeSketch::Line},
                        {"type16", 16, 1, NodeSketch::None},
                        {"plate", 9, 4, NodeSketch::Quadrilateral}};
  for (const Case& c : cases) {
    dlg.typeList->setEditText(c.type);
    EXPECT_EQ(d.current.curelemtype, c.code) << c.type;
    EXPECT_EQ(dlg.nodeCountLabel->text().toInt(), c.nodes) << c.type;
    EXPECT_EQ(dlg.descriptionLabel->text().toStdString(), "description " + std::to_string(c.code));
    NodeSketch shown = NodeSketch::None;
    const int visible = visiblesketches(dlg, &shown);
    EXPECT_EQ(visible, c.sketch == NodeSketch::None ? 0 : 1) << c.type;
    if (visible) {
      EXPECT_EQ(shown, c.sketch) << c.type;
    }
  }
  dlg.groupList->setEditText("alu");
  EXPECT_EQ(d.current.curgroup, 2);
  dlg.groupList->setEditText("steel");
  EXPECT_EQ(d.current.curgroup, 3) << "the last group of that name";
}

TEST_F(DialogTest, AddRefusesANameThatNamesNothing) {
  SingleElementDialog dlg(d, menus, hooks(), nullptr);
  dlg.show();
  const char* const types[] = {"no such type", "empty", "type6"};
  const char* const groups[] = {"steel", "steel", "Steel"};
  for (int i = 0; i < 3; ++i) {
    dlg.typeList->setEditText(types[i]);
    dlg.groupList->setEditText(groups[i]);
    questions.asked.clear();
    dlg.addButton->click();
    EXPECT_NE(d.input.mode, model::Mode::AddElement) << types[i] << " / " << groups[i];
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
  }
}

TEST_F(DialogTest, AddPicksUntilShownAgainAndClosingEndsEverything) {
  SingleElementDialog dlg(d, menus, hooks(), nullptr);
  dlg.typeList->setEditText("type7");
  dlg.show();
  appendnode(d.selection, 3);
  dlg.addButton->click();
  EXPECT_EQ(d.input.mode, model::Mode::AddElement);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(nodecount(d.selection), 0);
  EXPECT_EQ(menusets, 1);

  // A node picked, then the right button shows the dialog again: the
  // half-built element is dropped, the choices stay.
  appendnode(d.selection, 4);
  dlg.show();
  EXPECT_EQ(nodecount(d.selection), 0);
  EXPECT_EQ(dlg.typeList->currentText(), "type7");
  EXPECT_EQ(d.current.curelemtype, 7);

  // The close box and Esc end the mode as "Ready" does.
  for (const char* how : {"Ready", "close box", "Esc"}) {
    SCOPED_TRACE(how);
    d.input.mode = model::Mode::AddElement;
    escapes = 0;
    dlg.show();
    if (how == std::string("Ready"))
      dlg.readyButton->click();
    else if (how == std::string("close box"))
      dlg.close();
    else
      QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_NE(d.input.mode, model::Mode::AddElement);
    EXPECT_EQ(escapes, 1);
    EXPECT_FALSE(pickingAtEscape) << "the picks are over before the selection of the added elements ends";
    EXPECT_NE(d.input.mode, model::Mode::Move);
  }
}

TEST_F(DialogTest, TheTypeChosenStaysForTheNextOpeningAndThePicksSayWhatTheyAreFor) {
  int captions = 0;
  SingleElementDialog::Hooks h = hooks();
  h.textcaption = [&] { ++captions; };
  {
    SingleElementDialog dlg(d, menus, h, nullptr);
    EXPECT_EQ(dlg.typeList->currentText(), "type1");  // the first, before any was chosen
    dlg.typeList->setEditText("type6");
    dlg.show();
    dlg.addButton->click();
    // Not "Select Nodes for editing": the status line asks for the nodes
    // of the element.
    EXPECT_EQ(shell::statusline(d.input), "Pick node 1 of 4 of a new type6; " + std::string(kElementPickHint));
    EXPECT_EQ(captions, 1);
    dlg.show();
    dlg.readyButton->click();
    EXPECT_EQ(captions, 2) << "the status line shown again at the end";
  }
  // Opened again after "Ready": the type chosen last, its picture and count.
  SingleElementDialog dlg(d, menus, h, nullptr);
  EXPECT_EQ(dlg.typeList->currentText(), "type6");
  EXPECT_EQ(d.current.curelemtype, 6);
  EXPECT_EQ(dlg.nodeCountLabel->text(), "4");
  EXPECT_EQ(dlg.descriptionLabel->text(), "description 6");
}

TEST_F(DialogTest, ModifyListsApplyAndRefusals) {
  const int a = testscene::addelement(m, 6, {1, 2, 3, 4}, 2);
  const int b = testscene::addelement(m, 6, {5, 6, 7, 8}, 2);
  for (int e : {a, b}) appendelem(d.selection, e);
  ModifyElementsDialog dlg(d, nullptr);
  int redraws = 0;
  dlg.redraw = [&] { ++redraws; };
  // One type and one group selected: shown at once.
  EXPECT_EQ(entries(dlg.typeCriterion), (std::vector<std::string>{"All", "type6"}));
  EXPECT_EQ(dlg.typeCriterion->currentText(), "type6");
  EXPECT_EQ(dlg.critNodesLabel->text(), "4");
  EXPECT_EQ(dlg.groupCriterion->currentText(), "alu");
  EXPECT_EQ(dlg.newTypeList->currentText(), "No Change");
  EXPECT_EQ(static_cast<int>(entries(dlg.newTypeList).size()), m.neltypes + 1);  // "No Change", types 1 ..
  EXPECT_EQ(dlg.newNodesLabel->text(), "");

  // The axis boxes exclude each other.
  dlg.turnBox->setChecked(true);
  dlg.mirrorBox->setChecked(true);
  EXPECT_FALSE(dlg.turnBox->isChecked());
  dlg.mirrorBox->setChecked(false);
  EXPECT_FALSE(dlg.turnBox->isChecked());

  struct Case {
    const char *newtype, *newgroup;
    const char* message;
    int typeafter, groupafter;
  };
  const Case cases[] = {
      {"type2", "No Change", "Element types not compatible!", 6, 2},
      {"nothing", "No Change", "No element type of that name!", 6, 2},
      {"No Change", "GR 9", "No group of that name!", 6, 2},
      {"type5", "steel", "Element succesfully Modified!", 5, 3},
  };
  for (const Case& c : cases) {
    dlg.newTypeList->setEditText(c.newtype);
    dlg.newGroupList->setEditText(c.newgroup);
    dlg.applyButton->click();
    EXPECT_EQ(dlg.messageLabel->text().toStdString(), c.message);
    EXPECT_EQ(m.elements(a, 0), c.typeafter) << c.newtype;
    EXPECT_EQ(m.elemgroup[b], c.groupafter) << c.newgroup;
  }
  EXPECT_EQ(redraws, 4);
  // The lists were built again from the modified selection.
  EXPECT_EQ(entries(dlg.typeCriterion), (std::vector<std::string>{"All", "type5"}));
  EXPECT_EQ(dlg.groupCriterion->currentText(), "steel");
}

}  // namespace
