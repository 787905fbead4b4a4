#include "loads/combinations.h"

#include <algorithm>
#include <cmath>

#include "loads/loadcases.h"
#include "loads/loadedit.h"
#include "model/typed.h"
#include "platform/io/fieldio.h"

namespace loads {

namespace {

int loadcasesheld(const model::Model& m) {
  return std::clamp(m.loadcasecount(), 0,
                    std::min(m.combfactor.ubound1(), static_cast<int>(m.lcname.size()) - 1));
}

}  // namespace

std::vector<std::string> equationlines(const model::Model& m, int c) {
  std::vector<std::string> lines{std::string()};
  if (c < 1 || c > m.combfactor.ubound0()) return lines;
  const int n = loadcasesheld(m);
  for (int l = 1; l <= n; ++l) {
    const float f = m.combfactor(c, l);
    if (f == 0) continue;
    if (lines.back().size() > 25) lines.emplace_back();
    std::string& line = lines.back();
    line += f < 0 ? "- " : "+ ";
    if (std::fabs(f) != 1) line += valuetext(std::fabs(f)) + " x ";
    line += m.lcname[l] + " ";
  }
  return lines;
}

std::string defaultcombinationname(const model::Model& m, int n) {
  return model::freename("Lcomb" + std::to_string(n), m.combname, combinationsheld(m));
}

int combinationsheld(const model::Model& m) {
  return std::clamp(m.combcount(), 0,
                    std::min(m.combfactor.ubound0(), static_cast<int>(m.combname.size()) - 1));
}

int combinationcapacity(const model::Model& m) {
  return std::min({10, m.combfactor.ubound0(), static_cast<int>(m.combname.size()) - 1});
}

bool deletecombination(model::Model& m, int c) {
  const int cm = combinationsheld(m);
  if (c < 1 || c > cm) return false;
  for (int k = c + 1; k <= cm; ++k) {
    m.combname[k - 1] = m.combname[k];
    for (int l = 1; l <= m.combfactor.ubound1(); ++l) m.combfactor(k - 1, l) = m.combfactor(k, l);
  }
  m.combname[cm].clear();
  for (int l = 1; l <= m.combfactor.ubound1(); ++l) m.combfactor(cm, l) = 0;
  m.combfactor(0, 0) = static_cast<float>(cm - 1);
  return true;
}

// ---- the dialog ----------------------------------------------------------------

CombinationEditor::CombinationEditor(model::Model& m, int& curcomb, Ask ask)
    : m_(m), cur_(curcomb), ask_(std::move(ask)) {}

void CombinationEditor::fillchoosers() {
  form.combinations.clear();
  form.loadcases.clear();
  const int cm = combinationsheld(m_), n = loadcasesheld(m_);
  for (int c = 1; c <= cm; ++c) form.combinations.push_back(m_.combname[c]);
  for (int l = 1; l <= n; ++l) form.loadcases.push_back(m_.lcname[l]);
}

void CombinationEditor::put() {
  const int cm = static_cast<int>(form.combinations.size()), n = static_cast<int>(form.loadcases.size());
  if (cm == 0) {
    form.comb = -1;
    form.name.clear();
  } else {
    cur_ = std::clamp(cur_, 1, cm);
    form.comb = cur_ - 1;
    form.name = m_.combname[cur_];
  }
  form.loadcase = n == 0 ? -1 : std::clamp(case_, 1, n) - 1;
  form.factor = cm > 0 && n > 0 ? valuetext(m_.combfactor(cur_, form.loadcase + 1)) : std::string();
}

void CombinationEditor::showequation() {
  const bool any = !form.combinations.empty();
  form.caption = std::string(kEquationCaption) + (any ? m_.combname[cur_] : std::string());
  form.equation = any ? equationlines(m_, cur_) : std::vector<std::string>{std::string()};
}

void CombinationEditor::open() {
  case_ = 1;
  fillchoosers();
  put();
  showequation();
}

void CombinationEditor::choosecombination(int index) {
  if (index < 0 || index >= static_cast<int>(form.combinations.size())) return;
  cur_ = index + 1;
  put();
  showequation();
}

void CombinationEditor::chooseloadcase(int index) {
  if (index < 0 || index >= static_cast<int>(form.loadcases.size())) return;
  case_ = index + 1;
  put();
}

void CombinationEditor::factorleft() {
  const model::TypedNumber v = model::typednumber(form.factor, true);
  if (!v.ok()) form.message = std::string(kMultiplier) + ": " + v.why;
}

void CombinationEditor::add(bool copy) {
  const int cm = combinationsheld(m_);
  if (cm >= combinationcapacity(m_)) {
    form.message = kMaximumCombinations;
    return;
  }
  const int source = std::clamp(cur_, 1, std::max(cm, 1));
  const int c = cm + 1;
  m_.combname[c] = defaultcombinationname(m_, c);
  for (int l = 1; l <= m_.combfactor.ubound1(); ++l)
    m_.combfactor(c, l) = copy && cm > 0 ? m_.combfactor(source, l) : 0.0f;
  m_.combfactor(0, 0) = static_cast<float>(c);
  cur_ = c;
  fillchoosers();
  put();
  showequation();
}

void CombinationEditor::update() {
  form.message.clear();
  const int cm = static_cast<int>(form.combinations.size());
  if (cm == 0) return;
  const int c = std::clamp(cur_, 1, cm);
  const std::string name = form.name;
  // Nothing is stored unless the name, as typed, and the factor can be (a
  // factor in single precision; an empty field is 0).
  if (name != m_.combname[c])
    if (const auto why = model::namerefusal(name)) {
      form.message = "Not stored: " + *why + ".";
      return;
    }
  const model::TypedNumber factor = model::typednumber(form.factor, true);
  if (!factor.ok()) {
    form.message = std::string("Not stored: ") + kMultiplier + ": " + factor.why + ".";
    return;
  }
  bool taken = false;
  for (int i = 1; i <= cm && !taken; ++i) taken = i != c && m_.combname[i] == name;
  if (!taken) {
    m_.combname[c] = name;
    const float f = static_cast<float>(factor.value);
    const int n = static_cast<int>(form.loadcases.size());
    if (n > 0) m_.combfactor(c, std::clamp(case_, 1, n)) = f;
  }
  fillchoosers();
  put();
  if (taken) form.message = kNameExists;
  showequation();
}

bool CombinationEditor::remove() {
  const int cm = static_cast<int>(form.combinations.size());
  if (cm <= 1) {
    form.message = kOneCombinationMinimum;
    return false;
  }
  if (!ask_ || ask_(kDeleteCombination) != 6) return false;
  deletecombination(m_, std::clamp(cur_, 1, cm));
  if (cur_ > 1) --cur_;
  fillchoosers();
  put();
  showequation();
  return true;
}

}  // namespace loads
