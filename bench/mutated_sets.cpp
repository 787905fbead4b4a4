// Mutated model sets of the bundled examples, opened as the main program
// opens them: how many are refused and how many are taken silently. Each
// mutation breaks a rule of its file's format (a record line removed or
// doubled, a field added or removed, a count one off, the file cut short or
// emptied, a line behind the last record), so a set that opens is a damaged
// set taken for a model. Every set that opens is also saved again, as the
// next save would.
//
//   bench_mutated_sets [examples folder] [program data folder]
//
// Prints one line per file kind and a total line: sets, refused, taken.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/filecommands.h"
#include "model/startup.h"
#include "platform/io/files.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (std::size_t e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2) out.push_back(text.substr(b, e - b));
  if (b < text.size()) out.push_back(text.substr(b));
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

bool oneinteger(const std::string& line) {
  if (line.empty()) return false;
  for (char c : line)
    if (c < '0' || c > '9') return false;
  return true;
}

// The lines of `lines` (of a file `ext`) that hold a count.
std::set<std::size_t> countlines(const std::string& ext, const std::vector<std::string>& lines) {
  std::set<std::size_t> out;
  if (lines.empty()) return out;
  if (ext == ".tek" || ext == ".vpl" || ext == ".mlt" || ext == ".lcd" || ext == ".pat") out.insert(0);
  if (ext == ".lco") out = {0, 1};
  if (ext == ".knk" || ext == ".ell") {
    // Block heads: a count, then that many records.
    for (std::size_t i = 0; i < lines.size();) {
      if (!oneinteger(lines[i])) break;
      out.insert(i);
      i += 1 + std::stoul(lines[i]);
    }
  }
  return out;
}

struct Mutation {
  std::string what;
  std::string text;
};

// The damaged versions of one file.
std::vector<Mutation> mutations(const std::string& ext, const std::string& text) {
  const std::vector<std::string> lines = linesof(text);
  const std::size_t n = lines.size();
  std::vector<Mutation> out;
  const bool records = ext != ".gra";  // a ".gra" line is a whole entity: no count to break
  // A ".lcd" of one load case without one parameter, and a ".mlt" of one
  // group without two properties, are the older layouts.
  const bool onecase = ext == ".lcd" && n > 0 && lines[0] == "1";
  const bool onegroup = ext == ".mlt" && n > 0 && lines[0] == "1";
  // The views of a ".tek" and the spring matrices of a ".mlt" may be
  // missing as a block.
  std::size_t validcut = n;
  if (ext == ".tek" && n >= 5) validcut = n - 4;
  if (ext == ".mlt" && n > 0) validcut = n - 6 * std::stoul(lines[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string at = " line " + std::to_string(i + 1);
    if (records && !(onecase && i >= 2)) {
      std::vector<std::string> l = lines;
      l.erase(l.begin() + static_cast<long>(i));
      out.push_back({"removed" + at, joined(l)});
    }
    if (records) {
      std::vector<std::string> l = lines;
      l.insert(l.begin() + static_cast<long>(i), lines[i]);
      out.push_back({"doubled" + at, joined(l)});
    }
    {
      std::vector<std::string> l = lines;
      l[i] += ",1";
      out.push_back({"a field added on" + at, joined(l)});
    }
    if (!(onecase && i == n - 1)) {
      std::vector<std::string> l = lines;
      const std::size_t comma = l[i].rfind(',');
      l[i] = comma == std::string::npos ? std::string() : l[i].substr(0, comma);
      out.push_back({"a field removed on" + at, joined(l)});
    }
    if (records && i + 1 < n && i + 1 != validcut && !(onecase && i == 6) && !(onegroup && i == 11)) {
      std::vector<std::string> l(lines.begin(), lines.begin() + static_cast<long>(i) + 1);
      out.push_back({"cut after" + at, joined(l)});
    }
  }
  for (std::size_t i : countlines(ext, lines)) {
    std::vector<std::string> l = lines;
    const std::size_t comma = l[i].find(',');
    const std::string first = l[i].substr(0, comma);
    const std::string rest = comma == std::string::npos ? "" : l[i].substr(comma);
    const long v = std::stol(first);
    l[i] = std::to_string(v + 1) + rest;
    out.push_back({"count plus one on line " + std::to_string(i + 1), joined(l)});
    if (v > 0) {
      l[i] = std::to_string(v - 1) + rest;
      out.push_back({"count minus one on line " + std::to_string(i + 1), joined(l)});
    }
  }
  if (ext != ".gra" && !text.empty()) out.push_back({"emptied", ""});
  out.push_back({"a line behind the last record", text + "1\r\n"});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path examples = argc > 1 ? fs::path(argv[1]) : fs::path(FEA_SOURCE_DIR) / "examples";
  const fs::path data = argc > 2 ? fs::path(argv[2]) : fs::path(FEA_SOURCE_DIR) / "data";
  const fs::path top = fs::temp_directory_path() / ("mutated_sets_" + std::to_string(::getpid()));
  fs::create_directories(top / "bin");
  for (const char* name : {"ELTYP.DAT", "ELDES.DAT", "decmem.DAT"})
    fs::copy_file(data / name, top / "bin" / name, fs::copy_options::overwrite_existing);
  pio::setProgramFolder(top / "bin");

  model::Document d;
  model::PlainMarks marks;
  model::startup(d, marks, {});
  d.model.hooks.message = [](const std::string&, model::MessageIcon) {};
  d.model.hooks.confirm = [](const std::string&) { return true; };

  struct Tally {
    int sets = 0, refused = 0, taken = 0;
  };
  std::map<std::string, Tally> byext;
  std::vector<std::string> takenlist;
  const char* exts[] = {".tek", ".rot", ".gra", ".vpl", ".knk", ".mlt", ".lcd", ".lco", ".ell", ".pat"};
  for (const char* example : {"cantilever", "plate", "portal"}) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(examples))
      if (e.path().stem() == example) files.push_back(e.path());
    for (const char* ext : exts) {
      std::string original;
      pio::readWholeFile(examples / (std::string(example) + ext), original);
      for (const Mutation& mu : mutations(ext, original)) {
        if (mu.text == original) continue;
        const fs::path set = top / "set";
        fs::remove_all(set);
        fs::create_directories(set);
        for (const fs::path& f : files) fs::copy_file(f, set / f.filename());
        put(set / (std::string(example) + ext), mu.text);
        Tally& t = byext[ext];
        ++t.sets;
        const model::OpenResult r = model::openmodel(d, set / example);
        if (!r.opened()) {
          ++t.refused;
          continue;
        }
        ++t.taken;
        takenlist.push_back(std::string(example) + ext + ": " + mu.what);
        fs::remove_all(top / "saved");
        fs::create_directories(top / "saved");
        model::savemodel(d, top / "saved" / example);
      }
    }
  }
  Tally all;
  std::printf("%-6s %6s %8s %6s\n", "file", "sets", "refused", "taken");
  for (const auto& [ext, t] : byext) {
    std::printf("%-6s %6d %8d %6d\n", ext.c_str(), t.sets, t.refused, t.taken);
    all.sets += t.sets;
    all.refused += t.refused;
    all.taken += t.taken;
  }
  std::printf("%-6s %6d %8d %6d\n", "all", all.sets, all.refused, all.taken);
  if (argc > 3 || std::getenv("MUTATED_LIST"))
    for (const std::string& s : takenlist) std::printf("taken: %s\n", s.c_str());
  fs::remove_all(top);
  return 0;
}
