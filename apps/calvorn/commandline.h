#pragma once
// What calvorn does from its command line without opening a window.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace calvorn {

// `calvorn --analysis-type model.tek`: opens the model as the program does
// (program folder, declaration and settings, element-type catalogue) and
// writes the analysis type that its analysis request would give the solver
// (0..3, model::analysistype) as one line on `out`. Messages of the model
// layer go to `err`. Returns the exit status: 0, or 1 when the program
// could not start or the model could not be opened whole.
int printanalysistype(const std::filesystem::path& tekfile, std::ostream& out, std::ostream& err);

// The command line of the main program split between Qt and the program.
// QApplication takes its own options out of the arguments it is given
// (-style, -platform, -geometry, ... and their values), also one that
// names a model ("-style=fusion.tek"). The model is the first argument
// after "--", or else the first argument that names something on disk
// (a file, or a link, also one that leads nowhere, which the open then
// names), unless it is the value of the Qt option before it; the other
// arguments go to Qt. `exists` says whether an argument names something
// on disk that is no folder.
struct Arguments {
  std::vector<int> qt;  // the indices of the arguments Qt is given, 0 (the program) first
  int model = -1;       // the index of the model's argument; -1: the first argument Qt leaves
};
Arguments splitarguments(const std::vector<std::string>& args,
                         const std::function<bool(const std::string&)>& exists);

// Whether `path` names something on disk that is no folder: a file, a
// device, a link (also one that leads nowhere).
bool ondisk(const std::string& path);

}  // namespace calvorn
