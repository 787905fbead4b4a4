#pragma once
// The Edit commands in the main window: the Edit menu, the Cut, Copy and
// Paste items of the view pop-up menu, the paste of File > "&Import
// model...", the state of Edit > "Undo", and the pick state the views'
// mouse handling shares.
#include <QPointer>
#include <functional>
#include <memory>

#include "editing/editcommands.h"
#include "editing/elementdialogs.h"
#include "editing/pick.h"

namespace shell {
class Host;
}

namespace editing {

struct EditWindow {
  PickState picks;
  std::unique_ptr<EditCommands> commands;
  // "Add Single Element" while it is loaded (shown or hidden for picking);
  // null once it is gone, whoever deleted it.
  QPointer<SingleElementDialog> singleelement;
  // Shows "Add Single Element", loading it first when it was closed, else
  // with its previous choices (the right button in a view while its
  // elements are picked).
  std::function<void()> showsingleelement;
  // After the nodes were renumbered (the new numbers in
  // `work.nodework`): the node picked last (the handle of a drag) is the
  // same node under its new number.
  std::function<void()> nodesrenumbered;
};

// Connects the Edit commands to the window's menus. The window owns the
// result; call once after the window is built.
EditWindow* attachediting(shell::Host& w);

}  // namespace editing
