#pragma once
// The command line at the bottom of the main window: a text field with a
// drop-down list of every command entered since start-up, the "Enter  :"
// button that runs the typed command, and the help on direct commands.
// Enter in the field runs the command, Esc in the field or on the button
// goes to the key handler. The commands themselves belong to the editing
// subsystem (`modifycommand`).
#include <QObject>
#include <QStringList>
#include <functional>
#include <string>

class QWidget;

namespace shell {

class Main;

// The help on direct commands, its lines joined by line feeds.
std::string commandhelptext();

// The help on direct commands ("Help", the command list and "OK"), modal,
// centred on the screen.
void showcommandhelp(QWidget* parent);

class CommandLine : public QObject {
  Q_OBJECT
 public:
  explicit CommandLine(Main& w);

  // Runs a direct command (filled by the editing subsystem).
  std::function<void(const std::string&)> modifycommand;

  // "Enter  :": the text of the field becomes the command text, is added
  // to the list (duplicates kept), leaves the field and runs.
  void run();
  // The text of the command last run.
  const std::string& commandtext() const { return commandtext_; }
  // The list of the commands entered, oldest first.
  QStringList history() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prompt();

  Main& w_;
  std::string commandtext_;
};

}  // namespace shell
