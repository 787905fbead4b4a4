#include "model/settings.h"

#include <cmath>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model {

namespace fs = std::filesystem;

fs::path configfolder() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "calvorn";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".config" / "calvorn";
  return fs::temp_directory_path() / "calvorn";
}

bool folderwritable(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path settingsreadpath(const fs::path& programfolder, const std::string& name) {
  if (auto own = pio::findFileNoCase(configfolder(), name)) return *own;
  if (auto inprogram = pio::findFileNoCase(programfolder, name)) return *inprogram;
  return programfolder / name;
}

SettingsTarget settingswritepath(const fs::path& programfolder, const std::string& name) {
  // Where a copy is read first, that copy is the one to replace.
  if (auto own = pio::findFileNoCase(configfolder(), name)) return {*own, true};
  if (folderwritable(programfolder)) {
    if (auto inprogram = pio::findFileNoCase(programfolder, name)) return {*inprogram, false};
    return {programfolder / name, false};
  }
  std::error_code ec;
  fs::create_directories(configfolder(), ec);
  return {configfolder() / name, true};
}

namespace {

// The values the file holds, gathered before anything is applied.
struct Record {
  bool singleview = true;
  double mergetol = 0;
  int stresscomp = 13, stressglobal = 0;
  bool analysis2d = false;
  std::array<float, 5> elev{}, azim{}, zoom{}, aw{}, dist{}, x{}, y{}, z{};
  std::array<int, 14> colors{};
  double unitlength = 0.5;
  bool scrollbars = true, globalaxis = true, localaxis = false;
  bool drawnodes = true, drawelements = true, drawconstraints = true;
  bool loadsoff = false;
  bool drawgraphics = true, drawpatches = false;
  std::string nodefont, elemfont;
  bool nodebold = false, nodeitalic = false, elembold = false, elemitalic = false;
  double nodesize = 8.25, elemsize = 8.25;
  int nodelabelcolor = 0, elemlabelcolor = 0;
};

std::array<int*, 14> colorfields(Colors& c) {
  return {&c.colview,       &c.colmesh,      &c.colnodes,       &c.colextra,      &c.colselection,
          &c.coltriad,      &c.colgraphics,  &c.colconstraints, &c.colrotations,  &c.colloads,
          &c.colmoments,    &c.coledges,     &c.coldeformed,    &c.colhiddenfill};
}

std::array<const int*, 14> colorfields(const Colors& c) {
  return {&c.colview,       &c.colmesh,      &c.colnodes,       &c.colextra,      &c.colselection,
          &c.coltriad,      &c.colgraphics,  &c.colconstraints, &c.colrotations,  &c.colloads,
          &c.colmoments,    &c.coledges,     &c.coldeformed,    &c.colhiddenfill};
}

int readcolor(pio::FieldReader& r) {
  const double v = r.readDouble();
  if (!(v >= 0 && v <= 16777215) || v != std::floor(v)) r.fail("not a colour");
  return static_cast<int>(v);
}

float readfinite(pio::FieldReader& r) {
  const float v = r.readSingle();
  if (!std::isfinite(v)) r.fail("not a finite number");
  return v;
}

double readsize(pio::FieldReader& r) {
  const double v = r.readDouble();
  if (!(v > 0 && v < 1000)) r.fail("not a font size");
  return v;
}

int readwhole(pio::FieldReader& r, int lo, int hi) {
  const double v = r.readDouble();
  if (!(v >= lo && v <= hi) || v != std::floor(v)) r.fail("value out of range");
  return static_cast<int>(v);
}

Record readrecord(pio::FieldReader& r) {
  Record d;
  d.singleview = r.readDouble() == 1;                  // 1
  d.mergetol = r.readDouble();                         // 2
  if (!(d.mergetol >= 0) || !std::isfinite(d.mergetol)) r.fail("not a tolerance");
  d.stresscomp = readwhole(r, 1, 13);                  // 3: a stress component 1..13
  d.stressglobal = readwhole(r, 0, 1);                 // 4
  d.analysis2d = r.readBool();                         // 5
  for (int v = 1; v <= 4; ++v) {                       // 6..13
    d.elev[v] = readfinite(r);
    d.azim[v] = readfinite(r);
  }
  for (int v = 1; v <= 4; ++v) {                       // 14..37
    d.zoom[v] = readfinite(r);
    d.aw[v] = readfinite(r);
    d.dist[v] = readfinite(r);
    d.x[v] = readfinite(r);
    d.y[v] = readfinite(r);
    d.z[v] = readfinite(r);
  }
  for (int& c : d.colors) c = readcolor(r);            // 38..51
  d.unitlength = r.readDouble();                       // 52
  if (!std::isfinite(d.unitlength)) r.fail("not a length");
  d.scrollbars = r.readBool();                         // 53
  d.globalaxis = r.readBool();
  d.localaxis = r.readBool();
  d.drawnodes = r.readBool();                          // 56
  d.drawelements = r.readBool();
  d.drawconstraints = r.readBool();
  d.loadsoff = r.readBool();                           // 59: read, not applied
  d.drawgraphics = r.readBool();                       // 60
  d.drawpatches = r.readBool();
  d.nodefont = r.readString();                         // 62
  d.nodebold = r.readBool();
  d.nodeitalic = r.readBool();
  d.nodesize = readsize(r);
  d.nodelabelcolor = readcolor(r);                     // 66
  d.elemfont = r.readString();                         // 67
  d.elembold = r.readBool();
  d.elemitalic = r.readBool();
  d.elemsize = readsize(r);
  d.elemlabelcolor = readcolor(r);                     // 71
  return d;
}

}  // namespace

std::string defaultstext(const Document& p, const MenuMarks& menus) {
  const Options& o = p.options;
  const Model& m = p.model;
  pio::FieldWriter w;
  w.integer(o.singleview ? 1 : 0).endl();
  w.num(o.mergetol).endl();
  w.integer(p.results.shown.stresscomp).endl();
  w.integer(p.results.shown.global).endl();
  w.flag(m.analysis.analysis2d).endl();
  for (int v = 1; v <= 4; ++v) {
    w.single(m.viewelev[v]).endl();
    w.single(m.viewazim[v]).endl();
  }
  for (int v = 1; v <= 4; ++v) {
    w.single(m.viewzoom[v]).endl();
    w.single(m.viewaw[v]).endl();
    w.single(m.viewdist[v]).endl();
    w.single(m.viewx[v]).endl();
    w.single(m.viewy[v]).endl();
    w.single(m.viewz[v]).endl();
  }
  for (const int* c : colorfields(p.colors)) w.integer(*c).endl();
  w.num(o.unitlength).endl();
  for (Mark k : {Mark::ScrollBars, Mark::GlobalAxis, Mark::LocalAxis, Mark::DrawNodes, Mark::DrawElements,
                 Mark::DrawConstraints, Mark::LoadsOff, Mark::DrawGraphics, Mark::DrawPatches})
    w.flag(menus.checked(k)).endl();
  w.text(o.nodefontname).endl();
  w.flag(o.nodefontbold).endl();
  w.flag(o.nodefontitalic).endl();
  w.single(static_cast<float>(o.nodefontsize)).endl();
  w.integer(p.colors.colnodelabels).endl();
  w.text(o.elemfontname).endl();
  w.flag(o.elemfontbold).endl();
  w.flag(o.elemfontitalic).endl();
  w.single(static_cast<float>(o.elemfontsize)).endl();
  w.integer(p.colors.colelemlabels).endl();
  return w.take();
}

bool savedefaults(const Document& p, const MenuMarks& menus, const fs::path& file, std::string* error) {
  return pio::atomicWrite(file, defaultstext(p, menus), error);
}

bool readdefaults(Document& p, MenuMarks& menus, const fs::path& file, std::string* error) {
  Record d;
  try {
    auto r = pio::FieldReader::fromFile(file);
    d = readrecord(r);
  } catch (const pio::FieldError& e) {
    if (error) *error = e.what();
    return false;
  }
  Options& o = p.options;
  Model& m = p.model;
  o.singleview = d.singleview;
  o.mergetol = d.mergetol;
  p.results.shown.stresscomp = d.stresscomp;
  p.results.shown.global = d.stressglobal;
  m.analysis.analysis2d = d.analysis2d;
  for (int v = 1; v <= 4; ++v) {
    m.viewelev[v] = d.elev[v];
    m.viewazim[v] = d.azim[v];
    m.viewzoom[v] = d.zoom[v];
    m.viewaw[v] = d.aw[v];
    m.viewdist[v] = d.dist[v];
    m.viewx[v] = d.x[v];
    m.viewy[v] = d.y[v];
    m.viewz[v] = d.z[v];
  }
  auto cols = colorfields(p.colors);
  for (std::size_t i = 0; i < cols.size(); ++i) *cols[i] = d.colors[i];
  o.unitlength = d.unitlength;
  menus.setchecked(Mark::ScrollBars, d.scrollbars);
  menus.setchecked(Mark::GlobalAxis, d.globalaxis);
  menus.setchecked(Mark::LocalAxis, d.localaxis);
  menus.setchecked(Mark::DrawNodes, d.drawnodes);
  menus.setchecked(Mark::DrawElements, d.drawelements);
  menus.setchecked(Mark::DrawConstraints, d.drawconstraints);
  menus.setchecked(Mark::DrawGraphics, d.drawgraphics);
  menus.setchecked(Mark::DrawPatches, d.drawpatches);
  o.nodefontname = d.nodefont;
  o.nodefontbold = d.nodebold;
  o.nodefontitalic = d.nodeitalic;
  o.nodefontsize = d.nodesize;
  p.colors.colnodelabels = d.nodelabelcolor;
  o.elemfontname = d.elemfont;
  o.elemfontbold = d.elembold;
  o.elemfontitalic = d.elemitalic;
  o.elemfontsize = d.elemsize;
  p.colors.colelemlabels = d.elemlabelcolor;
  return true;
}

}  // namespace model
