#pragma once
// The commands of the main window. Every command is one QAction (caption,
// shortcut, enabled state, check mark) registered here under an id such as
// "file.open" or "select.nodes"; the menus, the pop-up menus, the toolbars
// and the demonstration all show and trigger that same action, so a command
// is enabled, checked or run in one place.
//
// What a command does is its handler. A menu built as an array of items
// (shell/menus.h) dispatches its items through the array's handler by item
// number; a handler set here for one command takes precedence. A command
// without either says that it is not available yet.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QAction;

namespace shell {

// Tells the user that `what` (a command's caption, or a description such as
// "Printing the drawing") is not available yet. Every command that is not
// built says so through this one routine.
void notavailable(const QString& what);
// The same for a command: its caption, without the accelerator mark and
// trailing dots, in quotes.
void notavailable(const QAction* command);

class Commands : public QObject {
  Q_OBJECT
 public:
  explicit Commands(QObject* parent = nullptr);

  // Registers `action` as command `id` (its object name becomes the id) and
  // runs `fallback` when it is triggered and no handler of its own is set.
  // Triggering it later runs `run(id)`.
  QAction* add(const QString& id, QAction* action, std::function<void()> fallback = {});
  // A new action with the caption `text`, registered as command `id`.
  QAction* add(const QString& id, const QString& text, std::function<void()> fallback = {});

  // Removes a command (the action stays; it no longer runs anything).
  void forget(const QString& id);

  // The action of a command; null for an unknown id.
  QAction* action(const QString& id) const;
  // Every registered id, in the order of registration.
  QStringList ids() const;

  // The handler of one command; replaces what ran before (an empty one
  // goes back to the menu's own dispatch).
  void sethandler(const QString& id, std::function<void()> handler);

  // Steps that run around a command's handler, whichever runs (the menu's
  // own dispatch or a handler set for the command): the start and end a
  // menu gives all its items. `frame` calls `body` to run the command.
  using Frame = std::function<void(const std::function<void()>& body)>;
  void setframe(const QString& id, Frame frame);

  // Runs a command as a click does: nothing for an unknown or disabled
  // command. True when it ran.
  bool run(const QString& id);
  // Runs a command's handler whatever its enabled state (the program's own
  // calls of a menu item by number, tests).
  void invoke(const QString& id);

  // Another entry for command `id` under its own caption (the pop-up menus
  // name some commands their own way): triggering it runs the command, and
  // it takes the command's enabled state and check mark whenever they
  // change.
  QAction* alias(const QString& id, const QString& text);

 private:
  struct Entry {
    QAction* action = nullptr;
    std::function<void()> fallback, handler;
    Frame frame;
  };
  std::map<QString, Entry> entries_;
  std::vector<QString> order_;
};

}  // namespace shell
