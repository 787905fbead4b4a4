// Nodes and elements (".tek") and element rotations (".rot").

#include <algorithm>

#include "model/fileio_internal.h"
#include "model/modelfiles.h"

namespace model {

using namespace detail;

namespace {

bool rotationaltype(int t) { return t >= 6 && t <= 11; }

// One element record of a ".tek" file: type, its nodes (up to four, each
// 1..nn) and group (0..maxgroup).
struct ElementRecord {
  int type = 0, count = 0, group = 0;
  int nodes[4] = {0, 0, 0, 0};
};

ElementRecord readelementrecord(Model& m, pio::FieldReader& in, int nn, int maxgroup) {
  ElementRecord r;
  r.type = readindex(in, 0, m.neltypes, "element type");
  r.count = std::min(m.typenodes(r.type), 4);
  for (int j = 0; j < r.count; ++j) r.nodes[j] = readindex(in, 1, nn, "node number");
  r.group = readindex(in, 0, maxgroup, "group number");
  return r;
}

}  // namespace

FileStatus writetek(Model& m, const Path& base) {
  const int nnodes = std::min(m.nodecount(), m.nodes.ubound1());
  const int slots = std::min(m.slotcount(), m.elements.ubound0());
  m.dofmode = m.analysis2d ? 1 : 0;

  int used = slots;
  for (int e = 1; e <= slots; ++e)
    if (m.elements(e, 0) == 0) --used;

  pio::FieldWriter tek, rot;
  tek.integer(nnodes).integer(used).endl();
  for (int n = 1; n <= nnodes; ++n)
    tek.single(m.nodes(0, n, 0)).single(m.nodes(0, n, 1)).single(m.nodes(0, n, 2)).endl();
  for (int e = 1; e <= slots; ++e) {
    const int t = m.elements(e, 0);
    if (t == 0) continue;
    rot.num(m.elemrot[e]).endl();
    tek.integer(t).endl();
    const int k = std::min(m.typenodes(t), 4);
    if (rotationaltype(t)) m.dofmode = m.analysis2d ? 2 : 3;
    for (int j = 1; j <= k; ++j) tek.integer(m.elements(e, j));
    tek.integer(m.elemgroup[e]).endl();
  }
  for (int v = 1; v <= 4; ++v)
    tek.single(m.viewx[v]).single(m.viewy[v]).single(m.viewz[v]).single(m.viewelev[v])
        .single(m.viewazim[v]).single(m.viewaw[v]).single(m.viewdist[v]).single(m.viewzoom[v])
        .endl();

  if (FileStatus s = writefile(base, ".tek", tek.str()); !s) return s;
  return writefile(base, ".rot", rot.str());
}

FileStatus readtek(Model& m, const Path& base) {
  m.haslineelems = false;
  m.hasareaelems = false;
  FileStatus status = readfile(base, ".tek", [&](pio::FieldReader& in) {
    const int nn = readcount(in, "node count");
    const int ne = readcount(in, "element count");
    if (nn > m.nodes.ubound1() || ne > m.elements.ubound0()) {
      checkmodelsize(m, nn, ne);
      if (nn > m.nodes.ubound1()) capacity("node count", nn, m.nodes.ubound1());
      capacity("element count", ne, m.elements.ubound0());
    }
    m.nodes(0, 0, 0) = static_cast<float>(nn);
    m.elements(0, 0) = ne;
    for (int n = 1; n <= nn; ++n)
      for (int c = 0; c < 3; ++c) m.nodes(0, n, c) = in.readSingle();
    const int maxgroup = m.groupprop.ubound0();
    for (int e = 1; e <= ne; ++e) {
      const ElementRecord r = readelementrecord(m, in, nn, maxgroup);
      // The slot is filled only once its record is complete.
      m.elements(e, 0) = r.type;
      for (int j = 0; j < r.count; ++j) m.elements(e, j + 1) = r.nodes[j];
      m.elemgroup[e] = r.group;
      if (r.count == 2) m.haslineelems = true;
      if (r.count > 2) m.hasareaelems = true;
    }
    // View block: up to four lines of eight values; older files have none.
    for (int v = 1; v <= 4 && !in.atEnd(); ++v) {
      float f[8];
      for (float& x : f) x = in.readSingle();
      m.viewx[v] = f[0];
      m.viewy[v] = f[1];
      m.viewz[v] = f[2];
      m.viewelev[v] = f[3];
      m.viewazim[v] = f[4];
      m.viewaw[v] = f[5];
      m.viewdist[v] = f[6] == 0 ? 100000.0f : f[6];
      m.viewzoom[v] = f[7] == 0 ? 1.0f : f[7];
    }
    m.modelchanged = 1;
    checkmodelsize(m);
  });
  if (status.ok() && m.hooks.setscrollbars) m.hooks.setscrollbars();
  return status;
}

FileStatus readrot(Model& m, const Path& base) {
  const int slots = std::min(m.slotcount(), m.elements.ubound0());
  return readfile(base, ".rot", [&](pio::FieldReader& in) {
    for (int e = 1; e <= slots; ++e) m.elemrot[e] = in.readDouble();
  });
}

FileStatus readtektmp(Model& m, Array2<float>& tmpnodes, Array2<int>& tmpelements, const Path& base) {
  return readfile(base, ".tek", [&](pio::FieldReader& in) {
    const int nn = readcount(in, "node count");
    const int ne = readcount(in, "element count");
    if (nn > tmpnodes.ubound0()) capacity("node count", nn, tmpnodes.ubound0());
    if (ne > tmpelements.ubound0()) capacity("element count", ne, tmpelements.ubound0());
    tmpnodes(0, 0) = 0;
    tmpelements(0, 0) = 0;
    for (int n = 1; n <= nn; ++n) {
      tmpnodes(n, 0) = static_cast<float>(n);
      for (int c = 1; c <= 3; ++c) tmpnodes(n, c) = in.readSingle();
      tmpnodes(0, 0) = static_cast<float>(n);
    }
    const int groups = m.groupcount();
    const int maxgroup = m.groupprop.ubound0();
    for (int e = 1; e <= ne; ++e) {
      const ElementRecord r = readelementrecord(m, in, nn, maxgroup);
      tmpelements(e, 0) = r.type;
      for (int j = 0; j < 4; ++j) tmpelements(e, j + 1) = r.nodes[j];
      tmpelements(e, 5) = r.group + groups;
      tmpelements(0, 0) = e;
    }
  });
}

}  // namespace model
