#pragma once
// The Settings menu's colour and symbol dialogs, View > "View Set..." and
// File > "&Print" in the main window, and the printed result legend: the
// views' dialogs wired to the shell, the post-processing and the editing.
#include <memory>

#include "views/viewcontrol.h"

namespace shell {
class Main;
}
namespace post {
struct PostWindow;
}

namespace calvorn {

struct SettingsWindow {
  std::unique_ptr<views::ViewControlHost> viewcontrol;
};

// Fills the hooks of the window's Settings, View and File menus; with
// `post` the printed legend of the result displays too. The window owns
// the result.
SettingsWindow* attachviewsettings(shell::Main& w, post::PostWindow* post);

}  // namespace calvorn
