#include "shell/commands.h"

#include <QAction>
#include <QActionGroup>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/ui/questions.h"

namespace shell {

void notavailable(const QString& what) {
  pui::msgbox(what + " is not available yet.", pui::Buttons::Ok, pui::Icon::Exclamation);
}

void notavailable(const QAction* command) {
  QString caption = command ? command->text() : QString();
  caption.remove(QLatin1Char('&'));
  caption = caption.trimmed();
  while (caption.endsWith(QLatin1Char('.'))) caption.chop(1);
  notavailable("\"" + caption.trimmed() + "\"");
}

Commands::Commands(QObject* parent) : QObject(parent) {}

QAction* Commands::add(const QString& id, QAction* action, std::function<void()> handler) {
  action->setObjectName(id);
  if (!entries_.count(id)) order_.push_back(id);
  Entry& e = entries_[id];
  e.action = action;
  e.handler = std::move(handler);
  connect(action, &QAction::triggered, this, [this, id, action](bool) {
    // The click itself does not toggle a check mark: the handler decides.
    if (action->isCheckable()) undotoggle(action);
    invoke(id);
  });
  return action;
}

QAction* Commands::add(const QString& id, const QString& text, std::function<void()> handler) {
  return add(id, new QAction(text, this), std::move(handler));
}

void Commands::undotoggle(QAction* action) {
  QActionGroup* g = action->actionGroup();
  if (!g || !g->isExclusive()) {
    const QSignalBlocker block(action);
    action->setChecked(!action->isChecked());
    return;
  }
  // The group has moved its mark to the action clicked (or, where none need
  // be checked, taken it away): it goes back.
  QAction* held = held_[g];
  if (held)
    held->setChecked(true);
  else if (QAction* now = g->checkedAction())
    now->setChecked(false);
}

void Commands::hold(QAction* action) {
  if (QActionGroup* g = action ? action->actionGroup() : nullptr) held_[g] = g->checkedAction();
}

QAction* Commands::action(const QString& id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.action;
}

QStringList Commands::ids() const {
  QStringList out;
  for (const QString& id : order_) out << id;
  return out;
}

void Commands::sethandler(const QString& id, std::function<void()> handler) {
  auto it = entries_.find(id);
  if (it != entries_.end()) it->second.handler = std::move(handler);
}

bool Commands::checked(const QString& id) const {
  const QAction* a = action(id);
  return a && a->isChecked();
}

void Commands::setchecked(const QString& id, bool on) {
  QAction* a = action(id);
  if (!a) return;
  if (on && !a->isCheckable()) a->setCheckable(true);
  a->setChecked(on);
  hold(a);
}

void Commands::setenabled(const QString& id, bool on) {
  if (QAction* a = action(id)) a->setEnabled(on);
}

void Commands::setvisible(const QString& id, bool on) {
  if (QAction* a = action(id)) a->setVisible(on);
}

QActionGroup* Commands::group(const QStringList& ids, bool optional) {
  auto* g = new QActionGroup(this);
  g->setExclusionPolicy(optional ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                                 : QActionGroup::ExclusionPolicy::Exclusive);
  for (const QString& id : ids)
    if (QAction* a = action(id)) {
      a->setCheckable(true);
      g->addAction(a);
    }
  held_[g] = g->checkedAction();
  return g;
}

bool Commands::run(const QString& id) {
  QAction* a = action(id);
  if (!a || !a->isEnabled()) return false;
  invoke(id);
  return true;
}

void Commands::setframe(const QString& id, Frame frame) {
  auto it = entries_.find(id);
  if (it != entries_.end()) it->second.frame = std::move(frame);
}

void Commands::invoke(const QString& id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Copies: a handler may replace itself.
  const Entry e = it->second;
  auto body = [&e] {
    if (e.handler)
      e.handler();
    else
      notavailable(e.action);
  };
  if (e.frame)
    e.frame(body);
  else
    body();
  // The marks of the command's group as its handler left them.
  if (QAction* a = action(id)) hold(a);
}

QAction* Commands::alias(const QString& id, const QString& text) {
  QAction* command = action(id);
  auto* a = new QAction(text, this);
  a->setObjectName(id + ".alias");
  if (!command) return a;
  aliases_[id] = a;
  auto follow = [a, command] {
    const QSignalBlocker block(a);
    a->setEnabled(command->isEnabled());
    a->setCheckable(command->isCheckable());
    a->setChecked(command->isChecked());
  };
  follow();
  connect(command, &QAction::changed, a, follow);
  connect(a, &QAction::triggered, this, [this, id, a](bool) {
    {
      const QSignalBlocker block(a);
      a->setChecked(!a->isChecked());
    }
    run(id);
  });
  return a;
}

QAction* Commands::aliasof(const QString& id) const {
  auto it = aliases_.find(id);
  return it == aliases_.end() ? nullptr : it->second;
}

}  // namespace shell
