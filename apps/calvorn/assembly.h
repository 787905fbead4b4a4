#pragma once
// The main window of calvorn put together: the shell's window with the
// subsystems that attach themselves to it (the graphic-entity layers of the
// views, the DXF import, the post-processing with its contour plot and
// report, the Edit commands, the toolbars, the group dialog). The shell knows none of them; this is the one
// place that wires them, for the program and for the window tests.
#include <memory>

namespace model {
struct Document;
}
namespace shell {
class Main;
}
namespace post {
struct PostWindow;
}
namespace toolbars {
class ToolbarWindow;
}
namespace demo {
class DemoWindow;
}
namespace editing {
struct EditWindow;
struct Editor;
}

namespace calvorn {

// The parts attached to a main window; the window owns them.
struct Parts {
  post::PostWindow* post = nullptr;
  toolbars::ToolbarWindow* toolbars = nullptr;
  editing::EditWindow* editing = nullptr;
  editing::Editor* mouse = nullptr;  // the mouse dispatcher
  demo::DemoWindow* demo = nullptr;  // Info > "Run Demo"
};

// Attaches every part to a window just built (before its load step).
Parts attachparts(shell::Main& w);

// A main window on the document with every part attached.
std::unique_ptr<shell::Main> mainwindow(model::Document& doc, Parts* parts = nullptr);

}  // namespace calvorn
