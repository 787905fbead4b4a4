#pragma once
// Define > "Element Group...": the group dialog on the open document.
#include <functional>
#include <vector>

#include "model/document.h"

class QWidget;
namespace shell {
class Host;
}

namespace groups {

// Makes Define > "Element Group..." (command "define.group") open the group
// dialog of the main window's document.
void attachgroupcommands(shell::Host& w);

// Shows the group dialog, modal, on the model of `doc`. The groups the views
// show and the post-processing group follow a deleted group. `redraw`
// (when set) redraws the views after the dialog closed.
void definegroups(model::Document& doc, QWidget* parent, const std::function<void()>& redraw = {});

// The group numbers held outside the model tables that follow a deleted
// group: the groups of views 1..4 and the post-processing group.
std::vector<int*> groupreferences(model::Document& d);

}  // namespace groups
