/*
 * Builds the DXF import options dialog and runs the import it sets up. The constructor gives each
 * entity kind one row, a check box and a type list. The two are wired so that unchecking resets
 * the list to "None" and choosing a type checks the box. Below the rows sits the size field, which
 * is checked when focus leaves it for somewhere other than the dialog's buttons. onOk checks the
 * size again, then writes the switches, type codes and size into the document's option table.
 * showdxfinterface runs the dialog modally and, on OK, reads the file and shows the refusal or the
 * notices.
 */
#include "exchange/dxfinterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/modelimport.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"

namespace exchange {

namespace {

// Row r of the dialog is option table row r + 1, the DxfKind of that number: row 0 is kDxfFace,
// row 3 is kDxfArc.
const char* const kRowCaptions[4] = {
    "Import 3DFACE and Mesh with following Elements :",
    "Import LINES and Mesh with following Elements",
    "Import CIRCLE and Mesh with following Elements",
    "Import ARC and Mesh with following Elements",
};

}  // namespace

DXFInterface::DXFInterface(model::Document& d, QWidget* parent)
    : QDialog(parent), m(d.model), dxfsettings(d.work.dxfsettings) {
  setWindowTitle("DXF Interface Control");
  auto* frame = new QGroupBox("DXF Import Options");
  auto* grid = new QGridLayout(frame);
  for (int row = 0; row < 4; ++row) {
    importBoxes[row] = new QCheckBox(kRowCaptions[row]);
    typeLists[row] = new QComboBox;
    // "None", then every catalogue type with the row's node count, in code order.
    typeLists[row]->addItem("None", 0);
    // Row 0 (3DFACE) offers the types whose node count is dxfkindnodes(1); the other rows offer
    // those of dxfkindnodes(2..4). The item data is the type code that onOk stores, 0 for "None".
    const int nodes = dxfkindnodes(row + 1);
    // Types past kCatalogueBound are never offered, even when neltypes is larger.
    for (int t = 1; t <= std::min(m.neltypes, model::kCatalogueBound); ++t)
      if (m.eltypenodes[t] == nodes) typeLists[row]->addItem(QString::fromStdString(m.eltypename[t]), t);
    // Each row starts unchecked with "None". The handlers are connected only afterwards, so
    // building the lists runs neither of them.
    typeLists[row]->setCurrentIndex(0);
    grid->addWidget(importBoxes[row], row, 0);
    grid->addWidget(typeLists[row], row, 1);
    // The two handlers feed each other without looping: unchecking sets index 0, which raises
    // onTypeChosen with 0, and that does nothing.
    connect(importBoxes[row], &QCheckBox::toggled, this, [this, row](bool on) { onImportToggled(row, on); });
    connect(typeLists[row], &QComboBox::currentIndexChanged, this,
            [this, row](int index) { onTypeChosen(row, index); });
  }
  // After a refusal the field is set to kDxfSizeReset, not back to this starting value.
  sizeField = new QLineEdit("10000");
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(new QLabel("Specifiy maximum Element size: "));
  sizeRow->addWidget(sizeField);
  grid->addLayout(sizeRow, 4, 0, 1, 2);
  connect(sizeField, &QLineEdit::editingFinished, this, [this] {
    // Leaving the field checks it; OK checks it again.
    if (sizeField->hasFocus() || okButton->hasFocus() || cancelButton->hasFocus()) return;
    checksize();
  });

  okButton = new QPushButton("OK");
  okButton->setDefault(true);
  cancelButton = new QPushButton("Cancel");
  connect(okButton, &QPushButton::clicked, this, &DXFInterface::onOk);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
}

void DXFInterface::onImportToggled(int row, bool on) {
  if (!on) typeLists[row]->setCurrentIndex(0);
}

void DXFInterface::onTypeChosen(int row, int index) {
  if (index != 0) importBoxes[row]->setChecked(true);
}

// A refusal shows the message and resets the field. The false return keeps onOk from storing
// anything, so the dialog stays open.
bool DXFInterface::checksize() {
  const std::string why = checkdxfsize(sizeField->text().toStdString());
  if (why.empty()) return true;
  pui::msgbox(QString::fromStdString(why));
  sizeField->setText(kDxfSizeReset);
  return false;
}

void DXFInterface::onOk() {
  double size = 0;
  if (!checksize()) return;
  // The text has not changed since checksize accepted it, so this second call only fetches the
  // parsed value into `size`.
  checkdxfsize(sizeField->text().toStdString(), &size);
  for (int row = 0; row < 4; ++row) {
    // Column 0 takes the switch as 1 or 0 and column 1 the type code, both stored as floats in
    // rows 1..4.
    dxfsettings(row + 1, 0) = importBoxes[row]->isChecked() ? 1 : 0;
    dxfsettings(row + 1, 1) = static_cast<float>(typeLists[row]->currentData().toInt());
  }
  dxfsettings(0, 0) = static_cast<float>(size);
  accept();
}

bool showdxfinterface(model::Document& p, const std::filesystem::path& file,
                      const DxfMesher& mesh, QWidget* parent) {
  DXFInterface dialog(p, parent);
  if (dialog.exec() != QDialog::Accepted) {
    // Zeroing the counts in cell 0 of the temporary node, element and graphic tables empties them,
    // so the paste after a Cancel adds nothing.
    p.work.tmpnodes(0, 0) = 0;
    p.work.tmpelements(0, 0) = 0;
    p.work.tmpgraphics(0, 0, 0) = 0;
    return false;
  }
  // Declared outside the block so the wait cursor's scope ends before any message box is shown.
  DxfImport r;
  {
    pui::WaitCursor wait;
    r = importdxf(p, file, mesh);
  }
  // A refusal shows `message` with the exclamation icon. A success shows the notices joined by
  // joinnotices, which leaves out empty ones and puts a blank line between the rest.
  if (!r.ok)
    pui::msgbox(QString::fromStdString(r.message), pui::Buttons::Ok, pui::Icon::Exclamation);
  else
    pui::msgbox(QString::fromStdString(joinnotices(r.notices)));
  return r.ok;
}

}  // namespace exchange
