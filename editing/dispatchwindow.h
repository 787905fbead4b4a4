#pragma once
// The mouse dispatcher in the main window: the presses, drags and double
// clicks of the views, the right button of Esc and Enter, the command
// line's direct commands and the graphic input modes go to one Editor,
// which works on the window's document, views and pick state.
#include "editing/dispatch.h"

namespace shell {
class Host;
}

namespace editing {

struct EditWindow;

// Connects an Editor to the window's view input and command line and to
// the Edit commands' end of a move. The window owns the result; call once
// after the Edit commands are attached.
Editor* attachmouse(shell::Host& w, EditWindow& edit);

}  // namespace editing
