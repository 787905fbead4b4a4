// The COSMOS input deck: read and written at the columns of its cards.
#include <algorithm>
#include <cmath>

#include "exchange/cosmos.h"
#include "model/modelfiles.h"
#include "exchange/leftout.h"
#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace exchange {

namespace {

using CoordSys = std::array<std::array<std::array<double, 4>, 5>, 11>;

constexpr int kMaxSystems = 10;
constexpr int kGroupColumn = 55;

// Columns a..b (from 1) of a line, trimmed; empty when the line ends before a.
std::string_view columns(std::string_view line, int a, int b) {
  if (static_cast<int>(line.size()) < a) return {};
  return trimmed(line.substr(a - 1, b - a + 1));
}

void globalsystem(CoordSys& cs, int s) {
  for (int r = 2; r <= 4; ++r)
    for (int c = 0; c <= 3; ++c) cs[s][r][c] = (c == 0 || c == r - 1) ? 1.0 : 0.0;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

int cosmostype(int code) {
  switch (code) {
    case 1: return 1;
    case 2: return 7;
    case 14: return 10;
    case 15: return 15;
    default: return 0;
  }
}

int cosmoscode(int type) {
  switch (type) {
    case 1: return 1;
    case 7: return 2;
    case 10: return 14;
    case 15: return 15;
    default: return 0;
  }
}

void resetcoordsys(model::Model& m) {
  m.coordsys = {};
  globalsystem(m.coordsys, 1);
  m.coordsys[0][0][0] = 1;
}

ExchangeResult readinp(model::Document& d, const std::filesystem::path& file) {
  return readforeign(d, file, readinptext);
}

ExchangeResult readinptext(model::Document& d, std::string_view text, const std::string& name) {
  const model::Model& m = d.model;
  ExchangeResult r;
  const std::vector<std::string_view> lines = splitlines(text);
  ImportedModel im;
  std::vector<int> elemline(1, 0);  // line of each element read
  std::vector<int> nodeline(1, 0);  // line of each node read
  // Numbers given twice: the later line holds; the first such number is said.
  int twicenodes = 0, twiceelems = 0;
  std::string firsttwice[2];
  auto giventwice = [&](int& count, std::string& first, const char* what, long long k, int before, std::size_t now) {
    if (count++ == 0)
      first = std::string(what) + " " + std::to_string(k) + " on lines " + std::to_string(before) + " and " +
              std::to_string(now);
  };
  CoordSys cs{};
  globalsystem(cs, 1);
  int nsystems = 1;
  int nodecard = 0, slotcard = 0, maxgroup = 1;
  bool elemcard = false;
  bool cards = false;  // any card this reader takes
  int skipped = 0;
  std::string firstskipped;

  auto fail = [&](std::size_t line, const std::string& what) {
    r = {};
    r.message = atline(name, static_cast<int>(line), what) + " Nothing was read.";
    return r;
  };

  std::size_t i = 0;
  while (i < lines.size()) {
    const std::size_t cardline = i + 1;
    const std::string_view card = fieldsofline(lines[i++]).front();
    const std::string_view key = card.substr(0, 4);
    if (key != "COOR" && key != "NODE" && key != "ELEM") continue;
    cards = true;
    long long count = 0;
    if (!wholenumber(card.substr(std::min<std::size_t>(8, card.size())), count) || count < 0)
      return fail(cardline, "the count of the card is not a whole number.");

    if (key == "COOR") {
      if (count > kMaxSystems) return fail(cardline, "more than 10 coordinate systems.");
      std::vector<double> v;
      const std::size_t want = static_cast<std::size_t>(9 * count);
      while (v.size() < want) {
        if (i >= lines.size()) return fail(cardline, "the file ends inside the coordinate systems.");
        for (std::string_view w : words(lines[i], true)) {
          double x = 0;
          if (!pio::parseNumber(w, x)) return fail(i + 1, quoted(w) + " is not a number.");
          v.push_back(x);
        }
        ++i;
      }
      if (v.size() > want) return fail(i, "more numbers than the coordinate systems take.");
      cs = {};
      for (int s = 1; s <= count; ++s) {
        const double* p = &v[static_cast<std::size_t>(9 * (s - 1))];
        for (int r3 = 1; r3 <= 3; ++r3) {
          double sum = 0;
          for (int c = 1; c <= 3; ++c) {
            const double x = p[3 * (r3 - 1) + c - 1];
            cs[s][r3][c] = r3 == 1 ? x : x - cs[s][1][c];
            sum += cs[s][r3][c] * cs[s][r3][c];
          }
          cs[s][r3][0] = std::sqrt(sum);
        }
        auto& a = cs[s][2];
        auto& b = cs[s][3];
        auto& z = cs[s][4];
        z[1] = a[2] * b[3] - a[3] * b[2];
        z[2] = a[3] * b[1] - a[1] * b[3];
        z[3] = a[1] * b[2] - a[2] * b[1];
        z[0] = std::sqrt(z[1] * z[1] + z[2] * z[2] + z[3] * z[3]);
      }
      for (int s = 1; s <= count; ++s) {
        bool zero = false;
        for (int r3 = 2; r3 <= 4; ++r3) {
          if (cs[s][r3][0] == 0) {
            zero = true;
            break;
          }
          for (int c = 1; c <= 3; ++c) cs[s][r3][c] /= cs[s][r3][0];
          cs[s][r3][0] = 1;
        }
        if (zero) {
          r.notices.push_back("Error coordinate system  " + std::to_string(s));
          globalsystem(cs, s);
        }
      }
      if (count == 0) globalsystem(cs, 1);
      nsystems = std::max<int>(1, static_cast<int>(count));
      continue;
    }

    if (key == "NODE") {
      if (const std::string room = noderoom(m, count); !room.empty()) return fail(cardline, room);
      nodecard = static_cast<int>(count);
      for (; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
        const std::vector<std::string_view> f = words(lines[i], true);
        // A line holds one node: fields beyond its system would be a node
        // that is not read.
        if (f.size() != 5)
          return fail(i + 1, std::string(f.size() < 5 ? "" : "the line holds more than one node: ") +
                                 "a node line holds its number, three coordinates and its coordinate system.");
        long long k = 0, w = 0;
        double x[3];
        if (!wholenumber(f[0], k) || k < 1) return fail(i + 1, quoted(f[0]) + " is not a node number.");
        if (const std::string room = noderoom(m, k); !room.empty()) return fail(i + 1, room);
        for (int c = 0; c < 3; ++c)
          if (!pio::parseNumber(f[1 + c], x[c])) return fail(i + 1, quoted(f[1 + c]) + " is not a number.");
        if (!wholenumber(f[4], w) || w < 0 || w > nsystems)
          return fail(i + 1, "node " + std::to_string(k) + " is given in coordinate system " +
                                 std::string(f[4]) + ", which the deck does not define.");
        const auto& sys = cs[w == 0 ? 1 : w];
        if (static_cast<std::size_t>(k) >= im.nodes.size()) {
          im.nodes.resize(static_cast<std::size_t>(k) + 1);
          nodeline.resize(static_cast<std::size_t>(k) + 1);
        }
        ImportedModel::Node& n = im.nodes[static_cast<std::size_t>(k)];
        if (n.read) giventwice(twicenodes, firsttwice[0], "node", k, nodeline[static_cast<std::size_t>(k)], i + 1);
        nodeline[static_cast<std::size_t>(k)] = static_cast<int>(i + 1);
        float* out[3] = {&n.x, &n.y, &n.z};
        for (int c = 1; c <= 3; ++c)
          *out[c - 1] = static_cast<float>(sys[1][c] + x[0] * sys[2][c] + x[1] * sys[3][c] + x[2] * sys[4][c]);
        n.system = static_cast<float>(w);
        n.read = true;
      }
      continue;
    }

    // ELEM
    if (const std::string room = slotroom(m, count); !room.empty()) return fail(cardline, room);
    slotcard = static_cast<int>(count);
    elemcard = true;
    for (; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
      const std::string_view line = lines[i];
      auto field = [&](int endcolumn, long long& v) {
        return wholenumber(columns(line, endcolumn - 4, endcolumn), v);
      };
      long long e = 0, code = 0;
      if (!field(5, e) || e < 1) return fail(i + 1, "columns 1 to 5 hold no element number.");
      if (const std::string room = slotroom(m, e); !room.empty()) return fail(i + 1, room);
      if (!field(10, code)) return fail(i + 1, "columns 6 to 10 hold no element type.");
      const int type = cosmostype(static_cast<int>(code));
      const int count = type ? m.typenodes(type) : 0;
      if (count < 1 || count > 4) {
        if (skipped++ == 0)
          firstskipped = "element " + std::to_string(e) + " of type " + std::to_string(code) + " on line " +
                         std::to_string(i + 1);
        continue;
      }
      ImportedModel::Element el;
      el.type = type;
      for (int k = 0; k < count; ++k) {
        long long n = 0;
        if (!field(15 + 5 * k, n) || n < 1)
          return fail(i + 1, "columns " + std::to_string(11 + 5 * k) + " to " + std::to_string(15 + 5 * k) +
                                 " hold no node number of element " + std::to_string(e) + ".");
        if (const std::string room = noderoom(m, n); !room.empty()) return fail(i + 1, room);
        el.nodes[k] = static_cast<int>(n);
      }
      long long g = 0;
      if (!field(kGroupColumn, g) || g < 1)
        return fail(i + 1, "columns 51 to 55 hold no material group of element " + std::to_string(e) + ".");
      if (const std::string room = grouproom(m, g); !room.empty()) return fail(i + 1, room);
      el.group = static_cast<int>(g);
      maxgroup = std::max(maxgroup, el.group);
      if (static_cast<std::size_t>(e) >= im.elements.size()) {
        im.elements.resize(static_cast<std::size_t>(e) + 1);
        elemline.resize(static_cast<std::size_t>(e) + 1);
      }
      if (im.elements[static_cast<std::size_t>(e)].type != 0)
        giventwice(twiceelems, firsttwice[1], "element", e, elemline[static_cast<std::size_t>(e)], i + 1);
      im.elements[static_cast<std::size_t>(e)] = el;
      elemline[static_cast<std::size_t>(e)] = static_cast<int>(i + 1);
    }
  }

  // Another kind of file would open as an empty model without a word.
  if (!cards) {
    r = {};
    r.message = name + ": the file holds no COORD, NODE or ELEM card; it is no COSMOS input deck. Nothing was read.";
    return r;
  }
  if (im.nodecount() < nodecard) im.nodes.resize(static_cast<std::size_t>(nodecard) + 1);
  if (im.slotcount() < slotcard) {
    im.elements.resize(static_cast<std::size_t>(slotcard) + 1);
    elemline.resize(static_cast<std::size_t>(slotcard) + 1);
  }
  // A number below the card's count that no line gives is a node at the
  // origin: an element on it is refused like one beyond the count.
  for (int e = 1; e <= im.slotcount(); ++e)
    for (int n : im.elements[e].nodes)
      if (n > im.nodecount() || (n > 0 && !im.nodes[static_cast<std::size_t>(n)].read))
        return fail(elemline[e], "element " + std::to_string(e) + " names node " + std::to_string(n) +
                                     ", which the deck does not define.");
  for (int g = 2; g <= maxgroup; ++g) im.groups.push_back({"GR " + std::to_string(g), true});
  if (maxgroup > 1)
    r.notices.push_back(
        (maxgroup == 2 ? std::string("Group 2 was") : "Groups 2 to " + std::to_string(maxgroup) + " were") +
        " made for the material numbers of the deck, with the properties of a new model's group.");
  if (skipped > 0)
    r.notices.push_back(std::to_string(skipped) + (skipped == 1 ? " element was" : " elements were") +
                        " not read: their COSMOS element type has no element type here (" + firstskipped +
                        ").");
  if (twicenodes > 0)
    r.notices.push_back(std::to_string(twicenodes) + (twicenodes == 1 ? " node number was" : " node numbers were") +
                        " given twice; the later line holds (" + firsttwice[0] + ").");
  if (twiceelems > 0)
    r.notices.push_back(std::to_string(twiceelems) + (twiceelems == 1 ? " element number was" : " element numbers were") +
                        " given twice; the later line holds (" + firsttwice[1] + ").");
  if (elemcard) im.dofmode = 3;

  r = finishimport(d, std::move(im), std::move(r), name);
  if (!r.ok) return r;
  if (!elemcard) d.model.modelchanged = 0;
  d.model.coordsys = cs;
  d.model.coordsys[0][0][0] = nsystems;
  return r;
}

// ---- writing ------------------------------------------------------------------

namespace {

// One deck line with its fields right-aligned to their last column.
struct DeckWriter {
  std::string out, line;
  std::string error;

  // A field whose last character stands in `column`. With `apart`, a field
  // that would touch the one before follows it after one blank instead.
  void place(std::string_view s, int column, bool apart = false) {
    const int start = std::max(1, column - static_cast<int>(s.size()) + 1);
    if (static_cast<int>(line.size()) < start - 1)
      line.append(static_cast<std::size_t>(start - 1) - line.size(), ' ');
    else if (apart && !line.empty())
      line += ' ';
    line += s;
  }
  void endline() {
    out += line;
    out += "\r\n";
    line.clear();
  }
  void literal(std::string_view s) {
    line += s;
    endline();
  }
  // A whole number; false (and the message in `error`) when it is wider
  // than its field.
  bool integer(long long v, int column, int width, const std::string& what, bool apart = false) {
    const std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > width) {
      error = what + " (" + s + ") does not fit the " + std::to_string(width) + " columns of its field in the deck.";
      return false;
    }
    place(s, column, apart);
    return true;
  }
  // Three decimals, or the exponent form below 1 and where three decimals
  // do not fit.
  void real(double v, int column, int width) {
    std::string s = pio::formatPattern(v, "0.000");
    if (std::fabs(v) < 1 || static_cast<int>(s.size()) > width - 1)
      s = pio::formatPattern(v, "0." + std::string(static_cast<std::size_t>(width - 8), '0') + "E+00");
    place(s, column);
  }
  // A coordinate that reads back as the same single-precision number: three
  // decimals (more, or fewer, where the value needs them and the field
  // holds them); below 1, or where no fixed form fits, the exponent form
  // with as many decimals as the value needs, past the field when it must.
  void coordinate(float v, int column, int width) {
    auto same = [v](const std::string& s) {
      double x = 0;
      return pio::parseNumber(s, x) && static_cast<float>(x) == v;
    };
    const int room = width - 1;
    if (std::fabs(v) >= 1)
      for (int decimals : {3, 4, 5, 6, 7, 8, 2, 1}) {
        const std::string s = pio::formatPattern(v, "0." + std::string(static_cast<std::size_t>(decimals), '0'));
        if (static_cast<int>(s.size()) <= room && same(s)) return place(s, column, true);
      }
    std::string s;
    for (int decimals = 2; decimals <= 8; ++decimals) {
      s = pio::formatPattern(v, "0." + std::string(static_cast<std::size_t>(decimals), '0') + "E+00");
      if (same(s)) break;
    }
    place(s, column, true);
  }
};

double threedecimals(double v) {
  double x = 0;
  return pio::parseNumber(pio::formatPattern(v, "0.000"), x) ? x : v;
}

}  // namespace

ExchangeResult writeinptext(const model::Document& d, std::string& deck) {
  const model::Model& m = d.model;
  const auto& cs = d.model.coordsys;
  ExchangeResult r;
  DeckWriter w;
  auto refuse = [&] {
    r.message = w.error + " The COSMOS deck was not written.";
    return r;
  };
  w.literal("NEW-PROB      4    0   12          ");
  w.literal("MAXDIMEN 1000");
  w.literal("AMBIENT-");
  w.literal("      0.00      9.81");

  const int nsystems = std::clamp(static_cast<int>(cs[0][0][0]), 0, kMaxSystems);
  w.line = "COORD---";
  if (!w.integer(nsystems, 15, 5, "The number of coordinate systems")) return refuse();
  w.endline();
  for (int s = 1; s <= nsystems; ++s)
    for (int p = 1; p <= 3; ++p) {
      for (int c = 1; c <= 3; ++c)
        w.real(threedecimals(p == 1 ? cs[s][1][c] : cs[s][p][c] + cs[s][1][c]), 10 * c, 10);
      w.endline();
    }
  w.endline();

  const int nn = m.nodecount();
  w.line = "NODE-INP";
  if (!w.integer(nn, 15, 5, "The number of nodes")) return refuse();
  w.endline();
  for (int n = 1; n <= nn; ++n) {
    int sys = static_cast<int>(m.nodes(0, n, 3));
    if (sys == 0) sys = 1;
    if (sys < 1 || sys > nsystems) {
      r.message = "Node " + std::to_string(n) + " is in coordinate system " + std::to_string(sys) +
                  ", which is not defined. The COSMOS deck was not written.";
      return r;
    }
    double local[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
      for (int c = 1; c <= 3; ++c)
        local[a] += cs[sys][a + 2][c] * (m.nodes(0, n, c - 1) - cs[sys][1][c]);
    if (!w.integer(n, 10, 10, "Node " + std::to_string(n))) return refuse();
    for (int a = 0; a < 3; ++a) w.coordinate(static_cast<float>(local[a]), 20 + 10 * a, 10);
    w.integer(sys, 45, 10, "", true);
    w.endline();
  }
  w.endline();

  // The card counts the element lines that follow it.
  const int ne = m.slotcount();
  DeckWriter elems;
  int written = 0;
  std::vector<std::pair<int, int>> skipped;  // element type, elements of it left out
  for (int e = 1; e <= ne; ++e) {
    const int type = m.elements(e, 0);
    if (type == 0) continue;
    const int code = cosmoscode(type);
    const int count = m.typenodes(type);
    if (code == 0 || count < 1 || count > 4) {
      auto it = std::find_if(skipped.begin(), skipped.end(), [type](const auto& x) { return x.first == type; });
      if (it == skipped.end()) skipped.push_back({type, 1});
      else ++it->second;
      continue;
    }
    const std::string item = "Element " + std::to_string(e);
    if (!elems.integer(e, 5, 5, item + ": its number")) return w.error = elems.error, refuse();
    elems.integer(code, 10, 5, "");
    for (int k = 1; k <= count; ++k)
      if (!elems.integer(m.elements(e, k), 10 + 5 * k, 5, item + ": its node " + std::to_string(k)))
        return w.error = elems.error, refuse();
    if (!elems.integer(m.elemgroup[e], kGroupColumn, 5, item + ": its group")) return w.error = elems.error, refuse();
    elems.endline();
    ++written;
  }
  w.line = "ELEMENTS";
  if (!w.integer(written, 15, 5, "The number of elements")) return refuse();
  w.endline();
  w.out += elems.out;
  w.literal(std::string(56, ' '));

  // What the deck leaves out, in one notice.
  std::vector<std::string> leftout;
  for (const auto& [type, n] : skipped) {
    const std::string name = type <= m.neltypes && type >= 0 && type <= model::kCatalogueBound ? m.eltypename[type] : "";
    leftout.push_back(std::to_string(n) + (n == 1 ? " element" : " elements") + " of type " + std::to_string(type) +
                      (name.empty() ? "" : " \"" + name + "\"") + " (no COSMOS element type)");
  }
  constraintsandloads(m, leftout);
  const int groups = m.groupcount();
  if (groups > 0)
    leftout.push_back("the material and section properties of " + std::to_string(groups) +
                      (groups == 1 ? " group" : " groups") + " (each element keeps its group number)");
  int released = 0;
  for (int e = 1; e <= ne; ++e) {
    bool any = false;
    const bool held = !m.endrelease.data.empty() && e <= m.endrelease.ubound0();
    for (int end = 1; end <= 2 && held && m.elements(e, 0) != 0; ++end)
      for (int f = 1; f <= 6; ++f) any = any || m.endrelease(e, end, f) != 0;
    released += any;
  }
  if (released > 0)
    leftout.push_back("the end releases of " + std::to_string(released) + (released == 1 ? " element" : " elements"));
  if (!leftout.empty()) r.notices.push_back(leftoutnotice("Not written to the COSMOS deck:", leftout));
  deck = std::move(w.out);
  r.ok = true;
  return r;
}

ExchangeResult exportinp(model::Document& d, const std::filesystem::path& base) {
  std::string deck;
  ExchangeResult r = writeinptext(d, deck);
  if (!r.ok || !writeexport(r, base, ".inp", deck, "The COSMOS deck")) return r;
  if (!model::writegra(d.model, base).ok()) r.notices.push_back(kGraphicsNotSaved);
  return r;
}

}  // namespace exchange
