#pragma once
// Mouse and key input of the views, and the key handler of the main
// window. A press in a view records the button and the active view, turns
// the pointer into the model point under it, shows that point in the
// coordinate fields and hands view and button to the mouse dispatcher; a
// move with a button held goes to the drag or the rubber band; a double
// click on a picked graphic entity opens its properties. Three keys mean
// the same wherever they are typed: Esc ends the running command, Enter
// acts as the right mouse button in the active view, Space switches the
// picked end of a single selected graphic line.
//
// What a press means belongs to the editing subsystem, which fills the
// hooks below when it is attached.
#include <QObject>
#include <functional>
#include <vector>

namespace shell {

class Main;

// The key codes the handler knows, from a Qt key: 27 Esc, 13 Enter, 32
// Space, 0 for any other key.
int keyascii(int qtkey);

class ViewInput : public QObject {
  Q_OBJECT
 public:
  // Connects to the views, their bars and buttons and the coordinate fields
  // of `w`.
  explicit ViewInput(Main& w);

  // ---- what the editing subsystem does ----
  std::function<void(int v, int button)> mousedown;  // the dispatcher
  std::function<void(int v)> dragmove;               // a move with the left button held
  std::function<void()> dropmove;                    // the left button let go
  std::function<void()> startmove;                   // the step of the move cycle
  std::function<void()> endmove;                     // the end of the move or selection
  std::function<void()> graphicsselectmode;          // graphic entities alone selectable
  // The graphic properties dialog, modal (the geometry's entity dialog).
  std::function<void()> placenodes;
  // The view pop-up menu at the pointer (the right button while pop-ups are on).
  std::function<void()> popupprocedure;
  // The picked graphic entity and point index of the last pick; the
  // window's own values until the editing subsystem points them at its
  // pick state.
  int* pickentity;
  int* pickpoint;

  // The button of the last press in any view (1 left, 2 right, 4 middle).
  int mousebutton = 0;

  // ---- the handlers ----
  // Press, move and double click in view v (1..4); x, y in centimetres
  // from the view's upper-left corner.
  void mousepress(int v, int button, double x, double y);
  void mousemove(int v, int button, double x, double y);
  void doubleclick(int v);
  // The key handler: 27, 13, 32 as above; every key then updates the menus
  // and the status line.
  void keycontrol(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The pointer in view v: drawing point, picture-plane point and the model
  // point under it.
  void pointer(int v, double x, double y);
  void escape();

  Main& w_;
  std::vector<QObject*> fields_;  // pass every key to the handler
  // The last key typed on a bar or button of a view, which goes on to the
  // view when the control leaves it alone.
  struct ControlKey {
    const QEvent* event = nullptr;
    int key = 0;
    unsigned long long time = 0;
  } controlkey_;
};

}  // namespace shell
