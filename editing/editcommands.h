#pragma once
// The Edit commands of the main window: Undo (of a move), Delete, Cut,
// Copy, Paste, Refine elements, the merge of coincident nodes and duplicate
// elements, and the two check lists of the Options dialog. Each runs the
// Qt-free operation of this folder and does the rest a user sees: the
// highlight drawn and erased in the views, the wait cursor, the messages
// and the redraw after an edit.
#include <functional>
#include <string>

#include "editing/clipboard.h"
#include "editing/joincheck.h"
#include "editing/pick.h"
#include "model/document.h"
#include "model/startup.h"

namespace views {
struct ViewState;
}

namespace editing {

// Texts shown by the commands (a paste or refinement that does not fit:
// kModelFullMessage, editing/add.h).
extern const char* const kLoadsFull;      // the element loads of a refinement do not fit
extern const char* const kNodesStayed;    // a delete kept nodes that elements use
extern const char* const kRefineQuestion;
extern const char* const kNothingToUndo;  // no move recorded, or nodes renumbered since

class EditCommands {
 public:
  // What the commands ask of the main window; an empty hook does nothing.
  struct Hooks {
    std::function<void()> redrawall;    // every active view drawn anew
    std::function<void()> labelselect;  // the Select menu marks changed
    std::function<void(const std::string&)> status;  // a note for the status line
    // Ends the running move or selection cycle (the move flag set, then
    // the cycle's end), as Esc does.
    std::function<void()> endmove;
    // Enables or disables Edit > "Undo".
    std::function<void(bool)> setundo;
    // Empties the coordinate fields, which showed a position an undo took
    // back, or a node a merge took away.
    std::function<void()> clearcoordinates;
  };

  EditCommands(model::Document& d, views::ViewState& views, model::MenuMarks& menus,
               PickState& picks);

  void undo();
  // The undo snapshot of the first step of a move cycle (while `snapon` is
  // set; clears it); enables Edit > "Undo".
  void recordmove(bool& snapon);
  void remove();
  void cut();
  void copy();
  void paste();
  void refine();
  // Merges the nodes that coincide with a selected node, then, with
  // elements selectable, removes the duplicates of the selected elements.
  // Returns the number of nodes merged.
  int merge();
  // Before an analysis: the nodes of no element, the pairs of nodes closer
  // than their tolerance with no element joining them, the ends of line
  // elements and the nodes of free shell edges that lie on another
  // element where it has no node, and the elements on the same nodes
  // (editing/joincheck.h) are named; the user mends what can be merged,
  // analyses as it is, or goes back. A mend is one step of Edit > "Undo";
  // the views show the mended model and the user says whether to analyse
  // it now, before anything is saved. False when the analysis is not to
  // start. What was let pass is not asked again while the model's name and
  // what the check finds stay the same. The model alone decides what is
  // asked; the nodes clicks made choose which node of a pair keeps its
  // coordinates.
  bool checkjoins();
  // The check lists beside the model.
  void reportmergenodes();
  void reportdupelements();


  Hooks hooks;

 private:
  // Draws the selected items of the kinds given in `color`.
  void drawselection(int color, bool nodes, bool elements, bool graphics, bool patches);
  void redrawafteredit();
  void say(const std::string& text);

  model::Document& d_;
  views::ViewState& views_;
  model::MenuMarks& menus_;
  PickState& picks_;
  std::string passedjoins_;  // the model and the report let pass last
};

}  // namespace editing
