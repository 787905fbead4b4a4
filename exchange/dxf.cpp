// DXF import: pairs, helpers and entity readers.

#include "exchange/dxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "geometry/patchmesh.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace exchange {

namespace {

constexpr double kPi = 3.14159265358979;

bool isblank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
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

bool readdxfpairs(std::string_view text, std::vector<DxfPair>& pairs, std::string& error) {
  pairs.clear();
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
    out = trimmed(text.substr(pos, stop - pos));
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
    if (c == 0 && upper(value) == "EOF") break;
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

int segmentcount(double x1, double y1, double z1, double x2, double y2, double z2,
                 double maxsize) {
  const double len = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2));
  if (!(maxsize > 0) || !std::isfinite(maxsize) || !std::isfinite(len)) return 1;
  const double n = std::floor(len / maxsize);
  if (n < 1) return 1;
  if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(n);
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
  for (int k = 1; k <= m.groupprop.ubound1(); ++k) m.groupprop(g, k) = 0;
  // A new model's first group: steel in force and length units of N and mm.
  m.groupprop(g, 1) = 210000;
  m.groupprop(g, 2) = 0.3;
  m.groupprop(g, 3) = 7.85E-06;
  m.groupprop(g, 4) = 1;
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

double dist2(const Point& a, const Point& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

const char* const kGraphicsFull =
    "Error: To much graphic Elements, Increase number of graphics on Model Size declairation "
    "form.";
const char* const kModelFull =
    "Increase number of nodes or elements on Model declaration form. Do: [File,modelsize..]";

const char* const kBeyondRange =
    "The drawing holds a coordinate beyond what a model holds (about 3.4E+38).";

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
  std::string entity;  // name and first line of the entity being read, for messages
  int entityline = 0;
  DxfImport result;

  Point block(double x, double y, double z) const { return {x + w.blockx, y + w.blocky, z + w.blockz}; }

  // Number of the next temporary entity, its record cleared; `room`
  // entities must fit, pasted after the model's own.
  int newentity(int room = 1) {
    const int n = static_cast<int>(tables.tmpgraphics(0, 0, 0)) + 1;
    if (static_cast<long long>(graphicsbase) + n + room - 1 > m.graphics.ubound0() ||
        n + room - 1 > tables.tmpgraphics.ubound0() || n + room - 1 > tables.patchsides.ubound1())
      throw Stop{kGraphicsFull};
    for (int i = 0; i <= 3; ++i)
      for (int j = 0; j <= 3; ++j) tables.tmpgraphics(n, i, j) = 0;
    return n;
  }
  void setpoint(int n, int k, const Point& q) {
    tables.tmpgraphics(n, k, 1) = static_cast<float>(q.x);
    tables.tmpgraphics(n, k, 2) = static_cast<float>(q.y);
    tables.tmpgraphics(n, k, 3) = static_cast<float>(q.z);
  }
  // A straight line entity from a to b; returns its number.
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

  // Meshes the patch being defined with `elemtype` in the group of the
  // entity's layer, and records it in the patch table with its entities
  // numbered as they will be once pasted.
  void meshandrecord(const char* kind, int elemtype) {
    const int group = layergroup(m, w.dxflayer);
    if (group == 0)
      throw Stop{"Error: To much material groups, Increase number of groups to " +
                 std::to_string(m.groupcount() + 1) + " on Model Size declairation form."};
    p.shared.curgroup = group;
    p.shared.patchkind = kind;
    if (!mesh) throw Stop{"The meshing of imported entities is not available."};
    const int nodesbefore = static_cast<int>(tables.tmpnodes(0, 0));
    const int elemsbefore = tables.tmpelements(0, 0);
    if (!mesh(p, elemtype, group))
      throw Stop{"The " + entity + " entity on line " + std::to_string(entityline) + " cannot be meshed."};
    result.tmpnodes += static_cast<int>(tables.tmpnodes(0, 0)) - nodesbefore;
    result.tmpelements += tables.tmpelements(0, 0) - elemsbefore;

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
};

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

void dxfline(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  startextrusion(w);
  w.dz1 = 0, w.dz2 = 0;
  for (const DxfPair& q : e) {
    if (q.code == 8) w.dxflayer = q.value;
    readpoint1(w, q), readpoint2(w, q), readextrusion(w, q);
  }
  // A LINE's points are world coordinates: the extrusion is not applied.
  const Point a = r.block(w.dx1, w.dy1, w.dz1), b = r.block(w.dx2, w.dy2, w.dz2);
  const int n = r.addline(a, b, segmentcount(a.x, a.y, a.z, b.x, b.y, b.z, r.maxsize));
  model::WorkTables& tables = r.tables;
  tables.patchsides(1, 0) = 1;
  tables.patchsides(1, 1) = n;
  for (int s = 2; s <= 4; ++s) tables.patchsides(s, 0) = 0;
  const int type = static_cast<int>(tables.dxfsettings(kDxfLine, 1));
  if (type != 0) r.meshandrecord("Line", type);
}

// Arc entity n about the centre held in dx1, dy1, dz1 (world coordinates)
// in the plane of the frame, from angle a1 to a2 counter-clockwise.
void putarc(Reader& r, int n, double radius, double a1, double a2) {
  DxfWork& w = r.w;
  auto at = [&](double a) {
    w.e1x = radius * std::cos(a * kPi / 180);
    w.e2x = radius * std::sin(a * kPi / 180);
    w.e3x = 0;
    ocstowcs(w);
    return Point{w.dx1 + w.curx, w.dy1 + w.cury, w.dz1 + w.curz};
  };
  model::WorkTables& tables = r.tables;
  tables.tmpgraphics(n, 0, 0) = 3;
  tables.tmpgraphics(n, 0, 1) = 1;
  tables.tmpgraphics(n, 0, 2) = 1;
  r.setpoint(n, 1, at(a1));
  r.setpoint(n, 2, at(a2));
  if (a2 < a1) a2 += 360;
  r.setpoint(n, 3, at((a1 + a2) / 2));
  tables.tmpgraphics(0, 0, 0) = static_cast<float>(n);
}

// Reads centre, radius, angles and extrusion of an ARC or CIRCLE and leaves
// the world centre (block base point added) in dx1, dy1, dz1.
void readcurve(Reader& r, Pairs e, double& radius, double& a1, double& a2) {
  DxfWork& w = r.w;
  startextrusion(w);
  w.dz1 = 0;
  radius = 0, a1 = 0, a2 = 0;
  for (const DxfPair& q : e) {
    switch (q.code) {
      case 40: radius = dxfnumber(q.value); break;
      case 50: a1 = dxfnumber(q.value); break;
      case 51: a2 = dxfnumber(q.value); break;
      default: readpoint1(w, q), readextrusion(w, q); break;
    }
  }
  arbitraryaxis(w);
  w.e1x = w.dx1, w.e2x = w.dy1, w.e3x = w.dz1;
  ocstowcs(w);
  w.dx1 = w.blockx + w.curx;
  w.dy1 = w.blocky + w.cury;
  w.dz1 = w.blockz + w.curz;
}

void dxfarc(Reader& r, Pairs e) {
  double radius, a1, a2;
  readcurve(r, e, radius, a1, a2);
  putarc(r, r.newentity(), radius, a1, a2);
}

void dxfcircle(Reader& r, Pairs e) {
  double radius, a1, a2;
  readcurve(r, e, radius, a1, a2);
  putarc(r, r.newentity(2), radius, 0, 180);
  putarc(r, r.newentity(), radius, 180, 360);
}

// Straight lines through the fit points when the spline has any (code 74
// not 0), else through its control points.
void dxfspline(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  w.dz1 = 0, w.dz2 = 0;
  std::vector<Point> control, fit;
  int fitcount = 0;
  for (const DxfPair& q : e) {
    switch (q.code) {
      case 74: fitcount = static_cast<int>(dxfnumber(q.value)); break;
      case 10: control.push_back({dxfnumber(q.value), 0, 0}); break;
      case 20: if (!control.empty()) control.back().y = dxfnumber(q.value); break;
      case 30: if (!control.empty()) control.back().z = dxfnumber(q.value); break;
      case 11: fit.push_back({dxfnumber(q.value), 0, 0}); break;
      case 21: if (!fit.empty()) fit.back().y = dxfnumber(q.value); break;
      case 31: if (!fit.empty()) fit.back().z = dxfnumber(q.value); break;
      default: break;
    }
  }
  const std::vector<Point>& points = fitcount != 0 ? fit : control;
  if (points.size() < 2) return;
  r.newentity(static_cast<int>(points.size()) - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    r.addline(r.block(points[i].x, points[i].y, points[i].z),
              r.block(points[i + 1].x, points[i + 1].y, points[i + 1].z), 1);
  const Point& last = points.back();
  w.dx1 = last.x, w.dy1 = last.y, w.dz1 = last.z;
}

void dxfvertex(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  startextrusion(w);
  w.dz1 = 0, w.dz2 = 0;
  int flags = 0;
  for (const DxfPair& q : e) {
    if (q.code == 70) flags = static_cast<int>(dxfnumber(q.value));
    readpoint1(w, q);
  }
  // The face records of a polyface mesh are no points.
  if ((flags & 128) && !(flags & 64)) return;
  model::Model& m = r.m;
  const int n = m.nodecount() + 1;
  if (n > m.nodes.ubound1()) throw Stop{kModelFull};
  const Point q = r.block(w.dx1, w.dy1, w.dz1);
  m.nodes(0, n, 0) = static_cast<float>(q.x);
  m.nodes(0, n, 1) = static_cast<float>(q.y);
  m.nodes(0, n, 2) = static_cast<float>(q.z);
  m.nodes(0, n, 3) = 0;
  for (int c = 0; c <= 3; ++c) m.nodes(1, n, c) = 0;
  m.nodename[n].clear();
  m.nodes(0, 0, 0) = static_cast<float>(n);
  ++r.result.nodes;
}

// 3DFACE, and the header of a POLYLINE (which has no third corner unless a
// writer put one there): three or four lines around a patch, meshed when a
// face element type is chosen.
void dxfface(Reader& r, Pairs e, bool polyline) {
  DxfWork& w = r.w;
  model::WorkTables& tables = r.tables;
  model::Selection& sel = r.p.selection;
  w.dz1 = 0, w.dz2 = 0;
  Point c3, c4;
  bool has3 = false, has4 = false;
  for (const DxfPair& q : e) {
    if (q.code == 8) w.dxflayer = q.value;
    readpoint1(w, q), readpoint2(w, q);
    has3 |= readxyz(q, 12, c3.x, c3.y, c3.z);
    has4 |= readxyz(q, 13, c4.x, c4.y, c4.z);
  }
  sel.selgraphics(0, 0) = 0;
  if (!has3) return;  // no face: a POLYLINE header, or a face without its third corner
  if (!has4) c4 = c3;  // three corners: a triangle
  Point c[5] = {{},
                r.block(w.dx1, w.dy1, w.dz1),
                r.block(w.dx2, w.dy2, w.dz2),
                r.block(c3.x, c3.y, c3.z),
                r.block(c4.x, c4.y, c4.z)};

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
  const bool triangle = least < 0.0001;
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
  sel.selgraphics(0, 0) = 0;
}

void readblock(Reader& r, Pairs e) {
  DxfWork& w = r.w;
  w.dx1 = 0, w.dy1 = 0, w.dz1 = 0;
  for (const DxfPair& q : e) readpoint1(w, q);
  w.blockx = w.dx1, w.blocky = w.dy1, w.blockz = w.dz1;
}

void endblock(Reader& r) { r.w.blockx = 0, r.w.blocky = 0, r.w.blockz = 0; }

bool on(const model::WorkTables& tables, DxfKind k) { return tables.dxfsettings(k, 0) != 0; }

// The counts the import changes, to put back when it stops.
struct Before {
  int nodes, groups, patches, modelchanged;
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
  m.nodes(0, 0, 0) = static_cast<float>(b.nodes);
  m.modelchanged = b.modelchanged;
  p.shared.patchkind = b.patchkind;
  p.shared.curgroup = b.curgroup;
  tables.tmpnodes(0, 0) = 0;
  tables.tmpelements(0, 0) = 0;
  tables.tmpgraphics(0, 0, 0) = 0;
  sel.selgraphics(0, 0) = 0;
}

// Every coordinate the drawing brought (temporary nodes and entities, the
// VERTEX nodes after the model's first `nodesbefore`) is finite: a value
// beyond single precision would be saved as one no model file reads back.
bool finitegeometry(const model::Model& m, const model::WorkTables& tables, int nodesbefore) {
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
  for (int n = nodesbefore + 1; n <= model::nodelimit(m); ++n)
    for (int c = 0; c < 3; ++c)
      if (!finite(m.nodes(0, n, c))) return false;
  return true;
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

  const Before before{m.nodecount(), m.groupcount(), m.patchcount(), m.modelchanged,
                      p.shared.patchkind, p.shared.curgroup};
  tables.tmpnodes(0, 0) = 0;
  tables.tmpelements(0, 0) = 0;
  tables.tmpgraphics(0, 0, 0) = 0;
  sel.selgraphics(0, 0) = 0;
  std::vector<DxfPair> pairs;
  std::string error;
  if (!readdxfpairs(text, pairs, error)) return refuse(error);
  try {
    std::string section;  // the section being read; entities only in ENTITIES and BLOCKS
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].code != 0) continue;
      const std::string entity = upper(pairs[i].value);
      std::size_t j = i + 1;
      while (j < pairs.size() && pairs[j].code != 0) ++j;
      const Pairs e(pairs.data() + i + 1, j - i - 1);
      if (entity == "SECTION") {
        section.clear();
        for (const DxfPair& q : e)
          if (q.code == 2) section = upper(q.value);
        continue;
      }
      if (entity == "ENDSEC") {
        section.clear();
        continue;
      }
      if (entity == "EOF") break;
      if (!section.empty() && section != "ENTITIES" && section != "BLOCKS") continue;

      void (*reader)(Reader&, Pairs) = nullptr;
      if (entity == "LINE" && on(tables, kDxfLine)) reader = dxfline;
      else if (entity == "VERTEX") reader = dxfvertex;
      else if (entity == "POLYLINE") reader = [](Reader& rr, Pairs ee) { dxfface(rr, ee, true); };
      else if (entity == "ARC" && on(tables, kDxfArc)) reader = dxfarc;
      else if (entity == "CIRCLE" && on(tables, kDxfCircle)) reader = dxfcircle;
      else if (entity == "3DFACE" && on(tables, kDxfFace)) reader = [](Reader& rr, Pairs ee) { dxfface(rr, ee, false); };
      else if (entity == "SPLINE") reader = dxfspline;
      else if (entity == "BLOCK") reader = readblock;
      else if (entity == "ENDBLK") {
        endblock(r);
        continue;
      }
      if (!reader) continue;
      r.entity = entity;
      r.entityline = pairs[i].line;
      if (j >= pairs.size())
        throw Stop{"The file ends inside the " + entity + " entity that starts on line " +
                   std::to_string(pairs[i].line) + "."};
      reader(r, e);
    }
    if (!finitegeometry(m, tables, before.nodes)) throw Stop{kBeyondRange};
    // Everything must fit once pasted after the model's own.
    const long long tn = static_cast<long long>(tables.tmpnodes(0, 0)), te = tables.tmpelements(0, 0);
    if (m.nodecount() + tn > m.nodes.ubound1() || m.slotcount() + te > m.elements.ubound0())
      throw Stop{kModelFull};
  } catch (const Stop& s) {
    putback(p, before);
    return refuse(s.message);
  }
  sel.selgraphics(0, 0) = 0;
  r.result.ok = true;
  r.result.graphics = static_cast<int>(tables.tmpgraphics(0, 0, 0));
  r.result.patches = m.patchcount() - before.patches;
  r.result.groups = m.groupcount() - before.groups;
  return r.result;
}

DxfImport importdxf(model::Document& p, const std::filesystem::path& file, const DxfMesher& mesh) {
  std::string text;
  if (!pio::readWholeFile(file, text)) {
    DxfImport r;
    r.message = "The file " + file.string() + " cannot be read.\nNothing was imported.";
    return r;
  }
  return importdxftext(p, text, file.string(), mesh);
}

}  // namespace exchange
