#pragma once
// The construction geometry in the main window: Edit > "Findpatch", Add >
// Graphics "Intersection" and "Extend line", the entity dialog that Modify
// Selection opens on selected graphics, and the graphic input modes of the
// views (the points of lines, curves and circle sections), given to the
// window and its mouse dispatcher when the window is assembled.

namespace shell {
class Main;
}
namespace editing {
struct Editor;
}

namespace geometry {

void attachgeometry(shell::Main& w, editing::Editor& mouse);

}  // namespace geometry
