#include "exchange/ply.h"

#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace exchange {

namespace {

struct PlyElement {
  std::string name;
  long long count = 0;
};

}  // namespace

ExchangeResult readply(model::Document& d, const std::filesystem::path& file) {
  return readforeign(d, file, readplytext);
}

ExchangeResult readplytext(model::Document& d, std::string_view text, const std::string& name) {
  const model::Model& m = d.model;
  ExchangeResult r;
  auto fail = [&](std::size_t line, const std::string& what) {
    r = {};
    r.message = "Model load error: " + atline(name, static_cast<int>(line), what) + " Nothing was read.";
    return r;
  };
  const std::vector<std::string_view> lines = splitlines(text);

  std::vector<PlyElement> order;
  long long nvertex = 0, nface = 0;
  std::size_t i = 0;
  bool ended = false;
  for (; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (line == "end_header" || line == "END_HEADER") {
      ended = true;
      ++i;
      break;
    }
    const std::vector<std::string_view> w = words(line);
    if (w.size() >= 2 && w[0] == "format" && w[1] != "ascii")
      return fail(i + 1, "the file is a binary PLY file; only ASCII PLY files are read.");
    if (w.empty() || w[0] != "element") continue;
    long long count = 0;
    if (w.size() != 3 || !wholenumber(w[2], count) || count < 0)
      return fail(i + 1, "an element line holds a name and a count.");
    order.push_back({std::string(w[1]), count});
    if (w[1] == "vertex") {
      if (const std::string room = noderoom(m, count); !room.empty()) return fail(i + 1, room);
      nvertex = count;
    } else if (w[1] == "face") {
      if (const std::string room = slotroom(m, count); !room.empty()) return fail(i + 1, room);
      nface = count;
    }
  }
  if (!ended) return fail(lines.size(), "the file ends before \"end_header\".");

  ImportedModel im;
  im.nodes.resize(static_cast<std::size_t>(nvertex) + 1);
  im.elements.reserve(static_cast<std::size_t>(nface) + 1);
  int skipped = 0;
  std::string firstskipped;
  auto next = [&](const std::string& what) {
    while (i < lines.size() && trimmed(lines[i]).empty()) ++i;
    if (i < lines.size()) return true;
    fail(lines.size(), "the file ends before " + what + ".");
    return false;
  };
  for (const PlyElement& el : order) {
    for (long long k = 0; k < el.count; ++k) {
      if (el.name == "vertex") {
        if (!next("vertex " + std::to_string(k))) return r;
        const std::vector<std::string_view> w = words(lines[i]);
        double x[3];
        if (w.size() < 3) return fail(i + 1, "a vertex line holds x, y and z.");
        for (int c = 0; c < 3; ++c)
          if (!pio::parseNumber(w[c], x[c])) return fail(i + 1, "\"" + std::string(w[c]) + "\" is not a number.");
        ImportedModel::Node& n = im.nodes[static_cast<std::size_t>(k) + 1];
        n.x = static_cast<float>(x[0]);
        n.y = static_cast<float>(x[1]);
        n.z = static_cast<float>(x[2]);
      } else if (el.name == "face") {
        if (!next("face " + std::to_string(k))) return r;
        const std::vector<std::string_view> w = words(lines[i]);
        long long count = 0;
        if (w.empty() || !wholenumber(w[0], count) || count < 0 || static_cast<long long>(w.size()) < count + 1)
          return fail(i + 1, "a face line holds its vertex count and that many vertex indices.");
        std::array<int, 4> nodes{};
        for (long long v = 0; v < count; ++v) {
          long long index = 0;
          if (!wholenumber(w[1 + v], index) || index < 0 || index >= nvertex)
            return fail(i + 1, "\"" + std::string(w[1 + v]) + "\" is not the index of a vertex (0 to " +
                                   std::to_string(nvertex - 1) + ").");
          if (v < 4) nodes[v] = static_cast<int>(index + 1);
        }
        if (count == 3 || count == 4) {
          ImportedModel::Element e;
          e.type = count == 3 ? 3 : 5;
          e.nodes = nodes;
          im.elements.push_back(e);
        } else if (skipped++ == 0) {
          firstskipped = "line " + std::to_string(i + 1) + ", " + std::to_string(count) + " vertices";
        }
      } else if (!next("the last " + el.name)) {
        return r;
      }
      ++i;
    }
  }
  if (skipped > 0)
    r.notices.push_back(std::to_string(skipped) + (skipped == 1 ? " face was" : " faces were") +
                        " not read: only faces of 3 or 4 vertices become elements (first: " + firstskipped + ").");
  im.dofmode = m.analysis2d ? 1 : 0;
  r = finishimport(d, im, std::move(r), name, "Model load error: ");
  if (!r.ok) return r;
  return r;
}

}  // namespace exchange
