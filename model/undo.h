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

// For a command that renumbers nodes or elements (a merge): remembers the
// tables it may change (nodes and their names, elements with everything
// that follows an element, constraints, nodal and element loads, the view
// and post-processing marks of the elements), whatever numbers they hold.
// Once the command is done, `stampundo` notes the tables as it left them:
// the undo then holds while they stay so (a save that renumbers, and the
// model read back after an analysis, stamp them again).
void recordtables(Document& d, const std::string& what);
void stampundo(Document& d);

// Whether there is something to undo: a record of a move taken under the
// present numbering, or of tables that are as the command left them.
bool canundo(const Document& d);

// Restores what the last recorded command changed and forgets the record.
// False when nothing was restored. Tables put back void the loaded results
// and the selection.
bool undo(Document& d);

// Forgets the record (a model read or cleared cannot be undone into).
void clearundo(Document& d);

}  // namespace model
