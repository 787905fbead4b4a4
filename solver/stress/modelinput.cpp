#include "solver/stress/modelinput.h"

#include <filesystem>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/stress/errors.h"

namespace solver::stress {

namespace {

pio::FieldReader openfile(const std::string& path, int line) {
  std::string content;
  if (path.empty() || !pio::readWholeFile(path, content))
    throw StageError(kErrFileNotFound, line, "File not found: " + path);
  return pio::FieldReader(std::move(content), path);
}

// A read error of the codec as the stage's error.
[[noreturn]] void readfailure(const pio::FieldError& e, int line) {
  const std::string what = e.what();
  throw StageError(what.find("end of file") != std::string::npos ? kErrPastEnd : kErrTypeMismatch,
                   line, what);
}

}  // namespace

std::vector<int> readcatalogue(const std::string& path, int line) {
  pio::FieldReader in = openfile(path, line);
  try {
    const int n = in.readInt();
    if (n < 0 || n > 26)
      throw StageError(kErrSubscript, line,
                       path + ": " + std::to_string(n) + " catalogue entries (0 to 26 allowed)");
    std::vector<int> nodes(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
      in.readString();
      nodes[k] = in.readInt();
      if (nodes[k] < 0 || nodes[k] > 4)
        throw StageError(kErrSubscript, line,
                         path + ": type " + std::to_string(k) + " has " + std::to_string(nodes[k]) +
                             " nodes");
    }
    return nodes;
  } catch (const pio::FieldError& e) {
    readfailure(e, line);
  }
}

int typenodes(const std::vector<int>& catalogue, int type, int line) {
  if (type <= 0) return 2;
  if (type >= static_cast<int>(catalogue.size()))
    throw subscript(line, "element type " + std::to_string(type) + " is not in the catalogue");
  return catalogue[type];
}

ModelElements readtek(const std::string& path, const std::vector<int>& catalogue, int line) {
  pio::FieldReader in = openfile(path, line);
  try {
    ModelElements m;
    m.nnodes = in.readInt();
    m.nelements = in.readInt();
    if (m.nnodes < 0 || m.nelements < 0)
      throw StageError(kErrSubscript, line, path + ": negative node or element count");
    // Every node and element takes at least two bytes of the file: a count
    // the file cannot hold is refused before anything is sized.
    if (static_cast<double>(m.nnodes) + m.nelements > 1e9)
      throw StageError(kErrOverflow, line, path + ": node or element count too large");
    m.xyz.assign(static_cast<std::size_t>(m.nnodes) + 1, Vec3d{});
    for (int n = 1; n <= m.nnodes; ++n)
      for (int i = 0; i < 3; ++i) m.xyz[n][i] = in.readSingle();
    const std::size_t ne = static_cast<std::size_t>(m.nelements) + 1;
    m.type.assign(ne, 0);
    m.nodecount.assign(ne, 0);
    m.nodes.assign(ne, std::array<int, 4>{});
    m.group.assign(ne, 0);
    for (int e = 1; e <= m.nelements; ++e) {
      m.type[e] = in.readInt();
      const int k = typenodes(catalogue, m.type[e], line);
      m.nodecount[e] = k;
      for (int j = 0; j < k; ++j) {
        const int node = in.readInt();
        if (node < 1 || node > m.nnodes)
          throw subscript(line, path + ": element " + std::to_string(e) + " names node " +
                                    std::to_string(node));
        m.nodes[e][j] = node;
      }
      m.group[e] = in.readInt();
    }
    return m;
  } catch (const pio::FieldError& e) {
    readfailure(e, line);
  }
}

std::vector<double> readrot(const std::string& path, int nelements, int line) {
  pio::FieldReader in = openfile(path, line);
  try {
    std::vector<double> angle(static_cast<std::size_t>(nelements) + 1, 0.0);
    for (int e = 1; e <= nelements; ++e) angle[e] = in.readDouble();
    return angle;
  } catch (const pio::FieldError& e) {
    readfailure(e, line);
  }
}

const std::array<double, 13>& GroupProps::of(int g, int line) const {
  if (g < 1 || g > ngroups)
    throw subscript(line, "group " + std::to_string(g) + " is not one of the " +
                              std::to_string(ngroups) + " groups of the model");
  return prop[g];
}

GroupProps readgroupprops(const std::string& path, int line) {
  pio::FieldReader in = openfile(path, line);
  try {
    GroupProps g;
    g.ngroups = in.readInt();
    if (g.ngroups < 0 || g.ngroups > 10000000)
      throw StageError(kErrSubscript, line, path + ": group count " + std::to_string(g.ngroups));
    g.prop.assign(static_cast<std::size_t>(g.ngroups) + 1, std::array<double, 13>{});
    for (int k = 1; k <= g.ngroups; ++k) {
      in.readString();
      for (int p = 1; p <= 12; ++p) g.prop[k][p] = in.readDouble();
    }
    return g;
  } catch (const pio::FieldError& e) {
    readfailure(e, line);
  }
}

int readgroupcount(const std::string& path, int line) {
  pio::FieldReader in = openfile(path, line);
  try {
    const int n = in.readInt();
    if (n < 0) throw StageError(kErrSubscript, line, path + ": group count " + std::to_string(n));
    return n;
  } catch (const pio::FieldError& e) {
    readfailure(e, line);
  }
}

Shape shapeof(int type) { return geomshape(type); }

int recordsof(int type) {
  if (type == 13) return 4;
  return shapeof(type) == Shape::None ? 0 : 1;
}

DatFile readdat(const std::string& path, int line) {
  pio::FieldReader in = openfile(path, line);
  try {
    DatFile d;
    d.nnodes = in.readInt();
    d.halfband = in.readInt();
    d.nelemrec = in.readInt();
    if (d.nnodes < 0 || d.nelemrec < 0)
      throw StageError(kErrSubscript, line, path + ": negative count in the header");
    while (!in.atEnd()) {
      DatRecord r;
      if (!readgeomrecord(in, r))
        throw StageError(kErrTypeMismatch, line,
                         path + ": record " + std::to_string(d.records.size() + 1) +
                             " has the type code " + std::to_string(r.type));
      d.records.push_back(r);
    }
    return d;
  } catch (const pio::FieldError& e) {
    readfailure(e, line);
  }
}

RecordMap maprecords(const DatFile& dat, const ModelElements& model, int line) {
  RecordMap map;
  map.element.reserve(dat.records.size());
  map.part.reserve(dat.records.size());
  int e = 1, part = 0;
  for (std::size_t r = 0; r < dat.records.size(); ++r) {
    while (e <= model.nelements && part >= recordsof(model.type[e])) {
      ++e;
      part = 0;
    }
    if (e > model.nelements || dat.records[r].type != model.type[e])
      throw StageError(kErrTypeMismatch, line,
                       "The geometry file does not belong to the model: record " +
                           std::to_string(r + 1) + " of type " +
                           std::to_string(dat.records[r].type) + " matches no element");
    map.element.push_back(e);
    map.part.push_back(part);
    ++part;
  }
  while (e <= model.nelements && part >= recordsof(model.type[e])) {
    ++e;
    part = 0;
  }
  if (e <= model.nelements)
    throw StageError(kErrTypeMismatch, line,
                     "The geometry file does not belong to the model: element " + std::to_string(e) +
                         " has no record");
  return map;
}

}  // namespace solver::stress
