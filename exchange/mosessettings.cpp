/*
 * Builds a dialog that edits a MosesExport held by the caller through two unit lists, three number
 * fields and a list of the model's groups. Every change in any of them runs onChanged, which reads
 * the fields through typed and shows either the first complaint or the "&dimen" line and the
 * chosen group's class line as the export would write them. The caller's settings are written only
 * by onOk, and only when typed finds no complaint; Cancel leaves them as they were.
 */
#include "exchange/mosessettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"
#include "platform/ui/questions.h"

namespace exchange {

namespace {

// Formats a stored setting for its field; pio::generalNumber is given 15 as its precision
// argument.
QString text(double v) { return QString::fromStdString(pio::generalNumber(v, 15)); }

}  // namespace

MosesSettings::MosesSettings(const model::Document& d, MosesExport& s, QWidget* parent)
    : QDialog(parent), doc(d), settings(s) {
  setWindowTitle("Moses Export Settings");
  frame = new QGroupBox("Group", this);
  groupList = new QComboBox(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(groupList);
  const model::Model& m = d.model;
  // Groups are numbered from 1, and a model with no group properties lists none. The loop also
  // stops before the end of groupname, so list position p is always group p + 1, and
  // m.groupname[g] is in range wherever onChanged looks it up.
  const int ng = m.groupprop.data.empty() ? 0 : m.groupcount();
  for (int g = 1; g <= ng && g < static_cast<int>(m.groupname.size()); ++g)
    groupList->addItem(QString::fromStdString(m.groupname[g]));

  auto* units = new QGroupBox("Units of the model's numbers, the values the model does not hold", this);
  auto* form = new QFormLayout(units);
  lengthUnit = new QComboBox(units);
  for (const MosesUnit& u : moseslengths()) lengthUnit->addItem(u.word);
  // The stored index is a position in moseslengths(), which is the order the list was filled in.
  lengthUnit->setCurrentIndex(s.length);
  forceUnit = new QComboBox(units);
  for (const MosesUnit& u : mosesforces()) forceUnit->addItem(u.word);
  forceUnit->setCurrentIndex(s.force);
  diameterField = new QLineEdit(text(s.diameter), units);
  wallField = new QLineEdit(text(s.wall), units);
  yieldField = new QLineEdit(text(s.yield), units);
  form->addRow("Length:", lengthUnit);
  form->addRow("Force:", forceUnit);
  form->addRow("Tube diameter where a group describes no tube:", diameterField);
  form->addRow("Tube wall where a group describes no tube:", wallField);
  form->addRow("Yield stress:", yieldField);

  preview = new QPlainTextEdit(this);
  preview->setReadOnly(true);
  preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview->setMinimumWidth(560);

  okButton = new QPushButton("OK", this);
  okButton->setDefault(true);
  cancelButton = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(frame);
  outer->addWidget(units);
  outer->addWidget(new QLabel("Written for the group:", this));
  outer->addWidget(preview);
  outer->addLayout(buttons);

  connect(groupList, &QComboBox::currentIndexChanged, this, [this] { onChanged(); });
  connect(lengthUnit, &QComboBox::currentIndexChanged, this, [this] { onChanged(); });
  connect(forceUnit, &QComboBox::currentIndexChanged, this, [this] { onChanged(); });
  for (QLineEdit* f : {diameterField, wallField, yieldField})
    connect(f, &QLineEdit::textChanged, this, [this] { onChanged(); });
  connect(okButton, &QPushButton::clicked, this, [this] { onOk(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Fills the preview once, because the signals were connected only after the fields got their
  // first values.
  onChanged();
}

MosesExport MosesSettings::typed(std::string& why) const {
  // Starts from the stored settings, so a field that cannot be read keeps its stored value in the
  // result; callers must look at `why` before using it.
  MosesExport s = settings;
  s.length = lengthUnit->currentIndex();
  s.force = forceUnit->currentIndex();
  why.clear();
  struct Field {
    QLineEdit* field;
    double* value;
    const char* name;
  } fields[] = {{diameterField, &s.diameter, "tube diameter"}, {wallField, &s.wall, "tube wall"},
                {yieldField, &s.yield, "yield stress"}};
  for (const Field& f : fields) {
    double v = 0;
    // Each field must read as a finite number above 0. Only the first field that fails gives the
    // message: a diameter of 0 and a wall of -1 report the diameter.
    if (pio::parseNumber(f.field->text().toStdString(), v) && v > 0 && std::isfinite(v)) {
      *f.value = v;
    } else if (why.empty()) {
      why = std::string("The ") + f.name + " is not a number larger than 0.";
    }
  }
  // Checked only when all three numbers were read: with diameter 250, a wall of 125 passes and 126
  // is refused.
  if (why.empty() && !(s.wall <= s.diameter / 2)) why = "The tube wall is more than half the diameter.";
  return s;
}

void MosesSettings::onChanged() {
  std::string why;
  const MosesExport s = typed(why);
  if (!why.empty()) {
    preview->setPlainText(QString::fromStdString(why));
    return;
  }
  const model::Model& m = doc.model;
  std::string shown = mosesdimen(s) + "\n";
  // An empty list gives index -1, hence g 0, and then only the dimen line is shown.
  const int g = groupList->currentIndex() + 1;
  if (g >= 1 && g <= groupList->count()) {
    shown += mosesclass(m, g, mosesclassname(m.groupname[g]), s) + "\n\n";
    shown += mosestube(m, g, s).derived
                 ? "The tube is the one whose area and inertias the group holds."
                 : "The group's area and inertias describe no tube: the tube is the default above.";
    shown += "\n-dens is the weight per volume: the group's specific mass (its mass unit F s^2/L, t/mm^3 with N "
             "and mm) times g (9.80665 m/s^2 in the length unit).";
  }
  preview->setPlainText(QString::fromStdString(shown));
}

void MosesSettings::onOk() {
  std::string why;
  const MosesExport s = typed(why);
  if (!why.empty()) {
    pui::msgbox(QString::fromStdString(why), pui::Buttons::Ok, pui::Icon::Exclamation);
    return;
  }
  // The caller's settings change only here, after every field was read.
  settings = s;
  accept();
}

}  // namespace exchange
