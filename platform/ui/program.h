#pragma once
// Starts another program by its path with a list of arguments, never
// through a shell, and does not wait for it.
#include <QString>
#include <QStringList>
#include <optional>

namespace pui {

// The process id of the started program, or nothing when it could not start.
std::optional<qint64> startProgram(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder = QString());

// Whether a program started by startProgram is still running.
bool programRunning(qint64 pid);

}  // namespace pui
