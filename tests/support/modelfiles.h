#pragma once
// Model files written from small tables the way the main program writes
// them: the ".tek", the ".mlt", the ".vpl", and load cases of nodal loads.
#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/io/fieldio.h"
#include "support/files.h"

namespace testmodel {

struct TekElement {
  int type;
  std::vector<int> nodes;
  int group;
};

// ".tek": the node and element counts, the coordinates, then per element
// its type code, and its nodes followed by its group.
inline void writeTek(const std::filesystem::path& base, const std::vector<std::array<double, 3>>& nodes,
                     const std::vector<TekElement>& elements) {
  pio::FieldWriter tek;
  tek.integer(static_cast<long long>(nodes.size())).integer(static_cast<long long>(elements.size())).endl();
  for (const auto& n : nodes) tek.num(n[0]).num(n[1]).num(n[2]).endl();
  for (const TekElement& e : elements) {
    tek.integer(e.type).endl();
    for (int n : e.nodes) tek.integer(n);
    tek.integer(e.group).endl();
  }
  testfiles::writeFile(base.string() + ".tek", tek.str());
}

// A group of the ".mlt": its name, properties 1..12 and the 6 x 6 matrix
// of its springs, row by row (zero unless given).
struct MltGroup {
  std::string name;
  std::array<double, 12> prop;
  std::array<double, 36> spring{};
};

// ".mlt": the group count, each group's name and properties, then each
// group's 6 x 6 spring matrix.
inline void writeMlt(const std::filesystem::path& base, const std::vector<MltGroup>& groups) {
  pio::FieldWriter mlt;
  mlt.integer(static_cast<long long>(groups.size())).endl();
  for (const MltGroup& g : groups) {
    mlt.text(g.name).endl();
    for (double v : g.prop) mlt.num(v).endl();
  }
  for (const MltGroup& g : groups)
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) mlt.num(g.spring[static_cast<std::size_t>(6 * i + j)]);
      mlt.endl();
    }
  testfiles::writeFile(base.string() + ".mlt", mlt.str());
}

// ".vpl": the record count, then the records ("node,code,value") as given.
inline void writeVpl(const std::filesystem::path& base, const std::vector<std::string>& records) {
  std::string vpl = std::to_string(records.size()) + "\r\n";
  for (const std::string& c : records) vpl += c + "\r\n";
  testfiles::writeFile(base.string() + ".vpl", vpl);
}

// ".lcd", ".knk" and ".ell" of load cases "LC1", "LC2", ...: per load case
// its nodal loads ("node,code,value") and, where given, its element loads
// ("element,direction,value") and its type and five parameters
// ("type,p1,p2,p3,p4,p5"; type 0, applied loads, where not given).
inline void writeNodalLoadCases(const std::filesystem::path& base,
                                const std::vector<std::vector<std::string>>& loads,
                                const std::vector<std::vector<std::string>>& elementloads = {},
                                const std::vector<std::string>& kinds = {}) {
  std::string lcd = std::to_string(loads.size()) + "\r\n", knk, ell;
  for (std::size_t lc = 0; lc < loads.size(); ++lc) {
    lcd += "\"LC" + std::to_string(lc + 1) + "\"," + (lc < kinds.size() ? kinds[lc] : "0,0,0,0,0,0") + "\r\n";
    knk += std::to_string(loads[lc].size()) + "\r\n";
    for (const std::string& l : loads[lc]) knk += l + "\r\n";
    const std::vector<std::string> none;
    const std::vector<std::string>& own = lc < elementloads.size() ? elementloads[lc] : none;
    ell += std::to_string(own.size()) + "\r\n";
    for (const std::string& l : own) ell += l + "\r\n";
  }
  testfiles::writeFile(base.string() + ".lcd", lcd);
  testfiles::writeFile(base.string() + ".knk", knk);
  testfiles::writeFile(base.string() + ".ell", ell);
}

// Constraint records holding a node at 0 in the given DOF codes.
inline std::vector<std::string> clamp(int node, std::initializer_list<int> codes) {
  std::vector<std::string> out;
  for (int c : codes) out.push_back(std::to_string(node) + "," + std::to_string(c) + ",0");
  return out;
}

}  // namespace testmodel
