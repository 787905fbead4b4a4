#pragma once
// Keys belong to the window they went down in. A key held down repeats
// into whatever window has the focus next: the Return that closed a
// notice, held a moment, would reach the main window as presses of its
// own, run the command line or the view's Return, and in a menu opened
// meanwhile highlight and then choose the first item (File > "&New").
// This filter, installed on the application, lets the repeats and the
// release of a key through only to the window in which it was pressed.
//
// A repeat is a press the window system flags as one, or (X without
// detectable repeats, where the flag is not always set) a press at the
// very time of the release of the same key before it: the pair that a key
// held down sends.
#include <QObject>
#include <QPointer>
#include <map>

class QWidget;

namespace shell {

class KeyOrigin : public QObject {
 public:
  explicit KeyOrigin(QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Held {
    QPointer<QWidget> window;   // where it went down (null once gone)
    unsigned long long released = 0;  // the time of its last release (0: none known)
  };
  std::map<int, Held> keys_;
};

}  // namespace shell
