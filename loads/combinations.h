#pragma once
// The load combination editor without its widgets: the dialog's fields as
// texts, the equation text of a combination and the operations on the
// combination tables (add, add a copy, update, delete). No Qt.
#include <functional>
#include <string>
#include <vector>

#include "model/model.h"

namespace loads {

inline constexpr const char* kMaximumCombinations = "Maximum number of loadcombinations";
inline constexpr const char* kOneCombinationMinimum = "Not allowed, one loadcombination minimum";
inline constexpr const char* kDeleteCombination = "Delete loadcombination?";
inline constexpr const char* kEquationCaption = "Equation of Load Combination: ";
inline constexpr const char* kMultiplier = "Multiplier";

// The lines of the equation of combination c: signed terms "+ " or "- ",
// the magnitude and " x " when it is not 1, the load case name and a
// blank; zero factors left out. A line is broken between terms once it is
// longer than 25 characters. One empty line when no factor is set.
std::vector<std::string> equationlines(const model::Model& m, int c);

// Default name of combination n: "Lcomb" and n, with "*" appended until no
// combination 1..count has it.
std::string defaultcombinationname(const model::Model& m, int n);

// The combinations the tables both count and hold.
int combinationsheld(const model::Model& m);

// Number of combinations the editor allows: ten, or fewer when the tables
// hold fewer.
int combinationcapacity(const model::Model& m);

// Deletes combination c: the later ones move down one place with their
// names and factors; the freed last place is emptied. False for no such
// combination.
bool deletecombination(model::Model& m, int c);

// The controls of the dialog, as texts.
struct CombinationForm {
  std::vector<std::string> combinations, loadcases;  // the choosers' items
  int comb = -1, loadcase = -1;                       // their chosen items
  std::string name;                                   // the name chooser's text
  std::string factor;                                 // the "Multiplier" field
  std::string message;
  std::string caption;                                // of the equation frame
  std::vector<std::string> equation;
};

class CombinationEditor {
 public:
  // `ask` puts a Yes/No question and returns 6 (Yes) or 7 (No).
  using Ask = std::function<int(const std::string& question)>;
  CombinationEditor(model::Model& m, int& curcomb, Ask ask);

  CombinationForm form;

  // Opening: the choosers filled, load case 1, the current combination
  // (the first when the current number is no combination) and its equation.
  void open();
  void choosecombination(int index);
  void chooseloadcase(int index);
  // The factor field left: a text that is no number, or a number beyond
  // single precision, is said on the message line (Update refuses it).
  void factorleft();
  // "Add" (copy false) and "Add Copy".
  void add(bool copy);
  // Stores the typed name and the factor of the chosen load case. A name
  // the files cannot hold (model::namerefusal) or a factor that is no
  // number within single precision (model::typednumber; an empty field is
  // 0) stores nothing, and the message line says what was refused.
  void update();
  // Asks first; true when a combination was deleted.
  bool remove();

 private:
  void fillchoosers();
  void put();
  void showequation();
  model::Model& m_;
  int& cur_;
  int case_ = 1;
  Ask ask_;
};

}  // namespace loads
