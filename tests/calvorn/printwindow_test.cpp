// Printing from the main window: File > "&Print" to a PDF file, and the
// printed legend of a contour plot, which names the combination on show
// and stands where the legend panel stands in view 1.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPrinter>

#include "model/resultstamp.h"
#include "post/postwindow.h"
#include "support/controls.h"
#include "views/scene.h"
#include "support/mainwindow.h"
#include "views/print.h"
#include "views/viewstate.h"

namespace {

// The printer dialog answered with "Print to file".
struct PdfDialogs : pui::ScriptedDialogs {
  QString file;
  bool printer(QPrinter& p) override {
    otherAsked.push_back("printer");
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(file);
    return true;
  }
};

class PrintWindowTest : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
  }
  // The portal with displacements of its three combinations, shown as a
  // contour plot of "Wind".
  void portalcontours() {
    openexample("portal");
    if (HasFatalFailure()) return;
    writefile(models / "portal.RVP",
              "5,3\r\n0,0,-1,0,0,0\r\n0,0,-1,0,0,0\r\n0,0,-1,0,0,0\r\n0,0,-1,0,0,0\r\n"
              "0,0,-1,0,0,0\r\n\"END\"\r\n0,0,0,0,0,0\r\n10,0,0,0,0,0\r\n10,0,0,0,0,0\r\n"
              "10,0,0,0,0,0\r\n0,0,0,0,0,0\r\n\"END\"\r\n");
    ASSERT_TRUE(model::stampresults(models / "portal"));
    p->results.shown.data = 1;  // displacements
    w->menus->commands->invoke("post.contour");
    auto* combo = parts.post->combinationChooser;
    ASSERT_EQ(combo->count(), 3);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_EQ(combo->currentText(), "Wind");
  }
  qint64 printpdf(const QString& name) {
    PdfDialogs pdf;
    pdf.file = QString::fromStdString((root / name.toStdString()).string());
    pui::ScopedDialogs scope(pdf);
    w->menus->commands->invoke("file.print");
    EXPECT_EQ(pdf.otherAsked.size(), 1u);
    QFile f(pdf.file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = f.read(5);
    EXPECT_EQ(head, "%PDF-");
    return f.size();
  }
};

}  // namespace

TEST_F(PrintWindowTest, PrintToFileWritesOnePageWithTheDrawing) {
  const qint64 blank = printpdf("blank.pdf");
  ASSERT_GT(blank, 0);
  portalcontours();
  const views::Layout screen = views::layoutof(*w->viewstate);
  const qint64 drawing = printpdf("portal.pdf");
  // The page holds the model, its contours and the legend: far more than
  // the axis triad of the empty model.
  EXPECT_GT(drawing, blank + 1000);
  QFile f(QString::fromStdString((root / "portal.pdf").string()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);
  // the screen is as it was
  const views::Layout after = views::layoutof(*w->viewstate);
  EXPECT_EQ(after.viewwidth, screen.viewwidth);
  EXPECT_EQ(after.scalex, screen.scalex);
  EXPECT_EQ(w->viewstate->printing, 0);
  EXPECT_EQ(p->options.drawscale, p->options.basescale);
  EXPECT_TRUE(q.asked.empty());
}

TEST_F(PrintWindowTest, PrintedLegendNamesTheCombinationWhereThePanelStands) {
  portalcontours();
  // the panel dragged to the lower right corner of view 1
  QWidget* view = controls(*w).view1();
  QGroupBox* panel = controls(*w).legendPanel;
  panel->move(view->width() - panel->width(), view->height() - panel->height());
  pui::RecordingSurface page(20, 30);
  views::printdrawing(*w->viewstate, page);

  std::vector<std::string> texts;
  for (const auto& op : testscene::ops(page, "print")) texts.push_back(op.substr(op.find('"')));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\"Wind\""), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\"Stress Index\""), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "\"Load Case 1\""), texts.end());
  // the legend box ends at the lower right corner of the page
  std::vector<double> frame;
  for (const auto& op : testscene::ops(page, "box"))
    if (op.ends_with("#000000")) frame = numbers(op);
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_NEAR(frame[2], 20, 1e-3);
  EXPECT_NEAR(frame[3], 30, 1e-3);
  EXPECT_NEAR(frame[0], 20.0 * panel->x() / view->width(), 1e-3);
  EXPECT_NEAR(frame[1], 30.0 * panel->y() / view->height(), 1e-3);
  EXPECT_TRUE(q.asked.empty());
}

// The panel dragged over the middle of view 1, where the portal is drawn:
// the printed legend goes where it covers none of the drawing, and is
// drawn after it (nothing drawn later runs through it).
TEST_F(PrintWindowTest, PrintedLegendCoversNoneOfTheModel) {
  portalcontours();
  // a window of a screen's size, whose legend panel is a small part of view 1
  w->resize(1280, 960);
  w->show();
  QApplication::processEvents();
  QWidget* view = controls(*w).view1();
  QGroupBox* panel = controls(*w).legendPanel;
  panel->move((view->width() - panel->width()) / 2, (view->height() - panel->height()) / 2);
  pui::RecordingSurface page(20, 30);
  views::printdrawing(*w->viewstate, page);
  std::size_t frameat = page.ops.size();
  std::vector<double> frame;
  for (std::size_t i = 0; i < page.ops.size(); ++i)
    if (page.ops[i].rfind("box ", 0) == 0 && page.ops[i].ends_with("#000000")) {
      frame = numbers(page.ops[i]);
      frameat = i;
    }
  ASSERT_EQ(frame.size(), 4u);
  pui::Covered model;
  for (std::size_t i = 0; i < frameat; ++i) {
    const std::vector<double> n = numbers(page.ops[i]);
    if (page.ops[i].rfind("line ", 0) == 0 && n.size() >= 4) model.segments.push_back({n[0], n[1], n[2], n[3]});
  }
  ASSERT_GT(model.segments.size(), 10u);
  EXPECT_EQ(model.within({frame[0], frame[1], frame[2], frame[3]}), 0u);
  for (std::size_t i = frameat + 1; i < page.ops.size(); ++i)
    EXPECT_TRUE(page.ops[i].rfind("print ", 0) == 0 || page.ops[i].rfind("box-filled ", 0) == 0) << page.ops[i];
}
