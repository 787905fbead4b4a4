// The Post-Process menu's check marks, the combination chooser, the mode
// field, "Load Combinations ...", the display ranges and the result
// displays, with the window's calls recorded.
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "postfixture.h"
#include "support/pipes.h"

using namespace posttest;
using model::Mark;

namespace {

class Post : public Folder {
 protected:
  void SetUp() override {
    Folder::SetUp();
    rec.attach(pp.ui);
  }
  // The commands of the Post-Process menu by the letters the cases use:
  // D deformed shape, C contour, M mode shape, E element stress, R report,
  // O options.
  void run(char command) {
    const std::map<char, void (post::PostProcess::*)()> commands = {
        {'D', &post::PostProcess::showdeformed},   {'C', &post::PostProcess::showcontour},
        {'M', &post::PostProcess::showmodeshape},  {'E', &post::PostProcess::showelemstresses},
        {'R', &post::PostProcess::showreport},     {'O', &post::PostProcess::editoptions}};
    (pp.*commands.at(command))();
  }
  // A model of one element of `type` from node 1 to node 2.
  void oneelement(int type) {
    model::Model& m = p.model;
    m.nodes(0, 0, 0) = 2;
    m.elements(0, 0) = 1;
    m.elements(1, 0) = type;
    m.elements(1, 1) = 1;
    m.elements(1, 2) = 2;
  }
  std::string markstring() const {
    std::string s;
    for (Mark m : {Mark::Deformed, Mark::Contour, Mark::ModeShape, Mark::ElemStress})
      s += marks.checked(m) ? "x" : "-";
    return s;
  }

  model::PlainMarks marks;
  post::PostProcess pp{p, marks};
  Recorder rec;
};

const std::string kRvp = lines({"2,0", "1,0,0", "0,2,0", "\"END\"", "3,0,0", "0,0,4", "\"END\""});

// Marks as "DCME" (Deformed, Contour, Mode, Element stress), x = checked.
TEST_F(Post, CheckMarksOfTheDisplayModes) {
  p.model.nodes(0, 0, 0) = 2;
  put(".RVP", kRvp);
  put(".EIG", lines({"0,2", "1", "1,0,0", "0,1,0"}));
  struct Step {
    char item;
    const char* marks;  // after the click
    bool legend, modeframe;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"contour after element stress and mode shape",
       {{'M', "--x-", false, true}, {'E', "---x", true, false}, {'M', "--xx", true, true},
        {'C', "-x--", true, false}}},
      {"deformed shape is independent",
       {{'D', "x---", false, false}, {'C', "xx--", true, false}, {'E', "x--x", true, false},
        {'E', "x---", false, false}, {'D', "----", false, false}}},
      {"unchecking the contour hides the legend",
       {{'D', "x---", false, false}, {'C', "xx--", true, false}, {'C', "x---", false, false}}},
      {"mode shape removes no mark",
       {{'D', "x---", false, false}, {'C', "xx--", true, false}, {'M', "xxx-", true, true},
        {'M', "xx--", true, false}}},
      {"report and options change no mark", {{'R', "----", false, false}, {'O', "----", false, false}}},
  };
  for (const Case& c : cases) {
    marks.marks.clear();
    rec = Recorder();
    rec.attach(pp.ui);
    for (const Step& s : c.steps) {
      run(s.item);
      EXPECT_EQ(markstring(), s.marks) << c.name << ", item " << s.item;
      EXPECT_EQ(rec.legendshown, s.legend) << c.name << ", item " << s.item;
      EXPECT_EQ(rec.modeshown, s.modeframe) << c.name << ", item " << s.item;
    }
    EXPECT_TRUE(rec.messages.empty()) << c.name;
  }
}

TEST_F(Post, DeformedShapeReadsTheCombinationShown) {
  put(".RVP", kRvp);
  p.current.curcomb = 2;
  pp.showdeformed();
  EXPECT_FLOAT_EQ(disp(1, 0), 1 - 4.5f);
  EXPECT_FLOAT_EQ(disp(2, 2), -6);
  EXPECT_DOUBLE_EQ(p.results.maxdisp, std::sqrt(4.0 + 36.0));
  EXPECT_EQ(rec.redraws, 1);

  // Choosing a combination reads it while the deformed shape is shown...
  pp.onCombination(0);
  EXPECT_EQ(p.current.curcomb, 1);
  EXPECT_FLOAT_EQ(disp(1, 0), 1);
  // ...and not otherwise; an entry that is no combination is ignored.
  pp.showdeformed();
  fs::remove(base.string() + ".RVP");
  pp.onCombination(1);
  EXPECT_EQ(p.current.curcomb, 2);
  pp.onCombination(5);
  EXPECT_EQ(p.current.curcomb, 2);
  EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Post, ABadDisplacementFileIsReportedOnce) {
  put(".RVP", lines({"2,0", "1,0"}));
  p.model.nodes(1, 1, 0) = 5;  // an earlier combination
  pp.showdeformed();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].rfind("Error occurred while trying to read Displacements.\nThe file " + base.string() +
                                      ".RVP is damaged: file ends before node value",
                                  0),
            0u)
      << rec.messages[0];
  EXPECT_FALSE(marks.checked(Mark::Deformed));
  EXPECT_EQ(disp(1, 0), 0);

  // A displacement contour redrawn again and again stays silent and draws
  // nothing.
  p.results.shown.data = 1;
  pp.showcontour();
  for (int i = 0; i < 3; ++i) pp.showresults();
  EXPECT_EQ(rec.messages.size(), 2u);  // once more for the new display mode
  EXPECT_FALSE(marks.checked(Mark::Contour));
  EXPECT_EQ(rec.contours, 0);
  EXPECT_EQ(rec.legends, 0);
  EXPECT_FALSE(pp.displayok);

  // A capacity fault says how to mend it.
  put(".RVP", lines({"50,0"}));
  rec.messages.clear();
  pp.showdeformed();
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[1], "Increase model size at [File, model size ...]");
}

// A display whose result file is gone (a model opened without results, a
// frequency run after a static one), or holds the results of the model
// before an edit: no message box, one line in the status line that names
// the file (none for results an edit voided), the mark and the legend or
// mode frame taken away, nothing drawn; the contour, which replaces the
// model in view 1, has the views drawn again.
TEST_F(Post, ADisplayWithoutItsFileIsTakenAway) {
  oneelement(7);  // a beam
  struct Case {
    const char* name;
    char item;
    int poststressmode;
    const char* ext;
    bool voided;  // the file is there, written before an edit
  } cases[] = {
      {"element stress", 'E', 0, ".LES", false},
      {"stress contour", 'C', 0, ".NLA", false},
      {"displacement contour", 'C', 1, ".RVP", false},
      {"mode shape", 'M', 1, ".EIG", false},
      {"displacement contour after an edit", 'C', 1, ".RVP", true},
      {"mode shape after an edit", 'M', 1, ".EIG", true},
  };
  for (const Case& c : cases) {
    for (const char* ext : {".LES", ".NLA", ".RVP", ".EIG"}) fs::remove(base.string() + ext);
    p.results.resultsvoidbefore = fs::file_time_type::min();
    if (c.voided) {
      put(".RVP", kRvp);
      put(".EIG", lines({"0,2", "0.5", "0,3,0", "0,5,0"}));
      model::clearresults(p);
    }
    marks.marks.clear();
    rec = Recorder();
    rec.attach(pp.ui);
    p.results.shown.data = c.poststressmode;
    p.results.shown.averaged = 1;
    p.results.shown.global = 0;
    run(c.item);
    // The redraw that follows the click.
    if (c.item == 'C') pp.showresults();
    if (c.item == 'E') pp.showelemstress();
    EXPECT_TRUE(rec.messages.empty()) << c.name;
    if (c.voided) {
      EXPECT_TRUE(rec.notes.empty()) << c.name;
    } else {
      ASSERT_EQ(rec.notes.size(), 1u) << c.name;
      EXPECT_NE(rec.notes[0].find(" beam" + std::string(c.ext) + " was not found."), std::string::npos)
          << c.name << ": " << rec.notes[0];
    }
    EXPECT_EQ(markstring(), "----") << c.name;
    EXPECT_FALSE(rec.legendshown) << c.name;
    EXPECT_FALSE(rec.modeshown) << c.name;
    EXPECT_EQ(rec.contours + rec.colouredlines + rec.legends, 0) << c.name;
    EXPECT_EQ(rec.laterredraws, c.item == 'C' ? 1 : 0) << c.name;
  }
}

// A note in the status line lasts exactly as long as what it says holds,
// and results it says are not shown are not drawn and not marked: a missing
// file written by the next analysis; another model opened; results that
// turn into another model's while they are on show, and that the next
// analysis makes the model's own again; a model opened without the file of
// a display that is on.
TEST_F(Post, ANoteLastsAsLongAsWhatItSaysHolds) {
  oneelement(7);  // a beam
  p.results.shown.averaged = 1;
  p.results.shown.global = 0;
  std::string les = "1,1,2,0";
  for (int v = 1; v <= 26; ++v) les += "," + std::to_string(v == 1 ? 5 : v == 14 ? -7 : 0);
  les += "\r\nEND\r\n";
  auto at = [&](const fs::path& b, const char* ext) { return b.string() + ext; };

  // A stress contour without its file; the analysis writes it.
  p.results.shown.data = 0;
  run('C');
  pp.showresults();
  const std::string nla = post::missingnote("Stresses", at(base, ".NLA"));
  EXPECT_EQ(rec.note, nla);
  pp.followfiles();
  EXPECT_EQ(rec.note, nla) << "still missing: still said";
  put(".NLA", "0\r\n");
  pp.followfiles();
  EXPECT_EQ(rec.note, "");

  // A mode shape without its file; another model opened.
  run('M');
  EXPECT_EQ(rec.note, post::missingnote("Mode shapes", at(base, ".EIG")));
  p.model.modelbase = (dir / "other").string();
  pp.followfiles();
  EXPECT_EQ(rec.note, "");
  p.model.modelbase = base.string();

  // The element stresses on show; the model files change on disk: the
  // display goes with its mark and legend, and the note stays until the
  // next analysis.
  FILE* knk = std::fopen(at(base, ".knk").c_str(), "wb");
  ASSERT_NE(knk, nullptr);
  std::fclose(knk);
  put(".LES", les);
  marks.marks.clear();
  run('E');
  pp.showelemstress();
  ASSERT_EQ(markstring(), "---x");
  ASSERT_GT(rec.colouredlines, 0);
  ASSERT_TRUE(rec.legendshown);
  knk = std::fopen(at(base, ".knk").c_str(), "wb");
  ASSERT_NE(knk, nullptr);
  std::fputs("2\r\n", knk);
  std::fclose(knk);
  fs::last_write_time(at(base, ".knk"), fs::file_time_type::clock::now() - std::chrono::hours(2));
  const int later = rec.laterredraws;
  pp.followfiles();
  EXPECT_EQ(markstring(), "----");
  EXPECT_FALSE(rec.legendshown);
  EXPECT_EQ(rec.laterredraws, later + 1) << "the views drawn without the display";
  EXPECT_EQ(rec.note, post::kOtherModelNote);
  pp.followfiles();
  EXPECT_EQ(rec.note, post::kOtherModelNote);
  put(".LES", les);  // analysed again
  pp.followfiles();
  EXPECT_EQ(rec.note, "");

  // A mode shape on show; a model opened that has no mode file.
  put(".EIG", lines({"0,2", "0.5", "0,3,0", "0,5,0"}));
  run('M');
  ASSERT_EQ(markstring(), "--x-");
  ASSERT_TRUE(rec.modeshown);
  const fs::path other = dir / "other";
  p.model.modelbase = other.string();
  pp.followfiles();
  EXPECT_EQ(markstring(), "----");
  EXPECT_FALSE(rec.modeshown);
  EXPECT_EQ(rec.note, post::missingnote("Mode shapes", at(other, ".EIG")));
  EXPECT_TRUE(rec.messages.empty());
}

// Which displays the files beside the model can show: those of a static
// run, of a frequency run after it (its stresses removed), results voided
// by an edit, and a model never saved.
TEST_F(Post, DisplaysFollowTheFilesOnDisk) {
  const std::vector<std::string> all = {".RVP", ".KRT", ".EIG", ".NSR", ".NSL", ".NSA", ".NLA", ".LES"};
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int poststressmode;
    bool voided, untitled;
    const char* shown;  // "DCME": deformed, contour, mode shape, element stress
  } cases[] = {
      {"nothing", {}, 0, false, false, "----"},
      {"static run", {".RVP", ".KRT", ".NSR", ".NSL", ".NSA", ".NLA", ".LES"}, 0, false, false, "xx-x"},
      {"frequency run after it", {".RVP", ".KRT", ".EIG"}, 0, false, false, "x-x-"},
      {"frequency run, displacement contour", {".RVP", ".KRT", ".EIG"}, 1, false, false, "xxx-"},
      {"stresses of other axes only", {".NSR", ".NSA"}, 0, false, false, "----"},
      {"voided by an edit", all, 0, true, false, "----"},
      {"model never saved", all, 0, false, true, "----"},
  };
  for (const Case& c : cases) {
    for (const std::string& ext : all) fs::remove(base.string() + ext);
    for (const std::string& ext : c.files) put(ext, "0\r\n");
    p.results.resultsvoidbefore = fs::file_time_type::min();
    if (c.voided) model::clearresults(p);
    p.model.modelbase = c.untitled ? "" : base.string();
    p.results.shown.data = c.poststressmode;
    p.results.shown.averaged = 1;
    p.results.shown.global = 0;
    const post::Displays d = post::displaysondisk(p);
    std::string shown;
    for (bool on : {d.deformed, d.contour, d.modeshape, d.elemstress}) shown += on ? "x" : "-";
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

// Results belong to the model they were computed for: every edit of what
// the solver reads takes the displays away at the next look, with a note,
// the commands disabled and the readers refusing; the model brought back
// to what it was (an undo) shows them again. What changes no result (names,
// combinations, views, graphics) leaves them on show.
TEST_F(Post, AnEditTakesTheResultsAwayAndItsUndoBringsThemBack) {
  model::Model& m = p.model;
  oneelement(4);
  m.elements(1, 3) = 3;
  m.elements(1, 4) = 4;
  m.nodes(0, 0, 0) = 4;
  for (int n = 1; n <= 4; ++n) {
    m.nodes(0, n, 0) = n == 2 || n == 3 ? 10.0f : 0.0f;
    m.nodes(0, n, 1) = n >= 3 ? 10.0f : 0.0f;
  }
  m.groupprop(0, 0) = 2;
  m.groupprop(1, model::kModulus) = 210000;
  m.elemgroup[1] = 1;
  const std::string rvp =
      lines({"4,0", "1,0,0", "0,2,0", "0,0,0", "0,0,0", "\"END\"", "3,0,0", "0,0,4", "0,0,0", "0,0,0", "\"END\""});
  put(".RVP", rvp);
  const model::Model analysed = m;

  struct Case {
    const char* name;
    std::function<void(model::Model&)> edit;
    bool edits;
  };
  const Case cases[] = {
      {"a node moved", [](model::Model& t) { t.nodes(0, 3, 0) += 0.5f; }, true},
      {"a node added", [](model::Model& t) {
         t.nodes(0, 0, 0) = 5;
         t.nodes(0, 5, 2) = 7;
       }, true},
      {"the element deleted", [](model::Model& t) { t.elements(1, 0) = 0; }, true},
      {"another element type", [](model::Model& t) { t.elements(1, 0) = 6; }, true},
      {"the element in another group", [](model::Model& t) { t.elemgroup[1] = 2; }, true},
      {"the element turned", [](model::Model& t) { t.elemrot[1] = 0.5; }, true},
      {"a constraint", [](model::Model& t) {
         t.ncons = 1;
         t.consnode[1] = 1;
         t.consdof[1] = 1;
       }, true},
      {"a nodal load", [](model::Model& t) {
         t.loadnode(1, 0) = 1;
         t.loadnode(1, 1) = 3;
         t.loaddof(1, 1) = 2;
         t.loadval(1, 1) = 5;
       }, true},
      {"an element load", [](model::Model& t) {
         t.elemloads(2, 0, 0) = 1;
         t.elemloads(2, 1, 0) = 1;
         t.elemloads(2, 1, 2) = -3;
       }, true},
      {"a load case of another type", [](model::Model& t) { t.lctype[2] = 3; }, true},
      {"a group property", [](model::Model& t) { t.groupprop(1, model::kModulus) = 70000; }, true},
      {"a spring matrix entry", [](model::Model& t) { t.groupmatrix(1, 2, 2) = 1e6f; }, true},
      {"a node named", [](model::Model& t) { t.nodename[2] = "Corner"; }, false},
      {"a combination factor", [](model::Model& t) { t.combfactor(2, 2) = 3; }, false},
      {"the view turned", [](model::Model& t) { t.viewazim[1] = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    marks.marks.clear();
    rec = Recorder();
    rec.attach(pp.ui);
    p.results.shown.data = model::ShownResult::Displacements;
    run('D');
    run('C');
    pp.showresults();
    ASSERT_EQ(markstring(), "xx--");
    ASSERT_EQ(rec.contours, 1);
    ASSERT_TRUE(rec.legendshown);

    c.edit(m);
    const post::Displays edited = pp.followfiles();  // the redraw after the edit
    if (!c.edits) {
      EXPECT_TRUE(edited.deformed && edited.contour);
      EXPECT_FALSE(edited.edited);
      EXPECT_EQ(markstring(), "xx--");
      EXPECT_EQ(rec.note, "");
      m = analysed;
      continue;
    }
    EXPECT_FALSE(edited.any());
    EXPECT_TRUE(edited.edited);
    EXPECT_EQ(markstring(), "----");
    EXPECT_FALSE(rec.legendshown);
    EXPECT_EQ(rec.laterredraws, 1) << "the contour goes from view 1 at once";
    EXPECT_EQ(rec.note, post::kEditedNote);
    EXPECT_EQ(post::readrvp(p, base, post::combrow(m, 1)).code, post::ReadCode::Edited);
    EXPECT_TRUE(rec.messages.empty());

    m = analysed;  // undone
    const post::Displays undone = pp.followfiles();
    EXPECT_TRUE(undone.deformed && undone.contour);
    EXPECT_FALSE(undone.edited);
    EXPECT_EQ(rec.note, "");
    // The displays the edit took away are on show again, the views drawn
    // anew with them: the deformed shape read, the contour and its legend.
    EXPECT_EQ(markstring(), "xx--");
    EXPECT_TRUE(rec.legendshown);
    EXPECT_EQ(rec.laterredraws, 2);
    EXPECT_FLOAT_EQ(disp(2, 1), 2);
    pp.showresults();
    EXPECT_EQ(rec.contours, 2);
    // Once back, they are the user's again: the next look leaves them.
    pp.followfiles();
    EXPECT_EQ(rec.laterredraws, 2);
    run('D');
    run('C');
    EXPECT_EQ(markstring(), "----");
  }

  // An edit, then the user's own choice of display, then the undo: what
  // the user chose stands.
  marks.marks.clear();
  rec = Recorder();
  rec.attach(pp.ui);
  run('D');
  run('C');
  m.nodes(0, 3, 0) += 0.5f;
  pp.followfiles();
  ASSERT_EQ(markstring(), "----");
  m = analysed;
  run('D');  // the deformed shape alone, switched on again by the user
  pp.followfiles();
  EXPECT_EQ(markstring(), "x---");
  // An edit, a save of the edited model (the tables are its files' now),
  // then the model moved back by hand: its results are not the files'.
  run('C');
  ASSERT_EQ(markstring(), "xx--");
  m.nodes(0, 3, 0) += 0.5f;
  pp.followfiles();
  ASSERT_EQ(markstring(), "----");
  model::tablesasfiles(m, base);
  m.nodes(0, 3, 0) -= 0.5f;
  ASSERT_EQ(m.nodes(0, 3, 0), analysed.nodes(0, 3, 0));
  pp.followfiles();
  EXPECT_EQ(markstring(), "----");
  m = analysed;

  // Results voided by an edit that renumbered or deleted are the model's
  // before the edit too; voided by a failed run, they are not spoken of.
  m.elements(1, 0) = 0;
  model::clearresults(p);
  EXPECT_EQ(post::resultstate(p, base.string() + ".RVP"), post::ReadCode::Edited);
  pp.followfiles();
  EXPECT_EQ(rec.note, post::kEditedNote);
  m = analysed;
  EXPECT_EQ(post::resultstate(p, base.string() + ".RVP"), post::ReadCode::Stale);
  pp.followfiles();
  EXPECT_EQ(rec.note, "");

  // A model whose tables were never read from or written to its files (an
  // import under the same name) is not the model of its results.
  put(".RVP", rvp);
  m.tablesbase.clear();
  EXPECT_EQ(post::resultstate(p, base.string() + ".RVP"), post::ReadCode::Edited);
}

TEST_F(Post, TheModeFieldNeverLeavesTheModes) {
  p.model.nodes(0, 0, 0) = 1;
  put(".EIG", lines({"0,1", "0.5", "1,0,0", "0.25", "0,2,0"}));
  pp.showmodeshape();
  EXPECT_EQ(pp.curmode, 1);
  EXPECT_EQ(disp(1, 0), 1);
  struct Case {
    const char* text;
    int mode;
    float y;  // displacement y of node 1 afterwards
  } cases[] = {{"2", 2, 2}, {"1", 1, 0}, {"12", 1, 0}, {"1.5", 1, 0}, {"", 1, 0},
               {"abc", 1, 0}, {"0", 1, 0}, {"-2", 1, 0}, {"2", 2, 2}, {"3", 2, 2}};
  for (const Case& c : cases) {
    pp.onModeNumber(c.text);
    EXPECT_EQ(pp.curmode, c.mode) << c.text;
    EXPECT_EQ(disp(1, 1), c.y) << c.text;
  }
  EXPECT_EQ(p.current.curcomb, 1);  // the combination is another number
  EXPECT_TRUE(rec.messages.empty());

  // Checking "Mode Shape" again starts at mode 1.
  pp.showmodeshape();
  pp.showmodeshape();
  EXPECT_EQ(pp.curmode, 1);
  EXPECT_EQ(disp(1, 0), 1);
}

TEST_F(Post, LoadCombinationsWriteTheFileOfASavedModelOnly) {
  const fs::path lco = base.string() + ".lco";
  p.model.modelbase = "None";
  pp.editcombinations();
  EXPECT_FALSE(fs::exists(dir / "None.lco"));
  EXPECT_EQ(rec.redraws, 1);

  p.model.modelbase = base.string();
  int edited = 0;
  pp.ui.loadcombinations = [&] {
    ++edited;
    p.current.curcomb = 9;  // left on a row that is no combination
  };
  pp.editcombinations();
  EXPECT_EQ(edited, 1);
  EXPECT_TRUE(fs::exists(lco));
  EXPECT_EQ(p.current.curcomb, 1);
  EXPECT_TRUE(rec.messages.empty());

  // A folder that cannot be written to: the message, naming the file and
  // the system's reason, and the old file stays.
  p.model.modelbase = (dir / "gone" / "beam").string();
  pp.editcombinations();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_NE(rec.messages[0].find("load combinations"), std::string::npos);
  EXPECT_NE(rec.messages[0].find((dir / "gone" / "beam.lco").string() + ": " + std::strerror(ENOENT)),
            std::string::npos)
      << rec.messages[0];
}

TEST(Ranges, EmptyRangesAreWidened) {
  struct Case {
    double lo, hi, wantlo, wanthi;
  } cases[] = {{0, 0, -1, 1}, {5, 5, 2.5, 7.5}, {-4, -4, -6, -2}, {1, 3, 1, 3}};
  for (const Case& c : cases) {
    post::Range r{c.lo, c.hi};
    post::widenrange(r);
    EXPECT_EQ(r.min, c.wantlo) << c.lo;
    EXPECT_EQ(r.max, c.wanthi) << c.lo;
  }
}

TEST_F(Post, StressRangeOfTheScannedElements) {
  model::Model& m = p.model;
  m.elements(0, 0) = 3;
  m.elements(1, 0) = 2;  // triangle, positive stresses
  m.elements(2, 0) = 7;  // beam
  m.elements(3, 0) = 4;  // quadrilateral
  p.results.shown.stresscomp = 1;
  for (int j = 1; j <= 3; ++j) p.results.elemresults(1, 1, j) = 10 * j;
  p.results.elemresults(1, 2, 1) = 20;
  p.results.elemresults(1, 2, 2) = 70;
  for (int j = 1; j <= 4; ++j) p.results.elemresults(1, 3, j) = 5;
  p.results.resultsloaded = true;

  marks.setchecked(Mark::Contour, true);
  pp.stressminmax();
  EXPECT_EQ(pp.doc.results.shown.min, 5);  // the quadrilateral: the triangle's empty fourth slot takes no part
  EXPECT_EQ(pp.doc.results.shown.max, 30);

  marks.setchecked(Mark::Contour, false);
  marks.setchecked(Mark::ElemStress, true);
  pp.stressminmax();
  EXPECT_EQ(pp.doc.results.shown.min, 20);  // the beam's two nodes only
  EXPECT_EQ(pp.doc.results.shown.max, 70);

  // The element set: only the quadrilateral, all values 5.
  marks.setchecked(Mark::ElemStress, false);
  marks.setchecked(Mark::Contour, true);
  p.results.postset = 2;
  p.results.postelems[3] = 1;
  pp.stressminmax();
  EXPECT_EQ(pp.doc.results.shown.min, 2.5);
  EXPECT_EQ(pp.doc.results.shown.max, 7.5);

  // A manual range wins.
  p.results.shown.autorange = false;
  p.results.shown.fixmin = 0;
  p.results.shown.fixmax = 450;
  pp.stressminmax();
  EXPECT_EQ(pp.doc.results.shown.min, 0);
  EXPECT_EQ(pp.doc.results.shown.max, 450);
}

TEST_F(Post, DisplacementContourRangeAndDrawing) {
  oneelement(1);  // a bar
  put(".RVP", kRvp);
  p.results.shown.data = 1;
  p.results.shown.dispcomp = 2;  // Y
  marks.setchecked(Mark::Contour, true);
  pp.showresults();
  EXPECT_TRUE(pp.displayok);
  EXPECT_EQ(pp.doc.results.shown.min, 0);
  EXPECT_EQ(pp.doc.results.shown.max, 2);
  EXPECT_EQ(rec.contours, 1);
  EXPECT_EQ(rec.outlines, 1);
  EXPECT_EQ(rec.legends, 1);
  EXPECT_EQ(rec.combos, (std::vector<std::string>{"First", "Mixed"}));
  EXPECT_EQ(rec.combocurrent, 1);

  p.results.shown.dispcomp = 0;  // length
  pp.showresults();
  EXPECT_EQ(pp.doc.results.shown.min, 1);
  EXPECT_EQ(pp.doc.results.shown.max, 2);
}

TEST_F(Post, AModeShapeIsContouredByItsOwnValues) {
  oneelement(1);
  put(".RVP", kRvp);
  // Mode 1: node 1 moves 3 in Y, node 2 moves 5.
  put(".EIG", lines({"0,2", "0.5", "0,3,0", "0,5,0"}));
  marks.setchecked(Mark::ModeShape, true);
  marks.setchecked(Mark::Contour, true);
  pp.curmode = 1;
  p.results.shown.data = 1;
  p.results.shown.dispcomp = 2;  // Y
  pp.showresults();
  EXPECT_TRUE(pp.displayok);
  EXPECT_EQ(pp.doc.results.shown.min, 3);
  EXPECT_EQ(pp.doc.results.shown.max, 5);
  EXPECT_EQ(disp(2, 1), 5);
  EXPECT_DOUBLE_EQ(p.results.maxdisp, 5);  // the deformation scale of the mode
}

// A mode shape's amplitude means nothing: it is drawn to a tenth of the
// model's size whatever its values, where the displacements of loads are
// drawn the unit vector length on the screen; the mode on show is named
// with its frequency in the mode frame and in the legend of its contour.
TEST_F(Post, AModeShapeIsDrawnToTheModelsSizeAndNamedWithItsFrequency) {
  oneelement(1);
  p.model.nodes(0, 2, 0) = 4000;  // a bar 4000 long
  put(".RVP", kRvp);
  // Mode 1 (period 0.5 s): node 2 moves 5e-3 in Y; mode 2 (0.25 s): 1e6;
  // mode 3 a rigid-body mode (period 0).
  put(".EIG", lines({"0,2", "0.5", "0,0,0", "0,5E-03,0", "0.25", "0,0,0", "0,1E+06,0", "0", "0,1,0", "0,1,0"}));
  std::vector<std::string> named;
  pp.ui.showmode = [&](const std::string& t) { named.push_back(t); };
  std::string caption;
  pp.ui.setcaption = [&](const std::string& t) { caption = t; };
  pp.showmodeshape();
  EXPECT_FLOAT_EQ(p.results.maxdisp, 5e-3);
  EXPECT_DOUBLE_EQ(p.results.drawnlength, 400);
  pp.onModeNumber("2");
  EXPECT_DOUBLE_EQ(p.results.maxdisp, 1e6);
  EXPECT_DOUBLE_EQ(p.results.drawnlength, 400);
  pp.onModeNumber("3");
  EXPECT_EQ(named, (std::vector<std::string>{"Mode 1 of 3: 2 Hz", "Mode 2 of 3: 4 Hz", "Mode 3 of 3: 0 Hz (rigid body)"}));

  // The contour of the mode names it.
  marks.setchecked(Mark::Contour, true);
  p.results.shown.data = model::ShownResult::Displacements;
  pp.showresults();
  EXPECT_EQ(caption, "Mode 3 of 3: 0 Hz (rigid body)");
  // The displacements of a load combination: drawn on the screen's scale.
  pp.showmodeshape();
  pp.showdeformed();
  EXPECT_DOUBLE_EQ(p.results.drawnlength, 0);
  pp.showresults();
  EXPECT_EQ(caption, "Global Displacements");

  EXPECT_EQ(post::modetext(4, 10, 0.081), "Mode 4 of 10: 12.35 Hz");
  EXPECT_EQ(post::modetext(1, 1, -1), "Mode 1 of 1");
}

// Switching the contour off and on again finds the stress file unchanged
// on disk and the table holding its read: the file is not read again. What
// else wrote into the table, or a file written anew, is read again.
TEST_F(Post, TheContourSwitchedOnAgainReadsAnUnchangedStressFileNoMore) {
  model::Model& m = p.model;
  m.elements(0, 0) = 1;
  m.elements(1, 0) = 4;
  const fs::path nsl = base.string() + ".NSL";
  auto stresses = [&](const char* sx) {
    std::string line = "1,1,0,0";
    for (int c = 1; c <= 13; ++c) line += c == 1 ? std::string(",") + sx : ",0";
    put(".NSL", line + "\r\n" + line + "\r\n\"END\"\r\n");
  };
  auto onagain = [&] {
    pp.showcontour();
    ASSERT_FALSE(marks.checked(Mark::Contour));
    pp.showcontour();
    pp.showresults();
    EXPECT_TRUE(pp.displayok);
  };
  stresses("8");
  p.results.shown.averaged = 0;
  p.results.shown.global = 0;
  pp.showcontour();
  pp.showresults();
  EXPECT_EQ(p.results.elemresults(1, 1, 2), 8);
  // Other values of the same size and time: the file looks unchanged.
  const auto written = fs::last_write_time(nsl);
  stresses("9");
  fs::last_write_time(nsl, written);
  for (int again = 1; again <= 2; ++again) {
    onagain();
    EXPECT_EQ(p.results.elemresults(1, 1, 2), 8) << again;
  }
  // The report read its own combination into the table.
  p.results.elemresults(1, 1, 2) = 0.5;
  p.results.resultsloaded = false;
  onagain();
  EXPECT_EQ(p.results.elemresults(1, 1, 2), 9);
  stresses("17");
  onagain();
  EXPECT_EQ(p.results.elemresults(1, 1, 2), 17);
  EXPECT_TRUE(rec.messages.empty());
}

TEST_F(Post, AnUnchangedStressDisplayReadsNothing) {
  model::Model& m = p.model;
  m.elements(0, 0) = 1;
  m.elements(1, 0) = 4;
  std::string line = "1,1,0,0";
  for (int c = 1; c <= 13; ++c) line += c == 1 ? ",8" : ",0";
  put(".NSL", line + "\r\n" + line + "\r\n\"END\"\r\n");
  p.results.shown.averaged = 0;
  p.results.shown.global = 0;
  pp.showcontour();
  pp.showresults();
  EXPECT_EQ(p.results.elemresults(1, 1, 2), 8);
  fs::remove(base.string() + ".NSL");
  pp.showresults();  // no read: the stresses stay
  EXPECT_TRUE(pp.displayok);
  EXPECT_EQ(p.results.elemresults(1, 1, 2), 8);
  EXPECT_EQ(rec.contours, 2);
  // Another combination reads again; the file is gone: nothing is drawn.
  pp.onCombination(1);
  pp.showresults();
  EXPECT_FALSE(pp.displayok);
  EXPECT_EQ(p.results.elemresults(1, 1, 2), 0);
  EXPECT_EQ(rec.contours, 2);
}

TEST_F(Post, AnUnchangedDisplacementDisplayReadsTheFileOnce) {
  p.model.nodes(0, 0, 0) = 2;
  put(".RVP", kRvp);
  p.results.shown.data = 1;
  marks.setchecked(Mark::Contour, true);
  pp.showresults();
  EXPECT_FLOAT_EQ(disp(1, 0), 1);
  // Other values of the same size and time: the file looks unchanged and
  // the table still holds its read, so it is not read again.
  const fs::path rvp = base.string() + ".RVP";
  const auto written = fs::last_write_time(rvp);
  put(".RVP", lines({"2,0", "5,0,0", "0,2,0", "\"END\"", "3,0,0", "0,0,4", "\"END\""}));
  fs::last_write_time(rvp, written);
  pp.showresults();
  EXPECT_FLOAT_EQ(disp(1, 0), 1);
  EXPECT_DOUBLE_EQ(p.results.maxdisp, 2);
  EXPECT_TRUE(pp.displayok);
  EXPECT_EQ(rec.contours, 2);
  // Something else wrote into the table (a mode shape, an edit): read again.
  p.model.nodes(1, 2, 1) = 0;
  pp.showresults();
  EXPECT_FLOAT_EQ(disp(1, 0), 5);
  EXPECT_FLOAT_EQ(disp(2, 1), 2);
  EXPECT_DOUBLE_EQ(p.results.maxdisp, 5);
}

// The nodal forces drawn with the loads, of the combination shown: read
// once while the file, the request and the forces in the table stay as
// they were (every redraw asks); what else wrote into the part of the table
// in use makes the next request read again.
TEST_F(Post, TheNodalForcesShownAreReadAgainOnlyWhenSomethingChanged) {
  p.model.nodes(0, 0, 0) = 2;
  const char* block2[] = {" 1 10,0,0,0,0,0", " 2 0,10,0,0,0,0", "0,10,10,0,0,0,0", "\"END\""};
  auto forces = [&](const char* fx) {
    const std::string first = std::string(" 1 ") + fx + ",0,20,0,5,0";
    const std::string totals = std::string("0,") + fx + ",0,20,0,5,1";
    return lines({" 2 3", first.c_str(), " 2 0,0,0,0,0,1", totals.c_str(), "\"END\"", block2[0], block2[1],
                  block2[2], block2[3]});
  };
  const auto& f = p.results.nodalforces;
  p.current.curcomb = 1;
  put(".KRT", forces("-1000"));
  pp.currentforces();
  EXPECT_EQ(f(0, 1, 1), -1000);
  EXPECT_EQ(f(0, 3, 1), -1000);  // the totals
  EXPECT_EQ(p.results.forcenodes, 2);
  // Other values of the same size and time: the file looks unchanged and
  // the table holds its read.
  const fs::path krt = base.string() + ".KRT";
  const auto written = fs::last_write_time(krt);
  put(".KRT", forces("-2000"));
  fs::last_write_time(krt, written);
  pp.currentforces();
  pp.currentforces();
  EXPECT_EQ(f(0, 1, 1), -1000);

  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"a report's combination", [&] { ASSERT_TRUE(post::readkrt(p, base, post::combrow(p.model, 2)).ok()); }},
      {"the totals", [&] { p.results.nodalforces(0, 3, 1) = 7; }},
      {"the count of node records", [&] { p.results.forcenodes = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    pp.currentforces();
    EXPECT_EQ(f(0, 1, 1), -2000);
    EXPECT_EQ(f(0, 3, 1), -2000);
    EXPECT_EQ(p.results.forcenodes, 2);
  }
  // Another combination; then no file: no forces.
  p.current.curcomb = 2;
  pp.currentforces();
  EXPECT_EQ(f(0, 1, 1), -2015);
  fs::remove(krt);
  pp.currentforces();
  EXPECT_EQ(f(0, 1, 1), 0);
  EXPECT_EQ(p.results.forcenodes, 0);
  EXPECT_TRUE(rec.messages.empty());
}

// Model and result files written a while ago, shown by redraw after
// redraw: a model file that changes on disk after that makes the results
// another model's and the display goes with a word, whatever its time says;
// so does the result file cut short, with a word of its own that says how
// much of it is left (the model files did not change); the stamp written
// again alike leaves the display as it is.
TEST_F(Post, ASettledDisplayFollowsTheModelFilesOnDisk) {
  p.model.nodes(0, 0, 0) = 2;
  p.results.shown.data = 1;
  const fs::path knk = base.string() + ".knk", tek = base.string() + ".tek";
  auto write = [](const fs::path& f, const std::string& text) {
    FILE* out = std::fopen(f.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  };
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    const char* change;
    std::function<void()> apply;
    bool stays;
    std::string note = post::kOtherModelNote;
  };
  const std::string cutshort = "Results not shown: " + base.filename().string() + ".RVP was cut short: it holds " +
                               std::to_string(kRvp.size() / 2) + " of the " + std::to_string(kRvp.size()) +
                               " bytes that the analysis wrote.";
  const Case cases[] = {
      {"a model file saved now", [&] { write(knk, "2\r\n"); }, false},
      {"the result file cut short, dated back", [&] {
         write(base.string() + ".RVP", kRvp.substr(0, kRvp.size() / 2));
         fs::last_write_time(base.string() + ".RVP", past);
       }, false, cutshort},
      {"a model file of another size at the same time", [&] {
         write(knk, "10\r\n");
         fs::last_write_time(knk, past);
       }, false},
      {"a model file that was not there, dated back", [&] {
         write(tek, "1\r\n");
         fs::last_write_time(tek, past);
       }, false},
      {"the stamp written again alike", [&] { ASSERT_TRUE(model::stampresults(base)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    fs::remove(tek);
    write(knk, "1\r\n");
    put(".RVP", kRvp);
    for (const char* ext : {".knk", ".RVP", ".STAMP"}) fs::last_write_time(base.string() + ext, past);
    marks.setchecked(Mark::Contour, true);
    post::PostProcess post{p, marks};
    Recorder seen;
    seen.attach(post.ui);
    for (int redraw = 1; redraw <= 2; ++redraw) {
      post.showresults();
      EXPECT_TRUE(post.displayok) << redraw;
      EXPECT_FLOAT_EQ(disp(1, 0), 1) << redraw;
    }
    c.apply();
    post.showresults();
    EXPECT_EQ(post.displayok, c.stays);
    EXPECT_EQ(marks.checked(Mark::Contour), c.stays);
    EXPECT_TRUE(seen.messages.empty());
    if (c.stays) {
      EXPECT_TRUE(seen.notes.empty());
    } else {
      EXPECT_EQ(seen.notes, std::vector<std::string>({c.note}));
    }
  }
}

// The display commands follow the files on disk; when the model files
// change on disk while the model stays open and the results become another
// model's, the status line says why, once, and again after the next
// analysis went stale the same way. A model that never had results, or
// another model opened, starts afresh.
TEST_F(Post, ResultsThatBecomeAnotherModelsAreToldOnce) {
  const fs::path knk = base.string() + ".knk";
  auto savemodelfile = [&] {
    FILE* out = std::fopen(knk.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("2\r\n", out);
    std::fclose(out);
    fs::last_write_time(knk, fs::file_time_type::clock::now() - std::chrono::hours(2));
  };
  EXPECT_FALSE(pp.followfiles().any());  // nothing on disk: nothing to say
  EXPECT_TRUE(rec.notes.empty());
  for (int analysis = 1; analysis <= 2; ++analysis) {
    SCOPED_TRACE(analysis);
    FILE* out = std::fopen(knk.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("1\r\n", out);
    std::fclose(out);
    put(".RVP", kRvp);  // stamps the results with the model files as they are
    const post::Displays before = pp.followfiles();
    EXPECT_TRUE(before.deformed);
    EXPECT_FALSE(before.othermodel);
    savemodelfile();
    for (int redraw = 1; redraw <= 3; ++redraw) {
      const post::Displays after = pp.followfiles();
      EXPECT_FALSE(after.any());
      EXPECT_TRUE(after.othermodel);
    }
    EXPECT_EQ(rec.notes, std::vector<std::string>(analysis, post::kOtherModelNote));
  }
  // Another model with stale results of its own is told about them too.
  const fs::path other = dir / "other";
  for (const char* ext : {".knk", ".RVP", ".STAMP"}) fs::copy_file(base.string() + ext, other.string() + ext);
  p.model.modelbase = other.string();
  pp.followfiles();
  EXPECT_EQ(rec.notes.size(), 3u);
}

TEST_F(Post, AStampThatCannotBeReadIsNamedNotTakenForChangedModelFiles) {
  // The results on show, then their stamp replaced by a link where a share
  // is not mounted, or by a pipe: the results go, and the note names the
  // stamp and why, where it had said that the model files changed.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  const Case cases[] = {
      {"a link leading nowhere", [&](const fs::path& f) { fs::create_symlink(dir / "share" / "m.STAMP", f); },
       "No such file or directory"},
      {"a pipe", [](const fs::path& f) { ASSERT_TRUE(pipes::makepipe(f)); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path stamp = base.string() + ".STAMP";
    fs::remove(stamp);
    put(".RVP", kRvp);  // stamps the results with the model files as they are
    ASSERT_TRUE(pp.followfiles().deformed);
    fs::remove(stamp);
    c.make(stamp);
    const post::Displays now = pp.followfiles();
    EXPECT_FALSE(now.any());
    EXPECT_EQ(rec.note.rfind("Results not shown: the stamp of the results " + stamp.string() + " cannot be read: ", 0), 0u)
        << rec.note;
    EXPECT_NE(rec.note.find(c.why), std::string::npos) << rec.note;
  }
}

// Results whose stamp is gone (the analysis that wrote them was stopped
// before it ended, or their stamp was removed) are not shown, and the note
// says so rather than that the model files changed.
TEST_F(Post, ResultsWithoutAStampAreToldAsOfAnAnalysisThatDidNotEnd) {
  put(".RVP", kRvp);
  ASSERT_TRUE(pp.followfiles().deformed);
  fs::remove(base.string() + ".STAMP");
  EXPECT_FALSE(pp.followfiles().any());
  EXPECT_EQ(rec.note, post::kUnendedNote);
}

TEST_F(Post, AnUnchangedModeShapeDisplayReadsTheFileOnce) {
  p.model.nodes(0, 0, 0) = 2;
  put(".RVP", kRvp);
  put(".EIG", lines({"0,2", "0.5", "0,3,0", "0,5,0"}));
  p.results.shown.data = 1;
  marks.setchecked(Mark::Contour, true);
  pp.showmodeshape();
  EXPECT_FLOAT_EQ(disp(2, 1), 5);
  // Other values of the same size and time: the file looks unchanged and
  // the table still holds its read, so no redraw reads it again (nor the
  // one that follows checking "Mode Shape").
  const fs::path eig = base.string() + ".EIG";
  const auto written = fs::last_write_time(eig);
  put(".EIG", lines({"0,2", "0.5", "0,4,0", "0,6,0"}));
  fs::last_write_time(eig, written);
  for (int redraw = 1; redraw <= 2; ++redraw) {
    pp.showresults();
    EXPECT_FLOAT_EQ(disp(1, 1), 3) << redraw;
    EXPECT_FLOAT_EQ(disp(2, 1), 5) << redraw;
    EXPECT_DOUBLE_EQ(p.results.maxdisp, 5) << redraw;
    EXPECT_TRUE(pp.displayok) << redraw;
  }
  // Something else wrote into the table: read again.
  p.model.nodes(1, 2, 1) = 0;
  pp.showresults();
  EXPECT_FLOAT_EQ(disp(1, 1), 4);
  EXPECT_FLOAT_EQ(disp(2, 1), 6);
  EXPECT_DOUBLE_EQ(p.results.maxdisp, 6);
  // The displacement file read into the table, then the mode again: each
  // read replaces the other's values.
  ASSERT_TRUE(pp.readrvp());
  EXPECT_FLOAT_EQ(disp(1, 0), 1);
  pp.showresults();
  EXPECT_FLOAT_EQ(disp(1, 0), 0);
  EXPECT_FLOAT_EQ(disp(2, 1), 6);
  EXPECT_DOUBLE_EQ(p.results.maxdisp, 6);
  EXPECT_TRUE(rec.messages.empty());
}

TEST(ModeNumber, WholeNumbersFromOneOnly) {
  struct Case {
    const char* text;
    int mode;
  } cases[] = {{"1", 1}, {"12", 12}, {" 3 ", 3}, {"1.5", 0}, {"", 0},
               {"x", 0}, {"0", 0}, {"-2", 0}, {"1e99", 0}, {"2.0", 2}};
  for (const Case& c : cases) EXPECT_EQ(post::modenumber(c.text), c.mode) << c.text;
}

}  // namespace
