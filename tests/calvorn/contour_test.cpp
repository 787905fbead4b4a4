// The contour display in the real main window on the results of a derbin
// run of the plate example: bands in view 1 and the legend panel.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <memory>

#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "platform/ui/viewbox.h"
#include "post/contourwindow.h"
#include "post/legend.h"
#include "post/postprocess.h"
#include "post/postwindow.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "support/controls.h"
#include "support/derbin_run.h"
#include "support/folders.h"
#include "support/mainwindow.h"
#include "views/viewwidgets.h"

namespace {

class ContourWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    testfolders::installDerbin(app, {"PLAT.ELM"});
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == "plate") fs::copy_file(f.path(), root / f.path().filename());
    base = root / "plate";
    // static solution with all stresses
    writefile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,1,3,0,1,1,1,1\r\n");
    const derbinrun::Outcome run = derbinrun::run(app, 120000, {}, app);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitcode, 0) << run.err;
    ASSERT_TRUE(startwindow());
    w->resize(1280, 900);
    w->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->files->openmodel(base.string()));
    w->viewwidgets->autozoom(1);
  }
  // Pixels of view 1 in colour c.
  int pixels(int c) {
    const QImage img = controls(*w).view1()->surface().image().convertToFormat(QImage::Format_RGB32);
    const QRgb want = qRgb(c & 255, (c >> 8) & 255, (c >> 16) & 255);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++n;
    return n;
  }

  fs::path base;
};

TEST_F(ContourWindowTest, StressBandsAndLegendOfThePlate) {
  post::ContourWindow* cw = parts.post->contour;
  ASSERT_NE(cw, nullptr);
  const int red = post::resultcolor(p->model, 9), blue = post::resultcolor(p->model, 0);
  w->redrawall();
  ASSERT_GT(controls(*w).view1()->surface().image().width(), 100);
  const int plainred = pixels(red), plainblue = pixels(blue);  // the triad's X and Z axes
  w->menus->commands->invoke("post.contour");
  ASSERT_TRUE(w->menus->commands->checked("post.contour"));
  EXPECT_TRUE(p->results.resultsloaded);
  // the highest combined stress at the centre, the lowest along the supported edges
  EXPECT_GT(pixels(red), plainred + 500);
  EXPECT_GT(pixels(blue), plainblue + 500);
  post::LegendPanel& l = *cw->legend;
  EXPECT_FALSE(controls(*w).legendPanel->isHidden());
  EXPECT_EQ(l.titleLabel->text(), "Combined Stress (Von Mises)");
  EXPECT_EQ(l.kindLabel->text(), "Local Nodal Stress Average");
  const post::PostProcess& pp = *parts.post->post;
  const post::LegendLabels want = post::legendlabels(pp.doc.results.shown.min, pp.doc.results.shown.max, 0);
  EXPECT_LT(pp.doc.results.shown.min, pp.doc.results.shown.max);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(l.valueLabels[i]->text().toStdString(), want.text[i]) << i;

  // contour lines: the level legend, no eleventh label; fewer red pixels (lines only)
  const int filledred = pixels(red);
  p->results.shown.contourtype = 1;
  p->results.shown.stresscomp = 7;
  w->redrawall();
  EXPECT_EQ(l.titleLabel->text(), "Bending Stress around X-Axis");
  EXPECT_TRUE(l.valueLabels[10]->isHidden());
  EXPECT_EQ(l.valueLabels[0]->text().toStdString(), post::legendlabels(pp.doc.results.shown.min, pp.doc.results.shown.max, 1).text[0]);
  EXPECT_LT(pixels(red), filledred);
}

}  // namespace
