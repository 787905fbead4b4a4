// Saves a model once and dies at a chosen file operation of the save: the
// program the tests of an interrupted save start, one run per operation.
// It holds the model layer and the file layer only, so that a run costs
// what the save costs.
//
//   save_kill PROGRAMFOLDER BASE K MODE
//
// Starts as the main program starts (declaration and catalogue from
// PROGRAMFOLDER), opens the model BASE, changes one entry of each of four
// files (".knk", ".vpl", ".lco" and the description, ".txt") and saves it
// over BASE. K > 0: the process ends at the K-th file operation,
// before it runs, with exit status 3 (nothing of the save runs on); K = 0:
// no operation is stopped. MODE "failing": every replacement of the ".lco"
// file fails with EIO, so that the save puts the others back. Exit status
// 0 after a save that went through, 1 after one that failed, 2 when the
// model could not be opened or the arguments are wrong.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/document.h"
#include "model/filecommands.h"
#include "model/startup.h"
#include "platform/io/files.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: save_kill PROGRAMFOLDER BASE K plain|failing\n");
    return 2;
  }
  pio::setProgramFolder(argv[1]);
  const std::filesystem::path base = argv[2];
  const long k = std::strtol(argv[3], nullptr, 10);
  const bool failing = std::string(argv[4]) == "failing";
  model::Document d;
  d.model.hooks.message = [](const std::string& text, model::MessageIcon) {
    std::fprintf(stderr, "%s\n", text.c_str());
  };
  model::PlainMarks marks;
  if (model::startup(d, marks, {}) != model::StartResult::Ready) return 2;
  if (!model::openmodel(d, base).opened()) return 2;
  model::Model& m = d.model;
  m.analysis.renumber = 0;
  m.loadval(1, 1) = 1234;   // ".knk"
  m.consval[1] = 0.5f;      // ".vpl"
  m.combfactor(1, 1) = 3;   // ".lco"
  m.description = "saved";  // ".txt"
  // What reaches the disk when does not change which steps run in which
  // order, which is all a killed process leaves behind.
  pio::setWaitForDisk(false);
  // Messages of a failing save are expected: not shown.
  d.model.hooks.message = nullptr;
  long calls = 0;
  pio::setFileFault([&](pio::FileStep step, const std::filesystem::path& f) {
    if (++calls == k) ::_exit(3);
    return failing && step == pio::FileStep::Replace && f.extension() == ".lco" ? EIO : 0;
  });
  return model::savemodel(d, base).ok() ? 0 : 1;
}
