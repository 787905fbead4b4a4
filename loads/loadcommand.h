#pragma once
// The commands of the load editors: Add > "Constraints...", Add > Loads >
// "Nodal Loads or Mass", "Element Pressure Loads" and "Line Pressure Loads",
// the pop-up Modify Selection > "Nodal Loads or Constraints" and "Element
// Loads", Define > "Loadcase", Post-Process > "Load Combinations ..." and
// Analyse > "Check model".
#include <functional>

#include "loads/loadedit.h"

class QWidget;
namespace shell {
class Host;
}

namespace loads {

class NodeAttrDialog;

// Gives the commands their handlers.
void attachloadcommands(shell::Host& w);

// Opens the constraint and load editor on the main window's document, on
// the selection of the moment; the main window takes no input until it is
// closed, and shows the editor's hover help through its own (when it has
// one). Returns the editor (it deletes itself when closed).
NodeAttrDialog* openloadeditor(shell::Host& w, EditMode mode);

// Post-Process > "Load Combinations ...": the combination editor on the
// document, modal.
void editcombinations(model::Document& doc, QWidget* parent);

// Shows the load case dialog, modal, on the document. A deleted load case
// voids the results loaded or on disk (their load cases no longer match).
void defineloadcases(model::Document& doc, QWidget* parent, const std::function<void()>& redraw = {});

}  // namespace loads
