#pragma once
// The File > Open readers of the COSMOS deck (".inp"), the COSMOS/M model
// file (".mod"), the MOSES model file (".dat") and PLY (".ply"), the
// "Save Model" writers of the COSMOS deck (".inp") and the MOSES command
// file (".ppo"), and Define > Group Settings. The readers and writers are
// handed back for the window's file commands to call.
#include <functional>
#include <string>

#include "platform/ui/questions.h"

namespace shell {
class Host;
}

namespace exchange {

// Each takes the base name of the model (no extension) and says whether it
// went through.
struct ExchangeCommands {
  std::function<bool(const std::string& base)> importinp, importmod, importmoses, importply;
  std::function<bool(const std::string& base)> exportinpas, exportppoas;
};

// What the exchange asks of the window's file commands: `answered` keeps
// the answer to "Overwrite existing file?", `renamed` shows the new model
// name in the caption after an export.
struct FileHooks {
  std::function<void(pui::Answer)> answered;
  std::function<void()> renamed;
};

ExchangeCommands attachexchange(shell::Host& w, FileHooks hooks);

}  // namespace exchange
