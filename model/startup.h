#pragma once
// Start-up of the main program: the built-in defaults of the options,
// colours and a new model, the element-type catalogue, and the check marks
// of the main window's menus that the defaults and the settings file set.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "model/document.h"

namespace model {

// Menus of the main window whose check marks the defaults and the settings
// file set and read. Item numbers are those of the menus.
enum class Menu { Select, ElemLabel, NodeLabel, Add, Settings, Post, DrawList, ViewLoads };

// The check marks as the main window holds them; the window implements it,
// tests use PlainMarks.
class MenuMarks {
 public:
  virtual ~MenuMarks() = default;
  virtual bool checked(Menu m, int item) const = 0;
  virtual void setchecked(Menu m, int item, bool on) = 0;
  virtual void setvisible(Menu m, int item, bool on) = 0;
};

class PlainMarks : public MenuMarks {
 public:
  bool checked(Menu m, int item) const override {
    auto it = marks.find({m, item});
    return it != marks.end() && it->second;
  }
  void setchecked(Menu m, int item, bool on) override { marks[{m, item}] = on; }
  void setvisible(Menu m, int item, bool on) override { visible[{m, item}] = on; }
  bool isvisible(Menu m, int item) const {
    auto it = visible.find({m, item});
    return it == visible.end() || it->second;
  }
  std::map<std::pair<Menu, int>, bool> marks, visible;
};

// What the start-up asks of the main window. Every hook may be empty.
struct StartupHooks {
  // Tells the user, once, that the settings go to the configuration folder
  // because the program folder cannot be written.
  std::function<void(const std::filesystem::path& folder)> settingsfallback;
  // Font name and size (points) of view 1.
  std::function<std::pair<std::string, double>()> viewfont;
  // Screen pixels per centimetre, measured on view 1; 0 when unknown.
  std::function<double()> measurescale;
  // Hides the model-information panel.
  std::function<void()> hidemodelinfo;
  // Empties the selection-type list, sets its text to "Single" and adds
  // "Single", "Window", "Group" and "All".
  std::function<void()> fillselecttype;
  // Fills the tool-tip table.
  std::function<void()> settooltips;
};

enum class StartResult {
  Ready,       // the empty model "None" is set up
  EndProgram,  // the element-type catalogue is missing: the program ends
  Stopped,     // an unexpected failure stopped the start-up early
};

// The program title shown in the window caption.
inline const char* kAppTitle = "Calvorn";

// The one-time start-up: program folder, title, model name "None", the
// model-size declaration and the tables, options, colours, views, the
// element-type catalogue and the freedom labels. Reports its failures
// through the model's message hook.
StartResult startup(Document& d, MenuMarks& menus, const StartupHooks& hooks);

// A model never saved: no name, or the start-up name "None".
inline bool untitled(const std::string& modelbase) { return modelbase.empty() || modelbase == "None"; }

// Options, initial check marks and the screen scale; calls newmodeldefaults.
void setmainoptions(Document& d, MenuMarks& menus, const StartupHooks& hooks);
// Drawing colours and the group colour palettes.
void setdefaultcolors(Document& d);
// One load case, one combination and one group in tables just emptied.
void newmodeldefaults(Document& d, const StartupHooks& hooks);

}  // namespace model
