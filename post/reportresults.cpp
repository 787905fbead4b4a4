// The report sections of the results: mass summary, displacements, nodal
// forces and stresses of every load combination.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "post/reportwriter.h"
#include "post/resultreaders.h"
#include "model/analysistypes.h"

namespace post {

namespace report {

namespace {

constexpr std::string_view kNotAvailable = "RESULTS NOT AVAILABLE";

// A value kept to three significant digits, through its "scientific" text.
double threedigits(double v) {
  double r = 0;
  pio::parseNumber(pio::scientific(v), r);
  return r;
}

void combinationlines(Writer& w, int c) {
  w.textnumber("Loadcombination number = ", c);
  w.line("Loadcombination Name = " + w.combname(c));
}

// Header lines of the displacement and force tables by analysis type.
void resultheader(Writer& w, bool forces) {
  // A column of 14 characters per freedom, its name at the right; its unit
  // starts 11 places after the one before (13 after "NO", 9 after a
  // rotation's).
  const model::AnalysisType& t = model::freedomsof(w.resultdofmode);
  std::string a = "   ", b = "NO";
  for (int d = 1; d <= t.ndof; ++d) {
    const auto f = static_cast<std::size_t>(t.freedom[static_cast<std::size_t>(d - 1)]);
    const bool turn = f >= model::RX;
    a += std::string("            ") + (forces ? model::kLoadDofLabels[f] : model::kDofLabels[f]);
    const bool afterturn = d > 1 && t.freedom[static_cast<std::size_t>(d - 2)] >= model::RX;
    b += std::string(d == 1 ? 13 : afterturn ? 9 : 11, ' ') + (turn ? (forces ? "[F.L]" : "[DEG]") : (forces ? "[F]" : "[L]"));
  }
  w.line(a);
  w.line(b);
}

// Which of the six components (0 .. 5) a row of the analysis type holds.
std::vector<int> rowcomponents(int type) {
  const model::AnalysisType& t = model::freedomsof(type);
  std::vector<int> comps;
  for (int d = 1; d <= t.ndof; ++d) comps.push_back(t.freedom[static_cast<std::size_t>(d - 1)] - model::DX);
  return comps;
}

// The rows of a group or of the line elements: e, n, the components of the
// set and SC, each in "scientific" form in its own zone.
void stressrow(Writer& w, int e, int n, int k, int first, int last) {
  pio::PrintLine l;
  l.number(e, true).number(n);
  for (int c = first; c <= last; ++c) l.zone().item(pio::scientific(w.doc.results.elemresults(c, e, k)));
  l.zone().item(pio::scientific(w.doc.results.elemresults(13, e, k)));
  w.line(l);
}

void stressheader(Writer& w, std::initializer_list<std::string_view> names) {
  pio::PrintLine l;
  l.item("EL NO");
  for (auto n : names) l.zone().item(n);
  w.line(l);
}

// The element stresses are indexed by slot and local node: a slot the
// table cannot hold has no results.
bool stressslot(const Writer& w, int e) { return e >= 1 && e <= w.doc.results.elemresults.ubound1(); }

}  // namespace

void Writer::mass() {
  std::optional<pio::FieldReader> file = resultreader(".EMS");
  if (!file) {
    line("NO MASS PROPERTIES FOUND");
    return;
  }
  pio::FieldReader& r = *file;
  line("Group         Mass          CoGx          CoGy          CoGz          Kxx           Kyy           Kzz");
  line("              [M]            [L]           [L]           [L]          [L]           [L]           [L]");
  empty();
  std::array<double, 7> total{};
  // Radius of gyration about axis k (4, 5, 6 = x, y, z) from the second
  // moment, the mass and the centre of gravity.
  auto radius = [](double moment, double mass, const std::array<double, 4>& cog, int k) {
    static constexpr int kPairs[3][2] = {{2, 3}, {1, 3}, {1, 2}};
    const int a = kPairs[k - 4][0], b = kPairs[k - 4][1];
    if (moment < 0) moment = -moment;
    const double q = moment / mass - (cog[a] * cog[a] + cog[b] * cog[b]);
    return q > 0 ? std::sqrt(q) : 0.0;
  };
  for (int g = 1; g <= groupcount(); ++g) {
    const int group = r.readInt();
    if (group < 1 || group > groupcount())
      throw Stop("the mass summary names a group the model does not have: " + std::to_string(group));
    pio::PrintLine l;
    l.item(m.groupname[group], true);
    double mass = r.readDouble();
    total[0] += mass;
    l.item(pio::scientific(mass), true);
    if (mass <= 0) mass = 1;
    std::array<double, 4> cog{};
    for (int k = 1; k <= 3; ++k) {
      const double s = r.readDouble();
      total[k] += s;
      cog[k] = s / mass;
      l.item(pio::scientific(cog[k]), true);
    }
    for (int k = 4; k <= 6; ++k) {
      const double moment = r.readDouble();
      total[k] += moment;
      l.item(pio::scientific(radius(moment, mass, cog, k)), true);
    }
    line(l);
  }
  empty();
  pio::PrintLine l;
  l.item("Total", true).item(pio::scientific(total[0]), true);
  const double mass = total[0] <= 0 ? 1 : total[0];
  std::array<double, 4> cog{};
  for (int k = 1; k <= 3; ++k) {
    cog[k] = total[k] / mass;
    l.item(pio::scientific(cog[k]), true);
  }
  for (int k = 4; k <= 6; ++k) l.item(pio::scientific(radius(total[k], mass, cog, k)), true);
  line(l);
}

bool Writer::displacements() {
  const auto file = resultfile(".RVP");
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
  // Six values per node of the combination, rotations in radians.
  std::vector<std::array<double, 6>> values;
  empty();
  empty();
  line("******************  DISPLACEMENTS REPORT *******************");
  empty();
  line("NODAL DIPLACEMENTS PER LOAD COMBINATION");
  empty();
  line(kRule54);
  empty();
  for (int c = 1; c <= combcount(); ++c) {
    combinationlines(*this, c);
    // The reader of the display: a damaged file stops the report, named.
    ResultInfo info;
    const ReadStatus read = readrvp(doc, m.modelbase, combrow(m, c), &info, &values);
    if (!read.ok()) throw Stop(readproblem(read));
    resultdofmode = info.dofmode;
    empty();
    resultheader(*this, false);
    empty();
    const auto& comps = rowcomponents(resultdofmode);
    for (int n = 1; n <= nodecount(); ++n) {
      pio::PrintLine l;
      l.number(n);
      // A node the analysed model did not have has no values.
      if (n <= info.filenodes) {
        // Rotations in degrees, converted before they are rounded, to the
        // digits of the translations.
        for (int k : comps) {
          const double value = k < 3 ? values[n][k] : values[n][k] * 180 / std::numbers::pi;
          l.zone().number(static_cast<float>(threedigits(value)), false, 7);
        }
      }
      line(l);
    }
    empty();
    line(kRule54);
    empty();
  }
  return true;
}

bool Writer::modeperiods(int& type, std::vector<double>& periods) {
  periods.clear();
  if (m.modelbase.empty()) return false;  // a model never saved has no results
  // Mode 0 matches no mode: the file is read and checked whole, the node
  // table keeps what is on show.
  post::ResultInfo info;
  if (post::readeig(doc, m.modelbase, 0, &info).code != post::ReadCode::NoMode) return false;
  type = info.dofmode;
  periods = std::move(info.periods);
  return !periods.empty();
}

void Writer::nodalforces() {
  line("NODAL FORCES PER LOAD COMBINATION");
  empty();
  line(kRule54);
  empty();
  for (int c = 1; c <= combcount(); ++c) {
    combinationlines(*this, c);
    const bool ok = readforces(c);
    empty();
    if (!ok) {
      line(kNotAvailable);
    } else {
      resultheader(*this, true);
      empty();
      const auto& comps = rowcomponents(resultdofmode);
      // Row N + 1 of the table holds the totals: nodes the analysed model
      // did not have get no values.
      const int rows = std::min(forcenodes, doc.results.nodalforces.ubound1());
      for (int n = 1; n <= nodecount(); ++n) {
        pio::PrintLine l;
        l.number(n);
        if (n <= rows) {
          for (int k : comps) {
            const double v = threedigits(doc.results.nodalforces(0, n, k + 1));
            l.zone();
            if (model::freedomsof(resultdofmode).planeframe())
              l.item(pio::scientific(v));
            else
              l.number(v);
          }
        }
        line(l);
      }
    }
    empty();
    line("----------------------------------------------------------- ");
    empty();
  }
}

void Writer::elementstresses(bool averaged, bool global) {
  if (!readstresses(1, false, averaged, global)) {
    empty();
    line("Stress component not calculated");
    empty();
    return;
  }
  const int slots = std::min(slotcount(), static_cast<int>(m.elemgroup.size()) - 1);
  auto isarea = [&](int e) {
    const int t = m.elements(e, 0);
    return m.typenodes(t) != 2 && stressslot(*this, e);
  };

  // For the averages: the first element of each group at each node, as
  // (group, node, element) sorted by group and node.
  std::vector<std::tuple<int, int, int>> firsts;
  if (averaged) {
    const int nodes = nodecount();
    for (int e = 1; e <= slots; ++e) {
      const int t = m.elements(e, 0);
      const int g = m.elemgroup[e];
      if (t == 0 || g < 0 || g > groupcount()) continue;
      const int k = std::min(m.typenodes(t), 4);
      for (int j = 1; j <= k; ++j) {
        const int n = m.elements(e, j);
        if (n >= 1 && n <= nodes) firsts.emplace_back(g, n, e);
      }
    }
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end(),
                             [](const auto& a, const auto& b) {
                               return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b);
                             }),
                 firsts.end());
  }

  // The element nodal stresses: the slots of each group in ascending order,
  // as (group, slot) sorted.
  std::vector<std::pair<int, int>> bygroup;
  if (!averaged) {
    for (int e = 1; e <= slots; ++e) {
      const int g = m.elemgroup[e];
      if (m.elements(e, 0) != 0 && g >= 1 && g <= groupcount() && isarea(e)) bygroup.emplace_back(g, e);
    }
    std::sort(bygroup.begin(), bygroup.end());
  }

  auto rows = [&](int g, int first, int last) {
    if (averaged) {
      auto it = std::lower_bound(firsts.begin(), firsts.end(), std::make_tuple(g, 0, 0));
      for (; it != firsts.end() && std::get<0>(*it) == g; ++it) {
        const auto [group, n, e] = *it;
        if (!isarea(e)) continue;
        // One row per node, also where two corners of the element lie on it.
        const int k = std::min(m.typenodes(m.elements(e, 0)), 4);
        for (int j = 1; j <= k; ++j)
          if (m.elements(e, j) == n) {
            stressrow(*this, e, n, j, first, last);
            break;
          }
      }
    } else {
      auto it = std::lower_bound(bygroup.begin(), bygroup.end(), std::make_pair(g, 0));
      for (; it != bygroup.end() && it->first == g; ++it) {
        const int e = it->second;
        const int k = std::min(m.typenodes(m.elements(e, 0)), 4);
        for (int j = 1; j <= k; ++j) stressrow(*this, e, m.elements(e, j), j, first, last);
      }
    }
  };

  for (int c = 1; c <= combcount(); ++c) {
    const bool ok = readstresses(c, false, averaged, global);
    for (int g = 1; g <= groupcount(); ++g) {
      blank();
      line(averaged ? "Nodal stress Average report" : "Nodal stress report");
      blank();
      line(global ? "Stresses given in element nodes and defined in global coordinate system "
                  : "Stresses given in element nodes and defined in local element coordinate system ");
      blank();
      line("Stress report for loadcombination: ");
      textnumber("                          Number = ", c);
      line("                          Name   = " + combname(c));
      blank();
      line("                    Element Group: ");
      textnumber("                          Number = ", g);
      line("                          Name   = " + groupname(g));
      blank();
      blank();
      if (!ok) {
        line(kNotAvailable);
        continue;
      }
      stressheader(*this, {"NODE", "Sx", "Sy", "Sz", "Sxy", "Sxz", "Syz", "SC"});
      empty();
      rows(g, 1, 6);
      empty();
      stressheader(*this, {"NODE", "Sbx", "Sby", "Sbz", "Stx", "Sty", "Stz", "SC"});
      empty();
      rows(g, 7, 12);
    }
    empty();
    line(kRule54);
    empty();
  }
}

void Writer::linestresses() {
  if (!readstresses(1, true, false, false) || !m.haslineelems) {
    empty();
    line("Stress component not calculated");
    empty();
    return;
  }
  const int slots = slotcount();
  for (int c = 1; c <= combcount(); ++c) {
    blank();
    line("Line Element Stress report");
    blank();
    line("Stresses given in element nodes and defined in local element coordinate system ");
    line("Stress report for loadcombination: ");
    textnumber("                          Number = ", c);
    line("                          Name   = " + combname(c));
    blank();
    const bool ok = readstresses(c, true, false, false);
    if (!ok) {
      line(kNotAvailable);
    } else {
      stressheader(*this, {"NODE", "Sx", "Sy", "Sz", "Sxy", "Sxz", "Syz", "Sbx", "Sby", "Sbz", "Stx",
                           "Sty", "Stz", "SC"});
      empty();
      for (int e = 1; e <= slots; ++e) {
        if (m.typenodes(m.elements(e, 0)) != 2 || !stressslot(*this, e)) continue;
        stressrow(*this, e, m.elements(e, 1), 1, 1, 12);
        stressrow(*this, e, m.elements(e, 2), 2, 1, 12);
      }
    }
    empty();
    line(kRule54);
    empty();
  }
}

}  // namespace report

}  // namespace post
