/*
 * Tests the program's start-up: building an empty model from the program folder's declaration file
 * (decmem.DAT) and catalogue files (ELTYP.DAT, ELDES.DAT), and setting the default options, views,
 * colours and check marks. The fixture's hooks record their own names in `calls` and return a
 * fixed font ("Sans", 9) and scale (40), so the tests can check the order of the calls and that
 * the returned values reach the options. `run` listens on the current document and then starts it.
 * Tests that need different folder contents write files before `run`, and the looping tests
 * replace the Document for each case so that no state carries over.
 */
#include <cmath>
#include <memory>
#include <numbers>

#include "support/catalogue.h"
#include "support/programfolder.h"
#include "model/labels.h"
#include "model/modelsize.h"
#include "model/startup.h"
#include "platform/io/files.h"

using namespace model;

namespace {

class Startup : public ProgramFolder {
 protected:
  std::unique_ptr<Document> p = std::make_unique<Document>();
  PlainMarks marks;
  std::vector<std::string> calls;
  // Each lambda captures `this` and appends to `calls`, so the recorded order is the order in
  // which startup invokes the hooks.
  StartupHooks hooks() {
    StartupHooks h;
    h.viewfont = [this] {
      calls.push_back("viewfont");
      return std::pair<std::string, double>("Sans", 9);
    };
    h.measurescale = [this] {
      calls.push_back("measurescale");
      return 40.0;
    };
    h.hidemodelinfo = [this] { calls.push_back("hidemodelinfo"); };
    h.fillselecttype = [this] { calls.push_back("fillselecttype"); };
    h.settooltips = [this] { calls.push_back("settooltips"); };
    return h;
  }
  // Listens on whatever document `p` holds now, so tests that replace `p` must go through `run`
  // again.
  StartResult run() {
    listen(*p);
    return startup(*p, marks, hooks());
  }
};

TEST_F(Startup, EmptyModelNamedNoneWithItsDefaults) {
  ASSERT_EQ(run(), StartResult::Ready);
  EXPECT_TRUE(messages.empty());
  const Model& m = p->model;
  EXPECT_EQ(p->apptitle, "Calvorn");
  EXPECT_EQ(m.modelbase, "None");
  EXPECT_EQ(p->apppath, app.string());
  // The hooks run in the start-up's order: options (view font), the new
  // model (model panel hidden), the scale, the selection types, the tips.
  EXPECT_EQ(calls, (std::vector<std::string>{"viewfont", "hidemodelinfo", "measurescale", "fillselecttype",
                                             "settooltips"}));
  // Declaration read and tables sized from it.
  EXPECT_EQ(m.sizes().nn, 5000);
  EXPECT_EQ(m.sizes().nlc, 4);
  EXPECT_EQ(m.nodecount(), 0);
  EXPECT_EQ(m.slotcount(), 0);
  // The catalogue of the program folder, as shipped.
  model::Model shipped;
  // The reference catalogue is built into a separate Model by the test support code, so the loaded
  // type tables can be compared whole.
  testcatalogue::settypes(shipped);
  EXPECT_EQ(m.neltypes, shipped.neltypes);
  EXPECT_EQ(m.eltypenodes, shipped.eltypenodes);
  EXPECT_EQ(m.eltypename, shipped.eltypename);
  // One load case, one combination, one group.
  EXPECT_EQ(m.loadcasecount(), 1);
  EXPECT_EQ(m.lcname[1], "LC 1");
  EXPECT_EQ(m.lctype[1], 0);
  EXPECT_EQ(m.lcparam(1, 0), 1);
  EXPECT_EQ(m.lcparam(1, 4), 1);
  EXPECT_EQ(m.combcount(), 1);
  EXPECT_EQ(m.combfactor(1, 1), 1);
  EXPECT_EQ(m.combname[1], "Lcomb1");
  EXPECT_EQ(m.groupcount(), 1);
  EXPECT_EQ(m.groupname[1], "GR 1");
  EXPECT_DOUBLE_EQ(m.groupprop(1, model::kModulus), 210000);
  EXPECT_DOUBLE_EQ(m.groupprop(1, model::kPoisson), 0.3);
  EXPECT_DOUBLE_EQ(m.groupprop(1, model::kSpecificMass), 7.85E-09);
  EXPECT_DOUBLE_EQ(m.groupprop(1, model::kThickness), 1);
  const InputState& s = p->input;
  EXPECT_EQ(p->current.curloadcase, 1);
  EXPECT_EQ(p->current.curcomb, 1);
  EXPECT_STREQ(kLoadCaseTypes[9], "Buoyancy load");
  EXPECT_STREQ(kLoadCaseCategories[4], "Buoyancy Loads");
  // Views: angles in radians, the camera defaults.
  const double deg[5][2] = {{0, 0}, {45, 45}, {90, -90}, {0, 90}, {0, 0}};
  for (int v = 1; v <= 4; ++v) {
    EXPECT_FLOAT_EQ(m.viewelev[v], static_cast<float>(deg[v][0] / 180 * std::numbers::pi)) << v;
    EXPECT_FLOAT_EQ(m.viewazim[v], static_cast<float>(deg[v][1] / 180 * std::numbers::pi)) << v;
    EXPECT_EQ(m.viewzoom[v], 1);
    EXPECT_EQ(m.viewdist[v], 1000000);
    EXPECT_EQ(m.viewdepth[v], 1e30f);
  }
  // Prompt, options, analysis options, labels.
  EXPECT_EQ(s.promptverb, "Select");
  EXPECT_EQ(s.promptobject, "Nodes");
  EXPECT_EQ(s.promptqualifier, "for editing");
  EXPECT_EQ(p->colors.curcolor, p->colors.colmesh);
  const Options& o = p->options;
  EXPECT_TRUE(o.singleview);
  EXPECT_DOUBLE_EQ(o.mergetol, 0.001);
  EXPECT_EQ(p->results.shown.stresscomp, 13);
  EXPECT_EQ(m.analysis.clearmem, 1);
  // The font name, element font size and both scales come from the hooks' return values, not from
  // built-in defaults.
  EXPECT_EQ(o.nodefontname, "Sans");
  EXPECT_EQ(o.elemfontsize, 9);
  EXPECT_DOUBLE_EQ(o.basescale, 40.0);
  EXPECT_DOUBLE_EQ(o.drawscale, 40.0);
  EXPECT_EQ(o.printscale, 118);
  EXPECT_EQ(o.symboltext[2], 1);
  EXPECT_EQ(m.analysis.renumber, 1);
  EXPECT_EQ(m.analysis.eigen, 0);
  EXPECT_EQ(m.analysis.festress, 1);
  EXPECT_STREQ(kDofLabels[6], "RZ");
  EXPECT_STREQ(kLoadDofLabels[4], "MX");
  EXPECT_EQ(m.coordsys[0][0][0], 1);
  EXPECT_EQ(m.coordsys[1][3][2], 1);
  EXPECT_EQ(m.coordsys[1][3][0], 1);
  EXPECT_EQ(m.coordsys[1][1][1], 0);
  // Every redraw flag starts set.
  for (bool redraw : o.redraw) EXPECT_TRUE(redraw);
}

TEST_F(Startup, InitialCheckMarks) {
  ASSERT_EQ(run(), StartResult::Ready);
  // The expected state of each mark; on failure the mark's integer value identifies the entry.
  struct Want { Mark mark; bool on; };
  const Want want[] = {
      {Mark::SelectNodes, true},     {Mark::SelectElements, false},    {Mark::SelectPatches, false},
      {Mark::SelectForces, false},    {Mark::SelectGraphics, false},    {Mark::ElemLabelsOff, true},
      {Mark::ElemNumbers, false}, {Mark::NodeLabelsOff, true},  {Mark::ScrollBars, true},
      {Mark::GlobalAxis, true},   {Mark::LocalAxis, false},  {Mark::Deformed, false},
      {Mark::Contour, false},      {Mark::DrawNodes, true},   {Mark::DrawElements, true},
      {Mark::DrawConstraints, true},   {Mark::DrawGraphics, true},   {Mark::DrawPatches, false},
      {Mark::LoadsOff, false}, {Mark::LoadsAll, true},
  };
  for (const auto& w : want)
    EXPECT_EQ(marks.checked(w.mark), w.on) << int(w.mark);
  EXPECT_FALSE(marks.isvisible(Mark::AddReady));  // "Ready" hidden while the pop-up menus are on
}

TEST_F(Startup, MissingProgramDataFiles) {
  struct Case {
    const char* remove;
    const char* message;  // empty: no message
    StartResult result;
  };
  const Case cases[] = {
      {"ELTYP.DAT", " ELTYP.DAT not found; Place this file in the same directory as calvorn.exe",
       StartResult::EndProgram},
      {"ELDES.DAT", " ELDES.DAT not found; Place this file in the same directory as calvorn.exe",
       StartResult::EndProgram},
      {"decmem.DAT", kModelSizeMessage, StartResult::Ready},
  };
  for (const auto& c : cases) {
    for (const char* f : {"ELTYP.DAT", "ELDES.DAT", "decmem.DAT"}) {
      // Each file is removed before copying because std::filesystem::copy_file fails by default
      // when the target exists. This restores all three files before each case removes one of
      // them.
      fs::remove(app / f);
      fs::copy_file(fs::path(FEA_DATA_DIR) / f, app / f);
    }
    fs::remove(app / c.remove);
    // Cleared so that the count below covers only this case's run.
    messages.clear();
    p = std::make_unique<Document>();
    EXPECT_EQ(run(), c.result) << c.remove;
    ASSERT_EQ(messages.size(), 1u) << c.remove;
    EXPECT_EQ(messages[0], c.message);
    // The declaration was read (or restored) and the tables sized before
    // the catalogue was looked for.
    EXPECT_EQ(p->model.sizes().nn, 5000) << c.remove;
  }
  // The missing declaration was rewritten with the defaults of the one
  // shipped (four load cases).
  EXPECT_TRUE(fs::exists(app / "decmem.DAT"));
  EXPECT_EQ(p->model.sizes().nlc, 4);
}

TEST_F(Startup, CatalogueCountsFollowTheFiles) {
  // The file gives a count of 3 followed by three descriptions; the test expects neltypes 2 and
  // the third description, "triangle", at index 2.
  writefile(app / "ELDES.DAT", "3\r\n\"empty\"\r\n\"bar\"\r\n\"triangle\"\r\n");
  ASSERT_EQ(run(), StartResult::Ready);
  EXPECT_EQ(p->model.neltypes, 2);  // the descriptions' count wins
  EXPECT_EQ(p->model.eltypedesc[2], "triangle");
}

// A declaration with no room for a load case or a group still starts.
TEST_F(Startup, DeclarationWithoutGroupsOrLoadCases) {
  // With the fourth and seventh values zero, the start still succeeds with no message, no groups
  // and no load cases.
  writefile(app / "decmem.DAT", "10\r\n10\r\n10\r\n0\r\n10\r\n10\r\n0\r\n");
  ASSERT_EQ(run(), StartResult::Ready);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(p->model.sizes().ng, 0);
  EXPECT_EQ(p->model.loadcasecount(), 0);
}

// Group colour palettes for a few declared group counts.
TEST_F(Startup, GroupPalettes) {
  // `fill` selects the groupfill table instead of groupcolor. Both are indexed 0..ng, as the size
  // check below requires.
  struct Entry { bool fill; int index; int rgb; };
  struct Case { int ng; std::vector<Entry> entries; };
  // With 25 groups the fill repeats every 10 indices (1, 11 and 21 match, as do 10 and 20), and so
  // does the colour at 4, 14 and 24; the last colour entry, 25, is 0. With 5 groups index 5 takes
  // other values.
  const Case cases[] = {
      {25,
       {{true, 1, rgbcolor(0, 0, 255)},
        {true, 11, rgbcolor(0, 0, 255)},
        {true, 21, rgbcolor(0, 0, 255)},
        {true, 10, rgbcolor(0, 100, 100)},
        {true, 20, rgbcolor(0, 100, 100)},
        {false, 0, rgbcolor(0, 0, 255)},
        {false, 4, rgbcolor(0, 200, 50)},
        {false, 14, rgbcolor(0, 200, 50)},
        {false, 24, rgbcolor(0, 200, 50)},
        {false, 9, rgbcolor(255, 0, 0)},
        {false, 25, 0}}},
      {5, {{true, 5, rgbcolor(0, 200, 0)}, {false, 5, rgbcolor(0, 255, 0)}}},
  };
  for (const auto& c : cases) {
    // The group count is written as the fourth value of the declaration; the other values stay
    // fixed.
    writefile(app / "decmem.DAT", "100\r\n100\r\n100\r\n" + std::to_string(c.ng) + "\r\n100\r\n10\r\n4\r\n");
    p = std::make_unique<Document>();
    ASSERT_EQ(run(), StartResult::Ready);
    const Model& m = p->model;
    ASSERT_EQ(static_cast<int>(m.groupcolor.size()), c.ng + 1);
    for (const auto& e : c.entries) {
      // The palettes hold floats, so each value is cast to int before it is compared with the
      // packed RGB value.
      const float got = e.fill ? m.groupfill[e.index] : m.groupcolor[e.index];
      EXPECT_EQ(static_cast<int>(got), e.rgb) << "NG " << c.ng << (e.fill ? " fill " : " color ") << e.index;
    }
  }
}

TEST_F(Startup, DrawingColours) {
  ASSERT_EQ(run(), StartResult::Ready);
  const Colors& c = p->colors;
  struct Case { int value; int r, g, b; };
  const Case cases[] = {
      {c.colview, 255, 255, 255},   {c.colmesh, 0, 0, 0},           {c.colnodes, 0, 0, 255},
      {c.colextra, 0, 255, 0},      {c.colselection, 255, 0, 0},    {c.coltriad, 0, 0, 255},
      {c.colgraphics, 0, 255, 0},   {c.colconstraints, 255, 0, 255}, {c.colrotations, 0, 255, 255},
      {c.colloads, 255, 100, 0},    {c.colmoments, 0, 100, 255},    {c.coledges, 0, 0, 255},
      {c.coldeformed, 0, 0, 255},   {c.colnodelabels, 0, 0, 0},     {c.colelemlabels, 0, 0, 0},
      {c.colhiddenfill, 255, 255, 255}, {c.elemfill, 0, 150, 255},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].value, rgbcolor(cases[i].r, cases[i].g, cases[i].b)) << i;
  // Colours changed by the user return on the next open (setdefaultcolors).
  p->colors.colview = 0;
  // setdefaultcolors resets a colour the user changed back to its start-up value.
  setdefaultcolors(*p);
  EXPECT_EQ(p->colors.colview, rgbcolor(255, 255, 255));
}

}  // namespace
