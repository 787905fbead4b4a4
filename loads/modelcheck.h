#pragma once
// The model check's walks: from neighbour to neighbour over the elements of
// a group, each element compared once with the visited element that reaches
// it (loads/axischeck.h), so that adjacent elements of a group end with
// similar local axes; and the reversal of a group's elements. No Qt.
#include <functional>
#include <string>

#include "loads/axischeck.h"
#include "model/document.h"

namespace loads {

// Whether element slot e is shown in the active view (the walk starts only
// at shown elements).
using Shown = std::function<bool(int e)>;

// Walks group g: every shown, used three- or four-node element of g that no
// walk has reached yet seeds a walk (in Homogenize mode aligned first with
// the group's reference frame); from there every visited element is the
// reference of its unvisited neighbours in the element-neighbour table
// `adjtab` of the document (model::elemelemtable builds it). `visited`
// holds one flag per slot and is kept between groups. Each element is
// compared at most once.
void browsgroup(model::Document& doc, AxisCheck& check, int g, const Shown& shown, std::vector<char>& visited);

// "Modify" (homogenize false) and "Homogenize Axis" (true): the rotation
// angles of the shown elements set to 0, the neighbour table rebuilt and
// every group walked.
void browse(model::Document& doc, bool homogenize, bool globalref, const Shown& shown);

// The element set of view v as the dialog's options choose it: `option` 0
// all elements, 1 the elements of the group named `groupname` (the last
// group of that exact name becomes the current group; without one the
// current group stays), -1 the set the view had (0 all, 1 group, 2 the
// selected elements).
void setcheckview(model::Document& doc, int v, int option, const std::string& groupname);

// Reverses every used element of the groups named `groupname`: the node
// order mirrored and shifted twice ((a, b, c, d) becomes (b, a, d, c)) and
// the rotation angle negated, so the normal turns over and the in-plane
// axes stay on their lines.
void flip(model::Model& m, const std::string& groupname);

}  // namespace loads
