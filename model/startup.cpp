#include "model/startup.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <numbers>

#include "model/catalogue.h"
#include "model/modelsize.h"
#include "model/settings.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"

namespace model {

namespace {

template <class T>
void put(std::vector<T>& v, int i, T value) {
  if (i >= 0 && i < static_cast<int>(v.size())) v[i] = value;
}

// The model-size declaration, read where the settings files live; when the
// program folder cannot take the rewritten defaults they go to the
// configuration folder.
void readdeclaration(Document& d, const StartupHooks& hooks) {
  const auto file = settingsreadpath(d.apppath, kDeclarationFile);
  FileStatus rewrite;
  if (readmodelsize(d.model, file.parent_path(), &rewrite)) return;
  if (rewrite.ok()) return;
  const auto target = settingswritepath(d.apppath, kDeclarationFile);
  if (target.fallback && writemodelsize(d.model, target.file.parent_path()).ok() && hooks.settingsfallback)
    hooks.settingsfallback(target.file.parent_path());
}

// Why the program cannot start without the catalogue file `name`: not
// found beside it, or there and not to be read (the file and the reason).
std::string catalogueproblem(const char* name, const std::filesystem::path& folder, const FileStatus& s) {
  if (s.code == FileStatus::Code::Missing)
    return std::string(" ") + name + " not found; Place this file in the same directory as calvorn.exe";
  const std::string where = folder.empty() ? std::string("the folder of calvorn") : folder.string();
  if (s.code == FileStatus::Code::Unreadable)
    return "calvorn cannot start: it " + s.message + ". Put a sound copy of " + name + " in " + where + ".";
  return std::string("calvorn cannot start: ") + name + " is damaged (" + s.message + "). Put a sound copy of " + name +
         " in " + where + ".";
}

}  // namespace

void setdefaultcolors(Document& d) {
  Colors& c = d.colors;
  c.colview = rgbcolor(255, 255, 255);
  c.colmesh = rgbcolor(0, 0, 0);
  c.colnodes = rgbcolor(0, 0, 255);
  c.colextra = rgbcolor(0, 255, 0);
  c.colselection = rgbcolor(255, 0, 0);
  c.coltriad = rgbcolor(0, 0, 255);
  c.colgraphics = rgbcolor(0, 255, 0);
  c.colconstraints = rgbcolor(255, 0, 255);
  c.colrotations = rgbcolor(0, 255, 255);
  c.colloads = rgbcolor(255, 100, 0);
  c.colmoments = rgbcolor(0, 100, 255);
  c.coledges = rgbcolor(0, 0, 255);
  c.coldeformed = rgbcolor(0, 0, 255);
  c.colnodelabels = rgbcolor(0, 0, 0);
  c.colelemlabels = rgbcolor(0, 0, 0);
  c.colhiddenfill = c.colview;
  c.elemfill = rgbcolor(0, 150, 255);

  static const int color[10] = {
      rgbcolor(0, 0, 255),   rgbcolor(0, 0, 200), rgbcolor(0, 0, 150), rgbcolor(0, 100, 100),
      rgbcolor(0, 200, 50),  rgbcolor(0, 255, 0), rgbcolor(100, 0, 0), rgbcolor(150, 0, 0),
      rgbcolor(200, 0, 0),   rgbcolor(255, 0, 0)};
  static const int fill[10] = {
      rgbcolor(0, 0, 255), rgbcolor(0, 255, 0), rgbcolor(255, 0, 0), rgbcolor(0, 0, 200),
      rgbcolor(0, 200, 0), rgbcolor(200, 0, 0), rgbcolor(0, 0, 150), rgbcolor(0, 150, 0),
      rgbcolor(150, 0, 0), rgbcolor(0, 100, 100)};
  Model& m = d.model;
  // Entries beyond the declared number of groups do not exist.
  const int ng = static_cast<int>(m.groupfill.size()) - 1;
  for (int k = 0; k < 10; ++k) put(m.groupcolor, k, static_cast<float>(color[k]));
  for (int g = 1; g <= 10; ++g) put(m.groupfill, g, static_cast<float>(fill[g - 1]));
  for (int g = 11; g <= ng; ++g) {
    m.groupfill[g] = m.groupfill[g - 10];
    put(m.groupcolor, g - 1, m.groupcolor[g - 11]);
  }
}

void setdefaultgroup(Model& m, int g) {
  if (g < 0 || g > m.groupprop.ubound0()) return;
  for (int k = 1; k <= m.groupprop.ubound1(); ++k) m.groupprop(g, k) = 0;
  if (m.groupprop.ubound1() < kThickness) return;
  m.groupprop(g, kModulus) = kDefaultModulus;
  m.groupprop(g, kPoisson) = kDefaultPoisson;
  m.groupprop(g, kSpecificMass) = kDefaultSpecificMass;
  m.groupprop(g, kThickness) = 1;
}

void newmodeldefaults(Document& d, const StartupHooks& hooks) {
  Model& m = d.model;
  InputState& s = d.input;
  d.current.curloadcase = 1;
  // A declaration without room for one load case or group leaves those
  // tables empty rather than writing past them.
  if (m.loadnode.inbounds(1, 0)) {
    m.loadnode(0, 0) = 1;
    m.loadnode(1, 0) = 0;
    put(m.lcname, 1, std::string("LC 1"));
    put(m.lctype, 1, kAppliedLoads);
    const double params[5] = {1, 0, 0, 0, 1};
    for (int k = 0; k < 5; ++k)
      if (m.lcparam.inbounds(1, k)) m.lcparam(1, k) = params[k];
  }
  if (m.combfactor.inbounds(1, 1)) {
    m.combfactor(0, 0) = 1;
    m.combfactor(1, 1) = 1;
    put(m.combname, 1, std::string("Lcomb1"));
  }
  d.current.curcomb = 1;
  if (m.groupprop.inbounds(1, kThickness)) {
    m.groupprop(0, 0) = 1;
    put(m.groupname, 1, std::string("GR 1"));
    setdefaultgroup(m, 1);
  }
  d.results.postset = 0;
  for (int v = 1; v <= 4; ++v) {
    d.viewsets.viewset[v] = 0;
    d.viewsets.viewcount[v] = 0;
  }
  s.cmdactive = false;
  if (hooks.hidemodelinfo) hooks.hidemodelinfo();
}

void setmainoptions(Document& d, MenuMarks& menus, const StartupHooks& hooks) {
  Options& o = d.options;
  o.singleview = true;
  o.mergetol = 0.001;
  ShownResult& shown = d.results.shown;
  shown.stresscomp = 13;
  shown.global = 0;
  shown.averaged = 1;
  d.model.analysis.analysis2d = false;

  selectonly(menus, Mark::SelectNodes);
  checkonly(menus, kElemLabelMarks, 0);
  checkonly(menus, kNodeLabelMarks, 0);
  if (d.options.popupon) menus.setvisible(Mark::AddReady, false);

  menus.setchecked(Mark::ScrollBars, true);
  menus.setchecked(Mark::GlobalAxis, true);
  menus.setchecked(Mark::LocalAxis, false);
  menus.setchecked(Mark::Deformed, false);
  menus.setchecked(Mark::Contour, false);
  for (Mark k : {Mark::DrawNodes, Mark::DrawElements, Mark::DrawConstraints, Mark::DrawGraphics})
    menus.setchecked(k, true);
  checkonly(menus, kLoadsMarks, 2);  // all load cases

  d.model.analysis.clearmem = 1;
  o.unitlength = 0.5;
  std::pair<std::string, double> font{"", 8.25};
  if (hooks.viewfont) font = hooks.viewfont();
  o.nodefontname = o.elemfontname = font.first;
  o.nodefontsize = o.elemfontsize = font.second;
  o.nodefontbold = o.nodefontitalic = o.elemfontbold = o.elemfontitalic = false;
  shown.autorange = true;
  shown.fixmax = 450;
  shown.fixmin = 0;
  shown.data = shown.dispcomp = 0;
  o.demoleft = 915;
  o.demotop = 3420;
  o.pointinput = o.viewwindow = false;

  newmodeldefaults(d, hooks);

  o.basescale = 37.8;
  if (hooks.measurescale) {
    const double measured = hooks.measurescale();
    if (measured > 0 && std::isfinite(measured)) o.basescale = measured;
  }
  o.drawscale = o.basescale;
  o.printscale = 118;
  shown.contourtype = 0;

  o.lightazimuth = -30;
  o.lightelevation = 50;
  o.lightintensity = 255;
  o.lightcolor = 0;
  o.shadingon = true;
  o.symboltext = {};
  for (int i = 0; i <= 2; ++i) o.symboltext[i] = 1;
  o.checkref = true;
  o.printerok = true;
  o.barflag = false;
}

StartResult startup(Document& d, MenuMarks& menus, const StartupHooks& hooks) {
  Model& m = d.model;
  // The tables with constant bounds, created anew.
  d.input = InputState{};
  d.viewsets = ViewSets{};
  d.current = Current{};
  d.options = Options{};
  d.colors = Colors{};
  InputState& s = d.input;

  d.apppath = pio::programFolder().string();
  d.apptitle = kAppTitle;
  m.modelbase = "None";

  try {
    m.sizeerror = false;
    for (int v = 1; v <= 4; ++v) d.viewsets.viewcount[v] = 0;

    readdeclaration(d, hooks);
    if (!redimmodel(d)) {
      // The declaration could not be held (its message is shown): go on
      // with the default sizes rather than with tables that do not exist.
      setdefaultmodelsize(m);
      if (!redimmodel(d)) throw std::bad_alloc();
    }
    setmainoptions(d, menus, hooks);

    d.results.postset = d.results.npostelems = 0;
    d.results.postgroup = 1;
    s.refx = s.refy = s.refz = 0;
    if (m.patches.inbounds(0, 0, 0)) m.patches(0, 0, 0) = 0;
    s.mode = Mode::Select;
    d.results.maxdisp = 0;
    // The analysis options of a new start; clearmem and analysis2d are
    // the main options'.
    model::AnalysisOptions& a = m.analysis;
    a.renumber = a.mass = a.stiff = a.solve = a.linestress = a.festress = 1;
    a.eigen = 0;
    s.pickpoint = s.pickentity = d.current.curgroup = 0;
    if (d.selection.selgraphics.inbounds(0, 0)) d.selection.selgraphics(0, 0) = 0;
    if (d.work.patchsides.inbounds(0, 0)) d.work.patchsides(0, 0) = 0;
    s.pasted = s.clickreset = false;
    d.viewsets.activeview = 1;
    m.ncons = m.nloads = 0;
    setdefaultcolors(d);

    s.promptobject = "Nodes";
    s.promptqualifier = "for editing";
    d.colors.curcolor = d.colors.colmesh;

    const double angles[5][2] = {{0, 0}, {45, 45}, {90, -90}, {0, 90}, {0, 0}};
    for (int v = 1; v <= 4; ++v) {
      m.viewelev[v] = static_cast<float>(angles[v][0] / 180 * std::numbers::pi);
      m.viewazim[v] = static_cast<float>(angles[v][1] / 180 * std::numbers::pi);
      m.viewzoom[v] = 1;
      m.viewaw[v] = 0;
      m.viewdist[v] = 1000000;
      m.viewx[v] = m.viewy[v] = m.viewz[v] = 0;
      m.viewdepth[v] = 1e30f;
      d.viewsets.viewgroup[v] = 0;
    }
    s.npicked = 0;
    d.results.shown.linestress = false;
  } catch (const std::exception& e) {
    const int errnumber = dynamic_cast<const std::bad_alloc*>(&e) ? 7 : 5;
    m.say("Unexplained error in procedure start; " + pio::strNumber(errnumber) + ", " + pio::strNumber(0));
    return StartResult::Stopped;
  }

  // label 100
  if (const FileStatus s = readeltyp(m, d.apppath); !s.ok()) {
    m.say(catalogueproblem("ELTYP.DAT", d.apppath, s));
    return StartResult::EndProgram;
  }
  // label 110
  if (const FileStatus s = readeldes(m, d.apppath); !s.ok()) {
    m.say(catalogueproblem("ELDES.DAT", d.apppath, s));
    return StartResult::EndProgram;
  }

  s.snapon = true;
  s.promptobject = "Nodes";
  s.promptverb = "Select";
  if (hooks.fillselecttype) hooks.fillselecttype();

  if (m.graphics.inbounds(0, 0, 0)) m.graphics(0, 0, 0) = 0;
  s.snap = false;
  if (m.elements.inbounds(0, 0)) m.elements(0, 0) = 0;
  if (m.nodes.inbounds(0, 0, 0)) m.nodes(0, 0, 0) = 0;

  m.coordsys = {};
  m.coordsys[0][0][0] = 1;
  for (int row = 2; row <= 4; ++row) {
    m.coordsys[1][row][row - 1] = 1;
    m.coordsys[1][row][0] = 1;
  }

  d.results.resultsloaded = false;


  if (hooks.settooltips) hooks.settooltips();

  d.options.redraw = {true, true, true};
  return StartResult::Ready;
}

}  // namespace model
