/*
 * Builds and fills the on-screen legend. The constructor lays out the title and kind labels, ten
 * colour boxes, eleven value labels and the combination chooser, placed in twips and converted to
 * pixels. `displegend` (bands) or `legendvalues` (contour lines) then write texts from
 * `legendlabels` and colour the boxes through `fillboxes`. Both paths move the same value labels
 * to different places, so each sets both text and position; the band path shows label 10 and the
 * line path hides it. `clear` empties only the value labels, leaving titles and colours.
 */
#include "post/legendpanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <cmath>

#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "post/contour.h"
#include "post/legend.h"

namespace post {

namespace {

// Design positions in twips: the boxes start 1440 down and repeat every 240, while the value
// labels start 120 twips higher so a label can sit centred on a box edge.
constexpr int kBoxLeft = 120, kBoxTop = 1440, kBoxPitch = 240, kBoxWidth = 855, kBoxHeight = 255;
constexpr int kIndexLeft = 1080, kIndexTop = 1320, kIndexWidth = 975, kIndexHeight = 255;

}  // namespace

int LegendPanel::px(double twips) const { return pui::topixels({twips}, tpp_); }

LegendPanel::LegendPanel(QGroupBox* frame, QComboBox* combo, double twipsperpixel)
    : panel(frame), chooser(combo), tpp_(twipsperpixel > 0 ? twipsperpixel : 15) {
  panel->setTitle("Contour Index");
  panel->setFont(pui::toQFont({"MS Sans Serif", 9.75, true, false}));
  panel->setGeometry(px(1680), px(0), px(2175), px(4695));
  const QFont labelfont = pui::toQFont({"MS Sans Serif", 8.25, true, false});
  auto label = [&](int l, int t, int w, int h) {
    auto* q = new QLabel(panel);
    q->setGeometry(px(l), px(t), px(w), px(h));
    q->setAlignment(Qt::AlignCenter);
    q->setFont(labelfont);
    return q;
  };
  titleLabel = label(120, 240, 1935, 495);
  titleLabel->setWordWrap(true);
  kindLabel = label(120, 840, 1935, 375);
  kindLabel->setWordWrap(true);
  for (int k = 0; k < 10; ++k) {
    colorBoxes[k] = new QWidget(panel);
    colorBoxes[k]->setGeometry(px(kBoxLeft), px(kBoxTop + kBoxPitch * k), px(kBoxWidth), px(kBoxHeight));
    pui::setBackground(colorBoxes[k], 0xFFFFFF);
  }
  const QFont valuefont = pui::toQFont({"MS Sans Serif", 8.25, false, false});
  for (int k = 0; k <= 10; ++k) {
    valueLabels[k] = new QLabel(panel);
    valueLabels[k]->setGeometry(px(kIndexLeft), px(kIndexTop + kBoxPitch * k), px(kIndexWidth),
                           px(kIndexHeight));
    valueLabels[k]->setFont(valuefont);
  }
  combinationLabel = label(120, 3960, 1935, 255);
  combinationLabel->setText("Load Combination");
  if (chooser) {
    chooser->setParent(panel);
    // The chooser is made at least as tall as its size hint, so its text is not clipped when the
    // hint exceeds the design height.
    chooser->setGeometry(px(120), px(4200), px(1935), std::max(px(315), chooser->sizeHint().height()));
    chooser->show();
  }
}

void LegendPanel::fillboxes(const model::Document& p) {
  // Colour index k goes to box 9 - k, so box 9 (lowest) gets colour 0 and box 0 (top) gets colour
  // 9.
  for (int k = 0; k < 10; ++k) pui::setBackground(colorBoxes[9 - k], resultcolor(p.model, k));
}

void LegendPanel::displegend(const model::Document& p, bool elemstress) {
  const model::ShownResult& o = p.results.shown;
  const double dispmin = o.min, dispmax = o.max;
  if (o.contourtype == 1) {
    legendvalues(p, elemstress);
    return;
  }
  titleLabel->setText(QString::fromStdString(legendtitle(o, elemstress)));
  const LegendLabels l = legendlabels(dispmin, dispmax, 0);
  for (int i = 0; i <= 10; ++i) valueLabels[i]->setText(QString::fromStdString(l.text[i]));
  fillboxes(p);
  // each label at the upper edge of its box: the upper bound of its band
  for (int k = 0; k < 10; ++k) {
    const int box = 9 - k;
    // The label is moved 120 twips above its box's top, so its 255-twip height straddles the upper
    // edge. Example: box 3's label goes to 1440 + 720 - 120 = 2040 twips.
    valueLabels[box]->move(px(kIndexLeft), px(kBoxTop + kBoxPitch * box - 120));
  }
  // Label 10 goes to 1320 + 2400 = 3720 twips, close to the foot of the lowest box (3600 + 255),
  // where the minimum belongs.
  valueLabels[10]->move(px(kIndexLeft), px(kIndexTop + kBoxPitch * 10));
  valueLabels[10]->setVisible(true);
  // `!(min <= max)` is also true when either end is NaN, so such a range leaves no numbers.
  if (!(dispmin <= dispmax)) clear();  // no value found: no range to label
}

void LegendPanel::legendvalues(const model::Document& p, bool elemstress) {
  const model::ShownResult& o = p.results.shown;
  const double dispmin = o.min, dispmax = o.max;
  titleLabel->setText(QString::fromStdString(legendtitle(o, elemstress)));
  const LegendLabels l = legendlabels(dispmin, dispmax, 1);
  for (int i = 0; i <= 9; ++i) valueLabels[i]->setText(QString::fromStdString(l.text[i]));
  fillboxes(p);
  // each label level with its box
  for (int k = 0; k < 10; ++k) valueLabels[k]->move(px(kIndexLeft), px(kBoxTop + kBoxPitch * k));
  valueLabels[10]->setVisible(false);
  if (!(dispmin <= dispmax)) clear();
}

void LegendPanel::clear() {
  for (QLabel* l : valueLabels) l->clear();
}

void LegendPanel::setcaption(const std::string& text) { kindLabel->setText(QString::fromStdString(text)); }

void LegendPanel::setlegendcolor(int colview) {
  pui::setBackground(panel, colview);
  for (QLabel* l : {titleLabel, kindLabel, combinationLabel}) pui::setBackground(l, colview);
  for (QLabel* l : valueLabels) pui::setBackground(l, colview);
}

}  // namespace post
