#pragma once
// What calvorn does from its command line without opening a window.
#include <filesystem>
#include <iosfwd>

namespace calvorn {

// `calvorn --analysis-type model.tek`: opens the model as the program does
// (program folder, declaration and settings, element-type catalogue) and
// writes the analysis type that its analysis request would give the solver
// (0..3, model::analysistype) as one line on `out`. Messages of the model
// layer go to `err`. Returns the exit status: 0, or 1 when the program
// could not start or the model could not be opened whole.
int printanalysistype(const std::filesystem::path& tekfile, std::ostream& out, std::ostream& err);

}  // namespace calvorn
