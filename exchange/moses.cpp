#include "exchange/moses.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "exchange/leftout.h"
#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace exchange {

namespace {

// ---- reading ------------------------------------------------------------------

// The word that starts at `pos`: up to the next blank or the end.
std::string_view wordat(std::string_view s, std::size_t pos) {
  const std::size_t end = s.find(' ', pos);
  return s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

// What the readers tell the user, line by line, as one notice per kind.
struct Report {
  std::string what;
  std::vector<std::string> lines;
  void add(const std::string& line) { lines.push_back(line); }
  void to(std::vector<std::string>& notices) const {
    if (lines.empty()) return;
    std::string s = what;
    const std::size_t shown = std::min<std::size_t>(lines.size(), 10);
    for (std::size_t k = 0; k < shown; ++k) s += "\n" + lines[k];
    if (lines.size() > shown) s += "\n... and " + std::to_string(lines.size() - shown) + " more.";
    notices.push_back(s);
  }
};

constexpr const char* kReleaseLabels[6] = {" X", " Y", " Z", "RX", "RY", "RZ"};

}  // namespace

ExchangeResult readmoses(model::Document& d, const std::filesystem::path& file) {
  return readforeign(d, file, readmosestext);
}

ExchangeResult readmosestext(model::Document& d, std::string_view text, const std::string& name) {
  const model::Model& m = d.model;
  ExchangeResult r;
  auto fail = [&](std::size_t line, const std::string& what) {
    r = {};
    r.message = atline(name, static_cast<int>(line), what) + " Nothing was read.";
    return r;
  };
  // A tab parts words as a blank does: the names and the point words are
  // found at blanks.
  std::string blanks(text);
  std::replace(blanks.begin(), blanks.end(), '\t', ' ');
  text = blanks;
  const std::vector<std::string_view> lines = splitlines(text);
  ImportedModel im;
  std::unordered_map<std::string_view, int> pointof, classof;
  Report unknownpoint{"Elements not read: they name a point the file does not define.", {}};
  Report corners{"Plates and panels not read: they have other than 3 or 4 corners.", {}};
  Report noclass{"Elements put into group 1: they name no class of the file.", {}};

  bool anyline = false;  // any line this reader takes
  // Pass 1: points and classes.
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::string_view f : fieldsofline(lines[i])) {
      if (f.empty() || (f.front() != '*' && f.front() != '~')) continue;
      anyline = true;
      if (f.front() == '~') {
        const std::string_view cls = trimmed(wordat(f, 0));
        const int g = im.groupcount() + 1;
        if (const std::string room = grouproom(m, g); !room.empty()) return fail(i + 1, room);
        im.groups.push_back({std::string(cls), false});
        classof[cls] = g;
        continue;
      }
      auto nodeerror = [&](const std::string& why) {
        r = {};
        r.message = "Model node error: " + atline(name, static_cast<int>(i + 1), why) + "\n" + std::string(f) +
                    "\nNothing was read.";
        return r;
      };
      const std::size_t blank = f.find(' ');
      if (blank == std::string_view::npos) return nodeerror("the point has no coordinates.");
      const std::string_view pname = trimmed(f.substr(0, blank));
      const std::vector<std::string_view> w = words(f.substr(blank));
      if (w.size() != 3) return nodeerror("a point line holds its name and three coordinates.");
      double x[3];
      for (int c = 0; c < 3; ++c) {
        // A coordinate may carry its factor: "12.500*%xfac".
        const std::string_view value = w[c].substr(0, w[c].find('*'));
        if (!pio::parseNumber(value, x[c])) return nodeerror("\"" + std::string(w[c]) + "\" is not a coordinate.");
      }
      const int n = im.nodecount() + 1;
      if (const std::string room = noderoom(m, n); !room.empty()) return fail(i + 1, room);
      ImportedModel::Node node;
      node.x = static_cast<float>(x[0]);
      node.y = static_cast<float>(x[1]);
      node.z = static_cast<float>(x[2]);
      node.name = std::string(pname);
      node.read = true;
      im.nodes.push_back(std::move(node));
      pointof[pname] = n;
    }

  // Pass 2: beams, plates and panels.
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::string_view f : fieldsofline(lines[i])) {
      const std::string_view key = f.substr(0, 4);
      const bool beam = key == "BEAM", plate = key == "PLAT" || key == "PANE" || key == "pane";
      if (!beam && !plate) continue;
      anyline = true;
      const std::string where = "line " + std::to_string(i + 1) + ": " + std::string(trimmed(f));
      ImportedModel::Element el;
      const std::string_view body = trimmed(f.substr(std::min<std::size_t>(f.size(), beam ? 4 : 5)));
      const std::vector<std::string_view> bw = words(body);
      el.name = bw.empty() ? std::string() : std::string(bw[0]);

      std::vector<std::string_view> points;
      if (beam) {
        std::size_t star = f.find('*');
        if (star != std::string_view::npos && f.find("-REFN") != std::string_view::npos) {
          const std::size_t after = f.find(' ', star);
          star = after == std::string_view::npos ? after : f.find('*', after);
        }
        if (star != std::string_view::npos) {
          points.push_back(wordat(f, star));
          const std::size_t after = f.find(' ', star);
          if (after != std::string_view::npos) {
            const std::vector<std::string_view> rest = words(f.substr(after));
            if (!rest.empty()) points.push_back(rest[0]);
          }
        }
        if (points.size() != 2) {
          unknownpoint.add(where + " (a beam needs two end points)");
          continue;
        }
        el.type = 7;
      } else {
        for (std::size_t star = f.find('*'); star != std::string_view::npos;) {
          // A corner written twice (a triangle written with four corners)
          // counts once.
          const std::string_view point = wordat(f, star);
          if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
          const std::size_t after = f.find(' ', star);
          star = after == std::string_view::npos ? after : f.find('*', after);
        }
        if (points.size() != 3 && points.size() != 4) {
          corners.add(where);
          continue;
        }
        el.type = points.size() == 3 ? 2 : 11;
      }
      bool known = true;
      for (std::size_t k = 0; k < points.size(); ++k) {
        const auto it = pointof.find(points[k]);
        if (it == pointof.end()) {
          unknownpoint.add(where + " (" + std::string(points[k]) + ")");
          known = false;
          break;
        }
        el.nodes[k] = it->second;
      }
      if (!known) continue;

      const std::size_t tilde = f.find('~');
      el.group = 1;
      if (tilde == std::string_view::npos) {
        noclass.add(where);
      } else {
        const auto it = classof.find(wordat(f, tilde));
        if (it == classof.end())
          noclass.add(where);
        else
          el.group = it->second;
      }
      if (beam) {
        // Releases are looked for from the class on.
        const std::string_view part = tilde == std::string_view::npos ? f : f.substr(tilde);
        struct Option {
          const char *key, *other;
          int end;
        };
        const Option options[] = {{"-REL1", "-REL2", 0}, {"-REL2", "-REL1", 1}, {"-RELA", "-RELB", 0}, {"-RELB", "-RELA", 1}};
        for (const Option& o : options) {
          const std::size_t at = part.find(o.key);
          if (at == std::string_view::npos) continue;
          const std::size_t other = part.find(o.other);
          const std::string_view rel =
              other != std::string_view::npos && other > at ? part.substr(at, other - at) : part.substr(at);
          for (int dof = 0; dof < 6; ++dof) el.released[o.end][dof] = rel.find(kReleaseLabels[dof]) != std::string_view::npos;
        }
      }
      const int e = im.slotcount() + 1;
      if (const std::string room = slotroom(m, e); !room.empty()) return fail(i + 1, room);
      im.elements.push_back(std::move(el));
    }

  // Another kind of file would open as an empty model without a word.
  if (!anyline) {
    r = {};
    r.message = "Model load error: " + name +
                ": the file holds no point (*), class (~), BEAM, PLAT or PANE line; it is no MOSES model file. "
                "Nothing was read.";
    return r;
  }
  // The file gives the classes no material: their groups need one before
  // an analysis.
  if (!im.groups.empty()) {
    std::string names;
    const std::size_t shown = std::min<std::size_t>(im.groups.size(), 10);
    for (std::size_t k = 0; k < shown; ++k) names += (k ? ", " : "") + im.groups[k].name;
    if (im.groups.size() > shown) names += " and " + std::to_string(im.groups.size() - shown) + " more";
    const bool one = im.groups.size() == 1;
    r.notices.push_back(std::string(one ? "This group was" : "These groups were") +
                        " read without properties (every property 0): " + names + ". Give " +
                        (one ? "it" : "them") + " a material and a section (Define > Element Group) before analysing.");
  }
  unknownpoint.to(r.notices);
  corners.to(r.notices);
  noclass.to(r.notices);
  // A file cut short most often ends inside a line: that line was read as
  // far as it goes.
  if (!text.empty() && text.back() != '\n' && !lines.empty()) {
    const std::string_view last = trimmed(lines.back());
    if (!last.empty() && (last.front() == '*' || last.front() == '~' || last.starts_with("BEAM") ||
                          last.starts_with("PLAT") || last.starts_with("PANE") || last.starts_with("pane")))
      r.notices.push_back("The file ends inside line " + std::to_string(lines.size()) +
                          ", without a line end: it may have been cut short. That line was read as \"" +
                          std::string(last.substr(0, 80)) + "\".");
  }
  return finishimport(d, std::move(im), std::move(r), name, "Model load error: ");
}

// ---- writing ------------------------------------------------------------------

namespace {

const std::string kStars = "$" + std::string(40, '*') + std::string(10, ' ');

std::string banner(const std::string& title, int before, int after) {
  const std::string rule = "$" + std::string(71, '@');
  const std::string frame = "$@" + std::string(69, ' ') + "@";
  return rule + "\r\n" + frame + "\r\n" + "$@" + std::string(static_cast<std::size_t>(before), ' ') + title +
         std::string(static_cast<std::size_t>(after), ' ') + "@\r\n" + frame + "\r\n" + rule + "\r\n";
}

std::string twodigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

struct MosesWriter {
  std::string out;
  std::string line;

  void lit(std::string_view s) {
    out += s;
    out += "\r\n";
  }
  void endline() {
    lit(line);
    line.clear();
  }
  // prefix + number (two digits at least), the digits ending at `column`
  // when there were no prefix; after one blank when the line is already
  // past that place.
  void pointname(int number, std::string_view prefix, int column) {
    const std::string digits = twodigits(number);
    const int start = std::max(1, column - static_cast<int>(digits.size()) + 1);
    if (static_cast<int>(line.size()) < start - 1)
      line.append(static_cast<std::size_t>(start - 1) - line.size(), ' ');
    else if (static_cast<int>(line.size()) > start - 1)
      line += ' ';
    line += prefix;
    line += digits;
  }
  // The next print zone, the value with three decimals, "*%" and the factor.
  void factorcoord(float v, std::string_view factor) {
    pio::PrintLine zone;
    zone.item(line).zone();
    line = zone.str() + pio::formatPattern(v, "0.000") + "*%" + std::string(factor);
  }
  void coords(const model::Model& m, int n) {
    factorcoord(m.nodes(0, n, 0), "xfac");
    factorcoord(m.nodes(0, n, 1), "yfac");
    factorcoord(m.nodes(0, n, 2), "zfac");
    endline();
  }
};

// A name as it goes into a command: refused (empty result and `why`) when
// it holds a character that would change the command, blanks as "_".
bool commandname(const std::string& name, const std::string& item, std::string& out, std::string& why,
                 bool& blanks) {
  for (char c : name)
    if (c == '&' || c == '$' || c == '"' || c == '\n' || c == '\r') {
      why = item + " \"" + name + "\": a name holding \"&\", \"$\", a double quote or a line break would change "
            "the commands of the MOSES file. Rename it; the MOSES file was not written.";
      return false;
    }
  out = name;
  for (char& c : out)
    if (c == ' ' || c == '\t') {
      c = '_';
      blanks = true;
    }
  return true;
}

}  // namespace

const std::vector<MosesUnit>& moseslengths() {
  static const std::vector<MosesUnit> units = {
      {"MILLIMETERS", 0.001}, {"CENTIMETERS", 0.01}, {"METERS", 1}, {"INCHES", 0.0254}, {"FEET", 0.3048}};
  return units;
}

const std::vector<MosesUnit>& mosesforces() {
  static const std::vector<MosesUnit> units = {
      {"NEWTONS", 1}, {"KN", 1000}, {"M-TONS", 9806.65}, {"POUNDS", 4.4482216152605}, {"KIPS", 4448.2216152605}};
  return units;
}

namespace {

double prop(const model::Model& m, int g, model::GroupProperty k) {
  return g >= 1 && g <= m.groupprop.ubound0() && k <= m.groupprop.ubound1() ? m.groupprop(g, k) : 0.0;
}

bool near(double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(std::abs(a), std::abs(b)); }

std::string number(double v) { return pio::generalNumber(v, 7); }

const MosesUnit& unit(const std::vector<MosesUnit>& units, int k) {
  return units[static_cast<std::size_t>(std::clamp(k, 0, static_cast<int>(units.size()) - 1))];
}

}  // namespace

MosesTube mosestube(const model::Model& m, int g, const MosesExport& s) {
  // Group properties: 4 area, 7 torsion constant, 9 and 11 the bending inertias.
  const double a = prop(m, g, model::kArea), j = prop(m, g, model::kIxx), iy = prop(m, g, model::kIyy),
               iz = prop(m, g, model::kIzz);
  MosesTube t{s.diameter, s.wall, false};
  if (!(a > 0) || !(iy > 0) || !near(iy, iz) || !near(j, iy + iz)) return t;
  // A = pi / 4 (D^2 - d^2), I = A / 16 (D^2 + d^2).
  const double sum = 16 * iy / a, difference = 4 * a / std::numbers::pi;
  double inner = (sum - difference) / 2;
  if (inner < 0 && inner > -1e-6 * sum) inner = 0;  // a solid bar
  if (inner < 0 || !std::isfinite(sum)) return t;
  const double outer = std::sqrt((sum + difference) / 2);
  t.diameter = outer;
  t.wall = (outer - std::sqrt(inner)) / 2;
  t.derived = true;
  return t;
}

double mosesweight(const model::Model& m, int g, const MosesExport& s) {
  return prop(m, g, model::kSpecificMass) * 9.80665 / unit(moseslengths(), s.length).si;
}

std::string mosesclassname(std::string_view groupname) {
  std::string name(groupname);
  for (char& c : name)
    if (c == ' ' || c == '\t') c = '_';
  return !name.empty() && name.front() == '~' ? name : "~" + name;
}

std::string mosesdimen(const MosesExport& s) {
  return std::string("&dimen -save -dimen ") + unit(moseslengths(), s.length).word + " " +
         unit(mosesforces(), s.force).word;
}

std::string mosesclass(const model::Model& m, int g, const std::string& cls, const MosesExport& s) {
  const MosesTube t = mosestube(m, g, s);
  return " " + cls + " TUBE " + number(t.diameter) + " " + number(t.wall) + " -fyield " + number(s.yield) +
         " -dens " + number(mosesweight(m, g, s)) + " -emod " + number(prop(m, g, model::kModulus)) +
         " -poi_rat " + number(prop(m, g, model::kPoisson));
}

ExchangeResult writemosestext(const model::Document& d, const std::string& bodyname, std::string& text,
                              const MosesExport& settings) {
  const model::Model& m = d.model;
  ExchangeResult r;
  const int nn = m.nodecount(), ne = m.slotcount(), ng = m.groupcount();
  bool blanks = false;

  std::string modelname;
  if (!commandname(bodyname, "The model name", modelname, r.message, blanks)) return r;
  std::vector<std::string> group(static_cast<std::size_t>(ng) + 1), cls(static_cast<std::size_t>(ng) + 1);
  for (int g = 1; g <= ng; ++g) {
    if (!commandname(m.groupname[g], "Group " + std::to_string(g), group[g], r.message, blanks)) return r;
    cls[g] = mosesclassname(group[g]);
  }
  std::vector<std::string> point(static_cast<std::size_t>(nn) + 1);
  for (int n = 1; n <= nn; ++n) {
    if (m.nodename[n].empty()) continue;
    if (!commandname(m.nodename[n], "Node " + std::to_string(n), point[n], r.message, blanks)) return r;
    if (point[n].front() != '*') point[n] = "*" + point[n];
  }

  MosesWriter w;
  // The model's units; the defaults of the model are those of its first group.
  for (const std::string& s :
       {std::string("$"), std::string("$ MOSES Model Generated with CALVORN"), std::string("$"), std::string("$"),
        mosesdimen(settings), std::string("&LOCAL xfac = 1 yfac = 1 zfac = 1"), std::string("&model_def -save"),
        "&model_def -fyield " + number(settings.yield) + " -emodulus " + number(prop(m, 1, model::kModulus)) +
            " -poi_ratio " + number(prop(m, 1, model::kPoisson)) + " \\",
        std::string("       -kfac 1 1 -cmfac 0.85 0.85 -flood no -use @")})
    w.lit(s);
  w.out += banner("Define Points", 27, 29);
  for (const std::string& s : {std::string("$"), std::string("$"), kStars + "Set body to SIP", std::string("$"),
                               "&describe body " + modelname, std::string("$"), kStars + "Set factors",
                               std::string("$"), std::string("&set xfac = 1"), std::string("&set yfac = 1"),
                               std::string("&set zfac = 1"), std::string("$")})
    w.lit(s);

  // Plate elements by group, in slot order.
  auto isplate = [&](int e) {
    const int c = m.typenodes(m.elements(e, 0));
    return m.elements(e, 0) != 0 && (c == 3 || c == 4);
  };
  std::vector<std::vector<int>> plates(static_cast<std::size_t>(ng) + 1);
  for (int e = 1; e <= ne; ++e) {
    const int g = m.elemgroup[e];
    if (isplate(e) && g >= 1 && g <= ng) plates[g].push_back(e);
  }
  std::vector<int> pointno(static_cast<std::size_t>(nn) + 1, 0);
  int running = 0;
  for (int g = 1; g <= ng; ++g) {
    for (const std::string& s : {std::string("$"), kStars + "Start new PART  ", std::string("$"),
                                 "&describe part " + group[g], std::string("$"), kStars + "Define nodes & Panels",
                                 std::string("$")})
      w.lit(s);
    std::vector<int> used;
    for (int e : plates[g])
      for (int k = 1; k <= m.typenodes(m.elements(e, 0)); ++k) {
        const int n = m.elements(e, k);
        if (n >= 1 && n <= nn) used.push_back(n);
      }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (int n : used) {
      pointno[n] = ++running;
      w.pointname(running, "*00", 1);
      w.coords(m, n);
    }
    for (const std::string& s : {std::string("$"), kStars + "Set Piece  ", std::string("$"),
                                 "&describe piece P_" + group[g], std::string("$"), kStars + "Define Panels",
                                 std::string("$")})
      w.lit(s);
    for (int e : plates[g]) {
      w.line = "PANEL   ";
      for (int k = 1; k <= m.typenodes(m.elements(e, 0)); ++k) {
        const int n = m.elements(e, k);
        w.pointname(n >= 1 && n <= nn ? pointno[n] : 0, "*00", 10 * k + 10);
      }
      w.endline();
    }
  }

  for (const std::string& s : {kStars + "Define Coordinates", std::string("$"), std::string("&describe part  JACKET"),
                               std::string("$"), kStars + "Define Coordinates", std::string("$")})
    w.lit(s);
  for (int n = 1; n <= nn; ++n) {
    w.pointname(n, "*J00", 1);
    w.coords(m, n);
  }
  for (int n = 1; n <= nn; ++n) {
    w.line = point[n];
    w.coords(m, n);
  }
  w.lit(kStars + "Set Piece to SUCANC");
  w.lit("$");

  w.out += banner("Classes", 30, 32);
  w.lit("$");
  std::vector<std::string> defaulted;
  for (int g = 1; g <= ng; ++g) {
    w.lit(mosesclass(m, g, cls[g], settings));
    if (!mosestube(m, g, settings).derived) defaulted.push_back(m.groupname[g]);
  }
  w.out += banner("ELEMENTS", 30, 31);
  w.lit("$");
  const int beamnodes = m.typenodes(7);
  int beams = 0;
  for (int e = 1; e <= ne; ++e) {
    if (m.elements(e, 0) != 7) continue;
    const int g = m.elemgroup[e];
    w.line = "BEAM ";
    w.pointname(++beams, "M", 10);
    w.line += "    " + (g >= 1 && g <= ng ? cls[g] : std::string("~")) + "   ";
    for (int k = 1; k <= beamnodes && k <= 4; ++k) w.pointname(m.elements(e, k), "*J00", 10 * k + 28);
    w.endline();
  }
  if (blanks) r.notices.push_back("Blanks in names were written as \"_\" in the MOSES file.");
  // What the file does not carry as the model has it.
  std::vector<std::string> leftout;
  if (!defaulted.empty()) {
    std::string names;
    for (std::size_t k = 0; k < defaulted.size(); ++k) names += (k ? ", " : "") + defaulted[k];
    leftout.push_back("the sections of " + std::to_string(defaulted.size()) +
                      (defaulted.size() == 1 ? " group, written as" : " groups, written as") + " the default tube " +
                      number(settings.diameter) + " x " + number(settings.wall) +
                      " of the settings (their area and inertias describe no tube): " + names);
  }
  int others = 0;
  for (int e = 1; e <= ne; ++e)
    if (m.elements(e, 0) != 0 && m.elements(e, 0) != 7 && !isplate(e)) ++others;
  if (others > 0)
    leftout.push_back(std::to_string(others) + (others == 1 ? " element" : " elements") +
                      " neither beam (type 7) nor plate");
  constraintsandloads(m, leftout);
  if (!leftout.empty()) r.notices.push_back(leftoutnotice("Not written to the MOSES file:", leftout));
  text = std::move(w.out);
  r.ok = true;
  return r;
}

ExchangeResult exportppo(const model::Document& d, const std::filesystem::path& base,
                         const std::string& modelname, const MosesExport& settings) {
  std::string text;
  ExchangeResult r = writemosestext(d, modelname, text, settings);
  if (r.ok) writeexport(r, base, ".ppo", text, "The MOSES file");
  return r;
}

}  // namespace exchange
