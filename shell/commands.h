#pragma once
// The commands of the main window. Every command is one QAction (caption,
// shortcut, enabled state, check mark) registered here under an id such as
// "file.open" or "select.nodes"; the menus, the pop-up menus, the toolbars
// and the demonstration all show and trigger that same action, so a command
// is enabled, checked or run in one place.
//
// What a command does is its handler, which the part of the program that
// owns the command sets with `sethandler`. A command without one says that
// it is not available yet.
//
// A click does not toggle a check mark by itself: the handler decides. The
// check marks of a group (radio-like items, of which at most one is
// checked) are changed through `setchecked`, so that a click on one of
// them finds the group as the program left it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QActionGroup;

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

  // Registers `action` as command `id` (its object name becomes the id),
  // with its handler when one is given. Triggering it runs the command.
  QAction* add(const QString& id, QAction* action, std::function<void()> handler = {});
  // A new action with the caption `text`, registered as command `id`.
  QAction* add(const QString& id, const QString& text, std::function<void()> handler = {});

  // The action of a command; null for an unknown id.
  QAction* action(const QString& id) const;
  // Every registered id, in the order of registration.
  QStringList ids() const;

  // The handler of one command; replaces what ran before.
  void sethandler(const QString& id, std::function<void()> handler);

  // Steps that run around a command's handler: the start and end that
  // several commands of a menu share. `frame` calls `body` to run the
  // command.
  using Frame = std::function<void(const std::function<void()>& body)>;
  void setframe(const QString& id, Frame frame);

  // The check mark, enabled state and visibility of a command (nothing for
  // an unknown id; an unknown command is not checked).
  bool checked(const QString& id) const;
  void setchecked(const QString& id, bool on);
  void setenabled(const QString& id, bool on);
  void setvisible(const QString& id, bool on);

  // Makes the commands `ids` a group of which at most one carries its check
  // mark (exactly one unless `optional`).
  QActionGroup* group(const QStringList& ids, bool optional = false);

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
  // The other entry of command `id`; null when it has none.
  QAction* aliasof(const QString& id) const;

 private:
  struct Entry {
    QAction* action = nullptr;
    std::function<void()> handler;
    Frame frame;
  };
  // A click has just toggled `action`: its check mark, or that of its
  // group, goes back to what the program set.
  void undotoggle(QAction* action);
  // The program has set the marks of an action's group.
  void hold(QAction* action);

  std::map<QString, Entry> entries_;
  std::map<QString, QAction*> aliases_;
  std::vector<QString> order_;
  // The checked action of each group as the program left it.
  std::map<QActionGroup*, QPointer<QAction>> held_;
};

}  // namespace shell
