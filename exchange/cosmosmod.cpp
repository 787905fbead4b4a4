// The COSMOS/M model file: comma-separated records opened by a keyword.
#include <algorithm>

#include "exchange/cosmos.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace exchange {

namespace {

// One field of the model text, with the 1-based number of the line it came from.
struct Token {
  std::string_view text;
  int line = 0;
};

// The fields of the file in order: a field ends at a comma or a line end,
// blanks around it are dropped, a field in double quotes loses its quotes,
// and numbers may also stand apart by blanks alone.
std::vector<Token> modtokens(std::string_view text) {
  std::vector<Token> out;
  const std::vector<std::string_view> lines = splitlines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    std::string_view rest = lines[i];
    // A line holding only blanks yields no tokens at all, whereas an empty field between commas
    // yields an empty token.
    if (trimmed(rest).empty()) continue;
    while (true) {
      rest = trimmed(rest);
      std::string_view field;
      if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        // An unclosed quote takes the rest of the line as the field.
        field = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        out.push_back({field, line});
        // Anything between the closing quote and the next comma is dropped; with no comma after
        // it, the line ends here.
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
        continue;
      }
      const std::size_t comma = rest.find(',');
      field = trimmed(rest.substr(0, comma));
      // Blank-separated words in one field become separate tokens, so "N, 1, 0 0 0" gives N, 1, 0,
      // 0, 0; a trailing comma adds one empty token.
      const std::vector<std::string_view> parts = words(field);
      if (parts.empty()) out.push_back({std::string_view(), line});
      for (std::string_view p : parts) out.push_back({p, line});
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
  }
  return out;
}

// Returns 1 to 6 for the freedom word in the order listed, so ROTX gives 4 and the load MY gives
// 5; any other word, including a lower-case one, gives 0.
int dofcode(std::string_view word, bool load) {
  static const char* const cons[] = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ"};
  static const char* const loads[] = {"FX", "FY", "FZ", "MX", "MY", "MZ"};
  for (int k = 0; k < 6; ++k)
    if (word == (load ? loads[k] : cons[k])) return k + 1;
  return 0;
}

}  // namespace

ExchangeResult readmod(model::Document& d, const std::filesystem::path& file) {
  return readforeign(d, file, readmodtext);
}

ExchangeResult readmodtext(model::Document& d, std::string_view text, const std::string& name) {
  const model::Model& m = d.model;
  ExchangeResult r;
  const std::vector<Token> tok = modtokens(text);
  ImportedModel im;
  // The line of each element record, indexed by element number; slot 0 is never used.
  std::vector<int> elemline(1, 0);
  // The lines of the constraint ([0]) and load ([1]) records, kept in step with im.constraints and
  // im.loads so that a message about an undefined node can name its line.
  std::vector<int> fixedline[2];
  int badwords = 0, degenerate = 0;
  std::string firstbadword, firstdegenerate;
  bool newgroup = false;
  bool records = false;  // any record this reader takes

  // Drops any notices gathered so far, so a failure reports only its own message.
  auto fail = [&](int line, const std::string& what) {
    r = {};
    r.message = atline(name, line, what) + " Nothing was read.";
    return r;
  };

  std::size_t i = 0;
  // The next field of the record begun on `line`, as a whole number or a number.
  auto need = [&](std::size_t k) { return i + k < tok.size(); };
  for (; i < tok.size(); ++i) {
    // Keys are compared on their first two characters, so any token starting with AC opens a
    // group, while N, E, D and F match only a token of that single letter.
    const std::string_view key = tok[i].text.substr(0, 2);
    const int line = tok[i].line;
    const bool node = key == "N", elem = key == "E", cons = key == "D", load = key == "F";
    if (key == "AC") {
      records = true;
      // The new group takes the next number; grouproom refuses it when the model has no room.
      const int g = im.groupcount() + 1;
      if (const std::string room = grouproom(m, g); !room.empty()) return fail(line, room);
      std::string gname = "GR " + std::to_string(g);
      auto taken = [&](const std::string& s) {
        if (s == "GR 1") return true;
        return std::any_of(im.groups.begin(), im.groups.end(), [&](const auto& grp) { return grp.name == s; });
      };
      while (taken(gname)) gname += "*";
      im.groups.push_back({gname, false});
      newgroup = true;
      continue;
    }
    // The fields of any other record are stepped over one token at a time.
    if (!node && !elem && !cons && !load) continue;
    records = true;
    // These are the fields after the key: a number and three coordinates, a number and four nodes,
    // or a node, a freedom word and a value. Their presence is checked before any of them is read.
    const std::size_t fields = node ? 4 : elem ? 5 : 3;
    if (!need(fields)) return fail(line, "the file ends inside the record.");
    auto whole = [&](std::size_t k, long long& v, const char* what) {
      // Whole numbers must be at least 1; on failure, whole and real call fail, so the caller
      // returns r with its message already set.
      if (wholenumber(tok[i + k].text, v) && v >= 1) return true;
      fail(tok[i + k].line, "\"" + std::string(tok[i + k].text) + "\" is not " + what + ".");
      return false;
    };
    auto real = [&](std::size_t k, double& v) {
      if (pio::parseNumber(tok[i + k].text, v)) return true;
      fail(tok[i + k].line, "\"" + std::string(tok[i + k].text) + "\" is not a number.");
      return false;
    };
    if (node) {
      long long n = 0;
      double x[3];
      if (!whole(1, n, "a node number") || !real(2, x[0]) || !real(3, x[1]) || !real(4, x[2])) return r;
      if (const std::string room = noderoom(m, n); !room.empty()) return fail(line, room);
      // The node table grows to the highest number read; a repeated number overwrites the earlier
      // coordinates.
      if (static_cast<std::size_t>(n) >= im.nodes.size()) im.nodes.resize(static_cast<std::size_t>(n) + 1);
      auto& p = im.nodes[static_cast<std::size_t>(n)];
      p.x = static_cast<float>(x[0]);
      p.y = static_cast<float>(x[1]);
      p.z = static_cast<float>(x[2]);
      p.read = true;
    } else if (elem) {
      long long e = 0, n[4];
      if (!whole(1, e, "an element number")) return r;
      if (const std::string room = slotroom(m, e); !room.empty()) return fail(line, room);
      for (int k = 0; k < 4; ++k) {
        if (!whole(2 + k, n[k], "a node number")) return r;
        if (const std::string room = noderoom(m, n[k]); !room.empty()) return fail(line, room);
      }
      std::vector<int> distinct;
      // Repeated node numbers collapse, keeping the order first seen: nodes 5, 5, 6, 7 give 5, 6,
      // 7 and a three-node element.
      for (long long v : n)
        if (std::find(distinct.begin(), distinct.end(), v) == distinct.end()) distinct.push_back(static_cast<int>(v));
      if (static_cast<std::size_t>(e) >= im.elements.size()) {
        im.elements.resize(static_cast<std::size_t>(e) + 1);
        elemline.resize(static_cast<std::size_t>(e) + 1);
      }
      ImportedModel::Element& el = im.elements[static_cast<std::size_t>(e)];
      // The element is cleared first, so a repeated element number, or one that turns out
      // degenerate, keeps no earlier data.
      el = {};
      if (distinct.size() < 3) {
        if (degenerate++ == 0) firstdegenerate = "element " + std::to_string(e) + " on line " + std::to_string(line);
      } else {
        // Four distinct nodes give type 8; three give type 3.
        el.type = distinct.size() == 4 ? 8 : 3;
        std::copy(distinct.begin(), distinct.end(), el.nodes.begin());
        el.group = im.groupcount();
        elemline[static_cast<std::size_t>(e)] = line;
      }
    } else {
      long long n = 0;
      double v = 0;
      // Field 2 is the freedom word and field 3 its value; an unknown word is counted and skipped
      // rather than failing the read.
      if (!whole(1, n, "a node number") || !real(3, v)) return r;
      const int code = dofcode(tok[i + 2].text, load);
      if (code == 0) {
        if (badwords++ == 0)
          firstbadword = "\"" + std::string(tok[i + 2].text) + "\" on line " + std::to_string(tok[i + 2].line);
      } else {
        auto& list = load ? im.loads : im.constraints;
        // fixedroom is asked about the count the list would have after this entry.
        if (const std::string room = fixedroom(m, static_cast<long long>(list.size()) + 1); !room.empty())
          return fail(line, room);
        list.push_back({static_cast<int>(n), code, static_cast<float>(v)});
        fixedline[load ? 1 : 0].push_back(line);
      }
    }
    // Skips the record's fields, so that the loop's ++i lands on the next key.
    i += fields;
  }

  // Another kind of file would open as an empty model without a word.
  if (!records) {
    r = {};
    r.message = name + ": the file holds no N, E, D, F or AC record; it is no COSMOS/M model file. Nothing was read.";
    return r;
  }
  // A number below the highest that no record gives would be a node at the
  // origin.
  auto undefined = [&](int n) { return n > im.nodecount() || (n > 0 && !im.nodes[static_cast<std::size_t>(n)].read); };
  for (int e = 1; e <= im.slotcount(); ++e)
    for (int n : im.elements[e].nodes)
      if (undefined(n))
        return fail(elemline[e], "element " + std::to_string(e) + " names node " + std::to_string(n) +
                                     ", which the file does not define.");
  // List 0 holds the constraints and list 1 the loads, matching fixedline.
  for (int list = 0; list < 2; ++list) {
    const auto& fixed = list ? im.loads : im.constraints;
    for (std::size_t k = 0; k < fixed.size(); ++k)
      if (undefined(fixed[k].node))
        return fail(fixedline[list][k], (list ? "the load names node " : "the constraint names node ") +
                                            std::to_string(fixed[k].node) + ", which the file does not define.");
  }
  if (badwords > 0)
    r.notices.push_back(std::to_string(badwords) + (badwords == 1 ? " constraint or load was" : " constraints or loads were") +
                        " not read: the freedom is not one of UX, UY, UZ, ROTX, ROTY, ROTZ (loads FX, FY, FZ, MX, "
                        "MY, MZ) (first: " + firstbadword + ").");
  if (degenerate > 0)
    r.notices.push_back(std::to_string(degenerate) + (degenerate == 1 ? " element was" : " elements were") +
                        " not read: fewer than three different nodes (first: " + firstdegenerate + ").");

  const int groups = im.groupcount();
  // finishimport receives the notices gathered so far along with r.
  r = finishimport(d, std::move(im), std::move(r), name);
  if (!r.ok) return r;
  // The current group moves to the last group the file opened, but only when an AC record came and
  // the import succeeded.
  if (newgroup) d.current.curgroup = groups;
  return r;
}

}  // namespace exchange
