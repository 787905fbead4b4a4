// Nodes and elements (".tek") and element rotations (".rot").

#include <algorithm>

#include "model/fileio_internal.h"
#include "model/modelfiles.h"
#include "model/modelreaders.h"

namespace model {

using namespace detail;

namespace {

// The main program's rules of the ".tek" of the model file set `base`: the
// catalogue's node counts, type codes 1 .. neltypes, groups 0 .. the
// groups the set defines (definedgroups) within the group table,
// coordinates in single precision.
TekRules tekrules(const Model& m, const Path& base) {
  TekRules r;
  r.typenodes.assign(m.eltypenodes.begin(),
                     m.eltypenodes.begin() + std::clamp(m.neltypes + 1, 0, kCatalogueBound + 1));
  r.mintype = 1;
  definedgroups(pio::modelFile(base, ".mlt"), r);
  r.mingroup = 0;
  // A group count beyond the table is the size check's.
  r.maxgroup = std::clamp(r.maxgroup, 0, m.groupprop.ubound0());
  r.singlecoordinates = true;
  return r;
}

// The nodes, elements and views of `t` into the model tables (sized for the
// counts by the caller's check).
void storetek(Model& m, const TekFile& t) {
  for (std::size_t n = 1; n < t.xyz.size(); ++n)
    for (int c = 0; c < 3; ++c) m.nodes(0, static_cast<int>(n), c) = static_cast<float>(t.xyz[n][c]);
  for (std::size_t e = 1; e < t.type.size(); ++e) {
    const int k = static_cast<int>(e);
    m.elements(k, 0) = t.type[e];
    for (int j = 0; j < t.nodecount[e]; ++j) m.elements(k, j + 1) = t.nodes[e][j];
    m.elemgroup[k] = t.group[e];
    if (t.nodecount[e] == 2) m.haslineelems = true;
    if (t.nodecount[e] > 2) m.hasareaelems = true;
  }
  for (std::size_t v = 0; v < t.views.size(); ++v) {
    const auto& f = t.views[v];
    const int k = static_cast<int>(v) + 1;
    m.viewx[k] = f[0];
    m.viewy[k] = f[1];
    m.viewz[k] = f[2];
    m.viewelev[k] = f[3];
    m.viewazim[k] = f[4];
    m.viewaw[k] = f[5];
    m.viewdist[k] = f[6] == 0 ? 100000.0f : f[6];
    m.viewzoom[k] = f[7] == 0 ? 1.0f : f[7];
  }
}

// A second model's nodes and elements into the temporary tables, its
// groups behind the model's own.
void storetektmp(const Model& m, const TekFile& t, Array2<float>& tmpnodes, Array2<int>& tmpelements) {
  tmpnodes(0, 0) = 0;
  tmpelements(0, 0) = 0;
  for (std::size_t n = 1; n < t.xyz.size(); ++n) {
    const int k = static_cast<int>(n);
    tmpnodes(k, 0) = static_cast<float>(k);
    for (int c = 1; c <= 3; ++c) tmpnodes(k, c) = static_cast<float>(t.xyz[n][c - 1]);
    tmpnodes(0, 0) = static_cast<float>(k);
  }
  const int groups = m.groupcount();
  for (std::size_t e = 1; e < t.type.size(); ++e) {
    const int k = static_cast<int>(e);
    tmpelements(k, 0) = t.type[e];
    for (int j = 0; j < 4; ++j) tmpelements(k, j + 1) = t.nodes[e][j];
    tmpelements(k, 5) = t.group[e] + groups;
    tmpelements(0, 0) = k;
  }
}

}  // namespace

void tektexts(Model& m, std::string& tektext, std::string& rottext) {
  const int nnodes = std::min(m.nodecount(), m.nodes.ubound1());
  const int slots = std::min(m.slotcount(), m.elements.ubound0());
  m.dofmode = analysistype(m);

  int used = slots;
  for (int e = 1; e <= slots; ++e)
    if (m.elements(e, 0) <= 0) --used;

  pio::FieldWriter tek, rot;
  tek.integer(nnodes).integer(used).endl();
  for (int n = 1; n <= nnodes; ++n)
    tek.single(m.nodes(0, n, 0)).single(m.nodes(0, n, 1)).single(m.nodes(0, n, 2)).endl();
  for (int e = 1; e <= slots; ++e) {
    const int t = m.elements(e, 0);
    if (t <= 0) continue;  // no element: never written
    rot.num(m.elemrot[e]).endl();
    tek.integer(t).endl();
    const int k = std::min(m.typenodes(t), 4);
    for (int j = 1; j <= k; ++j) tek.integer(m.elements(e, j));
    tek.integer(m.elemgroup[e]).endl();
  }
  for (int v = 1; v <= 4; ++v)
    tek.single(m.viewx[v]).single(m.viewy[v]).single(m.viewz[v]).single(m.viewelev[v])
        .single(m.viewazim[v]).single(m.viewaw[v]).single(m.viewdist[v]).single(m.viewzoom[v])
        .endl();
  tektext = checkedtext(tek, ".tek");
  rottext = checkedtext(rot, ".rot");
}

FileStatus writetek(Model& m, const Path& base) {
  std::string tek, rot;
  try {
    tektexts(m, tek, rot);
  } catch (const UnwritableValue& u) {
    return FileStatus::fail(FileStatus::Code::WriteFailed, unwritablemessage(base, u));
  }
  return writefiles(base, {{".tek", std::move(tek)}, {".rot", std::move(rot)}});
}

FileStatus readtek(Model& m, const Path& base) {
  m.haslineelems = false;
  m.hasareaelems = false;
  ++m.numbering;
  FileStatus status = readpath(base, ".tek", [&](const Path& file) {
    TekRules rules = tekrules(m, base);
    rules.views = true;
    rules.counts = [&](int nn, int ne) {
      if (nn > m.nodes.ubound1() || ne > m.elements.ubound0()) {
        checkmodelsize(m, nn, ne);
        if (nn > m.nodes.ubound1()) capacity("node count", nn, m.nodes.ubound1());
        capacity("element count", ne, m.elements.ubound0());
      }
      m.nodes(0, 0, 0) = static_cast<float>(nn);
      m.elements(0, 0) = ne;
    };
    TekFile tek;
    // What was read stays in the tables, also when the file fails later.
    readthenstore([&] { model::readtek(file, rules, tek); }, [&] { storetek(m, tek); });
    m.modelchanged = 1;
    checkmodelsize(m);
  });
  if (status.ok() && m.hooks.setscrollbars) m.hooks.setscrollbars();
  return status;
}

FileStatus readrot(Model& m, const Path& base) {
  const int slots = std::min(m.slotcount(), m.elements.ubound0());
  return readpath(base, ".rot", [&](const Path& file) {
    std::vector<double> angle;
    readthenstore([&] { model::readrot(file, slots, angle); }, [&] {
      for (std::size_t e = 1; e < angle.size(); ++e) m.elemrot[e] = angle[e];
    });
  });
}

FileStatus readtektmp(Model& m, Array2<float>& tmpnodes, Array2<int>& tmpelements, const Path& base) {
  return readpath(base, ".tek", [&](const Path& file) {
    TekRules rules = tekrules(m, base);
    // Without a group file of its own the second model's elements take
    // the model's groups of the numbers they have (insertmodel).
    const Path mlt = pio::modelFile(base, ".mlt");
    if (pio::probeFile(mlt) == pio::Presence::Absent) {
      rules.maxgroup = std::clamp(m.groupcount(), 0, m.groupprop.ubound0());
      rules.groupsend = "there is no group file " + mlt.filename().string() +
                        ", so its elements take the groups of the model, which has " + std::to_string(rules.maxgroup);
    }
    rules.counts = [&](int nn, int ne) {
      if (nn > tmpnodes.ubound0()) capacity("node count", nn, tmpnodes.ubound0());
      if (ne > tmpelements.ubound0()) capacity("element count", ne, tmpelements.ubound0());
    };
    TekFile tek;
    readthenstore([&] { model::readtek(file, rules, tek); },
                  [&] { storetektmp(m, tek, tmpnodes, tmpelements); });
  });
}

}  // namespace model
