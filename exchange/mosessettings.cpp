#include "exchange/mosessettings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace exchange {

MosesSettings::MosesSettings(const model::Document& d, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Moses Export Settings");
  frame = new QGroupBox(this);
  groupList = new QComboBox(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(groupList);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(frame);
  const model::Model& m = d.model;
  const int ng = m.groupprop.data.empty() ? 0 : m.groupcount();
  for (int g = 1; g <= ng && g < static_cast<int>(m.groupname.size()); ++g)
    groupList->addItem(QString::fromStdString(m.groupname[g]));
}

}  // namespace exchange
