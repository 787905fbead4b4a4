#pragma once
// Start-up of the main program: the program-wide state beside the model
// tables, the built-in defaults of the options, colours and a new model,
// and the element-type catalogue.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "model/model.h"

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

// Drawing colours, whole numbers red + 256 green + 65536 blue.
struct Colors {
  int colview = 0, colmesh = 0, colnodes = 0, colextra = 0, colselection = 0, coltriad = 0,
      colgraphics = 0, colconstraints = 0, colrotations = 0, colloads = 0, colmoments = 0,
      coledges = 0, coldeformed = 0, colnodelabels = 0, colelemlabels = 0, colhiddenfill = 0,
      elemfill = 0;
  int curcolor = 0;  // the current drawing colour of every drawer
};

constexpr int rgbcolor(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Options and values set once at start-up by setmainoptions.
struct Options {
  bool singleview = true;
  double mergetol = 0.001;
  int stresscomp = 13;
  int stressglobal = 0;
  int stressavg = 1;
  int clearmem = 1;
  double unitlength = 0.5;
  std::string nodefontname, elemfontname;
  double nodefontsize = 8.25, elemfontsize = 8.25;
  bool nodefontbold = false, nodefontitalic = false, elemfontbold = false, elemfontitalic = false;
  bool autorange = true;
  double fixmax = 450, fixmin = 0;
  int stressview = 0, poststressmode = 0, dispcomp = 0;
  int demoleft = 915, demotop = 3420;
  bool pointinput = false, viewwindow = false;
  double basescale = 37.8, drawscale = 37.8, printscale = 118;
  int contourtype = 0;
  double lightazimuth = -30, lightelevation = 50, lightintensity = 255;
  int lightcolor = 0;
  bool shadingon = true;
  std::array<double, 11> symboltext{};
  bool checkref = true;
  bool printerok = true;
  bool bardragging = false, barflag = false;
  int nbarrows = 4;
  double loadref1 = 0, loadref2 = 1e20;
};

// Program-wide values of the running program that the start-up sets; each
// belongs to the subsystem that uses it.
struct Shared {
  // the interaction mode flags and the status-line prompt
  bool addnodes = false, addline = false, addarc = false, addcircle = false, addelemmode = false,
       moving = false, clickreset = false, meshmode = false, rubberon = false;
  int npicked = 0, pickpoint = 0;
  std::string promptverb, promptobject, promptqualifier, prompthint;
  // analysis options besides renumber and mass (held with the model)
  int aopteigen = 0, aoptstiff = 1, aoptsolve = 1, aoptlinestress = 1, aoptfestress = 1;
  // views
  std::array<float, 5> deformscale{};
  std::array<int, 5> viewgroup{}, viewset{}, viewcount{};
  int activeview = 1, zoomview = 0;
  double viewwidth = 0, viewheight = 0, scalex = 1, scaley = 1;
  bool viewpick = false;
  // layout of the main window (twips)
  int layoutunit = 1000, layoutleft = 2000, layoutleftmin = 80;
  // post-processing
  int postset = 0, npostelems = 0, postgroup = 1;
  bool postpick = false, stressread = false, postinit = true;
  double maxdisp = 0;
  int lesflag = 0, undeformed = 1;
  // picking, moving and merging
  double refx = 0, refy = 0, refz = 0, downx = 0, downy = 0, downz = 0;
  double anchorx = 0, anchory = 0, mouseu = 0, mousev = 0;
  int pickparam = 0, pickentity = 0, pickdist = 0, pickpatch = 0;
  bool automergenodes = true, automergeelems = false, movewaitref = false, pasted = false,
       nodespacked = false, snap = false, snapon = true;
  // meshing and graphic entities
  bool meshok = true, extendmode = false;
  double arcradius = 0;
  int meshedge = 0;
  std::string patchkind;
  double e1x = 0, e1y = 0, e1z = 0;
  // the rest of the shell
  bool popupon = true, demostop = true, cmdactive = false, secloaded = false;
  int demostep = 0, hoverbutton = -1, printing = 0, shadeaxis = 0;
  double triadoffx = 0, triadoffy = 0, triadlen = 0;
  int curgroup = 0, curloadcase = 1, curcomb = 1;
  std::array<bool, 11> redrawflags{};
  std::array<std::string, 11> lctypename, lcsubname;
  std::array<std::string, 7> doflabels, doflabels3, loaddoflabels;
  // coordinate systems of the COSMOS exchange: (system 0..10, row 0..4, component 0..3)
  std::array<std::array<std::array<double, 4>, 5>, 11> coordsys{};
};

// Everything the start-up initialises.
struct Program {
  Model model;
  Options options;
  Colors colors;
  Shared shared;
  std::string apppath;   // the program folder
  std::string apptitle;  // first part of the window caption
  std::string modelname;
  int answer = 0;        // reply of the last question: 6 Yes, 7 No, 2 Cancel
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
StartResult startup(Program& p, MenuMarks& menus, const StartupHooks& hooks);

// Options, initial check marks and the screen scale; calls newmodeldefaults.
void setmainoptions(Program& p, MenuMarks& menus, const StartupHooks& hooks);
// Drawing colours and the group colour palettes.
void setdefaultcolors(Program& p);
// One load case, one combination and one group in tables just emptied.
void newmodeldefaults(Program& p, const StartupHooks& hooks);

}  // namespace model
