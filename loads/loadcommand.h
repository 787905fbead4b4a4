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
class Main;
}
namespace post {
class PostProcess;
}
namespace toolbars {
class ToolbarWindow;
}

namespace loads {

class NodeAttrDialog;

// Gives the commands their handlers. `post` runs the combination editor
// from its Post-Process item; `tips` (when there is one) shows the hover
// help of the constraint and load editor.
void attachloadcommands(shell::Main& w, post::PostProcess* post, toolbars::ToolbarWindow* tips);

// Opens the constraint and load editor on the main window's document, on
// the selection of the moment; the main window takes no input until it is
// closed. Returns the editor (it deletes itself when closed).
NodeAttrDialog* openloadeditor(shell::Main& w, EditMode mode, toolbars::ToolbarWindow* tips = nullptr);

// Shows the load case dialog, modal, on the document. A deleted load case
// voids the results loaded or on disk (their load cases no longer match).
void defineloadcases(model::Document& doc, QWidget* parent, const std::function<void()>& redraw = {});

}  // namespace loads
