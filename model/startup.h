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

// The check marks of the main window's menus that the defaults, the settings
// file and the other parts read and set, by what each one says.
enum class Mark {
  // Select: the selection kinds and snapping to nodes
  SelectNodes, SelectElements, SelectPatches, SelectForces, SelectGraphics, SelectSnap,
  // View: what the views draw
  DrawNodes, DrawElements, DrawConstraints, DrawGraphics, DrawPatches, HiddenLine,
  // View > Loads: which loads are drawn (one of them)
  LoadsOff, LoadsActive, LoadsAll, LoadsCombination,
  // View > Node labels and Element Label (one of each)
  NodeLabelsOff, NodeNumbers, NodeNames,
  ElemLabelsOff, ElemNumbers, ElemTypes, ElemGroups, ElemColorCodes, ElemNames,
  // Settings
  ScrollBars, GlobalAxis, LocalAxis, EndReleases,
  // Post-Process: the result displays
  Deformed, Contour, ModeShape, ElemStress,
  // Edit > "Drag/Drop"
  DragDrop,
  // Add > "Ready": shown or hidden, never checked
  AddReady,
};

// The selection kinds of the Select menu, in the menu's order.
inline constexpr std::array<Mark, 5> kSelectKinds = {Mark::SelectNodes, Mark::SelectElements, Mark::SelectPatches,
                                                     Mark::SelectForces, Mark::SelectGraphics};
// The choices of View > Loads, by load display mode 0..3.
inline constexpr std::array<Mark, 4> kLoadsMarks = {Mark::LoadsOff, Mark::LoadsActive, Mark::LoadsAll,
                                                    Mark::LoadsCombination};
inline constexpr std::array<Mark, 3> kNodeLabelMarks = {Mark::NodeLabelsOff, Mark::NodeNumbers, Mark::NodeNames};
inline constexpr std::array<Mark, 6> kElemLabelMarks = {Mark::ElemLabelsOff, Mark::ElemNumbers,
                                                        Mark::ElemTypes,     Mark::ElemGroups,
                                                        Mark::ElemColorCodes, Mark::ElemNames};

// The check marks as the main window holds them; the window implements it,
// tests use PlainMarks.
class MenuMarks {
 public:
  virtual ~MenuMarks() = default;
  virtual bool checked(Mark m) const = 0;
  virtual void setchecked(Mark m, bool on) = 0;
  virtual void setvisible(Mark m, bool on) = 0;
};

// Of a set of marks of which one is checked: its position (-1 for none).
template <std::size_t N>
int checkedof(const MenuMarks& marks, const std::array<Mark, N>& set) {
  for (std::size_t i = 0; i < N; ++i)
    if (marks.checked(set[i])) return static_cast<int>(i);
  return -1;
}
// Checks the mark at `position` of a set and clears the others.
template <std::size_t N>
void checkonly(MenuMarks& marks, const std::array<Mark, N>& set, int position) {
  for (std::size_t i = 0; i < N; ++i) marks.setchecked(set[i], static_cast<int>(i) == position);
}

// Checks one selection kind of the Select menu and clears the others.
inline void selectonly(MenuMarks& marks, Mark kind) {
  for (Mark k : kSelectKinds) marks.setchecked(k, k == kind);
}

class PlainMarks : public MenuMarks {
 public:
  bool checked(Mark m) const override {
    auto it = marks.find(m);
    return it != marks.end() && it->second;
  }
  void setchecked(Mark m, bool on) override { marks[m] = on; }
  void setvisible(Mark m, bool on) override { visible[m] = on; }
  bool isvisible(Mark m) const {
    auto it = visible.find(m);
    return it == visible.end() || it->second;
  }
  std::map<Mark, bool> marks, visible;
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

// The properties of a new model's group: steel in N and mm, so in the
// units that go with them (mass in t = N s^2 / mm): E 210000 N/mm^2,
// Poisson's ratio 0.3, specific mass 7.85E-09 t/mm^3, thickness or area 1.
// Every other property 0.
inline constexpr double kDefaultModulus = 210000;
inline constexpr double kDefaultPoisson = 0.3;
inline constexpr double kDefaultSpecificMass = 7.85E-09;
// Writes them into group g (properties 1..12 as the table holds them).
void setdefaultgroup(Model& m, int g);

}  // namespace model
