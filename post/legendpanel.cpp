#include "post/legendpanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <cmath>

#include "platform/ui/fonts.h"
#include "post/contour.h"
#include "post/legend.h"

namespace post {

namespace {

void setbackground(QWidget* w, int color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, pui::toQColor(color));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

constexpr int kBoxLeft = 120, kBoxTop = 1440, kBoxPitch = 240, kBoxWidth = 855, kBoxHeight = 255;
constexpr int kIndexLeft = 1080, kIndexTop = 1320, kIndexWidth = 975, kIndexHeight = 255;

}  // namespace

int LegendPanel::px(double twips) const { return static_cast<int>(std::lround(twips / tpp_)); }

LegendPanel::LegendPanel(QGroupBox* frame, QComboBox* combo, double twipsperpixel)
    : Frame1(frame), Combo1(combo), tpp_(twipsperpixel > 0 ? twipsperpixel : 15) {
  Frame1->setTitle("Contour Index");
  Frame1->setFont(pui::toQFont({"MS Sans Serif", 9.75, true, false}));
  Frame1->setGeometry(px(1680), px(0), px(2175), px(4695));
  const QFont labelfont = pui::toQFont({"MS Sans Serif", 8.25, true, false});
  auto label = [&](int l, int t, int w, int h) {
    auto* q = new QLabel(Frame1);
    q->setGeometry(px(l), px(t), px(w), px(h));
    q->setAlignment(Qt::AlignCenter);
    q->setFont(labelfont);
    return q;
  };
  sLabel2 = label(120, 240, 1935, 495);
  sLabel2->setWordWrap(true);
  slabel3 = label(120, 840, 1935, 375);
  slabel3->setWordWrap(true);
  for (int k = 0; k < 10; ++k) {
    Picture1[k] = new QWidget(Frame1);
    Picture1[k]->setGeometry(px(kBoxLeft), px(kBoxTop + kBoxPitch * k), px(kBoxWidth), px(kBoxHeight));
    setbackground(Picture1[k], 0xFFFFFF);
  }
  const QFont valuefont = pui::toQFont({"MS Sans Serif", 8.25, false, false});
  for (int k = 0; k <= 10; ++k) {
    sindex[k] = new QLabel(Frame1);
    sindex[k]->setGeometry(px(kIndexLeft), px(kIndexTop + kBoxPitch * k), px(kIndexWidth),
                           px(kIndexHeight));
    sindex[k]->setFont(valuefont);
  }
  sLabel7 = label(120, 3960, 1935, 255);
  sLabel7->setText("Load Combination");
  if (Combo1) {
    Combo1->setParent(Frame1);
    Combo1->setGeometry(px(120), px(4200), px(1935), std::max(px(315), Combo1->sizeHint().height()));
    Combo1->show();
  }
}

void LegendPanel::fillboxes(const model::Document& p) {
  for (int k = 0; k < 10; ++k) setbackground(Picture1[9 - k], resultcolor(p.model, k));
}

void LegendPanel::displegend(const model::Document& p, double dispmin, double dispmax, bool elemstress) {
  if (p.options.contourtype == 1) {
    legendvalues(p, dispmin, dispmax, elemstress);
    return;
  }
  const model::Options& o = p.options;
  sLabel2->setText(QString::fromStdString(legendtitle(o.poststressmode, o.stresscomp, o.dispcomp, elemstress)));
  const LegendLabels l = legendlabels(dispmin, dispmax, 0);
  for (int i = 0; i <= 10; ++i) sindex[i]->setText(QString::fromStdString(l.text[i]));
  fillboxes(p);
  // each label at the upper edge of its box: the upper bound of its band
  for (int k = 0; k < 10; ++k) {
    const int box = 9 - k;
    sindex[box]->move(px(kIndexLeft), px(kBoxTop + kBoxPitch * box - 120));
  }
  sindex[10]->move(px(kIndexLeft), px(kIndexTop + kBoxPitch * 10));
  sindex[10]->setVisible(true);
  if (!(dispmin <= dispmax)) clear();  // no value found: no range to label
}

void LegendPanel::legendvalues(const model::Document& p, double dispmin, double dispmax, bool elemstress) {
  const model::Options& o = p.options;
  sLabel2->setText(QString::fromStdString(legendtitle(o.poststressmode, o.stresscomp, o.dispcomp, elemstress)));
  const LegendLabels l = legendlabels(dispmin, dispmax, 1);
  for (int i = 0; i <= 9; ++i) sindex[i]->setText(QString::fromStdString(l.text[i]));
  fillboxes(p);
  // each label level with its box
  for (int k = 0; k < 10; ++k) sindex[k]->move(px(kIndexLeft), px(kBoxTop + kBoxPitch * k));
  sindex[10]->setVisible(false);
  if (!(dispmin <= dispmax)) clear();
}

void LegendPanel::clear() {
  for (QLabel* l : sindex) l->clear();
}

void LegendPanel::setcaption(const std::string& text) { slabel3->setText(QString::fromStdString(text)); }

void LegendPanel::setlegendcolor(int colview) {
  setbackground(Frame1, colview);
  for (QLabel* l : {sLabel2, slabel3, sLabel7}) setbackground(l, colview);
  for (QLabel* l : sindex) setbackground(l, colview);
}

}  // namespace post
