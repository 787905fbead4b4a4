#include "editing/elementdialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/add.h"
#include "editing/selection.h"
#include "platform/ui/place.h"
#include "platform/ui/questions.h"

namespace editing {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The pictures in twips inside their frame (5775 x 1575): lines and the
// numbers of the nodes at their corners.
struct SketchLine {
  int x1, y1, x2, y2;
};
struct SketchLabel {
  const char* text;
  int x, y;
};
struct SketchShape {
  std::vector<SketchLine> lines;
  std::vector<SketchLabel> labels;
};

const SketchShape& sketchshape(NodeSketch s) {
  static const SketchShape quad{{{2400, 480, 3840, 360}, {3840, 360, 3960, 1080}, {3960, 1080, 2280, 1320},
                                 {2280, 1320, 2400, 480}},
                                {{"1", 2160, 360}, {"2", 3840, 120}, {"3", 3960, 1080}, {"4", 2040, 1200}}};
  static const SketchShape tri{{{2400, 480, 3840, 360}, {3840, 360, 3960, 1080}, {3960, 1080, 2400, 480}},
                               {{"1", 2160, 360}, {"2", 3840, 120}, {"3", 3960, 1080}}};
  static const SketchShape line{{{1920, 840, 3360, 720}}, {{"1", 1680, 720}, {"2", 3360, 600}}};
  static const SketchShape none;
  switch (s) {
    case NodeSketch::Quadrilateral: return quad;
    case NodeSketch::Triangle: return tri;
    case NodeSketch::Line: return line;
    default: return none;
  }
}

constexpr int kSketchWidth = 5775, kSketchHeight = 1575;

// Every entry of a list that accepts typing; the text of `text`.
void fillcombo(QComboBox* c, const QStringList& entries, const QString& text) {
  const QSignalBlocker block(c);
  c->clear();
  c->addItems(entries);
  c->setEditText(text);
}

QComboBox* typedcombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QLabel* countlabel(QWidget* parent) {
  auto* l = new QLabel("0", parent);
  l->setFrameStyle(QFrame::Box | QFrame::Plain);
  l->setMinimumWidth(25);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

NodeSketchPicture::NodeSketchPicture(NodeSketch s, QWidget* parent) : QWidget(parent), shape(s) {
  setMinimumSize(kSketchWidth / 15, kSketchHeight / 15 - 20);
}

void NodeSketchPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double sx = width() / static_cast<double>(kSketchWidth);
  // The whole frame's height: the quadrilateral's lower edge and its label
  // "4" lie near the bottom and were cut off on a shorter scale.
  const double sy = height() / static_cast<double>(kSketchHeight);
  const SketchShape& s = sketchshape(shape);
  p.setPen(palette().color(QPalette::WindowText));
  for (const SketchLine& l : s.lines) p.drawLine(QPointF(l.x1 * sx, l.y1 * sy), QPointF(l.x2 * sx, l.y2 * sy));
  const int h = fontMetrics().ascent();
  for (const SketchLabel& l : s.labels) p.drawText(QPointF(l.x * sx, l.y * sy + h), l.text);
}

// ---- Add Single Element ---------------------------------------------------

SingleElementDialog::SingleElementDialog(model::Document& d, model::MenuMarks& menus, Hooks hooks, QWidget* parent)
    : QDialog(parent), d_(d), menus_(menus), hooks_(std::move(hooks)) {
  setWindowTitle("Add Single Element");
  auto* top = new QVBoxLayout(this);

  auto* define = new QGroupBox("Define Element ", this);
  auto* g = new QGridLayout(define);
  g->addWidget(new QLabel("Element Type :", define), 0, 0);
  typeList = typedcombo(define);
  g->addWidget(typeList, 0, 1);
  nodeCountLabel = countlabel(define);
  g->addWidget(nodeCountLabel, 0, 2);
  g->addWidget(new QLabel("Nodes", define), 0, 3);
  g->addWidget(new QLabel("Description:", define), 1, 0);
  descriptionLabel = new QLabel(define);
  descriptionLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
  descriptionLabel->setWordWrap(true);
  descriptionLabel->setMinimumHeight(33);
  g->addWidget(descriptionLabel, 1, 1, 1, 3);
  g->addWidget(new QLabel("Element property Group:", define), 2, 0);
  groupList = typedcombo(define);
  g->addWidget(groupList, 2, 1);
  top->addWidget(define);

  // The three pictures share one place; at most one is visible.
  auto* place = new QWidget(this);
  auto* stack = new QGridLayout(place);
  stack->setContentsMargins(0, 0, 0, 0);
  const NodeSketch shapes[3] = {NodeSketch::Quadrilateral, NodeSketch::Triangle, NodeSketch::Line};
  for (int i = 0; i < 3; ++i) {
    auto* frame = new QGroupBox("Definition of element nodes", place);
    auto* fl = new QVBoxLayout(frame);
    sketches[i] = new NodeSketchPicture(shapes[i], frame);
    fl->addWidget(sketches[i]);
    stack->addWidget(frame, 0, 0);
    frame->hide();
  }
  place->setMinimumSize(kSketchWidth / 15, kSketchHeight / 15);
  top->addWidget(place);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  addButton = new QPushButton("Add", this);
  readyButton = new QPushButton("Ready", this);
  buttons->addWidget(addButton);
  buttons->addSpacing(40);
  buttons->addWidget(readyButton);
  top->addLayout(buttons);

  connect(typeList, &QComboBox::currentTextChanged, this, [this] { onTypeChanged(); });
  connect(groupList, &QComboBox::currentTextChanged, this, [this] { onGroupChanged(); });
  connect(addButton, &QPushButton::clicked, this, [this] { onAdd(); });
  connect(readyButton, &QPushButton::clicked, this, [this] { onReady(); });
  load();
}

void SingleElementDialog::load() {
  const model::Model& m = d_.model;
  QStringList types;
  for (int t = 1; t <= m.neltypes && t < static_cast<int>(m.eltypename.size()); ++t) types << qs(m.eltypename[t]);
  // The type chosen last (here or for a mesh) stays; the first of the
  // catalogue before any was chosen.
  const int kept = d_.current.curelemtype;
  const bool keep = kept >= 1 && kept <= m.neltypes && kept < static_cast<int>(m.eltypename.size()) &&
                    m.typenodes(kept) > 0;
  fillcombo(typeList, types, keep ? qs(m.eltypename[kept]) : types.isEmpty() ? QString() : types.front());
  onTypeChanged();
  QStringList groups;
  for (int g = 1; g <= m.groupcount() && g < static_cast<int>(m.groupname.size()); ++g) groups << qs(m.groupname[g]);
  fillcombo(groupList, groups, groups.isEmpty() ? QString() : groups.front());
  onGroupChanged();
  d_.current.curgroup = groups.isEmpty() ? 0 : 1;

  // Picking needs nodes to pick: nodes become the selected kind unless
  // nodes or graphics already are, and nodes and elements are drawn.
  using model::Mark;
  if (!menus_.checked(Mark::SelectNodes) && !menus_.checked(Mark::SelectGraphics)) {
    menus_.setchecked(Mark::SelectNodes, true);
    menus_.setchecked(Mark::SelectElements, false);
  }
  menus_.setchecked(Mark::DrawNodes, true);
  menus_.setchecked(Mark::DrawElements, true);
  if (hooks_.singletype) hooks_.singletype();
}

void SingleElementDialog::onTypeChanged() {
  const model::Model& m = d_.model;
  const int t = elementtypecode(m, typeList->currentText().toStdString());
  d_.current.curelemtype = t;
  nodeCountLabel->setText(QString::number(m.typenodes(t)));
  descriptionLabel->setText(t > 0 && t < static_cast<int>(m.eltypedesc.size()) ? qs(m.eltypedesc[t]) : QString());
  shownodecount();
}

void SingleElementDialog::onGroupChanged() {
  d_.current.curgroup = groupcode(d_.model, groupList->currentText().toStdString());
}

void SingleElementDialog::shownodecount() {
  for (NodeSketchPicture* s : sketches) s->parentWidget()->hide();
  const NodeSketch shape = nodesketch(nodeCountLabel->text().toInt());
  for (NodeSketchPicture* s : sketches)
    if (s->shape == shape) s->parentWidget()->show();
}

void SingleElementDialog::onAdd() {
  if (d_.current.curelemtype == 0) {
    pui::msgbox("Choose an element type from the list.");
    return;
  }
  if (d_.current.curgroup == 0) {
    pui::msgbox("Choose an element property group from the list.");
    return;
  }
  d_.input.mode = model::Mode::AddElement;
  if (hooks_.menuset) hooks_.menuset();
  clearnodes(d_.selection);
  // The status line says what the picks are for.
  elementpickprompt(d_);
  if (hooks_.textcaption) hooks_.textcaption();
  pui::hidekeepingplace(this);
}

void SingleElementDialog::onReady() {
  model::leave(d_.input, model::Mode::AddElement);
  close();
}

void SingleElementDialog::showEvent(QShowEvent* e) {
  // Every showing starts a new element: what was picked is dropped.
  clearnodes(d_.selection);
  sketches[0]->parentWidget()->hide();
  sketches[1]->parentWidget()->hide();
  QDialog::showEvent(e);
}

void SingleElementDialog::closeEvent(QCloseEvent* e) {
  unload();
  // Not QDialog's, which would go through reject() and so close again.
  QWidget::closeEvent(e);
}

void SingleElementDialog::reject() {
  // Esc leaves the dialog as its close box does: hidden alone, it left the
  // picks running with the menus disabled and nothing on show to end them.
  close();
}

void SingleElementDialog::unload() {
  if (unloading_) return;
  unloading_ = true;
  model::leave(d_.input, model::Mode::AddElement);
  if (hooks_.addready) hooks_.addready();
  // The elements added since "Add" are still selected: that selection ends
  // as at the end of a move.
  if (hooks_.endmove) hooks_.endmove();
  if (hooks_.menuset) hooks_.menuset();
  // The status line no longer asks for nodes.
  if (hooks_.textcaption) hooks_.textcaption();
  unloading_ = false;
}

SingleElementDialog* showsingleelementdialog(QPointer<SingleElementDialog>& kept, model::Document& d,
                                             model::MenuMarks& menus, SingleElementDialog::Hooks hooks,
                                             QWidget* parent) {
  if (!kept) {
    kept = new SingleElementDialog(d, menus, std::move(hooks), parent);
    kept->setWindowModality(Qt::ApplicationModal);
    kept->setAttribute(Qt::WA_DeleteOnClose);
  }
  pui::restoreplace(kept);
  kept->show();
  kept->raise();
  kept->activateWindow();
  return kept;
}

// ---- Modify / Review Elements -----------------------------------------------

namespace {
const QString kAll = "All";
const QString kNoChange = "No Change";
}  // namespace

ModifyElementsDialog::ModifyElementsDialog(model::Document& d, QWidget* parent) : QDialog(parent), d_(d) {
  setWindowTitle("Modify / Review Elements");
  auto* top = new QVBoxLayout(this);

  auto* criteria = new QGroupBox("Selection Criteria", this);
  auto* cg = new QGridLayout(criteria);
  cg->addWidget(new QLabel("Element Type :", criteria), 0, 0);
  typeCriterion = typedcombo(criteria);
  cg->addWidget(typeCriterion, 0, 1);
  critNodesLabel = countlabel(criteria);
  cg->addWidget(critNodesLabel, 0, 2);
  cg->addWidget(new QLabel("Nodes", criteria), 0, 3);
  cg->addWidget(new QLabel("Group code :", criteria), 1, 0);
  groupCriterion = typedcombo(criteria);
  cg->addWidget(groupCriterion, 1, 1);
  top->addWidget(criteria);

  auto* changeTo = new QGroupBox("Change selection to", this);
  auto* ng = new QGridLayout(changeTo);
  ng->addWidget(new QLabel("Element Type :", changeTo), 0, 0);
  newTypeList = typedcombo(changeTo);
  ng->addWidget(newTypeList, 0, 1);
  newNodesLabel = countlabel(changeTo);
  ng->addWidget(newNodesLabel, 0, 2);
  ng->addWidget(new QLabel("Nodes", changeTo), 0, 3);
  ng->addWidget(new QLabel("Group code :", changeTo), 1, 0);
  newGroupList = typedcombo(changeTo);
  ng->addWidget(newGroupList, 1, 1);
  auto* axes = new QGroupBox("Modify element local axis", changeTo);
  auto* al = new QVBoxLayout(axes);
  turnBox = new QCheckBox("Rotate axis around element local z-axis", axes);
  mirrorBox = new QCheckBox("Mirror in element local x-y plane", axes);
  al->addWidget(turnBox);
  al->addWidget(mirrorBox);
  ng->addWidget(axes, 2, 0, 1, 4);
  top->addWidget(changeTo);

  auto* message = new QGroupBox("Message", this);
  auto* ml = new QVBoxLayout(message);
  messageLabel = new QLabel(message);
  ml->addWidget(messageLabel);
  top->addWidget(message);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  applyButton = new QPushButton("Apply", this);
  readyButton = new QPushButton("Ready", this);
  buttons->addWidget(applyButton);
  buttons->addWidget(readyButton);
  top->addLayout(buttons);

  auto typecount = [this](QComboBox* list, QLabel* label) {
    const int t = elementtypecode(d_.model, list->currentText().toStdString());
    label->setText(t != 0 ? QString::number(d_.model.typenodes(t)) : QString());
  };
  connect(typeCriterion, &QComboBox::currentTextChanged, this,
          [this, typecount] { typecount(typeCriterion, critNodesLabel); });
  connect(newTypeList, &QComboBox::currentTextChanged, this,
          [this, typecount] { typecount(newTypeList, newNodesLabel); });
  // The two axis changes are never chosen together.
  connect(turnBox, &QCheckBox::toggled, this, [this](bool on) {
    if (on) mirrorBox->setChecked(false);
  });
  connect(mirrorBox, &QCheckBox::toggled, this, [this](bool on) {
    if (on) turnBox->setChecked(false);
  });
  connect(applyButton, &QPushButton::clicked, this, [this] { onApply(); });
  connect(readyButton, &QPushButton::clicked, this, [this] { close(); });
  fill();
  d_.current.curgroup = 1;
}

void ModifyElementsDialog::fill() {
  const model::Model& m = d_.model;
  auto typename_ = [&](int t) {
    return t >= 0 && t < static_cast<int>(m.eltypename.size()) ? qs(m.eltypename[t]) : QString();
  };
  auto groupname = [&](int g) {
    return g >= 0 && g < static_cast<int>(m.groupname.size()) ? qs(m.groupname[g]) : QString();
  };
  // Criterion lists: "All" and the distinct names of the selection; a
  // single name is shown at once.
  auto criterion = [](QComboBox* c, const QStringList& names) {
    QStringList entries{kAll};
    for (const QString& n : names)
      if (!entries.contains(n)) entries << n;
    fillcombo(c, entries, entries.size() == 2 ? entries[1] : kAll);
  };
  QStringList types, groups, alltypes{kNoChange}, allgroups{kNoChange};
  for (int t : selectedtypes(m, d_.selection)) types << typename_(t);
  for (int g : selectedgroups(m, d_.selection)) groups << groupname(g);
  for (int t = 1; t <= m.neltypes; ++t) alltypes << typename_(t);
  for (int g = 1; g <= m.groupcount(); ++g) allgroups << groupname(g);
  criterion(typeCriterion, types);
  criterion(groupCriterion, groups);
  fillcombo(newTypeList, alltypes, kNoChange);
  fillcombo(newGroupList, allgroups, kNoChange);
  const int ct = elementtypecode(m, typeCriterion->currentText().toStdString());
  critNodesLabel->setText(ct != 0 ? QString::number(m.typenodes(ct)) : QString());
  newNodesLabel->clear();
}

bool ModifyElementsDialog::change(ElementChange& c) {
  const model::Model& m = d_.model;
  const QString crittype = typeCriterion->currentText(), critgroup = groupCriterion->currentText();
  const QString newtype = newTypeList->currentText(), newgroup = newGroupList->currentText();
  // A criterion that names nothing matches no element.
  c.crittype = crittype == kAll ? 0 : elementtypecode(m, crittype.toStdString());
  c.critgroup = critgroup == kAll ? 0 : groupcode(m, critgroup.toStdString());
  if ((crittype != kAll && c.crittype == 0) || (critgroup != kAll && c.critgroup == 0)) {
    c.crittype = c.critgroup = -1;
  }
  c.newtype = newtype == kNoChange ? 0 : elementtypecode(m, newtype.toStdString());
  c.newgroup = newgroup == kNoChange ? 0 : groupcode(m, newgroup.toStdString());
  if (newtype != kNoChange && c.newtype == 0) {
    messageLabel->setText("No element type of that name!");
    return false;
  }
  if (newgroup != kNoChange && c.newgroup == 0) {
    messageLabel->setText("No group of that name!");
    return false;
  }
  c.axis = turnBox->isChecked() ? AxisChange::Turn : mirrorBox->isChecked() ? AxisChange::Mirror : AxisChange::None;
  return true;
}

void ModifyElementsDialog::onApply() {
  messageLabel->clear();
  ElementChange c;
  if (change(c)) {
    if (modifyelements(d_.model, d_.selection, c) == ModifyOutcome::NotCompatible) {
      messageLabel->setText("Element types not compatible!");
    } else {
      fill();
      messageLabel->setText("Element succesfully Modified!");
    }
  }
  if (redraw) redraw();
}

}  // namespace editing
