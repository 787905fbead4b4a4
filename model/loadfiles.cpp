// Constraints (".vpl"), nodal loads and masses (".knk") and element loads
// (".ell").

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/fileio_internal.h"
#include "model/modelfiles.h"
#include "model/modelreaders.h"

namespace model {

using namespace detail;

// Rotations are stored in radians of the files' pi (kFilePi); the model
// holds degrees. The DZ value is scaled the same way in the file.
std::string vpltext(const Model& m) {
  const int n = std::clamp(m.ncons, 0, static_cast<int>(m.consnode.size()) - 1);
  // A constraint on no node of the model is never written: readers refuse
  // it.
  const int nnodes = nodelimit(m);
  auto written = [&](int i) { return m.consnode[i] >= 1 && m.consnode[i] <= nnodes; };
  int kept = 0;
  for (int i = 1; i <= n; ++i) kept += written(i) ? 1 : 0;
  pio::FieldWriter out;
  out.integer(kept).endl();
  for (int i = 1; i <= n; ++i) {
    if (!written(i)) continue;
    out.integer(m.consnode[i]).integer(m.consdof[i]);
    if (m.consdof[i] < 3)
      out.single(m.consval[i]);
    else
      out.num(static_cast<double>(m.consval[i]) * kFilePi / 180.0);
    out.endl();
  }
  return checkedtext(out, ".vpl");
}

FileStatus writevpl(const Model& m, const Path& base) { return writetext(base, ".vpl", [&] { return vpltext(m); }); }

FileStatus readvpl(Model& m, const Path& base) {
  return readpath(base, ".vpl", [&](const Path& file) {
    std::vector<NodeRecord> recs;
    readthenstore([&] { model::readvpl(file, nodelimit(m), recs); }, [&] {
      m.ncons = 0;
      checkmodelsize(m);
      // The count the file holds, not the first one beyond the tables.
      const int bound = static_cast<int>(m.consnode.size()) - 1;
      if (static_cast<long long>(recs.size()) > bound)
        capacity("constraint count", static_cast<long long>(recs.size()), bound);
      for (std::size_t r = 0; r < recs.size(); ++r) {
        double value = recs[r].value;
        if (recs[r].dof >= 3) value = value * 180.0 / kFilePi;
        if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
          throw pio::FieldError("constraint value out of range (" + file.string() + ", constraint " +
                                    std::to_string(r + 1) + ")",
                                1, 1);
        ++m.ncons;
        m.consnode[m.ncons] = recs[r].node;
        m.consdof[m.ncons] = recs[r].dof;
        m.consval[m.ncons] = static_cast<float>(value);
      }
    });
  });
}

std::string knktext(Model& m) {
  pio::FieldWriter out;
  const int nlc = loadcaselimit(m);
  // A load on no node of the model is never written: readers refuse it.
  const int nnodes = nodelimit(m);
  for (int lc = 1; lc <= nlc; ++lc) {
    const int n = std::clamp(m.loadnode(lc, 0), 0, m.loadnode.ubound1());
    auto written = [&](int j) { return m.loadnode(lc, j) >= 1 && m.loadnode(lc, j) <= nnodes; };
    m.nloads = 0;
    for (int j = 1; j <= n; ++j) m.nloads += written(j) ? 1 : 0;
    out.integer(m.nloads).endl();
    for (int j = 1; j <= n; ++j)
      if (written(j)) out.integer(m.loadnode(lc, j)).integer(m.loaddof(lc, j)).single(m.loadval(lc, j)).endl();
  }
  return checkedtext(out, ".knk");
}

FileStatus writeknk(Model& m, const Path& base) { return writetext(base, ".knk", [&] { return knktext(m); }); }

FileStatus readknk(Model& m, const Path& base) {
  return readpath(base, ".knk", [&](const Path& file) {
    std::vector<std::vector<NodeRecord>> blocks;
    const int declared = declaredloadcases(filefor(base, ".lcd"));
    readthenstore([&] { model::readknk(file, true, nodelimit(m), blocks, declared); }, [&] {
      // The counts the file holds, not the first ones beyond the tables.
      const long long nblocks = static_cast<long long>(blocks.size());
      if (nblocks > m.loadnode.ubound0()) capacity("load case count", nblocks, m.loadnode.ubound0());
      int lc = 0;
      for (const auto& block : blocks) {
        ++lc;
        m.nloads = static_cast<int>(block.size());
        checkmodelsize(m);
        if (m.nloads > m.loadnode.ubound1()) capacity("load count", m.nloads, m.loadnode.ubound1());
        m.loadnode(lc, 0) = 0;
        m.loadnode(0, 0) = lc;
        int kept = 0;
        for (const NodeRecord& r : block) {
          ++kept;
          m.loadnode(lc, kept) = r.node;
          m.loaddof(lc, kept) = r.dof;
          m.loadval(lc, kept) = static_cast<float>(r.value);
          m.loadnode(lc, 0) = kept;
        }
      }
      m.loadnode(0, 0) = lc;
    });
  });
}

std::string elltext(const Model& m) {
  const int slots = slotlimit(m);
  pio::FieldWriter out;
  const int nlc = std::min(loadcaselimit(m), m.elemloads.ubound0());
  for (int lc = 1; lc <= nlc; ++lc) {
    const int n = std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0, m.elemloads.ubound1());
    // A load in no direction of the element, or on no element of the
    // model, is never written: readers refuse it.
    auto written = [&](int j) {
      const float dir = m.elemloads(lc, j, 1), elem = m.elemloads(lc, j, 0);
      return (dir == 1 || dir == 2 || dir == 3) && elem >= 1 && elem <= slots && elem == std::floor(elem);
    };
    int kept = 0;
    for (int j = 1; j <= n; ++j) kept += written(j) ? 1 : 0;
    out.integer(kept).endl();
    for (int j = 1; j <= n; ++j)
      if (written(j))
        out.single(m.elemloads(lc, j, 0)).single(m.elemloads(lc, j, 1)).single(m.elemloads(lc, j, 2)).endl();
  }
  return checkedtext(out, ".ell");
}

FileStatus writeell(const Model& m, const Path& base) { return writetext(base, ".ell", [&] { return elltext(m); }); }

FileStatus readell(Model& m, const Path& base) {
  return readpath(base, ".ell", [&](const Path& file) {
    std::vector<std::vector<ElementLoadRecord>> blocks;
    const int declared = declaredloadcases(filefor(base, ".lcd"));
    readthenstore([&] { model::readell(file, 3, slotlimit(m), blocks, declared); }, [&] {
      // The counts the file holds, not the first ones beyond the tables.
      const long long nblocks = static_cast<long long>(blocks.size());
      if (nblocks > m.elemloads.ubound0()) capacity("load case count", nblocks, m.elemloads.ubound0());
      int lc = 0;
      for (const auto& block : blocks) {
        ++lc;
        m.nloads = static_cast<int>(block.size());
        checkmodelsize(m);
        if (m.nloads > m.elemloads.ubound1()) capacity("element load count", m.nloads, m.elemloads.ubound1());
        m.elemloads(lc, 0, 0) = 0;
        m.elemloads(0, 0, 0) = static_cast<float>(lc);
        int kept = 0;
        for (const ElementLoadRecord& r : block) {
          ++kept;
          m.elemloads(lc, kept, 0) = static_cast<float>(r.element);
          m.elemloads(lc, kept, 1) = static_cast<float>(r.direction);
          m.elemloads(lc, kept, 2) = r.value;
          m.elemloads(lc, 0, 0) = static_cast<float>(kept);
        }
      }
      m.elemloads(0, 0, 0) = static_cast<float>(lc);
    });
  });
}

}  // namespace model
