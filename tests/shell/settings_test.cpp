/*
 * Tests the round trip of the defaults file, which savedefaults writes and readdefaults reads
 * back. The tests also check where each field sits in the file, that damaged files are rejected
 * without touching any state, that a failed save leaves the earlier file as it was, and that the
 * configuration folder is used when the program folder cannot take the file. Before each test the
 * fixture starts a fresh Document, and `snapshot` renders the whole stored state as text so that
 * two states can be compared by string equality. `changeEverything` moves many stored values away
 * from where they stand.
 */
#include <memory>

#include "support/programfolder.h"
#include "model/settings.h"
#include "model/startup.h"
#include "platform/io/files.h"

using namespace model;

namespace {

class Settings : public ProgramFolder {
 protected:
  // The test stops unless startup reports Ready, so every test starts from a started document
  // whose hooks are all empty.
  void SetUp() override {
    ProgramFolder::SetUp();
    listen(*p);
    ASSERT_EQ(startup(*p, marks, {}), StartResult::Ready);
  }
  // Every value the file holds, as text, to compare whole states.
  std::string snapshot() { return defaultstext(*p, marks); }

  // Each change is relative to the current value: toggles, XOR masks, scaling or offsets. A second
  // call therefore reverts the toggles but keeps moving the scaled and offset values; for example,
  // mergetol goes 0.001, then 0.003, then 0.009. This is why the state after two calls still
  // differs from the state after one.
  void changeEverything() {
    Options& o = p->options;
    Model& m = p->model;
    o.singleview = !o.singleview;
    o.mergetol *= 3;
    p->results.shown.stresscomp = 7;
    p->results.shown.global = 1 - p->results.shown.global;
    m.analysis.analysis2d = !m.analysis.analysis2d;
    for (int v = 1; v <= 4; ++v) {
      m.viewelev[v] += 0.25f * v;
      m.viewazim[v] -= 0.5f;
      m.viewzoom[v] *= 2.5f;
      m.viewaw[v] += 1;
      m.viewdist[v] /= 4;
      m.viewx[v] += 1.5f;
      m.viewy[v] -= 2;
      m.viewz[v] += 3.125f;
    }
    // XOR with a fixed mask always gives a colour different from the current one, whatever that
    // colour is.
    p->colors.colview ^= 0x10203;
    p->colors.colhiddenfill ^= 0x405060;
    p->colors.colloads = 12345;
    o.unitlength = 1.75;
    // Inverts eight check marks on each call, so the marks alternate between two states over
    // successive calls.
    for (Mark k : {Mark::ScrollBars, Mark::GlobalAxis, Mark::LocalAxis, Mark::DrawNodes, Mark::DrawElements,
                   Mark::DrawConstraints, Mark::DrawGraphics, Mark::DrawPatches})
      marks.setchecked(k, !marks.checked(k));
    o.nodefontname = o.nodefontname + " X";
    o.nodefontbold = !o.nodefontbold;
    o.nodefontsize = 12;
    o.elemfontitalic = !o.elemfontitalic;
    o.elemfontsize = 10.5;
    p->colors.colnodelabels = 255;
    p->colors.colelemlabels = 65280;
  }

  std::unique_ptr<Document> p = std::make_unique<Document>();
  PlainMarks marks;
};

TEST_F(Settings, SaveChangeGetRestores) {
  changeEverything();  // something other than the defaults
  const fs::path file = app / kDefaultsFile;
  ASSERT_TRUE(savedefaults(*p, marks, file));
  const std::string saved = snapshot();
  // The state after the second call must differ from the saved one; otherwise the read check below
  // would pass even if nothing were read.
  changeEverything();
  ASSERT_NE(snapshot(), saved);
  ASSERT_TRUE(readdefaults(*p, marks, file));
  EXPECT_EQ(snapshot(), saved);

  // 71 fields, one per line, each line ended by CR LF.
  std::string text;
  ASSERT_TRUE(pio::readWholeFile(file, text));
  int lines = 0;
  // Counts CR LF pairs; `i + 1 < size` keeps `text[i + 1]` in range, and empty text gives zero
  // lines.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++lines;
  EXPECT_EQ(lines, 71);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(Settings, FieldsInTheirPlaces) {
  p->options.singleview = false;
  marks.setchecked(Mark::ScrollBars, false);
  marks.setchecked(Mark::LoadsOff, true);
  p->options.nodefontname = "Courier New";
  const std::string text = snapshot();
  std::vector<std::string> lines;
  // Splits the snapshot at each CR LF, so lines[k] is the field on line k + 1 of the file.
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 71u);
  EXPECT_EQ(lines[0], "0");          // four views
  EXPECT_EQ(lines[2], "13");         // stress component
  EXPECT_EQ(lines[4], "#FALSE#");    // two-dimensional analysis
  EXPECT_EQ(lines[37], "16777215");  // "View" colour
  EXPECT_EQ(lines[52], "#FALSE#");   // Scrollbars
  EXPECT_EQ(lines[53], "#TRUE#");    // Global Axis
  EXPECT_EQ(lines[58], "#TRUE#");    // View > Loads > "Off"
  EXPECT_EQ(lines[61], "\"Courier New\"");

  // Line 59 is read but not applied.
  const fs::path file = app / kDefaultsFile;
  // LoadsOff is saved as true and cleared before the read; the read leaves it cleared. singleview
  // and ScrollBars were not changed between save and read, so their checks only show that the read
  // did not reset them.
  ASSERT_TRUE(savedefaults(*p, marks, file));
  marks.setchecked(Mark::LoadsOff, false);
  ASSERT_TRUE(readdefaults(*p, marks, file));
  EXPECT_FALSE(marks.checked(Mark::LoadsOff));
  EXPECT_FALSE(p->options.singleview);
  EXPECT_FALSE(marks.checked(Mark::ScrollBars));
}

// A damaged file changes nothing at all.
TEST_F(Settings, DamagedFilesChangeNothing) {
  const fs::path file = app / kDefaultsFile;
  ASSERT_TRUE(savedefaults(*p, marks, file));
  std::string good;
  ASSERT_TRUE(pio::readWholeFile(file, good));
  // Takes a 1-based line number: it skips line - 1 CR LF pairs, then replaces that line's text and
  // keeps its terminator. For example, replaceLine(3, "99") replaces lines[2], the stress
  // component.
  auto replaceLine = [&](int line, const std::string& with) {
    std::string t = good;
    std::size_t at = 0;
    for (int i = 1; i < line; ++i) at = t.find("\r\n", at) + 2;
    t.replace(at, t.find("\r\n", at) - at, with);
    return t;
  };
  struct Case {
    const char* name;
    std::string content;  // empty: no file at all
  };
  // For "short", rfind starts at size - 3, before the final CR LF, so it finds the terminator of
  // the next-to-last line; the substring then drops the last field and leaves 70 lines.
  const Case cases[] = {
      {"missing", ""},
      {"short", good.substr(0, good.rfind("\r\n", good.size() - 3) + 2)},
      {"word for a number", replaceLine(2, "\"tolerance\"")},
      {"stress component out of range", replaceLine(3, "99")},
      {"colour out of range", replaceLine(40, "-5")},
      {"font size zero", replaceLine(65, "0")},
      {"unclosed quote", replaceLine(62, "\"Arial")},
  };
  // The state is moved off the defaults first, so a read that reset anything would show up in the
  // comparison.
  changeEverything();
  const std::string before = snapshot();
  for (const auto& c : cases) {
    fs::remove(file);
    // With empty content no file is written, so the "missing" case reads a path that does not
    // exist.
    if (!std::string(c.content).empty()) writefile(file, c.content);
    std::string error;
    EXPECT_FALSE(readdefaults(*p, marks, file, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(snapshot(), before) << c.name;
  }
}

TEST_F(Settings, FailedSaveKeepsThePreviousFile) {
  const fs::path file = app / kDefaultsFile;
  ASSERT_TRUE(savedefaults(*p, marks, file));
  std::string before;
  ASSERT_TRUE(pio::readWholeFile(file, before));
  changeEverything();
  std::string error;
  // The failing target is a different path, so this shows that a failed write reports an error and
  // leaves the existing file untouched.
  EXPECT_FALSE(savedefaults(*p, marks, app / "no such folder" / kDefaultsFile, &error));
  EXPECT_FALSE(error.empty());
  std::string after;
  ASSERT_TRUE(pio::readWholeFile(file, after));
  EXPECT_EQ(after, before);
}

// Where the settings files go when the program folder cannot take them.
TEST_F(Settings, ConfigurationFolderStandsIn) {
  const fs::path config = root / "config" / "calvorn";
  // A writable program folder takes the file.
  auto t = settingswritepath(app, kDefaultsFile);
  EXPECT_EQ(t.file, app / kDefaultsFile);
  EXPECT_FALSE(t.fallback);
  EXPECT_EQ(settingsreadpath(app, kDefaultsFile), app / kDefaultsFile);
  // A folder that cannot be written: the configuration folder, created.
  const fs::path closed = root / "not there";
  // A folder that does not exist counts as unwritable; asking for a write path there creates the
  // configuration folder as a side effect.
  t = settingswritepath(closed, kDefaultsFile);
  EXPECT_TRUE(t.fallback);
  EXPECT_EQ(t.file, config / kDefaultsFile);
  EXPECT_TRUE(fs::is_directory(config));
  // A copy in the configuration folder is read first, and written there again.
  ASSERT_TRUE(savedefaults(*p, marks, t.file));
  // The program folder now holds an unreadable copy. The read below succeeds only because the
  // configuration copy is chosen first.
  writefile(app / kDefaultsFile, "stale");
  EXPECT_EQ(settingsreadpath(app, kDefaultsFile), config / kDefaultsFile);
  EXPECT_EQ(settingswritepath(app, kDefaultsFile).file, config / kDefaultsFile);
  EXPECT_TRUE(readdefaults(*p, marks, settingsreadpath(app, kDefaultsFile)));
}

}  // namespace
