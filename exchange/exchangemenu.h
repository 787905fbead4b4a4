#pragma once
// The File > Open readers of the COSMOS deck (".inp"), the COSMOS/M model
// file (".mod"), the MOSES model file (".dat") and PLY (".ply"), the
// "Save Model" writers of the COSMOS deck (".inp") and the MOSES command
// file (".ppo"), and Define > Group Settings, attached to the main window.
namespace shell {
class Main;
}

namespace exchange {

void attachexchange(shell::Main& w);

}  // namespace exchange
