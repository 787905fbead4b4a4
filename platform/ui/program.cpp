#include "platform/ui/program.h"

#include <QProcess>
#include <cerrno>
#include <csignal>

namespace pui {

std::optional<qint64> startProgram(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
  qint64 pid = 0;
  if (!p.startDetached(&pid)) return std::nullopt;
  return pid;
}

bool programRunning(qint64 pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace pui
