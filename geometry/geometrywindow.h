#pragma once
// The construction geometry in the main window: Edit > "Findpatch", Add >
// Graphics "Intersection" and "Extend line", the entity dialog that Modify
// Selection opens on selected graphics, and the graphic input modes of the
// views (the points of lines, curves and circle sections), given to the
// window and its mouse dispatcher when the window is assembled.

#include <functional>

namespace shell {
class Host;
}
namespace editing {
struct Editor;
}

namespace geometry {

// Gives the commands their handlers and the mouse dispatcher its graphic
// input. Returns the entity dialog on the selected graphics, modal (what a
// double click on a graphic entity opens).
std::function<void()> attachgeometry(shell::Host& w, editing::Editor& mouse);

}  // namespace geometry
