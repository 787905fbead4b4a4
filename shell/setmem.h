#pragma once
// The model-size dialog "Declaration": the seven sizes of the model-size
// declaration with an estimate of the memory each part takes; Apply gives
// the open model the new sizes, keeping everything it holds.
#include <QDialog>
#include <array>

#include "model/startup.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

class setmem : public QDialog {
  Q_OBJECT
 public:
  explicit setmem(model::Document& program, QWidget* parent = nullptr);

  // Size field i - 1 shows declaration entry i.
  std::array<QLineEdit*, 7> sizeFields{};
  std::array<QLabel*, 7> sizeLabels{};
  std::array<QLabel*, 6> estimateLabels{};  // estimates, Kb
  QLabel* totalLabel;                   // total, Mb
  QPushButton *okButton, *applyButton, *cancelButton;  // OK, Apply, Cancel

  void fillControls();
  void calcmem();
  // A field that is not a number when it loses the focus becomes "0".
  void onSizeLeft(int index);
  // Applies the sizes; false when they were refused (the fields then show
  // the sizes in force again).
  bool onApply();
  void onOk();  // Apply, then close when it was applied
  void onCancel();  // close without applying

 private:
  model::Document& doc;
};

// The numeric value of a size field: the number its text reads as, else 0.
double fieldvalue(const QString& text);
// A number as the dialogs show it: plain, without rounding.
QString numbertext(double v);

}  // namespace shell
