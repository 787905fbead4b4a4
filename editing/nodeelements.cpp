#include "editing/nodeelements.h"

#include <algorithm>

namespace editing {

NodeElements nodeelements(const model::Model& m, int nodes) {
  NodeElements t;
  const std::size_t top = static_cast<std::size_t>(std::max(nodes, 0));
  t.start.assign(top + 2, 0);
  const int slots = model::slotlimit(m);
  if (slots == 0) return t;
  const int kmax = m.elements.ubound1();
  // f(e, n) for every membership: a node named twice by one element is one.
  auto each = [&](int e, auto f) {
    const int* row = &m.elements(e, 0);
    const int k = std::min(m.typenodes(row[0]), kmax);
    for (int i = 1; i <= k; ++i) {
      const int n = row[i];
      if (n < 0 || n > nodes) continue;
      bool again = false;
      for (int j = 1; j < i; ++j) again = again || row[j] == n;
      if (!again) f(n);
    }
  };
  // The count of each node's elements, summed up to the end of its run;
  // then its elements placed from the end back, the slots falling, so that
  // each run ends up from its start in slot order.
  for (int e = 1; e <= slots; ++e) each(e, [&](int n) { ++t.start[static_cast<std::size_t>(n)]; });
  for (std::size_t i = 1; i <= top; ++i) t.start[i] += t.start[i - 1];
  t.start[top + 1] = t.start[top];
  t.users.resize(static_cast<std::size_t>(t.start[top]));
  for (int e = slots; e >= 1; --e)
    each(e, [&](int n) { t.users[static_cast<std::size_t>(--t.start[static_cast<std::size_t>(n)])] = e; });
  return t;
}

}  // namespace editing
