#pragma once
// The one undo entry point of editing. An editing command that can be
// undone calls `recordundo` before it changes the model; Edit > "Undo" (and
// every other way to undo) calls `undo`. One level: a new record replaces
// the last one. What a record keeps is filled in by the commands that need
// it: a move keeps the moved nodes' coordinates (editing/undo.h). A record
// names nodes by number: once the numbering changes (renumber, delete,
// pack, merge, another model read) there is nothing to undo.
#include <string>

#include "model/document.h"

namespace model {

// Remembers the state that the command `what` is about to change.
void recordundo(Document& d, const std::string& what);

// Whether there is something to undo: a record taken under the present
// numbering.
bool canundo(const Document& d);

// Restores what the last recorded command changed and forgets the record.
// False when nothing was restored.
bool undo(Document& d);

// Forgets the record (a model read or cleared cannot be undone into).
void clearundo(Document& d);

}  // namespace model
