// The report sections that list the model itself.
#include <cmath>
#include <numbers>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "model/labels.h"
#include "model/loadcasekinds.h"
#include "model/modelreaders.h"
#include "post/reportwriter.h"

namespace post {

namespace report {

namespace {

// A freedom label of the table, or the code itself when it names none.
std::string label(const std::array<const char*, 7>& labels, double code) {
  if (code >= 1 && code <= 6 && code == std::floor(code)) return labels[static_cast<int>(code)];
  return pio::generalNumber(code, 7);
}

// Six properties of every group from `first` on, a row a group.
void grouprows(Writer& w, model::GroupProperty first) {
  for (int g = 1; g <= w.groupcount(); ++g) {
    pio::PrintLine l;
    l.number(g, true).item(w.groupname(g), true);
    for (int k = first; k < first + 6; ++k) l.item(pio::scientific(w.m.groupprop(g, k)), true);
    w.line(l);
  }
}

}  // namespace

void Writer::groups() {
  line("NO            NAME          YOUNG'S       POIS          SPECIFIC      DIMENSION     PLS           ORT");
  line("                            MODULUS       RATIO         DENSITY                       ");
  line("                            [F/L^2]       [-]           [M/L^3]       [L L^2]                ");
  grouprows(*this, model::kModulus);
  empty();
  line("Note: For membrane elements, if PLS=1 then plane strain condition is being used, if PLS=0 "
       "then plane stress condition is used.");
  empty();
  empty();
  line("NO            NAME          INERTIA       MOM OF RES    INERTIA       MOM OF RES    INERTIA       MOM OF RES");
  line("                            X-AXIS        X-AXIS        Y-AXIS        Y-AXIS        Z-AXIS        Z-AXIS    ");
  line("                            [L^4]         [L^3]         [L^4]         [L^3]         [L^4]         [L^3]     ");
  grouprows(*this, model::kIxx);
}

void Writer::nodetable() {
  line("NODAL            COORDINATES       ");
  line("                X             Y             Z");
  line("NO             [L]           [L]           [L]");
  empty();
  for (int n = 1; n <= nodecount(); ++n) {
    pio::PrintLine l;
    l.number(n, true);
    l.number(m.nodes(0, n, 0), true, 7).number(m.nodes(0, n, 1), true, 7).number(m.nodes(0, n, 2), false, 7);
    line(l);
  }
}

void Writer::elementtable() {
  line("ELEM          TYPE           KNP 1         KNP 2         KNP 3         KNP 4         Group         Rotation");
  line(" NO   ");
  const int slots = std::min({slotcount(), static_cast<int>(m.elemgroup.size()) - 1,
                              static_cast<int>(m.elemrot.size()) - 1});
  for (int e = 1; e <= slots; ++e) {
    pio::PrintLine l;
    l.number(e, true);
    const int type = m.elements(e, 0);
    l.item(type >= 0 && type <= model::kCatalogueBound ? m.eltypename[type] : std::string(), true);
    for (int k = 1; k <= 4; ++k) l.number(m.elements(e, k), true);
    l.number(m.elemgroup[e], true);
    l.item(pio::formatPattern(m.elemrot[e] * 180 / std::numbers::pi, "0.0"));
    line(l);
  }

  empty();
  line("ELEMENT TYPES");
  empty();
  empty();
  model::Catalogue catalogue;
  try {
    catalogue = model::readcatalogue(doc.apppath, model::kCatalogueBound + 1);
  } catch (const model::ReadError& e) {
    if (e.kind != model::ReadError::Kind::Missing) throw Stop(e.what());
    line("NO ELEMENTS DEFINED");
    return;
  }
  line("NO    NAME          NODES ");
  empty();
  for (std::size_t i = 0; i < catalogue.name.size(); ++i)
    line(pio::PrintLine().number(static_cast<int>(i), true).item(catalogue.name[i], true).number(catalogue.nodes[i]));
  empty();
  empty();
}

void Writer::constraints() {
  const int ncons = std::clamp(m.ncons, 0,
                               static_cast<int>(std::min({m.consnode.size(), m.consdof.size(),
                                                          m.consval.size()})) - 1);
  textnumber("AMOUNT= ", m.ncons);
  empty();
  line("NODE       DIRECTION        VALUE");
  empty();
  for (int i = 1; i <= ncons; ++i) {
    pio::PrintLine l;
    l.number(m.consnode[i], true).item(label(model::kDofLabels, m.consdof[i]), true);
    l.number(m.consval[i], false, 7);
    line(l);
  }
}

void Writer::loadcases() {
  textnumber("Number of loadcases = ", m.loadcasecount());
  empty();
  line(kRule54);
  empty();
  for (int lc = 1; lc <= loadcasecount(); ++lc) {
    const model::LoadCaseKind& kind = model::loadcasekind(m.lctype[lc]);
    textnumber("Loadcase number = ", lc);
    line("Loadcase Name = " + m.lcname[lc]);
    // The category as the load case dialog shows it.
    line("Loadcase Type = " + std::string(kind.categoryname()));
    // A load case whose nodal records are masses is reported as an
    // acceleration with nodal masses: along an axis, or else with a centre
    // of rotation. Every other one with its nodal and element forces.
    const bool masses = kind.masses();
    if (masses) {
      if (!kind.linear()) {
        line(pio::PrintLine().item(" Acceleration = ").number(m.lcparam(lc, model::kAccelerationValue)).item(" rad/t^2"));
        line(pio::PrintLine()
                 .item(" Center of rotation (x,y,z)= (")
                 .number(m.lcparam(lc, model::kCentreX))
                 .item(",")
                 .number(m.lcparam(lc, model::kCentreY))
                 .item(",")
                 .number(m.lcparam(lc, model::kCentreZ))
                 .item(")"));
      } else {
        line(pio::PrintLine().item(" Acceleration = ").number(m.lcparam(lc, model::kAccelerationValue)).item(" L/s^2"));
      }
      empty();
      line(std::string(" Element mass switched ") + (m.lcparam(lc, model::kElementMassSwitch) == 1 ? "ON" : "OFF"));
      empty();
      line(" Nodal defined masses:");
    } else {
      empty();
      line(" Nodal defined forces:");
    }
    empty();
    const int entries = std::clamp(m.loadnode(lc, 0), 0, m.loadnode.ubound1());
    if (entries == 0) line("None specified");
    line("NODE       DIRECTION        VALUE");
    for (int j = 1; j <= entries; ++j) {
      pio::PrintLine l;
      l.number(m.loadnode(lc, j), true).item(label(model::kLoadDofLabels, m.loaddof(lc, j)), true);
      l.number(m.loadval(lc, j), false, 7);
      line(l);
    }
    empty();
    if (!masses) {
      empty();
      line(" Element distributed forces:");
      const bool inside = lc <= m.elemloads.ubound0();
      const int count = inside ? std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0,
                                            m.elemloads.ubound1())
                               : 0;
      if (count == 0) {
        empty();
        line("None specified");
      }
      line("ELEMENT       DIRECTION        VALUE");
      for (int j = 1; j <= count; ++j) {
        pio::PrintLine l;
        l.number(m.elemloads(lc, j, 0), true, 7);
        l.item(label(model::kLoadDofLabels, std::trunc(m.elemloads(lc, j, 1))), true);
        l.number(m.elemloads(lc, j, 2), false, 7);
        line(l);
      }
    }
    line(kRule54);
  }
}

void Writer::combinations() {
  textnumber("Number of loadcombinations = ", m.combcount());
  empty();
  line(kRule54);
  empty();
  for (int c = 1; c <= combcount(); ++c) {
    textnumber("Loadcombination number = ", c);
    line("Loadcombination Name = " + combname(c));
    line(pio::PrintLine().item("Load Combination = ", true).item(combinationtext(m, c)));
    empty();
    line(kRule54);
    empty();
  }
}

}  // namespace report

std::string combinationtext(const model::Model& m, int c) {
  std::string text;
  if (c < 0 || c > m.combfactor.ubound0()) return text;
  const int cases = std::min({m.loadcasecount(), m.combfactor.ubound1(),
                              static_cast<int>(m.lcname.size()) - 1});
  for (int k = 1; k <= cases; ++k) {
    const float f = m.combfactor(c, k);
    if (f == 0) continue;
    text += f < 0 ? "- " : "+ ";
    if (std::fabs(f) != 1) text += pio::generalNumber(std::fabs(f), 7) + " x ";
    text += m.lcname[k] + " ";
  }
  return text;
}

}  // namespace post
