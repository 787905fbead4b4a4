// The post-processing in the real main window: the Post-Process menu, the
// combination chooser in the legend panel, the mode field, and the
// deformed shape drawn by the redraw.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <memory>

#include "post/postwindow.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "platform/ui/viewbox.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "support/mainwindow.h"

namespace {

class PostWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(startwindow());
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == "portal") fs::copy_file(f.path(), root / f.path().filename());
    base = root / "portal";
    ASSERT_TRUE(w->files->openmodel(base.string()));
    ASSERT_EQ(p->model.nodecount(), 5);
    // View 1 at scale 1 about the origin, so that a move of 1 mm shows.
    p->model.viewzoom[1] = 1;
    p->model.viewx[1] = p->model.viewy[1] = p->model.viewz[1] = 0;
    // Dead: everything 1 mm down; Wind: the roof 10 mm along X.
    writefile(root / "portal.RVP",
              "5,3\r\n0,0,-1,0,0,0\r\n0,0,-1,0,0,0\r\n0,0,-1,0,0,0\r\n0,0,-1,0,0,0\r\n"
              "0,0,-1,0,0,0\r\n\"END\"\r\n0,0,0,0,0,0\r\n10,0,0,0,0,0\r\n10,0,0,0,0,0\r\n"
              "10,0,0,0,0,0\r\n0,0,0,0,0,0\r\n\"END\"\r\n");
    std::string eig = " 3             5 \r\n 1 \r\n";  // one mode, all at rest
    for (int i = 0; i < 30; ++i) eig += " 0 \r\n";
    writefile(root / "portal.EIG", eig);
  }
  fs::path base;
};

TEST_F(PostWindowTest, DeformedShapeOfTheChosenCombination) {
  w->redrawall();
  const QImage plain = view1();
  w->menus->menupostItem.click(post::kDeformed);
  ASSERT_TRUE(w->menus->menupostItem.checked(post::kDeformed));
  EXPECT_FLOAT_EQ(p->model.nodes(1, 3, 2), -1);
  EXPECT_NE(view1(), plain);  // the displaced wireframe is drawn over the model

  // The chooser in the legend panel lists the combinations; choosing
  // "Dead + Wind" shows 1.35 x Dead + 1.5 x Wind.
  auto* combo = w->legendPanel->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  w->menus->menupostItem.click(post::kContour);
  EXPECT_TRUE(w->legendPanel->isVisibleTo(w.get()));
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(2).toStdString(), "Dead + Wind");
  emit combo->activated(2);
  EXPECT_EQ(p->shared.curcomb, 3);
  EXPECT_FLOAT_EQ(p->model.nodes(1, 3, 0), 15);
  EXPECT_FLOAT_EQ(p->model.nodes(1, 3, 2), -1.35f);
  EXPECT_NEAR(p->shared.maxdisp, std::sqrt(15.0 * 15 + 1.35 * 1.35), 1e-5);
  EXPECT_TRUE(q.asked.empty());
}

TEST_F(PostWindowTest, ModeShapeFieldAndFrames) {
  w->menus->menupostItem.click(post::kModeShape);
  EXPECT_TRUE(w->Modeshapecontrol->isVisibleTo(w.get()));
  EXPECT_FALSE(w->legendPanel->isVisibleTo(w.get()));
  // A mode the file does not have: nothing is read, nothing is said.
  w->modeNumberField->setText("4");
  EXPECT_EQ(parts.post->post->curmode, 1);
  w->menus->menupostItem.click(post::kContour);
  EXPECT_FALSE(w->menus->menupostItem.checked(post::kModeShape));
  EXPECT_FALSE(w->Modeshapecontrol->isVisibleTo(w.get()));
  EXPECT_TRUE(w->legendPanel->isVisibleTo(w.get()));
  EXPECT_TRUE(q.asked.empty());
}

}  // namespace
