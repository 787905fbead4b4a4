#pragma once
// The main program's side of the analysis options dialog
// (shell/aoptions/dialog.h): the options of the document's model.
#include "shell/aoptions/dialog.h"

class QWidget;

namespace model {
struct Document;
}

namespace shell {

// Analyse > "Options...": the dialog, modal; "Ready" stores the boxes into
// the program's options, the close box stores nothing. True when stored.
bool editanalysisoptions(model::Document& p, QWidget* parent);

}  // namespace shell
