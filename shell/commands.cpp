#include "shell/commands.h"

#include <QAction>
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

QAction* Commands::add(const QString& id, QAction* action, std::function<void()> fallback) {
  action->setObjectName(id);
  if (!entries_.count(id)) order_.push_back(id);
  Entry& e = entries_[id];
  e.action = action;
  e.fallback = std::move(fallback);
  connect(action, &QAction::triggered, this, [this, id, action](bool) {
    // The click itself does not toggle a check mark: the handler decides.
    if (action->isCheckable()) {
      const QSignalBlocker block(action);
      action->setChecked(!action->isChecked());
    }
    invoke(id);
  });
  return action;
}

QAction* Commands::add(const QString& id, const QString& text, std::function<void()> fallback) {
  return add(id, new QAction(text, this), std::move(fallback));
}

void Commands::forget(const QString& id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  disconnect(it->second.action, nullptr, this, nullptr);
  entries_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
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
    else if (e.fallback)
      e.fallback();
    else
      notavailable(e.action);
  };
  if (e.frame)
    e.frame(body);
  else
    body();
}

QAction* Commands::alias(const QString& id, const QString& text) {
  QAction* command = action(id);
  auto* a = new QAction(text, this);
  a->setObjectName(id + ".alias");
  if (!command) return a;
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

}  // namespace shell
