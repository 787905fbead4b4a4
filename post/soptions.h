#pragma once
// The post-processing options dialog `Soptions` ("Post Process Options"):
// contour type, contour data, stress component, stress type and axes,
// displacement component, automatic or manual range, and the element set
// to post-process (all elements, one group, or elements picked in the
// views). Every control writes its option into the program state the
// moment it is used; "Ready" takes the range fields and closes the dialog.
#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "model/startup.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace post {

// Whether a range field holds a number (blanks around it allowed).
bool isnumbertext(const std::string& text);
// The number of a range field; 0 for a text that is not a number.
double rangenumber(const std::string& text);

// What the dialog asks of the main window. Every hook may be empty.
struct SoptionsHooks {
  // The loaded stresses no longer match the options (stress type, axes or
  // component changed): the next display reads them again.
  std::function<void()> clearresults;
  // Shows the status line from the prompt parts of the program state.
  std::function<void()> showprompt;
  // Ends the interaction as the end of a move does: status line back to
  // "Select", selection redrawn and emptied, idle mode. Without it the
  // selection lists are emptied here.
  std::function<void()> endmove;
  // Redraws every active view.
  std::function<void()> redraw;
};

class Soptions : public QDialog {
  Q_OBJECT
 public:
  // The controls mirror the state (fillControls).
  Soptions(model::Document& p, model::MenuMarks& menus, QWidget* parent = nullptr);
  ~Soptions() override;

  model::Document& doc;
  model::MenuMarks& menus;
  SoptionsHooks hooks;

  // ---- controls ----
  QGroupBox *contourTypeFrame, *dataFrame, *scaleFrame, *setFrame, *stressFrame, *displacementFrame;
  std::array<QGroupBox*, 2> stressOptionFrames{};
  std::array<QRadioButton*, 2> contourTypeButtons{};  // 0 "Filled Contour", 1 "Contour Lines"
  std::array<QRadioButton*, 2> dataButtons{};     // 0 stresses, 1 displacements
  std::array<QRadioButton*, 2> scaleButtons{};     // 0 "Auto", 1 "Manual"
  QLabel *maximumLabel, *minimumLabel;
  QLineEdit *maximumField, *minimumField;                   // maximum, minimum
  std::array<QRadioButton*, 3> elementSetButtons{};  // all, group, selection
  QComboBox* groupChooser;                          // group names
  QLineEdit* setCountField;                           // elements in the set
  QPushButton *selectButton, *readyButton;           // "Select", "Ready"
  std::array<QRadioButton*, 13> stressButtons{};    // stress components
  std::array<QLabel*, 13> stressNameLabels{};
  std::array<QRadioButton*, 2> stressTypeButtons{};     // 0 element stress, 1 average
  std::array<QRadioButton*, 2> axesButtons{};     // 0 local, 1 global
  std::array<QRadioButton*, 4> displacementButtons{};     // displacement components

  // ---- events ----
  void fillControls();
  void onShown();
  void onContourType();
  void onData();
  void onStressComponent();
  void onDisplacement(int index);
  void onAxes(int index);
  void onStressType(int index);
  void onMaximumLeft();
  void onMinimumLeft();
  void onElementSet(int index);
  void onGroupChooserEntered();
  void onGroupChooserLeft();
  void onSelect();
  void onReady();
  void onClosed();

  // ---- public procedures ----
  void getgr();
  void noteselection();

  // The element-set option that is set (0, 1 or 2).
  int setindex() const;
  // The stress component option that is set, 1..13 (0 when none).
  int component() const;
  // Set by the unload step; the holder then discards the dialog.
  bool unloaded() const { return unloaded_; }

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void build();
  void showframes();
  void clearresults();
  bool loading_ = false;
  bool unloaded_ = false;
};

// The dialog as the main window holds it: loaded by its first use, kept
// while it is hidden for picking, discarded when it is unloaded.
class SoptionsHost {
 public:
  SoptionsHost(model::Document& p, model::MenuMarks& menus, QWidget* parent);
  ~SoptionsHost();

  SoptionsHooks hooks;

  // Post-Process > "Options...": shows the dialog modally (loading it when
  // it is not loaded); returns when it is closed or hidden for picking.
  void show();
  // The right button in a view (or Esc, Enter) while the set is picked:
  // shows the dialog again, which then takes the selection.
  void pickreturn();

  // The loaded dialog, or null.
  Soptions* dialog() const { return dlg_.get(); }
  // The dialog, loaded when it is not (shown by the caller).
  Soptions& load();

 private:
  void release();
  model::Document& doc_;
  model::MenuMarks& menus_;
  QWidget* parent_;
  std::unique_ptr<Soptions> dlg_;
};

}  // namespace post
