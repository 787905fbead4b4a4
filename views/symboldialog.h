#pragma once
// The symbol dialog `Symbols` ("Symbols"): the pictures of the element
// symbols (normal and selected) with the size of each, in the units of the
// drawing surface. The sizes are taken when the dialog closes, by "Ready"
// or by the close box; the new sizes show at the next redraw.
#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace views {

struct ViewState;

// A size field's text as a symbol size: a number greater than 0; none for
// any other text.
std::optional<double> symbolsize(const std::string& text);

class Symbols : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog: the size fields show the sizes of the three slots.
  explicit Symbols(ViewState& s, QWidget* parent = nullptr);

  ViewState& s;

  QGroupBox* frame;                      // "Special Symbols"
  std::array<QLabel*, 4> headings{};     // "Symbol Name", "Size", "Symbol Normal", "Symbol Selected"
  std::array<QLabel*, 3> nameLabels{};   // slot names
  std::array<QLineEdit*, 3> sizeFields{};
  std::array<QLabel*, 3> normalPictures{}, selectedPictures{};
  QPushButton* readyButton;              // "Ready"

  void fillControls();
  // Stores the sizes; a field that holds no size keeps the slot's size and
  // says so.
  void onClosed();
  void done(int r) override;

 private:
  bool unloaded_ = false;
};

}  // namespace views
