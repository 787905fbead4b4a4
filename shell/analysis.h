#pragma once
// The analysis request of the Analyse menu: the model is saved, the control
// file "VOD.CTR" is written in the program folder, the model tables are
// emptied when "Clear memory before analysis" is on, the solver is started
// from the program folder and watched until it ends, then the model and the
// results are read back.
//
// While the solver runs the main program keeps painting its windows but
// takes no input. The wait ends when the solver process ends, whatever it
// did with the control file; a control file left behind is removed. Only
// one analysis runs at a time in a program folder: a lock beside the
// control file ("VOD.CTR.lock") is held from the start of the request to
// its end, so a second program asking for an analysis meanwhile is told so.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace model {
struct Model;
struct Document;
}  // namespace model

namespace shell {

inline constexpr const char* kControlFile = "VOD.CTR";
inline constexpr const char* kControlLock = "VOD.CTR.lock";
// The status line while the solver runs.
inline constexpr const char* kSolverRunsNote =
    "The analysis runs in the solver's window: answer its questions there. Calvorn takes no input until it ends.";

// The control file as the analysis request writes it: the model's path and
// base name in double quotes, then the eight run flags (eigen modes, mass
// matrix, analysis type, renumber, stiffness, solution, line-element
// stresses, nodal stresses), CR LF after each line.
std::string controltext(const model::Document& p);

// Whether any element end of the model is released in any freedom.
bool hasendreleases(const model::Model& m);

// Why a run with the model's analysis options would compute nothing to
// show: the model has no elements, or the options ask for no natural
// modes, no solution (which a model with gap elements always gets) and no
// stresses. Empty when it computes something.
std::string nothingtocompute(const model::Model& m);

// Whether a model base can be passed to the solver unchanged: it must hold
// no double quote and no line break.
bool passablebase(const std::string& base);

// The messages the solver wrote on its standard error, as one text: each
// line without the program's name before it, joined by blanks; empty when
// it wrote none. Its notes ("derbin: note: ...", warnings of a run that
// went on) are no messages.
QString solvermessages(const QByteArray& errortext);

// The notes the solver wrote on its standard error, without "derbin: note:".
QStringList solvernotes(const QByteArray& errortext);

enum class LaunchResult {
  Completed,  // the solver ended normally; model and results read back
  Failed,     // the solver could not start, failed, or the control file could not be written
  NotSaved,   // the save was cancelled or failed: nothing was started, nothing cleared
  Busy,       // another analysis runs in this program folder
  Refused,    // the model's name cannot be passed to the solver
  Nothing,    // the options ask for nothing to show: nothing was saved or started
  Declined,   // the check before the save ended the request: nothing saved or started
};

class AnalysisLaunch {
 public:
  explicit AnalysisLaunch(model::Document& p);
  ~AnalysisLaunch();
  AnalysisLaunch(const AnalysisLaunch&) = delete;
  AnalysisLaunch& operator=(const AnalysisLaunch&) = delete;

  // ---- what the request calls; set by the main window ----
  // Looks the model over before anything is saved (and may mend it);
  // false ends the request there.
  std::function<bool()> check;
  // Saves the model file set under its name; an untitled model ("None" or
  // no name) goes through the "Save Model" dialog. True only when the
  // model file set was written.
  std::function<bool()> save;
  // Whether that save failed (rather than being cancelled or declined).
  std::function<bool()> savefailed;
  // Adds the model to the recent-model list (after a save through the dialog).
  std::function<void()> setrecent;
  // Opens the model `base` again; false when it could not be read.
  std::function<bool(const std::string& base)> openmodel;
  // Whether Post-Process > "Deformed Shape" carries its check mark, and the
  // reader of the displacements of the current load combination.
  std::function<bool()> deformedshown;
  std::function<void()> readrvp;
  // Takes every result display away, after a run that failed.
  std::function<void()> dropresults;
  // Redraws all views.
  std::function<void()> redraw;
  // Called once the solver runs, before the wait (tests look at the model
  // in memory here).
  std::function<void()> started;
  // A note for the status line while the solver runs (empty at its end).
  std::function<void(const QString&)> note;
  // The native id of the window the solver's windows are to stay above
  // (0: none); handed to the solver in its environment.
  std::function<unsigned long long()> ownerwindow;

  // The solver program; empty: "derbin" in the program folder.
  QString solverprogram;

  // Analyse > "Analyse".
  LaunchResult analyse();
  // True while a request is under way.
  bool running() const { return running_; }
  // Exit status of the last solver run (-1: did not start or crashed).
  int exitstatus() const { return exitstatus_; }

 private:
  struct KeptReleases;
  struct Request;
  struct SolverRun;
  // The request, step by step; a step that can end it returns how.
  LaunchResult request();
  std::optional<LaunchResult> lockfolder(Request& r);
  void noticereleases(Request& r);
  std::optional<LaunchResult> savemodel(Request& r);
  bool savesaying();
  std::optional<LaunchResult> findsolver(Request& r);
  std::optional<LaunchResult> writecontrol(Request& r);
  void clearmemory(Request& r);
  void prepareprocess(Request& r);
  SolverRun runsolver(Request& r);
  void readback(Request& r, const SolverRun& run);
  void reload(const KeptReleases& kept, bool cleared);
  LaunchResult outcome(Request& r, const SolverRun& run);

  model::Document& p_;
  bool running_ = false;
  int exitstatus_ = -1;
  std::string releasesnoticed_;  // model base the end-release notice was shown for
};

}  // namespace shell
