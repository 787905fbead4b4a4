// The report options window ("Write", "View", "Ready") and the viewer,
// offscreen with scripted file dialogs and questions.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "model/resultstamp.h"
#include "apps/calvorn/assembly.h"
#include "report/fixture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "post/postwindow.h"
#include "post/reportwindow.h"
#include "shell/main.h"

using namespace reporttest;

namespace {

// Fixture that builds the frame model, saves and opens it as "frame", and hands every options
// window the model's base path. File dialogs and questions are scripted, so each test feeds the
// answers it needs and then reads back what was asked.
class ReportWindow : public ReportFolder {
 protected:
  void SetUp() override {
    // The base fixture must run first, because buildframe and saveandopen work in the models
    // folder it prepares.
    ReportFolder::SetUp();
    buildframe();
    saveandopen("frame");
    // Read only after saveandopen, so the string holds the base path of the opened model, without
    // any extension.
    modelfile = m().modelbase;
  }
  // Turns a file name in the models folder into the QString form that the scripted dialogs return
  // as the user's choice.
  QString path(const std::string& name) const { return QString::fromStdString((models / name).string()); }

  // Passed to each Roptions, which writes the chosen base name back into it; the write and view
  // tests check this after a save or an open.
  std::string modelfile;
  pui::ScriptedDialogs dialogs;
  pui::ScriptedQuestions questions;
  // Declared after dialogs and questions, so the scripts are built before the scopes that install
  // them and outlive them on destruction.
  pui::ScopedDialogs scopeD{dialogs};
  pui::ScopedQuestions scopeQ{questions};
};

TEST_F(ReportWindow, BoxesStartClearAndChooseTheSections) {
  post::Roptions w(*p, modelfile);
  EXPECT_EQ(w.windowTitle(), "Report Options");
  // Index 2 has no box, so any loop over sectionBoxes must skip null entries, as the menu test
  // below does.
  EXPECT_EQ(w.sectionBoxes[2], nullptr);
  for (int i : {0, 1, 3, 4, 5, 6, 7, 8}) {
    ASSERT_NE(w.sectionBoxes[i], nullptr);
    EXPECT_FALSE(w.sectionBoxes[i]->isChecked());
  }
  EXPECT_EQ(w.sectionBoxes[3]->text(), "Constrains");
  // The doubled ampersand is how Qt writes a literal "&"; a single one would mark a shortcut
  // letter.
  EXPECT_EQ(w.sectionBoxes[1]->text(), "Nodes && Elements");  // shown as "Nodes & Elements"
  EXPECT_EQ(w.sectionBoxes[3]->parentWidget(), static_cast<QWidget*>(w.sectionFrames[0]));
  EXPECT_EQ(w.sectionBoxes[5]->parentWidget(), static_cast<QWidget*>(w.sectionFrames[1]));
  w.sectionBoxes[1]->setChecked(true);
  w.sectionBoxes[6]->setChecked(true);
  // Value-initialised, so every section is false except the two set here; choice() must report
  // exactly the checked boxes.
  post::ReportChoice want{};
  want[1] = want[6] = true;
  EXPECT_EQ(w.choice(), want);
}

TEST_F(ReportWindow, WriteUnderTheChosenNameWithRpt) {
  // Choosing the model file writes the report of the same base name; the
  // name becomes the one the next dialog offers.
  post::Roptions w(*p, modelfile);
  w.sectionBoxes[post::kReportNodesElements]->setChecked(true);
  int after = 0;
  w.afterwrite = [&] { ++after; };
  // Only the last extension is swapped: "other.v2.tek" becomes "other.v2.rpt", and modelfile
  // becomes ".../other.v2".
  dialogs.saveResults.push_back(path("other.v2.tek"));
  w.writeButton->click();
  ASSERT_EQ(dialogs.saveAsked.size(), 1u);
  EXPECT_EQ(dialogs.saveAsked[0].filter, "All Files (*.*)|*.*|FE model (*.rpt)|*.rpt|Model Files (*.tek)|*.tek");
  EXPECT_EQ(dialogs.saveAsked[0].filterIndex, 2);
  // The first dialog offers the model's base path unchanged.
  EXPECT_EQ(dialogs.saveAsked[0].fileName.toStdString(), m().modelbase);
  const auto written = lines(readFile(models / "other.v2.rpt"));
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), "END");
  EXPECT_NE(std::find(written.begin(), written.end(), "******************  NODAL COORDINATES    *******************"),
            written.end());
  EXPECT_EQ(modelfile, (models / "other.v2").string());
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(questions.asked.empty());

  // Cancelled: nothing written, nothing asked.
  w.writeButton->click();
  // With no scripted result left, the second click is a cancel, yet the dialog still offered the
  // name remembered from the first write; afterwrite is not called again.
  EXPECT_EQ(dialogs.saveAsked.back().fileName.toStdString(), (models / "other.v2").string());
  EXPECT_EQ(after, 1);
}

// A typed name is kept, extension and all, unless it would overwrite a file
// of the model that stands there: then the report goes to the ".rpt" of
// that name, and the user is told.
TEST_F(ReportWindow, WriteKeepsTheTypedNameOrSaysWhyNot) {
  // chosen is the name typed in the save dialog, written is the file expected to hold the report,
  // and told says whether a message must name both.
  struct Case {
    const char* chosen;
    const char* written;
    bool told;
  };
  const Case cases[] = {
      {"notes.txt", "notes.txt", false},   // no model of that name
      {"summary", "summary.rpt", false},   // no extension
      {"Summary.RPT", "Summary.RPT", false},
      {"frame.txt", "frame.rpt", true},    // the model's description
      {"frame.RVP", "frame.rpt", true},    // the model's displacements
      {"frame.csv", "frame.csv", false},   // no file of the model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // The description is rewritten each round, so a case that wrongly wrote over it fails the
    // check after the save.
    writeFile(models / "frame.txt", "the model's description\r\n");
    // Removing the target keeps the overwrite question of an existing report out of this test, so
    // only the "told" message can appear.
    std::filesystem::remove(models / c.written);  // no earlier report to ask about
    questions.asked.clear();
    post::Roptions w(*p, modelfile);
    w.sectionBoxes[post::kReportNodesElements]->setChecked(true);
    dialogs.saveResults.push_back(path(c.chosen));
    ASSERT_TRUE(w.savereport());
    const auto written = lines(readFile(models / c.written));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), "END");
    EXPECT_EQ(readFile(models / "frame.txt"), "the model's description\r\n");
    if (c.told) {
      ASSERT_EQ(questions.asked.size(), 1u);
      // The message must name both the typed file and the ".rpt" that was written instead.
      EXPECT_TRUE(questions.asked[0].text.contains(c.chosen)) << questions.asked[0].text.toStdString();
      EXPECT_TRUE(questions.asked[0].text.contains(c.written)) << questions.asked[0].text.toStdString();
    } else {
      EXPECT_TRUE(questions.asked.empty());
    }
  }
  // A report kept under its own name is viewed under it.
  EXPECT_EQ(post::reporttoview(path("notes.txt")), models / "notes.txt");
  // A model's extension maps to the ".rpt" of the same base name, while any other name is viewed
  // as typed.
  EXPECT_EQ(post::reporttoview(path("frame.tek")), models / "frame.rpt");
}

TEST_F(ReportWindow, AnExistingReportIsReplacedOnlyAfterAQuestion) {
  post::Roptions w(*p, modelfile);
  writeFile(models / "frame.rpt", "earlier report\r\n");
  // Chosen by the model's name: asked; No keeps the earlier report.
  questions.replies = {pui::Answer::No, pui::Answer::Yes};
  dialogs.saveResults = {path("frame.tek"), path("frame.tek"), path("frame.rpt")};
  // A refused overwrite returns false and leaves the earlier file byte for byte.
  EXPECT_FALSE(w.savereport());
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_EQ(questions.asked[0].buttons, pui::Buttons::YesNo);
  EXPECT_EQ(questions.asked[0].icon, pui::Icon::Question);
  EXPECT_TRUE(questions.asked[0].text.contains("frame.rpt"));
  EXPECT_EQ(readFile(models / "frame.rpt"), "earlier report\r\n");
  // Yes replaces it.
  EXPECT_TRUE(w.savereport());
  EXPECT_EQ(lines(readFile(models / "frame.rpt")).back(), "END");
  // Chosen by its own name: the save dialog has asked already.
  writeFile(models / "frame.rpt", "earlier report\r\n");
  EXPECT_TRUE(w.savereport());
  // Still two questions: choosing the ".rpt" directly skips the replace question.
  EXPECT_EQ(questions.asked.size(), 2u);
  EXPECT_EQ(lines(readFile(models / "frame.rpt")).back(), "END");
  EXPECT_EQ(questions.unexpected, 0);
}

TEST_F(ReportWindow, AReportThatCannotBeWrittenSaysSo) {
  post::Roptions w(*p, modelfile);
  // The folder does not exist, so the open for writing fails and an error message is shown instead
  // of a report.
  dialogs.saveResults.push_back(path("no such folder/frame.tek"));
  EXPECT_FALSE(w.savereport());
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_TRUE(questions.asked[0].text.startsWith("Error occurred while trying to write the report"));
  EXPECT_EQ(questions.asked[0].icon, pui::Icon::Exclamation);

  // A damaged result file: the lines up to it are written, and the user is told.
  writeFile(m().modelbase + ".RVP", "6,3\r\n1,2,3\r\n");
  ASSERT_TRUE(model::stampresults(m().modelbase));
  w.sectionBoxes[post::kReportDisplacements]->setChecked(true);
  dialogs.saveResults.push_back(path("frame.rpt"));
  EXPECT_TRUE(w.savereport());
  ASSERT_EQ(questions.asked.size(), 2u);
  EXPECT_TRUE(questions.asked[1].text.contains("is incomplete")) << questions.asked[1].text.toStdString();
  EXPECT_EQ(questions.asked[1].icon, pui::Icon::Exclamation);
  // The report stops at the first combination's header, which is the last line written before the
  // missing data.
  EXPECT_EQ(lines(readFile(models / "frame.rpt")).back(), "Loadcombination Name = Comb A");
}

TEST_F(ReportWindow, ViewShowsTheReportLineByLineInAFixedPitchFont) {
  post::Roptions w(*p, modelfile);
  dialogs.saveResults.push_back(path("frame.rpt"));
  ASSERT_TRUE(w.savereport());
  const auto want = lines(readFile(models / "frame.rpt"));

  // A model file chosen in the open dialog shows the report of its name.
  dialogs.openResults.push_back(path("frame.tek"));
  QStringList shown;
  QString caption;
  bool fixed = false;
  // A zero-delay timer fires only once the modal viewer's event loop runs inside the click below.
  // It copies the lines and caption, then clicks Close so that the click returns. If no modal
  // viewer is found, nothing is copied and the size check fails.
  QTimer::singleShot(0, [&] {
    auto* viewer = qobject_cast<post::Help*>(QApplication::activeModalWidget());
    if (!viewer) return;
    caption = viewer->windowTitle();
    for (int i = 0; i < viewer->reportLines->count(); ++i) shown << viewer->reportLines->item(i)->text();
    const QFontMetrics fm(viewer->reportLines->font());
    // Equal widths for six narrow and six wide letters only hold in a fixed-pitch font.
    fixed = fm.horizontalAdvance("iiiiii") == fm.horizontalAdvance("WWWWWW");
    viewer->Closebutton->click();
  });
  w.viewButton->click();
  ASSERT_EQ(dialogs.openAsked.size(), 1u);
  EXPECT_EQ(dialogs.openAsked[0].filter, "All Files (*.*)|*.*|Reports (*.rpt)|*.rpt|FE model (*.tek)|*.tek");
  EXPECT_EQ(dialogs.openAsked[0].filterIndex, 2);
  // Unlike the save dialog, the open dialog starts without a suggested name.
  EXPECT_TRUE(dialogs.openAsked[0].fileName.isEmpty());
  EXPECT_EQ(caption.toStdString(), " Calvorn Report viewer, Reportname: " + (models / "frame").string());
  ASSERT_EQ(shown.size(), static_cast<int>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(shown[static_cast<int>(i)].toStdString(), want[i]);
  EXPECT_TRUE(fixed);

  // Wide lines scroll sideways instead of being cut short.
  {
    // openviewer returns a viewer the caller owns, or null when the file cannot be read.
    std::unique_ptr<post::Help> viewer(w.openviewer(models / "frame.rpt", "frame"));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->reportLines->textElideMode(), Qt::ElideNone);
    viewer->show();
    // Processing events lets the list lay out its items, so the scroll range reflects the widest
    // line.
    QApplication::processEvents();
    EXPECT_GT(viewer->reportLines->horizontalScrollBar()->maximum(), 0);
  }

  // No report of that name, or a cancelled dialog: nothing is shown.
  dialogs.openResults.push_back(path("none.tek"));
  w.viewButton->click();
  // The first click opens "none.tek", but there is no none.rpt, so nothing is shown; the second
  // click finds no scripted result and is a cancel. modelfile still takes the chosen base name.
  w.viewButton->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(modelfile, (models / "none").string());
}

TEST_F(ReportWindow, ViewerFontAndSize) {
  post::Roptions w(*p, modelfile);
  writeFile(models / "empty.rpt", "");
  std::unique_ptr<post::Help> viewer(w.openviewer(models / "empty.rpt", "empty"));
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->reportLines->count(), 0);
  EXPECT_EQ(w.openviewer(models / "none.rpt", "none"), nullptr);

  // "Change Font": the dialog starts from the list's font; cancelling keeps it.
  const QFont before = viewer->reportLines->font();
  // With no scripted font this click is a cancel, yet it is recorded in otherAsked, hence the
  // count of two below.
  viewer->fontbutton->click();
  EXPECT_EQ(viewer->reportLines->font(), before);
  dialogs.fontResults.push_back(pui::FontChoice{"Courier New", 12, true, false});
  viewer->fontbutton->click();
  ASSERT_EQ(dialogs.otherAsked.size(), 2u);
  EXPECT_EQ(dialogs.otherAsked[0], "Change font for report");
  EXPECT_EQ(viewer->reportLines->font().pointSizeF(), 12);
  EXPECT_TRUE(viewer->reportLines->font().bold());

  // The buttons stay 930 twips above the bottom edge; the window keeps its
  // smallest size.
  viewer->show();
  viewer->resize(900, 700);
  QApplication::processEvents();
  // Pixels per twip, at 1440 twips to the inch: at 96 dpi px is 1/15, so 930 twips are 62 px, 1065
  // twips are 71 px, and the smallest size is about 33 by 73 px.
  const double px = viewer->logicalDpiY() / 1440.0;
  EXPECT_NEAR(viewer->fontbutton->y(), viewer->height() - 930 * px, 1);
  EXPECT_EQ(viewer->Closebutton->y(), viewer->fontbutton->y());
  EXPECT_NEAR(viewer->reportLines->height(), viewer->height() - 1065 * px, 1);
  // A 10 by 10 request is clamped to the minimum size.
  viewer->resize(10, 10);
  QApplication::processEvents();
  EXPECT_GE(viewer->height(), static_cast<int>(1100 * px));
  EXPECT_GE(viewer->width(), static_cast<int>(500 * px));
  viewer->Closebutton->click();
  EXPECT_FALSE(viewer->isVisible());
}

TEST_F(ReportWindow, ReadyClosesTheWindow) {
  post::Roptions w(*p, modelfile);
  w.show();
  w.readyButton->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

}  // namespace

namespace {

// Post-Process > "Report..." of the main window.
class ReportMenu : public ReportFolder {
 protected:
  void SetUp() override {
    ReportFolder::SetUp();
    // The config location is saved before it is pointed at the test root, so settings never touch
    // the real ones; TearDown restores or unsets it.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfig = old != nullptr;
    if (old) savedConfig = old;
    // Set before the main window is built, so any settings it reads on start come from this
    // folder.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    w = calvorn::mainwindow(*p);
    ASSERT_TRUE(w->start());
    buildframe();
    saveandopen("frame");
  }
  void TearDown() override {
    // The window is destroyed before the environment is restored and the folder is torn down.
    w.reset();
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    ReportFolder::TearDown();
  }
  std::unique_ptr<shell::Main> w;
  pui::ScriptedDialogs dialogs;
  pui::ScriptedQuestions questions;
  pui::ScopedDialogs scopeD{dialogs};
  pui::ScopedQuestions scopeQ{questions};
  bool hadConfig = false;
  std::string savedConfig;
};

TEST_F(ReportMenu, ReportItemOpensTheOptionsWindowWithItsBoxesClear) {
  // Analysis must run first so that the displacements section has results to write.
  analyse();
  dialogs.saveResults.push_back(QString::fromStdString((models / "frame.tek").string()));
  std::vector<bool> clear;
  for (int round = 0; round < 2; ++round) {
    // Each round queues its check before invoke, which runs the options window modally. It records
    // whether every box starts clear, checks displacements, writes only in round 0, then presses
    // Ready so invoke returns. round is captured by reference and still holds the current value
    // when the timer fires.
    QTimer::singleShot(0, [&] {
      auto* r = qobject_cast<post::Roptions*>(QApplication::activeModalWidget());
      if (!r) return;
      bool none = true;
      for (auto* b : r->sectionBoxes)
        if (b && b->isChecked()) none = false;
      clear.push_back(none);
      r->sectionBoxes[post::kReportDisplacements]->setChecked(true);
      if (round == 0) r->writeButton->click();
      r->readyButton->click();
    });
    w->menus->commands->invoke("post.report");
  }
  // Both rounds start clear, so a new options window does not remember the previous round's boxes.
  EXPECT_EQ(clear, (std::vector<bool>{true, true}));
  // Only round 0 pressed Write, so exactly one save dialog was shown.
  ASSERT_EQ(dialogs.saveAsked.size(), 1u);
  EXPECT_EQ(dialogs.saveAsked[0].fileName.toStdString(), m().modelbase);
  const auto written = lines(readFile(models / "frame.rpt"));
  EXPECT_NE(std::find(written.begin(), written.end(), "******************  DISPLACEMENTS REPORT *******************"),
            written.end());
  // Ready closed both windows, so no modal window is left open.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
