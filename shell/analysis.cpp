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
  // A model without elements has nothing to stiffen, weigh or stress.
  const int last = m.elements.data.empty() ? 0 : std::min(m.slotcount(), m.elements.ubound0());
  bool anyelement = false;
  for (int e = 1; e <= last && !anyelement; ++e) anyelement = m.elements(e, 0) != 0;
  if (!anyelement)
    return "Nothing to compute: the model has no elements. Add elements (Add > \"Element...\", or a mesh), or "
           "open or import a model, before the analysis. The analysis was not started; nothing was saved.";
  const model::AnalysisOptions& a = m.analysis;
  if (a.eigen == 1 || a.solve == 1 || a.linestress == 1 || a.festress == 1) return {};
  // The gap iteration solves whatever the solution option says.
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

// What one request holds from its start to its end. The members end in the
// reverse order: the solver process first, then the lock, then the wait
// cursor.
struct AnalysisLaunch::Request {
  explicit Request(const model::Document& p)
      : folder(p.apppath.empty() ? pio::programFolder() : fs::path(p.apppath)),
        ctr(folder / kControlFile),
        lock(q(folder / kControlLock)) {}

  const fs::path folder;  // the program folder
  const fs::path ctr;     // the control file in it
  std::optional<pui::WaitCursor> wait{std::in_place};
  QLockFile lock;
  // A merge the look-over made just now stays undoable: the save that
  // renumbers the merged model and the read back after the run are no
  // edits of the user's.
  bool undoable = false;
  QString solver;      // the solver program, found
  bool clear = false;  // the model tables were emptied for the run
  KeptReleases kept;
  QProcess process;
};

// How the solver run ended.
struct AnalysisLaunch::SolverRun {
  bool didstart = false;
  bool crashed = false;
  QByteArray errortext;  // what it wrote on its standard error
  QString messages;      // its messages in it (solvermessages)
  bool ok(int exitstatus) const { return didstart && !crashed && exitstatus == 0 && messages.isEmpty(); }
};

LaunchResult AnalysisLaunch::request() {
  if (const std::string why = nothingtocompute(p_.model); !why.empty()) {
    notice(QString::fromStdString(why));
    return LaunchResult::Nothing;
  }
  if (check && !check()) return LaunchResult::Declined;
  Request r(p_);
  if (const std::optional<LaunchResult> refused = lockfolder(r)) return *refused;
  noticereleases(r);
  if (const std::optional<LaunchResult> refused = savemodel(r)) return *refused;
  if (const std::optional<LaunchResult> refused = findsolver(r)) return *refused;
  r.wait.emplace();
  if (const std::optional<LaunchResult> refused = writecontrol(r)) return *refused;
  clearmemory(r);
  const SolverRun run = runsolver(r);
  readback(r, run);
  return outcome(r, run);
}

// One analysis at a time in this program folder. A lock left by a program
// that no longer runs is taken over.
std::optional<LaunchResult> AnalysisLaunch::lockfolder(Request& r) {
  r.lock.setStaleLockTime(0);
  if (r.lock.tryLock(0)) return std::nullopt;
  r.wait.reset();
  if (r.lock.error() == QLockFile::LockFailedError) {
    notice(QString("An analysis is already running in %1 (the control file %2 is in use). "
                   "Wait until it has finished.")
               .arg(q(r.folder), kControlFile));
    return LaunchResult::Busy;
  }
  // The lock file says no more of its failure than this.
  const QString reason = r.lock.error() == QLockFile::PermissionError ? "permission denied" : "an unknown error";
  notice(QString("Error occurred while trying to write %1: %2. The analysis was not started.")
             .arg(q(r.folder / kControlLock), reason));
  return LaunchResult::Failed;
}

// Says once per model that the analysis takes no end releases into account.
void AnalysisLaunch::noticereleases(Request& r) {
  const model::Model& m = p_.model;
  if (!hasendreleases(m) || releasesnoticed_ == m.modelbase) return;
  releasesnoticed_ = m.modelbase;
  r.wait.reset();
  pui::msgbox("This model has beam end releases. The analysis does not take end releases into account: "
              "the elements are analysed as connected at both ends.");
  r.wait.emplace();
}

// The save. A cancelled or failed save ends the request before anything is
// written or cleared; so does a model that was not saved as a model file.
std::optional<LaunchResult> AnalysisLaunch::savemodel(Request& r) {
  const model::Model& m = p_.model;
  const bool viadialog = model::untitled(m.modelbase);
  r.wait.reset();
  r.undoable = p_.undo.tables && model::canundo(p_);
  const bool saved = savesaying();
  if (r.undoable) model::stampundo(p_);
  if (!saved) return LaunchResult::NotSaved;
  if (viadialog && setrecent) setrecent();
  if (!fs::exists(pio::modelFile(m.modelbase, ".tek"))) {
    notice("The model was not saved as a Calvorn model (.tek). Save it under a name ending in .tek "
           "before the analysis.");
    return LaunchResult::NotSaved;
  }
  return std::nullopt;
}

// Saves the model with the save's messages held back until it has ended: a
// failed save says in its one message that the analysis did not start.
bool AnalysisLaunch::savesaying() {
  model::Model& m = p_.model;
  std::vector<std::pair<std::string, model::MessageIcon>> savemessages;
  const auto message = m.hooks.message;
  m.hooks.message = [&savemessages](const std::string& text, model::MessageIcon icon) {
    savemessages.emplace_back(text, icon);
  };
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
  return saved;
}

// The solver program, and a model name it can read.
std::optional<LaunchResult> AnalysisLaunch::findsolver(Request& r) {
  const model::Model& m = p_.model;
  if (!passablebase(m.modelbase)) {
    notice(QString("The solver cannot read the model name %1 (it holds a double quote or a line break). "
                   "Save the model under another name first.")
               .arg(QString::fromStdString(m.modelbase)));
    return LaunchResult::Refused;
  }
  r.solver = solverprogram.isEmpty() ? q(r.folder / "derbin") : solverprogram;
  const QFileInfo fi(r.solver);
  if (!fi.isFile() || !fi.isExecutable()) {
    notice(QString("The solver %1 was not found. The analysis was not started.").arg(r.solver));
    return LaunchResult::Failed;
  }
  return std::nullopt;
}

// The control file, complete before the solver starts.
std::optional<LaunchResult> AnalysisLaunch::writecontrol(Request& r) {
  std::string why;
  if (pio::atomicWrite(r.ctr, controltext(p_), &why)) return std::nullopt;
  r.wait.reset();
  notice(QString("Error occurred while trying to write %1: %2. The analysis was not started.")
             .arg(q(r.ctr), QString::fromStdString(why)));
  return LaunchResult::Failed;
}

// Clear memory: the model lives in its files while the solver runs. The
// end releases, which no model file holds, are kept aside.
void AnalysisLaunch::clearmemory(Request& r) {
  model::Model& m = p_.model;
  r.clear = m.analysis.clearmem == 1;
  if (!r.clear) return;
  const auto declaration = m.modelsize;
  const auto& er = m.endrelease;
  const int last = er.data.empty() ? 0 : std::min(m.slotcount(), er.ubound0());
  for (int e = 1; e <= last; ++e)
    for (int end = 1; end <= std::min(2, er.ubound1()); ++end)
      for (int d = 0; d <= er.ubound2(); ++d)
        if (er(e, end, d) != 0) r.kept.entries.push_back({e, end, d, er(e, end, d)});
  for (int i = model::kNN; i <= model::kNEDGE; ++i) m.modelsize[i] = model::Variant(1);
  model::redimmodel(m);
  m.modelsize = declaration;
}

// The solver from the program folder, no arguments.
void AnalysisLaunch::prepareprocess(Request& r) {
  QProcess& solverprocess = r.process;
  solverprocess.setProgram(r.solver);
  solverprocess.setArguments({});
  solverprocess.setWorkingDirectory(q(r.folder));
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
}

// Starts the solver and watches it until it ends, taking no input
// meanwhile; then lets the control file and the lock go and passes on
// what the solver wrote on its standard error.
AnalysisLaunch::SolverRun AnalysisLaunch::runsolver(Request& r) {
  prepareprocess(r);
  QProcess& solverprocess = r.process;
  SolverRun run;
  exitstatus_ = -1;
  {
    InputBlocker blocker;
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&solverprocess, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
      ended = true;
      run.crashed = status == QProcess::CrashExit;
      exitstatus_ = run.crashed ? -1 : code;
      loop.quit();
    });
    solverprocess.start();
    // Starting only takes until the program is loaded (or found missing).
    run.didstart = solverprocess.waitForStarted(30000);
    if (run.didstart) {
      if (note) note(kSolverRunsNote);
      if (started) started();
      if (!ended) loop.exec();
      if (note) note(QString());
    } else if (solverprocess.state() != QProcess::NotRunning) {
      solverprocess.kill();
      solverprocess.waitForFinished(5000);
    }
  }
  pio::removeIfExists(r.ctr);
  r.lock.unlock();
  run.errortext = solverprocess.readAllStandardError();
  if (!run.errortext.isEmpty()) {
    std::fwrite(run.errortext.constData(), 1, static_cast<std::size_t>(run.errortext.size()), stderr);
    std::fflush(stderr);
  }
  run.messages = solvermessages(run.errortext);
  return run;
}

// After every analysis: the model back from its files, the options and
// results as a new run leaves them, the views drawn again.
void AnalysisLaunch::readback(Request& r, const SolverRun& run) {
  model::Model& m = p_.model;
  const bool ok = run.ok(exitstatus_);
  // A failed run leaves no results to show, not even while the model is
  // read back and drawn.
  if (!ok && dropresults) dropresults();
  reload(r.kept, r.clear);
  if (r.undoable && r.clear) model::stampundo(p_);
  m.analysis.renumber = 0;
  p_.results.resultsloaded = false;
  // Nothing a failed run wrote (nor any earlier result beside the model)
  // is shown as the model's results.
  if (!ok) p_.results.resultsvoidbefore = fs::file_time_type::clock::now();
  if (ok && deformedshown && deformedshown() && readrvp) readrvp();
  if (redraw) redraw();
  r.wait.reset();
}

// What the user is told of the run, and how the request ended.
LaunchResult AnalysisLaunch::outcome(Request& r, const SolverRun& run) {
  if (!run.didstart) {
    notice(QString("The solver %1 could not be started: %2. No results were read.")
               .arg(r.solver, r.process.errorString()));
    return LaunchResult::Failed;
  }
  const QString said = run.messages.isEmpty() ? QString() : QString(" The solver said: %1").arg(run.messages);
  if (run.crashed) {
    notice("The analysis did not complete: the solver stopped unexpectedly. No results were read." + said);
    return LaunchResult::Failed;
  }
  if (exitstatus_ != 0) {
    notice(QString("The analysis did not complete: the solver ended with exit status %1. No results were read.")
               .arg(exitstatus_) + said);
    return LaunchResult::Failed;
  }
  if (!run.messages.isEmpty()) {
    notice("The analysis failed. No results were read." + said);
    return LaunchResult::Failed;
  }
  if (const QStringList notes = solvernotes(run.errortext); !notes.isEmpty())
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
