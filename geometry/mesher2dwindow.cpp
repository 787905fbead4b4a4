/*
 * Holds the Qt windows for the 2-D mesh generator, parametric objects and object export, with the
 * meshing and object logic left to geometry/mesher2d.h and geometry/objects.h. Mesh2dWindow keeps
 * its non-widget state in a Mesh2d: load() enters the mesh mode, onEdge hides the window for
 * picking, and every showEvent hands the pick to storeedge before showstate copies the state into
 * the widgets. ObjectWindow reads an object file, lets its parameter values be edited, builds a
 * preview into the temporary tables and pastes it on Accept. attachmeshwindows installs the object
 * commands and keeps at most one generator alive between picks through a shared pointer.
 */
#include "geometry/mesher2dwindow.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "editing/add.h"
#include "editing/clipboard.h"
#include "editing/selection.h"
#include "views/graphics.h"
#include "model/connectivity.h"
#include "platform/io/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/place.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"
#include "views/viewstate.h"

namespace geometry {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The order is shared by the combo items, the sketch frames and kSketchTitles, so index i of each
// names the same mesh type.
const char* const kMeshTypes[4] = {"Quad", "Triang", "Transit", "Line"};
const char* const kSketchTitles[4] = {"Quadrilateral Mesh", "Triangular Mesh", "Transition Mesh", "Line Mesh"};
const char* const kStartMessage =
    "Select edges by pressing edge button on form. Use mouse to select graphic element(s). Note the order of "
    "the edges as defined on the example drawing.";

// The temporary elements drawn in view 1 in the selection colour.
void drawpreview(model::Document& d, views::ViewState& s) {
  // Only the element count kept at tmpelements(0, 0) is read: elements 1..count are drawn, and
  // with a count of 0 the views are still presented.
  d.colors.curcolor = d.colors.colselection;
  for (int e = 1; e <= d.work.tmpelements(0, 0); ++e) views::drawtemp(s, e, 1);
  presentviews(s);
}

// Only the counts in slot (0, 0) are zeroed; the table entries stay but are treated as empty.
void emptytemporary(model::Document& d) {
  d.work.tmpnodes(0, 0) = 0;
  d.work.tmpelements(0, 0) = 0;
}

}  // namespace

// ---- the example drawings --------------------------------------------------

MeshSketch::MeshSketch(const QString& k, QWidget* parent) : QWidget(parent), kind(k) { setMinimumSize(150, 110); }

// The drawing area is inset 30 px at the sides and 20 px at top and bottom; at the minimum 150 x
// 110 it is a 90 x 70 rectangle from (30, 20). Each label is centred in a 20 x 20 box on its
// point.
void MeshSketch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width(), h = height();
  const QRect r(30, 20, w - 60, h - 40);
  auto label = [&](int x, int y, const char* t) { p.drawText(QRect(x - 10, y - 10, 20, 20), Qt::AlignCenter, t); };
  if (kind == "Line") {
    p.drawLine(r.left(), h / 2, r.right(), h / 2);
    label(w / 2, h / 2 + 14, "1");
    return;
  }
  // The apex sits at the top middle, and the three lines at t = 1/4, 2/4, 3/4 join matching points
  // on the two slanted sides, giving horizontal rows; labels 2 and 3 sit 14 px outside the
  // midpoints of the right and left sides.
  if (kind == "Triang") {
    const QPoint a(r.left(), r.bottom()), b(r.right(), r.bottom()), c(r.left() + r.width() / 2, r.top());
    p.drawPolygon(QPolygon({a, b, c}));
    for (int i = 1; i < 4; ++i) {
      const double t = i / 4.0;
      p.drawLine(QPointF(a + t * (c - a)), QPointF(b + t * (c - b)));
    }
    label(w / 2, r.bottom() + 12, "1");
    label((b.x() + c.x()) / 2 + 14, (b.y() + c.y()) / 2, "2");
    label((a.x() + c.x()) / 2 - 14, (a.y() + c.y()) / 2, "3");
    return;
  }
  // Quad and Transit share a rectangle with three rows; Quad gets four columns and Transit two,
  // and only Quad has an edge 4 label.
  p.drawRect(r);
  const int cols = kind == "Transit" ? 2 : 4;
  // Integer division: with a width of 90 and four columns the lines fall at 22, 45 and 67 px from
  // the left.
  for (int i = 1; i < cols; ++i) p.drawLine(r.left() + i * r.width() / cols, r.top(), r.left() + i * r.width() / cols, r.bottom());
  for (int i = 1; i < 3; ++i) p.drawLine(r.left(), r.top() + i * r.height() / 3, r.right(), r.top() + i * r.height() / 3);
  label(w / 2, r.bottom() + 12, "1");
  label(w / 2, r.top() - 10, "2");
  label(r.left() - 12, h / 2, "3");
  if (kind == "Quad") label(r.right() + 12, h / 2, "4");
}

// ---- 2-D Mesh Generator ----------------------------------------------------

Mesh2dWindow::Mesh2dWindow(model::Document& d, views::ViewState& views, model::MenuMarks& menus,
                           editing::PickState& picks, MeshWindowHooks hooks, QWidget* parent)
    : QDialog(parent), d_(d), views_(views), menus_(menus), picks_(picks), hooks_(std::move(hooks)) {
  setWindowTitle("2-D Mesh Generator");
  auto* top = new QVBoxLayout(this);

  auto* mesh = new QGroupBox("Mesh", this);
  auto* mg = new QGridLayout(mesh);
  mg->addWidget(new QLabel("Mesh Type :", mesh), 0, 0);
  meshTypeList = new QComboBox(mesh);
  // Editable, so a typed kind reaches patchkind through editTextChanged, while only an activated
  // item reruns onMeshType and its visibility and element list.
  meshTypeList->setEditable(true);
  for (const char* t : kMeshTypes) meshTypeList->addItem(t);
  mg->addWidget(meshTypeList, 0, 1);
  mg->addWidget(new QLabel("Element Type :", mesh), 1, 0);
  elementTypeList = new QComboBox(mesh);
  elementTypeList->addItem("None");
  mg->addWidget(elementTypeList, 1, 1);
  nodeCountLabel = new QLabel("0", mesh);
  mg->addWidget(nodeCountLabel, 1, 2);
  mg->addWidget(new QLabel("Nodes", mesh), 1, 3);
  mg->addWidget(new QLabel("Group name :", mesh), 2, 0);
  groupList = new QComboBox(mesh);
  groupList->addItem("None");
  mg->addWidget(groupList, 2, 1);
  // Read-only: it only shows curgroup as load and onGroup set it.
  groupNumberField = new QLineEdit("1", mesh);
  groupNumberField->setReadOnly(true);
  groupNumberField->setMaximumWidth(50);
  mg->addWidget(groupNumberField, 2, 2);
  top->addWidget(mesh);

  auto* edges = new QGroupBox("Edges", this);
  auto* eg = new QHBoxLayout(edges);
  auto* sketches = new QVBoxLayout;
  // One frame per mesh type; onMeshType shows only the frame of the current kind.
  for (int i = 0; i < 4; ++i) {
    sketchFrames[i] = new QGroupBox(kSketchTitles[i], edges);
    auto* l = new QVBoxLayout(sketchFrames[i]);
    l->addWidget(new MeshSketch(kMeshTypes[i], sketchFrames[i]));
    sketches->addWidget(sketchFrames[i]);
  }
  eg->addLayout(sketches);
  auto* buttons = new QGridLayout;
  buttons->addWidget(new QLabel("Select edges         Nodes", edges), 0, 0, 1, 2);
  for (int i = 0; i < 4; ++i) {
    edgeButtons[i] = new QPushButton(QString("Edge %1").arg(i + 1), edges);
    edgeLabels[i] = new QLabel(qs(kNotDefined), edges);
    buttons->addWidget(edgeButtons[i], i + 1, 0);
    buttons->addWidget(edgeLabels[i], i + 1, 1);
    // Button i stands for edge i + 1; onEdge takes the 0-based index that Mesh2d::picking stores.
    connect(edgeButtons[i], &QPushButton::clicked, this, [this, i] { onEdge(i); });
  }
  buttons->setRowStretch(5, 1);
  eg->addLayout(buttons);
  top->addWidget(edges);

  auto* message = new QGroupBox("Message", this);
  auto* ml = new QVBoxLayout(message);
  messageLabel = new QLabel("Select edges ", message);
  messageLabel->setWordWrap(true);
  messageLabel->setMinimumHeight(48);
  ml->addWidget(messageLabel);
  top->addWidget(message);

  auto* row = new QHBoxLayout;
  generateButton = new QPushButton("Generate Mesh", this);
  acceptButton = new QPushButton("Accept", this);
  resetButton = new QPushButton("Reset", this);
  readyButton = new QPushButton("Ready", this);
  // With auto-default off, Enter in the dialog presses none of these buttons.
  for (QPushButton* b : {generateButton, acceptButton, resetButton, readyButton}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  top->addLayout(row);

  connect(meshTypeList, &QComboBox::activated, this, [this](int) { onMeshType(); });
  connect(meshTypeList, &QComboBox::editTextChanged, this,
          [this](const QString& t) { d_.current.patchkind = t.toStdString(); });
  connect(elementTypeList, &QComboBox::activated, this, [this](int) { onElementType(); });
  connect(groupList, &QComboBox::activated, this, [this](int) { onGroup(); });
  connect(generateButton, &QPushButton::clicked, this, [this] { onGenerate(); });
  connect(acceptButton, &QPushButton::clicked, this, [this] { onAccept(); });
  connect(resetButton, &QPushButton::clicked, this, [this] { onReset(); });
  connect(readyButton, &QPushButton::clicked, this, [this] { onReady(); });
  // Runs last, because load fills and reads widgets made above and calls onMeshType directly.
  load();
}

void Mesh2dWindow::load() {
  model::InputState& s = d_.input;
  const model::Model& m = d_.model;
  // Group 1 is the default; it becomes 0 further down when the model has no named group.
  d_.current.curgroup = 1;
  s.mode = model::Mode::Mesh;
  emptytemporary(d_);
  s.pasted = false;
  if (hooks_.menuset) hooks_.menuset();
  state.message = kStartMessage;
  groupList->clear();
  // Group 0 is left out, and the name-table size bounds the loop so a groupcount above the table
  // never reads past it.
  for (int g = 1; g <= m.groupcount() && g < static_cast<int>(m.groupname.size()); ++g) groupList->addItem(qs(m.groupname[g]));
  if (m.groupcount() >= 1 && m.groupname.size() > 1) groupList->setCurrentText(qs(m.groupname[1]));
  else d_.current.curgroup = 0;
  groupNumberField->setText(QString::number(d_.current.curgroup));
  // setCurrentIndex does not emit activated, so the handler is called by hand; index 0 is "Quad".
  meshTypeList->setCurrentIndex(0);
  onMeshType();
  using model::Mark;
  // While the generator is open, the Select menu picks only graphic entities.
  model::selectonly(menus_, Mark::SelectGraphics);
  menus_.setchecked(Mark::DrawGraphics, true);
  if (hooks_.singletype) hooks_.singletype();
  if (hooks_.labelselect) hooks_.labelselect();
  // Entities selected before the window opened become edge 1.
  if (editing::graphiccount(d_.selection) > 0) state.picking = 0;
  showstate();
}

void Mesh2dWindow::onMeshType() {
  const std::string kind = meshTypeList->currentText().toStdString();
  // A kind outside the list gives zero edges, so no edge button, label or sketch is shown.
  const MeshType t = meshtypeof(kind);
  for (int i = 0; i < 4; ++i) {
    sketchFrames[i]->setVisible(kind == kMeshTypes[i]);
    edgeButtons[i]->setVisible(i < t.edges);
    edgeLabels[i]->setVisible(i < t.edges);
  }
  d_.current.patchkind = kind;
  loadelem();
}

void Mesh2dWindow::loadelem() {
  const model::Model& m = d_.model;
  // Reads patchkind rather than the combo, so text typed into the mesh type is used as well.
  const MeshType t = meshtypeof(d_.current.patchkind);
  const std::vector<int> types = t.nodes ? elementtypesfor(m, t.nodes) : std::vector<int>{};
  elementTypeList->clear();
  for (int code : types) elementTypeList->addItem(qs(m.eltypename[code]));
  // Picking the first item by index emits no activated signal, hence the direct onElementType
  // call; an empty list leaves code 0.
  if (!types.empty()) elementTypeList->setCurrentIndex(0);
  onElementType();
  // Never elements of a type the mesh type cannot make.
  generateButton->setEnabled(t.generate && !types.empty());
}

void Mesh2dWindow::onElementType() {
  const model::Model& m = d_.model;
  const std::string name = elementTypeList->currentText().toStdString();
  int code = 0;
  // With an empty list the current text is empty, so the search is skipped and code stays 0. When
  // names repeat, the last matching code wins.
  if (elementTypeList->count() > 0)
    for (int t = 0; t <= std::min(m.neltypes, model::kCatalogueBound); ++t)
      if (m.eltypename[t] == name) code = t;
  d_.current.curelemtype = code;
  nodeCountLabel->setText(QString::number(m.typenodes(code)));
}

void Mesh2dWindow::onGroup() {
  const model::Model& m = d_.model;
  const std::string name = groupList->currentText().toStdString();
  int g0 = 0;
  // Index 0 is searched as well; when nothing matches, or a name repeats, the result is 0 or the
  // last matching index.
  for (int g = 0; g <= m.groupcount() && g < static_cast<int>(m.groupname.size()); ++g)
    if (m.groupname[g] == name) g0 = g;
  d_.current.curgroup = g0;
  groupNumberField->setText(QString::number(g0));
}

void Mesh2dWindow::onEdge(int i) {
  state.picking = i;
  // Zeroing the count kept at selgraphics(0, 0) empties the graphic selection, so the pick starts
  // fresh and storeedge sees only what is picked now.
  d_.selection.selgraphics(0, 0) = 0;
  if (hooks_.showfield) hooks_.showfield(0, i);
  // The place is kept so that restoreplace in showmesh puts the window back where it was.
  pui::hidekeepingplace(this);
}

void Mesh2dWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Runs on every show, including the first; storeedge returns 0 unless an edge was being picked.
  const int s = storeedge(d_, state);
  if (s > 0) {
    // patchsides(s, 0) holds the entry count of edge s, and field 1 shows the last entry stored.
    const int n = d_.work.patchsides(s, 0);
    if (n > 0 && hooks_.showfield) hooks_.showfield(1, d_.work.patchsides(s, n));
    d_.colors.curcolor = d_.colors.coledges;
    drawselgraphics(views_);
  }
  showstate();
}

void Mesh2dWindow::showstate() {
  // Label i shows edge i + 1; slot 0 of edgelabel is unused.
  for (int i = 0; i < 4; ++i) edgeLabels[i]->setText(qs(state.edgelabel[i + 1]));
  messageLabel->setText(qs(state.message));
  // Accept is enabled only while a successful Generate's preview stands.
  acceptButton->setEnabled(state.generated);
}

void Mesh2dWindow::onGenerate() {
  {
    pui::WaitCursor wait;
    // Whether an older preview was on screen, so that a redraw wipes it both before a new one is
    // drawn and after a failed Generate.
    const bool had = state.generated;
    if (generatemesh(d_, state)) {
      if (had && hooks_.redraw) hooks_.redraw();  // the previous preview goes
      drawpreview(d_, views_);
    } else if (had && hooks_.redraw) {
      hooks_.redraw();
    }
  }
  // Outside the block, so the wait cursor is gone before the widgets are updated.
  showstate();
}

void Mesh2dWindow::onAccept() {
  {
    pui::WaitCursor wait;
    // Its result is not read; state.generated, through showstate, decides what the window offers
    // next.
    acceptmesh(d_, state, picks_, &menus_);
    if (hooks_.labelselect) hooks_.labelselect();
    if (hooks_.redraw) hooks_.redraw();
  }
  showstate();
}

void Mesh2dWindow::onReset() {
  resetmesh(d_, state);
  if (hooks_.redraw) hooks_.redraw();
  showstate();
}

// close() leads to closeEvent, and so to unload.
void Mesh2dWindow::onReady() { close(); }

void Mesh2dWindow::closeEvent(QCloseEvent* e) {
  unload();
  QDialog::closeEvent(e);
}

void Mesh2dWindow::done(int r) {
  // Esc closes a dialog without a close event: it ends the mesh mode all
  // the same.
  unload();
  // Both closeEvent and done call unload; the unloaded_ guard makes the second call do nothing.
  QDialog::done(r);
}

void Mesh2dWindow::unload() {
  if (!unloaded_) {
    unloaded_ = true;
    // Emptying the lists here means the element and group combos no longer show anything once the
    // window is unloaded.
    elementTypeList->clear();
    groupList->clear();
    model::leave(d_.input, model::Mode::Mesh);
    // The Select menu goes back to nodes, and menuset, addready and labelselect bring the menus,
    // idle mode and status words in line with it.
    model::selectonly(menus_, model::Mark::SelectNodes);
    if (hooks_.menuset) hooks_.menuset();
    if (hooks_.addready) hooks_.addready();
    if (hooks_.labelselect) hooks_.labelselect();
    // A preview that was not accepted is no part of the model: it goes
    // from the views.
    if (state.generated && hooks_.redraw) hooks_.redraw();
  }
}

// ---- Objects ---------------------------------------------------------------

ObjectWindow::ObjectWindow(model::Document& d, views::ViewState& views, model::MenuMarks& menus,
                           editing::PickState& picks, MeshWindowHooks hooks, QWidget* parent)
    : QDialog(parent), d_(d), views_(views), menus_(menus), picks_(picks), hooks_(std::move(hooks)) {
  setWindowTitle("Objects");
  auto* top = new QVBoxLayout(this);
  auto* load = new QGroupBox("Load Object ", this);
  auto* ll = new QHBoxLayout(load);
  loadButton = new QPushButton("Load New Object", load);
  descriptionField = new QLineEdit("No Object loaded", load);
  descriptionField->setReadOnly(true);
  ll->addWidget(loadButton);
  ll->addWidget(descriptionField, 1);
  top->addWidget(load);

  auto* modify = new QGroupBox("Modify Object Parameters", this);
  auto* mg = new QGridLayout(modify);
  mg->addWidget(new QLabel("Name : Description", modify), 0, 0);
  mg->addWidget(new QLabel("Value", modify), 0, 1);
  nameList = new QListWidget(modify);
  valueList = new QListWidget(modify);
  mg->addWidget(nameList, 1, 0);
  mg->addWidget(valueList, 1, 1);
  mg->setColumnStretch(0, 3);
  mg->setColumnStretch(1, 1);
  mg->addWidget(new QLabel("Change value of selected parameter here :", modify), 2, 0);
  valueField = new QLineEdit(modify);
  mg->addWidget(valueField, 2, 1);
  top->addWidget(modify);

  auto* row = new QHBoxLayout;
  showButton = new QPushButton("Show Object", this);
  autoScaleButton = new QPushButton("Auto Scale", this);
  acceptButton = new QPushButton("Accept", this);
  cancelButton = new QPushButton("Cancel", this);
  helpButton = new QPushButton("Help", this);
  // Load New Object is in the loop only so that auto-default is turned off; it sits in the Load
  // frame, not in the button row.
  for (QPushButton* b : {loadButton, showButton, autoScaleButton, acceptButton, cancelButton, helpButton}) {
    b->setAutoDefault(false);
    if (b != loadButton) row->addWidget(b);
  }
  top->addLayout(row);

  helpFrame = new QGroupBox("Help", this);
  auto* hl = new QVBoxLayout(helpFrame);
  helpList = new QListWidget(helpFrame);
  helpList->addItems({"Object are models which are defined using several parameters. ",
                      "This Form allows you to load an object from file, modify the ",
                      "parameters and load it into the model by pressing <Accept>."});
  closeHelpButton = new QPushButton("Close", helpFrame);
  hl->addWidget(helpList);
  hl->addWidget(closeHelpButton);
  top->addWidget(helpFrame);

  connect(loadButton, &QPushButton::clicked, this, [this] { onLoad(); });
  connect(nameList, &QListWidget::itemClicked, this, [this] { onNameClicked(); });
  connect(valueList, &QListWidget::itemClicked, this, [this] { onValueClicked(); });
  connect(valueField, &QLineEdit::textEdited, this, [this] { onValueTyped(); });
  connect(showButton, &QPushButton::clicked, this, [this] { onShow(); });
  connect(autoScaleButton, &QPushButton::clicked, this, [this] { onAutoScale(); });
  connect(acceptButton, &QPushButton::clicked, this, [this] { onAccept(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { onCancel(); });
  // The help frame is hidden at opening and toggled by these two buttons.
  connect(helpButton, &QPushButton::clicked, helpFrame, &QWidget::show);
  connect(closeHelpButton, &QPushButton::clicked, helpFrame, &QWidget::hide);

  // Opening: no selection, no preview, nothing to show or accept yet.
  editing::clearnodes(d_.selection);
  editing::clearelems(d_.selection);
  emptytemporary(d_);
  showButton->setEnabled(false);
  autoScaleButton->setEnabled(false);
  acceptButton->setEnabled(false);
  helpFrame->hide();
}

void ObjectWindow::onLoad() {
  pui::FileRequest r;
  r.title = "Retrieve Symbol";
  r.filter = "All Files (*.*)|*.*|Object (*.obj)|*.obj";
  // Filters are numbered from 1 in the request, so 2 asks for the "Object (*.obj)" filter.
  r.filterIndex = 2;
  const auto chosen = pui::dialogs().openFile(r);
  // A cancelled or empty choice leaves the loaded object and lists as they were.
  if (!chosen || chosen->isEmpty()) return;
  ObjectFile f;
  try {
    f = readobjectfile(chosen->toStdString(), d_.model);
  } catch (const ObjectError& e) {
    pui::msgbox(qs(e.text()), pui::Buttons::Ok, pui::Icon::Exclamation);
    return;
  }
  objectfile = chosen->toStdString();
  object = std::move(f);
  descriptionField->setText(qs(object.description));
  // The first entries replaced, one per variable.
  for (std::size_t i = 0; i < object.vars.names.size(); ++i) {
    const QString name = qs(object.vars.names[i] + " : " + object.prompts[i]);
    const QString value = qs(object.vars.values[i]);
    if (static_cast<int>(i) < nameList->count()) nameList->item(static_cast<int>(i))->setText(name);
    else nameList->addItem(name);
    if (static_cast<int>(i) < valueList->count()) valueList->item(static_cast<int>(i))->setText(value);
    else valueList->addItem(value);
  }
  // Show is enabled once an object is loaded; Auto Scale and Accept wait for a built preview.
  showButton->setEnabled(true);
}

void ObjectWindow::onNameClicked() {
  const int row = nameList->currentRow();
  // Both lists have one row per variable, so selecting a name selects the value in the same row
  // and copies it into the edit field.
  if (row < 0 || row >= valueList->count()) return;
  valueList->setCurrentRow(row);
  valueField->setText(valueList->item(row)->text());
}

void ObjectWindow::onValueClicked() {
  const int row = valueList->currentRow();
  if (row < 0) return;
  if (row < nameList->count()) nameList->setCurrentRow(row);
  valueField->setText(valueList->item(row)->text());
}

void ObjectWindow::onValueTyped() {
  const int row = valueList->currentRow();
  if (row < 0) return;  // no entry to store into
  // Each keystroke goes straight into the selected value row, which is what onShow later reads.
  valueList->item(row)->setText(valueField->text());
}

void ObjectWindow::onShow() {
  pui::WaitCursor wait;
  std::vector<std::string> values;
  // Values are read only for the object's variables, and never past the last row of the list.
  for (int i = 0; i < static_cast<int>(object.vars.names.size()) && i < valueList->count(); ++i)
    values.push_back(valueList->item(i)->text().toStdString());
  views::scaletofit(views_, d_.viewsets.activeview);
  emptytemporary(d_);
  // The temporary tables were emptied just above, so the redraw clears the old preview before the
  // new build draws.
  if (hooks_.redraw) hooks_.redraw();  // the previous preview goes
  try {
    buildobject(d_, object, values, build, [](const std::string& t) {
      pui::msgbox(qs(t), pui::Buttons::Ok, pui::Icon::Exclamation);
    });
  } catch (const ObjectError& e) {
    // A failed build is reset, so built is false and Auto Scale and Accept are disabled below.
    build = ObjectBuild{};
    pui::msgbox(qs(e.text()), pui::Buttons::Ok, pui::Icon::Exclamation);
  }
  if (build.built) drawpreview(d_, views_);
  autoScaleButton->setEnabled(build.built);
  acceptButton->setEnabled(build.built);
}

void ObjectWindow::onAutoScale() {
  views::scaletofit(views_, d_.viewsets.activeview);
  if (hooks_.redraw) hooks_.redraw();
  // onShow fits the view again and rebuilds, so the preview is drawn at the new scale.
  onShow();
}

void ObjectWindow::onAccept() {
  if (!build.built) return;
  model::leave(d_.input, model::Mode::Mesh);
  // Zeroes the count kept at tmpgraphics(0, 0, 0) before the paste.
  d_.work.tmpgraphics(0, 0, 0) = 0;
  const bool mesh = d_.work.tmpnodes(0, 0) > 0 || d_.work.tmpelements(0, 0) > 0;
  // Paste runs only when there is a mesh; if it does not paste, the window stays open and nothing
  // is accepted.
  if (mesh && editing::pasteselected(d_, picks_, &menus_) != editing::PasteResult::Pasted) {
    pui::msgbox(editing::kModelFullMessage);
    return;
  }
  acceptobject(d_, build);
  // The object's nodes on those of the model (its corners on a mesh) are
  // merged now, so that a save right after Accept writes no loose node.
  if (mesh) mergeaccepted(d_);
  // Rebuilt after paste and merge, so it reflects the merged nodes.
  model::nodeelemtable(d_);
  if (hooks_.labelselect) hooks_.labelselect();
  if (hooks_.redraw) hooks_.redraw();
  accept();
}

void ObjectWindow::onCancel() {
  emptytemporary(d_);
  d_.input.pasted = false;
  // Cancel leaves the Move mode, whereas Accept leaves the Mesh mode.
  model::leave(d_.input, model::Mode::Move);
  if (hooks_.redraw) hooks_.redraw();
  reject();
}

// ---- Define Object ---------------------------------------------------------

DefineObjectWindow::DefineObjectWindow(model::Document& d, QWidget* parent) : QDialog(parent), d_(d) {
  setWindowTitle("Define Object");
  auto* l = new QVBoxLayout(this);
  exportButton = new QPushButton("Export Object", this);
  exportButton->setAutoDefault(false);
  l->addWidget(exportButton);
  connect(exportButton, &QPushButton::clicked, this, [this] { onExport(); });
  // Its one button alone would make the window narrower than its title
  // bar needs: the caption (bold in the window frames) beside the frame's
  // icon and buttons, each about a bar's height wide.
  QFont caption = font();
  caption.setBold(true);
  const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  // For example, a 100 px bold caption with a 30 px title bar gives a minimum width of 250 px.
  setMinimumWidth(QFontMetrics(caption).horizontalAdvance(windowTitle()) + 5 * bar);
}

bool DefineObjectWindow::onExport() {
  const std::string base = d_.model.modelbase.empty() ? std::string("None") : d_.model.modelbase;
  // The .obj file lies beside the model base: base "dir/plate" writes "dir/plate.obj" with the
  // description "plate".
  const std::filesystem::path path = base + ".obj";
  // The description names the model, not where it lies.
  const std::string name = std::filesystem::path(base).filename().string();
  std::string text, error;
  // writeobject fills text, or sets error and returns false, before any file is touched.
  if (!writeobject(d_.model, name, text, error)) {
    pui::msgbox(qs(error), pui::Buttons::Ok, pui::Icon::Exclamation);
    return false;
  }
  std::error_code ec;
  // exists with an error code reports false when the check fails, so no question is asked then;
  // the question defaults to No.
  if (std::filesystem::exists(path, ec) &&
      pui::msgbox(qs(path.string()) + " already exists. Do you want to replace it?", pui::Buttons::YesNo,
                  pui::Icon::Question, pui::Answer::No) != pui::Answer::Yes)
    return false;
  if (!pio::atomicWrite(path, text, &error)) {
    pui::msgbox(qs("Error occurred while writing " + path.string() + ": " + error), pui::Buttons::Ok,
                pui::Icon::Exclamation);
    return false;
  }
  return true;
}

// ---- the commands ----------------------------------------------------------

MeshWindows attachmeshwindows(shell::Host& w, editing::PickState& picks) {
  // Builds a fresh set of hooks for each window. Every hook holds the host by reference, so the
  // host must outlive the windows.
  auto hooks = [&w] {
    MeshWindowHooks h;
    h.menuset = [&w] { w.menuset(); };
    h.addready = [&w] { w.addready(); };
    h.redraw = [&w] { w.redrawall(); };
    h.labelselect = [&w] {
      w.labelselect();
      w.textcaption();
    };
    h.singletype = [&w] { w.setselecttype("Single"); };
    // QString::number formats the double with six significant digits.
    h.showfield = [&w](int field, double value) { w.showcoordinate(field, QString::number(value).toStdString()); };
    return h;
  };
  // The generator stays loaded while it is hidden for picking.
  auto kept = std::make_shared<Mesh2dWindow*>(nullptr);
  auto showmesh = [&w, &picks, kept, hooks] {
    // A closed generator waiting for its deletion is not shown again.
    if (*kept && (*kept)->unloaded()) *kept = nullptr;
    if (!*kept) {
      // Application-modal and deleted on close; the destroyed handler clears kept only while it
      // still points at this window, so a newer generator is left in place.
      auto* win = new Mesh2dWindow(w.doc, *w.viewstate, *w.menus, picks, hooks(), w.dialogparent());
      win->setWindowModality(Qt::ApplicationModal);
      win->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(win, &QObject::destroyed, [kept, win] {
        if (*kept == win) *kept = nullptr;
      });
      *kept = win;
    }
    // Puts back the position that hidekeepingplace saved when the window was hidden for picking.
    pui::restoreplace(*kept);
    (*kept)->show();
    (*kept)->raise();
    (*kept)->activateWindow();
  };
  shell::Commands& c = *w.menus->commands;
  c.sethandler("add.object", [&w, &picks, hooks] {
    // Made on the stack and run modally through exec, so it is destroyed when the call returns.
    ObjectWindow win(w.doc, *w.viewstate, *w.menus, picks, hooks(), w.dialogparent());
    win.exec();
  });
  c.sethandler("define.object", [&w] {
    DefineObjectWindow win(w.doc, w.dialogparent());
    win.exec();
  });
  // The right button brings the generator back only while it waits.
  return {showmesh, [kept, showmesh] {
            // Brings the window back only while a generator exists and has not been unloaded, that
            // is, while it is hidden for picking.
            if (*kept && !(*kept)->unloaded()) showmesh();
          }};
}

}  // namespace geometry
