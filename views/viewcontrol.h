#pragma once
// The view settings dialog `viewcontrol` ("View"): the camera and the
// element set of each of the four views, one view at a time, presets of
// the two angles, the one-view and four-view layouts, zoom to extents,
// copying the settings of one view into another, and picking the elements
// of a view's set in the main window.
//
// The dialog is shown without blocking but keeps the main window (and no
// other window) from input while it is on screen; it hides itself while the user picks
// elements and comes back with the right button (or Esc, Enter) in a view.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/startup.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace views {

struct ViewState;

// The number fields of the dialog.
enum ViewField {
  kViewX, kViewY, kViewZ,  // "View point"
  kElevation, kAzimuth,    // "View angle", degrees
  kScale, kAW, kDistance, kDepth,
  kUnitLength,             // one value for all views
  kElementCount,           // elements marked for the view
  kViewFields
};

// Caption of a field, as the dialog shows it.
const char* viewfieldcaption(int f);
// The number a field's text stores (degrees for the angles), or none when
// the field does not accept it: a number (in the C locale) that the
// field's table can hold; "Scale" greater than 0; "Unit Vector Length"
// greater than 0 and not greater than 2; the count a whole-number range.
std::optional<double> viewfieldnumber(int f, const std::string& text);
// Degrees shown for a stored angle (typed degrees are stored by degtorad).
double todegrees(float radians);

// What the dialog asks of the main window; every hook may be empty.
struct ViewControlHooks {
  std::function<void()> setoneview, setfourview;  // layouts, no redraw
  std::function<void()> setscrollbars;
  std::function<void()> showprompt;  // the status line from the prompt parts
  // Hands the main window over for picking the elements of the view's set:
  // the Select menu picks elements alone, the status line says what for.
  std::function<void(const std::string& qualifier)> startelementpick;
  // Ends the select cycle of the main window as the end of a move does:
  // selection drawn back, lists emptied, idle mode.
  std::function<void()> endmove;
};

class ViewControl : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog on view 1. `copyview` is the view noted by "Copy"; it
  // outlives the dialog.
  ViewControl(ViewState& s, int& copyview, QWidget* parent = nullptr);
  ~ViewControl() override;

  ViewState& s;
  ViewControlHooks hooks;

  // ---- controls ----
  std::array<QLineEdit*, kViewFields> fields{};
  std::array<QPushButton*, 4> presetButtons{};  // "ISO", "X-Y", "X-Z", "Y-Z"
  std::array<QFrame*, 5> previewBoxes{};       // views 1..4 (0 unused)
  QLabel* editedViewLabel;                     // "View settings for view n"
  QPushButton *singleButton, *multiButton, *autoscaleButton, *copyButton, *pasteButton, *showButton,
      *selectButton, *okButton;
  std::array<QRadioButton*, 3> setButtons{};  // "All elements", "Group", "Selection"
  QComboBox* groupChooser;

  int editview = 1;  // the view being edited, 1..4

  // ---- public procedures ----
  void showvalues();
  void getvalues();
  void noteselview(int v);
  void getvgroup();
  void setonepreview();
  void setfourpreview();

  // ---- events ----
  void onPreset(int k);           // 0 "ISO" .. 3 "Y-Z"
  void onPreviewClicked(int n);   // view n
  void onSingle();
  void onMulti();
  void onAutoscale();
  void onCopy();
  void onPaste();
  void onShow();
  void onSelect();
  void onOk();
  void onSetOption(int i);
  void onGroupEntered();
  void onGroupChosen();
  // Leaving field f: a rejected text is replaced by the stored value of the
  // edited view, with a message. Returns whether the text was accepted.
  bool onFieldLeft(int f);
  // Each time the dialog comes on screen: back from picking it takes the
  // picked elements (once); otherwise it starts on view 1.
  void onShown();
  void onClosed();
  void done(int r) override;

  // The element-set option that is set (0, 1, 2).
  int setindex() const;
  bool unloaded() const { return unloaded_; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void build();
  void fillgroups();
  void setoption(int i);  // checks the option without running its click
  double stored(int f, int v) const;
  void store(int f, int v, double value);
  QString storedtext(int f, int v) const;
  int groupcount() const;
  // Ends the main window's select cycle, as "OK" does.
  void endmove();
  // The element count of the edited view into its field.
  void showcount();
  int& copyview_;
  bool unloaded_ = false;
};

// The dialog as the main window holds it: loaded by View > "View Set...",
// kept while it is hidden for picking, discarded when it is closed.
class ViewControlHost {
 public:
  ViewControlHost(ViewState& s, QWidget* parent);
  ~ViewControlHost();

  ViewControlHooks hooks;

  // Shows the dialog, loading it when it is not loaded; does not wait.
  void show();
  // The right button in a view (or Esc, Enter) while the elements of a view
  // are picked: shows the dialog again, which takes the selection.
  void pickreturn();
  ViewControl* dialog() const { return dlg_.data(); }
  // Presses a button of the loaded dialog (nothing when it is not loaded).
  template <class... Args>
  void press(void (ViewControl::*handler)(Args...), Args... args) {
    if (ViewControl* d = dialog()) (d->*handler)(args...);
  }
  // Closes the dialog like its close box, also while it is hidden for picking.
  void close();
  int copyview = 0;  // 0 until the first "Copy"

 private:
  ViewState& s_;
  QWidget* parent_;
  QPointer<ViewControl> dlg_;
};

}  // namespace views
