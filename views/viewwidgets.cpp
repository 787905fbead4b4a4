/*
 * Creates the four view boxes with their bars and zoom buttons and ties them to one shared
 * ViewState: bar moves pan, buttons zoom, and keys typed on the controls go to keycontrol. A
 * layout call applies a twips placement to the boxes, then reads their new pixel size as
 * centimetres for the state's layout, then places and re-centres the bars. The order matters,
 * because the box size must be set before it is read. The bar thickness found for view 1 is kept
 * as the strips that "Auto" must leave uncovered.
 */
#include "views/viewwidgets.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

#include "model/model.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "platform/ui/viewbox.h"

namespace views {

namespace {
// Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
int px(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

ViewControls createviewcontrols(QWidget* parent) {
  ViewControls c;
  QFont buttonfont(pui::mapFontName(QStringLiteral("MS Sans Serif")));
  buttonfont.setPointSizeF(7);
  for (int v = 1; v <= 4; ++v) {
    auto* box = new pui::ViewBox(parent);
    box->setObjectName(QStringLiteral("view%1").arg(v));
    box->setVisible(v == 1);
    c.view[v] = box;
    c.hscrollBar[v] = new QScrollBar(Qt::Horizontal, box);
    c.vscrollBar[v] = new QScrollBar(Qt::Vertical, box);
    c.shrinkButton[v] = new QPushButton(QStringLiteral("-"), box);
    c.fitButton[v] = new QPushButton(QStringLiteral("Auto"), box);
    c.enlargeButton[v] = new QPushButton(QStringLiteral("+"), box);
    for (QPushButton* b : {c.shrinkButton[v], c.fitButton[v], c.enlargeButton[v]}) b->setFont(buttonfont);
  }
  return c;
}

ViewWidgets::ViewWidgets(ViewState& s, const ViewControls& c, QObject* parent)
    : QObject(parent),
      view(c.view),
      hscrollBar(c.hscrollBar),
      vscrollBar(c.vscrollBar),
      shrinkButton(c.shrinkButton),
      fitButton(c.fitButton),
      enlargeButton(c.enlargeButton),
      s_(s) {
  for (int v = 1; v <= 4; ++v) {
    // The state keeps pointers into the boxes, so it must not draw through them once the boxes are
    // destroyed.
    s_.surface[v] = &view[v]->surface();
    for (QWidget* w : std::initializer_list<QWidget*>{hscrollBar[v], vscrollBar[v], shrinkButton[v],
                                                       fitButton[v], enlargeButton[v]})
      w->installEventFilter(this);
    // Each lambda captures v by value, so each control reports its own view number.
    connect(hscrollBar[v], &QScrollBar::valueChanged, this, [this, v] { barchanged(v); });
    connect(vscrollBar[v], &QScrollBar::valueChanged, this, [this, v] { barchanged(v); });
    connect(fitButton[v], &QPushButton::clicked, this, [this, v] { autozoom(v); });
    connect(shrinkButton[v], &QPushButton::clicked, this, [this, v] { zoomin(v); });
    connect(enlargeButton[v], &QPushButton::clicked, this, [this, v] { zoomout(v); });
  }
  // Out-of-range view numbers and null boxes are ignored; update() only schedules a repaint.
  s_.hooks.present = [this](int v) {
    if (v >= 1 && v <= 4 && view[v]) view[v]->update();
  };
}

// The screen of view 1 is used for all four views.
double ViewWidgets::twipsperpixel() const { return pui::twipsperpixel(view[1]); }

void ViewWidgets::applyplacement(const ViewPlacement& p) {
  const double k = twipsperpixel();
  for (int v = 1; v <= 4; ++v) {
    pui::ViewBox* box = view[v];
    box->setVisible(p.visible[v]);
    const Placement& b = p.box[v];
    QRect r = box->geometry();
    // Each placement field is optional, and an unset field keeps the box's current edge or size. A
    // size that converts to 0 pixels becomes 1.
    if (b.left) r.moveLeft(pui::topixels({*b.left}, k));
    if (b.top) r.moveTop(pui::topixels({*b.top}, k));
    if (b.width) r.setWidth(std::max(1, pui::topixels({*b.width}, k)));
    if (b.height) r.setHeight(std::max(1, pui::topixels({*b.height}, k)));
    box->setGeometry(r);
    s_.surface[v]->backColor = s_.colors.colview;
  }
}

void ViewWidgets::setoneview(const WindowMetrics& w) {
  if (setlegendcolor) setlegendcolor();
  outerwidth_ = w.outerwidth;
  const ViewPlacement p = oneviewplacement(w);
  applyplacement(p);
  // The layout is in cm: for example, 600 px at 40 px per cm gives 15 cm.
  const double ppc = view[1]->pixelsPerCm();
  setlayout(s_, Layout{view[1]->width() / ppc, view[1]->height() / ppc, 1, 1});
  s_.options.singleview = true;
  setscrollbars();
}

void ViewWidgets::setfourview(const WindowMetrics& w) {
  if (setlegendcolor) setlegendcolor();
  outerwidth_ = w.outerwidth;
  const ViewPlacement p = fourviewplacement(w);
  applyplacement(p);
  // The layout is only rebuilt when the placement reports a change; otherwise the existing layout
  // stays.
  if (p.changed) {
    s_.options.singleview = false;
    const double ppc = view[1]->pixelsPerCm();
    setlayout(s_, Layout{view[1]->width() / ppc, view[1]->height() / ppc, 0.5, 0.5});
  }
  setscrollbars();
}

void ViewWidgets::setscrollbars() {
  // Only views up to lastview() get their bars placed and reset; the others keep their old
  // geometry.
  const int last = s_.options.lastview();
  for (int v = 1; v <= last; ++v) {
    pui::ViewBox* box = view[v];
    const double ppc = box->pixelsPerCm();
    const ScrollPlacement sp = scrollplacement(box->width() / ppc, box->height() / ppc,
                                               s_.layout.viewwidth, s_.layout.viewheight,
                                               outerwidth_);
    auto place = [ppc](QWidget* w, const Box& b) {
      w->setGeometry(px(b.left * ppc), px(b.top * ppc), std::max(1, px(b.width * ppc)),
                     std::max(1, px(b.height * ppc)));
    };
    // The thickness is taken from view 1 before notecover reads it.
    if (v == 1) {
      barwidth_ = sp.vscroll.width;
      notecover();
    }
    place(vscrollBar[v], sp.vscroll);
    place(hscrollBar[v], sp.hscroll);
    place(shrinkButton[v], sp.zoomin);
    place(fitButton[v], sp.zoom);
    place(enlargeButton[v], sp.zoomout);
    // The bars are re-centred on the picture as it is: these changes are
    // the program's own and must not pan.
    const QSignalBlocker bh(hscrollBar[v]);
    const QSignalBlocker bv(vscrollBar[v]);
    // The range is symmetric, so 0 is the centre: a vmax of 10 gives -10..10.
    vscrollBar[v]->setRange(-sp.vmax, sp.vmax);
    hscrollBar[v]->setRange(-sp.hmax, sp.hmax);
    for (QScrollBar* b : {vscrollBar[v], hscrollBar[v]}) {
      b->setValue(0);
      b->setSingleStep(1);
      b->setPageStep(4);
    }
  }
  // Because of the blockers, barchanged never ran for these resets, so the pan is reset once here
  // for the state.
  resetscroll(s_);
}

void ViewWidgets::showscrollbars(bool on) {
  for (int v = 1; v <= 4; ++v)
    for (QWidget* w : std::initializer_list<QWidget*>{vscrollBar[v], hscrollBar[v], fitButton[v],
                                                       shrinkButton[v], enlargeButton[v]})
      w->setVisible(on);
  notecover();
}

void ViewWidgets::notecover() {
  // The bars and buttons of a view lie along its left and bottom edges,
  // one bar's thickness wide.
  const bool shown = vscrollBar[1] && !vscrollBar[1]->isHidden();
  s_.coverleft = s_.coverbottom = shown ? barwidth_ : 0.0;
}

void ViewWidgets::barchanged(int v) {
  // Both bars of the view are read, whichever one moved.
  scrollpan(s_, v, hscrollBar[v]->value(), vscrollBar[v]->value());
}

void ViewWidgets::autozoom(int v) {
  scaletofit(s_, v);
  drawview(s_, v);
}

void ViewWidgets::zoomin(int v) {
  // The camera is copied, changed and stored back. Note that "-" calls zoomhalf here.
  Camera c = camera(s_, v);
  c.viewzoom = zoomhalf(c.viewzoom);
  storecamera(s_, v, c);
  drawview(s_, v);
  // The bars go back to 0 after every zoom step.
  setscrollbars();
}

void ViewWidgets::zoomout(int v) {
  Camera c = camera(s_, v);
  c.viewzoom = zoomdouble(c.viewzoom);
  storecamera(s_, v, c);
  drawview(s_, v);
  setscrollbars();
}

bool ViewWidgets::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && keycontrol) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    bool horizontal = false;
    // A bar of any view counts as horizontal.
    for (int v = 1; v <= 4; ++v) horizontal = horizontal || watched == hscrollBar[v];
    // On a horizontal bar only Esc is passed on; the arrow keys stay with the bar.
    if (!horizontal || key == Qt::Key_Escape) keycontrol(key);
  }
  // The base filter does not consume the event, so the control still gets every key.
  return QObject::eventFilter(watched, event);
}

}  // namespace views
