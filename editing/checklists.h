#pragma once
// The two check lists written beside the model: the pairs of nodes closer
// than the merge tolerance, and per node the largest difference between its
// number and another node's number in one element (the pairs that widen
// the band of the stiffness matrix). Four fields per line in print zones of
// 14 columns, lines ended by CR LF. No Qt.
#include <filesystem>
#include <string>

#include "model/model.h"

namespace editing {

// "i j name(i) name(j)" for every pair i < j closer than `tol`, in the
// order of i, then j.
std::string coincidentlist(const model::Model& m, double tol);
// "position node difference partner" for every node, the largest
// differences first.
std::string numberinglist(const model::Model& m);

// The files the lists go to: "<model>_coincident.txt" and
// "<model>_numbering.txt" beside the model (never its description file).
std::filesystem::path coincidentfile(const std::string& modelbase);
std::filesystem::path numberingfile(const std::string& modelbase);

// Writes a list to its file through atomic replacement. Returns the message
// to show: empty when written; a refusal when the model has no name yet;
// the reason when the file could not be written.
std::string writechecklist(const std::string& modelbase, const std::filesystem::path& file,
                           const std::string& text);

// What the two commands say once their list is written: what it holds and
// which file it went to (`text` the list written, `tol` the tolerance of
// the coincident nodes).
std::string coincidentwritten(const std::filesystem::path& file, const std::string& text, double tol);
std::string numberingwritten(const std::filesystem::path& file);

}  // namespace editing
