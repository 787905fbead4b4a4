#pragma once
// The form "Moses Export Settings" (Define > Group Settings): a frame with
// a list of the model's groups. The MOSES export takes nothing from it.
#include <QDialog>

#include "model/document.h"

class QComboBox;
class QGroupBox;

namespace exchange {

class MosesSettings : public QDialog {
 public:
  MosesSettings(const model::Document& d, QWidget* parent = nullptr);

  QGroupBox* frame = nullptr;
  QComboBox* groupList = nullptr;  // group g at position g - 1
};

}  // namespace exchange
