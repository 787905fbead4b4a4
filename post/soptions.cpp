/*
 * Runs the "Post Process Options" dialog and writes each choice into the shared model::Document as
 * soon as a control is used. build creates the controls and connects them, and fillControls copies
 * the document state into them under the loading_ flag so that no handler writes back. Changing
 * the stress component, axes or stress type also clears the loaded results. "Select" hides the
 * dialog for picking elements in the views, and showing it again in PostPick mode turns the picked
 * list into postelems flags through noteselection. SoptionsHost creates the dialog on first use,
 * runs it modally, and deletes it only after done has unloaded it.
 */
#include "post/soptions.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "editing/dispatch.h"
#include "platform/io/numfmt.h"
#include "platform/ui/place.h"
#include "post/legend.h"

namespace post {

// Blanks and tabs around the number are trimmed first, and an all-blank text is not a number. For
// example, " 1.5e3\t" becomes "1.5e3", which strtod reads completely.
bool isnumbertext(const std::string& text) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::size_t e = text.find_last_not_of(" \t");
  const std::string t = text.substr(b, e - b + 1);
  const char* s = t.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  // strtod must use up the whole trimmed text, so "12abc" is rejected because end stops at 'a'.
  if (end == s || *end != '\0') return false;
  // no hexadecimal numbers, infinities or NaN
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' ||
          c == 'E'))
      return false;
  // An overflow such as "1e999" passes the character filter, but strtod returns infinity, so it is
  // rejected here.
  return std::isfinite(v);
}

// strtod skips leading blanks and stops before trailing ones by itself, so the untrimmed text
// gives the same value that isnumbertext accepted.
double rangenumber(const std::string& text) {
  return isnumbertext(text) ? std::strtod(text.c_str(), nullptr) : 0.0;
}

namespace {

// Short names in the same order as the 13 stress component buttons; entry i labels row i of the
// stress grid.
const char* const kShortNames[13] = {"SX",  "SY",  "SZ",  "SXY", "SXZ", "SYZ", "SBX",
                                     "SBY", "SBZ", "STX", "STY", "STZ", "VM"};

// A number as the range field shows it.
QString rangetext(double v) {
  std::string s = pio::strNumber(v);
  // Only one leading blank from pio::strNumber is dropped, so the field starts with the number or
  // its sign.
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  return QString::fromStdString(s);
}

}  // namespace

Soptions::Soptions(model::Document& p, model::MenuMarks& m, QWidget* parent)
    : QDialog(parent), doc(p), menus(m) {
  setWindowTitle("Post Process Options");
  // build must come first: fillControls and the signal connections need the controls to exist.
  build();
  fillControls();
}

Soptions::~Soptions() = default;

void Soptions::build() {
  auto radio = [](const char* text, QWidget* parent) { return new QRadioButton(text, parent); };

  contourTypeFrame = new QGroupBox("Select contour plot type", this);
  contourTypeButtons[0] = radio("Filled Contour", contourTypeFrame);
  contourTypeButtons[1] = radio("Contour Lines", contourTypeFrame);
  auto* l6 = new QVBoxLayout(contourTypeFrame);
  l6->addWidget(contourTypeButtons[0]);
  l6->addWidget(contourTypeButtons[1]);

  dataFrame = new QGroupBox("Select data for contour plot ", this);
  dataButtons[0] = radio("Stresses contour plot", dataFrame);
  dataButtons[1] = radio("Displacements contour plot", dataFrame);
  auto* l4 = new QVBoxLayout(dataFrame);
  l4->addWidget(dataButtons[0]);
  l4->addWidget(dataButtons[1]);

  scaleFrame = new QGroupBox("Index Scale", this);
  scaleButtons[0] = radio("Auto", scaleFrame);
  scaleButtons[1] = radio("Manual", scaleFrame);
  maximumLabel = new QLabel("Maximum", scaleFrame);
  minimumLabel = new QLabel("Minimum", scaleFrame);
  maximumField = new QLineEdit(scaleFrame);
  minimumField = new QLineEdit(scaleFrame);
  auto* l3 = new QGridLayout(scaleFrame);
  l3->addWidget(scaleButtons[0], 0, 0);
  l3->addWidget(scaleButtons[1], 0, 1);
  l3->addWidget(maximumLabel, 1, 0);
  l3->addWidget(maximumField, 1, 1);
  l3->addWidget(minimumLabel, 2, 0);
  l3->addWidget(minimumField, 2, 1);

  setFrame = new QGroupBox("Define elements to post-process", this);
  elementSetButtons[0] = radio("All elements", setFrame);
  elementSetButtons[1] = radio("Group", setFrame);
  elementSetButtons[2] = radio("Selection", setFrame);
  groupChooser = new QComboBox(setFrame);
  groupChooser->setEditable(true);
  setCountField = new QLineEdit(setFrame);
  selectButton = new QPushButton("Select", setFrame);
  auto* l2 = new QGridLayout(setFrame);
  l2->addWidget(elementSetButtons[0], 0, 0);
  l2->addWidget(setCountField, 0, 1);
  l2->addWidget(elementSetButtons[1], 1, 0);
  l2->addWidget(groupChooser, 1, 1);
  l2->addWidget(elementSetButtons[2], 2, 0);
  l2->addWidget(selectButton, 2, 1);

  readyButton = new QPushButton("Ready", this);
  // With autoDefault off, pressing Enter in a field does not click "Ready" or "Select".
  readyButton->setAutoDefault(false);
  selectButton->setAutoDefault(false);

  stressFrame = new QGroupBox("Select stress component for contour plot", this);
  auto* l1 = new QGridLayout(stressFrame);
  for (int i = 0; i < 13; ++i) {
    stressButtons[i] = radio(stresscaption(i + 1), stressFrame);
    stressNameLabels[i] = new QLabel(kShortNames[i], stressFrame);
    l1->addWidget(stressNameLabels[i], i, 0);
    l1->addWidget(stressButtons[i], i, 1);
  }
  stressOptionFrames[1] = new QGroupBox("Select stress type", stressFrame);
  stressTypeButtons[0] = radio("Nodal Element stress", stressOptionFrames[1]);
  stressTypeButtons[1] = radio("Nodal Stress Average", stressOptionFrames[1]);
  auto* l71 = new QVBoxLayout(stressOptionFrames[1]);
  l71->addWidget(stressTypeButtons[0]);
  l71->addWidget(stressTypeButtons[1]);
  stressOptionFrames[0] = new QGroupBox("Select stress coordinate system", stressFrame);
  // The global button is created and laid out first so it is shown on top, while index 0 stays
  // "local" to match the stored 0/1 value of shown.global.
  axesButtons[1] = radio("Global system coordinates", stressOptionFrames[0]);
  axesButtons[0] = radio("Local element coordinates", stressOptionFrames[0]);
  auto* l70 = new QVBoxLayout(stressOptionFrames[0]);
  l70->addWidget(axesButtons[1]);
  l70->addWidget(axesButtons[0]);
  // The two option boxes go in rows 13 and 14, below the 13 component rows, and span both columns.
  l1->addWidget(stressOptionFrames[1], 13, 0, 1, 2);
  l1->addWidget(stressOptionFrames[0], 14, 0, 1, 2);

  displacementFrame = new QGroupBox("Select displacement component for contour plot", this);
  displacementButtons[0] = radio("X, Y, Z, Displacement (Length of displacement vector)", displacementFrame);
  displacementButtons[1] = radio("X Displacement", displacementFrame);
  displacementButtons[2] = radio("Y Displacement", displacementFrame);
  displacementButtons[3] = radio("Z Displacement", displacementFrame);
  auto* l5 = new QVBoxLayout(displacementFrame);
  for (QRadioButton* r : displacementButtons) l5->addWidget(r);
  l5->addStretch(1);

  auto* left = new QVBoxLayout;
  left->addWidget(contourTypeFrame);
  left->addWidget(dataFrame);
  left->addWidget(scaleFrame);
  left->addWidget(setFrame);
  left->addStretch(1);
  left->addWidget(readyButton);
  auto* right = new QVBoxLayout;
  right->addWidget(stressFrame);
  right->addWidget(displacementFrame);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addLayout(right);

  // events
  for (QRadioButton* r : contourTypeButtons)
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // Each toggle fires twice, once for the button turned off and once for the one turned on, so
      // only the "on" signal acts. loading_ mutes the handlers while fillControls sets the
      // buttons.
      if (on && !loading_) onContourType();
    });
  for (QRadioButton* r : dataButtons)
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !loading_) onData();
    });
  for (QRadioButton* r : stressButtons)
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !loading_) onStressComponent();
    });
  for (int i = 0; i < 4; ++i)
    connect(displacementButtons[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) onDisplacement(i);
    });
  for (int i = 0; i < 2; ++i) {
    connect(axesButtons[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) onAxes(i);
    });
    connect(stressTypeButtons[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) onStressType(i);
    });
  }
  for (int i = 0; i < 3; ++i)
    connect(elementSetButtons[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) onElementSet(i);
    });
  connect(selectButton, &QPushButton::clicked, this, [this] { onSelect(); });
  connect(readyButton, &QPushButton::clicked, this, [this] { onReady(); });
  // The range fields and the group chooser are checked when they lose focus, not on each
  // keystroke, through eventFilter.
  maximumField->installEventFilter(this);
  minimumField->installEventFilter(this);
  groupChooser->installEventFilter(this);
}

bool Soptions::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    // a drop-down list taking the focus is no leaving
    if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
      if (o == maximumField) onMaximumLeft();
      if (o == minimumField) onMinimumLeft();
      if (o == groupChooser) onGroupChooserLeft();
    }
  } else if (e->type() == QEvent::FocusIn && o == groupChooser) {
    if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) onGroupChooserEntered();
  }
  // The event always goes on to the base filter, so the widgets still get their focus events.
  return QDialog::eventFilter(o, e);
}

void Soptions::fillControls() {
  loading_ = true;
  const model::ShownResult& o = doc.results.shown;
  const model::Results& r = doc.results;
  const model::Model& m = doc.model;
  groupChooser->clear();
  // Group names are 1-based, so slot 0 is unused and the count is capped by the name table. For
  // example, groupcount 5 with groupname.size() 4 gives groups 3.
  const int groups = std::min<int>(m.groupcount(), static_cast<int>(m.groupname.size()) - 1);
  for (int g = 1; g <= groups; ++g) groupChooser->addItem(QString::fromStdString(m.groupname[g]));
  // A postgroup outside 1..groups leaves the edit text empty.
  groupChooser->setEditText(r.postgroup >= 1 && r.postgroup <= groups
                          ? QString::fromStdString(m.groupname[r.postgroup])
                          : QString());
  // An index outside the array checks nothing, so a stored value out of range leaves that group of
  // buttons unchecked.
  auto check = [](auto& arr, int i) {
    if (i >= 0 && i < static_cast<int>(arr.size())) arr[i]->setChecked(true);
  };
  // stresscomp runs from 1 to 13, and the buttons from 0 to 12.
  check(stressButtons, o.stresscomp - 1);
  check(axesButtons, o.global);
  check(stressTypeButtons, o.averaged);
  check(elementSetButtons, r.postset);
  check(scaleButtons, o.autorange ? 0 : 1);
  check(displacementButtons, o.dispcomp);
  check(dataButtons, o.data);
  check(contourTypeButtons, o.contourtype);
  maximumField->setText(rangetext(o.fixmax));
  minimumField->setText(rangetext(o.fixmin));
  // The data buttons are already set here, so showframes shows the matching component box.
  showframes();
  loading_ = false;
}

void Soptions::showframes() {
  const bool stresses = dataButtons[0]->isChecked();
  stressFrame->setVisible(stresses);
  displacementFrame->setVisible(!stresses);
}

void Soptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  onShown();
}

void Soptions::onShown() {
  if (doc.input.mode == model::Mode::PostPick) {
    const auto& sel = doc.selection.selelems;
    // The first entry of selelems holds the number of picked elements.
    doc.results.npostelems = sel.empty() ? 0 : sel[0];
    noteselection();
  }
  setCountField->setText(QString::number(doc.results.npostelems));
}

void Soptions::clearresults() {
  if (hooks.clearresults)
    hooks.clearresults();
  else
    doc.results.resultsloaded = false;
}

// Buttons are checked only through these handlers, so the unchecked button means contour lines
// (1).
void Soptions::onContourType() { doc.results.shown.contourtype = contourTypeButtons[0]->isChecked() ? 0 : 1; }

void Soptions::onData() {
  doc.results.shown.data = dataButtons[0]->isChecked() ? 0 : 1;
  showframes();
}

void Soptions::onStressComponent() {
  const int c = component();
  // A result of 0 means no component is checked. Choosing the same component again keeps the
  // loaded results.
  if (c == 0 || c == doc.results.shown.stresscomp) return;
  doc.results.shown.stresscomp = c;
  clearresults();
}

// A displacement component is stored without clearing results, unlike the stress options.
void Soptions::onDisplacement(int index) { doc.results.shown.dispcomp = index; }

void Soptions::onAxes(int index) {
  if (doc.results.shown.global == index) return;
  doc.results.shown.global = index;
  clearresults();
}

void Soptions::onStressType(int index) {
  if (doc.results.shown.averaged == index) return;
  doc.results.shown.averaged = index;
  clearresults();
}

void Soptions::onMaximumLeft() {
  if (!isnumbertext(maximumField->text().toStdString())) maximumField->setText("0");
}

void Soptions::onMinimumLeft() {
  if (!isnumbertext(minimumField->text().toStdString())) minimumField->setText("0");
}

void Soptions::onElementSet(int index) {
  doc.results.postset = index;
  // "All elements" is not counted here, so the count field shows npostelems as it stands.
  if (index != 0) noteselection();
  setCountField->setText(QString::number(doc.results.npostelems));
}

void Soptions::onGroupChooserEntered() {
  if (!elementSetButtons[1]->isChecked()) {
    // The blocker stops onElementSet from recounting on entry, because the group may still be
    // retyped; the count follows when the chooser is left.
    const QSignalBlocker block(elementSetButtons[1]);
    elementSetButtons[1]->setChecked(true);
  }
  doc.results.postset = 1;
}

void Soptions::onGroupChooserLeft() {
  if (doc.results.postset != 0) noteselection();
  setCountField->setText(QString::number(doc.results.npostelems));
}

int Soptions::setindex() const {
  for (int i = 0; i < 3; ++i)
    if (elementSetButtons[i]->isChecked()) return i;
  // 0 ("all") is also the answer when no button is checked.
  return 0;
}

int Soptions::component() const {
  for (int i = 0; i < 13; ++i)
    if (stressButtons[i]->isChecked()) return i + 1;
  return 0;
}

void Soptions::getgr() {
  const model::Model& m = doc.model;
  const std::string text = groupChooser->currentText().toStdString();
  const int groups = std::min<int>(m.groupcount(), static_cast<int>(m.groupname.size()) - 1);
  // With duplicate names the last match wins. An unknown name leaves curgroup as it was, and
  // postgroup still copies it.
  for (int g = 1; g <= groups; ++g)
    if (m.groupname[g] == text) doc.current.curgroup = g;
  doc.results.postgroup = doc.current.curgroup;
}

void Soptions::noteselection() {
  model::Results& r = doc.results;
  model::Model& m = doc.model;
  r.postset = setindex();
  r.npostelems = 0;
  // postelems is indexed by element slot from 1 up, and slot 0 is unused. All flags are cleared
  // first, so elements left out of the new set are no longer marked.
  std::fill(doc.results.postelems.begin(), doc.results.postelems.end(), std::uint8_t{0});
  const int nslots = static_cast<int>(doc.results.postelems.size()) - 1;
  if (r.postset == 1) {
    getgr();
    // The loop stops at the smallest of the slot count, the flag table, the element table and the
    // group table, so no index goes past any of them.
    const int last = std::min({m.slotcount(), nslots, m.elements.ubound0(),
                               static_cast<int>(m.elemgroup.size()) - 1});
    for (int e = 1; e <= last; ++e) {
      // Slots whose element type (column 0) is 0 hold no element and are skipped.
      if (m.elements(e, 0) == 0 || m.elemgroup[e] != doc.current.curgroup) continue;
      doc.results.postelems[e] = 1;
      ++r.npostelems;
    }
  } else {
    const auto& sel = doc.selection.selelems;
    // Every set other than a group is counted from the pick list. Its count in sel[0] is capped at
    // the entries that exist, so sel[0] = 5 with size 4 reads 3 entries.
    const int count = sel.empty() ? 0 : std::min<int>(sel[0], static_cast<int>(sel.size()) - 1);
    for (int i = 1; i <= count; ++i) {
      const int e = sel[i];
      if (e < 1 || e > nslots) continue;  // not an element slot
      doc.results.postelems[e] = 1;
      ++r.npostelems;
    }
  }
}

void Soptions::onSelect() {
  {
    // The blocker keeps onElementSet from counting a selection that has not been picked yet.
    const QSignalBlocker block(elementSetButtons[2]);
    elementSetButtons[2]->setChecked(true);
  }
  editing::startelementpick(menus, doc.input, "for Post-process");
  doc.input.mode = model::Mode::PostPick;
  // The dialog is hidden, not closed, so unloaded_ stays false and the host keeps it until
  // pickreturn shows it again.
  pui::hidekeepingplace(this);
  if (hooks.showprompt) hooks.showprompt();
}

void Soptions::onReady() {
  model::InputState& sh = doc.input;
  model::ShownResult& o = doc.results.shown;
  // A range field may still have focus and not yet be checked, so both are made valid before they
  // are read.
  onMaximumLeft();
  onMinimumLeft();
  o.autorange = scaleButtons[0]->isChecked();
  o.fixmax = rangenumber(maximumField->text().toStdString());
  o.fixmin = rangenumber(minimumField->text().toStdString());
  if (hooks.endmove) {
    hooks.endmove();
  } else {
    model::Selection& sel = doc.selection;
    // Without the endmove hook, the pick lists are emptied by zeroing their counts.
    if (!sel.selelems.empty()) sel.selelems[0] = 0;
    if (!sel.selnodes.empty()) sel.selnodes[0] = 0;
    model::leave(sh, model::Mode::Move);
  }
  if (sh.mode == model::Mode::PostPick && hooks.redraw) hooks.redraw();
  done(QDialog::Accepted);
}

void Soptions::onClosed() {
  model::leave(doc.input, model::Mode::PostPick);
  doc.results.postset = setindex();
  unloaded_ = true;
}

void Soptions::done(int r) {
  // unloaded_ makes the unload step run once, even if done is called again.
  if (!unloaded_) onClosed();
  QDialog::done(r);
}

// ---- holder -------------------------------------------------------------------

SoptionsHost::SoptionsHost(model::Document& p, model::MenuMarks& menus, QWidget* parent)
    : doc_(p), menus_(menus), parent_(parent) {}

SoptionsHost::~SoptionsHost() = default;

Soptions& SoptionsHost::load() {
  if (!dlg_) {
    dlg_ = std::make_unique<Soptions>(doc_, menus_, parent_);
    // The hooks are copied only when the dialog is created; later changes to the host's hooks do
    // not reach a loaded dialog.
    dlg_->hooks = hooks;
  }
  return *dlg_;
}

void SoptionsHost::release() {
  // Ownership is given up and the delete is left to Qt's event loop, because release is reached
  // right after exec returns. A dialog hidden for picking is not unloaded, so it is kept.
  if (dlg_ && dlg_->unloaded()) dlg_.release()->deleteLater();
}

void SoptionsHost::show() {
  Soptions& d = load();
  pui::restoreplace(&d);
  // exec returns when done closes the dialog or when onSelect hides it.
  d.exec();
  release();
}

void SoptionsHost::pickreturn() {
  // showEvent then runs onShown, which turns the picked elements into the post-process set.
  if (doc_.input.mode != model::Mode::PostPick) return;
  show();
}

}  // namespace post
