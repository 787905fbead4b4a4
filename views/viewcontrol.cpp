/*
 * Dialog that edits the camera fields and the element set of one of four views at a time. The
 * values live in the model's per-view arrays and in viewsets; showvalues copies the settings of
 * `editview` into the controls, and getvalues validates them and writes them back. Clicking a
 * preview box first stores the edited view and then loads the other one. Picking a view's elements
 * hides the dialog in ViewPick mode, and the host shows the same dialog again, whose onShown takes
 * the picks. ViewControlHost owns the dialog through a QPointer, and the noted copy view lives in
 * the host so that it outlives the dialog.
 */
#include "views/viewcontrol.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"
#include "platform/ui/fonts.h"
#include "platform/ui/place.h"
#include "platform/ui/questions.h"
#include "views/viewstate.h"

namespace views {

namespace {

// Indexed by ViewField. The trailing space of "Distance " is trimmed in the rejection message.
const char* const kCaptions[kViewFields] = {
    "X coordinate", "Y coordinate", "Z coordinate", "Vertical",           "Horizontal",
    "Scale",        "AW",           "Distance ",    "View Depth",         "Unit Vector Length",
    "Elements in the set"};

// What each field accepts, for the message of a rejected text.
const char* acceptedtext(int f) {
  // The wording matches the rules that viewfieldnumber applies to each field.
  switch (f) {
    case kScale: return "a number greater than 0";
    case kUnitLength: return "a number greater than 0 and not greater than 2";
    case kElementCount: return "a whole number";
    default: return "a number";
  }
}

// The angle presets: "Vertical", "Horizontal" in degrees.
constexpr double kPresets[4][2] = {{45, 45}, {90, -90}, {0, 90}, {0, 0}};

// The preview area in twips: one box, or four of half its size.
constexpr double kPreviewWidth = 3135, kPreviewHeight = 2175;
// Grey 192 in each byte, in the r + 256·g + 65536·b packing. It is the background of the preview
// boxes not being edited.
constexpr int kGrey = 192 + 256 * 192 + 65536 * 192;

}  // namespace

// An out-of-range field number gives an empty caption.
const char* viewfieldcaption(int f) { return f >= 0 && f < kViewFields ? kCaptions[f] : ""; }

double todegrees(float radians) { return static_cast<double>(radians) * 180 / std::numbers::pi; }

// A parsed text must be finite first. The unit length and the count return before the FLT_MAX
// test, since they are stored as a double and an int. For example, "2.5" for the unit length is
// rejected, and "3.5" for the count is rejected.
std::optional<double> viewfieldnumber(int f, const std::string& text) {
  double v = 0;
  if (!pio::parseNumber(text, v) || !std::isfinite(v)) return std::nullopt;
  switch (f) {
    case kUnitLength:
      if (!(v > 0 && v <= 2)) return std::nullopt;
      return v;
    case kElementCount:
      if (v != std::floor(v) || std::fabs(v) > INT_MAX) return std::nullopt;
      return v;
    case kScale:
      // also above 0 once held in single precision
      if (!(v > 0) || !(static_cast<float>(v) > 0)) return std::nullopt;
      break;
    default: break;
  }
  // For example, 1e39 is finite as a double but does not fit a float, so it is rejected.
  if (std::fabs(v) > FLT_MAX) return std::nullopt;  // the camera tables hold singles
  return v;
}

// ---- the dialog ----------------------------------------------------------------

ViewControl::ViewControl(ViewState& state, int& copyview, QWidget* parent)
    : QDialog(parent), s(state), copyview_(copyview) {
  setWindowTitle("View");
  // The widgets must exist before any values are filled in.
  build();
  // The controls from the views' settings, view 1 first.
  editview = 1;
  fillgroups();
  showvalues();
  if (s.options.singleview)
    setonepreview();
  else
    setfourpreview();
}

ViewControl::~ViewControl() = default;

void ViewControl::build() {
  for (int f = 0; f < kViewFields; ++f) {
    // The filter lets leaving a field validate its text.
    fields[f] = new QLineEdit(this);
    fields[f]->installEventFilter(this);
  }
  // Places the caption in column 0, the field in column 1 and the optional unit in column 2.
  auto row = [this](QGridLayout* g, int r, int f, const char* unit = nullptr) {
    g->addWidget(new QLabel(kCaptions[f], g->parentWidget()), r, 0);
    g->addWidget(fields[f], r, 1);
    if (unit) g->addWidget(new QLabel(unit, g->parentWidget()), r, 2);
  };

  auto* pointFrame = new QGroupBox("View point", this);
  auto* pg = new QGridLayout(pointFrame);
  row(pg, 0, kViewX);
  row(pg, 1, kViewY);
  row(pg, 2, kViewZ);

  auto* angleFrame = new QGroupBox("View angle", this);
  auto* ag = new QGridLayout(angleFrame);
  row(ag, 0, kElevation, "Deg");
  row(ag, 1, kAzimuth, "Deg");
  auto* presets = new QHBoxLayout;
  const char* const names[4] = {"ISO", "X-Y", "X-Z", "Y-Z"};
  for (int k = 0; k < 4; ++k) {
    presetButtons[k] = new QPushButton(names[k], angleFrame);
    presets->addWidget(presetButtons[k]);
    connect(presetButtons[k], &QPushButton::clicked, this, [this, k] { onPreset(k); });
  }
  // The preset buttons span all three columns under the angles.
  ag->addLayout(presets, 2, 0, 1, 3);

  auto* settingsFrame = new QGroupBox("View Settings", this);
  auto* sg = new QGridLayout(settingsFrame);
  row(sg, 0, kScale);
  row(sg, 1, kAW);
  row(sg, 2, kDistance);
  row(sg, 3, kDepth);
  row(sg, 4, kUnitLength);

  auto* setFrame = new QGroupBox("Define elements to view", this);
  auto* eg = new QGridLayout(setFrame);
  const char* const options[3] = {"All elements", "Group", "Selection"};
  for (int i = 0; i < 3; ++i) {
    setButtons[i] = new QRadioButton(options[i], setFrame);
    eg->addWidget(setButtons[i], i, 0);
    connect(setButtons[i], &QRadioButton::clicked, this, [this, i] { onSetOption(i); });
  }
  groupChooser = new QComboBox(setFrame);
  groupChooser->setEditable(true);
  groupChooser->installEventFilter(this);
  // activated fires only on a user's choice, not when the list is changed in code.
  connect(groupChooser, QOverload<int>::of(&QComboBox::activated), this, [this](int) { onGroupChosen(); });
  eg->addWidget(groupChooser, 1, 1);
  // The count field sits beside "All elements".
  eg->addWidget(fields[kElementCount], 0, 1);
  selectButton = new QPushButton("Select", setFrame);
  eg->addWidget(selectButton, 2, 1);

  auto* previewArea = new QWidget(this);
  const double tpp = 15;
  // At 15 twips per pixel the area is 209 by 145 pixels.
  previewArea->setFixedSize(static_cast<int>(kPreviewWidth / tpp), static_cast<int>(kPreviewHeight / tpp));
  for (int n = 1; n <= 4; ++n) {
    previewBoxes[n] = new QFrame(previewArea);
    previewBoxes[n]->setFrameShape(QFrame::Box);
    previewBoxes[n]->installEventFilter(this);
  }
  editedViewLabel = new QLabel(this);
  QFont bold = editedViewLabel->font();
  bold.setBold(true);
  editedViewLabel->setFont(bold);
  singleButton = new QPushButton("Single", this);
  multiButton = new QPushButton("Multi", this);
  autoscaleButton = new QPushButton("Autoscale", this);
  auto* typeFrame = new QGroupBox("View type", this);
  copyButton = new QPushButton("Copy", typeFrame);
  pasteButton = new QPushButton("Paste", typeFrame);
  auto* tl = new QHBoxLayout(typeFrame);
  tl->addWidget(copyButton);
  tl->addWidget(pasteButton);
  showButton = new QPushButton("Show", this);
  okButton = new QPushButton("OK", this);

  for (QPushButton* b : {singleButton, multiButton, autoscaleButton, copyButton, pasteButton, showButton,
                         selectButton, okButton, presetButtons[0], presetButtons[1], presetButtons[2],
                         presetButtons[3]})
    b->setAutoDefault(false);
  connect(singleButton, &QPushButton::clicked, this, [this] { onSingle(); });
  connect(multiButton, &QPushButton::clicked, this, [this] { onMulti(); });
  connect(autoscaleButton, &QPushButton::clicked, this, [this] { onAutoscale(); });
  connect(copyButton, &QPushButton::clicked, this, [this] { onCopy(); });
  connect(pasteButton, &QPushButton::clicked, this, [this] { onPaste(); });
  connect(showButton, &QPushButton::clicked, this, [this] { onShow(); });
  connect(selectButton, &QPushButton::clicked, this, [this] { onSelect(); });
  connect(okButton, &QPushButton::clicked, this, [this] { onOk(); });

  auto* left = new QVBoxLayout;
  left->addWidget(pointFrame);
  left->addWidget(angleFrame);
  left->addWidget(settingsFrame);
  auto* right = new QVBoxLayout;
  right->addWidget(editedViewLabel);
  right->addWidget(previewArea);
  auto* layoutButtons = new QHBoxLayout;
  layoutButtons->addWidget(singleButton);
  layoutButtons->addWidget(multiButton);
  layoutButtons->addWidget(autoscaleButton);
  right->addLayout(layoutButtons);
  right->addWidget(typeFrame);
  right->addWidget(setFrame);
  right->addStretch(1);
  auto* last = new QHBoxLayout;
  last->addWidget(showButton);
  last->addStretch(1);
  last->addWidget(okButton);
  right->addLayout(last);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addLayout(right);
}

bool ViewControl::eventFilter(QObject* o, QEvent* e) {
  // A left press on a preview box switches the edited view and is consumed.
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    for (int n = 1; n <= 4; ++n)
      if (o == previewBoxes[n]) {
        onPreviewClicked(n);
        return true;
      }
  }
  if (e->type() == QEvent::FocusOut || e->type() == QEvent::FocusIn) {
    // a drop-down list taking the focus is no leaving
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    // After done() sets unloaded_, focus changes during teardown neither validate fields nor
    // change the element set.
    if (reason != Qt::PopupFocusReason && !unloaded_) {
      if (e->type() == QEvent::FocusOut) {
        for (int f = 0; f < kViewFields; ++f)
          if (o == fields[f]) onFieldLeft(f);
        if (o == groupChooser) onGroupChosen();
      } else if (o == groupChooser) {
        // Entering the group box switches the view to the "Group" option.
        onGroupEntered();
      }
    }
  }
  return QDialog::eventFilter(o, e);
}

// ---- the settings of a view --------------------------------------------------

double ViewControl::stored(int f, int v) const {
  // Most values are per view, indexed by v. The unit length is one option shared by all views.
  const model::Model& m = *s.m;
  switch (f) {
    case kViewX: return m.viewx[v];
    case kViewY: return m.viewy[v];
    case kViewZ: return m.viewz[v];
    case kElevation: return todegrees(m.viewelev[v]);
    case kAzimuth: return todegrees(m.viewazim[v]);
    case kScale: return m.viewzoom[v];
    case kAW: return m.viewaw[v];
    case kDistance: return m.viewdist[v];
    case kDepth: return m.viewdepth[v];
    case kUnitLength: return s.options.unitlength;
    case kElementCount: return s.viewsets.viewcount[v];
    default: return 0;
  }
}

void ViewControl::store(int f, int v, double x) {
  model::Model& m = *s.m;
  // The camera tables hold floats, the angles go in through degtorad, the unit length stays a
  // double and the count is truncated to an int.
  const float single = static_cast<float>(x);
  switch (f) {
    case kViewX: m.viewx[v] = single; break;
    case kViewY: m.viewy[v] = single; break;
    case kViewZ: m.viewz[v] = single; break;
    case kElevation: m.viewelev[v] = degtorad(x); break;
    case kAzimuth: m.viewazim[v] = degtorad(x); break;
    case kScale: m.viewzoom[v] = single; break;
    case kAW: m.viewaw[v] = single; break;
    case kDistance: m.viewdist[v] = single; break;
    case kDepth: m.viewdepth[v] = single; break;
    case kUnitLength: s.options.unitlength = x; break;
    case kElementCount: s.viewsets.viewcount[v] = static_cast<int>(x); break;
    default: break;
  }
}

QString ViewControl::storedtext(int f, int v) const {
  const double x = stored(f, v);
  if (f == kElementCount) return QString::number(static_cast<int>(x));
  // The shortest text from the usual digits (7 for singles, the angles
  // among them, 15 for the unit length) up that reads back as the stored
  // value, so that storing the fields again never moves a camera.
  const bool single = f != kUnitLength;
  // For example, for 0.1f the stored value reads as 0.10000000149…; 7 digits give "0.1", which
  // becomes 0.1f again, so "0.1" is shown. When no width matches, the 9- or 17-digit text is kept.
  const int first = single ? 7 : 15, last = single ? 9 : 17;
  std::string text;
  for (int digits = first; digits <= last; ++digits) {
    text = pio::generalNumber(x, digits);
    double back = 0;
    if (!pio::parseNumber(text, back)) break;
    // Angles are compared after degtorad because that conversion is what store would write.
    const bool same = f == kElevation || f == kAzimuth ? degtorad(back) == degtorad(x)
                      : single                          ? static_cast<float>(back) == static_cast<float>(x)
                                                        : back == x;
    if (same) break;
  }
  return QString::fromStdString(text);
}

int ViewControl::groupcount() const {
  const model::Model& m = *s.m;
  // Group names start at index 1, so only size()-1 of them exist. The result is never negative.
  return std::max(0, std::min<int>(m.groupcount(), static_cast<int>(m.groupname.size()) - 1));
}

void ViewControl::fillgroups() {
  // The text typed or shown stays: it names the group of the edited view.
  const QString text = groupChooser->currentText();
  const QSignalBlocker block(groupChooser);
  // clear() also empties the edit text, so the saved text is put back afterwards.
  groupChooser->clear();
  for (int g = 1; g <= groupcount(); ++g) groupChooser->addItem(QString::fromStdString(s.m->groupname[g]));
  groupChooser->setEditText(text);
}

void ViewControl::setoption(int i) {
  // An out-of-range option falls back to "All elements". Checking one button unchecks the others
  // of the group.
  if (i < 0 || i > 2) i = 0;
  const QSignalBlocker block(setButtons[i]);
  setButtons[i]->setChecked(true);
}

int ViewControl::setindex() const {
  for (int i = 0; i < 3; ++i)
    if (setButtons[i]->isChecked()) return i;
  // If no button is checked, the result is 0.
  return 0;
}

void ViewControl::showvalues() {
  const int v = editview;
  for (int f = 0; f < kViewFields; ++f) fields[f]->setText(storedtext(f, v));
  const int g = s.viewsets.viewgroup[v];
  const QSignalBlocker block(groupChooser);
  // A group number that names no known group shows as blank.
  groupChooser->setEditText(g >= 1 && g <= groupcount() ? QString::fromStdString(s.m->groupname[g]) : QString());
  setoption(s.viewsets.viewset[v]);
}

void ViewControl::getvalues() {
  const int v = editview;
  for (int f = 0; f < kViewFields; ++f) {
    if (f == kElementCount) continue;
    // Each field goes through onFieldLeft first, so a rejected text is reset, with a message,
    // before it would be parsed.
    onFieldLeft(f);  // a rejected text is back at the stored value
    if (const auto x = viewfieldnumber(f, fields[f]->text().toStdString())) store(f, v, *x);
  }
  // An empty group box clears the view's group.
  if (groupChooser->currentText().isEmpty()) {
    s.viewsets.viewgroup[v] = 0;
  } else {
    getvgroup();
  }
  s.viewsets.viewset[v] = setindex();
  // The count is read from its field after the set option and group are stored, so the field's
  // text is what stays in viewcount.
  onFieldLeft(kElementCount);
  if (const auto x = viewfieldnumber(kElementCount, fields[kElementCount]->text().toStdString()))
    store(kElementCount, v, *x);
}

void ViewControl::getvgroup() {
  // A matching name becomes the document's current group, and the last match wins if names repeat.
  // Unmatched text leaves curgroup as it was, and that value becomes the view's group.
  const std::string text = groupChooser->currentText().toStdString();
  if (!text.empty())
    for (int g = 1; g <= groupcount(); ++g)
      if (s.m->groupname[g] == text) s.doc.current.curgroup = g;
  s.viewsets.viewgroup[editview] = s.doc.current.curgroup;
}

void ViewControl::noteselview(int v) {
  if (v < 1 || v > 4) return;
  model::Model& m = *s.m;
  auto& flags = s.doc.work.elemviewflag;
  // The view's flags and count are rebuilt from scratch. With no flag row for v, nslots is 0 and
  // nothing gets marked.
  s.viewsets.viewset[v] = setindex();
  s.viewsets.viewcount[v] = 0;
  const int nslots = flags.inbounds(v, 0) ? flags.ubound1() : 0;
  for (int e = 1; e <= nslots; ++e) flags(v, e) = 0;
  if (s.viewsets.viewset[v] == 1) {
    getvgroup();
    // The smallest of these bounds keeps every index valid in each table. Element slots whose
    // column 0 is 0 are skipped.
    const int last = std::min({m.slotcount(), nslots, m.elements.ubound0(), static_cast<int>(m.elemgroup.size()) - 1});
    for (int e = 1; e <= last; ++e) {
      if (m.elements(e, 0) == 0 || m.elemgroup[e] != s.doc.current.curgroup) continue;
      flags(v, e) = 1;
      ++s.viewsets.viewcount[v];
    }
  } else {
    // Any option other than "Group" marks the selected elements.
    const auto& sel = s.doc.selection.selelems;
    // sel[0] holds the count, clamped to the entries present. For example, {3, 7, 7, 12} with 12 ≤
    // nslots marks 7 and 12, giving a count of 2.
    const int count = sel.empty() ? 0 : std::min<int>(sel[0], static_cast<int>(sel.size()) - 1);
    for (int i = 1; i <= count; ++i) {
      const int e = sel[i];
      if (e < 1 || e > nslots || flags(v, e)) continue;  // no element slot, or twice
      flags(v, e) = 1;
      ++s.viewsets.viewcount[v];
    }
  }
}

// ---- preview ----------------------------------------------------------------

void ViewControl::onPreviewClicked(int n) {
  if (n < 1 || n > 4) return;
  // The edited view is stored first, so its typed values are not lost when switching.
  getvalues();
  editview = n;
  for (int k = 1; k <= 4; ++k) pui::setBackground(previewBoxes[k], k == n ? s.colors.colview : kGrey);
  editedViewLabel->setText(QString("View settings for view %1").arg(n));
  showvalues();
}

void ViewControl::setonepreview() {
  onPreviewClicked(1);
  const double tpp = 15;
  // Box 1 fills the whole 209×145 area, and the other boxes are hidden.
  previewBoxes[1]->setGeometry(0, 0, static_cast<int>(kPreviewWidth / tpp), static_cast<int>(kPreviewHeight / tpp));
  previewBoxes[1]->show();
  for (int n = 2; n <= 4; ++n) previewBoxes[n]->hide();
}

void ViewControl::setfourpreview() {
  onPreviewClicked(1);
  const double tpp = 15;
  // Each box is 104×72 pixels, since 104.5 and 72.5 are truncated.
  const int w = static_cast<int>(kPreviewWidth / 2 / tpp), h = static_cast<int>(kPreviewHeight / 2 / tpp);
  // view 1 top left, 2 top right, 3 bottom left, 4 bottom right
  for (int n = 1; n <= 4; ++n) {
    // For example, n = 4 gives x = 1·104 and y = 1·72, the bottom-right box.
    previewBoxes[n]->setGeometry((n - 1) % 2 * w, (n - 1) / 2 * h, w, h);
    previewBoxes[n]->show();
  }
}

// ---- buttons ----------------------------------------------------------------

void ViewControl::onPreset(int k) {
  if (k < 0 || k > 3) return;
  // Only the texts change; they are stored when getvalues next runs.
  fields[kElevation]->setText(QString::fromStdString(pio::generalNumber(kPresets[k][0], 15)));
  fields[kAzimuth]->setText(QString::fromStdString(pio::generalNumber(kPresets[k][1], 15)));
}

// A layout changed starts its views from empty pictures: they are drawn
// at once, not only when the dialog closes.
void ViewControl::onSingle() {
  // The layout hook runs first, so the preview and the redraw follow the new layout.
  if (hooks.setoneview) hooks.setoneview();
  setonepreview();
  onPreviewClicked(1);
  redraw(s);
}

void ViewControl::onMulti() {
  getvalues();
  // The four views are fitted in the layout they are drawn in.
  if (hooks.setfourview) hooks.setfourview();
  // The fit runs after the layout hook, so each scale suits the quarter-size view area.
  for (int v = 1; v <= 4; ++v) scaletofit(s, v);
  showvalues();
  setfourpreview();
  redraw(s);
}

void ViewControl::onAutoscale() {
  getvalues();
  // Typed values are stored first so the fit starts from them. The view is not redrawn here.
  scaletofit(s, editview);
  showvalues();
}

// Only the view number is noted.
void ViewControl::onCopy() { copyview_ = editview; }

void ViewControl::onPaste() {
  // Nothing was copied yet: there are no settings to show.
  if (copyview_ < 1 || copyview_ > 4) return;
  const int own = editview;
  // The copied view's settings are shown in the fields but stored nowhere. editview is set back,
  // so the next getvalues writes them into the edited view.
  editview = copyview_;
  showvalues();
  editview = own;
}

// The view is drawn from its stored settings.
void ViewControl::onShow() { drawview(s, editview); }

void ViewControl::endmove() {
  if (hooks.endmove) hooks.endmove();
}

void ViewControl::showcount() { fields[kElementCount]->setText(QString::number(s.viewsets.viewcount[editview])); }

void ViewControl::onOk() {
  // Values are stored and the select cycle is ended before accept, whose done runs onClosed. The
  // views are redrawn after the dialog has closed.
  getvalues();
  endmove();
  accept();
  redraw(s);
}

void ViewControl::onSetOption(int i) {
  const int v = editview;
  if (i == 0 || i == 1) {
    s.viewsets.viewset[v] = i;
    // "All elements" and "Group" restart the count at 0. "Selection" keeps it until the picks come
    // back.
    s.viewsets.viewcount[v] = 0;
  } else {
    s.viewsets.viewset[v] = 2;
  }
  // Only "Group" marks its elements at once.
  if (s.viewsets.viewset[v] == 1) noteselview(v);
  showcount();
}

void ViewControl::onGroupEntered() {
  if (!setButtons[1]->isChecked()) {
    setoption(1);
    // Goes through the click handler, so the group's elements are marked at once.
    onSetOption(1);
  }
  s.viewsets.viewset[editview] = setindex();
}

void ViewControl::onGroupChosen() {
  // Re-marks the view's elements for both "Group" and "Selection", then redraws the view.
  if (s.viewsets.viewset[editview] != 0) noteselview(editview);
  showcount();
  drawview(s, editview);
}

bool ViewControl::onFieldLeft(int f) {
  // An unknown field counts as accepted.
  if (f < 0 || f >= kViewFields) return true;
  const QString text = fields[f]->text();
  if (viewfieldnumber(f, text.toStdString())) return true;
  const QString back = storedtext(f, editview);
  fields[f]->setText(back);
  pui::msgbox(QString("\"%1\" is not accepted for \"%2\": it must be %3. The field is set back to %4.")
                  .arg(text, QString(kCaptions[f]).trimmed(), acceptedtext(f), back),
              pui::Buttons::Ok, pui::Icon::Exclamation);
  return false;
}

void ViewControl::onSelect() {
  // The view switches to "Selection" before the main window takes over picking.
  setoption(2);
  onSetOption(2);
  if (hooks.startelementpick) hooks.startelementpick("to view");
  s.input.mode = model::Mode::ViewPick;
  // The dialog is hidden keeping its place, so restoreplace in ViewControlHost::show brings it
  // back at the same position.
  pui::hidekeepingplace(this);
  if (hooks.showprompt) hooks.showprompt();
}

// ---- life cycle -------------------------------------------------------------

void ViewControl::showEvent(QShowEvent* e) {
  // The base class runs first, then the dialog refreshes itself.
  QDialog::showEvent(e);
  onShown();
}

void ViewControl::onShown() {
  model::InputState& sh = s.input;
  if (sh.mode == model::Mode::ViewPick) {
    // Back from picking: the picked elements become the view's set, once.
    sh.mode = model::Mode::Select;
    noteselview(editview);
    showcount();
    endmove();
    drawview(s, editview);
    return;
  }
  editview = 1;
  // The group list is refilled in case groups changed while the dialog was away.
  fillgroups();
  if (s.options.singleview)
    setonepreview();
  else
    setfourpreview();
}

void ViewControl::onClosed() {
  // The input mode is handed to model::leave with ViewPick, so a close during picking is also
  // covered.
  model::leave(s.input, model::Mode::ViewPick);
  if (hooks.setscrollbars) hooks.setscrollbars();
}

void ViewControl::done(int r) {
  // The flag makes onClosed run once even if done is called again. It is set first so the
  // focus-outs of closing are ignored by eventFilter.
  if (!unloaded_) {
    unloaded_ = true;
    onClosed();
  }
  QDialog::done(r);
}

// ---- holder -----------------------------------------------------------------

ViewControlHost::ViewControlHost(ViewState& s, QWidget* parent) : s_(s), parent_(parent) {}

// The QPointer is null once the dialog has deleted itself, so this deletes only a dialog still
// alive.
ViewControlHost::~ViewControlHost() { delete dlg_.data(); }

void ViewControlHost::show() {
  // A closed dialog still waiting for deleteLater is discarded, and a fresh one is made.
  if (dlg_ && dlg_->unloaded()) {
    dlg_->deleteLater();
    dlg_ = nullptr;
  }
  if (!dlg_) {
    dlg_ = new ViewControl(s_, copyview, parent_);
    // The dialog gets a copy of the hooks, so later changes to the host's hooks do not reach a
    // dialog already loaded.
    dlg_->hooks = hooks;
    ViewControl* d = dlg_.data();
    // A finished dialog deletes itself, which sets dlg_ to null.
    QObject::connect(d, &QDialog::finished, d, [d] { d->deleteLater(); });
  }
  // Shown without waiting; the main window takes no input meanwhile.
  dlg_->setWindowModality(Qt::WindowModal);
  pui::restoreplace(dlg_.data());
  dlg_->show();
  dlg_->raise();
  dlg_->activateWindow();
}

void ViewControlHost::close() {
  // reject runs done and onClosed, even while the dialog is hidden for picking.
  if (dlg_ && !dlg_->unloaded()) dlg_->reject();
}

void ViewControlHost::pickreturn() {
  // Outside ViewPick mode a right button in a view does not bring the dialog back.
  if (s_.input.mode != model::Mode::ViewPick) return;
  show();
}

}  // namespace views
