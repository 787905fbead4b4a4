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
  std::array<QLineEdit*, 7> Text1{};
  std::array<QLabel*, 7> Label1{};
  std::array<QLabel*, 6> Label2{};  // estimates, Kb
  QLabel* Label5;                   // total, Mb
  QPushButton *Command1, *Command2, *Command3;  // OK, Apply, Cancel

  void Form_Load();
  void calcmem();
  // A field that is not a number when it loses the focus becomes "0".
  void Text1_LostFocus(int index);
  // Applies the sizes; false when they were refused (the fields then show
  // the sizes in force again).
  bool Command2_Click();
  void Command1_Click();  // Apply, then close when it was applied
  void Command3_Click();  // close without applying

 private:
  model::Document& doc;
};

// The numeric value of a size field: the number its text reads as, else 0.
double fieldvalue(const QString& text);
// A number as the dialogs show it: plain, without rounding.
QString numbertext(double v);

}  // namespace shell
