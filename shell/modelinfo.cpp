#include "shell/modelinfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/resize.h"
#include "shell/setmem.h"

namespace shell {

namespace {
QString entry(const model::Model& m, int i) {
  const model::Variant& v = m.modelsize[i];
  return v.isnumber() ? numbertext(v.number) : QString::fromStdString(v.text);
}
QString count(long long n) { return QString::number(n); }
}  // namespace

std::vector<modelinfo::Line> modelinfo::lines(const model::Model& m) {
  const bool sized = !m.nodes.data.empty() && !m.elements.data.empty() && !m.loadnode.data.empty() &&
                     !m.combfactor.data.empty() && !m.groupprop.data.empty() && !m.graphics.data.empty();
  std::vector<Line> out;
  out.push_back({"Name ", QString::fromStdString(m.modelbase), ""});
  out.push_back({"Elements ", count(sized ? m.slotcount() : 0), entry(m, model::kNE)});
  out.push_back({"Nodes   ", count(sized ? m.nodecount() : 0), entry(m, model::kNN)});
  out.push_back({"Constrains  ", count(m.ncons), entry(m, model::kNBC)});
  out.push_back({"Total Loads  ", count(model::totalnodalloads(m)), entry(m, model::kNBC)});
  out.push_back({"Load Cases", count(sized ? m.loadcasecount() : 0), entry(m, model::kNLC)});
  out.push_back({"Load Combinations ", count(sized ? m.combcount() : 0), entry(m, model::kNLC)});
  out.push_back({"Groups  ", count(sized ? m.groupcount() : 0), entry(m, model::kNG)});
  out.push_back({"Graphics  ", count(sized ? m.graphiccount() : 0), entry(m, model::kNGR)});
  const model::MatrixSize ms = model::matrixsize(m);
  out.push_back({"Matrix size ",
                 numbertext(static_cast<double>(static_cast<long long>(ms.kilobytes + 0.5))) + " kB",
                 QString("%1 equations, band width %2").arg(ms.equations).arg(ms.halfband)});
  return out;
}

modelinfo::modelinfo(const model::Model& m, QWidget* parent) : QDialog(parent), m_(m) {
  setWindowTitle("Model Info");
  setModal(true);
  auto* top = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Size", this);
  auto* grid = new QGridLayout(frame);
  grid->addWidget(new QLabel("Used", frame), 0, 1);
  grid->addWidget(new QLabel("Available", frame), 0, 2);
  for (int r = 0; r < 10; ++r) {
    Row row{new QLabel(frame), new QLabel(frame), new QLabel(frame)};
    grid->addWidget(row.name, r + 1, 0);
    grid->addWidget(row.used, r + 1, 1);
    grid->addWidget(row.available, r + 1, 2);
    rows.push_back(row);
  }
  top->addWidget(frame);
  auto* buttons = new QHBoxLayout;
  moreInfoButton = new QPushButton("More Info", this);
  closeButton = new QPushButton("Close", this);
  buttons->addWidget(moreInfoButton);
  buttons->addWidget(closeButton);
  top->addLayout(buttons);
  connect(moreInfoButton, &QPushButton::clicked, this, [this] { onMoreInfo(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { onClose(); });
  fillControls();
}

void modelinfo::fillControls() {
  const auto texts = lines(m_);
  for (std::size_t r = 0; r < rows.size() && r < texts.size(); ++r) {
    rows[r].name->setText(texts[r].name);
    rows[r].used->setText(texts[r].used);
    rows[r].available->setText(texts[r].available);
  }
}

void modelinfo::onMoreInfo() {
  if (moreinfo) moreinfo();
  accept();
}

void modelinfo::onClose() { accept(); }

}  // namespace shell
