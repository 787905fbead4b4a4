#include "shell/smalldialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/commands.h"

namespace shell {

void centreonscreen(QWidget& w) {
  w.adjustSize();
  if (QScreen* screen = w.screen()) {
    const QRect r = screen->geometry();
    w.move(r.left() + (r.width() - w.width()) / 2, r.top() + (r.height() - w.height()) / 2);
  }
}

// ---- about box ------------------------------------------------------------------

AboutBox::AboutBox(const QString& description, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
  auto* lay = new QVBoxLayout(this);
  nameLabel = new QLabel("Calvorn", this);
  QFont big = nameLabel->font();
  big.setPointSizeF(big.pointSizeF() * 1.8);
  big.setBold(true);
  nameLabel->setFont(big);
  descriptionLabel = new QLabel(description, this);
  descriptionLabel->setWordWrap(true);
  descriptionLabel->setMinimumWidth(360);
  okButton = new QPushButton("OK", this);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  lay->addWidget(nameLabel);
  lay->addWidget(descriptionLabel);
  lay->addWidget(okButton, 0, Qt::AlignRight);
}

void showabout(const QString& description, QWidget* parent) {
  AboutBox box(description, parent);
  centreonscreen(box);
  box.exec();
}

// ---- mesh-type chooser ----------------------------------------------------------

namespace {
// The small pictures of the chooser: a structured mesh of m by n cells, and
// a block of m by n by k cells.
class MeshPicture : public QWidget {
 public:
  MeshPicture(bool solid, QWidget* parent) : QWidget(parent), solid_(solid) { setFixedSize(120, 90); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int x0 = 20, y0 = 10, w = 70, h = 55;
    if (!solid_) {
      for (int i = 0; i <= 4; ++i) p.drawLine(x0 + i * w / 4, y0, x0 + i * w / 4, y0 + h);
      for (int j = 0; j <= 3; ++j) p.drawLine(x0, y0 + j * h / 3, x0 + w, y0 + j * h / 3);
      p.drawText(x0 + w / 2 - 4, y0 + h + 16, "m");
      p.drawText(x0 - 14, y0 + h / 2 + 4, "n");
      return;
    }
    const int dx = 18, dy = -12, top = y0 + 14;
    const QPoint a(x0, top), b(x0 + w - dx, top), c(x0 + w - dx, top + h - 14), d(x0, top + h - 14);
    const QPoint off(dx, dy);
    p.drawPolygon(QPolygon({a, b, c, d}));
    p.drawPolygon(QPolygon({a, a + off, b + off, b}));
    p.drawPolygon(QPolygon({b, b + off, c + off, c}));
    for (int i = 1; i < 3; ++i) {
      const int x = a.x() + i * (b.x() - a.x()) / 3;
      p.drawLine(x, top, x, d.y());
      p.drawLine(x, top, x + dx, top + dy);
    }
    const int ym = top + (d.y() - top) / 2;
    p.drawLine(a.x(), ym, b.x(), ym);
    p.drawLine(b.x(), ym, b.x() + dx, ym + dy);
    p.drawText(x0 + (w - dx) / 2 - 4, d.y() + 16, "m");
    p.drawText(x0 - 14, ym + 4, "n");
    p.drawText(c.x() + dx + 4, (c.y() + ym) / 2 + dy / 2, "k");
  }

 private:
  bool solid_;
};
}  // namespace

MeshSelect::MeshSelect(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Mesh Select");
  auto* lay = new QVBoxLayout(this);
  auto* frames = new QHBoxLayout;
  auto frame = [this](const QString& caption, bool solid, QPushButton*& button) {
    auto* box = new QGroupBox(caption, this);
    auto* fl = new QVBoxLayout(box);
    fl->addWidget(new MeshPicture(solid, box), 0, Qt::AlignHCenter);
    button = new QPushButton(caption, box);
    fl->addWidget(button);
    return box;
  };
  frames->addWidget(frame("2-D Mesh", false, mesh2dButton));
  frames->addWidget(frame("3-D Mesh", true, mesh3dButton));
  lay->addLayout(frames);
  auto* buttons = new QHBoxLayout;
  downloadButton = new QPushButton("DownLoad Object", this);
  closeButton = new QPushButton("Close", this);
  buttons->addWidget(downloadButton);
  buttons->addStretch();
  buttons->addWidget(closeButton);
  lay->addLayout(buttons);

  connect(mesh2dButton, &QPushButton::clicked, this, [this] { onMesh2d(); });
  connect(mesh3dButton, &QPushButton::clicked, this, [] { notavailable("3-D meshing"); });
  connect(downloadButton, &QPushButton::clicked, this, [] { notavailable("Downloading an object"); });
  connect(closeButton, &QPushButton::clicked, this, [this] { onClose(); });
  // The close box closes as "Close" does.
  connect(this, &QDialog::rejected, this, [this] {
    if (addready) addready();
  });
}

void MeshSelect::onMesh2d() {
  accept();
  if (mesh2d) mesh2d();
}

void MeshSelect::onClose() {
  accept();
  if (addready) addready();
}

}  // namespace shell
