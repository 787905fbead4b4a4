#pragma once
// The main program's side of the analysis options dialog
// (shell/aoptions/dialog.h): its values from and into the document.
#include "shell/aoptions/dialog.h"

class QWidget;

namespace model {
struct Document;
}

namespace shell {

// The main program's options as the dialog shows them, and back.
AnalysisOptions analysisoptions(const model::Document& p);
void storeanalysisoptions(model::Document& p, const AnalysisOptions& o);

// Analyse > "Options...": the dialog, modal; "Ready" stores the boxes into
// the program's options, the close box stores nothing. True when stored.
bool editanalysisoptions(model::Document& p, QWidget* parent);

}  // namespace shell
