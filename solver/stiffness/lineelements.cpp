// Line and spring elements: axial bar (type 1), gap record (type 14),
// spring to ground (type 16) and the axial part shared with the beam and
// the type-17 bar.
#include "platform/io/numfmt.h"
#include "solver/stiffness/elemwork.h"
#include "solver/elements/spring.h"

namespace solver::stiffness {

namespace {
constexpr int kLabelAxial = 6100;

void appendnumber(std::string& out, double v) { out += pio::fieldDouble(v); }
}  // namespace

void readlineelement(ElementWork& w, int label) {
  w.stmt = label;
  w.nelnodes = 2;
  w.nlocdof = 2;
  const GeomRecord& r = w.rec;
  w.elnode[1] = r.node[0];
  w.elnode[2] = r.node[1];
  for (int k = 1; k <= 3; ++k) w.linerec[k] = r.cosines[k - 1];
  w.linerec[4] = r.length;
  w.elgroup = r.group;
  for (int k = 1; k <= 3; ++k) w.elemcentre[k] = r.centre[k - 1];
  elemprops(w, w.elgroup, w.groups, w);
}

void clearlocal4(ElementOutput& w) {
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) w.tmat(i, j) = 0.0;
}

void assemblelinepart(ElementOutput& w, const ElementConnections& c, ErrorContext& at) {
  w.nelnodes = 2;
  w.nlocdof = 2;
  assemblelocal(w, c, at);
}

void axialbar(ElementWork& w) {
  readlineelement(w, label::bar);
  axialpart(w);
}

void axialpart(ElementWork& w) {
  w.stmt = kLabelAxial;
  const double cx = w.linerec[1], cy = w.linerec[2], cz = w.linerec[3], L = w.linerec[4];
  const double k = (L == 0.0) ? 0.0 : w.elprop[model::kArea] / L * w.elprop[model::kModulus];
  w.beamterm[1] = k;
  clearlocal4(w);
  w.tmat(1, 1) = w.tmat(3, 3) = k;
  w.tmat(1, 3) = w.tmat(3, 1) = -k;
  cleardirs(w);
  w.dmat(1, 1) = cx;
  w.dmat(2, 1) = cy;
  w.dmat(3, 1) = cz;
  w.dmat(1, 2) = cy;
  w.dmat(2, 2) = -cx;
  w.dmat(3, 2) = cz;
  assemblelinepart(w, w, w);
}

void gapelement(ElementWork& w) {
  readlineelement(w, label::gap);
  // The nodes must be in the model, as for every other element.
  for (int a = 1; a <= 2; ++a)
    if (w.elnode[a] < 1 || w.elnode[a] > w.nnodes)
      w.fail(err::kSubscript, w.record() + " refers to node " + std::to_string(w.elnode[a]) + ", which is not in the model");
  std::string& out = w.gaptext;
  out += std::to_string(w.elnode[1]);
  out += ',';
  out += std::to_string(w.elnode[2]);
  for (int k = 1; k <= 4; ++k) {
    out += ',';
    appendnumber(out, w.linerec[k]);
  }
  out += ',';
  appendnumber(out, w.elprop[model::kArea]);
  out += "\r\n";
  ++w.ngaprecords;
}

void springelement(ElementWork& w) {
  w.stmt = label::spring;
  w.elnode[1] = w.rec.node[0];
  w.elgroup = w.rec.group;
  for (int k = 1; k <= 3; ++k) w.elemcentre[k] = w.rec.centre[k - 1];
  elemprops(w, w.elgroup, w.groups, w);  // also checks the group number
  const int grp = w.elgroup;
  w.nelnodes = 1;
  const elements::SpringMatrix s = elements::springmatrix(w.groups->matrix.data() + static_cast<std::size_t>(grp) * 49, nullptr, w.anatype);
  w.stmt = label::spring;
  if (!s.ok())
    w.fail(err::kSubscript, elements::unequalspringtext(w.record() + " (the spring at node " +
                                                            std::to_string(w.elnode[1]) + ")",
                                                        grp, s));
  w.nlocdof = s.n;
  for (int i = 1; i <= w.nlocdof; ++i)
    for (int j = 1; j <= w.nlocdof; ++j) w.tmat(i, j) = s.k[i][j];
  cleardirs(w);
  for (int i = 1; i <= 6; ++i) w.dmat(i, i) = 1.0;
  assemblelocal(w, w, w);
}

}  // namespace solver::stiffness
