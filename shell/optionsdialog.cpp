#include "shell/optionsdialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/io/fieldio.h"
#include "platform/ui/fonts.h"
#include "platform/ui/questions.h"

namespace shell {

namespace {
QString text(double v) { return QString::fromStdString(optiontext(v)); }

QLabel* note(const QString& s, QWidget* parent) {
  auto* l = new QLabel(s, parent);
  l->setWordWrap(true);
  return l;
}
}  // namespace

OptionsDialog::OptionsDialog(model::Document& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
  setWindowTitle("General Options");
  auto* outer = new QVBoxLayout(this);
  tabs = new QTabWidget(this);
  outer->addWidget(tabs);

  // "File & Save"
  auto* filePage = new QWidget;
  {
    auto* lay = new QVBoxLayout(filePage);
    auto* frame = new QGroupBox("Save options", filePage);
    auto* fl = new QVBoxLayout(frame);
    renumberBox = new QCheckBox("Renumber Model before saving", frame);
    fl->addWidget(renumberBox);
    lay->addWidget(frame);
    lay->addStretch();
  }
  tabs->addTab(filePage, "File && Save");

  // "GUI"
  auto* guiPage = new QWidget;
  {
    auto* lay = new QVBoxLayout(guiPage);
    auto* frame = new QGroupBox("Redraw", guiPage);
    auto* fl = new QVBoxLayout(frame);
    const char* captions[3] = {"Redraw after edit", "Redraw after delete", "Redraw after move"};
    for (int i = 0; i < 3; ++i) {
      redrawBoxes[i] = new QCheckBox(captions[i], frame);
      fl->addWidget(redrawBoxes[i]);
    }
    lay->addWidget(frame);
    lay->addStretch();
  }
  tabs->addTab(guiPage, "GUI");

  // "Modelling"
  auto* modelPage = new QWidget;
  {
    auto* lay = new QVBoxLayout(modelPage);
    auto* frame = new QGroupBox("Auto Merge Settings", modelPage);
    auto* fl = new QGridLayout(frame);
    mergeNodesBox = new QCheckBox("Auto merge Nodes ", frame);
    mergeElementsBox = new QCheckBox("Auto merge Elements", frame);
    toleranceField = new QLineEdit(frame);
    toleranceField->installEventFilter(this);
    fl->addWidget(mergeNodesBox, 0, 0);
    fl->addWidget(note("Select this option to allow the program to merge nodes which are within merge tolerance. ",
                       frame),
                  0, 1);
    fl->addWidget(mergeElementsBox, 1, 0);
    fl->addWidget(note("Select this option to allow the program to merge double elements. ", frame), 1, 1);
    fl->addWidget(new QLabel("Merge Tolerance Value:", frame), 2, 0);
    fl->addWidget(toleranceField, 2, 1);
    fl->addWidget(note("Auto merge is executed when a selection of nodes or elements is deselected.", frame), 3, 0,
                  1, 2);
    fl->addWidget(note("Any two nodes which are closer to each other than the \"Merge Tolerance Value\" will be "
                       "merged automatically when \"Auto Merge Nodes\" is checked.",
                       frame),
                  4, 0, 1, 2);
    lay->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    findMergeNodesButton = new QPushButton("Find merge Nodes", modelPage);
    numberingListButton = new QPushButton("Node numbering list", modelPage);
    buttons->addWidget(findMergeNodesButton);
    buttons->addWidget(numberingListButton);
    buttons->addStretch();
    lay->addLayout(buttons);
    lay->addStretch();
  }
  tabs->addTab(modelPage, "Modelling");

  // "Hiddenline"
  auto* hiddenPage = new QWidget;
  {
    auto* lay = new QVBoxLayout(hiddenPage);
    auto* frame = new QGroupBox("Hiddenline Shading", hiddenPage);
    auto* fl = new QVBoxLayout(frame);
    shadingBox = new QCheckBox("Shading on", frame);
    fl->addWidget(shadingBox);
    const char* captions[4] = {"Shades of Gray", "Red Light ", "GreenLight", "BlueLight"};
    for (int i = 0; i < 4; ++i) {
      lightButtons[i] = new QRadioButton(captions[i], frame);
      fl->addWidget(lightButtons[i]);
      connect(lightButtons[i], &QRadioButton::clicked, this, [this, i] {
        lightcolor_ = i;
        doc_.options.lightcolor = i;
        onLightChanged();
      });
    }
    auto* light = new QGroupBox("Light Source", frame);
    auto* ll = new QGridLayout(light);
    intensityBar = new QScrollBar(Qt::Horizontal, light);
    intensityBar->setRange(0, 255);
    intensityBar->setSingleStep(5);
    intensityBar->setPageStep(25);
    intensityBar->setMinimumWidth(160);
    swatch = new QFrame(light);
    swatch->setFrameShape(QFrame::Box);
    swatch->setAutoFillBackground(true);
    swatch->setFixedSize(40, 20);
    azimuthField = new QLineEdit(light);
    elevationField = new QLineEdit(light);
    ll->addWidget(new QLabel("Intensity", light), 0, 0);
    ll->addWidget(intensityBar, 0, 1);
    ll->addWidget(swatch, 0, 2);
    ll->addWidget(new QLabel("Angle to X-axis", light), 1, 0);
    ll->addWidget(azimuthField, 1, 1);
    ll->addWidget(new QLabel("Angle to X-Y Plane ", light), 2, 0);
    ll->addWidget(elevationField, 2, 1);
    fl->addWidget(light);
    lay->addWidget(frame);
    lay->addStretch();
    connect(intensityBar, &QScrollBar::valueChanged, this, [this] { onLightChanged(); });
  }
  tabs->addTab(hiddenPage, "Hiddenline");

  readyButton = new QPushButton("Ready", this);
  outer->addWidget(readyButton, 0, Qt::AlignRight);
  connect(readyButton, &QPushButton::clicked, this, [this] { onReady(); });
  connect(findMergeNodesButton, &QPushButton::clicked, this, [this] {
    if (findmergenodes) findmergenodes();
  });
  connect(numberingListButton, &QPushButton::clicked, this, [this] {
    if (numberinglist) numberinglist();
  });

  // The stored settings.
  const GeneralOptions o = generaloptions(doc_);
  tabs->setCurrentIndex(0);
  toleranceField->setText(text(o.mergetol));
  mergeNodesBox->setChecked(o.automergenodes);
  mergeElementsBox->setChecked(o.automergeelems);
  renumberBox->setChecked(o.renumber != 0);
  azimuthField->setText(text(o.lightazimuth));
  elevationField->setText(text(o.lightelevation));
  lightcolor_ = o.lightcolor;
  lightButtons[lightcolor_]->setChecked(true);
  intensityBar->setValue(o.lightintensity);
  onLightChanged();
  shadingBox->setChecked(o.shadingon);
  for (int i = 0; i < 3; ++i) redrawBoxes[i]->setChecked(o.redraw[i]);
}

void OptionsDialog::onLightChanged() {
  swatchcolor_ = lightswatch(lightcolor_, intensityBar->value());
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window, pui::toQColor(swatchcolor_));
  swatch->setPalette(p);
}

void OptionsDialog::onToleranceLeft() {
  double v = 0;
  if (!pio::parseNumber(toleranceField->text().toStdString(), v))
    toleranceField->setText(text(doc_.options.mergetol));
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == toleranceField && event->type() == QEvent::FocusOut) onToleranceLeft();
  return QDialog::eventFilter(watched, event);
}

GeneralOptions OptionsDialog::fields() const {
  GeneralOptions o = generaloptions(doc_);
  o.automergenodes = mergeNodesBox->isChecked();
  o.automergeelems = mergeElementsBox->isChecked();
  o.renumber = renumberBox->isChecked() ? 1 : 0;
  o.lightintensity = intensityBar->value();
  o.lightcolor = lightcolor_;
  o.shadingon = shadingBox->isChecked();
  for (int i = 0; i < 3; ++i) o.redraw[i] = redrawBoxes[i]->isChecked();
  return o;
}

void OptionsDialog::done(int result) {
  if (!stored_) {
    stored_ = true;
    GeneralOptions o = fields();
    const std::string refusal = readoptiontexts(
        {toleranceField->text().toStdString(), azimuthField->text().toStdString(),
         elevationField->text().toStdString()},
        o);
    storegeneraloptions(doc_, o);
    if (!refusal.empty()) pui::msgbox(QString::fromStdString(refusal), pui::Buttons::Ok, pui::Icon::Exclamation);
  }
  QDialog::done(result);
}

void OptionsDialog::onReady() {
  accept();
  if (redraw) redraw();
}

}  // namespace shell
