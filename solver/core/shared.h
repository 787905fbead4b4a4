#pragma once
// Small routines that several stages share: turning beam section axes and
// element local axes, and reading the load-case table.
#include <string>
#include <vector>

#include "solver/core/errors.h"
#include "solver/core/runstate.h"
#include "solver/core/stage.h"

namespace solver {


// Progress text of a whole percentage as the stage window shows it: " 42 %".
std::string percentshown(long long p);

// Numbers as a message lists them: "3", "3 AND 5", "3, 5 AND 8"; and so
// any items.
std::string andlist(const std::vector<int>& numbers);
std::string andlist(const std::vector<std::string>& items);

// Freedoms per node of an analysis type (dofsOfAnalysisType); a type
// outside 0..3 is a StageError (errnum 9, `line` as the line label).
int checkedfreedoms(int anatype, int line);

// Turns the two section axes s1, s2 of a beam about the member axis by
// `angle` radians: s1 := c s1 + t s2, s2 := c s2 - t s1 (old values on the
// right), c = cos(angle), t = sin(angle).
void rotaxes(double angle, Vec3& s1, Vec3& s2);

// Turns the local axes of element e held in rs.axis1 (x), rs.axis2 (normal)
// and rs.axis3 (y): a line element or triangle about its x axis by the
// section rotation of its group (degrees, group property 6); any other
// element in its plane by rs.elemvalue[e]. Type code 0 changes nothing.
// Throws StageError (err::kSubscript, line) for an element, type or group outside the
// tables.
void localaxes(RunState& rs, int e, int line = 0);

// Opens the model's ".lcd" (extension in any case), reads the load-case
// count into rs.nloadcases, sizes lcname, lctype and lcparam for entries
// 0..nloadcases and reads name, type and five parameters of every load
// case. A missing file, a file that ends early or a field of the wrong kind
// throws StageError (errnum 53, 62 or 13; `line` as the line label).
void readloadcases(RunState& rs, int line = 0);

}  // namespace solver
