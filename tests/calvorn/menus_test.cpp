// The Edit, Select, Add and pop-up menus: the rules of the Select marks,
// the choice of pop-up menu, Modify Selection, the enabled state of the
// items in each mode, and the general options and small dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "shell/commandline.h"
#include "shell/menurules.h"
#include "shell/options.h"
#include "shell/optionsdialog.h"
#include "shell/smalldialogs.h"
#include "shell/viewinput.h"
#include "support/controls.h"
#include "support/mainwindow.h"

using namespace shell;

namespace {

// Checks the Select-mark rules, the pop-up choice, the Modify Selection steps, the option parsing
// and the small dialogs as plain functions first, then drives the same behaviour through the main
// window's command registry. Most tests are tables of cases run in a loop under SCOPED_TRACE, so a
// failure names its row. The window tests share a fixture that starts the window and reads the six
// marks back in SelectMarks order. Modal dialogs are handled by QTimer::singleShot(0) lambdas,
// which run inside the modal loop that the invoked command opens. T and F keep the mark tables
// short.
constexpr bool T = true, F = false;

// ---- Select marks ----------------------------------------------------------------

TEST(SelectMarks, ClickTransitions) {
  // Each row gives selectclick the marks before the click, the clicked kind k, the snap switch and
  // whether a paste is pending, then lists the marks, escape flag and snap state it must return.
  struct Case {
    const char* name;
    SelectMarks before;  // Nodes, Elements, Patches, Forces, Graphics, Snap
    int k;
    bool snap, pasted;
    SelectMarks after;
    bool escape, snapafter;
  };
  // Example: "Elements again" clicks the only checked kind, which would leave none, so it falls
  // back to Nodes alone without escape; "the last kind cannot go" keeps Nodes alone checked.
  const Case cases[] = {
      {"Graphics joins Nodes", {T, F, F, F, F, F}, SelGraphics, F, F, {T, F, F, F, T, F}, F, F},
      {"Elements ends Nodes and Graphics", {T, F, F, F, T, F}, SelElements, F, F, {F, T, F, F, F, F}, T, F},
      {"Elements again leaves Nodes", {F, T, F, F, F, F}, SelElements, F, F, {T, F, F, F, F, F}, F, F},
      {"Patches replaces Elements", {F, T, F, F, F, F}, SelPatches, F, F, {F, F, T, F, F, F}, F, F},
      {"Nodes after Elements", {F, T, F, F, F, F}, SelNodes, F, F, {T, F, F, F, F, F}, T, F},
      {"Graphics after Patches", {F, F, T, F, F, F}, SelGraphics, F, F, {F, F, F, F, T, F}, T, F},
      {"Nodes off keeps Graphics", {T, F, F, F, T, F}, SelNodes, F, F, {F, F, F, F, T, F}, F, F},
      {"the last kind cannot go", {T, F, F, F, F, F}, SelNodes, F, F, {T, F, F, F, F, F}, F, F},
      {"Snap on: Nodes alone", {T, F, F, F, T, F}, SelSnap, F, F, {T, F, F, F, F, T}, T, T},
      {"Snap off", {F, T, F, F, F, T}, SelSnap, T, F, {T, F, F, F, F, F}, F, F},
      // The mark shows the switch even when the two had drifted apart.
      {"Snap mark follows the switch", {T, F, F, F, F, T}, SelSnap, F, F, {T, F, F, F, F, T}, T, T},
      {"a pending paste ignores clicks", {T, F, F, F, T, F}, SelElements, F, T, {T, F, F, F, T, F}, F, F},
  };
  // Every row also requires ignored to equal pasted, so in these rows a pending paste is the only
  // thing that makes a click ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SelectClick r = selectclick(c.before, c.k, c.snap, c.pasted);
    EXPECT_EQ(r.marks, c.after);
    EXPECT_EQ(r.escape, c.escape);
    EXPECT_EQ(r.snap, c.snapafter);
    EXPECT_EQ(r.ignored, c.pasted);
  }
}

// Every sequence of clicks, the pop-up add modes among them, keeps the
// rules: some kind is checked, and Elements, Patches or Forces stand alone.
TEST(SelectMarks, RulesHoldForEverySequence) {
  // Counts the five kinds from SelNodes to SelGraphics, leaving Snap out; for example Nodes with
  // Elements gives kinds 2 and alone 1, which fails.
  auto valid = [](const SelectMarks& m) {
    int kinds = 0, alone = 0;
    for (int i = SelNodes; i <= SelGraphics; ++i) kinds += m[i];
    alone = m[SelElements] + m[SelPatches] + m[SelForces];
    return kinds >= 1 && (alone == 0 || kinds == 1);
  };
  // Moves 0..5 are Select items, 6 the pop-up "Add Nodes" or "Add Graphics".
  std::function<void(SelectMarks, bool, int, std::string)> walk = [&](SelectMarks m, bool snap, int depth,
                                                                       std::string path) {
    // The Snap mark inside the marks must always match the snap switch carried beside them.
    ASSERT_TRUE(valid(m)) << path;
    ASSERT_EQ(m[SelSnap], snap) << path;
    if (depth == 0) return;
    // Seven moves at each of five levels gives 7^5 = 16807 leaf sequences; the path string records
    // the moves, so a failed assertion names the sequence that broke the rules.
    for (int move = 0; move <= 6; ++move) {
      if (move == 6) {
        // The pop-up add does not touch the snap switch, so it is passed on unchanged.
        walk(nodesandgraphics(m), snap, depth - 1, path + " popup-add");
      } else {
        const SelectClick r = selectclick(m, move, snap, false);
        walk(r.marks, r.snap, depth - 1, path + " " + std::to_string(move));
      }
    }
  };
  // The walk starts from Nodes alone with snap off, the state the checks expect at start.
  walk({T, F, F, F, F, F}, false, 5, "");
}

// ---- pop-up choice and Modify Selection --------------------------------------------

TEST(PopupChoice, EachMode) {
  // mode edits a default InputState, so the do-nothing lambda stands for the idle mode.
  struct Case {
    const char* name;
    std::function<void(model::InputState&)> mode;
    bool selected;
    Popup expected;
  };
  // Only idle with a selection gets the Edit pop-up; the mesh, view and post picking modes get
  // MeshPick whether or not anything is selected.
  const Case cases[] = {
      {"idle, nothing selected", [](model::InputState&) {}, false, Popup::AddSelect},
      {"idle, something selected", [](model::InputState&) {}, true, Popup::Edit},
      {"adding nodes with a selection", [](model::InputState& s) { s.mode = model::Mode::AddNodes; }, true, Popup::AddSelect},
      {"adding lines with a selection", [](model::InputState& s) { s.mode = model::Mode::AddLines; }, true, Popup::AddSelect},
      {"single element picks nodes", [](model::InputState& s) { s.mode = model::Mode::AddElement; }, true, Popup::AddSelect},
      {"mesh generator waits for edges", [](model::InputState& s) { s.mode = model::Mode::Mesh; }, false, Popup::MeshPick},
      {"mesh generator, edge entities selected", [](model::InputState& s) { s.mode = model::Mode::Mesh; }, true,
       Popup::MeshPick},
      {"view settings pick elements", [](model::InputState& s) { s.mode = model::Mode::ViewPick; }, true, Popup::MeshPick},
      {"post options pick elements", [](model::InputState& s) { s.mode = model::Mode::PostPick; }, true, Popup::MeshPick},
      {"element picks while the mesh generator waits, nothing selected",
       [](model::InputState& s) { s.mode = model::Mode::AddElement; }, false, Popup::AddSelect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each row keeps one row's mode from leaking into the next.
    model::InputState s;
    c.mode(s);
    EXPECT_EQ(popupchoice(s, c.selected), c.expected);
  }
}

TEST(ModifySelection, StepsByKindAndSelection) {
  // none stays empty; some holds elements 1 and 7, an elempos of size 8 whose slot 7 is set, and a
  // 2x1 graphics matrix.
  model::Selection none;
  model::Selection some;
  some.selelems = {1, 7};
  some.elempos.assign(8, 0);
  some.elempos[7] = 1;
  some.selgraphics.redim(2, 1);
  some.selgraphics(0, 0) = 1;
  some.selgraphics(1, 0) = 3;
  using S = ModifyStep;
  struct Case {
    const char* name;
    SelectMarks marks;
    // A reference, so each row points at none or some, which live for the whole test.
    const model::Selection& sel;
    std::vector<ModifyStep> steps;
  };
  // The same marks give a dialog step with a selection and a message step without; Nodes alone
  // gives its message even with a selection.
  const Case cases[] = {
      {"nodes", {T, F, F, F, F, F}, some, {S::NodeMessage}},
      {"nodes and graphics", {T, F, F, F, T, F}, some, {S::GraphicsDialog}},
      {"nodes and graphics, none selected", {T, F, F, F, T, F}, none, {S::NoGraphics}},
      {"elements", {F, T, F, F, F, F}, some, {S::ElementsDialog}},
      {"elements, none selected", {F, T, F, F, F, F}, none, {S::NoElements}},
      {"patches, none selected", {F, F, T, F, F, F}, none, {S::NoPatches}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(modifysteps(c.marks, c.sel), c.steps);
  }
  // Message steps map to their text; dialog steps have no text and give nullptr.
  EXPECT_STREQ(modifymessage(S::NoPatches), "Please, select patche(s) before choosing this option.");
  EXPECT_EQ(modifymessage(S::GraphicsDialog), nullptr);
}

// ---- general options -------------------------------------------------------------

TEST(GeneralOptions, TypedFieldsAndSwatch) {
  GeneralOptions o;
  o.mergetol = 0.001;
  // The three texts are tolerance, azimuth and elevation in that order; an empty result means
  // accepted, and surrounding spaces and exponent form are allowed.
  EXPECT_EQ(readoptiontexts({" 2.5E-3 ", "45", "-10"}, o), "");
  EXPECT_DOUBLE_EQ(o.mergetol, 0.0025);
  EXPECT_DOUBLE_EQ(o.lightazimuth, 45);
  EXPECT_DOUBLE_EQ(o.lightelevation, -10);
  // Not a number: the old values stay; only the tolerance says so. A
  // negative tolerance is refused too (the settings file could not be read
  // back); angles take any number.
  for (const char* bad : {"abc", "", "1e999", "nan", "0.1.2", "-1"}) {
    SCOPED_TRACE(bad);
    GeneralOptions keep = o;
    const std::string refusal = readoptiontexts({bad, "x", ""}, keep);
    EXPECT_EQ(keep, o);
    EXPECT_NE(refusal.find("merge tolerance"), std::string::npos);
    EXPECT_NE(refusal.find("0.0025"), std::string::npos) << refusal;
  }
  // Zero tolerance and an azimuth of 400 are accepted; the elevation "x" keeps -10 and, being an
  // angle, gives no refusal.
  EXPECT_EQ(readoptiontexts({"0", "400", "x"}, o), "");
  EXPECT_DOUBLE_EQ(o.mergetol, 0);
  EXPECT_DOUBLE_EQ(o.lightazimuth, 400);
  EXPECT_DOUBLE_EQ(o.lightelevation, -10);

  // In these four swatches each channel the light colour does not fill is 255 minus the intensity:
  // colour 1 at 255 gives pure red, colour 2 at 100 gives 155 for red and blue.
  EXPECT_EQ(lightswatch(1, 255), model::rgbcolor(255, 0, 0));
  EXPECT_EQ(lightswatch(0, 55), model::rgbcolor(200, 200, 200));
  EXPECT_EQ(lightswatch(3, 0), model::rgbcolor(255, 255, 255));
  EXPECT_EQ(lightswatch(2, 100), model::rgbcolor(155, 255, 155));
}

// q records the questions the dialogs ask; scope installs it for the test, and because q is
// declared first it is built before scope and destroyed after it.
class OptionsDialogTest : public ::testing::Test {
 protected:
  model::Document doc;
  pui::ScriptedQuestions q;
  pui::ScopedQuestions scope{q};
};

// The dialog shows the stored settings and stores every field when it
// closes, by "Ready" (with a redraw) or by the close box (without).
TEST_F(OptionsDialogTest, RoundTripByReadyAndByCloseBox) {
  doc.options.mergetol = 0.001;
  doc.options.lightcolor = 2;
  doc.options.lightintensity = 100;
  doc.options.redraw = {true, false, true};
  doc.options.automergenodes = true;
  doc.options.automergeelems = false;
  doc.model.analysis.renumber = 1;
  // Both ways of closing run on the same document, so the end of the loop body puts the stored
  // values back.
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "Ready" : "close box");
    OptionsDialog d(doc);
    int redraws = 0;
    d.redraw = [&] { ++redraws; };
    d.show();
    EXPECT_EQ(d.windowTitle(), "General Options");
    EXPECT_EQ(d.toleranceField->text(), "0.001");
    EXPECT_TRUE(d.lightButtons[2]->isChecked());
    EXPECT_EQ(d.intensityBar->value(), 100);
    // The swatch matches lightswatch for colour 2 at intensity 100.
    EXPECT_EQ(d.swatchcolor(), model::rgbcolor(155, 255, 155));
    EXPECT_FALSE(d.redrawBoxes[1]->isChecked());
    EXPECT_TRUE(d.renumberBox->isChecked());

    d.toleranceField->setText("0.05");
    d.azimuthField->setText("12");
    d.elevationField->setText("abc");
    d.lightButtons[1]->click();
    d.intensityBar->setValue(255);
    EXPECT_EQ(d.swatchcolor(), model::rgbcolor(255, 0, 0));
    d.mergeElementsBox->setChecked(true);
    d.renumberBox->setChecked(false);
    d.redrawBoxes[0]->setChecked(false);
    d.shadingBox->setChecked(false);
    if (ready)
      d.readyButton->click();
    else
      d.close();
    EXPECT_FALSE(d.isVisible());
    // Only "Ready" asks for a redraw; the close box stores the fields without one.
    EXPECT_EQ(redraws, ready ? 1 : 0);
    EXPECT_DOUBLE_EQ(doc.options.mergetol, 0.05);
    EXPECT_DOUBLE_EQ(doc.options.lightazimuth, 12);
    EXPECT_DOUBLE_EQ(doc.options.lightelevation, 50);  // "abc" kept the old angle
    EXPECT_EQ(doc.options.lightcolor, 1);
    EXPECT_EQ(doc.options.lightintensity, 255);
    EXPECT_TRUE(doc.options.automergeelems);
    // The renumber box writes into the model's analysis settings, not into the options.
    EXPECT_EQ(doc.model.analysis.renumber, 0);
    EXPECT_FALSE(doc.options.redraw[0]);
    EXPECT_FALSE(doc.options.shadingon);
    // The bad elevation text is dropped without any question; only the tolerance is refused aloud.
    EXPECT_TRUE(q.asked.empty());
    // Back to the first state for the other way of closing.
    doc.options.mergetol = 0.001;
    doc.options.lightcolor = 2;
    doc.options.lightintensity = 100;
    doc.options.shadingon = true;
    doc.options.redraw = {true, false, true};
    doc.options.automergeelems = false;
    doc.model.analysis.renumber = 1;
  }
}

// A tolerance that is no number goes back to the stored one when the field
// is left; still in the field when the dialog closes, it is refused with a
// message. The check lists run with the stored tolerance.
TEST_F(OptionsDialogTest, ToleranceRefusals) {
  doc.options.mergetol = 0.001;
  {
    OptionsDialog d(doc);
    d.show();
    // Focus only moves inside the active window, so the field must be active for leaving it to be
    // noticed.
    QApplication::setActiveWindow(&d);
    // The third tab holds the tolerance field and the list buttons.
    d.tabs->setCurrentIndex(2);
    d.toleranceField->setFocus();
    d.toleranceField->setText("abc");
    // Leaving the field with "abc" puts back the stored 0.001 silently.
    d.azimuthField->setFocus();
    EXPECT_EQ(d.toleranceField->text(), "0.001");
    EXPECT_TRUE(q.asked.empty());

    double seen = 0;
    // The callback reads the document at click time; the typed "0.5" is not stored yet, so it sees
    // 0.001.
    d.findmergenodes = [&] { seen = doc.options.mergetol; };
    d.toleranceField->setText("0.5");
    d.findMergeNodesButton->click();
    EXPECT_DOUBLE_EQ(seen, 0.001);
    // A comma as decimal sign is no number, so closing now must refuse it with one message.
    d.toleranceField->setText("1,5");
    d.close();
  }
  // The dialog is gone at this point, and the stored tolerance is still the old one.
  EXPECT_DOUBLE_EQ(doc.options.mergetol, 0.001);
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_EQ(q.asked[0].text.toStdString(),
            "The merge tolerance \"1,5\" is not a number. The tolerance stays 0.001.");
}

// The second list button says what it writes, whole, and runs the
// numbering list.
TEST_F(OptionsDialogTest, ListButtonsSayWhatTheyList) {
  OptionsDialog d(doc);
  d.show();
  d.tabs->setCurrentIndex(2);
  int numbering = 0, merging = 0;
  d.numberinglist = [&] { ++numbering; };
  d.findmergenodes = [&] { ++merging; };
  EXPECT_EQ(d.numberingListButton->text(), "Node numbering list");
  EXPECT_EQ(d.findMergeNodesButton->text(), "Find merge Nodes");
  // Each button must be at least as wide as its text's advance, so the label is not cut off.
  for (QPushButton* b : {d.numberingListButton, d.findMergeNodesButton})
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
  // Only the numbering callback runs; the merge search is left alone.
  d.numberingListButton->click();
  EXPECT_EQ(numbering, 1);
  EXPECT_EQ(merging, 0);
}

// ---- small dialogs ---------------------------------------------------------------

TEST(SmallDialogs, DirectCommandHelpText) {
  // Compared whole, trailing spaces included, so any change to spacing or wording fails.
  const std::string expected =
      "Help on direct commands                                                                  \n"
      "\n"
      "dx=x1;x2;x3 to get a relative move of the selected nodes                              \n"
      "ax=x1;x2;x3 to go to the absolute location, use * to fix a dof."
      "                                          \n"
      "rx=45 to rotate the selected nodes 45 degree around the global X axis \n"
      "     use ry= and rz= for the y-axis and Z axis. \n"
      "sc=scx;scy;scz to multiply the coordinates of the selected nodes by scx, scy and scz\n"
      "mxy to mirror the selected nodes in the X-Y plane.\n"
      "myz to mirror the selected nodes in the Y-Z plane.\n"
      "mxz to mirror the selected nodes in the X-Z plane.\n"
      "fn find node";
  EXPECT_EQ(commandhelptext(), expected);
}

TEST(SmallDialogs, MeshChooserButtons) {
  pui::ScriptedQuestions q;
  pui::ScopedQuestions scope{q};
  struct Case {
    const char* name;
    std::function<void(MeshSelect&)> press;
    // open is whether the chooser stays visible; the counts are 2-D mesh calls, add-ready calls
    // and message boxes asked.
    bool open;
    int mesh2d, ready, messages;
  };
  const Case cases[] = {
      {"2-D Mesh", [](MeshSelect& m) { m.mesh2dButton->click(); }, false, 1, 0, 0},
      {"Close", [](MeshSelect& m) { m.closeButton->click(); }, false, 0, 1, 0},
      {"close box", [](MeshSelect& m) { m.close(); }, false, 0, 1, 0},
      {"DownLoad Object", [](MeshSelect& m) { m.downloadButton->click(); }, true, 0, 0, 1},
      {"3-D Mesh", [](MeshSelect& m) { m.mesh3dButton->click(); }, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // q is shared by all rows, so it is emptied before each.
    q.asked.clear();
    MeshSelect m;
    int mesh2d = 0, ready = 0;
    // Records the chooser's visibility at the moment the 2-D callback runs; it is only checked in
    // rows that call it.
    bool openwhile2d = true;
    m.mesh2d = [&] {
      ++mesh2d;
      openwhile2d = m.isVisible();
    };
    m.addready = [&] { ++ready; };
    m.show();
    c.press(m);
    EXPECT_EQ(m.isVisible(), c.open);
    EXPECT_EQ(mesh2d, c.mesh2d);
    EXPECT_EQ(ready, c.ready);
    EXPECT_EQ(static_cast<int>(q.asked.size()), c.messages);
    if (c.mesh2d) {
      EXPECT_FALSE(openwhile2d) << "the chooser closes before the generator opens";
    }
  }
}

// ---- through the main window -------------------------------------------------------

class Menus : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Every window test stops here if the window cannot start.
    ASSERT_TRUE(startwindow());
  }
  MainMenus& m() { return *w->menus; }
  // Reads the five kind marks in model::kSelectKinds order plus the Snap mark, giving the
  // SelectMarks layout used by the tables.
  std::array<bool, 6> marks() {
    std::array<bool, 6> out{};
    for (int i = 0; i < 5; ++i) out[i] = m().checked(model::kSelectKinds[i]);
    out[SelSnap] = m().checked(model::Mark::SelectSnap);
    return out;
  }
};

// The Select menu in the window: the running command ends, the status
// line's object part follows, the pop-up mirrors the marks, and the snap
// switch, its button and both its marks change together.
TEST_F(Menus, SelectMenuInTheWindow) {
  m().commands->invoke("select.graphics");
  EXPECT_EQ(marks(), (SelectMarks{T, F, F, F, T, F}));
  m().commands->invoke("add.freenode");  // Add > Free Node
  ASSERT_EQ(p->input.mode, model::Mode::AddNodes);
  // Choosing Elements while Add Nodes runs ends that command and sets the status line's object
  // part to "Elements".
  m().commands->invoke("select.elements");
  EXPECT_NE(p->input.mode, model::Mode::AddNodes) << "the running command ended";
  EXPECT_EQ(marks(), (SelectMarks{F, T, F, F, F, F}));
  EXPECT_EQ(p->input.promptobject, "Elements");
  // The alias copy of each Select item follows the same mark.
  EXPECT_TRUE(m().commands->aliasof("select.elements")->isChecked());
  EXPECT_FALSE(m().commands->aliasof("select.nodes")->isChecked());

  // Turning snap on through the alias leaves Nodes alone with Snap checked and changes the
  // window's snap button text.
  m().commands->aliasof("select.snap")->trigger();  // "Snap on nodes"
  EXPECT_TRUE(p->input.snap);
  EXPECT_EQ(controls(*w).snap->text(), "Snap On");
  EXPECT_EQ(marks(), (SelectMarks{T, F, F, F, F, T}));
  EXPECT_TRUE(m().commands->aliasof("select.snap")->isChecked());
  // The window's snap button turns snap off again and clears both marks.
  controls(*w).snap->click();
  EXPECT_FALSE(p->input.snap);
  EXPECT_EQ(controls(*w).snap->text(), "Snap Off");
  EXPECT_FALSE(m().commands->checked("select.snap"));
  EXPECT_FALSE(m().commands->aliasof("select.snap")->isChecked());

  // With a paste pending the Patches click is ignored and the marks stay Nodes alone.
  p->input.pasted = true;
  m().commands->invoke("select.patches");
  EXPECT_EQ(marks(), (SelectMarks{T, F, F, F, F, F}));
  p->input.pasted = false;

  // The pop-up "Add Nodes" after Patches: Nodes and Graphics, nothing else.
  m().commands->invoke("select.patches");
  // The pop-up "Add Nodes" also starts Add Nodes, sets renumbering to 1 and disables the File menu
  // while the command runs.
  m().commands->invoke("popup.addnodes");
  EXPECT_EQ(marks(), (SelectMarks{T, F, F, F, T, F}));
  EXPECT_EQ(p->input.mode, model::Mode::AddNodes);
  EXPECT_EQ(p->model.analysis.renumber, 1);
  EXPECT_FALSE(m().fileMenu->menuAction()->isEnabled());
}

// Which items each mode leaves enabled.
TEST_F(Menus, EnabledItemsPerMode) {
  struct Row {
    const char* mode;
    std::function<void()> start;
    bool groups;     // File, Edit, Add, Define, Analyse, Post-Process, Select > Elements, Run Demo
    bool clipboard;  // Cut, Copy, Paste (menu and pop-up), Move
    bool popadd;     // pop-up Add Graphics, Add Nodes, Add elements
    bool popelements;
    bool ready;      // Add > Ready
  };
  const Row rows[] = {
      {"idle", [] {}, T, T, T, T, F},
      {"Add > Free Node", [&] { m().commands->invoke("add.freenode"); }, F, T, T, F, T},
      {"Add > Graphics > Line", [&] { m().commands->invoke("graphics.line"); }, F, T, T, F, T},
      {"pop-up Add Graphics > Circle", [&] { m().commands->invoke("popup.graphics.circle"); }, F, T, T, F, F},
      {"single element picks nodes", [&] { p->input.mode = model::Mode::AddElement; w->menuset(); }, F, T, F, F, F},
      {"mesh generator waits for edges", [&] { p->input.mode = model::Mode::Mesh; w->menuset(); }, T, F, T, T, F},
  };
  // Pop-ups are off and "Ready" is shown so its enabled state can be read in each mode.
  p->options.popupon = false;
  m().commands->setvisible("add.ready", true);  // hidden while the pop-up menus are on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    // Each row starts its mode and then checks every group of items against the row.
    r.start();
    for (QMenu* menu : {m().fileMenu, m().editMenu, m().addMenu, m().defineMenu, m().analyseMenu, m().postMenu})
      EXPECT_EQ(menu->menuAction()->isEnabled(), r.groups) << menu->title().toStdString();
    EXPECT_TRUE(m().selectMenu->menuAction()->isEnabled());
    EXPECT_EQ(m().commands->action("select.elements")->isEnabled(), r.groups);
    EXPECT_EQ(m().commands->action("info.demo")->isEnabled(), r.groups);
    for (const char* id : {"edit.cut", "edit.copy", "edit.paste"}) {
      EXPECT_EQ(m().commands->action(id)->isEnabled(), r.clipboard) << id;
      EXPECT_EQ(m().commands->aliasof(id)->isEnabled(), r.clipboard) << id;
    }
    EXPECT_EQ(m().commands->action("popup.move")->isEnabled(), r.clipboard);
    EXPECT_EQ(m().graphicsPopup->menuAction()->isEnabled(), r.popadd);
    for (const char* id : {"popup.addnodes", "popup.addelements"})
      EXPECT_EQ(m().commands->action(id)->isEnabled(), r.popadd) << id;
    EXPECT_EQ(m().commands->aliasof("select.elements")->isEnabled(), r.popelements);
    EXPECT_EQ(m().commands->action("add.ready")->isEnabled(), r.ready);
    // The pop-up arc item is disabled in every row.
    EXPECT_FALSE(m().commands->action("popup.graphics.arc")->isEnabled());
    // Back to Select with the command stopped, so the next row starts idle; File must be enabled
    // again.
    p->input.mode = model::Mode::Select;
    w->stopcommand();
    EXPECT_TRUE(m().fileMenu->menuAction()->isEnabled());
  }
}

// Edit > "Modify Selection..." names what is missing; with Nodes and
// Graphics checked and an entity selected it opens the entity dialog.
TEST_F(Menus, ModifySelectionMessages) {
  struct Case {
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {"select.nodes", "Node properties can not be modified."},
      {"select.elements", "Please, select elements before choosing this option."},
      {"select.graphics", "Please, select graphics before choosing this option."},
      {"select.patches", "Please, select patche(s) before choosing this option."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    m().commands->invoke(c.kind);  // Graphics after Elements: Graphics alone
    // Only the message from "Modify Selection" is counted, not anything left from the row before.
    q.asked.clear();
    m().commands->invoke("edit.modify");
    ASSERT_EQ(q.asked.size(), 1u);
    EXPECT_EQ(q.asked[0].text.toStdString(), c.message);
    EXPECT_EQ(q.asked[0].icon, pui::Icon::None);
  }
  int opened = 0;
  // Counts openings of the entity dialog instead of opening it.
  w->viewinput->placenodes = [&] { ++opened; };
  m().commands->invoke("select.nodes");
  m().commands->invoke("select.graphics");
  ASSERT_EQ(marks(), (SelectMarks{T, F, F, F, T, F}));
  // One entity is selected: the 2x1 matrix holds 1 in both rows.
  p->selection.selgraphics.redim(2, 1);
  p->selection.selgraphics(0, 0) = 1;
  p->selection.selgraphics(1, 0) = 1;
  q.asked.clear();
  m().commands->invoke("edit.modify");
  EXPECT_TRUE(q.asked.empty());
  EXPECT_EQ(opened, 1);
  // Triggering the submenu title opens nothing; the count only rises with the item itself.
  m().modifyPopup->menuAction()->trigger();  // a submenu title: nothing
  m().commands->invoke("modify.graphics");     // "Graphic Properties"
  EXPECT_EQ(opened, 2);
}

// Add > "Free Node" with the pop-up menus on keeps the "Ready" button
// hidden; Add > "Mesh..." opens the chooser, whose "Close" ends the mode.
TEST_F(Menus, AddMenuStartsAndTheChooser) {
  p->options.popupon = true;
  // Drag/Drop is switched on first so the add command can be seen ending it.
  m().commands->invoke("edit.dragdrop");
  EXPECT_TRUE(m().commands->checked("edit.dragdrop"));
  m().commands->invoke("add.freenode");
  EXPECT_FALSE(controls(*w).readyButton->isVisibleTo(w.get()));
  EXPECT_EQ(p->input.mode, model::Mode::AddNodes);
  EXPECT_FALSE(m().commands->checked("edit.dragdrop")) << "an add command ends Drag/Drop";
  EXPECT_EQ(p->model.modelchanged, 1);
  // "Ready" ends Add Nodes even while its button is hidden.
  m().commands->invoke("add.ready");
  EXPECT_NE(p->input.mode, model::Mode::AddNodes);

  // With the pop-up menus off, Add > "Ready" is shown (as the start-up
  // leaves it) and offers the way back.
  p->options.popupon = false;
  m().commands->setvisible("add.ready", true);
  bool seen = false;
  // Runs once add.mesh has opened the modal chooser; invoke returns only after "Close", so seen is
  // checked after it.
  QTimer::singleShot(0, [&] {
    auto* chooser = dynamic_cast<MeshSelect*>(QApplication::activeModalWidget());
    ASSERT_NE(chooser, nullptr);
    seen = true;
    EXPECT_EQ(chooser->windowTitle(), "Mesh Select");
    EXPECT_TRUE(controls(*w).readyButton->isVisibleTo(w.get()));
    EXPECT_TRUE(m().commands->action("add.ready")->isEnabled());
    chooser->closeButton->click();
  });
  m().commands->invoke("add.mesh");
  EXPECT_TRUE(seen);
  // Closing the chooser ends the add mode: "Ready" is hidden and disabled and the prompt verb is
  // back to "Select".
  EXPECT_FALSE(controls(*w).readyButton->isVisibleTo(w.get()));
  EXPECT_FALSE(m().commands->action("add.ready")->isEnabled());
  EXPECT_EQ(p->input.promptverb, "Select");
}

// Settings > "Options..." opens the general options on the program's
// settings; the about box's close box closes only the box.
TEST_F(Menus, OptionsAndAboutFromTheMenus) {
  bool seen = false;
  // The close box stores the fields, so 0.25 reaches the program's own options.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<OptionsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    d->toleranceField->setText("0.25");
    d->close();
  });
  m().commands->invoke("settings.options");
  EXPECT_TRUE(seen);
  EXPECT_DOUBLE_EQ(p->options.mergetol, 0.25);

  seen = false;
  // The about box is closed by its close box while modal; afterwards no exit question was asked
  // and the window has not ended.
  QTimer::singleShot(0, [&] {
    auto* about = dynamic_cast<AboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    seen = true;
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->nameLabel->text(), "Calvorn");
    about->close();
  });
  q.asked.clear();
  m().commands->invoke("info.about");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(q.asked.empty()) << "no exit question";
  EXPECT_FALSE(w->ended());
}

}  // namespace
