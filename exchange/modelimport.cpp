/*
 * Shared steps of the foreign-model readers and writers: capacity checks against the model's
 * tables, storing an ImportedModel, merging coincident nodes, notices and text splitting.
 * readforeign reads a whole file and hands its text to a format's reader. That reader builds an
 * ImportedModel and passes it to finishimport, which first merges coincident nodes
 * (mergecoincident over coincidentpoints) and then calls storeimport. storeimport checks every
 * capacity and reference before it writes anything, so a refused file leaves the model as it was.
 * Writers put each file through writeexport, which turns a failed write into the result's message.
 */
#include "exchange/modelimport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <unordered_set>

#include "editing/spatialhash.h"
#include "model/sizecheck.h"
#include "model/startup.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"

namespace exchange {

namespace {

// A count in a capacity message: at most the largest int, as the model's
// counts are.
long long shown(long long count) { return std::min<long long>(count, INT32_MAX); }

}  // namespace

// Node numbers start at 1, so n nodes fit when the highest node index, ubound1, is at least n.
std::string noderoom(const model::Model& m, long long n) {
  return n <= m.nodes.ubound1() ? std::string() : model::toolargemessage("nodes", shown(n));
}
std::string slotroom(const model::Model& m, long long e) {
  return e <= m.elements.ubound0() ? std::string() : model::toolargemessage("elements", shown(e));
}
std::string grouproom(const model::Model& m, long long g) {
  return g <= m.groupprop.ubound0() ? std::string() : model::groupsmessage(shown(g));
}
std::string fixedroom(const model::Model& m, long long count) {
  // One bound serves both constraints and loads: the constraint slots minus the unused slot 0, or
  // the load table's highest index, whichever is smaller. For example, 501 constraint slots and a
  // load bound of 300 give 300.
  const long long room = std::min<long long>(static_cast<long long>(m.consnode.size()) - 1, m.loadnode.ubound1());
  return count <= room ? std::string() : model::toolargemessage("constraints", shown(count));
}

ExchangeResult storeimport(model::Document& d, const ImportedModel& im) {
  model::Model& m = d.model;
  ExchangeResult r;
  const int nn = im.nodecount(), ne = im.slotcount(), ng = im.groupcount();
  // Every check runs before the first write. The first one that fails returns with ok false and
  // its message, and nothing in the model has changed.
  for (const std::string& room : {noderoom(m, nn), slotroom(m, ne), grouproom(m, ng),
                                  fixedroom(m, static_cast<long long>(im.constraints.size())),
                                  fixedroom(m, static_cast<long long>(im.loads.size()))})
    if (!room.empty()) {
      r.message = room;
      return r;
    }
  // Nodal loads are written into load case 1, so the load table needs a first index of at least 1.
  if (!im.loads.empty() && m.loadnode.ubound0() < 1) {
    r.message = "Error: the model has no load case for the nodal loads.";
    return r;
  }
  // Node 0 passes; a negative number or one beyond the node count is refused.
  for (int e = 1; e <= ne; ++e)
    for (int n : im.elements[e].nodes)
      if (n < 0 || n > nn) {
        r.message = "Element " + std::to_string(e) + " names node " + std::to_string(n) +
                    ", which the file does not define.";
        return r;
      }
  for (int n = 1; n <= nn; ++n) {
    const ImportedModel::Node& p = im.nodes[n];
    // A NaN or infinite coordinate is refused along with its node's name, when it has one.
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) continue;
    // A saved model could not be read again.
    r.message = "Node " + std::to_string(n) + (p.name.empty() ? "" : " (" + p.name + ")") +
                " has a coordinate beyond what a model holds (about 3.4E+38).";
    return r;
  }
  for (const auto* list : {&im.constraints, &im.loads})
    for (const ImportedModel::Fixed& f : *list)
      if (f.node < 1 || f.node > nn || f.dof < 1 || f.dof > 6) {
        r.message = "A constraint or load names node " + std::to_string(f.node) +
                    ", which the file does not define.";
        return r;
      }

  // Each node is stored at slot (0, n); its coordinate system goes in column 3 and the count, as a
  // float, in nodes(0, 0, 0).
  for (int n = 1; n <= nn; ++n) {
    const ImportedModel::Node& p = im.nodes[n];
    m.nodes(0, n, 0) = p.x;
    m.nodes(0, n, 1) = p.y;
    m.nodes(0, n, 2) = p.z;
    m.nodes(0, n, 3) = p.system;
    m.nodename[n] = p.name;
  }
  m.nodes(0, 0, 0) = static_cast<float>(nn);

  // Both flags are worked out again from the imported types: a 2-node type sets the line flag,
  // more nodes the area flag. Empty slots (type 0) are still stored but set no flag.
  m.haslineelems = false;
  m.hasareaelems = false;
  for (int e = 1; e <= ne; ++e) {
    const ImportedModel::Element& el = im.elements[e];
    m.elements(e, 0) = el.type;
    for (int k = 0; k < 4; ++k) m.elements(e, k + 1) = el.nodes[k];
    m.elemgroup[e] = el.group;
    m.elemname[e] = el.name;
    for (int end = 0; end < 2; ++end)
      for (int f = 0; f < 6; ++f) m.endrelease(e, end + 1, f + 1) = el.released[end][f] ? 1.0f : 0.0f;
    if (el.type == 0) continue;
    const int count = m.typenodes(el.type);
    if (count == 2) m.haslineelems = true;
    if (count > 2) m.hasareaelems = true;
  }
  m.elements(0, 0) = ne;

  // Imported groups start at number 2, so im.groups[0] becomes group 2 and group 1 keeps what the
  // model had. A group without defaults gets every property set to 0.
  for (int g = 2; g <= ng; ++g) {
    const ImportedModel::Group& grp = im.groups[g - 2];
    m.groupname[g] = pio::quotableText(grp.name);
    if (grp.defaults)
      model::setdefaultgroup(m, g);
    else
      for (int k = 1; k <= m.groupprop.ubound1(); ++k) m.groupprop(g, k) = 0;
  }
  m.groupprop(0, 0) = ng;

  // The imported constraints replace the model's. The merge that follows counts those that held a
  // freedom already held, and the value given last is the one kept.
  m.ncons = static_cast<int>(im.constraints.size());
  for (int i = 1; i <= m.ncons; ++i) {
    const ImportedModel::Fixed& f = im.constraints[i - 1];
    m.consnode[i] = f.node;
    m.consdof[i] = f.dof;
    m.consval[i] = f.value;
  }
  r.repeatedconstraints = model::mergerepeatedconstraints(m);
  // Loads go into case 1 from index 1, with their count in loadnode(1, 0) and nloads. When the
  // file has none, the model's loads stay as they were.
  if (!im.loads.empty()) {
    const int nl = static_cast<int>(im.loads.size());
    for (int j = 1; j <= nl; ++j) {
      const ImportedModel::Fixed& f = im.loads[j - 1];
      m.loadnode(1, j) = f.node;
      m.loaddof(1, j) = f.dof;
      m.loadval(1, j) = f.value;
    }
    m.loadnode(1, 0) = nl;
    m.nloads = nl;
  }
  // A negative dofmode leaves the model's mode unchanged.
  if (im.dofmode >= 0) m.dofmode = im.dofmode;
  m.modelchanged = 1;
  d.results.resultsloaded = false;
  r.ok = true;
  return r;
}

ExchangeResult readforeign(model::Document& d, const std::filesystem::path& file, TextReader read) {
  std::string text;
  // A file far larger than a model file may be is not read.
  if (const std::string large = model::oversizedfile(file, file.extension().string(), d.model.sized); !large.empty()) {
    ExchangeResult r;
    r.message = "Model load error: " + large;
    return r;
  }
  if (!pio::readWholeFile(file, text)) {
    ExchangeResult r;
    r.message = "Model load error: " + file.string() + " cannot be read.";
    return r;
  }
  return read(d, text, file.string());
}

// The extension is appended, not swapped: base "beam" with ".ppo" gives "beam.ppo". On failure ok
// is set false and false is returned, so the caller stops writing.
bool writeexport(ExchangeResult& r, const std::filesystem::path& base, const char* ext, const std::string& text,
                 const std::string& what) {
  std::filesystem::path file = base;
  file += ext;
  std::string error;
  if (pio::atomicWrite(file, text, &error)) return true;
  r.ok = false;
  r.message = what + " " + file.string() + " could not be written (" + error + "). Model Not saved.";
  return false;
}

// Nodes are numbered from 1 and slot 0 of x, y and z is unused. The numbering starts as the
// identity; it stays so with fewer than 2 nodes or a tolerance that is not a finite number above 0
// (NaN fails `tol > 0`).
Coincident coincidentpoints(const std::vector<float>& x, const std::vector<float>& y,
                            const std::vector<float>& z, const std::vector<std::array<int, 4>>& elements,
                            double tol) {
  Coincident c;
  const int n = static_cast<int>(x.size()) - 1;
  c.newnumber.resize(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
  c.count = std::max(n, 0);
  for (int i = 1; i <= n; ++i) c.newnumber[i] = i;
  if (n < 2 || !(tol > 0) || !std::isfinite(tol)) return c;

  // Pairs of nodes one element joins.
  auto key = [](int a, int b) {
    if (a > b) std::swap(a, b);
    // An unordered pair in one key, the smaller number in the high half: (7, 3) and (3, 7) both
    // give 3 << 32 | 7.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
  };
  std::unordered_set<std::uint64_t> joined;
  // Every pair of distinct nodes in one element is recorded. Node 0 and numbers beyond n are
  // skipped.
  for (const auto& el : elements)
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        if (el[a] >= 1 && el[b] >= 1 && el[a] != el[b] && el[a] <= n && el[b] <= n) joined.insert(key(el[a], el[b]));

  std::vector<int> parent(static_cast<std::size_t>(n) + 1);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  std::vector<std::uint8_t> apart(static_cast<std::size_t>(n) + 1, 0);
  // A search a little wider than the tolerance: rounding never hides a
  // pair closer than the tolerance.
  const editing::SpatialHash hash(x, y, z, tol * (1 + 1e-6));
  for (int a = 1; a <= n; ++a)
    hash.near(x[a], y[a], z[a], [&](int b) {
      // Only b > a is looked at, so each pair is tested once. A NaN coordinate makes the distance
      // NaN, which fails the strict `< tol` test, so such a node merges with nothing.
      if (b <= a) return;
      const float dx = x[a] - x[b], dy = y[a] - y[b], dz = z[a] - z[b];
      if (!(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz) < tol)) return;
      // Two nodes an element joins are never merged directly; both are marked as kept apart.
      if (joined.count(key(a, b))) {
        apart[a] = apart[b] = 1;
        return;
      }
      const int ra = find(a), rb = find(b);
      if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);  // the lowest number is the root
    });
  // A cluster holding two nodes of one element stays apart whole.
  std::vector<std::uint8_t> bad(static_cast<std::size_t>(n) + 1, 0);
  // Merges also run through chains. If an element joins 1 and 3 while 1 is near 2 and 2 is near 3,
  // all three end in one cluster. That cluster is marked bad, and each of its nodes keeps a number
  // of its own.
  for (const auto& el : elements)
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        if (el[a] >= 1 && el[b] >= 1 && el[a] != el[b] && el[a] <= n && el[b] <= n && find(el[a]) == find(el[b]))
          bad[find(el[a])] = 1;
  std::vector<int> size(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) ++size[find(i)];
  int next = 0;
  // Numbers are handed out in the old order and stay consecutive. For example, with 4 nodes where
  // 2 and 4 merge (root 2): 1→1, 2→2, 3→3, 4→2, count 3, merged 1.
  for (int i = 1; i <= n; ++i) {
    const int r = find(i);
    if (bad[r]) {
      c.newnumber[i] = ++next;
      // In a bad cluster of more than one node, each node counts as kept apart.
      if (size[r] > 1) apart[i] = 1;
    } else if (r == i) {
      c.newnumber[i] = ++next;
    } else {
      c.newnumber[i] = c.newnumber[r];  // r < i: numbered already
      ++c.merged;
    }
  }
  c.count = next;
  for (int i = 1; i <= n; ++i) c.keptapart += apart[i];
  return c;
}

// Either sentence may be missing. With both, they are joined by one space: the merged count and
// tolerance first, then the count left apart.
std::string mergednotice(const Coincident& c, double tol) {
  std::string s;
  if (c.merged > 0)
    s = std::to_string(c.merged) + (c.merged == 1 ? " coincident node was" : " coincident nodes were") +
        " merged (merge tolerance " + pio::generalNumber(tol, 7) + ").";
  if (c.keptapart > 0)
    s += std::string(s.empty() ? "" : " ") + std::to_string(c.keptapart) +
         (c.keptapart == 1 ? " coincident node was" : " coincident nodes were") +
         " left apart: an element joins them.";
  return s;
}

Coincident mergecoincident(ImportedModel& im, double tol) {
  const int n = im.nodecount();
  // Numbers the file skips stand at the origin: they take no part.
  const float none = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> x(static_cast<std::size_t>(n) + 1), y(x.size()), z(x.size());
  for (int i = 1; i <= n; ++i) {
    const ImportedModel::Node& p = im.nodes[i];
    x[i] = p.read ? p.x : none, y[i] = p.read ? p.y : none, z[i] = p.read ? p.z : none;
  }
  std::vector<std::array<int, 4>> elements;
  elements.reserve(im.elements.size());
  // Empty slots (type 0) keep no nodes apart.
  for (int e = 1; e <= im.slotcount(); ++e)
    if (im.elements[e].type != 0) elements.push_back(im.elements[e].nodes);
  Coincident c = coincidentpoints(x, y, z, elements, tol);
  // With nothing merged, `im` is left untouched.
  if (c.merged == 0) return c;
  // The kept node (the first of its cluster) gives the coordinates and
  // system; it takes the first name of the cluster when it has none.
  std::vector<ImportedModel::Node> nodes(static_cast<std::size_t>(c.count) + 1);
  std::vector<std::uint8_t> placed(nodes.size(), 0);
  // Each cluster's root has its lowest number, so the first i that reaches k is the root. Later
  // members give only their name, and only when the root has none.
  for (int i = 1; i <= n; ++i) {
    const int k = c.newnumber[i];
    if (!placed[k]) {
      placed[k] = 1;
      nodes[k] = std::move(im.nodes[i]);
    } else if (nodes[k].name.empty()) {
      nodes[k].name = std::move(im.nodes[i].name);
    }
  }
  im.nodes = std::move(nodes);
  // Only 1..n are renumbered. Node 0 and numbers out of range stay as they are, for storeimport to
  // accept or refuse.
  auto renumber = [&](int& node) {
    if (node >= 1 && node <= n) node = c.newnumber[node];
  };
  for (auto& el : im.elements)
    for (int& node : el.nodes) renumber(node);
  for (auto* list : {&im.constraints, &im.loads})
    for (ImportedModel::Fixed& f : *list) renumber(f.node);
  return c;
}

ExchangeResult finishimport(model::Document& d, ImportedModel im, ExchangeResult r,
                            const std::string& name, const std::string& prefix) {
  // Elements are counted from slot 1 and leave out empty (type 0) slots.
  const int elements = static_cast<int>(
      std::count_if(im.elements.begin() + 1, im.elements.end(), [](const auto& el) { return el.type != 0; }));
  if (im.nodecount() == 0 && elements == 0) {
    ExchangeResult none;
    none.message = prefix + name + ": the file holds no node and no element. Nothing was read.";
    return none;
  }
  const double tol = d.options.mergetol;
  // The merge comes before storing, so the capacity checks see the node count after the merge.
  const Coincident c = mergecoincident(im, tol);
  ExchangeResult stored = storeimport(d, im);
  if (!stored.ok) {
    stored.message = prefix + name + ": " + stored.message + " Nothing was read.";
    return stored;
  }
  // The counts are those after the merge. The reader's own notices in `r` follow this line.
  std::string read = "Read " + std::to_string(im.nodecount()) + (im.nodecount() == 1 ? " node and " : " nodes and ") +
                     std::to_string(elements) + (elements == 1 ? " element" : " elements") + " from " + name + ".";
  if (const std::string merged = mergednotice(c, tol); !merged.empty()) read += "\n" + merged;
  if (const int k = stored.repeatedconstraints; k > 0)
    read += "\n" + std::to_string(k) +
            (k == 1 ? " constraint held a node's freedom that was held already"
                    : " constraints held a node's freedom that was held already") +
            ": each freedom is held once, with the value given last.";
  stored.notices.push_back(read);
  for (std::string& n : r.notices) stored.notices.push_back(std::move(n));
  return stored;
}

// Empty notices are left out, and the rest are separated by a blank line.
std::string joinnotices(const std::vector<std::string>& notices) {
  std::string s;
  for (const std::string& n : notices) {
    if (n.empty()) continue;
    if (!s.empty()) s += "\n\n";
    s += n;
  }
  return s;
}

std::string atline(const std::string& file, int line, const std::string& what) {
  return file + ", line " + std::to_string(line) + ": " + what;
}

// Each LF ends a line, and a CR before it is dropped. "a\n\nb" gives "a", "" and "b", while a
// final LF adds no empty last line.
std::vector<std::string_view> splitlines(std::string_view text) {
  // A byte-order mark would make the first line's keyword unknown: its
  // card, record or point would be passed over without a word.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Only spaces and tabs are trimmed; other blanks stay.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An optional leading '+' is allowed, and the whole trimmed text must be the number. "+12" and
// "-5" read; "12x", "1e3" and a value beyond long long do not.
bool wholenumber(std::string_view s, long long& out) {
  s = trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Fields are split at commas. A quoted field keeps its commas and loses its quotes, and text after
// the closing quote up to the comma is dropped. An unquoted field keeps its trailing blanks. `a,
// "b,c" ,d` gives "a", "b,c" and "d"; an empty line gives one empty field.
std::vector<std::string_view> fieldsofline(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.front() == '"') {
      const std::size_t close = line.find('"', 1);
      out.push_back(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (close == std::string_view::npos) return out;
      line.remove_prefix(close + 1);
    } else {
      out.push_back(line.substr(0, line.find(',')));
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return out;
    line.remove_prefix(comma + 1);
  }
}

// Runs of separators count as one, so no word is empty. Commas separate only when `commas` is set:
// "a,,b" gives "a" and "b".
std::vector<std::string_view> words(std::string_view s, bool commas) {
  std::vector<std::string_view> out;
  auto sep = [commas](char c) { return c == ' ' || c == '\t' || (commas && c == ','); };
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    if (i >= s.size()) break;
    std::size_t j = i;
    while (j < s.size() && !sep(s[j])) ++j;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace exchange
