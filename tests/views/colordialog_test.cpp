// The colour settings dialog and the symbol dialog: what their buttons and
// the close box store, lay out and redraw.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "scene.h"
#include "views/colordialog.h"
#include "views/symboldialog.h"

using namespace views;

namespace {

// Both constants are only compared for equality: kGreen is queued as the colour picker's answer,
// and kPurple is written straight into a drawing colour.
constexpr int kGreen = 0x00FF00, kPurple = 0x800080;

// Each value is one user action, replayed in order. PickGreen and PickCancelled queue a picker
// answer before clicking the box. CloseBox shows the dialog and then closes it.
enum class Step { PickGreen, PickCancelled, Ok, Apply, Cancel, CloseBox };

// One scenario. box indexes colorBoxes, and the three counts give how often each hook must fire
// over the whole run.
struct ColorCase {
  const char* name;
  int box;
  std::vector<Step> steps;
  std::optional<int> stored;  // the box's drawing colour afterwards; none: unchanged
  int layouts, legendfonts, redraws;
};

}  // namespace

TEST(ColorDialog, OkApplyCancelAndCloseBox) {
  // Worked case "apply, then cancel": Apply stores green in box 13 and fires layout, legendfont
  // and redraw once each. Cancel adds one more redraw, giving 2, and keeps the applied colour.
  // "Apply twice without a change" fires layout and legendfont on each Apply even though nothing
  // differs.
  const ColorCase cases[] = {
      {"cancel alone changes nothing but redraws", 1, {Step::Cancel}, {}, 0, 0, 1},
      {"OK stores and lays out", 1, {Step::PickGreen, Step::Ok}, kGreen, 1, 0, 1},
      {"view colour through OK", 0, {Step::PickGreen, Step::Ok}, kGreen, 1, 0, 1},
      {"apply, then cancel keeps the applied colour", 13, {Step::PickGreen, Step::Apply, Step::Cancel}, kGreen, 1, 1, 2},
      {"apply twice without a change", 1, {Step::Apply, Step::Apply, Step::Cancel}, {}, 2, 2, 3},
      {"a cancelled colour dialog keeps the box", 1, {Step::PickCancelled, Step::Ok}, {}, 1, 0, 1},
      {"the close box stores nothing", 1, {Step::PickGreen, Step::CloseBox}, {}, 0, 0, 1},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document doc;
    model::setdefaultcolors(doc);
    model::Colors& colors = doc.colors;
    // The copy is taken before the dialog exists, so the checks at the end compare against colours
    // the dialog never touched.
    model::Colors before = colors;
    // The colour picker's answers come from colorResults, taken in the order they were pushed. A
    // nullopt stands for a cancelled picker.
    pui::ScriptedDialogs dialogs;
    pui::ScopedDialogs scope(dialogs);
    Colorset d(colors);
    int layouts = 0, legendfonts = 0, redraws = 0;
    // The value -1 marks a layout hook that never ran. When the hook does run, it records the
    // box's stored colour at that moment, which proves the colour is stored before the layout.
    int colourseenbylayout = -1;
    d.hooks.layout = [&] {
      ++layouts;
      colourseenbylayout = colorof(colors, c.box);
    };
    d.hooks.legendfont = [&] { ++legendfonts; };
    d.hooks.redraw = [&] { ++redraws; };
    for (Step s : c.steps) {
      switch (s) {
        case Step::PickGreen:
          dialogs.colorResults.push_back(kGreen);
          QTest::mouseClick(d.colorBoxes[c.box], Qt::LeftButton);
          // Picking only changes the dialog's own box. The document keeps the old colour until OK
          // or Apply.
          EXPECT_EQ(d.boxcolor(c.box), kGreen);
          EXPECT_EQ(colorof(colors, c.box), colorof(before, c.box));  // not yet stored
          break;
        case Step::PickCancelled:
          dialogs.colorResults.push_back(std::nullopt);
          QTest::mouseClick(d.colorBoxes[c.box], Qt::LeftButton);
          break;
        case Step::Ok: d.okButton->click(); break;
        case Step::Apply: d.applyButton->click(); break;
        case Step::Cancel: d.cancelButton->click(); break;
        case Step::CloseBox:
          d.show();
          d.close();
          break;
      }
    }
    // With no expected value, the box must still hold its colour from before.
    EXPECT_EQ(colorof(colors, c.box), c.stored.value_or(colorof(before, c.box)));
    for (int i = 0; i < kColorBoxes; ++i) {
      if (i != c.box) {
        EXPECT_EQ(colorof(colors, i), colorof(before, i)) << i;
      }
    }
    EXPECT_EQ(layouts, c.layouts);
    EXPECT_EQ(legendfonts, c.legendfonts);
    EXPECT_EQ(redraws, c.redraws);
    // The layout re-applies the colours already stored.
    if (layouts > 0 && c.stored) {
      EXPECT_EQ(colourseenbylayout, *c.stored);
    }
    // Every case ends with OK, Cancel or the close box, so the dialog is hidden afterwards.
    EXPECT_FALSE(d.isVisible());
  }
}

TEST(ColorDialog, BoxesStartFromTheDrawingColours) {
  model::Document doc;
  model::setdefaultcolors(doc);
  doc.colors.colnodelabels = kPurple;
  Colorset d(doc.colors);
  // Box 12 mirrors colnodelabels. Its label and the dialog title are checked as fixed texts.
  EXPECT_EQ(d.boxcolor(12), kPurple);
  EXPECT_EQ(d.colorLabels[12]->text(), "Node labels");
  EXPECT_EQ(d.windowTitle(), "Define Color settings");
}

// ---- symbol sizes -------------------------------------------------------------

TEST(SymbolDialog, ReadyAndCloseBoxStoreTheSizes) {
  struct Case {
    const char* name;
    std::array<const char*, 3> typed;
    bool closebox;
    std::array<double, 3> stored;
    int messages;
  };
  // Surrounding spaces and exponent notation parse as sizes. "abc", "0" and "1,5" are all rejected
  // and the three sizes stay 1. One message is asked, and it quotes at least "abc" and "1,5".
  const Case cases[] = {
      {"unchanged", {"1", "1", "1"}, false, {1, 1, 1}, 0},
      {"a decimal size", {"0.5", " 2 ", "1e-1"}, false, {0.5, 2, 0.1}, 0},
      {"by the close box", {"3", "1", "1"}, true, {3, 1, 1}, 0},
      {"not a size keeps the old one and says so", {"abc", "0", "1,5"}, false, {1, 1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene sc;
    pui::ScriptedQuestions q;
    pui::ScopedQuestions scope(q);
    Symbols d(sc.s);
    // Each field starts by showing the stored size of 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.sizeFields[i]->text(), "1");
    for (int i = 0; i < 3; ++i) d.sizeFields[i]->setText(c.typed[i]);
    // The close box stores the typed sizes just as Ready does.
    if (c.closebox) {
      d.show();
      d.close();
    } else {
      d.readyButton->click();
    }
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sc.doc.options.symboltext[i], c.stored[i]) << i;
    ASSERT_EQ(static_cast<int>(q.asked.size()), c.messages);
    if (c.messages) {
      EXPECT_TRUE(q.asked[0].text.contains("\"abc\"")) << q.asked[0].text.toStdString();
      EXPECT_TRUE(q.asked[0].text.contains("\"1,5\""));
    }
    EXPECT_FALSE(d.isVisible());
  }
}

TEST(SymbolDialog, HalfSizePaintsAtHalfSize) {
  Scene sc;
  // The recorded picture keeps the image's own 96x96 size and carries the 0.5 factor on each axis,
  // with the position 2, 3 passed through.
  sc.s.symbolnormal[0] = QImage(96, 96, QImage::Format_RGB32);
  Symbols d(sc.s);
  d.sizeFields[0]->setText("0.5");
  d.readyButton->click();
  drawsymbol(sc.s, 16, 1, 2, 3);
  const auto pictures = sc.ops(1, "picture");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0], "picture 96x96 2 3 0.5 0.5");
}
