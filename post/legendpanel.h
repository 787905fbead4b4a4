#pragma once
// The result legend panel `panel` inside view 1: the title of the shown
// quantity, the caption of the kind of display, ten colour boxes (the
// highest band or line colour at the top) with their values, and the
// load-combination chooser.
#include <QString>
#include <array>
#include <string>

#include "model/startup.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace post {

class LegendPanel {
 public:
  // Builds the panel's controls inside `frame` at their design places
  // (twips, converted with `twipsperpixel`) and places `combo` in it.
  LegendPanel(QGroupBox* frame, QComboBox* combo, double twipsperpixel);

  QGroupBox* panel;
  QLabel* titleLabel;  // title: the displayed quantity
  QLabel* kindLabel;  // kind of display
  std::array<QWidget*, 10> colorBoxes{};  // colour boxes, box 0 at the top
  std::array<QLabel*, 11> valueLabels{};     // value labels, label 0 at the top
  QLabel* combinationLabel;  // "Load Combination"
  QComboBox* chooser;

  // Fills the panel for the result on show (its range and kind): the band
  // legend, or for the contour-line type the level legend (legendvalues).
  // `elemstress`: the element-stress display is shown (its title is the
  // stress component).
  void displegend(const model::Document& p, bool elemstress);
  void legendvalues(const model::Document& p, bool elemstress);
  // No numbers: there are no results of the shown kind to give a range.
  void clear();
  // The kind of display ("Local Nodal Stress Average" and the like).
  void setcaption(const std::string& text);
  // Gives the panel and its labels the view background colour.
  void setlegendcolor(int colview);

 private:
  void fillboxes(const model::Document& p);
  int px(double twips) const;
  double tpp_;
};

}  // namespace post
