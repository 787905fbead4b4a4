/*
 * Implements the table editor over a model document: one sheet per table (nodes, elements, groups,
 * constraints, load cases, nodal loads, element loads, load combinations), each giving rows,
 * columns, headings, display text and edit text, and storing or removing rows. A store gets every
 * cell typed so far as a map keyed by (row, column); it checks all edited rows first and writes to
 * the model only when none is refused. Grid keeps two panes, 0 only shown and 1 edited, holds the
 * typed but unstored cells of pane 1, and hands all of them to the sheet on each store. settle
 * then drops them on success, marks the model changed and rebuilds both sheets, because several
 * sheets copy model state when they are built. open must run before the panes are read, since text
 * dereferences the sheets it makes.
 */
#include "grid/gridcore.h"

#include <charconv>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editing/editcommands.h"
#include "editing/elementedit.h"
#include "editing/selection.h"
#include "groups/groupedit.h"
#include "loads/combinations.h"
#include "loads/loadcases.h"
#include "model/labels.h"
#include "model/loadcasekinds.h"
#include "model/pack.h"
#include "model/typed.h"
#include "model/undo.h"
#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace grid {

const std::array<const char*, kTables>& tabcaptions() {
  // Built once, on the first call; the captions follow the order in which makesheet lists the
  // tables.
  static const std::array<const char*, kTables> t{"Nodes",       "Elements",      "Group",         "Constraints",
                                                  "Loadcases",   "Nodal Loads",   "Element Loads", "Load Combinations"};
  return t;
}

// ---- formats -------------------------------------------------------------------

std::string fixed2(double v) { return pio::formatPattern(v, "########0.00"); }
std::string whole(double v) { return pio::formatPattern(v, "###########0"); }
std::string degrees(double v) { return pio::formatPattern(v, "#########.##"); }
std::string number8(double v) { return pio::formatPattern(v, "########"); }
std::string exp2(double v) { return pio::formatPattern(v, "##0.00E+00"); }
// Edit texts of double-precision values use 15 significant digits, so the text offered for editing
// holds the stored value nearly in full; generalsingle uses 7 for floats.
std::string general(double v) { return pio::generalNumber(v, 15); }
std::string generalsingle(float v) { return pio::generalNumber(v, 7); }

namespace {
// The shortest text that reads back as the same single-precision value:
// the text a value was typed as, and every digit one computed holds.
std::string exactsingle(float v) {
  char buf[32];
  // std::to_chars with no format writes the shortest text that parses back to exactly this float,
  // so a value edited without change is stored unchanged; 32 characters cover the longest such
  // text.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

// ---- converters ----------------------------------------------------------------

int labeltonum(const std::string& label) {
  // Returns the index 1..6 whose label in either the freedom table or the load-freedom table
  // equals the text, or 0 when none does; with no break, the last matching index wins.
  int code = 0;
  for (int i = 1; i <= 6; ++i)
    if (model::kDofLabels[i] == label || model::kLoadDofLabels[i] == label) code = i;
  return code;
}

int loadcaselabel(const std::string& label) {
  // -1 marks no match because index 0 is a real load-case type here.
  int t = -1;
  for (int i = 0; i <= 9; ++i)
    if (model::kLoadCaseTypes[i] == label) t = i;
  return t;
}

namespace {

// The count is clamped to 0..capacity, so a count larger than the arrays never drives an index
// past them.
int loadcasesheld(const model::Model& m) { return std::clamp(m.loadcasecount(), 0, loads::loadcasecapacity(m)); }

}  // namespace

int loadcasename(const model::Model& m, const std::string& name) {
  // 0 means no load case of that name; when two share a name, the higher number wins because the
  // loop does not stop.
  int lc = 0;
  for (int i = 1; i <= loadcasesheld(m); ++i)
    if (m.lcname[i] == name) lc = i;
  return lc;
}

std::optional<std::string> badname(const std::string& name) { return model::namerefusal(name); }

namespace {

std::string rowerror(int r, const std::string& what) { return "Row " + std::to_string(r) + ": " + what; }

// A refusal always carries ok false and false in its last field; renumbered is the only place here
// that sets that field true.
Outcome refused(std::string message) { return Outcome{false, std::move(message), false}; }


// What the user typed into (r, c), or nothing.
const std::string* typed(const Cells& cells, int r, int c) {
  // nullptr means the cell was not typed; a present but empty text means the user emptied it,
  // which callers treat differently.
  auto it = cells.find({r, c});
  return it == cells.end() ? nullptr : &it->second;
}

// A column heading without the blanks around it.
std::string trimmed(const std::string& heading) {
  // Headings carry padding, such as " ID ", which would otherwise show up in messages.
  std::string h = heading;
  while (!h.empty() && h.front() == ' ') h.erase(h.begin());
  while (!h.empty() && h.back() == ' ') h.pop_back();
  return h;
}

// Row r and the heading of column c in a message: "Row 3, x: ...".
std::string cellerror(int r, const std::string& heading, const std::string& what) {
  return "Row " + std::to_string(r) + ", " + trimmed(heading) + ": " + what;
}

// A typed number in row r, column `heading`, beyond what its table holds.
Outcome outofrange(int r, const std::string& heading, const std::string& text) {
  return refused(cellerror(r, heading, "the number " + pio::quotedStart(text) + " is out of range"));
}

// A number typed into a cell: an emptied cell is 0; a text that is no
// number is refused, naming the cell, and so (for a single-precision
// table) is a number beyond its range.
struct TypedNumber {
  double value = 0;
  std::optional<Outcome> refusal;
};

TypedNumber typednumber(const std::string& text, int r, const std::string& heading, bool single) {
  // Both bad verdicts give the same refusal built from the reason the parser gave; value is always
  // copied, so callers must test refusal before using value.
  const model::TypedNumber typed = model::typednumber(text, single);
  TypedNumber out;
  out.value = typed.value;
  if (typed.verdict == model::TypedNumber::Verdict::NotANumber)
    out.refusal = refused(cellerror(r, heading, typed.why));
  else if (typed.verdict == model::TypedNumber::Verdict::OutOfRange)
    out.refusal = refused(cellerror(r, heading, typed.why));
  return out;
}

// A whole number 1..count typed for a node or element; 0 when it is none.
int itemnumber(const std::string& text, int count) {
  double v = 0;
  // Anything not a whole number within 1..count gives 0, e.g. "2.5", "0" or count + 1.
  if (!pio::parseNumber(text, v) || v != std::floor(v) || v < 1 || v > count) return 0;
  return static_cast<int>(v);
}

// The rows that hold edited cells, ascending.
std::vector<int> editedrows(const Cells& cells) {
  std::vector<int> rows;
  // Dropping repeats against only the last entry works because the cells iterate by row and then
  // column, so the cells of one row are adjacent.
  for (const auto& [rc, text] : cells)
    if (rows.empty() || rows.back() != rc.first) rows.push_back(rc.first);
  return rows;
}

int groupsheld(const model::Model& m) { return std::clamp(m.groupcount(), 0, groups::groupcapacity(m)); }

// The node a typed text names: a node's name first (the cells show names),
// else its number.
int nodenamed(const model::Model& m, const std::string& text) {
  // Names are searched first, so a node named "5" wins over node number 5; the loop also stops at
  // the end of the name array when it is shorter than the node limit.
  const int n = model::nodelimit(m);
  for (int i = 1; i <= n && i < static_cast<int>(m.nodename.size()); ++i)
    if (!m.nodename[i].empty() && m.nodename[i] == text) return i;
  return itemnumber(text, n);
}

std::string nodelabel(const model::Model& m, int n) {
  // A node without a name shows its number.
  if (n >= 1 && n < static_cast<int>(m.nodename.size()) && !m.nodename[n].empty()) return m.nodename[n];
  return whole(n);
}

// Applies the name rule against names 1..count other than `own`: "*" is
// appended while another one has it.
std::string uniquename(const std::string& name, std::vector<std::string> names, int count, int own) {
  // names arrives as a copy, so clearing the row's own slot keeps a row from clashing with its own
  // name without touching the model.
  if (own >= 0 && own < static_cast<int>(names.size())) names[own].clear();
  return model::freename(name, names, count);
}

// What a store does to the rows of the group, load case or combination
// table (`n` rows before it): whether it adds row n + 1 (refused beyond
// `capacity` with the message `full`), and the names it gives: the current
// row's when it was typed, or it is new, and a new row's default ("prefix"
// and the row number). An empty name takes the default, a taken one the
// name rule; a name the model files cannot hold is refused.
struct NamedRows {
  bool adding = false;
  int count = 0;  // rows after the store
  std::vector<std::pair<int, std::string>> names;
  std::string error;
};

// Only one new row per store: adding is true when the highest typed row (the last key of the cell
// map) is beyond n. Names are taken for at most two rows, the current one and the last row after
// the store; an existing row is named only when column 1 was typed, a new row always. Example: n =
// 3, a value typed in row 4 and current row 2 untyped: adding, count 4, row 2 skipped, row 4 gets
// prefix + "4", passed through the name rule.
NamedRows namedrows(const Cells& cells, int current, int n, int capacity, const char* full, const std::string& prefix,
                    const std::vector<std::string>& names) {
  NamedRows out;
  out.adding = !cells.empty() && cells.rbegin()->first.first > n;
  out.count = out.adding ? n + 1 : n;
  if (out.adding && n + 1 > capacity) {
    out.error = rowerror(n + 1, full);
    return out;
  }
  for (int r : {current, out.count}) {
    // The second pass is skipped when current already equals count, so one row is never named
    // twice.
    if (r < 1 || r > out.count || (!out.names.empty() && out.names.back().first == r)) continue;
    const std::string* t = typed(cells, r, 1);
    if (!t && r <= n) continue;
    std::string text = t ? *t : std::string();
    if (text.empty()) text = prefix + std::to_string(r);
    if (auto bad = badname(text)) {
      out.error = rowerror(r, *bad);
      return out;
    }
    out.names.emplace_back(r, uniquename(text, names, n, r));
  }
  return out;
}

// Deletes item r of a load-case or combination table, which keeps one at
// least; the current number follows.
Outcome removekeepingone(int rows, int r, const char* minimum, const std::function<bool(int)>& remove, int& cur) {
  // One row or fewer is refused with the minimum message. Otherwise the current number moves down
  // when a row above it went and is clamped to 1..rows - 1; e.g. rows 4, current 4, removing 2
  // gives 3; rows 2, current 2, removing 2 gives 1.
  if (rows <= 1) return refused(minimum);
  remove(r);
  if (cur > r) --cur;
  cur = std::clamp(cur, 1, std::max(rows - 1, 1));
  return {};
}

ColumnEditor textbox() { return {EditorKind::Text, {}}; }
ColumnEditor listof(std::vector<std::string> items) { return {EditorKind::List, std::move(items)}; }

std::vector<std::string> labels(const std::array<const char*, 7>& l, int last) {
  // Index 0 of the label tables is skipped; the list holds labels 1..last, so last = 6 gives six
  // entries.
  return std::vector<std::string>(l.begin() + 1, l.begin() + 1 + last);
}

// The items a node or element table lists: the selected ones in the order
// of the selection, or every one 1..count when none of that kind is
// selected.
class Listing {
 public:
  Listing(const std::vector<int>& sel, int count) {
    // sel[0] holds the number of selected items and sel[1..] the items; the number is clamped to
    // what the vector holds. Selected items outside 1..count are dropped, and only an empty
    // selection lists every item 1..count.
    const int selected = sel.empty() ? 0 : std::clamp(sel[0], 0, static_cast<int>(sel.size()) - 1);
    if (selected == 0) all_ = count;
    for (int i = 1; i <= selected; ++i)
      if (sel[i] >= 1 && sel[i] <= count) items_.push_back(sel[i]);
  }
  int rows() const { return all_ > 0 ? all_ : static_cast<int>(items_.size()); }
  // r is 1-based: row r shows item r when all are listed, else the r-th selected item.
  int item(int r) const { return all_ > 0 ? r : items_[r - 1]; }

 private:
  std::vector<int> items_;
  int all_ = 0;
};

// After nodes or elements went: the constraints and loads of what went go
// too, and the loaded results, which name the old numbers.
Outcome renumbered(model::Document& d) {
  // Runs after a node or element renumbering; the returned Outcome has its last field set, unlike
  // a refusal.
  model::deletenodeattrs(d.model);
  model::clearresults(d);
  return Outcome{true, {}, true};
}

// A table on the document's model.
class ModelSheet : public Sheet {
 protected:
  // Holds references, so the document must outlive every sheet made on it.
  explicit ModelSheet(model::Document& d) : d_(d), m_(d.model) {}
  model::Document& d_;
  model::Model& m_;
};

// The node or element table: one row per item of its listing.
class ListedSheet : public ModelSheet {
 public:
  int rows() const override { return list_.rows(); }
  int item(int r) const { return list_.item(r); }

 protected:
  ListedSheet(model::Document& d, const std::vector<int>& sel, int count) : ModelSheet(d), list_(sel, count) {}

 private:
  Listing list_;
};

// ---- nodes ---------------------------------------------------------------------

class NodeSheet : public ListedSheet {
 public:
  // The rows are the selected nodes, or every node up to the node limit when no node is selected.
  explicit NodeSheet(model::Document& d) : ListedSheet(d, d.selection.selnodes, model::nodelimit(d.model)) {}
  Table table() const override { return kNodes; }
  int cols() const override { return 4; }
  std::string heading(int c) const override {
    static const char* h[] = {" ", "ID", "x", "y", "z"};
    return h[c];
  }
  std::string cell(int r, int c) const override {
    const int n = item(r);
    if (c == 1) return nodelabel(m_, n);
    // Columns 2..4 map to coordinates 0..2 (x, y, z) of node n, shown with two decimals.
    return fixed2(m_.nodes(0, n, c - 2));
  }
  std::string edittext(int r, int c) const override {
    // Coordinates are offered for editing in full float precision, not the two decimals shown, so
    // an untouched edit keeps the value.
    return c == 1 ? cell(r, c) : exactsingle(m_.nodes(0, item(r), c - 2));
  }
  ColumnEditor editor(int) const override { return textbox(); }

  // Every edited row beyond the listing becomes a new node numbered after the last one, in row
  // order, whether or not the listing shows all nodes: with 10 nodes and a listing of 3 selected
  // ones, an edit in row 4 makes node 11. New nodes start at (0, 0, 0) with no name; all rows are
  // checked before any is written.
  Outcome store(const Cells& cells, int) override {
    const int count = model::nodelimit(m_);
    struct Change {
      int node;
      std::array<std::optional<float>, 3> xyz;
    };
    std::vector<Change> changes;
    int added = 0;
    for (int r : editedrows(cells)) {
      Change ch{0, {}};
      if (r <= rows()) {
        ch.node = item(r);
      } else {
        ch.node = count + ++added;
        // The new number must fit the coordinate array, the model's node size and the name array,
        // so writing its name later stays in bounds.
        const int capacity = std::min(m_.nodes.ubound1(), m_.sizes().nn);
        if (ch.node > capacity || ch.node >= static_cast<int>(m_.nodename.size()))
          return refused(rowerror(r, "the model holds no more nodes"));
        for (auto& v : ch.xyz) v = 0.0f;
      }
      for (int k = 0; k < 3; ++k)
        if (const std::string* t = typed(cells, r, k + 2)) {
          const TypedNumber v = typednumber(*t, r, heading(k + 2), true);
          if (v.refusal) return *v.refusal;
          ch.xyz[k] = static_cast<float>(v.value);
        }
      changes.push_back(ch);
    }
    // Edit > "Undo" puts the edited nodes back where they were.
    model::recordundo(d_, kUndoEdit);
    // Only the previous coordinates of existing nodes are kept for undo, and they are taken before
    // any coordinate is written.
    model::UndoRecord& u = d_.undo;
    for (const Change& ch : changes)
      if (ch.node <= count) {
        u.nodes.push_back(ch.node);
        u.x.push_back(m_.nodes(0, ch.node, 0));
        u.y.push_back(m_.nodes(0, ch.node, 1));
        u.z.push_back(m_.nodes(0, ch.node, 2));
      }
    for (const Change& ch : changes) {
      for (int k = 0; k < 3; ++k)
        if (ch.xyz[k]) m_.nodes(0, ch.node, k) = *ch.xyz[k];
      if (ch.node > count) m_.nodename[ch.node].clear();
    }
    // Slot (0, 0, 0) of the coordinate array holds the node count.
    if (added > 0) m_.nodes(0, 0, 0) = static_cast<float>(count + added);
    return {};
  }

  // The node goes when no element uses it; the selection names it alone
  // before, and no node after (also when it stays).
  Outcome remove(int r) override {
    // The node is made the only selected one so packnodes considers it alone; stayed reports that
    // it could not go, i.e. an element still uses it.
    const int n = item(r);
    model::Selection& s = d_.selection;
    editing::clearnodes(s);
    editing::appendnode(s, n);
    bool stayed = false;
    const model::NodeMap map = model::packnodes(m_, s.selnodes, stayed);
    if (stayed) {
      editing::clearnodes(s);
      return refused(editing::kNodesStayed);
    }
    // References are renumbered by the map before the nodes move, and the selection is cleared
    // because its numbers are stale afterwards.
    model::renumbernoderefs(m_, map);
    model::movenodes(m_, map);
    editing::clearnodes(s);
    return renumbered(d_);
  }

};

// ---- elements ------------------------------------------------------------------

class ElementSheet : public ListedSheet {
 public:
  // The rows are the selected elements, or every slot up to the slot limit when none is selected.
  explicit ElementSheet(model::Document& d) : ListedSheet(d, d.selection.selelems, model::slotlimit(d.model)) {}
  Table table() const override { return kElements; }
  int cols() const override { return 8; }
  std::string heading(int c) const override {
    static const char* h[] = {" ID ", "ID", "Type", "Node 1", "Node 2", "Node 3", "Node 4", "Group", "Rotate"};
    return h[c];
  }
  std::string cell(int r, int c) const override {
    const int e = item(r);
    // Column 0 of an element row holds its type code; columns 1..4 its nodes.
    const int t = m_.elements(e, 0);
    switch (c) {
      case 1:
        return e < static_cast<int>(m_.elemname.size()) && !m_.elemname[e].empty() ? m_.elemname[e] : whole(e);
      case 2:
        // The type name is shown only when the code lies within both the model's type count and
        // the catalogue bound; otherwise the cell is empty.
        return t >= 0 && t <= m_.neltypes && t <= model::kCatalogueBound ? m_.eltypename[t] : std::string();
      case 7: {
        const int g = m_.elemgroup[e];
        return g >= 1 && g <= groupsheld(m_) ? m_.groupname[g] : std::string();
      }
      case 8:
        // The rotation is stored in radians and shown in degrees.
        return degrees(m_.elemrot[e] * 180 / std::numbers::pi);
      default: {
        const int k = c - 2;
        // Columns 3..6 show nodes 1..4 but only as many as the type has, capped at 4; e.g. a
        // two-node type leaves columns 5 and 6 empty.
        return k <= std::min(m_.typenodes(t), 4) ? nodelabel(m_, m_.elements(e, k)) : std::string();
      }
    }
  }
  std::string edittext(int r, int c) const override {
    // Rotation is offered for editing with 15 significant digits rather than the two decimals
    // shown.
    return c == 8 ? general(m_.elemrot[item(r)] * 180 / std::numbers::pi) : cell(r, c);
  }
  ColumnEditor editor(int c) const override {
    // The ID column takes no editor; type and group columns offer lists of the names this file
    // accepts back.
    if (c == 1) return {EditorKind::None, {}};
    if (c == 2) {
      std::vector<std::string> names;
      for (int t = 1; t <= std::min(m_.neltypes, model::kCatalogueBound); ++t) names.push_back(m_.eltypename[t]);
      return listof(std::move(names));
    }
    if (c == 7) {
      std::vector<std::string> names;
      for (int g = 1; g <= groupsheld(m_); ++g) names.push_back(m_.groupname[g]);
      return listof(std::move(names));
    }
    return textbox();
  }

  // Existing rows start from the element's current values; new rows take slots after the last one,
  // group 1 when any group exists, and no type, so a new row must name a type. Nodes 1..typenodes
  // (at most 4) must be typed or already valid; a rotation typed as 90 becomes pi/2, about 1.5708.
  // Nothing is written until every row passes.
  Outcome store(const Cells& cells, int) override {
    const int slots = model::slotlimit(m_);
    const int nodes = model::nodelimit(m_);
    struct Change {
      int e, type, group;
      std::array<int, 5> nd;
      double rot;
    };
    std::vector<Change> changes;
    int added = 0;
    for (int r : editedrows(cells)) {
      Change ch{};
      if (r <= rows()) {
        ch.e = item(r);
        ch.type = m_.elements(ch.e, 0);
        for (int k = 1; k <= 4; ++k) ch.nd[k] = m_.elements(ch.e, k);
        ch.group = m_.elemgroup[ch.e];
        ch.rot = m_.elemrot[ch.e];
      } else {
        ch.e = slots + ++added;
        // A new slot must fit the element array, the model's element size and the group, rotation
        // and name arrays.
        const int capacity = std::min({m_.elements.ubound0(), m_.sizes().ne, static_cast<int>(m_.elemgroup.size()) - 1,
                                       static_cast<int>(m_.elemrot.size()) - 1, static_cast<int>(m_.elemname.size()) - 1});
        if (ch.e > capacity) return refused(rowerror(r, "the model holds no more elements"));
        ch.group = groupsheld(m_) >= 1 ? 1 : 0;
      }
      if (const std::string* t = typed(cells, r, 2)) {
        ch.type = editing::elementtypecode(m_, *t);
        if (ch.type == 0) return refused(rowerror(r, "no element type is named " + pio::quotedStart(*t)));
      }
      if (ch.type == 0) return refused(rowerror(r, "the element has no type"));
      // Node slots beyond the count of the chosen type are neither checked nor cleared; they keep
      // what they held.
      const int k0 = std::min(m_.typenodes(ch.type), 4);
      for (int k = 1; k <= k0; ++k) {
        if (const std::string* t = typed(cells, r, 2 + k)) {
          ch.nd[k] = nodenamed(m_, *t);
          if (ch.nd[k] == 0) return refused(rowerror(r, "Node " + std::to_string(k) + " " + pio::quotedStart(*t) + " is no node"));
        } else if (ch.nd[k] < 1 || ch.nd[k] > nodes) {
          return refused(rowerror(r, "Node " + std::to_string(k) + " is missing"));
        }
      }
      if (const std::string* t = typed(cells, r, 7)) {
        ch.group = editing::groupcode(m_, *t);
        if (ch.group == 0) return refused(rowerror(r, "no group is named " + pio::quotedStart(*t)));
      }
      if (ch.group == 0) return refused(rowerror(r, "the model has no group"));
      if (const std::string* t = typed(cells, r, 8)) {
        const TypedNumber v = typednumber(*t, r, heading(8), false);
        if (v.refusal) return *v.refusal;
        // Stored in radians, as its file holds it: a number whose angle
        // overflows is refused, not written as one no reader takes.
        ch.rot = v.value * std::numbers::pi / 180;
        if (!pio::writableNumber(ch.rot)) return outofrange(r, heading(8), *t);
      }
      changes.push_back(ch);
    }
    // A new element is marked for the active view, as a pasted one is.
    const int v = std::clamp(d_.viewsets.activeview, 1, 4);
    model::Array2<std::uint8_t>& flags = d_.work.elemviewflag;
    for (const Change& ch : changes) {
      if (ch.e > slots) {
        // A reused slot is cleared before the new element's data is written into it.
        model::clearslot(d_, ch.e);
        if (flags.inbounds(v, ch.e)) {
          flags(v, ch.e) = 1;
          ++d_.viewsets.viewcount[v];
        }
      }
      m_.elements(ch.e, 0) = ch.type;
      for (int k = 1; k <= 4; ++k) m_.elements(ch.e, k) = ch.nd[k];
      m_.elemgroup[ch.e] = ch.group;
      m_.elemrot[ch.e] = ch.rot;
    }
    // Slot (0, 0) holds the element slot count.
    if (added > 0) m_.elements(0, 0) = slots + added;
    return {};
  }

  // The element alone goes (its nodes stay); the later slots move down.
  Outcome remove(int r) override {
    const int e = item(r);
    // Type 0 marks the slot empty; packelements then closes the gap, which shifts later numbers,
    // hence the cleared selection and renumbered.
    m_.elements(e, 0) = 0;
    model::packelements(d_);
    editing::clearelems(d_.selection);
    return renumbered(d_);
  }

};

// ---- groups --------------------------------------------------------------------

class GroupSheet : public ModelSheet {
 public:
  // refs point at group numbers held elsewhere; after a deletion each is shifted like the current
  // group. The pointers must stay valid while the sheet lives.
  GroupSheet(model::Document& d, std::vector<int*> refs) : ModelSheet(d), refs_(std::move(refs)) {}
  Table table() const override { return kGroups; }
  int rows() const override { return groupsheld(m_); }
  int cols() const override { return 13; }
  std::string heading(int c) const override {
    static const char* h[] = {" Name ",          "Name",             "E Modulus", "Poisson ratio", "Specific Mass",
                              "Thickness | Area", "Stress condition", "Section rotation", "I xx",      "W xx",
                              "I yy",            "W yy",             "I zz",      "W zz"};
    return h[c];
  }
  // Column c shows group property c - 1, so columns 2..13 hold properties 1..12.
  std::string cell(int r, int c) const override { return c == 1 ? m_.groupname[r] : exp2(m_.groupprop(r, c - 1)); }
  std::string edittext(int r, int c) const override { return c == 1 ? cell(r, c) : general(m_.groupprop(r, c - 1)); }
  ColumnEditor editor(int) const override { return textbox(); }

  // Names come from namedrows with the "GR " default. Every typed cell in columns 2 and up, in any
  // row up to the new count, is parsed before writing. A new group has its properties, 6 x 6
  // matrix and name zeroed first; names and properties are written after that, so the clearing
  // never erases what was typed.
  Outcome store(const Cells& cells, int current) override {
    const int n = rows();
    const NamedRows nr = namedrows(cells, current, n, groups::groupcapacity(m_), groups::kMaximumGroups, "GR ", m_.groupname);
    if (!nr.error.empty()) return refused(nr.error);
    const bool adding = nr.adding;
    const int count = nr.count;
    std::vector<std::pair<std::pair<int, int>, double>> props;
    for (const auto& [rc, text] : cells)
      if (rc.first <= count && rc.second >= 2) {
        const TypedNumber v = typednumber(text, rc.first, heading(rc.second), false);
        if (v.refusal) return *v.refusal;
        props.push_back({rc, v.value});
      }
    if (adding) {
      const int g = n + 1;
      for (int k = 1; k <= model::kGroupProperties; ++k) m_.groupprop(g, k) = 0;
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) m_.groupmatrix(g, i, j) = 0;
      m_.groupname[g].clear();
      // Property slot (0, 0) holds the group count.
      m_.groupprop(0, 0) = g;
    }
    for (const auto& [r, name] : nr.names) m_.groupname[r] = name;
    for (const auto& [rc, v] : props) m_.groupprop(rc.first, rc.second - 1) = v;
    return {};
  }

  Outcome remove(int r) override {
    // Each refusal has its own message; a missing group is refused with none.
    switch (groups::deletegroup(m_, r)) {
      case groups::GroupDelete::InUse: return refused(groups::kGroupInUse);
      case groups::GroupDelete::LastGroup: return refused(groups::kOneGroupMinimum);
      case groups::GroupDelete::NoGroup: return refused({});
      case groups::GroupDelete::Deleted: break;
    }
    for (int* ref : refs_) groups::shiftgroupref(*ref, r);
    groups::shiftgroupref(d_.current.curgroup, r);
    return {};
  }

 private:
  std::vector<int*> refs_;
};

// ---- constraints ---------------------------------------------------------------

class ConstraintSheet : public ModelSheet {
 public:
  explicit ConstraintSheet(model::Document& d) : ModelSheet(d) {}
  Table table() const override { return kConstraints; }
  int capacity() const {
    // The row limit is the smallest of the model's constraint size and the three arrays, whose
    // index 0 is unused.
    return std::min({m_.sizes().nbc, static_cast<int>(m_.consnode.size()) - 1, static_cast<int>(m_.consdof.size()) - 1,
                     static_cast<int>(m_.consval.size()) - 1});
  }
  int rows() const override { return std::clamp(m_.ncons, 0, capacity()); }
  int cols() const override { return 3; }
  std::string heading(int c) const override {
    static const char* h[] = {" ID ", "Node", "Dir", "value"};
    return h[c];
  }
  std::string cell(int r, int c) const override {
    if (c == 1) return general(m_.consnode[r]);
    if (c == 2) return m_.consdof[r] >= 1 && m_.consdof[r] <= 6 ? model::kDofLabels[m_.consdof[r]] : std::string();
    return exp2(m_.consval[r]);
  }
  // Only the value is offered in full float precision; node and direction edit as shown.
  std::string edittext(int r, int c) const override { return c == 3 ? exactsingle(m_.consval[r]) : cell(r, c); }
  ColumnEditor editor(int c) const override { return c == 2 ? listof(labels(model::kDofLabels, 6)) : textbox(); }

  Outcome store(const Cells& cells, int) override {
    const int n = rows();
    struct Change {
      int i, node, dof;
      float val;
    };
    std::vector<Change> changes;
    for (int r : editedrows(cells)) {
      // A fresh row is stored at index r itself and raises ncons to r; its node must be typed, the
      // direction defaults to the first one and the value to 0.
      const bool fresh = r > n;
      if (fresh && r > capacity()) return refused(rowerror(r, "the model holds no more constraints"));
      Change ch{r, fresh ? 0 : m_.consnode[r], fresh ? 1 : m_.consdof[r], fresh ? 0.0f : m_.consval[r]};
      if (const std::string* t = typed(cells, r, 1)) {
        ch.node = itemnumber(*t, model::nodelimit(m_));
        if (ch.node == 0) return refused(rowerror(r, pio::quotedStart(*t) + " is no node"));
      } else if (fresh) {
        return refused(rowerror(r, "the node is missing"));
      }
      // An empty direction typed in a fresh row keeps the default instead of being refused.
      if (const std::string* t = typed(cells, r, 2); t && !(fresh && t->empty())) {
        ch.dof = labeltonum(*t);
        if (ch.dof == 0) return refused(rowerror(r, "no direction is named " + pio::quotedStart(*t)));
      }
      if (const std::string* t = typed(cells, r, 3)) {
        const TypedNumber v = typednumber(*t, r, heading(3), true);
        if (v.refusal) return *v.refusal;
        ch.val = static_cast<float>(v.value);
      }
      changes.push_back(ch);
    }
    // The duplicate check runs over the existing and edited rows together before anything is
    // written.
    if (const std::optional<std::string> twice = heldtwice(changes, n)) return refused(*twice);
    for (const Change& ch : changes) {
      m_.consnode[ch.i] = ch.node;
      m_.consdof[ch.i] = ch.dof;
      m_.consval[ch.i] = ch.val;
      m_.ncons = std::max(m_.ncons, ch.i);
    }
    return {};
  }

  // A node's freedom that two rows would hold, one of them edited: the
  // files hold one constraint per node and freedom (both programs refuse a
  // freedom given twice with two values), so the model would not open
  // again once saved.
  template <class Change>
  std::optional<std::string> heldtwice(const std::vector<Change>& changes, int n) const {
    // Builds the node and direction of every row as the store would leave them, then files each
    // pair under key node * 8 + direction, unique for directions 1..6. A repeat counts only when
    // one of the two rows was edited, so older duplicates do not block a store; the message names
    // the edited row. Example: row 2 holds node 5 in direction 1 and row 4 is edited to the same:
    // key 41 is found at row 2, so row 4 is refused, naming row 2.
    int last = n;
    for (const Change& ch : changes) last = std::max(last, ch.i);
    std::vector<int> node(static_cast<std::size_t>(last) + 1, 0), dof(node), edited(node);
    for (int i = 1; i <= n; ++i) node[i] = m_.consnode[i], dof[i] = m_.consdof[i];
    for (const Change& ch : changes) node[ch.i] = ch.node, dof[ch.i] = ch.dof, edited[ch.i] = 1;
    std::unordered_map<long long, int> first;
    first.reserve(static_cast<std::size_t>(last));
    for (int i = 1; i <= last; ++i) {
      // Rows without a node, such as unwritten ones past n, take no part.
      if (node[i] < 1) continue;
      const auto [at, fresh] = first.try_emplace(static_cast<long long>(node[i]) * 8 + dof[i], i);
      if (fresh || !(edited[i] || edited[at->second])) continue;
      const int row = edited[i] ? i : at->second, other = edited[i] ? at->second : i;
      const std::string freedom = dof[i] >= 1 && dof[i] <= 6 ? model::kDofLabels[dof[i]] : std::to_string(dof[i]);
      return rowerror(row, "node " + std::to_string(node[i]) + " is held in " + freedom + " by row " +
                               std::to_string(other) + " already");
    }
    return std::nullopt;
  }

  Outcome remove(int r) override {
    const int n = rows();
    // Later rows move up one place; the caller keeps r within 1..n.
    for (int i = r; i < n; ++i) {
      m_.consnode[i] = m_.consnode[i + 1];
      m_.consdof[i] = m_.consdof[i + 1];
      m_.consval[i] = m_.consval[i + 1];
    }
    m_.ncons = n - 1;
    return {};
  }

};

// ---- load cases ----------------------------------------------------------------

class LoadcaseSheet : public ModelSheet {
 public:
  explicit LoadcaseSheet(model::Document& d) : ModelSheet(d) {}
  Table table() const override { return kLoadcases; }
  int rows() const override { return loadcasesheld(m_); }
  int cols() const override { return 7; }
  std::string heading(int c) const override {
    static const char* h[] = {" ID ", "Name", "Type", "value1", "value2", "value3", "value4", "value5"};
    return h[c];
  }
  std::string cell(int r, int c) const override {
    if (c == 1) return m_.lcname[r];
    // The type column shows the name of the kind that the stored type code maps to.
    if (c == 2) return model::loadcasekind(m_.lctype[r]).name;
    // Columns 3..7 show parameters 0..4.
    return general(m_.lcparam(r, c - 3));
  }
  ColumnEditor editor(int c) const override {
    if (c != 2) return textbox();
    return listof(std::vector<std::string>(model::kLoadCaseTypes.begin(), model::kLoadCaseTypes.end()));
  }

  // Names come from namedrows with the "LC " default. Types are read only from edited rows, and an
  // empty type typed in a new row is ignored; parameters of every typed cell in columns 3 and up
  // are parsed. A new load case is added and its five parameters zeroed before the typed values
  // are written.
  Outcome store(const Cells& cells, int current) override {
    const int n = rows();
    const NamedRows nr = namedrows(cells, current, n, loads::loadcasecapacity(m_), loads::kMaximumLoadcases, "LC ", m_.lcname);
    if (!nr.error.empty()) return refused(nr.error);
    const bool adding = nr.adding;
    const int count = nr.count;
    std::map<int, int> types;
    for (int r : editedrows(cells))
      if (const std::string* t = typed(cells, r, 2); t && !(r > n && t->empty())) {
        const int type = loadcaselabel(*t);
        if (type < 0) return refused(rowerror(r, "no load case type is named " + pio::quotedStart(*t)));
        types[r] = type;
      }
    std::vector<std::pair<std::pair<int, int>, double>> params;
    for (const auto& [rc, text] : cells)
      if (rc.first <= count && rc.second >= 3) {
        const TypedNumber v = typednumber(text, rc.first, heading(rc.second), true);
        if (v.refusal) return *v.refusal;
        params.push_back({rc, v.value});
      }
    if (adding) {
      loads::addloadcase(m_);  // no loads and no factors of its own yet
      for (int k = 0; k <= 4; ++k) m_.lcparam(count, k) = 0;
    }
    for (const auto& [r, name] : nr.names) m_.lcname[r] = name;
    for (const auto& [r, type] : types) m_.lctype[r] = type;
    for (const auto& [rc, v] : params) m_.lcparam(rc.first, rc.second - 3) = v;
    return {};
  }

  Outcome remove(int r) override {
    // At least one load case must stay; the current load case number follows the deletion.
    return removekeepingone(rows(), r, loads::kOneLoadcaseMinimum,
                            [this](int c) { return loads::deleteloadcase(m_, c); }, d_.current.curloadcase);
  }

};

// ---- load combinations ---------------------------------------------------------

class CombinationSheet : public ModelSheet {
 public:
  explicit CombinationSheet(model::Document& d) : ModelSheet(d) {}
  Table table() const override { return kCombinations; }
  int rows() const override { return loads::combinationsheld(m_); }
  // One factor column per load case, cut to the factor array's width; column c holds the factor of
  // load case c - 1 and is headed by its name.
  int cols() const override { return 1 + std::min(loadcasesheld(m_), m_.combfactor.ubound1()); }
  std::string heading(int c) const override {
    if (c == 0) return " ID ";
    return c == 1 ? "Name" : m_.lcname[c - 1];
  }
  std::string cell(int r, int c) const override {
    return c == 1 ? m_.combname[r] : generalsingle(m_.combfactor(r, c - 1));
  }
  ColumnEditor editor(int) const override { return textbox(); }

  // Factors are parsed as single precision and stored as floats. A new combination gets all
  // factors zeroed and its name cleared before typed names and factors are written; factor slot
  // (0, 0) holds the combination count.
  Outcome store(const Cells& cells, int current) override {
    const int n = rows();
    const int capacity = std::min(m_.combfactor.ubound0(), static_cast<int>(m_.combname.size()) - 1);
    const NamedRows nr = namedrows(cells, current, n, capacity, loads::kMaximumCombinations, "LCOMB ", m_.combname);
    if (!nr.error.empty()) return refused(nr.error);
    const bool adding = nr.adding;
    const int count = nr.count;
    std::vector<std::pair<std::pair<int, int>, float>> factors;
    for (const auto& [rc, text] : cells)
      if (rc.first <= count && rc.second >= 2) {
        const TypedNumber v = typednumber(text, rc.first, heading(rc.second), true);
        if (v.refusal) return *v.refusal;
        factors.push_back({{rc.first, rc.second - 1}, static_cast<float>(v.value)});
      }
    if (adding) {
      for (int l = 0; l <= m_.combfactor.ubound1(); ++l) m_.combfactor(count, l) = 0;
      m_.combname[count].clear();
      m_.combfactor(0, 0) = static_cast<float>(count);
    }
    for (const auto& [r, name] : nr.names) m_.combname[r] = name;
    for (const auto& [rc, v] : factors) m_.combfactor(rc.first, rc.second) = v;
    return {};
  }

  Outcome remove(int r) override {
    // At least one combination must stay; the current combination number follows.
    return removekeepingone(rows(), r, loads::kOneCombinationMinimum,
                            [this](int c) { return loads::deletecombination(m_, c); }, d_.current.curcomb);
  }

};

// ---- nodal and element loads ---------------------------------------------------

// One load of either list: load case, node or element, direction, value.
struct Load {
  int lc, item, dir;
  float value;
};

class LoadSheet : public ModelSheet {
 public:
  // Flattens the per-load-case lists into one row list, load case 1 first and each case's loads in
  // stored order; the copy is taken here, so the sheet must be remade after a change.
  LoadSheet(model::Document& d, bool elements) : ModelSheet(d), elements_(elements) {
    for (int lc = 1; lc <= loadcasesheld(m_); ++lc)
      for (int j = 1; j <= entries(lc); ++j) rows_.push_back(get(lc, j));
  }
  Table table() const override { return elements_ ? kElementLoads : kNodalLoads; }
  int rows() const override { return static_cast<int>(rows_.size()); }
  int cols() const override { return 4; }
  std::string heading(int c) const override {
    static const char* h[] = {" ID ", "Loadcase", "Node", "Dir", "value"};
    // The element-load table heads its item column "Elem"; otherwise the headings are shared.
    return c == 2 && elements_ ? "Elem" : h[c];
  }
  std::string cell(int r, int c) const override {
    const Load& l = rows_[r - 1];
    switch (c) {
      case 1: return m_.lcname[l.lc];
      case 2: return number8(l.item);
      case 3: return l.dir >= 1 && l.dir <= 6 ? model::kLoadDofLabels[l.dir] : std::string();
      default: return exp2(l.value);
    }
  }
  std::string edittext(int r, int c) const override { return c == 4 ? exactsingle(rows_[r - 1].value) : cell(r, c); }
  ColumnEditor editor(int c) const override {
    if (c == 1) {
      std::vector<std::string> names;
      for (int lc = 1; lc <= loadcasesheld(m_); ++lc) names.push_back(m_.lcname[lc]);
      return listof(std::move(names));
    }
    if (c == 3) return listof(labels(model::kLoadDofLabels, dirs()));
    return textbox();
  }

  // Works on a copy of the rows, so a refusal leaves the model untouched; fresh rows start in load
  // case 1, direction 1, value 0, and must be given an item. An empty load case or direction typed
  // in a fresh row keeps the default.
  Outcome store(const Cells& cells, int) override {
    std::vector<Load> all = rows_;
    const int n = rows();
    const int items = elements_ ? model::slotlimit(m_) : model::nodelimit(m_);
    for (int r : editedrows(cells)) {
      const bool fresh = r > n;
      if (fresh) all.push_back(Load{1, 0, 1, 0.0f});
      Load& l = all[r - 1];
      if (const std::string* t = typed(cells, r, 1); t && !(fresh && t->empty())) {
        l.lc = loadcasename(m_, *t);
        if (l.lc == 0) return refused(rowerror(r, "no load case is named " + pio::quotedStart(*t)));
      }
      // Catches the default load case 1 when the model holds no load case.
      if (l.lc > loadcasesheld(m_)) return refused(rowerror(r, "the model has no load case"));
      if (const std::string* t = typed(cells, r, 2)) {
        l.item = itemnumber(*t, items);
        // An element load needs an occupied slot; a slot of type 0 is treated as no element.
        if (l.item > 0 && elements_ && m_.elements(l.item, 0) == 0) l.item = 0;
        if (l.item == 0)
          return refused(rowerror(r, pio::quotedStart(*t) + (elements_ ? " is no element" : " is no node")));
      } else if (fresh) {
        return refused(rowerror(r, elements_ ? "the element is missing" : "the node is missing"));
      }
      if (const std::string* t = typed(cells, r, 3); t && !(fresh && t->empty())) {
        l.dir = labeltonum(*t);
        // Element loads accept directions 1..3 only, nodal loads 1..6.
        if (l.dir == 0 || l.dir > dirs()) return refused(rowerror(r, "no direction is named " + pio::quotedStart(*t)));
      }
      if (const std::string* t = typed(cells, r, 4)) {
        const TypedNumber v = typednumber(*t, r, heading(4), true);
        if (v.refusal) return *v.refusal;
        l.value = static_cast<float>(v.value);
      }
    }
    // Rebuilding regroups the rows, so a row moved to another load case lands in that case's list.
    return rebuild(all);
  }

  Outcome remove(int r) override {
    std::vector<Load> all = rows_;
    all.erase(all.begin() + (r - 1));
    return rebuild(all);
  }

 private:
  int dirs() const { return elements_ ? 3 : 6; }
  // The per-load-case limit is the model's constraint size cut to the arrays of the chosen list.
  int capacity() const {
    return std::min(m_.sizes().nbc, elements_ ? m_.elemloads.ubound1() : std::min({m_.loadnode.ubound1(), m_.loaddof.ubound1(),
                                                                                     m_.loadval.ubound1()}));
  }
  int entries(int lc) const {
    // Entry 0 of each load case holds its load count, stored as a float in the element-load array.
    const int k = elements_ ? static_cast<int>(m_.elemloads(lc, 0, 0)) : m_.loadnode(lc, 0);
    return std::clamp(k, 0, capacity());
  }
  Load get(int lc, int j) const {
    if (elements_)
      return Load{lc, static_cast<int>(m_.elemloads(lc, j, 0)), static_cast<int>(m_.elemloads(lc, j, 1)),
                  m_.elemloads(lc, j, 2)};
    return Load{lc, m_.loadnode(lc, j), m_.loaddof(lc, j), m_.loadval(lc, j)};
  }
  // Every list rebuilt from the rows, each load case's loads in row order;
  // refused, with nothing changed, when a load case would overflow.
  Outcome rebuild(const std::vector<Load>& all) {
    const int cases = loadcasesheld(m_);
    std::vector<int> count(cases + 1, 0);
    for (std::size_t i = 0; i < all.size(); ++i)
      if (++count[all[i].lc] > capacity())
        return refused(rowerror(static_cast<int>(i) + 1, "load case " + m_.lcname[all[i].lc] + " holds no more loads"));
    std::fill(count.begin(), count.end(), 0);
    for (const Load& l : all) {
      const int j = ++count[l.lc];
      if (elements_) {
        m_.elemloads(l.lc, j, 0) = static_cast<float>(l.item);
        m_.elemloads(l.lc, j, 1) = static_cast<float>(l.dir);
        m_.elemloads(l.lc, j, 2) = l.value;
      } else {
        m_.loadnode(l.lc, j) = l.item;
        m_.loaddof(l.lc, j) = l.dir;
        m_.loadval(l.lc, j) = l.value;
      }
    }
    for (int lc = 1; lc <= cases; ++lc) {
      if (elements_)
        m_.elemloads(lc, 0, 0) = static_cast<float>(count[lc]);
      else
        m_.loadnode(lc, 0) = count[lc];
    }
    return {};
  }

  bool elements_;
  std::vector<Load> rows_;
};

}  // namespace

// Any table value not listed makes the combination sheet; only the group sheet receives the group
// references.
std::unique_ptr<Sheet> makesheet(Table t, model::Document& d, const std::vector<int*>& grouprefs) {
  switch (t) {
    case kNodes: return std::make_unique<NodeSheet>(d);
    case kElements: return std::make_unique<ElementSheet>(d);
    case kGroups: return std::make_unique<GroupSheet>(d, grouprefs);
    case kConstraints: return std::make_unique<ConstraintSheet>(d);
    case kLoadcases: return std::make_unique<LoadcaseSheet>(d);
    case kNodalLoads: return std::make_unique<LoadSheet>(d, false);
    case kElementLoads: return std::make_unique<LoadSheet>(d, true);
    default: return std::make_unique<CombinationSheet>(d);
  }
}

// ---- the two panes -------------------------------------------------------------

Grid::Grid(model::Document& d, std::vector<int*> grouprefs) : doc(d), grouprefs_(std::move(grouprefs)) {}

// Remakes the sheet so that sheets which copy model state at construction show the current model.
void Grid::show(int g) { sheet[g] = makesheet(static_cast<Table>(table[g]), doc, grouprefs_); }

void Grid::choose(int g, int t) {
  // Switching pane 1 to another table drops its typed cells, which belong to the old table; pane 0
  // keeps none.
  if (g == 1 && t != table[1]) {
    cells_.clear();
    appended_ = false;
  }
  table[g] = t;
  show(g);
}

void Grid::open() {
  model::Selection& s = doc.selection;
  // When only elements are selected, their nodes are selected too, so the node table lists the
  // nodes of those elements.
  if (editing::elemcount(s) > 0 && editing::nodecount(s) == 0) editing::selnodesofelems(s, doc.model);
  show(0);
  show(1);
}

int Grid::gridrows(int g) const {
  const int n = sheet[g] ? sheet[g]->rows() : 0;
  // Pane 1 adds one empty row for typing a new item, and one more after appendrow.
  return g == 0 ? n : n + (appended_ ? 1 : 0) + 1;
}

std::string Grid::text(int g, int r, int c) const {
  // Pane 1 shows typed but unstored text over the model's value; cells outside the sheet, such as
  // new rows, are empty.
  if (g == 1) {
    auto it = cells_.find({r, c});
    if (it != cells_.end()) return it->second;
  }
  if (r < 1 || r > sheet[g]->rows() || c < 1 || c > sheet[g]->cols()) return {};
  return sheet[g]->cell(r, c);
}

// Editing happens only in pane 1, so only its typed cells and sheet are consulted.
std::string Grid::edittext(int r, int c) const {
  auto it = cells_.find({r, c});
  if (it != cells_.end()) return it->second;
  if (r < 1 || r > sheet[1]->rows() || c < 1 || c > sheet[1]->cols()) return {};
  return sheet[1]->edittext(r, c);
}

std::string Grid::rowheading(int g, int r) const {
  if (g == 1 && isnewrow(r)) return "New";
  return std::to_string(r);
}

void Grid::appendrow() { appended_ = true; }

void Grid::discard() {
  cells_.clear();
  appended_ = false;
}

// Every cell of the rectangle, clipped to rows 1..last and the sheet's columns, gets the text,
// both in the waiting cells and in the set typed now; e.g. a paste into rows 2..4 of column 3
// fills three cells. The sheet then stores all waiting cells together.
Outcome Grid::store(int r1, int r2, int c1, int c2, const std::string& text, int current) {
  const int last = gridrows(1) - 1;  // the "New" row is never stored
  Cells typednow;
  for (int r = std::max(r1, 1); r <= std::min(r2, last); ++r)
    for (int c = std::max(c1, 1); c <= std::min(c2, sheet[1]->cols()); ++c) typednow[{r, c}] = cells_[{r, c}] = text;
  // The current row is kept within the storable rows.
  current = std::min(current, last);
  Outcome out = sheet[1]->store(cells_, current);
  // Refused for a cell typed before (still waiting to be put right), the
  // store says so only when what was typed now would be stored: a value
  // just typed that cannot be is the one the refusal names. The cells just
  // typed are tried alone on a copy of the document.
  if (!out.ok && !typednow.empty() && cells_.size() > typednow.size()) {
    // The trial runs on a copy of the document, so the model itself is not written by it; its
    // refusal replaces the first one only when it carries a message.
    model::Document trial = doc;
    const std::unique_ptr<Sheet> s = makesheet(static_cast<Table>(table[1]), trial);
    const Outcome alone = s->store(typednow, current);
    if (!alone.ok && !alone.message.empty()) out = alone;
  }
  return settle(out);
}

bool Grid::unstored() const { return !cells_.empty(); }

// Lists the waiting cells by row with their trimmed headings, e.g. "row 3 (x, y), row 5 (Node)",
// relying on the cells iterating by row then column.
std::string Grid::unstoredcells() const {
  std::string out;
  int row = 0;
  for (const auto& [rc, text] : cells_) {
    const std::string h = trimmed(sheet[1] && rc.second <= sheet[1]->cols() ? sheet[1]->heading(rc.second) : "");
    if (rc.first != row) {
      if (row != 0) out += "), ";
      out += "row " + std::to_string(rc.first) + " (" + h;
      row = rc.first;
    } else {
      out += ", " + h;
    }
  }
  if (row != 0) out += ")";
  return out;
}

Outcome Grid::remove(int r) {
  // Rows outside the sheet, the new rows included, are refused with no message and nothing is
  // rebuilt.
  if (r < 1 || r > sheet[1]->rows()) return Outcome{false, {}, false};
  return settle(sheet[1]->remove(r));
}

Outcome Grid::settle(Outcome out) {
  // Only a success drops the typed cells and marks the model changed; both panes are rebuilt in
  // either case, so after a refusal the waiting cells stay and still show over the model.
  if (out.ok) {
    discard();
    doc.model.modelchanged = 1;
  }
  show(0);
  show(1);
  return out;
}

}  // namespace grid
