#pragma once
// The colour settings dialog `Colorset` ("Define Color settings"): the
// fourteen drawing colours as coloured boxes; a click on a box opens the
// colour dialog for it. "OK" and "Apply" store the boxes into the drawing
// colours and lay the views out again; "Apply" also gives the legend panel
// the element-label colour and font and redraws, and keeps the dialog open.
// Every way of closing redraws the views.
#include <QDialog>
#include <array>
#include <functional>

#include "model/document.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace views {

constexpr int kColorBoxes = 14;
// The drawing colour that box i edits.
int& colorof(model::Colors& c, int i);

struct ColorsetHooks {
  std::function<void()> layout;      // the layout of the current mode
  std::function<void()> legendfont;  // legend panel: element-label colour and font
  std::function<void()> redraw;      // every view
};

class Colorset : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog: the boxes show the drawing colours.
  explicit Colorset(model::Colors& colors, QWidget* parent = nullptr);

  model::Colors& colors;
  ColorsetHooks hooks;

  std::array<QFrame*, kColorBoxes> colorBoxes{};
  std::array<QLabel*, kColorBoxes> colorLabels{};
  QGroupBox* frame;  // "Click on picture box to edit color"
  QPushButton *okButton, *cancelButton, *applyButton;

  // The colour box i shows.
  int boxcolor(int i) const { return edited_[i]; }
  // Copies the boxes into the drawing colours.
  void getcolor();
  void onBoxClicked(int i);
  void onOk();
  void onApply();
  void onCancel();
  void done(int r) override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void setbox(int i, int color);
  std::array<int, kColorBoxes> edited_{};
  bool unloaded_ = false;
};

}  // namespace views
