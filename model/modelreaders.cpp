#include "model/modelreaders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "model/loadcasekinds.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"

namespace model {

namespace {

using Kind = ReadError::Kind;

// The file as a reader, its size in `size`. No file there is Missing;
// something there that cannot be read as a file is Unreadable, named with
// the reason.
pio::FieldReader open(const Path& file, int item, std::size_t* size = nullptr, std::size_t limit = SIZE_MAX) {
  std::string content, why;
  bool absent = true;
  if (file.empty() || !pio::readRegularFile(file, content, &why, &absent, nullptr, limit)) {
    if (absent) throw ReadError(Kind::Missing, item, "cannot read " + file.string(), 0, 0);
    throw ReadError(Kind::Unreadable, item, "cannot read " + file.string() + ": " + why, 0, 0);
  }
  if (size) *size = content.size();
  return pio::FieldReader(std::move(content), file.string());
}

// Runs `body`, turning a codec error into a ReadError of `item` (the item
// `body` was reading when it failed).
template <class Body>
void guarded(int& item, Body body) {
  try {
    body();
  } catch (const ReadError&) {
    throw;
  } catch (const pio::FieldError& e) {
    throw ReadError(readerrorkind(e), item, e.what(), e.line, e.column);
  }
}

[[noreturn]] void outofrange(const pio::FieldReader& in, int item, std::size_t line,
                             std::size_t column, const std::string& what, double value) {
  throw ReadError(Kind::OutOfRange, item,
                  what + " (" + in.name() + ", line " + std::to_string(line) + ", column " +
                      std::to_string(column) + ")",
                  line, column, value);
}

// Reads `file` into `out` by `read` (the reader, the file's size, whether
// the older layout is meant, the table) in the current layout; a file that
// fails in the item `retry` is read again in the older layout, which it
// must hold whole. A file of neither fails where the current layout
// failed; one that cannot be read at all fails as the item `openitem`.
// `in` is left at the end of what was read. True when the older layout was
// read.
template <class Out, class Read>
bool readlayouts(const Path& file, int openitem, int retry, Out& out, pio::FieldReader& in, Read read) {
  out = Out{};
  std::size_t size = 0;
  const pio::FieldReader whole = open(file, openitem, &size);
  in = whole;
  try {
    read(in, size, false, out);
    return false;
  } catch (const ReadError& current) {
    if (current.item != retry) throw;
    in = whole;
    Out older;
    try {
      read(in, size, true, older);
    } catch (const pio::FieldError&) {
      throw current;
    }
    out = std::move(older);
    return true;
  }
}

}  // namespace

namespace {

std::mutex noticesMutex;
ReadNotices* noticesNow = nullptr;

}  // namespace

ReadNotices::ReadNotices(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {
  std::lock_guard<std::mutex> lock(noticesMutex);
  previous_ = noticesNow;
  noticesNow = this;
}

ReadNotices::~ReadNotices() {
  std::lock_guard<std::mutex> lock(noticesMutex);
  noticesNow = previous_;
}

std::vector<std::string> ReadNotices::notices() const {
  std::lock_guard<std::mutex> lock(noticesMutex);
  return notices_;
}

void readnotice(const std::string& text) {
  std::function<void(const std::string&)> tell;
  {
    std::lock_guard<std::mutex> lock(noticesMutex);
    if (!noticesNow) return;
    std::vector<std::string>& given = noticesNow->notices_;
    if (std::find(given.begin(), given.end(), text) != given.end()) return;
    given.push_back(text);
    tell = noticesNow->tell_;
  }
  if (tell) tell(text);
}

void noticeopenend(const pio::FieldReader& in) {
  if (const std::size_t line = in.openLastLine())
    readnotice("The file " + in.name() + " may be cut short: its last line (line " + std::to_string(line) +
               ") has no line end, which the programs write at the end of every line. It was read as it "
               "stands; check that line.");
}

void morethanheld(const pio::FieldReader& in, int item, std::size_t line, const std::string& what) {
  throw ReadError(Kind::PastEnd, item,
                  what + " " + (what.find(" and ") != std::string::npos ? "are" : "is") + " more than the file holds (" +
                      in.name() + ", line " + std::to_string(line) + ")",
                  line, 1);
}

std::string unreadablefile(const Path& file, const std::string& why) {
  return "The model file " + file.string() + " cannot be read: " + why + ".";
}

ReadError::Kind readerrorkind(const pio::FieldError& e) {
  if (const auto* r = dynamic_cast<const ReadError*>(&e)) return r->kind;
  if (e.line == 0) return e.unreadable ? Kind::Unreadable : Kind::Missing;
  if (std::strstr(e.what(), "end of file")) return Kind::PastEnd;
  return Kind::Malformed;
}

namespace {

// readindex with the name of the field built only for a message.
template <class Name>
int readindexnamed(pio::FieldReader& in, int lo, int hi, const Name& what, int item) {
  const std::size_t line = in.line(), column = in.column();
  const double v = in.readWholeNumber();
  // Also a number beyond what any field holds (2147483648 and more): the
  // range names what is wrong with it.
  if (v < lo || v > hi)
    outofrange(in, item, line, column,
               what() + " " + pio::fieldDouble(v) + " is out of range " + std::to_string(lo) + " to " +
                   std::to_string(hi),
               v);
  return static_cast<int>(v);
}

}  // namespace

int readindex(pio::FieldReader& in, int lo, int hi, const char* what, int item) {
  return readindexnamed(in, lo, hi, [what] { return std::string(what); }, item);
}

int readcount(pio::FieldReader& in, const char* what, int item) { return readindex(in, 0, INT_MAX, what, item); }

int declaredloadcases(const Path& lcd) {
  // Only a load case file that is there and reads whole, in either
  // layout, declares anything.
  LoadCaseRules rules;
  rules.countonly = true;
  LoadCaseFile f;
  try {
    readlcd(lcd, rules, f);
    return f.nloadcases;
  } catch (const pio::FieldError&) {
  }
  return -1;
}

// ---- model-size declaration -------------------------------------------------------

namespace {

Path declarationpath(const Path& folder) {
  const std::optional<Path> path = pio::findFileNoCase(folder, kDeclarationFile);
  return path ? *path : folder / kDeclarationFile;
}

}  // namespace

std::string modelsizemessage(const Path& folder) {
  const Path file = declarationpath(folder);
  const std::optional<pio::FileIdentity> id = pio::fileIdentity(file);
  if (id && id->size > kDeclarationLimit)
    return std::string(kModelSizeMessage) + "\n\nThe model-size declaration " + file.string() + " holds " +
           pio::bytestext(id->size) + ", more than a declaration holds (" + pio::limittext(kDeclarationLimit) +
           "): it is not read, and the default sizes are used.";
  // A file that is there and cannot be read (a read error of the disk, no
  // permission, no file to read) is named with the reason.
  std::string content, why;
  bool absent = false;
  if (pio::readRegularFile(file, content, &why, &absent, nullptr, kDeclarationLimit) || absent) return kModelSizeMessage;
  return std::string(kModelSizeMessage) + "\n\nThe model-size declaration " + file.string() +
         " cannot be read: " + why + ". The default sizes are used; the file is left as it is.";
}

std::array<int, 8> readdeclaration(const Path& folder) {
  int item = 0;
  pio::FieldReader in = open(declarationpath(folder), item, nullptr, kDeclarationLimit);
  std::array<int, 8> sizes{};
  guarded(item, [&] {
    for (int i = 1; i <= 7; ++i) sizes[i] = readindex(in, 0, INT_MAX - 1, "a declared size", item);
  });
  return sizes;
}

// ---- geometry file header ---------------------------------------------------------

GeometryHeader readgeometryheader(const Path& file) {
  int item = 0;
  pio::FieldReader in = open(file, item);
  GeometryHeader h;
  guarded(item, [&] {
    h.nnodes = readcount(in, "the node count", item);
    h.halfband = readcount(in, "the half band width", item);
    h.nelemrec = readcount(in, "the number of element records", item);
  });
  return h;
}

// ---- catalogue -------------------------------------------------------------------

namespace {

// The most bytes a catalogue file holds: a name or a description of each
// of its few dozen entries, with room to spare.
constexpr std::size_t kCatalogueLimit = std::size_t{64} << 10;

std::vector<std::string> readcataloguefile(const Path& folder, const char* name, int maxentries,
                                           std::vector<int>* nodes) {
  const std::optional<Path> path = pio::findFileNoCase(folder, name);
  const Path file = path ? *path : folder / name;
  int item = 0;
  // A file far larger than any catalogue (another file under its name, or
  // a damaged one) is not read into memory.
  if (const std::optional<pio::FileIdentity> id = pio::fileIdentity(file); id && id->size > kCatalogueLimit)
    throw ReadError(Kind::Unreadable, item,
                    "cannot read " + file.string() + ": it holds " + pio::bytestext(id->size) +
                        ", more than a catalogue of element types holds (" + pio::limittext(kCatalogueLimit) + ")",
                    0, 0);
  pio::FieldReader in = open(file, item, nullptr, kCatalogueLimit);
  std::vector<std::string> names;
  guarded(item, [&] {
    const int n = readindex(in, 0, maxentries, "the number of catalogue entries", item);
    names.reserve(n);
    for (int t = 0; t < n; ++t) {
      names.push_back(in.readString());
      if (nodes) nodes->push_back(readindex(in, 0, 4, "the node count", item));
    }
  });
  return names;
}

}  // namespace

Catalogue readcatalogue(const Path& folder, int maxentries) {
  Catalogue c;
  c.name = readcataloguefile(folder, "ELTYP.DAT", maxentries, &c.nodes);
  return c;
}

std::vector<std::string> readdescriptions(const Path& folder, int maxentries) {
  return readcataloguefile(folder, "ELDES.DAT", maxentries, nullptr);
}

// ---- nodes and elements ---------------------------------------------------------

double singlerounding(double x) {
  const float f = static_cast<float>(x);
  if (f == 0.0f || !std::isfinite(f)) return 0.0;
  int exponent = 0;
  std::frexp(f, &exponent);  // |f| in [2^(exponent - 1), 2^exponent)
  // Below the normal range the spacing stays that of the smallest normal.
  return std::ldexp(1.0, std::max(exponent, std::numeric_limits<float>::min_exponent) - 25);
}

double entryrounding(double x, const pio::ShownDigits& shown) {
  // A zero is exact however it is written: 0, 0.0 and 0.000 alike (a
  // writer that ends every number in .0, or writes a fixed count of
  // decimals, writes a term that is not there so).
  if (x == 0.0) return 0.0;
  // The unit of its sixth significant digit, or of its last where it
  // shows more.
  const double unit = shown.significant >= 6 || shown.significant == 0
                          ? shown.unit
                          : shown.unit * std::pow(10.0, static_cast<double>(shown.significant - 6));
  return unit / 2 + singlerounding(x);
}

namespace {

// The unit each coordinate of a node is rounded to as its text shows it:
// its last digit where it shows six significant digits or more, else the
// finest digit the node's coordinates show as their sixth or behind a
// point where one digit there is not 0; 0 where none does.
std::array<double, 3> shownunits(const std::array<pio::ShownDigits, 3>& shown) {
  double finest = 0.0;
  for (const pio::ShownDigits& d : shown)
    if ((d.nonzerofraction || d.significant >= 6) && d.unit > 0.0 && (finest == 0.0 || d.unit < finest))
      finest = d.unit;
  std::array<double, 3> unit{};
  for (std::size_t c = 0; c < 3; ++c) unit[c] = shown[c].significant >= 6 ? shown[c].unit : finest;
  return unit;
}

}  // namespace

double noderounding(const std::array<double, 3>& x, const std::array<pio::ShownDigits, 3>& shown) {
  const std::array<double, 3> unit = shownunits(shown);
  double sum = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    const double r = unit[c] / 2 + singlerounding(x[c]);
    sum += r * r;
  }
  return std::sqrt(sum);
}

double shownrounding(const std::array<pio::ShownDigits, 3>& shown) {
  const std::array<double, 3> unit = shownunits(shown);
  return std::hypot(unit[0], unit[1], unit[2]) / 2;
}

double differencerounding(double a, double b) {
  const double ha = pio::lastdigithalf(a), hb = pio::lastdigithalf(b);
  const double unit = 2.0 * (ha == 0.0 ? hb : hb == 0.0 ? ha : std::min(ha, hb));
  // Its sixth digit lies beyond a millionth of it: shown finer, it is
  // known to that digit.
  if (unit <= 1e-6 * std::fabs(b - a)) return 0.5 * unit;
  // The difference of their digits, a whole number of that unit (1000.05
  // - 1000 is 0.05, not 0.0499999999999545).
  const double d = unit > 0.0 ? std::round(std::fabs(b - a) / unit) * unit : 0.0;
  if (!(d > 0.0)) return 0.0;
  return 0.5 * std::min(unit, std::pow(10.0, std::floor(std::log10(d)) - 5.0));
}

double linerounding(const std::array<double, 3>& a, const std::array<double, 3>& b, double da, double db) {
  double sum = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    const double r = differencerounding(a[c], b[c]);
    sum += r * r;
  }
  return std::max(std::sqrt(sum), da + db);
}

void readtek(const Path& file, const TekRules& rules, TekFile& out) {
  int item = static_cast<int>(TekItem::Counts);
  out = TekFile{};
  std::size_t bytes = 0;
  pio::FieldReader in = open(file, item, &bytes);
  const double size = static_cast<double>(bytes);
  guarded(item, [&] {
    std::size_t first = in.line();
    out.nnodes = readcount(in, "the node count", item);
    out.nelements = readcount(in, "the element count", item);
    in.endRecord(first, "the counts");
    // Three fields of at least two characters per node, a type and two
    // fields per element: counts the file cannot hold are damage, whatever
    // the caller's sizes would say of them.
    if (static_cast<double>(out.nnodes) * 6 > size || static_cast<double>(out.nelements) * 6 > size)
      morethanheld(in, item, first,
                   "the counts " + std::to_string(out.nnodes) + " and " + std::to_string(out.nelements));
    if (rules.counts) rules.counts(out.nnodes, out.nelements);
    item = static_cast<int>(TekItem::Coordinate);
    out.xyz.reserve(static_cast<std::size_t>(out.nnodes) + 1);
    out.xyz.push_back({});
    out.rounding.reserve(static_cast<std::size_t>(out.nnodes) + 1);
    out.rounding.push_back(0.0);
    out.shown.reserve(static_cast<std::size_t>(out.nnodes) + 1);
    out.shown.push_back(0.0);
    for (int n = 1; n <= out.nnodes; ++n) {
      first = in.line();
      std::array<double, 3> p;
      std::array<pio::ShownDigits, 3> shown;
      for (int c = 0; c < 3; ++c) {
        const std::size_t start = in.fieldStart();
        p[c] = rules.singlecoordinates ? in.readSingle() : in.readDouble();
        shown[c] = in.shownSince(start);
      }
      in.endRecord(first, "node " + std::to_string(n));
      out.xyz.push_back(p);
      out.rounding.push_back(noderounding(p, shown));
      out.shown.push_back(shownrounding(shown));
    }
    const int ntypes = static_cast<int>(rules.typenodes.size());
    const std::size_t ne = static_cast<std::size_t>(out.nelements) + 1;
    out.type.reserve(ne);
    out.nodecount.reserve(ne);
    out.nodes.reserve(ne);
    out.group.reserve(ne);
    out.type.push_back(0);
    out.nodecount.push_back(0);
    out.nodes.push_back({});
    out.group.push_back(0);
    for (int e = 1; e <= out.nelements; ++e) {
      // A field of element e, lo .. hi; the message names the element.
      auto field = [&](int lo, int hi, const char* what) {
        const std::size_t line = in.line(), column = in.column();
        const int v = in.readInt();
        if (v < lo || v > hi)
          outofrange(in, item, line, column,
                     "element " + std::to_string(e) + ": " + what + " " + std::to_string(v) + " is out of range " +
                         std::to_string(lo) + " to " + std::to_string(hi),
                     v);
        return v;
      };
      item = static_cast<int>(TekItem::TypeCode);
      first = in.line();
      const std::size_t typeline = in.line(), typecolumn = in.column();
      const int type = field(std::max(rules.lownodes < 0 ? 0 : INT_MIN, rules.mintype), ntypes - 1, "type");
      if (type >= 1 && rules.mintype >= 1 && rules.typenodes[type] <= 0)
        outofrange(in, item, typeline, typecolumn,
                   "element " + std::to_string(e) + ": type " + std::to_string(type) + " has no nodes in the catalogue",
                   type);
      // The type code stands on a line of its own: a node line taken for
      // an element record of one line would read as another element.
      in.endRecord(first, "the type of element " + std::to_string(e));
      const bool low = type <= 0 && rules.lownodes >= 0;
      const int count = low ? rules.lownodes : std::min(rules.typenodes[type], 4);
      std::array<int, 4> nd{};
      item = static_cast<int>(TekItem::NodeNumber);
      first = in.line();
      for (int j = 0; j < count && j < 4; ++j) nd[j] = low ? in.readInt() : field(1, out.nnodes, "node number");
      item = static_cast<int>(TekItem::Group);
      const std::size_t groupline = in.line(), groupcolumn = in.column();
      const int group = in.readInt();
      if (group < rules.mingroup || group > rules.maxgroup)
        outofrange(in, item, groupline, groupcolumn,
                   "element " + std::to_string(e) + ": group number " + std::to_string(group) + " is out of range " +
                       std::to_string(rules.mingroup) + " to " + std::to_string(rules.maxgroup) +
                       (group > rules.maxgroup && !rules.groupsend.empty() ? ": " + rules.groupsend : std::string()),
                   group);
      in.endRecord(first, "the nodes of element " + std::to_string(e));
      // The element is added only once its record is complete.
      out.type.push_back(type);
      out.nodecount.push_back(count);
      out.nodes.push_back(nd);
      out.group.push_back(group);
    }
    item = static_cast<int>(TekItem::View);
    // The four view lines, or none (older files).
    for (int v = 1; v <= 4 && (v > 1 || !in.atEnd()); ++v) {
      first = in.line();
      std::array<float, 8> f;
      for (float& x : f) x = in.readSingle();
      in.endRecord(first, "view " + std::to_string(v));
      if (rules.views) out.views.push_back(f);
    }
    in.endData("the view lines");
  });
  noticeopenend(in);
}

void readrot(const Path& file, int nelements, std::vector<double>& angle) {
  int item = 0;
  pio::FieldReader in = open(file, item);
  angle.assign(1, 0.0);
  guarded(item, [&] {
    for (int e = 1; e <= nelements; ++e) {
      const std::size_t first = in.line();
      angle.push_back(in.readDouble());
      in.endRecord(first, "the angle of element " + std::to_string(e));
    }
    in.endData("the angle of the last element");
  });
  noticeopenend(in);
}

// ---- material groups --------------------------------------------------------------

namespace {

// The groups of `in` (a file of `size` bytes) in the current layout, or in
// the older one (`older`: a name and ten properties per group, no spring
// matrices).
void readgroupsin(pio::FieldReader& in, std::size_t size, const GroupRules& rules, bool older, GroupFile& out) {
  int item = static_cast<int>(GroupItem::Count);
  guarded(item, [&] {
    std::size_t first = in.line();
    const int n = readcount(in, "the group count", item);
    in.endRecord(first, "the group count");
    // A group takes at least thirteen fields: a count the file cannot hold
    // ends it inside the groups, before anything is sized for them.
    if (static_cast<double>(n) > static_cast<double>(size) / 2 + 1)
      morethanheld(in, static_cast<int>(GroupItem::Properties), first, "the group count " + std::to_string(n));
    if (rules.count) rules.count(n);
    out.ngroups = n;
    // The whole file is read whatever the caller takes of it: a damaged
    // part refuses the file for every reader alike.
    item = static_cast<int>(GroupItem::Properties);
    std::vector<std::string> names(1);
    std::vector<GroupRow> props(1);
    std::size_t last = first;  // the last line of the last group
    for (int g = 1; g <= n; ++g) {
      const std::string group = "group " + std::to_string(g);
      first = in.line();
      const std::size_t column = in.column();
      const pio::Field f = in.next();
      // A number in place of the name: a line missing, or not this layout.
      if (f.kind != pio::Field::Kind::Text)
        throw ReadError(Kind::Malformed, item,
                        "the name of " + group + " was expected, found " + pio::quotedStart(f.text) + " (" +
                            in.name() + ", line " + std::to_string(first) + ", column " + std::to_string(column) +
                            ")",
                        first, column);
      GroupRow p{};
      const int nprops = older ? kOlderGroupProperties : kGroupProperties;
      for (int k = 1; k <= nprops; ++k) {
        last = in.line();
        p[k] = in.readDouble();
      }
      // The name and each property on a line of its own, or fewer lines.
      in.endRecord(first, group, static_cast<std::size_t>(nprops) + 1);
      names.push_back(f.text);
      props.push_back(p);
    }
    if (rules.parts != GroupParts::Count) {
      out.name = std::move(names);
      out.prop = std::move(props);
    }
    if (older) {
      in.endData("the last group");
      return;
    }
    // The spring matrices of all groups. A file that ends where they begin
    // is no layout of the file: cut short at a line end.
    item = static_cast<int>(GroupItem::Matrices);
    if (n > 0 && in.atEnd())
      throw ReadError(Kind::PastEnd, item,
                      "the spring matrices of the groups are missing: the file ends after the properties of group " +
                          std::to_string(n) + " (" + in.name() + ", line " + std::to_string(last) + ")",
                      last, 1);
    std::vector<std::array<float, 36>> matrices(1), rounding(1);
    for (int g = 1; g <= n; ++g) {
      first = in.line();
      std::array<float, 36> m, r;
      for (std::size_t k = 0; k < m.size(); ++k) {
        const std::size_t start = in.fieldStart();
        m[k] = in.readSingle();
        r[k] = static_cast<float>(entryrounding(m[k], in.shownSince(start)));
      }
      // A row a line, or fewer lines.
      in.endRecord(first, "the spring matrix of group " + std::to_string(g), 6);
      matrices.push_back(m);
      rounding.push_back(r);
    }
    in.endData("the last spring matrix");
    if (rules.parts == GroupParts::All) {
      out.matrix = std::move(matrices);
      out.rounding = std::move(rounding);
    }
  });
}

}  // namespace

void readmlt(const Path& file, const GroupRules& rules, GroupFile& out) {
  pio::FieldReader in;
  out.older = readlayouts(file, static_cast<int>(GroupItem::Count), static_cast<int>(GroupItem::Properties), out, in,
                          [&](pio::FieldReader& from, std::size_t size, bool older, GroupFile& to) {
                            readgroupsin(from, size, rules, older, to);
                          });
  // A group file of the current layout cut short after the tenth property
  // of its last group reads the same way.
  if (out.older)
    readnotice("The file " + in.name() +
               " holds its groups in the older layout (a name and ten properties per group, no spring matrices): "
               "Izz, Wzz and the spring matrices were read as 0. A group file of the current layout cut short at "
               "the end of a line can read the same way; check the file.");
  noticeopenend(in);
}

void definedgroups(const Path& mlt, TekRules& rules) {
  GroupRules count;
  count.parts = GroupParts::Count;
  GroupFile g;
  try {
    readmlt(mlt, count, g);
  } catch (const pio::FieldError& e) {
    if (readerrorkind(e) != ReadError::Kind::Missing) return;
    rules.mingroup = 0;
    rules.maxgroup = kNewModelGroups;
    rules.groupsend = "there is no group file " + mlt.filename().string() +
                      ", and a model without one has only the one group of a new model";
    return;
  }
  rules.mingroup = 0;
  rules.maxgroup = g.ngroups;
  rules.groupsend = "the group file " + mlt.filename().string() + " defines " + std::to_string(g.ngroups) +
                    (g.ngroups == 1 ? " group" : " groups");
}

// ---- load cases ---------------------------------------------------------------------

namespace {

// A number that the solver holds in single precision: within its range,
// or a field out of range (as FieldReader::readSingle says), whatever
// precision the caller keeps.
double readwithinsingle(pio::FieldReader& in) {
  const std::size_t line = in.line(), column = in.column();
  const double v = in.readDouble();
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw pio::FieldError("number out of range (" + in.name() + ", line " + std::to_string(line) + ", column " +
                              std::to_string(column) + ")",
                          line, column);
  return v;
}

// The load cases of `in` with `params` parameters each (5, or 4 in the
// older layout).
void readloadcases(pio::FieldReader& in, std::size_t size, const LoadCaseRules& rules, int params, LoadCaseFile& out) {
  int item = static_cast<int>(LoadCaseItem::Count);
  guarded(item, [&] {
    std::size_t first = in.line();
    const int n = readcount(in, "the load case count", item);
    in.endRecord(first, "the load case count");
    // Seven fields of at least two characters per load case.
    if (static_cast<double>(n) * 14 > static_cast<double>(size))
      morethanheld(in, item, first, "the load case count " + std::to_string(n));
    if (rules.count) rules.count(n);
    out.nloadcases = n;
    // The whole file is read also when the caller takes the count alone.
    item = static_cast<int>(LoadCaseItem::LoadCases);
    LoadCaseFile f;
    f.name.assign(1, std::string());
    f.type.assign(1, 0);
    f.param.assign(1, {});
    for (int lc = 1; lc <= n; ++lc) {
      const std::string which = "load case " + std::to_string(lc);
      first = in.line();
      const std::size_t column = in.column();
      const pio::Field name = in.next();
      if (name.kind != pio::Field::Kind::Text)
        throw ReadError(Kind::Malformed, item,
                        "the name of " + which + " was expected, found " + pio::quotedStart(name.text) + " (" +
                            in.name() + ", line " + std::to_string(first) + ", column " + std::to_string(column) +
                            ")",
                        first, column);
      const int type = readindex(in, 0, kLastLoadCaseType, "load case type", item);
      std::array<double, 5> p{};
      for (int k = 0; k < params; ++k) {
        const double v = readwithinsingle(in);
        p[k] = rules.singleparams ? static_cast<double>(static_cast<float>(v)) : v;
      }
      // Name, type and each parameter on a line of its own, or fewer lines.
      in.endRecord(first, which, static_cast<std::size_t>(params) + 2);
      if (params == 4) p[4] = 1;
      f.name.push_back(name.text);
      f.type.push_back(type);
      f.param.push_back(p);
    }
    in.endData("the last load case");
    if (!rules.countonly) {
      out.name = std::move(f.name);
      out.type = std::move(f.type);
      out.param = std::move(f.param);
    }
  });
}

}  // namespace

void readlcd(const Path& file, const LoadCaseRules& rules, LoadCaseFile& out) {
  pio::FieldReader in;
  const bool older = readlayouts(file, static_cast<int>(LoadCaseItem::Count), static_cast<int>(LoadCaseItem::LoadCases),
                                 out, in, [&](pio::FieldReader& from, std::size_t size, bool four, LoadCaseFile& to) {
                                   readloadcases(from, size, rules, four ? 4 : 5, to);
                                 });
  // A load case file of the current layout cut short after the fourth
  // parameter of its last load case reads the same way.
  if (older)
    readnotice("The file " + in.name() +
               " holds its load cases in the older layout (four parameters per load case): the fifth parameter "
               "(the element-mass switch of an acceleration) was read as 1. A load case file of the current layout "
               "cut short at the end of a line can read the same way; check the file.");
  noticeopenend(in);
}

// ---- constraints and loads --------------------------------------------------------

namespace {

// A node record, `what()` naming it in a message (it is built only for one).
template <class Name>
NodeRecord readnoderecord(pio::FieldReader& in, int item, bool single, int nnodes, const Name& what) {
  const std::size_t first = in.line();
  NodeRecord r;
  r.node = readindexnamed(in, 1, nnodes, [&what] { return what() + ": node"; }, item);
  r.dof = readindex(in, 1, 6, "freedom code", item);
  // Whatever precision the caller keeps, a value the solver cannot hold
  // is refused alike.
  const double v = readwithinsingle(in);
  r.value = single ? static_cast<double>(static_cast<float>(v)) : v;
  if (!in.recordEnded(first)) in.endRecord(first, what());
  return r;
}

// The count of a block of `what`.
int readblockcount(pio::FieldReader& in, const char* what, int item) {
  const std::size_t first = in.line();
  const int n = readcount(in, what, item);
  in.endRecord(first, what);
  return n;
}

// Before block `lc` of a load file: one block per load case of the load
// case file (`blocks`, -1 as many as the file holds).
bool anotherblock(pio::FieldReader& in, int blocks, int lc, int item) {
  const bool more = !in.atEnd();
  if (blocks < 0) return more;
  if (lc > blocks) {
    if (more)
      throw ReadError(Kind::OutOfRange, item,
                      "loads of more load cases than the " + std::to_string(blocks) + " the load case file declares (" +
                          in.name() + ", line " + std::to_string(in.line()) + ")",
                      in.line(), 1, lc);
    return false;
  }
  if (!more)
    throw ReadError(Kind::PastEnd, item,
                    "the loads of load case " + std::to_string(lc) + " are missing (" + in.name() + ", line " +
                        std::to_string(in.line()) + ")",
                    in.line(), 1);
  return true;
}

}  // namespace

void readvpl(const Path& file, int nnodes, std::vector<NodeRecord>& out) {
  int item = 0;
  out.clear();
  std::size_t size = 0;
  pio::FieldReader in = open(file, item, &size);
  guarded(item, [&] {
    const int n = readblockcount(in, "the constraint count", item);
    // Room for the records the file says it holds, as many as its size
    // can hold (a record takes at least six bytes).
    const std::size_t room = std::min(static_cast<std::size_t>(n), size / 6);
    // Each freedom of a node is held once. While the freedoms come in
    // rising order (node, then freedom) none can come again; from the first
    // that does not, the place in `out` of each is looked up by node and
    // freedom. `lines` holds the line of each record of `out`.
    std::vector<std::size_t> lines;
    out.reserve(room);
    lines.reserve(room);
    std::unordered_map<long long, std::size_t> held;
    bool rising = true;
    long long last = -1;
    auto keyof = [](const NodeRecord& r) { return static_cast<long long>(r.node) * 8 + r.dof; };
    for (int k = 1; k <= n; ++k) {
      const std::size_t line = in.line();
      const NodeRecord r = readnoderecord(in, item, false, nnodes, [k] { return "constraint " + std::to_string(k); });
      const long long key = keyof(r);
      if (rising && key > last) {
        last = key;
        out.push_back(r);
        lines.push_back(line);
        continue;
      }
      if (rising) {
        rising = false;
        held.reserve(out.size() * 2);
        for (std::size_t i = 0; i < out.size(); ++i) held.emplace(keyof(out[i]), i);
      }
      const auto [at, first] = held.try_emplace(key, out.size());
      if (first) {
        out.push_back(r);
        lines.push_back(line);
        continue;
      }
      const std::string again = "constraint " + std::to_string(k) + " holds freedom " + std::to_string(r.dof) +
                                " of node " + std::to_string(r.node) + " again, which line " +
                                std::to_string(lines[at->second]) + " holds";
      const double before = out[at->second].value;
      if (before != r.value)
        throw ReadError(Kind::Malformed, item,
                        again + " with another value (" + pio::fieldDouble(before) + " there, " +
                            pio::fieldDouble(r.value) + " here): a freedom takes one value (" +
                            in.name() + ", line " + std::to_string(line) + ")",
                        line, 1);
      readnotice(in.name() + ", line " + std::to_string(line) + ": " + again +
                 " with the same value; the constraint is taken once.");
    }
    in.endData("the last constraint");
  });
  noticeopenend(in);
}

void readknk(const Path& file, bool single, int nnodes, std::vector<std::vector<NodeRecord>>& out, int blocks) {
  int item = 0;
  out.clear();
  pio::FieldReader in = open(file, item);
  guarded(item, [&] {
    for (int lc = 1; anotherblock(in, blocks, lc, item); ++lc) {
      const int n = readblockcount(in, "the load count", item);
      out.emplace_back();
      for (int k = 1; k <= n; ++k)
        out.back().push_back(readnoderecord(in, item, single, nnodes, [k, lc] {
          return "load " + std::to_string(k) + " of load case " + std::to_string(lc);
        }));
    }
  });
  noticeopenend(in);
}

void readell(const Path& file, int maxdirection, int nelements, std::vector<std::vector<ElementLoadRecord>>& out,
             int blocks) {
  int item = 0;
  out.clear();
  pio::FieldReader in = open(file, item);
  guarded(item, [&] {
    for (int lc = 1; anotherblock(in, blocks, lc, item); ++lc) {
      const int n = readblockcount(in, "the element load count", item);
      out.emplace_back();
      for (int k = 1; k <= n; ++k) {
        const std::size_t first = in.line();
        const std::string what = "element load " + std::to_string(k) + " of load case " + std::to_string(lc);
        ElementLoadRecord r;
        r.element = readindex(in, 1, nelements, (what + ": element").c_str(), item);
        r.direction = maxdirection == INT_MAX ? in.readInt() : readindex(in, 1, maxdirection, "direction", item);
        r.value = in.readSingle();
        in.endRecord(first, what);
        out.back().push_back(r);
      }
    }
  });
  noticeopenend(in);
}

}  // namespace model
