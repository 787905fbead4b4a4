/*
 * Reads an ASCII PLY text into a new model in two stages. First the header is parsed into
 * PlyElement records in declared order, each holding its properties; then the body lines are
 * consumed in that same order, one line per declared element. Only the vertex and face elements
 * yield anything: vertices become nodes numbered from 1, and faces of 3 or 4 distinct corners
 * become elements, while lines of other elements are checked for shape and dropped. Any error
 * replaces the result with a single message naming the line; the gathered ImportedModel goes to
 * finishimport only after the whole text was read.
 */
#include "exchange/ply.h"

#include <algorithm>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace exchange {

namespace {

// For a list, only the name is kept, because its count and item types matter only to the header
// check.
struct PlyProperty {
  std::string name;
  bool list = false;
};

struct PlyElement {
  std::string name;
  long long count = 0;
  int line = 0;  // of its header line
  std::vector<PlyProperty> properties;

  // Returns the position of the first property with this name and kind, or -1; a scalar x does not
  // match a list called x.
  int find(std::string_view property, bool list) const {
    for (std::size_t k = 0; k < properties.size(); ++k)
      if (properties[k].name == property && properties[k].list == list) return static_cast<int>(k);
    return -1;
  }
};

// Accepts both the C-style type names and the sized ones. The body is read as text whatever the
// declared type.
bool plytype(std::string_view t) {
  static const char* const types[] = {"char",  "uchar",  "short",  "ushort", "int",     "uint",
                                      "float", "double", "int8",   "uint8",  "int16",   "uint16",
                                      "int32", "uint32", "float32", "float64"};
  return std::any_of(std::begin(types), std::end(types), [&](const char* s) { return t == s; });
}

// Element types of the faces: the three-node element the analysis solves
// and the four-node membrane.
constexpr int kTriangleType = 2;
constexpr int kQuadType = 5;

}  // namespace

ExchangeResult readply(model::Document& d, const std::filesystem::path& file) {
  return readforeign(d, file, readplytext);
}

ExchangeResult readplytext(model::Document& d, std::string_view text, const std::string& name) {
  const model::Model& m = d.model;
  ExchangeResult r;
  // Clears everything gathered so far, notices included, so a refused file leaves only the
  // message; `line` is 1-based.
  auto fail = [&](std::size_t line, const std::string& what) {
    r = {};
    r.message = "Model load error: " + atline(name, static_cast<int>(line), what) + " Nothing was read.";
    return r;
  };
  const std::vector<std::string_view> lines = splitlines(text);
  if (lines.empty() || trimmed(lines[0]) != "ply")
    return fail(1, "the file does not begin with the line \"ply\"; it is no PLY file.");

  // ---- the header ----
  std::vector<PlyElement> order;
  bool format = false, ended = false;
  std::size_t i = 1;
  for (; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    const std::size_t at = i + 1;
    // i is moved past end_header here because the break skips the loop's own step; the body starts
    // at lines[i].
    if (line == "end_header" || line == "END_HEADER") {
      ended = true;
      ++i;
      break;
    }
    const std::vector<std::string_view> w = words(line);
    if (w.empty() || w[0] == "comment" || w[0] == "obj_info") continue;
    if (w[0] == "format") {
      // A format line naming anything but ascii is taken as binary before its version is checked,
      // so "format binary_little_endian 1.0" reports a binary file.
      if (w.size() >= 2 && w[1] != "ascii")
        return fail(at, "the file is a binary PLY file; only ASCII PLY files are read.");
      if (w.size() != 3 || w[2] != "1.0") return fail(at, "the format line is not \"format ascii 1.0\".");
      format = true;
      continue;
    }
    if (!format) return fail(at, "the header names no \"format ascii 1.0\" before its elements.");
    if (w[0] == "element") {
      long long count = 0;
      if (w.size() != 3 || !wholenumber(w[2], count) || count < 0)
        return fail(at, "an element line holds a name and a count.");
      for (const PlyElement& e : order)
        if (e.name == w[1]) return fail(at, "the element \"" + std::string(w[1]) + "\" is declared twice.");
      // The counts are checked against the model's room before any body line is read, so an
      // oversized file fails at its element line.
      if (w[1] == "vertex")
        if (const std::string room = noderoom(m, count); !room.empty()) return fail(at, room);
      if (w[1] == "face")
        if (const std::string room = slotroom(m, count); !room.empty()) return fail(at, room);
      order.push_back({std::string(w[1]), count, static_cast<int>(at), {}});
      continue;
    }
    if (w[0] == "property") {
      if (order.empty()) return fail(at, "a property line stands before any element line.");
      const bool list = w.size() >= 2 && w[1] == "list";
      // A list property has five words ("property list uchar int vertex_indices"): the count type,
      // the item type and the name. A scalar property has three.
      const bool good = list ? w.size() == 5 && plytype(w[2]) && plytype(w[3]) : w.size() == 3 && plytype(w[1]);
      if (!good)
        return fail(at, "a property line holds a type and a name (\"property float x\", or \"property list uchar "
                        "int vertex_indices\").");
      order.back().properties.push_back({std::string(w.back()), list});
      continue;
    }
    return fail(at, "\"" + std::string(line.substr(0, 40)) + "\" is no line of a PLY header.");
  }
  if (!ended) return fail(lines.size(), "the file ends before \"end_header\".");
  // Here i is the 1-based number of the end_header line, so a header without a format line is
  // reported there.
  if (!format) return fail(i, "the header names no \"format ascii 1.0\".");

  const PlyElement* vertex = nullptr;
  const PlyElement* face = nullptr;
  int px = -1, py = -1, pz = -1, pindices = -1;
  // order is not changed after this point, so the vertex and face pointers stay valid through the
  // body; an element with any other name needs no particular properties.
  for (const PlyElement& e : order) {
    if (e.name == "vertex") {
      vertex = &e;
      px = e.find("x", false), py = e.find("y", false), pz = e.find("z", false);
      if (px < 0 || py < 0 || pz < 0)
        return fail(e.line, "the vertex element has no properties x, y and z.");
    } else if (e.name == "face") {
      face = &e;
      pindices = e.find("vertex_indices", true);
      if (pindices < 0) pindices = e.find("vertex_index", true);
      if (pindices < 0) return fail(e.line, "the face element has no list property vertex_indices.");
    }
  }
  const long long nvertex = vertex ? vertex->count : 0;
  if (face && face->count > 0 && nvertex == 0)
    return fail(face->line, "the file has faces but no vertices.");

  // ---- the body: one line per element, the values of its properties ----
  ImportedModel im;
  // Slot 0 is left unused: vertex k of the file becomes node k + 1.
  im.nodes.resize(static_cast<std::size_t>(nvertex) + 1);
  im.elements.reserve(static_cast<std::size_t>(face ? face->count : 0) + 1);
  int skipped = 0, triangles = 0, quads = 0;
  std::string firstskipped;
  // Skips blank lines. At the end of the text it sets r to the failure and returns false, and the
  // caller then returns r.
  auto next = [&](const std::string& what) {
    while (i < lines.size() && trimmed(lines[i]).empty()) ++i;
    if (i < lines.size()) return true;
    fail(lines.size(), "the file ends before " + what + ".");
    return false;
  };
  for (const PlyElement& el : order) {
    for (long long k = 0; k < el.count; ++k) {
      if (!next(el.name + " " + std::to_string(k) + " (the header declares " + std::to_string(el.count) + ")"))
        return r;
      const std::size_t at = i + 1;
      const std::vector<std::string_view> w = words(lines[i]);
      // Where each property's values start on the line.
      std::vector<std::size_t> start;
      std::size_t pos = 0;
      for (const PlyProperty& p : el.properties) {
        start.push_back(pos);
        if (pos >= w.size()) return fail(at, "the line holds fewer values than the header declares for a " + el.name + ".");
        if (p.list) {
          long long count = 0;
          if (!wholenumber(w[pos], count) || count < 0)
            return fail(at, "\"" + std::string(w[pos]) + "\" is not the length of the list " + p.name + ".");
          // The list length must fit in the words left after it, or the index reads below would
          // run past the line.
          if (count > static_cast<long long>(w.size() - pos - 1))
            return fail(at, "the line holds fewer values than the header declares for a " + el.name + ".");
          pos += static_cast<std::size_t>(count) + 1;
        } else {
          double v = 0;
          if (!pio::parseNumber(w[pos], v)) return fail(at, "\"" + std::string(w[pos]) + "\" is not a number.");
          ++pos;
        }
      }
      if (pos != w.size())
        return fail(at, "the line holds more values than the header declares for a " + el.name + ".");

      if (&el == vertex) {
        double x[3];
        const int props[3] = {px, py, pz};
        // These parses cannot fail, since the loop above already read every scalar value; the
        // coordinates are narrowed to float.
        for (int c = 0; c < 3; ++c) pio::parseNumber(w[start[props[c]]], x[c]);
        ImportedModel::Node& n = im.nodes[static_cast<std::size_t>(k) + 1];
        n.x = static_cast<float>(x[0]);
        n.y = static_cast<float>(x[1]);
        n.z = static_cast<float>(x[2]);
        n.read = true;
      } else if (&el == face) {
        const std::size_t s = start[pindices];
        long long count = 0;
        // The length and the words it covers were checked above, so only the index range is left
        // to test.
        wholenumber(w[s], count);
        std::vector<int> nodes;
        for (long long v = 0; v < count; ++v) {
          const std::string_view f = w[s + 1 + static_cast<std::size_t>(v)];
          long long index = 0;
          if (!wholenumber(f, index) || index < 0 || index >= nvertex)
            return fail(at, "\"" + std::string(f) + "\" is not the index of a vertex (0 to " +
                                std::to_string(nvertex - 1) + ").");
          const int n = static_cast<int>(index + 1);
          // A corner written twice (a triangle stored as a quadrilateral) counts once.
          if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
        }
        // Example: "4 0 1 2 2" keeps nodes 1, 2 and 3 and becomes a triangle of type 2, while "4 0
        // 0 1 1" leaves two nodes and is skipped.
        if (nodes.size() == 3 || nodes.size() == 4) {
          ImportedModel::Element e;
          e.type = nodes.size() == 3 ? kTriangleType : kQuadType;
          (nodes.size() == 3 ? triangles : quads) += 1;
          std::copy(nodes.begin(), nodes.end(), e.nodes.begin());
          im.elements.push_back(e);
        } else if (skipped++ == 0) {
          firstskipped = "line " + std::to_string(at) + ", " + std::to_string(nodes.size()) + " different vertices";
        }
      }
      ++i;
    }
  }
  // Only blank lines may follow the last declared element.
  for (; i < lines.size(); ++i)
    if (!trimmed(lines[i]).empty())
      return fail(i + 1, "the file holds more lines than the elements its header declares.");

  auto typetext = [&](int t) {
    return "element type " + std::to_string(t) + (m.eltypename[t].empty() ? "" : " \"" + m.eltypename[t] + "\"");
  };
  if (triangles > 0 || quads > 0) {
    std::string s;
    if (triangles > 0)
      s = std::to_string(triangles) + (triangles == 1 ? " triangle" : " triangles") + " became " + typetext(kTriangleType) +
          ", the three-node element the analysis solves";
    if (quads > 0)
      s += std::string(s.empty() ? "" : "; ") + std::to_string(quads) +
           (quads == 1 ? " quadrilateral" : " quadrilaterals") + " became " + typetext(kQuadType);
    r.notices.push_back(s + ". All are in group 1.");
  }
  if (skipped > 0)
    r.notices.push_back(std::to_string(skipped) + (skipped == 1 ? " face was" : " faces were") +
                        " not read: only faces of 3 or 4 different vertices become elements (first: " + firstskipped +
                        ").");
  // dofmode follows the model's analysis setting: 1 when the analysis is two-dimensional, else 0.
  im.dofmode = m.analysis.analysis2d ? 1 : 0;
  return finishimport(d, std::move(im), std::move(r), name, "Model load error: ");
}

}  // namespace exchange
