#pragma once
// The DXF import options dialog "DXF Interface Control" and the command
// that shows it and reads the drawing into the temporary tables.
#include <QDialog>
#include <array>
#include <filesystem>

#include "exchange/dxf.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace exchange {

// Which entity kinds to import and the element types to mesh them with
// (rows 0 3DFACE, 1 LINE, 2 CIRCLE, 3 ARC: option table row = row + 1), and
// the maximum element size. OK stores them into `dxfsettings` once the size
// is a number larger than 0; Cancel stores nothing.
class DXFInterface : public QDialog {
 public:
  explicit DXFInterface(model::Document& d, QWidget* parent = nullptr);

  std::array<QCheckBox*, 4> importBoxes{};
  std::array<QComboBox*, 4> typeLists{};  // "None", then the types of the row's node count
  QLineEdit* sizeField = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;

  // Checks the size field: a text that is no number, or a number not
  // larger than 0, is refused with its message and set back to "1000".
  // True when the size is good.
  bool checksize();

 private:
  void onImportToggled(int row, bool on);
  void onTypeChosen(int row, int index);
  void onOk();

  model::Model& m;
  model::Array2<float>& dxfsettings;  // the import options, kept for the run
};

// File > Import model... for a DXF drawing: shows the dialog modally; on
// OK reads `file` with the chosen options under the wait cursor
// (importdxf). A drawing that cannot be read or does not fit is refused
// with a message and leaves everything as it was. True when the drawing
// was read; false after Cancel or a refusal (the temporary tables are then
// empty, so the paste that follows adds nothing).
bool showdxfinterface(model::Document& p, const std::filesystem::path& file,
                      const DxfMesher& mesh, QWidget* parent);

}  // namespace exchange
