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

#include "platform/io/numfmt.h"
#include "post/legend.h"

namespace post {

bool isnumbertext(const std::string& text) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::size_t e = text.find_last_not_of(" \t");
  const std::string t = text.substr(b, e - b + 1);
  const char* s = t.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end == s || *end != '\0') return false;
  // no hexadecimal numbers, infinities or NaN
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' ||
          c == 'E'))
      return false;
  return std::isfinite(v);
}

double rangenumber(const std::string& text) {
  return isnumbertext(text) ? std::strtod(text.c_str(), nullptr) : 0.0;
}

namespace {

const char* const kShortNames[13] = {"SX",  "SY",  "SZ",  "SXY", "SXZ", "SYZ", "SBX",
                                     "SBY", "SBZ", "STX", "STY", "STZ", "VM"};

// A number as the range field shows it.
QString rangetext(double v) {
  std::string s = pio::strNumber(v);
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  return QString::fromStdString(s);
}

}  // namespace

Soptions::Soptions(model::Document& p, model::MenuMarks& m, QWidget* parent)
    : QDialog(parent), doc(p), menus(m) {
  setWindowTitle("Post Process Options");
  build();
  Form_Load();
}

Soptions::~Soptions() = default;

void Soptions::build() {
  auto radio = [](const char* text, QWidget* parent) { return new QRadioButton(text, parent); };

  Frame6 = new QGroupBox("Select contour plot type", this);
  Contourfil[0] = radio("Filled Contour", Frame6);
  Contourfil[1] = radio("Contour Lines", Frame6);
  auto* l6 = new QVBoxLayout(Frame6);
  l6->addWidget(Contourfil[0]);
  l6->addWidget(Contourfil[1]);

  Frame4 = new QGroupBox("Select data for contour plot ", this);
  Option3[0] = radio("Stresses contour plot", Frame4);
  Option3[1] = radio("Displacements contour plot", Frame4);
  auto* l4 = new QVBoxLayout(Frame4);
  l4->addWidget(Option3[0]);
  l4->addWidget(Option3[1]);

  Frame3 = new QGroupBox("Index Scale", this);
  Option2[0] = radio("Auto", Frame3);
  Option2[1] = radio("Manual", Frame3);
  Label2 = new QLabel("Maximum", Frame3);
  Label5 = new QLabel("Minimum", Frame3);
  Text2 = new QLineEdit("Text2", Frame3);
  Text3 = new QLineEdit("Text3", Frame3);
  auto* l3 = new QGridLayout(Frame3);
  l3->addWidget(Option2[0], 0, 0);
  l3->addWidget(Option2[1], 0, 1);
  l3->addWidget(Label2, 1, 0);
  l3->addWidget(Text2, 1, 1);
  l3->addWidget(Label5, 2, 0);
  l3->addWidget(Text3, 2, 1);

  Frame2 = new QGroupBox("Define elements to post-process", this);
  postselect[0] = radio("All elements", Frame2);
  postselect[1] = radio("Group", Frame2);
  postselect[2] = radio("Selection", Frame2);
  Combo1 = new QComboBox(Frame2);
  Combo1->setEditable(true);
  Text1 = new QLineEdit("Text1", Frame2);
  Command3 = new QPushButton("Select", Frame2);
  auto* l2 = new QGridLayout(Frame2);
  l2->addWidget(postselect[0], 0, 0);
  l2->addWidget(Text1, 0, 1);
  l2->addWidget(postselect[1], 1, 0);
  l2->addWidget(Combo1, 1, 1);
  l2->addWidget(postselect[2], 2, 0);
  l2->addWidget(Command3, 2, 1);

  Command1 = new QPushButton("Ready", this);
  Command1->setAutoDefault(false);
  Command3->setAutoDefault(false);

  Frame1 = new QGroupBox("Select stress component for contour plot", this);
  auto* l1 = new QGridLayout(Frame1);
  for (int i = 0; i < 13; ++i) {
    Option1[i] = radio(stresscaption(i + 1), Frame1);
    Label1[i] = new QLabel(kShortNames[i], Frame1);
    l1->addWidget(Label1[i], i, 0);
    l1->addWidget(Option1[i], i, 1);
  }
  Frame7[1] = new QGroupBox("Select stress type", Frame1);
  Option6[0] = radio("Nodal Element stress", Frame7[1]);
  Option6[1] = radio("Nodal Stress Average", Frame7[1]);
  auto* l71 = new QVBoxLayout(Frame7[1]);
  l71->addWidget(Option6[0]);
  l71->addWidget(Option6[1]);
  Frame7[0] = new QGroupBox("Select stress coordinate system", Frame1);
  Option5[1] = radio("Global system coordinates", Frame7[0]);
  Option5[0] = radio("Local element coordinates", Frame7[0]);
  auto* l70 = new QVBoxLayout(Frame7[0]);
  l70->addWidget(Option5[1]);
  l70->addWidget(Option5[0]);
  l1->addWidget(Frame7[1], 13, 0, 1, 2);
  l1->addWidget(Frame7[0], 14, 0, 1, 2);

  Frame5 = new QGroupBox("Select displacement component for contour plot", this);
  Option4[0] = radio("X, Y, Z, Displacement (Length of displacement vector)", Frame5);
  Option4[1] = radio("X Displacement", Frame5);
  Option4[2] = radio("Y Displacement", Frame5);
  Option4[3] = radio("Z Displacement", Frame5);
  auto* l5 = new QVBoxLayout(Frame5);
  for (QRadioButton* r : Option4) l5->addWidget(r);
  l5->addStretch(1);

  auto* left = new QVBoxLayout;
  left->addWidget(Frame6);
  left->addWidget(Frame4);
  left->addWidget(Frame3);
  left->addWidget(Frame2);
  left->addStretch(1);
  left->addWidget(Command1);
  auto* right = new QVBoxLayout;
  right->addWidget(Frame1);
  right->addWidget(Frame5);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addLayout(right);

  // events
  for (QRadioButton* r : Contourfil)
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !loading_) Contourfil_Click();
    });
  for (QRadioButton* r : Option3)
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !loading_) Option3_Click();
    });
  for (QRadioButton* r : Option1)
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !loading_) Option1_Click();
    });
  for (int i = 0; i < 4; ++i)
    connect(Option4[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) Option4_Click(i);
    });
  for (int i = 0; i < 2; ++i) {
    connect(Option5[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) Option5_Click(i);
    });
    connect(Option6[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) Option6_Click(i);
    });
  }
  for (int i = 0; i < 3; ++i)
    connect(postselect[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !loading_) postselect_GotFocus(i);
    });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  Text2->installEventFilter(this);
  Text3->installEventFilter(this);
  Combo1->installEventFilter(this);
}

bool Soptions::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    // a drop-down list taking the focus is no leaving
    if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
      if (o == Text2) Text2_LostFocus();
      if (o == Text3) Text3_LostFocus();
      if (o == Combo1) Combo1_LostFocus();
    }
  } else if (e->type() == QEvent::FocusIn && o == Combo1) {
    if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) Combo1_GotFocus();
  }
  return QDialog::eventFilter(o, e);
}

void Soptions::Form_Load() {
  loading_ = true;
  const model::Options& o = doc.options;
  model::Shared& sh = doc.shared;
  const model::Model& m = doc.model;
  Combo1->clear();
  const int groups = std::min<int>(m.groupcount(), static_cast<int>(m.groupname.size()) - 1);
  for (int g = 1; g <= groups; ++g) Combo1->addItem(QString::fromStdString(m.groupname[g]));
  Combo1->setEditText(sh.postgroup >= 1 && sh.postgroup <= groups
                          ? QString::fromStdString(m.groupname[sh.postgroup])
                          : QString());
  auto check = [](auto& arr, int i) {
    if (i >= 0 && i < static_cast<int>(arr.size())) arr[i]->setChecked(true);
  };
  check(Option1, o.stresscomp - 1);
  check(Option5, o.stressglobal);
  check(Option6, o.stressavg);
  check(postselect, sh.postset);
  check(Option2, o.autorange ? 0 : 1);
  check(Option4, o.dispcomp);
  check(Option3, o.poststressmode);
  check(Contourfil, o.contourtype);
  Text2->setText(rangetext(o.fixmax));
  Text3->setText(rangetext(o.fixmin));
  showframes();
  loading_ = false;
}

void Soptions::showframes() {
  const bool stresses = Option3[0]->isChecked();
  Frame1->setVisible(stresses);
  Frame5->setVisible(!stresses);
}

void Soptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Form_Activate();
}

void Soptions::Form_Activate() {
  model::Shared& sh = doc.shared;
  if (sh.postpick) {
    const auto& sel = doc.selection.selelems;
    sh.npostelems = sel.empty() ? 0 : sel[0];
    noteselection();
  }
  Text1->setText(QString::number(sh.npostelems));
}

void Soptions::clearresults() {
  if (hooks.clearresults)
    hooks.clearresults();
  else
    doc.results.resultsloaded = false;
}

void Soptions::Contourfil_Click() { doc.options.contourtype = Contourfil[0]->isChecked() ? 0 : 1; }

void Soptions::Option3_Click() {
  doc.options.poststressmode = Option3[0]->isChecked() ? 0 : 1;
  showframes();
}

void Soptions::Option1_Click() {
  const int c = component();
  if (c == 0 || c == doc.options.stresscomp) return;
  doc.options.stresscomp = c;
  clearresults();
}

void Soptions::Option4_Click(int index) { doc.options.dispcomp = index; }

void Soptions::Option5_Click(int index) {
  if (doc.options.stressglobal == index) return;
  doc.options.stressglobal = index;
  clearresults();
}

void Soptions::Option6_Click(int index) {
  if (doc.options.stressavg == index) return;
  doc.options.stressavg = index;
  clearresults();
}

void Soptions::Text2_LostFocus() {
  if (!isnumbertext(Text2->text().toStdString())) Text2->setText("0");
}

void Soptions::Text3_LostFocus() {
  if (!isnumbertext(Text3->text().toStdString())) Text3->setText("0");
}

void Soptions::postselect_GotFocus(int index) {
  doc.shared.postset = index;
  if (index != 0) noteselection();
  Text1->setText(QString::number(doc.shared.npostelems));
}

void Soptions::Combo1_GotFocus() {
  if (!postselect[1]->isChecked()) {
    const QSignalBlocker block(postselect[1]);
    postselect[1]->setChecked(true);
  }
  doc.shared.postset = 1;
}

void Soptions::Combo1_LostFocus() {
  if (doc.shared.postset != 0) noteselection();
  Text1->setText(QString::number(doc.shared.npostelems));
}

int Soptions::setindex() const {
  for (int i = 0; i < 3; ++i)
    if (postselect[i]->isChecked()) return i;
  return 0;
}

int Soptions::component() const {
  for (int i = 0; i < 13; ++i)
    if (Option1[i]->isChecked()) return i + 1;
  return 0;
}

void Soptions::getgr() {
  model::Shared& sh = doc.shared;
  const model::Model& m = doc.model;
  const std::string text = Combo1->currentText().toStdString();
  const int groups = std::min<int>(m.groupcount(), static_cast<int>(m.groupname.size()) - 1);
  for (int g = 1; g <= groups; ++g)
    if (m.groupname[g] == text) sh.curgroup = g;
  sh.postgroup = sh.curgroup;
}

void Soptions::noteselection() {
  model::Shared& sh = doc.shared;
  model::Model& m = doc.model;
  sh.postset = setindex();
  sh.npostelems = 0;
  std::fill(doc.results.postelems.begin(), doc.results.postelems.end(), std::uint8_t{0});
  const int nslots = static_cast<int>(doc.results.postelems.size()) - 1;
  if (sh.postset == 1) {
    getgr();
    const int last = std::min({m.slotcount(), nslots, m.elements.ubound0(),
                               static_cast<int>(m.elemgroup.size()) - 1});
    for (int e = 1; e <= last; ++e) {
      if (m.elements(e, 0) == 0 || m.elemgroup[e] != sh.curgroup) continue;
      doc.results.postelems[e] = 1;
      ++sh.npostelems;
    }
  } else {
    const auto& sel = doc.selection.selelems;
    const int count = sel.empty() ? 0 : std::min<int>(sel[0], static_cast<int>(sel.size()) - 1);
    for (int i = 1; i <= count; ++i) {
      const int e = sel[i];
      if (e < 1 || e > nslots) continue;  // not an element slot
      doc.results.postelems[e] = 1;
      ++sh.npostelems;
    }
  }
}

void Soptions::Command3_Click() {
  {
    const QSignalBlocker block(postselect[2]);
    postselect[2]->setChecked(true);
  }
  // Select menu: Elements only (Snap as it is)
  menus.setchecked(model::Menu::Select, 1, true);
  for (int i : {0, 2, 3, 4}) menus.setchecked(model::Menu::Select, i, false);
  model::Shared& sh = doc.shared;
  sh.postpick = true;
  hide();
  sh.promptverb = "Select";
  sh.promptobject = "Element(s)";
  sh.promptqualifier = "for Post-process";
  sh.prompthint = "<Mouse Left Button> to select, <ESC> to stop";
  if (hooks.showprompt) hooks.showprompt();
}

void Soptions::Command1_Click() {
  model::Shared& sh = doc.shared;
  model::Options& o = doc.options;
  sh.moving = true;
  Text2_LostFocus();
  Text3_LostFocus();
  o.autorange = Option2[0]->isChecked();
  o.fixmax = rangenumber(Text2->text().toStdString());
  o.fixmin = rangenumber(Text3->text().toStdString());
  if (hooks.endmove) {
    hooks.endmove();
  } else {
    model::Selection& sel = doc.selection;
    if (!sel.selelems.empty()) sel.selelems[0] = 0;
    if (!sel.selnodes.empty()) sel.selnodes[0] = 0;
    sh.moving = false;
  }
  if (sh.postpick && hooks.redraw) hooks.redraw();
  done(QDialog::Accepted);
}

void Soptions::Form_Unload() {
  doc.shared.postpick = false;
  doc.shared.postset = setindex();
  unloaded_ = true;
}

void Soptions::done(int r) {
  if (!unloaded_) Form_Unload();
  QDialog::done(r);
}

// ---- holder -------------------------------------------------------------------

SoptionsHost::SoptionsHost(model::Document& p, model::MenuMarks& menus, QWidget* parent)
    : doc_(p), menus_(menus), parent_(parent) {}

SoptionsHost::~SoptionsHost() = default;

Soptions& SoptionsHost::load() {
  if (!dlg_) {
    dlg_ = std::make_unique<Soptions>(doc_, menus_, parent_);
    dlg_->hooks = hooks;
  }
  return *dlg_;
}

void SoptionsHost::release() {
  if (dlg_ && dlg_->unloaded()) dlg_.release()->deleteLater();
}

void SoptionsHost::show() {
  Soptions& d = load();
  d.exec();
  release();
}

void SoptionsHost::pickreturn() {
  if (!doc_.shared.postpick) return;
  show();
}

int SoptionsHost::dialogcomponent() {
  // a dialog not loaded would load with the option of `stresscomp`
  return dlg_ ? dlg_->component() : doc_.options.stresscomp;
}

}  // namespace post
