#pragma once
// The form "Moses Export Settings" (Define > Group Settings): what the
// MOSES command file takes from the settings rather than the model (the
// units the model's numbers are in, the default tube, the yield stress),
// and, for the group chosen in its list, the lines the export will write.
#include <QDialog>

#include "exchange/moses.h"
#include "model/document.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace exchange {

class MosesSettings : public QDialog {
 public:
  MosesSettings(const model::Document& d, MosesExport& settings, QWidget* parent = nullptr);

  QGroupBox* frame = nullptr;
  QComboBox* groupList = nullptr;  // group g at position g - 1
  QComboBox* lengthUnit = nullptr;
  QComboBox* forceUnit = nullptr;
  QLineEdit* diameterField = nullptr;
  QLineEdit* wallField = nullptr;
  QLineEdit* yieldField = nullptr;
  QPlainTextEdit* preview = nullptr;  // the lines written for the chosen group
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;

  // The settings as the fields give them; empty `why` when every number is
  // larger than 0.
  MosesExport typed(std::string& why) const;

 private:
  void onChanged();
  void onOk();

  const model::Document& doc;
  MosesExport& settings;
};

}  // namespace exchange
