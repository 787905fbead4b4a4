/*
 * Holds the editable texts of the entity dialog and applies them to the model's graphics table.
 * The selection table gives the count in cell (0,0) and the entities in rows 1 onward. load fills
 * the texts from the first entity and, when two or more are selected, turns each text into
 * "Various" where the rest differ. Each typed rule parses its string, clamps the value, writes it
 * into every concerned entity (the whole selection when the list shows "Selection", otherwise the
 * one shown) and rewrites the string to what was stored. leave restores defaults for unreadable
 * texts. Drawing and messages go through optional callbacks, each checked before use.
 */
#include "geometry/entityedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "model/entities.h"
#include "model/variant.h"
#include "platform/io/numfmt.h"

namespace geometry {

namespace {

// The text as a whole as a number (blanks around it allowed).
std::optional<double> numberof(const std::string& text) {
  std::optional<double> v = model::Variant(text).tonumber();
  // Infinity and NaN count as no number, so no rule stores them.
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The number the text starts with; 0 when it starts with none.
double leadingnumber(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // " 12abc" gives 12, "-0.5x" gives -0.5, and "abc" or "" gives 0.
  return end == s || !std::isfinite(v) ? 0 : v;
}

std::string single(double v) { return pio::generalNumber(static_cast<float>(v), 7); }
// threedecimals(2.34567) is floor(2345.67 + 0.5) / 1000 = 2.346.
double threedecimals(double x) { return std::floor(x * 1000 + 0.5) / 1000; }
std::string rounded3(double x) { return pio::generalNumber(threedecimals(x), 15); }

}  // namespace

int EntityEdit::selcount() const {
  if (sel.selgraphics.data.empty()) return 0;
  // The stored count is kept between 0 and the last row: a count of 50 in a table whose ubound0 is
  // 20 reads as 20.
  return std::clamp(sel.selgraphics(0, 0), 0, sel.selgraphics.ubound0());
}

// The edge work table's second bound less one, never below 1: a bound of 11 allows 10 spaces.
int EntityEdit::maxspaces() const { return std::max(1, work.edgework.ubound1() - 1); }

std::vector<int> EntityEdit::concerned() const {
  std::vector<int> out;
  if (listshown && listtext == "Selection") {
    for (int i = 1; i <= selcount(); ++i) {
      const int g = sel.selgraphics(i, 0);
      if (validentity(m.graphics, g)) out.push_back(g);
    }
  } else if (validentity(m.graphics, shown)) {
    out.push_back(shown);
  }
  return out;
}

void EntityEdit::load() {
  const int count = selcount();
  // shown is 0 when nothing is selected; the texts then keep whatever they held.
  shown = count > 0 ? sel.selgraphics(1, 0) : 0;
  if (count == 0) return;
  sizeshown = true;
  putprop();
  if (count > 1) {
    list.assign({"Selection"});
    for (int i = 1; i <= count; ++i)
      if (sel.selgraphics(i, 0) != 0) list.push_back(std::to_string(sel.selgraphics(i, 0)));
    listtext = "Selection";
    listshown = true;
    putpropsel();
  }
}

void EntityEdit::putprop() {
  const int g = shown;
  if (!validentity(m.graphics, g)) return;
  auto& gr = m.graphics;
  // Cell (g,0,1) holds the spaces, so nodes show as spaces + 1: 4 spaces show as 5 nodes.
  nodes = single(gr(g, 0, 1) + 1);
  spaces = single(gr(g, 0, 1));
  factor = single(gr(g, 0, 2));
  id = std::to_string(g);
  switch (kindof(gr, g)) {
    case kLine:
      type = "Line";
      sizelabel = "Length =";
      // glength and arcradius are kept as the texts the size field falls back to when it holds no
      // number.
      entitydelta(gr, g, glength);
      size = rounded3(glength);
      break;
    // An entity of kind kCurve sets no size label or size; both keep what they held before.
    case kCurve: type = "Arc"; break;
    case kArc: {
      type = "Circle";
      sizelabel = "Radius =";
      const Arc arc = arcgeometry(gr, g);
      arcradius = arc.radius;
      size = rounded3(arcradius);
      break;
    }
    default: break;
  }
}

void EntityEdit::putpropsel() {
  auto& gr = m.graphics;
  auto differs = [](const std::string& field, double value) {
    const std::optional<double> v = numberof(field);
    // The comparison is made in float, so a text "0.1" matches a stored 0.1f; an unreadable text
    // always differs.
    return !v || static_cast<float>(*v) != static_cast<float>(value);
  };
  // The loop starts at the second entity, because putprop already filled the texts from the first.
  for (int i = 2; i <= selcount(); ++i) {
    const int g = sel.selgraphics(i, 0);
    if (!validentity(gr, g)) continue;
    if (nodes != "Various" && differs(nodes, gr(g, 0, 1) + 1.0)) nodes = "Various";
    if (spaces != "Various" && differs(spaces, gr(g, 0, 1))) spaces = "Various";
    if (factor != "Various" && differs(factor, gr(g, 0, 2))) factor = "Various";
    switch (kindof(gr, g)) {
      case kLine:
        if (type != "Line") type = "Various";
        break;
      case kCurve:
        if (type != "Arc") type = "Various";
        break;
      case kArc:
        sizeshown = true;
        if (type != "Circle") {
          type = "Various";
          size = "Various";
        } else {
          // Radii compare after rounding to three decimals, as rounded3 showed the first one.
          const double r = threedecimals(arcgeometry(gr, g).radius);
          const std::optional<double> v = numberof(size);
          if (!v || *v != r) size = "Various";
        }
        break;
      default: break;
    }
  }
}

void EntityEdit::choose(const std::string& entry) {
  listtext = entry;
  if (entry != "Selection") {
    const std::optional<double> v = numberof(entry);
    // "12.7" shows entity 12; text that is no number gives 0.
    shown = v ? static_cast<int>(*v) : 0;
    putprop();
    return;
  }
  shown = selcount() > 0 ? sel.selgraphics(1, 0) : 0;
  putprop();
  putpropsel();
}

void EntityEdit::nodestyped() {
  std::optional<double> v = numberof(nodes);
  if (!v) {
    nodes = "2";
    v = 2;
  }
  // Whole spaces from 1 up to what one patch edge holds.
  const double wanted = std::floor(std::max(*v, 2.0) - 1 + 0.5);
  const int n = static_cast<int>(std::min<double>(wanted, maxspaces()));
  if (n < wanted) nodes = single(n + 1);
  for (int g : concerned()) {
    // Each entity's old nodes are erased before the count changes and drawn again after it.
    if (erasenodes) erasenodes(g);
    m.graphics(g, 0, 1) = static_cast<float>(n);
    spaces = single(n);
    if (show) show(g);
  }
}

void EntityEdit::spacestyped() {
  std::optional<double> v = numberof(spaces);
  if (!v) {
    spaces = "1";
    v = 1;
  }
  if (*v < 1) {
    spaces = "1";
    v = 1;
  }
  // Halves round up: "2.5" stores 3 spaces.
  const double wanted = std::floor(*v + 0.5);
  const int n = static_cast<int>(std::min<double>(wanted, maxspaces()));
  if (n < wanted) spaces = single(n);
  for (int g : concerned()) {
    if (erasenodes) erasenodes(g);
    m.graphics(g, 0, 1) = static_cast<float>(n);
    nodes = single(n + 1);
    if (show) show(g);
  }
}

void EntityEdit::factortyped() {
  const std::optional<double> v = numberof(factor);
  // A factor of 0 or below divides nothing: it is not stored.
  if (!v || !(*v > 0) || !std::isfinite(static_cast<float>(*v))) return;
  for (int g : concerned()) {
    if (erasenodes) erasenodes(g);
    m.graphics(g, 0, 2) = static_cast<float>(*v);
    if (show) show(g);
  }
}

void EntityEdit::sizetyped() {
  // A text with no leading number, or one that starts with 0 such as "0" or "0.", stores nothing
  // while typing; leave deals with a final 0.
  if (leadingnumber(size) == 0) return;
  auto& gr = m.graphics;
  // "12x" starts with a number but is no number as a whole. The field goes back to the shown
  // line's length or circle's radius, and that value is written back unchanged.
  if (!numberof(size)) {
    const int kind = validentity(gr, shown) ? kindof(gr, shown) : 0;
    if (kind == kLine) size = pio::generalNumber(glength, 15);
    else if (kind == kArc) size = pio::generalNumber(arcradius, 15);
    else return;
  }
  storesize(numberof(size).value_or(0), true);
}

void EntityEdit::storesize(double value, bool lines) {
  auto& gr = m.graphics;
  // A radius below half the chord, 0 and below included, is raised to half
  // the chord (a half circle on the side of point 3).
  auto newradius = [&](int g) {
    arcradius = value;
    if (setarcradius(gr, g, arcradius) == RadiusResult::Degenerate && say)
      say("Graphic element " + std::to_string(g) +
          ": its three points lie on one line, so it has no radius to change.");
  };
  // In a selection only kCurve and kArc entities take the radius; lines keep their length.
  if (listshown && listtext == "Selection") {
    for (int i = 1; i <= selcount(); ++i) {
      const int g = sel.selgraphics(i, 0);
      if (!validentity(gr, g)) continue;
      const int kind = kindof(gr, g);
      if (kind != kCurve && kind != kArc) continue;
      if (erasesel) erasesel();
      if (erasenodes) erasenodes(g);
      newradius(g);
      if (show) show(g);
    }
    return;
  }
  const int g = shown;
  if (!validentity(gr, g)) return;
  const int kind = kindof(gr, g);
  // Shown alone, only a kArc changes, or a line when lines is set. A kCurve shown alone is left as
  // it is.
  if (kind != kArc && !(kind == kLine && lines)) return;
  if (erasesel) erasesel();
  if (erasenodes) erasenodes(g);
  if (kind == kLine) {
    glength = value;
    // The line moves through its selection row, whose column 1 names the end that moves. A shown
    // line that has no selection row does not move.
    for (int k = 1; k <= selcount(); ++k)
      if (sel.selgraphics(k, 0) == g) {
        dline(k);
        break;
      }
  } else {
    newradius(g);
  }
  if (show) show(g);
}

void EntityEdit::leave(Field f) {
  switch (f) {
    case Field::Nodes:
      if (!numberof(nodes)) nodes = "2";
      break;
    case Field::Spaces:
      if (!numberof(spaces)) spaces = "1";
      break;
    case Field::Factor:
      if (!numberof(factor)) factor = "1";
      break;
    case Field::Size: {
      const std::optional<double> v = numberof(size);
      if (!v) {
        const bool line = validentity(m.graphics, shown) && kindof(m.graphics, shown) == kLine;
        size = pio::generalNumber(line ? glength : arcradius, 15);
        break;
      }
      // A radius of 0 stored nothing while it was typed (it may have been
      // the start of "0.5"); left as it stands it is a radius like any
      // other below half the chord. A length of 0 is not stored.
      if (*v == 0) storesize(0, false);
      // The field shows what the entities hold now: the radius used.
      if (listshown && listtext == "Selection") {
        // The texts are read again from the table, so they show the radius actually stored.
        putprop();
        putpropsel();
      } else {
        putprop();
      }
      break;
    }
  }
}

void EntityEdit::dline(int k) {
  if (k < 1 || k > selcount()) return;
  auto& gr = m.graphics;
  const int g = sel.selgraphics(k, 0), p = sel.selgraphics(k, 1);
  if (!validentity(gr, g)) return;
  const Point p1 = entitypoint(gr, g, 1), p2 = entitypoint(gr, g, 2);
  const Point d = p2 - p1;
  const double len = norm(d);
  if (len == 0) return;
  // A line from (0,0,0) to (3,4,0) has len 5; a glength of 10 gives s = 2, and with p = 2 point 2
  // moves to (6,8,0).
  const double s = glength / len;
  const Point moved = p == 2 ? p1 + s * d : p2 - s * d;
  // A point no coordinate can hold is not stored: the line stays.
  if (!storable(moved)) return;
  setentitypoint(gr, g, p == 2 ? 2 : 1, moved);
}

}  // namespace geometry
