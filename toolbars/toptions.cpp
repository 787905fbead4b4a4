#include "toolbars/toptions.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "toolbars/pictures.h"
#include "toolbars/toolbarwindow.h"

namespace toolbars {

ToolbarOptions::ToolbarOptions(ToolbarWindow& bars, QWidget* parent) : QDialog(parent), bars_(bars) {
  setWindowTitle("Toolbar Options");
  auto px = [&bars](int twips) { return bars.topixels(twips); };
  setFixedSize(px(6735), px(5160));
  auto* frame = new QGroupBox("Toolbar", this);
  frame->setGeometry(px(120), px(120), px(6510), px(4455));
  static const char* captions[8] = {"File", "Edit", "Select", "Add", "Graphics", "View", "Post-Process", "Options"};
  // The pictures of rows 6 and 7 are empty.
  static const int shown[8] = {kFileBar, kEditBar, kSelectBar, kAddBar, kGraphicsBar, kViewBar, 0, 0};
  // The captions are as wide as their text needs ("Post-Process" whole);
  // the pictures start right of the widest.
  int checkwidth = px(1250);
  for (int i = 0; i < 8; ++i) {
    toolbarChecks[i] = new QCheckBox(captions[i], frame);
    checkwidth = std::max(checkwidth, toolbarChecks[i]->sizeHint().width());
  }
  const int pictureleft = std::max(px(1500), px(200) + checkwidth + px(50));
  for (int i = 0; i < 8; ++i) {
    toolbarChecks[i]->setGeometry(px(200), px(400 + 400 * i), checkwidth, px(300));
    pictures[i] = new QLabel(frame);
    pictures[i]->setGeometry(pictureleft, px(320 + 400 * i), px(6400) - pictureleft, px(400));
    if (shown[i]) pictures[i]->setPixmap(toolbarpicture(shown[i], px(300) - 4, devicePixelRatioF()));
    pictures[i]->installEventFilter(this);
  }
  sidebarCheck = new QCheckBox("Sidebar", this);
  sidebarCheck->setGeometry(px(240), px(4800), px(1500), px(300));
  applyButton = new QPushButton("Apply", this);
  applyButton->setGeometry(px(3960), px(4680), px(1215), px(375));
  readyButton = new QPushButton("Ready", this);
  readyButton->setGeometry(px(5400), px(4680), px(1215), px(375));
  connect(applyButton, &QPushButton::clicked, this, &ToolbarOptions::applysettings);
  connect(readyButton, &QPushButton::clicked, this, &QDialog::accept);
  getsettings();
}

void ToolbarOptions::getsettings() {
  for (int i = 0; i < 8; ++i) choices_.toolbar[i] = toolbarChecks[i]->isChecked() ? 1 : 0;
  toolbars::getsettings(bars_.model, choices_);
  for (int i = 0; i < 7; ++i) toolbarChecks[i]->setChecked(choices_.toolbar[i] != 0);
  sidebarCheck->setChecked(choices_.sidebar != 0);
}

void ToolbarOptions::applysettings() {
  for (int i = 0; i < 8; ++i) choices_.toolbar[i] = toolbarChecks[i]->isChecked() ? 1 : 0;
  choices_.sidebar = sidebarCheck->isChecked() ? 1 : 0;
  toolbars::applysettings(bars_.model, choices_);
  toolbarChecks[6]->setChecked(choices_.toolbar[6] != 0);
  bars_.sync();
}

void ToolbarOptions::togglerow(int row) { toolbarChecks[row]->setChecked(!toolbarChecks[row]->isChecked()); }

bool ToolbarOptions::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
    for (int i = 0; i < 8; ++i)
      if (o == pictures[i]) {
        togglerow(i);
        return true;
      }
  return QDialog::eventFilter(o, e);
}

}  // namespace toolbars
