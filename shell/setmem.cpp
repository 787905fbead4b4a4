#include "shell/setmem.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/modelsize.h"
#include "model/resize.h"
#include "model/settings.h"
#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace shell {

double fieldvalue(const QString& text) {
  double v = 0;
  if (!pio::parseNumber(text.toStdString(), v)) return 0;
  return v;
}

QString numbertext(double v) { return QString::fromStdString(pio::generalNumber(v, 15)); }

namespace {
QString variantText(const model::Variant& v) {
  if (v.isnumber()) return numbertext(v.number);
  return QString::fromStdString(v.text);
}
}  // namespace

setmem::setmem(model::Document& program, QWidget* parent) : QDialog(parent), doc(program) {
  setWindowTitle("Declaration");
  setModal(true);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("Memory declaration ", this));

  for (int i = 0; i < 7; ++i) {
    Text1[i] = new QLineEdit(this);
    Label1[i] = new QLabel(this);
    connect(Text1[i], &QLineEdit::textChanged, this, [this] { calcmem(); });
    connect(Text1[i], &QLineEdit::editingFinished, this, [this, i] { Text1_LostFocus(i); });
  }
  for (int i = 0; i < 6; ++i) Label2[i] = new QLabel(this);

  // frame caption, its fields, the estimate shown beside the first field
  struct FrameDef {
    const char* caption;
    std::vector<int> fields;
    int estimate;
  };
  const FrameDef frames[] = {{"Model", {0, 1}, -1},
                             {"Loads and Constrains", {2, 6}, 2},
                             {"Groups", {3}, 3},
                             {"Graphics", {4}, 4},
                             {"Edges", {5}, 5}};
  for (const FrameDef& f : frames) {
    auto* box = new QGroupBox(f.caption, this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (int i : f.fields) {
      grid->addWidget(Label1[i], row, 0);
      grid->addWidget(Text1[i], row, 1);
      // The nodes and elements have an estimate each; the loads frame one
      // for both of its fields.
      const int est = f.estimate < 0 ? i : (row == 0 ? f.estimate : -1);
      if (est >= 0) {
        grid->addWidget(Label2[est], row, 2);
        grid->addWidget(new QLabel("Kb", box), row, 3);
      }
      ++row;
    }
    top->addWidget(box);
  }
  auto* total = new QHBoxLayout;
  total->addWidget(new QLabel("Total Memory usage", this));
  Label5 = new QLabel(this);
  total->addWidget(Label5);
  total->addWidget(new QLabel("Mb", this));
  total->addStretch();
  top->addLayout(total);

  auto* buttons = new QHBoxLayout;
  Command1 = new QPushButton("OK", this);
  Command2 = new QPushButton("Apply", this);
  Command3 = new QPushButton("Cancel", this);
  for (QPushButton* b : {Command1, Command2, Command3}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

  Form_Load();
}

void setmem::Form_Load() {
  for (int i = 1; i <= 7; ++i) {
    const QSignalBlocker block(Text1[i - 1]);
    Text1[i - 1]->setText(variantText(doc.model.modelsize[i]));
  }
  const char* captions[7] = {"Number of nodes",
                             "Number of elements",
                             "Boundary Condition per loadcase",
                             "Number of material groups",
                             "Number of graphic elements",
                             " Number of nodes on one edge",
                             "Number of Loadcases"};
  for (int i = 0; i < 7; ++i) Label1[i]->setText(captions[i]);
  calcmem();
}

void setmem::calcmem() {
  std::array<double, 8> n{};
  for (int i = 1; i <= 7; ++i) n[i] = fieldvalue(Text1[i - 1]->text());
  const model::MemoryEstimate e = model::memoryestimate(n);
  const double values[6] = {e.nodes, e.elements, e.loads, e.groups, e.graphics, e.edges};
  for (int i = 0; i < 6; ++i) Label2[i]->setText(numbertext(values[i]));
  Label5->setText(numbertext(e.totalmb));
}

void setmem::Text1_LostFocus(int index) {
  double v = 0;
  if (!pio::parseNumber(Text1[index]->text().toStdString(), v)) Text1[index]->setText("0");
}

bool setmem::Command2_Click() {
  std::array<model::Variant, 8> decl = doc.model.modelsize;
  bool whole = true;
  for (int i = 1; i <= 7; ++i) {
    const double v = fieldvalue(Text1[i - 1]->text());
    if (v < 0 || v != static_cast<double>(static_cast<long long>(v))) whole = false;
    decl[i] = model::Variant(v);
  }
  bool applied = false;
  if (!whole)
    doc.model.say("Every size must be a whole number from 0 up.", model::MessageIcon::Exclamation);
  else
    applied = model::resizemodel(doc, decl);
  if (!applied) {
    // The sizes in force again.
    Form_Load();
    return false;
  }
  const auto target = model::settingswritepath(doc.apppath, model::kModelSizeFile);
  if (!model::writemodelsize(doc.model, target.file.parent_path()))
    doc.model.say("Error occurred while trying to save the Model size declaration. Declaration Not saved, please retry.",
                   model::MessageIcon::Exclamation);
  Form_Load();
  return true;
}

void setmem::Command1_Click() {
  if (Command2_Click()) accept();
}

void setmem::Command3_Click() { reject(); }

}  // namespace shell
