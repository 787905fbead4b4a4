#pragma once
// The model information dialog "Model Info": what the model tables hold
// next to the size declared for them, and the size of the stiffness
// matrix the solver will build. It changes nothing.
#include <QDialog>
#include <functional>
#include <vector>

#include "model/model.h"

class QLabel;
class QPushButton;

namespace shell {

class modelinfo : public QDialog {
  Q_OBJECT
 public:
  explicit modelinfo(const model::Model& m, QWidget* parent = nullptr);

  struct Row {
    QLabel *name, *used, *available;
  };
  std::vector<Row> rows;
  QPushButton *moreInfoButton, *closeButton;  // "More Info", "Close"

  // Shows the model-information panel of the main window ("More Info").
  std::function<void()> moreinfo;

  void fillControls();
  void onMoreInfo();
  void onClose();

  // The texts of the three columns, row by row.
  struct Line {
    QString name, used, available;
  };
  static std::vector<Line> lines(const model::Model& m);

 private:
  const model::Model& m_;
};

}  // namespace shell
