#include "model/undo.h"

namespace model {

void recordundo(Document& d, const std::string& what) { d.undo.what = what; }

bool canundo(const Document& d) { return !d.undo.what.empty(); }

bool undo(Document& d) {
  if (!canundo(d)) return false;
  // No command records anything to restore yet.
  clearundo(d);
  return false;
}

void clearundo(Document& d) { d.undo = UndoRecord{}; }

}  // namespace model
