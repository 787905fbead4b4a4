#include "views/symboldialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"
#include "platform/ui/questions.h"
#include "views/viewstate.h"

namespace views {

namespace {
// The slots of the spring (type 16), the gap (type 14) and the link (type 15)
// elements.
const char* const kNames[3] = {"Spring Element symbol", "Gap Element symbol", "Link Element symbol"};
constexpr int kPicture = 96;  // pixels
}  // namespace

std::optional<double> symbolsize(const std::string& text) {
  double v = 0;
  if (!pio::parseNumber(text, v) || !std::isfinite(v) || !(v > 0)) return std::nullopt;
  return v;
}

Symbols::Symbols(ViewState& state, QWidget* parent) : QDialog(parent), s(state) {
  setWindowTitle("Symbols");
  frame = new QGroupBox("Special Symbols", this);
  auto* grid = new QGridLayout(frame);
  const char* const heads[4] = {"Symbol Name", "Size", "Symbol Normal", "Symbol Selected"};
  for (int c = 0; c < 4; ++c) {
    headings[c] = new QLabel(heads[c], frame);
    grid->addWidget(headings[c], 0, c);
  }
  auto picture = [this](const QImage& img) {
    auto* l = new QLabel(frame);
    l->setFixedSize(kPicture, kPicture);
    if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img.scaled(kPicture, kPicture)));
    return l;
  };
  for (int i = 0; i < 3; ++i) {
    nameLabels[i] = new QLabel(kNames[i], frame);
    sizeFields[i] = new QLineEdit(frame);
    normalPictures[i] = picture(s.symbolnormal[i]);
    selectedPictures[i] = picture(s.symbolselected[i]);
    grid->addWidget(nameLabels[i], i + 1, 0);
    grid->addWidget(sizeFields[i], i + 1, 1);
    grid->addWidget(normalPictures[i], i + 1, 2);
    grid->addWidget(selectedPictures[i], i + 1, 3);
  }
  readyButton = new QPushButton("Ready", this);
  readyButton->setAutoDefault(false);
  auto* top = new QVBoxLayout(this);
  top->addWidget(frame);
  top->addWidget(readyButton, 0, Qt::AlignRight);
  connect(readyButton, &QPushButton::clicked, this, [this] { accept(); });
  fillControls();
}

void Symbols::fillControls() {
  for (int i = 0; i < 3; ++i)
    sizeFields[i]->setText(QString::fromStdString(pio::generalNumber(s.options.symboltext[i], 15)));
}

void Symbols::onClosed() {
  QStringList kept;
  for (int i = 0; i < 3; ++i) {
    const QString text = sizeFields[i]->text();
    if (const auto v = symbolsize(text.toStdString())) {
      s.options.symboltext[i] = *v;
      continue;
    }
    const QString old = QString::fromStdString(pio::generalNumber(s.options.symboltext[i], 15));
    kept << QString("%1 (row %2): \"%3\" is no size greater than 0; the size stays %4.")
                .arg(kNames[i])
                .arg(i + 1)
                .arg(text, old);
  }
  if (!kept.isEmpty()) pui::msgbox(kept.join('\n'), pui::Buttons::Ok, pui::Icon::Exclamation);
}

void Symbols::done(int r) {
  if (!unloaded_) {
    unloaded_ = true;
    onClosed();
  }
  QDialog::done(r);
}

}  // namespace views
