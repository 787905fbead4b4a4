#pragma once
// The Settings menu's colour and symbol dialogs, View > "View Set..." and
// File > "&Print" in the main window, and the printed result legend: the
// views' dialogs wired to the shell, the post-processing and the editing.
#include <functional>
#include <memory>

#include "shell/controls.h"
#include "views/viewcontrol.h"

class QPrinter;

namespace shell {
class Host;
}
namespace post {
struct PostWindow;
}

namespace calvorn {

struct SettingsWindow {
  std::unique_ptr<views::ViewControlHost> viewcontrol;
};

// What the dialogs take of the main window besides the host: the panels
// in view 1 (the legend's place and the labels its font and colour go
// to), the layouts of one and of four views, the views' scroll bars, and
// the File menu's print hook, which they fill.
struct ViewSettingsParts {
  shell::ResultPanels panels;
  std::function<void()> setoneview, setfourview, setscrollbars;
  std::function<void(QPrinter&)>* printdrawing = nullptr;
};

// Fills the hooks of the window's Settings, View and File menus; with
// `post` the printed legend of the result displays too. The window owns
// the result.
SettingsWindow* attachviewsettings(shell::Host& w, const ViewSettingsParts& parts, post::PostWindow* post);

}  // namespace calvorn
