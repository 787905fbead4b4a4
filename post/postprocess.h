#pragma once
// The post-processing of the main program: the display modes of the
// Post-Process menu (its check marks), the load combination or mode shown,
// reading the results for them, and the result displays the view redraw
// calls (`showresults` for the contour of view 1, `showelemstress` for the
// line-element colouring), with their ranges.
//
// No Qt here: the window's controls, message boxes and the drawing of the
// contour, outlines and legends are reached through `PostUi`, which the
// window (or a test) fills in.
#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "model/resultstamp.h"
#include "model/startup.h"
#include "platform/io/folderwatch.h"
#include "post/resultreaders.h"

namespace post {

// What the post-processing asks of the window. Every hook may be empty.
struct PostUi {
  // A message box with the OK button (exclamation icon or none).
  std::function<void(const std::string& text, bool exclamation)> message;
  // One line in the status line: a note that asks for nothing. It stays
  // until `clearstatus` takes it back.
  std::function<void(const std::string& text)> status;
  std::function<void()> clearstatus;
  std::function<void(bool on)> showlegend;     // the legend panel
  std::function<void(bool on)> showmodeshape;  // the mode-shape chooser
  std::function<void()> redraw;                // every active view
  // A redraw of every active view once the running one has ended (a
  // display whose results cannot be read is taken away while it draws).
  std::function<void()> redrawlater;
  // Fills the combination chooser `combinationChooser` with the names and selects
  // entry `current` - 1 (none when 0), without running its click.
  std::function<void(const std::vector<std::string>& names, int current)> fillcombos;
  std::function<void()> report;                // report options dialog, modal
  std::function<void()> options;               // post-processing options dialog, modal
  // The load-combination editor, modal; empty while the program has none.
  std::function<void()> loadcombinations;
  std::function<void(const std::string&)> setcaption; // kind of display in the legend
  // The mode on show with its frequency, in the mode-shape frame.
  std::function<void(const std::string&)> showmode;
  std::function<void(int px)> setlinewidth;           // view 1 (and the printer)
  // Drawing done by the contour and colouring parts, into view 1.
  // The contour of the stresses or of displacement component `comp`, on
  // the displaced positions when `deformed`.
  std::function<void(bool deformed)> contourstress;
  std::function<void(int comp, bool deformed)> contourdisp;
  std::function<void()> drawoutlines;          // element outlines on the model positions
  std::function<void(int e, float v1, float v2)> drawelemstress;
  std::function<void()> displegend;            // legend panel, or the printed one while printing
  std::function<void()> clearlegend;           // legend panel without numbers: nothing read
  std::function<void()> stresslegend;          // printed legend (the window's displegend calls it)
  // Whether View > "&Elements" and "Hidden Line" carry check marks.
  std::function<bool()> elementsshown, hiddenline;
};

// Range of the displays: every value widened when empty, the manual range
// when auto range is off.
struct Range {
  double min = 1e30, max = -1e30;
};
// An empty scan range d..d becomes d - |d|/2 .. d + |d|/2, and 0..0 becomes
// -1..1.
void widenrange(Range& r);

// Whether element slot e takes part in the post-processing element set.
bool inpostset(const model::Document& p, int e);

// Range of displacement component `comp` (0 = length, 1..3 = X, Y, Z) over
// the nodes of the elements of the set (before the manual range).
Range displacementrange(const model::Document& p, int comp);

// Range of the stress component on show over the four local-node slots of the elements of
// the set that are scanned: line elements for the element-stress display,
// the others for the contour (before the manual range).
Range stressrange(const model::Document& p, bool linelements);

// The displays of the Post-Process menu that the result files beside the
// model can show now: each needs its file on disk, written since the
// model's results were last voided (an untitled model has none). The
// contour needs the file of the data the options choose.
struct Displays {
  bool deformed = false, contour = false, modeshape = false, elemstress = false;
  // Result files are there but belong to other model files: the model files
  // changed on disk since the analysis that wrote them.
  bool othermodel = false;
  // Result files of the model files on disk are there, but the model in
  // memory was edited since: they belong to the model before the edit.
  bool edited = false;
  bool any() const { return deformed || contour || modeshape || elemstress; }
};
Displays displaysondisk(const model::Document& d);

// The status-line notes of results that cannot be shown: the file of a
// display is missing (named without its folder, the model's own), the
// results on disk belong to other model files, or are not the files the
// analysis of the model files on disk wrote (cut short, changed or
// replaced since), or were written by an analysis that did not end (no
// stamp), or belong to the model as it was analysed, which an edit (or an
// undo of an analysed edit) changed since.
std::string missingnote(const std::string& what, const std::string& file);
extern const char* const kOtherModelNote;
extern const char* const kReplacedNote;
extern const char* const kUnendedNote;
extern const char* const kEditedNote;

// Number of a typed mode text: a whole number from 1 up, or 0 for anything
// else ("", "x", "1.5", "-2", "1e99").
int modenumber(const std::string& text);

// Mode `mode` of `modes` with the frequency of its period (seconds; 0 for a
// rigid-body mode): "Mode 2 of 5: 12.35 Hz".
std::string modetext(int mode, int modes, double period);

// A mode shape is drawn with its largest displacement this part of the
// model's size (its largest extent along an axis).
inline constexpr double kModeShapePart = 0.1;
// The largest extent of the model's nodes along an axis (0 for no node).
double modelsize(const model::Model& m);

class PostProcess {
 public:
  PostProcess(model::Document& p, model::MenuMarks& marks);

  model::Document& doc;
  model::MenuMarks& marks;
  PostUi ui;

  // The mode shown while "Mode Shape" carries its check mark; the
  // combination shown is `curcomb` of the program.
  int curmode = 1;

  // ---- commands of the Post-Process menu ----
  // Each display item switches its display on or off; Contour plot and
  // Element Stress exclude each other and the mode shape.
  void showdeformed();
  void showcontour();
  void showmodeshape();
  void showelemstresses();
  void showreport();    // the report options, modal
  void editoptions();   // the post-processing options, modal
  // The load-combination editor; the combinations are written beside the
  // model and the display follows.
  void editcombinations();
  // The combination chooser and the mode number field.
  void onCombination(int listindex);
  void onModeNumber(const std::string& text);

  // Takes every result display away, silently: after a run that failed
  // there are no results of the model to show.
  void dropresults();

  // The displays the result files beside the model can show now, for the
  // enabling of the display commands. A display that is on while its
  // results cannot be shown (missing, voided, another model's) is taken
  // away, with a note in the status line that says why when the file is
  // missing or the results belong to other model files (they changed since
  // the analysis). A note stays exactly as long as what it says holds: the
  // file it names is still missing, the results are still another model's,
  // and the model is the same.
  Displays followfiles();
  // While the views are drawn (on: true, then false, in pairs, nested)
  // nothing edits the model: the hash of what the solver reads of it, which
  // tells its results apart from those of the model before an edit, is
  // taken once for all the looks and reads of the drawing.
  void holdtables(bool on);

  // ---- readers for the shown combination or mode ----
  // Each reports its failure once (a message box) and returns false; the
  // same failing file is not read again until it or the request changes.
  bool readrvp();
  // `code` (if given) tells what the read found; NoMode leaves plane 1.
  bool readeig(ReadCode* code = nullptr);
  bool readkrt();
  bool readstresses();
  // The nodal forces of the shown combination in the force table (drawn by
  // View > Loads "All Loadcases" / "Active Load combination"): read again
  // only when the combination or the file changed or the table was written
  // since; nothing (zeros) when there are none. Silent.
  void currentforces();

  // ---- displays, called by the view redraw ----
  void showresults();
  void showelemstress();
  void shownodalstress();
  void dispvalues(int comp);
  void stressminmax();

  // The last display found the results it shows; a display whose results
  // cannot be read is taken away.
  bool displayok = true;

  // Forget what was read: the next display reads again. Called on every
  // change of combination, mode, display mode, options, model or analysis.
  void invalidate();

  // The model base path (path and name without extension).
  std::string modelbase() const;

 private:
  bool checked(model::Mark item) const { return marks.checked(item); }
  void setchecked(model::Mark item, bool on) { marks.setchecked(item, on); }
  void say(const std::string& text, bool exclamation = true) const {
    if (ui.message) ui.message(text, exclamation);
  }
  // The status-line note on show: its text, the model it was given for,
  // and what makes it true: the missing file it names, or (no file) the
  // results belonging to other model files or to the model before an edit.
  struct Note {
    std::string text, base, file;
  };
  Note note_;
  // Gives a note, not again while it is on show.
  void note(const std::string& text, const std::string& missingfile);
  // The note of a read or display that found no results of the model.
  void unshownnote(ReadCode code, const char* what, const std::string& file);
  // The note of results that no stamp vouches for as this model's: the
  // model files changed since the analysis, or the stamp is there but
  // cannot be read (a link leading nowhere, a pipe), which it names.
  // `file`, when given: the result file not shown, named with what its
  // stamp says of it.
  std::string othermodelnote(const std::string& file = {}) const;
  // Takes the note back once what it says no longer holds.
  void checknote(const Displays& now);
  // Each display of the menu with what the files allow of it now, its file
  // and what it shows (for the notes).
  struct Shown {
    model::Mark item;
    bool ondisk;
    std::string ext;
    const char* what;
  };
  std::array<Shown, 4> shownfiles(const Displays& now) const;
  // Takes away the displays on show whose results cannot be shown now;
  // true when one was.
  bool dropunshown(const Displays& now);
  // The displays an edit took away (their results then belong to the model
  // before the edit), with the model files and tables they belong to: an
  // undo that brings the model back to those tables shows them again. A
  // display the user switches, other results, a save or another model
  // forget them.
  struct EditedAway {
    std::vector<model::Mark> items;
    std::string base, tablesbase;
    std::uint64_t tableshash = 0;
  };
  EditedAway editedaway_;
  void keepaway(model::Mark item);
  // Shows again what the edit took away once the results are the model's
  // again; true when a display came back.
  bool bringback(const Displays& now);
  void redraw() const {
    if (ui.redraw) ui.redraw();
  }
  void fillcombos();
  // The range on show: r, or the fixed range when auto range is off.
  void setrange(const Range& r);
  int shownrow();  // combination row, validated (0 when there is none)
  // Key of a read: the file's identity (path, time, size, file number) and the request.
  std::string readkey(const std::string& ext, const std::string& request) const;
  // Whether the results belong to the model files on disk. The files are
  // digested again only when one of them or the stamp changed on disk
  // (time, size) since the last time, or was written too shortly before it
  // for its time to tell a later change: every redraw of a display asks.
  model::StampState stampnow() const;
  model::StampState stampondisk() const;  // stampnow without the look kept
  mutable std::string stampfiles_;  // identities of the files last digested, when settled
  mutable model::StampState stamp_ = model::StampState::Missing;
  // What the files beside the model were at the last look, kept while
  // nothing in the model's folder changed on disk since: a redraw that
  // follows no change opens and examines no file. Forgotten at every
  // change there, and on every look where the folder cannot be watched.
  struct DiskLook {
    std::uint64_t generation = 0;
    std::string base;
    struct File {
      std::string ext, path, identity;  // identity: "|time|size|number", or "|missing"
    };
    std::vector<File> files;
    bool stamped = false;
    model::StampState stamp = model::StampState::Missing;
    bool stampread = false;
    std::string stampfault;  // why the stamp beside the model cannot be read ("" it can, or is not there)
    std::string displayskey;  // the request the displays were told for ("" none)
    Displays displays;
    std::vector<std::pair<std::string, bool>> exists;  // files asked for, whether they are there
  };
  mutable DiskLook look_;
  mutable pio::FolderWatch watch_;
  // look_, forgotten when the model or its folder changed since it was taken.
  DiskLook& disklook() const;
  // Whether `file` (beside the model) is there, as the look tells.
  bool ondisk(const std::string& file) const;
  // Reports a failed read once per failing file and request: one message
  // that names the file and what is wrong with it. Results voided by an edit
  // or a failed run are not reported (that was said, or done by the user);
  // results that are not there, or are another model's, are no fault: the
  // display goes with a note in the status line.
  void readfailed(const ReadStatus& s, const char* what, bool missingsaid);
  // Takes away a display whose results cannot be read: its mark, its legend
  // or mode frame; the contour, which replaces the model in view 1, has the
  // views drawn again once the running redraw has ended.
  void dropdisplay(model::Mark item);
  // Its mark, its legend or mode frame, without drawing anew.
  void takeaway(model::Mark item);
  void showstresses(model::Mark display, model::Mark other);

  // The last failed read of each reader (file identity and request); the
  // same read is not tried again, nor reported again, until it changes.
  std::string failrvp_, faileig_, failkrt_, failstress_;
  std::string warnkey_;  // last node-count warning of the mode file
  // The force table as currentforces left it: its key and a hash of the
  // part of it in use (a report or an undo may have filled it since).
  std::string forceskey_;
  std::uint64_t forceshash_ = 0;
  // The last read into plane 1 of the node table that succeeded, of the
  // displacement or of the mode-shape file: its key (file identity and
  // request), a hash of plane 1 as it left it (the model's nodes, with the
  // table's extents) and the largest displacement. While both are unchanged
  // the file is not read again; a read of the other file, or anything else
  // that wrote into the plane, makes the next request read again.
  struct PlaneRead {
    std::string key;
    std::uint64_t hash = 0;
    double maxdisp = 0, drawnlength = 0;
  };
  PlaneRead plane_;
  std::uint64_t planehash() const;
  // Whether plane 1 holds the read of `key` still; sets `maxdisp` and
  // `drawnlength` then.
  bool planeheld(const std::string& key);
  // Remembers the read of `key` that just filled plane 1; sets `maxdisp` and
  // `drawnlength` (a mode shape is drawn to the model's size).
  void planeread(const std::string& key, double maxdisp, bool modeshape);
  // No displacements in plane 1 to scale.
  void noplane();
  // The mode last read, with its frequency (modetext), for the legend.
  std::string modeshown_;
  // model::analysedhash of the model now: the one taken at the start of
  // the drawing while it is held.
  std::uint64_t tableshash() const;
  int tablesheld_ = 0;
  std::uint64_t heldhash_ = 0;
  // The last read of a stress file into the stress table that succeeded:
  // its key (file identity and request) and the table as it left it
  // (extents, the model's element slots and a hash of their values). Every
  // change of display forgets what was read; while the file, the request
  // and the table stay as they were, the file is not read again.
  struct StressRead {
    std::string key;
    int n0 = 0, n1 = 0, n2 = 0, elemslots = 0;
    std::uint64_t hash = 0;
  };
  StressRead stress_;
  StressRead stresstable(const std::string& key) const;
};

}  // namespace post
