/*
 * Counts the constraints and loads a model holds, for an exporter's list of what it leaves out,
 * and turns that list into one notice with a line per entry.
 */
#include "exchange/leftout.h"

#include <algorithm>

namespace exchange {

namespace {
// counted(1, " load", " loads") gives "1 load"; 3 gives "3 loads"; 0 takes the plural, "0 loads".
std::string counted(int n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }
}  // namespace

void constraintsandloads(const model::Model& m, std::vector<std::string>& leftout) {
  if (m.ncons > 0) leftout.push_back(counted(m.ncons, " constraint", " constraints"));
  int nodal = 0, onelements = 0;
  const int cases = model::loadcaselimit(m);
  for (int lc = 1; lc <= cases; ++lc) {
    // The count each case stores in loadnode(lc, 0) is clamped to 0..ubound1, so a negative count
    // or one past the table adds no more than the table holds. Element loads count only when the
    // table has data and a row for this case.
    nodal += std::clamp(m.loadnode(lc, 0), 0, m.loadnode.ubound1());
    if (!m.elemloads.data.empty() && lc <= m.elemloads.ubound0())
      onelements += std::max(0, static_cast<int>(m.elemloads(lc, 0, 0)));
  }
  // For example, 2 nodal loads, no element loads and 1 case give "the loads: 2 nodal loads and 0
  // element loads in 1 load case". Constraints have their own entry.
  if (nodal + onelements > 0)
    leftout.push_back("the loads: " + counted(nodal, " nodal load", " nodal loads") + " and " +
                      counted(onelements, " element load", " element loads") + " in " +
                      counted(cases, " load case", " load cases"));
}

std::string leftoutnotice(const std::string& head, const std::vector<std::string>& leftout) {
  if (leftout.empty()) return {};
  std::string s = head;
  // For example, head "H" with entries "a" and "b" gives "H\n- a\n- b.".
  for (const std::string& x : leftout) s += "\n- " + x;
  return s + ".";
}

}  // namespace exchange
