#pragma once
// What a part of the program is handed of the main window when it is
// attached: the document, the commands with their check marks, the drawing
// state of the views, the window as the parent of its dialogs, and the few
// things it asks of the window (draw the views anew, back to selecting, the
// status line, the hover help of a dialog). `shell::Main` is one; the
// controls of the window are not part of it.
#include <functional>
#include <string>

class QWidget;
namespace model {
struct Document;
}
namespace views {
struct ViewState;
}

namespace shell {

class MainMenus;

class Host {
 public:
  explicit Host(model::Document& d) : doc(d) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  model::Document& doc;
  // The menus: the registry of every command (`menus->commands`) and the
  // check marks (`model::MenuMarks`).
  MainMenus* menus = nullptr;
  // The drawing state of the four views.
  views::ViewState* viewstate = nullptr;

  // The window, as the parent of a dialog.
  virtual QWidget* dialogparent() = 0;
  // Every view drawn anew.
  virtual void redrawall() = 0;
  // Back to selecting: the add modes end, the Add commands are enabled,
  // the status line prompts for a selection.
  virtual void addready() = 0;
  // The status line from the prompt parts of the input state.
  virtual void textcaption() = 0;
  // A note in the status line, in place of the hint.
  virtual void statusnote(const std::string& text) = 0;
  // The object word of the prompt from the Select menu's kinds.
  virtual void labelselect() = 0;
  // The menus follow the input mode.
  virtual void menuset() = 0;
  // The selection-type list shows `type` ("Single", "Window", ...).
  virtual void setselecttype(const std::string& type) = 0;
  // Coordinate field `axis` (0 x, 1 y, 2 z) below the views shows `text`.
  virtual void showcoordinate(int axis, const std::string& text) = 0;
  // Twips per pixel of the window.
  virtual double twipsPerPixel() const = 0;

  // The hover help of a dialog: help line `line` shown at a point of the
  // screen (twips); `hidehelp` hides it. Filled by the toolbars.
  std::function<void(int line, int x, int y)> showhelp;
  std::function<void()> hidehelp;

 protected:
  ~Host() = default;
};

}  // namespace shell
