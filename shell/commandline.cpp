#include "shell/commandline.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/waitcursor.h"
#include "shell/main.h"
#include "shell/smalldialogs.h"
#include "shell/viewinput.h"

namespace shell {

std::string commandhelptext() {
  const std::string lines[] = {
      "Help on direct commands" + std::string(66, ' '),
      "",
      "dx=x1;x2;x3 to get a relative move of the selected nodes" + std::string(30, ' '),
      "ax=x1;x2;x3 to go to the absolute location, use * to fix a dof." + std::string(42, ' '),
      "rx=45 to rotate the selected nodes 45 degree around the global X axis ",
      "     use ry= and rz= for the y-axis and Z axis. ",
      "sc=scx;scy;scz to multiply the coordinates of the selected nodes by scx, scy and scz",
      "mxy to mirror the selected nodes in the X-Y plane.",
      "myz to mirror the selected nodes in the Y-Z plane.",
      "mxz to mirror the selected nodes in the X-Z plane.",
      "fn find node",
  };
  std::string out = lines[0];
  for (std::size_t i = 1; i < std::size(lines); ++i) out += '\n' + lines[i];
  return out;
}

void showcommandhelp(QWidget* parent) {
  QDialog help(parent);
  help.setWindowTitle("Help");
  auto* layout = new QVBoxLayout(&help);
  auto* textwindow = new QLabel(QString::fromStdString(commandhelptext()), &help);
  textwindow->setObjectName("textwindow");
  auto* ok = new QPushButton("OK", &help);
  layout->addWidget(textwindow);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  QObject::connect(ok, &QPushButton::clicked, &help, &QDialog::accept);
  centreonscreen(help);
  help.exec();
}

CommandLine::CommandLine(Main& w) : QObject(&w), w_(w) {
  QComboBox* field = w.commandField;
  field->setInsertPolicy(QComboBox::NoInsert);
  field->installEventFilter(this);
  if (field->lineEdit()) field->lineEdit()->installEventFilter(this);
  w.enterButton->installEventFilter(this);
  connect(field, &QComboBox::editTextChanged, this, [this] { prompt(); });
  connect(field, &QComboBox::activated, this, [this] { prompt(); });
  connect(w.enterButton, &QPushButton::clicked, this, [this] { run(); });
}

void CommandLine::prompt() { w_.statusLabel->setText("Enter Command or type help"); }

void CommandLine::run() {
  pui::WaitCursor wait;
  QComboBox* field = w_.commandField;
  const QString text = field->currentText();
  commandtext_ = text.toStdString();
  // The command goes to the list and leaves the field, so that the next
  // command is typed into an empty line.
  {
    const QSignalBlocker block(field);
    field->addItem(text);
    field->setCurrentIndex(-1);
    field->clearEditText();
  }
  if (modifycommand) modifycommand(commandtext_);
}

QStringList CommandLine::history() const {
  QStringList out;
  for (int i = 0; i < w_.commandField->count(); ++i) out << w_.commandField->itemText(i);
  return out;
}

bool CommandLine::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool onfield = watched == w_.commandField || watched == w_.commandField->lineEdit();
  if (onfield && (type == QEvent::FocusIn || type == QEvent::MouseButtonPress ||
                  type == QEvent::MouseButtonDblClick))
    prompt();
  if (type == QEvent::KeyPress) {
    const int key = keyascii(static_cast<QKeyEvent*>(event)->key());
    if (onfield && key == 13) {
      run();
      return true;
    }
    if (key == 27 && w_.viewinput) {
      w_.viewinput->keycontrol(27);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace shell
