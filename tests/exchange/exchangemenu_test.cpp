// The foreign formats in the main window: File > Open of a deck, a PLY
// file and a MOSES file, the "Save Model" writers with their overwrite
// questions, and the "Moses Export Settings" form.
#include <gtest/gtest.h>

#include <QComboBox>

#include "exchange/mosessettings.h"
#include "files/support.h"

namespace {

using filestest::example;
using filestest::slurp;
using shell::SaveResult;

class ExchangeMenu : public filestest::WindowFolder {
 protected:
  void write(const fs::path& f, const std::string& text) { ASSERT_TRUE(pio::atomicWrite(f, text)); }
  // File > Open of `file`, answering No to "Save model ?".
  void open(const fs::path& file) {
    qs.replies = {pui::Answer::No};
    qs.asked.clear();
    ds.openResults = {q(file)};
    w->menus->mnuFileItem.click(1);
  }
  SaveResult saveas(const fs::path& file, std::initializer_list<pui::Answer> replies = {}) {
    qs.replies = replies;
    qs.asked.clear();
    ds.saveResults = {q(file)};
    return files().menusave();
  }
};

TEST_F(ExchangeMenu, PortalThroughACosmosDeck) {
  ASSERT_TRUE(files().openmodel(example("portal").string()));
  ASSERT_EQ(saveas(work / "portal.inp"), SaveResult::Saved);
  EXPECT_TRUE(fs::exists(work / "portal.inp"));
  EXPECT_TRUE(fs::exists(work / "portal.gra"));
  EXPECT_EQ(caption(), "Calvorn: " + (work / "portal").string());

  open(work / "portal.inp");
  EXPECT_EQ(qs.unexpected, 0);
  EXPECT_EQ(m().modelbase, (work / "portal").string());
  ASSERT_EQ(m().nodecount(), 5);
  ASSERT_EQ(m().slotcount(), 4);
  EXPECT_FLOAT_EQ(m().nodes(0, 3, 0), 3000);
  EXPECT_FLOAT_EQ(m().nodes(0, 3, 2), 3000);
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(m().elements(e, 0), 7);
  EXPECT_EQ(m().elements(2, 1), 2);
  EXPECT_EQ(m().elements(2, 2), 3);
  EXPECT_EQ(m().elemgroup[2], 2);
}

TEST_F(ExchangeMenu, ExportAsksForEachFileItReplaces) {
  ASSERT_TRUE(files().openmodel(example("portal").string()));
  write(work / "old.inp", "old deck");
  write(work / "old.gra", "old graphics");
  // Yes for the deck, No for the graphics beside it: nothing is written.
  EXPECT_NE(saveas(work / "old.inp", {pui::Answer::Yes, pui::Answer::No}), SaveResult::Saved);
  ASSERT_EQ(qs.asked.size(), 2u);
  EXPECT_EQ(qs.asked[0].text, "Overwrite existing file?");
  EXPECT_TRUE(qs.asked[1].text.contains("old.gra"));
  EXPECT_EQ(slurp(work / "old.inp"), "old deck");
  EXPECT_EQ(slurp(work / "old.gra"), "old graphics");
  EXPECT_EQ(m().modelbase, example("portal").string());

  write(work / "old.ppo", "old commands");
  EXPECT_NE(saveas(work / "old.ppo", {pui::Answer::No}), SaveResult::Saved);
  EXPECT_EQ(slurp(work / "old.ppo"), "old commands");
  EXPECT_EQ(saveas(work / "old.ppo", {pui::Answer::Yes}), SaveResult::Saved);
  EXPECT_NE(slurp(work / "old.ppo").find("&describe body old\r\n"), std::string::npos);
}

TEST_F(ExchangeMenu, AFailedWriteLeavesNoFile) {
  ASSERT_TRUE(files().openmodel(example("portal").string()));
  {
    filestest::WritesFail fail(work);
    EXPECT_EQ(saveas(work / "gone.inp"), SaveResult::Cancelled);
  }
  ASSERT_FALSE(qs.asked.empty());
  EXPECT_TRUE(qs.asked.back().text.contains("could not be written"));
  EXPECT_EQ(qs.asked.back().icon, pui::Icon::Exclamation);
  EXPECT_FALSE(fs::exists(work / "gone.inp"));
  EXPECT_FALSE(fs::exists(work / "gone.gra"));
}

TEST_F(ExchangeMenu, AFileThatIsRefusedLeavesAnEmptyUntitledModel) {
  ASSERT_TRUE(files().openmodel(example("portal").string()));
  write(work / "bad.ply", "ply\nformat ascii 1.0\nelement vertex 1\nelement face 1\nend_header\n0 0 0\n3 0 1 2\n");
  open(work / "bad.ply");
  ASSERT_EQ(qs.asked.size(), 2u);  // "Save model ?", then the refusal
  const QString said = qs.asked[1].text;
  EXPECT_TRUE(said.contains("bad.ply, line 7")) << said.toStdString();
  EXPECT_EQ(qs.asked[1].icon, pui::Icon::Exclamation);
  EXPECT_EQ(m().nodecount(), 0);
  EXPECT_TRUE(m().modelbase.empty());
}

TEST_F(ExchangeMenu, MosesFileAndItsSettingsForm) {
  write(work / "jacket.DAT", "*A 0 0 0\n*B 0 0 10\n~LEG TUBE 1 1\nBEAM L1 *A *B ~LEG\n");
  open(work / "jacket.DAT");
  ASSERT_EQ(m().slotcount(), 1);
  EXPECT_EQ(m().elements(1, 0), 7);
  EXPECT_EQ(m().elemgroup[1], 2);
  exchange::MosesSettings form(*p);
  EXPECT_EQ(form.windowTitle(), "Moses Export Settings");
  ASSERT_EQ(form.groupList->count(), 2);
  EXPECT_EQ(form.groupList->itemText(0), "GR 1");
  EXPECT_EQ(form.groupList->itemText(1), "~LEG");
}

}  // namespace
