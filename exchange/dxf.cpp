// DXF import: pairs, helpers and entity readers.

#include "exchange/dxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "exchange/modelimport.h"
#include "geometry/patchmesh.h"
#include "model/sizecheck.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"

namespace exchange {

namespace {

bool isblank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimblanks(std::string_view s) {
  while (!s.empty() && isblank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isblank(s.back())) s.remove_suffix(1);
  return s;
}

bool allblank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isblank(c) || c == '\n'; });
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

// ---- pairs --------------------------------------------------------------------

bool readdxfpairs(std::string_view text, std::vector<DxfPair>& pairs, std::string& error, bool* ended) {
  pairs.clear();
  if (ended) *ended = false;
  if (text.starts_with("AutoCAD Binary DXF")) {
    error = "This is a binary DXF file; save the drawing as an ASCII DXF file and import that.";
    return false;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  pairs.reserve(text.size() / 16);
  std::size_t pos = 0;
  int lineno = 0;
  auto nextline = [&](std::string_view& out) {
    if (pos >= text.size()) return false;
    const std::size_t end = text.find('\n', pos);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    out = trimblanks(text.substr(pos, stop - pos));
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++lineno;
    return true;
  };
  std::string_view code, value;
  while (nextline(code)) {
    const int codeline = lineno;
    if (code.empty() && allblank(text.substr(pos))) break;  // blank lines at the end
    int c = 0;
    const auto res = std::from_chars(code.data(), code.data() + code.size(), c);
    if (code.empty() || res.ec != std::errc() || res.ptr != code.data() + code.size()) {
      error = "Line " + std::to_string(codeline) + " holds no group code (\"" +
              std::string(code.substr(0, 40)) + "\"): this is not an ASCII DXF file.";
      return false;
    }
    if (!nextline(value)) {
      error = "The file ends after the group code on line " + std::to_string(codeline) +
              ", without its value.";
      return false;
    }
    pairs.push_back({c, value, codeline});
    if (c == 0 && upper(value) == "EOF") {
      if (ended) *ended = true;
      break;
    }
  }
  return true;
}

double dxfnumber(std::string_view value) {
  double v = 0;
  return pio::parseNumber(value, v) ? v : 0.0;
}

// ---- options ------------------------------------------------------------------

int dxfkindnodes(int kind) { return kind == kDxfFace ? 3 : 2; }

std::string checkdxfsize(std::string_view text, double* size) {
  double v = 0;
  if (!pio::parseNumber(text, v)) return kDxfNumberRequired;
  if (!(v > 0)) return kDxfSizePositive;
  if (size) *size = v;
  return {};
}

// ---- helpers ------------------------------------------------------------------

void arbitraryaxis(DxfWork& w) {
  double nx = w.frame13, ny = w.frame23, nz = w.frame33;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (len == 0) {
    w.frame11 = 1, w.frame21 = 0, w.frame31 = 0;
    w.frame12 = 0, w.frame22 = 1, w.frame32 = 0;
    w.frame13 = 0, w.frame23 = 0, w.frame33 = 1;
    return;
  }
  nx /= len, ny /= len, nz /= len;
  double ax, ay, az;
  if (std::abs(nx) < 1.0 / 64 && std::abs(ny) < 1.0 / 64) {
    ax = nz, ay = 0, az = -nx;  // world y cross N
  } else {
    ax = -ny, ay = nx, az = 0;  // world z cross N
  }
  const double alen = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= alen, ay /= alen, az /= alen;
  w.frame11 = ax, w.frame21 = ay, w.frame31 = az;
  w.frame12 = ny * az - nz * ay;
  w.frame22 = nz * ax - nx * az;
  w.frame32 = nx * ay - ny * ax;
  w.frame13 = nx, w.frame23 = ny, w.frame33 = nz;
}

void ocstowcs(DxfWork& w) {
  w.curx = w.e1x * w.frame11 + w.e2x * w.frame12 + w.e3x * w.frame13;
  w.cury = w.e1x * w.frame21 + w.e2x * w.frame22 + w.e3x * w.frame23;
  w.curz = w.e1x * w.frame31 + w.e2x * w.frame32 + w.e3x * w.frame33;
}

int divisioncount(double length, double maxsize) {
  if (!(maxsize > 0) || !std::isfinite(maxsize) || !std::isfinite(length)) return 1;
  // Rounded up: no division longer than the size. A length that exceeds a
  // whole number of sizes only by the rounding of its coordinates does not
  // take one more.
  const double n = std::ceil(length / maxsize * (1 - 1e-9));
  if (n < 1) return 1;
  if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(n);
}

int segmentcount(double x1, double y1, double z1, double x2, double y2, double z2,
                 double maxsize) {
  return divisioncount(std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2)), maxsize);
}

int layergroup(model::Model& m, std::string_view layer) {
  // Stored as any typed name is, so that it cannot shift the fields of the
  // group file; compared in that form too.
  const std::string name = pio::quotableText(layer);
  int found = 0;
  const int count = std::clamp(m.groupcount(), 0, m.groupprop.ubound0());
  for (int g = 1; g <= count; ++g)
    if (m.groupname[g] == name) found = g;
  if (found) return found;
  const int g = count + 1;
  if (g > m.groupprop.ubound0()) return 0;
  m.groupprop(0, 0) = g;
  m.groupname[g] = name;
  // A new model's first group: steel in N and mm.
  model::setdefaultgroup(m, g);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) m.groupmatrix(g, i, j) = 0;
  return g;
}

// ---- the import ---------------------------------------------------------------

namespace {

using Pairs = std::span<const DxfPair>;

// Ends the import; everything is put back as it was.
struct Stop {
  std::string message;
};

struct Point {
  double x = 0, y = 0, z = 0;
};

Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

double dist2(const Point& a, const Point& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// Where the entities being read stand: world = a * p + t. Identity for the
// entities of the drawing itself; for those of a block, the placement of
// the INSERT (and of the INSERTs around it).
struct Placement {
  double a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double t[3] = {0, 0, 0};
  bool similar = true;  // the same scale along every axis: arcs stay arcs

  Point apply(const Point& p) const {
    const double q[3] = {p.x, p.y, p.z};
    double o[3];
    for (int i = 0; i < 3; ++i) o[i] = a[i][0] * q[0] + a[i][1] * q[1] + a[i][2] * q[2] + t[i];
    return {o[0], o[1], o[2]};
  }
  // This placement inside `outer`.
  Placement within(const Placement& outer) const {
    Placement r;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j)
        r.a[i][j] = outer.a[i][0] * a[0][j] + outer.a[i][1] * a[1][j] + outer.a[i][2] * a[2][j];
      r.t[i] = outer.a[i][0] * t[0] + outer.a[i][1] * t[1] + outer.a[i][2] * t[2] + outer.t[i];
    }
    r.similar = similar && outer.similar;
    return r;
  }
};

// One entity of the file: its name in capitals, the pairs after the name
// and the line of the name. `where`: 0 not an entity to read (other
// sections, section and block markers), 1 an entity of the drawing, 2 an
// entity of a block definition.
struct Record {
  std::string name;
  Pairs pairs;
  int line = 0;
  int where = 0;
};

struct Block {
  std::string name;
  Point base;
  std::size_t first = 0, last = 0;  // its entities: records first .. last - 1
};

// Counts by name, in the order the names first came.
struct Tally {
  std::vector<std::pair<std::string, int>> counts;
  void add(const std::string& name, int n = 1) {
    for (auto& c : counts)
      if (c.first == name) {
        c.second += n;
        return;
      }
    counts.push_back({name, n});
  }
  bool empty() const { return counts.empty(); }
  std::string text() const {
    std::string s;
    for (const auto& c : counts) s += (s.empty() ? "" : ", ") + std::to_string(c.second) + " " + c.first;
    return s;
  }
};

const char* const kBeyondRange =
    "The drawing holds a coordinate beyond what a model holds (about 3.4E+38).";

// Nesting of INSERTs beyond which a drawing is taken to be damaged.
constexpr int kMaxInsertDepth = 16;
// Copies one INSERT may make, and entities of blocks all the INSERTs of a
// drawing may place together: arrays inside arrays multiply, and a few
// lines of a damaged file could otherwise keep the import busy for hours.
constexpr double kMaxInsertCopies = 1e6;
constexpr double kMaxPlacedEntities = 1e7;

bool on(const model::WorkTables& tables, DxfKind k) { return tables.dxfsettings(k, 0) != 0; }

struct Reader {
  Reader(model::Document& prog, const DxfMesher& mesher)
      : p(prog), m(prog.model), tables(prog.work), mesh(mesher), graphicsbase(prog.model.graphiccount()) {}

  model::Document& p;
  model::Model& m;
  model::WorkTables& tables;  // the temporary entities, nodes and elements, the patch sides
  const DxfMesher& mesh;
  DxfWork w;
  int graphicsbase = 0;  // the model's entity count: the paste puts entity i at base + i
  double maxsize = 0;
  double mergetol = 0;
  std::string entity;  // name and first line of the entity being read, for messages
  int entityline = 0;
  DxfImport result;

  std::vector<Record> records;
  std::unordered_map<std::string, Block> blocks;  // by name in capitals
  Placement at;                                   // of the entities being read
  std::vector<std::string> inserting;             // the blocks being inserted, outermost first
  std::string insertlayer;                        // layer of the INSERT being read: what layer "0" stands for
  std::unordered_map<std::string, int> curves;    // block name -> holds arcs (1) or not (0); -1 while looked at

  Tally notread, switchedoff;
  // The first INSERTs left out, each said once however often its block is
  // placed, and the count of all that were left out.
  std::vector<std::string> refusedinserts;
  long long refusedcount = 0;
  void refuseinsert(std::string why) {
    const bool said = std::find(refusedinserts.begin(), refusedinserts.end(), why) != refusedinserts.end();
    if (!said && refusedinserts.size() < 10) refusedinserts.push_back(std::move(why));
    ++refusedcount;
  }
  // Entities of blocks read so far where INSERTs place them.
  double placed = 0;
  int shortsegments = 0;

  Point place(double x, double y, double z) const { return at.apply({x, y, z}); }
  Point place(const Point& q) const { return at.apply(q); }
  // The layer an entity is drawn on: inside a block, layer "0" is the
  // INSERT's layer.
  void setlayer(std::string_view layer) {
    w.dxflayer = layer == "0" && !insertlayer.empty() ? insertlayer : std::string(layer);
  }

  // Number of the next temporary entity, its record cleared; `room`
  // entities must fit, pasted after the model's own.
  int newentity(int room = 1) {
    const int n = static_cast<int>(tables.tmpgraphics(0, 0, 0)) + 1;
    if (static_cast<long long>(graphicsbase) + n + room - 1 > m.graphics.ubound0() ||
        n + room - 1 > tables.tmpgraphics.ubound0() || n + room - 1 > tables.patchsides.ubound1())
      throw Stop{model::kGraphicsFullMessage};
    for (int i = 0; i <= 3; ++i)
      for (int j = 0; j <= 3; ++j) tables.tmpgraphics(n, i, j) = 0;
    return n;
  }
  void setpoint(int n, int k, const Point& q) {
    tables.tmpgraphics(n, k, 1) = static_cast<float>(q.x);
    tables.tmpgraphics(n, k, 2) = static_cast<float>(q.y);
    tables.tmpgraphics(n, k, 3) = static_cast<float>(q.z);
  }
  // A straight line entity from a to b (world points); returns its number.
  int addline(const Point& a, const Point& b, int divisions) {
    const int n = newentity();
    tables.tmpgraphics(n, 0, 0) = 1;
    tables.tmpgraphics(n, 0, 1) = static_cast<float>(divisions);
    tables.tmpgraphics(n, 0, 2) = 1;
    setpoint(n, 1, a);
    setpoint(n, 2, b);
    tables.tmpgraphics(0, 0, 0) = static_cast<float>(n);
    return n;
  }
  // An arc entity from a to b through `middle` (world points); returns its
  // number.
  int addarc(const Point& a, const Point& b, const Point& middle, int divisions = 1) {
    const int n = newentity();
    tables.tmpgraphics(n, 0, 0) = 3;
    tables.tmpgraphics(n, 0, 1) = static_cast<float>(divisions);
    tables.tmpgraphics(n, 0, 2) = 1;
    setpoint(n, 1, a);
    setpoint(n, 2, b);
    setpoint(n, 3, middle);
    tables.tmpgraphics(0, 0, 0) = static_cast<float>(n);
    return n;
  }

  // The entities `chain` (one after the other) meshed as one line patch
  // with the element type chosen for `kind`, when one is chosen.
  void meshcurve(DxfKind kind, std::initializer_list<int> chain) {
    const int type = static_cast<int>(tables.dxfsettings(kind, 1));
    if (type == 0) return;
    tables.patchsides(1, 0) = static_cast<int>(chain.size());
    int k = 0;
    for (int n : chain) tables.patchsides(1, ++k) = n;
    for (int s = 2; s <= 4; ++s) tables.patchsides(s, 0) = 0;
    meshandrecord("Line", type);
  }

  // A line from a to b (world points) as a LINE is read: divided by the
  // maximum element size and, with an element type chosen for LINES,
  // meshed as a line patch in the group of the layer.
  void straight(const Point& a, const Point& b) {
    const int n = addline(a, b, segmentcount(a.x, a.y, a.z, b.x, b.y, b.z, maxsize));
    tables.patchsides(1, 0) = 1;
    tables.patchsides(1, 1) = n;
    for (int s = 2; s <= 4; ++s) tables.patchsides(s, 0) = 0;
    const int type = static_cast<int>(tables.dxfsettings(kDxfLine, 1));
    if (type != 0) meshandrecord("Line", type);
  }

  // Meshes the patch being defined with `elemtype` in the group of the
  // entity's layer, and records it in the patch table with its entities
  // numbered as they will be once pasted.
  void meshandrecord(const char* kind, int elemtype) {
    const int group = layergroup(m, w.dxflayer);
    if (group == 0)
      throw Stop{model::groupsmessage(m.groupcount() + 1)};
    p.current.curgroup = group;
    p.current.patchkind = kind;
    if (!mesh) throw Stop{"The meshing of imported entities is not available."};
    const int nodesbefore = static_cast<int>(tables.tmpnodes(0, 0));
    const int elemsbefore = tables.tmpelements(0, 0);
    if (!mesh(p, elemtype, group)) {
      if (tables.tmpnodes(0, 0) >= tables.tmpnodes.ubound0() || tables.tmpelements(0, 0) >= tables.tmpelements.ubound0())
        throw Stop{model::kModelFullMessage};
      throw Stop{"The " + entity + " entity on line " + std::to_string(entityline) + " cannot be meshed."};
    }
    mergenew(nodesbefore, elemsbefore);

    const int pn = m.patchcount() + 1;
    if (pn > m.patches.ubound0())
      throw Stop{"The drawing makes more patches than a model holds (" +
                 std::to_string(m.patches.ubound0()) + ")."};
    geometry::Mesher record = geometry::importmesher(p);
    record.patchkind = kind;
    record.elemtype = elemtype;
    record.group = group;
    if (!geometry::addpatch(record, pn))
      throw Stop{"The " + entity + " entity on line " + std::to_string(entityline) +
                 " makes a patch the patch table cannot hold."};
    for (int s = 1; s <= m.patches(pn, 0, 0); ++s)
      for (int k = 1; k <= m.patches(pn, s, 0); ++k) m.patches(pn, s, k) += graphicsbase;
    m.patches(0, 0, 0) = pn;
    m.modelchanged = 1;
  }

  void readrange(std::size_t first, std::size_t last, int where);
  bool blockhascurves(const std::string& name);

  // The coincident nodes merged as the meshes come, so that the temporary
  // table holds each joint once: the temporary nodes kept so far by cells
  // as wide as the merge tolerance.
  std::unordered_map<std::uint64_t, std::vector<int>> cells;
  Coincident coincident;
  bool cellof(double x, double y, double z, std::int64_t c[3]) const {
    const double v[3] = {x / mergetol, y / mergetol, z / mergetol};
    for (int k = 0; k < 3; ++k) {
      if (!(std::abs(v[k]) < 1e15)) return false;
      c[k] = static_cast<std::int64_t>(std::floor(v[k]));
    }
    return true;
  }
  static std::uint64_t cellkey(std::int64_t x, std::int64_t y, std::int64_t z) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
  }
  // Merges the nodes the last mesh added (after `nodesbefore`) into the
  // nodes kept so far and into each other: a node closer than the
  // tolerance to a kept node becomes that node (the lowest-numbered one),
  // unless one of the new elements joins the two. The new elements (after
  // `elemsbefore`) name the kept nodes; the table is packed.
  void mergenew(int nodesbefore, int elemsbefore);
};

void Reader::mergenew(int nodesbefore, int elemsbefore) {
  model::WorkTables& t = tables;
  const int tn = std::clamp(static_cast<int>(t.tmpnodes(0, 0)), 0, t.tmpnodes.ubound0());
  const int te = std::clamp(t.tmpelements(0, 0), 0, t.tmpelements.ubound0());
  if (tn <= nodesbefore) return;
  // Pairs of nodes (numbers as meshed) the new elements join.
  std::vector<std::pair<int, int>> joined;
  for (int e = elemsbefore + 1; e <= te; ++e) {
    const int k = std::min(m.typenodes(t.tmpelements(e, 0)), 4);
    for (int a = 1; a <= k; ++a)
      for (int b = a + 1; b <= k; ++b)
        joined.push_back({std::min(t.tmpelements(e, a), t.tmpelements(e, b)),
                          std::max(t.tmpelements(e, a), t.tmpelements(e, b))});
  }
  std::sort(joined.begin(), joined.end());
  auto joins = [&](int a, int b) {
    return std::binary_search(joined.begin(), joined.end(), std::pair<int, int>(std::min(a, b), std::max(a, b)));
  };
  std::vector<int> newnumber(static_cast<std::size_t>(tn - nodesbefore) + 1, 0);
  std::vector<int> meshedas;  // kept node -> its number as meshed, for the new ones
  int kept = nodesbefore;
  for (int i = nodesbefore + 1; i <= tn; ++i) {
    const float x = t.tmpnodes(i, 1), y = t.tmpnodes(i, 2), z = t.tmpnodes(i, 3);
    std::int64_t c[3];
    const bool hashed = mergetol > 0 && cellof(x, y, z, c);
    int best = 0;
    bool apart = false;
    if (hashed)
      for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          for (std::int64_t dz = -1; dz <= 1; ++dz) {
            const auto it = cells.find(cellkey(c[0] + dx, c[1] + dy, c[2] + dz));
            if (it == cells.end()) continue;
            for (int j : it->second) {
              const float ex = x - t.tmpnodes(j, 1), ey = y - t.tmpnodes(j, 2), ez = z - t.tmpnodes(j, 3);
              if (!(std::sqrt(double(ex) * ex + double(ey) * ey + double(ez) * ez) < mergetol)) continue;
              const int jmeshed = j > nodesbefore ? meshedas[static_cast<std::size_t>(j - nodesbefore - 1)] : j;
              if (joins(i, jmeshed)) {
                apart = true;
                continue;
              }
              if (best == 0 || j < best) best = j;
            }
          }
    if (best != 0) {
      newnumber[i - nodesbefore] = best;
      ++coincident.merged;
      continue;
    }
    coincident.keptapart += apart;
    ++kept;
    for (int col = 0; col <= 3; ++col) t.tmpnodes(kept, col) = t.tmpnodes(i, col);
    newnumber[i - nodesbefore] = kept;
    meshedas.push_back(i);
    if (hashed) cells[cellkey(c[0], c[1], c[2])].push_back(kept);
  }
  for (int e = elemsbefore + 1; e <= te; ++e)
    for (int col = 1; col <= 4; ++col) {
      int& n = t.tmpelements(e, col);
      if (n > nodesbefore && n <= tn) n = newnumber[n - nodesbefore];
    }
  t.tmpnodes(0, 0) = static_cast<float>(kept);
}

// Stores the value of a coordinate pair: code `x` (10, 11, ..., 210) gives
// x, x + 10 y and x + 20 z. False when the code is none of the three.
bool readxyz(const DxfPair& q, int x, double& vx, double& vy, double& vz) {
  if (q.code == x) vx = dxfnumber(q.value);
  else if (q.code == x + 10) vy = dxfnumber(q.value);
  else if (q.code == x + 20) vz = dxfnumber(q.value);
  else return false;
  return true;
}

void readpoint1(DxfWork& w, const DxfPair& q) { readxyz(q, 10, w.dx1, w.dy1, w.dz1); }
void readpoint2(DxfWork& w, const DxfPair& q) { readxyz(q, 11, w.dx2, w.dy2, w.dz2); }
void readextrusion(DxfWork& w, const DxfPair& q) { readxyz(q, 210, w.frame13, w.frame23, w.frame33); }

void startextrusion(DxfWork& w) {
  w.frame13 = 0, w.frame23 = 0, w.frame33 = 1;
}

// A point of the entity's coordinate system (the frame set up by
// arbitraryaxis) in world coordinates, placed.
Point fromocs(Reader& r, const Point& q) {
  DxfWork& w = r.w;
  w.e1x = q.x, w.e2x = q.y, w.e3x = q.z;
  ocstowcs(w);
  return r.place(w.curx, w.cury, w.curz);
}

void dxfline(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  startextrusion(w);
  w.dz1 = 0, w.dz2 = 0;
  for (const DxfPair& q : e) {
    if (q.code == 8) r.setlayer(q.value);
    readpoint1(w, q), readpoint2(w, q), readextrusion(w, q);
  }
  // A LINE's points are world coordinates: the extrusion is not applied.
  r.straight(r.place(w.dx1, w.dy1, w.dz1), r.place(w.dx2, w.dy2, w.dz2));
}

// Reads centre, radius, angles and extrusion of an ARC or CIRCLE and sets
// up the entity's frame; the centre (entity coordinates) in dx1, dy1, dz1.
void readcurve(Reader& r, Pairs e, double& radius, double& a1, double& a2) {
  DxfWork& w = r.w;
  startextrusion(w);
  w.dz1 = 0;
  radius = 0, a1 = 0, a2 = 0;
  for (const DxfPair& q : e) {
    switch (q.code) {
      case 8: r.setlayer(q.value); break;
      case 40: radius = dxfnumber(q.value); break;
      case 50: a1 = dxfnumber(q.value); break;
      case 51: a2 = dxfnumber(q.value); break;
      default: readpoint1(w, q), readextrusion(w, q); break;
    }
  }
  arbitraryaxis(w);
}

// An arc entity about the centre dx1, dy1, dz1 (entity coordinates) in
// the plane of the frame, from angle a1 to a2 counter-clockwise. When it is
// to be meshed (`meshed`), it is divided by the maximum element size along
// its length, into `least` divisions at least. Returns its number.
int putarc(Reader& r, double radius, double a1, double a2, bool meshed, int least = 1) {
  const DxfWork& w = r.w;
  const Point centre{w.dx1, w.dy1, w.dz1};
  auto at = [&](double a) {
    return fromocs(r, centre + Point{radius * std::cos(a * std::numbers::pi / 180), radius * std::sin(a * std::numbers::pi / 180), 0});
  };
  const Point p1 = at(a1), p2 = at(a2);
  if (a2 < a1) a2 += 360;
  int divisions = 1;
  if (meshed) {
    // Its length where it is placed: the radius there times the angle.
    const double placed = std::sqrt(dist2(p1, fromocs(r, centre)));
    divisions = std::max(least, divisioncount(placed * (a2 - a1) * std::numbers::pi / 180, r.maxsize));
  }
  return r.addarc(p1, p2, at((a1 + a2) / 2), divisions);
}

bool meshed(const Reader& r, DxfKind kind) { return r.tables.dxfsettings(kind, 1) != 0; }

void dxfarc(Reader& r, Pairs e) {
  double radius, a1, a2;
  readcurve(r, e, radius, a1, a2);
  r.newentity();
  const int n = putarc(r, radius, a1, a2, meshed(r, kDxfArc));
  r.meshcurve(kDxfArc, {n});
}

void dxfcircle(Reader& r, Pairs e) {
  double radius, a1, a2;
  readcurve(r, e, radius, a1, a2);
  r.newentity(2);
  // Two halves of two divisions at least, so that the mesh closes round
  // the circle without two elements on the same pair of nodes.
  const bool mesh = meshed(r, kDxfCircle);
  const int first = putarc(r, radius, 0, 180, mesh, 2);
  const int second = putarc(r, radius, 180, 360, mesh, 2);
  r.meshcurve(kDxfCircle, {first, second});
}

// A chain of straight line entities through the points (world points,
// placed), each of one division.
void chain(Reader& r, const std::vector<Point>& points) {
  if (points.size() < 2) return;
  r.newentity(static_cast<int>(points.size()) - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) r.addline(r.place(points[i]), r.place(points[i + 1]), 1);
}

// A point of the spline of degree `p` at parameter t in knot span k
// (knots[k] <= t <= knots[k + 1]), by de Boor's rule in homogeneous
// coordinates.
Point splinepoint(const std::vector<Point>& control, const std::vector<double>& weights,
                  const std::vector<double>& knots, int p, std::size_t k, double t) {
  struct H {
    double x, y, z, w;
  };
  std::vector<H> d(static_cast<std::size_t>(p) + 1);
  for (int j = 0; j <= p; ++j) {
    const std::size_t i = j + k - static_cast<std::size_t>(p);
    const double wt = weights.empty() ? 1.0 : weights[i];
    d[j] = {control[i].x * wt, control[i].y * wt, control[i].z * wt, wt};
  }
  for (int s = 1; s <= p; ++s)
    for (int j = p; j >= s; --j) {
      const std::size_t i = j + k - static_cast<std::size_t>(p);
      const double lo = knots[i], hi = knots[i + static_cast<std::size_t>(p) + 1 - s];
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
      d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
              (1 - a) * d[j - 1].z + a * d[j].z, (1 - a) * d[j - 1].w + a * d[j].w};
    }
  const H& h = d[p];
  if (h.w == 0) return {h.x, h.y, h.z};
  return {h.x / h.w, h.y / h.w, h.z / h.w};
}

// SPLINE: straight lines between points on the curve. With its control
// points and knots, the curve is evaluated (weights applied) at evenly
// spaced parameters in every knot span: 16 lines for a single span, 8
// each for two, 4 each from four spans up. Without them, the lines run
// through its fit points, which lie on the curve.
void dxfspline(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  w.dz1 = 0, w.dz2 = 0;
  std::vector<Point> control, fit;
  std::vector<double> knots, weights;
  int degree = 0;
  for (const DxfPair& q : e) {
    switch (q.code) {
      case 8: r.setlayer(q.value); break;
      case 71: degree = static_cast<int>(dxfnumber(q.value)); break;
      case 40: knots.push_back(dxfnumber(q.value)); break;
      case 41: weights.push_back(dxfnumber(q.value)); break;
      case 10: control.push_back({dxfnumber(q.value), 0, 0}); break;
      case 20: if (!control.empty()) control.back().y = dxfnumber(q.value); break;
      case 30: if (!control.empty()) control.back().z = dxfnumber(q.value); break;
      case 11: fit.push_back({dxfnumber(q.value), 0, 0}); break;
      case 21: if (!fit.empty()) fit.back().y = dxfnumber(q.value); break;
      case 31: if (!fit.empty()) fit.back().z = dxfnumber(q.value); break;
      default: break;
    }
  }
  const std::size_t n = control.size();
  bool curve = degree >= 1 && degree <= 25 && n >= static_cast<std::size_t>(degree) + 1 &&
               knots.size() == n + static_cast<std::size_t>(degree) + 1 && (weights.empty() || weights.size() == n) &&
               std::is_sorted(knots.begin(), knots.end()) && knots[n] > knots[static_cast<std::size_t>(degree)];
  for (double v : weights) curve = curve && v > 0;
  std::vector<Point> points;
  if (curve) {
    const std::size_t p = static_cast<std::size_t>(degree);
    std::vector<std::size_t> spans;
    for (std::size_t k = p; k < n; ++k)
      if (knots[k + 1] > knots[k]) spans.push_back(k);
    const int per = std::max(4, static_cast<int>((16 + spans.size() - 1) / spans.size()));
    for (std::size_t k : spans)
      for (int s = 0; s < per; ++s)
        points.push_back(splinepoint(control, weights, knots, degree, k, knots[k] + (knots[k + 1] - knots[k]) * s / per));
    points.push_back(splinepoint(control, weights, knots, degree, spans.back(), knots[spans.back() + 1]));
  } else if (fit.size() >= 2) {
    points = fit;
  } else {
    r.notread.add("SPLINE (no curve to read)");
    return;
  }
  chain(r, points);
}

// Corners of a face (world points, placed): three or four lines around a
// patch, meshed when a face element type is chosen.
void face(Reader& r, Point c1, Point c2, Point c3, Point c4, bool polyline) {
  model::WorkTables& tables = r.tables;
  Point c[5] = {{}, c1, c2, c3, c4};
  // The closest pair of corners; on a tie the earlier pair wins.
  struct Pair {
    int a, b, dropped;
  };
  static constexpr Pair pairs[6] = {{1, 2, 1}, {1, 3, 3}, {2, 3, 3}, {2, 4, 4}, {3, 4, 4}, {1, 4, 4}};
  double least = dist2(c[1], c[2]);
  int dropped = 1;
  for (const Pair& pr : pairs) {
    const double d = dist2(c[pr.a], c[pr.b]);
    if (d < least) least = d, dropped = pr.dropped;
  }
  // Two corners the import would merge into one node are one point (the
  // merge tolerance, as for polyline segments): a face smaller than some
  // fixed distance, drawn in metres or scaled down by its INSERT, keeps its
  // four corners.
  const bool triangle = least == 0 || least < r.mergetol * r.mergetol;
  int elemtype;
  const char* kind;
  if (triangle) {
    if (dropped != 4) c[dropped] = c[4];
    kind = "Triang";
    elemtype = 2;
    r.newentity(3);
    const int l1 = r.addline(c[1], c[2], 1), l2 = r.addline(c[2], c[3], 1), l3 = r.addline(c[3], c[1], 1);
    const int side[4] = {0, l1, l2, l3};
    for (int s = 1; s <= 3; ++s) tables.patchsides(s, 0) = 1, tables.patchsides(s, 1) = side[s];
    tables.patchsides(4, 0) = 0;
  } else {
    kind = "Quad";
    elemtype = 4;
    r.newentity(4);
    const int l1 = r.addline(c[1], c[2], 1), l2 = r.addline(c[2], c[3], 1),
              l3 = r.addline(c[4], c[3], 1), l4 = r.addline(c[4], c[1], 1);
    const int side[5] = {0, l1, l3, l4, l2};
    for (int s = 1; s <= 4; ++s) tables.patchsides(s, 0) = 1, tables.patchsides(s, 1) = side[s];
  }
  const int chosen = static_cast<int>(tables.dxfsettings(kDxfFace, 1));
  if (chosen == 0) return;
  // A 3DFACE is meshed with the plane elements of its shape; a POLYLINE
  // face with the type chosen for faces.
  r.meshandrecord(kind, polyline ? chosen : elemtype);
  r.p.selection.selgraphics(0, 0) = 0;
}

// 3DFACE, and the header of a POLYLINE that carries corners (codes 12 to
// 33) as some writers put them there.
void dxfface(Reader& r, Pairs e, bool polyline) {
  DxfWork& w = r.w;
  w.dz1 = 0, w.dz2 = 0;
  Point c3, c4;
  bool has3 = false, has4 = false;
  for (const DxfPair& q : e) {
    if (q.code == 8) r.setlayer(q.value);
    readpoint1(w, q), readpoint2(w, q);
    has3 |= readxyz(q, 12, c3.x, c3.y, c3.z);
    has4 |= readxyz(q, 13, c4.x, c4.y, c4.z);
  }
  r.p.selection.selgraphics(0, 0) = 0;
  if (!has3) return;   // no face: a face without its third corner
  if (!has4) c4 = c3;  // three corners: a triangle
  face(r, r.place(w.dx1, w.dy1, w.dz1), r.place(w.dx2, w.dy2, w.dz2), r.place(c3), r.place(c4), polyline);
}

// One segment of a two-dimensional polyline from a to b (entity
// coordinates, the frame set up): a line, or with a bulge (the tangent of
// a quarter of the included angle, positive counter-clockwise) an arc.
// Segments shorter than the merge tolerance are left out.
void segment(Reader& r, const Point& a, const Point& b, double bulge) {
  const Point wa = fromocs(r, a), wb = fromocs(r, b);
  const double chord = std::sqrt(dist2(a, b));
  if (!(std::sqrt(dist2(wa, wb)) >= r.mergetol) || chord == 0) {
    ++r.shortsegments;
    return;
  }
  if (std::abs(bulge) < 1e-9) {
    r.straight(wa, wb);
    return;
  }
  // The middle of the arc stands off the chord's middle by the sagitta, to
  // the right of the chord for a counter-clockwise arc.
  const double sagitta = bulge * chord / 2;
  const Point middle{(a.x + b.x) / 2 + sagitta * (b.y - a.y) / chord, (a.y + b.y) / 2 - sagitta * (b.x - a.x) / chord,
                     (a.z + b.z) / 2};
  // An arc segment is meshed as the straight ones are, with the type of
  // LINEs, divided along its length: the included angle is 4 atan(bulge).
  int divisions = 1;
  if (meshed(r, kDxfLine)) {
    const double angle = 4 * std::atan(std::abs(bulge)), placedchord = std::sqrt(dist2(wa, wb));
    divisions = divisioncount(placedchord / (2 * std::sin(angle / 2)) * angle, r.maxsize);
  }
  const int n = r.addarc(wa, wb, fromocs(r, middle), divisions);
  r.meshcurve(kDxfLine, {n});
}

// A line or arc from a to b of a three-dimensional polyline (world points
// of the entity, placed here).
void segment3d(Reader& r, const Point& a, const Point& b) {
  const Point wa = r.place(a), wb = r.place(b);
  if (!(std::sqrt(dist2(wa, wb)) >= r.mergetol)) {
    ++r.shortsegments;
    return;
  }
  r.straight(wa, wb);
}

struct Vertex {
  Point at;
  double bulge = 0;
  int flags = 0;
  int corner[4] = {0, 0, 0, 0};  // a polyface mesh face: its vertex numbers from 1
};

// The segments of a polyline of vertices (entity coordinates for a
// two-dimensional one), closed when `closed`.
void outline(Reader& r, const std::vector<Vertex>& v, bool closed, bool threed) {
  const std::size_t n = v.size();
  if (n < 2) return;
  for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % n];
    if (threed)
      segment3d(r, a.at, b.at);
    else
      segment(r, a.at, b.at, a.bulge);
  }
}

// POLYLINE with its VERTEX entities: a two- or three-dimensional polyline
// becomes its segments, a polyface mesh and a polygon mesh their faces.
void dxfpolyline(Reader& r, const Record& header, std::span<const Record> vertices) {
  DxfWork& w = r.w;
  startextrusion(w);
  int flags = 0, mcount = 0, ncount = 0;
  double elevation = 0;
  bool corners = false;
  for (const DxfPair& q : header.pairs) {
    switch (q.code) {
      case 8: r.setlayer(q.value); break;
      case 70: flags = static_cast<int>(dxfnumber(q.value)); break;
      case 71: mcount = static_cast<int>(dxfnumber(q.value)); break;
      case 72: ncount = static_cast<int>(dxfnumber(q.value)); break;
      case 30: elevation = dxfnumber(q.value); break;
      case 12: corners = true; break;
      default: readextrusion(w, q); break;
    }
  }
  if (corners) {
    dxfface(r, header.pairs, true);
    startextrusion(w);
    for (const DxfPair& q : header.pairs) readextrusion(w, q);
  }
  std::vector<Vertex> v;
  v.reserve(vertices.size());
  for (const Record& rec : vertices) {
    Vertex x;
    for (const DxfPair& q : rec.pairs) {
      if (readxyz(q, 10, x.at.x, x.at.y, x.at.z)) continue;
      if (q.code == 42) x.bulge = dxfnumber(q.value);
      else if (q.code == 70) x.flags = static_cast<int>(dxfnumber(q.value));
      else if (q.code >= 71 && q.code <= 74) x.corner[q.code - 71] = static_cast<int>(dxfnumber(q.value));
    }
    v.push_back(x);
  }
  const bool meshes = (flags & 64) || (flags & 16);
  if (meshes && !on(r.tables, kDxfFace)) {
    r.switchedoff.add(flags & 64 ? "POLYLINE (polyface mesh)" : "POLYLINE (polygon mesh)");
    return;
  }
  if (flags & 64) {
    // Polyface mesh: points, then faces naming up to four of them (a
    // negative number hides that edge).
    std::vector<Point> points;
    for (const Vertex& x : v)
      if ((x.flags & 128) && (x.flags & 64)) points.push_back(x.at);
    for (const Vertex& x : v) {
      if (!(x.flags & 128) || (x.flags & 64)) continue;
      std::vector<Point> c;
      for (int k : x.corner) {
        const long long i = std::llabs(static_cast<long long>(k));
        if (i == 0) continue;
        if (i > static_cast<long long>(points.size()))
          throw Stop{"A face of the polyface mesh on line " + std::to_string(header.line) + " names vertex " +
                     std::to_string(i) + ", which the mesh does not have (" + std::to_string(points.size()) + ")."};
        c.push_back(points[static_cast<std::size_t>(i - 1)]);
      }
      if (c.size() < 3) {
        r.notread.add("polyface faces of fewer than three corners");
        continue;
      }
      face(r, r.place(c[0]), r.place(c[1]), r.place(c[2]), r.place(c.size() == 4 ? c[3] : c[2]), false);
    }
    return;
  }
  if (flags & 16) {
    // Polygon mesh: M rows of N vertices, closed in M (flag 1) or N (32).
    if (mcount < 2 || ncount < 2 || static_cast<long long>(mcount) * ncount > static_cast<long long>(v.size()))
      throw Stop{"The polygon mesh on line " + std::to_string(header.line) + " declares " + std::to_string(mcount) +
                 " x " + std::to_string(ncount) + " vertices and holds " + std::to_string(v.size()) + "."};
    auto at = [&](int i, int j) { return r.place(v[static_cast<std::size_t>(i % mcount) * ncount + j % ncount].at); };
    const int mi = (flags & 1) ? mcount : mcount - 1, nj = (flags & 32) ? ncount : ncount - 1;
    for (int i = 0; i < mi; ++i)
      for (int j = 0; j < nj; ++j) face(r, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), false);
    return;
  }
  // The frame points of a spline-fit polyline are not on it.
  std::erase_if(v, [](const Vertex& x) { return (x.flags & 16) != 0; });
  const bool threed = (flags & 8) != 0;
  if (!threed) {
    arbitraryaxis(w);
    for (Vertex& x : v) x.at.z = elevation;
  }
  outline(r, v, (flags & 1) != 0, threed);
}

// LWPOLYLINE: vertices in the entity's coordinate system at its elevation,
// each with the bulge of the segment that starts at it.
void dxflwpolyline(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  startextrusion(w);
  int flags = 0;
  double elevation = 0;
  std::vector<Vertex> v;
  for (const DxfPair& q : e) {
    switch (q.code) {
      case 8: r.setlayer(q.value); break;
      case 70: flags = static_cast<int>(dxfnumber(q.value)); break;
      case 38: elevation = dxfnumber(q.value); break;
      case 10: v.push_back({{dxfnumber(q.value), 0, 0}}); break;
      case 20: if (!v.empty()) v.back().at.y = dxfnumber(q.value); break;
      case 42: if (!v.empty()) v.back().bulge = dxfnumber(q.value); break;
      default: readextrusion(w, q); break;
    }
  }
  arbitraryaxis(w);
  for (Vertex& x : v) x.at.z = elevation;
  outline(r, v, (flags & 1) != 0, false);
}

// Whether the block (or a block it inserts) holds an arc, a circle or a
// bulge that the import reads.
bool Reader::blockhascurves(const std::string& name) {
  const auto it = blocks.find(name);
  if (it == blocks.end()) return false;
  auto [memo, fresh] = curves.try_emplace(name, -1);
  if (!fresh) return memo->second == 1;  // a block inside itself adds nothing
  bool found = false;
  for (std::size_t i = it->second.first; i < it->second.last && !found; ++i) {
    const Record& rec = records[i];
    if ((rec.name == "ARC" && on(tables, kDxfArc)) || (rec.name == "CIRCLE" && on(tables, kDxfCircle))) found = true;
    if (rec.name == "LWPOLYLINE" || rec.name == "VERTEX")
      for (const DxfPair& q : rec.pairs)
        if (q.code == 42 && std::abs(dxfnumber(q.value)) >= 1e-9) found = true;
    if (rec.name == "INSERT")
      for (const DxfPair& q : rec.pairs)
        if (q.code == 2 && blockhascurves(upper(q.value))) found = true;
  }
  curves[name] = found ? 1 : 0;
  return found;
}

// INSERT: the entities of the block, each point p of the definition at
// insert point + rotation * scale * (p - base point), in the coordinate
// system of the INSERT's extrusion; an array of columns and rows repeats
// them. A scale that differs between the axes turns arcs into ellipses,
// which no entity holds: such an insert of a block with arcs is left out
// and said.
void dxfinsert(Reader& r, const Record& rec) {
  DxfWork& w = r.w;
  std::string name, layer = w.dxflayer;
  Point ip;
  double sx = 1, sy = 1, sz = 1, rotation = 0, colspacing = 0, rowspacing = 0;
  double cols = 1, rows = 1;
  double nx = 0, ny = 0, nz = 1;
  for (const DxfPair& q : rec.pairs) {
    switch (q.code) {
      case 2: name = std::string(trimblanks(q.value)); break;
      case 8: layer = std::string(q.value); break;
      case 41: sx = dxfnumber(q.value); break;
      case 42: sy = dxfnumber(q.value); break;
      case 43: sz = dxfnumber(q.value); break;
      case 50: rotation = dxfnumber(q.value); break;
      case 70: cols = std::floor(dxfnumber(q.value)); break;
      case 71: rows = std::floor(dxfnumber(q.value)); break;
      case 44: colspacing = dxfnumber(q.value); break;
      case 45: rowspacing = dxfnumber(q.value); break;
      default:
        if (!readxyz(q, 10, ip.x, ip.y, ip.z)) readxyz(q, 210, nx, ny, nz);
        break;
    }
  }
  const std::string where = "The INSERT of block \"" + name + "\" on line " + std::to_string(rec.line);
  const std::string key = upper(name);
  const auto it = r.blocks.find(key);
  if (it == r.blocks.end()) {
    r.refuseinsert(where + " was not read: the file does not define the block.");
    return;
  }
  if (std::find(r.inserting.begin(), r.inserting.end(), key) != r.inserting.end()) {
    r.refuseinsert(where + " was not read: the block inserts itself.");
    return;
  }
  if (r.inserting.size() >= static_cast<std::size_t>(kMaxInsertDepth)) {
    r.refuseinsert(where + " was not read: blocks are nested deeper than " + std::to_string(kMaxInsertDepth) + ".");
    return;
  }
  cols = std::max(cols, 1.0), rows = std::max(rows, 1.0);
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz) || sx == 0 || sy == 0 || sz == 0 ||
      cols * rows > kMaxInsertCopies) {
    r.refuseinsert(where + " was not read: a scale of 0 or an array of more than a million copies.");
    return;
  }
  const double ax = std::abs(sx), ay = std::abs(sy), az = std::abs(sz);
  const double big = std::max({ax, ay, az});
  const bool similar = (big - std::min({ax, ay, az})) <= 1e-9 * big;
  if (!similar && r.blockhascurves(key)) {
    r.refuseinsert(where + " was not read: its scales " + pio::generalNumber(sx, 7) + ", " +
                   pio::generalNumber(sy, 7) + ", " + pio::generalNumber(sz, 7) +
                   " differ, and the block holds arcs or circles, which such a scale makes ellipses.");
    return;
  }
  const Block& block = it->second;
  if (r.placed + cols * rows * static_cast<double>(block.last - block.first) > kMaxPlacedEntities) {
    r.refuseinsert(where +
                   " was not read: with the INSERTs read before it, its copies would place more than ten million "
                   "entities of blocks.");
    return;
  }
  // The INSERT's own coordinate system.
  DxfWork frame;
  frame.frame13 = nx, frame.frame23 = ny, frame.frame33 = nz;
  arbitraryaxis(frame);
  const double f[3][3] = {{frame.frame11, frame.frame12, frame.frame13},
                          {frame.frame21, frame.frame22, frame.frame23},
                          {frame.frame31, frame.frame32, frame.frame33}};
  const double c = std::cos(rotation * std::numbers::pi / 180), s = std::sin(rotation * std::numbers::pi / 180);
  const double rs[3][3] = {{c * sx, -s * sy, 0}, {s * sx, c * sy, 0}, {0, 0, sz}};  // rotation * scale
  const double rot[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  const Placement outer = r.at;
  const std::string outerlayer = r.insertlayer;
  r.inserting.push_back(key);
  r.insertlayer = layer == "0" && !outerlayer.empty() ? outerlayer : layer;
  const long long ncols = static_cast<long long>(cols), nrows = static_cast<long long>(rows);
  for (long long j = 0; j < nrows; ++j)
    for (long long i = 0; i < ncols; ++i) {
      // local = rot * (scale * (q - base) + offset) + insert point; world = f * local
      const double offset[3] = {static_cast<double>(i) * colspacing, static_cast<double>(j) * rowspacing, 0};
      const double scaledbase[3] = {sx * block.base.x, sy * block.base.y, sz * block.base.z};
      const double ipt[3] = {ip.x, ip.y, ip.z};
      Placement local;
      double lt[3];
      for (int a = 0; a < 3; ++a) {
        lt[a] = ipt[a];
        for (int b = 0; b < 3; ++b) lt[a] += rot[a][b] * (offset[b] - scaledbase[b]);
      }
      for (int a = 0; a < 3; ++a) {
        local.t[a] = f[a][0] * lt[0] + f[a][1] * lt[1] + f[a][2] * lt[2];
        for (int b = 0; b < 3; ++b) local.a[a][b] = f[a][0] * rs[0][b] + f[a][1] * rs[1][b] + f[a][2] * rs[2][b];
      }
      local.similar = similar;
      r.at = local.within(outer);
      r.readrange(block.first, block.last, 2);
    }
  r.at = outer;
  r.insertlayer = outerlayer;
  r.inserting.pop_back();
}

void Reader::readrange(std::size_t first, std::size_t last, int where) {
  for (std::size_t i = first; i < last; ++i) {
    const Record& rec = records[i];
    if (rec.where != where) continue;
    if (where == 2) ++placed;
    entity = rec.name;
    entityline = rec.line;
    const std::string& e = rec.name;
    auto kind = [&](DxfKind k, void (*reader)(Reader&, Pairs)) {
      if (on(tables, k))
        reader(*this, rec.pairs);
      else
        switchedoff.add(e);
    };
    if (e == "LINE") kind(kDxfLine, dxfline);
    else if (e == "ARC") kind(kDxfArc, dxfarc);
    else if (e == "CIRCLE") kind(kDxfCircle, dxfcircle);
    else if (e == "3DFACE") kind(kDxfFace, [](Reader& r, Pairs p) { dxfface(r, p, false); });
    else if (e == "SPLINE") dxfspline(*this, rec.pairs);
    else if (e == "LWPOLYLINE") dxflwpolyline(*this, rec.pairs);
    else if (e == "POLYLINE") {
      std::size_t j = i + 1;
      while (j < last && records[j].where == where && records[j].name == "VERTEX") ++j;
      const std::span<const Record> vertices(records.data() + i + 1, j - i - 1);
      if (j < last && records[j].where == where && records[j].name == "SEQEND") ++j;
      dxfpolyline(*this, rec, vertices);
      i = j - 1;
    } else if (e == "INSERT") {
      // Its attributes follow it up to a SEQEND: texts, not read.
      std::size_t j = i + 1;
      while (j < last && records[j].where == where && records[j].name == "ATTRIB") ++j;
      if (j > i + 1) notread.add("ATTRIB", static_cast<int>(j - i - 1));
      if (j > i + 1 && j < last && records[j].where == where && records[j].name == "SEQEND") ++j;
      dxfinsert(*this, rec);
      i = j - 1;
    } else {
      notread.add(e);
    }
  }
}

// The temporary tables, patches, groups and changes put back when the
// import stops.
struct Before {
  int groups, patches, modelchanged;
  std::string patchkind;
  int curgroup;
};

void putback(model::Document& p, const Before& b) {
  model::Model& m = p.model;
  model::WorkTables& tables = p.work;
  model::Selection& sel = p.selection;
  for (int g = b.groups + 1; g <= std::min(m.groupcount(), m.groupprop.ubound0()); ++g) {
    m.groupname[g].clear();
    for (int k = 1; k <= m.groupprop.ubound1(); ++k) m.groupprop(g, k) = 0;
  }
  m.groupprop(0, 0) = b.groups;
  for (int pn = b.patches + 1; pn <= std::min(m.patchcount(), m.patches.ubound0()); ++pn)
    for (int s = 0; s <= m.patches.ubound1(); ++s)
      for (int k = 0; k <= m.patches.ubound2(); ++k) m.patches(pn, s, k) = 0;
  m.patches(0, 0, 0) = b.patches;
  m.modelchanged = b.modelchanged;
  p.current.patchkind = b.patchkind;
  p.current.curgroup = b.curgroup;
  tables.tmpnodes(0, 0) = 0;
  tables.tmpelements(0, 0) = 0;
  tables.tmpgraphics(0, 0, 0) = 0;
  sel.selgraphics(0, 0) = 0;
}

// Every coordinate the drawing brought (temporary nodes and entities) is
// finite: a value beyond single precision would be saved as one no model
// file reads back.
bool finitegeometry(const model::WorkTables& tables) {
  auto finite = [](float v) { return std::isfinite(v); };
  const int tn = std::min(static_cast<int>(tables.tmpnodes(0, 0)), tables.tmpnodes.ubound0());
  for (int i = 1; i <= tn; ++i)
    for (int c = 1; c <= 3; ++c)
      if (!finite(tables.tmpnodes(i, c))) return false;
  const int tg = std::min(static_cast<int>(tables.tmpgraphics(0, 0, 0)), tables.tmpgraphics.ubound0());
  for (int g = 1; g <= tg; ++g)
    for (int a = 0; a <= tables.tmpgraphics.ubound1(); ++a)
      for (int b = 0; b <= tables.tmpgraphics.ubound2(); ++b)
        if (!finite(tables.tmpgraphics(g, a, b))) return false;
  return true;
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

DxfImport importdxftext(model::Document& p, std::string_view text, const std::string& name,
                        const DxfMesher& mesh) {
  model::Model& m = p.model;
  model::WorkTables& tables = p.work;
  model::Selection& sel = p.selection;
  Reader r(p, mesh);
  auto refuse = [&](const std::string& why) {
    r.result = {};
    r.result.message = why + (why.empty() ? "" : "\n") + "Nothing was imported from " + name + ".";
    return r.result;
  };

  // The options dialog lets no other size through; here a size that is not
  // a number above 0 divides no line (one division each).
  r.maxsize = tables.dxfsettings(0, 0);
  r.mergetol = p.options.mergetol > 0 ? p.options.mergetol : 0;

  const Before before{m.groupcount(), m.patchcount(), m.modelchanged, p.current.patchkind, p.current.curgroup};
  tables.tmpnodes(0, 0) = 0;
  tables.tmpelements(0, 0) = 0;
  tables.tmpgraphics(0, 0, 0) = 0;
  sel.selgraphics(0, 0) = 0;
  std::vector<DxfPair> pairs;
  std::string error;
  bool ended = false;
  if (trimblanks(text).empty()) return refuse("The file is empty.");
  if (!readdxfpairs(text, pairs, error, &ended)) return refuse(error);

  // The entities, the section and block each belongs to.
  {
    std::string section;
    std::string blockname;
    bool inblock = false;
    Block block;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].code != 0) continue;
      std::size_t j = i + 1;
      while (j < pairs.size() && pairs[j].code != 0) ++j;
      Record rec{upper(pairs[i].value), Pairs(pairs.data() + i + 1, j - i - 1), pairs[i].line, 0};
      const bool readable = section.empty() || section == "ENTITIES" || section == "BLOCKS";
      if (rec.name == "SECTION") {
        section.clear();
        for (const DxfPair& q : rec.pairs)
          if (q.code == 2) section = upper(q.value);
      } else if (rec.name == "ENDSEC") {
        section.clear();
        inblock = false;
      } else if (rec.name == "EOF") {
        break;
      } else if (readable && rec.name == "BLOCK") {
        inblock = true;
        block = {};
        for (const DxfPair& q : rec.pairs) {
          if (q.code == 2) block.name = upper(trimblanks(q.value));
          readxyz(q, 10, block.base.x, block.base.y, block.base.z);
        }
        block.first = r.records.size() + 1;
      } else if (readable && rec.name == "ENDBLK") {
        if (inblock) {
          block.last = r.records.size();
          r.blocks[block.name] = block;
        }
        inblock = false;
      } else if (readable) {
        rec.where = inblock ? 2 : 1;
      }
      r.records.push_back(rec);
      i = j - 1;
    }
  }
  if (!ended) {
    if (!r.records.empty() && r.records.back().where != 0)
      return refuse("The file ends at the " + r.records.back().name + " entity that starts on line " +
                    std::to_string(r.records.back().line) +
                    ", without the end of the drawing (0, EOF): it was cut short.");
    return refuse("The file ends on line " + std::to_string(pairs.empty() ? 0 : pairs.back().line + 1) +
                  " without the end of the drawing (0, EOF): it was cut short.");
  }

  Coincident merged;
  try {
    r.readrange(0, r.records.size(), 1);
    if (!finitegeometry(tables)) throw Stop{kBeyondRange};
    merged = r.coincident;
    // Everything must fit once pasted after the model's own.
    const long long tn = static_cast<long long>(tables.tmpnodes(0, 0)), te = tables.tmpelements(0, 0);
    if (m.nodecount() + tn > m.nodes.ubound1() || m.slotcount() + te > m.elements.ubound0())
      throw Stop{model::kModelFullMessage};
  } catch (const Stop& s) {
    putback(p, before);
    return refuse(s.message);
  }
  sel.selgraphics(0, 0) = 0;

  // What was left out.
  std::vector<std::string> leftout;
  if (!r.notread.empty()) leftout.push_back(r.notread.text() + " not read.");
  if (!r.switchedoff.empty()) leftout.push_back("Switched off in the options: " + r.switchedoff.text() + ".");
  if (r.shortsegments > 0)
    leftout.push_back(plural(r.shortsegments, "polyline segment", "polyline segments") +
                      " shorter than the merge tolerance left out.");
  for (const std::string& s : r.refusedinserts) leftout.push_back(s);
  if (r.refusedcount > static_cast<long long>(r.refusedinserts.size()))
    leftout.push_back("... and " + std::to_string(r.refusedcount - static_cast<long long>(r.refusedinserts.size())) +
                      " more INSERTs not read.");

  const int graphics = static_cast<int>(tables.tmpgraphics(0, 0, 0));
  if (graphics == 0 && tables.tmpelements(0, 0) == 0) {
    putback(p, before);
    std::string why = "The drawing holds nothing the import reads.";
    for (const std::string& s : leftout) why += "\n" + s;
    return refuse(why);
  }
  int lines = 0, arcs = 0;
  for (int g = 1; g <= graphics; ++g) (tables.tmpgraphics(g, 0, 0) == 3 ? arcs : lines) += 1;
  r.result.ok = true;
  r.result.graphics = graphics;
  r.result.tmpnodes = static_cast<int>(tables.tmpnodes(0, 0));
  r.result.tmpelements = tables.tmpelements(0, 0);
  r.result.patches = m.patchcount() - before.patches;
  r.result.groups = m.groupcount() - before.groups;
  r.result.merged = merged.merged;
  std::string read = "Read from " + name + ": " + plural(lines, "line", "lines") + " and " + plural(arcs, "arc", "arcs") + ".";
  if (r.result.tmpelements > 0) {
    read += "\nMeshed into " + plural(r.result.tmpnodes, "node", "nodes") + " and " +
            plural(r.result.tmpelements, "element", "elements") + " in " +
            plural(r.result.patches, "patch", "patches") + ".";
    if (const std::string s = mergednotice(merged, r.mergetol); !s.empty()) read += " " + s;
  }
  r.result.notices.push_back(read);
  if (!leftout.empty()) {
    std::string s;
    for (const std::string& x : leftout) s += (s.empty() ? "" : "\n") + x;
    r.result.notices.push_back(s);
  }
  return r.result;
}

DxfImport importdxf(model::Document& p, const std::filesystem::path& file, const DxfMesher& mesh) {
  std::string text, why;
  // A drawing far larger than a model file may be is not read.
  if (!pio::readRegularFile(file, text, &why, nullptr, nullptr, model::kModelFileFloor)) {
    DxfImport r;
    r.message = "The file " + file.string() + " cannot be read" + (why.empty() ? "" : ": " + why) +
                ".\nNothing was imported.";
    return r;
  }
  return importdxftext(p, text, file.string(), mesh);
}

}  // namespace exchange
