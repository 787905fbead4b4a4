#pragma once
// Define > "Element Group...": the group dialog on the open document.
#include <functional>

#include "model/document.h"

class QWidget;
namespace shell {
class Main;
}

namespace groups {

// Makes Define > "Element Group..." (command "define.group") open the group
// dialog of the main window's document.
void attachgroupcommands(shell::Main& w);

// Shows the group dialog, modal, on the model of `doc`. The groups the views
// show and the post-processing group follow a deleted group. `redraw`
// (when set) redraws the views after the dialog closed.
void definegroups(model::Document& doc, QWidget* parent, const std::function<void()>& redraw = {});

}  // namespace groups
