#pragma once
// The rules of the Select, Edit and pop-up menus, kept apart from the
// widgets: which selection kinds a click leaves checked, which pop-up menu
// the right button opens, and what Edit > "Modify Selection..." does for
// the kinds checked.
#include <array>
#include <vector>

#include "model/document.h"

namespace shell {

// The check marks of the Select menu: 0 "Nodes", 1 "Elements",
// 2 "Patches", 3 "Forces", 4 "Graphics", 5 "Snap".
using SelectMarks = std::array<bool, 6>;
enum SelectItem { SelNodes = 0, SelElements = 1, SelPatches = 2, SelForces = 3, SelGraphics = 4, SelSnap = 5 };

// The outcome of a click on Select item k.
struct SelectClick {
  SelectMarks marks{};
  bool escape = false;  // the running command ends first, as Esc ends it
  bool snap = false;    // snapping to nodes after the click
  bool ignored = false; // a pending paste: nothing changed
};

// A click on Select item k with the marks `marks`, snapping `snap` and a
// paste pending or not. "Nodes" and "Graphics" go together; "Elements",
// "Patches" and "Forces" each stand alone; when no kind is left "Nodes" is
// checked; "Snap" switches snapping and leaves "Nodes" alone checked. The
// "Snap" mark always shows the snapping switch.
SelectClick selectclick(const SelectMarks& marks, int k, bool snap, bool pasted);

// The kinds the add modes of the pop-up menu pick: "Nodes" and "Graphics"
// checked, every kind that excludes them cleared.
SelectMarks nodesandgraphics(SelectMarks marks);

// Which pop-up menu the right button opens; `selected`: a node, an element,
// a graphic entity or a graphic point is selected.
enum class Popup {
  AddSelect,  // adding and selecting
  Edit,       // cut, copy, paste, move, modify
  MeshPick,   // no pop-up: the press brings back the dialog waiting for picks
};
Popup popupchoice(const model::InputState& s, bool selected);

// The steps of Edit > "Modify Selection..." for the checked kinds and the
// selection, in the order they run; each is independent of the others.
enum class ModifyStep {
  NodeMessage,     // "Node properties can not be modified."
  NoElements,      // "Please, select elements before choosing this option."
  ElementsDialog,  // the element modification dialog
  NoGraphics,      // "Please, select graphics before choosing this option."
  GraphicsDialog,  // the graphic entity dialog
  NoPatches,       // "Please, select patche(s) before choosing this option."
};
std::vector<ModifyStep> modifysteps(const SelectMarks& marks, const model::Selection& sel);
const char* modifymessage(ModifyStep step);  // the message of a message step; null for a dialog

}  // namespace shell
