#include "shell/analysis.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "model/elementtypes.h"
#include "model/startup.h"
#include "model/undo.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/ui/ownerwindow.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

void notice(const QString& text) { pui::msgbox(text, pui::Buttons::Ok, pui::Icon::Exclamation); }

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Swallows the user's input to every window of the program (mouse, keys,
// wheel, touch, close requests) while it is installed; painting and timers
// go on. Unlike an event loop that excludes user input, nothing is queued
// to be acted on after the wait.
class InputBlocker : public QObject {
 public:
  InputBlocker() { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::DragEnter:
      case QEvent::Drop:
        return true;
      case QEvent::Close:
        // A window closed now would ask to save a model that is not in
        // memory (or end the program under the solver).
        e->ignore();
        return true;
      default:
        return QObject::eventFilter(o, e);
    }
  }
};

}  // namespace

// End releases are kept in memory only (no model file holds them): they
// are carried over a reload of the model.
struct AnalysisLaunch::KeptReleases {
  struct Entry {
    int slot, end, dof;
    float value;
  };
  std::vector<Entry> entries;
};

std::string controltext(const model::Document& p) {
  const model::Model& m = p.model;
  const model::AnalysisOptions& a = m.analysis;
  pio::FieldWriter w;
  w.text(m.modelbase).endl();
  w.integer(a.eigen).integer(a.mass).integer(m.dofmode).integer(a.renumber);
  w.integer(a.stiff).integer(a.solve).integer(a.linestress).integer(a.festress);
  w.endl();
  return w.take();
}

bool hasendreleases(const model::Model& m) {
  const auto& r = m.endrelease;
  if (r.data.empty()) return false;
  const int last = std::min(m.slotcount(), r.ubound0());
  for (int e = 1; e <= last; ++e) {
    if (!m.elements.inbounds(e, 0) || m.elements(e, 0) == 0) continue;
    for (int end = 1; end <= std::min(2, r.ubound1()); ++end)
      for (int d = 1; d <= std::min(6, r.ubound2()); ++d)
        if (r(e, end, d) != 0) return true;
  }
  return false;
}

std::string nothingtocompute(const model::Model& m) {
  const model::AnalysisOptions& a = m.analysis;
  if (a.eigen == 1 || a.solve == 1 || a.linestress == 1 || a.festress == 1) return {};
  // The gap iteration solves whatever the solution option says.
  const int last = m.elements.data.empty() ? 0 : std::min(m.slotcount(), m.elements.ubound0());
  for (int e = 1; e <= last; ++e)
    if (model::elementtype(m.elements(e, 0)).gap()) return {};
  return "Nothing to compute: none of \"Solve Displacements and Reaction forces\", \"Solve Eigen Modes and "
         "frequencies\", \"Calculate Line Element stresses\" and \"Calculate Finite Element stresses\" is checked "
         "in Analyse > Options... The analysis was not started.";
}

bool passablebase(const std::string& base) {
  return !base.empty() && base.find_first_of("\"\r\n") == std::string::npos;
}

namespace {

// The lines the solver wrote on its standard error, without its name:
// the notes ("derbin: note: ...") of a run that went on, and every other
// line.
void solverlines(const QByteArray& errortext, QStringList* messages, QStringList* notes) {
  static const QLatin1String program("derbin:"), note("note:");
  for (QString line : QString::fromLocal8Bit(errortext).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    const bool named = line.startsWith(program);
    if (named) line = line.mid(program.size()).trimmed();
    if (line.isEmpty()) continue;
    if (named && line.startsWith(note)) {
      line = line.mid(note.size()).trimmed();
      if (notes && !line.isEmpty()) *notes << line;
    } else if (messages) {
      *messages << line;
    }
  }
}

}  // namespace

QString solvermessages(const QByteArray& errortext) {
  QStringList lines;
  solverlines(errortext, &lines, nullptr);
  return lines.join(QLatin1Char(' '));
}

QStringList solvernotes(const QByteArray& errortext) {
  QStringList notes;
  solverlines(errortext, nullptr, &notes);
  return notes;
}

AnalysisLaunch::AnalysisLaunch(model::Document& p) : p_(p) {}
AnalysisLaunch::~AnalysisLaunch() = default;

LaunchResult AnalysisLaunch::analyse() {
  if (running_) return LaunchResult::Busy;
  running_ = true;
  LaunchResult r;
  try {
    r = request();
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
  return r;
}

LaunchResult AnalysisLaunch::request() {
  model::Model& m = p_.model;
  if (const std::string why = nothingtocompute(m); !why.empty()) {
    notice(QString::fromStdString(why));
    return LaunchResult::Nothing;
  }
  if (check && !check()) return LaunchResult::Declined;
  const fs::path folder = p_.apppath.empty() ? pio::programFolder() : fs::path(p_.apppath);
  const fs::path ctr = folder / kControlFile;
  std::optional<pui::WaitCursor> wait;
  wait.emplace();

  // One analysis at a time in this program folder. A lock left by a program
  // that no longer runs is taken over.
  QLockFile lock(q(folder / kControlLock));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0)) {
    wait.reset();
    if (lock.error() == QLockFile::LockFailedError) {
      notice(QString("An analysis is already running in %1 (the control file %2 is in use). "
                     "Wait until it has finished.")
                 .arg(q(folder), kControlFile));
      return LaunchResult::Busy;
    }
    // The lock file says no more of its failure than this.
    const QString reason = lock.error() == QLockFile::PermissionError ? "permission denied" : "an unknown error";
    notice(QString("Error occurred while trying to write %1: %2. The analysis was not started.")
               .arg(q(folder / kControlLock), reason));
    return LaunchResult::Failed;
  }

  if (hasendreleases(m) && releasesnoticed_ != m.modelbase) {
    releasesnoticed_ = m.modelbase;
    wait.reset();
    pui::msgbox("This model has beam end releases. The analysis does not take end releases into account: "
                "the elements are analysed as connected at both ends.");
    wait.emplace();
  }

  // 1. Save. A cancelled or failed save ends the request before anything
  //    is written or cleared.
  const bool viadialog = model::untitled(m.modelbase);
  wait.reset();
  // The save's messages are held back until it has ended: a failed save
  // says in its one message that the analysis did not start.
  std::vector<std::pair<std::string, model::MessageIcon>> savemessages;
  const auto message = m.hooks.message;
  m.hooks.message = [&savemessages](const std::string& text, model::MessageIcon icon) {
    savemessages.emplace_back(text, icon);
  };
  // A merge the look-over made just now stays undoable: the save that
  // renumbers the merged model and the read back after the run are no
  // edits of the user's.
  const bool undoable = p_.undo.tables && model::canundo(p_);
  bool saved = false;
  try {
    saved = save && save();
  } catch (...) {
    m.hooks.message = message;
    throw;
  }
  m.hooks.message = message;
  if (!saved && savefailed && savefailed() && !savemessages.empty())
    savemessages.back().first += "\n\nThe analysis was not started.";
  for (const auto& [text, icon] : savemessages) m.say(text, icon);
  if (undoable) model::stampundo(p_);
  if (!saved) return LaunchResult::NotSaved;
  if (viadialog && setrecent) setrecent();
  if (!fs::exists(pio::modelFile(m.modelbase, ".tek"))) {
    notice("The model was not saved as a Calvorn model (.tek). Save it under a name ending in .tek "
           "before the analysis.");
    return LaunchResult::NotSaved;
  }
  if (!passablebase(m.modelbase)) {
    notice(QString("The solver cannot read the model name %1 (it holds a double quote or a line break). "
                   "Save the model under another name first.")
               .arg(QString::fromStdString(m.modelbase)));
    return LaunchResult::Refused;
  }
  const QString solver = solverprogram.isEmpty() ? q(folder / "derbin") : solverprogram;
  {
    const QFileInfo fi(solver);
    if (!fi.isFile() || !fi.isExecutable()) {
      notice(QString("The solver %1 was not found. The analysis was not started.").arg(solver));
      return LaunchResult::Failed;
    }
  }
  wait.emplace();

  // 2. The control file, complete before the solver starts.
  std::string why;
  if (!pio::atomicWrite(ctr, controltext(p_), &why)) {
    wait.reset();
    notice(QString("Error occurred while trying to write %1: %2. The analysis was not started.")
               .arg(q(ctr), QString::fromStdString(why)));
    return LaunchResult::Failed;
  }

  // 3. Clear memory: the model lives in its files while the solver runs.
  const bool clear = p_.model.analysis.clearmem == 1;
  const auto declaration = m.modelsize;
  KeptReleases kept;
  if (clear) {
    const auto& r = m.endrelease;
    const int last = r.data.empty() ? 0 : std::min(m.slotcount(), r.ubound0());
    for (int e = 1; e <= last; ++e)
      for (int end = 1; end <= std::min(2, r.ubound1()); ++end)
        for (int d = 0; d <= r.ubound2(); ++d)
          if (r(e, end, d) != 0) kept.entries.push_back({e, end, d, r(e, end, d)});
    for (int i = model::kNN; i <= model::kNEDGE; ++i) m.modelsize[i] = model::Variant(1);
    model::redimmodel(m);
    m.modelsize = declaration;
  }

  // 4./5. The solver from the program folder, no arguments, watched until
  //       it ends.
  QProcess solverprocess;
  solverprocess.setProgram(solver);
  solverprocess.setArguments({});
  solverprocess.setWorkingDirectory(q(folder));
  // The solver's messages on its standard error are kept: one of them
  // means the run failed, whatever its exit status; its notes do not.
  solverprocess.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  solverprocess.setStandardInputFile(QProcess::nullDevice());
  // The solver's windows stay above this program's window while it waits:
  // a click on it must not bury a question of the solver.
  if (const unsigned long long owner = ownerwindow ? ownerwindow() : 0) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(pui::kOwnerWindowVariable, QString::number(owner));
    solverprocess.setProcessEnvironment(env);
  }
  exitstatus_ = -1;
  bool crashed = false;
  bool didstart = false;
  {
    InputBlocker blocker;
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&solverprocess, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
      ended = true;
      crashed = status == QProcess::CrashExit;
      exitstatus_ = crashed ? -1 : code;
      loop.quit();
    });
    solverprocess.start();
    // Starting only takes until the program is loaded (or found missing).
    didstart = solverprocess.waitForStarted(30000);
    if (didstart) {
      if (note) note(kSolverRunsNote);
      if (started) started();
      if (!ended) loop.exec();
      if (note) note(QString());
    } else if (solverprocess.state() != QProcess::NotRunning) {
      solverprocess.kill();
      solverprocess.waitForFinished(5000);
    }
  }
  pio::removeIfExists(ctr);
  lock.unlock();
  const QByteArray errortext = solverprocess.readAllStandardError();
  if (!errortext.isEmpty()) {
    std::fwrite(errortext.constData(), 1, static_cast<std::size_t>(errortext.size()), stderr);
    std::fflush(stderr);
  }
  const QString solvermessage = solvermessages(errortext);
  const bool ok = didstart && !crashed && exitstatus_ == 0 && solvermessage.isEmpty();
  // A failed run leaves no results to show, not even while the model is
  // read back and drawn.
  if (!ok && dropresults) dropresults();

  // 6. The model back from its files.
  reload(kept, clear);
  if (undoable && clear) model::stampundo(p_);

  // 7./8. After every analysis.
  m.analysis.renumber = 0;
  p_.results.resultsloaded = false;
  // Nothing a failed run wrote (nor any earlier result beside the model)
  // is shown as the model's results.
  if (!ok) p_.results.resultsvoidbefore = fs::file_time_type::clock::now();
  if (ok && deformedshown && deformedshown() && readrvp) readrvp();
  if (redraw) redraw();
  wait.reset();

  if (!didstart) {
    notice(QString("The solver %1 could not be started: %2. No results were read.")
               .arg(solver, solverprocess.errorString()));
    return LaunchResult::Failed;
  }
  const QString said = solvermessage.isEmpty() ? QString() : QString(" The solver said: %1").arg(solvermessage);
  if (crashed) {
    notice("The analysis did not complete: the solver stopped unexpectedly. No results were read." + said);
    return LaunchResult::Failed;
  }
  if (exitstatus_ != 0) {
    notice(QString("The analysis did not complete: the solver ended with exit status %1. No results were read.")
               .arg(exitstatus_) + said);
    return LaunchResult::Failed;
  }
  if (!solvermessage.isEmpty()) {
    notice("The analysis failed. No results were read." + said);
    return LaunchResult::Failed;
  }
  if (const QStringList notes = solvernotes(errortext); !notes.isEmpty())
    pui::msgbox("The analysis completed. The solver noted:\n" + notes.join(QLatin1Char('\n')), pui::Buttons::Ok,
                pui::Icon::Information);
  return LaunchResult::Completed;
}

void AnalysisLaunch::reload(const KeptReleases& kept, bool cleared) {
  if (!cleared) return;
  model::Model& m = p_.model;
  const std::string base = m.modelbase;
  model::redimmodel(m);
  if (!openmodel || !openmodel(base)) {
    notice(QString("The model could not be read back from %1 after the analysis.")
               .arg(q(pio::modelFile(base, ".tek"))));
    return;
  }
  auto& r = m.endrelease;
  for (const auto& k : kept.entries)
    if (r.inbounds(k.slot, k.end, k.dof)) r(k.slot, k.end, k.dof) = k.value;
}

}  // namespace shell
